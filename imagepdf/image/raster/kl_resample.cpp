// Resampling (see kl_resample.h). The tent passes run one axis at a time over 16.16
// weight tables; the area pass covers both axes with 12-bit shares. The region scalers
// choose the passes and the one intermediate between them. Fed by the image object;
// writes new bitmaps and masks of the bitmap model.
#include "klimage/kl_resample.h"

#include <klcommon/kl_heap.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Resizes a rectangle of a bitmap or mask into a newly allocated one, or blends the resized pixels
// into an existing 16-bit bitmap. The entry points check the rectangle, and those that return a
// bitmap merely crop when the size already matches. Otherwise FromBitmap describes the source in a
// KlAreaScaler, Into or its mask counterpart adds the destination, and one or two passes run over
// that record. Each pass builds its weight tables, reads and writes single pixels through the
// small helpers, and frees the tables again. The area pass also needs the mode set before it runs.
// A failure releases the partial results and comes back as null or 0.
template <typename T>
T* HeapArray(int64_t n) {
    int64_t bytes = n * static_cast<int64_t>(sizeof(T));
    // The allocator takes an int, so a byte count above INT_MAX is refused here and not narrowed;
    // zero or negative counts also give null.
    if (n <= 0 || bytes > INT_MAX) return nullptr;
    return static_cast<T*>(KlHeapAlloc(static_cast<int>(bytes)));
}

// Channels blue, green, red and alpha of a source point (rectangle coordinates).
void ReadPixel(const KlAreaScaler* s, int x, int y, int* c) {
    int sx = s->left + x, sy = s->top + y;
    const uint8_t* row = s->src + static_cast<size_t>(sy) * s->src_stride;
    int bits = s->src_bits;
    if (bits <= 8) {
        int v = KlBitmapIndexAt(row, sx, bits);
        // An index past the end of the palette reads entry 0, which keeps the lookup inside the
        // table.
        if (v >= s->palette_count) v = 0;
        const uint8_t* e = s->palette + 4 * v;
        c[0] = e[0];
        c[1] = e[1];
        c[2] = e[2];
    } else if (bits == 16) {
        uint16_t p;
        memcpy(&p, row + 2 * static_cast<size_t>(sx), 2);
        // The low bits that 5-6-5 lacks are filled with ones, so 31 widens to 255 and 0 to 7. For
        // green and red the OR also overwrites the bits of the neighbouring channel that the shift
        // leaves at the bottom of the byte.
        c[0] = (p & 0x1F) << 3 | 7;
        c[1] = ((p >> 3) & 0xFF) | 3;
        c[2] = (p >> 8) | 7;
    } else {
        const uint8_t* p = row + 3 * static_cast<size_t>(sx);
        c[0] = p[0];
        c[1] = p[1];
        c[2] = p[2];
    }
    // The alpha plane is addressed by whole-bitmap coordinates and its own row length, not
    // relative to the rectangle. Without a plane each pixel counts as opaque.
    c[3] = s->src_alpha ? s->src_alpha[static_cast<size_t>(sy) * s->src_alpha_width + sx] : 255;
}

int ReadMask(const KlAreaScaler* s, int x, int y) {
    int sx = s->left + x, sy = s->top + y;
    const uint8_t* row = s->src + static_cast<size_t>(sy) * s->src_stride;
    // In a 1-bit mask the top bit of a byte is the leftmost pixel, and a set bit reads as 255, so
    // both depths feed the same weighting.
    if (s->src_bits == 1) return (row[sx / 8] >> (7 - sx % 8)) & 1 ? 255 : 0;
    return row[sx];
}

void WritePixel(const KlAreaScaler* s, int x, int y, const int* c) {
    int dx = s->dst_x + x, dy = s->dst_y + y;
    uint16_t p;
    // The array holds blue first while the packer takes red first, hence the reversed indices.
    KlPackRgb565(&p, static_cast<uint8_t>(c[2]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[0]));
    memcpy(s->dst + static_cast<size_t>(dy) * s->dst_stride + 2 * static_cast<size_t>(dx), &p, 2);
    if (s->dst_alpha) s->dst_alpha[static_cast<size_t>(dy) * s->dst_alpha_width + dx] = static_cast<uint8_t>(c[3]);
}

void WriteMask(const KlAreaScaler* s, int x, int y, int v) {
    s->dst[static_cast<size_t>(s->dst_y + y) * s->dst_stride + s->dst_x + x] = static_cast<uint8_t>(v);
}

// Sums from 255 * 65,536 upwards are held at 255; below that the 16 fraction bits are dropped.
int TentChannel(int64_t sum) { return sum > 0xFEFFFF ? 255 : static_cast<int>(sum >> 16); }

// One tent pass; vertical resamples the height. Colour or mask values.
bool TentPass(KlAreaScaler* s, bool vertical, bool mask) {
    // Only n to m is resampled. The other axis is walked with the same index on both sides, so the
    // destination must have the source's extent there.
    int n = vertical ? s->height : s->width;
    int m = vertical ? s->dst_height : s->dst_width;
    int across = vertical ? s->width : s->height;
    KlTentWeights t;
    // This is the one way a pass can fail, and it happens before anything is written.
    if (!KlTentWeightsMake(&t, n, m)) return false;
    for (int l = 0; l < across; ++l) {
        for (int i = 0; i < m; ++i) {
            const uint16_t* run = KlTentRun(t, i);
            const int32_t* w = KlTentTaps(t, i);
            int64_t sum[4] = {0, 0, 0, 0};
            // Both ends of the run are inclusive, and weight k belongs to source position run[0] +
            // k.
            for (int k = 0, src = run[0]; src <= run[1]; ++k, ++src) {
                int x = vertical ? l : src, y = vertical ? src : l;
                if (mask) {
                    sum[0] += int64_t{w[k]} * ReadMask(s, x, y);
                    continue;
                }
                int c[4];
                ReadPixel(s, x, y, c);
                // Alpha is weighted like a fourth colour channel; the colours are not multiplied
                // by it.
                for (int j = 0; j < 4; ++j) sum[j] += int64_t{w[k]} * c[j];
            }
            int x = vertical ? l : i, y = vertical ? i : l;
            if (mask) {
                WriteMask(s, x, y, TentChannel(sum[0]));
            } else {
                int c[4] = {TentChannel(sum[0]), TentChannel(sum[1]), TentChannel(sum[2]), TentChannel(sum[3])};
                WritePixel(s, x, y, c);
            }
        }
    }
    KlTentWeightsFree(&t);
    return true;
}

}  // namespace

// Builds, for each of m destination positions, the run of source positions under a tent and their
// weights. When shrinking, the tent widens to n / m source pixels on either side so that no source
// pixel is skipped; when enlarging, it reaches one pixel. On success the table owns its entries
// until KlTentWeightsFree; on failure it is left empty.
bool KlTentWeightsMake(KlTentWeights* t, int n, int m) {
    *t = {};
    // Run ends are stored as 16-bit numbers, which limits the source length to 65,535.
    if (n <= 0 || m <= 0 || n > 0xFFFF) return false;
    float a = static_cast<float>(m) / static_cast<float>(n);
    float b = a < 1 ? 1.0f / a : 1.0f;
    float e = std::min(a, 1.0f);
    // Room for the widest run: 4 to 2 gives b = 2 and 5 taps, any enlargement gives 3.
    int taps = 2 * static_cast<int>(std::ceil(b)) + 1;
    // An entry is two 16-bit run ends followed by one 32-bit weight per tap.
    int entry = 4 + 4 * taps;
    auto* entries = HeapArray<uint8_t>(int64_t{entry} * m);
    float* w = entries ? HeapArray<float>(taps + 1) : nullptr;
    if (!w) {
        KlHeapFree(entries);
        return false;
    }
    memset(entries, 0, static_cast<size_t>(entry) * m);
    for (int i = 0; i < m; ++i) {
        // Positions map from the origin, not from pixel centres: from 4 to 8, destination 1 sits
        // at source 0.5 and destination 7 at 3.5.
        float c = static_cast<float>(i) / a;
        int first = std::max(0, static_cast<int>(std::floor(c - b)));
        int last = std::min(n - 1, static_cast<int>(c + b));
        // An entry holds only taps weights, so a range one longer gives up its first position.
        if (last - first >= taps) ++first;
        float sum = 0;
        for (int x = first; x <= last; ++x) {
            float d = std::fabs((c - static_cast<float>(x)) * e);
            w[x - first] = d < 1 ? e * (1 - d) : 0;
        }
        // The run ends where the weights do.
        int lo = first, hi = last;
        while (lo < hi && w[lo - first] == 0) ++lo;
        while (hi > lo && w[hi - first] == 0) --hi;
        // Only the weights inside the bitmap are summed, so a run cut off by an edge is scaled
        // back up to full weight. From 4 to 8, destination 7 keeps just source 3 with raw weight
        // 0.5, which becomes 65,535.
        for (int x = lo; x <= hi; ++x) sum += w[x - first];
        uint8_t* p = entries + static_cast<size_t>(i) * entry;
        uint16_t run[2] = {static_cast<uint16_t>(lo), static_cast<uint16_t>(hi)};
        memcpy(p, run, 4);
        for (int x = lo; x <= hi; ++x) {
            // The fraction is cut off: from 4 to 2, destination 1 has raw weights 0.25, 0.5 and
            // 0.25 on sources 1 to 3, stored as 16,383, 32,767 and 16,383. A zero sum stores zero
            // and avoids the division.
            int32_t v = sum > 0 ? static_cast<int32_t>(w[x - first] / sum * 65535.0f) : 0;
            memcpy(p + 4 + 4 * (x - lo), &v, 4);
        }
    }
    KlHeapFree(w);
    *t = {taps, m, entry, entries};
    return true;
}

// Clearing the record after the release leaves no pointer to the freed entries.
void KlTentWeightsFree(KlTentWeights* t) {
    KlHeapFree(t->entries);
    *t = {};
}

// Fills index, share and next for one axis: the first position touched, its part of 4,096 and the
// part of the position after it. Reducing expects m <= n, since a source pixel then covers at most
// one destination pixel's width and can touch no more than two. If an array can't be allocated,
// the others are released and the record is left empty.
bool KlAreaWeightsMake(KlAreaWeights* a, int n, int m, KlAreaMode mode) {
    *a = {};
    if (n <= 0 || m <= 0) return false;
    // Reducing has an entry per source pixel, which is spread over the destination; enlarging has
    // one per destination pixel, which gathers from the source.
    int count = mode == kKlAreaReduce ? n : m;
    a->index = HeapArray<int32_t>(count);
    a->share = HeapArray<int16_t>(count);
    a->next = HeapArray<int16_t>(count);
    a->count = count;
    if (!a->index || !a->share || !a->next) {
        KlAreaWeightsFree(a);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (mode == kKlAreaReduce) {
            // Source pixel i covers [p_i, p_i+1) of the destination in 1/4,096 units, so
            // the shares of every destination pixel add up to exactly 4,096.
            int64_t p0 = int64_t{i} * m * 4096 / n, p1 = int64_t{i + 1} * m * 4096 / n;
            // From 3 to 2, the source pixels cover 0 to 2,730, 2,730 to 5,461 and 5,461 to 8,192.
            // The middle one crosses the edge at 4,096 and gives 1,366 to destination 0 and 1,365
            // to destination 1.
            int64_t index = p0 >> 12, edge = (index + 1) << 12;
            a->index[i] = static_cast<int32_t>(index);
            a->share[i] = static_cast<int16_t>(std::min(p1, edge) - p0);
            a->next[i] = static_cast<int16_t>(p1 > edge ? p1 - edge : 0);
        } else {
            // Destination pixel centres mapped onto the source.
            int64_t q = ((2 * int64_t{i} + 1) * n * 4096 / m - 4096) / 2;
            // Centres that fall before the first source centre take the first pixel alone. From 2
            // to 4 the positions are -1,024, 1,024, 3,072 and 5,120, so the first becomes 0.
            if (q < 0) q = 0;
            int64_t index = q >> 12;
            int frac = static_cast<int>(q & 4095);
            // At or beyond the last source centre there is no further neighbour to mix in, so the
            // last pixel gets the whole share.
            if (index >= n - 1) {
                index = n - 1;
                frac = 0;
            }
            a->index[i] = static_cast<int32_t>(index);
            a->share[i] = static_cast<int16_t>(4096 - frac);
            a->next[i] = static_cast<int16_t>(frac);
        }
    }
    return true;
}

void KlAreaWeightsFree(KlAreaWeights* a) {
    KlHeapFree(a->index);
    KlHeapFree(a->share);
    KlHeapFree(a->next);
    *a = {};
}

void KlTentColumns(KlAreaScaler* s) { TentPass(s, true, false); }
void KlTentRows(KlAreaScaler* s) { TentPass(s, false, false); }
// The mask passes report failure, unlike the two colour wrappers above, which drop the result.
int KlTentMaskColumns(KlAreaScaler* s) { return TentPass(s, true, true) ? 1 : 0; }
int KlTentMaskRows(KlAreaScaler* s) { return TentPass(s, false, true) ? 1 : 0; }

namespace {

// A sum carries two 12-bit shares, one per axis, so 24 bits come off: 255 * 4,096 * 4,096 returns
// exactly 255.
int AreaChannel(int64_t sum) { return sum >> 24 > 255 ? 255 : static_cast<int>(sum >> 24); }

// Goes through the source once and adds each pixel to the up to four destination pixels it
// overlaps. It relies on the row indices never decreasing, because a destination row is written
// out and forgotten once the source moves past it.
bool AreaReduce(KlAreaScaler* s, const KlAreaWeights& wx, const KlAreaWeights& wy) {
    int dw = s->dst_width, dh = s->dst_height;
    // Two rolling rows of sums: the destination row the source row falls in and the next.
    int64_t* acc = HeapArray<int64_t>(int64_t{dw} * 8);
    if (!acc) return false;
    // Each row holds four sums, one per channel, for every destination pixel.
    int64_t* rows[2] = {acc, acc + static_cast<size_t>(dw) * 4};
    memset(acc, 0, sizeof(int64_t) * dw * 8);
    auto flush = [&](int64_t* r, int y) {
        // The row after the last destination row exists only as a buffer and is never written.
        if (y >= dh) return;
        for (int x = 0; x < dw; ++x) {
            int c[4];
            for (int j = 0; j < 4; ++j) c[j] = AreaChannel(r[4 * x + j]);
            WritePixel(s, x, y, c);
        }
        // The buffer must be zero again, because the swap makes it the next row to collect sums.
        memset(r, 0, sizeof(int64_t) * dw * 4);
    };
    int cur = 0;
    for (int y = 0; y < s->height; ++y) {
        int iy = wy.index[y];
        // Writes out finished rows until rows[0] stands for destination row iy; rows[1] then
        // collects what spills into iy + 1.
        while (cur < iy) {
            flush(rows[0], cur++);
            std::swap(rows[0], rows[1]);
        }
        for (int x = 0; x < s->width; ++x) {
            int c[4];
            ReadPixel(s, x, y, c);
            int ix = wx.index[x];
            const int64_t shares[2][2] = {{int64_t{wx.share[x]} * wy.share[y], int64_t{wx.next[x]} * wy.share[y]},
                                          {int64_t{wx.share[x]} * wy.next[y], int64_t{wx.next[x]} * wy.next[y]}};
            for (int r = 0; r < 2; ++r)
                for (int k = 0; k < 2; ++k) {
                    // The column after the last one has no place in the buffer; without this test
                    // its sums would land in the other row or past the end.
                    if (!shares[r][k] || ix + k >= dw) continue;
                    int64_t* a = rows[r] + 4 * (ix + k);
                    for (int j = 0; j < 4; ++j) a[j] += c[j] * shares[r][k];
                }
        }
    }
    // No later source row triggers these writes. When the last source row falls in the last
    // destination row, the second call does nothing.
    flush(rows[0], cur);
    flush(rows[1], cur + 1);
    KlHeapFree(acc);
    return true;
}

// Mixes the four source pixels around each mapped centre. Two pixels of 0 and 200 stretched to
// four come out as 0, 50, 150 and 200. An axis of unchanged length has index i and a zero second
// share, so it is copied.
void AreaEnlarge(KlAreaScaler* s, const KlAreaWeights& wx, const KlAreaWeights& wy) {
    for (int y = 0; y < s->dst_height; ++y) {
        // On the last row the neighbour is the row itself; its share is zero there, so the clamp
        // only keeps the read inside the rectangle.
        int iy = wy.index[y], iy1 = std::min(iy + 1, s->height - 1);
        for (int x = 0; x < s->dst_width; ++x) {
            int ix = wx.index[x], ix1 = std::min(ix + 1, s->width - 1);
            int c00[4], c01[4], c10[4], c11[4], c[4];
            ReadPixel(s, ix, iy, c00);
            ReadPixel(s, ix1, iy, c01);
            ReadPixel(s, ix, iy1, c10);
            ReadPixel(s, ix1, iy1, c11);
            int64_t a = wx.share[x], b = wx.next[x], u = wy.share[y], v = wy.next[y];
            for (int j = 0; j < 4; ++j)
                c[j] = AreaChannel((c00[j] * a + c01[j] * b) * u + (c10[j] * a + c11[j] * b) * v);
            WritePixel(s, x, y, c);
        }
    }
}

}  // namespace

int KlAreaPass(KlAreaScaler* s) {
    KlAreaWeights wx, wy;
    int n_x = s->width, n_y = s->height;
    if (!KlAreaWeightsMake(&wx, n_x, s->dst_width, s->mode) || !KlAreaWeightsMake(&wy, n_y, s->dst_height, s->mode)) {
        KlAreaWeightsFree(&wx);
        KlAreaWeightsFree(&wy);
        return 0;
    }
    bool ok = true;
    // Only the reduction allocates a buffer of its own, so only it can still fail here.
    if (s->mode == kKlAreaReduce) ok = AreaReduce(s, wx, wy);
    else AreaEnlarge(s, wx, wy);
    KlAreaWeightsFree(&wx);
    KlAreaWeightsFree(&wy);
    return ok ? 1 : 0;
}

// ---------------------------------------------------------------- region scalers

namespace {

// A source rectangle checked against the bitmap; right or bottom 0 means the edge.
bool SourceRect(const KlBitmap* b, int* left, int* top, int* right, int* bottom) {
    if (!b || *left < 0 || *top < 0) return false;
    // The defaults are written back to the caller's variables, so widths and heights may be
    // computed from them only after this check.
    if (*right == 0) *right = b->width;
    if (*bottom == 0) *bottom = KlBitmapRows(b);
    return *right > *left && *bottom > *top && *right <= b->width && *bottom <= KlBitmapRows(b);
}

// A bitmap-shaped plane: a 16-bit bitmap with an optional alpha plane beside it.
struct Plane {
    // There is no destructor: whoever makes a plane calls Free or takes the pointers over.
    KlBitmap* bitmap = nullptr;
    uint8_t* alpha = nullptr;
    // A false result can leave the bitmap allocated without its alpha, so Free is due after a
    // failure too.
    bool Make(int w, int h, bool with_alpha) {
        bitmap = KlBitmapCreateEngine(w, h, 16);
        if (bitmap && with_alpha) alpha = HeapArray<uint8_t>(int64_t{w} * h);
        return bitmap && (!with_alpha || alpha);
    }
    void Free() {
        KlHeapFree(bitmap);
        KlHeapFree(alpha);
        bitmap = nullptr;
        alpha = nullptr;
    }
};

// Borrows the pixels, palette and alpha of the source, which must outlive the passes. The
// rectangle must already have been checked. The destination and the mode stay zeroed for the
// caller to set.
KlAreaScaler FromBitmap(const KlBitmap* src, int left, int top, int right, int bottom, const uint8_t* alpha,
                        int alpha_width) {
    KlAreaScaler s{};
    s.src = KlBitmapPixels(src);
    s.left = left;
    s.top = top;
    s.width = right - left;
    s.height = bottom - top;
    s.src_stride = KlBitmapRowBytes(src, 8);
    s.src_bits = src->bit_count;
    s.palette = KlBitmapPalette(src);
    s.palette_count = KlBitmapPaletteCount(src);
    s.src_alpha = alpha;
    s.src_alpha_width = alpha_width;
    return s;
}

// Aims the scaler at the whole of dst. The alpha plane is taken to have dst->width bytes per row,
// with no padding.
void Into(KlAreaScaler* s, const KlBitmap* dst, uint8_t* alpha) {
    s->dst = KlBitmapPixels(dst);
    s->dst_x = s->dst_y = 0;
    s->dst_width = dst->width;
    s->dst_height = KlBitmapRows(dst);
    s->dst_stride = KlBitmapRowBytes(dst, 8);
    s->dst_alpha = alpha;
    s->dst_alpha_width = dst->width;
}

// The passes of the tent region scaler from a scaler reading the source into the
// destination plane; the intermediate carries alpha when the source does.
bool TentRegion(KlAreaScaler src, const Plane& dst) {
    int sw = src.width, sh = src.height, dw = dst.bitmap->width, dh = dst.bitmap->height;
    bool alpha = src.src_alpha != nullptr;
    // Runs the closing tent pass, reading the whole intermediate and writing the final plane along
    // the one axis still to be changed.
    auto second = [&](const Plane& mid, bool vertical) {
        KlAreaScaler s2 = FromBitmap(mid.bitmap, 0, 0, mid.bitmap->width, mid.bitmap->height, mid.alpha,
                                     mid.bitmap->width);
        Into(&s2, dst.bitmap, dst.alpha);
        return TentPass(&s2, vertical, false);
    };
    // If neither axis grows, a single area reduction does both.
    if (dw <= sw && dh <= sh) {
        Into(&src, dst.bitmap, dst.alpha);
        src.mode = kKlAreaReduce;
        return KlAreaPass(&src) != 0;
    }
    // One axis grows and the other stays, so a single tent pass needs no intermediate.
    if ((dw > sw && dh == sh) || (dw == sw && dh > sh)) {
        Into(&src, dst.bitmap, dst.alpha);
        return TentPass(&src, dh > sh, false);
    }
    Plane mid;
    bool ok;
    if (dw > sw) {
        // The height first, at the source width, then the width by the tent.
        ok = mid.Make(sw, dh, alpha);
        if (ok) {
            Into(&src, mid.bitmap, mid.alpha);
            src.mode = kKlAreaReduce;
            // The height differs here, since an equal one was handled above. From 100 x 80 to 200
            // x 40 the area pass makes 100 x 40 and the tent then widens it.
            ok = dh > sh ? TentPass(&src, true, false) : KlAreaPass(&src) != 0;
        }
        ok = ok && second(mid, false);
    } else {
        // The height grows while the width shrinks: 100 x 80 to 50 x 160 goes through 50 x 80.
        ok = mid.Make(dw, sh, alpha);
        if (ok) {
            Into(&src, mid.bitmap, mid.alpha);
            src.mode = kKlAreaReduce;
            ok = KlAreaPass(&src) != 0;
        }
        ok = ok && second(mid, true);
    }
    mid.Free();
    return ok;
}

// Area passes: one when both axes move the same way, else a reduction into an
// intermediate and an enlargement from it.
bool AreaRegion(KlAreaScaler src, const Plane& dst) {
    int sw = src.width, sh = src.height, dw = dst.bitmap->width, dh = dst.bitmap->height;
    bool grow_x = dw > sw, grow_y = dh > sh;
    bool shrink_x = dw < sw, shrink_y = dh < sh;
    // Only opposite directions need two passes. An unchanged axis fits either mode, because its
    // shares come out as 4,096 and 0.
    if (!((grow_x && shrink_y) || (grow_y && shrink_x))) {
        Into(&src, dst.bitmap, dst.alpha);
        src.mode = grow_x || grow_y ? kKlAreaEnlarge : kKlAreaReduce;
        return KlAreaPass(&src) != 0;
    }
    Plane mid;
    // The intermediate takes the smaller length on each axis, so the reduction comes first: 100 x
    // 80 to 200 x 40 goes through 100 x 40.
    bool ok = mid.Make(shrink_x ? dw : sw, shrink_y ? dh : sh, src.src_alpha != nullptr);
    if (ok) {
        Into(&src, mid.bitmap, mid.alpha);
        src.mode = kKlAreaReduce;
        ok = KlAreaPass(&src) != 0;
    }
    if (ok) {
        KlAreaScaler s2 = FromBitmap(mid.bitmap, 0, 0, mid.bitmap->width, mid.bitmap->height, mid.alpha,
                                     mid.bitmap->width);
        Into(&s2, dst.bitmap, dst.alpha);
        s2.mode = kKlAreaEnlarge;
        ok = KlAreaPass(&s2) != 0;
    }
    mid.Free();
    return ok;
}

// The mask is read at the source's own coordinates, so it must reach at least as far in both
// directions, at one byte per pixel.
bool MaskCovers(const KlBitmap* mask, const KlBitmap* src) {
    return mask->bit_count == 8 && mask->width >= src->width && KlBitmapRows(mask) >= KlBitmapRows(src);
}

}  // namespace

// Returns a new bitmap that the caller frees, and through mask_out a mask scaled with it. The mask
// travels as the alpha plane of the same passes, so both are sampled alike. A mask passed without
// mask_out is still checked but not scaled.
KlBitmap* KlScaleBitmapRegion(const KlBitmap* src, int width, int height, int left, int top, int right,
                              int bottom, const KlBitmap* mask, KlBitmap** mask_out) {
    // Cleared before the first check, so every failure leaves the caller with a null mask.
    if (mask_out) *mask_out = nullptr;
    if (!SourceRect(src, &left, &top, &right, &bottom) || width <= 0 || height <= 0) return nullptr;
    if (mask && !MaskCovers(mask, src)) return nullptr;
    if (width == right - left && height == bottom - top) {
        KlBitmap* out = KlBitmapCrop(src, left, top, right, bottom);
        if (out && mask && mask_out) {
            *mask_out = KlBitmapCrop(mask, left, top, right, bottom);
            // The caller gets both results or neither, so the cropped bitmap goes when its mask
            // fails.
            if (!*mask_out) {
                KlHeapFree(out);
                return nullptr;
            }
            (*mask_out)->colours_important = mask->colours_important & 0xFF;
        }
        return out;
    }
    bool with_mask = mask && mask_out;
    Plane dst;
    if (!dst.Make(width, height, with_mask)) {
        dst.Free();
        return nullptr;
    }
    // The mask's row length in bytes, not its width, steps from row to row, so any padding is
    // passed over.
    KlAreaScaler s = FromBitmap(src, left, top, right, bottom, with_mask ? KlBitmapPixels(mask) : nullptr,
                                mask ? KlBitmapRowBytes(mask, 8) : 0);
    if (!TentRegion(s, dst)) {
        dst.Free();
        return nullptr;
    }
    if (with_mask) {
        KlBitmap* m = KlMaskCreate(width, height, false);
        if (!m) {
            dst.Free();
            return nullptr;
        }
        // Copied as one block, which relies on the rows of both planes being exactly width bytes
        // long.
        memcpy(KlBitmapPixels(m), dst.alpha, static_cast<size_t>(width) * height);
        *mask_out = m;
    }
    // Only the alpha is released; the bitmap passes to the caller.
    KlHeapFree(dst.alpha);
    return dst.bitmap;
}

// Takes 1-bit or 8-bit masks. When the size changes, the passes store byte values from 0 to 255,
// so a 1-bit edge turns into a graded one. Unlike the colour scaler, it uses the tent for
// shrinking as well.
KlBitmap* KlScaleMaskRegion(const KlBitmap* mask, int width, int height, int left, int top, int right, int bottom) {
    if (!mask || (mask->bit_count != 1 && mask->bit_count != 8)) return nullptr;
    if (!SourceRect(mask, &left, &top, &right, &bottom) || width <= 0 || height <= 0) return nullptr;
    int sw = right - left, sh = bottom - top;
    if (sw == width && sh == height) return KlBitmapCrop(mask, left, top, right, bottom);
    KlBitmap* out = KlMaskCreate(width, height, true);
    if (!out) return nullptr;
    KlAreaScaler s = FromBitmap(mask, left, top, right, bottom, nullptr, 0);
    auto into = [](KlAreaScaler* sc, KlBitmap* m) {
        sc->dst = KlBitmapPixels(m);
        sc->dst_x = sc->dst_y = 0;
        sc->dst_width = m->width;
        sc->dst_height = m->height;
        sc->dst_stride = KlBitmapRowBytes(m, 8);
    };
    bool ok;
    // With one length unchanged, a single pass along the other axis writes straight into the
    // result.
    if (sw == width || sh == height) {
        into(&s, out);
        ok = TentPass(&s, sw == width, true);
    } else {
        // The width grows: height first at the source width; else the width first.
        bool vertical_first = width > sw;
        // From 100 x 80 to 200 x 40 the intermediate is 100 x 40; to 50 x 160 it is 50 x 80.
        KlBitmap* mid = KlMaskCreate(vertical_first ? sw : width, vertical_first ? height : sh, false);
        ok = mid != nullptr;
        if (ok) {
            into(&s, mid);
            ok = TentPass(&s, vertical_first, true);
        }
        if (ok) {
            KlAreaScaler s2 = FromBitmap(mid, 0, 0, mid->width, mid->height, nullptr, 0);
            into(&s2, out);
            // The second pass takes the axis that the first left alone.
            ok = TentPass(&s2, !vertical_first, true);
        }
        KlHeapFree(mid);
    }
    if (!ok) {
        KlHeapFree(out);
        return nullptr;
    }
    return out;
}

KlBitmap* KlScaleMaskRect(const KlBitmap* mask, int width, int height, int left, int top, int right, int bottom) {
    return KlScaleMaskRegion(mask, width, height, left, top, right, bottom);
}

// The four zeros select the whole mask, as zero right and bottom stand for its edges.
KlBitmap* KlScaleMask(const KlBitmap* mask, int width, int height) {
    return KlScaleMaskRegion(mask, width, height, 0, 0, 0, 0);
}

// Scales colour without alpha by area passes alone, so growing axes are interpolated between pixel
// centres. A changed size gives a 16-bit bitmap whatever the source depth.
KlBitmap* KlAreaScaleRegion(const KlBitmap* src, int width, int height, int left, int top, int right, int bottom) {
    if (!src || (src->bit_count != 1 && src->bit_count != 4 && src->bit_count != 8 && src->bit_count != 16 &&
                 src->bit_count != 24))
        return nullptr;
    if (!SourceRect(src, &left, &top, &right, &bottom) || width <= 0 || height <= 0) return nullptr;
    if (width == right - left && height == bottom - top) return KlBitmapCrop(src, left, top, right, bottom);
    Plane dst;
    // The order matters, because AreaRegion reads its target size from the plane's bitmap.
    if (!dst.Make(width, height, false) || !AreaRegion(FromBitmap(src, left, top, right, bottom, nullptr, 0), dst)) {
        dst.Free();
        return nullptr;
    }
    return dst.bitmap;
}

KlBitmap* KlAreaScale(const KlBitmap* src, int width, int height) {
    return KlAreaScaleRegion(src, width, height, 0, 0, 0, 0);
}

// Scales a source rectangle to dw x dh and lays it over dst at dl, dt. The alpha plane has
// src->width bytes per row and covers the whole source, not just the rectangle; null means opaque.
// Returns 1 on success and 0 otherwise.
int KlStretchBlend(KlBitmap* dst, int dl, int dt, int dw, int dh, const KlBitmap* src, int sl, int st, int sw,
                   int sh, const uint8_t* alpha) {
    if (!dst || !src || dst->bit_count != 16 || src->bit_count != 16) return 0;
    // The target must lie entirely inside dst, as nothing is clipped. The sums are 64-bit so that
    // a large offset can't wrap round and pass.
    if (dl < 0 || dt < 0 || dw <= 0 || dh <= 0 || int64_t{dl} + dw > dst->width || int64_t{dt} + dh > KlBitmapRows(dst))
        return 0;
    int right = sl + sw, bottom = st + sh;
    // Sizes must be positive here, since a right or bottom of 0 would otherwise be taken as the
    // bitmap's edge.
    if (sw <= 0 || sh <= 0 || !SourceRect(src, &sl, &st, &right, &bottom)) return 0;
    Plane scaled;
    bool ok = scaled.Make(dw, dh, true) &&
              AreaRegion(FromBitmap(src, sl, st, right, bottom, alpha, src->width), scaled);
    // dst is touched only after the scaling has succeeded, so a failure leaves it unchanged.
    if (ok) {
        for (int y = 0; y < dh; ++y) {
            auto* d = reinterpret_cast<uint16_t*>(KlBitmapPixels(dst) + static_cast<size_t>(dt + y) * KlBitmapRowBytes(dst, 8)) + dl;
            auto* s = reinterpret_cast<const uint16_t*>(KlBitmapPixels(scaled.bitmap) + static_cast<size_t>(y) * dw * 2);
            const uint8_t* a = scaled.alpha + static_cast<size_t>(y) * dw;
            for (int x = 0; x < dw; ++x) {
                // Full alpha copies and zero alpha leaves the pixel alone, so only values from 1
                // to 254 go through the blend.
                if (a[x] == 255) d[x] = s[x];
                else if (a[x]) KlBlendPixelColour(d + x, s[x], a[x]);
            }
        }
    }
    scaled.Free();
    return ok ? 1 : 0;
}
