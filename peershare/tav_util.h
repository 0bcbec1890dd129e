/* Utilities of the sharing engine: sockets and sends, the beacon scrambler, MD5 text
 * helpers, the app-data and send-message queues, text converters, a linked list, the
 * timed wait, the debug allocation registry and the log category streams. */
#pragma once

#include <netinet/in.h>
#include <pthread.h>
#include <stdio.h>

#include <cstddef>
#include <cstdint>
#include <mutex>

#define TAV_ADQ_SLOTS 10
#define TAV_SEND_QUEUE_SLOTS 10

struct tav_adq_slot {
    uint8_t used;
    uint8_t ueatid;
    uint16_t app_tag;
    int resend_cnt;
    int length;
    uint8_t* data;
};

/* Answers to app requests, kept so that a repeated datagram is answered again without
 * running its case twice. Safe from several threads. */
struct tav_adq {
    uint8_t next;
    tav_adq_slot slot[TAV_ADQ_SLOTS];
    std::mutex lock;
};

struct tav_send_msg_entry {
    uint8_t ueatid;
    uint16_t app_tag;
    uint8_t* msg;
    int length;
};

struct tav_send_msg_queue {
    uint8_t count;
    tav_send_msg_entry* slot[TAV_SEND_QUEUE_SLOTS];
};

/* Sockets and sending. */
struct sockaddr_in;
/* ip in network order, port in host order. */
sockaddr_in tav_util_inet_addr(uint32_t ip, uint16_t port);
/* A detached thread running fn(arg); pthread_create's result. */
int tav_util_start_detached(void* (*fn)(void*), void* arg);
int tav_util_create_udp_sock(int reuse, int broadcast);
void tav_util_destroy_udp_sock(int* fd);
/* A UDP socket (SO_REUSEADDR) bound to port on all addresses; -1 when the bind fails. */
int tav_util_bind_udp_sock_any(uint16_t port);
int tav_util_create_tcp_socket(int domain, int type, int protocol, int flags);
int tav_util_tcp_send(int sock, const void* data, int n, int flags);
int tav_util_tcp_send_nonblock(int sock, const void* data, int n, int flags);
int tav_util_tcp_recv(int sock, void* buf, int n, int flags);
int tav_util_tcp_recv_nonblock(int sock, void* buf, int n, int flags);
/* ip in network order; 0 hands the packet to the app callback instead. */
int tav_util_send_udp_pkt(const uint8_t* packet, int length, uint32_t ip, uint16_t port);
int tav_util_send_tcp_pkt(const uint8_t* packet, int length, uint32_t ip, uint16_t port);
int tav_util_send_keep_tcp_pkt(int sock, const uint8_t* packet, int length);
uint64_t tav_util_available_size_fs(const char* path);
int tav_util_fseek64(FILE* stream, int64_t offset, int whence);
int tav_util_append_file(FILE* from, FILE* to);

/* Text and numbers. out buffers are the caller's and sized by the caller. */
int tav_util_ucs2_to_utf8(const uint16_t* units, int n, char* out);
int tav_util_utf8_to_ucs2(const char* text, uint16_t* out);
void tav_util_rtrim(char* text);
int tav_util_create_hash_val(const char* text);
uint64_t tav_util_htonll(uint64_t v);
/* Big-endian 32-bit fields of packets and messages. */
uint32_t tav_util_get_be32(const uint8_t* p);
void tav_util_put_be32(uint8_t* p, uint32_t v);
uint64_t tav_util_ntohll(uint64_t v);
void tav_util_to_lower(const char* text, char* out);
void tav_util_to_upper(const char* text, char* out);
int tav_util_is_same_ext_name(const char* ext, const char* name);
int tav_util_from_hex(char c);
char tav_util_to_hex(int v);
void tav_util_url_encode(const char* text, char* out);
void tav_util_url_decode(const char* text, char* out);
void tav_util_convert_md5_to_hex_string(const uint8_t hash[16], char out[33]);
void tav_util_hex32_md5_string_to_hex16_md5(const char* text, uint8_t* out);
int tav_util_convert_string_to_md5(const char* text, uint8_t out[16]);
int tav_util_convert_input_to_md5_with_len(const void* data, int n, uint8_t out[16]);
void tav_util_get_path_and_name_from_fullpath(const char* path, char* dir, char* name);
void tav_util_omit_string(const char* text, char* out, int size);
/* Splits text at the delimiters into exactly count slots of slot_size bytes; -1 for null
 * arguments, fewer tokens, or a token that does not fit its slot. */
#define TAV_ARGV_SLOT 256
int tav_util_string_to_argv(const char* text, const char* delims, int count, char** slots,
                            int slot_size = TAV_ARGV_SLOT);
int tav_util_mac_pton(const char* text, uint8_t out[6]);
void tav_util_debug_md5_to_hex_string(const uint8_t hash[16], char out[33]);
void tav_util_debug_mac_to_string(const uint8_t mac[6], char out[18]);

/* Beacon scrambler: the same call scrambles and unscrambles. The key comes from the
 * setting TAVRIN_BEACON_KEY (22 characters; every engine of a group must share it). */
int tav_util_pkt_bidirection_cryption(uint8_t* data, int length);
const char* tav_util_beacon_key();

/* App-data queue. */
int tav_util_adq_get_index(tav_adq* q, uint8_t ueatid, uint16_t tag);
int tav_util_adq_is_exist_data(tav_adq* q, uint8_t ueatid, uint16_t tag);
int tav_util_adq_add(tav_adq* q, uint8_t ueatid, uint16_t tag, const uint8_t* data, int length);
int tav_util_adq_send_data(tav_adq* q, uint8_t ueatid, uint16_t tag);
void tav_util_adq_destory(tav_adq* q);

/* Send-message queue (nothing services it, so it takes nothing). */
int tav_util_push_send_msg_queue(uint16_t tag, uint8_t ueatid, const uint8_t* msg, int length,
                                 uint32_t ip, uint16_t port);
int tav_util_pop_send_msg_queue(uint16_t tag, uint8_t ueatid);
void tav_util_clear_send_msg_queue();
void tav_util_show_send_msg_queue();

/* Linked list of nodes whose first word links to the next. */
struct tav_list_node {
    tav_list_node* next;
};
void tav_util_linked_list_add(tav_list_node** list, tav_list_node* node);
int tav_util_linked_list_del(tav_list_node** list, tav_list_node* node);
int tav_util_linked_list_get_num(tav_list_node* list);
tav_list_node* tav_util_linked_list_get_at(tav_list_node* list, int i);
void tav_util_linked_list_delAll(tav_list_node** list);

/* Timed wait. */
int tav_util_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex, long seconds, long microseconds);
void tav_util_cond_signal(pthread_cond_t* cond, pthread_mutex_t* mutex);

/* Debug allocation registry. */
int tav_api_debug_alloc_create();
int tav_api_debug_alloc_add(void* address, int size, const char* function, int line);
int tav_api_debug_alloc_del_by_addr(void* address);
int tav_api_debug_alloc_find_by_addr(void* address);
void tav_api_debug_alloc_del_all();
void tav_api_debug_alloc_show_all();
void tav_api_debug_alloc_destroy();
int tav_api_debug_alloc_total();

/* Log category streams 0..4. */
FILE* tav_log_user_get_fp(int index);
void tav_log_user_set_fp(int index, FILE* stream);
void tav_log_user_close_all();
const char* tav_log_user_file_name(int index);
