/* The local HTTP server that lets the phone's player read a streamed content while it is
 * still arriving: bytes in order from the partial files, waiting for blocks not yet in. */
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

struct tav_meta;
struct tav_config;

struct qos_http_interface {
    const tav_config* cfg;
    std::mutex* file_mutex;
    void (*lock_meta)();
    void (*unlock_meta)();
    std::atomic<uint8_t>* exit_cause;
    tav_meta** meta_list;
    std::atomic<uint8_t>* streaming_wait;
    std::atomic<uint8_t>* stop_flag;
    float client_version;
    float chunked_version;
};

#define TAVRIN_STREAMING_CHUNKED_SUPPORT_VERSION 2.3f

void* tav_qos_http_streaming_server(void*);
void tav_qos_http_init(qos_http_interface* interface);
void tav_qos_http_destroy();
int tav_qos_get_port();

/* The pieces, reachable from the tests. */
int httpd_conf(uint16_t* port, int backlog);
int get_line(int sock, char* buf, int size);
void dec_cid_sid(uint32_t* segment, uint8_t* block);
/* Serves one accepted connection and closes it. */
void tav_qos_http_serve(int client);
