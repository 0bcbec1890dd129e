// Picture type of encoded data with zlib-wrapped kinds folded into their plain ones, and
// the splitting of interleaved byte pairs. Fed by the image object's source handling.
#pragma once

#include <cstdint>

int32_t KlPictureTypeFromData(const uint8_t* data, int length, int examine);
// Byte 2i goes to first[i], byte 2i + 1 to second[i]; n <= 0 does nothing.
void KlSplitBytePairs(uint8_t* second, uint8_t* first, const uint8_t* pairs, int n);
