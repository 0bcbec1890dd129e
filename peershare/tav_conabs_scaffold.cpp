// Stand-in for the Wi-Fi Direct connection layer until it is built: the module cannot
// be initialised, so the connection-control thread warns the apps and ends.
#include <cstring>

#include "tav_conabs.h"

extern "C" {
int THLInitTavrinHslModule(const uint8_t*, int, uint16_t*, int, int, const char*, int, int, int, int, int) {
    return -1;
}
int THLSetSdPolicy(int) { return -1; }
int THLRegCallback(int, tav_hsl_callback) { return -1; }
int THLStartHSL() { return -1; }
int THLStopHSL_SAFE() { return 0; }
int THLStopHSL() { return 0; }
int THLRemoveGroup() { return 0; }
int THLSetSdAuthPin(const uint8_t*, int) { return 0; }
int THLNfcSinkInvoke(const uint8_t*) { return -1; }
int THLSetSdTargetMulti(const uint8_t (*)[6], int, int, int) { return -1; }
int THLFilterScanResults(const uint8_t*, uint8_t result[123], const uint8_t*) {
    memset(result, 0, 123);
    return -1;
}
}
