// The libjpeg glue (see kl_jpeg.h): a source manager over KlInputStream, a destination
// manager over KlOutputStream, an error manager that long-jumps back to the caller, the
// decoder with DCT scaling and the row converters, and the encoder. Fed by the image
// object's JPEG entries; feeds bitmaps and encoded buffers.
#include "klimage/kl_jpeg.h"

#include "klimage/kl_codec.h"
#include "klimage/kl_convert.h"
#include "klimage/kl_error.h"
#include "klimage/kl_image.h"
#include "klimage/kl_rotate.h"
#include "klimage/kl_stream.h"

#include <klcommon/kl_engine.h>
#include <klcommon/kl_file.h>
#include <klcommon/kl_heap.h>
#include <klcommon/kl_math.h>
#include <klcommon/kl_task.h>
#include <klcommon/kl_try.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>

#include <jerror.h>
#include <jpeglib.h>

namespace {

constexpr int kIoBuffer = 4096;
constexpr int kMemoryStart = 32768;
const uint8_t kSoi[3] = {0xFF, 0xD8, 0xFF};

// ---- error manager: a libjpeg error returns to the caller, nothing is printed ----
struct KlJpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<KlJpegErrorManager*>(cinfo->err)->jump, 1);
}
void OutputMessage(j_common_ptr) {}

void SetUpErrors(KlJpegErrorManager* e) {
    jpeg_std_error(&e->pub);
    e->pub.error_exit = ErrorExit;
    e->pub.output_message = OutputMessage;
}

// ---- source manager over a KlInputStream ----
struct KlJpegStreamSource {
    jpeg_source_mgr pub;
    uint8_t* buffer;
    bool start_of_file;
    KlInputStream* stream;
};

void SourceInit(j_decompress_ptr cinfo) {
    reinterpret_cast<KlJpegStreamSource*>(cinfo->src)->start_of_file = true;
}

boolean SourceFill(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<KlJpegStreamSource*>(cinfo->src);
    int n = src->stream->Read(src->buffer, kIoBuffer);
    if (n <= 0) {
        if (src->start_of_file) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = static_cast<size_t>(n);
    src->start_of_file = false;
    return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long n) {
    auto* src = reinterpret_cast<KlJpegStreamSource*>(cinfo->src);
    if (n <= 0) return;
    while (n > static_cast<long>(src->pub.bytes_in_buffer)) {
        n -= static_cast<long>(src->pub.bytes_in_buffer);
        SourceFill(cinfo);
    }
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= static_cast<size_t>(n);
}

void SourceTerm(j_decompress_ptr) {}

void InstallSource(j_decompress_ptr cinfo, KlInputStream* stream) {
    auto* src = static_cast<KlJpegStreamSource*>(
        cinfo->mem->alloc_small(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(KlJpegStreamSource)));
    src->buffer = static_cast<uint8_t*>(
        cinfo->mem->alloc_small(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kIoBuffer));
    src->stream = stream;
    src->start_of_file = true;
    src->pub.init_source = SourceInit;
    src->pub.fill_input_buffer = SourceFill;
    src->pub.skip_input_data = SourceSkip;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = SourceTerm;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    cinfo->src = &src->pub;
}

// ---- destination manager over a KlOutputStream ----
struct KlJpegStreamDestination {
    jpeg_destination_mgr pub;
    uint8_t* buffer;
    KlOutputStream* out;
};

void DestInit(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<KlJpegStreamDestination*>(cinfo->dest);
    d->buffer = static_cast<uint8_t*>(
        cinfo->mem->alloc_small(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kIoBuffer));
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kIoBuffer;
}

boolean DestEmpty(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<KlJpegStreamDestination*>(cinfo->dest);
    if (d->out->Write(d->buffer, kIoBuffer) != kIoBuffer) ERREXIT(cinfo, JERR_FILE_WRITE);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kIoBuffer;
    return TRUE;
}

void DestTerm(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<KlJpegStreamDestination*>(cinfo->dest);
    int waiting = kIoBuffer - static_cast<int>(d->pub.free_in_buffer);
    if (waiting > 0 && d->out->Write(d->buffer, waiting) != waiting) ERREXIT(cinfo, JERR_FILE_WRITE);
}

void InstallDestination(j_compress_ptr cinfo, KlOutputStream* out) {
    auto* d = static_cast<KlJpegStreamDestination*>(
        cinfo->mem->alloc_small(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(KlJpegStreamDestination)));
    d->out = out;
    d->buffer = nullptr;
    d->pub.init_destination = DestInit;
    d->pub.empty_output_buffer = DestEmpty;
    d->pub.term_destination = DestTerm;
    cinfo->dest = &d->pub;
}

bool MayYield() {
    KlTask* t = KlCurrentTask();
    return t && t->may_yield;
}

// Everything one decode owns; it lives in memory (its address is taken), so the long
// jumps of libjpeg and of the engine find its fields as they were last written.
struct DecodeContext {
    jpeg_decompress_struct cinfo;
    KlJpegErrorManager err;
    bool created;
    KlBitmap* bitmap;
    KlBitmap* mask;
    uint8_t* row;
    bool own_row;
    int orientation;   // Exif, 1 when stored as shown
};

void ReleaseDecode(DecodeContext* c, bool keep_pictures) {
    if (c->own_row) KlHeapFree(c->row);
    c->row = nullptr;
    c->own_row = false;
    if (c->created) jpeg_destroy_decompress(&c->cinfo);
    c->created = false;
    if (!keep_pictures) {
        KlBitmapFree(c->bitmap, false);
        KlBitmapFree(c->mask, false);
        c->bitmap = c->mask = nullptr;
    }
}

// The orientation tag (0x112) of the first Exif APP1 marker's first directory, 1 when
// there is none. Every offset and count is checked against the marker's length.
int ExifOrientation(jpeg_decompress_struct* ci) {
    for (jpeg_saved_marker_ptr m = ci->marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 14 || memcmp(m->data, "Exif\0\0", 6) != 0) continue;
        const uint8_t* t = m->data + 6;
        size_t n = m->data_length - 6;
        bool big = t[0] == 'M' && t[1] == 'M';
        if (!big && !(t[0] == 'I' && t[1] == 'I')) return 1;
        auto u16 = [&](size_t at) { return big ? t[at] << 8 | t[at + 1] : t[at] | t[at + 1] << 8; };
        auto u32 = [&](size_t at) {
            return big ? uint32_t{t[at]} << 24 | t[at + 1] << 16 | t[at + 2] << 8 | t[at + 3]
                       : t[at] | t[at + 1] << 8 | t[at + 2] << 16 | uint32_t{t[at + 3]} << 24;
        };
        uint32_t ifd = u32(4);
        if (ifd > n - 2) return 1;
        int entries = u16(ifd);
        for (int i = 0; i < entries; ++i) {
            size_t e = ifd + 2 + static_cast<size_t>(i) * 12;
            if (e + 12 > n) return 1;
            if (u16(e) != 0x112) continue;
            int v = u16(e + 8);   // a SHORT, left-justified in the value field
            return v >= 1 && v <= 8 ? v : 1;
        }
        return 1;
    }
    return 1;
}

// The bitmap for the largest scale N/8, from `wanted` down to 1/8, that the engine heap
// can hold with room left for the page's JPEG (a photograph at quality 80 stays well
// under a byte per pixel). A photo too large for the heap at its page size thus still
// becomes its page, decoded smaller and drawn at the page's size; null when even 1/8
// does not fit. A photo to be turned also keeps room for its turned copy (two bytes a
// pixel). Leaves scale_num and the output size at the chosen scale.
KlBitmap* CreateBitmapThatFits(jpeg_decompress_struct* ci, int wanted, bool turned) {
    for (int n = wanted; n >= 1; --n) {
        ci->scale_num = static_cast<unsigned>(n);
        jpeg_calc_output_dimensions(ci);
        int ow = static_cast<int>(ci->output_width), oh = static_cast<int>(ci->output_height);
        KlBitmap* bitmap = KlJpegCreateBitmap(ow, oh, ci->out_color_space == JCS_GRAYSCALE);
        if (!bitmap) continue;
        int64_t room = KlHeapGetSize() - KlHeapBytesTaken();
        if (n == 1 || room >= static_cast<int64_t>(ow) * oh * (turned ? 3 : 1)) return bitmap;
        KlBitmapFree(bitmap, false);
    }
    return nullptr;
}

// Runs the decode proper; libjpeg errors long-jump to c->err.jump (set by the caller).
KlBitmap* DecodeBody(DecodeContext* c, KlInputStream* s, int tw, int th, const KlImageEffects* effects,
                     int p) {
    jpeg_decompress_struct* ci = &c->cinfo;
    jpeg_create_decompress(ci);
    c->created = true;
    // libjpeg keeps its own allocator here; hold it to what the engine heap could give,
    // so a header that asks for gigabytes fails as a libjpeg error instead.
    ci->mem->max_memory_to_use = static_cast<long>(KlHeapGetSize());
    InstallSource(ci, s);
    jpeg_save_markers(ci, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(ci, TRUE);
    // A photo stored sideways (Exif orientation 5 to 8) is sized for its page turned.
    c->orientation = ExifOrientation(ci);
    if (c->orientation >= 5) std::swap(tw, th);
    ci->dct_method = JDCT_IFAST;
    ci->do_fancy_upsampling = FALSE;
    ci->do_block_smoothing = FALSE;
    ci->two_pass_quantize = FALSE;
    // The percentage is applied once, by the sizing step; scaling the target here as
    // well would shrink it by the square of the percentage.
    int W = static_cast<int>(ci->image_width), H = static_cast<int>(ci->image_height);
    KlSize sub = KlComputeDecodeSize(s, W, H, tw, th, 16, p, effects);
    float rw = static_cast<float>(sub.width) / static_cast<float>(static_cast<unsigned>(W));
    float rh = static_cast<float>(sub.height) / static_cast<float>(static_cast<unsigned>(H));
    ci->scale_denom = 8;
    c->bitmap = CreateBitmapThatFits(ci, KlJpegScaleNumerator(rw > rh ? rw : rh), c->orientation >= 5);
    if (!c->bitmap) {
        ReleaseDecode(c, false);
        KlSetLastError(kKlErrorMemory);
        return nullptr;
    }
    jpeg_start_decompress(ci);

    int ow = static_cast<int>(ci->output_width), oh = static_cast<int>(ci->output_height);
    if (effects && (effects->flags & kKlEffectTransparent)) {
        c->mask = KlMaskCreate(ow, oh, true);
        if (!c->mask) {
            ReleaseDecode(c, false);
            KlSetLastError(kKlErrorMemory);
            return nullptr;
        }
    }
    int components = ci->output_components;
    int row_bytes = ow * components;
    bool cmyk = ci->out_color_space == JCS_CMYK;
    bool direct = components == (c->bitmap->bit_count + 7) / 8 && !cmyk;
    if (!direct) {
        c->row = static_cast<uint8_t*>(KlHeapAlloc(row_bytes));
        c->own_row = c->row != nullptr;
        if (!c->row) {
            ReleaseDecode(c, false);
            KlSetLastError(kKlErrorMemory);
            return nullptr;
        }
    }
    int step = oh / 10 > 1 ? oh / 10 : 1;
    int stride = KlBitmapRowBytes(c->bitmap, 8);
    uint8_t* out = KlBitmapPixels(c->bitmap);
    uint8_t* mask_row = c->mask ? KlBitmapPixels(c->mask) : nullptr;
    while (ci->output_scanline < ci->output_height) {
        if (ci->output_scanline % step == 0) {
            KlProgressStep();
            if (MayYield()) KlTaskYield();
        }
        JSAMPROW target = direct ? out : c->row;
        jpeg_read_scanlines(ci, &target, 1);
        if (direct) {
            if (mask_row)
                for (int x = 0; x < ow; ++x)
                    if (KlIndexTransparent(s, out[x])) mask_row[x] = 0;
        } else {
            uint16_t* px = reinterpret_cast<uint16_t*>(out);
            if (components == 1) KlConvert8BitRow(s, mask_row, px, c->row, row_bytes, ow, 1, 1);
            else if (cmyk) KlConvertCmykRow(s, mask_row, px, c->row, row_bytes, ow, 1, 1);
            else KlConvertRgbRow(s, mask_row, px, c->row, row_bytes, ow, 1, 1);
        }
        out += stride;
        if (mask_row) mask_row += c->mask->width;
    }
    if (c->own_row) KlHeapFree(c->row);
    c->row = nullptr;
    c->own_row = false;
    jpeg_finish_decompress(ci);
    jpeg_destroy_decompress(ci);
    c->created = false;
    // Shown as a photo viewer shows it. The turned copy needs the bitmap's size again;
    // without that room the photo stays as stored.
    if (c->mask) c->mask = KlBitmapOrient(c->mask, c->orientation);
    c->bitmap = KlBitmapOrient(c->bitmap, c->orientation);
    return c->bitmap;
}

// A 5-6-5 channel widened: shifted up, its full value made 255.
struct Widen565 {
    uint8_t five[32], six[64];
    Widen565() {
        for (int v = 0; v < 32; ++v) five[v] = static_cast<uint8_t>(v == 31 ? 255 : v << 3);
        for (int v = 0; v < 64; ++v) six[v] = static_cast<uint8_t>(v == 63 ? 255 : v << 2);
    }
};

// Widens one bitmap row to red, green, blue for libjpeg.
void RowToRgb(const KlBitmap* b, const uint8_t* src, uint8_t* rgb) {
    int w = b->width;
    switch (b->bit_count) {
    case 16: {
        static const Widen565 kWiden;
        for (int x = 0; x < w; ++x) {
            uint16_t v;   // stored little-endian, as this machine reads it
            memcpy(&v, src + 2 * x, 2);
            rgb[3 * x] = kWiden.five[v >> 11];
            rgb[3 * x + 1] = kWiden.six[(v >> 5) & 63];
            rgb[3 * x + 2] = kWiden.five[v & 31];
        }
        break;
    }
    case 24:
    case 32: {
        int n = b->bit_count / 8;
        for (int x = 0; x < w; ++x) {
            rgb[3 * x] = src[n * x + 2];
            rgb[3 * x + 1] = src[n * x + 1];
            rgb[3 * x + 2] = src[n * x];
        }
        break;
    }
    default: {
        const uint8_t* palette = KlBitmapPalette(b);
        int count = KlBitmapPaletteCount(b);
        int bits = b->bit_count;
        for (int x = 0; x < w; ++x) {
            int v;
            if (bits == 8) v = src[x];
            else if (bits == 4) v = (src[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
            else if (bits == 2) v = (src[x / 4] >> (6 - 2 * (x % 4))) & 3;
            else v = (src[x / 8] >> (7 - x % 8)) & 1;
            if (!palette || v >= count) {
                rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = 0;
                continue;
            }
            rgb[3 * x] = palette[4 * v + 2];
            rgb[3 * x + 1] = palette[4 * v + 1];
            rgb[3 * x + 2] = palette[4 * v];
        }
    }
    }
}

struct EncodeContext {
    jpeg_compress_struct cinfo;
    KlJpegErrorManager err;
    bool created;
    uint8_t* row;
};

void ReleaseEncode(EncodeContext* c) {
    KlHeapFree(c->row);
    c->row = nullptr;
    if (c->created) jpeg_destroy_compress(&c->cinfo);
    c->created = false;
}

// Puts each pixel over white by its opacity, as a viewer shows a transparent picture.
void OverWhite(uint8_t* rgb, const uint8_t* opacity, int width) {
    for (int x = 0; x < width; ++x) {
        int a = opacity[x];
        if (a == 255) continue;
        for (int k = 0; k < 3; ++k) {
            uint8_t& v = rgb[3 * x + k];
            v = static_cast<uint8_t>((v * a + 255 * (255 - a) + 127) / 255);
        }
    }
}

int EncodeBody(EncodeContext* c, KlOutputStream* out, const KlBitmap* b, const uint8_t* pixels,
               int stride, int quality, const KlBitmap* mask) {
    jpeg_compress_struct* ci = &c->cinfo;
    jpeg_create_compress(ci);
    c->created = true;
    InstallDestination(ci, out);
    ci->image_width = static_cast<JDIMENSION>(b->width);
    ci->image_height = static_cast<JDIMENSION>(b->height);
    ci->input_components = 3;
    ci->in_color_space = JCS_RGB;
    jpeg_set_defaults(ci);
    jpeg_set_quality(ci, quality, TRUE);
    if (b->x_pels_per_meter > 0 && b->y_pels_per_meter > 0) {
        ci->density_unit = 1;
        ci->X_density = static_cast<UINT16>(KlMulDiv(b->x_pels_per_meter, 254, 10000));
        ci->Y_density = static_cast<UINT16>(KlMulDiv(b->y_pels_per_meter, 254, 10000));
    }
    jpeg_start_compress(ci, TRUE);
    c->row = static_cast<uint8_t*>(KlHeapAlloc(b->width * 3));
    if (!c->row) {
        ReleaseEncode(c);
        KlSetLastError(kKlErrorMemory);
        return 0;
    }
    const uint8_t* src = pixels;
    // A mask of another size belongs to another picture: it is left out.
    if (mask && (mask->bit_count != 8 || mask->width != b->width || KlBitmapRows(mask) < b->height)) mask = nullptr;
    for (int y = 0; y < b->height; ++y, src += stride) {
        if (MayYield()) KlTaskYield();
        RowToRgb(b, src, c->row);
        if (mask) OverWhite(c->row, KlBitmapPixels(mask) + static_cast<size_t>(y) * KlBitmapRowBytes(mask, 8), b->width);
        JSAMPROW row = c->row;
        if (jpeg_write_scanlines(ci, &row, 1) == 0) {
            KlHeapFree(c->row);
            c->row = nullptr;
            jpeg_finish_compress(ci);
            ReleaseEncode(c);
            return 0;
        }
    }
    KlHeapFree(c->row);
    c->row = nullptr;
    jpeg_finish_compress(ci);
    ReleaseEncode(c);
    return 1;
}

}  // namespace

int KlJpegScaleNumerator(float r) {
    if (r == 0) return 8;
    static const float kBelow[] = {0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f};
    for (int i = 0; i < 7; ++i)
        if (r < kBelow[i]) return i + 1;
    if (r <= 1.0f) return 8;
    static const float kAbove[] = {1.125f, 1.25f, 1.375f, 1.5f, 1.625f, 1.75f, 1.875f};
    for (int i = 0; i < 7; ++i)
        if (r < kAbove[i]) return 9 + i;
    return 16;
}

int KlJpegReadInfo(KlInputStream* stream, KlImageInfo* info) {
    struct {
        jpeg_decompress_struct cinfo;
        KlJpegErrorManager err;
    } c;
    SetUpErrors(&c.err);
    c.cinfo.err = &c.err.pub;
    if (setjmp(c.err.jump)) {
        jpeg_destroy_decompress(&c.cinfo);
        return 0;
    }
    jpeg_create_decompress(&c.cinfo);
    InstallSource(&c.cinfo, stream);
    jpeg_save_markers(&c.cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&c.cinfo, TRUE);
    // The size as the photo is shown.
    bool turned = ExifOrientation(&c.cinfo) >= 5;
    info->width = static_cast<int32_t>(turned ? c.cinfo.image_height : c.cinfo.image_width);
    info->height = static_cast<int32_t>(turned ? c.cinfo.image_width : c.cinfo.image_height);
    info->type = 1;
    info->transparent = -1;
    info->bits_per_pixel = c.cinfo.num_components == 1 ? 8 : 24;
    switch (c.cinfo.density_unit) {
    case 0: info->x_dpi = info->y_dpi = 96; break;
    case 1: info->x_dpi = c.cinfo.X_density; info->y_dpi = c.cinfo.Y_density; break;
    case 2:
        info->x_dpi = c.cinfo.X_density * 254 / 100;
        info->y_dpi = c.cinfo.Y_density * 254 / 100;
        break;
    default: break;
    }
    jpeg_destroy_decompress(&c.cinfo);
    return 1;
}

int KlJpegInfoFromFile(KlFile* file, int length, KlImageInfo* info) {
    if (!file || length <= 0) return 0;
    KlFileInputStream s;
    if (!s.Init(file, 0, length)) return 0;
    return KlJpegReadInfo(&s, info);
}

int KlJpegInfoFromMemory(const uint8_t* data, int length, KlImageInfo* info) {
    if (!data || length <= 0) return 0;
    KlMemoryInputStream s;
    if (!s.Init(data, 0, length)) return 0;
    return KlJpegReadInfo(&s, info);
}

int KlJpegInfoFromStorage(CompoundStream* stream, int length, int position, KlImageInfo* info) {
    if (!stream || length <= 0) return 0;
    KlStorageInputStream s;
    if (!s.Init(stream, position, position + length)) return 0;
    return KlJpegReadInfo(&s, info);
}

KlBitmap* KlJpegCreateBitmap(int width, int height, bool greyscale) {
    KlBitmap* b = KlBitmapCreateEngine(width, height, greyscale ? 8 : 16);
    if (b && greyscale) {
        uint8_t* pal = KlBitmapPalette(b);
        for (int i = 0; i < 256; ++i) {
            pal[4 * i] = pal[4 * i + 1] = pal[4 * i + 2] = static_cast<uint8_t>(i);
            pal[4 * i + 3] = 0;
        }
    }
    return b;
}

KlBitmap* KlJpegDecode(KlInputStream* stream, int width, int height, const KlImageEffects* effects,
                       int percent, KlBitmap** mask_out) {
    if (mask_out) *mask_out = nullptr;
    if (!stream || !stream->Match(kSoi, 3)) {
        KlSetLastError(kKlErrorInvalid);
        return nullptr;
    }
    DecodeContext c{};
    KlBitmap* volatile result = nullptr;
    SetUpErrors(&c.err);
    c.cinfo.err = &c.err.pub;
    KlTryFrame frame;
    bib_try(frame) {
        if (setjmp(c.err.jump) == 0) {
            result = DecodeBody(&c, stream, width, height, effects, percent);
        } else {
            ReleaseDecode(&c, false);
            KlSetLastError(kKlErrorInvalid);
            result = nullptr;
        }
    }
    bib_catch(frame) {
        ReleaseDecode(&c, false);
        KlRethrow(frame.owner);
    }
    KlTryEnd(&frame);
    if (!result) return nullptr;
    if (mask_out) *mask_out = c.mask;
    else KlBitmapFree(c.mask, false);
    return result;
}

int KlJpegEncode(KlOutputStream* out, const KlBitmap* bitmap, const uint8_t* pixels, int quality,
                 const KlBitmap* mask) {
    if (!out || !pixels || !bitmap || bitmap->width <= 0 || bitmap->height <= 0) return 0;
    int stride = KlBitmapRowBytes(bitmap, 8);
    EncodeContext c{};
    volatile int result = 0;
    SetUpErrors(&c.err);
    c.cinfo.err = &c.err.pub;
    KlTryFrame frame;
    bib_try(frame) {
        if (setjmp(c.err.jump) == 0) {
            result = EncodeBody(&c, out, bitmap, pixels, stride, quality, mask);
        } else {
            ReleaseEncode(&c);
            KlSetLastError(kKlErrorMemory);
            result = 0;
        }
    }
    bib_catch(frame) {
        // An engine exception at a row yield: release libjpeg first, then pass it on.
        ReleaseEncode(&c);
        KlRethrow(frame.owner);
    }
    KlTryEnd(&frame);
    return result;
}

int KlJpegEncodeBitmap(KlOutputStream* out, const KlBitmap* bitmap, int quality) {
    return KlJpegEncode(out, bitmap, KlBitmapPixels(bitmap), quality);
}

namespace {

int EncodeJob(KlOutputStream* out, const KlEncodeJob* j) {
    return KlJpegEncode(out, j->bitmap, j->pixels, j->quality, j->mask);
}

// Encodes into a new memory stream and hands its buffer out; a cancel at one of the
// encoder's row yields frees the buffer (otherwise every cancel during an encode would
// lose it).
uint8_t* EncodeIntoMemory(const KlBitmap* bitmap, const uint8_t* pixels, int* size, const KlBitmap* mask) {
    return KlEncodeIntoMemory({EncodeJob, bitmap, pixels, -1, mask, 80}, kMemoryStart, size);
}

}  // namespace

uint8_t* KlJpegEncodeToMemory(const KlBitmap* bitmap, int* size, const KlBitmap* mask) {
    if (size) *size = 0;
    return bitmap ? EncodeIntoMemory(bitmap, KlBitmapPixels(bitmap), size, mask) : nullptr;
}

int KlJpegEncodeToFile(const char* path, const KlBitmap* bitmap, const KlBitmap* mask) {
    return KlEncodeIntoFile(path, {EncodeJob, bitmap, KlBitmapPixels(bitmap), -1, mask, 80});
}

uint8_t* KlJpegEncodeRawToMemory(int width, int height, int bits, const uint8_t* pixels, int* size) {
    if (size) *size = 0;
    if (!pixels || bits < 9) return nullptr;
    KlBitmap h = KlRawHeader(width, height, bits);
    return EncodeIntoMemory(&h, pixels, size, nullptr);
}
