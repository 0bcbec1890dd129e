// Flicker control: the camera layer's flicker settings as indices into its tuning, applied
// to the detector before each frame; the result goes to AE, and in the automatic modes
// the AE layer's flicker-cancel status moves the detector between its starting modes.
#include <camera3a/AlAis.h>
#include <camera3a/AlFlk.h>

#include <cstdio>
#include <cstring>

#include "AlFlkInternal.h"

namespace {

constexpr int32_t kOne = ALFIX_ONE;
constexpr int32_t kSmpLog2 = 910776;  // 13.8973 in Q16: rate = 2^13.8973 / (10 x lines x period)

enum : uint32_t { kDirtyMode = 0x01, kDirtyRate = 0x02, kDirtyPrm = 0x04, kDirtyFsmp = 0x08, kDirtyAll = 0x0F };

uint32_t NoStatus(uint32_t) { return 0; }
AlAeFlkCanSta2Func g_flkCanSta2 = NoStatus;
AlFlkCfi* g_current = nullptr;

// The detector asks AE the same way flicker control does.
int32_t AskAe(void*, uint32_t result) { return static_cast<int32_t>(g_flkCanSta2(result)); }

// log2 of a whole number in Q16.
int32_t Log2Whole(uint64_t x) {
    int32_t whole = 0;
    while (x >= (uint64_t{1} << 31)) x >>= 1, ++whole;
    return AlFixLog2(static_cast<int32_t>(x)) + (16 + whole) * kOne;
}

uint32_t Mark(AlFlkCfi* cfi, uint32_t group) {
    cfi->ulDirty |= group;
    return 0;
}

uint32_t Apply(AlFlkCfi* cfi) {
    AlFlk* flk = cfi->ptFlk;
    const uint32_t d = cfi->ulDirty;
    uint32_t failed = 0;
    if (d & (kDirtyRate | kDirtyPrm)) {
        // The frame and sampling rates of the Mif and Fps modes, else the parameters'.
        const int32_t fps = AlFlkCfiGetFpdFps(cfi), fsmp = AlFlkCfiGetFpdFsmp(cfi);
        failed |= AlFlkSetFrmRate(flk, fps > 0 ? fps : cfi->alPrm[0], cfi->alPrm[1] > 0 ? cfi->alPrm[1] : cfi->alPrm[0]);
        failed |= AlFlkSetSmpRate(flk, fsmp > 0 ? fsmp : cfi->alPrm[2]);
    }
    if (d & kDirtyPrm) {
        failed |= AlFlkSetJdgCycl(flk, static_cast<uint32_t>(cfi->alPrm[3]), static_cast<uint32_t>(cfi->alPrm[4]),
                                  static_cast<uint32_t>(cfi->alPrm[5]));
        int32_t tun[ALFLK_TUN_WORDS];
        std::memcpy(tun, &cfi->alPrm[6], 6 * sizeof(int32_t));
        tun[6] = flk->alTun[6];
        failed |= AlFlkSetTunData(flk, tun);
    }
    if ((d & (kDirtyFsmp | kDirtyRate | kDirtyPrm)) && cfi->ulLines != 0 && cfi->ulPeriod != 0) {
        const int32_t rate = AlFixPow2(kSmpLog2 - Log2Whole(10ull * cfi->ulLines * cfi->ulPeriod));
        std::printf("AlFlkSetSmpRate:%d,%d\n", static_cast<int>(cfi->ulLines), static_cast<int>(cfi->ulPeriod));
        failed |= AlFlkSetSmpRate(flk, rate);
    }
    if (d & kDirtyMode) failed |= AlFlkSetMode(flk, cfi->ptTun->aucMode[cfi->ulModeFlk]);
    cfi->ulDirty = 0;
    return failed;
}

}  // namespace

AlFlkCfi* AlFlkCfiCurrent() { return g_current; }

void AlFlkCfiForget() { g_current = nullptr; }

extern "C" {

void AlAeCfiSetAlGetFlkCanSta2_callback(AlAeFlkCanSta2Func fn) { g_flkCanSta2 = fn ? fn : NoStatus; }

uint32_t AlFlkCfiInit(AlFlkCfi* cfi, AlFlkCfiTuning* tuning, uint32_t, AlPrinter printer) {
    if (cfi != nullptr && cfi == g_current) g_current = nullptr;  // routed again only once set up
    if (!cfi || !tuning) return 1;
    std::memset(cfi, 0, sizeof *cfi);
    cfi->ptTun = tuning;
    cfi->pfnPrinter = printer;
    cfi->ptFlk = AlFlkInit(&tuning->tFlk, 1);
    if (!cfi->ptFlk) return 1;
    const AlFlkHap hap = {AskAe, nullptr};
    AlFlkBindHap(cfi->ptFlk, &hap);
    std::memcpy(cfi->alPrm, tuning->alPrm, sizeof cfi->alPrm);
    for (uint8_t& m : tuning->aucMode)
        if (m >= 6) return 1;  // a detector mode the tuning cannot mean
    AlFlkCfiGetVersion(cfi->ausVersion);
    cfi->ulDirty = kDirtyAll;
    if (Apply(cfi) || AlFlkUpdate(cfi->ptFlk)) return 1;
    g_current = cfi;
    return 0;
}

uint32_t AlFlkCfiSetModeMif(AlFlkCfi* cfi, uint32_t m) {
    if (!cfi || m >= ALFLK_MIF_NUM) return 1;
    if (m != cfi->ulModeMif) cfi->ulModeMif = m, Mark(cfi, kDirtyRate);
    return 0;
}

uint32_t AlFlkCfiSetModeFps(AlFlkCfi* cfi, uint32_t m) {
    if (!cfi || m >= ALFLK_FPS_NUM) return 1;
    if (m != cfi->ulModeFps) cfi->ulModeFps = m, Mark(cfi, kDirtyRate);
    return 0;
}

uint32_t AlFlkCfiSetModeFlk(AlFlkCfi* cfi, uint32_t m) {
    if (!cfi || m > 5) return 1;
    // The automatic starts (4 and 5) that flicker control chose itself count as 3.
    const uint32_t stored = cfi->ulModeFlk >= 4 ? 3 : cfi->ulModeFlk;
    if (m != stored) cfi->ulModeFlk = m, Mark(cfi, kDirtyMode);
    return 0;
}

uint32_t AlFlkCfiSetParameters(AlFlkCfi* cfi, const int32_t* p12) {
    if (!cfi || !p12) return 1;
    std::memcpy(cfi->alPrm, p12, sizeof cfi->alPrm);
    return Mark(cfi, kDirtyPrm);
}

uint32_t AlFlkCfiSetFsmpFlk(AlFlkCfi* cfi, uint32_t lines, uint32_t period) {
    if (!cfi) return 1;
    cfi->ulLines = lines, cfi->ulPeriod = period;
    return Mark(cfi, kDirtyFsmp);
}

int32_t AlFlkCfiGetFpdFps(const AlFlkCfi* cfi) {
    return cfi && cfi->ptTun ? cfi->ptTun->alFpd[cfi->ulModeMif][cfi->ulModeFps][0] : 0;
}

int32_t AlFlkCfiGetFpdFsmp(const AlFlkCfi* cfi) {
    return cfi && cfi->ptTun ? cfi->ptTun->alFpd[cfi->ulModeMif][cfi->ulModeFps][1] : 0;
}

uint32_t AlFlkCfiExec(AlFlkCfi* cfi, const AlFlkCfiFrame* frame, uint32_t* result) {
    if (!cfi || !cfi->ptFlk) return 1;
    AlFlk* flk = cfi->ptFlk;
    Apply(cfi);
    if (frame && frame->pulRows) {
        AlFlkSetCurrTv(flk, frame->lTv);
        AlFlkUpdate(flk);
        AlFlkMain(flk, frame->pulRows);
    } else {
        AlFlkUpdate(flk);  // the last decision holds while rows are missing
    }
    const uint32_t info = AlFlkGetInfo(flk);
    if (result) *result = info == ALFLK_60HZ ? 1 : 0;
    if (flk->ulMode < 3) {
        cfi->ulSub = 0;
        return 0;
    }
    const uint32_t s = g_flkCanSta2(info);
    uint32_t& k = cfi->ulSub;
    uint32_t mode = cfi->ulModeFlk;
    if (s == 0) {
        if (k == 1 || k == 2) k = 0;
    } else if (s == 1) {
        if (k == 0) mode = 3, k = 1;
        else if (k == 2) mode = 4, k = 1;
    } else if (s == 2) {
        if (k == 0) mode = 3, k = 2;
        else if (k == 1) mode = 5, k = 2;
    }
    if (mode != cfi->ulModeFlk) cfi->ulModeFlk = mode, Mark(cfi, kDirtyMode);
    return 0;
}

}  // extern "C"
