// The GIF decoder (see kl_gif.h): screen, extensions, image descriptor, colour tables, the
// LZW decoder over data sub-blocks, and the two frame decoders. Codes that would loop,
// name entries not yet made or run the pixel stack past its 4,096 entries end the decode
// as malformed data instead of overrunning it. Fed by the image object's GIF entries; feeds bitmaps and masks.
#include "klimage/kl_gif.h"

#include "klimage/kl_codec.h"
#include "klimage/kl_convert.h"
#include "klimage/kl_error.h"
#include "klimage/kl_image.h"
#include "klimage/kl_stream.h"

#include <klcommon/kl_engine.h>
#include <klcommon/kl_heap.h>
#include <klcommon/kl_try.h>

#include <csetjmp>
#include <cstring>

namespace {

constexpr int kTable = 4096;   // 12-bit codes

// One LZW decode in progress. LzwInit prepares it, LzwNext hands out one pixel per call, and
// GetCode refills buffer from the sub-blocks. limit is the entry count at which codes grow a bit
// wider, prev the last code read, and first the first pixel of that code's string. stack holds the
// pixels of a string that are not yet handed out.
struct Lzw {
    int initial, size, clear, end, next, limit, first, prev;
    uint16_t prefix[kTable];
    uint8_t suffix[kTable];
    uint8_t stack[kTable];
    int sp;
    bool fresh;
    // Two bytes carried over from the previous block plus a sub-block of at most 255 bytes, so 257
    // are in use at most.
    uint8_t buffer[280];
    int current_bit, last_bit, last_byte;
    bool done;
    bool zero_length;            // the last sub-block read had length 0
    KlInputStream* stream;
    jmp_buf fail;
};

// Jumps straight out of Push and LzwNext to the last setjmp on z->fail. The function that made
// that setjmp must still be running, so each decode loop sets its own before its first LzwNext.
[[noreturn]] void Fail(Lzw* z) { longjmp(z->fail, 1); }

// One data sub-block into out (or skipped); its length, 0 at the terminator or a short read.
int ReadBlock(KlInputStream* s, uint8_t* out, bool* zero_length) {
    int n = s->ReadByte();
    if (n <= 0) {
        if (n == 0) *zero_length = true;
        return 0;
    }
    *zero_length = false;
    if (!out) {
        s->Seek(n, 1);
        return n;
    }
    // A block cut short counts as no block at all. zero_length stays false then, which tells a cut
    // from the real terminator.
    return s->Read(out, n) == n ? n : 0;
}

void SkipBlocks(KlInputStream* s, bool* zero_length) {
    while (ReadBlock(s, nullptr, zero_length) > 0) {}
}

// The next n-bit code, least significant bit first; -1 once the data has run out, so a
// stream cut short keeps the rows decoded before the cut.
int GetCode(Lzw* z, int n) {
    // A code may straddle two sub-blocks. At most 11 bits are left over when a 12-bit code does
    // not fit, so carrying two bytes is enough.
    while (z->current_bit + n > z->last_bit) {
        if (z->done) return -1;
        z->buffer[0] = z->buffer[z->last_byte - 2];
        z->buffer[1] = z->buffer[z->last_byte - 1];
        int count = ReadBlock(z->stream, z->buffer + 2, &z->zero_length);
        if (count == 0) z->done = true;
        z->last_byte = count + 2;
        // Moves the read position to the same unread bits in their new place. With last_bit 2056
        // and current_bit 2050, six bits are left, and they now start at bit 10 of the 16 carried
        // ones. On the first call both are 0, which gives 16, the first bit of the new block.
        z->current_bit = z->current_bit - z->last_bit + 16;
        z->last_bit = (count + 2) * 8;
    }
    int code = 0;
    for (int j = 0, i = z->current_bit; j < n; ++i, ++j) code |= ((z->buffer[i / 8] >> (i % 8)) & 1) << j;
    z->current_bit += n;
    return code;
}

void ResetTables(Lzw* z) {
    // Codes start one bit wider than the pixels to make room for the clear and end codes. An
    // initial size of 8 gives 9-bit codes, clear 256, end 257, first free entry 258 and growth at
    // 512.
    z->size = z->initial + 1;
    z->clear = 1 << z->initial;
    z->end = z->clear + 1;
    z->limit = 2 * z->clear;
    z->next = z->clear + 2;
    for (int i = 0; i < kTable; ++i) {
        z->prefix[i] = 0;
        z->suffix[i] = static_cast<uint8_t>(i < z->clear ? i : 0);
    }
    z->sp = 0;
}

void Push(Lzw* z, int v) {
    if (z->sp >= kTable) Fail(z);
    z->stack[z->sp++] = static_cast<uint8_t>(v);
}

bool LzwInit(Lzw* z, KlInputStream* s, int initial) {
    // A negative result from ReadByte also falls outside this range, so callers can pass it in
    // unchecked.
    if (initial < 1 || initial > 11) return false;   // 12-bit tables hold no larger codes
    z->stream = s;
    z->initial = initial;
    ResetTables(z);
    z->fresh = true;
    z->current_bit = z->last_bit = 0;
    // Stands for two carried bytes before any block was read, so the first refill in GetCode
    // copies buffer[0] and buffer[1] and not bytes before the buffer.
    z->last_byte = 2;
    z->done = false;
    z->buffer[0] = z->buffer[1] = 0;
    return true;
}

// The next pixel value; -1 when the data ends early, -2 at the end code.
int LzwNext(Lzw* z) {
    // The first code has no predecessor, so it adds no table entry and is returned as it is.
    // Leading clear codes are passed over without a reset because LzwInit has just made the
    // tables.
    if (z->fresh) {
        z->fresh = false;
        do z->first = z->prev = GetCode(z, z->size);
        while (z->first == z->clear);
        return z->first;
    }
    // Pixels of the string decoded last go out before another code is read.
    if (z->sp > 0) return z->stack[--z->sp];
    int code;
    while ((code = GetCode(z, z->size)) >= 0) {
        if (code == z->clear) {
            ResetTables(z);
            z->first = z->prev = GetCode(z, z->size);
            return z->first;
        }
        if (code == z->end) {
            // If the terminator was already read while refilling, skipping again would eat into
            // whatever follows the image.
            if (!z->zero_length) SkipBlocks(z->stream, &z->zero_length);
            return -2;
        }
        int incode = code;
        // A code equal to next names the entry this very step is about to make: the previous
        // string followed by its own first pixel. With an initial size of 2, the codes 4, 1, 6
        // clear the table, give 1, then meet 6 while next is 6. That pushes 1 twice and yields 1,
        // 1, 1 in all.
        if (code >= z->next) {
            if (code > z->next) Fail(z);   // no code can stand for what is not yet in the table
            Push(z, z->first);
            code = z->prev;
        }
        // Walks from the last pixel of the string back to its first, pushing each, so that popping
        // the stack gives them in picture order. Codes below clear are single pixels and end the
        // walk.
        while (code >= z->clear) {
            Push(z, z->suffix[code]);
            if (code == z->prefix[code]) Fail(z);
            code = z->prefix[code];
        }
        z->first = z->suffix[code];
        Push(z, z->first);
        // Once all 4,096 entries are made the table stays as it is and codes stay 12 bits wide
        // until a clear code comes.
        if (z->next < kTable) {
            z->prefix[z->next] = static_cast<uint16_t>(z->prev);
            z->suffix[z->next] = static_cast<uint8_t>(z->first);
            ++z->next;
            if (z->next >= z->limit && z->limit < kTable) {
                z->limit *= 2;
                ++z->size;
            }
        }
        // The code as read, not the one the walk ended on, since the next entry extends this whole
        // string.
        z->prev = incode;
        if (z->sp > 0) return z->stack[--z->sp];
    }
    return code;
}

struct Screen {
    int width, height, packed, background;
};

bool ReadScreen(KlInputStream* s, Screen* sc) {
    uint8_t b[13];
    if (s->Read(b, 13) != 13) return false;
    if (memcmp(b, "GIF87a", 6) != 0 && memcmp(b, "GIF89a", 6) != 0) return false;
    sc->width = b[6] | b[7] << 8;
    sc->height = b[8] | b[9] << 8;
    sc->packed = b[10];
    sc->background = b[11];
    return true;
}

// Skips the extension's sub-blocks; a graphic control extension gives its transparency.
int32_t ReadExtension(KlInputStream* s, int label, int32_t transparency) {
    bool zero = false;
    if (label == 0xF9) {
        uint8_t b[256];
        int n = ReadBlock(s, b, &zero);
        // The top bit marks an index as present and keeps it apart from -1, which means no
        // transparency. Index 5 becomes 0x80000005. A block of fewer than four bytes leaves the
        // earlier value standing.
        if (n >= 4) transparency = (b[0] & 1) ? static_cast<int32_t>(0x80000000u | b[3]) : -1;
        // The terminator, or the end of the data, has been reached already, so there are no
        // sub-blocks left to skip.
        if (n == 0) return transparency;
    }
    SkipBlocks(s, &zero);
    return transparency;
}

// What the two frame decoders need to know of the image. table is borrowed from Decode, and -1 in
// transparency, key or background means not set.
struct Frame {
    int width, height;
    bool interlaced;
    const uint8_t* table;   // red, green, blue
    int count;              // entries in the table
    int bits;
    int32_t transparency, key, background;
};

// Everything one decode allocates, gathered so that KlGifDecode can release it whichever way the
// decode ends. The functions below therefore just return null on failure and free nothing
// themselves.
struct Decode {
    KlBitmap* bitmap;
    KlBitmap* mask;
    uint8_t* indexes;
    uint8_t* table;
    Lzw* lzw;
};

void ReleaseDecode(Decode* c, bool keep) {
    KlHeapFree(c->indexes);
    KlHeapFree(c->table);
    KlHeapFree(c->lzw);
    c->indexes = c->table = nullptr;
    c->lzw = nullptr;
    if (!keep) {
        KlBitmapFree(c->bitmap, false);
        KlBitmapFree(c->mask, false);
        c->bitmap = c->mask = nullptr;
    }
}

// Rows in stored order, or the four passes of an interlaced image.
struct RowOrder {
    int height, row, pass;
    bool interlaced;
    // Row 0 is drawn before the first call. For an interlaced height of 10 the rows run 0, 8, then
    // 4, then 2, 6, then 1, 3, 5, 7, 9. The inner loop is needed because a low image can have
    // passes without a single row: at height 1 all later passes are empty.
    bool Next() {
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        if (!interlaced) return ++row < height;
        row += kStep[pass];
        while (row >= height) {
            if (++pass == 4) return false;
            row = kStart[pass];
        }
        return true;
    }
};

// Decodes at full size into a palette bitmap of 1, 4 or 8 bits. At 8 bits the pixels go straight
// into the bitmap. At lower depths they are gathered one byte each in c->indexes and packed at the
// end, which also keeps the rows of a stream cut short.
KlBitmap* DecodeFrame(Decode* c, KlInputStream* s, const Frame& f) {
    int initial = s->ReadByte();
    if (!LzwInit(c->lzw, s, initial)) {
        KlSetLastError(kKlErrorInvalid);
        return nullptr;
    }
    int depth = f.bits >= 5 ? 8 : f.bits == 1 ? 1 : 4;
    c->bitmap = KlCodecBitmap(f.width, f.height, depth);
    if (!c->bitmap) return nullptr;
    if (f.transparency != -1 || f.key != -1) {
        c->mask = KlMaskCreate(f.width, f.height, true);
        if (!c->mask) return nullptr;
    }
    if (depth < 8) {
        c->indexes = static_cast<uint8_t*>(KlHeapAlloc(f.width * f.height));
        if (!c->indexes) return nullptr;
        memset(c->indexes, 0, static_cast<size_t>(f.width) * f.height);
    }
    // The table may be smaller than the depth allows: 3 bits give a 4-bit bitmap with 8 of 16
    // colours used.
    if (f.count != 1 << depth) c->bitmap->colours_used = static_cast<uint32_t>(f.count);
    uint8_t* pal = KlBitmapPalette(c->bitmap);
    memset(pal, 0, static_cast<size_t>(4) << depth);
    for (int i = 0; i < f.count && i < (1 << depth); ++i) {
        pal[4 * i] = f.table[3 * i + 2];
        pal[4 * i + 1] = f.table[3 * i + 1];
        pal[4 * i + 2] = f.table[3 * i];
    }
    // KlIndexTransparent is given just the stream and an index, so the palette and the
    // transparency must be set on the stream before the first row.
    KlSetPalette(s, pal, 1 << depth, kKlPaletteBgrQuads);
    KlSetTransparency(s, f.transparency, f.key, -1);
    int stride = depth == 8 ? KlBitmapRowBytes(c->bitmap, 8) : f.width;
    uint8_t* rows = depth == 8 ? KlBitmapPixels(c->bitmap) : c->indexes;
    uint8_t* mask = c->mask ? KlBitmapPixels(c->mask) : nullptr;
    // Comes back here when LzwNext meets malformed data. The row state changed after this point is
    // not read on that path, as its values would be undefined after the jump.
    if (setjmp(c->lzw->fail)) {
        KlSetLastError(kKlErrorInvalid);
        return nullptr;
    }
    RowOrder order{f.height, 0, 0, f.interlaced};
    bool more = true;
    do {
        uint8_t* row = rows + static_cast<size_t>(order.row) * stride;
        for (int x = 0; x < f.width && more; ++x) {
            int v = LzwNext(c->lzw);
            if (v < 0) {
                more = false;
                break;
            }
            row[x] = static_cast<uint8_t>(v);
            if (mask && KlIndexTransparent(s, v)) mask[static_cast<size_t>(order.row) * f.width + x] = 0;
        }
        KlCodecStep();
    } while (more && order.Next());
    // With every pixel placed, one more call lets LzwNext meet the end code and read past the
    // remaining sub-blocks.
    if (more) LzwNext(c->lzw);
    if (depth < 8) {
        // Index bytes packed into the bitmap, first pixel in the high bits.
        uint8_t* out = KlBitmapPixels(c->bitmap);
        int out_stride = KlBitmapRowBytes(c->bitmap, 8);
        for (int y = 0; y < f.height; ++y) {
            const uint8_t* in = c->indexes + static_cast<size_t>(y) * f.width;
            uint8_t* o = out + static_cast<size_t>(y) * out_stride;
            if (depth == 4) KlGifPack4(o, in, f.width);
            else KlGifPack1(o, in, f.width);
        }
    }
    return c->bitmap;
}

// Decodes into a bitmap made smaller by fx across and fy down. Index rows are gathered fy at a
// time in c->indexes, and KlConvert8BitRow turns each full group into one 16-bit output row. Rows
// must arrive from top to bottom, so interlaced images do not come here.
KlBitmap* DecodeFrameScaled(Decode* c, KlInputStream* s, const Frame& f, int tw, int th, int p,
                            const KlImageEffects* effects) {
    int initial = s->ReadByte();
    if (!LzwInit(c->lzw, s, initial)) {
        KlSetLastError(kKlErrorInvalid);
        return nullptr;
    }
    KlSize size = KlComputeDecodeSize(s, f.width, f.height, tw, th, 16, p, effects);
    int fx = s->fx, fy = s->fy;
    c->bitmap = KlCodecBitmap(size.width, size.height, 0);
    if (!c->bitmap) return nullptr;
    // The product is passed to the allocator as an int. A width of 65,535 with fy at 40,000 would
    // already exceed it.
    if (static_cast<int64_t>(f.width) * fy > INT32_MAX) return nullptr;
    c->indexes = static_cast<uint8_t*>(KlHeapAlloc(f.width * fy));
    if (!c->indexes) return nullptr;
    if (f.transparency != -1 || f.key != -1) {
        c->mask = KlMaskCreate(size.width, size.height, true);
        if (!c->mask) return nullptr;
    }
    // Index bytes through the 8-bit converter; entries past the table read as black.
    KlSetPalette(s, f.table, f.count, kKlPaletteRgb);
    KlSetTransparency(s, f.transparency, f.key, f.background);
    uint8_t* out = KlBitmapPixels(c->bitmap);
    int out_stride = KlBitmapRowBytes(c->bitmap, 8);
    uint8_t* mask = c->mask ? KlBitmapPixels(c->mask) : nullptr;
    if (setjmp(c->lzw->fail)) {
        KlSetLastError(kKlErrorInvalid);
        return nullptr;
    }
    int filled = 0, made = 0;
    bool more = true;
    for (int y = 0; y < f.height && more && made < size.height; ++y) {
        uint8_t* row = c->indexes + static_cast<size_t>(filled) * f.width;
        memset(row, 0, f.width);
        for (int x = 0; x < f.width; ++x) {
            int v = LzwNext(c->lzw);
            if (v < 0) {
                more = false;
                break;
            }
            row[x] = static_cast<uint8_t>(v);
        }
        // A group is converted only when complete, so rows left over at the bottom or before a cut
        // produce no output row. With fy 3 and ten rows, rows 0 to 8 make three output rows.
        if (!more || ++filled < fy) continue;
        KlConvert8BitRow(s, mask, reinterpret_cast<uint16_t*>(out + static_cast<size_t>(made) * out_stride),
                         c->indexes, f.width, size.width, fx, fy);
        if (mask) mask += size.width;
        ++made;
        filled = 0;
        KlCodecStep();
    }
    if (more) LzwNext(c->lzw);
    // With a background given, the mask goes no further than the row converter, and KlGifDecode
    // hands out null for it.
    if (f.background != -1) {
        KlBitmapFree(c->mask, false);
        c->mask = nullptr;
    }
    return c->bitmap;
}

// Reads from the start of the stream up to the first image, and picks the frame decoder. The
// bitmap has the size of that image, not of the screen.
KlBitmap* DecodeBody(Decode* c, KlInputStream* s, int tw, int th, const KlImageEffects* effects, int p) {
    s->Seek(s->start, 0);
    Screen sc;
    if (!ReadScreen(s, &sc)) {
        KlSetLastError(kKlErrorInvalid);
        return nullptr;
    }
    c->table = static_cast<uint8_t*>(KlHeapAlloc(256 * 3));
    if (!c->table) return nullptr;
    memset(c->table, 0, 256 * 3);
    int count = 0;
    if (sc.packed & 0x80) {
        count = 2 << (sc.packed & 7);
        if (s->Read(c->table, 3 * count) != 3 * count) return nullptr;
    }
    int bits = ((sc.packed >> 4) & 7) + 1;
    // The colour resolution may be lower than the table needs, so bits is raised to cover it. A
    // packed byte of 0x87 gives 1 bit at first, but its table has 256 entries, which makes it 8.
    if ((1 << bits) < (2 << (sc.packed & 7))) bits = (sc.packed & 7) + 1;
    int32_t transparency = -1;
    // Extensions before the image are read for transparency, the last graphic control extension
    // winning. Bytes that start neither an image nor an extension are passed over, so a file
    // without an image ends at the failed read.
    for (;;) {
        int b = s->ReadByte();
        if (b < 0) return nullptr;
        if (b == 0x2C) break;
        if (b == 0x21) {
            int label = s->ReadByte();
            if (label < 0) return nullptr;
            transparency = ReadExtension(s, label, transparency);
        }
    }
    uint8_t d[9];
    if (s->Read(d, 9) != 9) return nullptr;
    Frame f{};
    f.width = d[4] | d[5] << 8;
    f.height = d[6] | d[7] << 8;
    f.interlaced = (d[8] & 0x40) != 0;
    // The index buffer holds a byte a pixel of the image: its size must fit before it is made.
    if (!KlCodecSizeFits(f.width, f.height, 8)) {
        KlSetLastError(kKlErrorInvalid);
        return nullptr;
    }
    // The image's own table replaces the global one in the same buffer, along with bits and count.
    // A flags byte of 0x82 means 3 bits, 8 entries and 24 bytes to read.
    if (d[8] & 0x80) {
        bits = (d[8] & 7) + 1;
        count = 1 << bits;
        if (s->Read(c->table, 3 * count) != 3 * count) return nullptr;
    }
    if (count == 0) count = 1 << bits;   // no table at all: every entry black
    f.table = c->table;
    f.count = count;
    f.bits = bits;
    f.transparency = transparency;
    f.key = effects && (effects->flags & kKlEffectTransparent) ? effects->transparent_colour : -1;
    bool wants_background = (effects && (effects->flags & kKlEffectTransparent)) || transparency != -1;
    f.background = wants_background && effects ? effects->second_value : -1;
    // The tables and the stack alone take 16 KB, so this lives on the heap and is owned by Decode.
    c->lzw = static_cast<Lzw*>(KlHeapAlloc(sizeof(Lzw)));
    if (!c->lzw) return nullptr;
    memset(c->lzw, 0, sizeof(Lzw));
    if (!f.interlaced) {
        // The percentage is applied once, by the sizing step.
        KlComputeDecodeSize(s, f.width, f.height, tw, th, 16, p, effects);
        if (f.background != -1 || s->fx * s->fy > 1) return DecodeFrameScaled(c, s, f, tw, th, p, effects);
    }
    f.background = -1;
    return DecodeFrame(c, s, f);
}

}  // namespace

// Reports the size of the screen, which can differ from the size of the bitmap KlGifDecode makes
// from the first image.
int KlGifReadInfo(KlInputStream* stream, KlImageInfo* info) {
    Screen sc;
    if (!ReadScreen(stream, &sc)) {
        KlSetLastError(kKlErrorInvalid);
        return 0;
    }
    info->type = 2;
    info->width = sc.width;
    info->height = sc.height;
    info->transparent = -1;
    info->bits_per_pixel = sc.packed & 8;
    if (sc.packed & 0x80) {
        stream->Seek(3 * (2 << (sc.packed & 7)), 1);
        return 1;
    }
    if (stream->ReadByte() != 0x21) return 1;
    int label = stream->ReadByte();
    info->transparent = ReadExtension(stream, label, -1);
    return 1;
}

int KlGifInfoFromFile(KlFile* file, int length, KlImageInfo* info) {
    return KlCodecInfoFromFile(file, length, info, KlGifReadInfo);
}
int KlGifInfoFromMemory(const uint8_t* data, int length, KlImageInfo* info) {
    return KlCodecInfoFromMemory(data, length, info, KlGifReadInfo);
}
int KlGifInfoFromStorage(CompoundStream* stream, int length, int start, KlImageInfo* info) {
    return KlCodecInfoFromStorage(stream, length, start, info, KlGifReadInfo);
}

KlBitmap* KlGifDecode(KlInputStream* stream, int width, int height, const KlImageEffects* effects, int percent,
                      KlBitmap** mask_out) {
    if (mask_out) *mask_out = nullptr;
    if (!stream) return nullptr;
    int32_t before = KlLastError;
    Decode c{};
    // Volatile because it is set inside the try. A plain local changed there could lose its value
    // when an exception jumps back.
    KlBitmap* volatile result = nullptr;
    KlTryFrame frame;
    bib_try(frame) { result = DecodeBody(&c, stream, width, height, effects, percent); }
    bib_catch(frame) {
        ReleaseDecode(&c, false);
        KlRethrow(frame.owner);
    }
    KlTryEnd(&frame);
    ReleaseDecode(&c, result != nullptr);
    if (!result) {
        // Short reads, a file without an image and allocations that gave nothing set no
        // cause of their own.
        if (KlLastError == before) KlSetLastError(kKlErrorMemory);
        return nullptr;
    }
    // The caller owns the bitmap and, if it asked for one, the mask. A mask nobody asked for is
    // freed here.
    if (mask_out) *mask_out = c.mask;
    else KlBitmapFree(c.mask, false);
    return result;
}

void KlGifPack1(uint8_t* out, const uint8_t* indexes, int count) {
    for (int x = 0; x < count; x += 8) {
        uint8_t b = 0;
        // Pixels 1, 0, 1 give 0xA0: the first pixel takes the top bit and missing ones stay 0.
        for (int k = 0; k < 8 && x + k < count; ++k) b = static_cast<uint8_t>(b | (indexes[x + k] & 1) << (7 - k));
        out[x / 8] = b;
    }
}

// Two pixels a byte, the first in the high half. Indexes 3, 10, 5 give 0x3A and 0x50, the odd last
// one being padded with 0.
void KlGifPack4(uint8_t* out, const uint8_t* indexes, int count) {
    for (int x = 0; x < count; x += 2)
        out[x / 2] = static_cast<uint8_t>((indexes[x] & 0x0F) << 4 | (x + 1 < count ? indexes[x + 1] & 0x0F : 0));
}

// Decodes the image data and drops the pixels, which leaves the stream behind the image. The
// stream must stand at the byte holding the initial code size. Returns 1 only if all width times
// height pixels were there.
int KlGifSkipImage(KlInputStream* stream, int width, int height) {
    if (!stream || width < 0 || height < 0) return 0;
    Lzw* volatile z = static_cast<Lzw*>(KlHeapAlloc(sizeof(Lzw)));
    if (!z) return 0;
    volatile int result = 0;
    KlTryFrame frame;
    bib_try(frame) {
        if (setjmp(z->fail) == 0 && LzwInit(z, stream, stream->ReadByte())) {
            // Counted in 64 bits, since 65,535 by 65,535 pixels do not fit an int.
            int64_t n = int64_t{width} * height, k = 0;
            while (k < n && LzwNext(z) >= 0) ++k;
            // The end code and the trailing sub-blocks, as after a decoded image.
            if (k == n) LzwNext(z);
            // Set last, so a jump out of any LzwNext above leaves the result at 0.
            result = k == n;
        }
    }
    bib_catch(frame) {
        KlHeapFree(z);
        KlRethrow(frame.owner);
    }
    KlTryEnd(&frame);
    KlHeapFree(z);
    return result;
}
