// The 8x8 transform that the decoder selects against the plain integer one, bit for bit,
// on random blocks: sparse and dense, small and clamped coefficients, 8- and 16-bit
// quantisers, blocks with only low rows or only the first column.
#include "jdinternal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

TEST(Idct, SelectedTransformMatchesThePortableOneBitForBit) {
    std::mt19937 random(8);
    const zpjpeg::IdctFn selected = zpjpeg::SelectIdct(0);
    constexpr int kStride = 13;
    for (int n = 0; n < 200000; ++n) {
        int16_t coef[64] = {};
        uint16_t quant[64];
        const bool wideQuant = random() % 8 == 0;
        for (uint16_t& q : quant) q = static_cast<uint16_t>(wideQuant ? 1 + random() % 65535 : 1 + random() % 255);
        const int last = random() % 16 == 0 ? 0 : 1 + static_cast<int>(random() % 63);
        const int shape = static_cast<int>(random() % 4);   // any, low rows, first column, dense
        for (int k = 0; k <= last; ++k) {
            const int natural = zpjpeg::kZigzagToNatural[k];
            if (shape == 1 && natural >= 32) continue;
            if (shape == 2 && natural % 8 != 0) continue;
            if (shape != 3 && random() % 3 != 0) continue;
            const int kind = static_cast<int>(random() % 10);
            const int range = kind < 6 ? 64 : kind < 9 ? 2048 : 32768;
            coef[k] = static_cast<int16_t>(static_cast<int>(random() % (2 * range)) - range);
        }
        uint8_t want[8 * kStride], got[8 * kStride];
        std::memset(want, 0x5A, sizeof want);
        std::memset(got, 0x5A, sizeof got);
        zpjpeg::Idct8x8Portable(coef, quant, last, want, kStride);
        selected(coef, quant, last, got, kStride);
        ASSERT_EQ(0, std::memcmp(want, got, sizeof want)) << "block " << n << " last " << last << " shape " << shape;
    }
}
