// One frame of mixed excitation per call: periods of a pulse train (voiced) or noise
// (unvoiced) are generated until the frame is full; the last period may reach past the
// frame and is kept as the overhang that starts the next frame. Pitch and band filters
// move from the previous frame's values to the current ones inside the frame.
#include "excitation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "fixed_point.h"
#include "hts_engine.h"
#include "speech/nven.h"
#include "speech/tts_state.h"
#include "vocoder.h"

extern "C" {
int32_t sigsave_16K[MELP_SIGSAVE_16K];
int32_t sigsave_22K[MELP_SIGSAVE_22K];
}

namespace {

constexpr int kMaxPeriod = 367;
constexpr int kPulseHistory = 32;
constexpr int kMixHistory = 64;

struct Rate {
    int n;                          // frame length
    int min_period, max_period;
    int unvoiced_length;
    int top_band;
    int noise;                      // uniform noise amplitude
    int initial_band;               // the all-zero row
    const int16_t (*lp)[MELP_TAPS];
    const int16_t (*hp)[MELP_TAPS];
    const int32_t* pulse_sum;
    const int32_t (*lp10)[32];
    const int32_t (*lp22)[32];
    const int32_t (*shape)[2];
    const int16_t* weight;
    int32_t* sigsave;
    int sigsave_size;
};

const Rate kRate16K = {80, 35, 270, 35, 15, MELP_NOISE_16K, 16, lp_cof_16K, hp_cof_16K, pulse_sum_16K, lp_10_16K,
                       lp_22_16K, pulse_shape_16K, band_weight_16K, sigsave_16K, MELP_SIGSAVE_16K};
const Rate kRate22K = {110, 55, 367, 55, 21, MELP_NOISE_22K, 22, lp_cof_22K, hp_cof_22K, pulse_sum_22K, lp_10_22K,
                       lp_22_22K, pulse_shape_22K, band_weight_22K, sigsave_22K, MELP_SIGSAVE_22K};

const Rate& CurrentRate() { return nVen_GetTTS_DBSmplRate() == TTS_RATE_22K ? kRate22K : kRate16K; }

MelpFrame s_prev;           // previous frame's record
int s_overhang;             // samples beyond the frame written by its last period
int s_prevBand16K = 16;
int s_prevBand22K = 22;
int32_t s_pulse[kPulseHistory + kMaxPeriod];
int16_t s_noise[kPulseHistory + kMaxPeriod];
int32_t s_mix[kMixHistory + kMaxPeriod];

// Keeps the last `keep` samples of a buffer whose period of u samples follows its history.
template <typename T>
void KeepHistory(T* buffer, int keep, int u) {
    std::memmove(buffer, buffer + u, sizeof(T) * keep);
}

// Sums of the filters stay within 32 bits at every period and band the engine makes;
// should a model push them further they saturate rather than wrap.
int32_t Sat32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }
int32_t Q16Sum(int64_t sum) { return Sat32(sum >> 16); }

#if defined(__x86_64__) && defined(__GNUC__)
// Eight draws a turn. Lane l holds the seed l + 1 steps on, and each turn moves every lane
// eight steps at once by the step's eighth power, which modulo 2^32 is the same seed the
// single steps reach. For 0 <= x < 2^30 - 1, x / 32,767 (that is 2^15 - 1) is
// (x + (x >> 15) + 1) >> 15 exactly, and 2 a r stays below that for a below 2^14.
[[gnu::target("avx2")]] void Draws(int16_t* buf, int a, int n, uint32_t& seed) {
    alignas(32) uint32_t lanes[8];
    uint32_t mul = 1, add = 0;
    for (int l = 0; l < 8; ++l) {
        mul *= 214013u, add = add * 214013u + 2531011u;
        lanes[l] = mul * seed + add;
    }
    const __m256i step_mul = _mm256_set1_epi32(static_cast<int32_t>(mul)), step_add = _mm256_set1_epi32(static_cast<int32_t>(add));
    const __m256i twice = _mm256_set1_epi32(2 * a), amplitude = _mm256_set1_epi32(a), one = _mm256_set1_epi32(1);
    const __m256i bits = _mm256_set1_epi32(0x7FFF);
    __m256i s = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes)), last = s;
    for (int i = 0; i < n; i += 8) {
        const __m256i x = _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(s, 16), bits), twice);
        const __m256i q = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(x, _mm256_srli_epi32(x, 15)), one), 15);
        // Within -a .. a, so the packing to 16 bits does not saturate.
        const __m256i d = _mm256_sub_epi32(q, amplitude);
        const __m256i v = _mm256_permute4x64_epi64(_mm256_packs_epi32(d, d), 0x08);
        if (i + 8 <= n) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(buf + i), _mm256_castsi256_si128(v));
        } else {
            alignas(16) int16_t tail[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(tail), _mm256_castsi256_si128(v));
            std::memcpy(buf + i, tail, sizeof(int16_t) * (n - i));
        }
        last = s;
        s = _mm256_add_epi32(_mm256_mullo_epi32(s, step_mul), step_add);
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), last);
    seed = lanes[(n - 1) % 8];
}
#endif

// rand_num1's draws through the vector lanes where they serve: false, with nothing drawn,
// where they do not.
bool VectorDraws(int16_t* buf, int a, int n, uint32_t& seed) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (!VectorPathsUsable() || n <= 0 || a < 0 || a >= (1 << 14)) return false;
    Draws(buf, a, n, seed);
    return true;
#else
    (void)buf, (void)a, (void)n, (void)seed;
    return false;
#endif
}

}  // namespace

extern "C" {

void v_zap_i(int32_t* p, int n) { std::memset(p, 0, sizeof(int32_t) * (n > 0 ? n : 0)); }
void v_zap_short(int16_t* p, int n) { std::memset(p, 0, sizeof(int16_t) * (n > 0 ? n : 0)); }

int32_t* melp_sigsave(void) { return CurrentRate().sigsave; }
int melp_overhang(void) { return s_overhang; }

void melp_syn_init(void) {
    const Rate& r = CurrentRate();
    s_prev = MelpFrame{};
    s_overhang = 0;
    fisttime_0 = 0;
    v_zap_i(s_pulse, kPulseHistory + kMaxPeriod);
    v_zap_short(s_noise, kPulseHistory + kMaxPeriod);
    v_zap_i(s_mix, kMixHistory + kMaxPeriod);
    v_zap_i(r.sigsave, r.sigsave_size);
    (&r == &kRate22K ? s_prevBand22K : s_prevBand16K) = r.initial_band;
}

void rand_num1(int16_t* buf, int a, int n) {
    uint32_t seed = static_cast<uint32_t>(Global_seed);
    if (VectorDraws(buf, a, n, seed)) {
        Global_seed = static_cast<int32_t>(seed);
        return;
    }
    for (int i = 0; i < n; ++i) {
        int32_t r = RandomStep(seed);
        buf[i] = static_cast<int16_t>((2 * a * r) / 32767 - a);
    }
    Global_seed = static_cast<int32_t>(seed);
}

void interp_array(const int16_t* prev, const int16_t* cur, int16_t* out, int w) {
    for (int k = 0; k < MELP_TAPS; ++k) out[k] = static_cast<int16_t>(prev[k] + ((w * (cur[k] - prev[k])) >> 8));
}

int32_t interp_array_comb(const int16_t* lp_prev, const int16_t* lp_cur, const int16_t* hp_prev,
                          const int16_t* hp_cur, int16_t* lp_out, int16_t* hp_out, int w) {
    interp_array(lp_prev, lp_cur, lp_out, w);
    interp_array(hp_prev, hp_cur, hp_out, w);
    int32_t sum = 0;
    for (int k = 0; k < MELP_TAPS; ++k) sum += lp_out[k];
    return sum;
}

}  // extern "C"

namespace {

constexpr int kMaxFastOrder = 64;
constexpr int kSplitSamples = kMixHistory + kMaxPeriod + 48;  // a period, its history and zeros

#if defined(__x86_64__) && defined(__GNUC__)
// pairs[i] holds x[i] in its low half and x[i + 1] in its high half, sixteen at a time; x
// is read up to count + 16.
[[gnu::target("avx2")]] void Pairs(const int16_t* x, int count, int32_t* pairs) {
    for (int i = 0; i < count; i += 16) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i + 1));
        const __m256i low = _mm256_unpacklo_epi16(a, b), high = _mm256_unpackhi_epi16(a, b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pairs + i), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pairs + i + 8), _mm256_permute2x128_si256(low, high, 0x31));
    }
}

// The samples split as SplitFilter splits them, eight at a time while eight remain:
// how many were split, or -1 when one lies beyond the limit.
[[gnu::target("avx2")]] int SplitEights(const int32_t* x, int count, int32_t limit, int16_t* hi, int16_t* lo) {
    const __m256i above = _mm256_set1_epi32(limit), below = _mm256_set1_epi32(-limit);
    const __m256i round = _mm256_set1_epi32(32768);
    __m256i outside = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i));
        outside = _mm256_or_si256(outside, _mm256_or_si256(_mm256_cmpgt_epi32(v, above), _mm256_cmpgt_epi32(below, v)));
        const __m256i high = _mm256_srai_epi32(_mm256_add_epi32(v, round), 16);
        const __m256i low = _mm256_sub_epi32(v, _mm256_slli_epi32(high, 16));
        // [high 0-3, low 0-3 | high 4-7, low 4-7], then the highs before the lows
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(high, low), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(hi + i), _mm256_castsi256_si128(packed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lo + i), _mm256_extracti128_si256(packed, 1));
    }
    return _mm256_testz_si256(outside, outside) ? i : -1;
}

// kBlocks blocks of eight outputs from y[0] on, count of them wanted. Lane l of a load
// holds the samples i and i + 1 that output l takes with taps k and k + 1 (i = l + k), so
// one multiply-add gives each of the eight outputs two of its products; each tap pair's
// broadcast serves every block.
template <int kBlocks>
[[gnu::target("avx2"), gnu::always_inline]] inline void PairBlocks(const int32_t* hi_pairs, const int32_t* lo_pairs,
                                                                    const int32_t* tap_pairs, int pairs, int32_t* y,
                                                                    int count) {
    const __m256i ones = _mm256_set1_epi16(1);
    __m256i whole[kBlocks], part[kBlocks];
    for (int block = 0; block < kBlocks; ++block) whole[block] = part[block] = _mm256_setzero_si256();
    for (int p = 0; p < pairs; ++p) {
        const __m256i t = _mm256_set1_epi32(tap_pairs[p]);
#pragma GCC unroll 2
        for (int block = 0; block < kBlocks; ++block) {
            const int at = 8 * block + 2 * p;
            const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hi_pairs + at));
            const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo_pairs + at));
            whole[block] = _mm256_add_epi32(whole[block], _mm256_madd_epi16(t, h));
            part[block] = _mm256_add_epi32(part[block], _mm256_madd_epi16(_mm256_mulhi_epi16(t, l), ones));
        }
    }
    alignas(32) int32_t sum[8 * kBlocks];
    for (int block = 0; block < kBlocks; ++block)
        _mm256_store_si256(reinterpret_cast<__m256i*>(sum + 8 * block), _mm256_add_epi32(whole[block], part[block]));
    std::memcpy(y, sum, sizeof(int32_t) * std::min(8 * kBlocks, count));
}

// Eight outputs at a time, two blocks a turn while two remain. hi and lo are readable, in
// zeros past the samples, up to 8 blocks + 2 pairs + 16.
[[gnu::target("avx2")]] void PairFilter(const int16_t* hi, const int16_t* lo, const int32_t* tap_pairs, int pairs,
                                        int32_t* y, int n) {
    alignas(32) int32_t hi_pairs[kSplitSamples], lo_pairs[kSplitSamples];
    const int blocks = (n + 7) / 8;
    const int count = 8 * blocks + 2 * (pairs - 1);
    Pairs(hi, count, hi_pairs);
    Pairs(lo, count, lo_pairs);
    int b = 0;
    for (; b + 2 <= blocks; b += 2) PairBlocks<2>(hi_pairs + 8 * b, lo_pairs + 8 * b, tap_pairs, pairs, y + 8 * b, n - 8 * b);
    if (b < blocks) PairBlocks<1>(hi_pairs + 8 * b, lo_pairs + 8 * b, tap_pairs, pairs, y + 8 * b, n - 8 * b);
}
#endif

// Taps 2p and 2p + 1 of the reversed taps in the low and high halves of entry p, as the
// pair multiply-adds take them; reversed is read up to 2 x pairs.
void TapPairs(const int16_t* reversed, int pairs, int32_t* tap_pairs) {
    for (int p = 0; p < pairs; ++p)
        tap_pairs[p] = static_cast<int32_t>(static_cast<uint16_t>(reversed[2 * p]) |
                                            static_cast<uint32_t>(static_cast<uint16_t>(reversed[2 * p + 1])) << 16);
}

// What the split filter forms from its taps alone: whether their sums fit, and the taps
// reversed and paired. The dispersion's taps are fixed, so theirs are formed once.
struct SplitTaps {
    bool fits;
    alignas(16) int16_t reversed[kMaxFastOrder + 8];
    int32_t pairs[(kMaxFastOrder + 2) / 2];
};

void PrepareSplitTaps(const int16_t* taps, int order, SplitTaps* out) {
    int64_t weight = 0;
    for (int k = 0; k <= order; ++k) weight += std::abs(static_cast<int32_t>(taps[k]));
    // Samples of at most 2^30 give hi of at most 2^14; the sums then stay within 32 bits.
    out->fits = weight * (1 << 14) + (order + 1) * (1 << 15) < INT32_MAX;
    std::memset(out->reversed, 0, sizeof(out->reversed));
    for (int k = 0; k <= order; ++k) out->reversed[k] = taps[order - k];
    TapPairs(out->reversed, (order + 2) / 2, out->pairs);
}

const SplitTaps& DispersionTaps() {
    static const SplitTaps taps = [] {
        SplitTaps t;
        PrepareSplitTaps(disp_cof, MELP_DISP_TAPS - 1, &t);
        return t;
    }();
    return taps;
}

// The sample x split as hi x 65,536 + lo, with lo in -32,768 .. 32,767: then the Q16
// product of a tap and x is tap x hi + (tap x lo) >> 16 exactly, two 16 x 16-bit
// products that the compiler can form several at a time.
bool SplitFilter(const int32_t* x, const int16_t* taps, int32_t* y, int order, int n) {
    SplitTaps own;
    const bool dispersion = taps == disp_cof && order == MELP_DISP_TAPS - 1;
    if (!dispersion) PrepareSplitTaps(taps, order, &own);
    const SplitTaps& prepared = dispersion ? DispersionTaps() : own;
    if (!prepared.fits) return false;
    constexpr int32_t kLimit = 1 << 30;
    // Taps and samples padded with zeros to whole blocks of eight.
    constexpr int kBlock = 8;
    const int width = (order + kBlock) / kBlock * kBlock;
    const int16_t* const reversed = prepared.reversed;
    int16_t hi[kSplitSamples], lo[kSplitSamples];
    int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (VectorPathsUsable()) i = SplitEights(x - order, n + order, kLimit, hi, lo);
    if (i < 0) return false;
#endif
    for (; i < n + order; ++i) {
        const int32_t v = x[i - order];
        if (v > kLimit || v < -kLimit) return false;
        hi[i] = static_cast<int16_t>((v + 32768) >> 16);
        lo[i] = static_cast<int16_t>(v - hi[i] * 65536);
    }
    for (int i = n + order; i < n + order + 3 * kBlock + 1; ++i) hi[i] = lo[i] = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (VectorPathsUsable()) {
        PairFilter(hi, lo, prepared.pairs, (order + 2) / 2, y, n);
        return true;
    }
#endif
    for (int j = 0; j < n; ++j) {
#ifdef __SSE2__
        __m128i whole = _mm_setzero_si128(), part = _mm_setzero_si128();
        const __m128i ones = _mm_set1_epi16(1);
        for (int k = 0; k < width; k += kBlock) {
            const __m128i t = _mm_load_si128(reinterpret_cast<const __m128i*>(reversed + k));
            const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi + j + k));
            const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo + j + k));
            whole = _mm_add_epi32(whole, _mm_madd_epi16(t, h));
            part = _mm_add_epi32(part, _mm_madd_epi16(_mm_mulhi_epi16(t, l), ones));
        }
        __m128i sum = _mm_add_epi32(whole, part);
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
        y[j] = _mm_cvtsi128_si32(sum);
#else
        int32_t sum = 0;
        for (int k = 0; k < width; ++k) sum += reversed[k] * hi[j + k] + ((reversed[k] * lo[j + k]) >> 16);
        y[j] = sum;
#endif
    }
    return true;
}

// The noise filters' taps in reverse order, so that a sum runs forward over the noise.
void Reversed(const int16_t* taps, int16_t* out) {
    for (int k = 0; k < MELP_TAPS; ++k) out[k] = taps[MELP_TAPS - 1 - k];
}

// The sum of the 33 products of noise samples and reversed taps, eight at a time and
// the last one alone.
int32_t NoiseSum(const int16_t* noise, const int16_t* reversed) {
#ifdef __SSE2__
    __m128i sum = _mm_setzero_si128();
    for (int k = 0; k + 8 <= MELP_TAPS; k += 8)
        sum = _mm_add_epi32(sum, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(reversed + k)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(noise + k))));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    return _mm_cvtsi128_si32(sum) + noise[MELP_TAPS - 1] * reversed[MELP_TAPS - 1];
#else
    int32_t sum = 0;
    for (int k = 0; k < MELP_TAPS; ++k) sum += noise[k] * reversed[k];
    return sum;
#endif
}

#if defined(__x86_64__) && defined(__GNUC__)
constexpr int kNoisePairs = (MELP_TAPS + 1) / 2;  // the last pair's second tap is zero
constexpr int kNoiseBlocks = (kMaxPeriod + 7) / 8;
constexpr int kNoisePairCount = (8 * kNoiseBlocks + 2 * (kNoisePairs - 1) + 15) / 16 * 16;

// NoiseSum for outputs 0 to n - 1 (n at most kMaxPeriod), eight at a time as PairFilter
// forms its whole parts: one multiply-add gives each of eight outputs two of its products.
// The products are the same and their 32-bit sum does not depend on the order.
[[gnu::target("avx2")]] void NoiseSums(const int16_t* first, const int16_t* taps, int32_t* sums, int n) {
    // The noise and its history, with zeros past them as far as the pairs are read.
    alignas(32) int16_t noise[kNoisePairCount + 32] = {};
    alignas(32) int32_t noise_pairs[kNoisePairCount];
    // The taps reversed and paired as TapPairs pairs them, straight from the taps.
    int32_t tap_pairs[kNoisePairs];
    for (int p = 0; p < kNoisePairs; ++p) {
        const int16_t high = 2 * p + 1 < MELP_TAPS ? taps[MELP_TAPS - 2 - 2 * p] : 0;
        tap_pairs[p] = static_cast<int32_t>(static_cast<uint16_t>(taps[MELP_TAPS - 1 - 2 * p]) |
                                            static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16);
    }
    std::memcpy(noise, first, sizeof(int16_t) * (n + MELP_TAPS - 1));
    const int blocks = (n + 7) / 8;
    Pairs(noise, 8 * blocks + 2 * (kNoisePairs - 1), noise_pairs);
    for (int b = 0; b < blocks; ++b) {
        __m256i sum = _mm256_setzero_si256();
#pragma GCC unroll 17
        for (int p = 0; p < kNoisePairs; ++p)
            sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_set1_epi32(tap_pairs[p]),
                                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(noise_pairs + 8 * b + 2 * p))));
        _mm256_store_si256(reinterpret_cast<__m256i*>(sums + 8 * b), sum);
    }
}

// y[i] + sums[i] for i below n, saturated to 32 bits, eight at a time: where the wrapped
// sum's sign differs from both addends' the add overflowed, toward the first addend's sign.
[[gnu::target("avx2")]] void AddSaturated(int32_t* y, const int32_t* sums, int n) {
    const __m256i top = _mm256_set1_epi32(INT32_MAX);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + i));
        const __m256i wrapped = _mm256_add_epi32(a, b);
        const __m256i over = _mm256_and_si256(_mm256_xor_si256(a, wrapped), _mm256_xor_si256(b, wrapped));
        const __m256i edge = _mm256_xor_si256(_mm256_srai_epi32(a, 31), top);
        const __m256 pick = _mm256_blendv_ps(_mm256_castsi256_ps(wrapped), _mm256_castsi256_ps(edge), _mm256_castsi256_ps(over));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + i), _mm256_castps_si256(pick));
    }
    for (; i < n; ++i) y[i] = Sat32(static_cast<int64_t>(y[i]) + sums[i]);
}
#endif

// The noise filter's sums for outputs 0 to n - 1 into sums, which holds n rounded up to
// eight; false, with nothing formed, where the vector lanes do not serve.
bool VectorNoiseSums(const int16_t* first, const int16_t* taps, int32_t* sums, int n) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (!VectorPathsUsable() || n > kMaxPeriod) return false;
    NoiseSums(first, taps, sums, n);
    return true;
#else
    (void)first, (void)taps, (void)sums, (void)n;
    return false;
#endif
}

}  // namespace

extern "C" {

void WIN32_zerflt(const int32_t* x, const int16_t* taps, int32_t* y, int order, int n) {
    if (order <= kMaxFastOrder && n + order <= kMixHistory + kMaxPeriod && SplitFilter(x, taps, y, order, n)) return;
    for (int j = 0; j < n; ++j) {
        int64_t sum = 0;
        for (int k = 0; k <= order; ++k) sum += (static_cast<int64_t>(taps[k]) * x[j - k]) >> 16;
        y[j] = Sat32(sum);
    }
}

void WIN32_zerflt_add(const int16_t* noise, const int16_t* taps, int32_t* y, int n) {
    const int16_t* first = noise - (MELP_TAPS - 1);
    // Each sum is at most 33 x 866 x 32,768: within 32 bits.
    alignas(32) int32_t sums[kMaxPeriod + 8];
    if (n > 0 && VectorNoiseSums(first, taps, sums, n)) {
#if defined(__x86_64__) && defined(__GNUC__)
        AddSaturated(y, sums, n);  // the sums came from the vector lanes, so they are usable
#endif
        return;
    }
    int16_t reversed[MELP_TAPS];
    Reversed(taps, reversed);
    for (int i = 0; i < n; ++i) y[i] = Sat32(static_cast<int64_t>(y[i]) + NoiseSum(first + i, reversed));
}

void WIN32_zerflt2(const int16_t* noise, const int16_t* taps, int32_t* y, int, int n) {
    const int16_t* first = noise - (MELP_TAPS - 1);
    alignas(32) int32_t sums[kMaxPeriod + 8];
    if (n > 0 && VectorNoiseSums(first, taps, sums, n)) {
        std::memcpy(y, sums, sizeof(int32_t) * n);
        return;
    }
    int16_t reversed[MELP_TAPS];
    Reversed(taps, reversed);
    for (int i = 0; i < n; ++i) y[i] = NoiseSum(first + i, reversed);
}

namespace {
// Pulse filter output from sample 32 on, where only x[0] and the peak x[10] remain
// under the taps.
void PulseTail(const int32_t* x, const int16_t* h, int32_t* y, int n, int32_t sum) {
    for (int j = 32; j < n && j < 42; ++j)
        y[j] = Q16Sum(static_cast<int64_t>(sum - h[j - 10]) * x[0] + static_cast<int64_t>(h[j - 10]) * x[10]);
    // From 42 on every output is the same.
    if (n > 42) std::fill(y + 42, y + n, Q16Sum(static_cast<int64_t>(sum) * x[0]));
}
int32_t FullTaps(const int32_t* x, const int16_t* h, int j) {
    int64_t s = 0;
    for (int k = 0; k < MELP_TAPS; ++k) s += (static_cast<int64_t>(h[k]) * x[j - k]) >> 16;
    return Sat32(s);
}

#if defined(__x86_64__) && defined(__GNUC__)
// FullTaps for outputs 0 to count - 1, four products at a time in the 64-bit lanes of
// AVX2 registers, the taps reversed so that the samples run forward. Each product, exact
// (a tap times a sample is within 2^47), is shifted down on its own as the scalar sum
// shifts it, through a bias that makes it positive; the 33 shifted products sum within
// 2^38.
[[gnu::target("avx2")]] void VectorFullTaps(const int32_t* x, const int16_t* h, int32_t* y, int count) {
    // The taps widened to the lanes once; the bias each of the eight steps leaves in a lane,
    // 2^46, is taken off the sum once.
    alignas(32) int64_t reversed[MELP_TAPS];
    for (int k = 0; k < MELP_TAPS; ++k) reversed[k] = h[MELP_TAPS - 1 - k];
    constexpr int kSteps = (MELP_TAPS - 1) / 4;
    const __m256i bias = _mm256_set1_epi64x(INT64_C(1) << 62);
    constexpr int64_t kUnbias = INT64_C(4) * kSteps << 46;
    for (int j = 0; j < count; ++j) {
        const int32_t* from = x + j - (MELP_TAPS - 1);  // from[k] meets reversed[k]
        __m256i sum = _mm256_setzero_si256();
        for (int k = 0; k < 4 * kSteps; k += 4) {
            const __m256i t = _mm256_load_si256(reinterpret_cast<const __m256i*>(reversed + k));
            const __m256i v = _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
            sum = _mm256_add_epi64(sum, _mm256_srli_epi64(_mm256_add_epi64(_mm256_mul_epi32(t, v), bias), 16));
        }
        const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
        const int64_t last = (reversed[MELP_TAPS - 1] * from[MELP_TAPS - 1]) >> 16;
        y[j] = Sat32(_mm_cvtsi128_si64(_mm_add_epi64(half, _mm_unpackhi_epi64(half, half))) - kUnbias + last);
    }
}
#endif
}  // namespace

void WIN32_zerflt_IDFT(const int32_t* x, const int16_t* h, int32_t* y, int n, int32_t sum) {
    const int full = n < 32 ? n : 32;
    int j = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (VectorPathsUsable()) VectorFullTaps(x, h, y, full), j = full;
#endif
    for (; j < full; ++j) y[j] = FullTaps(x, h, j);
    PulseTail(x, h, y, n, sum);
}

void WIN32_zerflt1_IDFT_Full(const int32_t* x, const int16_t* h, int32_t* y, int n, int32_t sum,
                             const int32_t* a, const int32_t* b) {
    int j = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (VectorPathsUsable()) j = n < 3 ? n : 3, VectorFullTaps(x, h, y, j);
#endif
    for (; j < n && j < 32; ++j) {
        if (j < 3)
            y[j] = FullTaps(x, h, j);
        else if (j < 10)
            y[j] = Sat32((static_cast<int64_t>(x[0]) * a[j] + static_cast<int64_t>(x[-24]) * b[j]) >> 17);
        else
            y[j] = Sat32((((static_cast<int64_t>(x[0]) * a[j]) >> 1) +
                                         ((static_cast<int64_t>(x[-24]) * b[j]) >> 1) +
                                         static_cast<int64_t>(h[j - 10]) * x[10]) >> 16);
    }
    PulseTail(x, h, y, n, sum);
}

namespace {
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] int FillEights(int32_t* p, int n, int32_t value) {
    const __m256i v = _mm256_set1_epi32(value);
    int i = 0;
    for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), v);
    return i;
}
#endif

// A voiced period's level in all its samples.
void FillPeriod(int32_t* p, int n, int32_t value) {
    int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (VectorPathsUsable()) i = FillEights(p, n, value);
#endif
    for (; i < n; ++i) p[i] = value;
}
}  // namespace

void melp_syn(const MelpFrame* frame, int32_t* sig) {
    const Rate& r = CurrentRate();
    const int n = r.n;
    int& prevBand = &r == &kRate22K ? s_prevBand22K : s_prevBand16K;
    std::memmove(sig, sig + n, sizeof(int32_t) * s_overhang);

    int32_t band = static_cast<int32_t>(static_cast<uint32_t>(frame->voicing) * 51u + 8355840u) >> 24;
    if (band < 0) band = 0;
    if (band > r.top_band) band = r.top_band;

    int32_t* pulse = s_pulse + kPulseHistory;
    int16_t* noise = s_noise + kPulseHistory;
    int32_t* mix = s_mix + kMixHistory;
    int16_t lp[MELP_TAPS], hp[MELP_TAPS];
    // A period is at most the rate's longest; a negative period is no period.
    const int32_t maxPitch = r.max_period << 16;
    auto usable = [maxPitch](int32_t q) { return q < 0 ? 0 : q > maxPitch ? maxPitch : q; };
    const int32_t pitch = usable(frame->pitch);
    const int32_t prevPitch = usable(s_prev.pitch);
    int pos = s_overhang;
    while (pos < n) {
        int32_t f = (pos * 65536) / n;
        int32_t p = pitch == prevPitch ? prevPitch : prevPitch + TTSMathMULFx(f, pitch - prevPitch);
        const int w = r.weight[pos];
        const bool same = band == prevBand;
        int u;
        bool pulsed;  // this period runs the pulse filter
        if (p != 0) {
            u = p >> 16;
            if (p - (u << 16) > 32768) ++u;
            if (u < r.min_period) u = r.min_period;
            if (u > r.max_period) u = r.max_period;
            int32_t c = TTS_MELPSqrt(p);
            randnumb();
            fisttime_0 = 0;
            const int32_t* shape = r.shape[u - r.min_period];
            FillPeriod(pulse, u, c * shape[1]);
            pulse[10] = c * shape[0];
            pulsed = true;
        } else {
            ++fisttime_0;
            randnumb();
            u = r.unvoiced_length;
            pulsed = fisttime_0 < 2;  // the first one lets the filter's pulses decay
            if (pulsed) v_zap_i(pulse, u);
        }
        rand_num1(noise, r.noise, u);
        if (pulsed) {
            if (same) {
                WIN32_zerflt1_IDFT_Full(pulse, r.lp[band], mix, u, r.pulse_sum[band], r.lp10[band], r.lp22[band]);
                WIN32_zerflt_add(noise, r.hp[band], mix, u);
            } else {
                int32_t s = interp_array_comb(r.lp[prevBand], r.lp[band], r.hp[prevBand], r.hp[band], lp, hp, w);
                WIN32_zerflt_IDFT(pulse, lp, mix, u, s);
                WIN32_zerflt_add(noise, hp, mix, u);
            }
            KeepHistory(s_pulse, kPulseHistory, u);
        } else {
            const int16_t* taps = r.hp[band];
            if (!same) {
                interp_array(r.hp[prevBand], r.hp[band], hp, w);
                taps = hp;
            }
            WIN32_zerflt2(noise, taps, mix, 0, u);
        }
        KeepHistory(s_noise, kPulseHistory, u);
        WIN32_zerflt(mix, disp_cof, sig + pos, MELP_DISP_TAPS - 1, u);
        KeepHistory(s_mix, kMixHistory, u);
        pos += u;
    }
    prevBand = band;
    s_prev = *frame;
    s_overhang = pos - n;
}

void noise_est(int32_t gain, int32_t* noise, int32_t up, int32_t down, int32_t min, int32_t max) {
    int64_t n = *noise;
    if (gain > n + up)
        n += up;
    else
        n = std::max<int64_t>(gain, n + down);
    *noise = static_cast<int32_t>(std::clamp<int64_t>(n, min, max));
}

void noise_sup(int32_t* gain, int32_t noise, int32_t max_noise, int32_t max_att, int32_t offset) {
    int64_t level = static_cast<int64_t>(*gain) - (static_cast<int64_t>(offset) + std::min(noise, max_noise));
    int64_t cut = max_att;
    if (level > 66) cut = std::min<int64_t>(max_att, -160 * (4096 - ((-6554 * level) >> 20)));
    *gain = static_cast<int32_t>(*gain - cut);
}

void rand_num(int32_t* buf, int a, int n) {
    for (int i = 0; i < n; ++i) {
        int64_t r = lrand48() & 0x7FFF;
        buf[i] = static_cast<int32_t>(((2 * r - 32768) * 2 * a) >> 16);
    }
}

int32_t interp_array_PulseCoeff(const int32_t* prev, const int32_t* cur, int32_t* out, int w, int32_t* sum, int n) {
    int32_t total = 0;
    for (int k = 0; k <= n; ++k) {
        out[k] = static_cast<int32_t>(prev[k] + ((static_cast<int64_t>(w) * (static_cast<int64_t>(cur[k]) - prev[k])) >> 8));
        total += out[k];
    }
    if (sum) *sum = total;
    return total;
}

void memcpy_int(int32_t* dst, const int32_t* src, int n) { std::memmove(dst, src, sizeof(int32_t) * (n > 0 ? n : 0)); }
void memcpy_short(int16_t* dst, const int16_t* src, int n) { std::memmove(dst, src, sizeof(int16_t) * (n > 0 ? n : 0)); }
void memcpy_short1(int16_t*, const int16_t*, int) {}

}  // extern "C"
