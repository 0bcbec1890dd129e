/* The link to the loader on 127.0.0.1: pid and state announcements, and its commands. */
#pragma once

#include <cstdint>

#define TAV_LOADER_MSG_LEN 24

void tav_loader_compose_msg(uint8_t kind, uint8_t out[TAV_LOADER_MSG_LEN]);
int tav_client_send_pid_to_loader();
int tav_client_send_engine_ready_stat_to_loader();
int tav_client_send_engine_close_stat_to_loader();
void* tav_loader_listener(void*);
int tav_loader_send_engine_close_to_engine(uint8_t sub_type);
int tav_loader_send_engine_stat_to_jni();
void tav_loader_set_app_port(uint16_t port);
int tav_loader_send_engine_stat_to_app(uint8_t state);
