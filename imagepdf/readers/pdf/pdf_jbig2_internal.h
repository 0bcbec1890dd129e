// Helpers the JBIG2 decoder's source files share.
#pragma once

#include "pdfreader/pdf_jbig2.h"

#include <cstdint>
#include <cstring>

inline uint32_t PDFJBIG2Be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
inline uint16_t PDFJBIG2Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
// Eight bitmap bytes as one word, the first byte's leftmost pixel in the top bit.
inline uint64_t PDFJBIG2Load64(const uint8_t* p) {
    uint64_t w;
    memcpy(&w, p, 8);
    return __builtin_bswap64(w);
}
inline void PDFJBIG2Store64(uint8_t* p, uint64_t w) {
    w = __builtin_bswap64(w);
    memcpy(p, &w, 8);
}

// A cleared bitmap; null when its size is out of range or memory runs out (then skipped).
PDFJBIG2Bitmap* PDFJBIG2NewBitmap(int32_t width, int32_t height);

// Counts that drive the work of a segment are held to what its data could code: no
// encoder gets more than sixteen symbols or instances out of one bit of data.
inline bool PDFJBIG2CountFits(uint64_t count, uint32_t data_length) {
    return count <= static_cast<uint64_t>(data_length) * 128 + 16;
}

// The integer decoders, in the order of their context tables.
enum PDFJBIG2IntDecoder {
    kIADH, kIADW, kIAEX, kIAAI, kIADT, kIAFS, kIADS, kIAIT, kIARI, kIARDW, kIARDH, kIARDX, kIARDY,
};

// A segment header as read.
struct PDFJBIG2Decoder::Header {
    uint32_t number;
    int type;
    uint32_t ref_count;
    const uint8_t* refs;
    int ref_size;
    uint32_t page;
    uint32_t length;
    uint32_t Ref(uint32_t i) const {
        const uint8_t* p = refs + static_cast<size_t>(i) * ref_size;
        return ref_size == 1 ? p[0] : ref_size == 2 ? (p[0] << 8 | p[1]) : PDFJBIG2Be32(p);
    }
};
