// The per-frame synthesis filter: postfilter, conversion of the mel-cepstrum into filter
// coefficients, the MLSA filter (two stages of fifth-order Pade sections) with its
// coefficients and gain moving sample by sample toward the frame's target. The gain is
// held in 64 bits (exp of the log gain in Q32 does not fit 32) and sums that could pass
// 64 bits are formed in 128; output beyond 16 bits saturates.
#include "vocoder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "fixed_point.h"
#include "hts_engine.h"
#include "speech/nven.h"
#include "speech/tts_state.h"
#include "output_level.h"

extern "C" {
HTS_Vocoder v;
int32_t g_nVocoderRow;
uint16_t C2IrConst[98];
}

namespace {

constexpr int kIrLength = 42;   // warped cepstrum and impulse response of the postfilter
constexpr int kStateHead = 18;  // p[0..5], d[0..5], q[0..4], slide offset
constexpr int kOffset = 17;
constexpr int64_t kPade[5] = {0, 524224, 116087, 14365, 1003};  // Q20; the fifth is 2^-15

struct Constants {
    int n;          // frame length
    int32_t alpha;  // Q16 all-pass constant of the second stage
    int a1, aa;     // alpha and 1 - alpha^2 over 256, first-order updates
    int pf_a;       // postfilter conversions, over 256
    int pf_alpha2;  // postfilter alpha x c[2], over 256
    int interp;     // 1 / N in Q16
};
constexpr Constants k16K = {80, 27525, 107, 210, 108, 107, 819};
constexpr Constants k22K = {110, 29491, 115, 204, 115, 115, 595};
const Constants& Rate() { return nVen_GetTTS_DBSmplRate() == TTS_RATE_22K ? k22K : k16K; }

struct Builder {
    Builder() {
        for (int n = 1; n < 97; ++n) C2IrConst[n] = static_cast<uint16_t>(n == 1 ? 65535 : (65536 + n / 2) / n);
    }
};
const Builder s_builder;

int32_t Sat32(__int128 x) {
    if (x > INT32_MAX) return INT32_MAX;
    if (x < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(x);
}
// One comparison on the common path: the value already fits.
int32_t Sat32(int64_t x) {
    const int32_t low = static_cast<int32_t>(x);
    if (__builtin_expect(low == x, 1)) return low;
    return x > 0 ? INT32_MAX : INT32_MIN;
}
int64_t Pade(int64_t value, int i) { return (value * kPade[i]) >> 14; }
int LineLength(int n, int m) { return n + m + 2; }

// Frequency warping by -alpha of two cepstra of order m (the incoming one and the
// sharpened one) into kIrLength coefficients each: one pass of the recursion per
// cepstral coefficient, from c[m] down. Within a pass each position's update reads the
// one just written before it, one long chain; a pass reads the pass before only at its own
// position and the one before.

// The first two positions of a pass over w with coefficient cc, from the pass before's.
struct Head {
    int64_t w0, w1;
};
inline Head HeadOf(int64_t cc, Head before, const Constants& k) {
    const int64_t a = k.pf_a, aa = k.aa;
    return {Sat32(cc + ((-a * before.w0) >> 8)), Sat32(((aa * before.w0) >> 8) + ((-a * before.w1) >> 8))};
}

// Passes from c[i] down to c[0], two passes along together, the second a step behind the
// first, and the two cepstra side by side: four chains overlap.
void ScalarPasses(const int32_t* const c[2], int i, int32_t* const w[2], const Constants& k) {
    const int64_t alpha = k.alpha;
    for (; i >= 1; i -= 2) {
        // Pass one takes c[i] over w, pass two c[i - 1] over pass one's output.
        int64_t second[2], old[2], before1[2], before2[2];
        for (int s = 0; s < 2; ++s) {
            const Head was{w[s][0], w[s][1]};
            const Head one = HeadOf(c[s][i], was, k), two = HeadOf(c[s][i - 1], one, k);
            second[s] = two.w0;
            w[s][0] = static_cast<int32_t>(second[s]);
            before1[s] = one.w1;
            before2[s] = two.w1;
            w[s][1] = static_cast<int32_t>(before2[s]);
            old[s] = was.w1;
        }
        for (int j = 2; j < kIrLength; ++j) {
#pragma GCC unroll 2
            for (int s = 0; s < 2; ++s) {
                const int64_t here = w[s][j];
                const int64_t one = Sat32(old[s] + ((-alpha * (here - before1[s])) >> 16));
                // Pass two's value before it at j - 1 is pass one's there.
                before2[s] = Sat32(before1[s] + ((-alpha * (one - before2[s])) >> 16));
                w[s][j] = static_cast<int32_t>(before2[s]);
                old[s] = here;
                before1[s] = one;
            }
        }
    }
    if (i == 0) {  // an odd count of coefficients: the last pass alone
        for (int s = 0; s < 2; ++s) {
            const Head head = HeadOf(c[s][0], Head{w[s][0], w[s][1]}, k);
            int64_t old = w[s][1];
            w[s][0] = static_cast<int32_t>(head.w0);
            int64_t before = w[s][1] = static_cast<int32_t>(head.w1);
            for (int j = 2; j < kIrLength; ++j) {
                const int64_t here = w[s][j];
                before = w[s][j] = Sat32(old + ((-alpha * (here - before)) >> 16));
                old = here;
            }
        }
    }
}

// The passes the processor's vector lanes take, from c[m] down; returns the coefficient
// the scalar passes go on from.
int VectorPasses(const int32_t* const c[2], int m, int32_t* const w[2], const Constants& k);

void Warp(const int32_t* c1, const int32_t* c2, int m, int32_t* w1, int32_t* w2, const Constants& k) {
    std::memset(w1, 0, sizeof(int32_t) * kIrLength);
    std::memset(w2, 0, sizeof(int32_t) * kIrLength);
    const int32_t* const c[2] = {c1, c2};
    int32_t* const w[2] = {w1, w2};
    // Six passes at a time where the processor has the vector lanes; a group whose values
    // leave 32 bits, where the passes saturate, is left to the scalar passes from there.
    ScalarPasses(c, VectorPasses(c, m, w, k), w, k);
}

bool s_vector = true;

#if defined(__x86_64__) && defined(__GNUC__)
// The impulse responses of kCount cepstra from h[2] on, with weights below 2^31, four
// products at a time in the 64-bit lanes of AVX2 registers; the responses are independent
// and run side by side. Each product, exact, is shifted down through a bias that makes it
// positive, and what the bias left in the sum is taken off once per sample. The response's
// samples are kept widened and in reverse order, so that h[n - k] runs forward with k, and
// zeros follow them where k passes n. The weights are read as they are, widened; their low
// 32 bits, all the products read, are the weight.
// The sum times C2IrConst[n] fits 64 bits: a term is at most (2^31 - 1) 2^31 / 2^15, below
// 2^47, for k of 2 and more, and 2^46 for k = 1 (w[1] / 2), so the sum is below
// (n - 1/2) 2^47; C2IrConst[n] is at most 65,536 / n + 1/2, and the product below
// 2^47 (65,536 + n / 2 - 32,768 / n), under 2^63 for n up to 41. The product is checked all
// the same, and formed in 128 bits should it not fit.
template <int kCount>
[[gnu::target("avx2")]] void VectorResponses(const int64_t* const wk[], int32_t* const h[]) {
    constexpr int kLast = kIrLength - 1;
    alignas(32) int64_t reversed[kCount][kIrLength + 4] = {};
    int64_t last[kCount], before_last[kCount];
    for (int r = 0; r < kCount; ++r) {
        reversed[r][kLast] = h[r][0];
        reversed[r][kLast - 1] = h[r][1];
        last[r] = h[r][1], before_last[r] = h[r][0];
    }
    const __m256i bias = _mm256_set1_epi64x(INT64_C(1) << 62);
    for (int n = 2; n < kIrLength; ++n) {
        __m256i sum[kCount];
#pragma GCC unroll 2
        for (int r = 0; r < kCount; ++r) {
            sum[r] = _mm256_setzero_si256();
            const int64_t* past = reversed[r] + kLast - n;  // past[k] = h[n - k]
            // The two newest samples come from registers: a vector load of what was stored
            // just before waits for the store.
#pragma GCC unroll 4
            for (int k = 3; k <= n; k += 4) {
                const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wk[r] + k));
                const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(past + k));
                sum[r] = _mm256_add_epi64(sum[r], _mm256_srli_epi64(_mm256_add_epi64(_mm256_mul_epi32(w, x), bias), 15));
            }
        }
#pragma GCC unroll 2
        for (int r = 0; r < kCount; ++r) {
            // Each term carried 2^62 >> 15 = 2^47, in four lanes, over (n + 1) / 4 steps; the
            // sum of at most ten such terms a lane stays far inside 64 bits.
            const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sum[r]), _mm256_extracti128_si256(sum[r], 1));
            const int64_t s64 = _mm_cvtsi128_si64(_mm_add_epi64(half, _mm_unpackhi_epi64(half, half))) -
                                (static_cast<int64_t>((n + 1) / 4) << 49) + ((wk[r][2] * before_last[r]) >> 15) +
                                ((wk[r][1] * last[r]) >> 15);
            int64_t scaled;
            const int32_t next = __builtin_mul_overflow(s64, static_cast<int64_t>(C2IrConst[n]), &scaled)
                                     ? Sat32((static_cast<__int128>(s64) * C2IrConst[n]) >> 16)
                                     : Sat32(scaled >> 16);
            before_last[r] = last[r];
            last[r] = h[r][n] = next;
            reversed[r][kLast - n] = next;
        }
    }
}

// The energy of a response, exact: each square (below 2^62) split at bit 32, and the
// halves summed apart in 64-bit lanes, where neither can carry out.
[[gnu::target("avx2")]] unsigned __int128 VectorSum(const int32_t* h) {
    const __m256i low32 = _mm256_set1_epi64x(0xFFFFFFFF);
    __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
    int n = 0;
    for (; n + 4 <= kIrLength; n += 4) {
        const __m256i x = _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + n)));
        const __m256i square = _mm256_mul_epi32(x, x);
        low = _mm256_add_epi64(low, _mm256_and_si256(square, low32));
        high = _mm256_add_epi64(high, _mm256_srli_epi64(square, 32));
    }
    alignas(32) uint64_t lows[4], highs[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lows), low);
    _mm256_store_si256(reinterpret_cast<__m256i*>(highs), high);
    unsigned __int128 e = (static_cast<unsigned __int128>(highs[0] + highs[1] + highs[2] + highs[3]) << 32) +
                          (lows[0] + lows[1] + lows[2] + lows[3]);
    for (; n < kIrLength; ++n) e += static_cast<unsigned __int128>(static_cast<int64_t>(h[n]) * h[n]);
    return e;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
constexpr int kWarpRegs = 3;

// One step of a group of passes (see VectorWarp): each pass's next position, from the
// lane before's newest value; the last register's goes to out. Passes that have not
// reached position 2 by step t keep their position 1, which only the first steps test.
template <bool kRising>
[[gnu::target("avx2"), gnu::always_inline]] inline void WarpStep(int t, __m256i in, int64_t* out,
                                                                  __m256i* v, __m256i* here_before, __m256i& range,
                                                                  __m256i va) {
    const __m256i bias = _mm256_set1_epi64x(INT64_C(1) << 48);
    const __m256i off = _mm256_set1_epi64x(INT64_C(1) << 32), half = _mm256_set1_epi64x(INT64_C(1) << 31);
    __m256i here[kWarpRegs];
    // Each lane takes the lane before's newest value: [before's second, own first].
    here[0] = _mm256_alignr_epi8(v[0], in, 8);
#pragma GCC unroll 4
    for (int r = 1; r < kWarpRegs; ++r) here[r] = _mm256_alignr_epi8(v[r], v[r - 1], 8);
#pragma GCC unroll 4
    for (int r = 0; r < kWarpRegs; ++r) {
        const __m256i product = _mm256_sub_epi64(_mm256_add_epi64(_mm256_mul_epi32(v[r], va), bias),
                                                 _mm256_mul_epi32(here[r], va));
        __m256i next = _mm256_add_epi64(_mm256_sub_epi64(here_before[r], off), _mm256_srli_epi64(product, 16));
        if constexpr (kRising)
            next = _mm256_blendv_epi8(v[r], next, _mm256_cmpgt_epi64(_mm256_set1_epi64x(t + 1),
                                                                     _mm256_setr_epi64x(2 * r, 2 * r + 1, 2 * r, 2 * r + 1)));
        range = _mm256_or_si256(range, _mm256_add_epi64(next, half));
        here_before[r] = here[r];
        v[r] = next;
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(out), v[kWarpRegs - 1]);
}

// The pass before's entry that step t of a group reads; the first group's pass before is
// all zeros, which it takes from a register instead of a cleared array.
template <bool kFirst, int kPasses>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i PassBefore(const int64_t (*in)[4], int t) {
    if constexpr (kFirst) return _mm256_setzero_si256();
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(in[t + kPasses - 1]));
}

// The steps of one group.
template <bool kFirst, int kPasses, int kSteps>
[[gnu::target("avx2"), gnu::always_inline]] inline void WarpSteps(const int64_t (*in)[4], int64_t (*out)[4], __m256i* v,
                                                                   __m256i* here_before, __m256i& range, __m256i va) {
    int t = 0;
    for (; t < kPasses - 1; ++t) WarpStep<true>(t, PassBefore<kFirst, kPasses>(in, t), out[t], v, here_before, range, va);
    for (; t < kSteps; ++t) WarpStep<false>(t, PassBefore<kFirst, kPasses>(in, t), out[t], v, here_before, range, va);
}

// Groups of six passes from c[m] down, each a wavefront: each 128-bit half of three AVX2
// registers holds one cepstrum's six passes, two in each register's 64-bit lanes. Pass p
// runs a position behind pass p - 1, whose value at a position it takes a step after it
// was made, so the six chains of both cepstra run side by side; the value moves between
// lanes within a half, the quick kind of shuffle. Positions 0 and 1 are formed first. The
// values are not saturated: the difference times alpha is formed as two exact products
// through a bias that makes it positive. A group whose values leave 32 bits is dropped.
// The first pass, over all zeros, only puts c[m] at position 0: where the count of passes
// is not whole groups it is made here, which at the voices' orders (12 and 24) leaves
// whole groups and no scalar pass.
// w, all zero on entry, gets the passes done; returns the coefficient the scalar passes
// go on from.
[[gnu::target("avx2")]] int VectorWarp(const int32_t* const c[2], int m, int32_t* const w[2], const Constants& k) {
    constexpr int kRegs = kWarpRegs, kPasses = 2 * kRegs;
    constexpr int kSteps = kIrLength - 2 + kPasses - 1;  // positions 2 to 41 of the last pass
    // The last pass's register at each step, one array per group in turn: the next group's
    // first pass reads position t + 2 of it at step t, in the upper lane of each half, at
    // entry t + kPasses - 1. Entries past the last step stay zero; the rest is written
    // before it is read.
    alignas(32) int64_t lines[2][kSteps + kPasses][4];
    for (auto& line : lines) std::memset(line + kSteps, 0, sizeof(line[0]) * kPasses);
    Head heads[2] = {};
    int i = m;
    if ((m + 1) % kPasses != 0) {
        for (int s = 0; s < 2; ++s) heads[s] = {c[s][m], 0};
        --i;
    }
    const __m256i va = _mm256_set1_epi64x(k.alpha);
    int at = 0;
    bool first = true;  // no group done: the pass before's positions from 2 on are zeros
    for (; i >= kPasses - 1; i -= kPasses) {
        const int64_t(*in)[4] = lines[at];
        int64_t(*out)[4] = lines[at ^ 1];
        alignas(32) int64_t ones[kRegs][4];
        Head next_heads[2];
        for (int s = 0; s < 2; ++s) {
            Head h = heads[s];
            for (int p = 0; p < kPasses; ++p) {
                h = HeadOf(c[s][i - p], h, k);
                ones[p / 2][2 * s + p % 2] = h.w1;
            }
            next_heads[s] = h;
        }
        __m256i v[kRegs], here_before[kRegs], range = _mm256_setzero_si256();
        for (int r = 0; r < kRegs; ++r) {
            v[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(ones[r]));
            here_before[r] = r == 0 ? _mm256_set_epi64x(0, heads[1].w1, 0, heads[0].w1) : _mm256_setzero_si256();
        }
        // The first steps, where passes have yet to reach position 2, apart from the rest, so
        // that the rest carry no test of the step.
        if (first)
            WarpSteps<true, kPasses, kSteps>(in, out, v, here_before, range, va);
        else
            WarpSteps<false, kPasses, kSteps>(in, out, v, here_before, range, va);
        // Passes past their last position ran on; their values are never used but take
        // part in the test, which only sends a group to the exact passes.
        if (!_mm256_testz_si256(_mm256_srli_epi64(range, 32), _mm256_srli_epi64(range, 32))) break;
        heads[0] = next_heads[0], heads[1] = next_heads[1];
        at ^= 1;
        first = false;
    }
    for (int s = 0; s < 2; ++s) {
        w[s][0] = static_cast<int32_t>(heads[s].w0);
        w[s][1] = static_cast<int32_t>(heads[s].w1);
    }
    // Position j of each cepstrum's last pass lies in the upper lane of its half of entry
    // j + kPasses - 3, four positions at a time: the upper lanes of four entries, then their
    // low halves, the value.
    static_assert((kIrLength - 2) % 4 == 0);
    for (int j = 2; !first && j < kIrLength; j += 4) {
        const int64_t(*row)[4] = lines[at] + j + kPasses - 3;
        const __m256i r01 = _mm256_unpackhi_epi64(_mm256_load_si256(reinterpret_cast<const __m256i*>(row[0])),
                                                  _mm256_load_si256(reinterpret_cast<const __m256i*>(row[1])));
        const __m256i r23 = _mm256_unpackhi_epi64(_mm256_load_si256(reinterpret_cast<const __m256i*>(row[2])),
                                                  _mm256_load_si256(reinterpret_cast<const __m256i*>(row[3])));
        const __m256i both = _mm256_castps_si256(
            _mm256_shuffle_ps(_mm256_castsi256_ps(r01), _mm256_castsi256_ps(r23), _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w[0] + j), _mm256_castsi256_si128(both));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w[1] + j), _mm256_extracti128_si256(both, 1));
    }
    return i;
}
#endif

int VectorPasses(const int32_t* const c[2], int m, int32_t* const w[2], const Constants& k) {
    if (!VectorPathsUsable()) return m;
#if defined(__x86_64__) && defined(__GNUC__)
    return VectorWarp(c, m, w, k);
#else
    (void)c, (void)w, (void)k;
    return m;
#endif
}

// The vector responses of count cepstra when the processor has them.
bool NarrowResponses(int count, const int64_t* const wk[], int32_t* const h[]) {
    if (!VectorPathsUsable()) return false;
#if defined(__x86_64__) && defined(__GNUC__)
    if (count == 2)
        VectorResponses<2>(wk, h);
    else
        VectorResponses<1>(wk, h);
    return true;
#else
    (void)count, (void)wk, (void)h;
    return false;
#endif
}

unsigned __int128 Sum(const int32_t* h) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (VectorPathsUsable()) return VectorSum(h);
#endif
    unsigned __int128 e = 0;
    for (int n = 0; n < kIrLength; ++n) e += static_cast<unsigned __int128>(static_cast<int64_t>(h[n]) * h[n]);
    return e;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The weights (k w[k]) >> 1 for k below kLanes4, four at a time: the products are exact in
// the lanes, and the arithmetic shift by one is the logical one with the sign bit kept.
// Whether they all lie strictly within 2^31.
constexpr int kLanes4 = kIrLength / 4 * 4;
[[gnu::target("avx2")]] bool VectorWeights(const int32_t* w, int64_t* wk) {
    const __m256i sign = _mm256_set1_epi64x(INT64_MIN), four = _mm256_set1_epi64x(4);
    const __m256i above = _mm256_set1_epi64x((INT64_C(1) << 31) - 1), below = _mm256_set1_epi64x(-(INT64_C(1) << 31) + 1);
    __m256i k = _mm256_setr_epi64x(0, 1, 2, 3), outside = _mm256_setzero_si256();
    for (int at = 0; at < kLanes4; at += 4) {
        const __m256i x = _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + at)));
        const __m256i product = _mm256_mul_epi32(x, k);
        const __m256i weight = _mm256_or_si256(_mm256_srli_epi64(product, 1), _mm256_and_si256(product, sign));
        outside = _mm256_or_si256(outside, _mm256_or_si256(_mm256_cmpgt_epi64(weight, above), _mm256_cmpgt_epi64(below, weight)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(wk + at), weight);
        k = _mm256_add_epi64(k, four);
    }
    return _mm256_testz_si256(outside, outside);
}
#endif

// The weights of a warped cepstrum's response (zeros past them, as far as the vector
// loads read) and its first two samples; whether the weights lie below 2^31.
bool Weights(const int32_t* w, int64_t* wk, int32_t* h) {
    bool narrow = true;
    int from = 1;
#if defined(__x86_64__) && defined(__GNUC__)
    if (VectorPathsUsable()) narrow = VectorWeights(w, wk), from = kLanes4;
#endif
    for (int k = from; k < kIrLength; ++k) {
        wk[k] = (static_cast<int64_t>(k) * w[k]) >> 1;
        narrow = narrow && wk[k] < (INT64_C(1) << 31) && wk[k] > -(INT64_C(1) << 31);
    }
    wk[0] = 0;
    for (int k = kIrLength; k < kIrLength + 4; ++k) wk[k] = 0;
    h[0] = TTS_FixedExp(w[0]);
    h[1] = Sat32((static_cast<int64_t>(h[0]) * w[1]) >> 16);
    return narrow;
}

// The response from h[2] on without the vector lanes.
void ScalarResponse(const int64_t* wk, bool narrow, int32_t* h) {
    for (int n = 2; n < kIrLength; ++n) {
        __int128 s = 0;
        if (narrow) {
            int64_t s64 = 0;
            for (int k = 1; k <= n; ++k) s64 += (wk[k] * h[n - k]) >> 15;
            s = s64;
        } else {
            for (int k = 1; k <= n; ++k) s += (static_cast<__int128>(wk[k]) * h[n - k]) >> 15;
        }
        h[n] = Sat32((s * C2IrConst[n]) >> 16);
    }
}

// Impulse responses of the two warped cepstra, and their energies. The products of the
// recursion need 128 bits only for weights of 2^31 and more, which no voice's cepstrum
// comes near; below that they are formed in 64 bits, with the same result.
void Energies(int32_t* const w[2], int32_t* const h[2], unsigned __int128 e[2]) {
    int64_t wk[2][kIrLength + 4];
    const bool narrow[2] = {Weights(w[0], wk[0], h[0]), Weights(w[1], wk[1], h[1])};
    const int64_t* const both[2] = {wk[0], wk[1]};
    if (!(narrow[0] && narrow[1] && NarrowResponses(2, both, h))) {
        for (int s = 0; s < 2; ++s) {
            const int64_t* const one[1] = {wk[s]};
            int32_t* const out[1] = {h[s]};
            if (!(narrow[s] && NarrowResponses(1, one, out))) ScalarResponse(wk[s], narrow[s], h[s]);
        }
    }
    e[0] = Sum(h[0]);
    e[1] = Sum(h[1]);
}

}  // namespace

extern "C" {

int HTS_Vocoder_initialize(HTS_Vocoder* vs, int m, int stage, int use_log_gain, int rate, int, int buffer_size) {
    const Constants& k = Rate();
    *vs = HTS_Vocoder{};
    vs->fprd = k.n;
    vs->rate = rate;
    vs->stage = stage;
    vs->use_log_gain = use_log_gain;
    vs->m = m;
    if (m < 0) return 0;
    // The model heap is cleared above its mark at every sentence: all arrays start at zero.
    vs->coef = static_cast<int32_t*>(HTS_calloc(3 * (m + 1), sizeof(int32_t)));
    vs->state = static_cast<int32_t*>(HTS_calloc(kStateHead + 5 * LineLength(k.n, m), sizeof(int32_t)));
    vs->pf_buf = static_cast<int32_t*>(HTS_calloc(m + 1 + 4 * kIrLength, sizeof(int32_t)));
    vs->pf_coef = static_cast<int32_t*>(HTS_calloc(m + 1, sizeof(int32_t)));
    if (buffer_size > 0 && buffer_size <= 48000) {
        vs->out_buf = static_cast<int16_t*>(HTS_calloc(buffer_size, sizeof(int16_t)));
        vs->out_size = vs->out_buf ? buffer_size : 0;
    }
    if (!vs->coef || !vs->state || !vs->pf_buf || !vs->pf_coef) return 0;
    std::memset(vs->coef, 0, sizeof(int32_t) * 3 * (m + 1));
    std::memset(vs->state, 0, sizeof(int32_t) * (kStateHead + 5 * LineLength(k.n, m)));
    vs->state[kOffset] = k.n;
    return 1;
}

void HTS_Vocoder_postfilter_mcp(HTS_Vocoder* vs, int32_t* c, int m) {
    if (m < 2 || !vs->pf_buf) return;  // the sharpening reads c[2]
    const Constants& k = Rate();
    int32_t* cmod = vs->pf_buf;
    int32_t* w1 = cmod + m + 1;
    int32_t* w2 = w1 + kIrLength;
    int32_t* h1 = w2 + kIrLength;
    int32_t* h2 = h1 + kIrLength;
    int32_t* bp = vs->pf_coef;
    int64_t b_next = c[m];
    bp[m] = Sat32((358 * b_next) >> 8);
    for (int i = m - 1; i >= 0; --i) {
        int64_t b = c[i] - ((k.pf_a * b_next) >> 8);
        if (i >= 2)
            bp[i] = Sat32((358 * b) >> 8);
        else if (i == 1)
            bp[1] = Sat32(b - ((102 * ((static_cast<int64_t>(k.pf_alpha2) * c[2]) >> 8)) >> 8));
        else
            bp[0] = Sat32(b);
        b_next = b;
    }
    cmod[m] = bp[m];
    for (int i = m - 1; i >= 0; --i) cmod[i] = Sat32(bp[i] + ((k.pf_a * static_cast<int64_t>(bp[i + 1])) >> 8));

    Warp(c, cmod, m, w1, w2, k);
    int32_t* const warped[2] = {w1, w2};
    int32_t* const responses[2] = {h1, h2};
    unsigned __int128 energies[2];
    Energies(warped, responses, energies);
    const unsigned __int128 e1 = energies[0], e2 = energies[1];
    if ((e2 >> 12) != 0) {
        // The energy ratio in Q12, kept to 31 bits.
        unsigned __int128 ratio = (e1 << 12) / e2;
        int32_t r = ratio > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ratio);
        if (r > 0) {
            int32_t l = r < LOG_TABLE_SIZE ? LogTabel[r] : log_fxp(static_cast<uint32_t>(r), 12);
            bp[0] = Sat32(static_cast<int64_t>(bp[0]) + 8 * static_cast<int64_t>(l));
        }
    }
    for (int i = 1; i <= m; ++i) c[i] = cmod[i];
    c[0] = Sat32(bp[0] + ((k.pf_a * static_cast<int64_t>(bp[1])) >> 8));
}

}  // extern "C"

namespace {

// The five sections' delay lines lie interleaved, position by position (row[5 j + sec]
// is e[j] of section sec), so that one pointer reaches all five. Each line's update of
// e[j] reads the e[j - 1] just written, one long chain per line; the five chains are
// independent and run side by side, their values in flight in registers.
constexpr int kSections = 5;

// Each coefficient takes its step toward the frame's target once the sample has used it.
template <typename Acc>
inline int32_t Stepped(int32_t c, int32_t inc) {
    // A narrow frame's coefficients stay within their bound (see NarrowFrame).
    if constexpr (sizeof(Acc) == sizeof(int64_t)) return c + inc;
    return Sat32(static_cast<int64_t>(c) + inc);
}

template <typename Acc>
struct ScalarLines {
    static bool Run(int32_t* row, int32_t* coef, const int32_t* inc, int m, int64_t alpha, Acc* acc) {
        int64_t before[kSections];
        Acc sum[kSections];
#pragma GCC unroll 5
        for (int sec = 0; sec < kSections; ++sec) {
            before[sec] = row[kSections + sec];
            sum[sec] = 0;
        }
        for (int j = 2; j <= m; ++j) {
            const int64_t c = coef[j];
            coef[j] = Stepped<Acc>(coef[j], inc[j]);
            int32_t* e = row + kSections * j;
#pragma GCC unroll 5
            for (int sec = 0; sec < kSections; ++sec) {
                // e[j] and e[j + 1] are still the values of the sample before.
                const int32_t v = Sat32(e[sec] + ((static_cast<int64_t>(e[kSections + sec]) - before[sec]) * alpha >> 16));
                e[sec] = v;
                sum[sec] += static_cast<Acc>(v) * c;
                before[sec] = v;
            }
        }
#pragma GCC unroll 5
        for (int sec = 0; sec < kSections; ++sec) acc[sec] = sum[sec];
        return true;
    }
};

// The excitation sample as the first stage takes it, and the gain's step toward the next.
inline int64_t Input(int32_t exc, int64_t& gain, int32_t gain_step) {
    // The stages keep their values shifted down by 6 bits in 32-bit state, so the input
    // may reach 2^37 before anything saturates.
    constexpr int64_t kInputLimit = INT64_C(1) << 37, kGainLimit = INT64_C(1) << 62;
    __int128 wide = (static_cast<__int128>(exc) * 5 * gain) >> 30;
    int64_t x = wide > kInputLimit ? kInputLimit : wide < -kInputLimit ? -kInputLimit : static_cast<int64_t>(wide);
    __int128 g = (static_cast<__int128>(gain) * gain_step) >> 16;
    gain = g > kGainLimit ? kGainLimit : static_cast<int64_t>(g);
    return x;
}

// Below kInputBound both of Input's products fit 64 bits and neither limit is reached, so
// that 64-bit products give the same input and gain.
constexpr double kInputBound = 4611686018427387904.0;  // 2^62

// Whether every sample of a frame of n lies below kInputBound in Input. The gain is
// multiplied by the same step each sample and the shift's floor only lowers it, so it is
// at most its first value times the step's n - 1st power (a little more, against the
// rounding of the power).
// Only the vector frame asks, so the excitation's largest magnitude is found eight at a
// time (the magnitude of INT32_MIN, 2^31, read unsigned).
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] bool NarrowInput(const int32_t* exc, int64_t gain, int32_t gain_step, int n) {
    if (gain < 0 || gain_step < 0) return false;
    int64_t most = 0;
    int i = 0;
    __m256i top8 = _mm256_setzero_si256();
    for (; i + 8 <= n; i += 8)
        top8 = _mm256_max_epu32(top8, _mm256_abs_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(exc + i))));
    alignas(32) uint32_t tops[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(tops), top8);
    for (uint32_t t : tops) most = t > most ? t : most;
    for (; i < n; ++i) {
        const int64_t e = std::llabs(exc[i]);
        most = e > most ? e : most;
    }
    double top = static_cast<double>(gain);
    if (gain_step > 65536) top *= 1.001 * std::pow(gain_step / 65536.0, n - 1);
    return 5.0 * static_cast<double>(most) * top < kInputBound && top * gain_step < kInputBound;
}
#endif

// Input, in 64 bits where the frame allows it.
template <bool kNarrow>
inline int64_t InputOf(int32_t exc, int64_t& gain, int32_t gain_step) {
    if constexpr (!kNarrow) return Input(exc, gain, gain_step);
    const int64_t x = (static_cast<int64_t>(exc) * 5 * gain) >> 30;
    gain = (gain * gain_step) >> 16;
    return x;
}

// First stage: five sections on b[1], with p[0..4] and d[1..5] their state (in the
// state array, or in registers). b[1] keeps all its 16 fraction bits: cut to 4 bits (a
// step of 1/16) it bends the spectral tilt audibly. Returns the output so far.
template <typename T>
inline int64_t FirstStage(int64_t x, int64_t b1, T* p, T* d, int64_t aa, int64_t a1) {
#pragma GCC unroll 5
    for (int i = 5; i >= 1; --i) d[i] = Sat32((aa * p[i - 1] + a1 * d[i]) >> 8);
#pragma GCC unroll 4
    for (int i = 1; i <= 4; ++i) p[i] = Sat32((b1 * d[i]) >> 16);
    const int64_t s5 = (b1 * d[5]) >> 25;
    const int64_t s1 = Pade(p[1], 1), s2 = Pade(p[2], 2), s3 = Pade(p[3], 3), s4 = Pade(p[4], 4);
    p[0] = Sat32((x + s1 - s2 + s3 - s4 + s5) >> 6);
    return x + 2 * (s1 + s3 + s5);
}

// The second stage's outputs from the five sections' sums: q[1..4] for the next sample's
// lines, q[0] for the first, and the output with them.
template <typename T, typename Acc>
inline int64_t SecondStageOut(const Acc* acc, T* q, int64_t y) {
    const int64_t u5 = Sat32(acc[4] >> 25);
#pragma GCC unroll 4
    for (int sec = 0; sec < 4; ++sec) q[sec + 1] = Sat32(acc[sec] >> 16);
    const int64_t u1 = Pade(q[1], 1), u2 = Pade(q[2], 2), u3 = Pade(q[3], 3), u4 = Pade(q[4], 4);
    // Grouped so that the sums of the last sample's lines, all made at once, meet early.
    q[0] = Sat32(((y + u5) + (u1 + u3) - (u2 + u4)) >> 6);
    return y + 2 * (u1 + u3 + u5);
}

// The first position of section sec's line after the slide, from the q value of the sample
// before and what the position held.
inline int32_t LineStart(int64_t q, int64_t held, int64_t aa, int64_t a1) { return Sat32((aa * q + a1 * held) >> 8); }

int s_output_gain = 0;

inline int16_t Pcm(int64_t y) {
    if (s_output_gain != 0) return nven::HtsLimitedSample(y * s_output_gain);
    float sample = static_cast<float>(y) * (1.0f / 65536.0f);
    return sample >= 32767.0f ? 32767 : sample <= -32768.0f ? -32768 : static_cast<int16_t>(sample);
}

// The filter loop, with the second stage's sums of products in Acc: 128 bits hold any
// coefficients; 64 bits hold them exactly when the frame's coefficients stay below
// kNarrowCoefficient (see MLSA_Filter_Win32), and cost a fraction of the time.
template <typename Acc>
void FilterFrame(const int32_t* exc, int64_t gain, int32_t gain_step, int32_t* coef, const int32_t* inc,
                 int32_t* s, int m, int16_t* out) {
    const Constants& k = Rate();
    // Held apart from the state the loop writes through pointers, so they stay in registers.
    const int64_t aa = k.aa, a1 = k.a1, alpha = k.alpha;
    const int frame = k.n;
    int32_t* p = s;        // p[0..4]
    int32_t* d = s + 6;    // d[1..5]
    int32_t* q = s + 12;   // q[0..4]
    int32_t& off = s[kOffset];
    int32_t* lines = s + kStateHead;
    for (int n = 0; n < frame; ++n) {
        const int64_t x = Input(exc[n], gain, gain_step);
        int64_t y = FirstStage(x, coef[1], p, d, aa, a1);

        // Second stage: five all-pass sections on b[2..m], each with its sliding line.
        if (m >= 2) {
            --off;
            // Each section reads the q value of the sample before, so the five sections
            // are independent within a sample: they run side by side, one coefficient at
            // a time.
            int32_t* row = lines + kSections * off;
            Acc acc[kSections];
            // The lines slid by one; e[1] starts from the value it took over from e[2].
            for (int sec = 0; sec < kSections; ++sec)
                row[kSections + sec] = LineStart(q[sec], row[2 * kSections + sec], aa, a1);
            ScalarLines<Acc>::Run(row, coef, inc, m, alpha, acc);
            y = SecondStageOut(acc, q, y);
        }
        out[n] = Pcm(y);
        // The second stage stepped its own coefficients.
        for (int i = 0; i <= (m >= 2 ? 1 : m); ++i) coef[i] = Stepped<Acc>(coef[i], inc[i]);
    }
}

// Below this a line value (at most 2^31) times a coefficient is under 2^57, and the sum
// of up to 64 of them stays within 64 bits; nor can a coefficient's steps toward its
// target leave 32 bits.
constexpr int64_t kNarrowCoefficient = INT64_C(1) << 26;
constexpr int kNarrowOrder = 65;

// Whether every coefficient of the frame stays below kNarrowCoefficient. A coefficient
// moves in a straight line by its increment, so its ends bound it.
bool NarrowFrame(const int32_t* coef, const int32_t* inc, int m, int n) {
    if (m > kNarrowOrder) return false;
    for (int j = 0; j <= m; ++j) {
        const int64_t first = coef[j], last = first + static_cast<int64_t>(n) * inc[j];
        if (first >= kNarrowCoefficient || first <= -kNarrowCoefficient || last >= kNarrowCoefficient ||
            last <= -kNarrowCoefficient)
            return false;
    }
    return true;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four line values, widened to 64 bits.
[[gnu::target("avx2")]] inline __m256i Load4(const int32_t* p) {
    return _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The five sections' line chains of one sample, position by position.
template <int64_t kAlpha>
struct Chains {
    __m256i before, sum;  // the four lanes
    int64_t before4;      // section 4
    uint64_t sum4;        // wraps only in a frame that is run again
    __m256i out_of_range = _mm256_setzero_si256();
    uint64_t out_of_range4 = 0;
    int64_t half4 = INT64_C(1) << 31;

    [[gnu::target("avx2"), gnu::always_inline]] Chains() {
        // Held in a register, not formed again at each step.
        asm("" : "+r"(half4));
    }
    // Position j from e = e[j] and next = e[j + 1] of the sample before; lane and at are
    // the position's values in the lanes and in the state, cj its coefficient.
    [[gnu::target("avx2"), gnu::always_inline]] void Step(__m256i e, __m256i next, int64_t e4, int64_t next4,
                                                               int64_t (*lane)[4], int32_t* at, const int64_t* cj) {
        const __m256i va = _mm256_set1_epi64x(kAlpha), half = _mm256_set1_epi64x(INT64_C(1) << 31);
        const __m256i ahead = _mm256_add_epi64(_mm256_slli_epi64(e, 16), _mm256_mul_epi32(next, va));
        const __m256i v = _mm256_srli_epi64(_mm256_sub_epi64(ahead, _mm256_mul_epi32(before, va)), 16);
        // The scalar section's shift is arithmetic and needs no bias.
        const int64_t v4 = (e4 * 65536 + next4 * kAlpha - before4 * kAlpha) >> 16;
        out_of_range = _mm256_or_si256(out_of_range, _mm256_sub_epi64(v, half));
        out_of_range4 |= static_cast<uint64_t>(v4 + half4);
        _mm256_store_si256(reinterpret_cast<__m256i*>(*lane), v);
        at[4] = static_cast<int32_t>(v4);
        const __m256i c4 = _mm256_broadcastq_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cj)));
        sum = _mm256_add_epi64(sum, _mm256_mul_epi32(v, c4));
        sum4 += static_cast<uint64_t>(v4 * *cj);
        before = v, before4 = v4;
    }
    [[gnu::target("avx2"), gnu::always_inline]] bool InRange() const {
        return _mm256_testz_si256(_mm256_srli_epi64(out_of_range, 32), _mm256_srli_epi64(out_of_range, 32)) &&
               (out_of_range4 >> 32) == 0;
    }
};

// Pcm with the clamp before the truncation and no branch: the same 16 bits.
[[gnu::target("avx2"), gnu::always_inline]] inline int16_t ClampedPcm(int64_t y) {
    if (s_output_gain != 0) return nven::HtsLimitedSample(y * s_output_gain);
    const __m128 sample = _mm_set_ss(static_cast<float>(y) * (1.0f / 65536.0f));
    return static_cast<int16_t>(
        _mm_cvttss_si32(_mm_min_ss(_mm_max_ss(sample, _mm_set_ss(-32768.0f)), _mm_set_ss(32767.0f))));
}

// The first positions of sections 0 to 3, each plus lift, with section 0's, the last made,
// put in last.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i PackStarts(const int64_t* start, __m256i lift) {
    const __m256i rest = _mm256_add_epi64(_mm256_set_epi64x(start[3], start[2], start[1], 0), lift);
    return _mm256_blend_epi32(rest, _mm256_castsi128_si256(_mm_cvtsi64_si128(start[0] + (INT64_C(1) << 32))), 0x03);
}

// The next sample's line starts from the q values and the starts held; returns those of
// sections 0 to 3 as the lanes hold them.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i NextStarts(const int64_t* q, int64_t* start, int64_t aa,
                                                                      int64_t a1, __m256i lift) {
#pragma GCC unroll 5
    for (int sec = 0; sec < kSections; ++sec) start[sec] = LineStart(q[sec], start[sec], aa, a1);
    return PackStarts(start, lift);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Load(const int64_t (*lane)[4]) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(*lane));
}

// A narrow frame with the lines of sections 0 to 3 in the four 64-bit lanes of an AVX2
// register and section 4 beside them. Both stages' state, the lines' first positions, the
// coefficients and the four lanes' lines stay in registers and local arrays through the
// frame and go back to the state at its end: passed through the state array, each sample
// waited on its own stores. The lanes hold each line value plus 2^32, so that the value
// shifted up by 16 bits carries a bias of 2^48 that makes any sum of it and a difference
// of two values times alpha positive; the logical shift down then gives the new value
// plus 2^32 exactly, and the low 32 bits, all that the products read, are the value. Only
// the multiply, one subtraction and the shift lie on each line's chain; what the sample
// before left is formed ahead. A value that leaves 32 bits is noted and false returned,
// and the caller then runs the frame again the exact way.
// The rate's constants are the template's, so that the multiplies take them as immediates.
template <const Constants& k, bool kNarrowInput>
[[gnu::target("avx2"), gnu::flatten]] bool VectorFrame(const int32_t* exc, int64_t gain, int32_t gain_step,
                                                             int32_t* coef, const int32_t* inc, int32_t* s, int m,
                                                             int16_t* out) {
    constexpr int64_t aa = k.aa, a1 = k.a1;
    constexpr int frame = k.n;
    int64_t p[5], d[6], q[5];
#pragma GCC unroll 5
    for (int i = 0; i < 5; ++i) p[i] = s[i], d[i + 1] = s[7 + i], q[i] = s[12 + i];
    int off = s[kOffset];
    const int first_off = off;
    int32_t* lines = s + kStateHead;
    // Section 4 stays in the state; the four lanes' positions the frame reads first come in.
    constexpr int64_t kLift = INT64_C(1) << 32;
    const __m256i lift = _mm256_set1_epi64x(kLift);
    alignas(32) int64_t lanes[110 + kNarrowOrder + 2][4];
    for (int at = off + 1; at <= off + m; ++at)
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[at]), _mm256_add_epi64(Load4(lines + kSections * at), lift));
    // The lines' first positions as the row before the first slide holds them.
    int64_t start[kSections];
#pragma GCC unroll 5
    for (int sec = 0; sec < kSections; ++sec) start[sec] = lines[kSections * (off + 1) + sec];
    // Each sample's line starts are formed at the end of the sample before, from the q
    // values just made: carried to the next turn of the loop they went through memory,
    // on the way from one sample's sums to the next sample's chains.
    __m256i held4 = _mm256_add_epi64(Load4(lines + kSections * (off + 1)), lift);
    int64_t held_4 = start[4];
    __m256i start4 = NextStarts(q, start, aa, a1, lift);
    // The coefficients, widened so that one load serves the scalar product and the lanes'
    // broadcast, step together after each sample; the array runs on past m for the last
    // group.
    alignas(32) int64_t c[kNarrowOrder + 8] = {}, step[kNarrowOrder + 8] = {};
    for (int j = 0; j <= m; ++j) c[j] = coef[j], step[j] = inc[j];
    int64_t b1 = coef[1];

    // The outputs are scaled to 16 bits after the loop: the output gain's limiter is a
    // call, and a call inside the loop makes the lines' registers go through memory.
    int64_t outputs[frame];
    Chains<k.alpha> chains;
    for (int n = 0; n < frame; ++n) {
        const int64_t x = InputOf<kNarrowInput>(exc[n], gain, gain_step);
        int64_t y = FirstStage(x, b1, p, d, aa, a1);

        --off;
        int32_t* row = lines + kSections * off;
        int64_t(*lane)[4] = lanes + off;
        // e[2] of the slid lines is what e[1] held.
        __m256i e = held4;
        int64_t e4 = held_4;
#pragma GCC unroll 5
        for (int sec = 0; sec < kSections; ++sec) row[kSections + sec] = static_cast<int32_t>(start[sec]);
        chains.before = start4, chains.sum = _mm256_setzero_si256();
        chains.before4 = start[4], chains.sum4 = 0;
        // Four positions a turn, so that the values of the sample before pass from one
        // position to the next without copies and the turn's own count is shared by four;
        // then two and one for the rest.
        int64_t(*lane_j)[4] = lane + 2;
        int32_t* at = row + 2 * kSections;
        const int64_t* cj = c + 2;
        for (const int64_t* const c_end = c + m - 3; cj <= c_end; cj += 4, lane_j += 4, at += 4 * kSections) {
            const __m256i e1 = Load(lane_j + 1), e2 = Load(lane_j + 2), e3 = Load(lane_j + 3), e4v = Load(lane_j + 4);
            const int64_t s1 = at[kSections + 4], s2 = at[2 * kSections + 4], s3 = at[3 * kSections + 4],
                          s4 = at[4 * kSections + 4];
            chains.Step(e, e1, e4, s1, lane_j, at, cj);
            chains.Step(e1, e2, s1, s2, lane_j + 1, at + kSections, cj + 1);
            chains.Step(e2, e3, s2, s3, lane_j + 2, at + 2 * kSections, cj + 2);
            chains.Step(e3, e4v, s3, s4, lane_j + 3, at + 3 * kSections, cj + 3);
            e = e4v, e4 = s4;
        }
        if (cj <= c + m - 1) {
            const __m256i next = Load(lane_j + 1), after = Load(lane_j + 2);
            const int64_t next4 = at[kSections + 4], after4 = at[2 * kSections + 4];
            chains.Step(e, next, e4, next4, lane_j, at, cj);
            chains.Step(next, after, next4, after4, lane_j + 1, at + kSections, cj + 1);
            e = after, e4 = after4;
            cj += 2, lane_j += 2, at += 2 * kSections;
        }
        if (cj == c + m) chains.Step(e, Load(lane_j + 1), e4, at[kSections + 4], lane_j, at, cj);
        // Each coefficient steps once the sample has used it, eight a turn (past m the
        // arrays hold zeros).
        for (int j = 0; j <= m; j += 8) {
#pragma GCC unroll 2
            for (int half = j; half < j + 8; half += 4) {
                const __m256i now = _mm256_load_si256(reinterpret_cast<const __m256i*>(c + half));
                const __m256i by = _mm256_load_si256(reinterpret_cast<const __m256i*>(step + half));
                _mm256_store_si256(reinterpret_cast<__m256i*>(c + half), _mm256_add_epi64(now, by));
            }
        }
        alignas(32) int64_t acc[kSections];
        _mm256_store_si256(reinterpret_cast<__m256i*>(acc), chains.sum);
        acc[4] = static_cast<int64_t>(chains.sum4);
        y = SecondStageOut(acc, q, y);
        outputs[n] = y;
        b1 += step[1];
        held4 = start4, held_4 = start[4];
        start4 = NextStarts(q, start, aa, a1, lift);
    }
#pragma GCC unroll 5
    for (int i = 0; i < 5; ++i)
        s[i] = static_cast<int32_t>(p[i]), s[7 + i] = static_cast<int32_t>(d[i + 1]), s[12 + i] = static_cast<int32_t>(q[i]);
    s[kOffset] = off;
    for (int n = 0; n < frame; ++n) out[n] = ClampedPcm(outputs[n]);
    // The positions the lanes wrote, from the last sample's second to the first sample's last.
    const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    for (int at = off + 2; at <= first_off - 1 + m; ++at) {
        const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes[at]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lines + kSections * at),
                         _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(v, low)));
    }
    for (int j = 0; j <= m; ++j) coef[j] = static_cast<int32_t>(c[j]);
    return chains.InRange();
}
#endif

// A narrow frame through the vector lines, when the processor has them: false, with the
// state and coefficients as they were, when it has not or a line value left 32 bits.
bool VectorFilterFrame(const int32_t* exc, int64_t gain, int32_t gain_step, int32_t* coef, const int32_t* inc,
                       int32_t* s, int m, int16_t* out) {
    if (!VectorPathsUsable()) return false;
#if defined(__x86_64__) && defined(__GNUC__)
    constexpr int kMaxState = kStateHead + kSections * (110 + kNarrowOrder + 2);
    int32_t saved_state[kMaxState], saved_coef[kNarrowOrder + 1];
    const int state_size = kStateHead + kSections * LineLength(Rate().n, m);
    std::memcpy(saved_state, s, sizeof(int32_t) * state_size);
    std::memcpy(saved_coef, coef, sizeof(int32_t) * (m + 1));
    const bool wide = &Rate() == &k22K;
    const bool done = NarrowInput(exc, gain, gain_step, Rate().n)
                          ? (wide ? VectorFrame<k22K, true>(exc, gain, gain_step, coef, inc, s, m, out)
                                  : VectorFrame<k16K, true>(exc, gain, gain_step, coef, inc, s, m, out))
                          : (wide ? VectorFrame<k22K, false>(exc, gain, gain_step, coef, inc, s, m, out)
                                  : VectorFrame<k16K, false>(exc, gain, gain_step, coef, inc, s, m, out));
    if (done) return true;
    std::memcpy(s, saved_state, sizeof(int32_t) * state_size);
    std::memcpy(coef, saved_coef, sizeof(int32_t) * (m + 1));
#else
    (void)exc, (void)gain, (void)gain_step, (void)coef, (void)inc, (void)s, (void)m, (void)out;
#endif
    return false;
}

}  // namespace

extern "C" {

void MLSA_Filter_Win32(const int32_t* exc, int64_t gain, int32_t gain_step, int32_t* coef,
                       const int32_t* inc, int32_t* s, int m, int16_t* out) {
    const int n = Rate().n;
    if (!NarrowFrame(coef, inc, m, n)) {
        FilterFrame<__int128>(exc, gain, gain_step, coef, inc, s, m, out);
        return;
    }
    if (m >= 2 && VectorFilterFrame(exc, gain, gain_step, coef, inc, s, m, out)) return;
    FilterFrame<int64_t>(exc, gain, gain_step, coef, inc, s, m, out);
}

void HTS_Vocoder_synthesize_WIN32(HTS_Vocoder* vs, int m, int32_t* mcep, int alpha, int,
                                  int16_t* output, const int32_t* excitation, int frame) {
    const Constants& k = Rate();
    int32_t* rows[2] = {vs->coef, vs->coef + (m + 1)};
    int32_t* inc = vs->coef + 2 * (m + 1);
    int32_t* cur = rows[g_nVocoderRow & 1];
    int32_t* target = rows[(g_nVocoderRow & 1) ^ 1];
    g_nVocoderRow ^= 1;

    HTS_Vocoder_postfilter_mcp(vs, mcep, m);
    target[m] = mcep[m];
    for (int i = m - 1; i >= 0; --i) target[i] = Sat32(static_cast<int64_t>(mcep[i]) - QProduct(target[i + 1], alpha, 16));
    for (int i = 0; i <= m; ++i) inc[i] = Sat32(((static_cast<int64_t>(target[i]) - cur[i]) * k.interp) >> 16);

    int32_t step = TTS_FixedExp(inc[0]);
    int64_t gain = static_cast<int64_t>(TTS_FixedExp(frame == 0 ? Sat32(40 * static_cast<int64_t>(inc[0])) : cur[0])) << 16;

    // Bring the newest values of the delay lines back to the top of their buffer.
    int32_t* s = vs->state;
    int32_t* lines = s + kStateHead;
    std::memmove(lines + kSections * (k.n + 1), lines + kSections * (s[kOffset] + 1),
                 sizeof(int32_t) * kSections * (m + 1));
    s[kOffset] = k.n;
    MLSA_Filter_Win32(excitation, gain, step, cur, inc, s, m, output);
}

void HTS_Vocoder_clear(HTS_Vocoder* vs) { *vs = HTS_Vocoder{}; }

}  // extern "C"

void UseVectorFilter(bool on) { s_vector = on; }

void SetVocoderOutputGain(int gain) { s_output_gain = gain; }

bool VectorPathsUsable() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && s_vector;
#else
    return false;
#endif
}
