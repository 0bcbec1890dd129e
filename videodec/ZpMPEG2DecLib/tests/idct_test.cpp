// The inverse DCT's vector passes against the plain ones, on blocks a damaged stream can
// give as well as ordinary ones: any difference would drift through every later picture.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "Mp2Dec.h"

namespace {

testing::AssertionResult Same(const int16_t (&in)[64], const char* what) {
    int16_t vec[64], plain[64];
    std::memcpy(vec, in, sizeof vec);
    std::memcpy(plain, in, sizeof plain);
    mp2::InverseDct(vec);
    mp2::InverseDctScalar(plain);
    for (int i = 0; i < 64; ++i)
        if (vec[i] != plain[i])
            return testing::AssertionFailure() << what << ", sample " << i << ": " << vec[i] << " against " << plain[i];
    return testing::AssertionSuccess();
}

TEST(InverseDct, VectorPassesEqualThePlainOnes) {
    std::mt19937 rng(107);
    struct Range {
        const char* what;
        int lo, hi, keep;  // values in [lo, hi]; each coefficient kept with chance keep/8
    };
    const Range kRanges[] = {
        {"coded range, sparse", -2048, 2047, 1},
        {"coded range, dense", -2048, 2047, 8},
        {"small residuals", -40, 40, 3},
        {"any 16-bit value", -32768, 32767, 8},
    };
    for (const Range& r : kRanges) {
        std::uniform_int_distribution<int> value(r.lo, r.hi), keep(0, 7);
        for (int n = 0; n < 20000; ++n) {
            int16_t b[64];
            for (int16_t& v : b) v = keep(rng) < r.keep ? int16_t(value(rng)) : 0;
            ASSERT_TRUE(Same(b, r.what));
        }
    }
    // One coefficient at its extremes in every position, and every odd coefficient at full
    // size with the signs that make the rotation's sums largest.
    for (int pos = 0; pos < 64; ++pos) {
        for (int v : {-32768, -2048, -1, 1, 2047, 32767}) {
            int16_t b[64] = {};
            b[pos] = int16_t(v);
            ASSERT_TRUE(Same(b, "one coefficient"));
        }
    }
    for (int signs = 0; signs < 256; ++signs) {
        int16_t b[64] = {};
        for (int i = 0; i < 64; ++i) {
            const bool odd = (i & 1) || ((i >> 3) & 1);
            if (odd) b[i] = ((signs >> (i % 8)) & 1) ? int16_t(-32768) : int16_t(32767);
        }
        ASSERT_TRUE(Same(b, "odd coefficients at full size"));
    }
}

}  // namespace
