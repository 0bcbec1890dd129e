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

}  // namespace krv
