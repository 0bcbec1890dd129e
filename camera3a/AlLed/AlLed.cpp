// LED flash control. The pre-flash is chosen from the ambient exposure; metering the
// pre-flash frame against the ambient one tells how much of the scene the LED reaches,
// which sets the main flash and the still's exposure: a still long enough to hold the
// whole flash fires it and takes the gain that brings ambient plus flash to the target,
// a shorter one raises the exposure instead.
#include <camera3a/AlLed.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../AlAe/AlAeMetc.h"

namespace {

constexpr int32_t kOne = ALFIX_ONE;
constexpr int32_t kHalf = kOne / 2;
constexpr int32_t kNoEst = -kOne / 4;   // difference estimate before any
constexpr int32_t kBrightMax = 0x27FFF;  // single-frame bright mean above 2.5
// Steps of 0.5 EV over these 18 EV give table positions 0 to 36.
constexpr int32_t kFvLo = -4 * kOne, kFvHi = 14 * kOne;
constexpr int32_t kNoVal = static_cast<int32_t>(0x80000000u);

// kDirtySet makes AlLedExcUpd copy the pre-flash value into the result; kDirtyMet makes it read
// the metering grid and the face again.
enum : uint32_t { kDirtySet = 0x01, kDirtyMet = 0x02 };

const AlLedMMITuning kBuiltInTuning = {gttAlLedMMI_init, 2, 0, {}, 5 * kOne, 7 * kOne, 10 * kOne, 0};

// In Q16 the power 2^15 would no longer fit an int32_t, so the exponent stops one step below 15.0.
int32_t Pow2(int64_t x) { return AlFixPow2(static_cast<int32_t>(std::clamp<int64_t>(x, -16 * kOne, 15 * kOne - 1))); }
// Takes 64-bit input by halving it into range and adding the halvings back. Zero and negative
// values give -15.0, the bottom of the result's range.
int32_t Log2(int64_t x) {
    if (x <= 0) return -15 * kOne;
    int32_t whole = 0;
    while (x > INT32_MAX) x >>= 1, ++whole;
    return std::clamp(AlFixLog2(static_cast<int32_t>(x)) + whole * kOne, -15 * kOne, 15 * kOne);
}

// log2(2^x + 2^y) without leaving the range of the power.
int32_t LogSum(int32_t x, int32_t y) {
    // Factoring out the larger term leaves log2(1 + 2^(lo - hi)), whose power never exceeds 1.0.
    // Two equal terms of 3.0 give 4.0.
    const int32_t hi = std::max(x, y), lo = std::min(x, y);
    return hi + AlFixLog2(kOne + Pow2(std::max(lo - hi, -16 * kOne)));
}

uint32_t Mark(AlLed* led, uint32_t bits) {
    led->ptSet->ulDirty |= bits;
    return 0;
}

// A flash word of the settings, applied at the next update.
uint32_t Store(AlLed* led, int32_t AlLedSettings::*field, int32_t v) {
    if (!led || !led->ptSet) return 1;
    led->ptSet->*field = v;
    return Mark(led, kDirtySet);
}

const AlLedMMITuning& Tuning(const AlLed* led) { return led->ptMmi->ptTun ? *led->ptMmi->ptTun : kBuiltInTuning; }

// The flash-value table by exposure, every 0.5 EV from -4.0, interpolated.
int32_t FvByExposure(const AlLedMMITuning& t, int32_t ev) {
    // An exposure of 1.25 lies 5.25 EV above the start, position 10.5, halfway between entries 10
    // and 11. At 14.0 the fraction is zero, and the limit on the index keeps the second read
    // inside the table.
    const int64_t pos = (int64_t{std::clamp(ev, kFvLo, kFvHi)} - kFvLo) * 2;
    const int32_t i = static_cast<int32_t>(pos >> 16), f = static_cast<int32_t>(pos & 0xFFFF);
    const int32_t a = t.alFvTbl[i], b = t.alFvTbl[std::min(i + 1, ALLED_FVT_NUM - 1)];
    return static_cast<int32_t>(a + ((int64_t{b} - a) * f >> 16));
}

// Exposure as one number in EV; a larger one means that less light is recorded.
int32_t Position(const AlAeExpVec& v) { return v.lAv + v.lTv - v.lSv; }

// Chooses the flash as if the sensitivity were at its minimum. With Av 2, Tv 5, a minimum Sv of 3,
// no bias and the initial estimate of -0.25, the value is 4 - 0.5 = 3.5. The exposure goes to
// tPre, the reference for MainEstimate and Still.
void PreEstimate(AlLed* led, const AlAe* ae) {
    const AlAeState* st = ae->ptState;
    const AlAeExpVec& v = st->atVec[0];
    AlLedResult* r = led->ptRes;
    AlLedMMI* mmi = led->ptMmi;
    const int32_t fv = AlLedCalEstFV(v.lAv + v.lTv - ae->ptSet->atRng[0].lSvMin - st->alBiasSft[0],
                                     std::max(r->lEstDv, kNoEst), 0);
    const uint16_t i = AlLedMMIGetFVidx(mmi, fv);
    // std::clamp needs its limits in order, so the upper one is raised to the lower if a range is
    // reversed.
    r->usPreIdx = std::clamp(i, mmi->usPreMin, std::max(mmi->usPreMin, mmi->usPreMax));
    r->usMainIdx = std::clamp(i, mmi->usMainMin, std::max(mmi->usMainMin, mmi->usMainMax));
    r->lPreFv = AlLedMMIGetFVval(mmi, r->usPreIdx);
    r->lMainFv = AlLedMMIGetFVval(mmi, r->usMainIdx);
    r->tPre = v;
}

// Set 0 is replaced before the conversion so that the device values follow it; set 1 is cleared
// afterwards so that its zeros are what remains.
void Device(AlAe* ae, const AlAeExpVec* set0, bool clearSet1) {
    if (set0) ae->ptState->atVec[0] = *set0;
    AlAeExcDev(ae);
    if (clearSet1) std::memset(ae->ptOut->alDev[1], 0, sizeof ae->ptOut->alDev[1]);
}

// The far edges are excluded: a start of 4 and a width of 3 cover columns 4 to 6. A width of zero
// means no face.
bool InFace(const AlLedWork* w, uint32_t x, uint32_t y) {
    return w->aulFac[2] > 0 && x >= w->aulFac[0] && x < w->aulFac[0] + w->aulFac[2] && y >= w->aulFac[1] &&
           y < w->aulFac[1] + w->aulFac[3];
}

// Averages the blocks at or above the mean, so a bright subject is not diluted by a dark
// background. Log levels of 0, 1, 3 and 4 have a mean of 2 and a bright mean of 3.5, above the
// limit.
void MeterSingle(AlLed* led, const AlAe* ae, const uint32_t* stat, const int32_t* black) {
    const AlAeMetSettings& m = ae->ptSet->tMet;
    const uint32_t n = led->ptWork->ulRows * led->ptWork->ulCols;
    uint32_t lin[ALAE_BLOCKS_MAX];
    AlAeMetcImport(m, ae->ptState->tMet, stat, black, 2, lin);
    int64_t sum = 0;
    for (uint32_t i = 0; i < n; ++i) sum += led->plPre[i] = AlAeMetcLog2(lin[i]);
    const int64_t mean = n ? sum / n : 0;
    int64_t bs = 0, bn = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (led->plPre[i] >= mean) bs += led->plPre[i], ++bn;
    led->ptRes->lBright = bn ? static_cast<int32_t>(bs / bn) : 0;
    led->ptRes->ulBright = led->ptRes->lBright > kBrightMax;
}

// Separates the light in the pre-flash frame into ambient and flash. Blocks the LED reaches well
// get the most weight, so a dark distance does not pull the flash level down.
void MeterTwo(AlLed* led, const AlAe* ae, const uint32_t* amb, const uint32_t* pre, const int32_t* black) {
    const AlAeMetSettings& m = ae->ptSet->tMet;
    const AlLedWork* w = led->ptWork;
    const uint32_t cols = w->ulCols, rows = w->ulRows, n = cols * rows;
    uint32_t la[ALAE_BLOCKS_MAX], lp[ALAE_BLOCKS_MAX];
    AlAeMetcImport(m, ae->ptState->tMet, amb, black, 2, la);
    AlAeMetcImport(m, ae->ptState->tMet, pre, black, 2, lp);
    int32_t dmax = INT32_MIN;
    for (uint32_t i = 0; i < n; ++i) {
        led->plAmb[i] = AlAeMetcLog2(la[i]);
        led->plPre[i] = AlAeMetcLog2(lp[i]);
        // The subtraction must come before the logarithm, as light adds linearly. A block that got
        // no brighter counts as 1, the smallest value with a logarithm.
        led->plDiff[i] = AlAeMetcLog2(lp[i] > la[i] ? lp[i] - la[i] : 1);
        dmax = std::max(dmax, led->plDiff[i]);
    }
    // Weights from the difference: blocks within 3.5 EV of the best lit one count, up to 2.0.
    int32_t* wt = led->plWei;
    const int32_t face = std::min(w->lFacWei, 2 * kOne);
    for (uint32_t y = 0, i = 0; y < rows; ++y)
        for (uint32_t x = 0; x < cols; ++x, ++i) {
            // The weight runs from 0 to 128: a block 1 EV below the best gets the full 128, one
            // 2.5 EV below gets 64, and one 3.5 EV or more below gets none.
            int64_t v = std::clamp(led->plDiff[i] - dmax + 7 * kHalf, 0, 2 * kOne) >> 10;
            v *= m.pusWei ? m.pusWei[i] : 1;
            if (InFace(w, x, y)) v = v * face >> 16;
            wt[i] = static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX / 16));
        }
    // Smoothing writes to a copy, since each block needs its neighbours' original weights. Blocks
    // on the border keep their own.
    std::vector<int32_t> s(wt, wt + n);
    for (uint32_t y = 1; y + 1 < rows; ++y)
        for (uint32_t x = 1; x + 1 < cols; ++x) {
            const uint32_t i = y * cols + x;
            // A block without weight stays out, even beside well-lit ones.
            if (wt[i] == 0) continue;
            int64_t sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dy || dx) sum += wt[(y + dy) * cols + x + dx];
            // The block's own weight is not part of the mean; the added 16 lets a lit block
            // surrounded by unlit ones still count.
            s[i] = static_cast<int32_t>(sum / 8 + 16);
        }
    int64_t sa = 0, sf = 0, sw = 0;
    for (uint32_t i = 0; i < n; ++i) sa += int64_t{led->plAmb[i]} * s[i], sf += int64_t{led->plDiff[i]} * s[i], sw += s[i];
    led->ptRes->lAmb = sw ? static_cast<int32_t>(sa / sw) : 0;
    // Without any weight there is no reading, and -15.0 stands for no flash light.
    led->ptRes->lFlash = sw ? static_cast<int32_t>(sf / sw) : -15 * kOne;
}

void MainEstimate(AlLed* led, const AlAe* ae) {
    AlLedResult* r = led->ptRes;
    const AlLedMMITuning& t = Tuning(led);
    const int32_t target = ae->ptState->lBiasEvb;
    // The target and the ambient level cancel against the combined level, leaving half the flash's
    // shortfall. With target and offset at 0 and a flash level of -2, the result is +1.
    const int32_t d = std::max(AlLedCalEstDV(target, r->lAmb, target, LogSum(r->lAmb, r->lFlash), t.lOffset, 0), -5 * kOne);
    r->lEstDv = d;
    AlAeExpVec v = r->tPre;
    v.lTv = std::max(v.lTv, t.lMaxDurTv);  // no longer than the LED can shine
    const int32_t g = std::clamp(v.lTv + v.lAv - v.lSv, kFvLo, kFvHi);
    int32_t fv = FvByExposure(t, g);
    fv = AlFixMul(fv, kOne - led->ptSet->lScnParm);
    // The table's share counts in full from a difference of zero upwards and fades to nothing at
    // -1.0, where there is flash light to spare. With g 4, a table value of 0.5, no scene
    // parameter and d -0.5, the sum below is 0.25 + 4 - 1 = 3.25.
    fv = AlFixMul(fv, std::clamp(d + kOne, 0, kOne));
    const int32_t main = fv + g + 2 * d;
    r->lMainFv = main;
    r->usMainIdx = std::clamp(AlLedMMIGetFVidx(led->ptMmi, main), led->ptMmi->usMainMin,
                              std::max(led->ptMmi->usMainMin, led->ptMmi->usMainMax));
    // AlLedExcDev zeroes lMainFv in modes 6 and 7, so the value for Still is kept in the settings.
    // It is the wanted value, not that of the limited index.
    led->ptSet->lStlFv = main;
}

// The AE steps run first because the fire decision needs the exposure they plan for set 1. Either
// branch then changes that plan and converts it again.
void Still(AlLed* led, AlAe* ae) {
    AlLedResult* r = led->ptRes;
    const AlLedMMITuning& t = Tuning(led);
    AlAeExcSpd(ae);
    AlAeExcEvp(ae);
    AlAeExcDev(ae);
    AlAeExpVec& v1 = ae->ptState->atVec[1];
    const AlAeExpVec& v0 = r->tPre;
    const int32_t dTbl = FvByExposure(t, std::clamp(Position(v1), kFvLo, kFvHi));
    // In the still: ambient falls with the exposure given up since the pre-flash, flash
    // light follows the main flash over the pre-flash and the aperture and sensitivity.
    const int32_t y = r->lAmb - (Position(v1) - Position(v0));
    const int32_t x = r->lFlash + (led->ptSet->lStlFv - r->lPreFv) + dTbl - ((v1.lAv - v1.lSv) - (v0.lAv - v0.lSv));
    // Durations add, while Tv is their negative logarithm: a flash and a delay at Tv 6 each, 1/64
    // s, together need 1/32 s, Tv 5. A smaller Tv is a longer exposure, so the flash fires only
    // below this limit.
    const int32_t tvLimit = -LogSum(-t.lFullDurTv, -t.lDelayTv);  // flash plus delay as a Tv
    if (v1.lTv < tvLimit) {
        // A set without a gain of its own takes the flash's share from unity gain.
        v1.lGv = (v1.lGv == ALAE_NOVAL ? 0 : v1.lGv) - LogSum(x, y);
        r->ulFired = 1;
        AlAeExcDev(ae);
    } else {
        ae->ptOut->alPosi[1] += std::max(LogSum(x, y), 256);
        AlAeExcEvp(ae);
        AlAeExcDev(ae);
        r->ulFired = 0;
    }
    // Flash light as a part of the whole, from its lead over ambient: 1 EV more makes 2 / (2 + 1),
    // stored as 43690. Beyond 15 EV the share is set to none or all, as Pow2 cannot follow.
    const int32_t share = x - y;
    if (share < -15 * kOne) r->lShare = 0;
    else if (share > 15 * kOne) r->lShare = kOne;
    else {
        const int64_t p = Pow2(share);
        r->lShare = static_cast<int32_t>((p << 16) / (p + kOne));
    }
}

}  // namespace

extern "C" {

const AlLedMMIEntry gttAlLedMMI_init[2] = {{0, 0}, {1, 3 * kOne}};

// usDef is set last because AlLedMMISetMMap puts it midway, which for two entries would be 1.
void AlLedMMIInit(AlLedMMI* mmi) {
    if (!mmi) return;
    std::memset(mmi, 0, sizeof *mmi);
    AlLedMMISetMMap(mmi, gttAlLedMMI_init, 2, 0);
    mmi->usDef = 0;
}

// The tuning is kept by pointer and has to outlive mmi. With null, Tuning falls back to the
// built-in one and its map is used here.
void AlLedMMISetTunPrm(AlLedMMI* mmi, const AlLedMMITuning* tuning) {
    if (!mmi) return;
    mmi->ptTun = tuning;
    const AlLedMMITuning& t = tuning ? *tuning : kBuiltInTuning;
    AlLedMMISetMMap(mmi, t.ptMap, t.usNum, t.usStart);
}

// Resets the search position and both ranges to start up to n - 1, so own limits must be set after
// it. The default lies midway: 8 entries from 2 give 5. A null table leaves two indices without
// values, for which the lookups return kNoVal.
void AlLedMMISetMMap(AlLedMMI* mmi, const AlLedMMIEntry* table, uint16_t n, uint16_t start) {
    if (!mmi) return;
    if (!table || n == 0) table = nullptr, n = 2;
    start = std::min<uint16_t>(start, n - 1);
    mmi->ptMap = table;
    mmi->usNum = n;
    mmi->usPreMin = mmi->usMainMin = start;
    mmi->usPreMax = mmi->usMainMax = n - 1;
    mmi->usDef = static_cast<uint16_t>(start + (n - start) / 2);
    mmi->usLast = start;
}

uint16_t AlLedMMIGetFVidx(AlLedMMI* mmi, int32_t fv) {
    if (!mmi || mmi->usNum == 0) return 0;
    const uint16_t last = mmi->usNum - 1;
    uint16_t i = std::min(mmi->usLast, last);
    if (mmi->ptMap) {
        const AlLedMMIEntry* e = mmi->ptMap;
        if (e[i].lFv >= fv) {
            while (i > 0 && e[i - 1].lFv >= fv) --i;
        } else {
            while (i < last && e[i].lFv < fv) ++i;  // above every entry: the last one
        }
    }
    mmi->usLast = i;
    return std::clamp(i, std::min(mmi->usPreMin, last), last);
}

int32_t AlLedMMIGetFVval(const AlLedMMI* mmi, uint16_t i) {
    return mmi && mmi->ptMap && i < mmi->usNum ? mmi->ptMap[i].lFv : kNoVal;
}

int32_t AlLedMMIGetFVnum(const AlLedMMI* mmi, uint16_t i) {
    return mmi && mmi->ptMap && i < mmi->usNum ? mmi->ptMap[i].lNum : kNoVal;
}

uint16_t AlLedMMICnvNum2Idx(const AlLedMMI* mmi, int32_t number) {
    if (!mmi || !mmi->ptMap) return ALLED_NOIDX;
    // Searching from the top gives the highest index when a number occurs more than once.
    for (uint16_t i = mmi->usNum; i-- > 0;)
        if (mmi->ptMap[i].lNum == number) return i;
    return ALLED_NOIDX;
}

// The caller owns the structures and buffers, and they must outlive led. The last two buffers may
// be null; where plDiff or plWei is null, AlLedExcMet leaves out the two-frame metering.
AlLed* AlLedInit(AlLed* led, AlLedSettings* settings, AlLedResult* result, AlLedWork* work, AlLedMMI* mmi,
                 int32_t* buf1, int32_t* buf2, int32_t* buf3, int32_t* buf4) {
    if (!led || !settings || !result || !work || !mmi || !buf1 || !buf2) return nullptr;
    *led = {settings, result, work, mmi, buf1, buf2, buf3, buf4};
    std::memset(settings, 0, sizeof *settings);
    std::memset(result, 0, sizeof *result);
    std::memset(work, 0, sizeof *work);
    AlLedMMIInit(mmi);
    settings->alPreRng[0] = 0, settings->alPreRng[1] = 5 * kOne, settings->alPreRng[2] = 12 * kOne;
    settings->lPreFv = settings->lStlFv = 3 * kOne;
    settings->l1VdTms = 0x210000;
    settings->aulFac[3] = 1;
    settings->lFacWei = kOne;
    result->lEstDv = kNoEst;
    settings->ulDirty = kDirtySet | kDirtyMet;
    return led;
}

#define LED_CHECK \
    if (!led || !led->ptSet) return 1

// Entering another mode clears ulMetDone, so mode 5 meters again; setting the same mode anew does
// not.
uint32_t AlLedSetModeExc(AlLed* led, uint32_t m) {
    LED_CHECK;
    if (m > 8) return 1;
    if (m != led->ptSet->ulModeExc) led->ptWork->ulMetDone = 0;
    led->ptSet->ulModeExc = m;
    return Mark(led, kDirtySet);
}

uint32_t AlLedSetPreRng(AlLed* led, int32_t a, int32_t b, int32_t c) {
    LED_CHECK;
    led->ptSet->alPreRng[0] = a, led->ptSet->alPreRng[1] = b, led->ptSet->alPreRng[2] = c;
    return Mark(led, kDirtySet);
}

uint32_t AlLedSetPreFV(AlLed* led, int32_t fv) { return Store(led, &AlLedSettings::lPreFv, fv); }

uint32_t AlLedSetStlFV(AlLed* led, int32_t fv) { return Store(led, &AlLedSettings::lStlFv, fv); }

int32_t AlLedGetStlFV(const AlLed* led) { return led && led->ptSet ? led->ptSet->lStlFv : kNoVal; }

uint32_t AlLedSetTtlDV(AlLed* led, int32_t dv) { return Store(led, &AlLedSettings::lTtlDv, dv); }

uint32_t AlLedSet1VdTms(AlLed* led, int32_t t) { return Store(led, &AlLedSettings::l1VdTms, t); }

uint32_t AlLedSetScnParm(AlLed* led, int32_t p) {
    LED_CHECK;
    // Above 1.0 the factor in MainEstimate would turn negative, and below 0 it would enlarge the
    // table's value.
    led->ptSet->lScnParm = std::clamp(p, 0, kOne);
    return Mark(led, kDirtySet);
}

uint32_t AlLedSetFacWei(AlLed* led, uint32_t x, uint32_t y, uint32_t w, uint32_t h, int32_t weight) {
    LED_CHECK;
    uint32_t* f = led->ptSet->aulFac;
    f[0] = x, f[1] = y, f[2] = w, f[3] = h;
    led->ptSet->lFacWei = weight;
    return Mark(led, kDirtySet | kDirtyMet);
}

// Needed after a change of AE's metering grid, as AlLedExcUpd reads the grid only when this bit is
// set.
uint32_t AlLedUpdMetPrm(AlLed* led) {
    LED_CHECK;
    return Mark(led, kDirtyMet);
}

// AE is brought up to date first, since its grid and sensitivity limits are copied here. Run it
// after the setters and before the metering and exposure steps, which work on these copies.
uint32_t AlLedExcUpd(AlLed* led, AlAe* ae) {
    LED_CHECK;
    if (!ae || !ae->ptSet) return 1;
    AlAeSetModeExc(ae, 0);
    AlAeExcUpd(ae);
    AlLedSettings* s = led->ptSet;
    AlLedWork* w = led->ptWork;
    // AlLedExcDev zeroes lPreFv in several modes. Setting a mode marks this bit, so the stored
    // value is back before AlLedExcEvp reads it in modes 1 and 8.
    if (s->ulDirty & kDirtySet) led->ptRes->lPreFv = s->lPreFv;
    if (s->ulDirty & kDirtyMet) {
        const AlAeMetSettings& m = ae->ptSet->tMet;
        w->ulCols = std::min<uint32_t>(m.ulCols, ALAE_STAT_STRIDE), w->ulRows = m.ulRows;
        std::memcpy(w->aulFac, s->aulFac, sizeof w->aulFac);
        w->lFacWei = s->lFacWei;
        w->ulMetDone = 0;
    }
    w->lSvMin = ae->ptSet->atRng[0].lSvMin, w->lSvMax = ae->ptSet->atRng[0].lSvMax;
    s->ulDirty = 0;
    return 0;
}

uint32_t AlLedExcMet(AlLed* led, AlAe* ae, const uint32_t* statistics, const uint32_t* second, const int32_t* black) {
    LED_CHECK;
    // An absent input leaves the last metering in place and is not an error. Both frames are
    // required even in the modes that read one.
    if (!ae || !ae->ptSet || !statistics || !second || !black) return 0;
    switch (led->ptSet->ulModeExc) {
        case 4: MeterSingle(led, ae, statistics, black); break;
        case 5:
            if (!led->ptWork->ulMetDone) MeterSingle(led, ae, statistics, black), led->ptWork->ulMetDone = 1;
            break;
        case 6:
        case 7:
            if (led->plDiff && led->plWei) MeterTwo(led, ae, statistics, second, black);
            break;
        default: break;
    }
    return 0;
}

uint32_t AlLedExcEvp(AlLed* led, AlAe* ae) {
    LED_CHECK;
    if (!ae || !ae->ptSet) return 1;
    AlLedResult* r = led->ptRes;
    switch (led->ptSet->ulModeExc) {
        case 0: PreEstimate(led, ae); break;
        case 1: {
            AlAeExcEvp(ae);
            // The earlier value has to be saved first, because PreEstimate overwrites lPreFv and
            // the sensitivity is worked out from both.
            const int32_t est = r->lPreFv;
            PreEstimate(led, ae);
            r->tPre.lSv = std::clamp(AlLedCalEstSV(r->tPre.lSv, est, r->lPreFv, led->ptSet->lTtlDv), led->ptWork->lSvMin,
                                     std::max(led->ptWork->lSvMin, led->ptWork->lSvMax));
            break;
        }
        case 3:
        case 4: AlAeExcEvp(ae); break;
        case 6:
        case 7: MainEstimate(led, ae); break;
        case 8: Still(led, ae); break;
        default: break;
    }
    return 0;
}

// Modes 0 and 1 keep the flash values for the caller; the others, except the still, zero them
// after the conversion.
uint32_t AlLedExcDev(AlLed* led, AlAe* ae) {
    LED_CHECK;
    if (!ae || !ae->ptSet) return 1;
    AlLedResult* r = led->ptRes;
    switch (led->ptSet->ulModeExc) {
        case 0: Device(ae, &r->tPre, true); break;
        case 1: Device(ae, &r->tPre, false); break;
        case 2: Device(ae, &r->tPre, false), r->lPreFv = r->lMainFv = 0; break;
        case 8: break;  // the still converted its own
        default: Device(ae, nullptr, false), r->lPreFv = r->lMainFv = 0; break;
    }
    return 0;
}

// Saturates above INT32_MIN, so a result cannot be mistaken for kNoVal.
int32_t AlLedCalEstFV(int32_t a, int32_t b, int32_t c) { return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + 2 * int64_t{b} - c, INT32_MIN + 1, INT32_MAX)); }

int32_t AlLedCalEstSV(int32_t a, int32_t b, int32_t c, int32_t d) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + 2 * int64_t{c} - b - d, INT32_MIN + 1, INT32_MAX));
}

// Subtracts ambient from ambient plus flash as linear light. A difference below 64, 1/1024 in Q16,
// is too small for a useful logarithm and gives 4.0. The result is halved because MainEstimate
// applies it twice.
int32_t AlLedCalEstDV(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) {
    const int64_t g = Pow2(int64_t{c} + d), h = Pow2(int64_t{a} + b);
    if (g - h < 64) return 4 * kOne;  // no flash light to speak of
    return static_cast<int32_t>((int64_t{e} + f - Log2(g - h)) / 2);
}

}  // extern "C"
