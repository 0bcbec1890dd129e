// The bit reader: bytes past the end of the buffer read as zero.
#include "Mp2Dec.h"

namespace mp2 {

void BitInit(BitReader& br, const uint8_t* data, size_t size) {
    br.data = data;
    br.size = size;
    br.pos = 0;
}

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
