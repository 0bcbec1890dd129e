// Face-window resampler: the face rectangle on the block grid, and the tuning's
// face-weight table stretched or shrunk onto it.
#include <camera3a/AlAeCfi.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kOne = ALFIX_ONE;

}  // namespace

extern "C" {

uint32_t AlAeCfiRSWInit(AlAeCfiRSW* rsw, const uint16_t* table, uint32_t tw, uint32_t th, uint32_t cols,
                        uint32_t rows) {
    if (!rsw || !table || tw < 2 || th < 2 || tw > 16 || th > 16 || cols < 3 || rows < 3 || cols > ALAE_STAT_STRIDE ||
        rows > ALAE_BLOCKS_MAX / ALAE_STAT_STRIDE)
        return 1;
    std::memset(rsw, 0, sizeof *rsw);
    rsw->pusTbl = table, rsw->ulTblW = tw, rsw->ulTblH = th;
    rsw->ulCols = cols, rsw->ulRows = rows;
    rsw->lSrcW = rsw->lSrcH = 16 * kOne;
    rsw->ulDirty = 1;
    alAeCfiRSWUpdatePrm(rsw);
    return 0;
}

void alAeCfiRSWUpdatePrm(AlAeCfiRSW* rsw) {
    if (!rsw || !rsw->ulDirty) return;
    rsw->lSclX = static_cast<int32_t>((int64_t{rsw->ulCols} << 32) / rsw->lSrcW);
    rsw->lSclY = static_cast<int32_t>((int64_t{rsw->ulRows} << 32) / rsw->lSrcH);
    rsw->ulDirty = 0;
}

uint32_t AlAeCfiRSWSetSrcSiz(AlAeCfiRSW* rsw, int32_t w, int32_t h) {
    if (!rsw || w < kOne || h < kOne) return 1;
    rsw->lSrcW = w, rsw->lSrcH = h;
    rsw->ulDirty = 1;
    return 0;
}

uint32_t AlAeCfiRSWSetFacFrm(AlAeCfiRSW* rsw, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!rsw) return 1;
    rsw->alFrm[0] = left, rsw->alFrm[1] = top, rsw->alFrm[2] = right, rsw->alFrm[3] = bottom;
    return 0;
}

uint32_t AlAeCfiRSWCalFacWei(AlAeCfiRSW* rsw) {
    if (!rsw || !rsw->pusTbl) return 0;
    alAeCfiRSWUpdatePrm(rsw);
    const int32_t* f = rsw->alFrm;
    if (f[2] <= f[0] || f[3] <= f[1]) {
        rsw->ulW = rsw->ulH = 0;
        return 0;
    }
    // Block coordinates in Q16: 1/256 units times blocks per unit.
    const int64_t x0 = int64_t{f[0]} * rsw->lSclX >> 8, x1 = int64_t{f[2]} * rsw->lSclX >> 8;
    const int64_t y0 = int64_t{f[1]} * rsw->lSclY >> 8, y1 = int64_t{f[3]} * rsw->lSclY >> 8;
    const auto size = [](int64_t span, uint32_t grid) {
        const int64_t n = (span + kOne / 2) >> 16;
        return static_cast<uint32_t>(std::clamp<int64_t>(n, ALAECFI_FACE_MIN, std::min<int64_t>(ALAECFI_FACE_MAX, grid)));
    };
    rsw->ulW = size(x1 - x0, rsw->ulCols), rsw->ulH = size(y1 - y0, rsw->ulRows);
    rsw->lX = static_cast<int32_t>(std::clamp<int64_t>((x0 + x1) / 2 >> 16, 0, rsw->ulCols - 1));
    rsw->lY = static_cast<int32_t>(std::clamp<int64_t>((y0 + y1) / 2 >> 16, 0, rsw->ulRows - 1));
    // Bilinear, corners on corners.
    const uint32_t tw = rsw->ulTblW, th = rsw->ulTblH, w = rsw->ulW, h = rsw->ulH;
    for (uint32_t j = 0; j < h; ++j) {
        const int64_t v = int64_t{j} * (th - 1) * kOne / (h - 1);
        const uint32_t r0 = static_cast<uint32_t>(v >> 16), r1 = std::min(r0 + 1, th - 1);
        const int64_t fy = v & 0xFFFF;
        for (uint32_t i = 0; i < w; ++i) {
            const int64_t u = int64_t{i} * (tw - 1) * kOne / (w - 1);
            const uint32_t c0 = static_cast<uint32_t>(u >> 16), c1 = std::min(c0 + 1, tw - 1);
            const int64_t fx = u & 0xFFFF;
            const uint16_t* t = rsw->pusTbl;
            const int64_t top = t[r0 * tw + c0] * (kOne - fx) + t[r0 * tw + c1] * fx;
            const int64_t bot = t[r1 * tw + c0] * (kOne - fx) + t[r1 * tw + c1] * fx;
            const int64_t val = (top * (kOne - fy) + bot * fy + (int64_t{1} << 31)) >> 32;
            rsw->ausWei[j * w + i] = static_cast<uint16_t>(std::min<int64_t>(val, 0xFFFF));
        }
    }
    return 1;
}

}  // extern "C"
