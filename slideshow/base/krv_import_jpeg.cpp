// JPEG import from memory over libjpeg: clip and background pictures held in content
// files become 32-bit bottom-up pixel blocks (for CKrvGrpBitmap) or bottom-up BGR rows
// (the raw import). libjpeg's fatal errors come back here as -5002 instead of ending the
// process.
#include <krv/krv_error.h>
#include <krv/krv_import.h>
#include <krv/krv_limits.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

struct JpegErrors {
    jpeg_error_mgr pub;  // must stay first: libjpeg hands us a pointer to it
    jmp_buf jump;        // back to the decode that is running
};

void OnJpegFatal(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// Warnings (a stream cut short, extra bytes) stay quiet; libjpeg repairs what it can,
// as every viewer does.
void OnJpegMessage(j_common_ptr) {}

enum JpegTarget { kPixels32, kBgr888 };

struct JpegOut {
    void* block;  // malloc'd, width x height pixels of the target's layout
    int width;
    int height;
};

// One decode for both layouts. Everything here is plain C data: the function is left by
// longjmp when libjpeg gives up.
int DecodeJpeg(const unsigned char* bytes, int size, JpegTarget target, JpegOut* out) {
    out->block = nullptr;
    out->width = out->height = 0;
    if (bytes == nullptr) return KRV_ERR_NO_PICTURE;
    if (size <= 0) return KRV_ERR_NO_IMAGE_DATA;

    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = OnJpegFatal;
    errors.pub.output_message = OnJpegMessage;
    void* volatile block = nullptr;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(block);
        return KRV_ERR_NO_PICTURE;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    bool fourComponents = cinfo.num_components == 4 || cinfo.jpeg_color_space == JCS_CMYK ||
                          cinfo.jpeg_color_space == JCS_YCCK;
    if (!fourComponents) cinfo.out_color_space = JCS_RGB;  // grey comes out as equal channels
    cinfo.scale_num = cinfo.scale_denom = 1;
    jpeg_calc_output_dimensions(&cinfo);
    int width = static_cast<int>(cinfo.output_width);
    int height = static_cast<int>(cinfo.output_height);
    int pixelBytes = target == kPixels32 ? 4 : 3;
    if (!KrvImportFits(width, height) || !KrvPictureFits(width, height, 4)) {
        jpeg_destroy_decompress(&cinfo);
        return KRV_ERR_MEMORY;
    }
    if (fourComponents) {
        jpeg_destroy_decompress(&cinfo);
        if (target != kPixels32) return KRV_ERR_JPEG_CMYK;
        // The picture's place is kept, cleared, so a clip keeps its size.
        out->block = std::calloc(static_cast<size_t>(width) * height, 4);
        if (out->block == nullptr) return KRV_ERR_MEMORY;
        out->width = width;
        out->height = height;
        return KRV_ERR_JPEG_CMYK;
    }
    block = std::calloc(static_cast<size_t>(width) * height, pixelBytes);
    if (block == nullptr) {
        jpeg_destroy_decompress(&cinfo);
        return KRV_ERR_MEMORY;
    }
    jpeg_start_decompress(&cinfo);
    int components = cinfo.output_components;
    JSAMPARRAY line = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                static_cast<JDIMENSION>(width) * components, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        if (jpeg_read_scanlines(&cinfo, line, 1) != 1) break;
        // The first decoded line is the picture's top: it goes to the last row.
        int row = height - static_cast<int>(cinfo.output_scanline);
        const JSAMPLE* s = line[0];
        if (target == kPixels32) {
            unsigned int* p = static_cast<unsigned int*>(block) + static_cast<size_t>(row) * width;
            for (int i = 0; i < width; ++i, s += components)
                p[i] = 0xFF000000u | (s[0] << 16) | (s[1] << 8) | s[2];
        } else {
            unsigned char* p = static_cast<unsigned char*>(block) + static_cast<size_t>(row) * width * 3;
            for (int i = 0; i < width; ++i, s += components, p += 3) {
                p[0] = s[2];
                p[1] = s[1];
                p[2] = s[0];
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out->block = block;
    out->width = width;
    out->height = height;
    return 0;
}

}  // namespace

int Krv_ImportJpgDecode(unsigned char* bytes, int size, unsigned int** pixels, int* length,
                        int* width, int* height, int* bitsPerPixel) {
    JpegOut out;
    int rc = DecodeJpeg(bytes, size, kPixels32, &out);
    if (out.block == nullptr) return rc;
    *pixels = static_cast<unsigned int*>(out.block);
    *length = out.width * out.height * 4;
    *width = out.width;
    *height = out.height;
    *bitsPerPixel = 32;
    return rc;
}

int Krv_JpegReadImgToRawData(unsigned char* bytes, int size, _ST_RAW_DATA* raw) {
    if (raw == nullptr) return KRV_ERR_NO_PICTURE;
    JpegOut out;
    int rc = DecodeJpeg(bytes, size, kBgr888, &out);
    if (rc != 0) return rc;
    raw->width = out.width;
    raw->height = out.height;
    raw->rgb565 = nullptr;
    raw->alpha = nullptr;
    raw->rgb888 = static_cast<unsigned char*>(out.block);
    return 0;
}
