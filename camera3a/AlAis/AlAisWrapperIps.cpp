// The thin AE, AWB and shading-mix IPs (sections 4, 5, 6): each takes its work, runs
// the section's UIF module, which calls the library's algorithm entry points, and
// passes procs, resets and commands on to it.
#include <string.h>

#include "AlAisInternal.h"

namespace {

constexpr uint16_t kAeQueryCmd = 0xC400;  // answered four times at init, index 0..3
constexpr int kAeQueries = 4;

struct AeWork {
    uint32_t aulAnswer[kAeQueries];  // answer words of the four queries
};

// AWB and shading keep two instance pointers in their work.
struct PairWork {
    void* pvFirst;
    void* pvSecond;
};

uint32_t AeCommand(AlAisIif* iif, void* record, void* answer) {
    return AlAisUifCommand(iif, record, answer);
}

uint32_t AeInit(AlAisIif* iif, const void* tuning, const void* calibration, AlPrinter printer) {
    auto* work = static_cast<AeWork*>(AlAisAlocWorkMemory(iif->pInstance, sizeof(AeWork), 1));
    if (work == nullptr) return AL_RES_BAD_ARGUMENT;
    iif->pvIpWork = work;
    uint32_t res = AlAisUifInit(iif, tuning, calibration, printer);
    if (res != AL_RES_OK) return res;
    for (int k = 0; k < kAeQueries; ++k) {
        AlCmdRecord query = {kAeQueryCmd, 0, static_cast<uint8_t>(k), 0, 0};
        AlCmdRecord reply = query;
        AeCommand(iif, &query, &reply);
        memcpy(&work->aulAnswer[k], reinterpret_cast<const uint8_t*>(&reply) + 4, sizeof(uint32_t));
    }
    return AL_RES_OK;
}

// AE and shading answer success whatever their UIF module says.
uint32_t UifProcAlwaysOk(AlAisIif* iif, AlAisFrameRecord* frame, void* info) {
    AlAisUifProc(iif, frame, info);
    return AL_RES_OK;
}

uint32_t UifResetAlwaysOk(AlAisIif* iif, AlAisFrameRecord* frame, void* info) {
    AlAisUifReset(iif, frame, info);
    return AL_RES_OK;
}

void AeGetLog(AlAisIif*, void* destination) { AlAisClearLog(destination, 64); }

uint32_t PairInit(AlAisIif* iif, const void* tuning, const void* calibration, AlPrinter printer) {
    auto* work = static_cast<PairWork*>(AlAisAlocWorkMemory(iif->pInstance, sizeof(PairWork), 1));
    if (work == nullptr) return AL_RES_BAD_ARGUMENT;
    work->pvFirst = work->pvSecond = nullptr;
    iif->pvIpWork = work;
    return AlAisUifInit(iif, tuning, calibration, printer);
}

void AwbGetLog(AlAisIif*, void* destination) { AlAisClearLog(destination, 72); }

void SetPairWord(AlAisInstance* instance, uint32_t section, bool second, void* value) {
    AlAisIif* iif = AlAisGetIif(instance, section);
    if (iif == nullptr || iif->pvIpWork == nullptr) return;
    auto* work = static_cast<PairWork*>(iif->pvIpWork);
    (second ? work->pvSecond : work->pvFirst) = value;
}

}  // namespace

extern "C" {

const AlIpProperties gttAlAeProperties = {4, AeInit, UifProcAlwaysOk, UifResetAlwaysOk, AeCommand, 200, AeGetLog, 64};
const AlIpProperties gttAlAwbProperties = {5, PairInit, AlAisUifProc, AlAisUifReset, AlAisUifCommand, 96, AwbGetLog, 72};
const AlIpProperties gttAlAscProperties = {6, PairInit, UifProcAlwaysOk, UifResetAlwaysOk, AlAisUifCommand, 8, nullptr, 0};

void AlAisIif_AwbSetInstanceforIif(AlAisInstance* instance, void* awb) { SetPairWord(instance, 5, false, awb); }
void AlAisIif_AwbSetSupInstanceforIif(AlAisInstance* instance, void* awbSupport) {
    SetPairWord(instance, 5, true, awbSupport);
}
void AlAisIif_AscSetSupInstanceforIif(AlAisInstance* instance, void* ascSupport) {
    SetPairWord(instance, 6, true, ascSupport);
}

}  // extern "C"
