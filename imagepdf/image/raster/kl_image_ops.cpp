// Further operations of the image object (see kl_image.h): any-angle rotation by three
// shears, resizing, reflection, snapshots, encoding into files, the kept source; and the
// small helpers of kl_image_ops.h. Built on the raster modules beside this file.
#include "klimage/kl_image_ops.h"

#include "klimage/kl_bmp.h"
#include "klimage/kl_effects.h"
#include "klimage/kl_image.h"
#include "klimage/kl_jpeg.h"
#include "klimage/kl_png.h"
#include "klimage/kl_resample.h"
#include "klimage/kl_rotate.h"

#include <klcommon/kl_file.h>
#include <klcommon/kl_heap.h>
#include <klcommon/kl_math.h>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The mask when it covers the picture, else none: a smaller one would be read past its end.
const KlBitmap* CoveringMask(const KlBitmap* mask, const KlBitmap* b) {
    if (!mask || mask->bit_count != 8 || mask->width < b->width || KlBitmapRows(mask) < KlBitmapRows(b)) return nullptr;
    return mask;
}

// KlHeapAlloc takes an int, so sizes are worked out in 64 bits and anything above INT_MAX gives
// null here instead of being cut down.
uint8_t* HeapBytes(int64_t n) {
    if (n <= 0 || n > INT_MAX) return nullptr;
    return static_cast<uint8_t*>(KlHeapAlloc(static_cast<int>(n)));
}

// ---- three-shear rotation over planes of red, green, blue and opacity

constexpr uint8_t kBackground[4] = {255, 255, 255, 0};

// Four bytes per pixel: red, green, blue, opacity. There is no destructor, so each Make needs a
// Free; Free clears the pointer, which lets Rotate release a canvas early and again in its common
// ending.
struct Rgba {
    uint8_t* p = nullptr;
    int w = 0, h = 0;
    bool Make(int64_t width, int64_t height) {
        // The limit is twice the usual picture side because sheared canvases grow beyond the
        // picture.
        if (width <= 0 || height <= 0 || width > 0x7FFF * 2 || height > 0x7FFF * 2) return false;
        p = HeapBytes(width * height * 4);
        w = static_cast<int>(width);
        h = static_cast<int>(height);
        return p != nullptr;
    }
    void Free() {
        KlHeapFree(p);
        p = nullptr;
    }
    // Reads outside the canvas yield white with zero opacity, so edge pixels fade out and the
    // shears need no bounds tests of their own.
    const uint8_t* At(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return kBackground;
        return p + (static_cast<size_t>(y) * w + x) * 4;
    }
};

// One shear of src onto a canvas of dst_w x dst_h: each line moves by factor x its
// distance from the centre, and the moved line is weighted between the two source
// pixels it straddles. Sample gives the canvas pixel (line l, position i).
struct ShearMap {
    const Rgba* src;
    bool horizontal;
    double factor, centre, grow;
    // Here centre is the middle line of the source, which does not move, and grow is half the
    // added canvas: a source 10 wide on a canvas 14 wide starts at position 2.
    ShearMap(const Rgba& s, int dst_w, int dst_h, bool h, double f)
        : src(&s), horizontal(h), factor(f), centre(((h ? s.h : s.w) - 1) / 2.0),
          grow((h ? dst_w - s.w : dst_h - s.h) / 2.0) {}
    void Sample(int l, int i, uint8_t* d) const {
        double f = i - (factor * (l - centre) + grow);
        int j = static_cast<int>(std::floor(f));
        // Rounding can bring t to 256, which gives pixel b the full weight; the sum then still
        // fits a byte, as (255 * 256 + 128) >> 8 is 255.
        int t = static_cast<int>(std::lround((f - j) * 256));
        const uint8_t* a = horizontal ? src->At(j, l) : src->At(l, j);
        const uint8_t* b = horizontal ? src->At(j + 1, l) : src->At(l, j + 1);
        for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>((a[c] * (256 - t) + b[c] * t + 128) >> 8);
    }
};

// The canvas dst must already be made and be distinct from src. A horizontal shear treats rows as
// lines, a vertical one columns.
void Shear(const Rgba& src, Rgba* dst, bool horizontal, double factor) {
    ShearMap map(src, dst->w, dst->h, horizontal, factor);
    for (int y = 0; y < dst->h; ++y)
        for (int x = 0; x < dst->w; ++x)
            map.Sample(horizontal ? y : x, horizontal ? x : y, dst->p + (static_cast<size_t>(y) * dst->w + x) * 4);
}

}  // namespace

// Splits the angle into the nearest quarter turn and a rest from -44 to 45 degrees, which keeps
// the shears small. So 100 becomes 90 and 10, and -30 becomes 330, no quarter turn and a rest of
// -30. Sides are read after the quarter turn, because it may have swapped them.
bool KlImage::Rotate(int angle) {
    if (!bitmap || bitmap->bit_count != 16) return false;
    int a = ((angle % 360) + 360) % 360;
    int quarter = a >= 46 && a <= 135 ? 90 : a >= 136 && a <= 225 ? 180 : a >= 226 && a <= 315 ? 270 : 0;
    int rest = a - quarter;
    if (rest > 180) rest -= 360;
    if (quarter) {
        KlBitmap* turned = KlQuarterTurnNew(bitmap, quarter);
        KlBitmap* turned_mask = mask ? KlQuarterTurnNew(mask, quarter) : nullptr;
        // Both turns must succeed before either is stored; otherwise bitmap and mask could end up
        // with different orientations.
        if (!turned || (mask && !turned_mask)) {
            KlHeapFree(turned);
            KlHeapFree(turned_mask);
            status = kKlStatusNoMemory;
            return false;
        }
        SetBitmap(turned);
        SetMask(turned_mask);
    }
    if (rest == 0) return true;
    double th = KlDegToRad(rest);
    // A rotation equals a horizontal shear by -tan(th / 2), a vertical one by sin(th) and the
    // first again. For 30 degrees the factors are about -0.268, 0.5 and -0.268.
    double shear = -KlTan(th / 2), lift = KlSin(th);
    int w = bitmap->width, h = KlBitmapRows(bitmap);
    double c = std::fabs(KlCos(th)), s = std::fabs(lift);
    // The turned size takes in the edge pixels' corners and keeps each side's parity, so
    // the centre stays on the pixel grid: the least such size above the tight box + 1.
    auto side = [](double tight, int parity) {
        int64_t n = static_cast<int64_t>(std::floor(tight + 1)) + 1;
        return (n & 1) == (parity & 1) ? n : n + 1;
    };
    // For 100 x 50 at 30 degrees the tight box is about 111.6 x 93.3; adding one and keeping even
    // sides gives 114 x 96.
    int64_t bw = side(w * c + h * s, w), bh = side(w * s + h * c, h);
    // Each canvas grows by an even count, so every centre lies on the same grid.
    auto grow = [](double by) { return 2 * static_cast<int64_t>(std::ceil(by / 2)); };
    // In the same example the canvases are 114 x 50, then 114 x 108, then 144 x 108. The output is
    // cut from the last at ox = 15 and oy = 6, whole numbers because the sides share their parity.
    int64_t w1 = w + grow(std::fabs(shear) * h);
    int64_t h2 = h + grow(s * w1);
    int64_t w3 = w1 + grow(std::fabs(shear) * h2);
    // Two canvases at most are held at once; the last shear writes the cut directly.
    Rgba p0, p1, p2;
    KlBitmap* out = nullptr;
    KlBitmap* out_mask = nullptr;
    bool ok = bw > 0 && bh > 0 && bw <= 0x7FFF && bh <= 0x7FFF && w3 <= 0xFFFF && p0.Make(w, h) && p1.Make(w1, h);
    if (ok) {
        const KlBitmap* alpha = CoveringMask(mask, bitmap);
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(KlBitmapRow(bitmap, y));
            for (int x = 0; x < w; ++x) {
                uint8_t bgr[3];
                KlUnpackRgb565(bgr, row[x]);
                uint8_t* d = p0.p + (static_cast<size_t>(y) * w + x) * 4;
                d[0] = bgr[2];
                d[1] = bgr[1];
                d[2] = bgr[0];
                // Without a covering mask the picture counts as opaque, so the shears produce
                // opacity below 255 just along its edges.
                d[3] = alpha ? KlBitmapRow(alpha, y)[x] : 255;
            }
        }
        Shear(p0, &p1, true, shear);
        p0.Free();
        ok = p2.Make(w1, h2);
    }
    if (ok) {
        Shear(p1, &p2, false, lift);
        p1.Free();
        out = KlBitmapCreateEngine(static_cast<int>(bw), static_cast<int>(bh), 16);
        out_mask = out ? KlMaskCreate(static_cast<int>(bw), static_cast<int>(bh), false) : nullptr;
        ok = out_mask != nullptr;
    }
    if (ok) {
        // The third shear onto a w3 x h2 canvas, of which the rotated size in the middle is kept.
        ShearMap third(p2, static_cast<int>(w3), static_cast<int>(h2), true, shear);
        int ox = static_cast<int>((w3 - bw) / 2), oy = static_cast<int>((h2 - bh) / 2);
        for (int y = 0; y < bh; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(KlBitmapRow(out, y));
            uint8_t* m = KlBitmapRow(out_mask, y);
            for (int x = 0; x < bw; ++x) {
                uint8_t q[4];
                third.Sample(y + oy, x + ox, q);
                KlPackRgb565(row + x, q[0], q[1], q[2]);
                m[x] = q[3];
            }
        }
    }
    p0.Free();
    p1.Free();
    p2.Free();
    if (!ok) {
        // The mask needs no freeing here: it is the last thing allocated, so whenever ok is false
        // out_mask is still null.
        KlHeapFree(out);
        status = kKlStatusNoMemory;
        return false;
    }
    SetBitmap(out);
    // The picture has a mask from now on even if it had none, because the corners outside the
    // turned picture must be transparent.
    SetMask(out_mask);
    return true;
}

// Bitmap and mask are both scaled before either is replaced, so a failure leaves the image as it
// was.
bool KlImage::Resize(int w, int h) {
    if (!bitmap || w <= 0 || h <= 0 || w > 0x7FFF || h > 0x7FFF) return false;
    KlBitmap* scaled = KlAreaScale(bitmap, w, h);
    KlBitmap* scaled_mask = scaled && mask ? KlScaleMask(mask, w, h) : nullptr;
    if (!scaled || (mask && !scaled_mask)) {
        KlHeapFree(scaled);
        status = kKlStatusNoMemory;
        return false;
    }
    SetBitmap(scaled);
    SetMask(scaled_mask);
    return true;
}

// Returns a new image the caller must delete. Its height is the given percentage of the picture's,
// so 30 of 200 rows makes 60, and it starts with the bottom row of the picture.
KlImage* KlImage::Reflection(int strength, int height_percent, int blur_radius) {
    if (!bitmap || bitmap->bit_count != 16 || height_percent <= 0) return nullptr;
    int w = bitmap->width, h = KlBitmapRows(bitmap);
    int rh = static_cast<int>(int64_t{h} * std::min(height_percent, 100) / 100);
    if (rh <= 0) return nullptr;
    auto* out = new KlImage();
    KlBitmap* b = KlBitmapCreateEngine(w, rh, 16);
    KlBitmap* m = b ? KlMaskCreate(w, rh, false) : nullptr;
    if (!m) {
        KlHeapFree(b);
        delete out;
        return nullptr;
    }
    int top = std::clamp(strength, 0, 100) * 255 / 200;   // half the strength, at most 50 %
    const KlBitmap* alpha = CoveringMask(mask, bitmap);
    for (int i = 0; i < rh; ++i) {
        int sy = h - 1 - i;
        memcpy(KlBitmapRow(b, i), KlBitmapRow(bitmap, sy), static_cast<size_t>(w) * 2);
        // The fade runs linearly to zero at the last row. Strength 80 gives top = 102, and over 5
        // rows the values are 102, 76, 51, 25 and 0. A single row uses top directly, as the
        // division would be by zero.
        int fade = rh > 1 ? top * (rh - 1 - i) / (rh - 1) : top;
        uint8_t* d = KlBitmapRow(m, i);
        for (int x = 0; x < w; ++x) d[x] = static_cast<uint8_t>((alpha ? KlBitmapRow(alpha, sy)[x] : 255) * fade / 255);
    }
    // The blur touches colours alone; the fading mask keeps its exact ramp.
    if (blur_radius > 0) KlBitmapStackBlur(b, blur_radius);
    out->SetBitmap(b);
    out->SetMask(m);
    return out;
}

// The mask goes into JPEG and PNG, while the BMP branch writes the bitmap without it. Other types
// return false before a file is touched.
bool KlImage::EncodeToFile(const char* path, int32_t type) {
    if (!bitmap || !path) return false;
    int ok = 0;
    switch (type) {
    case kKlTypeJpeg: ok = KlJpegEncodeToFile(path, bitmap, mask); break;
    case kKlTypePng: ok = KlPngEncodeToFile(path, bitmap, -1, mask); break;
    case kKlTypeBmp: ok = KlBmpEncodeToFile(path, bitmap); break;
    default: return false;
    }
    return ok != 0;
}

void KlImage::SetResolution(int32_t x, int32_t y) {
    if (!bitmap) return;
    bitmap->x_pels_per_meter = x;
    bitmap->y_pels_per_meter = y;
}

// Without a mask just the bitmap bit is set, so a mask given to the image later does not count as
// borrowed.
void KlImage::MarkNotOwned() { flags |= mask ? 5 : 1; }

// The current picture is cleared before the input is checked, so a null or empty input leaves the
// image cleared and returns false. For the same reason bytes may not point into this image's own
// blocks.
bool KlImage::AttachSourceData(const uint8_t* bytes, int length, int32_t tag, bool copy) {
    Clear(true);
    if (!source) source = new KlImageSource();
    source->Release();
    if (!bytes || length <= 0) return false;
    if (copy) {
        uint8_t* own = HeapBytes(length);
        if (!own) {
            status = kKlStatusNoMemory;
            return false;
        }
        memcpy(own, bytes, static_cast<size_t>(length));
        source->data = own;
        source->flags = 0;
    } else {
        source->data = const_cast<uint8_t*>(bytes);
        // Flag 1 marks the bytes as the caller's; they must stay alive as long as this source
        // refers to them.
        source->flags = 1;
    }
    source->length = length;
    source->tag = tag;
    return true;
}

// ---------------------------------------------------------------- snapshots

namespace {

void* ZAlloc(void*, uInt items, uInt size) {
    // The product is formed in 64 bits because two uInt factors can exceed 32; null tells zlib
    // that memory ran out.
    uint64_t n = uint64_t{items} * size;
    return n > INT_MAX ? nullptr : KlHeapAlloc(static_cast<int>(n));
}
void ZFree(void*, void* p) { KlHeapFree(p); }

uint32_t Word(const uint8_t* p) {
    uint32_t v;
    // Copied bytewise because the block need not be aligned for a 32-bit read.
    memcpy(&v, p, 4);
    return v;
}

// The bitmap block deflated at level 1 behind `head` free bytes; null when it cannot be.
uint8_t* Deflate(const KlBitmap* b, int head, int* packed, int* plain) {
    int64_t n = KlBitmapTotalBytes(b, 8);
    const uint8_t* from = reinterpret_cast<const uint8_t*>(b);
    // The block is packed as one run of bytes, so a bitmap with pixels elsewhere is refused: its
    // header would be saved without its rows.
    if (KlBitmapExternalPixels(b) || n <= 0) return nullptr;
    z_stream z{};
    z.zalloc = ZAlloc;
    z.zfree = ZFree;
    if (deflateInit(&z, 1) != Z_OK) return nullptr;
    // With deflateBound bytes of output a single deflate call with Z_FINISH can complete the
    // stream, so no loop is needed.
    uLong bound = deflateBound(&z, static_cast<uLong>(n));
    uint8_t* out = HeapBytes(static_cast<int64_t>(bound) + head);
    bool ok = out != nullptr;
    if (ok) {
        z.next_in = const_cast<Bytef*>(from);
        z.avail_in = static_cast<uInt>(n);
        z.next_out = out + head;
        z.avail_out = static_cast<uInt>(bound);
        ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
    }
    *packed = static_cast<int>(z.total_out);
    *plain = static_cast<int>(n);
    deflateEnd(&z);
    if (!ok) {
        KlHeapFree(out);
        return nullptr;
    }
    return out;
}

// A block of 12, compressed length, uncompressed length and the deflated bytes.
uint8_t* Compress(const KlBitmap* b) {
    int packed = 0, plain = 0;
    uint8_t* out = Deflate(b, 12, &packed, &plain);
    if (!out) return nullptr;
    // A 1000-byte bitmap that packs to 300 bytes gets the words 12, 300 and 1000, with the
    // deflated data from byte 12 on. The words are in the machine's own byte order, which Word
    // reads back.
    uint32_t head[3] = {12, static_cast<uint32_t>(packed), static_cast<uint32_t>(plain)};
    memcpy(out, head, 12);
    return out;
}

// Reverses Compress. The lead word must be 12 and the plain size must at least hold a 40-byte
// header, since that header is read once the data is unpacked. The caller owns the result.
KlBitmap* Inflate(const uint8_t* block) {
    if (!block || Word(block) != 12) return nullptr;
    uint32_t packed = Word(block + 4), size = Word(block + 8);
    if (size < 40 || size > INT_MAX || packed > INT_MAX) return nullptr;
    auto* out = HeapBytes(size);
    if (!out) return nullptr;
    z_stream z{};
    z.zalloc = ZAlloc;
    z.zfree = ZFree;
    bool ok = inflateInit(&z) == Z_OK;
    if (ok) {
        z.next_in = const_cast<Bytef*>(block + 12);
        z.avail_in = packed;
        z.next_out = out;
        z.avail_out = size;
        // The stream has to end and fill the block exactly; a shorter result would leave unset
        // bytes behind the pixels.
        ok = inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == size;
        inflateEnd(&z);
    }
    auto* b = reinterpret_cast<KlBitmap*>(out);
    // The block must be a bitmap its own header describes.
    ok = ok && b->header_size == 40 && b->width > 0 && b->height > 0 && KlBitmapTotalBytes(b, 8) == static_cast<int>(size);
    if (!ok) {
        KlHeapFree(out);
        return nullptr;
    }
    return b;
}

}  // namespace

// The result has no 12-byte lead, so Inflate cannot read it, and the caller must keep the packed
// length. The block is the caller's to free with KlHeapFree.
uint8_t* KlImage::CompressedBitmap(int* length) const {
    if (length) *length = 0;
    if (!bitmap) return nullptr;
    int packed = 0, plain = 0;
    uint8_t* out = Deflate(bitmap, 0, &packed, &plain);
    if (out && length) *length = packed;
    return out;
}

int KlImage::StubOne() const { return 1; }
int KlImage::StubZero() const { return 0; }
int32_t KlImage::StubPass(int32_t value) const { return value; }

// A snapshot owns its two compressed blocks.
KlImage::Snapshot::~Snapshot() {
    KlHeapFree(bitmap);
    KlHeapFree(mask);
}

// Holds packed copies, so later changes to the image do not affect it. If a wanted mask cannot be
// packed the whole snapshot is dropped, because restoring it would silently remove the mask. The
// caller deletes the result.
KlImage::Snapshot* KlImage::TakeSnapshot(bool without_mask) {
    if (!bitmap) return nullptr;
    auto* s = new Snapshot();
    s->bitmap = Compress(bitmap);
    if (s->bitmap && mask && !without_mask) {
        s->mask = Compress(mask);
        if (!s->mask) {
            delete s;
            return nullptr;
        }
    }
    if (!s->bitmap) {
        delete s;
        return nullptr;
    }
    return s;
}

// Both blocks are unpacked before the image changes, so a failure leaves it intact. A snapshot
// without a mask removes the image's present one. The snapshot is only read and can be restored
// again.
bool KlImage::RestoreSnapshot(const Snapshot* s) {
    if (!s) return false;
    KlBitmap* b = Inflate(s->bitmap);
    KlBitmap* m = s->mask ? Inflate(s->mask) : nullptr;
    if (!b || (s->mask && !m)) {
        KlHeapFree(b);
        KlHeapFree(m);
        return false;
    }
    SetBitmap(b);
    SetMask(m);
    return true;
}

// ---------------------------------------------------------------- small helpers

void KlFitSize(KlSizeFit* out, int width, int height, int box_width, int box_height) {
    out->width = width;
    out->height = height;
    // Areas are compared, not sides: a picture with no more pixels than the box keeps its size.
    // Otherwise the width becomes the box width and the height follows in proportion, so 400 x 300
    // for a 200 x 200 box becomes 200 x 150.
    if (width <= 0 || int64_t{box_width} * box_height >= int64_t{width} * height) return;
    out->width = box_width;
    out->height = static_cast<int>(int64_t{height} * box_width / width);
}

int32_t KlImageTypeToCode(int32_t type) {
    static const int32_t kCodes[19] = {21, 24, 25, 21, -1, 31, 30, -1, 26, 28, 29, -1, 24, 21, 28, 29, -1, 28, 29};
    // Types count from 1, so type 1 reads entry 0; numbers outside 1 to 19 give -1, as do the gaps
    // in the table.
    return type >= 1 && type <= 19 ? kCodes[type - 1] : -1;
}

bool KlIsImageTypeCode(int32_t code) {
    if (code >= 1 && code <= 20) return true;
    return code == 534 || code == 980 || code == 1130 || code == 1346 || code == 1760 || code == 1764 || code == 1960;
}

// Picks a limit for the longer side from the heap size in whole megabytes and the kind, and
// returns the factor that meets it. Kind 16 with 8 MB allows 800, so 1600 x 1200 gives 0.5.
// Pictures within the limit give 1 and are not enlarged.
double KlDisplayScale(int width, int height, int kind, int mode) {
    if (mode == 13 || width <= 0 || height <= 0) return 1;
    int mb = static_cast<int>(KlHeapGetSize() / (1024 * 1024));
    int k = kind & 0xFFF;
    int limit;
    // Must be tested before the next branch, which also accepts kind 8 but stops at 800.
    if (k == 8 && mb >= 20) limit = 1400;
    else if (k == 1 || k == 2 || k == 4 || k == 64 || k == 8)
        limit = mb > 11 ? 800 : mb > 7 ? 480 : mb > 4 ? 320 : mb > 1 ? 240 : 176;
    else if (k == 16) limit = mb > 10 ? 1280 : mb > 6 ? 800 : mb > 3 ? 640 : mb > 1 ? 360 : 176;
    else limit = mb >= 10 ? 640 : mb > 4 ? 320 : mb > 1 ? 240 : 176;
    int side = std::max(width, height);
    return side > limit ? static_cast<double>(limit) / side : 1.0;
}

// One wrap is enough because KlHslToRgb passes a hue of 0 to 1 shifted by a third at most. For p =
// 0.2, q = 0.8 and t = 1/12 the rising part gives 0.2 + 0.6 * 0.5 = 0.5.
double KlHueToChannel(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

void KlRgbToHsl(int red, int green, int blue, double* hue, double* sat, double* light) {
    double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
    double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    double l = (hi + lo) / 2;
    *light = l;
    // Greys leave early: the spread is zero and would be divided by below.
    if (hi == lo) {
        *hue = *sat = 0;
        return;
    }
    double d = hi - lo;
    *sat = l <= 0.5 ? d / (hi + lo) : d / (2 - hi - lo);
    double h;
    if (hi == r) h = (g - b) / d;
    else if (hi == g) h = 2 + (b - r) / d;
    else h = 4 + (r - g) / d;
    h /= 6;
    // Hue is a fraction of the circle from 0 to 1. For 255, 0, 128 the red branch gives about
    // -0.084, which wraps to 0.916.
    if (h < 0) h += 1;
    *hue = h;
}

void KlHslToRgb(double h, double s, double l, int* red, int* green, int* blue) {
    double r = l, g = l, b = l;
    // At zero saturation the three channels simply keep the lightness, so the hue does not matter.
    if (s != 0) {
        double q = l <= 0.5 ? l * (1 + s) : l + s - l * s;
        double p = 2 * l - q;
        r = KlHueToChannel(p, q, h + 1.0 / 3);
        g = KlHueToChannel(p, q, h);
        b = KlHueToChannel(p, q, h - 1.0 / 3);
    }
    // Rounding and the clamp keep the channels within 0 to 255 even when the inputs stray slightly
    // out of range.
    auto byte = [](double v) { return std::clamp(static_cast<int>(std::lround(v * 255)), 0, 255); };
    *red = byte(r);
    *green = byte(g);
    *blue = byte(b);
}

// At 8 bits the low byte of the colour is written as the value and opacity is ignored. At 16 bits
// an opacity of 255 or more stores the reduced colour, and less blends it pixel by pixel.
void KlBitmapFillRect(KlBitmap* bitmap, int x, int y, int w, int h, uint32_t colour, int opacity) {
    if (!bitmap || (bitmap->bit_count != 16 && bitmap->bit_count != 8)) return;
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The right edge is added in 64 bits so that a large w cannot overflow; a rectangle wholly
    // outside leaves x1 <= x0 or y1 <= y0 and draws nothing.
    int x1 = static_cast<int>(std::min<int64_t>(int64_t{x} + w, bitmap->width));
    int y1 = static_cast<int>(std::min<int64_t>(int64_t{y} + h, KlBitmapRows(bitmap)));
    uint16_t p = KlColourTo565(colour);
    for (int yy = y0; yy < y1; ++yy) {
        uint8_t* row = KlBitmapRow(bitmap, yy);
        if (bitmap->bit_count == 8) {
            // The test is needed because a negative width would turn into a huge size_t.
            if (x1 > x0) memset(row + x0, static_cast<int>(colour & 0xFF), static_cast<size_t>(x1 - x0));
            continue;
        }
        auto* px = reinterpret_cast<uint16_t*>(row);
        for (int xx = x0; xx < x1; ++xx) {
            if (opacity >= 255) px[xx] = p;
            else KlBlendPixel565(px + xx, colour, opacity);
        }
    }
}
