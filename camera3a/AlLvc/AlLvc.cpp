// Output level control: histogram, range search, the range's low-pass and the tone
// curve, over the one active state that AlLvcInit lays into the caller's block.
#include <camera3a/AlLvc.h>
#include <string.h>

#include <algorithm>
#include <cstddef>

#include "../AlFix/AlFixLowPass.h"

namespace {

// Range ends are Q16, but alLimit counts in histogram bins while alDetect, alCurrent and alLast
// count in input levels. alThreshold is compared with plain sample counts. alDetect is the range
// as found, alCurrent the range after the low-pass, alLast the clipped one behind the present
// tone.
struct LvcState {
    uint16_t usInBits;
    uint16_t usHistBits;
    int32_t lInMax;        // 2^inBits - 1
    int32_t lHistMax;      // 2^histBits - 1
    int32_t alLimit[2];    // low end at most [0], high end at least [1]
    int32_t alClip[2];     // black, white
    int32_t alThreshold[2];
    int32_t alSpeed[2];    // fs, fc
    int32_t alDetect[2];
    int32_t alCurrent[2];
    int32_t alLast[2];
    uint32_t ulLastValid;
    uint32_t ulFilterMode;  // 1: no filtering
    uint32_t ulFilterPrimed;
    AlFixIir tIir;
    int32_t alZ[2][2];
};
static_assert(sizeof(LvcState) <= ALLVC_WORK_BYTES, "the level state fits its 120 bytes");

// Points into the block given to AlLvcInit, so that block must outlive the later calls that use
// the state.
LvcState* g_state = nullptr;

constexpr int32_t kOne = ALFIX_ONE;
constexpr int32_t kDefaultFs = 30 * kOne;
constexpr int32_t kDefaultFc = kOne / 2;

// Range ends go through the low-pass in 1/1024 bins so that a 12-bit range stays
// inside 32 bits.
constexpr int kFilterShift = 6;

void DesignFilter(LvcState* s) { AlFixLowPassDesign(&s->tIir, s->alSpeed[0], s->alSpeed[1]); }

// The setters of a pair of words.
uint32_t SetPair(int32_t (LvcState::*pair)[2], int32_t first, int32_t second) {
    if (g_state == nullptr) return 1;
    (g_state->*pair)[0] = first;
    (g_state->*pair)[1] = second;
    return 0;
}

}  // namespace

extern "C" {

uint32_t AlLvcGetWorkMemorySize(void) { return ALLVC_WORK_BYTES; }

void* AlLvcInit(void* block, uint32_t size) {
    if (block == nullptr || size < ALLVC_WORK_BYTES) return nullptr;
    memset(block, 0, ALLVC_WORK_BYTES);
    auto* s = static_cast<LvcState*>(block);
    // AlLvcSetImgPrm works through g_state, so this has to come first; the limit and ranges below
    // then need the maxima it sets.
    g_state = s;
    AlLvcSetImgPrm(8, 8);
    s->alLimit[0] = s->lHistMax * kOne;  // no cap on the low end
    s->alLimit[1] = 0;
    s->alClip[0] = s->alClip[1] = kOne;
    s->alSpeed[0] = kDefaultFs;
    s->alSpeed[1] = kDefaultFc;
    DesignFilter(s);
    s->alDetect[0] = s->alCurrent[0] = 0;
    s->alDetect[1] = s->alCurrent[1] = s->lInMax * kOne;
    return block;
}

uint32_t AlLvcSetImgPrm(uint32_t inBits, uint32_t histBits) {
    LvcState* s = g_state;
    // histBits may not exceed inBits, since AlLvcCalcRange shifts by the difference. A refused
    // call changes nothing; an accepted one leaves the limits and ranges as they were.
    if (s == nullptr || histBits == 0 || histBits > ALLVC_HIST_BITS_MAX || inBits < histBits ||
        inBits > ALLVC_IN_BITS_MAX)
        return 1;
    s->usInBits = static_cast<uint16_t>(inBits);
    s->usHistBits = static_cast<uint16_t>(histBits);
    s->lInMax = (1 << inBits) - 1;
    s->lHistMax = (1 << histBits) - 1;
    return 0;
}

uint32_t AlLvcSetLimitPrm(int32_t low, int32_t high) { return SetPair(&LvcState::alLimit, low, high); }

uint32_t AlLvcSetClipRatePrm(int32_t black, int32_t white) {
    if (black < 0 || white < 0) return 1;
    return SetPair(&LvcState::alClip, black, white);
}

uint32_t AlLvcSetThresholdPrm(int32_t t1, int32_t t2) { return SetPair(&LvcState::alThreshold, t1, t2); }

uint32_t AlLvcSetXyLpfSpeed(int32_t fs, int32_t fc) {
    LvcState* s = g_state;
    // The bilinear design needs 0 < fc < fs / 2.
    if (s == nullptr || fs <= 0 || fc <= 0 || fc >= fs / 2) return 1;
    // Setting the same speed again, as a caller may do every frame, must not restart the filter,
    // or it would never smooth anything.
    if (s->alSpeed[0] == fs && s->alSpeed[1] == fc) return 0;
    s->alSpeed[0] = fs;
    s->alSpeed[1] = fc;
    DesignFilter(s);
    // Delay words built up with the old coefficients do not fit the new ones, so the next run
    // settles on its input again.
    s->ulFilterPrimed = 0;
    return 0;
}

uint32_t AlLvcSetSpeedPrm(int32_t fs, int32_t fc) { return AlLvcSetXyLpfSpeed(fs, fc); }

uint32_t AlLvcSetXyLpfMode(uint32_t mode) {
    if (g_state == nullptr) return 1;
    g_state->ulFilterMode = mode;
    return 0;
}

uint32_t AlLvcSetPreviewMode(uint32_t mode) { return AlLvcSetXyLpfMode(mode); }

void AlLvcInitXyLpf(const int32_t* in2) {
    LvcState* s = g_state;
    if (s == nullptr || in2 == nullptr) return;
    for (int e = 0; e < 2; ++e) AlFixLowPassRest(&s->tIir, s->alZ[e], in2[e], kFilterShift);
    s->ulFilterPrimed = 1;
}

void AlLvcExecXyLpf(const int32_t* in2, int32_t* out2) {
    LvcState* s = g_state;
    if (s == nullptr || in2 == nullptr || out2 == nullptr) return;
    // A filter starts settled on its first input rather than ramping up from 0.
    if (s->ulFilterMode == 1 || !s->ulFilterPrimed) AlLvcInitXyLpf(in2);
    // In mode 1 the input passes straight through, yet the filter was settled on it above, so a
    // later change to filtering goes on from the last raw range.
    for (int e = 0; e < 2; ++e)
        out2[e] = s->ulFilterMode == 1 ? in2[e] : AlFixLowPassStep(&s->tIir, s->alZ[e], in2[e], kFilterShift);
}

void AlLvcInitTone(uint16_t value, uint16_t* tone) {
    if (tone != nullptr)
        for (int i = 0; i < ALLVC_TONE_NUM; ++i) tone[i] = value;
    // The table no longer matches alLast, so the next AlLvcMakeToneB2Y has to write it even for an
    // unchanged range.
    if (g_state != nullptr) g_state->ulLastValid = 0;
}

uint32_t AlLvcMakeHist(uint32_t* hist, const uint16_t* samples, uint32_t scale, uint32_t count) {
    LvcState* s = g_state;
    if (s == nullptr || hist == nullptr || (samples == nullptr && count != 0)) return 1;
    const uint32_t bins = static_cast<uint32_t>(s->lHistMax) + 1;
    // With 8 histogram bits against 10-bit samples the shift is 2: sample 800 becomes 200, and a
    // scale of 4 puts it in bin 50.
    const uint32_t shift = ALLVC_HIST_BITS_MAX - s->usHistBits;
    if (scale == 0) scale = 1;
    memset(hist, 0, bins * sizeof *hist);
    // Samples wider than 10 bits would land past the last bin: they count in it.
    for (uint32_t i = 0; i < count; ++i) hist[std::min<uint32_t>((samples[i] >> shift) / scale, bins - 1)]++;
    return 0;
}

uint32_t AlLvcCalcRange(const uint32_t* hist) {
    LvcState* s = g_state;
    if (s == nullptr || hist == nullptr) return 1;
    const int32_t top = s->lHistMax;
    const int64_t thr = s->alThreshold[0];
    // The search starts at bin 1, so bin 0 never sets the low end. With 8-bit bins, 10-bit input,
    // wide limits and a threshold of 5, if just bins 16 to 200 hold more than 5, the shift by 2
    // makes the range 64.0 to 800.0.
    int32_t b = 1;
    while (b <= top && static_cast<int64_t>(hist[b]) <= thr) ++b;
    // If no bin passes, the low end comes from the top bin while the high end runs down to 0 or
    // its limit; AlLvcMakeToneB2Y copes with such an inverted range.
    if (b > top) b = top;
    int32_t low = std::min(s->alLimit[0], b * kOne);
    b = top;
    while (b > 0 && static_cast<int64_t>(hist[b]) <= thr && b * kOne > s->alLimit[1]) --b;
    int32_t high = std::max(s->alLimit[1], b * kOne);
    const int shift = s->usInBits - s->usHistBits;
    const int64_t cap = static_cast<int64_t>(s->lInMax) * kOne;
    // Limits from the tuning may lie outside the input range: keep the ends inside it.
    s->alDetect[0] = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(low) << shift, 0, cap));
    s->alDetect[1] = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(high) << shift, 0, cap));
    return 0;
}

uint32_t AlLvcMakeToneB2Y(uint16_t* tone, const int32_t* range) {
    LvcState* s = g_state;
    if (s == nullptr || tone == nullptr || range == nullptr) return 0;
    // Each call advances the filter by one step, even when the tone then stays as it is.
    AlLvcExecXyLpf(range, s->alCurrent);
    const int32_t max = s->lInMax * kOne;
    // A clip rate scales the distance of an end from the edge of the input range: 1.0 keeps the
    // end, 0 moves it to the edge. With 8-bit input, a range of 20 to 215 and both rates 0.5, the
    // ends become 10 and 235.
    int32_t low = AlFixMul(s->alCurrent[0], s->alClip[0]);
    int32_t high = max - AlFixMul(max - s->alCurrent[1], s->alClip[1]);
    low = std::clamp(low, 0, max);
    high = std::clamp(high, low, max);  // an inverted range would divide by <= 0
    if (s->ulLastValid && s->alLast[0] == low && s->alLast[1] == high) return 0;
    s->alLast[0] = low;
    s->alLast[1] = high;
    s->ulLastValid = 1;

    // The added one keeps the divisor positive when both ends meet. With 8-bit input, 63 to 190
    // gives 256 / 128 = 2.0.
    const int64_t slope = AlFixDiv(max + kOne, high - low + kOne);
    const int top = std::min(s->lInMax, ALLVC_TONE_NUM - 1);
    int start = 0;
    if (low >= kOne) {
        start = low >> 16;
        for (int i = 0; i <= start && i <= top; ++i) tone[i] = 0;
    } else {
        tone[0] = 1024;
    }
    // An entry is the gain for level i, 1024 being 1.0, not the output level. For the range 63 to
    // 190, entry 190 is 2.0 * 127 / 190, stored as 1368, which takes 190 to about 254. Beginning
    // after start also keeps the divisor i above 0.
    for (int i = start + 1; i <= top; ++i) {
        int64_t gain = (slope * (i - start) / i) >> 6;
        tone[i] = static_cast<uint16_t>(std::min<int64_t>(gain, 0xFFFF));
    }
    for (int i = top + 1; i < ALLVC_TONE_NUM; ++i) tone[i] = tone[top];
    return 1;
}

void AlLvcGetDetectRange(int32_t* out2) {
    if (out2 == nullptr) return;
    // Without a state both words are -1.0, which a detected range cannot be, as its ends are
    // clamped to 0 and up.
    out2[0] = g_state != nullptr ? g_state->alDetect[0] : -kOne;
    out2[1] = g_state != nullptr ? g_state->alDetect[1] : -kOne;
}

void AlLvcGetCurrentRange(int32_t* out2) {
    if (out2 == nullptr) return;
    out2[0] = g_state != nullptr ? g_state->alCurrent[0] : -kOne;
    out2[1] = g_state != nullptr ? g_state->alCurrent[1] : -kOne;
}

}  // extern "C"
