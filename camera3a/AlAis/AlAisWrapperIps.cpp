// The thin AE, AWB and shading-mix IPs (sections 4, 5, 6): each takes its work, runs
// the section's UIF module, which calls the library's algorithm entry points, and
// passes procs, resets and commands on to it.
#include <string.h>

#include <algorithm>

#include <camera3a/AlAeCfi.h>
#include <camera3a/AlAsc.h>
#include <camera3a/AlAwb.h>
#include <camera3a/AlAwbSup.h>
#include <camera3a/AlScn.h>

#include "../AlAeCfi/AlAeCfiInternal.h"
#include "../AlFlk/AlFlkInternal.h"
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

// 0x3416 sets the flicker sampling (lines and period, u32 each after the command word);
// the rest is the AE module's.
constexpr uint16_t kFlkSampling = 0x3416;

uint32_t AeCommand(AlAisIif* iif, void* record, void* answer) {
    const auto* cmd = static_cast<const AlCmdRecord*>(record);
    if (cmd != nullptr && cmd->usCmd == kFlkSampling) {
        uint32_t lines, period;
        memcpy(&lines, static_cast<const uint8_t*>(record) + 4, sizeof lines);
        memcpy(&period, static_cast<const uint8_t*>(record) + 8, sizeof period);
        return AlFlkCfiSetFsmpFlk(AlFlkCfiCurrent(), lines, period) == 0 ? AL_RES_OK : AL_RES_BAD_ARGUMENT;
    }
    return AlAisUifCommand(iif, record, answer);
}

uint32_t AeInit(AlAisIif* iif, const void* tuning, const void* calibration, AlPrinter printer) {
    auto* work = static_cast<AeWork*>(AlAisAlocWorkMemory(iif->pInstance, sizeof(AeWork), 1));
    if (work == nullptr) return AL_RES_BAD_ARGUMENT;
    iif->pvIpWork = work;
    AlFlkCfiForget();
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

void AeGetLog(AlAisIif*, void* destination) { AlAeCfiGetLog(static_cast<uint8_t*>(destination)); }

PairWork* TakePairWork(AlAisIif* iif) {
    auto* work = static_cast<PairWork*>(AlAisAlocWorkMemory(iif->pInstance, sizeof(PairWork), 1));
    if (work != nullptr) work->pvFirst = work->pvSecond = nullptr;
    iif->pvIpWork = work;
    return work;
}

uint32_t PairInit(AlAisIif* iif, const void* tuning, const void* calibration, AlPrinter printer) {
    if (TakePairWork(iif) == nullptr) return AL_RES_BAD_ARGUMENT;
    return AlAisUifInit(iif, tuning, calibration, printer);
}

// The module's calibration gains go into its shading tables once per camera index, so a
// re-initialisation on the same tables does not apply them twice.
uint32_t g_ascOtpDone = 0;

void ApplyShadingOtp(const AlAscOtp* otp, AlPrinter printer) {
    if (otp == nullptr || !otp->ulFlag) return;
    if (otp->ulCameraIndex >= 32 || otp->pusTables == nullptr || otp->ulWidth < 2 || otp->ulHeight < 2 ||
        otp->ulWidth > ALASC_OTP_GRID_MAX || otp->ulHeight > ALASC_OTP_GRID_MAX) {
        if (printer != nullptr) printer("[asc]otp record refused: camera %d, grid %d x %d", otp->ulCameraIndex,
                                        otp->ulWidth, otp->ulHeight);
        return;
    }
    if (g_ascOtpDone & 1u << otp->ulCameraIndex) return;
    static int32_t gains[ALASC_PLANES * ALASC_OTP_GRID_MAX * ALASC_OTP_GRID_MAX];
    static int32_t grid[ALASC_PLANES * ALASC_GRID_W * ALASC_GRID_H];
    if (AlAscMakeOtpGainTable(gains, otp->pusGolden, otp->pusUnit, otp->ulWidth, otp->ulHeight) &&
        AlAscResizeOtpTable(gains, otp->ulWidth, otp->ulHeight, grid, ALASC_GRID_W, ALASC_GRID_H) &&
        AlAscApplyOtpGain(otp->pusTables, grid, ALASC_GRID_W, ALASC_GRID_H))
        g_ascOtpDone |= 1u << otp->ulCameraIndex;
}

uint32_t AscInit(AlAisIif* iif, const void* tuning, const void* calibration, AlPrinter printer) {
    PairWork* work = TakePairWork(iif);
    if (work == nullptr) return AL_RES_BAD_ARGUMENT;
    work->pvFirst = reinterpret_cast<void*>(printer);
    if (calibration != nullptr) ApplyShadingOtp(static_cast<const AlAisCalibration*>(calibration)->pAsc, printer);
    return AlAisUifInit(iif, tuning, calibration, printer);
}

// The AWB module bound its core: the scene works in the core's sensor matrix.
uint32_t AwbInit(AlAisIif* iif, const void* tuning, const void* calibration, AlPrinter printer) {
    uint32_t res = PairInit(iif, tuning, calibration, printer);
    const auto* work = static_cast<const PairWork*>(iif->pvIpWork);
    if (res == AL_RES_OK && work != nullptr && work->pvFirst != nullptr) {
        int32_t m[9];
        AlAwbGetRGB2XYZMatrix(static_cast<const AlAwb*>(work->pvFirst), m);
        AlAisIifSetRgb2XYZMtrx(m);
    }
    return res;
}

// After the AWB module's frame the scene learns the map mode and the white-block ratios
// of both maps and the skin and green ratios (counts of a 256-block grid scaled by 256,
// of a deeper one by 128).
uint32_t AwbProc(AlAisIif* iif, AlAisFrameRecord* frame, void* info) {
    uint32_t res = AlAisUifProc(iif, frame, info);
    const auto* work = static_cast<const PairWork*>(iif->pvIpWork);
    const auto* block = static_cast<const AlAisAwbBlock*>(AlAisFrameBlock(frame, 5));
    const auto* scene = static_cast<const AlScnBlock*>(AlAisFrameBlock(frame, 1));
    if (AlAisFrameSkipped(info) || work == nullptr || work->pvFirst == nullptr || block == nullptr ||
        scene == nullptr || scene->pSrc == nullptr)
        return res;
    const auto* awb = static_cast<const AlAwb*>(work->pvFirst);
    const auto* fi = static_cast<const AlAisFrameInfo*>(info);
    const int32_t scale = fi != nullptr && fi->pStat != nullptr && fi->pStat->ulDepth == 16 ? 256 : 128;
    AlScnSrc* src = scene->pSrc;
    AlScnSrcFulSetWbmMod(src, block->ulMapMode);
    AlScnSrcFulSetWbmWhi(src, static_cast<int32_t>(AlAwbGetWhiteBlockCount(awb, 0)) * scale,
                         static_cast<int32_t>(AlAwbGetWhiteBlockCount(awb, 1)) * scale);
    // Skin: the first and third Ex1 classes; green: the second Ex2 class.
    const uint32_t skin = AlAwbGetBlockCountEx1(awb, 0) + AlAwbGetBlockCountEx1(awb, 2);
    AlScnSrcFulSetWbmSkn(src, static_cast<int32_t>(std::min<uint32_t>(skin, 0x10000)) * scale);
    AlScnSrcFulSetWbmGrn(src, static_cast<int32_t>(std::min<uint32_t>(AlAwbGetBlockCountEx2(awb, 1), 0x10000)) * scale);
    return res;
}

// The AWB log comes from the support instance; a camera layer that bound none still
// gets the core's fields.
void AwbGetLog(AlAisIif* iif, void* destination) {
    const auto* work = static_cast<const PairWork*>(iif->pvIpWork);
    if (work != nullptr && work->pvSecond != nullptr) {
        AlAwbSupGetLog(static_cast<const AlAwbSup*>(work->pvSecond), destination);
        return;
    }
    AlAwbSup bare;
    AlAwbSupInit(&bare, work != nullptr ? static_cast<AlAwb*>(work->pvFirst) : nullptr, 0);
    AlAwbSupGetLog(&bare, destination);
}

void SetPairWord(AlAisInstance* instance, uint32_t section, bool second, void* value) {
    AlAisIif* iif = AlAisGetIif(instance, section);
    if (iif == nullptr || iif->pvIpWork == nullptr) return;
    auto* work = static_cast<PairWork*>(iif->pvIpWork);
    (second ? work->pvSecond : work->pvFirst) = value;
}

}  // namespace

extern "C" {

const AlIpProperties gttAlAeProperties = {4, AeInit, UifProcAlwaysOk, UifResetAlwaysOk, AeCommand, 200, AeGetLog, 64};
const AlIpProperties gttAlAwbProperties = {5, AwbInit, AwbProc, AlAisUifReset, AlAisUifCommand, 96, AwbGetLog, 72};
const AlIpProperties gttAlAscProperties = {6, AscInit, UifProcAlwaysOk, UifResetAlwaysOk, AlAisUifCommand, 8, nullptr, 0};

void AlAisIif_AwbSetInstanceforIif(AlAisInstance* instance, void* awb) { SetPairWord(instance, 5, false, awb); }
void AlAisIif_AwbSetSupInstanceforIif(AlAisInstance* instance, void* awbSupport) {
    SetPairWord(instance, 5, true, awbSupport);
}
void AlAisIif_AscSetSupInstanceforIif(AlAisInstance* instance, void* ascSupport) {
    SetPairWord(instance, 6, true, ascSupport);
}

}  // extern "C"
