/* The connection layer's interface as the engine calls it. */
#pragma once

#include <cstdint>

typedef void (*tav_hsl_callback)(void* event);

extern "C" {
int THLInitTavrinHslModule(const uint8_t* hash, int hash_len, uint16_t* app_tag, int a, int b, const char* ifname,
                           int c, int d, int op_type, int dev_type, int e);
int THLSetSdPolicy(int policy);
int THLRegCallback(int kind, tav_hsl_callback cb);
int THLStartHSL();
int THLStopHSL_SAFE();
int THLStopHSL();
int THLRemoveGroup();
int THLSetSdAuthPin(const uint8_t* pin, int length);
int THLNfcSinkInvoke(const uint8_t mac[6]);
int THLSetSdTargetMulti(const uint8_t (*macs)[6], int count, int timeout_ms, int kind);
int THLFilterScanResults(const uint8_t* body, uint8_t result[123], const uint8_t own_mac[6]);
}
