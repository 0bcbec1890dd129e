// Test support for the raster operations (see raster_support.h).
#include "raster_support.h"

#include "codec_support.h"

#include <cstdio>
#include <cstring>

namespace imgtest {

// Converts between the Raster pictures of the test support and 16-bit bitmaps, and passes pixels
// to outside models as raw files. Bitmap16 and ToRaster are the two directions, Dump16 and Load16
// move RGB565 values through files in the machine's byte order, and Model runs the Python script
// whose printed answer Psnr turns into a number. Bitmap16 returns null if no bitmap can be
// created, and its caller frees the result.
KlBitmap* Bitmap16(const Raster& r) {
    KlBitmap* b = KlBitmapCreateEngine(r.width, r.height, 16);
    if (!b) return nullptr;
    auto* p = reinterpret_cast<uint16_t*>(KlBitmapPixels(b));
    for (int i = 0; i < r.width * r.height; ++i) {
        const uint8_t* s = &r.pixels[static_cast<size_t>(i) * r.channels];
        if (r.channels == 1) KlPackRgb565(p + i, s[0], s[0], s[0]);
        else KlPackRgb565(p + i, s[0], s[1], s[2]);
    }
    return b;
}

// Eight bits give one channel; any other depth is read as RGB565.
Raster ToRaster(const KlBitmap* b) {
    Raster r;
    r.width = b->width;
    r.height = b->height;
    r.channels = b->bit_count == 8 ? 1 : 3;
    r.pixels.resize(static_cast<size_t>(r.width) * r.height * r.channels);
    int stride = KlBitmapRowBytes(b, 8);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const uint8_t* row = KlBitmapPixels(b) + static_cast<size_t>(y) * stride;
            uint8_t* d = &r.pixels[(static_cast<size_t>(y) * r.width + x) * r.channels];
            if (r.channels == 1) {
                d[0] = row[x];
                continue;
            }
            uint16_t p;
            // Copying the two bytes avoids reading a 16-bit value through a byte pointer.
            memcpy(&p, row + 2 * x, 2);
            uint8_t c[3];
            KlUnpackRgb565(c, p);
            // KlUnpackRgb565 writes blue first while a Raster starts with red, so the outer bytes
            // swap.
            d[0] = c[2];
            d[1] = c[1];
            d[2] = c[0];
        }
    return r;
}

std::vector<uint16_t> Pixels16(const KlBitmap* b) {
    std::vector<uint16_t> v(static_cast<size_t>(b->width) * b->height);
    // Copies one unbroken run, so rows must lie back to back without padding.
    memcpy(v.data(), KlBitmapPixels(b), v.size() * 2);
    return v;
}

void Dump16(const KlBitmap* b, const std::string& path) {
    std::vector<uint16_t> v = Pixels16(b);
    std::vector<uint8_t> bytes(v.size() * 2);
    memcpy(bytes.data(), v.data(), bytes.size());
    WriteFile(path, bytes);
}

std::vector<uint16_t> Load16(const std::string& path) {
    std::vector<uint8_t> bytes = ReadFile(path);
    // An odd last byte is dropped: 5 bytes give 2 values.
    std::vector<uint16_t> v(bytes.size() / 2);
    memcpy(v.data(), bytes.data(), v.size() * 2);
    return v;
}

std::string Model(const std::string& args) {
    std::string cmd = "/usr/bin/python3 " + std::string(RASTER_MODELS) + " " + args;
    std::string out;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    // A failing script marks the test as failed but still returns its output.
    EXPECT_EQ(pclose(f), 0) << cmd;
    return out;
}

double Psnr(const std::string& a, const std::string& b) { return std::stod(Model("psnr " + a + " " + b)); }

Raster Plasma(const Engine& e, int w, int h) {
    std::string path = e.Path("plasma.ppm");
    EXPECT_EQ(Run("convert -seed 7 -size " + std::to_string(w) + "x" + std::to_string(h) +
                  " plasma: -depth 8 " + Quote(path)), 0);
    return ReadPnm(path);
}

}  // namespace imgtest
