// The engine's arithmetic helpers: rounding, the polynomial functions against the
// values their fixed coefficients give, the power function against the C library, and
// number text. Feeds nothing.
#include "klcommon/kl_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// Halves round away from zero: 7 x 1 / 2 = 3.5 gives 4 and -3.5 gives -4.
TEST(KlMath, RoundingAndScaling) {
    EXPECT_EQ(KlMulDiv(7, 1, 2), 4);
    EXPECT_EQ(KlMulDiv(-7, 1, 2), -4);
    EXPECT_EQ(KlMulDiv(5, 2, 4), 3);
    // A zero divisor gives 0 instead of trapping, and the next case shows that a quotient too big
    // for 32 bits stops at INT32_MAX.
    EXPECT_EQ(KlMulDiv(5, 2, 0), 0);
    EXPECT_EQ(KlMulDiv(INT32_MAX, INT32_MAX, 1), INT32_MAX);
    EXPECT_EQ(KlScaleUp144000(1440, 96, 100), 96);
    // The range includes both ends: 5760 stays as it is, and one step past it wraps to 1, or to -1
    // on the negative side.
    EXPECT_EQ(KlNormalize5760(5761), 1);
    EXPECT_EQ(KlNormalize5760(-5761), -1);
    EXPECT_EQ(KlNormalize5760(5760), 5760);
    EXPECT_EQ(KlRound(-2.5f), -3);
    EXPECT_EQ(KlRound(2.49f), 2);
}

TEST(KlMath, PolynomialFunctions) {
    // The polynomial overshoots 1 by about 5.3e-9. The tolerance is tighter than that, so an exact
    // sine would fail here.
    EXPECT_NEAR(KlSin(1.5707963267948966), 1.00000000531, 1e-10);
    EXPECT_EQ(KlSin(0), 0);
    EXPECT_NEAR(KlSin(0.5), 0.4794255411, 1e-10);
    EXPECT_NEAR(KlCos(0), 1.0, 1e-8);
    EXPECT_DOUBLE_EQ(KlLog(8), 3 * 0.693147180559945);
    // The fixed coefficients carry about seven (log10) and eight (atan) digits.
    for (double x : {0.1, 0.75, 3.0, 1234.5}) {
        EXPECT_NEAR(KlLog(x), std::log(x), 1e-9) << x;
        EXPECT_NEAR(KlLog10(x), std::log10(x), 3e-7) << x;
        EXPECT_NEAR(KlAtan(x), std::atan(x), 5e-8) << x;
        EXPECT_NEAR(KlSqrt(x), std::sqrt(x), 1e-12) << x;
    }
    // Arguments outside the domain give 0, not an infinity or a NaN; KlAsin(1.5) below does the
    // same.
    EXPECT_EQ(KlLog(0), 0);
    EXPECT_EQ(KlLog(-1), 0);
    for (double x : {-1.0, -0.7, -0.3, 0.0, 0.4, 0.9, 1.0}) {
        EXPECT_NEAR(KlAsin(x), std::asin(x), 1e-12) << x;
        EXPECT_NEAR(KlAcos(x), std::acos(x), 1e-12) << x;
    }
    EXPECT_EQ(KlAsin(1.5), 0);
    EXPECT_NEAR(KlAtan2(-1, -1), std::atan2(-1, -1), 1e-8);
    EXPECT_NEAR(KlAtan2(1, 0), std::atan2(1, 0), 1e-15);
    EXPECT_NEAR(KlExp(1), std::exp(1.0), 1e-14);
}

TEST(KlMath, PowerFloorAndBits) {
    EXPECT_EQ(KlPow(2, 10), 1024);
    // A negative base with a fractional exponent gives 0, not the real cube root -2. The whole
    // exponent 3 below keeps the sign.
    EXPECT_EQ(KlPow(-8, 1.0 / 3), 0);
    EXPECT_EQ(KlPow(0, -1), 1.7976931348623153e308);
    EXPECT_EQ(KlPow(-2, 3), -8);
    // The quotient is compared with 1, which makes the tolerance relative; 1e10 to the 20th is
    // 1e200, where an absolute one would mean nothing.
    for (auto [a, b] : {std::pair{2.0, 0.5}, {3.0, 2.5}, {10.0, -3.3}, {0.2, 7.1}, {1.0005, 2.0}, {1e10, 20.0}})
        EXPECT_NEAR(KlPow(a, b) / std::pow(a, b), 1.0, 1e-13) << a << "^" << b;
    EXPECT_EQ(KlFloor(-1.5), -2);
    EXPECT_EQ(KlCeil(1.2), 2);
    EXPECT_EQ(KlCeil(-1.2), -1);
    // The value lies far outside 32 bits, so rounding by way of an int32_t would break it.
    EXPECT_EQ(KlFloor(-3e12), -3e12);
    int e;
    EXPECT_EQ(KlFrexp(8, &e), 0.5);
    EXPECT_EQ(e, 4);
    // Both calls write e, so only the fractions are compared.
    EXPECT_EQ(KlFrexp(4.9e-324, &e), std::frexp(4.9e-324, &e));
    // The pairs reach subnormal results, a subnormal input and, with 3.0 and 2000, overflow to
    // infinity.
    for (auto [x, n] : {std::pair{1.5, 3}, {1.0, -1074}, {3.0, 2000}, {1e-310, 10}, {1.0, -1030}})
        EXPECT_EQ(KlLdexp(x, n), std::ldexp(x, n)) << x << " " << n;
    EXPECT_TRUE(KlIsNaN(NAN));
}

TEST(KlMath, CharactersAndNumberText) {
    // Leading letters are skipped and reading stops at the first character after the digits.
    EXPECT_EQ(KlAtoi("ab-12cd"), -12);
    EXPECT_EQ(KlAtoi("--5"), -5);
    EXPECT_EQ(KlAtoi("abc"), 0);
    EXPECT_EQ(KlAtoi(nullptr), 0);
    EXPECT_EQ(KlAtoiHex("x1fG"), 31);
    const uint16_t wide[] = {'-', '4', '2', 0};
    EXPECT_EQ(KlWtoi(wide), -42);
    char out[40];
    EXPECT_STREQ(KlItoa(-255, out, 10), "-255");
    EXPECT_STREQ(KlItoa(-1, out, 16), "ffffffff");
    EXPECT_STREQ(KlUltoa(35, out, 36, false), "z");
    EXPECT_STREQ(KlItoa(INT32_MIN, out, 10), "-2147483648");
    EXPECT_EQ(KlToLower(272), 273);
    EXPECT_EQ(KlToUpper('q'), 'Q');
    EXPECT_TRUE(KlIsSpaceNbsp(160));
    EXPECT_FALSE(KlIsSpace(160));
}
