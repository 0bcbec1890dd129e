/* Moving contents between phones: the signalling packets and the transfer state machine
 * with its timer, the units and their placement in the content files, the receiver, and
 * the requester and the data sender.
 *
 * Lock order: the app list, then g_fsm_mutex, then the shared-content group, then the
 * timer's own lock (a leaf). Messages to apps found while the content group is held are
 * kept and sent once it is released (tav_client_flush_app_outbox). */
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

struct tav_meta;

/* Transfer states (fsm_status). */
enum {
    TAVRIN_INIT = 0,
    TAVRIN_WAIT_IDLS_ACK = 1,
    TAVRIN_WAIT_P2P_DATA = 2,
    TAVRIN_P2P_SEND = 3,
    TAVRIN_IDLS_EXPIRE = 4,
    TAVRIN_P2P_RECV = 5,
    TAVRIN_NOT_ASSOC = 6,
    TAVRIN_P2P_SEND_FIN = 7,
};

#define TAV_REQ_LEN 40
#define TAV_IDLS_REQ_LEN 44
#define TAV_IDLS_RESP_LEN 50
#define TAV_IDLS_ACK_LEN 15
#define TAV_DATA_UNIT_LEN 1426
#define TAV_NO_CHANNEL 13

/* The exchange in progress. */
struct tav_req_data_info {
    uint8_t kind;  // 1 UDP, 2 TCP
    double unit_interval;
    uint32_t peer_ip;  // network order
    uint16_t app_tag;
    uint32_t segment;
    uint8_t block;
    uint8_t bitmap[25];
    uint8_t counter;
    uint8_t peer_mac[6];
};

/* What the state machine keeps beside fsm_status; all of it under g_fsm_mutex. */
struct tav_xfer_state {
    tav_req_data_info req_info;
    uint8_t cur_channel, home_channel;
    uint8_t pmc_joined;
    uint8_t resp_counter;
    double unit_mark;       // last new unit stored, 0 after every request trigger
    double idls_req_time;   // holder: IDLS request taken
    double p2p_send_start;  // holder: ack taken
    double last_req_sent;
    double last_timer_event;
    double last_unit_sent;
    double first_unit_time;
    int req_since_data;
    uint32_t exchange_units;
    uint64_t bytes_own, bytes_joined;
    int remote_progress_turn;
    bool new_request_due;
    /* per channel 1..13 */
    double ch_time[14];
    int ch_count[14], ch_proposals[14], ch_late_acks[14], ch_ack_timeouts[14], ch_no_data[14];
    int late_acks, ack_timeouts, no_data;
    /* the last request sent, and where it went (0: broadcast) */
    uint16_t last_tag;
    uint32_t last_segment;
    int last_block;
    uint32_t last_req_to;
    /* peers whose response this phone took, newest first: only they send it units */
    struct { uint32_t ip; uint16_t tag; } granted[8];
};

extern std::recursive_mutex g_fsm_mutex;
extern tav_xfer_state g_xfer;
/* Content file positioning and I/O. */
extern std::mutex g_file_mutex;

/* Clears the record at start-up. */
void tav_client_xfer_reset();
void tav_client_set_fsm_status(const char* name, int status);
double tav_client_get_timediff(double a, double b);
double tav_client_now();
/* Sending bandwidth in bit/s; sets the unit interval with it. */
void tav_client_set_sending_bw(double bits_per_second);

/* Timer. */
void tav_client_timer_on(const char* name, long sec, long usec);
void tav_client_timer_off();
int tav_client_is_timer_on();
void tav_client_handle_fsm();
void tav_client_normal_tavrin_request();
void tav_client_immediate_tavrin_request();
void tav_client_request_thread_dist();

/* Packets. */
void tav_client_form_request(uint8_t out[TAV_REQ_LEN], uint8_t type, uint16_t tag, uint8_t kind, uint8_t block,
                             uint32_t segment, const uint8_t mac[6], const uint8_t bitmap[25]);
void tav_client_construct_pkt_idls_req(uint8_t out[TAV_IDLS_REQ_LEN], const uint8_t* request, uint32_t source);
void tav_client_form_idls_resp_struct(uint8_t out[TAV_IDLS_RESP_LEN], const uint8_t* idls_req, int broadcast);
void tav_client_form_idls_ack_struct(uint8_t out[TAV_IDLS_ACK_LEN], const uint8_t* response);
void tav_client_form_idls_ack_data_struct(uint8_t out[TAV_IDLS_ACK_LEN], uint8_t type, uint8_t missing,
                                          uint32_t units);
/* Proposed channel for an IDLS request (kind: the request's bitmap kind). */
uint8_t tav_client_propose_channel(uint8_t kind);
/* Least length of a peer signalling type; the exact length for the tested ones. */
int tav_client_signaling_min_len(uint8_t type, bool* exact);

/* True when a response may start an exchange here: it names the address it really came
 * from, and answers this phone's last request from the peer asked or comes from a
 * neighbour holding the content (join: only the latter). The content group held. */
bool tav_client_is_trusted_response(const uint8_t* response, uint32_t source, const tav_meta* content, bool join);
/* The number a requester is listed by in a content, from its MAC. */
uint32_t tav_client_requester_number(const uint8_t* mac);
/* True when units of the tag may come from ip: a peer whose response was taken. */
bool tav_client_is_granted_peer(uint32_t ip, uint16_t tag);

/* Handlers of the signalling types. */
void tav_client_recv_pkt_req(const uint8_t* request, uint32_t source);
void tav_client_recv_pkt_idls_req(const uint8_t* idls_req);
void tav_client_recv_pkt_idls_resp(const uint8_t* response, int broadcast);
void tav_client_recv_pkt_idls_ack(const uint8_t* ack, uint32_t source);
void tav_client_fin_p2p_session(int kind);
void tav_client_reset_sending_fsm_stat();
void tav_client_send_idls_ack_data_fin(uint32_t ip, uint8_t type, uint8_t missing, uint32_t units);

/* Content lookups (the content group held). */
int tav_client_do_i_complete(const char* name, uint16_t tag, uint32_t segment, int block);
int tav_client_do_i_have(uint16_t tag, uint32_t segment, int block, int unit);
int tav_client_get_ctid(uint16_t tag, uint32_t segment, int block);
int tav_client_do_i_need_to_download(uint16_t tag, uint32_t segment, int block, int* index, const uint8_t* peer);
tav_meta* tav_client_get_pointer_content_from_req_info(uint16_t tag, uint32_t segment, int block);

/* Bitmaps. */
int tav_client_clear_to_bitmap(uint8_t* map, int i);
int tav_client_get_zerobit_loc_in_map(const uint8_t* map, int n);
int tav_client_get_zerobit_loc(uint8_t byte);
int tav_client_is_empty_bitmap(const uint8_t* map, int n);
int tav_client_count_ones(const uint8_t* map, int n);
int tav_client_count_zeros(const uint8_t* map);
int tav_client_find_fin(const uint8_t* map, int n);
void tav_client_construct_sbm(uint8_t out[25], uint16_t tag, uint32_t segment);
void tav_client_construct_pbm(uint8_t out[25], uint16_t tag, uint32_t segment, int block);
void tav_client_inc_cid_sid(uint32_t* segment, uint8_t* block);

/* Units. source: the sender's IPv4, network order. For TCP units the handler has checked
 * the connection. 1 when the content is complete (or the end mark), -2 stopping. */
int tav_client_data_recv_process(int sock, uint8_t type, const uint8_t* unit, int length, uint32_t source);
int tav_client_recv_data_pkt(const uint8_t* unit, uint8_t type, int* duplicate, int* index);
int tav_client_check_disk_full_and_notify(tav_meta* content);
void tav_client_down_close_file_renaming(tav_meta* content);
void tav_client_send_progress_to_app(tav_meta* content);
void tav_client_send_progress_complete_to_app(tav_meta* content);
void tav_client_do_measurement();
/* The status bits of the contents for the app of tag: 2 (16 paused, 64 being removed) for
 * its contents still being received, 4 (32 paused, 128 being removed) while a shared
 * content is incomplete or a unit went out in the last 1.5 s; 8 for both 2 and 4, 1 for
 * either. */
uint8_t tav_client_confirm_app_status(uint16_t tag);
void tav_client_send_start_player(const char* url, uint16_t tag);
/* Sends what was kept for apps while the content group was held. */
void tav_client_flush_app_outbox();
/* True when a TCP peer may write into the content: a current neighbour of its tag, and its
 * holder when it has one. */
bool tav_client_is_content_peer(const tav_meta* content, uint32_t ip);

/* Requester and sender. */
void tav_client_update_cid_sid();
/* The content's next block to ask for; with none left it is finished (file closed, given its
 * name, completion reported). The shared-content group is held. */
void tav_client_advance_cid_sid(tav_meta* content);
void tav_client_schedule_multiple_download();
void tav_client_send_tavrin_request_broadcast();
void tav_client_set_config_by_data_transfer_proto(int mode);
int tav_client_send_one_seg_pkt_data(tav_req_data_info* item, tav_meta* content, uint8_t* unit_buffer,
                                     uint8_t* block_buffer);
int tav_client_read_file(tav_meta* content, uint64_t offset, int length, uint8_t* buffer, int size);
int tav_client_next_item_inc(tav_meta* content, tav_req_data_info* item);
