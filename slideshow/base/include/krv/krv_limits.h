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
