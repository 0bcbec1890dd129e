// PNG import from memory over libpng: sticker, clip and background pictures become
// 32-bit bottom-up pixel blocks (for CKrvGrpBitmap) or an RGB565 plane with an alpha
// plane (the raw import). libpng's errors longjmp back to the load, which fails cleanly.
#include <krv/krv_error.h>
#include <krv/krv_import.h>
#include <krv/krv_limits.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "krv_internal.h"

// Decodes a PNG in two stages: _PngLoadImage_m has libpng normalise it to packed 8-bit RGB or RGBA
// rows, then each import method repacks those rows into its own layout and frees them. libpng
// pulls its input through ReadFromMemory and fails through OnPngError, which leaves the text in
// the_exception_context and draso_msg before jumping back into the load. Both are globals, so
// loads must not overlap. Krv_ImageToRawData chooses between the PNG and JPEG raw imports by media
// type.
char draso_msg[256];

namespace {

constexpr int kSignatureBytes = 8;
constexpr double kScreenGamma = 2.2;

// Where the last PNG error is kept; only touched during a load, on the render thread.
struct PngExceptionContext {
    // Cleared only once the libpng structs exist, so a load turned away at the signature check
    // leaves the previous values here.
    int caught;         // 1 once a load ended by an error
    char message[256];  // that error's text
};
PngExceptionContext the_exception_context;

struct MemoryReader {
    const unsigned char* bytes;
    size_t size;
    size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // position never passes size, so this subtraction cannot wrap, while position + count could.
    // With size 100 and position 90, a request for 20 exceeds the 10 left and ends the load.
    if (count > reader->size - reader->position) png_error(png, "Read Error");
    std::memcpy(out, reader->bytes + reader->position, count);
    reader->position += count;
}

// Must not return to libpng, hence the jump at the end. The text is copied first, cut to 255
// characters, because libpng's message need not outlive the jump.
void OnPngError(png_structp png, png_const_charp message) {
    the_exception_context.caught = 1;
    std::snprintf(the_exception_context.message, sizeof the_exception_context.message, "%s",
                  message ? message : "");
    std::snprintf(draso_msg, sizeof draso_msg, "%s", the_exception_context.message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace

// Returns 1 with a malloc'd block in *rows that the caller frees, or 0 with *rows null. Rows run
// top-down. The other outputs may be null, and background is written only when the picture carries
// a bKGD chunk.
int _PngLoadImage_m(unsigned char* bytes, int size, unsigned char** rows, int* width, int* height,
                    int* channels, png_color_struct* background) {
    if (rows) *rows = nullptr;
    if (bytes == nullptr || rows == nullptr || size < kSignatureBytes) return 0;
    if (png_sig_cmp(bytes, 0, kSignatureBytes) != 0) return 0;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (png == nullptr) return 0;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return 0;
    }
    MemoryReader reader = {bytes, static_cast<size_t>(size), kSignatureBytes};
    // Both are assigned after setjmp and read after a longjmp; without volatile their values would
    // be indeterminate there. Null until allocated, so the handler can free them at any point.
    unsigned char* volatile block = nullptr;
    png_bytep* volatile table = nullptr;
    the_exception_context.caught = 0;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(block);
        std::free(table);
        return 0;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    // The signature was checked directly in bytes and the reader starts at 8, so libpng must be
    // told not to expect it again.
    png_set_sig_bytes(png, kSignatureBytes);
    png_read_info(png, info);

    png_uint_32 w = 0, h = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &w, &h, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    // Before libpng sizes its row buffers from the declared width.
    if (!KrvImportFits(w, h)) png_error(png, "Visual PNG: out of memory");
    // These transforms bring every accepted format to 8 bits per channel, RGB or RGBA: a 4-bit
    // grey picture, for example, ends as three 8-bit channels.
    if (bitDepth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
    if (bitDepth < 8) png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_expand(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_color_16p bkgd = nullptr;
    if (png_get_bKGD(png, info, &bkgd) && bkgd != nullptr) {
        // Compositing onto the background also drops the alpha channel, so such a picture arrives
        // with 3 channels and the importers treat it as opaque.
        png_set_background(png, bkgd, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
        if (background) {
            background->red = static_cast<png_byte>(bkgd->red);
            background->green = static_cast<png_byte>(bkgd->green);
            background->blue = static_cast<png_byte>(bkgd->blue);
        }
    }
    double fileGamma = 0;
    if (png_get_gAMA(png, info, &fileGamma)) png_set_gamma(png, kScreenGamma, fileGamma);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    // Read again because the transforms above changed depth, colour type and row size.
    png_get_IHDR(png, info, &w, &h, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    size_t rowBytes = png_get_rowbytes(png, info);
    int n = png_get_channels(png, info);
    if (n != 3 && n != 4) png_error(png, "unsupported pixel layout");
    // The row size must be exactly w * n, since the importers step through the block with no
    // padding.
    if (!KrvPictureFits(w, h, 4) || rowBytes != static_cast<size_t>(w) * n)
        png_error(png, "Visual PNG: out of memory");
    // IHDR never declares a side of 0, so neither block is empty.
    block = static_cast<unsigned char*>(std::malloc(rowBytes * h));
    table = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
    if (block == nullptr || table == nullptr) png_error(png, "Visual PNG: out of memory");
    for (png_uint_32 i = 0; i < h; ++i) table[i] = block + i * rowBytes;
    png_read_image(png, table);
    // An error raised here still fails the load, although all the pixels are already decoded.
    png_read_end(png, nullptr);

    std::free(table);
    png_destroy_read_struct(&png, &info, nullptr);
    *rows = block;
    if (width) *width = static_cast<int>(w);
    if (height) *height = static_cast<int>(h);
    if (channels) *channels = n;
    return 1;
}

// The outputs are written only on success; the caller then owns *pixels.
int Krv_ImportPngDecode(unsigned char* bytes, int size, unsigned int** pixels, int* length,
                        int* width, int* height, int* bitsPerPixel) {
    unsigned char* rows = nullptr;
    int w = 0, h = 0, n = 0;
    png_color_struct background = {0, 0, 0};
    if (!_PngLoadImage_m(bytes, size, &rows, &w, &h, &n, &background) || rows == nullptr)
        return KRV_ERR_NO_PICTURE;
    auto* block = static_cast<unsigned int*>(std::calloc(static_cast<size_t>(w) * h, 4));
    if (block == nullptr) {
        std::free(rows);
        return KRV_ERR_MEMORY;
    }
    for (int i = 0; i < h; ++i) {
        const unsigned char* s = rows + static_cast<size_t>(n) * w * i;
        // Flips the picture: with h = 3, source row 0 lands in row 2.
        unsigned int* p = block + static_cast<size_t>(h - 1 - i) * w;
        for (int j = 0; j < w; ++j, s += n) {
            unsigned int alpha = n == 4 ? s[3] : 255;
            // Red 255, green 128, blue 0 without alpha gives 0xFFFF8000.
            p[j] = (alpha << 24) | (s[0] << 16) | (s[1] << 8) | s[2];
        }
    }
    std::free(rows);
    *pixels = block;
    *length = w * h * 4;
    *width = w;
    *height = h;
    *bitsPerPixel = 32;
    return 0;
}

// Every failure gives -1, and raw is filled only on success. Unlike the 32-bit import, the rows
// stay top-down.
int Krv_PngReadImgToRawData(unsigned char* bytes, int size, _ST_RAW_DATA* raw) {
    if (raw == nullptr) return -1;
    unsigned char* rows = nullptr;
    int w = 0, h = 0, n = 0;
    png_color_struct background = {0, 0, 0};
    if (!_PngLoadImage_m(bytes, size, &rows, &w, &h, &n, &background) || rows == nullptr) return -1;
    size_t count = static_cast<size_t>(w) * h;
    // malloc(0) may return null, which would read as a failed allocation, so at least one byte is
    // requested.
    auto* plane = static_cast<unsigned short*>(std::malloc(count ? count * 2 : 1));
    auto* alpha = static_cast<unsigned char*>(std::malloc(count ? count : 1));
    if (plane == nullptr || alpha == nullptr) {
        std::free(plane);
        std::free(alpha);
        std::free(rows);
        return -1;
    }
    for (int i = 0; i < h; ++i) {
        const unsigned char* s = rows + static_cast<size_t>(n) * w * i;
        for (int j = 0; j < w; ++j, s += n) {
            size_t at = static_cast<size_t>(i) * w + j;
            // Keeps the top 5, 6 and 5 bits: 255, 128, 0 becomes 31, 32, 0, packed as 0xFC00.
            plane[at] = static_cast<unsigned short>(((s[0] >> 3) << 11) | ((s[1] >> 2) << 5) | (s[2] >> 3));
            alpha[at] = n == 4 ? s[3] : 255;
        }
    }
    std::free(rows);
    raw->width = w;
    raw->height = h;
    raw->rgb565 = plane;
    raw->alpha = alpha;
    return 0;
}

// The data itself does not influence the choice. The caller must look at which planes are set:
// JPEG yields bottom-up rgb888, PNG top-down rgb565 with alpha.
int Krv_ImageToRawData(unsigned char* bytes, int size, char* mediaType, _ST_RAW_DATA* raw) {
    if (mediaType == nullptr) return KRV_ERR_MEDIA_TYPE;
    if (krv::TypeIsPrefixOf(mediaType, "image/jpeg")) return Krv_JpegReadImgToRawData(bytes, size, raw);
    if (krv::TypeIsPrefixOf(mediaType, "image/png")) return Krv_PngReadImgToRawData(bytes, size, raw);
    return KRV_ERR_MEDIA_TYPE;
}
