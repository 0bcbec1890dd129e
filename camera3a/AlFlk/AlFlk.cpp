// Flicker detection. Each row's brightness over the previous frame's cancels what the
// scene itself looks like and leaves the mains flicker, which has moved on in phase since
// the last frame; its strength at 100 and 120 Hz, the shape of the spectrum round the
// expected bins and the steadiness of the phase step decide which frequency qualifies,
// and over a judgement cycle the qualifying counts choose the result.
#include <camera3a/AlFlk.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "../AlUtil/Src/AlErrCounters.h"

extern "C" {
uint32_t guiAlFlkErrResult, guiAlFlkErrReason, guiAlFlkWarResult, guiAlFlkWarReason;
}

namespace {

constexpr int32_t kOne = ALFIX_ONE;
constexpr int32_t kTwoPiLog2 = 173768;  // log2(2 pi) in Q16
constexpr int32_t kNoPhase = 2 * kOne;  // an impossible cosine: no phase step to expect

// Function numbers in the error codes.
enum : uint32_t {
    kFnInit = 0x01, kFnUpdate = 0x02, kFnMain = 0x03, kFnMode = 0x04, kFnFrmRate = 0x05, kFnTv = 0x06,
    kFnSmpRate = 0x07, kFnJdg = 0x08, kFnTun = 0x09, kFnFrq = 0x0A, kFnHap = 0x0B,
};
enum : uint32_t { kNull = 0x01, kRange = 0x02 };
// AlFlkUpdate singles out kDirtyCycle, to set the thresholds again; whichever bit is set,
// Configure rebuilds the DFT tables and the phase filters and empties the counts.
enum : uint32_t { kDirtyMode = 0x01, kDirtyRate = 0x02, kDirtyTv = 0x04, kDirtyCycle = 0x08, kDirtyTun = 0x10, kDirtyFrq = 0x20 };

// The flicker frequencies, process-wide.
int32_t g_freq[2] = {100 * kOne, 120 * kOne};

// Records the code and hands the caller its return value: Fail(kFnMode, kRange) records 0x02010402
// and returns 1.
uint32_t Fail(uint32_t fn, uint32_t reason) {
    AlFlkSetErrCode(0, 0x02010000u | (fn << 8) | reason);
    return 1;
}

uint32_t Mark(AlFlk* flk, uint32_t group) {
    flk->ulDirty |= group;
    return 0;
}

// Bitwise square root, rounded down, starting from the largest power of four not above v. For 10
// it takes 4 (v 6, r 4), then 5 (v 1, r 3) and returns 3; zero gives zero.
int64_t Isqrt(uint64_t v) {
    uint64_t r = 0, bit = uint64_t{1} << 62;
    while (bit > v) bit >>= 2;
    while (bit) {
        if (v >= r + bit) v -= r + bit, r = (r >> 1) + bit;
        else r >>= 1;
        bit >>= 2;
    }
    return static_cast<int64_t>(r);
}

// A square is at most 2^62, so the sum of two still fits the unsigned 64-bit type.
uint64_t Square(int32_t v) { return static_cast<uint64_t>(int64_t{v} * v); }

// The lower end stops one above INT32_MIN, so a saturated value can be negated without overflow.
int32_t Sat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX)); }

// Calls back on a change of result and stays silent on a repeat. The status returned here is
// dropped; AlFlkJudgement asks for it separately.
void Report(AlFlk* flk, uint32_t result) {
    if (flk->ulResult == result) return;
    flk->ulResult = result;
    if (flk->tHap.pfnStatus) flk->tHap.pfnStatus(flk->tHap.pvData, result);
}

void ClearCounts(AlFlk* flk) {
    flk->ulFrame = 0;
    for (AlFlkAna& a : flk->atAna) a.ulCount = 0;
}

// Thresholds by the current frequency: the other one must qualify more often to win.
void Thresholds(AlFlk* flk, bool swapped) {
    // With the defaults of 18 and 27 over 30 frames, unswapped means that atAna[0] needs 18
    // qualifying frames and atAna[1] needs 27.
    flk->atAna[0].ulThr = swapped ? flk->ulThrHi : flk->ulThrLo;
    flk->atAna[1].ulThr = swapped ? flk->ulThrLo : flk->ulThrHi;
}

// The hold lasts three cycles, 90 judged frames with the default of 30. It does not suspend
// judgement: cycles still close while it runs, and its end makes AlFlkJudgement set the thresholds
// by the frequency then current.
void StartHold(AlFlk* flk) {
    flk->ulHold = 1;
    flk->lHoldCnt = static_cast<int32_t>(3 * flk->ulCycle);
}

// Enters the running automatic state with both thresholds low, so during the hold either frequency
// can win on equal terms. Old counts are dropped because they belong to frames before the start.
void Start(AlFlk* flk, uint32_t sub) {
    flk->atAna[0].ulThr = flk->atAna[1].ulThr = flk->ulThrLo;
    StartHold(flk);
    flk->ulSub = sub;
    flk->ulModeState = 4;
    ClearCounts(flk);
    Report(flk, sub == 0 ? ALFLK_50HZ : ALFLK_60HZ);
}

// Expected cosine of the flicker's phase step from one frame to the next; none when the
// exposure spans whole flicker periods, which leaves no flicker in the rows.
int32_t PhaseRef(const AlFlk* flk, int32_t f) {
    // Flicker periods within the exposure, in Q16. At 100 Hz and 1/50 s this is about 2.0, which
    // lies within 1/64 of a whole number, so no phase is expected. Exposures shorter than one
    // period always keep their flicker.
    const int64_t cycles = (int64_t{f} * AlFixPow2(-std::clamp(flk->lTv, -0xEFFFF, 0x100000))) >> 16;
    const int64_t frac = cycles & 0xFFFF;
    if (cycles >= kOne && (frac < kOne / 64 || frac > kOne - kOne / 64)) return kNoPhase;
    const int32_t fps = flk->alFps[0];
    // Whole turns between frames cannot be seen, so the remainder counts. At 30 fps, 100 Hz leaves
    // 10/30 of a turn, a cosine of -0.5; 120 Hz leaves 0, for which AlFlkCalcPhase returns
    // kNoPhase.
    return AlFlkCalcPhase(static_cast<int32_t>(f % fps), fps);
}

// Rebuilds what depends on rates, frequencies, exposure or tuning. The frequency must be set
// before AlFlkDftInit, which reads it, and the band limits after, since AlFlkDftInit resets them.
// The judgement cycle starts over as well, so a changed setting costs the counts gathered so far.
void Configure(AlFlk* flk) {
    for (uint32_t j = 0; j < 2; ++j) {
        AlFlkAna& a = flk->atAna[j];
        a.lFreq = g_freq[j];
        AlFlkDftInit(&a, flk->ulNum, flk->lSmpRate);
        const uint32_t w = static_cast<uint32_t>(flk->alTun[6]);
        if (a.usBin != ALFLK_NOBIN) {
            // The band stays off bin 0 and off the bin at half the sampling rate. With 32 points
            // at 1000 Hz, 100 Hz falls on bin 3, and a width of 3 gives bins 1 to 6.
            a.usLo = static_cast<uint16_t>(std::max<int32_t>(1, int32_t{a.usBin} - static_cast<int32_t>(w)));
            a.usHi = static_cast<uint16_t>(std::min<uint32_t>(flk->ulNum / 2 - 1, a.usBin + w));
        }
        const int32_t fps = flk->alFps[0];
        // The cut-off is a share of the frame rate, 0.2 x 30 = 6 Hz by default, held just below
        // half the frame rate.
        AlFixIirLpfSetCoef(&a.tPhs, fps, std::min(AlFixMul(fps, flk->alTun[2 + j]), fps / 2 - 1), kOne);
        a.alZ[0] = a.alZ[1] = 0;
        a.lRef = PhaseRef(flk, a.lFreq);
        // With the vector at zero, the next frame has no predecessor and AlFlkEvaluation skips its
        // phase step; a vector made with the old tables would give a false one.
        a.lRe = a.lIm = a.lRePrev = a.lImPrev = a.lPower = a.lPhs = 0;
        a.ulFlags = 0;
    }
    ClearCounts(flk);
}

bool Automatic(const AlFlk* flk) { return flk->ulMode >= 3; }

}  // namespace

extern "C" {

void AlFlkRstErrCode(void) { alerr::Counters{guiAlFlkErrResult, guiAlFlkErrReason, guiAlFlkWarResult, guiAlFlkWarReason}.Reset(); }

void AlFlkSetErrCode(uint32_t level, uint32_t code) { alerr::Counters{guiAlFlkErrResult, guiAlFlkErrReason, guiAlFlkWarResult, guiAlFlkWarReason}.Set(level, code); }

// Size 0 selects 16 rows and 1 selects 32; AlFlkSetStatisticsData then reads that many from its
// input. The caller owns the memory. All dirty bits are set so that the closing AlFlkUpdate builds
// the tables.
AlFlk* AlFlkInit(AlFlk* flk, uint32_t size) {
    if (!flk) {
        AlFlkSetErrCode(0, 0x02010102);
        return nullptr;
    }
    if (size > 1) {
        AlFlkSetErrCode(0, 0x02010101);
        return nullptr;
    }
    std::memset(flk, 0, sizeof *flk);
    flk->ulNum = size == 0 ? 16 : 32;
    AlFixFftInit(&flk->tFft, static_cast<uint16_t>(flk->ulNum), flk->alFftBuf);
    flk->alFps[0] = flk->alFps[1] = 30 * kOne;
    flk->lTv = 6 * kOne;
    flk->lSmpRate = 30 * kOne;
    flk->ulCycle = 30, flk->ulThrLo = 18, flk->ulThrHi = 27;
    // By frequency in pairs: the limit on the band's minimum over its maximum, the phase filter's
    // cut-off as a share of the frame rate, and the tolerance on the phase cosine. The last word
    // is the band's half width in bins.
    const int32_t tun[ALFLK_TUN_WORDS] = {13107, 13107, 13107, 13107, 4260, 4260, 3};  // 0.2 x 4, 0.065 x 2
    std::memcpy(flk->alTun, tun, sizeof tun);
    flk->ulDirty = 0xFF;
    AlFlkUpdate(flk);
    return flk;
}

// Bind after AlFlkInit, which clears the binding. The structure is copied, but what pvData points
// to must outlive it; a null hap unbinds.
uint32_t AlFlkBindHap(AlFlk* flk, const AlFlkHap* hap) {
    if (!flk) return Fail(kFnHap, kNull);
    flk->tHap = hap ? *hap : AlFlkHap{nullptr, nullptr};
    return 0;
}

uint32_t AlFlkSetMode(AlFlk* flk, uint32_t m) {
    if (!flk) return Fail(kFnMode, kNull);
    if (m >= 6) return Fail(kFnMode, kRange);
    flk->ulMode = m;
    return Mark(flk, kDirtyMode);
}

uint32_t AlFlkSetFrmRate(AlFlk* flk, int32_t fps, int32_t word) {
    if (!flk) return Fail(kFnFrmRate, kNull);
    for (int32_t v : {fps, word})
        if (v < kOne || v > 120 * kOne) return Fail(kFnFrmRate, kRange);
    flk->alFps[0] = fps, flk->alFps[1] = word;
    return Mark(flk, kDirtyRate);
}

uint32_t AlFlkSetCurrTv(AlFlk* flk, int32_t tv) {
    if (!flk) return Fail(kFnTv, kNull);
    // An unchanged exposure must not set a dirty bit: AlFlkCfiExec calls this on each frame with
    // rows, and marking every time would clear the counts before a cycle could fill.
    if (tv == flk->lTv) return 0;
    flk->lTv = tv;
    return Mark(flk, kDirtyTv);
}

uint32_t AlFlkSetSmpRate(AlFlk* flk, int32_t rate) {
    if (!flk) return Fail(kFnSmpRate, kNull);
    if (rate < kOne || rate > 5000 * kOne) return Fail(kFnSmpRate, kRange);
    flk->lSmpRate = rate;
    return Mark(flk, kDirtyRate);
}

uint32_t AlFlkSetJdgCycl(AlFlk* flk, uint32_t cycle, uint32_t lo, uint32_t hi) {
    if (!flk) return Fail(kFnJdg, kNull);
    if (cycle < 5 || hi < lo || cycle > 0xFFFF) return Fail(kFnJdg, kRange);
    flk->ulCycle = cycle, flk->ulThrLo = lo, flk->ulThrHi = hi;
    return Mark(flk, kDirtyCycle);
}

uint32_t AlFlkSetTunData(AlFlk* flk, const int32_t* tun) {
    if (!flk) return Fail(kFnTun, kNull);
    if (!tun) return Fail(kFnTun, kRange);
    for (int k = 0; k < 4; ++k)
        if (tun[k] < 1 || tun[k] > 0xFFFF) return Fail(kFnTun, kRange);
    for (int k = 4; k < 6; ++k)
        if (tun[k] < 1 || tun[k] > 0x7FFF) return Fail(kFnTun, kRange);
    // The half width is checked against the size chosen at AlFlkInit: 1 to 7 bins for 16 rows, 1
    // to 15 for 32.
    if (tun[6] < 1 || static_cast<uint32_t>(tun[6]) >= flk->ulNum / 2) return Fail(kFnTun, kRange);
    std::memcpy(flk->alTun, tun, sizeof flk->alTun);
    return Mark(flk, kDirtyTun);
}

uint32_t AlFlkSetDbgFlkFrq(AlFlk* flk, uint32_t i, int32_t hz) {
    if (!flk) return Fail(kFnFrq, kNull);
    if (i >= 2 || hz < 1 || hz > 1000) return Fail(kFnFrq, kRange);
    // The frequency is shared, but this marks one detector; another picks the new value up at its
    // next Configure.
    g_freq[i] = hz * kOne;
    return Mark(flk, kDirtyFrq);
}

// Setters only store and mark, so this has to run between them and AlFlkMain for the tables to
// match. Sub-states 1 and 3 are those whose result is 60 Hz.
uint32_t AlFlkUpdate(AlFlk* flk) {
    if (!flk) return Fail(kFnUpdate, kNull);
    if (flk->ulDirty & (kDirtyCycle)) Thresholds(flk, flk->ulSub == 1 || flk->ulSub == 3);
    if (flk->ulDirty) Configure(flk);
    flk->ulDirty = 0;
    return 0;
}

// Cosine of a/b of a turn, worked through logarithms: 10 over 30 gives 2 pi / 3 and so about -0.5.
// A zero step means that no phase can be expected; a negative a or a b not above zero gives 1.0.
int32_t AlFlkCalcPhase(int32_t a, int32_t b) {
    if (a == 0) return kNoPhase;
    if (a < 0 || b <= 0) return kOne;
    // 2^(log2 a - log2 b + log2 2pi) = 2 pi a / b
    return AlFixCos(AlFixPow2(AlFixLog2(a) - AlFixLog2(b) + kTwoPiLog2));
}

void AlFlkDftInit(AlFlkAna* a, uint32_t n, int32_t rate) {
    if (!a) return;
    n = std::min<uint32_t>(n, ALFLK_POINTS_MAX);
    a->lAlias = rate > 0 ? a->lFreq % rate : 0;
    // Nearest bin; a real signal shows above half the band as its mirror image.
    int64_t k = rate > 0 ? (2 * int64_t{n} * a->lAlias + rate) / (2 * int64_t{rate}) : 0;
    // At 32 points and 150 Hz, 100 Hz lies nearest bin 21, which a real signal also shows at 32 -
    // 21 = 11.
    if (k > n / 2) k = n - k;
    // Bin 0 holds the mean, where flicker cannot be told from a plain change in brightness, so
    // such a frequency is left out of the evaluation.
    a->usBin = k == 0 ? ALFLK_NOBIN : static_cast<uint16_t>(k);
    a->usLo = a->usHi = ALFLK_NOBIN;
    for (uint32_t j = 0; j < n; ++j) {
        // cos and sin of -2 pi j f' / rate, the angle reduced to one turn first.
        const int64_t turn = rate > 0 ? ((int64_t{j} * a->lAlias) % rate) * kOne / rate : 0;
        const int32_t angle = AlFixMul(ALFIX_2PI, static_cast<int32_t>(turn));
        // The tables follow the exact aliased frequency, not the centre of usBin; the bin serves
        // the check on the spectrum's shape.
        a->alCos[j] = AlFixCos(angle);
        a->alSin[j] = -AlFixSin(angle);
    }
}

void AlFlkSetStatisticsData(AlFlk* flk, const uint32_t* rows) {
    const uint32_t n = flk->ulNum;
    int32_t* s = flk->alSig;
    for (uint32_t i = 0; i < n; ++i) {
        // The floor of 255 keeps the divisor of the next frame from zero and stops very dark rows
        // from giving huge ratios. A row going from 1000 to 1100 yields 6553, 0.1 in Q16, stored
        // as 1677568 after the gain of 256.
        const int32_t v = static_cast<int32_t>(std::clamp<uint32_t>(rows[i], 255, INT32_MAX));
        if (flk->ulHavePrev) {
            // (v / previous - 1) << 8, held where the shift cannot overflow.
            const int64_t ratio = (int64_t{v} << 16) / flk->alPrev[i] - kOne;
            s[i] = static_cast<int32_t>(std::clamp<int64_t>(ratio, -(1 << 23) + 1, (1 << 23) - 1) * 256);
        } else {
            s[i] = 0;
        }
        flk->alPrev[i] = v;
    }
    flk->ulHavePrev = 1;
    int32_t* t = flk->alSmooth;
    t[0] = Sat((int64_t{s[0]} + s[1]) / 2);
    // The weights of 1/4, 1/2 and 1/4 add up to one, so an even level passes unchanged. The result
    // needs its own buffer because each step reads the unsmoothed neighbours.
    for (uint32_t i = 1; i + 1 < n; ++i) t[i] = Sat(int64_t{s[i - 1]} / 4 + s[i] / 2 + s[i + 1] / 4);
    t[n - 1] = Sat((int64_t{s[n - 2]} + s[n - 1]) / 2);
}

void AlFlkFrequencyAnalysis(AlFlk* flk) {
    const uint32_t n = flk->ulNum;
    for (AlFlkAna& a : flk->atAna) {
        // Kept before the new sums overwrite it: the angle between the two vectors is the phase
        // step AlFlkEvaluation measures.
        a.lRePrev = a.lRe, a.lImPrev = a.lIm;
        int64_t re = 0, im = 0;
        for (uint32_t i = 0; i < n; ++i) re += AlFixMul(flk->alSmooth[i], a.alCos[i]), im += AlFixMul(flk->alSmooth[i], a.alSin[i]);
        a.lRe = Sat(re / n), a.lIm = Sat(im / n);
        // Squares of full-range sums pass 2^63 together: unsigned.
        const uint64_t p = (Square(a.lRe) + Square(a.lIm)) >> 16;
        // Dropping the low eight bits lets near-equal powers tie: 1000 and 1020 both become 768. A
        // tie leaves ulDominant at 0, and then neither frequency can qualify in this frame.
        a.lPower = static_cast<int32_t>(std::min<uint64_t>(p, INT32_MAX) & ~uint64_t{0xFF});
    }
    const int32_t p0 = flk->atAna[0].lPower, p1 = flk->atAna[1].lPower;
    flk->ulDominant = p0 > p1 ? 1 : p0 < p1 ? 2 : 0;
    // The spectrum, with the signal's eight bits of gain taken back for headroom.
    AlFixFft& fft = flk->tFft;
    if (fft.usNum == 0) return;
    for (uint32_t i = 0; i < n; ++i) fft.plRe[i] = flk->alSmooth[i] / 256, fft.plIm[i] = 0;
    AlFixFftExec(&fft);
}

// A frame qualifies a frequency when four tests hold: it has the larger power (1), the band's peak
// lies within one bin of the expected one (2), the band is peaked and not flat (4), and the
// filtered phase step matches (8). Since ulDominant names at most one, the two never count in the
// same frame.
void AlFlkEvaluation(AlFlk* flk) {
    const int32_t* mag = flk->tFft.plMag;
    for (uint32_t j = 0; j < 2; ++j) {
        AlFlkAna& a = flk->atAna[j];
        a.ulFlags = 0;
        if (a.usBin == ALFLK_NOBIN || !mag) continue;
        int32_t hi = INT32_MIN, lo = INT32_MAX;
        for (uint32_t b = a.usLo; b <= a.usHi; ++b) {
            if (mag[b] > hi) hi = mag[b], a.ulPeak = b;
            lo = std::min(lo, mag[b]);
        }
        a.lMagMax = hi, a.lMagMin = lo;
        // The phase step since the last frame as a cosine, filtered.
        const int64_t za = Isqrt(Square(a.lRe) + Square(a.lIm)), zb = Isqrt(Square(a.lRePrev) + Square(a.lImPrev));
        if (za > 0 && zb > 0) {
            // Products near 2^62, added and scaled by 2^16, need more than 64 bits.
            const __int128 dot = __int128{a.lRe} * a.lRePrev + __int128{a.lIm} * a.lImPrev;
            // The roots are rounded down, so the quotient can come out slightly beyond 1.0; the
            // clamp keeps it a cosine.
            const int32_t c = static_cast<int32_t>(std::clamp<__int128>(dot * kOne / (__int128{za} * zb), -kOne, kOne));
            a.lPhs = AlFixIirLpf(&a.tPhs, a.alZ, c);
        }
        if (flk->ulDominant == j + 1) a.ulFlags |= 1;
        if (a.ulPeak + 1 >= a.usBin && a.ulPeak <= a.usBin + 1u) a.ulFlags |= 2;
        // A low of 100 under a peak of 1000 gives 6553, below the default limit of 13107, and
        // passes. A band without a positive peak counts as flat.
        const int32_t ratio = hi > 0 ? static_cast<int32_t>((int64_t{std::max(lo, 0)} << 16) / hi) : kOne;
        if (ratio < flk->alTun[j]) a.ulFlags |= 4;
        if (a.lRef != kNoPhase && std::abs(int64_t{a.lPhs} - a.lRef) <= flk->alTun[4 + j]) a.ulFlags |= 8;
        if (a.ulFlags == 15) ++a.ulCount;
    }
}

// ulModeState remembers what was entered: 1 to 3 for the fixed results, 4 for automatic detection
// under way, 0 for automatic detection still waiting. A fixed mode thus reports once, on entry.
void AlFlkJudgement(AlFlk* flk) {
    switch (flk->ulMode) {
        case 0:
            if (flk->ulModeState != 1) flk->ulModeState = 1, Report(flk, ALFLK_NONE);
            return;
        case 1:
            if (flk->ulModeState != 2) flk->ulModeState = 2, Report(flk, ALFLK_50HZ);
            return;
        case 2:
            if (flk->ulModeState != 3) flk->ulModeState = 3, Report(flk, ALFLK_60HZ);
            return;
        default:
            break;
    }
    const int32_t l50 = flk->atAna[0].lPower, l60 = flk->atAna[1].lPower;
    // Start is reached only from another state, so moving between modes 3, 4 and 5 under way keeps
    // the present result.
    if (flk->ulModeState != 4) {
        if (flk->ulMode == 4) Start(flk, 0);
        else if (flk->ulMode == 5) Start(flk, 1);
        // The larger level starts it only once that frequency qualified: a damaged frame
        // under steady light has levels too, and nothing after it would undo the start.
        else if (l50 != l60 && (flk->atAna[l50 > l60 ? 0 : 1].ulFlags & 7) == 7) Start(flk, l50 > l60 ? 0 : 1);
        else if (flk->ulModeState != 0) flk->ulModeState = 0, Report(flk, ALFLK_NONE);
        return;
    }
    int event = -1;
    if (flk->lHoldCnt > 0) --flk->lHoldCnt;
    // The end of the hold goes before a cycle ending in the same call. With a cycle of 30 left
    // undisturbed since the start, call 90 ends the hold and call 91 judges 31 frames, by the new
    // thresholds.
    if (flk->ulHold && flk->lHoldCnt <= 0) {
        flk->ulHold = 0;
        event = 5;
    } else if (flk->ulFrame >= flk->ulCycle) {
        const AlFlkAna &a50 = flk->atAna[0], &a60 = flk->atAna[1];
        // A tie goes to 50 Hz if it reaches its threshold. 60 Hz wins by reaching its own when it
        // leads or when 50 Hz falls short. With thresholds of 18 and 27, counts of 10 and 19
        // decide nothing, and the cycle starts again.
        if (a50.ulCount < a60.ulCount || a50.ulCount < a50.ulThr) {
            if (a60.ulCount >= a60.ulThr) event = 1;
        } else {
            event = 0;
        }
        ClearCounts(flk);
    }
    if (event < 0) {
        const int32_t s = flk->tHap.pfnStatus ? flk->tHap.pfnStatus(flk->tHap.pvData, flk->ulResult) : 0;
        event = s == 1 ? 3 : s == 2 ? 4 : 2;
    }
    // Sub-states 0 and 2 stand for 50 Hz, 1 and 3 for 60 Hz. Status 1 takes 0 to 2, status 2 takes
    // 1 to 3, and any other status leads out of 2 and 3 again.
    uint32_t& sub = flk->ulSub;
    switch (event) {
        case 0:
            if (sub == 1) sub = 0, Report(flk, ALFLK_50HZ);
            else if (sub == 3) sub = 2, Report(flk, ALFLK_50HZ);
            break;
        case 1:
            if (sub == 0) sub = 1, Report(flk, ALFLK_60HZ);
            else if (sub == 2) sub = 3, Report(flk, ALFLK_60HZ);
            break;
        case 2:
            if (sub == 2) {
                if (l50 < l60) sub = 0, Report(flk, ALFLK_50HZ);
                else StartHold(flk), sub = 1, Report(flk, ALFLK_60HZ);
            } else if (sub == 3) {
                if (l60 < l50) sub = 1, Report(flk, ALFLK_60HZ);
                else StartHold(flk), sub = 0, Report(flk, ALFLK_50HZ);
            }
            break;
        case 3:
            if (sub == 0) sub = 2;
            break;
        case 4:
            if (sub == 1) sub = 3;
            break;
        default:  // 5: the hold ended
            Thresholds(flk, sub == 1 || sub == 3);
            break;
    }
}

uint32_t AlFlkMain(AlFlk* flk, const uint32_t* rows) {
    if (!flk) {
        AlFlkSetErrCode(0, 0x02010301);
        return 1;
    }
    if (!rows) {
        Report(flk, ALFLK_NONE);
        AlFlkSetErrCode(1, 0x02010302);
        return 0;
    }
    // Judgement runs even when the analysis is skipped, because the fixed modes take their results
    // there. The three steps must keep this order: each reads what the one before stored.
    if (Automatic(flk) && (flk->atAna[0].usBin != ALFLK_NOBIN || flk->atAna[1].usBin != ALFLK_NOBIN)) {
        AlFlkSetStatisticsData(flk, rows);
        AlFlkFrequencyAnalysis(flk);
        AlFlkEvaluation(flk);
        ++flk->ulFrame;
    }
    AlFlkJudgement(flk);
    return 0;
}

uint32_t AlFlkGetInfo(const AlFlk* flk) { return flk ? flk->ulResult : uint32_t{ALFLK_NONE}; }

}  // extern "C"
