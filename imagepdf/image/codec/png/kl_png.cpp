// The libpng glue (see kl_png.h): reads through KlInputStream and writes through
// KlOutputStream, allocates on the engine heap, and turns libpng's errors into failed
// results through its jump buffer. Fed by the image object's PNG entries; feeds bitmaps,
// masks and encoded buffers.
#include "klimage/kl_png.h"

#include "klimage/kl_codec.h"
#include "klimage/kl_convert.h"
#include "klimage/kl_error.h"
#include "klimage/kl_image.h"
#include "klimage/kl_stream.h"

#include <klcommon/kl_file.h>
#include <klcommon/kl_heap.h>
#include <klcommon/kl_try.h>

#include <climits>
#include <csetjmp>
#include <cstring>

#include <png.h>

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The engine heap takes an int size, so a request above INT_MAX is answered with null before the
// cast could cut it down; libpng treats null as out of memory.
png_voidp HeapAlloc(png_structp, png_alloc_size_t size) {
    return size > INT_MAX ? nullptr : KlHeapAlloc(static_cast<int>(size));
}
void HeapFree(png_structp, png_voidp p) { KlHeapFree(p); }
// libpng's errors end in the caller's jump point, and nothing is printed.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Warnings are dropped and the read or write goes on; errors alone reach the jump point.
void PngWarning(png_structp, png_const_charp) {}

// libpng's read callback has no return value, so a short read can be reported through png_error
// alone, which jumps and never comes back here. The INT_MAX test stands before the cast for the
// same reason as in HeapAlloc.
void ReadData(png_structp png, png_bytep out, png_size_t n) {
    auto* s = static_cast<KlInputStream*>(png_get_io_ptr(png));
    if (n > INT_MAX || s->Read(out, static_cast<int>(n)) != static_cast<int>(n)) png_error(png, "Read Error!");
}

void WriteData(png_structp png, png_bytep in, png_size_t n) {
    auto* s = static_cast<KlOutputStream*>(png_get_io_ptr(png));
    if (n > INT_MAX || s->Write(in, static_cast<int>(n)) != static_cast<int>(n)) png_error(png, "Write Error");
}

// Gives null when libpng refuses the version string or memory runs out, so callers test it before
// they touch its jump buffer.
png_structp CreateRead() {
    return png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning, nullptr,
                                    HeapAlloc, HeapFree);
}

// Everything one read owns; it lives in memory, so after a long jump (libpng's or the
// engine's) its fields are what was last written.
struct PngRead {
    png_structp png;
    png_infop info;
    KlBitmap* bitmap;
    KlBitmap* mask;
    uint8_t* rows;
};

// Runs on success and failure alike and nulls what it frees, so a half-built PngRead is fine and a
// second call finds nothing to free twice. With keep_pictures the bitmap and mask pointers stay in
// c, and the caller takes them over from there.
void ReleaseRead(PngRead* c, bool keep_pictures) {
    KlHeapFree(c->rows);
    c->rows = nullptr;
    if (c->png) png_destroy_read_struct(&c->png, c->info ? &c->info : nullptr, nullptr);
    c->png = nullptr;
    c->info = nullptr;
    if (!keep_pictures) {
        KlBitmapFree(c->bitmap, false);
        KlBitmapFree(c->mask, false);
        c->bitmap = c->mask = nullptr;
    }
}

// Gives one of four answers: -1 for no key, kKlKeyAlphaColour for an RGB image with alpha,
// kKlKeyIndexed joined with a palette index or grey level, or a plain 0x00BBGGRR colour. It reads
// header chunks alone, so png_read_info must have run.
int32_t TransparencyKey(png_structp png, png_infop info) {
    int ctype = png_get_color_type(png, info);
    png_bytep alphas = nullptr;
    int count = 0;
    png_color_16p colour = nullptr;
    // PNG allows no tRNS chunk in the colour types that have an alpha channel, so those types are
    // sorted out inside this branch.
    if (!png_get_tRNS(png, info, &alphas, &count, &colour)) {
        if (ctype == PNG_COLOR_TYPE_RGB_ALPHA) return kKlKeyAlphaColour;
        if (ctype == PNG_COLOR_TYPE_GRAY_ALPHA) return kKlKeyIndexed;
        return -1;
    }
    if (ctype == PNG_COLOR_TYPE_PALETTE) {
        // The search runs from the end, so the last fully transparent entry wins: alphas 0, 255, 0
        // give index 2. Partly transparent entries do not count, and a table with no zero in it
        // gives -1.
        for (int i = count - 1; i >= 0 && alphas; --i)
            if (alphas[i] == 0) return kKlKeyIndexed | i;
        return -1;
    }
    if (!colour) return -1;
    // Samples of 16 bits are brought down to their high byte, the same cut the decoder makes:
    // 0x1234 becomes 0x12. For red 255, green 128, blue 0 at 8 bits the colour below is 0x0080FF.
    int shift = png_get_bit_depth(png, info) == 16 ? 8 : 0;
    if (ctype == PNG_COLOR_TYPE_GRAY) return kKlKeyIndexed | (colour->gray >> shift);
    // A truecolour tRNS colour is given as the colour itself (0x00BBGGRR), from the
    // colour record, whose palette-index byte libpng leaves unset for these images.
    return (colour->red >> shift) | (colour->green >> shift) << 8 | (colour->blue >> shift) << 16;
}

}  // namespace

// Returns the key of TransparencyKey and, for a bitmap of up to 8 bits, also paints the keyed
// palette entry near white, so a viewer that ignores the key shows a light background there.
int32_t KlPngMarkTransparentEntry(png_struct_def* png, png_info_def* info, const KlInputStream* stream,
                                  KlBitmap* bitmap) {
    // A reduced decode produces a 16-bit bitmap, which has no palette entry to mark, so this
    // answer comes before the png pointers are even looked at.
    if (stream && stream->fx * stream->fy > 1) return kKlKeyAlphaColour;
    if (!png || !info) return -1;
    int32_t key = TransparencyKey(png, info);
    // kKlKeyAlphaColour has to be sorted out here, because the low byte of that special value is
    // not an index.
    if (key == -1 || key == kKlKeyAlphaColour || !bitmap || bitmap->bit_count > 8) return key;
    int index = key & 0xFF;
    if (!(key & kKlKeyIndexed) || index >= KlBitmapPaletteCount(bitmap)) return key;
    // Palette entries are four bytes each, so index 5 touches bytes 20 to 22 and leaves the fourth
    // byte of the entry as it was.
    uint8_t* entry = KlBitmapPalette(bitmap) + 4 * index;
    entry[0] = entry[1] = entry[2] = 252;
    return key;
}

namespace {

// Reads the chunks ahead of the image data and fills info from them. A libpng error leaves through
// the jump buffer set in KlPngReadInfo, so the caller must have called setjmp first.
int ReadInfoBody(PngRead* c, KlInputStream* s, KlImageInfo* info) {
    png_set_read_fn(c->png, s, ReadData);
    png_read_info(c->png, c->info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, ctype = 0;
    if (!png_get_IHDR(c->png, c->info, &w, &h, &depth, &ctype, nullptr, nullptr, nullptr)) {
        KlSetLastError(0);
        return 0;
    }
    info->type = 3;
    info->width = static_cast<int32_t>(w);
    info->height = static_cast<int32_t>(h);
    // No transformation is set here, so this is the depth as stored: 16-bit RGB gives 48, although
    // DecodeBody would cut the same image to 8 bits a sample.
    info->bits_per_pixel = depth * png_get_channels(c->png, c->info);
    info->transparent = TransparencyKey(c->png, c->info);
    return 1;
}

// The grey ramp of a bit depth: 0 and 255 at the ends, even steps between.
uint8_t GreyLevel(int i, int depth) {
    switch (depth) {
    case 1: return i ? 255 : 0;
    case 2: return i == 3 ? 255 : static_cast<uint8_t>(86 * i);
    case 4: return static_cast<uint8_t>(17 * i);
    default: return static_cast<uint8_t>(i);
    }
}

// Gives the colours to two places: the bitmap's own palette, if it has one, and the stream, where
// the row converters get them. The depth must be the one left after 16-bit samples are cut,
// because 1 << depth levels have to fit the 256-entry ramp below.
void SetPalette(PngRead* c, KlInputStream* s, int ctype, int depth, bool grouped) {
    KlBitmap* b = c->bitmap;
    png_colorp plte = nullptr;
    int n = 0;
    uint8_t* pal = KlBitmapPalette(b);
    int room = b->bit_count <= 8 ? 1 << b->bit_count : 0;
    // The file may define fewer colours than the bitmap has room for: a 2-bit image sits in a
    // 4-bit bitmap and fills 4 of 16 entries. The rest stay black instead of holding leftovers.
    if (pal) memset(pal, 0, static_cast<size_t>(room) * 4);
    if (png_get_PLTE(c->png, c->info, &plte, &n) && n > 0) {
        // A bitmap without a palette has nowhere to keep the colours, so the file's table goes to
        // the stream as it stands; png_color is three bytes in the order red, green, blue.
        if (!pal) {
            KlSetPalette(s, reinterpret_cast<const uint8_t*>(plte), n, kKlPaletteRgb);
            return;
        }
        // Both limits are needed: n guards the file's table and room guards the bitmap's palette.
        // PNG entries are red first and bitmap entries blue first, hence the crossed order.
        for (int i = 0; i < n && i < room; ++i) {
            pal[4 * i] = plte[i].blue;
            pal[4 * i + 1] = plte[i].green;
            pal[4 * i + 2] = plte[i].red;
        }
        KlSetPalette(s, pal, room, kKlPaletteBgrQuads);
        return;
    }
    // Grey images have no colour table of their own and get a ramp below; truecolour without a
    // PLTE chunk needs none.
    if (ctype != PNG_COLOR_TYPE_GRAY && ctype != PNG_COLOR_TYPE_GRAY_ALPHA) return;
    int levels = 1 << depth;
    if (pal && !grouped) {
        for (int i = 0; i < levels && i < room; ++i) pal[4 * i] = pal[4 * i + 1] = pal[4 * i + 2] = GreyLevel(i, depth);
        KlSetPalette(s, pal, levels < room ? levels : room, kKlPaletteBgrQuads);
        return;
    }
    uint8_t ramp[256 * 3];
    for (int i = 0; i < levels; ++i) ramp[3 * i] = ramp[3 * i + 1] = ramp[3 * i + 2] = GreyLevel(i, depth);
    KlSetPalette(s, ramp, levels, kKlPaletteRgb);
}

// The facts shared by every row of one decode, taken after libpng's transformations: rowbytes is
// the size of a source row as libpng delivers it, bitmap_row_bytes the step between output rows.
struct RowPlan {
    int width, ctype, depth, rowbytes;
    bool grouped;
    int bitmap_row_bytes;
};

// One source row at the image's own size into bitmap and mask rows.
void EmitRowMode(KlInputStream* s, const RowPlan& p, const uint8_t* src, uint8_t* out, uint8_t* mask) {
    // The group converters serve here with factors of 1 by 1. The samples arrive blue first, since
    // DecodeBody asked libpng for that order.
    if (p.ctype == PNG_COLOR_TYPE_RGB_ALPHA) {
        KlConvertRgbaRow(s, mask, reinterpret_cast<uint16_t*>(out), src, p.rowbytes, p.width, 1, 1, 4);
        return;
    }
    if (p.ctype == PNG_COLOR_TYPE_RGB) {
        KlConvertBgrRow(s, mask, reinterpret_cast<uint16_t*>(out), src, p.rowbytes, p.width, 1, 1, 3);
        return;
    }
    if (p.ctype == PNG_COLOR_TYPE_GRAY_ALPHA) {
        // Each source pixel is a pair of grey and alpha. The grey byte becomes the index into the
        // ramp from SetPalette and the alpha byte goes to the mask unchanged.
        for (int x = 0; x < p.width; ++x) {
            out[x] = src[2 * x];
            if (mask) mask[x] = src[2 * x + 1];
        }
        return;
    }
    // The bitmap has no 2-bit format, so these rows are widened to 4 bits; other depths match the
    // bitmap and are copied whole.
    if (p.depth == 2) KlExpand2To4(out, src, p.width);
    else memcpy(out, src, p.bitmap_row_bytes);
    if (!mask) return;
    // The mask loop reads the pixels back from the finished output row, so it has to use the
    // output's depth, which for 2-bit sources is 4.
    int bits = p.depth == 2 ? 4 : p.depth;
    for (int x = 0; x < p.width; ++x) {
        int v;
        // Packed pixels start at the high end of the byte: at 4 bits x = 0 is the upper half and x
        // = 1 the lower, and at 1 bit x = 0 is bit 7.
        if (bits == 8) v = out[x];
        else if (bits == 4) v = (out[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
        else v = (out[x / 8] >> (7 - x % 8)) & 1;
        // Transparent pixels are the only ones written, so the others keep the value KlMaskCreate
        // gave them.
        if (KlIndexTransparent(s, v)) mask[x] = 0;
    }
}

// gy buffered source rows into one RGB565 row.
void EmitGroup(KlInputStream* s, const RowPlan& p, const uint8_t* src, int out_width, uint8_t* out,
               uint8_t* mask) {
    uint16_t* o = reinterpret_cast<uint16_t*>(out);
    // KlComputeDecodeSize left these factors in the stream: each output pixel stands for a block
    // of fx by fy source pixels, and src must hold fy rows laid end to end.
    int fx = s->fx, fy = s->fy;
    switch (p.ctype) {
    case PNG_COLOR_TYPE_RGB_ALPHA: KlConvertRgbaRow(s, mask, o, src, p.rowbytes, out_width, fx, fy, 4); return;
    case PNG_COLOR_TYPE_RGB: KlConvertBgrRow(s, mask, o, src, p.rowbytes, out_width, fx, fy, 3); return;
    default: break;
    }
    // Palette and grey pixels are looked up in the colours SetPalette left with the stream, since
    // the 16-bit output has no palette. PNG has grey with alpha at 8 and 16 bits only, and 16 was
    // cut to 8, so testing the low depths first cannot catch it.
    if (p.depth == 1) KlConvert1BitRow(s, mask, o, src, p.rowbytes, out_width, fx, fy);
    else if (p.depth == 2) KlConvert2BitRow(s, mask, o, src, p.rowbytes, out_width, fx, fy);
    else if (p.depth == 4) KlConvert4BitRow(s, mask, o, src, p.rowbytes, out_width, fx, fy);
    else if (p.ctype == PNG_COLOR_TYPE_GRAY_ALPHA) KlConvertIndexAlphaRow(s, mask, o, src, p.rowbytes, out_width, fx, fy);
    else KlConvert8BitRow(s, mask, o, src, p.rowbytes, out_width, fx, fy);
}

// Returns the bitmap, or null with the last error set. Whatever it allocates is stored in c at
// once, so that KlPngDecode can free it if libpng or the engine jumps out halfway. The libpng
// calls have a fixed order: header, then every transformation, then png_read_update_info, then
// rows.
KlBitmap* DecodeBody(PngRead* c, KlInputStream* s, int tw, int th, const KlImageEffects* effects, int percent) {
    png_structp png = c->png;
    png_infop info = c->info;
    png_set_read_fn(png, s, ReadData);
    png_read_info(png, info);
    png_uint_32 W = 0, H = 0;
    int depth = 0, ctype = 0, interlace = 0;
    if (!png_get_IHDR(png, info, &W, &H, &depth, &ctype, &interlace, nullptr, nullptr)) {
        KlSetLastError(kKlErrorInvalid);
        return nullptr;
    }
    // In both variables -1 means that nothing was asked for, and the tests below rely on that
    // value.
    int32_t background = effects ? effects->second_value : -1;
    int32_t key_colour = effects && (effects->flags & kKlEffectTransparent) ? effects->transparent_colour : -1;

    // Samples of 16 bits are cut to 8; a tRNS colour that 8 bits could not keep apart, and
    // every truecolour one, becomes an alpha channel, so the mask matches it exactly.
    int32_t key = -1;
    png_bytep alphas = nullptr;
    int alpha_count = 0;
    png_color_16p trans = nullptr;
    bool has_trns = png_get_tRNS(png, info, &alphas, &alpha_count, &trans) != 0;
    if (has_trns && ctype != PNG_COLOR_TYPE_PALETTE) {
        // Up to 8 bits the grey level itself can serve as the key. At 16 bits a keyed 0x1234 and a
        // visible 0x1256 would both become 0x12 once cut, so the alpha channel has to decide.
        if (ctype == PNG_COLOR_TYPE_GRAY && depth <= 8 && trans) {
            key = kKlKeyIndexed | trans->gray;
        } else {
            png_set_tRNS_to_alpha(png);
            // The local colour type is changed by hand to what libpng will now deliver; everything
            // further down, from bitmap depth to converter, is chosen by it.
            ctype = ctype == PNG_COLOR_TYPE_GRAY ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_RGB_ALPHA;
        }
    }
    if (depth == 16) {
        png_set_strip_16(png);
        depth = 8;
    }
    if (ctype == PNG_COLOR_TYPE_RGB || ctype == PNG_COLOR_TYPE_RGB_ALPHA) png_set_bgr(png);
    // Gives 7 for an interlaced image and 1 otherwise. Asking for it also makes libpng expand each
    // pass to full rows, so each pass reads all H rows.
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Valid only after png_read_update_info: a 16-bit RGB image 100 pixels wide has rows of 600
    // bytes in the file and 300 here.
    int rowbytes = static_cast<int>(png_get_rowbytes(png, info));

    KlSize size = KlComputeDecodeSize(s, static_cast<int>(W), static_cast<int>(H), tw, th, 16, percent, effects);
    // A background also takes the 16-bit path, even at full size, because blending makes colours
    // that a palette index cannot express.
    bool grouped = s->fx * s->fy >= 2 || background != -1;
    // The row loop compares its slot with fy, so an ungrouped image needs a factor of exactly 1.
    if (!grouped) s->fx = s->fy = 1;
    int pixel_depth = depth * png_get_channels(png, info);
    int bits = 16;
    // Index bitmaps come in 1, 4 and 8 bits. Depths of 2 and 4 give 4, while 8-bit grey and the 16
    // bits of grey with alpha give 8, as the alpha moves to the mask.
    if (!grouped && ctype != PNG_COLOR_TYPE_RGB && ctype != PNG_COLOR_TYPE_RGB_ALPHA)
        bits = pixel_depth >= 5 ? 8 : pixel_depth < 2 ? 1 : 4;
    c->bitmap = KlCodecBitmap(size.width, size.height, bits);
    if (!c->bitmap) {
        KlSetLastError(kKlErrorMemory);
        return nullptr;
    }
    // Must come before the mask is decided, because the next test looks at s->alpha_table.
    if (has_trns && ctype == PNG_COLOR_TYPE_PALETTE) KlSetAlphaTable(s, alphas, alpha_count);
    bool alpha_channel = ctype == PNG_COLOR_TYPE_RGB_ALPHA || ctype == PNG_COLOR_TYPE_GRAY_ALPHA;
    if (alpha_channel || key_colour != -1 || key != -1 || s->alpha_table)
        c->mask = KlMaskCreate(size.width, size.height, true);
    SetPalette(c, s, ctype, depth, grouped);
    if (key_colour != -1) s->dither_on = 0;
    KlSetTransparency(s, key, key_colour, background);

    // Rows of an interlaced image are complete only after the last pass, so the whole
    // image is held; otherwise one group of fy rows at a time.
    int held = passes > 1 ? static_cast<int>(H) : s->fy;
    // Multiplied in 64 bits, since the heap takes an int and the plain int product on the
    // allocation below could overflow: rows of 120000 bytes times 20000 rows is 2.4 billion.
    if (static_cast<int64_t>(rowbytes) * held > INT_MAX) {
        KlSetLastError(kKlErrorMemory);
        return nullptr;
    }
    c->rows = static_cast<uint8_t*>(KlHeapAlloc(rowbytes * held));
    if (!c->rows) {
        KlSetLastError(kKlErrorMemory);
        return nullptr;
    }
    // An interlaced pass writes just its own pixels into the rows, so the buffer needs defined
    // contents before the first one.
    if (passes > 1) memset(c->rows, 0, static_cast<size_t>(rowbytes) * held);
    RowPlan plan{static_cast<int>(W), ctype, depth, rowbytes, grouped, KlBitmapRowBytes(c->bitmap, 8)};
    // Gives about ten progress steps a pass. The floor of 1 matters for images under 20 rows: H =
    // 5 would give 0 and divide by zero in the modulo.
    int step = static_cast<int>(H) / 10 > 1 ? static_cast<int>(H) / 10 : 1;
    uint8_t* out = KlBitmapPixels(c->bitmap);
    uint8_t* mask = c->mask ? KlBitmapPixels(c->mask) : nullptr;
    int out_rows = 0, slot = 0;
    // Makes one output row from the source rows at first and moves both output pointers on. The
    // check on size.height keeps extra source groups from writing past the bitmap. Mask rows hold
    // one byte a pixel without padding, hence the step of size.width.
    auto emit = [&](const uint8_t* first) {
        if (out_rows >= size.height) return;
        if (grouped) EmitGroup(s, plan, first, size.width, out, mask);
        else EmitRowMode(s, plan, first, out, mask);
        ++out_rows;
        out += plan.bitmap_row_bytes;
        if (mask) mask += size.width;
    };
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < static_cast<int>(H); ++y) {
            if (y % step == 0) KlCodecStep();
            if (passes > 1) {
                // Each pass must be given the same buffer row again, because libpng adds the new
                // pixels to those left by earlier passes.
                png_read_row(png, c->rows + static_cast<size_t>(y) * rowbytes, nullptr);
                continue;
            }
            png_read_row(png, c->rows + static_cast<size_t>(slot) * rowbytes, nullptr);
            // Rows collect until a group is full. A short group at the bottom is never emitted:
            // with H = 10 and fy = 4, rows 8 and 9 are read but make no output.
            if (++slot == s->fy) {
                emit(c->rows);
                slot = 0;
            }
        }
    }
    // Cuts the held image into the same groups as the loop above, again leaving out a short one at
    // the end.
    if (passes > 1)
        for (int y = 0; y + s->fy <= static_cast<int>(H); y += s->fy) emit(c->rows + static_cast<size_t>(y) * rowbytes);
    // The picture is complete: what follows the image data is not read, so a file cut
    // after it still gives its picture.
    KlHeapFree(c->rows);
    c->rows = nullptr;
    // With a background given the caller gets no mask; KlPngDecode passes on whatever c->mask
    // holds, so it is cleared here.
    if (background != -1) {
        KlBitmapFree(c->mask, false);
        c->mask = nullptr;
    }
    return c->bitmap;
}

}  // namespace

int KlPngReadInfo(KlInputStream* stream, KlImageInfo* info) {
    PngRead c{};
    // Changed between setjmp and a possible long jump, so without volatile its value afterwards
    // would be undefined.
    volatile int ok = 0;
    c.png = CreateRead();
    if (c.png) c.info = png_create_info_struct(c.png);
    if (!c.png || !c.info) {
        ReleaseRead(&c, true);
        return 0;
    }
    // PNG stores its integers with the high byte first.
    stream->little_endian = 0;
    if (setjmp(png_jmpbuf(c.png)) == 0) {
        ok = ReadInfoBody(&c, stream, info);
    } else {
        KlSetLastError(kKlErrorInvalid);
        ok = 0;
    }
    ReleaseRead(&c, true);
    return ok;
}

// This and the next two entries differ only in where the bytes come from; the shared helper opens
// a stream on the source and is given KlPngReadInfo as its reader.
int KlPngInfoFromFile(KlFile* file, int length, KlImageInfo* info) {
    return KlCodecInfoFromFile(file, length, info, KlPngReadInfo);
}
int KlPngInfoFromMemory(const uint8_t* data, int length, KlImageInfo* info) {
    return KlCodecInfoFromMemory(data, length, info, KlPngReadInfo);
}
int KlPngInfoFromStorage(CompoundStream* stream, int length, int position, KlImageInfo* info) {
    return KlCodecInfoFromStorage(stream, length, position, info, KlPngReadInfo);
}

// Two error routes are nested here: libpng's errors land at the inner setjmp and become a null
// result, while engine errors land in the catch part, which cleans up and passes them on. On
// success the caller owns the bitmap and, if mask_out is given, the mask, which may be null.
KlBitmap* KlPngDecode(KlInputStream* stream, int width, int height, const KlImageEffects* effects,
                      int percent, KlBitmap** mask_out) {
    if (mask_out) *mask_out = nullptr;
    // No signature bytes are declared as already read, so libpng reads these eight again and the
    // stream has to stand at their start afterwards.
    if (!stream || !stream->Match(kSignature, 8)) {
        KlSetLastError(kKlErrorInvalid);
        return nullptr;
    }
    PngRead c{};
    KlBitmap* volatile result = nullptr;
    KlTryFrame frame;
    bib_try(frame) {
        c.png = CreateRead();
        if (c.png) c.info = png_create_info_struct(c.png);
        if (!c.png || !c.info) {
            KlSetLastError(kKlErrorMemory);
        } else if (setjmp(png_jmpbuf(c.png)) == 0) {
            result = DecodeBody(&c, stream, width, height, effects, percent);
        } else {
            // c.bitmap may already be set at this point; the null result makes the ReleaseRead
            // below free it along with the mask.
            KlSetLastError(kKlErrorInvalid);
            result = nullptr;
        }
    }
    bib_catch(frame) {
        ReleaseRead(&c, false);
        KlRethrow(frame.owner);
    }
    // The frame lives on this function's stack, so it has to be ended before any return.
    KlTryEnd(&frame);
    ReleaseRead(&c, result != nullptr);
    if (!result) return nullptr;
    if (mask_out) *mask_out = c.mask;
    else KlBitmapFree(c.mask, false);
    return result;
}

// ---------------------------------------------------------------- encoding

namespace {

// Owns png, info and row, which ReleaseWrite frees; the stream, bitmap, pixels and mask are
// borrowed from the caller. Holding the inputs here as well lets them be read from memory after a
// jump.
struct PngWrite {
    png_structp png;
    png_infop info;
    uint8_t* row;
    KlOutputStream* out;
    const KlBitmap* bitmap;
    const uint8_t* pixels;
    int32_t key;
    const KlBitmap* mask;
};

void ReleaseWrite(PngWrite* c) {
    KlHeapFree(c->row);
    c->row = nullptr;
    if (c->png) png_destroy_write_struct(&c->png, c->info ? &c->info : nullptr);
    c->png = nullptr;
    c->info = nullptr;
}

// Writes the whole file and returns the stream position after it, or 0 if the row buffer cannot be
// had. KlPngEncode must have checked the sizes and set the jump buffer first.
int EncodeBody(PngWrite* c) {
    png_structp png = c->png;
    KlOutputStream* out = c->out;
    const KlBitmap* b = c->bitmap;
    const uint8_t* pixels = c->pixels;
    int32_t key = c->key;
    const KlBitmap* mask = c->mask;
    png_set_write_fn(png, out, WriteData, nullptr);
    int bits = b->bit_count;
    int ctype, depth = 8;
    // A mask never meets an indexed bitmap here, since KlPngEncode turns that pair away.
    if (mask || bits == 32) ctype = PNG_COLOR_TYPE_RGB_ALPHA;
    else if (bits <= 8) { ctype = PNG_COLOR_TYPE_PALETTE; depth = bits; }
    else ctype = PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, c->info, static_cast<png_uint_32>(b->width), static_cast<png_uint_32>(b->height), depth,
                 ctype, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (b->x_pels_per_meter > 0 && b->y_pels_per_meter > 0)
        png_set_pHYs(png, c->info, static_cast<png_uint_32>(b->x_pels_per_meter),
                     static_cast<png_uint_32>(b->y_pels_per_meter), PNG_RESOLUTION_METER);
    if (bits <= 8) {
        int count = KlBitmapPaletteCount(b);
        const uint8_t* pal = KlBitmapPalette(b);
        png_color plte[256];
        int transparent = -1;
        for (int i = 0; i < count && i < 256; ++i) {
            plte[i].red = pal[4 * i + 2];
            plte[i].green = pal[4 * i + 1];
            plte[i].blue = pal[4 * i];
            int32_t colour = plte[i].red | plte[i].green << 8 | plte[i].blue << 16;
            // The first entry equal to the key colour wins, so key 0x0000FF marks the first pure
            // red entry. An indexed key names its entry directly and is handled after the loop.
            if (transparent < 0 && key != -1 && !(key & kKlKeyIndexed) && colour == key) transparent = i;
        }
        if (key != -1 && (key & kKlKeyIndexed)) transparent = key & 0xFF;
        png_set_PLTE(png, c->info, plte, count < 256 ? count : 256);
        if (transparent >= 0 && transparent < count) {
            png_byte alphas[256];
            // The chosen entry gets alpha 0 and the rest stay opaque, so a palette image carries
            // on-or-off transparency only.
            memset(alphas, 255, sizeof alphas);
            alphas[transparent] = 0;
            png_set_tRNS(png, c->info, alphas, count < 256 ? count : 256, nullptr);
        }
    }
    // The pointer decides the byte order: the bitmap's own 24- and 32-bit pixels are blue first
    // and need the swap, while a separate pixel buffer is passed to libpng in the order it has.
    if (bits > 8 && pixels == KlBitmapPixels(b)) png_set_bgr(png);
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Software");
    text.text = const_cast<char*>("Ventora Office");
    png_set_text(png, c->info, &text, 1);
    png_write_info(png, c->info);
    png_set_interlace_handling(png);
    // Source rows are packed to whole bytes with no further padding, so 10 pixels at 1 bit take 2
    // bytes, and this is also the step between rows.
    int row_bytes = (b->width * bits + 7) / 8;
    bool widen = bits == 16 || mask;
    if (widen) {
        // Four bytes a pixel is enough for both layouts built below, RGB and RGBA.
        c->row = static_cast<uint8_t*>(KlHeapAlloc(b->width * 4));
        if (!c->row) return 0;
    }
    const uint8_t* src = pixels;
    const uint8_t* m = mask ? KlBitmapPixels(mask) : nullptr;
    for (int y = 0; y < b->height; ++y, src += row_bytes) {
        if (!widen) {
            png_write_row(png, src);
            continue;
        }
        uint8_t* o = c->row;
        for (int x = 0; x < b->width; ++x) {
            if (bits == 16) {
                // Put together byte by byte, low byte first, so it depends on neither the
                // alignment of src nor the byte order of the machine.
                uint16_t px = static_cast<uint16_t>(src[2 * x] | src[2 * x + 1] << 8);
                if (m) { KlUnpackRgb565Alpha(o, px, m[x]); o += 4; }
                else { KlUnpackRgb565(o, px); o += 3; }
            } else {
                int n = bits / 8;
                o[0] = src[n * x]; o[1] = src[n * x + 1]; o[2] = src[n * x + 2];
                // A mask takes the place of the alpha byte that a 32-bit bitmap carries itself.
                o[3] = m ? m[x] : (n == 4 ? src[n * x + 3] : 255);
                o += 4;
            }
        }
        png_write_row(png, c->row);
        if (m) m += mask->width;
    }
    png_write_end(png, c->info);
    return static_cast<int>(out->Tell());
}

}  // namespace

int KlPngEncode(KlOutputStream* out, const KlBitmap* bitmap, const uint8_t* pixels, int32_t key,
                const KlBitmap* mask) {
    if (!out || !bitmap || bitmap->width <= 0 || bitmap->height <= 0) return 0;
    // The row loop walks bitmap and mask with the same x and y, so their sizes must agree, and
    // indexed rows are written without passing through the loop that adds alpha.
    if (mask && (bitmap->bit_count <= 8 || mask->width != bitmap->width || mask->height != bitmap->height)) return 0;
    PngWrite c{};
    c.out = out;
    c.bitmap = bitmap;
    c.pixels = pixels ? pixels : KlBitmapPixels(bitmap);
    c.key = key;
    c.mask = mask;
    volatile int result = 0;
    c.png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning, nullptr, HeapAlloc,
                                      HeapFree);
    if (c.png) c.info = png_create_info_struct(c.png);
    if (!c.png || !c.info) {
        ReleaseWrite(&c);
        return 0;
    }
    if (setjmp(png_jmpbuf(c.png)) == 0) {
        result = EncodeBody(&c);
    } else {
        KlSetLastError(kKlErrorMemory);
        result = 0;
    }
    ReleaseWrite(&c);
    return result;
}

namespace {

int EncodeJob(KlOutputStream* out, const KlEncodeJob* j) {
    return KlPngEncode(out, j->bitmap, j->pixels, j->key, j->mask);
}

// Room for the uncompressed picture, the header and 1024 bytes more, capped at 16 MiB. A 100 by
// 100 bitmap at 24 bits counts 300 * 100 = 30000 bytes for its pixels; the sum is kept in 64 bits
// so that large sizes reach the cap instead of wrapping.
int Capacity(const KlBitmap* b) {
    int64_t image = static_cast<int64_t>((b->width * static_cast<int64_t>(b->bit_count) + 7) / 8) * b->height;
    int64_t c = image + KlBitmapHeaderBytes(b) + 1024;
    return c > (1 << 24) ? (1 << 24) : static_cast<int>(c);
}

}  // namespace

uint8_t* KlPngEncodeToMemory(const KlBitmap* bitmap, int32_t key, int* size, const KlBitmap* mask) {
    if (size) *size = 0;
    if (!bitmap) return nullptr;
    return KlEncodeIntoMemory({EncodeJob, bitmap, KlBitmapPixels(bitmap), key, mask, 0}, Capacity(bitmap), size);
}

uint8_t* KlPngEncodeRawToMemory(int width, int height, int bits, const uint8_t* pixels, int* size) {
    if (size) *size = 0;
    // A raw palette picture carries no palette to write.
    if (!pixels || !KlCodecSizeFits(width, height, bits) || (bits != 16 && bits != 24 && bits != 32)) return nullptr;
    // A header without pixels of its own, made so that the common encoder can be used; the pixels
    // travel beside it in the job.
    KlBitmap h = KlRawHeader(width, height, bits);
    return KlEncodeIntoMemory({EncodeJob, &h, pixels, -1, nullptr, 0}, Capacity(&h), size);
}

int KlPngEncodeToFile(const char* path, const KlBitmap* bitmap, int32_t key, const KlBitmap* mask) {
    if (!bitmap) return 0;
    return KlEncodeIntoFile(path, {EncodeJob, bitmap, KlBitmapPixels(bitmap), key, mask, 0});
}
