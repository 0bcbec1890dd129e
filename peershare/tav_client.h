/* The sharing engine's record, start-up and shutdown, the error-exit convention, and the
 * app-message dispatcher. */
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "tav_client_transfer.h"
#include "tav_util.h"

#define TAVRIN_ENGINE_VERSION "2.0.0-prerelease"
#define TAVRIN_LOG_TAG "TAVRIN"

struct tav_app_node;
struct tav_connectivity_node;


/* Exit causes. */
enum {
    TAV_EXIT_ERROR = 2,
    TAV_EXIT_DESTROY_BASE = 26,
    TAV_EXIT_APP_DEAD = 36,
    TAV_EXIT_SIGNAL = 37,
};

struct tav_config {
    double idls_sending_bw;
    double req_intval;
    int max_idls_t;
    int max_idls_t_first_data;
    int max_idls_ack_delay;
    int freq_swt_cool_t;
    int freq_swt_enable;
    int probing_interval_idle;
    int probing_interval_non_idle;
    int trace;
    int debug;
    int idls_pms;
    int idls_drop_th;
    int idls_retry_th;
};

enum { TAV_ENGINE_IDLE = 0, TAV_ENGINE_RUNNING = 1, TAV_ENGINE_STOPPING = 2, TAV_ENGINE_STOPPED = 3 };

struct tav_mc {
    /* identity and apps */
    std::atomic<uint8_t> fast_unreg;
    std::atomic<uint8_t> hsl_fin;
    uint8_t host_duid[16];
    std::atomic<uint8_t> app_count;
    tav_app_node* cur_app;
    uint8_t hsl_init_hash[10];
    std::atomic<uint16_t> hsl_app_tag;
    /* own network identity */
    char my_ifname[16];
    uint8_t my_mac[6];
    uint32_t my_ip;
    uint32_t my_brd_ip;
    /* transfer state */
    std::atomic<int> fsm_status;
    std::atomic<uint8_t> all_done;
    double unit_interval;
    struct timeval start_time;
    uint32_t streaming_pos_low;
    uint32_t streaming_pos_high;
    /* a player waits for a block */
    std::atomic<uint8_t> streaming_wait;
    uint8_t bcn_status;
    /* connectivity records */
    tav_connectivity_node* con_head;
    uint8_t con_count;
    tav_config cfg;
    /* sockets; receivers own theirs and leave them here for shutdown to wake */
    std::atomic<int> sock_tcp_srv;
    std::atomic<int> sock_ifctl;
    std::atomic<int> sock_signaling;
    std::atomic<int> sock_bcn_recv;
    std::atomic<int> sock_data_send;
    std::atomic<int> sock_data_recv;
    std::atomic<int> sock_loader;
    std::atomic<uint8_t> stop_flag;
    std::atomic<uint8_t> exit_cause;
    tav_send_msg_queue send_queue;
    tav_adq adq;
};

extern tav_mc mc;
extern int MCS_global;

/* Ports, host order. */
extern uint16_t IDLS_PORT, DATA_PORT, BCN_PORT, IDLS_TCP_PORT, TAVRIN_LOADER_PORT;
extern char g_broadcast_ip[16];
extern char ifname[16];
extern std::atomic<uint8_t> g_amitxrx;

/* Engine mutexes (one at a time, except the content group). */
extern std::recursive_mutex g_app_list_mutex;
extern std::mutex g_cur_app_mutex;
extern std::mutex g_connectivity_mutex;
extern std::mutex g_hsl_param_mutex;
extern std::mutex g_send_queue_mutex;
extern std::mutex g_streaming_pos_mutex;
extern std::mutex g_network_reset_mutex;
extern std::mutex g_tcp_msg_mutex;
/* The shared-content lock group: always list, transfer, unit send, in that order. */
extern std::mutex g_meta_list_mutex, g_meta_transfer_mutex, g_meta_unit_mutex;
void tav_client_mutex_lock_related_meta();
void tav_client_mutex_unlock_related_meta();

/* Start-up: what the exported main runs. 0 after start-up (or after -ver / -dbg, which
 * only print), -1 when the engine is already running. */
int tav_client_main(int argc, char** argv);
int tav_client_get_opt(int argc, char** argv, const char* option);
int tav_client_get_opt_tail(int argc, char** argv, const char* text, int n);
void tav_client_port_change(uint16_t idls, uint16_t data, uint16_t bcn, uint16_t tcp);
void tav_client_parameter_preprocessing(int argc, char** argv);
void tav_client_read_config();
void tav_client_init_mc();
void tav_client_show_dbg_engine_spec_info(int result);
int tav_client_engine_state();
/* Waits (bounded) until the engine has stopped; 1 when it has. */
int tav_client_wait_stopped(int timeout_ms);
/* Asks the stopper thread to run the exit handler (never run in a signal handler). */
void tav_client_request_stop(int signo);
/* True when the calling thread asked for the stop during its current dispatch. */
bool tav_client_take_stop_requested_here();

void tav_client_exit_handler(int signo);
void tav_client_sig_handler(int signo);

/* Error exit and warnings. */
void tav_client_error_exit(const char* func, const char* file, int line, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
void tav_client_warning(const char* func, const char* file, int line, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
void tav_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
#define TAV_ERROR_EXIT(...) tav_client_error_exit(__func__, __FILE__, __LINE__, __VA_ARGS__)
#define TAV_WARN(...) tav_client_warning(__func__, __FILE__, __LINE__, __VA_ARGS__)

/* The streaming server's interface record (built before its thread starts). */
void tav_client_qos_http_interface_init();
void tav_client_qos_http_interface_destroy();

/* Threads. */
void* tav_client_hsl_main(void*);
void* tav_client_idls_signaling_recv(void*);
/* Binds port, leaves the socket in slot for shutdown to wake, and hands every datagram
 * (NUL-terminated, at most 1,500 bytes) with its source to take until the stop flag. */
void tav_client_recv_datagrams(uint16_t port, std::atomic<int>& slot, const char* name,
                               const std::function<void(uint8_t*, int, uint32_t)>& take);
int tav_client_is_ignore_packet(const uint8_t* packet, int length);
int tav_client_process_signaling(const uint8_t* packet, int length, uint32_t source);
/* Blocks the calling thread until the stop flag is set (or the timeout passes). */
void tav_client_wait_for_stop_flag(int timeout_ms);

/* App-message dispatcher. source: the sender's IPv4 (network order) for datagrams,
 * TAV_SOURCE_LOCAL for the Java natives and callback answers. */
#define TAV_SOURCE_LOCAL 0x0100007fu
int tav_client_process_ae_signaling(const uint8_t* message, int length,
                                    uint32_t source = TAV_SOURCE_LOCAL);

/* App actions (registration, settings, unregistration, heartbeat). */
int tav_client_app_register_req_act(const uint8_t* request, int length);
int tav_client_app_setting_req_act(const uint8_t* request, int length);
int tav_client_app_unregister_req_act(const uint8_t* request, int length);
int tav_client_app_heart_beat_req_act(const uint8_t* request, int length);
void tav_client_refresh_password_apptags_hsl_looip(tav_app_node* app);
void tav_app_exit_info_reset();
void tav_client_watchdog_all_apps();
void tav_client_refresh_app_count();
