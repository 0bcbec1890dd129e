// Parametric equaliser bands, biquads after the audio-EQ cookbook forms (see peq.h);
// set up from ids 120..140 of a beam filter's store, run in its output stage.
#include "peq.h"

#include <cmath>
#include <new>

namespace {
// Turns stored equaliser settings into filter coefficients and runs audio blocks through them.
// Peq_Init loads five bands and has create_eq design each one; Peq_Process then sends a block
// through peq band by band, in place, so a running band filters the output of the one before it.
// Coefficients and sample history sit together in the record, so two signals sharing one record
// would mix their histories. Init must follow Create, because a fresh record has enable 0 and
// processes nothing.
constexpr double kPi = 3.14159265358979323846;
}

int Peq_Create(PeqHandle* out) {
    if (out == nullptr) return -1;
    PeqRecord* record = new (std::nothrow) PeqRecord();  // value-initialised: all zero
    *out = record;
    if (record == nullptr) return -1;
    record->reserved = 0;
    return 0;
}

int Peq_Init(PeqHandle handle, const kxutil::AudioEffectParam& store) {
    if (handle == nullptr) return 1;
    int enable = 0;
    store.Get(120, enable);
    handle->enable = enable;
    for (int i = 0; i < 5; ++i) {
        PEQPara_t_& band = handle->band[i];
        const int base = 121 + 4 * i;
        // The results of Get are not looked at, so these presets decide what a band holds when Get
        // leaves a value unwritten: fc 0, which keeps the band off.
        band.fc = 0.0f;
        band.gain = 0.0f;
        band.q = 0.0f;
        band.type = 0;
        store.Get(base, band.fc);
        store.Get(base + 1, band.gain);
        store.Get(base + 2, band.q);
        store.Get(base + 3, band.type);
        create_eq(band);
    }
    return 0;
}

int Peq_Process(PeqHandle handle, float* x) {
    if (handle == nullptr || handle->enable == 0) return 1;
    for (PEQPara_t_& band : handle->band)
        if (band.fc > 0.0f && band.gain != 0.0f) peq(band, x);
    return 0;
}

int Peq_Free(PeqHandle handle) {
    delete handle;
    return 0;
}

void create_eq(PEQPara_t_& band) {
    if (band.fc == 0.0f) return;
    // Dividing by 40 rather than 20 makes A the square root of the amplitude gain; the formulas
    // below apply it twice. For -8 dB, A = 0.631 and the gain at the centre is A * A = 0.398.
    const float A = static_cast<float>(std::pow(10.0, band.gain / 40.0));
    const float w0 = static_cast<float>(2.0 * kPi * band.fc / kPeqRate);
    const float c = static_cast<float>(std::cos(static_cast<double>(w0)));
    const float s = static_cast<float>(std::sin(static_cast<double>(w0)));
    const float alpha = static_cast<float>(s * 0.5 / band.q);
    // Shelves in double precision, stored as float.
    const double dA = A, dc = c, dalpha = alpha, sq = 2.0 * std::sqrt(dA) * dalpha;
    switch (band.type) {
        case 0:
            band.b0 = 1.0f + alpha * A;
            band.b1 = -2.0f * c;
            band.b2 = 1.0f - alpha * A;
            band.a0 = 1.0f + alpha / A;
            band.a1 = -2.0f * c;
            band.a2 = 1.0f - alpha / A;
            break;
        // At 0 Hz the numerator sums to 4 * A * A * (1 - c) and the denominator to 4 * (1 - c), so
        // the gain there is A * A: 1.995 for +6 dB.
        case 1:
            band.b0 = static_cast<float>(dA * ((dA + 1) - (dA - 1) * dc + sq));
            band.b1 = static_cast<float>(2 * dA * ((dA - 1) - (dA + 1) * dc));
            band.b2 = static_cast<float>(dA * ((dA + 1) - (dA - 1) * dc - sq));
            band.a0 = static_cast<float>((dA + 1) + (dA - 1) * dc + sq);
            band.a1 = static_cast<float>(-2 * ((dA - 1) + (dA + 1) * dc));
            band.a2 = static_cast<float>((dA + 1) + (dA - 1) * dc - sq);
            break;
        case 2:
            band.b0 = static_cast<float>(dA * ((dA + 1) + (dA - 1) * dc + sq));
            band.b1 = static_cast<float>(-2 * dA * ((dA - 1) + (dA + 1) * dc));
            band.b2 = static_cast<float>(dA * ((dA + 1) + (dA - 1) * dc - sq));
            band.a0 = static_cast<float>((dA + 1) - (dA - 1) * dc + sq);
            band.a1 = static_cast<float>(2 * ((dA - 1) - (dA + 1) * dc));
            band.a2 = static_cast<float>((dA + 1) - (dA - 1) * dc - sq);
            break;
        // Low-pass and high-pass ignore A, yet Peq_Process still skips them when gain is 0.
        case 3:
            band.b0 = (1.0f - c) * 0.5f;
            band.b1 = 1.0f - c;
            band.b2 = (1.0f - c) * 0.5f;
            band.a0 = 1.0f + alpha;
            band.a1 = -2.0f * c;
            band.a2 = 1.0f - alpha;
            break;
        case 4:
            band.b0 = (1.0f + c) * 0.5f;
            band.b1 = -(1.0f + c);
            band.b2 = (1.0f + c) * 0.5f;
            band.a0 = 1.0f + alpha;
            band.a1 = -2.0f * c;
            band.a2 = 1.0f - alpha;
            break;
        default:
            // An unknown kind passes the signal through rather than dividing by zero.
            band.b0 = band.a0 = 1.0f;
            band.b1 = band.b2 = band.a1 = band.a2 = 0.0f;
            break;
    }
    band.x0 = band.x1 = band.x2 = 0.0f;
    band.y0 = band.y1 = band.y2 = 0.0f;
}

void peq(PEQPara_t_& band, float* x) {
    for (int i = 0; i < kPeqBlock; ++i) {
        const float in = x[i];
        // Summed in double: bands with poles near z = 1 (low shelves) would otherwise
        // feed float rounding back into their output.
        const double sum = double(band.b0) * in + double(band.b1) * band.x1 +
                           double(band.b2) * band.x2 - double(band.a1) * band.y1 -
                           double(band.a2) * band.y2;
        // The coefficients are stored unnormalised, so the division by a0 belongs to each sample.
        const float y = static_cast<float>(sum / band.a0);
        band.x0 = in;
        // The older value moves first; the other way round, x2 would receive the new input and the
        // previous sample would be lost.
        band.x2 = band.x1;
        band.x1 = in;
        band.y0 = y;
        band.y2 = band.y1;
        band.y1 = y;
        x[i] = y;
    }
}
