// The fixed-point front end: clipping repair, pre-emphasis and window, block floating
// point, a real FFT through a half-size complex one, mel filter energies with a floating
// exponent, table logs, DCT and lifter, then the running mean and the differences.
#include "frontend.h"

#include <math.h>
#include <string.h>

#include <vector>

#include "../support/ps_support.h"
#include "android/log.h"

namespace {

constexpr int kLogTable = 180;
constexpr int kLn2Entries = 24;
constexpr double kPowerStep = 1.126098090464291;
constexpr int kMaxClipRun = 59;
constexpr int kQ8 = 256;                 // 1.0 in the twiddle and DCT tables
constexpr uint32_t kMaxUsedFilters = 255;  // 255 x 32767 x 256 < 2^31

int16_t Clip16(int64_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32767 ? -32767 : v); }
int RoundHalfUp(double v) { return static_cast<int>(floor(v + 0.5)); }

// The quarter-period cosine table gives cos and sin at angle index a (units of 2 pi / F)
// for a in 0 .. F / 2.
int Cos(const featObC* c, uint32_t a) {
    const uint32_t q = c->fftSize / 4;
    return a <= q ? c->cosine[a] : -c->cosine[2 * q - a];
}
int Sin(const featObC* c, uint32_t a) {
    const uint32_t q = c->fftSize / 4;
    return a <= q ? c->cosine[q - a] : c->cosine[a - q];
}

int32_t MaxMagnitude(const int32_t* v, uint32_t n) {
    int32_t m = 0;
    for (uint32_t i = 0; i < n; ++i) m = std::max(m, v[i] < 0 ? -v[i] : v[i]);
    return m;
}

}  // namespace

void featRepairClipping(featOb* f) {
    const featObC* c = f->c;
    int16_t* x = f->buffer;
    const uint32_t N = c->windowSamples;
    for (uint32_t o = 0; o < c->frameShift;) {
        if (x[o] != 16000 && x[o] != -16000) {
            ++o;
            continue;
        }
        uint32_t i = o;
        while (i < N && x[i] == x[o]) ++i;
        const uint32_t d = i - o;
        if (d > kMaxClipRun) return;  // a long run ends repair for this frame
        if (o > 1 && i < N) {
            int s = (x[o - 1] - x[o - 2]) >> featClipShift(d);
            const int limit = featClipLimit(d);
            s = s > limit ? limit : s < -limit ? -limit : s;
            const int middle = (x[i] + x[o - 1]) >> 1;
            for (uint32_t j = o; j < i; ++j) x[j] = Clip16(middle + ((featClipShape(d, j - o) * s) >> 2));
        }
        o = i;
    }
}

namespace {

// One static frame into ring row (frame count mod W).
void StaticFrame(featOb* f) {
    const featObC* c = f->c;
    const uint32_t N = c->windowSamples, F = c->fftSize, half = F / 2;
    featRepairClipping(f);

    int32_t* y = f->fft;
    int32_t u = 0;
    for (uint32_t k = 0; k < N; ++k) {
        int32_t before = k == 0 ? f->previous : f->buffer[k - 1];
        int32_t e = Clip16(f->buffer[k] - ((before * 31785) >> 15));
        int32_t w = k < N / 2 ? c->window[k] : c->window[N - k - 1];
        y[k] = (e * w) >> 16;
        u = std::max(u, y[k] < 0 ? -y[k] : y[k]);
    }
    f->previous = f->buffer[c->frameShift - 1];
    for (uint32_t k = N; k < F; ++k) y[k] = 0;

    int n = -1;
    if (u != 0) {
        while (n < 10 && u < 10922) u *= 2, ++n;
        while (u > 10921) u >>= 1, --n;
        for (uint32_t k = 0; k < N; ++k) y[k] = n > 0 ? y[k] * (1 << n) : y[k] >> -n;
    }

    // Complex FFT of F / 2 points over the pairs (y[2k], y[2k + 1]).
    for (uint32_t i = 1, j = 0; i < half; ++i) {
        uint32_t bit = half >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j |= bit;
        if (i < j) {
            std::swap(y[2 * i], y[2 * j]);
            std::swap(y[2 * i + 1], y[2 * j + 1]);
        }
    }
    int halvings = 0;
    for (uint32_t len = 2; len <= half; len <<= 1) {
        const bool halve = MaxMagnitude(y, F) > 10922;
        halvings += halve;
        const uint32_t step = F / len;  // twiddle angle index step (units of 2 pi / F)
        for (uint32_t start = 0; start < half; start += len) {
            for (uint32_t k = 0; k < len / 2; ++k) {
                int32_t* a = y + 2 * (start + k);
                int32_t* b = y + 2 * (start + k + len / 2);
                const int32_t wc = Cos(c, k * step), ws = Sin(c, k * step);
                // b times exp(-i angle)
                const int32_t tr = (b[0] * wc + b[1] * ws) >> 8;
                const int32_t ti = (b[1] * wc - b[0] * ws) >> 8;
                int32_t ar = a[0] + tr, ai = a[1] + ti, br = a[0] - tr, bi = a[1] - ti;
                if (halve) ar >>= 1, ai >>= 1, br >>= 1, bi >>= 1;
                a[0] = ar, a[1] = ai, b[0] = br, b[1] = bi;
            }
        }
    }
    // Split into the spectrum of the real input: X[k] = E[k] + W^k O[k], with
    // E = Z[k] + conj(Z[F/2 - k]) and O = (Z[k] - conj(Z[F/2 - k])) / i.
    const int flag = MaxMagnitude(y, F) > 8192 ? 1 : 0;
    std::vector<uint32_t> power(half + 1);
    {
        int32_t r0 = y[0], i0 = y[1];
        int32_t dc = r0 + i0, nyquist = r0 - i0;
        if (flag) dc >>= 1, nyquist >>= 1;
        power[0] = static_cast<uint32_t>(dc) * static_cast<uint32_t>(dc);
        power[half] = static_cast<uint32_t>(nyquist) * static_cast<uint32_t>(nyquist);
    }
    for (uint32_t k = 1; k < half; ++k) {
        const int32_t zr = y[2 * k], zi = y[2 * k + 1], cr = y[2 * (half - k)], ci = -y[2 * (half - k) + 1];
        const int32_t er = zr + cr, ei = zi + ci;
        const int32_t dr = zr - cr, di = zi - ci;
        const int32_t orr = di, oi = -dr;  // (d) / i
        const int32_t wc = Cos(c, k), ws = Sin(c, k);
        int32_t xr = er + ((orr * wc + oi * ws) >> 8);
        int32_t xi = ei + ((oi * wc - orr * ws) >> 8);
        if (flag) xr >>= 1, xi >>= 1;
        power[k] = static_cast<uint32_t>(xr) * static_cast<uint32_t>(xr) + static_cast<uint32_t>(xi) * static_cast<uint32_t>(xi);
    }

    // Filter energies with a floating exponent, then their logs.
    for (uint32_t m = c->firstFilter; m < c->lastFilter; ++m) {
        uint32_t a = 0;
        int e = 0;
        const uint32_t firstWeight = static_cast<uint16_t>(c->filterPairs[2 * m]);
        const uint32_t lastWeight = static_cast<uint16_t>(c->filterPairs[2 * m + 1]);
        const uint32_t firstBin = static_cast<uint16_t>(c->filterFirstBin[m]);
        for (uint32_t wi = firstWeight; wi <= lastWeight; ++wi) {
            const uint32_t bin = firstBin + (wi - firstWeight);
            const uint32_t P = bin >= half ? power[half] : power[bin];
            const uint32_t cw = static_cast<uint16_t>(c->weights[wi]);
            uint32_t add;
            if (cw == 32768) {
                add = e >= 32 ? 0 : P >> e;
            } else {
                uint32_t low = e + 15 >= 32 ? 0 : (cw * (P & 0xFFFF)) >> (e + 15);
                uint32_t high = e >= 32 ? 0 : (2 * cw * (P >> 16)) >> e;
                add = low + high;
            }
            a += add;
            if (static_cast<int32_t>(a) < 0) {
                ++e;
                a >>= 1;
            }
        }
        const uint32_t top = static_cast<uint32_t>(c->powerTable[kLogTable - 1]);
        while (a >= top && a > 2) a >>= 1, ++e;
        int32_t log = 0;
        if (a > 1) {
            uint32_t lo = 0, hi = kLogTable;
            while (hi - lo > 1) {
                uint32_t mid = (lo + hi) / 2;
                if (static_cast<uint32_t>(c->powerTable[mid]) <= a) lo = mid;
                else hi = mid;
            }
            if (hi < kLogTable) {
                uint32_t fr = a - static_cast<uint32_t>(c->powerTable[lo]);
                uint32_t g = static_cast<uint32_t>(c->powerTable[hi]) - static_cast<uint32_t>(c->powerTable[lo]);
                while (fr > 0x100000) fr >>= 1, g >>= 1;
                if (g != 0) {
                    int k = 2 * (n - flag - halvings) - e;
                    k = k > kLn2Entries - 1 ? kLn2Entries - 1 : k < -(kLn2Entries - 1) ? -(kLn2Entries - 1) : k;
                    const int32_t z = k >= 0 ? c->ln2Table[k] : -c->ln2Table[-k];
                    const int64_t value = c->logTable[lo] +
                                          static_cast<int64_t>(fr) * (c->logTable[hi] - c->logTable[lo]) / static_cast<int64_t>(g) - z;
                    log = Clip16(value);
                }
            }
        }
        f->logEnergy[m] = static_cast<int16_t>(log);
    }

    const uint32_t used = c->lastFilter - c->firstFilter;
    int16_t* row = f->ring + (f->frameCount % c->deltaWindow) * c->numCepstra;
    for (uint32_t k = 0; k < c->numCepstra; ++k) {
        int32_t s = 0;
        for (uint32_t j = 0; j < used; ++j) s += f->logEnergy[c->firstFilter + j] * c->dct[k * used + j];
        row[k] = Clip16((static_cast<int64_t>(c->lifter[k]) * (s >> 8)) >> 8);
    }
}

void UpdateMean(featOb* f) {
    const featObC* c = f->c;
    const uint32_t W = c->deltaWindow, b = c->meanLength;
    const uint32_t i = f->frameCount - W + 1;
    const uint32_t weight = b < i ? b + 1 : i + 1;
    const int16_t* row = f->ring + (i % W) * c->numCepstra;
    for (uint32_t k = 0; k < c->numCepstra; ++k)
        f->mean[k] = Clip16((static_cast<int64_t>(weight - 1) * f->mean[k] + row[k]) / static_cast<int64_t>(weight));
}

void OutputFrame(const featOb* f, int16_t* out) {
    const featObC* c = f->c;
    const uint32_t W = c->deltaWindow, C = c->numCepstra, t = f->frameCount;
    auto x = [&](uint32_t j, uint32_t k) -> int32_t { return f->ring[((t + 1 + j) % W) * C + k]; };
    for (uint32_t k = 0; k < C; ++k) {
        const int32_t m = f->mean[k];
        int64_t st, d1, d2;
        switch (W) {
            case 3:
                st = x(1, k) - m;
                d1 = x(2, k) - x(0, k);
                d2 = x(0, k) + x(2, k) - 2 * x(1, k);
                break;
            case 5:
                st = 2 * (x(2, k) - m);
                d1 = x(3, k) + x(4, k) - x(0, k) - x(1, k);
                d2 = x(0, k) + x(4, k) - 2 * x(2, k);
                break;
            case 7:
                st = 2 * (x(3, k) - m);
                d1 = x(4, k) + x(5, k) - x(1, k) - x(2, k);
                d2 = (x(1, k) + 2 * x(0, k) + x(5, k) + 2 * x(6, k) - x(2, k) - 4 * x(3, k) - x(4, k)) >> 1;
                break;
            default:
                st = ((x(4, k) - m) >> 5) * 128;
                d1 = 128 * (-(x(2, k) >> 4) - (x(3, k) >> 5) + (x(5, k) >> 5) + (x(6, k) >> 4)) / 10;
                d2 = 128 * ((x(0, k) >> 3) + (x(1, k) >> 3) + (x(2, k) >> 5) - (x(3, k) >> 3) - 5 * (x(4, k) >> 4) -
                            (x(5, k) >> 3) + (x(6, k) >> 5) + (x(7, k) >> 3) + (x(8, k) >> 3)) /
                     100;
                break;
        }
        out[k] = Clip16(st);
        out[C + k] = Clip16(d1);
        out[2 * C + k] = Clip16(d2);
    }
}

// Energy, mean and the output frame for the current frame count, when a slot is left.
void Emit(featOb* f, int16_t* frames, uint32_t slotCount, int16_t* energies, uint32_t* written) {
    if (*written >= slotCount) return;
    const featObC* c = f->c;
    const uint32_t W = c->deltaWindow, H = W / 2;
    if (energies != nullptr) energies[*written] = f->ring[((f->frameCount - H) % W) * c->numCepstra];
    UpdateMean(f);
    OutputFrame(f, frames + static_cast<size_t>(*written) * 3 * c->numCepstra);
    ++*written;
}

}  // namespace

int16_t featClipShift(int d) { return d <= 0 ? 0 : d <= 7 ? 6 : d <= 15 ? 5 : d <= 31 ? 4 : 3; }

int16_t featClipLimit(int d) {
    // Known values up to 10; beyond, a straight line down to the known 135 at 59.
    static const int16_t kKnown[11] = {0, 250, 250, 250, 250, 194, 166, 140, 250, 219, 200};
    if (d <= 0) return 0;
    if (d <= 10) return kKnown[d];
    if (d >= kMaxClipRun) return 135;
    return static_cast<int16_t>(RoundHalfUp(200 - (d - 10) * 65.0 / 49.0));
}

int16_t featClipShape(int d, int k) {
    // A parabolic bump 256 (k + 1)(d - k) / (d + 2), truncated: it reproduces every known
    // row (d = 1, 2, 3, 5) and is 0 beyond the run.
    if (d <= 0 || k < 0 || k >= d) return 0;
    return static_cast<int16_t>(256 * (k + 1) * (d - k) / (d + 2));
}

featObC* featObCBuild(float framePeriodMs, float windowLengthMs, uint16_t rate, uint16_t M, uint16_t C,
                      uint16_t W) {
    if (framePeriodMs <= 0 || windowLengthMs <= 0 || rate == 0 || M < 2 || C == 0 || (W != 3 && W != 5 && W != 7 && W != 9))
        return nullptr;
    return DBCatchPanic(
        [&]() -> featObC* {
            const int shift = RoundHalfUp(framePeriodMs * rate / 1000.0);
            const int N = static_cast<int>(floor(windowLengthMs * rate / 1000.0 + 0.5));
            int F = 1;
            while (F < N) F <<= 1;
            if (shift < 1 || shift > N || N > 32768 || F < 8) return nullptr;
            const double g = 2595 * log10(1 + (rate / 2.0) / 700) / M;
            auto freq = [g](int i) { return floor(700 * (pow(10.0, i * g / 2595) - 1)); };
            int first = -1, last = -1;
            for (int i = 0; i < M; ++i) {
                if (first < 0 && freq(i) > 0) first = i;
                if (freq(i) <= rate / 2.0) last = i;
            }
            if (first < 1 || last <= first) return nullptr;
            const int v = last - first;
            if (static_cast<long>(v) * C > 32767) return nullptr;
            std::vector<int> bins(M + 2);
            for (int j = first - 1; j <= last; ++j) bins[j] = static_cast<int>(ceil(freq(j) * F / rate));

            auto* c = static_cast<featObC*>(DBCalloc(sizeof(featObC)));
            c->framePeriod = framePeriodMs;
            c->windowLength = windowLengthMs;
            c->sampleRate = rate;
            c->constant = 7;
            c->numFilters = M;
            c->firstFilter = static_cast<uint16_t>(first);
            c->lastFilter = static_cast<uint16_t>(last);
            c->frameShift = static_cast<uint16_t>(shift);
            c->windowSamples = static_cast<uint16_t>(N);
            c->fftSize = static_cast<uint16_t>(F);
            c->numCepstra = C;
            c->dctSize = static_cast<int16_t>(v * C);
            c->logTableSize = kLogTable;
            c->edgeCount = static_cast<uint16_t>(M + 1);
            c->pairCount = static_cast<uint16_t>(2 * M);
            c->cosineCount = static_cast<uint16_t>(F / 4 + 1);
            c->deltaWindow = W;
            c->meanLength = static_cast<uint16_t>(RoundHalfUp(500.0 / framePeriodMs) - 1);
            c->ln2Count = kLn2Entries;

            std::vector<int16_t> weights;
            c->filterFirstBin = static_cast<int16_t*>(DBCalloc((M + 1) * sizeof(int16_t)));
            c->filterPairs = static_cast<int16_t*>(DBCalloc(2 * M * sizeof(int16_t)));
            for (int m = first; m < last; ++m) {
                c->filterFirstBin[m] = static_cast<int16_t>(bins[m - 1]);
                c->filterPairs[2 * m] = static_cast<int16_t>(weights.size());
                const int rise = bins[m] - bins[m - 1], fall = bins[m + 1] - bins[m];
                for (int w = bins[m - 1]; w <= bins[m]; ++w)
                    weights.push_back(static_cast<int16_t>(rise == 0 ? 32768 : RoundHalfUp((w - bins[m - 1]) * 32768.0 / rise)));
                for (int w = bins[m] + 1; w < bins[m + 1]; ++w)
                    weights.push_back(static_cast<int16_t>(RoundHalfUp((bins[m + 1] - w) * 32768.0 / fall)));
                c->filterPairs[2 * m + 1] = static_cast<int16_t>(weights.size() - 1);
            }
            c->weightCount = static_cast<uint16_t>(weights.size());
            c->weights = DBDup(weights.data(), static_cast<int64_t>(weights.size()));

            c->window = static_cast<int16_t*>(DBMalloc(N * sizeof(int16_t)));
            for (int k = 0; k < N; ++k) {
                double h = N > 1 ? 0.54 - 0.46 * cos(2 * M_PI * k / (N - 1)) : 1.0;
                c->window[k] = static_cast<int16_t>((static_cast<int32_t>(round(h * 65536)) >> 1) & 0x7FFF);
            }
            c->lifter = static_cast<int16_t*>(DBMalloc(C * sizeof(int16_t)));
            for (int k = 0; k < C; ++k)
                c->lifter[k] = static_cast<int16_t>(k == 0 ? round(256.0 / v) : round(pow(k, 0.6) / v * 256));
            c->dct = static_cast<int16_t*>(DBMalloc(static_cast<size_t>(v) * C * sizeof(int16_t)));
            for (int k = 0; k < C; ++k)
                for (int j = 0; j < v; ++j)
                    c->dct[k * v + j] = static_cast<int16_t>(floor(cos(k * (j + 0.5) * M_PI / v) * 256 + 0.5));
            c->cosine = static_cast<int16_t*>(DBMalloc((F / 4 + 1) * sizeof(int16_t)));
            for (int k = 0; k <= F / 4; ++k) c->cosine[k] = static_cast<int16_t>(round(256 * cos(2 * M_PI * k / F)));
            c->powerTable = static_cast<int32_t*>(DBMalloc(kLogTable * sizeof(int32_t)));
            c->logTable = static_cast<int16_t*>(DBMalloc(kLogTable * sizeof(int16_t)));
            c->powerTable[0] = 1;
            c->logTable[0] = 0;
            double x = 1;
            for (int k = 1; k < kLogTable; ++k) {
                x *= kPowerStep;
                double t = floor(log(x) * 1024 + 0.5);
                c->logTable[k] = static_cast<int16_t>(t > 32766 ? 32766 : t < -32766 ? -32766 : t);
                c->powerTable[k] = static_cast<int32_t>(static_cast<uint32_t>(floor(x + 0.5)));
            }
            c->ln2Table = static_cast<int16_t*>(DBMalloc(kLn2Entries * sizeof(int16_t)));
            for (int k = 0; k < kLn2Entries; ++k) c->ln2Table[k] = static_cast<int16_t>((k * 22713 + 16) >> 5);
            return c;
        },
        static_cast<featObC*>(nullptr));
}

void featObCFree(featObC* c) {
    if (c == nullptr) return;
    int16_t* arrays[] = {c->window, c->dct, c->logTable, c->lifter, c->cosine, c->filterFirstBin, c->filterPairs,
                         c->weights, c->ln2Table};
    for (int16_t* a : arrays) DBFree(a);
    DBFree(c->powerTable);
    DBFree(c);
}

const char* featObCFault(const featObC* c) {
    if (c == nullptr) return "no feature object";
    const uint32_t F = c->fftSize, N = c->windowSamples, M = c->numFilters;
    if (F < 8 || (F & (F - 1)) != 0 || N == 0 || N > F || c->frameShift == 0 || c->frameShift > N)
        return "frame sizes out of range";
    if (c->numCepstra == 0 || (c->deltaWindow != 3 && c->deltaWindow != 5 && c->deltaWindow != 7 && c->deltaWindow != 9))
        return "cepstra or delta window out of range";
    if (c->firstFilter >= c->lastFilter || c->lastFilter > M || c->edgeCount < M + 1 || c->pairCount < 2 * M)
        return "filter counts out of range";
    const uint32_t used = c->lastFilter - c->firstFilter;
    if (c->dctSize != static_cast<int32_t>(used * c->numCepstra) || c->logTableSize != kLogTable ||
        c->cosineCount != F / 4 + 1 || c->ln2Count < kLn2Entries)
        return "table sizes disagree with the counts";
    const void* arrays[] = {c->window, c->dct, c->logTable, c->powerTable, c->lifter, c->cosine,
                            c->filterFirstBin, c->filterPairs, c->weights, c->ln2Table};
    for (const void* a : arrays)
        if (a == nullptr) return "a table is missing";
    for (uint32_t k = 1; k < kLogTable; ++k)
        if (static_cast<uint32_t>(c->powerTable[k]) < static_cast<uint32_t>(c->powerTable[k - 1]))
            return "power table not ascending";
    for (uint32_t m = c->firstFilter; m < c->lastFilter; ++m) {
        const uint32_t a = static_cast<uint16_t>(c->filterPairs[2 * m]), b = static_cast<uint16_t>(c->filterPairs[2 * m + 1]);
        if (a > b || b >= c->weightCount || static_cast<uint16_t>(c->filterFirstBin[m]) >= F / 2)
            return "filter weights out of range";
    }
    // The 32-bit arithmetic of a frame holds only for tables in the ranges the builder
    // makes: Q8 twiddles and DCT rows (an FFT stage then grows by at most 3x before its
    // halving check), filter weights of at most 1.0, and few enough filters that a DCT
    // sum of 16-bit logs cannot pass 2^31.
    for (uint32_t k = 0; k < c->cosineCount; ++k)
        if (c->cosine[k] < -kQ8 || c->cosine[k] > kQ8) return "cosine table out of range";
    for (uint32_t k = 0; k < used * c->numCepstra; ++k)
        if (c->dct[k] < -kQ8 || c->dct[k] > kQ8) return "DCT table out of range";
    if (used > kMaxUsedFilters) return "too many filters";
    for (uint32_t k = 0; k < c->weightCount; ++k)
        if (static_cast<uint16_t>(c->weights[k]) > 32768) return "filter weights above 1.0";
    return nullptr;
}

bool featObCCheck(const featObC* c) { return featObCFault(c) == nullptr; }

featOb* imfccddInit(const featObC* c) {
    if (!featObCCheck(c)) return nullptr;
    return DBCatchPanic(
        [c] {
            auto* f = static_cast<featOb*>(DBCalloc(sizeof(featOb)));
            f->c = c;
            f->buffer = static_cast<int16_t*>(DBCalloc(c->windowSamples * sizeof(int16_t)));
            f->fft = static_cast<int32_t*>(DBCalloc(c->fftSize * sizeof(int32_t)));
            f->logEnergy = static_cast<int16_t*>(DBCalloc((c->lastFilter + 1) * sizeof(int16_t)));
            f->mean = static_cast<int16_t*>(DBCalloc(c->numCepstra * sizeof(int16_t)));
            f->ring = static_cast<int16_t*>(DBCalloc(static_cast<size_t>(c->deltaWindow) * c->numCepstra * sizeof(int16_t)));
            return f;
        },
        static_cast<featOb*>(nullptr));
}

void featObReset(featOb* f, int clearMean) {
    if (f == nullptr) return;
    f->fill = 0;
    f->frameCount = 0;
    f->previous = 0;
    memset(f->ring, 0, static_cast<size_t>(f->c->deltaWindow) * f->c->numCepstra * sizeof(int16_t));
    if (clearMean) memset(f->mean, 0, f->c->numCepstra * sizeof(int16_t));
}

void featObFree(featOb* f) {
    if (f == nullptr) return;
    DBFree(f->buffer);
    DBFree(f->fft);
    DBFree(f->logEnergy);
    DBFree(f->mean);
    DBFree(f->ring);
    DBFree(f);
}

uint32_t featObFrameCount(const featOb* f, uint32_t count, int flush) {
    const featObC* c = f->c;
    const int64_t h = c->frameShift, H = c->deltaWindow / 2, t = f->frameCount;
    int64_t d = (static_cast<int64_t>(count) + f->fill + h - c->windowSamples) / h;
    if (d < 0) d = 0;
    int64_t n = flush ? d + std::min(t, H) : t >= H ? d : d + t - H;
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

uint32_t featObCompute(featOb* f, const int16_t* samples, uint32_t count, int16_t* frames, uint32_t slotCount,
                       int16_t* energies, int flush) {
    const featObC* c = f->c;
    const uint32_t N = c->windowSamples, h = c->frameShift, W = c->deltaWindow, H = W / 2, C = c->numCepstra;
    if (samples == nullptr) count = 0;
    uint32_t used = 0, written = 0;
    const int64_t frameTotal = (static_cast<int64_t>(count) + f->fill - (N - h)) / h;
    while (f->fill < N && used < count) f->buffer[f->fill++] = static_cast<int16_t>(samples[used++] >> 1);
    for (int64_t i = 0; i < frameTotal && f->fill == N; ++i) {
        StaticFrame(f);
        if (f->frameCount == 0)
            for (uint32_t r = H + 1; r < W; ++r) memcpy(f->ring + r * C, f->ring, C * sizeof(int16_t));
        if (f->frameCount >= H) Emit(f, frames, slotCount, energies, &written);
        memmove(f->buffer, f->buffer + h, (N - h) * sizeof(int16_t));
        f->fill = N - h;
        while (f->fill < N && used < count) f->buffer[f->fill++] = static_cast<int16_t>(samples[used++] >> 1);
        ++f->frameCount;
    }
    if (flush) {
        const uint32_t extra = std::min<uint32_t>(f->frameCount, H);
        for (uint32_t i = 0; i < extra; ++i) {
            memcpy(f->ring + (f->frameCount % W) * C, f->ring + ((f->frameCount + W - 1) % W) * C, C * sizeof(int16_t));
            Emit(f, frames, slotCount, energies, &written);
            ++f->frameCount;
        }
    }
    return written;
}

int featWaveform(featOb* f, const featObC* c, int prime, const int16_t* samples, uint32_t count, int16_t** frames,
                 uint32_t* frameCount, uint32_t* dimension) {
    if (c == nullptr) {
        __android_log_print(ANDROID_LOG_INFO, "VTSDK", "Error: featObC is NULL");
        return 0;
    }
    if (frames == nullptr || frameCount == nullptr || dimension == nullptr) return 0;
    featOb* own = nullptr;
    if (f == nullptr) {
        f = own = imfccddInit(c);
        if (f == nullptr) {
            __android_log_print(ANDROID_LOG_INFO, "VTSDK", "Error: featOb is NULL");
            return 0;
        }
    } else {
        featObReset(f, 1);
    }
    const uint32_t dim = 3u * f->c->numCepstra;
    int ok = DBCatchPanic(
        [&] {
            if (prime) {
                const uint32_t n = featObFrameCount(f, count, 1);
                if (n == 0) {
                    __android_log_print(ANDROID_LOG_INFO, "VTSDK", "Error: no frames of data were generated");
                    return 0;
                }
                std::vector<int16_t> scratch(static_cast<size_t>(n) * dim);
                featObCompute(f, samples, count, scratch.data(), n, nullptr, 0);
                featObReset(f, 0);
                featObCompute(f, samples, count, scratch.data(), n, nullptr, 1);
            }
            featObReset(f, 0);
            const uint32_t n = featObFrameCount(f, count, 1);
            auto* block = static_cast<int16_t*>(DBMalloc((static_cast<size_t>(n) * dim + 1) * sizeof(int16_t)));
            *frameCount = featObCompute(f, samples, count, block, n, nullptr, 1);
            *frames = block;
            *dimension = dim;
            return 1;
        },
        0);
    featObReset(f, 1);
    featObFree(own);
    return ok;
}
