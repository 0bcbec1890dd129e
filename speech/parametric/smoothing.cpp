// F0 smoothing (see smoothing.h). During the passes the per-frame values are F0 in Hz,
// Q16; the voiced-row count of the log F0 stream is the divisor of the sentence means.
#include "smoothing.h"

#include <cmath>
#include <cstdlib>

#include "speech/tts_state.h"

namespace {

// Turns the voiced flags of stream 1 into pitch periods, in place. HTS_smoothing first replaces
// the flags with F0 from the generated rows and bridges some gaps, then runs the four passes, the
// scalings and the division into the sample rate. The steps share that one array, where 0 means
// unvoiced, and each reads what the one before it left, so their order matters. The passes expect
// Hz, which is why the period conversion comes last.
constexpr int kLf0 = 1;
constexpr int kMvf = 2;
constexpr int32_t kMvfFloor = 655359;      // just under 10.0
constexpr int32_t kMvfLift = 327680;       // 5.0
constexpr int32_t kBridgeMvf = 1245184;    // 19.0
constexpr int32_t kUsLowMean = 10158080;   // 155 Hz

int32_t* Values(HTS_PStreamSet* pss) { return pss->pstream[kLf0].msd_flag; }
int Frames(const HTS_PStreamSet* pss) { return pss->total_frame; }
int32_t VoicedRows(const HTS_PStreamSet* pss) { return pss->pstream[kLf0].length; }

// exp of the generated log F0 as the engine takes it: single-precision argument and
// result around a double exponential.
int32_t Hertz(int32_t lf0) {
    const float x = static_cast<float>(lf0) * (1.0f / 65536.0f);
    const float e = static_cast<float>(std::exp(static_cast<double>(x)));
    return static_cast<int32_t>(e * 65536.0f);
}

// Sum of value / divisor over the voiced frames, each term truncated.
int64_t VoicedMean(const int32_t* f, int n, int32_t divisor) {
    int64_t sum = 0;
    // A divisor of 0 or less adds 1 per voiced frame instead of dividing by zero.
    for (int i = 0; i < n; ++i)
        if (f[i] != 0) sum += divisor > 0 ? f[i] / divisor : 1;
    return sum;
}

void ScaleAll(int32_t* f, int n, int32_t factor) {
    // The fraction of a Hz is dropped before scaling: 150.5 Hz with factor 68812 gives 150 * 1.05,
    // about 157.5 Hz. Zeros stay unvoiced.
    for (int i = 0; i < n; ++i) f[i] = static_cast<int32_t>(static_cast<int64_t>(factor) * (f[i] >> 16));
}

}  // namespace

extern "C" {

// Returns the entry nearest the mean, not the middle one: 100, 102, 104, 106, 200 have the mean
// 122.4 and give 106. On a tie the earlier entry stays. values[0] must be readable even for n = 0.
int32_t DoMedianFiltering(const int32_t* values, int n) {
    if (n <= 0) return values[0];
    int64_t mean = 0;
    for (int i = 0; i < n; ++i) mean += static_cast<int64_t>(values[i]) / n;
    int64_t best = 655360000;
    int32_t pick = values[0];
    for (int i = 0; i < n; ++i) {
        const int64_t d = std::llabs(mean - values[i]);
        if (d < best) best = d, pick = values[i];
    }
    return pick;
}

void DoF0RegressionSmoothing(HTS_PStreamSet* pss, int a) {
    int32_t* f = Values(pss);
    int64_t prev = 0;
    for (int i = 0; i < Frames(pss); ++i) {
        if (f[i] == 0) continue;
        const int64_t x = f[i] >> 8;
        // The first frame of a voiced run seeds the filter with itself and so keeps its value;
        // nothing leaks across an unvoiced gap.
        if (i == 0 || f[i - 1] == 0) prev = x;
        // For a = 179 this is about 0.6 * x + 0.4 * prev: after 100 Hz, 110 Hz becomes 106.02 Hz.
        // A larger a gives the past more weight.
        const int64_t y = 2 * ((x * (256 - a) + prev * a) >> 8) - prev;
        f[i] = static_cast<int32_t>(y * 256);
        prev = y;
    }
}

void DoF0MedianSmoothing(HTS_PStreamSet* pss) {
    int32_t* f = Values(pss);
    const int n = Frames(pss);
    int position = 0;
    for (int i = 0; i < n; ++i) {
        position = f[i] == 0 ? 0 : position + 1;
        // The window needs two frames on either side, and the first frame of a run is left alone.
        // Filtering in place means the two earlier entries are already filtered.
        if (f[i] != 0 && i > 1 && i < n - 2 && position >= 2) f[i] = DoMedianFiltering(f + i - 2, 5);
    }
}

void DoF0SporadicSmoothing(HTS_PStreamSet* pss) {
    int32_t* f = Values(pss);
    const int n = Frames(pss);
    const int32_t s = static_cast<int32_t>(VoicedMean(f, n, VoicedRows(pss)));
    // The limit is about 1.4 times the mean. A run that lies wholly above it between unvoiced
    // frames is scaled down: two frames of 200 Hz under a mean of 100 Hz both become 139.8 Hz.
    const int32_t upper = s + 102 * (s >> 8);
    const int32_t base = 154 * (s >> 8);
    for (int i = 1; i <= n - 2; ++i) {
        if (!(f[i] > upper && f[i - 1] == 0)) continue;
        int h = 0;
        int32_t top = 0;
        while (h < n - 2 - i && f[i + h + 1] > upper) {
            ++h;
            if (f[i + h] > top) top = f[i + h];
        }
        const int32_t last = f[i + h];
        // A run that goes on below the limit is not isolated and stays as it is.
        if (f[i + h + 1] != 0) continue;
        const int32_t factor =
            static_cast<int32_t>((static_cast<int64_t>(base + 102 * (top >> 8)) * 65536) / last);
        ScaleAll(f + i, h + 1, factor);
        i += h;  // the loop's step lands after the segment
    }
}

void DoF0VariantSmoothing(HTS_PStreamSet* pss) {
    int32_t* f = Values(pss);
    const int n = Frames(pss);
    for (int i = 1; i <= n - 2; ++i) {
        if (f[i] == 0) continue;
        int e = i;
        int32_t lo = f[i], hi = f[i];
        while (e < n - 1 && f[e] != 0) {
            if (f[e] < lo) lo = f[e];
            if (f[e] > hi) hi = f[e];
            ++e;
        }
        // Acts when the run's spread reaches about 0.4 of its highest value, as with 120 to 200
        // Hz. Each frame then takes 0.3 of itself and 0.7 of its already smoothed predecessor: 200
        // after 120 becomes 144.06 Hz.
        if (hi - lo >= 102 * (hi >> 8))
            for (int k = i + 1; k < e; ++k) f[k] = 77 * (f[k] >> 8) + 179 * (f[k - 1] >> 8);
        i = e;
    }
}

int HTS_smoothing(HTS_PStreamSet* pss) {
    if (!pss || !pss->pstream || pss->nstream <= kMvf || !Values(pss)) return 1;
    int32_t* f = Values(pss);
    const int n = Frames(pss);
    HTS_PStream& lf0 = pss->pstream[kLf0];
    HTS_PStream& mvf = pss->pstream[kMvf];
    const bool have_mvf = mvf.par && mvf.length >= n;
    // Next unread log F0 row. It advances only on flagged frames, because rows exist for voiced
    // frames alone.
    int32_t j = 0;
    for (int i = 0; i < n; ++i) {
        if (f[i] == 1) {
            // A flag without a generated row (a stream left ungenerated) stays unvoiced.
            if (j >= lf0.length || !lf0.par) {
                f[i] = 0;
                continue;
            }
            f[i] = Hertz(lf0.par[j++][0]);
            if (have_mvf && mvf.par[i][0] <= kMvfFloor) mvf.par[i][0] += kMvfLift;
        } else if (f[i] == 0 && have_mvf && mvf.par[i][0] > kBridgeMvf) {
            int gap = 0;
            for (int k = i + 1; k < n; ++k)
                if (f[k] == 1) {
                    gap = k - i;
                    break;
                }
            // Only the first frame of a gap can pass, since its predecessor must be voiced. From
            // 100 Hz to 130 Hz over 3 frames the gap gets 110, 120, 130. Row j is only peeked at;
            // the voiced frame after the gap consumes it.
            if (gap > 0 && i > 0 && f[i - 1] != 0 && j < lf0.length && lf0.par) {
                const int32_t last = f[i - 1];
                const int32_t step = (Hertz(lf0.par[j][0]) - last) / gap;
                for (int k = 0; k < gap; ++k) f[i + k] = last + (k + 1) * step;
            }
        }
    }
    DoF0RegressionSmoothing(pss, 179);
    DoF0MedianSmoothing(pss);
    DoF0SporadicSmoothing(pss);
    DoF0VariantSmoothing(pss);

    const bool wide = engine.sampling_rate == 22050;
    if (g_nTTS_Language == TTS_LANG_KOREAN && g_nTTS_VoiceActor == 2) {
        // Even the neutral factor 65536 passes through ScaleAll and so cuts each value to whole
        // Hz.
        int32_t c = 65536;
        if (g_nTTS_VoiceEmotion == 1 || g_nTTS_VoiceEmotion == 4) c = 68812;
        if (g_nTTS_VoiceEmotion == 2) c = 70123;
        if (g_nTTS_VoiceEmotion == 3) c = wide ? 60949 : 62259;
        ScaleAll(f, n, c);
    }
    if (g_nTTS_Language == TTS_LANG_US_ENGLISH && g_nTTS_VoiceActor == 0 && wide) {
        const int64_t m = j > 0 ? VoicedMean(f, n, j) : 0;
        if (m < kUsLowMean) {
            for (int i = 0; i < n; ++i)
                if (f[i] != 0) f[i] += static_cast<int32_t>(kUsLowMean - m);
            DoF0RegressionSmoothing(pss, 250);
        }
    }
    if (g_nTTS_ctrlF0 != 65536) ScaleAll(f, n, g_nTTS_ctrlF0);
    const float rate = wide ? 22050.0f : 16000.0f;
    // 100 Hz at 16000 gives 160 samples, stored as 160 * 65536. The zero test keeps unvoiced
    // frames out of the division.
    for (int i = 0; i < n; ++i)
        if (f[i] != 0) f[i] = static_cast<int32_t>((rate / (static_cast<float>(f[i]) * (1.0f / 65536.0f))) * 65536.0f);
    return 1;
}

}  // extern "C"
