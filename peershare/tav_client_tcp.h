/* TCP on IDLS_TCP_PORT: the server that accepts peers, the lists of open connections
 * (the engine's message and incoming lists, one list per content), the TCP data unit and
 * the thread that sends an app's message to a peer. */
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

struct tav_meta;

enum {
    TAV_TCP_KIND_MSG = 0,
    TAV_TCP_KIND_RECV_DATA = 1,
    TAV_TCP_KIND_SEND_DATA = 2,
    TAV_TCP_KIND_RECV_SEQ = 3,
};
enum { TAV_TCP_NEW = 0, TAV_TCP_REPLY = 1, TAV_TCP_WAIT_REPLY = 2, TAV_TCP_FINISHED = 3 };

#define TAV_TCP_MSG_MAX 1500
#define TAV_TCP_UNIT_LEN 1426
#define TAV_TCP_UNIT_HEAD 10
#define TAV_UNIT_PAYLOAD 1416

/* owned: the list opened the socket and closes it; an accepted socket belongs to the
 * thread that serves it, so the list only shuts it down (that thread then closes it). */
struct tav_tcp_data_node {
    uint8_t kind;
    int sock;
    uint32_t ip;  // network order
    std::atomic<uint8_t> state;
    uint8_t* reply;  // TAV_TCP_MSG_MAX bytes
    int reply_len;
    bool owned;
    tav_tcp_data_node* next;
};

struct tav_tcp_data_list {
    int8_t count;
    tav_tcp_data_node* first;
};

/* The engine's lists: connections this phone opened for app messages, and connections
 * the server accepted. Each under its own mutex; content lists under g_content_tcp_mutex. */
extern tav_tcp_data_list g_tcp_msg_list, g_tcp_in_list;
extern std::mutex g_tcp_msg_list_mutex, g_tcp_in_list_mutex, g_content_tcp_mutex;

/* Server socket bound to all addresses; port 0 is replaced by the one assigned. */
int tav_tcp_server_conf(uint16_t* port, int backlog);

tav_tcp_data_node* tav_client_insert_tcp_data_sock_for_receiver(tav_tcp_data_list* list, int sock, uint32_t ip,
                                                                uint8_t kind);
tav_tcp_data_node* tav_client_insert_tcp_data_sock_for_sender(tav_tcp_data_list* list, uint32_t ip, uint8_t kind);
tav_tcp_data_node* tav_client_find_tcp_data_sock_by_ip(tav_tcp_data_list* list, uint32_t ip, uint8_t kind);
int tav_client_is_tcp_node_by_node_addr(tav_tcp_data_list* list, const tav_tcp_data_node* node, uint8_t kind);
int tav_client_is_tcp_data_sock_by_fd(tav_tcp_data_list* list, int sock, uint8_t kind);
/* 0 removed, -1 absent. */
int tav_client_delete_tcp_data_sock_by_sock(tav_tcp_data_list* list, int sock, int shutdown_flag);
int tav_client_delete_one_tcp_data_sock_by_ip_in_one_content(tav_tcp_data_list* list, uint32_t ip);
void tav_client_delete_all_tcp_data_sock_in_one_content(tav_tcp_data_list* list);
void tav_client_close_all_tcp_data_sock_in_one_content(tav_tcp_data_list* list);
void tav_client_show_all_tcp_data_sock_in_cur_content(tav_tcp_data_list* list);

/* One data unit (type 12) or the end mark (type 13, fin 255) on a sending connection of
 * the content. buffer holds TAV_TCP_UNIT_LEN bytes; byte 5 marks unit == fin. 0 or 1
 * sent (1 the end mark), -1 arguments or not a sending connection of the content, -2
 * nothing sent, -3 partly sent. */
int tav_client_send_p2p_data_tcp(int sock, uint8_t* buffer, uint32_t segment, uint8_t block, uint8_t unit,
                                 uint8_t fin, const uint8_t* payload, tav_meta* content);

/* App TCP message errors (event type 240) and their report (type 244). */
enum { TAV_TCPMSG_ERR_OPEN = 9, TAV_TCPMSG_ERR_EMPTY = 15, TAV_TCPMSG_ERR_SEND = 170, TAV_TCPMSG_ERR_NOADDR = 181 };
int tav_client_send_tcpmsg_error_to_app(const uint8_t* message, uint16_t tag, uint8_t event_type, uint8_t number);

/* Thread body for an app's TCP message; param is malloc'ed {int length; message} and is
 * freed here. */
struct tav_tcpmsg_param {
    int length;
    uint8_t message[TAV_TCP_MSG_MAX];
};
void* tav_client_send_connected_msg_from_app(void* param);
/* What the dispatcher does with an app's request 240 (it holds the TCP-message mutex). */
int tav_client_take_tcpmsg_request(const uint8_t* message, int length);

/* Serves one accepted peer; the argument is malloc'ed and freed here. */
struct tav_tcp_client_param {
    int sock;
    uint32_t ip;    // network order
    uint16_t port;  // network order
};
void* tav_client_handle_tcp_client(void* param);
