// Writes the JPEG and PNG fixtures of the base tests with libjpeg and libpng, and runs the
// outside programs the importer and the BMP writer are compared with.
#include "fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <png.h>

namespace krvtest {

Bytes Pattern(int width, int height) {
    Bytes rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
            p[2] = static_cast<uint8_t>((x * 37 + y * 91) & 0xFF);
        }
    return rgb;
}

Bytes MakeJpeg(int width, int height, const JpegOptions& options) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = width;
    cinfo.image_height = height;
    if (options.grey) {
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
    } else if (options.cmyk) {
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_CMYK;
    } else {
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
    }
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    Bytes rgb = Pattern(width, height);
    std::vector<JSAMPLE> line(static_cast<size_t>(width) * cinfo.input_components);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* p = &rgb[static_cast<size_t>(cinfo.next_scanline) * width * 3];
        for (int x = 0; x < width; ++x, p += 3) {
            if (options.grey) {
                line[x] = static_cast<JSAMPLE>((p[0] + p[1] + p[2]) / 3);
            } else if (options.cmyk) {
                line[x * 4 + 0] = 255 - p[0];
                line[x * 4 + 1] = 255 - p[1];
                line[x * 4 + 2] = 255 - p[2];
                line[x * 4 + 3] = static_cast<JSAMPLE>(x * 10);
            } else {
                std::memcpy(&line[x * 3], p, 3);
            }
        }
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes bytes(out, out + outSize);
    std::free(out);
    return bytes;
}

namespace {

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushPng(png_structp) {}

}  // namespace

Bytes MakePng(int width, int height, const PngOptions& o) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendPng, FlushPng);
    png_set_IHDR(png, info, width, height, o.bitDepth, o.colorType,
                 o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const int levels = 1 << (o.bitDepth > 8 ? 8 : o.bitDepth);
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (o.colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < levels; ++i) {
            palette.push_back({static_cast<png_byte>(i * 255 / (levels - 1)),
                               static_cast<png_byte>(255 - i * 255 / (levels - 1)),
                               static_cast<png_byte>((i * 77) & 0xFF)});
            alphas.push_back(static_cast<png_byte>((i * 255) / (levels - 1)));
        }
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    png_color_16 key = {};
    if (o.transparency) {
        if (o.colorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        } else {
            key.red = key.green = key.blue = key.gray = 0;  // the sample of the first pixel
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    if (o.gamma != 0) png_set_gAMA(png, info, o.gamma);
    if (o.background) {
        png_color_16 bg = {};
        bg.index = 1;
        bg.red = bg.green = bg.blue = bg.gray = static_cast<png_uint_16>(o.bitDepth == 16 ? 0x8080 : 0x80);
        if (o.bitDepth < 8) bg.gray = 1;
        png_set_bKGD(png, info, &bg);
    }
    png_write_info(png, info);
    if (o.bitDepth == 16) png_set_swap(png);  // rows below are built little-endian

    int channels = o.colorType == 0 || o.colorType == 3 ? 1 : o.colorType == 4 ? 2 : o.colorType == 2 ? 3 : 4;
    int maxSample = o.bitDepth == 16 ? 65535 : levels - 1;
    size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<Bytes> rows(height, Bytes(rowBytes));
    std::vector<png_bytep> table;
    for (int y = 0; y < height; ++y) {
        std::vector<int> samples;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                int base = x * 53 + y * 29 + c * 101;
                int v = o.bitDepth == 16 ? (base * 4099) % 65536 : base % (maxSample + 1);
                if (c == 3 || (c == 1 && channels == 2)) v = (x * maxSample) / (width > 1 ? width - 1 : 1);
                if (x == 0 && y == 0 && c < 3) v = 0;  // the tRNS key colour appears once
                samples.push_back(v);
            }
        Bytes& row = rows[y];
        if (o.bitDepth == 16) {
            for (size_t i = 0; i < samples.size(); ++i) {
                row[2 * i] = static_cast<uint8_t>(samples[i]);
                row[2 * i + 1] = static_cast<uint8_t>(samples[i] >> 8);
            }
        } else if (o.bitDepth == 8) {
            for (size_t i = 0; i < samples.size(); ++i) row[i] = static_cast<uint8_t>(samples[i]);
        } else {
            for (size_t i = 0; i < samples.size(); ++i) {
                size_t bit = i * o.bitDepth;
                row[bit / 8] |= static_cast<uint8_t>(samples[i] << (8 - o.bitDepth - bit % 8));
            }
        }
        table.push_back(row.data());
    }
    png_write_image(png, table.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes Run(const std::string& command, int* status) {
    Bytes out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status) *status = -1;
        return out;
    }
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.insert(out.end(), chunk, chunk + n);
    int rc = pclose(pipe);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

Bytes MagickRgba(const std::string& path, int depth) {
    return Run("convert '" + path + "' -depth " + std::to_string(depth) + " -endian MSB rgba:- 2>/dev/null");
}

}  // namespace krvtest
