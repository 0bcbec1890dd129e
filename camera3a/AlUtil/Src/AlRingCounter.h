// The counter pair shared by parameter maps and the block FIFO: read and write counters
// run 0..2N-1 and wrap to 0; counter c names block c, or c - N when c >= N. Equal
// counters mean empty, a difference of exactly N (either sign) full.
#pragma once

#include <stdint.h>

namespace alring {

inline int16_t Advance(int16_t counter, uint16_t blocks) {
    int32_t next = counter + 1;
    return static_cast<int16_t>(next >= 2 * static_cast<int32_t>(blocks) ? 0 : next);
}

inline int32_t Block(int16_t counter, uint16_t blocks) {
    return counter < blocks ? counter : counter - blocks;
}

inline bool Empty(int16_t rp, int16_t wp) { return rp == wp; }

inline bool Full(int16_t rp, int16_t wp, uint16_t blocks) {
    int32_t diff = wp - rp;
    return diff == blocks || diff == -static_cast<int32_t>(blocks);
}

}  // namespace alring
