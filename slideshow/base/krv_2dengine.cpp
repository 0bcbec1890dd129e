// The 2D engine's pixel, colour and arithmetic routines (see krv_2dengine.h). Integer
// only, apart from the float sine table: effects that rotate depend on these exact values.
#include <krv/krv_2dengine.h>
#include <krv/krv_error.h>
#include <krv/krv_grp_bitmap.h>

#include <cmath>
#include <cstring>

namespace {

// sin(i degrees) x 10000 truncated towards zero, i = 0 … 90; entry 30 is exactly 5000.
const int32_t kSin10k[91] = {
    0,    174,  348,  523,  697,  871,  1045, 1218, 1391, 1564, 1736, 1908, 2079, 2249,
    2419, 2588, 2756, 2923, 3090, 3255, 3420, 3583, 3746, 3907, 4067, 4226, 4383, 4539,
    4694, 4848, 5000, 5150, 5299, 5446, 5591, 5735, 5877, 6018, 6156, 6293, 6427, 6560,
    6691, 6819, 6946, 7071, 7193, 7313, 7431, 7547, 7660, 7771, 7880, 7986, 8090, 8191,
    8290, 8386, 8480, 8571, 8660, 8746, 8829, 8910, 8987, 9063, 9135, 9205, 9271, 9335,
    9396, 9455, 9510, 9563, 9612, 9659, 9702, 9743, 9781, 9816, 9848, 9876, 9902, 9925,
    9945, 9961, 9975, 9986, 9993, 9998, 10000,
};

// sin(2 pi k / 256), single precision.
const float* SineTable() {
    static float table[256];
    // The initialiser of this static runs once, on the first call, and C++ makes concurrent first
    // callers wait for it, so the table is full before anyone reads it.
    static bool filled = [] {
        for (int k = 0; k < 256; ++k) table[k] = static_cast<float>(std::sin(2.0 * M_PI * k / 256.0));
        return true;
    }();
    (void)filled;
    return table;
}

// Shared by every user of the generator and never reseeded here, so the sequence is the same in
// each process run and depends on the order of the calls.
uint32_t g_random = 10;  // the engine's generator word

// Channels on the 8-bit scale, held as signed ints so that sums and differences can leave 0 … 255
// until they are clamped.
struct Rgb8 {
    int r, g, b;
};

// Green gives up its lowest bit here, so all three channels are multiples of 8 up to 248. Pack
// writes six green bits, hence a plain round trip can change a pixel: 0xFFFF widens to 248, 248,
// 248 and packs as 0xFFDF.
Rgb8 Widen(unsigned short p) {
    return {(p & 0xF800) >> 8, (p & 0x07C0) >> 3, (p & 0x1F) << 3};
}

// Keeps only the low 8 bits of a channel, without clamping: 256 packs as 0 and -1 as full. Callers
// must bring their values into 0 … 255 first.
unsigned short Pack(int r, int g, int b) {
    return static_cast<unsigned short>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b & 0xF8) >> 3));
}

int Clamp255(int c) {
    return c < 0 ? 0 : (c > 255 ? 255 : c);
}

int Channel(unsigned int p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}

bool Inside(int width, int height, int x, int y) {
    return x >= 0 && y >= 0 && x < width && y < height;
}

// Bytes each element of a buffer's pixel block takes at its depth, 0 when unsupported.
int ElementBytes(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 8: return 1;
        case 16: return 2;
        case 24: return 3;
        case 32: return 4;
        default: return 0;
    }
}

// Byte offset of (x, y) in a buffer's block, or -1 when the element lies outside it.
long ElementOffset(const CKrvGrpBitmapBuffer* b, long x, long y, int bytes) {
    // Unsupported depths arrive as 0 bytes and are refused together with outside coordinates.
    if (x < 0 || y < 0 || x >= b->m_nWidth || y >= b->m_nHeight || bytes == 0) return -1;
    long offset = (y * b->m_nWidth + x) * bytes;
    // The depth is stored apart from the block size, so an element inside the picture can still
    // lie past the end of the block; this test catches that.
    if (offset + bytes > b->m_nPixelLength) return -1;
    return offset;
}

}  // namespace

unsigned short* Krv_2DEngineGetImagePtr(unsigned short* image, int width, int height, int x, int y) {
    if (image == nullptr || !Inside(width, height, x, y)) return nullptr;
    return image + static_cast<long>(y) * width + x;
}

unsigned int* Krv_2DEngineGetImagePtr(unsigned int* image, int width, int height, int x, int y) {
    if (image == nullptr || !Inside(width, height, x, y)) return nullptr;
    return image + static_cast<long>(y) * width + x;
}

void Krv_2DEngineSetPixelColor(unsigned short* image, int width, int height, int x, int y,
                               unsigned short value) {
    // Writes outside the picture, or to a null image, are dropped silently.
    if (unsigned short* p = Krv_2DEngineGetImagePtr(image, width, height, x, y)) *p = value;
}

void Krv_2DEngineSetPixelColor(unsigned int* image, int width, int height, int x, int y,
                               unsigned int value) {
    if (unsigned int* p = Krv_2DEngineGetImagePtr(image, width, height, x, y)) *p = value;
}

unsigned short Krv_2DEngineGetPixelColor(unsigned short* image, int width, int height, int x, int y) {
    unsigned short* p = Krv_2DEngineGetImagePtr(image, width, height, x, y);
    // 0 also stands for a black pixel, so a caller that must tell it from an outside position has
    // to ask for the pointer instead.
    return p ? *p : 0;
}

unsigned int Krv_2DEngineGetPixelColor(unsigned int* image, int width, int height, int x, int y) {
    unsigned int* p = Krv_2DEngineGetImagePtr(image, width, height, x, y);
    return p ? *p : 0;
}

void Krv_2DEngineSetPixelBlend(unsigned short* image, int width, int height, int x, int y,
                               unsigned short colour, int level) {
    unsigned short* p = Krv_2DEngineGetImagePtr(image, width, height, x, y);
    // A negative level means no blending: the colour is written as it is. Level 0 leaves the pixel
    // alone, and 255 or more replaces it.
    if (p) *p = level >= 0 ? Krv_2DEngineBlendColor(*p, colour, level) : colour;
}

void Krv_2DEngineSetPixelBlend(unsigned int* image, int width, int height, int x, int y,
                               unsigned int colour, int level) {
    unsigned int* p = Krv_2DEngineGetImagePtr(image, width, height, x, y);
    // The stored pixel is the blend's first argument, so its own alpha scales how far the new
    // colour gets in.
    if (p) *p = level >= 0 ? Krv_2DEngineBlendColor(*p, colour, level) : colour;
}

unsigned int* Krv_2DEngineGetReverseImagePtr(unsigned int* image, int width, int height, int x, int y) {
    if (image == nullptr || !Inside(width, height, x, y)) return nullptr;
    // Counts back from the last element, which mirrors both axes. In a 4 x 3 image (1, 0) gives 12
    // - 1 - 1 - 0 = 10, that is column 2 of stored row 2.
    return image + (static_cast<long>(width) * height - 1 - x - static_cast<long>(width) * y);
}

void Krv_2DEngineSetReversePixelColor(unsigned int* image, int width, int height, int x, int y,
                                      unsigned int value) {
    if (unsigned int* p = Krv_2DEngineGetReverseImagePtr(image, width, height, x, y)) *p = value;
}

unsigned int Krv_2DEngineGetReversePixelColor(unsigned int* image, int width, int height, int x, int y) {
    unsigned int* p = Krv_2DEngineGetReverseImagePtr(image, width, height, x, y);
    return p ? *p : 0;
}

// Failure is reported by valid staying 0 with all channels 0. The RGB888 block must exist at every
// depth, even though the 8, 16 and 32-bit cases read the other block.
_ST_PIXEL Krv_2DEngineGetPixelColor(CKrvGrpBitmapBuffer* buffer, long x, long y) {
    _ST_PIXEL px = {0, 0, 0, 0, 0};
    if (buffer == nullptr || buffer->m_pRGB888 == nullptr) return px;
    int bytes = ElementBytes(buffer->m_nBitsPerPixel);
    long at = ElementOffset(buffer, x, y, bytes);
    if (at < 0) return px;
    const unsigned char* e = buffer->m_pPixel ? buffer->m_pPixel + at : nullptr;
    switch (buffer->m_nBitsPerPixel) {
        case 8:
            if (!e) return px;
            px.first = px.second = px.third = e[0];
            break;
        case 16: {
            if (!e) return px;
            unsigned short p;
            // Copied bytewise because the block is an unsigned char array; this avoids alignment
            // and aliasing trouble.
            std::memcpy(&p, e, 2);
            Rgb8 c = Widen(p);
            px.first = c.r;
            px.second = c.g;
            px.third = c.b;
            break;
        }
        case 24: {
            const unsigned char* rgb = buffer->m_pRGB888 + at;
            // Bytes are stored blue, green, red, so first receives red here. In the 32-bit case
            // below, first receives the low byte of the word.
            px.first = rgb[2];
            px.second = rgb[1];
            px.third = rgb[0];
            break;
        }
        case 32: {
            if (!e) return px;
            uint32_t w;
            std::memcpy(&w, e, 4);
            px = Krv_2DEngineRGB24ToColor(w);
            break;
        }
    }
    px.valid = 1;
    return px;
}

int Krv_2DEngineSetPixelColor(CKrvGrpBitmapBuffer* buffer, long x, long y, _ST_PIXEL pixel) {
    if (buffer == nullptr || buffer->m_pRGB888 == nullptr) return KRV_ERR_NO_PICTURE;
    if (x < 0 || y < 0 || x >= buffer->m_nWidth || y >= buffer->m_nHeight) return KRV_ERR_OUTSIDE;
    // A pixel that a failed read returned has valid 0 and is refused here, so it cannot overwrite
    // the picture with black.
    if (pixel.valid == 0) return KRV_ERR_DRAW_MODE;
    int bytes = ElementBytes(buffer->m_nBitsPerPixel);
    long at = ElementOffset(buffer, x, y, bytes);
    // The coordinates have passed already, so this catches an unsupported depth or a block too
    // short for the element.
    if (at < 0) return KRV_ERR_OUTSIDE;
    if (buffer->m_nBitsPerPixel == 24) {
        unsigned char* rgb = buffer->m_pRGB888 + at;
        rgb[0] = static_cast<unsigned char>(pixel.third);
        rgb[1] = static_cast<unsigned char>(pixel.second);
        rgb[2] = static_cast<unsigned char>(pixel.first);
        return 0;
    }
    if (buffer->m_pPixel == nullptr) return KRV_ERR_NO_PICTURE;
    unsigned char* e = buffer->m_pPixel + at;
    if (bytes == 1) {
        e[0] = static_cast<unsigned char>(pixel.first);
    } else if (bytes == 2) {
        unsigned short p = Pack(pixel.first, pixel.second, pixel.third);
        std::memcpy(e, &p, 2);
    } else {
        // Same byte order as Krv_2DEngineRGB24ToColor, so reading and writing back keeps the low
        // 24 bits. The top byte is written as 0.
        uint32_t w = (pixel.first & 0xFF) | ((pixel.second & 0xFF) << 8) | ((pixel.third & 0xFF) << 16);
        std::memcpy(e, &w, 4);
    }
    return 0;
}

// Reads the block as 16-bit elements whatever depth the buffer states, and does not need the
// RGB888 block.
unsigned short Krv_2DEngineGetPixelColor2(CKrvGrpBitmapBuffer* buffer, long x, long y) {
    if (buffer == nullptr || buffer->m_pPixel == nullptr) return 0;
    long at = ElementOffset(buffer, x, y, 2);
    if (at < 0) return 0;
    unsigned short p;
    std::memcpy(&p, buffer->m_pPixel + at, 2);
    return p;
}

// Limits an area starting at (x, y) to what both buffers hold. A negative width or height asks for
// all that fits: buffers 100 and 80 wide with x = 30 and width -1 give 50.
int Krv_2DEngineVerifyArea(CKrvGrpBitmapBuffer* first, CKrvGrpBitmapBuffer* second, long x, long y,
                           long width, long height, long& outWidth, long& outHeight) {
    if (first == nullptr || second == nullptr) return KRV_ERR_NO_PICTURE;
    long fitW = first->m_nWidth - x, fitH = first->m_nHeight - y;
    if (second->m_nWidth - x < fitW) fitW = second->m_nWidth - x;
    if (second->m_nHeight - y < fitH) fitH = second->m_nHeight - y;
    if (fitW < 0) fitW = 0;
    if (fitH < 0) fitH = 0;
    outWidth = (width < 0 || width > fitW) ? fitW : width;
    outHeight = (height < 0 || height > fitH) ? fitH : height;
    // Success returns the first buffer's height rather than 0, so callers have to test for a
    // negative result.
    return first->m_nHeight;
}

// Level 128 on an opaque first pixel gives 12800 / 255 = 50 percent, then 50 x 255 / 100 = 127 of
// 256, so a channel going from 0 to 255 becomes 126. With alpha 0 in the first pixel the weight is
// 0 and its colour stays.
unsigned int Krv_2DEngineBlendColor(unsigned int a, unsigned int b, int level) {
    if (level <= 0) return a;
    if (level > 254) return b;
    // The weight comes from the first pixel's alpha; the colour moves from a towards b.
    int alpha = (((100 * level) / 255 * Channel(a, 24)) / 100) & 0xFF;
    // The result takes its alpha from the second pixel, even when the colour hardly moves.
    unsigned int out = b & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        int ca = Channel(a, shift), cb = Channel(b, shift);
        out |= static_cast<unsigned int>(((ca * 256 + alpha * (cb - ca)) >> 8) & 0xFF) << shift;
    }
    return out;
}

unsigned short Krv_2DEngineBlendColor(unsigned short a, unsigned short b, int level) {
    if (level <= 0) return a;
    if (level > 254) return b;
    Rgb8 x = Widen(a), y = Widen(b);
    // Level is 1 … 254 here, so both weights (256 - level and level) are positive and the result
    // stays within 0 … 248; Pack needs no clamp.
    return Pack((x.r * 256 + level * (y.r - x.r)) >> 8, (x.g * 256 + level * (y.g - x.g)) >> 8,
                (x.b * 256 + level * (y.b - x.b)) >> 8);
}

// For callers that carry pixels in a long with negative values as errors: a negative input gives
// -5002, which no 16-bit colour can equal.
long Krv_2DEngineBlendColor(long a, long b, int level) {
    if (a < 0 || b < 0) return KRV_ERR_NO_PICTURE;
    return Krv_2DEngineBlendColor(static_cast<unsigned short>(a), static_cast<unsigned short>(b), level);
}

_ST_PIXEL Krv_2DEngineBlendColor(_ST_PIXEL* a, _ST_PIXEL* b, unsigned char level) {
    if (level == 0) return *a;
    // Needed for an exact end point: the formula at 255 would take 0 towards 255 only as far as
    // 254.
    if (level == 255) return *b;
    _ST_PIXEL out = {0, 0, 0, 0, 0};
    out.first = (level * (b->first - a->first) + a->first * 256) >> 8;
    out.second = (level * (b->second - a->second) + a->second * 256) >> 8;
    out.third = (level * (b->third - a->third) + a->third * 256) >> 8;
    return out;
}

// Saturating sum of two pixels. Red and green are added on the 8-bit scale and capped at their
// largest packable value, 248 and 252.
unsigned short Krv_2DEngineMixColor(unsigned short a, unsigned short b) {
    Rgb8 x = Widen(a), y = Widen(b);
    int red = x.r + y.r > 248 ? 248 : x.r + y.r;
    int green = x.g + y.g > 252 ? 252 : x.g + y.g;
    int blue = (a & 0x1F) + (b & 0x1F);
    // Blue is added as raw 5-bit values, so the limit is 31: 20 + 15 = 35 exceeds it and becomes
    // 31.
    if ((blue << 3) >= 256) blue = 31;
    return static_cast<unsigned short>(((red & 0xF8) << 8) | ((green & 0xFC) << 3) | blue);
}

unsigned short Krv_2DEngineMixColor2(unsigned short a, unsigned short b) {
    auto mix = [](int c1, int c2) {
        // Two thirds of the sum on the 8-bit scale: 15 and 15 (120 each when widened) give 30 x 16
        // / 3 = 160. Two full channels reach 330, hence the cap.
        int c = ((c1 + c2) * 16) / 3;
        return c > 255 ? 255 : c;
    };
    return Pack(mix(a >> 11, b >> 11), mix((a >> 6) & 0x1F, (b >> 6) & 0x1F), mix(a & 0x1F, b & 0x1F));
}

unsigned short Krv_2DEngineSetBrightness(unsigned short pixel, int delta) {
    Rgb8 c = Widen(pixel);
    // Clamping must come before Pack, which would wrap. Packing truncates, so small steps are
    // uneven: a red of 120 stays 120 with delta 7 but falls to 112 with delta -1.
    return Pack(Clamp255(c.r + delta), Clamp255(c.g + delta), Clamp255(c.b + delta));
}

unsigned int Krv_2DEngineSetBrightness(unsigned int pixel, int delta) {
    // The result is always opaque; the alpha of the input is discarded.
    return 0xFF000000u | (Clamp255(Channel(pixel, 16) + delta) << 16) |
           (Clamp255(Channel(pixel, 8) + delta) << 8) | Clamp255(Channel(pixel, 0) + delta);
}

unsigned short Krv_2DEngineGetNegativeRGB(unsigned short pixel, int red, int green, int blue) {
    Rgb8 c = Widen(pixel);
    // Channels brighter than their reference stop at 0 instead of wrapping in Pack.
    auto neg = [](int ref, int v) { return ref - v > 0 ? ref - v : 0; };
    return Pack(neg(red, c.r), neg(green, c.g), neg(blue, c.b));
}

unsigned short Krv_2DEngineGetNegativeRGB(unsigned short pixel, int level) {
    // At 100 a channel of 0 would grade to 256, which Pack wraps to black; 99 gives 253.
    if (level >= 100) level = 99;
    Rgb8 c = Widen(pixel);
    auto grade = [level](int v) {
        // Level 0 returns the channel unchanged and level 50 turns every channel into 128, flat
        // grey. Above 50 the distance from 128 grows again with opposite sign, towards the
        // negative. Expects a level of 0 or more.
        if (level <= 50) return 128 - ((128 - v) * (50 - level)) / 50;
        return ((128 - v) * (level - 50)) / 50 + 128;
    };
    return Pack(grade(c.r), grade(c.g), grade(c.b));
}

_ST_PIXEL Krv_2DEngineRGB16ToColor(unsigned short pixel) {
    Rgb8 c = Widen(pixel);
    return {c.r, c.g, c.b, 0, 1};
}

_ST_PIXEL Krv_2DEngineRGB24ToColor(unsigned int pixel) {
    return {Channel(pixel, 0), Channel(pixel, 8), Channel(pixel, 16), Channel(pixel, 24), 1};
}

unsigned short Krv_2DEngineColorToRGB16(_ST_PIXEL pixel) {
    return Pack(pixel.first, pixel.second, pixel.third);
}

unsigned int Krv_2DEngineColorToRGB32(_ST_PIXEL pixel) {
    return (pixel.first & 0xFF) | ((pixel.second & 0xFF) << 8) | ((pixel.third & 0xFF) << 16) |
           0xFF000000u;
}

void Krv_2DEngineGrayLine(unsigned short* src, unsigned short* dst, int level, long count) {
    if (src == nullptr || dst == nullptr) return;
    for (long i = 0; i < count; ++i) {
        Rgb8 c = Widen(src[i]);
        // Weighted grey on a base of 100. Level counts in 32nds of the way there: a red of 248
        // alone has grey 74, and level 16 moves red by -174 x 16 / 32 = -87 to 161.
        int g = (30 * c.r + 59 * c.g + 11 * c.b) / 100;
        int r = c.r + (((g - c.r) * level) >> 5);
        int gr = c.g + (((g - c.g) * level) >> 5);
        int b = c.b + (((g - c.b) * level) >> 5);
        // Levels outside 0 … 32 overshoot the grey or move away from it, so each channel is
        // limited as it is packed.
        int red = r > 255 ? 0xF800 : (r < 0 ? 0 : (r & 0xF8) << 8);
        int green = gr < 0 ? 0 : (gr > 255 ? 0x07E0 : (gr & 0xFC) << 3);
        int blue = b < 0 ? 0 : (b > 255 ? 31 : b >> 3);
        dst[i] = static_cast<unsigned short>(red | green | blue);
    }
}

void Krv_2DEngineBrightness(unsigned short* image, int columns, int rows, int delta) {
    if (image == nullptr) return;
    for (long i = 0, n = static_cast<long>(columns) * rows; i < n; ++i)
        image[i] = Krv_2DEngineSetBrightness(image[i], delta);
}

void Krv_2DEngineBrightness(unsigned int* image, int columns, int rows, int delta) {
    if (image == nullptr) return;
    for (long i = 0, n = static_cast<long>(columns) * rows; i < n; ++i)
        image[i] = Krv_2DEngineSetBrightness(image[i], delta);
}

// Moves one pixel towards white by a percentage per channel: 0 keeps it, 100 reaches 255, and 128
// at 50 becomes 128 + 63 = 191. Percentages above 100 would pass 255 and wrap.
void Krv_2DEnginefade(unsigned short* image, int width, int height, int x, int y, int red, int green,
                      int blue) {
    if (Krv_2DEngineGetImagePtr(image, width, height, x, y) == nullptr) return;
    Rgb8 c = Widen(Krv_2DEngineGetPixelColor(image, width, height, x, y));
    c.r += ((255 - c.r) * red) / 100;
    c.g += ((255 - c.g) * green) / 100;
    c.b += ((255 - c.b) * blue) / 100;
    Krv_2DEngineSetPixelColor(image, width, height, x, y, Pack(c.r, c.g, c.b));
}

void Krv_2DEnginefade(unsigned int* image, int width, int height, int x, int y, int red, int green,
                      int blue) {
    // Unlike the 16-bit form, this one addresses the pixel through the reversed pointer, so the
    // same (x, y) means the position mirrored on both axes. Alpha is kept.
    if (Krv_2DEngineGetReverseImagePtr(image, width, height, x, y) == nullptr) return;
    unsigned int p = Krv_2DEngineGetReversePixelColor(image, width, height, x, y);
    int r = Channel(p, 16), g = Channel(p, 8), b = Channel(p, 0);
    r = (r + ((255 - r) * red) / 100) & 0xFF;
    g = (g + ((255 - g) * green) / 100) & 0xFF;
    b = (b + ((255 - b) * blue) / 100) & 0xFF;
    Krv_2DEngineSetReversePixelColor(image, width, height, x, y,
                                     (p & 0xFF000000u) | (r << 16) | (g << 8) | b);
}

int Krv_2DEngineSin10k(int angle) {
    int a = angle % 360;
    // The remainder of a negative angle is negative in C++; -30 becomes 330.
    if (a < 0) a += 360;
    int b = a % 90;
    int sign = a > 180 ? -1 : 1;
    // Keeps 90 itself as index 90; its remainder of 0 would read as sine 0.
    if (a <= 90) b = a;
    // The second and fourth quadrants run down the table, the others up it: 150 has remainder 60
    // and index 30, giving 5000; 210 has index 30 with negative sign, -5000. At 270 the remainder
    // 0 becomes index 90, -10000.
    int index = ((a >= 91 && a <= 179) || (a >= 270 && a <= 359)) ? 90 - b : b;
    return sign * kSin10k[index];
}

int Krv_2DEngineCos10k(int angle) {
    // angle + 90 taken modulo 360 first, so the largest angles do not overflow.
    return Krv_2DEngineSin10k(angle % 360 + 90);
}

int Krv_2DEngineTan10k(int angle) {
    int s = Krv_2DEngineSin10k(angle) * 10000;
    int c = Krv_2DEngineCos10k(angle);
    // Avoids dividing by zero at 90 and 270 degrees, where the result is 0 by convention here.
    if (s == 0 || c == 0) return 0;
    return s / c;
}

namespace {

// Table index of an angle: nearest integer of x x 256 / 2pi (ties to even, by adding
// 1.5 x 2^23 and reading the low mantissa bits).
int SineIndex(float radians) {
    // volatile makes each step round to a stored single-precision value; extra precision or a
    // fused multiply-add could pick a neighbouring table entry.
    volatile float scaled = radians * 40.743664f;
    volatile float shifted = scaled + 12582912.0f;
    float value = shifted;
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    // Negative angles come out as two's complement in 22 bits, so -1 masks to 255 in the callers,
    // the entry just before a full turn. This holds while the scaled value stays within about
    // ±4194304.
    return static_cast<int>(bits & 0x3FFFFF);
}

}  // namespace

float Krv_MathSin(float radians) {
    return SineTable()[SineIndex(radians) & 0xFF];
}

float Krv_MathCos(float radians) {
    // A quarter turn is 64 of the 256 entries, and cos x = sin(x + pi / 2). The mask wraps the sum
    // back into the table.
    return SineTable()[(SineIndex(radians) + 64) & 0xFF];
}

int Krv_2DEngineSqrt(int n) {
    return n < 0 ? 0 : Krv_2DEnginen_sqrt(n);
}

int Krv_2DEnginen_sqrt(int n) {
    return Krv_2DEnginen_sqrt_iter(1, n);
}

int Krv_2DEnginen_sqrt_iter(int guess, int n) {
    return Krv_2DEnginen_guess(&guess, n);
}

int Krv_2DEnginen_guess(int* guess, int n) {
    // 64-bit steps: the first step from 1 would overflow for the largest n.
    int64_t g = *guess;
    for (;;) {
        // Reached for n = 0, where the step from 1 gives 0; the next step would divide by zero.
        if (g == 0) {
            *guess = 0;
            return 0;
        }
        int64_t next = (g + n / g) / 2;
        // Newton's iteration settles for most n: 10 goes 1, 5, 3, 3. One below a square it would
        // swing between two neighbours for ever, so a step up by one also ends it: 8 goes 1, 4, 3,
        // 2, 3 and returns 3.
        if (next == g || next == g + 1) {
            *guess = static_cast<int>(next);
            return static_cast<int>(next);
        }
        g = next;
    }
}

uint32_t Krv_2DEngineNextRandom() {
    // Unsigned arithmetic wraps modulo 2^32 by definition, which the sequence relies on: the first
    // value from 10 is 2445230203. The whole state is returned, and its lowest bit simply
    // alternates, so the high bits vary better.
    g_random = g_random * 1103515245u + 12345u;
    return g_random;
}
