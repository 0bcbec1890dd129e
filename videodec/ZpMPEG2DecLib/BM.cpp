// The bit reader: bytes past the end of the buffer read as zero.
#include "Mp2Dec.h"

namespace mp2 {

void BitInit(BitReader& br, const uint8_t* data, size_t size) {
    br.data = data;
    br.size = size;
    br.pos = 0;
}

uint32_t BitPeek(const BitReader& br, int n) {
    size_t byte = br.pos >> 3;
    uint64_t word = 0;
    if (byte + 5 <= br.size) {
        const uint8_t* p = br.data + byte;
        word = (uint64_t(p[0]) << 32) | (uint64_t(p[1]) << 24) | (uint64_t(p[2]) << 16) | (uint64_t(p[3]) << 8) | p[4];
    } else {
        for (int i = 0; i < 5; ++i) {
            word <<= 8;
            if (byte + i < br.size) word |= br.data[byte + i];
        }
    }
    word <<= 24 + (br.pos & 7);
    return n == 0 ? 0 : uint32_t(word >> (64 - n));
}

void BitSkip(BitReader& br, int n) {
    br.pos += n;
    if (br.pos > br.size * 8 + 64) br.pos = br.size * 8 + 64;
}

uint32_t BitGet(BitReader& br, int n) {
    uint32_t v = BitPeek(br, n);
    BitSkip(br, n);
    return v;
}

bool BitAtEnd(const BitReader& br) { return br.pos >= br.size * 8; }

void BitAlign(BitReader& br) { br.pos = (br.pos + 7) & ~size_t(7); }

int NextStartCode(BitReader& br) {
    BitAlign(br);
    size_t byte = br.pos >> 3;
    while (byte + 4 <= br.size) {
        const uint8_t* p = br.data + byte;
        if (p[0] == 0 && p[1] == 0 && p[2] == 1) {
            br.pos = (byte + 4) * 8;
            return p[3];
        }
        ++byte;
    }
    br.pos = br.size * 8;
    return -1;
}

bool StartCodeNext(const BitReader& br) {
    return BitAtEnd(br) || BitPeek(br, 23) == 0;
}

}  // namespace mp2
