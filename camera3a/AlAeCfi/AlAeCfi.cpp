// AE control front-end: settings kept as tuning indices and applied at the start of the
// next sequence, the twelve execution sequences, and the result record.
#include <camera3a/AlAeCfi.h>
#include <camera3a/AlUtil.h>

#include <algorithm>
#include <cstring>

#include "../AlFix/AlFixLowPass.h"
#include "AlAeCfiInternal.h"

namespace {

// Collects camera settings through range-checked setters and turns them into AE and LED calls once
// per frame. A setter stores its value and marks a bit in ulDirty; AlAeCfiExec then runs Apply,
// the one-shot countdown, the sequence picked by ulSeq, and Fill. AlAeCfiInit must come first, and
// the tuning it is given must outlive the instance, because only its pointer is kept. The hooks,
// product words, object ratio and backlight level are process-wide, so all instances share them.
constexpr int32_t kOne = ALFIX_ONE;

// Bits pile up in ulDirty until Apply clears them together. Apply also widens some of them, so a
// setter marks only its own group.
enum : uint32_t {
    kExec = 0x1, kFps = 0x8, kMet = 0x10, kBkL = 0x20, kExp = 0x40, kIso = 0x80, kSss = 0x100, kLock = 0x200,
    kSpd = 0x400, kAeb = 0x800, kEvp = 0x1000, kManAv = 0x2000, kManTv = 0x4000, kEvb = 0x8000, kAebBias = 0x10000,
    kTarget = 0x20000, kMaxIso = 0x40000, kFpsCtrl = 0x200000, kFace = 0x400000, kStrobe = 0x800000,
    kSft0 = 0x1000000, kSft1 = 0x2000000, kOneShot = 0x4000000, kMet2 = 0x8000000, kAll = 0x0FFFFFFF
};

// Each value is an index into atLpf and aalZ and also the bit number in ulPrimed.
enum { kLpfExp, kLpfFlash, kLpfScn, kLpfLevel };

constexpr int32_t kNoFlash = -kOne / 4;
constexpr int32_t kNoFace = 0x12000;     // backlight level without a face
// Still loads this count, and Preview holds the stored position while it runs down.
constexpr uint32_t kStillFrames = 3;

// Process-wide hooks of the camera layer.
void NoFlkEnb(uint32_t) {}
// The do-nothing defaults let the hooks be called without a null test.
void NoHalInit(void*, void*, uint32_t) {}
AlAeCfiFlkEnbFunc g_flkEnb = NoFlkEnb;
AlAeCfiHalInitFunc g_halInit = NoHalInit;
uint32_t g_product[3];
int32_t g_objectRatio = 0;

void Print(const AlAeCfi* cfi, const char* format, uintptr_t a0 = 0, uintptr_t a1 = 0, uintptr_t a2 = 0) {
    // The printer is optional. Arguments travel as pointer-sized words, so names and numbers share
    // one signature.
    if (cfi->pfnPrinter) cfi->pfnPrinter(format, a0, a1, a2);
}

void Called(const AlAeCfi* cfi, const char* name) { Print(cfi, "[CFI]%s called ", reinterpret_cast<uintptr_t>(name)); }

// A changed value sets its flags and is logged; an unchanged one does neither.
uint32_t Store(AlAeCfi* cfi, uint32_t& field, uint32_t v, uint32_t flags, uint32_t id, uint32_t logged) {
    // The comparison is with the stored value, not the applied one. Both paths return 0, which the
    // setters pass on as success.
    if (field == v) return 0;
    field = v;
    cfi->ulDirty |= flags;
    AlAeCfiLogEvent(id, logged);
    return 0;
}

uint32_t Store(AlAeCfi* cfi, uint32_t& field, uint32_t v, uint32_t flags, uint32_t id) {
    return Store(cfi, field, v, flags, id, v);
}

// Keeps eight bits in steps of 1/16: 1.5 is 0x18000 and gives 0x18, while -1.0 gives 0xF0. Values
// 16.0 apart look the same.
uint32_t EvBits(int32_t ev) { return static_cast<uint32_t>(ev) >> 12 & 0xFF; }

// The program table at a tuning offset, when its header and lines lie inside the list.
const int32_t* Program(const AlAeCfiTuning* t, uint32_t offset) {
    // The offset is tested before the subtraction, which would wrap for an offset beyond the list.
    if (!t->plPvp || offset > t->ulPvpWords || t->ulPvpWords - offset < ALAE_PVP_HEADER) return nullptr;
    const int32_t* p = t->plPvp + offset;
    // Counts are read as unsigned and summed in 64 bits, so a negative count becomes huge and
    // fails the size test instead of wrapping into range.
    const uint64_t need = ALAE_PVP_HEADER + uint64_t{static_cast<uint32_t>(p[ALAE_PVP_N1])} * 2 +
                          uint64_t{static_cast<uint32_t>(p[ALAE_PVP_N2])} * 5 +
                          uint64_t{static_cast<uint32_t>(p[ALAE_PVP_N3])} * 4;
    return need <= t->ulPvpWords - offset ? p : nullptr;
}

void ApplySpeed(AlAeCfi* cfi, bool first) {
    const AlAeCfiTuning* t = cfi->ptTun;
    AlAe* ae = &cfi->tAe;
    const int32_t s = static_cast<int32_t>(cfi->ulModeSpd);
    // Maps speed 1..100 to 0..1.0 in Q16. The setter's clamp keeps s inside that range.
    const int32_t c = (s - 1) * kOne / 99;
    for (uint32_t set = 0; set < ALAE_SET_NUM; ++set) {
        const AlAeSpdPrm& slow = t->atSpd[2 * set], &fast = t->atSpd[2 * set + 1];
        // Below 76 the slow entry is used as it stands. From 76 on the fast entry applies, with
        // its period still blended towards the slow one: at 76, c is 75/99, so periods of 40 and
        // 10 give about 17.3, and at 100 exactly 10. With first set, both sets read from entries 2
        // and 3 and the speed setting is ignored.
        AlAeSpdPrm p = first ? t->atSpd[2 + set % 2] : s < 76 ? slow : fast;
        if (!first && s >= 76)
            p.lPeriod = fast.lPeriod + static_cast<int32_t>((int64_t{slow.lPeriod - fast.lPeriod} * (kOne - c)) >> 16);
        AlAeSetSpdPrm(ae, set, p.lThreshold, p.lFrames, p.lDamping, p.lPeriod);
    }
}

// The Sv range of one set: the tuning's floor with the program shift, and the maximum
// sensitivity's ceiling when the sensitivity is automatic.
void ApplySvRange(AlAeCfi* cfi, uint32_t set) {
    const AlAeCfiTuning* t = cfi->ptTun;
    int32_t hi = t->tRng.lSvMax;
    const AlAeCfiIso& iso = t->atIso[cfi->ulModeIso];
    const AlAeCfiIso& top = t->atMaxIso[cfi->ulMaxIso];
    // The ceiling applies only when the chosen entry has a fixed value; otherwise the tuning's own
    // maximum stays.
    if (!iso.ulFixed && cfi->ulMaxIso < t->ulMaxIsoNum && top.ulFixed) hi = top.lSv;
    const int32_t lo = t->tRng.lSvMin + cfi->alEvpSft[set];
    // A program shift can lift the floor above the ceiling. The range then shrinks to one point,
    // for example 7..7 for a floor of 7 and a ceiling of 6, rather than turning over.
    AlAeSetExpRngSv(&cfi->tAe, lo, std::max(lo, hi), set);
}

// Sends each dirty group to the AE and returns nonzero if any call refused. A failure does not
// stop the later groups.
uint32_t Apply(AlAeCfi* cfi) {
    const AlAeCfiTuning* t = cfi->ptTun;
    AlAe* ae = &cfi->tAe;
    uint32_t d = cfi->ulDirty;
    // Dependent groups are added first, because the blocks below test the widened d and not
    // ulDirty. A metering change, for instance, reaches the weight table only through kBkL.
    if (d & kFps) d |= kSpd | kEvp;
    if (d & kMet) d |= kBkL;
    if (d & kMet2) d |= kBkL;
    if (d & kSss) d |= kEvp;
    if (d & (kIso | kMaxIso | kSft0 | kSft1)) d |= kIso;
    uint32_t failed = 0;
    if (d & kExec) failed |= AlAeSetModeExc(ae, cfi->ulModeExec);
    if (d & (kTarget | kIso)) {
        // The stored target may be any number; the limit is applied here. The default of 18
        // becomes 11796, or 0.18 in Q16.
        const uint32_t target = std::clamp<uint32_t>(cfi->ulTarget, 5, 90);
        failed |= AlAeSetSigDef(ae, t->tSig.ulBits, t->tSig.alWhite[cfi->ulModeIso],
                                static_cast<int32_t>(target * kOne / 100));
        // A gain of zero or less in the tuning counts as 1.0.
        const int32_t gain = t->alDigGain[cfi->ulModeIso];
        failed |= AlAeSetMetDBEG(ae, gain > 0 ? gain : kOne);
    }
    if (d & (kBkL | kFace)) {
        // Backlight mode and face mode both select the second half of a metering mode's table, so
        // changing either one reloads the weights.
        const uint32_t half = (cfi->ulModeBkL | (cfi->ulModeFace ? 1u : 0u)) & 1;
        failed |= AlAeSetModeBkL(ae, t->aucBkL[half]);
        failed |= AlAeSetModeMet(ae, cfi->ulModeMet);
        // Each mode owns ALAECFI_MET_BYTES, split into two halves. The 64-bit offset keeps the
        // bounds test below valid for large mode numbers.
        const uint64_t at = uint64_t{cfi->ulModeMet} * ALAECFI_MET_BYTES + half * (ALAECFI_MET_BYTES / 2);
        if (t->pucMetWei && at + ALAECFI_MET_BYTES / 2 <= t->ulMetWeiBytes)
            failed |= AlAeSetMetWei(ae, reinterpret_cast<const uint16_t*>(t->pucMetWei + at), cfi->ausFacWei);
        else
            failed = 1;  // the mode's table lies beyond the tuning's: the last one stays
    }
    if (d & kExp)
        for (uint32_t set = 0; set < ALAE_SET_NUM; ++set) failed |= AlAeSetModeExp(ae, t->aucExp[cfi->ulModeExp], set);
    if (d & kLock) failed |= AlAeSetModeLok(ae, t->aucLock[cfi->ulModeLock]);
    // A pending one-shot keeps the speed parameters in force. Preview calls ApplySpeed itself when
    // the one-shot is released.
    if ((d & kSpd) && cfi->lOneShot < 0) ApplySpeed(cfi, false);
    if (d & kEvp)
        for (uint32_t set = 0; set < ALAE_SET_NUM; ++set) {
            // Each program has two neighbouring offsets, one per set: program 3 uses entries 6 and
            // 7. A table that does not fit is reported and not passed on.
            const int32_t* p = Program(t, t->aulEvpOfs[2 * cfi->ulEvp + set]);
            if (p) failed |= AlAeSetExpPvp(ae, p, set);
            else failed = 1;
        }
    if (d & (kManAv | kManTv))
        for (uint32_t set = 0; set < ALAE_SET_NUM; ++set) {
            failed |= AlAeSetExpManAv(ae, t->lManAv, set);
            failed |= AlAeSetExpManTv(ae, t->lManTv, set);
        }
    if (d & (kEvb | kAebBias | kAeb)) {
        // The table's bias counts only while bracketing and scene bias are both zero. Otherwise it
        // is set to 0 and their sum goes in below: +1.0 and -0.25 give 0.75.
        failed |= AlAeSetBiasEvb(ae, cfi->lBiasAeb == 0 && cfi->lScnBias == 0 ? t->alEvb[cfi->ulEvb] : 0);
        failed |= AlAeSetBiasAeb(ae, cfi->lBiasAeb + cfi->lScnBias);
    }
    if (d & kIso) {
        const AlAeCfiIso& iso = t->atIso[cfi->ulModeIso];
        for (uint32_t set = 0; set < ALAE_SET_NUM; ++set) {
            // With a fixed entry the manual Sv is set as well. The range is renewed in both cases,
            // since its floor follows the program shift and its ceiling the automatic mode.
            failed |= AlAeSetModeIso(ae, iso.ulFixed ? 1 : 0, set);
            if (iso.ulFixed) failed |= AlAeSetExpManSv(ae, iso.lSv, set);
            failed |= AlAeSetBiasEvpSft(ae, cfi->alEvpSft[set], set);
            ApplySvRange(cfi, set);
        }
    }
    if (d & kFpsCtrl) {
        // A frame-rate limit raises the lowest Tv, which caps the exposure time. With a range of
        // 5..13, a limit of 7 gives 7..13 and one of 20 gives 13..13; ALAE_NOVAL or a value below
        // the range restores the full range. Only set 0 is affected.
        const bool on = cfi->lFpsTv != ALAE_NOVAL && cfi->lFpsTv >= t->tRng.lTvMin;
        failed |= AlAeSetModeEvpClp(ae, on ? 1 : 0, 0);
        failed |= AlAeSetExpRngTv(ae, on ? std::min(cfi->lFpsTv, t->tRng.lTvMax) : t->tRng.lTvMin, t->tRng.lTvMax, 0);
    }
    // The hook receives the inverse of the strobe setting. AlAeCfiInit marks every group dirty, so
    // a hook registered beforehand is already called from there.
    if (d & kStrobe) g_flkEnb(cfi->ulStrobe ? 0 : 1);
    // Cleared even after a failure, so a refused setting is not tried again until something marks
    // its group once more.
    cfi->ulDirty = 0;
    return failed;
}

// A pending one-shot counts down once a frame and fires at 0; the position it started
// from is kept for the restart when the lock that follows it is released.
void OneShotStep(AlAeCfi* cfi) {
    // The test sees the count before the decrement: a count of 0 fires on the next frame and 2 on
    // the third. Firing leaves -1, which means none pending.
    if (cfi->lOneShot >= 0 && cfi->lOneShot-- == 0) {
        AlAeSetTrigOne(&cfi->tAe, 4);
        cfi->ulOneShotDone = 1;
        cfi->lRecPosi = cfi->lPosi, cfi->lRecOffset = cfi->lOffset;
    }
    // ulOneShotDone goes from 1 (fired) to 2 (locked) here. Preview takes it back to 0 once the
    // lock is off.
    if (cfi->ulOneShotDone == 1 && cfi->ulModeLock) cfi->ulOneShotDone = 2;
}

int32_t Lpf(AlAeCfi* cfi, int k, int32_t x) {
    // The first value settles the filter's memory, so the output does not climb from zero after
    // start-up.
    if (!(cfi->ulPrimed & 1u << k)) {
        AlFixLowPassRest(&cfi->atLpf[k], cfi->aalZ[k], x, 4);
        cfi->ulPrimed |= 1u << k;
    }
    return AlFixLowPassStep(&cfi->atLpf[k], cfi->aalZ[k], x, 4);
}

// This refers to live AE state, so the values change as soon as a later AE step runs.
const AlAeExpVec& Vec(const AlAeCfi* cfi, uint32_t set) { return cfi->tAeState.atVec[set]; }
int32_t Ev(const AlAeExpVec& v) { return v.lAv + v.lTv; }

// The monitor: the pre-flash estimate from the current exposure, the indices held to the
// LED's ranges.
void Monitor(AlAeCfi* cfi) {
    // Runs before this frame's AE step, so the LED side works from the exposure the previous frame
    // left.
    AlLedSetModeExc(&cfi->tLed, 0);
    AlLedExcEvp(&cfi->tLed, &cfi->tAe);
}

void SceneCorrection(AlAeCfi* cfi, const AlScnSrc* scene) {
    // Without scene data the last correction and bias stay in force.
    if (!scene) return;
    AlAeScnInf inf = {};
    for (int r = 0; r < ALAESCN_REGIONS; ++r) inf.alX[r] = scene->atRegion[r].lCcX, inf.alY[r] = scene->atRegion[r].lCcY;
    // Saturation as the share of blocks the white map does not take for grey.
    inf.lSat = kOne - std::clamp(scene->alWbmWhite[0], 0, kOne);
    inf.lSky = scene->alResult[ALSCN_RES_SKY];
    inf.lCon = scene->alCon[0];
    AlAeScnSetScnInf(&cfi->tScn, &inf);
    AlAeScnExec(&cfi->tScn, scene->lFulBv);
    const int32_t* c = cfi->tScn.alCorr;
    // Adds the strongest lift to the strongest cut instead of summing all three: 0.5, 0.25 and
    // -0.125 give 0.375. The zeros keep a side with no entry from contributing.
    const int32_t ext = std::max({0, c[0], c[1], c[2]}) + std::min({0, c[0], c[1], c[2]});
    cfi->lExtCorr = Lpf(cfi, kLpfScn, ext);
    AlAeSetMetExtEva(&cfi->tAe, cfi->lExtCorr);
    const int32_t bias = Lpf(cfi, kLpfLevel, AlAeScnGetDrBias(&cfi->tScn));
    // Marking the group here makes Preview's own Apply take up the new bias in the same frame.
    if (bias != cfi->lScnBias) cfi->lScnBias = bias, cfi->ulDirty |= kAebBias;
}

// Written by FaceWindow and read by Fill for the log only.
int32_t g_bkLevel = kNoFace;

void FaceWindow(AlAeCfi* cfi, const AlAeCfiFrame* frame, const AlScnSrc* scene) {
    AlAeCfiRSW& rsw = cfi->tRsw;
    // The order matters: the weights are computed only after the face frame was accepted. The
    // first call reports success with 0, the second a usable window with 1.
    const bool on = cfi->ulModeFace && frame &&
                    AlAeCfiRSWSetFacFrm(&rsw, frame->alFace[0], frame->alFace[1], frame->alFace[2], frame->alFace[3]) == 0 &&
                    AlAeCfiRSWCalFacWei(&rsw) == 1;
    if (on) {
        AlAeSetMetFacWei(&cfi->tAe, rsw.ausWei, rsw.ulW, rsw.ulH);
        AlAeSetMetFacPos(&cfi->tAe, rsw.lX, rsw.lY);
        AlAeSetMetFacPrm(&cfi->tAe, kOne / 2, 0);
        // The window position is its centre, while the LED call takes a corner. The cast keeps the
        // subtraction signed, so a centre of 3 with width 10 gives -2 and is held at 0 rather than
        // wrapping.
        const int32_t x0 = std::max(0, rsw.lX - static_cast<int32_t>(rsw.ulW / 2));
        const int32_t y0 = std::max(0, rsw.lY - static_cast<int32_t>(rsw.ulH / 2));
        AlLedSetFacWei(&cfi->tLed, x0, y0, rsw.ulW, rsw.ulH, 2 * kOne);
        // Three quarters of the scene's backlight measure is added to the tuning's level.
        g_bkLevel = cfi->ptTun->lBkLevel + (scene ? AlFixMul(3 * kOne / 4, scene->lBackL) : 0);
    } else {
        AlAeSetMetFacPrm(&cfi->tAe, 0, 0);
        AlLedSetFacWei(&cfi->tLed, 0, 0, 0, 0, kOne);
        g_bkLevel = kNoFace;
        // A zero width is how Fill recognises that there was no face.
        rsw.ulW = rsw.ulH = 0;
    }
}

void Device(AlAeCfi* cfi) { AlAeExcDev(&cfi->tAe); }

// Program and device at the stored position (no statistics, or the frames after a still).
void Hold(AlAeCfi* cfi, int32_t position) {
    // No metering or convergence step runs here, and lPosi is not written, so callers can try
    // another position without losing the stored one.
    AlAeSetExpPosi(&cfi->tAe, position);
    AlAeExcUpd(&cfi->tAe);
    AlAeExcEvp(&cfi->tAe);
    Device(cfi);
}

void PassToScene(AlAeCfi* cfi, AlScnSrc* scene) {
    if (!scene) return;
    const AlAeMetResult& m = cfi->tAeState.tMet;
    const AlAeExpVec& v = Vec(cfi, 0);
    // Scene brightness in APEX terms: Av 2, Tv 6, Sv 5 and a metered brightness of 0.5 give 3.5.
    // The zones below use the same exposure with their own brightness.
    const int32_t bv = Ev(v) - v.lSv + m.lBrightness;
    AlScnSrcFulSetExpBv(scene, bv, bv + cfi->lOffset);
    AlScnSrcFulSetExpMv(scene, m.lZoneAll, m.lMean);
    for (uint32_t r = 0; r < 9; ++r) {
        AlScnSrc9wnSetExpMv(scene, r, m.alZone[r]);
        AlScnSrc9wnSetExpBv(scene, r, Ev(v) - v.lSv + m.alZone[r]);
    }
    AlScnSrcFulSetParam(scene, 7, AlAeGetMetScnRato(&cfi->tAe, 7));
}

// Sequence 0: preview.
void Preview(AlAeCfi* cfi, const AlAeCfiFrame* frame, AlScnSrc* scene) {
    AlAe* ae = &cfi->tAe;
    // The scene's bias has to be known before the second Apply, and the face weights must be set
    // before metering.
    Monitor(cfi);
    SceneCorrection(cfi, scene);
    if (cfi->ulDirty) Apply(cfi);
    FaceWindow(cfi, frame, scene);
    // A one-shot released by the lock comes back to the position it started from.
    if (cfi->ulOneShotDone == 2 && cfi->ulModeLock == 0) {
        // This frame only returns to the saved position. Metering resumes with the next one, or
        // after any countdown still left.
        cfi->ulOneShotDone = 0;
        cfi->lPosi = cfi->lRecPosi, cfi->lOffset = cfi->lRecOffset;
        ApplySpeed(cfi, false);
        Hold(cfi, cfi->lPosi);
    } else if (!frame || !frame->pulStat || cfi->ulCountdown) {
        // Each frame spent here uses up one count, whether or not statistics arrived.
        if (cfi->ulCountdown) --cfi->ulCountdown;
        Hold(cfi, cfi->lPosi);
    } else {
        // Each step feeds the next: metering yields the error, convergence the new position, the
        // program its exposure, and the device step the values to set.
        AlAeExcUpd(ae);
        AlAeExcMet(ae, frame->pulStat, scene, frame->alBlack);
        AlAeExcSpd(ae);
        AlAeExcEvp(ae);
        Device(cfi);
        // Saved so that later held frames continue from where convergence stopped.
        cfi->lPosi = AlAeGetExpPosi(ae);
    }
    PassToScene(cfi, scene);
}

void Preview10(AlAeCfi* cfi, const AlAeCfiFrame* frame, AlScnSrc* scene) {
    // Sets the quick-start parameters, which stay until ApplySpeed runs again in its normal form.
    ApplySpeed(cfi, true);
    Preview(cfi, frame, scene);
    // Exposure without the metered brightness. Both the raw and the smoothed value are kept; the
    // flash estimate uses the smoothed one.
    const int32_t e = Ev(Vec(cfi, 0)) - Vec(cfi, 0).lSv;
    cfi->alFlashExp[0] = e;
    cfi->alFlashExp[1] = Lpf(cfi, kLpfExp, e);
}

void FlashEstimate(AlAeCfi* cfi) {
    // This reference comes from Preview10, so sequence 1 has to run before the estimate means
    // anything.
    const int32_t first = cfi->alFlashExp[1];
    const int32_t now = Ev(Vec(cfi, 0)) - Vec(cfi, 0).lSv;
    // Above 3.0 the comparison is skipped and a fixed 3.5 is used. Otherwise the estimate comes
    // from the reference and the current exposure.
    cfi->lFlashEst = first > 3 * kOne ? 0x38000 : AlLedCalEstDV(0, first, 0, now, 0, 0);
    cfi->lFlashEst = Lpf(cfi, kLpfFlash, cfi->lFlashEst);
    AlLedSetTtlDV(&cfi->tLed, cfi->lFlashEst);
}

void Preview20(AlAeCfi* cfi, const AlAeCfiFrame* frame, AlScnSrc* scene) {
    Preview(cfi, frame, scene);
    // Comes after Preview so that the estimate sees this frame's new exposure.
    FlashEstimate(cfi);
}

void LedStep(AlAeCfi* cfi, const AlAeCfiFrame* frame, bool meter) {
    AlLed* led = &cfi->tLed;
    AlAe* ae = &cfi->tAe;
    // Callers choose the LED mode first; these steps then run in the same order as the AE's.
    // Metering needs both the flag and statistics, and the first statistics stand in when there is
    // no second set.
    AlLedExcUpd(led, ae);
    if (meter && frame && frame->pulStat)
        AlLedExcMet(led, ae, frame->pulStat, frame->pulStat2 ? frame->pulStat2 : frame->pulStat, frame->alBlack);
    AlLedExcEvp(led, ae);
    AlLedExcDev(led, ae);
}

void PreFlash(AlAeCfi* cfi, const AlAeCfiFrame* frame, AlScnSrc*) {
    FlashEstimate(cfi);
    AlLedMMI& m = cfi->tMmi;
    AlLedResult& r = cfi->tLedRes;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. The indices are in place before LedStep runs.
    r.usPreIdx = std::clamp(cfi->usManPre, m.usPreMin, std::max(m.usPreMin, m.usPreMax));
    r.usMainIdx = std::clamp(cfi->usManMain, m.usMainMin, std::max(m.usMainMin, m.usMainMax));
    AlLedSetModeExc(&cfi->tLed, 1);
    LedStep(cfi, frame, false);
}

void LedUpdate(AlAeCfi* cfi, const AlAeCfiFrame*, AlScnSrc*) { AlLedExcUpd(&cfi->tLed, &cfi->tAe); }

void Led3(AlAeCfi* cfi, const AlAeCfiFrame* frame, AlScnSrc*) {
    AlLedSetModeExc(&cfi->tLed, 3);
    LedStep(cfi, frame, true);
}

void Led4(AlAeCfi* cfi, const AlAeCfiFrame* frame, AlScnSrc*) {
    AlLedSetModeExc(&cfi->tLed, 4);
    LedStep(cfi, frame, true);
}

// Keeps a callable entry in the table, since AlAeCfiExec calls run without a test.
void Nothing(AlAeCfi*, const AlAeCfiFrame*, AlScnSrc*) {}

void Still(AlAeCfi* cfi, const AlAeCfiFrame* frame, AlScnSrc*);

void Led6ThenStill(AlAeCfi* cfi, const AlAeCfiFrame* frame, AlScnSrc* scene) {
    AlLedSetModeExc(&cfi->tLed, 6);
    LedStep(cfi, frame, true);
    // Makes Still take its LED branch.
    cfi->ulFlash = 1;
    Still(cfi, frame, scene);
}

void Bracket(AlAeCfi* cfi, const AlAeCfiFrame*, AlScnSrc*) {
    // Moves by the offset and against the bracketing bias: position 10 with a bias of +1 exposes
    // at 9. lPosi stays, so each bracket frame starts from the same point.
    Hold(cfi, cfi->lPosi + cfi->lOffset - cfi->lBiasAeb);
}

void Still(AlAeCfi* cfi, const AlAeCfiFrame*, AlScnSrc*) {
    AlAe* ae = &cfi->tAe;
    if (cfi->ulFlash) {
        // The main flash value found earlier becomes the still's value, and no new metering takes
        // place.
        AlLedSetStlFV(&cfi->tLed, cfi->tLedRes.lMainFv);
        AlLedSetModeExc(&cfi->tLed, 8);
        LedStep(cfi, nullptr, false);
    } else {
        // Metering is left out: convergence takes one more step on the last result. lPosi is not
        // updated, so the held frames after the still return to the preview position.
        AlAeExcUpd(ae);
        AlAeExcSpd(ae);
        AlAeExcEvp(ae);
        Device(cfi);
    }
    cfi->ulCountdown = kStillFrames;
}

struct Sequence {
    const char* name;
    uint32_t flash;
    void (*run)(AlAeCfi*, const AlAeCfiFrame*, AlScnSrc*);
};

// The position in the table is the number given to AlAeCfiSetExecSeq, so entries must keep their
// order. Every slot needs a function.
const Sequence kSequences[ALAECFI_SEQ_NUM] = {
    {"alAeCfiExec00", 0, Preview},     {"alAeCfiExec10", 0, Preview10}, {"alAeCfiExec20", 0, Preview20},
    {"alAeCfiExec30", 1, PreFlash},    {"alAeCfiExec31", 1, LedUpdate}, {"alAeCfiExec32", 1, Led3},
    {"alAeCfiExec33", 1, Led4},        {"alAeCfiExec34", 1, Nothing},   {"alAeCfiExec35", 1, Led6ThenStill},
    {"alAeCfiExec40", 0, Bracket},     {"alAeCfiExecS0", 0, Still},     {"alAeCfiExecNOP", 0, Nothing},
};

AlAeCfiExp Exposure(const AlAeExpVec& v, int32_t gainOfs, int32_t brightness) {
    // The gain offset goes only into the reported Sv; the brightness value is formed with the AE's
    // own Sv.
    const int32_t ev = v.lAv + v.lTv;
    return {v.lAv, v.lTv, v.lSv + gainOfs, v.lGv, ev, ev - v.lSv + brightness};
}

// The lens aperture at the frame's zoom position, linear between the table's points and
// held at its ends; without a table (or one whose positions do not rise) the AE's own Av.
int32_t LensAv(const AlAeCfiTuning* t, int32_t zoom, int32_t av) {
    const AlAeCfiZoom* z = t->ptZoom;
    const uint32_t n = std::min<uint32_t>(t->ulZoomNum, ALAECFI_ZOOM_MAX);
    if (z == nullptr || n == 0) return av;
    // Strictly rising positions also guarantee that the division below never has a zero span.
    for (uint32_t i = 1; i < n; ++i)
        if (z[i].lZoom <= z[i - 1].lZoom) return av;
    if (zoom <= z[0].lZoom) return z[0].lAv;
    for (uint32_t i = 1; i < n; ++i) {
        if (zoom < z[i].lZoom) {
            // Points at 100 with Av 2.0 and at 200 with Av 3.0 give 2.5 at position 150. The
            // 64-bit products keep Q16 values from overflowing.
            const int64_t span = int64_t{z[i].lZoom} - z[i - 1].lZoom, at = int64_t{zoom} - z[i - 1].lZoom;
            return static_cast<int32_t>(z[i - 1].lAv + (int64_t{z[i].lAv} - z[i - 1].lAv) * at / span);
        }
    }
    return z[n - 1].lAv;
}

AlAeCfiExp DeviceExposure(const AlAe* ae, uint32_t set, int32_t gainOfs) {
    // The device words are Av, Tv, Sv and Gv in that order. The last field carries no metered
    // brightness, unlike the one in Exposure.
    const int32_t* d = ae->ptOut->alDev[set];
    return {d[0], d[1], d[2] + gainOfs, d[3], d[0] + d[1], d[0] + d[1] - d[2]};
}

// Flash value to the driver's time: 2^(3.93 - x) ms, never shorter than one frame.
int32_t FlashDuration(int32_t fv, int32_t frameMs) {
    const int32_t e = std::clamp(257556 - fv, -15 * kOne, 15 * kOne);  // 3.93 in Q16
    const int64_t ms = AlFixPow2(e);
    // Both times are Q16 milliseconds, so multiplying by 1000 and shifting by 16 gives whole
    // microseconds. A flash value of 0.93 gives 2^3 ms, or 8000, unless the frame is longer.
    return static_cast<int32_t>(std::max<int64_t>(ms, frameMs) * 1000 >> 16);
}

// Large values stick at the ends instead of wrapping; negative ones are stored in two's
// complement, so -1 becomes 0xFFFF.
uint16_t Clip16(int32_t v) { return static_cast<uint16_t>(std::clamp(v, -32768, 32767)); }

void Fill(AlAeCfi* cfi, AlAeCfiResult* r, const Sequence& seq) {
    const AlAeCfiTuning* t = cfi->ptTun;
    const AlAe* ae = &cfi->tAe;
    const AlAeOutput& o = cfi->tAeOut;
    const int32_t ofs = t->alGainOfs[cfi->ulModeIso];
    const AlAeCfiExp dev[2] = {DeviceExposure(ae, 0, ofs), DeviceExposure(ae, 1, ofs)};
    // The result record is optional. The device history and the log words below are updated either
    // way.
    if (r) {
        std::memset(r, 0, sizeof *r);
        std::copy(o.alMet, o.alMet + 6, r->alBright);
        for (uint32_t set = 0; set < ALAE_SET_NUM; ++set) {
            r->atExp[set] = Exposure(Vec(cfi, set), ofs, o.lBrightness);
            // Only the Av field is replaced; the sums were already formed with the AE's Av.
            r->atExp[set].lAv = LensAv(t, cfi->lZoom, r->atExp[set].lAv);
            r->atDev[set] = dev[set];
            // Last frame's device values, read before they are overwritten further down. They are
            // zero on the first frame.
            r->atDev[2 + set] = cfi->atPrevDev[set];
            for (uint32_t k = 0; k < 5; ++k)
                for (uint32_t f = 0; f < 8; ++f) r->alDevVal[set][k][f] = AlAeGetDevVal(ae, k, set, f);
        }
        const AlLedResult& l = cfi->tLedRes;
        const int32_t led[6] = {l.lPreFv, l.lMainFv, l.usPreIdx, l.usMainIdx, l.lEstDv, l.lShare};
        std::copy(led, led + 6, r->alLed);
        r->alIso[0] = Vec(cfi, 0).lSv + ofs;
        r->alIso[1] = t->alDigGain[cfi->ulModeIso];
        r->lScnBias = cfi->lScnBias;
        r->ulFlash = seq.flash;
        r->lMainTime = FlashDuration(l.lMainFv, t->l1VdTms);
        r->lScnRato7 = AlAeGetMetScnRato(ae, 7);
        r->lFlashEst = cfi->lFlashEst;
        r->ulFlashState = l.ulFired;
        const uint16_t idx[2] = {l.usPreIdx, l.usMainIdx};
        for (int k = 0; k < 2; ++k) {
            r->alFlashNum[k] = AlLedMMIGetFVnum(&cfi->tMmi, idx[k]);
            r->alFlashDur[k] = FlashDuration(AlLedMMIGetFVval(&cfi->tMmi, idx[k]), t->l1VdTms);
        }
        r->aulLens[0] = 2, r->aulLens[1] = 9;
    }
    cfi->atPrevDev[0] = dev[0], cfi->atPrevDev[1] = dev[1];

    // The log's parameter words of this frame.
    const AlAeCfiRSW& w = cfi->tRsw;
    const AlAeScn& s = cfi->tScn;
    uint16_t p[16] = {};
    // Face flag in bit 12, backlight mode in bits 8 to 11, table index in the low byte: a face
    // with backlight 1 and index 3 gives 0x1103.
    p[0] = static_cast<uint16_t>((w.ulW ? 1 : 0) * 4096 + (cfi->ulModeBkL & 0xF) * 256 + (s.ulDrIdx & 0xFF));
    p[1] = static_cast<uint16_t>(cfi->ulEvp);
    // Dropping four bits turns Q16 into Q12, so 1.0 is logged as 4096 and values from about 8.0 up
    // are clipped.
    p[2] = Clip16(s.tInf.lSat >> 4), p[3] = Clip16(s.tInf.lSky >> 4);
    p[4] = static_cast<uint16_t>((w.lX & 0xFF) << 8 | (w.lY & 0xFF));
    p[5] = static_cast<uint16_t>((w.ulW & 0xFF) << 8 | (w.ulH & 0xFF));
    p[6] = Clip16(g_bkLevel >> 4);
    p[7] = Clip16(o.lBrightness >> 4);
    for (int k = 0; k < 3; ++k) p[8 + k] = Clip16(s.alCorr[k] >> 4);
    p[11] = Clip16(cfi->lExtCorr >> 4);
    p[12] = static_cast<uint16_t>(cfi->ulSeq);
    p[13] = static_cast<uint16_t>(cfi->tAeState.tSpd.lState);
    p[14] = Clip16(cfi->tLedRes.lAmb >> 8), p[15] = Clip16(cfi->tLedRes.lFlash >> 8);
    AlAeCfiLogSetPrm(p);
}

}  // namespace

extern "C" {

// A null pointer puts the do-nothing hook back.
void AlAeCfiSetFlkEnb_callback(AlAeCfiFlkEnbFunc fn) { g_flkEnb = fn ? fn : NoFlkEnb; }
void AlAeCfiHalInit_callback(AlAeCfiHalInitFunc fn) { g_halInit = fn ? fn : NoHalInit; }
void AlAeCfiProductDataInit(uint32_t product, uint32_t a, uint32_t b) {
    // Call this before AlAeCfiInit, which hands the first word to the start-up hook.
    g_product[0] = product, g_product[1] = a, g_product[2] = b;
}

uint32_t AlAeCfiInit(AlAeCfi* cfi, const AlAeCfiTuning* t, void* halData, void* halArg, int32_t position) {
    if (!cfi || !t) return 1;
    // Clears everything, including settings from an earlier use, so this is a full restart and not
    // an update.
    std::memset(cfi, 0, sizeof *cfi);
    cfi->pfnPrinter = AlGetCamPrinter();
    cfi->ptTun = t;
    const int32_t fs = 30 * kOne;
    // The loop covers the first three filter indices; kLpfLevel comes last and gets its own, lower
    // cut-off.
    for (int k = 0; k < 3; ++k) AlFixLowPassDesign(&cfi->atLpf[k], fs, 3 * kOne);
    AlFixLowPassDesign(&cfi->atLpf[kLpfLevel], fs, 2 * kOne);
    // Raises the gain by 1/256, as 65792 is 65536 + 256.
    cfi->atLpf[kLpfLevel].lGain = AlFixMul(cfi->atLpf[kLpfLevel].lGain, 65792);
    AlAeScnInit(&cfi->tScn, t->pcScnCfb, t->ptScnDr, t->ulScnDrNum, t->alScnWord);
    if (halData) g_halInit(halData, halArg, g_product[0]);
    AlAe* ae = &cfi->tAe;
    if (!AlAeInit(ae, &cfi->tAeSet, &cfi->tAeOut, &cfi->tAeState, cfi->aalAeBuf[0], cfi->aalAeBuf[1],
                  cfi->aalAeBuf[2], cfi->aalAeBuf[3]))
        return 1;
    for (uint32_t set = 0; set < ALAE_SET_NUM; ++set) AlAeBindHap(ae, &cfi->atHap[set], set);
    if (!AlLedInit(&cfi->tLed, &cfi->tLedSet, &cfi->tLedRes, &cfi->tLedWork, &cfi->tMmi, cfi->aalLedBuf[0],
                   cfi->aalLedBuf[1], cfi->aalLedBuf[2], cfi->aalLedBuf[3]))
        return 1;
    if (t->ptLed) AlLedMMISetTunPrm(&cfi->tMmi, t->ptLed);
    AlLedSetPreRng(&cfi->tLed, 5 * kOne, 9 * kOne / 2, 8 * kOne);
    if (t->l1VdTms > 0) AlLedSet1VdTms(&cfi->tLed, t->l1VdTms);

    const AlAeCfiSignal& sg = t->tSig;
    const AlAeCfiRange& rg = t->tRng;
    // From here on failures are gathered and not returned at once, so one bad value does not keep
    // the rest from being set.
    uint32_t failed = AlAeSetModeExc(ae, 0);
    for (uint32_t set = 0; set < ALAE_SET_NUM; ++set) {
        failed |= AlAeSetMaskEch(ae, 1, set);
        failed |= AlAeSetModeMsh(ae, set ? rg.ulMsh1 : 0, set);
        failed |= AlAeSetExpRngAv(ae, rg.lAvMin, rg.lAvMax, set);
        failed |= AlAeSetExpRngTv(ae, rg.lTvMin, rg.lTvMax, set);
        failed |= AlAeSetExpRngSv(ae, rg.lSvMin, rg.lSvMax, set);
    }
    failed |= AlAeSetExpRngGv(ae, rg.lGvMin, rg.lGvMax);
    failed |= AlAeSetSttSizBC(ae, sg.ulCols, sg.ulRows);
    failed |= AlAeSetSttSizUC(ae, sg.ulBlkW, sg.ulBlkH);
    failed |= AlAeSetMetYcff(ae, sg.alYcff[0], sg.alYcff[1], sg.alYcff[2], sg.alYcff[3]);
    if (t->pucZone) failed |= AlAeSetMet9WD(ae, t->pucZone);
    failed |= AlAeSetExpPreGv(ae, rg.lPreGv);
    failed |= AlAeSetExpPreEv(ae, rg.lPreTv, rg.lPreSv);
    // Evaluated left to right: the window code is touched only when a table exists, and its source
    // size is set only after a successful start.
    if (!t->pusFacTbl || AlAeCfiRSWInit(&cfi->tRsw, t->pusFacTbl, t->ulFacW, t->ulFacH, sg.ulCols, sg.ulRows) ||
        AlAeCfiRSWSetSrcSiz(&cfi->tRsw, 0x100000, 0x100000))
        failed = 1;
    // Index 0 of these tables is used even before any setter runs, so empty ones are refused.
    // Programs need at least two offsets, one per set; the maximum-sensitivity table may be empty.
    if (t->ulIsoNum == 0 || t->ulIsoNum > ALAECFI_ISO_MAX || t->ulMaxIsoNum > ALAECFI_ISO_MAX ||
        t->ulEvbNum == 0 || t->ulEvbNum > ALAECFI_EVB_MAX || t->ulEvpNum < 2 || t->ulEvpNum > 2 * ALAECFI_EVP_MAX ||
        t->ulMetNum == 0)
        return 1;  // the settings below index these tables

    cfi->lPosi = position, cfi->lOffset = 0;
    cfi->ulModeSpd = 50, cfi->ulTarget = 18, cfi->lFpsTv = ALAE_NOVAL, cfi->lOneShot = -1;
    cfi->lFlashEst = kNoFlash;
    // The highest valid index, or 0 for an empty table.
    cfi->usMaxFv = static_cast<uint16_t>(std::max<int32_t>(cfi->tMmi.usNum - 1, 0));
    AlAeSetExpPosi(ae, position);
    AlAeGetVersion(cfi->ausVersion);
    // Forces every group through Apply once, so the AE starts from these defaults.
    cfi->ulDirty = kAll;
    failed |= Apply(cfi);
    AlAeExcUpd(ae);
    AlAeCfiLogClear();
    AlAeCfiLogEvent(238, 238);
    AlAeCfiLogEvent(13, EvBits(position));
    // A refused setting is reported although the instance is already filled in and has its tuning.
    return failed ? 1 : 0;
}

uint32_t AlAeCfiExec(AlAeCfi* cfi, const AlAeCfiFrame* frame, AlScnSrc* scene, AlAeCfiResult* result) {
    if (!cfi || !cfi->ptTun) return 1;
    Called(cfi, "AlAeCfiExec");
    if (frame)
        Print(cfi, "[CFI]Line  7 : %d,  : %d  : %d", frame->aulDesc[0], frame->aulDesc[1], frame->aulDesc[2]);
    else
        Print(cfi, "[CFI]WD is null");
    // The last entry does nothing, so an index past the table would fall back to it.
    const Sequence& seq = kSequences[std::min<uint32_t>(cfi->ulSeq, ALAECFI_SEQ_NUM - 1)];
    Called(cfi, seq.name);
    // Set anew for each frame, because Still chooses its branch from it.
    cfi->ulFlash = seq.flash;
    // The outcome is not passed on: a refused setting does not stop the frame.
    Apply(cfi);
    // Follows Apply so that it sees the current lock, and precedes the sequence so that a trigger
    // acts in this frame.
    OneShotStep(cfi);
    seq.run(cfi, frame, scene);
    if (frame) cfi->lZoom = frame->lZoom;  // a frame without its record keeps the lens where it was
    Fill(cfi, result, seq);
    return 0;
}

// Returns from the function that uses it. The condition is evaluated last, so it may read the
// tuning.
#define CFI_CHECK(cond) \
    if (!cfi || !cfi->ptTun || !(cond)) return 1

// A setter of one word: refused without an instance or when out of range, else stored.
#define CFI_SETTING(cfi, cond, field, v, flags, id) \
    ((!(cfi) || !(cfi)->ptTun || !(cond)) ? 1u : Store(cfi, field, v, flags, id))

uint32_t AlAeCfiSetExecSeq(AlAeCfi* cfi, uint32_t n) {
    // No dirty bit is needed, since AlAeCfiExec reads ulSeq directly.
    return CFI_SETTING(cfi, n < ALAECFI_SEQ_NUM, cfi->ulSeq, n, 0, 1);
}
uint32_t AlAeCfiSetModeExec(AlAeCfi* cfi, uint32_t m) { return CFI_SETTING(cfi, m <= 1, cfi->ulModeExec, m, kExec, 2); }
uint32_t AlAeCfiSetModeFPS(AlAeCfi* cfi, uint32_t m) { return CFI_SETTING(cfi, m <= 2, cfi->ulModeFps, m, kFps, 3); }
uint32_t AlAeCfiSetModeMet(AlAeCfi* cfi, uint32_t m) {
    return CFI_SETTING(cfi, m < cfi->ptTun->ulMetNum, cfi->ulModeMet, m, kMet, 4);
}
uint32_t AlAeCfiSetModeMet2(AlAeCfi* cfi, uint32_t method, uint32_t m) {
    CFI_CHECK(m < cfi->ptTun->ulMetNum);
    // Both values are compared, so a change of method alone also reloads the metering.
    if (cfi->ulMetMethod == method && cfi->ulModeMet == m) return 0;
    cfi->ulMetMethod = method, cfi->ulModeMet = m;
    cfi->ulDirty |= kMet2;
    // Method in the high four bits and mode in the low four: method 2 with mode 5 logs 0x25.
    AlAeCfiLogEvent(4, ((method << 4) & 0xF0) | (m & 0xF));
    return 0;
}
uint32_t AlAeCfiSetModeBkL(AlAeCfi* cfi, uint32_t m) { return CFI_SETTING(cfi, m <= 1, cfi->ulModeBkL, m, kBkL, 5); }
uint32_t AlAeCfiSetModeExp(AlAeCfi* cfi, uint32_t m) { return CFI_SETTING(cfi, m <= 1, cfi->ulModeExp, m, kExp, 6); }
uint32_t AlAeCfiSetModeIso(AlAeCfi* cfi, uint32_t i) {
    return CFI_SETTING(cfi, i < cfi->ptTun->ulIsoNum, cfi->ulModeIso, i, kIso, 7);
}
uint32_t AlAeCfiSetModeSss(AlAeCfi* cfi, uint32_t m) { return CFI_SETTING(cfi, m <= 1, cfi->ulModeSss, m, kSss, 8); }
uint32_t AlAeCfiSetModeLock(AlAeCfi* cfi, uint32_t m) { return CFI_SETTING(cfi, m <= 1, cfi->ulModeLock, m, kLock, 9); }
uint32_t AlAeCfiSetModeSpd(AlAeCfi* cfi, uint32_t s) {
    CFI_CHECK(true);
    // Out-of-range speeds are pulled in rather than refused: 0 becomes 1 and 250 becomes 100.
    return Store(cfi, cfi->ulModeSpd, std::clamp<uint32_t>(s, 1, 100), kSpd, 10);
}
uint32_t AlAeCfiSetModeAeb(AlAeCfi* cfi, uint32_t m) { return CFI_SETTING(cfi, m == 0, cfi->ulModeAeb, m, kAeb, 11); }
uint32_t AlAeCfiSetAutoEVP(AlAeCfi* cfi, uint32_t i) {
    // Offsets come in pairs, so only half the count is selectable.
    return CFI_SETTING(cfi, i < cfi->ptTun->ulEvpNum / 2, cfi->ulEvp, i, kEvp, 12);
}
uint32_t AlAeCfiSetManuAv(AlAeCfi* cfi, uint32_t i) { return CFI_SETTING(cfi, i == 0, cfi->ulManAv, i, kManAv, 14); }
uint32_t AlAeCfiSetManuTv(AlAeCfi* cfi, uint32_t i) { return CFI_SETTING(cfi, i == 0, cfi->ulManTv, i, kManTv, 15); }
uint32_t AlAeCfiSetBiasEVB(AlAeCfi* cfi, uint32_t i) {
    return CFI_SETTING(cfi, i < cfi->ptTun->ulEvbNum, cfi->ulEvb, i, kEvb, 16);
}
uint32_t AlAeCfiSetBiasAEB(AlAeCfi* cfi, int32_t ev) {
    CFI_CHECK(true);
    // Store works on an unsigned field, so the signed bias goes through a copy and is written
    // back.
    uint32_t v = static_cast<uint32_t>(cfi->lBiasAeb);
    Store(cfi, v, static_cast<uint32_t>(ev), kAebBias, 17, EvBits(ev));
    cfi->lBiasAeb = static_cast<int32_t>(v);
    return 0;
}
uint32_t AlAeCfiSetTarget(AlAeCfi* cfi, uint32_t percent) {
    return CFI_SETTING(cfi, true, cfi->ulTarget, percent, kTarget, 18);
}
uint32_t AlAeCfiSetModeMaxIso(AlAeCfi* cfi, uint32_t i) {
    return CFI_SETTING(cfi, i < cfi->ptTun->ulMaxIsoNum, cfi->ulMaxIso, i, kMaxIso, 19);
}
// Any nonzero value switches the face weighting on.
uint32_t AlAeCfiSetModeFace(AlAeCfi* cfi, uint32_t m) { return CFI_SETTING(cfi, true, cfi->ulModeFace, m, kFace, 20); }
uint32_t AlAeCfiSetModeStrobeen(AlAeCfi* cfi, uint32_t m) {
    return CFI_SETTING(cfi, true, cfi->ulStrobe, m, kStrobe, 21);
}
uint32_t AlAeCfiSetBiasEvpSft(AlAeCfi* cfi, int32_t ev, uint32_t set) {
    CFI_CHECK(set < ALAE_SET_NUM);
    if (cfi->alEvpSft[set] == ev) return 0;
    cfi->alEvpSft[set] = ev;
    cfi->ulDirty |= set ? kSft1 : kSft0;
    AlAeCfiLogEvent(22, set);
    AlAeCfiLogEvent(static_cast<uint32_t>(ev) >> 16, static_cast<uint32_t>(ev) >> 8);  // the raw value
    return 0;
}
uint32_t AlAeCfiSetFcsFvIdx(AlAeCfi* cfi, uint32_t i) {
    CFI_CHECK(i < cfi->tMmi.usNum || cfi->tMmi.usNum == 0);
    if (cfi->usFcsFv != i) cfi->usFcsFv = static_cast<uint16_t>(i), AlAeCfiLogEvent(23, i);
    // Sent to the LED even when the index is unchanged.
    AlLedSetPreFV(&cfi->tLed, AlLedMMIGetFVval(&cfi->tMmi, cfi->usFcsFv));
    return 0;
}
uint32_t AlAeCfiSetMaxFvIdx(AlAeCfi* cfi, uint32_t i) {
    CFI_CHECK(true);
    AlLedMMI& m = cfi->tMmi;
    // An index past the end means the last entry: 50 with 20 entries gives 19.
    const uint16_t top = static_cast<uint16_t>(std::min<uint32_t>(i, m.usNum ? m.usNum - 1u : 0u));
    if (cfi->usMaxFv != top) AlAeCfiLogEvent(24, top);
    cfi->usMaxFv = top;
    // The limits only ever shrink here, and the minima follow so that they do not pass the new
    // top.
    m.usPreMax = std::min(m.usPreMax, top), m.usMainMax = std::min(m.usMainMax, top);
    m.usPreMin = std::min(m.usPreMin, top), m.usMainMin = std::min(m.usMainMin, top);
    return 0;
}
uint32_t AlAeCfiSetManuFvIdx(AlAeCfi* cfi, uint32_t pre, uint32_t main) {
    CFI_CHECK(cfi->tMmi.usNum > 0 && pre < cfi->tMmi.usNum && main < cfi->tMmi.usNum);
    // Only stored; PreFlash holds them to the LED's ranges when it uses them.
    cfi->usManPre = static_cast<uint16_t>(pre), cfi->usManMain = static_cast<uint16_t>(main);
    return 0;
}
uint32_t AlAeCfiSetObjectRatio(AlAeCfi* cfi, int32_t ratio) {
    // Needs no tuning, because the ratio is kept for the whole process.
    if (!cfi) return 1;
    if (g_objectRatio != ratio) AlAeCfiLogEvent(25, EvBits(ratio));
    g_objectRatio = ratio;
    return 0;
}
uint32_t AlAeCfiSetOneShotAE(AlAeCfi* cfi, uint32_t n) {
    CFI_CHECK(n < 0x10000);
    // Replaces any countdown still running.
    cfi->lOneShot = static_cast<int32_t>(n);
    cfi->ulDirty |= kOneShot;
    AlAeCfiLogEvent(32, n);
    return 0;
}
uint32_t AlAeCfiSetModeFpsCtrl(AlAeCfi* cfi, int32_t tv) {
    CFI_CHECK(true);
    // Any value is stored; Apply decides whether it lies in range or switches the limit off.
    if (cfi->lFpsTv != tv) cfi->lFpsTv = tv, cfi->ulDirty |= kFpsCtrl;
    return 0;
}

// The counts read 0 without an instance or tuning, so a caller's loop over them does nothing.
uint32_t AlAeCfiGetEvbNum(const AlAeCfi* cfi) { return cfi && cfi->ptTun ? cfi->ptTun->ulEvbNum : 0; }
uint32_t AlAeCfiGetIsoNum(const AlAeCfi* cfi) { return cfi && cfi->ptTun ? cfi->ptTun->ulIsoNum : 0; }
uint32_t AlAeCfiGetMaxIsoNum(const AlAeCfi* cfi) { return cfi && cfi->ptTun ? cfi->ptTun->ulMaxIsoNum : 0; }
uint32_t AlAeCfiGetMetNum(const AlAeCfi* cfi) { return cfi && cfi->ptTun ? cfi->ptTun->ulMetNum : 0; }
// Counts offsets, which is twice the number of programs AlAeCfiSetAutoEVP accepts.
uint32_t AlAeCfiGetEvpNum(const AlAeCfi* cfi) { return cfi && cfi->ptTun ? cfi->ptTun->ulEvpNum : 0; }

}  // extern "C"
