/*
 * Resamples 16-bit PCM by two in either direction, through second-order sections that run side by
 * side and are summed with a scaled copy of the input. An init call fixes the direction and gains
 * and zeroes the history in an SCD_IIR; ResamplePcm then converts a block to floats, runs the
 * kernel and rounds back to shorts. History and phase stay in the state between blocks, so one
 * state serves one stream, fed in order, until stdpcm_free.
 */
#include "resampler.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace {

constexpr long kSections = 4;
constexpr long kRatio = 2;
constexpr double kDirectGain = -0.620901;

// States point at these tables instead of copying them, so a changed value would reach states
// already running. The first column is all zero, so s0 affects the output only through the
// feedback.
float kNumerator16k[kSections][3] = {
    {0.0f, 0.237252f, -0.575927f},
    {0.0f, -0.10624099f, 0.04658401f},
    {0.0f, 0.02241695f, -0.022660017f},
    {0.0f, -0.8376831f, 0.88953006f},
};
float kDenominator16k[kSections][2] = {
    {0.19066298f, -0.24554598f},
    {0.40248203f, -0.14904499f},
    {0.47929597f, -0.97693706f},
    {0.14822602f, -0.615075f},
};

// Runs every section on input u and adds their outputs to acc, one at a time, as the
// sum is carried in single precision. The zero samples between up-sampled inputs
// (zero_input) take the feedback in double precision.
float RunSections(SCD_IIR* st, float u, bool zero_input, float acc) {
    for (long k = 0; k < st->sections; ++k) {
        float& s0 = st->state[k][0];
        float& s1 = st->state[k][1];
        const float* num = st->num[k];
        const float* den = st->den[k];
        const float w = zero_input ? static_cast<float>(2.0 * (0.0 - static_cast<double>(den[0]) * s0 -
                                                                static_cast<double>(den[1]) * s1))
                                   : 2.0f * (u - den[0] * s0 - den[1] * s1);
        acc += num[2] * w + num[1] * s1 + num[0] * s0;
        // The older value moves out before w replaces the newer one; the reverse order would leave
        // w in both slots.
        s0 = s1;
        s1 = w;
    }
    return acc;
}

float FilteredSample(SCD_IIR* st, float x) {
    const float direct = static_cast<float>(x * st->direct_gain);
    return static_cast<float>(RunSections(st, x, false, direct) * st->output_gain);
}

// There is no direct term, since a zero input adds nothing, but the sections still ring on from
// their history.
float FilteredZero(SCD_IIR* st) {
    return static_cast<float>(RunSections(st, 0.0f, true, 0.0f) * st->output_gain);
}

}  // namespace

SCD_IIR* scd_stdpcm_init(long sections, float (*num)[3], float (*den)[2], double direct_gain,
                         double output_gain, long ratio, char direction) {
    if (sections <= 0 || ratio <= 0 || !num || !den) return nullptr;
    auto* st = static_cast<SCD_IIR*>(std::calloc(1, sizeof(SCD_IIR)));
    if (!st) return nullptr;
    st->state = static_cast<float(*)[2]>(std::calloc(static_cast<size_t>(sections), sizeof(float[2])));
    if (!st->state) {
        std::free(st);
        return nullptr;
    }
    st->sections = sections;
    st->ratio = ratio;
    // A multiple of ratio makes the first input of a stream yield an output.
    st->phase = ratio;
    st->output_gain = output_gain;
    st->direct_gain = direct_gain;
    // Borrowed: both tables must outlive the state, and stdpcm_free leaves them alone.
    st->num = num;
    st->den = den;
    st->direction = direction;
    return st;
}

SCD_IIR* stdpcm_1_to_2_init() {
    // Half the filter's inputs are inserted zeros, which halves the level; the output gain of 2.0
    // makes up for it.
    return scd_stdpcm_init(kSections, kNumerator16k, kDenominator16k, kDirectGain, 2.0, kRatio, 'U');
}

SCD_IIR* stdpcm_2_to_1_init() {
    return scd_stdpcm_init(kSections, kNumerator16k, kDenominator16k, kDirectGain, 1.0, kRatio, 'D');
}

void stdpcm_free(SCD_IIR* state) {
    if (!state) return;
    std::free(state->state);
    std::free(state);
}

long stdpcm_output_capacity(const SCD_IIR* state, long count) {
    if (!state || count <= 0) return 0;
    if (state->direction == 'U') return count * state->ratio;
    // Rounded up for a block that starts on a kept sample: 3 inputs at ratio 2 give up to 2
    // outputs.
    return (count + state->ratio - 1) / state->ratio;
}

long stdpcm_kernel(long count, float* in, SCD_IIR* st, float* out) {
    long produced = 0;
    if (st->direction == 'U') {
        for (long i = 0; i < count * st->ratio; ++i)
            out[produced++] = i % st->ratio == 0 ? FilteredSample(st, in[i / st->ratio]) : FilteredZero(st);
        return produced;
    }
    for (long i = 0; i < count; ++i) {
        // Skipped inputs still go through the sections, as the feedback needs each sample; only
        // their sums are dropped.
        if (st->phase % st->ratio == 0)
            out[produced++] = FilteredSample(st, in[i]);
        else
            RunSections(st, in[i], false, 0.0f);
        ++st->phase;
    }
    st->phase %= st->ratio;
    return produced;
}

void sh2fl_alt(long count, short* in, float* out, short mask) {
    for (long i = 0; i < count; ++i)
        out[i] = static_cast<float>(static_cast<short>(in[i] & mask)) * (1.0f / 32768.0f);
}

long fl2sh(long count, float* in, short* out, double offset, short mask) {
    long clipped = 0;
    for (long i = 0; i < count; ++i) {
        double v = in[i] * 32768.0;
        if (offset == 0.0) {
            if (v > 32767.0) {
                out[i] = static_cast<short>(mask & 32767);
                ++clipped;
            } else if (v < -32768.0) {
                out[i] = static_cast<short>(mask & -32768);
                ++clipped;
            } else {
                out[i] = static_cast<short>(mask & static_cast<short>(std::trunc(v)));
            }
            continue;
        }
        // Adding the offset away from zero and then truncating rounds to nearest at 0.5: -1.6
        // becomes -2.1, then -2.
        v = v >= 0.0 ? v + offset : v - offset;
        if (v > 32767.0) {
            out[i] = static_cast<short>(mask & 32767);
            ++clipped;
        } else if (v < -32768.0) {
            // With an offset and a full mask the negative limit is -32767, not the -32768 of the
            // truncating path above.
            out[i] = static_cast<short>(-(mask & 32767));
            ++clipped;
        } else {
            const short magnitude = static_cast<short>(std::trunc(std::fabs(v)));
            out[i] = static_cast<short>(mask & (v < 0.0 ? -magnitude : magnitude));
        }
    }
    return clipped;
}

void sh2fl(long count, short* in, float* out, long bits, char normalise) {
    // Shifts the caller's buffer in place, so a second call on the same samples would shift them
    // again.
    if (bits != 16)
        for (long i = 0; i < count; ++i) in[i] = static_cast<short>(in[i] >> (16 - bits));
    const float scale = bits < 16 ? std::ldexp(1.0f, static_cast<int>(bits - 1)) : 32768.0f;
    for (long i = 0; i < count; ++i) out[i] = normalise ? in[i] / scale : static_cast<float>(in[i]);
}

bool ResamplePcm(SCD_IIR* state, const short* pcm, long count, std::vector<short>* result) {
    try {
        std::vector<float> in(static_cast<size_t>(count));
        sh2fl_alt(count, const_cast<short*>(pcm), in.data(), -1);
        // Sized from the state, not the method: a down-sampling call on an up-sampling
        // state produces twice its input.
        std::vector<float> out(static_cast<size_t>(stdpcm_output_capacity(state, count)), 0.0f);
        const long produced = stdpcm_kernel(count, in.data(), state, out.data());
        // The capacity is an upper bound; a down-sampler that starts on a skipped input can yield
        // less, so the result takes the produced count.
        result->assign(static_cast<size_t>(produced), 0);
        fl2sh(produced, out.data(), result->data(), 0.5, -1);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
