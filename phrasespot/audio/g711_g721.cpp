// G.711 mu-law and the 32 kbit/s G.721 adaptive coder. The coder works on 14-bit
// linear values; the decoder and encoder below move between them and 16 bits.
#include "g711_g721.h"

#include <stdlib.h>

#include "../support/ps_support.h"

namespace {

constexpr int kUlawBias = 0x84;
constexpr int kUlawClip = 32635;

}  // namespace

int16_t ulawToLinear(uint8_t code) {
    int u = ~code & 0xFF;
    int t = (((u & 0x0F) << 3) + kUlawBias) << ((u & 0x70) >> 4);
    return static_cast<int16_t>((u & 0x80) ? kUlawBias - t : t - kUlawBias);
}

uint8_t linearToUlaw(int16_t sample) {
    int pcm = sample;
    int sign = 0;
    if (pcm < 0) {
        sign = 0x80;
        pcm = -pcm;
    }
    if (pcm > kUlawClip) pcm = kUlawClip;
    pcm += kUlawBias;
    int segment = 0;
    for (int top = pcm >> 8; top != 0; top >>= 1) ++segment;
    int mantissa = (pcm >> (segment + 3)) & 0x0F;
    uint8_t code = static_cast<uint8_t>(~(sign | (segment << 4) | mantissa));
    // The all-zero code is kept off the line.
    return code == 0 ? 0x02 : code;
}

namespace {

// Coder state, in the standard's fixed-point units.
struct G721State {
    int32_t yl = 34816;  // slow quantiser scale factor
    int16_t yu = 544;    // fast quantiser scale factor
    int16_t dms = 0;     // short-term mean of F(I)
    int16_t dml = 0;     // long-term mean of F(I)
    int16_t ap = 0;      // speed control
    int16_t a[2] = {0, 0};               // pole predictor coefficients
    int16_t b[6] = {0, 0, 0, 0, 0, 0};   // zero predictor coefficients
    int16_t pk[2] = {0, 0};              // signs of dq + sez
    int16_t dq[6] = {32, 32, 32, 32, 32, 32};  // quantised differences, floating format
    int16_t sr[2] = {32, 32};            // reconstructed signal, floating format
    int16_t td = 0;                      // tone detected
};

const int16_t kPowers[15] = {1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000};
// Decision levels of the 4-bit quantiser (log2 domain, 1/128 units, relative to y).
const int16_t kQuantLevels[7] = {-124, 80, 178, 246, 300, 349, 400};
// Per code: reconstruction level, scale factor multiplier W(I) x 16, F(I) x 512.
const int16_t kReconLevel[16] = {-2048, 4, 135, 213, 273, 323, 373, 425, 425, 373, 323, 273, 213, 135, 4, -2048};
const int16_t kScaleW[16] = {-12, 18, 41, 64, 112, 198, 355, 1122, 1122, 355, 198, 112, 64, 41, 18, -12};
const int16_t kSpeedF[16] = {0, 0, 0, 0x200, 0x200, 0x200, 0x600, 0xE00, 0xE00, 0x600, 0x200, 0x200, 0x200, 0, 0, 0};

// The index of the first table entry above `value`, or the table size.
int FirstAbove(int value, const int16_t* table, int size) {
    int i = 0;
    while (i < size && value >= table[i]) ++i;
    return i;
}

// FMULT: a predictor coefficient times a floating-format signal value.
int FloatMultiply(int an, int srn) {
    int magnitude = an > 0 ? an : ((-an) & 0x1FFF);
    int exponent = FirstAbove(magnitude, kPowers, 15) - 6;
    int mantissa = magnitude == 0 ? 32 : exponent >= 0 ? magnitude >> exponent : magnitude << -exponent;
    int productExponent = exponent + ((srn >> 6) & 0xF) - 13;
    int productMantissa = (mantissa * (srn & 0x3F) + 0x30) >> 4;
    int value = productExponent >= 0 ? (productMantissa << productExponent) & 0x7FFF
                                     : productMantissa >> -productExponent;
    return (an ^ srn) < 0 ? -value : value;
}

int ZeroPrediction(const G721State& st) {
    int sum = 0;
    for (int i = 0; i < 6; ++i) sum += FloatMultiply(st.b[i] >> 2, st.dq[i]);
    return sum;
}

int PolePrediction(const G721State& st) {
    return FloatMultiply(st.a[1] >> 2, st.sr[1]) + FloatMultiply(st.a[0] >> 2, st.sr[0]);
}

// MIX of the fast and slow scale factors by the speed control.
int ScaleFactor(const G721State& st) {
    if (st.ap >= 256) return st.yu;
    int y = st.yl >> 6;
    int difference = st.yu - y;
    int speed = st.ap >> 2;
    if (difference > 0) y += (difference * speed) >> 6;
    else if (difference < 0) y += (difference * speed + 0x3F) >> 6;
    return y;
}

int Quantize(int d, int y) {
    int magnitude = abs(d);
    int exponent = FirstAbove(magnitude >> 1, kPowers, 15);
    int mantissa = ((magnitude << 7) >> exponent) & 0x7F;
    int dln = (exponent << 7) + mantissa - (y >> 2);
    int i = FirstAbove(dln, kQuantLevels, 7);
    if (d < 0) return 15 - i;
    return i == 0 ? 15 : i;
}

// The quantised difference, sign and magnitude in 16 bits (sign in bit 15).
int Reconstruct(bool negative, int level, int y) {
    int dql = level + (y >> 2);
    if (dql < 0) return negative ? -0x8000 : 0;
    int exponent = (dql >> 7) & 15;
    int mantissa = 128 + (dql & 127);
    int dq = (mantissa << 7) >> (14 - exponent);
    return negative ? dq - 0x8000 : dq;
}

// The floating format of the predictor memories: exponent in bits 6 to 9, six
// mantissa bits, negative values 0x400 below their magnitude's code.
int16_t ToFloat(int magnitude, bool negative) {
    int exponent = FirstAbove(magnitude, kPowers, 15);
    int code = (exponent << 6) + ((magnitude << 6) >> exponent);
    return static_cast<int16_t>(negative ? code - 0x400 : code);
}

void Adapt(G721State& st, int y, int code, int dq, int sr, int dqsez) {
    int wi = kScaleW[code] << 5;
    int fi = kSpeedF[code];
    int pk0 = dqsez < 0 ? 1 : 0;
    int magnitude = dq & 0x7FFF;

    // Transition detector: a large step while a tone was detected.
    int ylInt = st.yl >> 15;
    int ylFrac = (st.yl >> 10) & 0x1F;
    int thr1 = (32 + ylFrac) << ylInt;
    int thr2 = ylInt > 9 ? 31 << 10 : thr1;
    int dqThreshold = (thr2 + (thr2 >> 1)) >> 1;
    bool transition = st.td != 0 && magnitude > dqThreshold;

    int yu = y + ((wi - y) >> 5);
    if (yu < 544) yu = 544;
    else if (yu > 5120) yu = 5120;
    st.yu = static_cast<int16_t>(yu);
    st.yl += yu + ((-st.yl) >> 6);

    int a2p = 0;
    if (transition) {
        st.a[0] = st.a[1] = 0;
        for (int16_t& bi : st.b) bi = 0;
    } else {
        int pks1 = pk0 ^ st.pk[0];
        a2p = st.a[1] - (st.a[1] >> 7);
        if (dqsez != 0) {
            int fa1 = pks1 ? st.a[0] : -st.a[0];
            if (fa1 < -8191) a2p -= 0x100;
            else if (fa1 > 8191) a2p += 0xFF;
            else a2p += fa1 >> 5;
            if (pk0 ^ st.pk[1]) {
                if (a2p <= -12160) a2p = -12288;
                else if (a2p >= 12416) a2p = 12288;
                else a2p -= 0x80;
            } else if (a2p <= -12416) {
                a2p = -12288;
            } else if (a2p >= 12160) {
                a2p = 12288;
            } else {
                a2p += 0x80;
            }
        }
        st.a[1] = static_cast<int16_t>(a2p);
        int a1 = st.a[0] - (st.a[0] >> 8);
        if (dqsez != 0) a1 += pks1 == 0 ? 192 : -192;
        int a1Limit = 15360 - a2p;
        if (a1 < -a1Limit) a1 = -a1Limit;
        else if (a1 > a1Limit) a1 = a1Limit;
        st.a[0] = static_cast<int16_t>(a1);
        for (int i = 0; i < 6; ++i) {
            int bi = st.b[i] - (st.b[i] >> 8);
            if (magnitude != 0) bi += (dq ^ st.dq[i]) >= 0 ? 128 : -128;
            st.b[i] = static_cast<int16_t>(bi);
        }
    }

    for (int i = 5; i > 0; --i) st.dq[i] = st.dq[i - 1];
    st.dq[0] = magnitude == 0 ? static_cast<int16_t>(dq >= 0 ? 0x20 : 0x20 - 0x400) : ToFloat(magnitude, dq < 0);
    st.sr[1] = st.sr[0];
    if (sr == 0) st.sr[0] = 0x20;
    else if (sr > 0) st.sr[0] = ToFloat(sr, false);
    else if (sr > -32768) st.sr[0] = ToFloat(-sr, true);
    else st.sr[0] = 0x20 - 0x400;
    st.pk[1] = st.pk[0];
    st.pk[0] = static_cast<int16_t>(pk0);

    st.td = !transition && a2p < -11776 ? 1 : 0;

    st.dms = static_cast<int16_t>(st.dms + ((fi - st.dms) >> 5));
    st.dml = static_cast<int16_t>(st.dml + (((fi << 2) - st.dml) >> 7));
    if (transition) st.ap = 256;
    else if (y < 1536 || st.td == 1 || abs((st.dms << 2) - st.dml) >= (st.dml >> 3))
        st.ap = static_cast<int16_t>(st.ap + ((0x200 - st.ap) >> 4));
    else
        st.ap = static_cast<int16_t>(st.ap + ((-st.ap) >> 4));
}

// One code in, one 14-bit sample out (the encoder runs the same step on its own code).
int Step(G721State& st, int code, int* signalEstimate, int* scale) {
    int sezi = ZeroPrediction(st);
    int sez = sezi >> 1;
    int se = (sezi + PolePrediction(st)) >> 1;
    int y = ScaleFactor(st);
    if (signalEstimate != nullptr) {
        *signalEstimate = se;
        *scale = y;
        return 0;
    }
    int dq = Reconstruct(code & 8, kReconLevel[code], y);
    int sr = dq < 0 ? se - (dq & 0x3FFF) : se + dq;
    Adapt(st, y, code, dq, sr, sr + sez - se);
    return sr;
}

int16_t Clamp16(int v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

}  // namespace

int16_t* g721DecodeBuffer(const uint8_t* bytes, size_t byteCount, size_t* sampleCount) {
    *sampleCount = 0;
    if (bytes == nullptr || byteCount == 0) return nullptr;
    auto* out = static_cast<int16_t*>(DBMalloc(byteCount * 2 * sizeof(int16_t)));
    G721State st;
    for (size_t i = 0; i < byteCount; ++i) {
        out[2 * i] = Clamp16(Step(st, bytes[i] & 0x0F, nullptr, nullptr) * 4);
        out[2 * i + 1] = Clamp16(Step(st, bytes[i] >> 4, nullptr, nullptr) * 4);
    }
    *sampleCount = byteCount * 2;
    return out;
}

uint8_t* g721EncodeBuffer(const int16_t* samples, size_t sampleCount, size_t* byteCount) {
    *byteCount = 0;
    if (samples == nullptr || sampleCount == 0) return nullptr;
    size_t n = (sampleCount + 1) / 2;
    auto* out = static_cast<uint8_t*>(DBCalloc(n));
    G721State st;
    for (size_t i = 0; i < sampleCount; ++i) {
        int se = 0, y = 0;
        Step(st, 0, &se, &y);
        int code = Quantize((samples[i] >> 2) - se, y);
        Step(st, code, nullptr, nullptr);
        out[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? code : code << 4);
    }
    *byteCount = n;
    return out;
}
