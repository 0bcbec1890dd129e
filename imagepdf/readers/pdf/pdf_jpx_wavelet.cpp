// Inverse wavelets and component transforms. A tile-component is held in band layout: at
// each level the lower resolution's samples fill the top-left corner, the horizontally
// high-pass band stands to their right, the vertically high-pass band below and the
// diagonal band in the corner. Each level interleaves its bands row by row, then column
// by column, with the lifting steps and symmetric extension at both ends.
#include "pdf_jpx_internal.h"

#include <klcommon/kl_heap.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The steps below work on L signals side by side (sample j of signal k at x[j * L + k]), so
// each pass lifts several rows or columns at once, with the same arithmetic per sample as
// one alone.

// Interleaves n samples (the low-pass ones first) into out for a signal starting at an
// even (parity 0) or odd coordinate.
template <int L, typename T>
void Interleave(const T* in, T* out, int n, int parity) {
    const int low = (n + 1 - parity) / 2;
    const T* l = in;
    const T* h = in + static_cast<size_t>(low) * L;
    // Low-pass to the even places, high-pass to the odd ones (of the signal's coordinates),
    // L samples at a time as one block: in and out never overlap.
    for (int j = parity; j < n; j += 2, l += L) memcpy(out + static_cast<size_t>(j) * L, l, sizeof(T) * L);
    for (int j = 1 - parity; j < n; j += 2, h += L) memcpy(out + static_cast<size_t>(j) * L, h, sizeof(T) * L);
}

// Where a lifted signal's samples lie: sample j's lanes start at At(j). Packed: L lanes
// a sample, side by side (a few rows or columns gathered); Strided: the rows of a
// resolution as they lie, every column a lane.
template <int L, typename T>
struct Packed {
    T* x;
    T* At(int j) const { return x + static_cast<size_t>(j) * L; }
    static constexpr int Lanes() { return L; }
};

template <typename T>
struct Strided {
    T* x;
    int32_t stride, lanes;
    T* At(int j) const { return x + static_cast<size_t>(j) * stride; }
    int Lanes() const { return lanes; }
};

// One lifting step on the samples first, first + 2, ... from their two neighbours, an
// end mirroring its one neighbour (n >= 2).
template <typename S, typename Op>
[[gnu::always_inline]] inline void Step(const S& s, int n, int first, Op op) {
    const int lanes = s.Lanes();
    int j = first;
    if (j == 0) {
        auto* y = s.At(0);
        const auto* b = s.At(1);
        for (int k = 0; k < lanes; ++k) y[k] = op(y[k], b[k], b[k]);
        j = 2;
    }
    for (; j + 1 < n; j += 2) {
        auto* y = s.At(j);
        const auto *a = s.At(j - 1), *b = s.At(j + 1);
        for (int k = 0; k < lanes; ++k) y[k] = op(y[k], a[k], b[k]);
    }
    if (j < n) {
        auto* y = s.At(j);
        const auto* a = s.At(j - 1);
        for (int k = 0; k < lanes; ++k) y[k] = op(y[k], a[k], a[k]);
    }
}

template <typename S>
void HalveSingle(const S& s, int parity) {
    if (parity)
        for (int k = 0; k < s.Lanes(); ++k) s.At(0)[k] /= 2;
}

struct Wavelet53 {
    template <typename S>
    static void Lift(const S& s, int n, int parity) {
        if (n == 1) return HalveSingle(s, parity);
        // Low-pass samples first, then high-pass, each from its two neighbours (mirrored).
        Step(s, n, parity, [](int32_t v, int32_t a, int32_t b) { return v - ((a + b + 2) >> 2); });
        Step(s, n, 1 - parity, [](int32_t v, int32_t a, int32_t b) { return v + ((a + b) >> 1); });
    }
};

constexpr float kAlpha = -1.586134342059924f, kBeta = -0.052980118572961f, kGamma = 0.882911075530934f,
                kDelta = 0.443506852043971f, kK = 1.230174104914001f;

template <typename S>
void Step97(const S& s, int n, int first, float c) {
    Step(s, n, first, [c](float v, float a, float b) { return v - c * (a + b); });
}

struct Wavelet97 {
    template <typename S>
    static void Lift(const S& s, int n, int parity) {
        if (n == 1) return HalveSingle(s, parity);
        for (int j = parity; j < n; j += 2)
            for (int k = 0; k < s.Lanes(); ++k) s.At(j)[k] *= kK;
        for (int j = 1 - parity; j < n; j += 2)
            for (int k = 0; k < s.Lanes(); ++k) s.At(j)[k] *= 1.0f / kK;
        Step97(s, n, parity, kDelta);
        Step97(s, n, 1 - parity, kGamma);
        Step97(s, n, parity, kBeta);
        Step97(s, n, 1 - parity, kAlpha);
    }
};

// Rows or columns lifted together.
constexpr int kLanes = 8;

template <typename T, typename W>
bool Inverse(T* data, int32_t stride, const JPXResolutionBounds* res, int levels) {
    int32_t longest = 1;
    for (int r = 0; r <= levels; ++r) {
        if (res[r].x1 - res[r].x0 > longest) longest = res[r].x1 - res[r].x0;
        if (res[r].y1 - res[r].y0 > longest) longest = res[r].y1 - res[r].y0;
    }
    // Two lines of kLanes columns each; one column at a time should that not fit a count.
    const int lanes = longest <= INT32_MAX / (2 * kLanes) ? kLanes : 1;
    T* line = static_cast<T*>(JPXAlloc(2 * longest * lanes, sizeof(T)));
    if (!line) return false;
    T* gathered = line + static_cast<size_t>(longest) * lanes;
    // Which rows the vertical pass has put in place: in the gathered half, which only the
    // horizontal pass uses.
    auto* placed = reinterpret_cast<uint8_t*>(gathered);
    for (int r = 1; r <= levels; ++r) {
        const JPXResolutionBounds& b = res[r];
        const int w = b.x1 - b.x0, h = b.y1 - b.y0;
        if (w <= 0 || h <= 0) continue;
        // Rows kLanes at a time, turned into the lanes' layout and back.
        int y = 0;
        for (; lanes == kLanes && y + kLanes <= h; y += kLanes) {
            const T* rows = data + static_cast<size_t>(y) * stride;
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < kLanes; ++k)
                    gathered[static_cast<size_t>(x) * kLanes + k] = rows[static_cast<size_t>(k) * stride + x];
            Interleave<kLanes>(gathered, line, w, b.x0 & 1);
            W::Lift(Packed<kLanes, T>{line}, w, b.x0 & 1);
            for (int k = 0; k < kLanes; ++k) {
                T* row = data + static_cast<size_t>(y + k) * stride;
                for (int x = 0; x < w; ++x) row[x] = line[static_cast<size_t>(x) * kLanes + k];
            }
        }
        for (; y < h; ++y) {
            T* row = data + static_cast<size_t>(y) * stride;
            Interleave<1>(row, line, w, b.x0 & 1);
            W::Lift(Packed<1, T>{line}, w, b.x0 & 1);
            for (int x = 0; x < w; ++x) row[x] = line[x];
        }
        // The columns all at once: the rows put in their places in the signal (the low-pass
        // rows to its even coordinates, the high-pass ones to its odd), then lifted a whole
        // row at a time as they lie.
        const int parity = b.y0 & 1, low = (h + 1 - parity) / 2;
        auto source = [&](int j) { return (j + parity) & 1 ? low + (j - 1 + parity) / 2 : (j - parity) / 2; };
        auto row = [&](int j) { return data + static_cast<size_t>(j) * stride; };
        const size_t bytes = static_cast<size_t>(w) * sizeof(T);
        memset(placed, 0, static_cast<size_t>(h));
        for (int first = 0; first < h; ++first) {
            if (placed[first] || source(first) == first) continue;
            // One cycle of the permutation, its first row's samples kept aside.
            memcpy(line, row(first), bytes);
            for (int j = first;;) {
                placed[j] = 1;
                const int k = source(j);
                if (k == first) {
                    memcpy(row(j), line, bytes);
                    break;
                }
                memcpy(row(j), row(k), bytes);
                j = k;
            }
        }
        W::Lift(Strided<T>{data, stride, w}, h, parity);
    }
    PDFFree(line);
    return true;
}

}  // namespace

bool JPXInverse53(int32_t* data, int32_t stride, const JPXResolutionBounds* res, int levels) {
    return Inverse<int32_t, Wavelet53>(data, stride, res, levels);
}

bool JPXInverse97(float* data, int32_t stride, const JPXResolutionBounds* res, int levels) {
    return Inverse<float, Wavelet97>(data, stride, res, levels);
}

void JPXInverseRCT(int32_t* y, int32_t* u, int32_t* v, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        int32_t g = y[i] - ((u[i] + v[i]) >> 2);
        int32_t r = v[i] + g, b = u[i] + g;
        y[i] = r;
        u[i] = g;
        v[i] = b;
    }
}

void JPXInverseICT(float* y, float* u, float* v, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        float l = y[i], cb = u[i], cr = v[i];
        y[i] = l + 1.402f * cr;
        u[i] = l - 0.34413f * cb - 0.71414f * cr;
        v[i] = l + 1.772f * cb;
    }
}
