/* The connection layer's state and its pieces, shared by its modules and its tests. */
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "tav_conabs.h"

enum tav_peer_status { PEER_INIT, PEER_LOST, PEER_ACTIVE, PEER_CONNECTED, PEER_SD_PENDING, PEER_SD_SKIP,
                       PEER_SD_COMPLETE, PEER_SD_MAX };

struct tav_conabs_nbr {
    tav_conabs_nbr* next;
    uint8_t p2p_neighbor[6];
    char dev_name[33];
    struct {
        int lock, apptag_cnt;
        uint16_t tag[3];
        int ece;
        uint32_t tavrin_cap;
        int ver, auth_passwd, common_svc, tid_req, tid_req_ondemand, tid_resp;
    } sd;
    uint8_t devcap, groupcap;
    uint16_t wfd_port, wfd_info;
    uint32_t wfd_max_thpt;
    int isgo, tavrin_enabled, ondemand_acked, status, connected;
    uint32_t last_sd_transaction_time, last_shown_time, first_shown_time;
    int stat_sd_success, stat_sd_failure;
    int sd_handle;
    char sd_handle_str[21];
    uint64_t vs_capab;
};

struct tav_timer {
    int set;
    uint32_t inittime, timeout;
};

struct tavrinEscnData_t {
    // Invocations and policy changes on callers' threads set these while the loop acts on
    // them.
    std::atomic<int> status;
    int last_status;
    struct {
        std::atomic<int> policy;
        uint8_t sd_target[6];
        uint8_t sd_target_multi[5][6];
        int sd_target_len, notified, ispeer, sd_proceed;
        // Set by invocations on callers' threads while the loop reads it.
        std::atomic<int> invoked;
        uint8_t sd_proto_ver;
        uint32_t tavrin_cap;
    } sd_config;
    uint8_t goAddr[6], myMac[6];
    tav_conabs_nbr* nbrs;
    int p2p_neighbor_cnt, connection_trial_cnt;
    tav_timer sdOndemandTimer, joinTimer, waitAssocTimer, invTimer, scanTimer, listenTimer;
    // Retries the answering side made to reach its target.
    int ondemand_retry;
    struct {
        int enabled;
        uint16_t dev_info, ctrl_port;
        uint32_t max_tput;
    } wfd_config;
    std::atomic<int> sink_accept, scan_drop;
    int be_go;
    tav_hsl_callback notifyEvent;
    int initialized, ipc_fin, shutdown_done, started;
    // Set by other threads (a stop, a command that finds the supplicant gone) while the
    // event loop reads them.
    std::atomic<int> trigger_stop, trigger_term, hsl_stopped, safe_stop, nodevice_handled;
    // Requests go out from the loop and from callers' threads.
    std::atomic<uint8_t> trans_id;
    int max_sta;
    tav_conabs_connection_type connection_type;
    // Ten bytes of suffix; the two after them take the carries of the third word.
    uint8_t tavrin_surfix[12];
    char wifi_passphrase[65];
    char wifi_ssid[33];
    int tavrin_apptag_cnt;
    uint16_t tag[4];
    uint8_t sd_req[23], sd_resp[23];
    char sd_req_str[47], sd_resp_str[47];
    int myname_rnd;
    int opmode, devtype;
    int wpas_sock = -1, wpas_cb_sock = -1;
    int wpas_intf_type, wpas_pid;
    int last_wpa_sd_handle, current_wpas_status, last_wpas_status;
    char netifname[20];
    // Set by the loop on P2P-GROUP-REMOVED while a group removal on another thread waits.
    std::atomic<int> group_removed;
    int daemon;
};

extern tavrinEscnData_t tavrinEscnData;
extern std::mutex tav_conabs_wpas_mutex;

// Fixed ports and names of the link (settings would change what the extension must
// listen on, so they stay fixed).
constexpr int kConabsOwnCmdPort = 19999;   // wpas::kOwnCommandPort
constexpr int kConabsWpasCmdPort = 20000;  // wpas::kCommandPort
constexpr int kConabsEventPort = 20001;    // wpas::kEventPort
constexpr int kConabsMaxDatagram = 2999;
constexpr int kConabsMaxTokens = 100;
constexpr int kConabsReplyMax = 999;

// Link (tav_conabs_link.cpp).
uint32_t tav_conabs_now_ms();
int tav_conabs_choose_transport();
int tav_conabs_open_cmd_socket(int type);
int tav_conabs_open_event_socket();
void tav_conabs_close_sockets();
int tav_conabs_wpas_cmd(const char* cmd, char* reply, int retry);
int tav_conabs_find_pid(const char* name);
int tav_conabs_wpas_setup();
void tav_conabs_wpas_event_loop();
void tav_conabs_handle_nodevice();
void tav_conabs_notify(tav_hsl_event* ev);
// An event with the flag (be_go), goAddr and myMac of the layer filled in.
tav_hsl_event tav_conabs_state_event(uint32_t code);

// Events and service discovery (tav_conabs_events.cpp).
int tav_conabs_classify_event(const char* line, int* prefixed);
int tav_conabs_tokenize(char* line, char** tokens, int max);
void tav_conabs_handle_event(const char* line, size_t len);
int tav_conabs_build_sd_pkts();
// Header, capability, tags and text forms again; the hashes stay.
int tav_conabs_build_sd_pkts_new();
// S becomes R as ten decimal digits; the WFD SSID and passphrase follow and are pushed.
int tav_conabs_gen_wfd_ssid(int r);
int tav_conabs_gen_passphrase();
int tav_conabs_gen_wifi_ssid();
int tav_conabs_set_surfix(const uint8_t* s, int len);
// The query for a payload with transaction id `tid` (the current one when negative).
int tav_conabs_sd_query(const char* payload_hex, char* out, size_t out_size, int tid = -1);
int tav_conabs_parse_sd_payload(tav_conabs_nbr* n, const char* p, const char* own);
tav_conabs_nbr* tav_conabs_find_nbr(const uint8_t mac[6]);
void tav_conabs_expire_nbrs();
void tav_conabs_reset_nbrs();
void tav_conabs_free_nbrs();
void tav_conabs_nbr_event(tav_conabs_nbr* n);
int tav_conabs_send_sd_req(tav_conabs_nbr* n);
// A vendor message (18 digits and what follows them) in place of the payload.
int tav_conabs_send_sd_msg(tav_conabs_nbr* n, const char* message);
// Withdraws the neighbour's pending request (nothing without handle text).
void tav_conabs_cancel_sd_req(tav_conabs_nbr* n);
// Withdraws the pending requests of every neighbour that is not a target.
void tav_conabs_cancel_all_sd_req();
bool tav_conabs_is_target(const uint8_t mac[6]);
void tav_conabs_clear_targets();
// Back to waiting in the QX policy: targets cleared, capability 0x1401, version 2, the
// payloads refreshed. False when they cannot be.
bool tav_conabs_qx_reset();
// Vendor proximity discovery on or off: 0 success, 4 failure.
int tav_conabs_l2_disc(bool on);

// Invocations, searches and removals the API and the event handlers share
// (tav_conabs_invoke.cpp).
int tav_conabs_cmd_ok(const char* cmd, int retry);
void tav_conabs_remove_direct_networks();
int tav_conabs_force_find();
int tav_conabs_device_find(const uint8_t mac[6]);
bool tav_conabs_find_p2p_ifname(char* out, size_t size);
int tav_conabs_wfd_settings();
int tav_conabs_send_wfd_req(tav_conabs_nbr* n, const char* qr);
bool tav_conabs_parse_mac(const char* text, uint8_t mac[6]);
// The requesting side forms the group: removes old networks and groups, configures the
// source and adds the group (nothing when already invoked).
void tav_conabs_src_invoke();
// Forgets what discovery learnt of a neighbour.
void tav_conabs_clear_sd(tav_conabs_nbr* n);

// The state record and the neighbours belong to the loop's thread while it runs: an API
// call from another thread is handed to it and runs at its next pass. True when fn was
// handed over (the loop runs and the caller is another thread).
bool tav_conabs_post_to_loop(std::function<void()> fn);

// Each pass of the event loop (tav_conabs_schedule.cpp).
void tav_conabs_schedule_pass();
// The next periodic search in 15,000 to 19,999 ms.
void tav_conabs_arm_search();
