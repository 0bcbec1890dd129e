/* The Java side of the engine: the callback that receives engine-to-app messages, and
 * the pending answer of a request native (one per calling thread). */
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#define TAV_JNI_ANSWER_MAX 1500

void tav_api_jni_send_to_app(const uint8_t* message, int length);
/* Tests without a JVM take the engine's messages to apps here; an empty sink puts the
 * Java callback back. */
void tav_api_jni_set_app_sink(std::function<void(const uint8_t*, int)> sink);
void tav_api_jni_send_signal(const uint8_t* message, int length, uint8_t* answer, int* answer_len);
void tav_api_jni_send_engine_stat_to_app(uint8_t status);
int tav_api_jni_listener();
int tav_api_jni_set_response(const uint8_t* message, int length);
/* Moves the calling thread's pending answer out; false when none. */
bool tav_api_jni_take_response(std::vector<uint8_t>* out);
void tav_api_jni_free_response();
void tav_api_jni_destroy();
bool tav_api_jni_have_vm();
void tav_api_jni_attach_current_thread();
void tav_api_jni_detach_current_thread();
