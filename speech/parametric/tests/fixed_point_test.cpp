// The integer elementary functions against their telling values and against double
// precision over sweeps of their domains.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "fixed_point.h"
#include "fixed_point_rules.h"

namespace {

TEST(FixedPointTest, TablesHoldTheirTellingEntries) {
    EXPECT_EQ(FP_EXP_TAB[2048], 65536);
    EXPECT_EQ(FP_EXP_TAB[0], 24109);
    EXPECT_EQ(FP_EXP_TAB[4095], 178058);  // j = 2,047: x just below 1.0
    EXPECT_EQ(FP_EXP_TAB[2047], 65504);   // j = -1
    EXPECT_EQ(FP_EXP_TAB[4096], 8869);
    EXPECT_EQ(LogTabel[0], -34069);
    EXPECT_EQ(LogTabel[4095], 0);
    EXPECT_EQ(LogTabel[8191], 2839);
    const uint16_t ln[] = {0, 5678, 8999, 11356, 13184};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(FP_LN_TAB[k], ln[k]) << k;
    EXPECT_EQ(FP_LN_TAB[255], 45426);
}

// The tables are written at build time; every entry must be what its rule gives here.
TEST(FixedPointTest, BuiltTablesHoldTheirRulesEveryEntry) {
    using namespace nven_fixed_point;
    int wrong = 0;
    for (int k = 0; k < FP_EXP_SEGMENTS; ++k)
        for (int j = -2048; j < 2048; ++j) wrong += FP_EXP_TAB[k * FP_EXP_SEGMENT_SIZE + j + 2048] != ExpEntry(k, j);
    for (int i = 0; i < LOG_TABLE_SIZE; ++i) wrong += LogTabel[i] != LogEntry(i);
    for (int k = 0; k < FP_LN_TABLE_SIZE; ++k) wrong += FP_LN_TAB[k] != LnEntry(k);
    EXPECT_EQ(wrong, 0);
}

TEST(FixedPointTest, EdgeValues) {
    struct Case { const char* what; int32_t got, want; };
    const Case cases[] = {
        {"exp(0)", TTS_FixedExp(0), 65536},
        {"exp(-1)", TTS_FixedExp(-65536), 24109},
        {"exp(65535)", TTS_FixedExp(65535), 178058},
        {"exp(1)", TTS_FixedExp(65536), 178145},
        {"exp(-0.5)", TTS_FixedExp(-32768), 39749},
        {"exp(16) saturates", TTS_FixedExp(16 << 16), INT32_MAX},
        {"exp(-16) vanishes", TTS_FixedExp(-(16 << 16)), 0},
        {"exp(min)", TTS_FixedExp(INT32_MIN), 0},
        {"log(4096,12)", log_fxp(4096, 12), 0},
        {"log(8192,12)", log_fxp(8192, 12), 2839},
        {"log(2048,12)", log_fxp(2048, 12), -2839},
        {"log(128,7)", log_fxp(128, 7), 0},
        {"log(1,0)", log_fxp(1, 0), 0},
        {"log(0)", log_fxp(0, 5), -32767},
        {"log(100,0)", log_fxp(100, 0), 18630},
        {"log beyond int16", log_fxp(0xFFFFFFFFu, 0), 32767},
        {"reci(1)", TTSMathRECIFx(65536), 65536},
        {"reci(2)", TTSMathRECIFx(131072), 32768},
        {"reci(0.5)", TTSMathRECIFx(32768), 131072},
        {"reci(3)", TTSMathRECIFx(196608), 21845},
        {"reci(0)", TTSMathRECIFx(0), 2147483647},
        {"reci(-3)", TTSMathRECIFx(-196608), -21845},
        {"div(3,2)", TTSMathDIVFx(196608, 131072), 98304},
        {"div(100,3)", TTSMathDIVFx(6553600, 196608), 2184500},
        {"div by 0", TTSMathDIVFx(12345, 0), -1},
        {"div 0 by 0", TTSMathDIVFx(0, 0), -1},
        {"sqrt(2)", TTSMathsqrtFx(131072), 92682},
        {"sqrt(0)", TTSMathsqrtFx(0), 512},
        {"sqrt(4)", TTSMathsqrtFx(262144), 131069},
        {"sqrt(-1)", TTSMathsqrtFx(-1), -1},
        {"melp sqrt 16", TTS_MELPSqrt(16), 16},
        {"melp sqrt 17", TTS_MELPSqrt(17), 16},
        {"melp sqrt 2^30", TTS_MELPSqrt(1 << 30), 131072},
        {"mul(1.5,-2)", TTSMathMULFx(98304, -131072), -196608},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(FixedPointTest, ExpIsTheGridPointAtOrBelowTheArgument) {
    for (int64_t x = -(16 << 16) + 1; x < (16 << 16); x += 997) {
        const int k = FP_EXP_MTAB[std::abs(static_cast<int32_t>(x)) >> 16];
        const double step = std::ldexp(1.0, k + 5) / 65536.0;
        const double arg = static_cast<double>(x) / 65536.0;
        if (arg > 10.4) {  // past 2^31 - 1: saturated, never wrapped
            EXPECT_GT(TTS_FixedExp(static_cast<int32_t>(x)), 2000000000) << arg;
            continue;
        }
        const double got = TTS_FixedExp(static_cast<int32_t>(x)) / 65536.0;
        const double relTol = 1e-6;  // the table is single precision
        EXPECT_LE(got, std::exp(arg) * (1 + relTol) + 1 / 65536.0) << arg;
        EXPECT_GE(got, std::exp(arg - step) * (1 - relTol) - 1 / 65536.0) << arg;
    }
}

TEST(FixedPointTest, LogFollowsTheNaturalLogarithm) {
    for (int q = 0; q <= 12; q += 4)
        for (uint32_t x = 128; x < (1u << 24); x = x * 5 / 4 + 3) {
            const double want = std::log(x * std::ldexp(1.0, -q));
            if (want >= 7.99) continue;
            // Linear interpolation between ln i and ln (i + 1): coarse for small i by design
            // (every input below 256 falls between ln 1 and ln 2).
            uint32_t mantissa = x;
            while (mantissa >= 32768) mantissa >>= 1;
            const double i = mantissa >> 7;
            const double tol = 0.15 / (i * i) + 1.5e-3;
            EXPECT_NEAR(log_fxp(x, q) / 4096.0, want, tol) << x << " q " << q;
        }
}

TEST(FixedPointTest, ReciprocalDivisionAndRootsFollowDoublePrecision) {
    for (double a = 1.0 / 256; a < 16384.0; a *= 1.37) {
        const int32_t qa = static_cast<int32_t>(a * 65536);
        const double exact = 4294967296.0 / qa;
        EXPECT_NEAR(TTSMathRECIFx(qa), exact, std::max(2.0, exact * 2e-4)) << a;
        EXPECT_NEAR(TTSMathRECIFx(-qa), -exact, std::max(2.0, exact * 2e-4)) << a;
        // Six Newton steps from (a + 1) / 2 converge over the ratios the engine roots.
        if (a < 256) {
            EXPECT_NEAR(TTSMathsqrtFx(qa) / 65536.0, std::sqrt(qa / 65536.0), std::sqrt(a) * 2e-3 + 0.01) << a;
        }
    }
    // Division keeps its precision through the pre-shifts of a large divisor.
    const double numerators[] = {0.25, 3.0, 100.0, -7.5};
    const double divisors[] = {0.01, 1.0, 200.0, 300.0, 4000.0, -5000.0};
    for (double n : numerators)
        for (double d : divisors) {
            const int32_t qn = static_cast<int32_t>(n * 65536), qd = static_cast<int32_t>(d * 65536);
            const double want = static_cast<double>(qn) / qd;
            EXPECT_NEAR(TTSMathDIVFx(qn, qd) / 65536.0, want, std::abs(want) * 1e-2 + 2e-3) << n << "/" << d;
        }
    for (uint32_t a = 0; a < (1u << 31); a = a * 3 + 1) {
        const uint32_t r = static_cast<uint32_t>(std::floor(std::sqrt(static_cast<double>(a))));
        EXPECT_EQ(TTS_MELPSqrt(static_cast<int32_t>(a)), static_cast<int32_t>(4 * r)) << a;
    }
}

TEST(FixedPointTest, RandomGeneratorStartsAtOneAfterLoading) {
    EXPECT_EQ(Global_seed, 1);
    EXPECT_EQ(randnumb(), 41);
    uint32_t seed = 2745024;  // 1 x 214,013 + 2,531,011
    for (int i = 0; i < 1000; ++i) {
        seed = seed * 214013u + 2531011u;
        ASSERT_EQ(randnumb(), static_cast<int32_t>((seed >> 16) & 0x7FFF));
    }
}

}  // namespace
