/* The connection layer's interface as the engine calls it. */
#pragma once

#include <cstdint>

typedef void (*tav_hsl_callback)(void* event);

// The record each callback receives (96 bytes, numbers in the machine's order).
struct tav_hsl_event {
    uint32_t code;
    uint32_t flag;
    uint8_t go_addr[6];
    uint8_t my_mac[6];
    uint8_t peer[6];
    char dev_name[32];
    uint16_t wfd_port;
    uint16_t wfd_max_thpt;
    uint16_t wfd_info;
    char ifname[20];
    uint32_t peer_kind;
    uint32_t sharing_peer;
    uint32_t auth_matched;
};
static_assert(sizeof(tav_hsl_event) == 96, "the event record is 96 bytes");

// How the engine asks for a connection: 0 none, 1 push-button to `hexmac`.
struct tav_conabs_connection_type {
    int method;
    uint8_t hexmac[6];
    int val;
    int interactive_triggered;
};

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
int THLStopHSL_Shutdown();
int THLShutdownHSL();
int THLSetGoIntent(int intent);
int THLGetMyMacAddress(uint8_t* out);
int THLDebugEscnData();
int THLDisconnect();
int THLDisconnectScan(int, int, int flag);
int THLDisableSD();
int THLStartP2pFind();
int THLStopP2pFind();
int THLNfcSrcInvoke();
int THLWfdSinkInvoke(const uint8_t mac[6]);
int THLWfdSrcInvoke();
int THLSendTavWfdReq(const char* address, const char* qr);
int THLSendTavWfdAcceptReq();
int THLSendTavWfdRejectReq(const char* address);
int THLCancelWFDGroupFormation(const char* address);
int THLInitTavrinHslWfdModule(int, int, int ctrl_port, int max_tput);
int THLUpdateTavrinHslWfdModule(int, int, int ctrl_port, int max_tput, int mode);
int THLDenitWpasWfd();
int THLResetSSID();
int THLSetSdTarget(const uint8_t mac[6], int policy);
int THLConnectTo(const char* address);
int THLSetConnectionType(const tav_conabs_connection_type* type);
int THLRunP2pCancel();
int THLSetDebugLevel(int level);
int THLEnableL2TavrinDisc();
int THLDisableL2TavrinDisc();
int debug_THLSetSdTargetMulti_all(int timeout_ms, int policy);
int THLDebugP2pNbr();
int THLDebugSD();
int THLDebugSD_Req();
int THLDebugSD_Resp();
}
