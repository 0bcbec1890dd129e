// Little-endian byte helpers shared by the codec's writers (BMP header, packed blocks)
// and the packed-block reader.
#pragma once

#include <cstdint>

namespace krv {

inline void PutLE(unsigned char* p, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline uint32_t GetLE32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace krv
