// The module's calibration gains: golden over unit per grid point, resampled onto the
// shading tables' 25 x 19 grid and multiplied into all three tables.
#include <camera3a/AlAsc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// The lower bound matters as much as the upper one: the callers subtract 1 from these unsigned
// sizes, and a 0 would wrap to a huge index.
bool GridOk(uint32_t w, uint32_t h, uint32_t max) { return w >= 1 && h >= 1 && w <= max && h <= max; }

// Source position of output point i of n over a source of m points, Q16.
int64_t ScaleQ16(uint32_t m, uint32_t n) { return n > 1 ? (static_cast<int64_t>(m - 1) << 16) / (n - 1) : 0; }
// Maps the n - 1 output intervals onto the m - 1 source intervals, so both end points coincide: 9
// points onto 25 give 8 / 24 = 0.333 per step. A single output point has no interval and reads
// source point 0.
double ScaleDouble(uint32_t m, uint32_t n) { return n > 1 ? static_cast<double>(m - 1) / (n - 1) : 0.0; }

void PrintSizes(uint32_t w, uint32_t h, uint32_t ow, uint32_t oh, double sx, double sy) {
    std::printf("puiSrc:%2d,%2d \n", static_cast<int>(w), static_cast<int>(h));
    std::printf("puiDst:%2d,%2d \n", static_cast<int>(ow), static_cast<int>(oh));
    std::printf("%f,%f \n", sx, sy);
}

}  // namespace

extern "C" {

// Gains are Q16, truncated by the division; a unit reading of 0 yields 1.0 instead of a division
// by zero. Golden 600 over unit 400 gives 98304, that is 1.5.
uint32_t AlAscMakeOtpGainTable(int32_t* out, const uint16_t* golden, const uint16_t* unit, uint32_t w, uint32_t h) {
    if (out == nullptr || golden == nullptr || unit == nullptr || !GridOk(w, h, ALASC_OTP_GRID_MAX)) return 0;
    for (uint32_t i = 0; i < ALASC_PLANES * w * h; ++i)
        out[i] = unit[i] == 0 ? ALASC_ONE : static_cast<int32_t>((static_cast<int64_t>(golden[i]) << 16) / unit[i]);
    return 1;
}

uint32_t AlAscResizeOtpTable(const int32_t* gains, uint32_t w, uint32_t h, int32_t* out, uint32_t ow, uint32_t oh) {
    if (gains == nullptr || out == nullptr || !GridOk(w, h, ALASC_OTP_GRID_MAX) || !GridOk(ow, oh, 64)) return 0;
    // The truncated step may end just short of the last source point. For 9 onto 25 it is 21845,
    // so output 24 lands on 524280 rather than 524288: x0 is 7 and almost all the weight falls on
    // x1 = 8.
    const int64_t sx = ScaleQ16(w, ow), sy = ScaleQ16(h, oh);
    PrintSizes(w, h, ow, oh, sx / 65536.0, sy / 65536.0);
    for (uint32_t p = 0; p < ALASC_PLANES; ++p) {
        const int32_t* g = gains + p * w * h;
        for (uint32_t j = 0; j < oh; ++j) {
            const int64_t fy = j * sy;
            // At the last row y1 is held to y0, so the blend reads the same row twice instead of
            // running past the plane.
            const uint32_t y0 = std::min<uint32_t>(static_cast<uint32_t>(fy >> 16), h - 1), y1 = std::min(y0 + 1, h - 1);
            const int64_t ty = fy & 0xFFFF;
            for (uint32_t i = 0; i < ow; ++i) {
                const int64_t fx = i * sx;
                const uint32_t x0 = std::min<uint32_t>(static_cast<uint32_t>(fx >> 16), w - 1), x1 = std::min(x0 + 1, w - 1);
                const int64_t tx = fx & 0xFFFF;
                const int64_t top = g[y0 * w + x0] * (65536 - tx) + g[y0 * w + x1] * tx;
                const int64_t bottom = g[y1 * w + x0] * (65536 - tx) + g[y1 * w + x1] * tx;
                // Two Q16 weights on a Q16 gain make Q48; adding half of 2^32 before the shift
                // rounds the result back to Q16.
                out[p * ow * oh + j * ow + i] = static_cast<int32_t>((top * (65536 - ty) + bottom * ty + (int64_t{1} << 31)) >> 32);
            }
        }
    }
    return 1;
}

// Resizes one plane and prints nothing, so the table version below can log the sizes once for its
// whole set of planes.
uint32_t AlAscResizePlaceDouble(const double* plane, uint32_t w, uint32_t h, double* out, uint32_t ow, uint32_t oh) {
    if (plane == nullptr || out == nullptr || !GridOk(w, h, ALASC_OTP_GRID_MAX) || !GridOk(ow, oh, 64)) return 0;
    const double sx = ScaleDouble(w, ow), sy = ScaleDouble(h, oh);
    for (uint32_t j = 0; j < oh; ++j) {
        const double fy = j * sy;
        const uint32_t y0 = std::min<uint32_t>(static_cast<uint32_t>(fy), h - 1), y1 = std::min(y0 + 1, h - 1);
        const double ty = fy - y0;
        for (uint32_t i = 0; i < ow; ++i) {
            const double fx = i * sx;
            const uint32_t x0 = std::min<uint32_t>(static_cast<uint32_t>(fx), w - 1), x1 = std::min(x0 + 1, w - 1);
            const double tx = fx - x0;
            const double top = plane[y0 * w + x0] * (1 - tx) + plane[y0 * w + x1] * tx;
            const double bottom = plane[y1 * w + x0] * (1 - tx) + plane[y1 * w + x1] * tx;
            out[j * ow + i] = top * (1 - ty) + bottom * ty;
        }
    }
    return 1;
}

uint32_t AlAscResizeOtpTableDouble(const double* gains, uint32_t w, uint32_t h, double* out, uint32_t ow, uint32_t oh) {
    if (gains == nullptr || out == nullptr || !GridOk(w, h, ALASC_OTP_GRID_MAX) || !GridOk(ow, oh, 64)) return 0;
    PrintSizes(w, h, ow, oh, ScaleDouble(w, ow), ScaleDouble(h, oh));
    for (uint32_t p = 0; p < ALASC_PLANES; ++p)
        AlAscResizePlaceDouble(gains + p * w * h, w, h, out + p * ow * oh, ow, oh);
    return 1;
}

// Works in place, so a second call on the same tables multiplies the gains in again. The gains
// must already be on the tables' own w x h grid; the one set serves all three tables.
uint32_t AlAscApplyOtpGain(uint16_t* tables, const int32_t* gains, uint32_t w, uint32_t h) {
    if (tables == nullptr || gains == nullptr || !GridOk(w, h, 64)) return 0;
    const uint32_t plane = w * h;
    for (uint32_t t = 0; t < 3; ++t)
        for (uint32_t p = 0; p < ALASC_PLANES; ++p)
            for (uint32_t k = 0; k < plane; ++k) {
                uint16_t& v = tables[(t * ALASC_PLANES + p) * plane + k];
                // The 6 extra bits are dropped again below, leaving v times gain rounded down: 401
                // at 1.5 becomes 601, and 800 at 1.5 would be 1200 and is held to 1023.
                const int64_t scaled = ((static_cast<int64_t>(v) << 6) * gains[p * plane + k]) >> 16;
                // Values are 10-bit: a gain above 1.0 saturates instead of wrapping.
                v = static_cast<uint16_t>(std::clamp<int64_t>(scaled >> 6, 0, 1023));
            }
    return 1;
}

}  // extern "C"
