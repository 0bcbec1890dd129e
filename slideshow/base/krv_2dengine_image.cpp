// The 2D engine's image records (PNG pictures resampled to the size an effect draws them
// at) and the routines of the bitmap class's era that draw nothing.
#include <krv/krv_2dengine.h>
#include <krv/krv_import.h>
#include <krv/krv_limits.h>

#include <cstdint>
#include <cstdlib>

namespace {

// The PNG's raw planes; false when it cannot be read or has no RGB565 plane.
bool ReadPng(unsigned char* png, int size, _ST_RAW_DATA& raw) {
    raw = {};
    char type[] = "image/png";
    if (png == nullptr || size <= 0) return false;
    if (Krv_ImageToRawData(png, size, type, &raw) != 0 || raw.rgb565 == nullptr || raw.width <= 0 ||
        raw.height <= 0) {
        std::free(raw.rgb565);
        std::free(raw.rgb888);
        std::free(raw.alpha);
        raw = {};
        return false;
    }
    return true;
}

void Release(_ST_RAW_DATA& raw) {
    std::free(raw.rgb565);
    std::free(raw.rgb888);
    std::free(raw.alpha);
    raw = {};
}

template <class Pixel>
Pixel* Block(int width, int height) {
    if (width <= 0 || height <= 0 || !KrvPictureFits(width, height, sizeof(Pixel))) return nullptr;
    return static_cast<Pixel*>(std::malloc(static_cast<size_t>(width) * height * sizeof(Pixel)));
}

}  // namespace

_ST_RGB16IMAGE* Krv_2DEngineLoadImage(unsigned char* png, int size, int width, int height) {
    _ST_RAW_DATA raw;
    if (!ReadPng(png, size, raw)) return nullptr;
    auto* pixels = Block<unsigned short>(width, height);
    auto* record = pixels != nullptr ? static_cast<_ST_RGB16IMAGE*>(std::malloc(sizeof(_ST_RGB16IMAGE))) : nullptr;
    if (record == nullptr) {
        std::free(pixels);
        Release(raw);
        return nullptr;
    }
    Krv_2DEngineResample(pixels, raw.rgb565, raw.width, raw.height, width, height, 0);
    // One frame: the sticker routines divide the width by the count.
    *record = {pixels, 0, width, height, 1, raw.rgb565[0]};
    Release(raw);
    return record;
}

_ST_RGB24IMAGE* Krv_2DEngineLoad24Image(unsigned char* png, int size, int width, int height) {
    _ST_RAW_DATA raw;
    if (!ReadPng(png, size, raw)) return nullptr;
    // The PNG import gives RGB565 and alpha planes: the 32-bit words are those widened,
    // with the alpha plane's byte.
    auto* words = Block<unsigned int>(raw.width, raw.height);
    auto* pixels = words != nullptr ? Block<unsigned int>(width, height) : nullptr;
    auto* record = pixels != nullptr ? static_cast<_ST_RGB24IMAGE*>(std::malloc(sizeof(_ST_RGB24IMAGE))) : nullptr;
    if (record == nullptr) {
        std::free(words);
        std::free(pixels);
        Release(raw);
        return nullptr;
    }
    for (int64_t i = 0, n = static_cast<int64_t>(raw.width) * raw.height; i < n; ++i) {
        _ST_PIXEL c = Krv_2DEngineRGB16ToColor(raw.rgb565[i]);
        unsigned int alpha = raw.alpha != nullptr ? raw.alpha[i] : 255u;
        words[i] = alpha << 24 | static_cast<unsigned int>(c.first) << 16 | static_cast<unsigned int>(c.second) << 8 |
                   static_cast<unsigned int>(c.third);
    }
    Krv_2DEngineResample24(pixels, words, raw.width, raw.height, width, height, 0);
    *record = {pixels, 0, width, height, 1};
    std::free(words);
    Release(raw);
    return record;
}

void Krv_2DEngineDestroyImage(_ST_RGB16IMAGE* image) {
    if (image == nullptr) return;
    std::free(image->pixels);
    std::free(image);
}

void Krv_2DEngineDestroyImage(_ST_RGB24IMAGE* image) {
    if (image == nullptr) return;
    std::free(image->pixels);
    std::free(image);
}

int Krv_2DEngineMixGrpImage(CKrvGrpBitmap*, CKrvGrpBitmap*, long, long, long, long, long, long) { return 0; }
int Krv_2DEngineMixGrpImage(CKrvGrpBitmap*, CKrvGrpBitmap*, int, int, int, int) { return 0; }
int Krv_2DEngineGrayScale(CKrvGrpBitmap*, CKrvGrpBitmap*, long, long, long, long, int) { return 0; }
int Krv_2DEngineHue(CKrvGrpBitmap*, CKrvGrpBitmap*, long, long, long, long, int) { return 0; }
int Krv_2DEngineBitBlt(CKrvGrpBitmap*, int, int, int, int, CKrvGrpBitmap*, int, int, unsigned long) { return 0; }
