// The null IP that every section holds until an IP is placed, and the UIF calls the
// built-in wrappers make into a section's algorithm module.
#include <string.h>

#include "AlAisInternal.h"

extern "C" {

// Supplies handlers that do nothing, and forwarding that tolerates absent functions, so a section
// can be called before any algorithm is in it. The null handlers answer AL_RES_OK for frames and
// AL_RES_NOT_HANDLED for commands. The AlAisUif calls look up iif->pSecondary afresh each time and
// hand arguments and result through unchanged; iif itself must not be null.
uint32_t AlIpWrap_NullProc(AlAisIif*, AlAisFrameRecord*, void*) { return AL_RES_OK; }
uint32_t AlIpWrap_NullCmd(AlAisIif*, void*, void*) { return AL_RES_NOT_HANDLED; }
void AlIpWrap_NullGetLog(AlAisIif*, void*) {}

const AlIpProperties gttAlNullProperties = {
    0, nullptr, AlIpWrap_NullProc, AlIpWrap_NullProc, AlIpWrap_NullCmd, 0, AlIpWrap_NullGetLog, 0,
};

}  // extern "C"

void AlAisPrint(const char* format, uintptr_t a0, uintptr_t a1, uintptr_t a2) {
    // The printer is fetched for each message, so a changed or removed one takes effect at once.
    AlPrinter printer = AlGetCamPrinter();
    if (printer != nullptr) printer(format, a0, a1, a2);
}

uint32_t AlAisUifInit(AlAisIif* iif, const void* tuning, const void* calibration, AlPrinter printer) {
    const AlIpProperties* uif = iif->pSecondary;
    if (uif == nullptr || uif->pfnInit == nullptr) return AL_RES_OK;
    return uif->pfnInit(iif, tuning, calibration, printer);
}

uint32_t AlAisUifProc(AlAisIif* iif, AlAisFrameRecord* frame, void* info) {
    const AlIpProperties* uif = iif->pSecondary;
    if (uif == nullptr || uif->pfnProc == nullptr) return AL_RES_OK;
    return uif->pfnProc(iif, frame, info);
}

uint32_t AlAisUifReset(AlAisIif* iif, AlAisFrameRecord* frame, void* info) {
    const AlIpProperties* uif = iif->pSecondary;
    if (uif == nullptr || uif->pfnReset == nullptr) return AL_RES_OK;
    return uif->pfnReset(iif, frame, info);
}

uint32_t AlAisUifCommand(AlAisIif* iif, void* record, void* answer) {
    const AlIpProperties* uif = iif->pSecondary;
    // Unlike the other three calls, nobody to take a command is not success: the caller can tell
    // it from one that was carried out.
    if (uif == nullptr || uif->pfnCommand == nullptr) return AL_RES_NOT_HANDLED;
    return uif->pfnCommand(iif, record, answer);
}

void AlAisClearLog(void* destination, uint32_t size) {
    if (destination != nullptr) memset(destination, 0, size);
}
