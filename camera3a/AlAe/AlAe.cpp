// The AE core object: settings and their dirty groups, the per-frame convergence and
// exposure steps for both exposure sets, and the conversion into device values.
#include <camera3a/AlAe.h>

#include <algorithm>
#include <cstring>

#include "../AlUtil/Src/AlErrCounters.h"
#include "AlAeMetc.h"

// Runs an automatic exposure loop in fixed point, where ALFIX_ONE is 1.0. Setters check a value,
// write it to the settings and mark a group in ulDirty; AlAeExcUpd later copies the marked groups
// into the working state. For a frame, AlAeExcUpd comes first, then AlAeExcSpd derives the
// positions and correction from the measured brightness, AlAeExcEvp turns them into Av, Tv, Sv and
// Gv, and AlAeExcDev converts these through the bound haps. The published vector feeds back into
// the next AlAeExcSpd, and ulModeExc decides which sets take part.
uint32_t guiAlAeErrResult, guiAlAeErrReason, guiAlAeWarResult, guiAlAeWarReason;

namespace {

constexpr int32_t kOne = ALFIX_ONE;
// Limit of a one-shot correction, 4.0 in either direction.
constexpr int32_t kOneShotMax = 4 * kOne;

// Function numbers of the error codes (bits 8 to 15).
enum Fn : uint32_t {
    kFnInit = 0x01, kFnBindHap = 0x02,
    kFnModeExc = 0x11, kFnMaskEch = 0x12, kFnTrigOne = 0x13,
    kFnModeMet = 0x21, kFnModeBkL = 0x22, kFnModeExp = 0x23, kFnModeIso = 0x24, kFnModeAeb = 0x25,
    kFnModeLok = 0x26, kFnModeEvpClp = 0x27, kFnModeMsh = 0x28,
    kFnBiasEvb = 0x31, kFnBiasAeb = 0x32, kFnBiasFeb = 0x33, kFnAdjsGvb = 0x34, kFnBiasEvpSft = 0x35,
    kFnRngAv = 0x66, kFnRngTv = 0x67, kFnRngSv = 0x68, kFnRngGv = 0x69,
    kFnManAv = 0x71, kFnManTv = 0x72, kFnManSv = 0x73, kFnManGv = 0x74, kFnPvp = 0x75,
    kFnPreGv = 0x81, kFnPreEv = 0x82, kFnPosi = 0x83,
    kFnSpdPrm = 0x91, kFnSpdDbl = 0x92,
    kFnCurRng = 0xA1, kFnClpRng = 0xA2,
    kFnExcUpd = 0xB1, kFnExcSpd = 0xB3, kFnExcEvp = 0xB4, kFnExcDev = 0xB5,
};
// kMissing is a null object or function. kRange2 is a bad set index, except in AlAeSetTrigOne,
// where it means a one-shot is already under way. Functions that check no other value may report a
// bad set as kRange.
enum Reason : uint32_t { kMissing = 1, kRange = 2, kRange2 = 3 };

// Packs the code as module, group, function and reason, one byte each: a bad mode in
// AlAeSetModeExp gives 0x01012302. Returns 1 so that callers can report and leave in one
// statement.
uint32_t Fail(uint32_t group, uint32_t fn, uint32_t reason) {
    AlAeSetErrCode(0, 0x01000000u | (group << 16) | (fn << 8) | reason);
    return 1;
}
uint32_t FailSet(uint32_t fn, uint32_t reason) { return Fail(0x01, fn, reason); }

// Marks the group dirty only on a real change, so setting the same value on every frame does not
// keep restarting the convergence.
template <typename T>
uint32_t Store(AlAe* ae, T* field, T value, uint32_t dirty) {
    if (*field != value) {
        *field = value;
        ae->ptSet->ulDirty |= dirty;
    }
    return 0;
}

// The bits that make AlAeExcUpd call EvpcUpdt for set 0 or set 1.
uint32_t SetDirty(uint32_t set) { return set == 0 ? 0x20 : 0x40; }

// Programs by exposure mode and fixed-sensitivity flag.
struct ModeRow {
    // The second index is the flag from ulModeIso. Note that set1 comes before set0, and the
    // table's initialisers follow that order.
    AlAeEvpcFunc set1[2];
    AlAeEvpcFunc set0[2];
    // Nonzero where the program shift applies; in the table that happens only with flag 0.
    uint8_t shift[2];
    uint8_t free[2];  // bit 0 Av, 1 Tv, 2 Sv
};
constexpr uint8_t kAll = 7;
// Indexed directly by exposure mode, so the row count must agree with the limit in AlAeSetModeExp.
// Sets differ in some rows: mode 5 with flag 0 runs AlAeEvpcATGP for set 1 but AlAeEvpcATP for set
// 0.
const ModeRow kModes[8] = {
    {{AlAeEvpcAT, AlAeEvpcSP}, {AlAeEvpcAT, AlAeEvpcSP}, {1, 0}, {0, 4}},
    {{AlAeEvpcAP, AlAeEvpcASP}, {AlAeEvpcAP, AlAeEvpcASP}, {1, 0}, {1, 5}},
    {{AlAeEvpcTP, AlAeEvpcTSP}, {AlAeEvpcTP, AlAeEvpcTSP}, {1, 0}, {2, 6}},
    {{AlAeEvpcATP, AlAeEvpcATSP}, {AlAeEvpcATP, AlAeEvpcATSP}, {1, 0}, {3, kAll}},
    {{AlAeEvpcATSP, AlAeEvpcATSP}, {AlAeEvpcATSP, AlAeEvpcATSP}, {0, 0}, {kAll, kAll}},
    {{AlAeEvpcATGP, AlAeEvpcFulMA}, {AlAeEvpcATP, AlAeEvpcATSP}, {1, 0}, {3, kAll}},
    {{AlAeEvpcTSGP, AlAeEvpcTSGP}, {AlAeEvpcTSP, AlAeEvpcTSP}, {0, 0}, {6, 6}},
    {{AlAeEvpcFulMA, AlAeEvpcFulMA}, {AlAeEvpcATSP, AlAeEvpcATSP}, {0, 0}, {kAll, kAll}},
};
using AebFunc = void (*)(AlAeEvpc*, AlAeExpVec*, int32_t);
// Indexed by ulModeAeb, which AlAeSetModeAeb keeps below 4.
const AebFunc kAeb[4] = {AlAeEvpcAebEv, AlAeEvpcAebAv, AlAeEvpcAebTv, AlAeEvpcAebSv};

int32_t Clip(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Checks the three point counts, not the points themselves. AlAeGetExpClpRng depends on counts of
// at least 1, because it reads the first point without testing.
bool PvpValid(const int32_t* t) {
    for (int k = ALAE_PVP_N1; k <= ALAE_PVP_N3; ++k)
        if (t[k] < 1 || t[k] > ALAE_PVP_POINTS_MAX) return false;
    return true;
}

void EvpcUpdt(AlAe* ae, uint32_t set) {
    const AlAeSettings* s = ae->ptSet;
    AlAeEvpc* e = &ae->ptState->atEvp[set];
    e->tRng = s->atRng[set];
    e->tMan = s->atMan[set];
    // The remembered indices belong to the old table and may not exist in a new one.
    if (e->plPvp != s->aplPvp[set]) e->aulIdx[0] = e->aulIdx[1] = e->aulIdx[2] = 0;
    e->plPvp = s->aplPvp[set];
    const AlAeExpRng& r = e->tRng;
    e->tMan.lAv = Clip(e->tMan.lAv, r.lAvMin, r.lAvMax);
    e->tMan.lTv = Clip(e->tMan.lTv, r.lTvMin, r.lTvMax);
    e->tMan.lSv = Clip(e->tMan.lSv, r.lSvMin, r.lSvMax);
    e->tMan.lGv = Clip(e->tMan.lGv, r.lGvMin, r.lGvMax);
}

// Both sets share these values. lLowDist comes from the metering state and is refreshed here only
// when group 0x80 is dirty.
void EvpcUpdt1(AlAe* ae, uint32_t set) {
    const AlAeSettings* s = ae->ptSet;
    AlAeEvpc* e = &ae->ptState->atEvp[set];
    e->lPreGv = s->lPreGv;
    e->lPreTv = s->lPreTv;
    e->lPreSv = s->lPreSv;
    e->lLowDist = ae->ptState->tMet.lLowDist;
}

// Overwrites the caller's settings completely. The start position 4.0 agrees with the manual
// defaults, as Av 3.0 + Tv 6.0 - Sv 5.0 = 4.0.
void Defaults(AlAeSettings* s) {
    std::memset(s, 0, sizeof *s);
    s->aulMask[0] = s->aulMask[1] = 1;
    s->aulModeExp[0] = s->aulModeExp[1] = 4;
    s->aulModeIso[0] = s->aulModeIso[1] = 1;
    s->ulModeAeb = 2;
    s->atRng[0] = {3 * kOne, 5 * kOne, 5 * kOne, 12 * kOne, 5 * kOne, 8 * kOne, -5 * kOne, 6 * kOne};
    s->atRng[1] = {3 * kOne, 5 * kOne, 0, 11 * kOne, 5 * kOne, 8 * kOne, -5 * kOne, 6 * kOne};
    s->atMan[0] = s->atMan[1] = {3 * kOne, 6 * kOne, 5 * kOne, 0};
    s->lPreGv = kOne;
    s->lPreTv = 5 * kOne;
    s->lPreSv = 8 * kOne;
    s->lPosi = 4 * kOne;
    s->ulPosiNew = 1;
    s->atSpd[0] = {kOne, 8, 2 * kOne, 0};
    s->atSpd[1] = {kOne / 2, 8, 2 * kOne, kOne};
    s->lSigRange = 3 * kOne;
    // Marks the groups dirty so that the first AlAeExcUpd fills the whole working state.
    s->ulDirty = 0xFF;
}

AlAeHap* Hap(AlAe* ae, uint32_t set) { return set < ALAE_SET_NUM ? ae->aptHap[set] : nullptr; }

// Calls one function of a set's hap, with the arguments placed in the hap's own alArg array; a
// nested call on the same hap would overwrite them. Without a hap or function it records a code
// and returns passThrough, so the conversion continues. The code holds which + 1, which keeps
// function number 0 unused.
int32_t CallHap(AlAe* ae, uint32_t which, uint32_t set, int32_t a0, int32_t a1, int32_t passThrough) {
    AlAeHap* h = ae ? Hap(ae, set) : nullptr;
    if (!h || !h->apfFunc[which]) {
        AlAeSetErrCode(1, 0x01050000u | ((which + 1) << 8) | kMissing);
        return passThrough;
    }
    h->alArg[0] = a0;
    h->alArg[1] = a1;
    return h->apfFunc[which](h->apvData[which], h->alArg, set);
}

// Converts one set while preserving Av + Tv - Sv as the device rounds. Take 4.0, 7.0 and 5.0, a
// total of 6.0: if Av becomes 3.75, t1 is 7.25; if flicker handling gives 7.0 and the device
// reaches 6.875, Sv is requested as 4.625, and 3.75 + 6.875 - 4.625 is 6.0 again. Rounding of Sv
// itself is not carried further.
void ConvertSet(AlAe* ae, uint32_t set) {
    const AlAeExpVec& v = ae->ptState->atVec[set];
    bool transfer = set == 0;
    int32_t a = transfer ? AlAeHapTrfFuncAv(ae, v.lAv, set) : v.lAv;
    int32_t t = transfer ? AlAeHapTrfFuncTv(ae, v.lTv, set) : v.lTv;
    int32_t s = transfer ? AlAeHapTrfFuncSv(ae, v.lSv, set) : v.lSv;
    int32_t devAv = AlAeHapCnvAv2Dev(ae, a, set);
    int32_t t1 = t + a - devAv;
    int32_t t2 = AlAeHapFlckCanTv(ae, t1, set);
    int32_t t3 = t2;
    if (ae->ptSet->aulModeMsh[set]) {
        // The shutter adjustment changes the time sent to the device, not the intended exposure,
        // so its difference t3 - t2 is left out of the Sv compensation below.
        t3 = AlAeDevcGetAdjTv(t2, AlAeHapGetShtDly(ae, a, set), AlAeHapGetShtOfs(ae, a, set));
        AlAeHapCnvMS2Dev(ae, a, t3, set);
    }
    int32_t devTv = AlAeHapCnvTv2Dev(ae, t3, set);
    int32_t devSv = AlAeHapCnvSv2Dev(ae, s + t2 + devTv - t1 - t3, set);
    int32_t devGv = AlAeHapCnvGv2Dev(ae, v.lGv, devTv, set);
    int32_t* out = ae->ptOut->alDev[set];
    out[0] = devAv, out[1] = devTv, out[2] = devSv, out[3] = devGv;
}

// The state copy is the starting point of the next program run and the source of the next position
// in AlAeExcSpd, so both copies must stay equal.
void Publish(AlAe* ae, uint32_t set, const AlAeExpVec& v) {
    ae->ptState->atVec[set] = v;
    ae->ptOut->atTtl[set] = v;
}

// One set's program at exposure position ev, with the shift added to Sv and the clip.
AlAeExpVec RunProgram(AlAe* ae, uint32_t set, int32_t ev, bool bracket) {
    AlAeState* st = ae->ptState;
    uint32_t flag = st->ulModeIso[set], mode = st->ulModeExp[set];
    const ModeRow& row = kModes[mode];
    // The shift is added to the position before the program and to Sv after it, so it cancels in
    // Av + Tv - Sv. For position 4.0 and shift 1.0 the program solves 5.0, for instance 4.0 + 6.0
    // - 5.0; Sv then becomes 6.0 and the total is 4.0.
    int32_t shift = row.shift[flag] ? st->alBiasSft[set] : 0;
    AlAeEvpc* e = &st->atEvp[set];
    AlAeExpVec v = st->atVec[set];
    // In mode 0 the bracket offset moves the position itself, so it has to be applied before the
    // program runs.
    if (bracket && st->ulModeAeb == 0) ev -= st->lBiasAeb;
    (set == 0 ? row.set0[flag] : row.set1[flag])(e, &v, ev + shift, set);
    if (bracket) {
        kAeb[st->ulModeAeb](e, &v, st->lBiasAeb);
        AlAeEvpcFebGv(e, &v, st->lBiasFeb);
    }
    v.lSv += shift;
    // Clipping comes last so that it sees the bracketed and shifted values.
    if (ae->ptSet->aulModeClp[set] == 1) AlAeEvpcClpEv(e, &v, shift, row.free[flag]);
    return v;
}

// Doubles the slope of the error beyond three quarters of the signal range, without a jump at the
// border. With a range of 3.0 the border is 2.25: 2.0 stays 2.0, 3.0 becomes 3.75 and -3.0 becomes
// -3.75.
int32_t Widen(int32_t e, int32_t sigRange) {
    int32_t b = AlFixMul(3 * kOne / 4, sigRange);
    if (e > b) return 2 * e - b;
    if (e < -b) return 2 * e + b;
    return e;
}

}  // namespace

extern "C" {

void AlAeRstErrCode(void) { alerr::Counters{guiAlAeErrResult, guiAlAeErrReason, guiAlAeWarResult, guiAlAeWarReason}.Reset(); }

void AlAeSetErrCode(uint32_t level, uint32_t code) { alerr::Counters{guiAlAeErrResult, guiAlAeErrReason, guiAlAeWarResult, guiAlAeWarReason}.Set(level, code); }

// Wires the caller's buffers together and brings them to a first valid exposure. The object stores
// the pointers without owning them, so they must outlive it. blockEv2, correction and difference
// may be null; a null among the others returns null and records a code.
AlAe* AlAeInit(AlAe* ae, AlAeSettings* settings, AlAeOutput* output, AlAeState* state, int32_t* blockEv,
               int32_t* blockEv2, int32_t* correction, int32_t* difference) {
    AlAeRstErrCode();
    if (!ae || !settings || !output || !state || !blockEv) {
        FailSet(kFnInit, kRange);
        return nullptr;
    }
    std::memset(ae, 0, sizeof *ae);
    std::memset(state, 0, sizeof *state);
    std::memset(output, 0, sizeof *output);
    ae->ptSet = settings;
    ae->ptOut = output;
    ae->ptState = state;
    ae->plBlkEv = blockEv;
    ae->plBlkEv2 = blockEv2;
    ae->plCorr = correction;
    ae->plDiff = difference;
    Defaults(settings);
    AlAeMetcDefaults(&settings->tMet, &output->tHist);
    AlAeSpdcInit(&state->tSpd);
    // Must follow the defaults and precede AlAeExcEvp, which reads modes, ranges and position from
    // the state filled here.
    AlAeExcUpd(ae);
    output->lPosOfsHi = 3 * kOne;
    output->lPosOfsLo = -3 * kOne;
    output->lPosStep = kOne / 2;
    // Steps of 0.5 from -3.0 to 3.0, both ends included, make 13 positions.
    output->ulPosNum = 13;
    AlAeExcEvp(ae);
    AlAeExcDev(ae);
    return ae;
}

// Call after AlAeInit, which clears the bindings. AlAeExcDev skips a set until it has a hap, and
// the hap is kept by pointer.
uint32_t AlAeBindHap(AlAe* ae, AlAeHap* hap, uint32_t set) {
    if (!ae || !hap) return FailSet(kFnBindHap, kMissing);
    if (set >= ALAE_SET_NUM) return FailSet(kFnBindHap, kRange);
    hap->usSet = static_cast<uint16_t>(set);
    ae->aptHap[set] = hap;
    return 0;
}

// Returns from the enclosing setter, so it has to stand before the first use of ptSet.
#define AE_CHECK(fn) \
    if (!ae || !ae->ptSet) return FailSet(fn, kMissing)

uint32_t AlAeSetModeExc(AlAe* ae, uint32_t m) {
    AE_CHECK(kFnModeExc);
    if (m >= 5) return FailSet(kFnModeExc, kRange);
    // No dirty bit is needed, as the execution steps read ulModeExc straight from the settings.
    // Mode 0 runs both sets, 1 and 2 run set 0, 4 runs set 1, and 3 leaves the exposure alone.
    return Store(ae, &ae->ptSet->ulModeExc, m, 0);
}

uint32_t AlAeSetMaskEch(AlAe* ae, uint32_t v, uint32_t set) {
    AE_CHECK(kFnMaskEch);
    if (v >= 2) return FailSet(kFnMaskEch, kRange);
    if (set >= ALAE_SET_NUM) return FailSet(kFnMaskEch, kRange2);
    return Store(ae, &ae->ptSet->aulMask[set], v, 0x01);
}

// Requests one direct correction followed by n frames without correction; n of 0 means no hold. It
// writes to the state at once, bypassing the dirty groups, and is refused while an earlier request
// is pending or holding.
uint32_t AlAeSetTrigOne(AlAe* ae, int32_t n) {
    AE_CHECK(kFnTrigOne);
    if (n < 0) return FailSet(kFnTrigOne, kRange);
    AlAeSpdc& s = ae->ptState->tSpd;
    if (s.lOneHold > 0 || s.lOneShot >= 0) return FailSet(kFnTrigOne, kRange2);
    s.lOneShot = n;
    return 0;
}

uint32_t AlAeSetModeMet(AlAe* ae, uint32_t m) {
    AE_CHECK(kFnModeMet);
    if (m >= 4) return FailSet(kFnModeMet, kRange);
    // The 0x10 part makes AlAeExcUpd reset the convergence and end a one-shot hold. The other
    // setters using 0x11 have the same effect.
    return Store(ae, &ae->ptSet->ulModeMet, m, 0x11);
}

uint32_t AlAeSetModeBkL(AlAe* ae, uint32_t m) {
    AE_CHECK(kFnModeBkL);
    if (m >= 2) return FailSet(kFnModeBkL, kRange);
    return Store(ae, &ae->ptSet->ulModeBkL, m, 0x11);
}

uint32_t AlAeSetModeExp(AlAe* ae, uint32_t m, uint32_t set) {
    AE_CHECK(kFnModeExp);
    if (m >= 8) return FailSet(kFnModeExp, kRange);
    if (set >= ALAE_SET_NUM) return FailSet(kFnModeExp, kRange2);
    return Store(ae, &ae->ptSet->aulModeExp[set], m, 0x01);
}

uint32_t AlAeSetModeIso(AlAe* ae, uint32_t m, uint32_t set) {
    AE_CHECK(kFnModeIso);
    if (m >= 2) return FailSet(kFnModeIso, kRange);
    if (set >= ALAE_SET_NUM) return FailSet(kFnModeIso, kRange2);
    return Store(ae, &ae->ptSet->aulModeIso[set], m, 0x01);
}

uint32_t AlAeSetModeAeb(AlAe* ae, uint32_t m) {
    AE_CHECK(kFnModeAeb);
    if (m >= 4) return FailSet(kFnModeAeb, kRange);
    return Store(ae, &ae->ptSet->ulModeAeb, m, 0x01);
}

uint32_t AlAeSetModeLok(AlAe* ae, uint32_t m) {
    AE_CHECK(kFnModeLok);
    if (m >= 2) return FailSet(kFnModeLok, kRange);
    return Store(ae, &ae->ptSet->ulModeLok, m, 0x11);
}

uint32_t AlAeSetBiasEvb(AlAe* ae, int32_t ev) {
    AE_CHECK(kFnBiasEvb);
    return Store(ae, &ae->ptSet->lBiasEvb, ev, 0x11);
}

uint32_t AlAeSetBiasAeb(AlAe* ae, int32_t ev) {
    AE_CHECK(kFnBiasAeb);
    return Store(ae, &ae->ptSet->lBiasAeb, ev, 0x01);
}

uint32_t AlAeSetBiasFeb(AlAe* ae, int32_t ev) {
    AE_CHECK(kFnBiasFeb);
    return Store(ae, &ae->ptSet->lBiasFeb, ev, 0x01);
}

uint32_t AlAeSetAdjsGvb(AlAe* ae, int32_t v) {
    AE_CHECK(kFnAdjsGvb);
    return Store(ae, &ae->ptSet->lAdjsGvb, v, 0x01);
}

uint32_t AlAeSetBiasEvpSft(AlAe* ae, int32_t ev, uint32_t set) {
    AE_CHECK(kFnBiasEvpSft);
    if (set >= ALAE_SET_NUM) return FailSet(kFnBiasEvpSft, kRange2);
    return Store(ae, &ae->ptSet->alBiasSft[set], ev, 0x01);
}

uint32_t AlAeSetModeEvpClp(AlAe* ae, uint32_t m, uint32_t set) {
    AE_CHECK(kFnModeEvpClp);
    if (m >= 2) return FailSet(kFnModeEvpClp, kRange);
    if (set >= ALAE_SET_NUM) return FailSet(kFnModeEvpClp, kRange2);
    // AlAeExcEvp reads this mode directly from the settings, so it acts even before the next
    // AlAeExcUpd.
    return Store(ae, &ae->ptSet->aulModeClp[set], m, 0x01);
}

uint32_t AlAeSetModeMsh(AlAe* ae, uint32_t m, uint32_t set) {
    AE_CHECK(kFnModeMsh);
    if (m >= 2) return FailSet(kFnModeMsh, kRange);
    if (set >= ALAE_SET_NUM) return FailSet(kFnModeMsh, kRange2);
    return Store(ae, &ae->ptSet->aulModeMsh[set], m, 0x01);
}

static uint32_t SetRange(AlAe* ae, uint32_t fn, size_t pair, int32_t min, int32_t max, uint32_t set) {
    AE_CHECK(fn);
    if (min > max) return FailSet(fn, kRange);
    if (set >= ALAE_SET_NUM) return FailSet(fn, kRange2);
    // Relies on AlAeExpRng being consecutive min and max pairs in the order Av, Tv, Sv, so pair 1
    // lands on lTvMin.
    int32_t* r = &ae->ptSet->atRng[set].lAvMin + 2 * pair;
    Store(ae, &r[0], min, SetDirty(set));
    return Store(ae, &r[1], max, SetDirty(set));
}

uint32_t AlAeSetExpRngAv(AlAe* ae, int32_t min, int32_t max, uint32_t set) { return SetRange(ae, kFnRngAv, 0, min, max, set); }
uint32_t AlAeSetExpRngTv(AlAe* ae, int32_t min, int32_t max, uint32_t set) { return SetRange(ae, kFnRngTv, 1, min, max, set); }
uint32_t AlAeSetExpRngSv(AlAe* ae, int32_t min, int32_t max, uint32_t set) { return SetRange(ae, kFnRngSv, 2, min, max, set); }

uint32_t AlAeSetExpRngGv(AlAe* ae, int32_t min, int32_t max) {
    AE_CHECK(kFnRngGv);
    if (min > max) return FailSet(kFnRngGv, kRange);
    // Both sets read the gain range, so both program states take it up.
    for (uint32_t set = 0; set < ALAE_SET_NUM; ++set) {
        Store(ae, &ae->ptSet->atRng[set].lGvMin, min, 0x60);
        Store(ae, &ae->ptSet->atRng[set].lGvMax, max, 0x60);
    }
    return 0;
}

// Takes a value outside the range without an error; EvpcUpdt clips it later. The field index
// follows the order Av, Tv, Sv, Gv of the struct.
static uint32_t SetManual(AlAe* ae, uint32_t fn, size_t field, int32_t v, uint32_t set) {
    AE_CHECK(fn);
    if (set >= ALAE_SET_NUM) return FailSet(fn, kRange2);
    return Store(ae, &ae->ptSet->atMan[set].lAv + field, v, SetDirty(set));
}

uint32_t AlAeSetExpManAv(AlAe* ae, int32_t v, uint32_t set) { return SetManual(ae, kFnManAv, 0, v, set); }
uint32_t AlAeSetExpManTv(AlAe* ae, int32_t v, uint32_t set) { return SetManual(ae, kFnManTv, 1, v, set); }
uint32_t AlAeSetExpManSv(AlAe* ae, int32_t v, uint32_t set) { return SetManual(ae, kFnManSv, 2, v, set); }

uint32_t AlAeSetExpManGv(AlAe* ae, int32_t v) {
    AE_CHECK(kFnManGv);
    SetManual(ae, kFnManGv, 3, v, 0);
    return SetManual(ae, kFnManGv, 3, v, 1);
}

uint32_t AlAeSetExpPvp(AlAe* ae, const int32_t* table, uint32_t set) {
    AE_CHECK(kFnPvp);
    if (set >= ALAE_SET_NUM) return FailSet(kFnPvp, kRange2);
    if (table && !PvpValid(table)) return FailSet(kFnPvp, kRange);
    // The table is kept and compared by pointer, so it must stay alive and unchanged while set.
    // Null removes it.
    return Store(ae, &ae->ptSet->aplPvp[set], table, 0x10 | SetDirty(set));
}

uint32_t AlAeSetExpPreGv(AlAe* ae, int32_t v) {
    AE_CHECK(kFnPreGv);
    return Store(ae, &ae->ptSet->lPreGv, v, 0x80);
}

uint32_t AlAeSetExpPreEv(AlAe* ae, int32_t lo, int32_t hi) {
    AE_CHECK(kFnPreEv);
    Store(ae, &ae->ptSet->lPreTv, lo, 0x80);
    return Store(ae, &ae->ptSet->lPreSv, hi, 0x80);
}

// Marks the group even for an unchanged value, because the running position may have moved away
// since the last request. ulPosiNew separates this from other users of 0x10, which keep the
// current position.
uint32_t AlAeSetExpPosi(AlAe* ae, int32_t ev) {
    AE_CHECK(kFnPosi);
    ae->ptSet->lPosi = ev;
    ae->ptSet->ulPosiNew = 1;
    ae->ptSet->ulDirty |= 0x10;
    return 0;
}

uint32_t AlAeSetSpdPrm(AlAe* ae, uint32_t set, int32_t a, int32_t n, int32_t c, int32_t d) {
    AE_CHECK(kFnSpdPrm);
    // Here the set selects one of two speed parameter sets, not an exposure set.
    if (set >= 2) return FailSet(kFnSpdPrm, kRange);
    AlAeSpdPrm p = {a, n, c, d};
    AlAeSpdPrm& cur = ae->ptSet->atSpd[set];
    if (std::memcmp(&p, &cur, sizeof p) != 0) {
        cur = p;
        ae->ptSet->ulDirty |= 0x08;
    }
    return 0;
}

uint32_t AlAeSetSpdDBL(AlAe* ae, uint32_t v) {
    AE_CHECK(kFnSpdDbl);
    if (v >= 2) return FailSet(kFnSpdDbl, kRange);
    return Store(ae, &ae->ptSet->ulSpdDbl, v, 0x08);
}

int32_t AlAeGetExpPosi(const AlAe* ae) { return ae && ae->ptOut ? ae->ptOut->alPosi[0] : 0; }

// Returns the range the programs are using; a change made by a setter appears after the next
// AlAeExcUpd, whereas AlAeGetExpClpRng reads the settings directly.
uint32_t AlAeGetExpCurRng(const AlAe* ae, AlAeExpRng* out, uint32_t set) {
    if (!ae || !ae->ptState || !out) return FailSet(kFnCurRng, kMissing);
    if (set >= ALAE_SET_NUM) return FailSet(kFnCurRng, kRange);
    *out = ae->ptState->atEvp[set].tRng;
    return 0;
}

// Without a table the plain settings range is returned. With one, useClip selects the limits
// stored in its header; otherwise Av, Sv and Gv are found by scanning the points, and Tv comes
// from two header fields.
uint32_t AlAeGetExpClpRng(const AlAe* ae, AlAeExpRng* out, uint32_t useClip, uint32_t set) {
    if (!ae || !ae->ptSet || !out) return FailSet(kFnClpRng, kMissing);
    if (set >= ALAE_SET_NUM) return FailSet(kFnClpRng, kRange);
    const int32_t* t = ae->ptSet->aplPvp[set];
    *out = ae->ptSet->atRng[set];
    if (!t) return 0;
    if (useClip) {
        std::memcpy(out, t + ALAE_PVP_AV_MIN, 4 * sizeof(int32_t));
        std::memcpy(&out->lSvMin, t + ALAE_PVP_SV_MIN, 4 * sizeof(int32_t));
        return 0;
    }
    auto span = [](const int32_t* p, int32_t n, int stride, int col, int32_t* lo, int32_t* hi) {
        *lo = *hi = p[col];
        for (int32_t i = 1; i < n; ++i) *lo = std::min(*lo, p[i * stride + col]), *hi = std::max(*hi, p[i * stride + col]);
    };
    const int32_t* l1 = t + ALAE_PVP_HEADER;
    // The sections hold 2, 5 and 4 values per point. With 3 and 2 points in the first two, the
    // third starts 6 + 10 = 16 values after the first.
    const int32_t* l3 = l1 + 2 * t[ALAE_PVP_N1] + 5 * t[ALAE_PVP_N2];
    span(l1, t[ALAE_PVP_N1], 2, 1, &out->lAvMin, &out->lAvMax);
    out->lTvMin = t[ALAE_PVP_TV2_MIN];
    out->lTvMax = t[ALAE_PVP_TV2_MAX];
    span(l3, t[ALAE_PVP_N3], 4, 2, &out->lSvMin, &out->lSvMax);
    span(l3, t[ALAE_PVP_N3], 4, 3, &out->lGvMin, &out->lGvMax);
    return 0;
}

// Returns 0 for a bad index or an unbound set, which a caller can't tell from a stored 0.
int32_t AlAeGetDevVal(const AlAe* ae, uint32_t kind, uint32_t set, uint32_t field) {
    if (!ae || kind >= 5 || field >= 8 || set >= ALAE_SET_NUM || !ae->aptHap[set]) return 0;
    return ae->aptHap[set]->alDevVal[kind][field];
}

uint32_t AlAeExcUpd(AlAe* ae) {
    if (!ae || !ae->ptSet) return FailSet(kFnExcUpd, kMissing);
    AlAeSettings* s = ae->ptSet;
    AlAeState* st = ae->ptState;
    uint32_t d = s->ulDirty;
    if (d & 0x01) {
        for (uint32_t k = 0; k < ALAE_SET_NUM; ++k) {
            st->ulModeExp[k] = s->aulModeExp[k];
            st->ulModeIso[k] = s->aulModeIso[k];
            st->ulMask[k] = s->aulMask[k];
            st->alBiasSft[k] = s->alBiasSft[k];
        }
        st->ulModeAeb = s->ulModeAeb;
        st->ulModeLok = s->ulModeLok;
        st->lBiasEvb = s->lBiasEvb;
        st->lBiasAeb = s->lBiasAeb;
        st->lBiasFeb = s->lBiasFeb;
        st->lAdjsGvb = s->lAdjsGvb;
    }
    // The signal range used by Widen follows the metering settings, while the 0x06 test lets
    // either metering bit refresh the metering state.
    if (d & 0x02) s->lSigRange = s->tMet.lSigLog;
    if (d & 0x06) AlAeMetcUpdt(ae);
    if (d & 0x08) AlAeSpdcReset(&st->tSpd);
    if (d & 0x10) {
        AlAeSpdcReset(&st->tSpd);
        st->tSpd.lOneHold = 0;
        // Lock and bias are copied here too, so this group works without 0x01.
        st->ulModeLok = s->ulModeLok;
        st->lBiasEvb = s->lBiasEvb;
        if (s->ulPosiNew) {
            ae->ptOut->alPosi[0] = ae->ptOut->alPosi[1] = s->lPosi;
            // A leftover correction would be subtracted in AlAeExcEvp and move set 0 off the
            // requested position.
            ae->ptOut->lCorrection = 0;
            s->ulPosiNew = 0;
        }
    }
    if (d & 0x20) EvpcUpdt(ae, 0);
    if (d & 0x40) EvpcUpdt(ae, 1);
    if (d & 0x80) EvpcUpdt1(ae, 0), EvpcUpdt1(ae, 1);
    s->ulDirty = 0;
    return 0;
}

uint32_t AlAeExcSpd(AlAe* ae) {
    if (!ae || !ae->ptSet) return FailSet(kFnExcSpd, kMissing);
    if (ae->ptSet->ulModeExc > 2) return 0;
    AlAeState* st = ae->ptState;
    AlAeSpdc& spd = st->tSpd;
    int32_t bright = st->tMet.lBrightness, comp = st->lBiasEvb;
    int32_t correction;
    // A pending one-shot wins over a hold, and a hold over normal convergence. With n = 3 one call
    // corrects, the next three give 0, and then AlAeSpdcExcut takes over.
    if (spd.lOneShot >= 0) {
        correction = Clip(comp - bright, -kOneShotMax, kOneShotMax);
        spd.lOneHold = spd.lOneShot;
        spd.lOneShot = -1;
    } else if (spd.lOneHold > 0) {
        --spd.lOneHold;
        correction = 0;
    } else {
        correction = AlAeSpdcExcut(&spd, ae->ptSet->atSpd, ae->ptSet->ulSpdDbl, Widen(bright - comp, ae->ptSet->lSigRange));
    }
    // Under lock the outputs keep their old position and correction, so AlAeExcEvp aims at the
    // same exposure again. The one-shot and speed state above has still advanced.
    if (st->ulModeLok) return 0;
    AlAeOutput* out = ae->ptOut;
    const AlAeExpVec& v = st->atVec[0];
    out->lCorrection = correction;
    out->lBrightness = bright;
    out->lComp = comp;
    // Starts from the exposure last published, not the one requested, so clipping by the programs
    // is taken into account.
    out->alPosi[0] = v.lAv + v.lTv - v.lSv;
    // The position that would cancel the error at once. At 6.0 with brightness 1.0 and bias 0 it
    // is 7.0, which a one-shot also reaches for set 0: 6.0 - (-1.0).
    out->alPosi[1] = out->alPosi[0] + bright - comp;
    return 0;
}

uint32_t AlAeExcEvp(AlAe* ae) {
    if (!ae || !ae->ptSet) return FailSet(kFnExcEvp, kMissing);
    AlAeState* st = ae->ptState;
    AlAeOutput* out = ae->ptOut;
    switch (ae->ptSet->ulModeExc) {
        case 0:
            // Set 0 moves by the correction of this frame, while set 1 goes to the full metered
            // position and takes the bracketing.
            Publish(ae, 0, RunProgram(ae, 0, out->alPosi[0] - out->lCorrection, false));
            Publish(ae, 1, RunProgram(ae, 1, out->alPosi[1], true));
            break;
        case 1:
        case 2: {
            uint32_t flag = st->ulModeIso[0];
            const ModeRow& row = kModes[st->ulModeExp[0]];
            int32_t shift = row.shift[flag] ? st->alBiasSft[0] : 0;
            AlAeEvpc* e = &st->atEvp[0];
            AlAeExpVec v = st->atVec[0];
            row.set0[flag](e, &v, out->alPosi[0] + shift - out->lCorrection, 0);
            AlAeEvpcPSL(e, &v, shift);
            if (ae->ptSet->aulModeClp[0] == 1) AlAeEvpcClpEv(e, &v, shift, row.free[flag]);
            // Done after the clip, which still needs the real gain, and before the vector is
            // stored for set 1.
            if (ae->ptSet->ulModeExc == 1) v.lGv = ALAE_NOVAL;
            st->tMet.tTtl = v;
            // Hands the result of set 0 to the program of set 1, for a later run in mode 4.
            AlAeEvpcSetTtlExp(&st->atEvp[1], &v);
            Publish(ae, 0, v);
            break;
        }
        case 4: {
            const int32_t* m = st->tMet.alWord;
            // Expects an earlier run in mode 1 or 2: tTtl comes from there, and so does alPosi[1],
            // since AlAeExcSpd does nothing in mode 4. The gain adjustment is added to the fourth
            // level alone.
            const int32_t levels[4] = {m[0], m[1], m[2], m[4] + st->lAdjsGvb};
            AlAeEvpcSetTtlMet(&st->atEvp[1], &st->tMet.tTtl, levels);
            uint32_t flag = st->ulModeIso[1];
            const ModeRow& row = kModes[st->ulModeExp[1]];
            int32_t shift = row.shift[flag] ? st->alBiasSft[1] : 0;
            AlAeEvpc* e = &st->atEvp[1];
            AlAeExpVec v = st->atVec[1];
            row.set1[flag](e, &v, out->alPosi[1] + shift, 1);
            AlAeEvpcFebGv(e, &v, st->lBiasFeb);
            v.lSv += shift;
            if (ae->ptSet->aulModeClp[1] == 1) AlAeEvpcClpEv(e, &v, shift, row.free[flag]);
            Publish(ae, 1, v);
            break;
        }
        default:
            break;
    }
    return 0;
}

uint32_t AlAeExcDev(AlAe* ae) {
    if (!ae || !ae->ptSet) return FailSet(kFnExcDev, kMissing);
    if (ae->ptSet->ulModeExc == 3) return 0;
    for (uint32_t set = 0; set < ALAE_SET_NUM; ++set)
        if (ae->ptState->ulMask[set] && ae->aptHap[set]) ConvertSet(ae, set);
    return 0;
}

// These wrappers fall back to their input, so a set lacking a conversion carries the unconverted
// value on. The shutter delay and offset fall back to 0 instead.
int32_t AlAeHapCnvAv2Dev(AlAe* ae, int32_t av, uint32_t set) { return CallHap(ae, ALAE_HAP_AV2DEV, set, av, 0, av); }
int32_t AlAeHapCnvTv2Dev(AlAe* ae, int32_t tv, uint32_t set) { return CallHap(ae, ALAE_HAP_TV2DEV, set, tv, 0, tv); }
int32_t AlAeHapCnvSv2Dev(AlAe* ae, int32_t sv, uint32_t set) { return CallHap(ae, ALAE_HAP_SV2DEV, set, sv, 0, sv); }
int32_t AlAeHapCnvGv2Dev(AlAe* ae, int32_t gv, int32_t devTv, uint32_t set) {
    return CallHap(ae, ALAE_HAP_GV2DEV, set, gv, devTv, gv);
}
int32_t AlAeHapCnvMS2Dev(AlAe* ae, int32_t av, int32_t tv, uint32_t set) { return CallHap(ae, ALAE_HAP_MS2DEV, set, av, tv, tv); }
int32_t AlAeHapGetShtDly(AlAe* ae, int32_t av, uint32_t set) { return CallHap(ae, ALAE_HAP_SHTDLY, set, av, 0, 0); }
int32_t AlAeHapGetShtOfs(AlAe* ae, int32_t av, uint32_t set) { return CallHap(ae, ALAE_HAP_SHTOFS, set, av, 0, 0); }
int32_t AlAeHapTrfFuncAv(AlAe* ae, int32_t av, uint32_t set) { return CallHap(ae, ALAE_HAP_TRFAV, set, av, 0, av); }
int32_t AlAeHapTrfFuncTv(AlAe* ae, int32_t tv, uint32_t set) { return CallHap(ae, ALAE_HAP_TRFTV, set, tv, 0, tv); }
int32_t AlAeHapTrfFuncSv(AlAe* ae, int32_t sv, uint32_t set) { return CallHap(ae, ALAE_HAP_TRFSV, set, sv, 0, sv); }
int32_t AlAeHapFlckCanTv(AlAe* ae, int32_t tv, uint32_t set) { return CallHap(ae, ALAE_HAP_FLCKTV, set, tv, 0, tv); }

}  // extern "C"
