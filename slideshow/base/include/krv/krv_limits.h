// Size limits of the content codec's pictures, in one place. A picture is handed to Java
// as a BMP image in one byte array and its pixel count is kept in 32-bit fields, so the
// 54-byte header plus four bytes a pixel must fit in a signed 32-bit length.
#pragma once

#include <cstdint>

constexpr int64_t kKrvBmpHeaderSize = 54;
constexpr int64_t kKrvMaxPictureBytes = INT32_MAX - kKrvBmpHeaderSize;

// True when a width x height picture of bytesPerPixel bytes a pixel is one the codec can
// hold (both sides non-negative, the block within kKrvMaxPictureBytes).
inline bool KrvPictureFits(int64_t width, int64_t height, int64_t bytesPerPixel = 4) {
    if (width < 0 || height < 0 || bytesPerPixel <= 0) return false;
    if (width == 0 || height == 0) return true;
    return width <= kKrvMaxPictureBytes / height / bytesPerPixel;
}

// Imported pictures (JPEG and PNG bytes of content files, bundles and stickers) are
// decoded whole at their declared size, which a few kilobytes of header and compressed
// data can set to gigabytes: an import refuses more than 8192 x 8192 pixels (a 256 MiB
// block) before it allocates anything.
constexpr int64_t kKrvMaxImportPixels = int64_t{8192} * 8192;

inline bool KrvImportFits(int64_t width, int64_t height) {
    return width >= 0 && height >= 0 && width <= INT32_MAX && height <= INT32_MAX &&
           width * height <= kKrvMaxImportPixels;
}

// part percent of a size (p x w / 100, truncating): in 64 bits, since a picture as wide as
// the codec can hold times 100 passes 32 bits. Sizes and percentages here are never
// negative or above 100 percent of a size that fits, so the result fits an int.
inline int KrvPercentOf(int64_t part, int64_t size) { return static_cast<int>(part * size / 100); }
