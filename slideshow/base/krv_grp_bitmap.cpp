// CKrvGrpBitmap, the content engine's 32-bit bottom-up picture (see krv_grp_bitmap.h):
// fed by image import and by effects, it feeds the frame renderer's BMP output. Integer
// arithmetic is C-style (division truncates towards zero); the float paths of Rotate and
// Resample are single precision on purpose.
#include <krv/krv_2dengine.h>
#include <krv/krv_error.h>
#include <krv/krv_grp_bitmap.h>
#include <krv/krv_import.h>
#include <krv/krv_limits.h>
#include <krv/krv_util.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "krv_internal.h"

namespace {

// What GetPixel answers when there is no 32-bit block to read.
constexpr unsigned int kOpaqueBlack = 0xFF000000u;
// A tile of 64 x 64 pixels takes 16 KB in each of the two pictures.
constexpr int kQuarterTile = 64;

// Shift 24 is alpha, 16 red, 8 green and 0 blue; Argb puts them back in the same places.
int Ch(unsigned int p, int shift) {
    return static_cast<int>((p >> shift) & 0xFF);
}

unsigned int Argb(int a, int r, int g, int b) {
    return (static_cast<unsigned int>(a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) |
           (b & 0xFF);
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

// ---- lifetime and access ----

CKrvGrpBitmap::CKrvGrpBitmap()
    : m_nWidth(0), m_nHeight(0), m_nBitsPerPixel(0), m_nBpl(0), m_nLength(0), m_pBuffer(nullptr) {}

// Delegating to the default constructor gives the members defined values before CopyFrom runs.
CKrvGrpBitmap::CKrvGrpBitmap(const CKrvGrpBitmap& other) : CKrvGrpBitmap() {
    CopyFrom(other);
}

CKrvGrpBitmap& CKrvGrpBitmap::operator=(const CKrvGrpBitmap& other) {
    // Without this test the path below would free the block it is about to copy from.
    if (this == &other) return *this;
    // A player assigns a picture of the same size every frame: the block is reused, not
    // freed and made again (a fresh block of a frame's size comes from the kernel page by
    // page, which costs more than the copy).
    if (m_pBuffer != nullptr && other.m_pBuffer != nullptr && other.m_nLength > 0 && m_nLength == other.m_nLength) {
        // Equal length does not mean equal shape: 100 x 50 and 50 x 100 at 32 bits both take
        // 20,000 bytes. The size fields are therefore copied along with the pixels.
        std::memcpy(m_pBuffer, other.m_pBuffer, other.m_nLength);
        m_nWidth = other.m_nWidth;
        m_nHeight = other.m_nHeight;
        m_nBitsPerPixel = other.m_nBitsPerPixel;
        m_nBpl = other.m_nBpl;
        return *this;
    }
    // CopyFrom overwrites the pointer without freeing it, so the old block has to go first.
    Release();
    CopyFrom(other);
    return *this;
}

CKrvGrpBitmap::~CKrvGrpBitmap() {
    Release();
}

// Safe to repeat, since freeing null does nothing. Width, height, depth and line length stay as
// they were; callers that need them cleared do so themselves. The block goes to std::free, so
// whatever is stored in m_pBuffer must come from the malloc family.
void CKrvGrpBitmap::Release() {
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
    m_nLength = 0;
}

// Expects this bitmap to own no block. If the source is empty or the allocation fails, size and
// depth are still taken over but the block is null and its length 0. No error is reported, so
// users have to test the buffer.
void CKrvGrpBitmap::CopyFrom(const CKrvGrpBitmap& other) {
    m_nWidth = other.m_nWidth;
    m_nHeight = other.m_nHeight;
    m_nBitsPerPixel = other.m_nBitsPerPixel;
    m_nBpl = 0;
    m_nLength = 0;
    m_pBuffer = nullptr;
    if (other.m_pBuffer == nullptr || other.m_nLength <= 0) return;
    m_pBuffer = static_cast<unsigned int*>(std::malloc(other.m_nLength));
    if (m_pBuffer == nullptr) return;
    std::memcpy(m_pBuffer, other.m_pBuffer, other.m_nLength);
    m_nBpl = other.m_nBpl;
    m_nLength = other.m_nLength;
}

// Also true when other is this bitmap. Methods that read pixels from a place other than the one
// they write, such as Rotate180, therefore need the caller to pass a different dst.
bool CKrvGrpBitmap::SameSize(const CKrvGrpBitmap* other) const {
    return other != nullptr && other->m_nWidth == m_nWidth && other->m_nHeight == m_nHeight &&
           other->Holds32() && Holds32();
}

// The old picture is dropped before the arguments are tested, so a failed call leaves an empty
// bitmap. A width or height of 0 succeeds without a block. New pixels are 0, which is transparent
// black.
int CKrvGrpBitmap::Create(int width, int height, int bitsPerPixel) {
    Release();
    m_nWidth = m_nHeight = m_nBitsPerPixel = m_nBpl = 0;
    if (width < 0 || height < 0 || bitsPerPixel < 0) return KRV_ERR_NEGATIVE_LENGTH;
    // Computed in 64 bits: a size whose block would not fit the 32-bit length is refused.
    int64_t bpl = static_cast<int64_t>(width) * bitsPerPixel / 8;
    int64_t length = bpl * height;
    if (bpl > kKrvMaxPictureBytes || length > kKrvMaxPictureBytes) return KRV_ERR_MEMORY;
    if (length > 0) {
        m_pBuffer = static_cast<unsigned int*>(std::calloc(static_cast<size_t>(length), 1));
        if (m_pBuffer == nullptr) return KRV_ERR_MEMORY;
    }
    // The fields are filled after the allocation has succeeded, so they do not describe a block
    // that is not there.
    m_nWidth = width;
    m_nHeight = height;
    m_nBitsPerPixel = bitsPerPixel;
    m_nBpl = static_cast<int>(bpl);
    m_nLength = static_cast<int>(length);
    return 0;
}

int CKrvGrpBitmap::Clear(unsigned int colour) {
    if (m_pBuffer == nullptr) return 0;
    // Zero goes through memset over the full length, which clears the block at any depth; other
    // colours are written as 32-bit words.
    if (colour == 0) {
        std::memset(m_pBuffer, 0, m_nLength);
        return 0;
    }
    // Never more words than the block holds, whatever the depth.
    long count = static_cast<long>(m_nWidth) * m_nHeight;
    // A 24-bit picture of 10 x 10 has 100 pixels but 300 bytes, so 75 words are written.
    if (count > m_nLength / 4) count = m_nLength / 4;
    for (long i = 0; i < count; ++i) m_pBuffer[i] = colour;
    return 0;
}

// Null for any depth but 32, even if a block exists, so a caller cannot take other layouts for
// 32-bit words.
unsigned int* CKrvGrpBitmap::GetBuffer() {
    return m_nBitsPerPixel == 32 ? m_pBuffer : nullptr;
}

// The index is not compared with the picture's size; that is up to the caller.
unsigned int* CKrvGrpBitmap::GetBuffer(int index) {
    return Holds32() ? m_pBuffer + index : nullptr;
}

// Rows count from the bottom: row 0 is the lowest line of the picture, row m_nHeight - 1 the top
// one. The overload with x and row tests both, unlike the one with an index.
unsigned int* CKrvGrpBitmap::GetBuffer(int x, int row) {
    if (!Holds32() || !IsInside(x, row)) return nullptr;
    return m_pBuffer + static_cast<long>(row) * m_nWidth + x;
}

bool CKrvGrpBitmap::IsInside(int x, int row) const {
    return x >= 0 && row >= 0 && x < m_nWidth && row < m_nHeight;
}

unsigned int CKrvGrpBitmap::GetPixel(int index) {
    return Holds32() ? m_pBuffer[index] : kOpaqueBlack;
}

// Performs no range test. Callers either keep x and row inside by their own arithmetic or go
// through GetPixelWithOverflow.
unsigned int CKrvGrpBitmap::GetPixel(int x, int row) {
    return Holds32() ? m_pBuffer[static_cast<long>(row) * m_nWidth + x] : kOpaqueBlack;
}

unsigned int CKrvGrpBitmap::GetPixelWithOverflow(int x, int row, unsigned int fill) {
    return IsInside(x, row) ? GetPixel(x, row) : fill;
}

// A position outside is reported, but a position inside a bitmap without a 32-bit block is ignored
// and still returns 0. Drawing loops rely on the range test to clip and drop the result.
int CKrvGrpBitmap::SetPixel(int x, int row, unsigned int value) {
    if (!IsInside(x, row)) return KRV_ERR_OUTSIDE;
    if (Holds32()) m_pBuffer[static_cast<long>(row) * m_nWidth + x] = value;
    return 0;
}

int CKrvGrpBitmap::SetPixel(int index, unsigned int value) {
    if (Holds32()) m_pBuffer[index] = value;
    return 0;
}

unsigned int CKrvGrpBitmap::GetPixelInterpolated(float x, float y, unsigned int fill) {
    // Far outside (or not a number): the fill, before any float-to-int conversion.
    if (!(x > -2.0f && y > -2.0f && x < m_nWidth + 1.0f && y < m_nHeight + 1.0f)) return fill;
    // The cast truncates towards zero, so negatives are lowered by one to get the pixel on the
    // left: -0.5 becomes -1. An exact -1.0 becomes -2 and gets the fill, which is also what full
    // weight on column -1 would give.
    int ix = static_cast<int>(x);
    if (x < 0) --ix;
    int iy = static_cast<int>(y);
    if (y < 0) --iy;
    if (ix <= -2 || iy <= -2 || ix >= m_nWidth || iy >= m_nHeight) return fill;
    float fx = x - ix, fy = y - iy;
    if (ix >= 0 && ix + 1 < m_nWidth && iy >= 0 && iy + 1 < m_nHeight) {
        // The four weights add up to exactly 256, so a flat area keeps its colour. With fx = 0.5
        // and fy = 0.25, wx is 128 and wy 64, which gives wd = 32, wc = 32, wb = 96 and wa = 96.
        int wy = static_cast<int>(fy * 256), wx = static_cast<int>(fx * 256);
        int wd = (wx * wy) >> 8;
        int wc = wy - wd;
        int wb = wx - wd;
        int wa = 256 - wx - wc;
        unsigned int pa = GetPixel(ix, iy), pb = GetPixel(ix + 1, iy);
        unsigned int pc = GetPixel(ix, iy + 1), pd = GetPixel(ix + 1, iy + 1);
        int c[4];
        for (int k = 0; k < 4; ++k) {
            // Goes through the channels as alpha, red, green, blue, the order in which Argb takes
            // them.
            int s = 24 - 8 * k;
            c[k] = (wa * Ch(pa, s) + wb * Ch(pb, s) + wc * Ch(pc, s) + wd * Ch(pd, s)) >> 8;
        }
        return Argb(c[0], c[1], c[2], c[3]);
    }
    // On the border at least one neighbour lies outside and counts as fill, so the picture's edge
    // fades into the fill colour instead of ending in steps. The weights are floats here: d11
    // equals (1 - fx) * (1 - fy).
    float d22 = fx * fy;
    float d12 = fy - d22;
    float d21 = fx - d22;
    float d11 = 1 - fx - d12;
    unsigned int p11 = GetPixelWithOverflow(ix, iy, fill);
    unsigned int p21 = GetPixelWithOverflow(ix + 1, iy, fill);
    unsigned int p12 = GetPixelWithOverflow(ix, iy + 1, fill);
    unsigned int p22 = GetPixelWithOverflow(ix + 1, iy + 1, fill);
    int c[4];
    for (int k = 0; k < 4; ++k) {
        int s = 24 - 8 * k;
        float v = d11 * Ch(p11, s) + d21 * Ch(p21, s) + d12 * Ch(p12, s) + d22 * Ch(p22, s);
        c[k] = static_cast<int>(v) & 0xFF;
    }
    return Argb(c[0], c[1], c[2], c[3]);
}

int CKrvGrpBitmap::Decode(unsigned char* bytes, int size, char* mediaType) {
    const char* type = mediaType;
    // A media type from the caller is taken as given; the bytes are examined if there is none.
    if (type == nullptr) type = Util_CheckMediaType(bytes, size);
    if (type == nullptr) return KRV_ERR_MEDIA_TYPE;
    bool jpeg = krv::TypeIsPrefixOf(type, "image/jpeg");
    if (!jpeg && !krv::TypeIsPrefixOf(type, "image/png")) return KRV_ERR_MEDIA_TYPE;
    // Up to here a refused type leaves the old picture in place. From here on it is gone, even if
    // decoding fails.
    Release();
    m_nWidth = m_nHeight = m_nBpl = 0;
    unsigned int* pixels = nullptr;
    int length = 0, width = 0, height = 0, bits = 0;
    int rc = jpeg ? Krv_ImportJpgDecode(bytes, size, &pixels, &length, &width, &height, &bits)
                  : Krv_ImportPngDecode(bytes, size, &pixels, &length, &width, &height, &bits);
    // No pixels means an empty bitmap, and the decoder's own code tells why.
    if (pixels == nullptr) return rc;
    // The decoder's block now belongs to this bitmap and is later freed by Release.
    m_pBuffer = pixels;
    m_nLength = length;
    m_nWidth = width;
    m_nHeight = height;
    m_nBitsPerPixel = bits;
    m_nBpl = bits * width / 8;
    return rc;
}

int CKrvGrpBitmap::SaveFile(char* path) {
    int64_t bytes = static_cast<int64_t>(m_nWidth) * m_nHeight * 4;
    // The picture is tested before the path is opened, since opening with "w+b" would already have
    // emptied an existing file.
    if (!Holds32() || bytes > m_nLength) return KRV_ERR_NO_PICTURE;
    if (path == nullptr) return KRV_ERR_FILE_OPEN;
    FILE* file = std::fopen(path, "w+b");
    if (file == nullptr) return KRV_ERR_FILE_OPEN;
    unsigned char header[kKrvBmpHeaderSize];
    Util_CreateBitmapHeader(header, m_nWidth, m_nHeight);
    // A failed write is remembered in ok rather than returned at once, so the file is closed on
    // every path below.
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    // BMP pixels are little-endian words: the block goes out as it is on such hosts.
    if constexpr (std::endian::native == std::endian::little) {
        ok = ok && std::fwrite(m_pBuffer, 1, static_cast<size_t>(bytes), file) == static_cast<size_t>(bytes);
    } else {
        for (int64_t i = 0; ok && i < bytes / 4; ++i) {
            unsigned char le[4];
            krv::PutLE(le, m_pBuffer[i], 4);
            ok = std::fwrite(le, 1, 4, file) == 4;
        }
    }
    // Buffered bytes may be written as late as here, so a full disk can first show up when
    // closing.
    if (std::fclose(file) != 0) ok = false;
    return ok ? 0 : KRV_ERR_FILE_OPEN;
}

// ---- pixel arithmetic ----

unsigned int CKrvGrpBitmap::BlendPixel(unsigned int over, unsigned int base, unsigned char opacity) {
    // Opacity becomes a percentage first and then scales the pixel's own alpha: 128 gives 50, and
    // 50 % of alpha 255 is 127. An opacity of 255 is 100 % and leaves the alpha as it is.
    int alpha = (((opacity * 100) / 255 * Ch(over, 24)) / 100) & 0xFF;
    if (alpha == 0) return base;
    // At full weight the result is over itself, with its alpha byte; at lower weights the alpha
    // byte of base is kept.
    if (alpha == 255) return over;
    unsigned int out = base & 0xFF000000u;
    for (int s = 0; s <= 16; s += 8) {
        int d = Ch(base, s), c = Ch(over, s);
        // For d = 100, c = 200 and alpha = 127 this is (25600 + 12700) >> 8 = 149.
        out |= static_cast<unsigned int>(((d * 256 + alpha * (c - d)) >> 8) & 0xFF) << s;
    }
    return out;
}

// A saturated sum per colour channel: 200 + 100 gives 255. The result is opaque whatever the alpha
// of a and b.
unsigned int CKrvGrpBitmap::MixPixel(unsigned int a, unsigned int b) {
    return Argb(255, Clamp(Ch(a, 16) + Ch(b, 16), 0, 255), Clamp(Ch(a, 8) + Ch(b, 8), 0, 255),
                Clamp(Ch(a, 0) + Ch(b, 0), 0, 255));
}

unsigned int CKrvGrpBitmap::MixPixel2(unsigned int a, unsigned int b) {
    // Two thirds of the sum, so 150 and 150 give 200; from a sum of 383 on the channel is at 255.
    auto mix = [](int x, int y) { return Clamp(((x + y) * 2) / 3, 0, 255); };
    return Argb(255, mix(Ch(a, 16), Ch(b, 16)), mix(Ch(a, 8), Ch(b, 8)), mix(Ch(a, 0), Ch(b, 0)));
}

// Alpha is kept while the colour channels are limited to 0..255, so bright areas saturate and do
// not wrap.
unsigned int CKrvGrpBitmap::SetBrightness(unsigned int pixel, int delta) {
    if (delta == 0) return pixel;
    return Argb(Ch(pixel, 24), Clamp(Ch(pixel, 16) + delta, 0, 255), Clamp(Ch(pixel, 8) + delta, 0, 255),
                Clamp(Ch(pixel, 0) + delta, 0, 255));
}

// The references come in the order blue, green, red. A channel is subtracted from its reference
// and stops at 0: with reference 100, a value of 30 gives 70 and a value of 200 gives 0.
unsigned int CKrvGrpBitmap::SetNegative(unsigned int pixel, int blue, int green, int red) {
    auto neg = [](int ref, int c) { return (ref - c > 0 ? ref - c : 0) & 0xFF; };
    return Argb(Ch(pixel, 24), neg(red, Ch(pixel, 16)), neg(green, Ch(pixel, 8)), neg(blue, Ch(pixel, 0)));
}

// Level 0 keeps the pixel, 50 makes it uniform 128 grey and 100 is the full negative; in between,
// the distance from 128 shrinks and then grows again with the opposite sign. A channel of 200
// gives 164 at level 25, 128 at 50 and 56 at 100. A channel of 0 at level 100 comes to 256 and is
// limited to 255.
unsigned int CKrvGrpBitmap::SetNegative(unsigned int pixel, int level) {
    auto grade = [level](int c) {
        if (level <= 50) return Clamp(128 - ((128 - c) * (50 - level)) / 50, 0, 255);
        return Clamp(128 + ((128 - c) * (level - 50)) / 50, 0, 255);
    };
    return Argb(Ch(pixel, 24), grade(Ch(pixel, 16)), grade(Ch(pixel, 8)), grade(Ch(pixel, 0)));
}

// ---- whole-bitmap operations ----

int CKrvGrpBitmap::SetAttribute(int delta) {
    if (!Holds32()) return KRV_ERR_NO_PICTURE;
    for (long i = 0, n = static_cast<long>(m_nWidth) * m_nHeight; i < n; ++i)
        m_pBuffer[i] = SetBrightness(m_pBuffer[i], delta);
    return 0;
}

int CKrvGrpBitmap::GrayScale(CKrvGrpBitmap* dst, int startIndex, int startRow, int level) {
    if (!SameSize(dst)) return KRV_ERR_OUTSIDE;
    // DrawGrayLine divides by 32 with a shift and does not limit the level itself.
    level = Clamp(level, 0, 32);
    long pixels = static_cast<long>(m_nWidth) * m_nHeight;
    // Here startRow decides how many lines are done, while startIndex decides where they begin. To
    // start at row 10 of a picture 640 wide, startIndex has to be 6400.
    for (int k = 0; k < m_nHeight - startRow; ++k) {
        long at = startIndex + static_cast<long>(k) * m_nWidth;
        // Stops at the first line that would leave the block; the rest of dst stays as it was.
        if (at < 0 || at + m_nWidth > pixels) break;
        DrawGrayLine(m_pBuffer + at, dst->m_pBuffer + at, level, m_nWidth);
    }
    return 0;
}

int CKrvGrpBitmap::DrawGrayLine(unsigned int* src, unsigned int* dst, int level, int count) {
    if (src == nullptr || dst == nullptr) return KRV_ERR_NO_PICTURE;
    for (int i = 0; i < count; ++i) {
        unsigned int p = src[i];
        int r = Ch(p, 16), g = Ch(p, 8), b = Ch(p, 0);
        // Weighted grey, the weights adding up to 100. A pixel of 200, 100, 50 has grey 124; at
        // level 16 its red moves half way, 200 + ((-76 * 16) >> 5) = 162. Level 0 keeps the colour
        // and 32 gives pure grey. Pixels are handled one at a time, so src and dst may be the same
        // line.
        int grey = (30 * r + 59 * g + 11 * b) / 100;
        dst[i] = Argb(Ch(p, 24), r + (((grey - r) * level) >> 5), g + (((grey - g) * level) >> 5),
                      b + (((grey - b) * level) >> 5));
    }
    return 0;
}

int CKrvGrpBitmap::Rotate180(CKrvGrpBitmap* dst) {
    if (!SameSize(dst)) return KRV_ERR_OUTSIDE;
    for (int i = 0; i < m_nHeight; ++i)
        for (int x = 0; x < m_nWidth; ++x)
            dst->m_pBuffer[static_cast<long>(i) * m_nWidth + x] = GetPixel(m_nWidth - 1 - x, m_nHeight - 1 - i);
    return 0;
}

// Turns the picture upside down: the order of lines is reversed, while columns stay where they
// are, so whole lines can be copied.
int CKrvGrpBitmap::RotateTurn(CKrvGrpBitmap* dst) {
    if (!SameSize(dst)) return KRV_ERR_OUTSIDE;
    for (int i = 0; i < m_nHeight; ++i)
        std::memcpy(dst->m_pBuffer + static_cast<long>(i) * m_nWidth,
                    m_pBuffer + static_cast<long>(m_nHeight - 1 - i) * m_nWidth, m_nWidth * 4u);
    return 0;
}

// Swaps left and right within each line; the lines keep their places.
int CKrvGrpBitmap::ReverseVertical(CKrvGrpBitmap* dst) {
    if (!SameSize(dst)) return KRV_ERR_OUTSIDE;
    for (int i = 0; i < m_nHeight; ++i)
        for (int x = 0; x < m_nWidth; ++x)
            dst->m_pBuffer[static_cast<long>(i) * m_nWidth + x] = GetPixel(m_nWidth - 1 - x, i);
    return 0;
}

int CKrvGrpBitmap::ReverseHorizontal(CKrvGrpBitmap*) {
    return 0;
}

// A quarter turn anticlockwise. dst must already have the swapped sides: a source of 640 x 480
// needs 480 x 640. Its pixel (0, 0), bottom left, comes from source row m_nHeight - 1, the
// top-left corner.
int CKrvGrpBitmap::RotateLeft(CKrvGrpBitmap* dst) {
    if (dst == nullptr || dst->m_nWidth != m_nHeight || dst->m_nHeight != m_nWidth || !Holds32())
        return KRV_ERR_OUTSIDE;
    // Walked in tiles so both pictures stay in cache.
    for (int ty = 0; ty < dst->m_nHeight; ty += kQuarterTile)
        for (int tx = 0; tx < dst->m_nWidth; tx += kQuarterTile)
            for (int row = ty; row < ty + kQuarterTile && row < dst->m_nHeight; ++row)
                for (int x = tx; x < tx + kQuarterTile && x < dst->m_nWidth; ++x)
                    dst->SetPixel(x, row, GetPixel(row, m_nHeight - 1 - x));
    return 0;
}

// A quarter turn clockwise: the bottom-left pixel of dst comes from the source's bottom-right
// corner. The tiles work as in RotateLeft.
int CKrvGrpBitmap::RotateRight(CKrvGrpBitmap* dst) {
    if (dst == nullptr || dst->m_nWidth != m_nHeight || dst->m_nHeight != m_nWidth || !Holds32())
        return KRV_ERR_OUTSIDE;
    for (int ty = 0; ty < dst->m_nHeight; ty += kQuarterTile)
        for (int tx = 0; tx < dst->m_nWidth; tx += kQuarterTile)
            for (int row = ty; row < ty + kQuarterTile && row < dst->m_nHeight; ++row)
                for (int x = tx; x < tx + kQuarterTile && x < dst->m_nWidth; ++x)
                    dst->SetPixel(x, row, GetPixel(m_nWidth - 1 - row, x));
    return 0;
}

int CKrvGrpBitmap::Rotate(CKrvGrpBitmap* dst, float angle, unsigned int fill, int mode) {
    // Create below frees the picture of dst, so it must not be the source.
    if (dst == nullptr || dst == this) return KRV_ERR_NO_PICTURE;
    if (!std::isfinite(angle)) return KRV_ERR_DRAW_MODE;
    // Just whole degrees count: 89.7 turns by 89. The sign survives, so -90 matches none of the
    // exact cases and takes the general path.
    int a = static_cast<int>(std::fmod(std::trunc(angle), 360.0f));
    int rc;
    switch (a) {
        case 0:
            rc = dst->Create(m_nWidth, m_nHeight, 32);
            if (rc == 0 && Holds32() && dst->Holds32()) std::memcpy(dst->m_pBuffer, m_pBuffer, dst->m_nLength);
            return rc;
        case 90:
            rc = dst->Create(m_nHeight, m_nWidth, 32);
            return rc == 0 ? RotateRight(dst) : rc;
        case 180:
            rc = dst->Create(m_nWidth, m_nHeight, 32);
            return rc == 0 ? Rotate180(dst) : rc;
        case 270:
            rc = dst->Create(m_nHeight, m_nWidth, 32);
            return rc == 0 ? RotateLeft(dst) : rc;
        default:
            break;
    }
    // The angle in radians, with its sign reversed.
    float theta = static_cast<float>(-a * (M_PI / 2) / 90);
    float c = static_cast<float>(std::cos(static_cast<double>(theta)));
    float s = static_cast<float>(std::sin(static_cast<double>(theta)));
    float w = static_cast<float>(m_nWidth), h = static_cast<float>(m_nHeight);
    // Pixel centres lie on whole coordinates, so the outer edges of the picture are at -0.5 and w
    // - 0.5.
    float cx[4] = {-0.5f, w - 0.5f, -0.5f, w - 0.5f};
    float cy[4] = {-0.5f, -0.5f, h - 0.5f, h - 0.5f};
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        float x = cx[i], y = cy[i];
        // In mode 1 the corners stay unturned, so the new picture keeps the source's size and
        // turned corners are cut off. In other modes the box grows to hold the whole turned
        // picture: 100 x 50 at 45 degrees needs 106 x 106.
        if (mode != 1) {
            x = c * cx[i] - s * cy[i];
            y = s * cx[i] + c * cy[i];
        }
        if (i == 0 || x < minX) minX = x;
        if (i == 0 || x > maxX) maxX = x;
        if (i == 0 || y < minY) minY = y;
        if (i == 0 || y > maxY) maxY = y;
    }
    int newW = static_cast<int>(std::floor(maxX - minX + 0.5f));
    int newH = static_cast<int>(std::floor(maxY - minY + 0.5f));
    float startX = (minX + maxX - (newW - 1)) * 0.5f;
    float startY = (minY + maxY - (newH - 1)) * 0.5f;
    // In mode 1 startX and startY come out as 0 and are moved by half the size, so the turn is
    // about the middle; the loop adds the half back after turning.
    if (mode == 1) {
        startX -= w * 0.5f;
        startY -= h * 0.5f;
    }
    rc = dst->Create(newW, newH, 32);
    if (rc != 0) return rc;
    for (int r = 0; r < newH; ++r) {
        float Y = startY + r;
        for (int k = 0; k < newW; ++k) {
            float X = startX + k;
            // Works backwards: the position in the new picture is turned back to find its source
            // point. Every new pixel gets a value this way, whereas turning source pixels forwards
            // would leave holes.
            float sx = c * X + s * Y;
            float sy = c * Y - s * X;
            if (mode == 1) {
                sx += newW * 0.5f;
                sy += newH * 0.5f;
            }
            dst->SetPixel(k, r, GetPixelInterpolated(sx, sy, fill));
        }
    }
    return 0;
}

// The size of dst sets the scale, so the caller creates it first. A method other than the two
// handled here returns 0 and leaves dst as it was.
int CKrvGrpBitmap::Resample(CKrvGrpBitmap* dst, _KRV_INTERPOLATION_METHOD method) {
    if (dst == nullptr || !Holds32() || !dst->Holds32() || dst->m_nWidth <= 0 || dst->m_nHeight <= 0)
        return KRV_ERR_NO_PICTURE;
    float sx = static_cast<float>(m_nWidth) / dst->m_nWidth;
    float sy = static_cast<float>(m_nHeight) / dst->m_nHeight;
    if (method == KRV_INTERPOLATION_NEAREST) {
        for (int row = 0; row < dst->m_nHeight; ++row)
            for (int x = 0; x < dst->m_nWidth; ++x)
                dst->SetPixel(x, row, GetPixel(static_cast<int>(x * sx), static_cast<int>(row * sy)));
    } else if (method == KRV_INTERPOLATION_BILINEAR) {
        for (int row = 0; row < dst->m_nHeight; ++row) {
            float py = row * sy;
            int row0 = static_cast<int>(py);
            // On the last row the lower neighbour is the row itself, as there is nothing beyond it
            // to read. Columns do the same: 2 columns stretched to 4 read 1.5 for the last one,
            // and both neighbours are column 1.
            int row1 = row0 + 1 < m_nHeight ? row0 + 1 : m_nHeight - 1;
            float fy = py - row0;
            for (int x = 0; x < dst->m_nWidth; ++x) {
                float px = x * sx;
                int x0 = static_cast<int>(px);
                int x1 = x0 + 1 < m_nWidth ? x0 + 1 : m_nWidth - 1;
                float fx = px - x0;
                unsigned int p00 = GetPixel(x0, row0), p01 = GetPixel(x0, row1);
                unsigned int p10 = GetPixel(x1, row0), p11 = GetPixel(x1, row1);
                int c[4];
                for (int k = 0; k < 4; ++k) {
                    int s = 24 - 8 * k;
                    // Mixes down the two columns first, then across between the results.
                    float left = Ch(p00, s) + (Ch(p01, s) - Ch(p00, s)) * fy;
                    float right = Ch(p10, s) + (Ch(p11, s) - Ch(p10, s)) * fy;
                    c[k] = static_cast<int>(left + (right - left) * fx) & 0xFF;
                }
                dst->SetPixel(x, row, Argb(c[0], c[1], c[2], c[3]));
            }
        }
    }
    return 0;
}

int CKrvGrpBitmap::Affine(CKrvGrpBitmap* dst, int angle, int scaleX, int scaleY, int offsetX,
                          int offsetY, int opacity, CKrvGrpBitmap* background) {
    // A zero scale draws nothing and counts as success.
    if (scaleX == 0 || scaleY == 0) return 0;
    if (!SameSize(dst) || (background != nullptr && !SameSize(background))) return KRV_ERR_OUTSIDE;
    if ((angle == 0 || angle == 360) && scaleX == 100 && scaleY == 100 && opacity == 0) {
        std::memcpy(dst->m_pBuffer, m_pBuffer, m_nLength);
        return 0;
    }
    int64_t cs = Krv_2DEngineCos10k(angle), sn = Krv_2DEngineSin10k(angle);
    int hw = m_nWidth / 2, hh = m_nHeight / 2;
    if (hh <= 0) return 0;
    // The loops cover twice the halved sizes, so an odd picture's last column and its lowest line
    // are left out: a width of 101 handles columns 0 to 99. The counter i runs from the top, row
    // from the bottom.
    for (int i = 0; i < 2 * hh; ++i) {
        int row = m_nHeight - 1 - i;
        for (int j = 0; j < 2 * hw; ++j) {
            int64_t X = j - hw - static_cast<int64_t>(offsetX), Y = i - hh - static_cast<int64_t>(offsetY);
            int64_t qx, qy;
            krv::AffineSource(cs, sn, X, Y, scaleX, scaleY, qx, qy);
            unsigned int* p = dst->m_pBuffer + static_cast<long>(row) * m_nWidth + j;
            // Three outcomes: a source point in the centred even area is blended onto what dst
            // already holds; one inside the picture but past that area leaves dst alone; one
            // outside takes the background pixel, or leaves dst alone if there is no background.
            if (qx + hw >= 0 && qx + hw < m_nWidth && qy + hh >= 0 && qy + hh < m_nHeight) {
                if (qx >= -hw && qx < hw && qy >= -hh && qy < hh)
                    *p = BlendPixel(*p, GetPixel(static_cast<int>(qx + hw), static_cast<int>(m_nHeight - 1 - (qy + hh))),
                                    static_cast<unsigned char>(opacity));
            } else if (background != nullptr) {
                *p = background->GetPixel(j, row);
            }
        }
    }
    return 0;
}

int CKrvGrpBitmap::MultiImage(CKrvGrpBitmap* dst, int percentX, int percentY) {
    if (!SameSize(dst)) return KRV_ERR_OUTSIDE;
    if (percentX == 100 && percentY == 100) {
        std::memcpy(dst->m_pBuffer, m_pBuffer, m_nLength);
        return 0;
    }
    // Both percentages are divisors below.
    if (percentX < 1) percentX = 1;
    if (percentY < 1) percentY = 1;
    // Works on even sizes, so in a picture 101 wide column 100 of dst is not written.
    int w2 = m_nWidth & ~1, h2 = m_nHeight & ~1;
    int tileW, phaseX, tileH, phaseY;
    krv::TileOf(percentX, w2, tileW, phaseX);
    krv::TileOf(percentY, h2, tileH, phaseY);
    if (m_nHeight <= 1) return 0;
    for (int i = 0; i < h2; ++i) {
        // The remainder keeps the sign of its left side: a phase of -30 with tiles of 50 gives
        // -30, which is brought up to 20.
        int t = (phaseY + i) % tileH;
        if (t < 0) t += tileH;
        // Tiny pictures can map past their last row or column; those reads stay on the edge.
        int srcRow = Clamp((t * 100 + 50) / percentY, 0, m_nHeight - 1);
        for (int j = 0; j < w2; ++j) {
            int l = (phaseX + j) % tileW;
            if (l < 0) l += tileW;
            // Maps a tile column back to the source, with a rounding term of 50: at 50 percent,
            // tile column 10 reads (1000 + 50) / 50 = 21.
            int srcCol = Clamp((l * 100 + 50) / percentX, 0, m_nWidth - 1);
            dst->m_pBuffer[static_cast<long>(i) * m_nWidth + j] = GetPixel(srcCol, srcRow);
        }
    }
    return 0;
}

// The size of dst is the size of the cut, and x and y are measured from the top-left corner.
int CKrvGrpBitmap::CropBitmap(CKrvGrpBitmap* dst, int x, int y) {
    if (dst == nullptr || !dst->Holds32() || !Holds32()) return KRV_ERR_NO_PICTURE;
    int dw = dst->m_nWidth, dh = dst->m_nHeight;
    // A cut that is not wholly inside the source is refused, not trimmed.
    if (x < 0 || y < 0 || x + dw > m_nWidth || y + dh > m_nHeight) return KRV_ERR_OUTSIDE;
    // Both pictures are stored from the bottom, so line i from the top sits at height - 1 - i.
    // With a source height of 100 and y = 10, the first line read is row 89.
    for (int i = 0; i < dh; ++i)
        std::memcpy(dst->m_pBuffer + static_cast<long>(dh - 1 - i) * dw,
                    m_pBuffer + static_cast<long>(m_nHeight - 1 - y - i) * m_nWidth + x, dw * 4u);
    return 0;
}

int CKrvGrpBitmap::DrawBitmap(CKrvGrpBitmap* dst, int x, int y) {
    return DrawBitmap(dst, x, y, 0);
}

int CKrvGrpBitmap::DrawBitmap(CKrvGrpBitmap* dst, int x, int y, int brightness) {
    if (dst == nullptr || !dst->Holds32() || !Holds32()) return KRV_ERR_NO_PICTURE;
    // Negative values count as 0, so this can lighten a picture but not darken it. At 0 the pixels
    // are copied unchanged, alpha included, without blending.
    int delta = Clamp(brightness, 0, 255);
    for (int r = 0; r < m_nHeight; ++r) {
        // Going down the source lowers dstRow. Once it is below 0 the remaining lines are too,
        // hence the break; above the top edge later lines can still land inside, hence the
        // continue.
        int dstRow = dst->m_nHeight - 1 - y - r;
        if (dstRow < 0) break;
        if (dstRow >= dst->m_nHeight) continue;
        const unsigned int* s = m_pBuffer + static_cast<long>(m_nHeight - 1 - r) * m_nWidth;
        unsigned int* d = dst->m_pBuffer + static_cast<long>(dstRow) * dst->m_nWidth;
        // Columns past either edge are left out rather than running into the next row.
        for (int k = 0; k < m_nWidth; ++k) {
            int dx = x + k;
            if (dx >= 0 && dx < dst->m_nWidth) d[dx] = SetBrightness(s[k], delta);
        }
    }
    return 0;
}

// Rows are stored rows here, counted from the bottom, unlike the y of DrawBitmap.
int CKrvGrpBitmap::BitBlt(CKrvGrpBitmap* dst, int x, int row, int width, int height, int srcX,
                          int srcRow) {
    if (!SameSize(dst)) return KRV_ERR_OUTSIDE;
    // The width is cut to what both the source and the destination have left, and the height
    // likewise: 20 rows from row 90 of 100 become 10.
    if (srcX + width > m_nWidth) width = m_nWidth - srcX;
    if (x + width > m_nWidth) width = m_nWidth - x;
    if (srcRow + height > m_nHeight) height = m_nHeight - srcRow;
    if (width <= 0) return 0;
    int last = row + height <= m_nHeight ? row + height : m_nHeight;
    long pixels = static_cast<long>(m_nWidth) * m_nHeight;
    // Within a row, memmove allows source and destination spans to overlap when dst is this
    // bitmap.
    for (int r = row, k = 0; r < last; ++r, ++k) {
        long to = static_cast<long>(r) * m_nWidth + x;
        long from = static_cast<long>(srcRow + k) * m_nWidth + srcX;
        if (to >= 0 && from >= 0 && to + width <= pixels && from + width <= pixels)
            std::memmove(dst->m_pBuffer + to, m_pBuffer + from, width * 4u);
    }
    return 0;
}

int CKrvGrpBitmap::DrawSticker(CKrvGrpBitmap* dst, int x, int row, int frameWidth, int frameHeight,
                               int frame, int opacity) {
    if (dst == nullptr || !dst->Holds32() || !Holds32()) return KRV_ERR_NO_PICTURE;
    long srcPixels = static_cast<long>(m_nWidth) * m_nHeight;
    long dstPixels = static_cast<long>(dst->m_nWidth) * dst->m_nHeight;
    for (int i = 0; i < frameHeight; ++i) {
        for (int j = 0; j < frameWidth; ++j) {
            // Frames lie side by side, so frame 2 of width 100 starts at column 200.
            long col = static_cast<long>(frame) * frameWidth + j;
            long s = static_cast<long>(i) * m_nWidth + col;
            long dx = static_cast<long>(x) + j;
            long d = (static_cast<long>(row) + i) * dst->m_nWidth + dx;
            // The column is tested apart from the index: in a sheet 300 wide, column 300 would
            // otherwise read the start of the next row.
            if (col < 0 || col >= m_nWidth || s < 0 || s >= srcPixels) continue;
            if (dx < 0 || dx >= dst->m_nWidth || d < 0 || d >= dstPixels) continue;
            dst->m_pBuffer[d] = BlendPixel(m_pBuffer[s], dst->m_pBuffer[d], static_cast<unsigned char>(opacity));
        }
    }
    return 0;
}

namespace {

// BlendPixel with its weight already worked out, on the red and blue bytes at once and then
// the green one: each lane's d x (256 - a) + c x a stays below 65,536, so no lane carries
// into the next, and a weight of 0 gives the base unchanged. The same bytes as BlendPixel.
inline unsigned int BlendWeighted(unsigned int over, unsigned int base, unsigned int a) {
    unsigned int keep = 256 - a;
    unsigned int rb = (((base & 0x00FF00FFu) * keep + (over & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu;
    unsigned int g = (((base & 0x0000FF00u) * keep + (over & 0x0000FF00u) * a) >> 8) & 0x0000FF00u;
    // A weight of 255 must return over whole, with its own alpha byte. The sums alone would fall
    // short: 0 under 255 gives 255 * 255 >> 8 = 254.
    return a == 255 ? over : (base & 0xFF000000u) | rb | g;
}

}  // namespace

int CKrvGrpBitmap::BlendBitmap(CKrvGrpBitmap* dst, int centreX, int centreY, unsigned char opacity) {
    if (dst == nullptr || !dst->Holds32() || !Holds32()) return KRV_ERR_NO_PICTURE;
    int left = centreX - m_nWidth / 2, top = centreY - m_nHeight / 2;
    // One pass over both pictures: the weight of each alpha value once per call, each
    // row cut to the columns that land in the destination.
    unsigned char weight[256];
    // The same arithmetic as in BlendPixel, so both give equal weights: opacity 128 turns alpha
    // 255 into 127.
    for (int a = 0; a < 256; ++a) weight[a] = static_cast<unsigned char>((((opacity * 100) / 255 * a) / 100) & 0xFF);
    // Cuts the row before the loop. With left = -20 it starts at source column 20; with left = 70
    // in a destination 100 wide, a source of 50 stops before column 30. If nothing overlaps, first
    // is not below last and the loops do not run.
    int first = left < 0 ? -left : 0;
    int last = dst->m_nWidth - left < m_nWidth ? dst->m_nWidth - left : m_nWidth;
    for (int r = 0; r < m_nHeight; ++r) {
        int y = top + r;
        if (y < 0 || y >= dst->m_nHeight) continue;
        const unsigned int* s = m_pBuffer + static_cast<long>(m_nHeight - 1 - r) * m_nWidth;
        unsigned int* d = dst->m_pBuffer + static_cast<long>(dst->m_nHeight - 1 - y) * dst->m_nWidth;
        // A row of opaque pixels (a photograph's) has one weight, and its loop vectorises.
        unsigned int opaque = 0xFF000000u;
        // One pixel with a lower alpha clears a bit in the sum and sends the row to the table
        // lookup per pixel.
        for (int k = first; k < last; ++k) opaque &= s[k];
        if (opaque == 0xFF000000u) {
            unsigned int a = weight[255];
            for (int k = first; k < last; ++k) d[left + k] = BlendWeighted(s[k], d[left + k], a);
        } else {
            for (int k = first; k < last; ++k) d[left + k] = BlendWeighted(s[k], d[left + k], weight[s[k] >> 24]);
        }
    }
    return 0;
}

int CKrvGrpBitmap::BlendBitmap(CKrvGrpBitmap* mask, CKrvGrpBitmap* dst, int centreX, int centreY) {
    // The mask may be of any size, but this bitmap and dst must match, because the same x and row
    // are used in both.
    if (mask == nullptr || !mask->Holds32() || !SameSize(dst)) return KRV_ERR_NO_PICTURE;
    int left = centreX - mask->m_nWidth / 2, top = centreY - mask->m_nHeight / 2;
    for (int r = 0; r < mask->m_nHeight; ++r) {
        int y = top + r;
        if (y < 0 || y >= m_nHeight) continue;
        int row = m_nHeight - 1 - y;
        for (int k = 0; k < mask->m_nWidth; ++k) {
            int x = left + k;
            if (x < 0 || x >= m_nWidth) continue;
            // Pure white in the mask, its alpha byte ignored, marks the pixels to copy from this
            // bitmap. Nothing is mixed; other mask colours leave dst alone.
            if ((mask->GetPixel(k, mask->m_nHeight - 1 - r) & 0xFFFFFF) == 0xFFFFFF)
                dst->m_pBuffer[static_cast<long>(row) * m_nWidth + x] = GetPixel(x, row);
        }
    }
    return 0;
}

int CKrvGrpBitmap::DrawLine(CKrvGrpBitmap* dst, int x1, int y1, int x2, int y2) {
    if (dst == nullptr || !dst->Holds32() || !Holds32()) return KRV_ERR_NO_PICTURE;
    // Carries pixels from this bitmap to the same place in dst. The y of the line counts from the
    // top and is turned into a stored row; points outside this bitmap are dropped before GetPixel,
    // which does not test, and SetPixel tests against dst.
    auto copy = [&](int x, int y) {
        int row = m_nHeight - 1 - y;
        if (IsInside(x, row)) dst->SetPixel(x, row, GetPixel(x, row));
    };
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    copy(x1, y1);
    int dx = x2 - x1, dy = y2 - y1, acc = 0;
    if (dy < dx) {
        for (int x = x1 + 1, y = y1; x <= x2; ++x) {
            // Steps along the longer side and collects the shorter one; when more than half a step
            // is owed, y moves on. With dx = 10 and dy = 4 the sum goes 4, 8 (step, left with -2),
            // 2, 6 (step), and after 10 columns y has moved 4 times.
            acc += dy;
            if (acc > dx / 2) {
                ++y;
                acc -= dx;
            }
            copy(x, y);
        }
    } else {
        for (int y = y1 + 1, x = x1; y <= y2; ++y) {
            acc += dx;
            if (acc > dy / 2) {
                ++x;
                acc -= dy;
            }
            copy(x, y);
        }
    }
    return 0;
}

int CKrvGrpBitmap::DrawLine(unsigned int colour, int x1, int row1, int x2, int row2) {
    if (x1 > x2) std::swap(x1, x2);
    // This overload draws into the bitmap itself and takes stored rows, so going down the picture
    // means a lower row number.
    int top = row1 > row2 ? row1 : row2, bottom = row1 > row2 ? row2 : row1;
    SetPixel(x1, top, colour);
    int dx = x2 - x1, dr = top - bottom, acc = 0;
    if (dr < dx) {
        for (int x = x1 + 1, row = top; x <= x2; ++x) {
            // The same error sum as in the copying DrawLine. SetPixel drops points outside, so the
            // line may leave the picture.
            acc += dr;
            if (acc > dx / 2) {
                --row;
                acc -= dx;
            }
            SetPixel(x, row, colour);
        }
    } else {
        // The bottom row itself is never set.
        for (int row = top - 1, x = x1; row > bottom; --row) {
            acc += dx;
            if (acc > dr / 2) {
                ++x;
                acc -= dr;
            }
            SetPixel(x, row, colour);
        }
    }
    return 0;
}

int CKrvGrpBitmap::PlotCirclePOINTs(CKrvGrpBitmap* dst, int centreX, int centreRow, int x, int y,
                                    int colour, int opacity) {
    if (dst == nullptr) return KRV_ERR_NO_PICTURE;
    // One point of an eighth of the circle gives eight by swapping signs and exchanging x with y.
    const int px[8] = {centreX + x, centreX - x, centreX + x, centreX - x,
                       centreX + y, centreX - y, centreX + y, centreX - y};
    const int py[8] = {centreRow + y, centreRow + y, centreRow - y, centreRow - y,
                       centreRow + x, centreRow + x, centreRow - x, centreRow - x};
    for (int i = 0; i < 8; ++i) {
        // GetPixel does not test its position, so the point must lie in this bitmap as well as in
        // dst.
        if (!dst->IsInside(px[i], py[i]) || !IsInside(px[i], py[i])) continue;
        // The colour's top byte counts as its alpha: if it is 0, the pixel of this bitmap is
        // passed on unchanged. The base is read from this bitmap, so with a separate dst a point
        // that occurs twice, as when x equals y, gets the same value again.
        dst->SetPixel(px[i], py[i], BlendPixel(static_cast<unsigned int>(colour), GetPixel(px[i], py[i]),
                                               static_cast<unsigned char>(opacity)));
    }
    return 0;
}

int CKrvGrpBitmap::DrawCircle(CKrvGrpBitmap* dst, int centreX, int centreRow, int radius, int colour,
                              int opacity, int flag) {
    if (dst == nullptr || !dst->Holds32() || !Holds32()) return KRV_ERR_NO_PICTURE;
    // Any flag but 0 draws nothing and still returns 0.
    if (flag != 0) return 0;
    int x, y;
    krv::WalkCircle(radius, x, y, [&](int sx, int sy) {
        PlotCirclePOINTs(dst, centreX, centreRow, sx, sy, colour, opacity);
    });
    return 0;
}

int CKrvGrpBitmap::PlotHoleCirclePOINTs(CKrvGrpBitmap* dst, int centreX, int centreRow, int x, int y) {
    if (dst == nullptr) return KRV_ERR_NO_PICTURE;
    // Fills from the column from up to, but not including, to. At opacity 255 the source pixel's
    // own alpha is the weight, so opaque pixels simply replace those of dst.
    auto span = [&](int row, int from, int to) {
        for (int col = from; col < to; ++col)
            if (dst->IsInside(col, row) && IsInside(col, row))
                dst->SetPixel(col, row, BlendPixel(GetPixel(col, row), dst->GetPixel(col, row), 255));
    };
    span(centreRow + y, centreX - x, centreX + x);
    span(centreRow - y, centreX - x, centreX + x);
    span(centreRow + x, centreX - y, centreX + y);
    span(centreRow - x, centreX - y, centreX + y);
    return 0;
}

int CKrvGrpBitmap::DrawCircle(CKrvGrpBitmap* dst, int centreX, int centreRow, int radius, int mode) {
    if (dst == nullptr || !dst->Holds32() || !Holds32()) return KRV_ERR_NO_PICTURE;
    // Mode 2, the disc filled with this bitmap's pixels, is the one that draws.
    if (mode != 2) return 0;
    int x, y;
    krv::WalkCircle(radius, x, y, [&](int sx, int sy) { PlotHoleCirclePOINTs(dst, centreX, centreRow, sx, sy); });
    // The walk takes x and y by reference, and their values after it decide whether the diagonal
    // point is still to be drawn.
    if (x == y) PlotHoleCirclePOINTs(dst, centreX, centreRow, x, x);
    return 0;
}

int CKrvGrpBitmap::PlotHoleCirclePOINTs(CKrvGrpBitmap* dst, int width, int height, int dstWidth,
                                        int dstHeight, int x, int y, int refX, int refY, int limitX,
                                        int limitY) {
    if (dst == nullptr) return KRV_ERR_NO_PICTURE;
    (void)dstWidth;
    (void)dstHeight;
    int denominator = refY + 1 - limitY;
    // Guards the division that follows.
    if (denominator == 0) return 0;
    // The slope from the reference point to the limit point, in percent: refX 300, limitX 200,
    // refY 99 and limitY 0 give 100 * 100 / 100 = 100.
    int limit = ((refX - limitX) * 100) / denominator;
    auto span = [&](int row, int from) {
        if (row <= 0 || row >= height) return;
        for (int col = from < 0 ? 0 : from; col < width; ++col) {
            // Restricts the span to rows below refY, which also keeps the divisor on the next line
            // at 2 or more.
            if (refY - row <= 0) continue;
            // Keeps the columns whose slope reaches the limit. With refX 300, refY 99 and limit
            // 100, row 50 has column 150 at 300, which is drawn, and column 280 at 40, which is
            // not.
            if (((refX - col) * 100) / (refY - row + 1) < limit) continue;
            if (dst->IsInside(col, row) && IsInside(col, row))
                dst->SetPixel(col, row, BlendPixel(GetPixel(col, row), dst->GetPixel(col, row), 255));
        }
    };
    // Offsets are taken from the right edge and row 0: the span begins x columns before the edge
    // and runs up to it, so the steps together fill a quarter disc in that corner.
    span(y, width - x);
    span(x, width - y);
    return 0;
}

int CKrvGrpBitmap::DrawHoleCircle(CKrvGrpBitmap* dst, int refX, int refY, int limitX, int limitY,
                                  int radius) {
    if (dst == nullptr || !dst->Holds32() || !Holds32()) return KRV_ERR_NO_PICTURE;
    int x, y;
    // Passes the sizes of both pictures, but the plotting method uses those of this bitmap and
    // relies on IsInside for dst.
    auto step = [&](int sx, int sy) {
        PlotHoleCirclePOINTs(dst, m_nWidth, m_nHeight, dst->m_nWidth, dst->m_nHeight, sx, sy, refX, refY,
                             limitX, limitY);
    };
    krv::WalkCircle(radius, x, y, step);
    if (x == y) step(x, x);
    return 0;
}

void CKrvGrpBitmap::CopyColumn(CKrvGrpBitmap* dst, int toX, int fromX, int startRow, int brightness,
                               bool bright) {
    // A source column outside the picture leaves the destination column as it is.
    if (fromX < 0 || fromX >= m_nWidth || toX < 0 || toX >= dst->m_nWidth) return;
    // Goes from startRow up to the top of the lower of the two pictures; rows below startRow are
    // left alone.
    for (int row = startRow < 0 ? 0 : startRow; row < m_nHeight && row < dst->m_nHeight; ++row) {
        unsigned int p = GetPixel(fromX, row);
        dst->SetPixel(toX, row, bright ? SetBrightness(p, brightness) : p);
    }
}

int CKrvGrpBitmap::DrawPaperLeft2(CKrvGrpBitmap* dst, int clipX, int endX, int startX, int startRow,
                                  int curlWidth) {
    if (!SameSize(dst)) return KRV_ERR_OUTSIDE;
    int c = curlWidth, half = c / 2;
    // 0.785398 of the curl width, so 78 for a width of 100. The product is taken in 64 bits
    // because it passes the int range from a width of 2,735 on.
    int k = static_cast<int>(static_cast<int64_t>(c) * 785398 / 1000000);
    for (int x = startX; x < endX; ++x) {
        int s = x - startX;
        if (x < clipX || x < 0) continue;
        if (x >= m_nWidth) break;
        // Beyond the curl the page lies flat, so the column is copied to its own place.
        if (s > c) {
            CopyColumn(dst, x, x, startRow, 0, false);
        } else if (half == 0) {
            continue;  // a curl narrower than two columns folds nothing
        } else if (s < half) {
            // The left half of the curl. The angle falls from 45 degrees at its edge to 0 in the
            // middle; Krv_2DEngineTan10k is scaled by 10,000, so shift falls from k to 0. half is
            // at least 1 here, as the branch above has taken 0.
            int shift = Krv_2DEngineTan10k((45 * half - 45 * s) / half) * k / 10000;
            int a = startX + half - 2 * k + shift;
            // a is the first choice of source column. If it is not right of clipX, the second
            // formula reads from the other side of the middle, with a brightness that drops from
            // 200 at the edge to 0 near the middle.
            if (clipX < a)
                CopyColumn(dst, x, a, startRow, (10 * s - 10 * half) / half + 20, true);
            else if (startX + half - shift > 0)
                CopyColumn(dst, x, startX + half - shift, startRow, ((10 * half - 10 * s) / half) * 20, true);
        } else {
            // The right half mirrors the left: the angle now grows from 0 to 45 degrees, and the
            // flat column is used when b is not right of clipX.
            int shift = Krv_2DEngineTan10k((45 * s - 45 * half) / half) * k / 10000;
            int b = startX + half - 2 * k - shift;
            if (clipX < b)
                CopyColumn(dst, x, b, startRow, ((10 * s - 10 * half) / half) * 20, true);
            else
                CopyColumn(dst, x, x, startRow, 0, false);
        }
    }
    return 0;
}

int CKrvGrpBitmap::DrawPaperRight2(CKrvGrpBitmap* dst, int firstX, int clipX, int curlX, int startRow,
                                   int curlWidth) {
    if (!SameSize(dst)) return KRV_ERR_OUTSIDE;
    int c = curlWidth, half = c / 2;
    int k = static_cast<int>(static_cast<int64_t>(c) * 785398 / 1000000);
    // The middle column of the curl, from which the angles and source columns are measured.
    int f = curlX + half;
    for (int x = 0; x < m_nWidth; ++x) {
        int s = x - curlX;
        if (x < firstX) continue;
        // Left of the curl the page is flat. Right of it the loop goes on without writing, so dst
        // keeps what it had there.
        if (s < 0) {
            CopyColumn(dst, x, x, startRow, 0, false);
        } else if (s > c || half == 0) {
            continue;
        } else if (s < half) {
            // For curlX 200 and a width of 100, f is 250 and k is 78. At x = 200 the tangent of 45
            // degrees makes shift 78, so the source column is 250 + 156 + 78 = 484. At the middle
            // shift is 0.
            int shift = Krv_2DEngineTan10k((45 * (f - x)) / half) * k / 10000;
            int a = f + 2 * k + shift;
            if (a < clipX)
                CopyColumn(dst, x, a, startRow, ((10 * f - 10 * x) / half) * 20, true);
            else
                CopyColumn(dst, x, x, startRow, 0, false);
        } else {
            int shift = Krv_2DEngineTan10k((45 * (x - f)) / half) * k / 10000;
            // Past the middle the source column moves back towards f: at x = 300 in the same
            // example it is 250 + 156 - 78 = 328. If that is not left of clipX, the brightened
            // column f + shift is used, and if that lies outside the picture, dst is left alone.
            int b = f + 2 * k - shift;
            if (b < clipX)
                CopyColumn(dst, x, b, startRow, 0, false);
            else if (f + shift < m_nWidth)
                CopyColumn(dst, x, f + shift, startRow, ((10 * x - 10 * f) / half) * 30, true);
        }
    }
    return 0;
}

// ---- CKrvGrpBitmapBuffer ----

CKrvGrpBitmapBuffer::CKrvGrpBitmapBuffer()
    : m_nWidth(0), m_nHeight(0), m_nBpl(0), m_nBitsPerPixel(0), m_nPixelLength(0), m_pPixel(nullptr),
      m_pRGB888(nullptr), m_nAlphaLength(0), m_pAlpha(nullptr), m_eMode(KRV_GRP_MODE_RGB888) {}

CKrvGrpBitmapBuffer::CKrvGrpBitmapBuffer(const CKrvGrpBitmapBuffer& other) : CKrvGrpBitmapBuffer() {
    CopyFrom(other);
}

CKrvGrpBitmapBuffer& CKrvGrpBitmapBuffer::operator=(const CKrvGrpBitmapBuffer& other) {
    if (this != &other) {
        // The old blocks must go first, because CopyFrom overwrites the three pointers without
        // freeing them; the test above keeps an assignment to itself from losing its data.
        Release();
        CopyFrom(other);
    }
    return *this;
}

CKrvGrpBitmapBuffer::~CKrvGrpBitmapBuffer() {
    Release();
}

void CKrvGrpBitmapBuffer::Release() {
    std::free(m_pPixel);
    std::free(m_pRGB888);
    std::free(m_pAlpha);
    m_pPixel = m_pRGB888 = m_pAlpha = nullptr;
    m_nPixelLength = m_nAlphaLength = 0;
}

void CKrvGrpBitmapBuffer::CopyFrom(const CKrvGrpBitmapBuffer& other) {
    // Gives null both for an empty block and for a failed allocation, so the caller sees a missing
    // block in either case.
    auto dup = [](const unsigned char* block, int length) -> unsigned char* {
        if (block == nullptr || length <= 0) return nullptr;
        auto* copy = static_cast<unsigned char*>(std::malloc(length));
        if (copy) std::memcpy(copy, block, length);
        return copy;
    };
    m_nWidth = other.m_nWidth;
    m_nHeight = other.m_nHeight;
    m_nBpl = other.m_nBpl;
    m_nBitsPerPixel = other.m_nBitsPerPixel;
    m_eMode = other.m_eMode;
    m_pPixel = dup(other.m_pPixel, other.m_nPixelLength);
    m_pRGB888 = dup(other.m_pRGB888, other.m_nPixelLength);
    // Both pixel blocks share one length, which is kept if at least one of them was copied.
    // Whoever uses it must test the pointer as well.
    m_nPixelLength = (m_pPixel || m_pRGB888) ? other.m_nPixelLength : 0;
    m_pAlpha = dup(other.m_pAlpha, other.m_nAlphaLength);
    m_nAlphaLength = m_pAlpha ? other.m_nAlphaLength : 0;
}

int CKrvGrpBitmapBuffer::CreateBuffer(int width, int height, int bitsPerPixel, _KRV_GRP_MODE mode) {
    // Tested before Release, so a wrong mode leaves the existing buffer untouched.
    if (mode != KRV_GRP_MODE_RGB888 && mode != KRV_GRP_MODE_ALPHA) return KRV_ERR_BUFFER_MODE;
    Release();
    m_nWidth = width;
    m_nHeight = height;
    m_nBitsPerPixel = bitsPerPixel;
    m_eMode = mode;
    int64_t bytesPerPixel = mode == KRV_GRP_MODE_RGB888 ? 3 : 1;
    // The mode sets the bytes per pixel; bitsPerPixel is stored but takes no part. A size of 640 x
    // 480 takes 921,600 bytes as RGB and 307,200 as alpha.
    int64_t length = bytesPerPixel * width * height;
    // Both sides are tested for their sign, since two negative ones would give a positive length.
    // On this error the size fields are already set, but there is no block.
    if (width < 0 || height < 0 || length > INT32_MAX) return KRV_ERR_NEGATIVE_LENGTH;
    m_nBpl = static_cast<int>(bytesPerPixel * width);
    // malloc(0) may return null, which the next line would take for a lack of memory, so an empty
    // buffer gets one byte.
    auto* block = static_cast<unsigned char*>(std::malloc(length ? length : 1));
    if (block == nullptr) return KRV_ERR_MEMORY;
    if (mode == KRV_GRP_MODE_RGB888) {
        std::memset(block, 0, length);
        m_pRGB888 = block;
        m_nPixelLength = static_cast<int>(length);
    } else {
        // An alpha plane starts at 255 throughout, while an RGB block starts black.
        std::memset(block, 255, length);
        m_pAlpha = block;
        m_nAlphaLength = static_cast<int>(length);
    }
    return 0;
}
