// Inverse wavelets and component transforms. A tile-component is held in band layout: at
// each level the lower resolution's samples fill the top-left corner, the horizontally
// high-pass band stands to their right, the vertically high-pass band below and the
// diagonal band in the corner. Each level interleaves its bands row by row, then column
// by column, with the lifting steps and symmetric extension at both ends.
#include "pdf_jpx_internal.h"

#include <klcommon/kl_heap.h>

#include <cmath>

namespace {

// Interleaves n samples (the low-pass ones first) into out for a signal starting at an
// even (parity 0) or odd coordinate.
template <typename T>
void Interleave(const T* in, T* out, int n, int parity) {
    const int low = (n + 1 - parity) / 2;
    const T* l = in;
    const T* h = in + low;
    for (int j = 0; j < n; ++j) out[j] = ((j + parity) & 1) ? *h++ : *l++;
}

void Lift53(int32_t* x, int n, int parity) {
    if (n == 1) {
        if (parity) x[0] /= 2;
        return;
    }
    // Low-pass samples first, then high-pass, each from its two neighbours (mirrored).
    for (int j = parity; j < n; j += 2) {
        int32_t a = j > 0 ? x[j - 1] : x[1];
        int32_t b = j + 1 < n ? x[j + 1] : x[j - 1];
        x[j] -= (a + b + 2) >> 2;
    }
    for (int j = 1 - parity; j < n; j += 2) {
        int32_t a = j > 0 ? x[j - 1] : x[1];
        int32_t b = j + 1 < n ? x[j + 1] : x[j - 1];
        x[j] += (a + b) >> 1;
    }
}

constexpr float kAlpha = -1.586134342059924f, kBeta = -0.052980118572961f, kGamma = 0.882911075530934f,
                kDelta = 0.443506852043971f, kK = 1.230174104914001f;

void Step97(float* x, int n, int first, float c) {
    for (int j = first; j < n; j += 2) {
        float a = j > 0 ? x[j - 1] : x[1];
        float b = j + 1 < n ? x[j + 1] : x[j - 1];
        x[j] -= c * (a + b);
    }
}

void Lift97(float* x, int n, int parity) {
    if (n == 1) {
        if (parity) x[0] /= 2;
        return;
    }
    for (int j = parity; j < n; j += 2) x[j] *= kK;
    for (int j = 1 - parity; j < n; j += 2) x[j] *= 1.0f / kK;
    Step97(x, n, parity, kDelta);
    Step97(x, n, 1 - parity, kGamma);
    Step97(x, n, parity, kBeta);
    Step97(x, n, 1 - parity, kAlpha);
}

template <typename T, void (*Lift)(T*, int, int)>
bool Inverse(T* data, int32_t stride, const JPXResolutionBounds* res, int levels) {
    int32_t longest = 1;
    for (int r = 0; r <= levels; ++r) {
        if (res[r].x1 - res[r].x0 > longest) longest = res[r].x1 - res[r].x0;
        if (res[r].y1 - res[r].y0 > longest) longest = res[r].y1 - res[r].y0;
    }
    T* line = static_cast<T*>(JPXAlloc(2 * longest, sizeof(T)));
    if (!line) return false;
    T* gathered = line + longest;
    for (int r = 1; r <= levels; ++r) {
        const JPXResolutionBounds& b = res[r];
        const int w = b.x1 - b.x0, h = b.y1 - b.y0;
        if (w <= 0 || h <= 0) continue;
        for (int y = 0; y < h; ++y) {
            T* row = data + static_cast<size_t>(y) * stride;
            Interleave(row, line, w, b.x0 & 1);
            Lift(line, w, b.x0 & 1);
            for (int x = 0; x < w; ++x) row[x] = line[x];
        }
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) gathered[y] = data[static_cast<size_t>(y) * stride + x];
            Interleave(gathered, line, h, b.y0 & 1);
            Lift(line, h, b.y0 & 1);
            for (int y = 0; y < h; ++y) data[static_cast<size_t>(y) * stride + x] = line[y];
        }
    }
    PDFFree(line);
    return true;
}

}  // namespace

bool JPXInverse53(int32_t* data, int32_t stride, const JPXResolutionBounds* res, int levels) {
    return Inverse<int32_t, Lift53>(data, stride, res, levels);
}

bool JPXInverse97(float* data, int32_t stride, const JPXResolutionBounds* res, int levels) {
    return Inverse<float, Lift97>(data, stride, res, levels);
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
