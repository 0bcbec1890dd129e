// Plane writers: the blocks of one MCU go through the IDCT into MCU buffers, then luma
// is written to its oriented place in the Y plane and chroma is oriented, averaged or
// repeated to the output subsampling and written to the U and V planes. Mask mode keeps
// plane pixels whose mask bit is set; RGB pictures are converted here.
#include "jdinternal.h"

#include <algorithm>
#include <cstring>

namespace zpjpeg {

namespace {

// Oriented top-left corner of a source rectangle (x, y, w, h) of the decoded area.
void OrientedOrigin(const ZpJPEGDecContext* c, int x, int y, int w, int h, int* ox, int* oy) {
    int tx = c->transposed ? y : x, ty = c->transposed ? x : y;
    int tw = c->transposed ? h : w, th = c->transposed ? w : h;
    if (c->flipV) ty = c->planeH - ty - th;
    if (c->mirror) tx = c->planeW - tx - tw;
    *ox = tx;
    *oy = ty;
}

inline bool Masked(const ZpJPEGDecContext* c, int px, int py) {
    return (c->mask[static_cast<size_t>(py) * c->maskStride + (px >> 3)] >> (7 - (px & 7))) & 1;
}

// Copies an MCU buffer (w x h, row-major) to its oriented place in a plane.
void WriteOriented(const ZpJPEGDecContext* c, const uint8_t* src, int w, int h, uint8_t* plane,
                   int stride, int ox, int oy, bool useMask) {
    if (c->orientation == 0 && !useMask) {
        uint8_t* d = plane + static_cast<size_t>(oy) * stride + ox;
        for (int j = 0; j < h; ++j) std::memcpy(d + static_cast<size_t>(j) * stride, src + j * w, w);
        return;
    }
    // Oriented extent of the buffer, and where its source (0, 0) lands in it.
    int ow = c->transposed ? h : w, oh = c->transposed ? w : h;
    int startX = c->mirror ? ow - 1 : 0, startY = c->flipV ? oh - 1 : 0;
    int stepX = c->mirror ? -1 : 1, stepY = c->flipV ? -1 : 1;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            int lx = c->transposed ? j : i, ly = c->transposed ? i : j;
            int px = ox + startX + stepX * lx, py = oy + startY + stepY * ly;
            if (useMask && Masked(c, px, py)) continue;
            plane[static_cast<size_t>(py) * stride + px] = src[j * w + i];
        }
    }
}

// Orients a chroma MCU buffer into dst; returns the oriented width and height.
void OrientBuffer(const ZpJPEGDecContext* c, const uint8_t* src, int w, int h, uint8_t* dst, int* ow,
                  int* oh) {
    *ow = c->transposed ? h : w;
    *oh = c->transposed ? w : h;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            int x = c->transposed ? j : i, y = c->transposed ? i : j;
            if (c->mirror) x = *ow - 1 - x;
            if (c->flipV) y = *oh - 1 - y;
            dst[y * *ow + x] = src[j * w + i];
        }
    }
}

// Position, in decoding order, of the MCU that holds oriented pixel (px, py).
int McuOrder(const ZpJPEGDecContext* c, int px, int py) {
    int tx = c->mirror ? c->planeW - 1 - px : px;
    int ty = c->flipV ? c->planeH - 1 - py : py;
    int sx = c->transposed ? ty : tx, sy = c->transposed ? tx : ty;
    int mw = c->comp[0].h * c->blockSize, mh = c->comp[0].v * c->blockSize;
    return (sy / mh) * (c->areaCol1 - c->areaCol0) + sx / mw;
}

// Writes the chroma of one MCU. (ox, oy, lw, lh) is its oriented luma rectangle; the
// oriented chroma buffers have cw x ch samples, each covering (lw/cw) x (lh/ch) pixels.
// An output sample that reaches into neighbouring MCUs (a one-pixel MCU at 1/8 scale)
// becomes the running mean of their contributions in decoding order.
void WriteChroma(ZpJPEGDecContext* c, const uint8_t* cb, const uint8_t* cr, int cw, int ch, int ox,
                 int oy, int lw, int lh) {
    const int fy = c->outputFormat == ZPJPEG_OUT_YUV420 ? 2 : 1;
    const int gx = lw / cw, gy = lh / ch;
    const int cs = c->cStride;
    const bool useMask = c->mask != nullptr;
    if (!useMask && gx == 2 && gy == fy && (ox & 1) == 0 && (oy % fy) == 0) {
        // Same grid as the output: plain rows.
        int row0 = oy / fy, col0 = ox / 2;
        for (int j = 0; j < ch; ++j) {
            std::memcpy(c->uPlane + static_cast<size_t>(row0 + j) * cs + col0, cb + j * cw, cw);
            std::memcpy(c->vPlane + static_cast<size_t>(row0 + j) * cs + col0, cr + j * cw, cw);
        }
        return;
    }
    const int self = McuOrder(c, ox, oy);
    const int cx0 = ox / 2, cx1 = (ox + lw - 1) / 2;
    const int cy0 = oy / fy, cy1 = (oy + lh - 1) / fy;
    for (int cy = cy0; cy <= cy1; ++cy) {
        // The cell's luma rows, and the part of them inside this MCU.
        const int cellY0 = cy * fy, cellY1 = std::min(cellY0 + fy, c->planeH);
        const int ly0 = std::max(cellY0, oy) - oy, ly1 = std::min(cellY1, oy + lh) - oy;
        const int sy0 = ly0 / gy, sy1 = (ly1 - 1) / gy;
        for (int cx = cx0; cx <= cx1; ++cx) {
            const int cellX0 = cx * 2, cellX1 = std::min(cellX0 + 2, c->planeW);
            const int lx0 = std::max(cellX0, ox) - ox, lx1 = std::min(cellX1, ox + lw) - ox;
            if (useMask) {
                bool keep = false;
                for (int y = cellY0; y < cellY1; ++y) {
                    for (int x = cellX0; x < cellX1; ++x) keep = keep || Masked(c, x, y);
                }
                if (keep) continue;
            }
            const int sx0 = lx0 / gx, sx1 = (lx1 - 1) / gx;
            int sumB = 0, sumR = 0, n = 0;
            for (int sy = sy0; sy <= sy1; ++sy) {
                for (int sx = sx0; sx <= sx1; ++sx) {
                    sumB += cb[sy * cw + sx];
                    sumR += cr[sy * cw + sx];
                    ++n;
                }
            }
            int b = (sumB + n / 2) / n, r = (sumR + n / 2) / n;
            if (n == 2 || n == 4) {
                const int shift = n == 4 ? 2 : 1;
                b = sumB >> shift;
                r = sumR >> shift;
            }
            // Neighbouring MCUs already written into this cell.
            int earlier = 0;
            if (cellX0 < ox || cellX1 > ox + lw || cellY0 < oy || cellY1 > oy + lh) {
                int seen[4];
                for (int y = cellY0; y < cellY1; ++y) {
                    for (int x = cellX0; x < cellX1; ++x) {
                        if (x >= ox && x < ox + lw && y >= oy && y < oy + lh) continue;
                        int order = McuOrder(c, x, y);
                        bool counted = false;
                        for (int i = 0; i < earlier; ++i) counted = counted || seen[i] == order;
                        if (order < self && !counted) seen[earlier++] = order;
                    }
                }
            }
            uint8_t* u = c->uPlane + static_cast<size_t>(cy) * cs + cx;
            uint8_t* v = c->vPlane + static_cast<size_t>(cy) * cs + cx;
            if (earlier > 0) {
                b = (*u * earlier + b + (earlier + 1) / 2) / (earlier + 1);
                r = (*v * earlier + r + (earlier + 1) / 2) / (earlier + 1);
            }
            *u = static_cast<uint8_t>(b);
            *v = static_cast<uint8_t>(r);
        }
    }
}

// RGB MCU (all components alike) to Y in place and 4:2:0 chroma from the odd pixels.
void WriteRgb(ZpJPEGDecContext* c, int w, int h, int ox, int oy) {
    uint8_t* r = c->lumaMcu;
    const uint8_t* g = c->cbMcu;
    const uint8_t* b = c->crMcu;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            int k = j * w + i;
            int R = r[k], G = g[k], B = b[k];
            if ((i & 1) && (j & 1)) {
                int cb = ((-29 * R - 99 * G + 128 * B) >> 8) + 128;
                int cr = ((128 * R - 117 * G - 12 * B) >> 8) + 128;
                size_t at = static_cast<size_t>((oy + j) / 2) * c->cStride + (ox + i) / 2;
                c->uPlane[at] = static_cast<uint8_t>(cb < 0 ? 0 : (cb > 255 ? 255 : cb));
                c->vPlane[at] = static_cast<uint8_t>(cr < 0 ? 0 : (cr > 255 ? 255 : cr));
            }
            r[k] = static_cast<uint8_t>((54 * R + 183 * G + 18 * B) >> 8);
        }
    }
    WriteOriented(c, r, w, h, c->yPlane, c->yStride, ox, oy, false);
}

}  // namespace

void TransformMcu(ZpJPEGDecContext* c, int16_t (*blocks)[64]) {
    const int bs = c->blockSize;
    uint8_t* targets[kMaxComponents] = {c->lumaMcu, c->cbMcu, c->crMcu};
    int b = 0;
    for (int k = 0; k < c->compCount; ++k) {
        const Component& comp = c->comp[k];
        const uint16_t* q = c->tables->quant[comp.tq].q;
        const int stride = comp.h * bs;
        for (int by = 0; by < comp.v; ++by) {
            for (int bx = 0; bx < comp.h; ++bx, ++b) {
                c->idct(blocks[b], q, c->mcuLast[b], targets[k] + by * bs * stride + bx * bs, stride);
            }
        }
    }
}

// Upright, unmasked, full-size YUV with chroma on the output's own grid: each block goes
// straight to its place in the planes, the bytes that the MCU buffers and their row
// copies give.
bool TransformMcuIntoPlanes(ZpJPEGDecContext* c, int16_t (*blocks)[64], int mcuCol, int mcuRow) {
    if (c->orientation != 0 || c->transposed || c->flipV || c->mirror || c->mask != nullptr ||
        c->colourFormat == ZPJPEG_CF_RGB || c->compCount != 3 || c->blockSize != 8)
        return false;
    const Component* comp = c->comp;
    if (comp[1].h != comp[2].h || comp[1].v != comp[2].v) return false;
    const int bs = c->blockSize;
    const int mw = comp[0].h * bs, mh = comp[0].v * bs;
    const int cw = comp[1].h * bs, ch = comp[1].v * bs;
    const int fy = c->outputFormat == ZPJPEG_OUT_YUV420 ? 2 : 1;
    const int ox = (mcuCol - c->areaCol0) * mw, oy = (mcuRow - c->areaRow0) * mh;
    if (cw * 2 != mw || ch * fy != mh || (ox & 1) != 0 || oy % fy != 0) return false;
    struct Target {
        uint8_t* plane;
        int stride;
    } targets[3] = {
        {c->yPlane + static_cast<size_t>(oy) * c->yStride + ox, c->yStride},
        {c->uPlane + static_cast<size_t>(oy / fy) * c->cStride + ox / 2, c->cStride},
        {c->vPlane + static_cast<size_t>(oy / fy) * c->cStride + ox / 2, c->cStride},
    };
    int b = 0;
    for (int k = 0; k < 3; ++k) {
        const uint16_t* q = c->tables->quant[comp[k].tq].q;
        const Target& t = targets[k];
        for (int by = 0; by < comp[k].v; ++by) {
            for (int bx = 0; bx < comp[k].h; ++bx, ++b) {
                c->idct(blocks[b], q, c->mcuLast[b], t.plane + static_cast<size_t>(by) * bs * t.stride + bx * bs,
                        t.stride);
            }
        }
    }
    return true;
}

void OutputMcu(ZpJPEGDecContext* c, int mcuCol, int mcuRow) {
    const int bs = c->blockSize;
    const int mw = c->comp[0].h * bs, mh = c->comp[0].v * bs;
    int ox, oy;
    OrientedOrigin(c, (mcuCol - c->areaCol0) * mw, (mcuRow - c->areaRow0) * mh, mw, mh, &ox, &oy);
    if (c->colourFormat == ZPJPEG_CF_RGB) {
        WriteRgb(c, mw, mh, ox, oy);
        return;
    }
    WriteOriented(c, c->lumaMcu, mw, mh, c->yPlane, c->yStride, ox, oy, c->mask != nullptr);
    const int lw = c->transposed ? mh : mw, lh = c->transposed ? mw : mh;
    alignas(16) uint8_t ob[32 * 32], orr[32 * 32];
    if (c->compCount == 1) {
        std::memset(ob, 128, static_cast<size_t>(lw) * lh);
        WriteChroma(c, ob, ob, lw, lh, ox, oy, lw, lh);
        return;
    }
    const int cw = c->comp[1].h * bs, ch = c->comp[1].v * bs;
    if (c->orientation == 0) {
        WriteChroma(c, c->cbMcu, c->crMcu, cw, ch, ox, oy, lw, lh);
        return;
    }
    int ow, oh;
    OrientBuffer(c, c->cbMcu, cw, ch, ob, &ow, &oh);
    OrientBuffer(c, c->crMcu, cw, ch, orr, &ow, &oh);
    WriteChroma(c, ob, orr, ow, oh, ox, oy, lw, lh);
}

}  // namespace zpjpeg
