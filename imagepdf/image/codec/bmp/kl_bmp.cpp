// The BMP and DIB codec (see kl_bmp.h). Every size, count and offset of a header is
// checked against the picture and the file before it is used: a header can ask for
// nothing that the decoder would allocate or read past. Fed by the image object's BMP
// and DIB entries; feeds bitmaps, masks and encoded buffers.
#include "klimage/kl_bmp.h"

#include "klimage/kl_codec.h"
#include "klimage/kl_convert.h"
#include "klimage/kl_error.h"
#include "klimage/kl_image.h"
#include "klimage/kl_stream.h"

#include <klcommon/kl_heap.h>
#include <klcommon/kl_try.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr int kChunk = 10000;          // compressed RLE bytes read at a time
constexpr int kMemoryWindow = 524288;  // inflated window of a zlib-wrapped picture in memory

uint32_t U32(const uint8_t* b) { return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24; }
uint16_t U16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }
void Put32(uint8_t* b, uint32_t v) { b[0] = v & 0xFF; b[1] = (v >> 8) & 0xFF; b[2] = (v >> 16) & 0xFF; b[3] = v >> 24; }
void Put16(uint8_t* b, uint16_t v) { b[0] = v & 0xFF; b[1] = v >> 8; }

struct Header {
    long start;            // stream position of the first byte
    bool file_header;      // "BM"
    uint32_t pixel_offset; // from the first byte
    uint32_t header_size;  // 40, 52, 56, 108, 124 or 12
    uint32_t masks[4];     // red, green, blue, alpha, from a header longer than 40 bytes
    int width, height;     // height made positive
    bool top_first;
    int bits;
    uint32_t compression;
    uint32_t image_size;
    int32_t x_ppm, y_ppm;
    uint32_t colours_used;
    bool padded;
};

// Reads the file header and the information header; false (KlLastError -4) for a header
// of none of the known lengths or sizes no bitmap can have.
bool ReadHeader(KlInputStream* s, Header* h) {
    *h = Header{};
    h->start = s->Tell();
    uint8_t f[14] = {};
    int got = s->Read(f, 14);
    h->file_header = got == 14 && f[0] == 'B' && f[1] == 'M';
    if (h->file_header) h->pixel_offset = U32(f + 10);
    else s->Seek(h->start, 0);
    uint8_t b[56] = {};
    got = s->Read(b, 40);
    h->header_size = U32(b);
    // The longer headers (52 and 56 bytes, version 4 of 108, version 5 of 124) begin with
    // the 40 bytes and carry the bit-field masks at 40; colour spaces and profiles after
    // them do not change the pixels.
    bool longer = h->header_size == 52 || h->header_size == 56 || h->header_size == 108 || h->header_size == 124;
    if (longer && got == 40) {
        got += s->Read(b + 40, static_cast<int>(h->header_size == 52 ? 12 : 16));
        for (int i = 0; i < 4; ++i) h->masks[i] = U32(b + 40 + 4 * i);
        if (h->header_size == 52) h->masks[3] = 0;
    }
    int64_t w, hh;
    if ((h->header_size == 40 && got == 40) || (longer && got >= 52)) {
        w = static_cast<int32_t>(U32(b + 4));
        int32_t raw = static_cast<int32_t>(U32(b + 8));
        // INT_MIN has no positive twin: refused with the other impossible heights.
        hh = raw == INT32_MIN ? 0 : raw < 0 ? -static_cast<int64_t>(raw) : raw;
        h->top_first = raw < 0;
        h->bits = U16(b + 14);
        h->compression = U32(b + 16);
        h->image_size = U32(b + 20);
        h->x_ppm = static_cast<int32_t>(U32(b + 24));
        h->y_ppm = static_cast<int32_t>(U32(b + 28));
        h->colours_used = U32(b + 32);
    } else if (h->header_size == 12 && got >= 12) {
        w = U16(b + 4);
        hh = U16(b + 6);
        h->bits = U16(b + 10);
        h->padded = true;
    } else {
        KlSetLastError(kKlErrorInvalid);
        return false;
    }
    bool depth_ok = h->bits == 1 || h->bits == 4 || h->bits == 8 || h->bits == 16 || h->bits == 24 || h->bits == 32;
    if (!depth_ok || !KlCodecSizeFits(w, hh, h->bits) || !KlCodecSizeFits(w, hh, 32)) {
        KlSetLastError(kKlErrorInvalid);
        return false;
    }
    h->width = static_cast<int>(w);
    h->height = static_cast<int>(hh);
    int unpadded = (h->bits * h->width + 7) / 8;
    if (h->header_size != 12) h->padded = static_cast<int64_t>(h->image_size) != static_cast<int64_t>(unpadded) * h->height;
    return true;
}

struct Decode {
    KlBitmap* bitmap;
    KlBitmap* mask;
    uint8_t* band;
    uint8_t* chunk;
};

void ReleaseDecode(Decode* c, bool keep) {
    KlHeapFree(c->band);
    KlHeapFree(c->chunk);
    c->band = c->chunk = nullptr;
    if (!keep) {
        KlBitmapFree(c->bitmap, false);
        KlBitmapFree(c->mask, false);
        c->bitmap = c->mask = nullptr;
    }
}

// RGB565 from the stored 16-bit pixel.
uint16_t Fix16(uint16_t v, bool is555, bool swap) {
    if (!is555) return swap ? static_cast<uint16_t>((v & 0x07E0) | (v >> 11) | (v & 0x1F) << 11) : v;
    int hi = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, lo = v & 0x1F;
    if (swap) std::swap(hi, lo);
    return static_cast<uint16_t>(hi << 11 | (g << 1 | 1) << 5 | lo);
}

// Where one 32-bit pixel keeps a channel: the mask's lowest bit and its width.
struct Field {
    int shift = 0, width = 0;
    explicit Field(uint32_t mask = 0) {
        if (!mask) return;
        while (!(mask >> shift & 1)) ++shift;
        while (width < 32 - shift && (mask >> (shift + width) & 1)) ++width;
    }
    uint8_t Of(uint32_t v) const {
        if (!width) return 255;
        uint32_t x = (v >> shift) & ((width >= 32 ? 0 : 1u << width) - 1);
        if (width >= 8) return static_cast<uint8_t>(x >> (width - 8));
        return static_cast<uint8_t>(x * 255 / ((1u << width) - 1));
    }
};

struct Plan {
    int bits, out_width, out_height;
    int src_row, out_row;
    bool top_first, is555, swap, alpha;
    bool remap;              // 32-bit pixels whose masks are not blue, green, red, alpha bytes
    Field fields[4];         // red, green, blue, alpha
    int width;               // source pixels a row
};

// 32-bit pixels of any masks rewritten in place as blue, green, red, alpha bytes.
void RemapRow(uint8_t* row, const Plan& p) {
    for (int x = 0; x < p.width; ++x) {
        uint8_t* px = row + 4 * x;
        uint32_t v = U32(px);
        px[0] = p.fields[2].Of(v);
        px[1] = p.fields[1].Of(v);
        px[2] = p.fields[0].Of(v);
        px[3] = p.fields[3].Of(v);
    }
}

bool PlainRows(Decode* c, KlInputStream* s, const Plan& p) {
    int fx = s->fx, fy = s->fy;
    bool direct = fx * fy < 2 && p.bits == c->bitmap->bit_count;
    uint8_t* pixels = KlBitmapPixels(c->bitmap);
    uint8_t* mask = c->mask ? KlBitmapPixels(c->mask) : nullptr;
    if (!direct) {
        if (static_cast<int64_t>(p.src_row) * fy > INT_MAX) return false;
        c->band = static_cast<uint8_t*>(KlHeapAlloc(p.src_row * fy));
        if (!c->band) return false;
    }
    int step = p.out_height / 10 > 1 ? p.out_height / 10 : 1;
    for (int i = 0; i < p.out_height; ++i) {
        if (i % step == 0) KlCodecStep();
        int row = p.top_first ? i : p.out_height - 1 - i;
        uint8_t* out = pixels + static_cast<size_t>(row) * p.out_row;
        uint8_t* m = mask ? mask + static_cast<size_t>(row) * p.out_width : nullptr;
        if (direct) {
            s->Read(out, p.out_row);
            if (p.src_row > p.out_row) s->Seek(p.src_row - p.out_row, 1);
            if (p.bits == 16 && (p.is555 || p.swap))
                for (int x = 0; x < p.out_width; ++x) {
                    uint16_t v = Fix16(static_cast<uint16_t>(out[2 * x] | out[2 * x + 1] << 8), p.is555, p.swap);
                    Put16(out + 2 * x, v);
                }
            continue;
        }
        s->Read(c->band, p.src_row * fy);
        if (p.remap)
            for (int k = 0; k < fy; ++k) RemapRow(c->band + static_cast<size_t>(k) * p.src_row, p);
        uint16_t* o = reinterpret_cast<uint16_t*>(out);
        switch (p.bits) {
        case 1: KlConvert1BitRow(s, m, o, c->band, p.src_row, p.out_width, fx, fy); break;
        case 4: KlConvert4BitRow(s, m, o, c->band, p.src_row, p.out_width, fx, fy); break;
        case 8: KlConvert8BitRow(s, m, o, c->band, p.src_row, p.out_width, fx, fy); break;
        case 16: KlConvert16Row(s, m, o, c->band, p.src_row, p.out_width, fx, fy, p.is555, p.swap); break;
        case 24: KlConvertBgrRow(s, m, o, c->band, p.src_row, p.out_width, fx, fy, 3); break;
        default:
            if (m && p.alpha) KlConvertRgbaRow(s, m, o, c->band, p.src_row, p.out_width, fx, fy, 4);
            else KlConvertBgrRow(s, m, o, c->band, p.src_row, p.out_width, fx, fy, 4);
        }
    }
    return true;
}

// Compressed bytes through a chunk buffer.
struct ChunkReader {
    KlInputStream* s;
    uint8_t* buffer;
    int fill = 0, at = 0;
    bool ended = false;
    int Next() {
        if (at == fill) {
            if (ended) return -1;
            fill = s->Read(buffer, kChunk);
            at = 0;
            if (fill <= 0) {
                ended = true;
                fill = 0;
                return -1;
            }
        }
        return buffer[at++];
    }
};

// RLE8 and RLE4 (paletted, never reduced): runs, absolute runs, deltas, end of line and
// end of bitmap, all cut at the row's end and the bitmap's top; rows bottom first. Lines
// are drawn in one band row that is cleared only once, so the pixels a line leaves out
// (after a delta, or before an early end of line) keep what the line before held there;
// each finished line is copied to its bitmap row.
bool RleRows(Decode* c, KlInputStream* s, const Plan& p) {
    c->chunk = static_cast<uint8_t*>(KlHeapAlloc(kChunk));
    c->band = static_cast<uint8_t*>(KlHeapAlloc(p.out_row > 0 ? p.out_row : 1));
    if (!c->chunk || !c->band) return false;
    memset(c->band, 0, p.out_row > 0 ? p.out_row : 1);
    ChunkReader in{s, c->chunk};
    bool four = p.bits == 4;
    int W = p.out_width;
    uint8_t* band = c->band;
    uint8_t* pixels = KlBitmapPixels(c->bitmap);
    uint8_t* mask = c->mask ? KlBitmapPixels(c->mask) : nullptr;
    int row = p.out_height - 1, x = 0;
    auto put = [&](int v) {
        if (x >= W) return;
        if (four) band[x / 2] = static_cast<uint8_t>(x % 2 ? (band[x / 2] & 0xF0) | v : (band[x / 2] & 0x0F) | v << 4);
        else band[x] = static_cast<uint8_t>(v);
        ++x;
    };
    auto finish = [&]() {
        if (row < 0) return;
        memcpy(pixels + static_cast<size_t>(row) * p.out_row, band, p.out_row);
        if (mask)
            for (int i = 0; i < W; ++i) {
                int v = four ? (band[i / 2] >> (i % 2 ? 0 : 4)) & 0x0F : band[i];
                if (KlIndexTransparent(s, v)) mask[static_cast<size_t>(row) * W + i] = 0;
            }
        --row;
    };
    while (row >= 0) {
        int n = in.Next(), v = in.Next();
        if (n < 0 || v < 0) break;
        if (n > 0) {
            for (int k = 0; k < n && x < W; ++k) put(four ? (k % 2 ? v & 0x0F : v >> 4) : v);
            continue;
        }
        if (v == 0) {
            finish();
            x = 0;
        } else if (v == 1) {
            finish();
            break;
        } else if (v == 2) {
            int dx = in.Next(), dy = in.Next();
            if (dx < 0 || dy < 0) break;
            x = x + dx > W ? W : x + dx;
            for (int k = 0; k < dy && row >= 0; ++k) finish();
        } else {
            int bytes = four ? (v + 1) / 2 : v;
            int b = 0;
            for (int k = 0; k < v; ++k) {
                if (!four || k % 2 == 0) {
                    b = in.Next();
                    if (b < 0) return true;
                }
                put(four ? (k % 2 ? b & 0x0F : b >> 4) : b);
            }
            if (bytes % 2) in.Next();
        }
    }
    return true;
}

KlBitmap* DecodeBody(Decode* c, KlInputStream* s, int tw, int th, const KlImageEffects* effects, int p,
                     bool top_first) {
    Header h;
    if (!ReadHeader(s, &h)) return nullptr;
    // An inflating stream cannot tell its inflated size: its offsets are checked by its reads.
    long size = s->GetKind() <= kKlStreamStorage ? s->GetSize() : 0;
    if (h.file_header && size > 0 && h.pixel_offset >= static_cast<uint64_t>(size)) {
        KlSetLastError(kKlErrorInvalid);
        return nullptr;
    }
    if (h.top_first || top_first) h.top_first = true;
    // The percentage is applied once, by the sizing step; scaling the target here as well
    // would shrink it by the square of the percentage.
    KlSize out = KlComputeDecodeSize(s, h.width, h.height, tw, th, h.bits, p, nullptr);
    bool keep_depth = s->fx * s->fy <= 1;
    c->bitmap = KlCodecBitmap(out.width, out.height, keep_depth ? h.bits : 0);
    if (!c->bitmap) {
        KlSetLastError(kKlErrorMemory);
        return nullptr;
    }
    c->bitmap->x_pels_per_meter = h.x_ppm;
    c->bitmap->y_pels_per_meter = h.y_ppm;
    bool fields = h.compression == 3 || h.compression == 6;
    int32_t key = effects && (effects->flags & kKlEffectTransparent) ? effects->transparent_colour : -1;
    // A 40-byte header's masks follow it, after the palette a 32-bit picture seldom has.
    bool alpha_possible = h.bits == 32 && fields;
    if (alpha_possible || key != -1) {
        c->mask = KlMaskCreate(out.width, out.height, true);
        if (!c->mask) {
            KlSetLastError(kKlErrorMemory);
            return nullptr;
        }
    }
    // The palette: never more entries than the depth can index, nor than the file holds.
    long palette_at = h.start + (h.file_header ? 14 : 0) + h.header_size;
    int entry = h.header_size == 12 ? 3 : 4;
    int64_t count = h.colours_used ? h.colours_used : h.bits <= 8 ? 1 << h.bits : 0;
    if (h.bits <= 8 && count > (1 << h.bits)) count = 1 << h.bits;
    if (count > 256) count = 0;
    if (size > 0 && palette_at + count * entry > h.start + size) count = (h.start + size - palette_at) / entry;
    if (count < 0) count = 0;
    s->Seek(palette_at, 0);
    uint8_t raw[256 * 4] = {};
    s->Read(raw, static_cast<int>(count) * entry);
    uint8_t* pal = KlBitmapPalette(c->bitmap);
    if (pal) {
        memset(pal, 0, static_cast<size_t>(4) << c->bitmap->bit_count);
        for (int i = 0; i < count; ++i) memcpy(pal + 4 * i, raw + entry * i, 3);
        if (h.colours_used && h.bits <= 8) c->bitmap->colours_used = static_cast<uint32_t>(count);
        KlSetPalette(s, pal, 1 << c->bitmap->bit_count, kKlPaletteBgrQuads);
    } else if (count > 0) {
        uint8_t quads[256 * 4] = {};
        for (int i = 0; i < count; ++i) memcpy(quads + 4 * i, raw + entry * i, 3);
        KlSetPalette(s, quads, static_cast<int>(count), kKlPaletteBgrQuads);
    }
    KlSetTransparency(s, -1, key, -1);
    bool is555 = h.bits == 16, swap = false;
    uint32_t m4[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
    if (fields && h.header_size == 40) {
        uint8_t m[16] = {};
        s->Read(m, h.compression == 6 ? 16 : 12);
        for (int i = 0; i < 4; ++i) m4[i] = U32(m + 4 * i);
        // Three masks: the fourth byte is the alpha, when no colour takes it.
        if (h.compression == 3) m4[3] = (m4[0] | m4[1] | m4[2]) & 0xFF000000u ? 0 : 0xFF000000u;
    }
    if (fields) {
        uint32_t r = m4[0], g = m4[1], b = m4[2];
        is555 = (r | g | b) == 0x7FFF;
        swap = (is555 && r == 0x1F && g == 0x3E0 && b == 0x7C00) || (r == 0x1F && g == 0x7E0 && b == 0xF800);
    }
    bool alpha = h.bits == 32 && fields && m4[3] != 0;
    if (!alpha && key == -1 && c->mask) {
        KlBitmapFree(c->mask, false);
        c->mask = nullptr;
    }
    bool remap = h.bits == 32 && fields &&
                 !(m4[0] == 0xFF0000u && m4[1] == 0xFF00u && m4[2] == 0xFFu && (!alpha || m4[3] == 0xFF000000u));
    if (h.file_header) s->Seek(h.start + static_cast<long>(h.pixel_offset), 0);
    else if (h.colours_used) s->Seek(palette_at + 4 * static_cast<long>(h.colours_used), 0);
    else if (h.header_size == 12) s->Seek(palette_at + count * entry, 0);

    Plan plan{h.bits, out.width, out.height,
              h.padded ? (h.bits * h.width + 31) / 32 * 4 : (h.bits * h.width + 7) / 8,
              KlBitmapRowBytes(c->bitmap, 8), h.top_first, is555, swap, alpha, remap,
              {Field(m4[0]), Field(m4[1]), Field(m4[2]), Field(alpha ? m4[3] : 0)}, h.width};
    bool rle = (h.compression == 2 && h.bits == 4) || (h.compression == 1 && h.bits == 8);
    bool ok = rle ? RleRows(c, s, plan) : PlainRows(c, s, plan);
    if (!ok) {
        KlSetLastError(kKlErrorMemory);
        return nullptr;
    }
    // Writers that leave the fourth byte 0 mean no alpha: a picture that would be wholly
    // transparent is shown opaque, as viewers show it.
    if (alpha && key == -1 && c->mask) {
        const uint8_t* m = KlBitmapPixels(c->mask);
        size_t n = static_cast<size_t>(out.width) * out.height;
        if (std::all_of(m, m + n, [](uint8_t v) { return v == 0; })) memset(KlBitmapPixels(c->mask), 255, n);
    }
    return c->bitmap;
}

}  // namespace

int KlBmpReadInfo(KlInputStream* stream, KlImageInfo* info) {
    Header h;
    if (!ReadHeader(stream, &h)) return 0;
    info->type = h.file_header ? 4 : 12;
    info->width = h.width;
    info->height = h.height;
    info->transparent = -1;
    info->bits_per_pixel = h.bits;
    return 1;
}

int KlBmpInfoFromFile(KlFile* file, int length, KlImageInfo* info) {
    if (KlCodecInfoFromFile(file, length, info, KlBmpReadInfo)) return 1;
    KlInflateFileInputStream z;
    return z.Init(file, 0, length, true) && KlBmpReadInfo(&z, info);
}

int KlBmpInfoFromMemory(const uint8_t* data, int length, KlImageInfo* info) {
    if (KlCodecInfoFromMemory(data, length, info, KlBmpReadInfo)) return 1;
    KlInflateMemoryInputStream z;
    return z.Init(data, 0, length, true) && KlBmpReadInfo(&z, info);
}

int KlBmpInfoFromStorage(CompoundStream* stream, int length, int start, KlImageInfo* info) {
    if (KlCodecInfoFromStorage(stream, length, start, info, KlBmpReadInfo)) return 1;
    KlInflateStorageInputStream z;
    return z.Init(stream, start, start + static_cast<long>(length), true) && KlBmpReadInfo(&z, info);
}

KlBitmap* KlBmpDecode(KlInputStream* stream, int width, int height, const KlImageEffects* effects, int percent,
                      bool top_first, KlBitmap** mask_out) {
    if (mask_out) *mask_out = nullptr;
    if (!stream) return nullptr;
    Decode c{};
    KlBitmap* volatile result = nullptr;
    KlTryFrame frame;
    bib_try(frame) { result = DecodeBody(&c, stream, width, height, effects, percent, top_first); }
    bib_catch(frame) {
        ReleaseDecode(&c, false);
        KlRethrow(frame.owner);
    }
    KlTryEnd(&frame);
    ReleaseDecode(&c, result != nullptr);
    if (!result) return nullptr;
    if (mask_out) *mask_out = c.mask;
    else KlBitmapFree(c.mask, false);
    return result;
}

KlBitmap* KlBmpDecodeMemory(const uint8_t* data, int length, int start, int width, int height,
                            const KlImageEffects* effects, int percent, bool top_first, KlBitmap** mask) {
    if (mask) *mask = nullptr;
    if (!data || length <= 0 || start < 0 || start >= length) return nullptr;
    KlFrameObject<KlMemoryInputStream> plain;
    KlFrameObject<KlInflateMemoryInputStream> z;
    KlBitmap* volatile result = nullptr;
    KlTryFrame frame;
    bib_try(frame) {
        if (plain.Make()->Init(data, start, length))
            result = KlBmpDecode(plain.get(), width, height, effects, percent, top_first, mask);
        if (!result && z.Make()->Init(data + start, 0, length - start, false))
            result = KlBmpDecode(z.get(), width, height, effects, percent, top_first, mask);
    }
    bib_catch(frame) {
        plain.Destroy();
        z.Destroy();
        KlRethrow(frame.owner);
    }
    KlTryEnd(&frame);
    plain.Destroy();
    z.Destroy();
    return result;
}

// ---------------------------------------------------------------- encoders

namespace {

struct Layout {
    int bits;           // written depth
    int padded;         // row bytes in the file
    int palette_bytes;
    int64_t data;       // header, palette and rows
};

Layout LayoutOf(const KlBitmap* b) {
    Layout l{};
    l.bits = b->bit_count == 16 ? 24 : b->bit_count;
    l.padded = (l.bits * b->width + 31) / 32 * 4;
    l.palette_bytes = b->bit_count <= 8 ? 4 * KlBitmapPaletteCount(b) : 0;
    l.data = static_cast<int64_t>(l.padded) * b->height + 40 + l.palette_bytes;
    return l;
}

// The job's key says whether the 14-byte file header comes first (BMP) or not (DIB).
int WriteBmp(KlOutputStream* out, const KlEncodeJob* job) {
    const KlBitmap* b = job->bitmap;
    bool file_header = job->key != 0;
    Layout l = LayoutOf(b);
    if (l.data + 14 > INT_MAX) return 0;
    if (file_header) {
        uint8_t f[14] = {'B', 'M'};
        Put32(f + 2, static_cast<uint32_t>(l.data + 14));
        Put32(f + 10, static_cast<uint32_t>(54 + l.palette_bytes));
        if (out->Write(f, 14) != 14) return 0;
    }
    // The written header always describes the padded rows it is followed by, so every
    // reader (this one included, which takes an exact unpadded size as unpadded rows)
    // reads them back as they were.
    uint8_t h[40] = {};
    Put32(h, 40);
    Put32(h + 4, static_cast<uint32_t>(b->width));
    Put32(h + 8, static_cast<uint32_t>(b->height));
    Put16(h + 12, 1);
    Put16(h + 14, static_cast<uint16_t>(l.bits));
    Put32(h + 20, static_cast<uint32_t>(static_cast<int64_t>(l.padded) * b->height));
    Put32(h + 24, static_cast<uint32_t>(b->x_pels_per_meter));
    Put32(h + 28, static_cast<uint32_t>(b->y_pels_per_meter));
    Put32(h + 32, b->bit_count <= 8 ? b->colours_used : 0);
    if (out->Write(h, 40) != 40) return 0;
    if (l.palette_bytes && out->Write(KlBitmapPalette(b), l.palette_bytes) != l.palette_bytes) return 0;
    uint8_t* row = static_cast<uint8_t*>(KlHeapAlloc(l.padded));
    if (!row) return 0;
    int stride = KlBitmapRowBytes(b, 8);
    const uint8_t* pixels = KlBitmapPixels(b);
    bool ok = true;
    // Bottom row first, as a positive height says.
    for (int y = b->height - 1; y >= 0 && ok; --y) {
        const uint8_t* src = pixels + static_cast<size_t>(y) * stride;
        memset(row, 0, l.padded);
        if (b->bit_count == 16)
            for (int x = 0; x < b->width; ++x) KlUnpackRgb565(row + 3 * x, static_cast<uint16_t>(src[2 * x] | src[2 * x + 1] << 8));
        else memcpy(row, src, stride);
        ok = out->Write(row, l.padded) == l.padded;
    }
    KlHeapFree(row);
    return ok ? static_cast<int>(out->Tell()) : 0;
}

int Capacity(const KlBitmap* b) {
    int64_t n = LayoutOf(b).data + 14;
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

bool Encodable(const KlBitmap* b) { return b && b->width > 0 && b->height > 0 && LayoutOf(b).data + 14 <= INT_MAX; }

}  // namespace

int KlBmpEncodeToFile(const char* path, const KlBitmap* bitmap) {
    if (!Encodable(bitmap)) return 0;
    return KlEncodeIntoFile(path, {WriteBmp, bitmap, nullptr, 1, nullptr, 0});
}

uint8_t* KlBmpEncodeToMemory(const KlBitmap* bitmap, int* size) {
    if (size) *size = 0;
    if (!Encodable(bitmap)) return nullptr;
    return KlEncodeIntoMemory({WriteBmp, bitmap, nullptr, 1, nullptr, 0}, Capacity(bitmap), size);
}

uint8_t* KlDibEncodeToMemory(const KlBitmap* bitmap, int* size) {
    if (size) *size = 0;
    if (!Encodable(bitmap)) return nullptr;
    return KlEncodeIntoMemory({WriteBmp, bitmap, nullptr, 0, nullptr, 0}, Capacity(bitmap), size);
}
