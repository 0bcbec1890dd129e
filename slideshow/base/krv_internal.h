// Helpers shared inside the slide-show base: little-endian bytes for the BMP header and
// packed blocks, and the media-type test of the image decoders.
#pragma once

#include <cstdint>
#include <cstring>

namespace krv {

inline void PutLE(unsigned char* p, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline uint32_t GetLE32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// True when type is a prefix of full, compared over type's own length ("image/j" names
// JPEG; so does the empty string).
inline bool TypeIsPrefixOf(const char* type, const char* full) {
    size_t n = std::strlen(type);
    return n <= std::strlen(full) && std::strncmp(type, full, n) == 0;
}

// The image offset (qx, qy) from its centre that a rotation by the angle (cosine cs and
// sine sn, scaled by 10,000) and a scaling by percent takes to the destination offset
// (X, Y) from the centre: quotients truncate toward zero, and 0 steps down to -1.
inline void AffineSource(int64_t cs, int64_t sn, int64_t X, int64_t Y, int scaleX, int scaleY, int64_t& qx,
                         int64_t& qy) {
    qx = (cs * X - sn * Y + 50) / (100 * static_cast<int64_t>(scaleX));
    qy = (sn * X + cs * Y + 50) / (100 * static_cast<int64_t>(scaleY));
    if (qx <= 0) --qx;
    if (qy <= 0) --qy;
}

// The midpoint circle walk shared by the circle, disc and corner routines: calls plot for
// every step with x < y; returns the last (x, y).
template <typename Plot>
void WalkCircle(int radius, int& x, int& y, Plot plot) {
    x = 0;
    y = radius;
    int d = 3 - 2 * radius;
    while (y > x) {
        plot(x, y);
        if (d < 0) {
            d += 4 * x + 6;
        } else {
            d += 4 * x + 10 - 4 * y;
            --y;
        }
        ++x;
    }
}

// The tiles of a picture side repeated at percent (>= 1) of its size: the tile's size and
// the phase that puts one whole tile in the middle.
inline void TileOf(int percent, int side, int& size, int& phase) {
    size = (percent * side + 50) / 100;
    if (size == 0) {
        size = 1;
        phase = 1;
    } else {
        phase = size - ((side * 100 - size * 100) / 200) % size;
    }
}

}  // namespace krv
