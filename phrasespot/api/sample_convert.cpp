// Sample-rate conversion. Only the coefficient table is built in floating point; each
// output sample is one integer multiply, division and addition per tap.
#include "sample_convert.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "../support/ps_support.h"
#include "zqv_session.h"

namespace {

// Downsampling lengthens the filter by M / L, so this caps the rate drop: 48000 to 8000 needs 162
// * 6 = 972 taps, while a ratio of 10 needs 1620 and is refused.
constexpr uint32_t kMaxTaps = 1536;

// Euclid's method; sampleConvert rejects zero rates first, so the result is non-zero and can be
// divided by.
uint32_t Gcd(uint32_t a, uint32_t b) {
    while (b != 0) {
        uint32_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// Reduces the rates to L outputs per M inputs and builds L rows of N taps, one per fractional
// offset of an output between input samples. 44100 to 16000 gives g = 100, L = 160, M = 441 and N
// = 446.
SampleConverter* Build(uint32_t outputRate, uint32_t inputRate) {
    const uint32_t g = Gcd(inputRate, outputRate);
    const uint32_t L = outputRate / g, M = inputRate / g;
    double taps, cutoff, width;
    // Cutoff and width are in cycles per input sample. When downsampling they shrink by L / M, so
    // the cutoff stays at 0.461 of the lower rate and limits aliasing.
    if (M < L) {
        taps = floor(162.0 * L / M);
        cutoff = 0.461;
        width = 0.0116;
    } else {
        taps = floor(162.0 * M / L);
        cutoff = 0.461 * L / M;
        width = 0.0116 * L / M;
    }
    if (taps < 1 || taps > kMaxTaps) return nullptr;
    const uint32_t N = static_cast<uint32_t>(taps);
    if (static_cast<uint64_t>(L) * N > (64u << 20)) return nullptr;  // a table no sane rate pair needs

    auto* c = static_cast<SampleConverter*>(DBCalloc(sizeof(SampleConverter)));
    c->inputRate = inputRate;
    c->up = L;
    c->down = M;
    c->taps = N;
    // Room for one filter span plus the input left over when the output count is rounded down;
    // 48000 to 8000 gives 972 + 5 + 2 = 979.
    c->historyCapacity = N + (M > L ? M - L : 0) + 2;
    c->coefficients = static_cast<int16_t*>(DBMalloc(static_cast<size_t>(L) * N * sizeof(int16_t)));
    c->history = static_cast<int16_t*>(DBCalloc(c->historyCapacity * sizeof(int16_t)));
    // Half a filter of leading zeros centres the first output on the first input sample.
    c->historyFill = N / 2;
    for (uint32_t j = 0; j < L; ++j) {
        double position = static_cast<double>(j) * M / L;
        double fraction = position - floor(position);
        for (uint32_t i = 0; i < N; ++i) {
            double t = fraction + (N - 1) / 2.0 - i;
            double x = 2 * M_PI * cutoff * t;
            // sin(x) / x tends to 1 at the centre tap, where the division would be 0 / 0.
            double s = fabs(x) < 1e-50 ? 1.0 : sin(fmod(x, 2 * M_PI)) / x;
            int v = static_cast<int>(floor(2 * cutoff * s * exp(-M_PI * (2 * width * t) * (2 * width * t)) * 0.8 * 16384 + 0.5));
            if (static_cast<uint32_t>(v + 32767) > 96118u)
                fprintf(stderr, "OVERFLOW on icoeff: %u\n", static_cast<uint32_t>(v));
            c->coefficients[j * N + i] = static_cast<int16_t>(v);
        }
    }
    return c;
}

// One output sample over the virtual input: the history, then `samples` (none when
// flushing); positions beyond what is held read as 0.
int16_t Output(const SampleConverter* c, uint64_t first, uint32_t phase, const int16_t* samples, uint64_t count) {
    const int16_t* coef = c->coefficients + static_cast<size_t>(phase) * c->taps;
    const uint64_t fill = c->historyFill;
    int32_t sum = 0;
    for (uint32_t k = 0; k < c->taps; ++k) {
        uint64_t n = first + k;
        int32_t x = n < fill ? c->history[n] : n - fill < count ? samples[n - fill] : 0;
        // Dividing each product by 1024 here and the sum by 16 at the end undoes the 16384 scale
        // of the coefficients, leaving their 0.8 gain. Splitting the division keeps the running
        // sum small in 32 bits.
        sum += coef[k] * x / 1024;
    }
    return static_cast<int16_t>(sum / 16);
}

int16_t* NewOutput(uint64_t n) {
    return n == 0 ? nullptr : static_cast<int16_t*>(DBMalloc(static_cast<size_t>(n) * sizeof(int16_t)));
}

// The stream starts afresh: empty history, positions 0.
void Restart(SampleConverter* c) {
    sampleConverterReset(c);
    c->outputPosition = c->inputBase = 0;
    c->phaseBase = 0;
}

int Convert(SampleConverter* c, const int16_t* samples, uint32_t count, int16_t** out, uint32_t* outCount) {
    const uint32_t L = c->up, M = c->down, N = c->taps, F = c->historyFill;
    *out = nullptr;
    *outCount = 0;
    if (count == 0) {
        // Flushing emits only outputs for input beyond the leading half filter, so a fresh stream
        // (F = N / 2) yields none and a null buffer.
        uint64_t n = N < 2 * F ? static_cast<uint64_t>(F - N / 2) * L / M : 0;
        int16_t* o = NewOutput(n);
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t P = M * (c->outputPosition + i) / L;
            o[i] = Output(c, P - c->inputBase, static_cast<uint32_t>((c->phaseBase + i) % L), nullptr, 0);
        }
        Restart(c);
        *out = o;
        *outCount = static_cast<uint32_t>(n);
        return 1;
    }
    // Input that still fits is only stored: the call succeeds with a null buffer and zero count.
    // Past this point count + F exceeds N, so the subtraction below cannot wrap.
    if (static_cast<uint64_t>(count) + F <= c->historyCapacity) {
        memcpy(c->history + F, samples, count * sizeof(int16_t));
        c->historyFill = F + count;
        return 1;
    }
    const uint64_t n = (static_cast<uint64_t>(count) + F - N) * L / M;
    if (n > UINT32_MAX) return 0;
    int16_t* o = NewOutput(n);
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t P = M * (c->outputPosition + i) / L;
        o[i] = Output(c, P - c->inputBase, static_cast<uint32_t>((c->phaseBase + i) % L), samples, count);
    }
    c->phaseBase = static_cast<uint32_t>((c->phaseBase + n) % L);
    const uint64_t base = M * (c->outputPosition + n) / L;
    c->outputPosition += n;
    // Count of old history samples still needed from base, the next output's first input; negative
    // if base lies inside the new block. With N = 972, F = 486 and 1000 new samples at 6:1, n =
    // 85, base = 510, keep = -24 and fill = 976.
    const int64_t keep = static_cast<int64_t>(c->inputBase) + F - static_cast<int64_t>(base);
    const int64_t fill = count + keep;
    if (fill < 0 || fill > c->historyCapacity) {  // the tail no longer fits: the stream is lost
        DBFree(o);
        return 0;
    }
    if (keep >= 0) {
        // The kept tail must move to the front before the new samples are appended, and the ranges
        // can overlap.
        memmove(c->history, c->history + F - keep, keep * sizeof(int16_t));
        memcpy(c->history + keep, samples, count * sizeof(int16_t));
    } else {
        memcpy(c->history, samples + (count - fill), fill * sizeof(int16_t));
    }
    c->historyFill = static_cast<uint32_t>(fill);
    c->inputBase = base;
    *out = o;
    *outCount = static_cast<uint32_t>(n);
    return 1;
}

}  // namespace

// Leaves the positions and phase alone; inputBase already matches the next output, so conversion
// can go on from there. Restart clears them too.
void sampleConverterReset(SampleConverter* c) {
    if (c == nullptr) return;
    memset(c->history, 0, c->historyCapacity * sizeof(int16_t));
    c->historyFill = c->taps / 2;
}

void sampleConverterFree(SampleConverter* c) {
    if (c == nullptr) return;
    DBFree(c->coefficients);
    DBFree(c->history);
    DBFree(c);
}

int sampleConvert(zqvSession* s, SampleConverter** state, uint32_t outputRate, uint32_t inputRate,
                  const int16_t* samples, uint32_t count, int16_t** out, uint32_t* outCount) {
    if (state == nullptr) return 0;
    auto fail = [state] {
        sampleConverterFree(*state);
        *state = nullptr;
        return 0;
    };
    // A flush is a zero count, but it still needs a non-null samples pointer.
    if (samples == nullptr) {
        if (s != nullptr) zqvSetError(s, "zqvRecogSampleConvert failed: invalid input buffer");
        return fail();
    }
    if (s == nullptr || out == nullptr || outCount == nullptr || inputRate == 0 || outputRate == 0) return fail();
    int ok = DBCatchPanic(
        [&] {
            // Only the input rate is compared, so a state must be kept to one output rate. A new
            // input rate drops the buffered tail unflushed.
            if (*state == nullptr || (*state)->inputRate != inputRate) {
                sampleConverterFree(*state);
                *state = Build(outputRate, inputRate);
                if (*state == nullptr) {
                    char text[128];
                    snprintf(text, sizeof text, "zqvRecogSampleConvert failed: no converter from %u Hz to %u Hz",
                             inputRate, outputRate);
                    zqvSetError(s, text);
                    return 0;
                }
            }
            return Convert(*state, samples, count, out, outCount);
        },
        0);
    // Failure discards the converter, so the next call starts a new stream.
    return ok ? 1 : fail();
}
