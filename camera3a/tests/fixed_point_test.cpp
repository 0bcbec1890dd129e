// Fixed-point arithmetic against double precision: the exact cases the library
// promises, and sweeps of each function within what its Q16 algorithm resolves.
#include <camera3a/AlFix.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace {

// One in Q16. Dividing by it in double is exact, as a double's 53-bit mantissa holds every 32-bit
// value, so a comparison made through D adds no error of its own.
constexpr double kQ = 65536.0;
constexpr double kLsb = 1.0 / kQ;

// Rounds to the nearest Q16 step, halves away from zero: Q(1.6) is 104857.6 rounded to 104858. The
// value must stay within about ±32768, or the cast to 32 bits loses its upper part.
int32_t Q(double v) { return static_cast<int32_t>(std::llround(v * kQ)); }
double D(int32_t v) { return v / kQ; }

TEST(AlFixExact, PromisedValues) {
    struct Case { const char* what; int32_t got, want; };
    // Each expected value can be worked by hand. For "mul -1 x 1" the product -1 plus the rounding
    // half 0x8000 is 0x7FFF, and shifting by 16 leaves 0. For "mul wraps" the 64-bit product
    // shifted by 16 is 0x3FFFFFFF0000, whose low 32 bits are 0xFFFF0000. "pow2 -16" is 1 because
    // 2^-16 is exactly one Q16 step, and one step further down the result is 0.
    const Case cases[] = {
        {"mul one", AlFixMul(0x10000, 123456789), 123456789},
        {"mul -1 x 1 rounds up", AlFixMul(-1, 1), 0},
        {"mul wraps", AlFixMul(0x7FFFFFFF, 0x7FFFFFFF), static_cast<int32_t>(0xFFFF0000u)},
        {"div by 0, positive", AlFixDiv(5, 0), 0x7FFFFFFF},
        {"div by 0, negative", AlFixDiv(-5, 0), static_cast<int32_t>(0x80000000u)},
        {"div truncates toward 0", AlFixDiv(-1, 3 << 16), 0},
        {"div", AlFixDiv(3 << 16, 2 << 16), 0x18000},
        {"log2 0", AlFixLog2(0), static_cast<int32_t>(0x80000000u)},
        {"log2 1", AlFixLog2(0x10000), 0},
        {"log2 2", AlFixLog2(0x20000), 0x10000},
        {"log2 0.5", AlFixLog2(0x8000), -0x10000},
        {"log2 -2", AlFixLog2(-0x20000), 0x10000},
        {"pow2 0", AlFixPow2(0), 0x10000},
        {"pow2 16", AlFixPow2(0x100000), 0x7FFFFFFF},
        {"pow2 below -16", AlFixPow2(-0x100001), 0},
        {"pow2 -16", AlFixPow2(-0x100000), 1},
        {"pow2 -0.5 is sqrt 2 halved", AlFixPow2(-0x8000), (AlFixMul(0x10000, 0x16A09E6) + 128) >> 9},
        {"sqrt 4", AlFixSqrt(0x40000), 0x20000},
        {"sqrt -4", AlFixSqrt(-0x40000), 0x20000},
        {"sqrt 0", AlFixSqrt(0), 0},
        {"cos 0", AlFixCos(0), 0x10000},
        {"atan2 0 0", AlFixAtan2(0, 0), 0},
        {"tan 0", AlFixTanEx(0), 0},
        {"tan pi", AlFixTanEx(ALFIX_PI), 0},
        {"mac2", AlFixMac2(0x20000, 0x30000, 0x10000, -0x10000), 0x50000},
        {"mac4", AlFixMac4(1 << 16, 1 << 16, 2 << 16, 1 << 16, 3 << 16, 1 << 16, 4 << 16, 1 << 16), 10 << 16},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the text in
    // what tells them apart.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // Compared bit for bit and not within a bound: the cosine has to be the sine a quarter turn
    // on, with the same rounding.
    EXPECT_EQ(AlFixCos(12345), AlFixSin(12345 + ALFIX_PI_2));
}

// Computes the reference in plain 64-bit integers, so the library must match to the last bit,
// including where a product no longer fits 32 bits.
TEST(AlFixExact, MultiplyAndDivideAreExactInSixtyFourBits) {
    for (int64_t i = -200000; i < 200000; i += 37) {
        // The factors keep a inside 32 bits at both ends, 200000 x 7919 being 1583800000, while a
        // x b grows to about 4e15. Shifted by 16 that still exceeds 32 bits, so the sweep covers
        // wrapped products as well as small ones of both signs.
        int32_t a = static_cast<int32_t>(i * 7919), b = static_cast<int32_t>(i * 13 - 5);
        // 0x8000 is half a Q16 step; added before the shift it rounds to nearest, with halves
        // going up.
        int64_t p = static_cast<int64_t>(a) * b + 0x8000;
        // Going through uint32_t keeps the low 32 bits of the shifted product, which is the wrap
        // the library promises, not saturation.
        ASSERT_EQ(AlFixMul(a, b), static_cast<int32_t>(static_cast<uint32_t>(p >> 16))) << a << " " << b;
        if (b != 0) {
            // Multiplied by 65536 instead of shifted left, because a may be negative. C++ division
            // then truncates toward zero, as AlFixDiv must. The quotients stay near 7919 / 13 =
            // 609, so this loop does not reach overflow in the division.
            int64_t q = (static_cast<int64_t>(a) * 65536) / b;
            ASSERT_EQ(AlFixDiv(a, b), static_cast<int32_t>(static_cast<uint32_t>(q))) << a << " " << b;
        }
    }
}

// A sweep: every step from lo to hi, the fixed result against the double reference
// within abs + rel x |reference|.
struct Sweep {
    const char* name;
    // Takes and returns raw Q16 integers, while reference works on the real values they stand for.
    std::function<int32_t(int32_t)> fixed;
    std::function<double(double)> reference;
    double lo, hi;
    // The largest absolute error allowed at a point. It receives x as well as the reference since
    // the tangent's resolution depends on how close x lies to a multiple of pi.
    std::function<double(double x, double ref)> bound;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Sweep;
// without it a failing parameter would be printed as raw bytes.
void PrintTo(const Sweep& s, std::ostream* os) { *os << s.name; }

class AlFixSweep : public ::testing::TestWithParam<Sweep> {};

TEST_P(AlFixSweep, AgreesWithDoublePrecision) {
    const Sweep& s = GetParam();
    constexpr int kSteps = 100000;
    for (int i = 0; i <= kSteps; ++i) {
        // The step is rounded to Q16 first and x is read back from the rounded value, so the
        // reference sees exactly the input the fixed function got and input rounding is not
        // counted as error. Both ends are included, which gives 100001 points.
        int32_t a = Q(s.lo + (s.hi - s.lo) * i / kSteps);
        double x = D(a);
        double ref = s.reference(x);
        double got = D(s.fixed(a));
        // ASSERT ends the sweep at the first point out of bounds; otherwise one bad region could
        // print thousands of failures.
        ASSERT_LE(std::fabs(got - ref), s.bound(x, ref)) << s.name << "(" << x << ") = " << got << ", want " << ref;
    }
}

// Bounds follow each algorithm's resolution: the log's linear correction between
// table entries, the square root's 12-bit Newton factor, the polynomial sine, the
// tangent's x tan(x) that carries only Q16 resolution near 0.
INSTANTIATE_TEST_SUITE_P(Functions, AlFixSweep, ::testing::Values(
    Sweep{"log2", AlFixLog2, [](double x) { return std::log2(x); }, 0.0005, 32000,
          [](double, double) { return 4e-5; }},
    Sweep{"log10", AlFixLog10, [](double x) { return std::log10(x); }, 0.0005, 32000,
          [](double, double) { return 1e-4; }},
    Sweep{"pow2", AlFixPow2, [](double x) { return std::exp2(x); }, -15.9, 14.9,
          [](double, double r) { return 2 * kLsb + 5e-5 * r; }},
    Sweep{"sqrt", AlFixSqrt, [](double x) { return std::sqrt(std::fabs(x)); }, -32000, 32000,
          [](double, double r) { return 2 * kLsb + 4e-4 * r; }},
    Sweep{"sin", AlFixSin, [](double x) { return std::sin(x); }, -100, 100,
          [](double, double) { return 8e-5; }},
    Sweep{"cos", AlFixCos, [](double x) { return std::cos(x); }, -100, 100,
          [](double, double) { return 8e-5; }},
    Sweep{"tan", AlFixTanEx, [](double x) { return std::tan(x); }, -1.4, 1.4,
          [](double x, double r) { return kLsb / std::max(std::fabs(std::fmod(x, M_PI)), kLsb) + 4 * kLsb + 1e-3 * std::fabs(r); }},
    Sweep{"atan", AlFixAtan, [](double x) { return std::atan(x); }, -2000, 2000,
          [](double, double) { return 6e-5; }},
    Sweep{"atan near 1", AlFixAtan, [](double x) { return std::atan(x); }, -3, 3,
          [](double, double) { return 6e-5; }}));

TEST(AlFixSweep2, Atan2MatchesTheFirstQuadrantAngleWithTheSignOfTheProduct) {
    for (double y = -5; y <= 5; y += 0.173) {
        for (double x = -5; x <= 5; x += 0.191) {
            // The quotient drops the quadrant: x = -1, y = 1 gives -pi/4, where std::atan2 would
            // give 3 pi/4. The steps of 0.191 and 0.173 do not land on 0, so the division is
            // defined throughout.
            double want = std::atan(y / x);  // in (-pi/2, pi/2), sign of x*y
            // AlFixAtan2 takes x first, the reverse of std::atan2.
            double got = D(AlFixAtan2(Q(x), Q(y)));
            ASSERT_NEAR(got, want, 1e-4) << "x=" << x << " y=" << y;
        }
    }
    // x = 0 has no quotient and is checked alone: a positive y must give a quarter turn.
    EXPECT_NEAR(D(AlFixAtan2(0, Q(2))), M_PI / 2, 1e-4);
}

TEST(AlFixMatrix, ProductsAndInverseOfAColourMatrix) {
    // Each row sums to 1, as in a colour correction that leaves grey unchanged, and the diagonal
    // dominates, so the inverse exists and its entries stay small.
    const double m[9] = {1.6, -0.4, -0.2, -0.3, 1.5, -0.2, 0.1, -0.6, 1.5};
    int32_t mq[9], inv[9], prod[9];
    for (int i = 0; i < 9; ++i) mq[i] = Q(m[i]);
    ASSERT_EQ(AlFixMInv3x3(inv, mq), 1);
    // The matrix times its inverse must give the identity. The tolerance of 5e-4, about 33 Q16
    // steps, leaves room for the rounding of the inverse's entries, which the product then scales
    // and sums.
    AlFixMul3x3(prod, mq, inv);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(D(prod[r * 3 + c]), r == c ? 1.0 : 0.0, 5e-4) << r << c;
    const int32_t v[3] = {Q(1), Q(2), Q(-1)};
    int32_t out[3];
    AlFixMul3x1(out, mq, v);
    // Row 0 times (1, 2, -1) is 1.0, and row 2 gives -2.6; a transposed read of the matrix would
    // give other values.
    EXPECT_NEAR(D(out[0]), 1.6 - 0.8 + 0.2, 1e-4);
    EXPECT_NEAR(D(out[2]), 0.1 - 1.2 - 1.5, 1e-4);

    // The second row is twice the first. The entries are whole numbers, so their Q16 products are
    // exact and the determinant is exactly 0, not merely small.
    int32_t singular[9] = {Q(1), Q(2), Q(3), Q(2), Q(4), Q(6), Q(1), Q(0), Q(1)};
    EXPECT_EQ(AlFixMInv3x3(inv, singular), 0);

    // Entries near the 32-bit limits (a table read with the wrong key) wrap like every
    // other sum of the library instead of overflowing (UBSan would stop here).
    const int32_t huge[9] = {0x5e26c45b, -0x2fa8cd94, 0x756ab44e, -0x1f49344f, 0x052380c4,
                             0x0f2bbba3, 0x01cc8265, -0x32ebf8a3, 0x7a50ecd7};
    // Neither the return value nor inv is checked; the call only has to run through without
    // undefined arithmetic.
    AlFixMInv3x3(inv, huge);
}

TEST(AlFixGauss, SingularSystemIsRefused) {
    // The second equation is twice the first, on both sides. The system therefore has solutions,
    // but no unique one: elimination leaves a zero pivot, 4 - 2 x 2 = 0, and the solver must
    // return 0.
    int32_t a[4] = {Q(1), Q(2), Q(2), Q(4)};
    int32_t b[2] = {Q(1), Q(2)};
    uint16_t p[2];
    EXPECT_EQ(AlFixSoe1Gauss(2, a, b, p), 0);
}

TEST(AlFixSpline, ClampsOutsideTheKnotsAndRefusesBadArguments) {
    const int32_t x[4] = {Q(0), Q(1), Q(2), Q(4)};
    const int32_t y[4] = {Q(3), Q(1), Q(2), Q(0.5)};
    int32_t m[4], work[4];
    uint16_t piv[2];
    AlFixSpl spl;
    // Success is reported by returning the address of the record itself, and a refusal by null, so
    // the result can be used directly as a handle.
    ASSERT_EQ(AlFixSplPre(&spl, 4, x, y, m, work, piv), &spl);
    // Four knots make three segments, 0 to 2; this is the index of the last one.
    EXPECT_EQ(spl.ulLast, 2u);
    // Outside the knots the end values hold, 3 on the left and 0.5 on the right, with no
    // extrapolation. On a knot the result is the knot's own y, exactly.
    EXPECT_EQ(AlFixSpline(&spl, Q(-3)), y[0]);
    EXPECT_EQ(AlFixSpline(&spl, Q(9)), y[3]);
    EXPECT_EQ(AlFixSpline(&spl, x[1]), y[1]);
    EXPECT_EQ(AlFixSplPre(nullptr, 4, x, y, m, work, piv), nullptr);
    EXPECT_EQ(AlFixSplPre(&spl, 4, x, nullptr, m, work, piv), nullptr);
    // Equal knots make every segment zero wide, so the equations for the curve cannot be solved.
    const int32_t dup[4] = {Q(0), Q(0), Q(0), Q(0)};
    EXPECT_EQ(AlFixSplPre(&spl, 4, dup, y, m, work, piv), nullptr) << "singular";
}

TEST(AlFixFft, RefusesCountsThatAreNotPowersOfTwoFromEight) {
    alignas(8) uint8_t buffer[ALFIX_FFT_BUFFER_BYTES(16)];
    // 0 and 12 are not powers of two, and 4 is one but lies below the smallest size of 8.
    for (uint16_t n : {0, 4, 12}) {
        AlFixFft fft;
        // A value that is neither valid nor zero, so the 0 checked below must have been written by
        // AlFixFftInit and not left over.
        fft.usNum = 99;
        AlFixFftInit(&fft, n, buffer);
        EXPECT_EQ(fft.usNum, 0) << n;
        EXPECT_EQ(fft.plRe, nullptr);
        EXPECT_EQ(fft.pusRev, nullptr);
        AlFixFftExec(&fft);  // a refused record does nothing
    }
}

TEST(AlFixFft, SineTableHoldsOnePeriod) {
    alignas(8) uint8_t buffer[ALFIX_FFT_BUFFER_BYTES(32)];
    AlFixFft fft;
    AlFixFftInit(&fft, 32, buffer);
    ASSERT_EQ(fft.usNum, 32);
    // 32 entries span one period, so index 8 is a quarter turn, exactly 1.0, and index 4 is 45
    // degrees: 0.70711 x 65536 rounds to 46341.
    EXPECT_EQ(fft.plSin[8], 0x10000);
    EXPECT_EQ(fft.plSin[4], 46341);
    for (int i = 0; i < 32; ++i) EXPECT_NEAR(D(fft.plSin[i]), std::sin(2 * M_PI * i / 32), 1e-4) << i;
    // For 32 points an index has five bits, and the table reverses them: 00001 becomes 10000 = 16,
    // and 00110 becomes 01100 = 12.
    EXPECT_EQ(fft.pusRev[1], 16);
    EXPECT_EQ(fft.pusRev[6], 12);
}

TEST(AlFixDft, SingleBinMatchesTheSumAtItsFrequency) {
    constexpr int kN = 64;
    int32_t sines[kN], cosines[kN], x[kN];
    AlFixDft dft;
    AlFixDftInit(&dft, sines, cosines, kN);
    // At 8 samples a period the 64 samples hold 8 whole periods, so the offset of 0.05 added to
    // the signal sums to zero in this bin.
    AlFixDftStup(&dft, Q(100), Q(800));  // 8 samples a period
    double re = 0, im = 0;
    for (int i = 0; i < kN; ++i) {
        double s = 0.25 * std::cos(2 * M_PI * 100 * i / 800 + 0.3) + 0.05;
        x[i] = Q(s);
        // The reference sums the quantised samples, the same ones the fixed code reads. The
        // imaginary part is summed with plus sine, so a phase lead of 0.3 gives about 7.64 and
        // -2.36.
        re += D(x[i]) * std::cos(2 * M_PI * 100 * i / 800);
        im += D(x[i]) * std::sin(2 * M_PI * 100 * i / 800);
    }
    // Exec returns the magnitude, here close to 0.25 x 64 / 2 = 8, and leaves the two parts in the
    // record.
    int32_t mag = AlFixDftExec(&dft, x);
    EXPECT_NEAR(D(dft.lRe), re, 2e-3);
    EXPECT_NEAR(D(dft.lIm), im, 2e-3);
    EXPECT_NEAR(D(mag), std::hypot(re, im), 3e-3);
}

}  // namespace
