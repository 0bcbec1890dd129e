// The framework control IP of section 0: keeps four sensor bytes of each frame and
// writes the framework's own 24-byte log (counter, product version, build date).
#include <string.h>

#include "AlAisInternal.h"

namespace {

// fttIif0Ctl: the process-wide control record.
struct AlAisIif0Ctl {
    uint32_t ulWord;
    const AlIpProperties* pUif;  // the section's secondary property record
    uint8_t aucSensor[4];        // low bytes of the frame information's sensor words
    uint32_t ulLogCounter;       // incremented after each log
};

AlAisIif0Ctl fttIif0Ctl;

uint32_t CtlInit(AlAisIif* iif, const void*, const void*, AlPrinter) {
    iif->pvIpWork = &fttIif0Ctl;
    fttIif0Ctl.pUif = iif->pSecondary;
    fttIif0Ctl.ulWord = 0;
    fttIif0Ctl.ulLogCounter = 0;
    return AL_RES_OK;
}

uint32_t CtlProc(AlAisIif*, AlAisFrameRecord*, void* info) {
    const auto* fi = static_cast<const AlAisFrameInfo*>(info);
    if (fi == nullptr) return AL_RES_OK;
    if (fi->pulSensorA != nullptr) {
        fttIif0Ctl.aucSensor[0] = static_cast<uint8_t>(fi->pulSensorA[0]);
        fttIif0Ctl.aucSensor[1] = static_cast<uint8_t>(fi->pulSensorA[1]);
    }
    if (fi->pulSensorB != nullptr) {
        fttIif0Ctl.aucSensor[2] = static_cast<uint8_t>(fi->pulSensorB[2]);
        fttIif0Ctl.aucSensor[3] = static_cast<uint8_t>(fi->pulSensorB[3]);
    }
    return AL_RES_OK;
}

// Log layout: 0 counter, 4 untouched, 8 major/minor/build, 12 324, 16..21 BCD build
// date and time, 22 zero.
void CtlGetLog(AlAisIif*, void* destination) {
    auto* p = static_cast<uint8_t*>(destination);
    AlAisPutU32(p, fttIif0Ctl.ulLogCounter++);
    p[8] = 1;
    p[9] = 2;
    AlAisPutU16(p + 10, 99);
    AlAisPutU32(p + 12, 324);
    AlAisPutU16(p + 16, 0x2013);
    AlAisPutU16(p + 18, 0x0704);
    AlAisPutU16(p + 20, 0x1148);
    AlAisPutU16(p + 22, 0);
}

}  // namespace

extern "C" const AlIpProperties gttAlAisProperties = {
    0, CtlInit, CtlProc, CtlProc, AlIpWrap_NullCmd, 72, CtlGetLog, 24,
};
