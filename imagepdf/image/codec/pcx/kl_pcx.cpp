// The PCX decoder (see kl_pcx.h): 128-byte header, run-length scanlines, planes into the
// bitmap's layout, and the palette from the header, the fixed 16-colour table or the
// 256-colour block at the end. Scanline reads never go past the decoded bytes. Fed by the
// image object's PCX entries; feeds bitmaps.
#include "klimage/kl_pcx.h"

#include "klimage/kl_codec.h"
#include "klimage/kl_convert.h"
#include "klimage/kl_error.h"
#include "klimage/kl_image.h"
#include "klimage/kl_stream.h"

#include <klcommon/kl_heap.h>
#include <klcommon/kl_try.h>

#include <cstring>

namespace {

struct Header {
    uint8_t raw[128];
    int version, bits, planes, bytes_per_line;
    int width, height, x_dpi, y_dpi;
};

int U16(const uint8_t* b) { return b[0] | b[1] << 8; }

bool ReadHeader(KlInputStream* s, Header* h) {
    memset(h, 0, sizeof *h);
    if (s->Read(h->raw, 128) != 128) return false;
    h->version = h->raw[1];
    if (h->raw[0] != 10 || !(h->version == 0 || (h->version >= 2 && h->version <= 5))) return false;
    h->bits = h->raw[3];
    int x0 = U16(h->raw + 4), y0 = U16(h->raw + 6), x1 = U16(h->raw + 8), y1 = U16(h->raw + 10);
    h->x_dpi = U16(h->raw + 12);
    h->y_dpi = U16(h->raw + 14);
    h->planes = h->raw[65];
    h->bytes_per_line = U16(h->raw + 66);
    // Maxima below minima describe no picture: refused before anything is allocated.
    if (x1 < x0 || y1 < y0) {
        KlSetLastError(kKlErrorInvalid);
        return false;
    }
    h->width = x1 - x0 + 1;
    h->height = y1 - y0 + 1;
    return true;
}

// Bytes of the run-length data; past the end the last byte read repeats.
struct RunReader {
    KlInputStream* s;
    int last = 0;
    int Next() {
        int b = s->ReadByte();
        if (b < 0) return last;
        last = b;
        return b;
    }
};

void ReadScanline(RunReader* in, uint8_t* out, int length) {
    int at = 0;
    while (at < length) {
        int b = in->Next();
        int count = 1;
        if (b >= 192) {
            count = b & 0x3F;
            b = in->Next();
        }
        // A run never carries into the next scanline.
        for (int k = 0; k < count && at < length; ++k) out[at++] = static_cast<uint8_t>(b);
        if (in->s->end_of_data && at < length) {
            memset(out + at, in->last, length - at);
            return;
        }
    }
}

const uint8_t kFixed16[16][3] = {{0, 0, 0},     {255, 84, 84},  {84, 255, 84},  {255, 255, 84},
                                 {84, 84, 255}, {255, 84, 255}, {84, 255, 255}, {255, 255, 255},
                                 {84, 84, 84},  {168, 0, 0},    {0, 168, 0},    {168, 168, 0},
                                 {0, 0, 168},   {168, 0, 168},  {0, 168, 168},  {168, 168, 168}};

void SetPalette(KlInputStream* s, const Header& h, KlBitmap* b) {
    int depth = h.bits * h.planes;
    uint8_t* pal = KlBitmapPalette(b);
    if (depth > 8 || !pal) return;
    int room = 1 << b->bit_count;
    memset(pal, 0, static_cast<size_t>(room) * 4);
    auto set = [&](int i, int r, int g, int bl) {
        if (i >= room) return;
        pal[4 * i] = static_cast<uint8_t>(bl);
        pal[4 * i + 1] = static_cast<uint8_t>(g);
        pal[4 * i + 2] = static_cast<uint8_t>(r);
    };
    if (depth == 1) {
        set(1, 255, 255, 255);
        return;
    }
    if (h.version == 3 || h.version == 4) {
        for (int i = 0; i < 16; ++i) set(i, kFixed16[i][0], kFixed16[i][1], kFixed16[i][2]);
        return;
    }
    // The 256-colour block: the byte 12, then 768 bytes, at the end of files long enough
    // to hold it behind their header.
    if ((h.version == 5 || depth == 8) && s->GetSize() > 769) {
        s->Seek(-769, 2);
        uint8_t block[769];
        if (s->Read(block, 769) == 769 && block[0] == 12) {
            for (int i = 0; i < 256; ++i) set(i, block[1 + 3 * i], block[2 + 3 * i], block[3 + 3 * i]);
            return;
        }
    }
    for (int i = 0; i < 16; ++i) set(i, h.raw[16 + 3 * i], h.raw[17 + 3 * i], h.raw[18 + 3 * i]);
}

struct Decode {
    KlBitmap* bitmap;
    uint8_t* line;
};

KlBitmap* DecodeBody(Decode* c, KlInputStream* s) {
    Header h;
    if (!ReadHeader(s, &h)) return nullptr;
    int depth = h.bits * h.planes;
    int bits = depth == 1 ? 1 : depth == 2 || depth == 4 ? 4 : depth == 8 ? 8 : 16;
    if (!KlCodecSizeFits(h.width, h.height, bits)) {
        KlSetLastError(kKlErrorInvalid);
        return nullptr;
    }
    c->bitmap = KlCodecBitmap(h.width, h.height, bits);
    if (!c->bitmap) return nullptr;
    c->bitmap->x_pels_per_meter = static_cast<int32_t>(h.x_dpi * 39.37);
    c->bitmap->y_pels_per_meter = static_cast<int32_t>(h.y_dpi * 39.37);
    int L = h.bytes_per_line * h.planes;
    c->line = static_cast<uint8_t*>(KlHeapAlloc(L > 0 ? L : 1));
    if (!c->line) return nullptr;
    int R = KlBitmapRowBytes(c->bitmap, 8);
    int bpl = h.bytes_per_line;
    uint8_t* rows = KlBitmapPixels(c->bitmap);
    RunReader in{s};
    // Past the end of the data every scanline is the last byte repeated, the same line
    // again: a short file declaring long lines and many rows is not refilled per row.
    bool repeated = false;
    for (int y = 0; y < h.height; ++y) {
        if (!repeated) {
            repeated = s->end_of_data;
            ReadScanline(&in, c->line, L);
        }
        uint8_t* row = rows + static_cast<size_t>(y) * R;
        if (h.planes == 3) {
            uint16_t* px = reinterpret_cast<uint16_t*>(row);
            int n = h.width < bpl ? h.width : bpl;
            for (int x = 0; x < n; ++x) KlPackRgb565(px + x, c->line[x], c->line[bpl + x], c->line[2 * bpl + x]);
        } else if (h.planes == 4) {
            int n = (h.width + 7) / 8 < bpl ? (h.width + 7) / 8 : bpl;
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < 8 && j * 8 + k < h.width; ++k) {
                    int v = 0;
                    for (int p = 0; p < 4; ++p) v |= ((c->line[p * bpl + j] >> (7 - k)) & 1) << p;
                    int x = j * 8 + k;
                    row[x / 2] = static_cast<uint8_t>(x % 2 ? (row[x / 2] & 0xF0) | v : (row[x / 2] & 0x0F) | v << 4);
                }
        } else if (h.planes == 1 && h.bits == 2) {
            // Two-bit pixels widened to the bitmap's nibbles.
            int n = h.width < bpl * 4 ? h.width : bpl * 4;
            KlExpand2To4(row, c->line, n);
        } else if (h.planes == 1) {
            memcpy(row, c->line, R < L ? R : L);
        }
    }
    SetPalette(s, h, c->bitmap);
    return c->bitmap;
}

}  // namespace

int KlPcxReadInfo(KlInputStream* stream, KlImageInfo* info) {
    Header h;
    if (!ReadHeader(stream, &h)) return 0;
    info->type = 6;
    info->width = h.width;
    info->height = h.height;
    info->transparent = -1;
    info->bits_per_pixel = h.bits * h.planes;
    return 1;
}

int KlPcxInfoFromFile(KlFile* file, int length, KlImageInfo* info) {
    return KlCodecInfoFromFile(file, length, info, KlPcxReadInfo);
}
int KlPcxInfoFromMemory(const uint8_t* data, int length, KlImageInfo* info) {
    return KlCodecInfoFromMemory(data, length, info, KlPcxReadInfo);
}
int KlPcxInfoFromStorage(CompoundStream* stream, int length, int start, KlImageInfo* info) {
    return KlCodecInfoFromStorage(stream, length, start, info, KlPcxReadInfo);
}

KlBitmap* KlPcxDecode(KlInputStream* stream) {
    if (!stream) return nullptr;
    Decode c{};
    KlBitmap* volatile result = nullptr;
    KlTryFrame frame;
    bib_try(frame) { result = DecodeBody(&c, stream); }
    bib_catch(frame) {
        KlHeapFree(c.line);
        KlBitmapFree(c.bitmap, false);
        KlRethrow(frame.owner);
    }
    KlTryEnd(&frame);
    KlHeapFree(c.line);
    if (!result) KlBitmapFree(c.bitmap, false);
    return result;
}
