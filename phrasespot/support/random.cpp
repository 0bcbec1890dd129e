// The lagged Fibonacci generator in its 2002 form and the noise mixer built on it.
#include "random.h"

#include <math.h>
#include <string.h>

#include <memory>

#include "ps_support.h"

namespace {

// Produces a repeatable stream of 30-bit integers and uses it to mix noise into 16-bit audio.
// RanStart turns a seed into a lag table, which RanArray needs to extend the stream and then
// leaves ready for its next call. randomNext serves values from a buffered batch, while randomFill
// bypasses that buffer. addNoiseAtSnr seeds its generators from the samples and returns a new
// block.
constexpr int kLong = RANDOM_LAG;  // KK
constexpr int kShort = 37;         // LL
constexpr int32_t kModulus = 1 << 30;
constexpr int kSeedPasses = 70;

// The mask brings a negative difference back into 0..2^30-1: 3 - 5 = -2 becomes 1073741822.
inline int32_t ModDiff(int32_t x, int32_t y) { return (x - y) & (kModulus - 1); }

void RanArray(int32_t* lags, int32_t* a, int n) {
    int i, j;
    for (j = 0; j < kLong; ++j) a[j] = lags[j];
    for (; j < n; ++j) a[j] = ModDiff(a[j - kLong], a[j - kShort]);
    // j runs on past n, so these are stream values n to n+99, kept as the next lags. From i = 37
    // the nearer term lies beyond a and comes from the lags just written.
    for (i = 0; i < kShort; ++i, ++j) lags[i] = ModDiff(a[j - kLong], a[j - kShort]);
    for (; i < kLong; ++i, ++j) lags[i] = ModDiff(a[j - kLong], lags[i - kShort]);
}

void RanStart(int32_t* lags, int32_t seed) {
    int32_t x[kLong + kLong - 1];
    int32_t ss = (seed + 2) & (kModulus - 2);
    for (int j = 0; j < kLong; ++j) {
        x[j] = ss;
        ss <<= 1;
        // Wraps the top bit round to bit 1 and keeps ss even: 2^29 doubles to 2^30 and becomes 2.
        if (ss >= kModulus) ss -= kModulus - 2;
    }
    // Makes x[1] the one odd entry; if all were even, every later difference would be even too.
    x[1]++;
    ss = seed & (kModulus - 1);
    for (int t = kSeedPasses - 1; t != 0;) {
        for (int j = kLong - 1; j > 0; --j) x[j + j] = x[j], x[j + j - 1] = 0;
        // Folds entries 198 to 100 back below 100. Going downwards also catches what lands at 100
        // or above, as 198 does at 135.
        for (int j = kLong + kLong - 2; j >= kLong; --j) {
            x[j - (kLong - kShort)] = ModDiff(x[j - (kLong - kShort)], x[j]);
            x[j - kLong] = ModDiff(x[j - kLong], x[j]);
        }
        if (ss & 1) {
            for (int j = kLong; j > 0; --j) x[j] = x[j - 1];
            x[0] = x[kLong];
            x[kShort] = ModDiff(x[kShort], x[kLong]);
        }
        // t falls only once the seed's bits are used up, so seed 1 takes one pass plus 69.
        if (ss != 0) ss >>= 1;
        else --t;
    }
    int j = 0;
    for (; j < kShort; ++j) lags[j + kLong - kShort] = x[j];
    for (; j < kLong; ++j) lags[j - kShort] = x[j];
    for (j = 0; j < 10; ++j) RanArray(lags, x, kLong + kLong - 1);
}


// Needs count >= 1. The sum is unsigned and may wrap on the way: -5 + 3 + 4 gives 2.
int32_t NoiseSeed(const int16_t* samples, uint32_t count) {
    return static_cast<int32_t>(samples[0] + count + samples[count - 1]);
}

int16_t* Copy(const int16_t* samples, uint32_t count) {
    auto* out = static_cast<int16_t*>(DBMalloc(count * sizeof(int16_t)));
    memcpy(out, samples, count * sizeof(int16_t));
    return out;
}

}  // namespace

RandomState* randomCreate(int seed) {
    auto* st = static_cast<RandomState*>(DBCalloc(sizeof(RandomState)));
    RanStart(st->lags, seed);
    // Marks the buffer as used up, so the first randomNext generates a batch.
    st->position = RANDOM_LAG;
    return st;
}

int32_t randomNext(RandomState* st) {
    if (st->position >= RANDOM_LAG) {
        RanArray(st->lags, st->buffer, RANDOM_BATCH);
        st->position = 0;
    }
    return st->buffer[st->position++];
}

void randomFill(RandomState* st, int32_t* values, int count) { RanArray(st->lags, values, count); }

void randomFree(RandomState* st) { DBFree(st); }

int16_t* addNoiseAtSnr(const int16_t* samples, uint32_t count, const int16_t* noise, uint32_t noiseLength,
                       float snrDb, uint16_t sampleRate, float startMs, float endMs) {
    if (samples == nullptr || count == 0) return nullptr;
    return DBCatchPanic(
        [&]() -> int16_t* {
            if (snrDb >= 255.0f) return Copy(samples, count);
            std::unique_ptr<int16_t, DBDeleter> generated;
            uint32_t length = noiseLength;
            if (noise == nullptr) {
                length = sampleRate / 4;
                if (length == 0) return Copy(samples, count);
                generated.reset(static_cast<int16_t*>(DBMalloc(length * sizeof(int16_t))));
                RandomState* rng = randomCreate(NoiseSeed(samples, count));
                // Maps 0..2^30-1 onto -4000..4000.
                for (uint32_t i = 0; i < length; ++i)
                    generated.get()[i] = static_cast<int16_t>(static_cast<int>(randomNext(rng) / 1073741823.0 * 8000) - 4000);
                randomFree(rng);
                noise = generated.get();
            }
            if (length == 0) return Copy(samples, count);

            // The window is kept inside the block whatever the caller asks.
            uint32_t first = 0, last = count;
            if (startMs != endMs) {
                double a = startMs / 1000.0 * sampleRate + 0.5, b = endMs / 1000.0 * sampleRate + 0.5;
                // Limits are tested before the cast, since converting an out-of-range double is
                // undefined. 10 ms at 16000 Hz gives 160.5, so sample 160.
                first = a <= 0 ? 0 : a >= count ? count : static_cast<uint32_t>(a);
                last = b <= 0 ? 0 : b >= count ? count : static_cast<uint32_t>(b);
            }
            RandomState* rng = randomCreate(NoiseSeed(samples, count));
            const uint32_t phase = static_cast<uint32_t>(randomNext(rng)) % length;
            randomFree(rng);

            double signalEnergy = 0, noiseEnergy = 0;
            const uint32_t n = last > first ? last - first : 0;
            for (uint32_t j = 0; j < n; ++j) {
                double x = samples[first + j], v = noise[(phase + j) % length];
                signalEnergy += x * x;
                noiseEnergy += v * v;
            }
            // An empty window or silent noise would mean dividing by zero below.
            if (n == 0 || noiseEnergy / n == 0) return Copy(samples, count);
            // RMS ratio over 10^(snrDb/20): signal 1000, noise 500 and 20 dB give 2 / 10 = 0.2.
            // The window only sets this gain; the noise goes over the whole block.
            const double gain = sqrt((signalEnergy / n) / (noiseEnergy / n)) / sqrt(pow(10.0, snrDb / 10.0));

            std::unique_ptr<double, DBDeleter> mixed(static_cast<double*>(DBMalloc(count * sizeof(double))));
            double peak = 0;
            for (uint32_t k = 0; k < count; ++k) {
                double m = samples[k] + gain * noise[(phase + k) % length];
                mixed.get()[k] = m;
                double magnitude = fabs(trunc(m + 0.5));
                if (magnitude > peak) peak = magnitude;
            }
            // The peak must be known first, hence the pass in doubles. A peak of 40000 scales
            // speech and noise alike by about 0.819.
            const double scale = peak < 32767 ? 1.0 : 32766.0 / peak;
            auto* out = static_cast<int16_t*>(DBMalloc(count * sizeof(int16_t)));
            for (uint32_t k = 0; k < count; ++k) {
                double v = trunc(mixed.get()[k] * scale + 0.5);
                out[k] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
            }
            return out;
        },
        static_cast<int16_t*>(nullptr));
}
