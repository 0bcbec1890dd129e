// Picture type folding and byte-pair splitting (see kl_picture_type.h), over the type
// detection of kl_image_type.h.
#include "klimage/kl_picture_type.h"

#include "klimage/kl_image_type.h"

// Turns picture bytes into a type code, reporting the four Z types as their plain counterparts,
// and separates interleaved byte pairs into two arrays.
int32_t KlPictureTypeFromData(const uint8_t* data, int length, int examine) {
    if (!data || length <= 0) return kKlTypeUnknown;
    int count = examine < length ? examine : length;
    switch (int32_t type = KlImageTypeFromData(data, count, length)) {
    case kKlTypeZBmp: return kKlTypeBmp;
    case kKlTypeZWmf: return kKlTypeWmf;
    case kKlTypeZEmf: return kKlTypeEmf;
    case kKlTypeZDib: return kKlTypeDib;
    default: return type;
    }
}

// The output for odd positions comes first: pairs 1 2 3 4 with n = 2 give first 1 3 and second 2
// 4.
void KlSplitBytePairs(uint8_t* second, uint8_t* first, const uint8_t* pairs, int n) {
    for (int i = 0; i < n; ++i) {
        first[i] = pairs[2 * i];
        second[i] = pairs[2 * i + 1];
    }
}
