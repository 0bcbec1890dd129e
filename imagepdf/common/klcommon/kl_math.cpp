// The engine's arithmetic helpers (see kl_math.h): fixed rounding rules, polynomial
// trigonometry and logarithms, the power function after Cody and Waite, character
// tests and number text. Fed by the image library, the PDF code and KlString.
#include "klcommon/kl_math.h"

#include "klcommon/kl_engine.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kThreeHalfPi = 4.71238898038469;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kLn2 = 0.693147180559945;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kSqrt10 = 3.16227766;
// KlPow treats this finite value as infinity. It lies just below the largest double, so a test
// with >= catches both true infinity and the topmost finite values.
constexpr double kHuge = 1.7976931348623153e308;

// Plain shared state behind KlSetScreenResolution and KlGetScreenResolution, with no locking. The
// setter ignores zero and negative values, so readers can divide by it.
int32_t g_resolution = 200;

// float to int32 by truncation, saturated so that out-of-range values are defined.
int32_t Trunc(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(x);
}

// Adding 0.5 in double matters, because in float the largest value below 0.5 would round up to 1.
// Working on the magnitude makes the result symmetric: 2.5 gives 3 and -2.5 gives -3. NaN gives 0
// through Trunc.
int32_t RoundHalfAway(float x) {
    double d = x;
    return d > 0 ? Trunc(d + 0.5) : -Trunc(-d + 0.5);
}

uint64_t Bits(double x) {
    uint64_t u;
    memcpy(&u, &x, 8);
    return u;
}
double FromBits(uint64_t u) {
    double x;
    memcpy(&x, &u, 8);
    return x;
}

bool IsInteger(double x) { return KlFloor(x) == x; }

// 2^((1-j)/16) for j = 1..17 and the rounding corrections of the even entries.
struct PowTable {
    double a1[18];
    double a2[9];
    PowTable() {
        for (int j = 1; j <= 17; ++j) a1[j] = static_cast<double>(exp2l((1.0L - j) / 16.0L));
        for (int k = 1; k <= 8; ++k)
            a2[k] = static_cast<double>(exp2l((1.0L - 2 * k) / 16.0L) - static_cast<long double>(a1[2 * k]));
    }
};
const PowTable& Table() {
    static const PowTable table;
    return table;
}

// Cody and Waite's power of a positive base.
double PowPositive(double x, double y) {
    const PowTable& t = Table();
    int m;
    double g = KlFrexp(x, &m);
    int p = 1;
    // Binary search for an odd p such that a1[p + 1], which is 2^(-p/16), lies close to g. For x =
    // 3, g is 0.75 and m is 2: the first test fails, the next two succeed, and p becomes 7, with
    // a1[8] about 0.738.
    if (g <= t.a1[9]) p = 9;
    if (g <= t.a1[p + 4]) p += 4;
    if (g <= t.a1[p + 2]) p += 2;
    // The correction is subtracted after the two nearly equal values, while the difference is
    // still exact enough for it to count.
    double z = ((g - t.a1[p + 1]) - t.a2[(p + 1) / 2]) / (g + t.a1[p + 1]);
    z = z + z;
    double v = z * z;
    double r = (((0.43445775672163119635e-3 * v + 0.22321421285924258967e-2) * v +
                 0.12500000000503799174e-1) * v + 0.83333333333333211405e-1) * v * z;
    // This is log2(e) - 1. Adding z separately below turns the natural logarithm into base 2
    // without rounding the large part twice.
    const double k = 0.44269504088896340736;
    r = r + k * r;
    double u2 = (r + z * k) + z;
    // log2(x) is now u1 + u2, with u1 an exact multiple of 1/16. For x = 3, u1 = (32 - 7) / 16 =
    // 1.5625 and u2 is about 0.0225.
    double u1 = (m * 16 - p) * 0.0625;
    double y1 = KlFloor16(y);
    double y2 = y - y1;
    double w = u2 * y + u1 * y2;
    double w1 = KlFloor16(w);
    double w2 = w - w1;
    w = w1 + u1 * y1;
    w1 = KlFloor16(w);
    w2 = w2 + (w - w1);
    w = KlFloor16(w2);
    double sixteenths = 16 * (w1 + w);
    // The exponent is counted in sixteenths here. The bounds keep the int conversion in range:
    // above them the result saturates at kHuge, and below -17184, which is 16 * -1074, it is under
    // the smallest subnormal.
    if (sixteenths > 16383) return kHuge;
    if (sixteenths < -17184) return 0;
    int iw1 = static_cast<int>(sixteenths);
    w2 = w2 - w;
    // Moves the remainder from (0, 1/16) to below zero, since the polynomial that follows is meant
    // for -1/16 to 0. The extra sixteenth goes into iw1 to compensate.
    if (w2 > 0) {
        w2 -= 0.0625;
        ++iw1;
    }
    // Splits iw1 into 2^mm * 2^(-pp/16) with pp within 0..16, so that pp + 1 is a valid a1 index.
    // iw1 = 25 gives mm = 2 and pp = 7; iw1 = -5 gives mm = 0 and pp = 5.
    int mm = (iw1 < 0 ? 0 : 1) + iw1 / 16;
    int pp = 16 * mm - iw1;
    static const double q[] = {0.6931471805599453, 0.24022650695909978, 0.05550410866458323,
                               0.009618129084765543, 0.0013333547696409772, 0.0001540107627927719};
    double zz = 0;
    for (int i = 5; i >= 0; --i) zz = (zz + q[i]) * w2;
    zz = t.a1[pp + 1] + t.a1[pp + 1] * zz;
    return KlLdexp(zz, mm);
}

// Arguments outside -1..1 and NaN yield 0 for both functions, so a caller can't tell them from a
// genuine zero result.
double AsinAcos(double x, bool acos) {
    if (KlIsNaN(x) || KlFabs(x) > 1) return 0;
    auto approx = [](double b, double c) {
        double n = (((-0.6967457344735065 * c + 10.152522233806463) * c - 39.68886299754088) * c +
                    57.20822787789173) * c - 27.368494524164255;
        double d = ((((c - 23.823859153670238) * c + 150.95270841030606) * c - 381.8630336175015) * c +
                    417.14430248260413) * c - 164.2109671449856;
        return b + b * c * n / d;
    };
    double ax = KlFabs(x);
    if (ax <= 0.5) {
        double a = approx(ax, x * x);
        if (x < 0) a = -a;
        return acos ? (kPi / 4 - a) + kPi / 4 : a;
    }
    // Near 1 the direct approximation would be poor, so this uses asin(x) = pi/2 - 2 *
    // asin(sqrt((1 - x) / 2)). The factor -2 is already in b, hence a is added to kHalfPi and
    // negated for acos.
    double c = (1 - ax) / 2;
    double b = -2 * KlSqrt(c);
    double a = approx(b, c);
    if (acos) return x >= 0 ? -a : kPi + a;
    double r = kHalfPi + a;
    return x < 0 ? -r : r;
}

template <typename Char>
int32_t ParseNumber(const Char* text, int base) {
    if (!text) return 0;
    auto digit = [base](unsigned c) -> int {
        if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
        if (base == 16 && c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
        if (base == 16 && c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
        return -1;
    };
    bool negative = false;
    // Skips everything before the first digit, and a minus anywhere in that stretch makes the
    // number negative: "ab-12" in base 10 gives -12. In base 16 letters a to f already count as
    // digits.
    while (*text && digit(static_cast<unsigned>(*text)) < 0) {
        if (*text == '-') negative = true;
        ++text;
    }
    // Unsigned arithmetic makes overflow wrap instead of being undefined, so hexadecimal
    // "ffffffff" comes back as -1. Parsing ends at the first non-digit, so "0x1F" in base 16 stops
    // at the x and gives 0.
    uint32_t value = 0;
    while (*text && digit(static_cast<unsigned>(*text)) >= 0) {
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit(static_cast<unsigned>(*text)));
        ++text;
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

}  // namespace

// ---- rounding and scaling ----

int32_t KlRoundedQuotient(float a, int32_t b) {
    if (b == 0) return 0;
    return Trunc((a * 10.0f / static_cast<float>(b) + 5.0f) / 10.0f);
}
int32_t KlRoundedQuotientD(double x, int32_t b) {
    if (b == 0) return 0;
    return Trunc((x * 10 / b + 5) / 10);
}
int32_t KlRound(float x) { return RoundHalfAway(x); }

// Multiplying in float avoids int32 overflow, at the price of about 24 significant bits: large
// operands are rounded before they are multiplied.
int32_t KlMulDiv(int32_t value, int32_t numerator, int32_t denominator) {
    if (denominator == 0) return 0;
    float x = static_cast<float>(value) * static_cast<float>(numerator) / static_cast<float>(denominator);
    return RoundHalfAway(x);
}
int32_t KlMulDivD(int32_t value, int32_t numerator, int32_t denominator) {
    if (denominator == 0) return 0;
    // The operands are multiplied in double and narrowed once, so results can differ from KlMulDiv
    // when an operand exceeds 2^24.
    float product = static_cast<float>(static_cast<double>(value) * numerator);
    return RoundHalfAway(product / static_cast<float>(denominator));
}
// Only shifts the value; the caller still has to truncate. 2.3 becomes 2.8 and truncates to 2,
// -2.5 becomes -3 and stays -3.
double KlHalfAway(double x) { return x > 0 ? x + 0.5 : x - 0.5; }
double KlScaledHalfAway(double a, double b, double c) { return KlHalfAway(a * b / c); }
// 16.16 fixed point: 98304 gives 1.5.
double KlFixedToDouble(int32_t v) { return v / 65536.0; }
int32_t KlScaleUp144000(int32_t v, int32_t a, int32_t b) { return KlMulDiv(v, a * b, 144000); }
int32_t KlScaleUp144000T(int32_t v, int32_t a, int truncate, int32_t b) {
    if (truncate) return Trunc(static_cast<float>(v) * static_cast<float>(b) * static_cast<float>(a) / 144000.0f);
    return KlScaleUp144000(v, a, b);
}
// Inverse scale of KlScaleUp144000. If a or b is zero the denominator is zero, and KlMulDiv
// returns 0.
int32_t KlScaleDown144000(int32_t v, int32_t a, int32_t b) { return KlMulDiv(v, 144000, a * b); }
// Same half-then-truncate rule as KlRoundedQuotient: v = 100 and s = 200 give 2.78, which becomes
// 3.
int32_t KlScale7200(int32_t v, int32_t s) {
    return Trunc((static_cast<float>(s) * v * 10.0f / 7200.0f + 5.0f) / 10.0f);
}
int32_t KlScale14400(int32_t v, int32_t s) {
    return Trunc((static_cast<float>(s) * v * 10.0f / 14400.0f + 5.0f) / 10.0f);
}
// Reduces to -5760..5760 and keeps the sign: 6000 gives 240, -6000 gives -240. Both end points are
// returned unchanged rather than as 0. The 64-bit negation is needed because INT32_MIN has no
// positive int32 counterpart.
int32_t KlNormalize5760(int32_t a) {
    if (a > 5760) return a % 5760;
    if (a < -5760) return -((-static_cast<int64_t>(a)) % 5760);
    return a;
}

// ---- screen ----

int32_t KlGetScreenWidthAt(int32_t angle) {
    return angle == 0 || angle == 180 ? KlGetScreenWidth() : KlGetScreenHeight();
}
int32_t KlGetScreenHeightAt(int32_t angle) {
    return angle == 0 || angle == 180 ? KlGetScreenHeight() : KlGetScreenWidth();
}
void KlSetScreenResolution(int32_t r) {
    if (r > 0) g_resolution = r;
}
int32_t KlGetScreenResolution() { return g_resolution; }

// ---- ordering ----

void KlSwapInt(int32_t* a, int32_t* b) {
    int32_t t = *a;
    *a = *b;
    *b = t;
}
void KlOrderRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    if (*left > *right) KlSwapInt(left, right);
    if (*top > *bottom) KlSwapInt(top, bottom);
}
void KlOrderRectD(double* left, double* top, double* right, double* bottom) {
    if (*left > *right) std::swap(*left, *right);
    if (*top > *bottom) std::swap(*top, *bottom);
}
// rect holds left, top, right, bottom with the extreme points included. It must already be ordered
// and initialised, as KlBoundPoints does from its first point.
void KlRectIncludePoint(int32_t rect[4], int32_t x, int32_t y) {
    if (x < rect[0]) rect[0] = x;
    if (x > rect[2]) rect[2] = x;
    if (y < rect[1]) rect[1] = y;
    if (y > rect[3]) rect[3] = y;
}
// xy holds x, y pairs and n counts pairs, not integers. The first pair is read without checking n,
// so n must be at least 1. Points (5,1) and (2,8) give 2, 1, 5, 8.
void KlBoundPoints(int32_t rect[4], const int32_t* xy, int n) {
    rect[0] = rect[2] = xy[0];
    rect[1] = rect[3] = xy[1];
    for (int i = 1; i < n; ++i) KlRectIncludePoint(rect, xy[2 * i], xy[2 * i + 1]);
}
void KlMinMax(int32_t a, int32_t b, int32_t* minimum, int32_t* maximum) {
    *minimum = a < b ? a : b;
    *maximum = a < b ? b : a;
}

// ---- floating point ----

double KlDegToRad(double x) { return x * kPi / 180; }
double KlRadToDeg(double x) { return x * 180 / kPi; }

// Brings the angle into -pi/2..3pi/2 in steps of a full turn, so the time grows with the size of
// x. The upper half is then folded back with sin(a) = -sin(a - pi), which keeps the polynomial
// within one quarter turn of zero.
double KlSin(double x) {
    double a = x;
    while (a < -kHalfPi) a += kTwoPi;
    while (a > kThreeHalfPi) a -= kTwoPi;
    // t is in quarter turns, from -1 to 1, which is why the first coefficient is close to pi/2.
    auto poly = [](double t) {
        double t2 = t * t;
        return t * (1.57079631847 + t2 * (-0.64596371106 + t2 * (0.07968967928 +
                    t2 * (-0.00467376557 + t2 * 0.00015148419))));
    };
    if (a > kHalfPi) return -poly((a - kPi) / 1.57079632679);
    return poly(a / 1.57079632679);
}
double KlCos(double x) { return KlSin(x + kHalfPi); }
double KlTan(double x) { return KlSin(x) / KlCos(x); }
double KlAsin(double x) { return AsinAcos(x, false); }
double KlAcos(double x) { return AsinAcos(x, true); }

double KlAtan(double x) {
    if (x == 0) return 0;
    double m = KlFabs(x);
    // Uses atan(m) = pi/4 + atan((m - 1) / (m + 1)), which maps every positive m into -1..1, where
    // the polynomial holds. m = 1 gives z = 0 and so pi/4.
    double z = (m - 1) / (m + 1);
    double z2 = z * z;
    double r = 0.785398163397 +
               z * (0.9999993329 + z2 * (-0.3332985605 + z2 * (0.1994653599 + z2 * (-0.1390853351 +
               z2 * (0.0964200441 + z2 * (-0.0559098861 + z2 * (0.0218612286 + z2 * (-0.004054058))))))));
    return x < 0 ? -r : r;
}

double KlAtan2(double y, double x) {
    if (x == 0 && y == 0) return 0;
    double ax = KlFabs(x), ay = KlFabs(y);
    // True when x is too small to change y, including x = 0, so the division below never has a
    // zero divisor. The next line likewise takes the angle as 0 when y is negligible.
    if (ay - ax == ay) return y < 0 ? -kHalfPi : kHalfPi;
    double r = ax - ay == ax ? 0 : KlAtan(y / x);
    // KlAtan covers only the right half plane, so the left half is shifted by pi. y = 1, x = -1
    // gives -pi/4 + pi = 3pi/4. With y = 0 and negative x the result is +pi.
    if (x <= 0) r = y < 0 ? r - kPi : r + kPi;
    return r;
}

double KlLog(double x) {
    if (!(x > 0)) return 0;
    int e = static_cast<int>((Bits(x) >> 52) & 0x7FF);
    // Powers of two skip the polynomial: 8 gives exactly 3 * kLn2.
    if (x == KlLdexp(1.0, e - 1023)) return (e - 1023) * kLn2;
    int exponent;
    // Scaling by sqrt(2) centres the mantissa around 1 and keeps z small; the -0.5 below takes the
    // factor out again. For x = 10 the mantissa is 0.625 and the exponent 4, so the sum is 3.5 *
    // ln 2 plus ln 0.884, about 2.3026.
    double m = KlFrexp(x, &exponent) * kSqrt2;
    e = exponent + 1022;
    double z = (m - 1) / (m + 1);
    double z2 = z * z;
    return (e - 1022 - 0.5) * kLn2 +
           z * (2.000000000046727 + z2 * (0.666666635059382 + z2 * (0.4000059794795 +
           z2 * (0.28525381498 + z2 * 0.2376245609))));
}

double KlLog10(double x) {
    if (!(x > 0)) return 0;
    int k = 0;
    while (x < 1) {
        x *= 10;
        --k;
    }
    while (x > 10) {
        x *= 0.1;
        ++k;
    }
    // x now lies in 1..10. Centring on sqrt(10) accounts for the 0.5 in the result.
    double z = (x - kSqrt10) / (x + kSqrt10);
    double z2 = z * z;
    return k + 0.5 + z * (0.868591718 + z2 * (0.289335524 + z2 * (0.177522071 +
                         z2 * (0.094376476 + z2 * 0.191337714))));
}

double KlExp(double x) {
    double sum = 1, term = 1;
    // Sums the Taylor series until a term no longer changes the sum.
    for (int n = 1; n < 10000; ++n) {
        term *= x / n;
        double next = sum + term;
        if (next == sum) break;
        sum = next;
    }
    return sum;
}

// The order of the tests matters: b == 0 wins over every base, and huge exponents and bases are
// settled before the general algorithms see them. Infinite results are reported as kHuge.
double KlPow(double a, double b) {
    if (b == 0) return 1;
    if (b == 1 || a == 1) return a;
    if (b >= kHuge) {
        if (a > 1 || a < -1) return kHuge;
        return 0;
    }
    if (b <= -kHuge) {
        if (a > 1 || a < -1) return 0;
        return kHuge;
    }
    // An odd integer halves to something ending in .5: b = 3 gives 1.5. KlFabs makes this work for
    // -3 too.
    bool b_odd = IsInteger(b) && KlFabs(KlModf(b / 2, nullptr)) == 0.5;
    if (a >= kHuge) return b > 0 ? kHuge : 0;
    if (a <= -kHuge) {
        if (b > 0) return b_odd ? -kHuge : kHuge;
        return 0;
    }
    if (a == 0) return b < 0 ? kHuge : 0;
    bool negative = false;
    if (a < 0) {
        // A negative base with a fractional exponent has no real result, so 0 is returned.
        // Otherwise the power of the magnitude is computed and the sign applied at the end: (-2)^3
        // becomes -(2^3).
        if (!IsInteger(b)) return 0;
        negative = b_odd;
        a = -a;
    }
    double result;
    // Repeated multiplication keeps integer powers exact while they fit a double, for example 3^4
    // = 81. The cap on b bounds the loop in KlIntPow.
    if (IsInteger(a) && IsInteger(b) && b > 0 && b < 32768) {
        result = KlIntPow(a, static_cast<int>(b));
    } else if ((KlFabs(a - 1) <= 0.001 && KlFabs(b) <= 1) ||
               (KlFabs((a - 1) * b) <= 0.001 && KlFabs(b) >= 1)) {
        // Close to 1 the base loses its digits in a logarithm, so (1 + h)^b is expanded as six
        // binomial terms. The condition keeps h * b at 0.001 or less, so the terms shrink quickly.
        double h = a - 1, term = 1;
        result = 1;
        for (int k = 0; k < 6; ++k) {
            term *= h * (b - k) / (k + 1);
            result += term;
        }
    } else {
        result = PowPositive(a, b);
    }
    return negative ? -result : result;
}

double KlIntPow(double x, int n) {
    if (x == 1 || n == 1) return x;
    double r = 1;
    for (int i = 0; i < n; ++i) r *= x;
    return r;
}

// Newton's iteration from 2: for 9 it goes 3.25, 3.0096 and on to 3. Zero is handled apart because
// halving towards it would take very many steps.
double KlSqrt(double x) {
    if (x == 0) return 0;
    double r = 2;
    // The iteration settles for every non-negative value; the bound only stops it for
    // a negative or NaN argument.
    for (int i = 0; i < 2000; ++i) {
        double next = (x / r + r) * 0.5;
        if (next == r) break;
        r = next;
    }
    return r;
}

double KlFabs(double x) { return FromBits(Bits(x) & ~(1ull << 63)); }

// Splits x into m * 2^exponent with the magnitude of m in 0.5..1, 1 excluded: 10 gives 0.625 and
// 4. PowPositive and KlLog rely on that range. Zero, NaN and infinity come back unchanged with
// exponent 0.
double KlFrexp(double x, int* exponent) {
    *exponent = 0;
    if (x == 0 || !(x == x) || KlFabs(x) == INFINITY) return x;
    uint64_t u = Bits(x);
    int e = static_cast<int>((u >> 52) & 0x7FF);
    int adjust = 0;
    if (e == 0) {   // subnormal: normalise first
        x *= 18014398509481984.0;   // 2^54
        u = Bits(x);
        e = static_cast<int>((u >> 52) & 0x7FF);
        adjust = -54;
    }
    *exponent = e - 1022 + adjust;
    return FromBits((u & ~(0x7FFull << 52)) | (1022ull << 52));
}

double KlLdexp(double x, int n) {
    if (x == 0 || !(x == x) || KlFabs(x) == INFINITY) return x;
    uint64_t u = Bits(x);
    int e = static_cast<int>((u >> 52) & 0x7FF);
    // A subnormal has no implicit leading bit, so its exponent field can't simply be edited. Real
    // multiplications are used until the value is normal or n is used up.
    while (e == 0 && n != 0) {   // subnormal: step by step
        if (n > 0) {
            x *= 2;
            --n;
        } else {
            x *= 0.5;
            ++n;
        }
        if (x == 0) return x;
        u = Bits(x);
        e = static_cast<int>((u >> 52) & 0x7FF);
    }
    if (n == 0) return x;
    // Widened to 64 bits so that an extreme n can't overflow the sum.
    int64_t biased = static_cast<int64_t>(e) + n;
    if (biased >= 2047) return INFINITY;
    if (biased > 0) return FromBits((u & ~(0x7FFull << 52)) | (static_cast<uint64_t>(biased) << 52));
    if (biased < -53) return x < 0 ? -0.0 : 0.0;
    // Subnormal result: place the exponent at 1 and halve the rest of the way.
    double y = FromBits((u & ~(0x7FFull << 52)) | (1ull << 52));
    for (int64_t i = biased; i < 1; ++i) y *= 0.5;
    return y;
}

// Both parts carry the sign of x: -2.25 gives -2 and -0.25, which KlFloor and KlCeil depend on.
// integer_part may be null. NaN and infinity give 0 for both parts, so IsInteger is false for
// them.
double KlModf(double x, double* integer_part) {
    double whole;
    // Converting a double outside the int32 range to int32 is undefined, hence the separate path
    // for large values.
    if (x > -2147483648.0 && x < 2147483647.0) {
        whole = static_cast<double>(static_cast<int32_t>(x));
    } else if (!(x == x) || KlFabs(x) == INFINITY) {
        if (integer_part) *integer_part = 0;
        return 0;
    } else {
        // Peel off the value by powers of ten, each piece small enough for an int.
        double rest = KlFabs(x);
        whole = 0;
        int steps = 0;
        while (rest >= 1) {
            if (++steps > 100) {
                if (integer_part) *integer_part = 0;
                return 0;
            }
            double scale = 1;
            while (rest / scale >= 2147483647.0) scale *= 10;
            double piece = static_cast<double>(static_cast<int32_t>(rest / scale)) * scale;
            if (piece == 0) break;
            whole += piece;
            rest -= piece;
        }
        if (x < 0) whole = -whole;
    }
    if (integer_part) *integer_part = whole;
    return x - whole;
}

double KlFloor(double x) {
    double i;
    double f = KlModf(x, &i);
    // Truncation already equals the floor unless a negative fraction remains: -2.25 gives -2 - 1 =
    // -3.
    return f < 0 ? i - 1 : i;
}
double KlCeil(double x) {
    double i;
    double f = KlModf(x, &i);
    return f > 0 ? i + 1 : i;
}
// Rounds down to a multiple of 1/16: 1.3 becomes 20.8, then 20, then 1.25. PowPositive uses it to
// split off parts that multiply with little rounding.
double KlFloor16(double x) { return KlLdexp(KlFloor(KlLdexp(x, 4)), -4); }

// n is the degree, so c holds n + 1 coefficients, highest power first: 2, 3, 4 with n = 2 at x =
// 10 gives 234.
double KlPoly(double x, const double* c, int n) {
    double r = c[0];
    for (int i = 1; i <= n; ++i) r = r * x + c[i];
    return r;
}
// The leading coefficient is an implied 1, so c holds just n values: 3, 4 with n = 2 at x = 10
// gives 134. n must be at least 1.
double KlPoly1(double x, const double* c, int n) {
    double r = x + c[0];
    for (int i = 1; i < n; ++i) r = r * x + c[i];
    return r;
}
bool KlIsNaN(double x) {
    float f = static_cast<float>(x);
    return f != f;
}

// ---- characters ----

bool KlIsUpper(int c) { return c >= 'A' && c <= 'Z'; }
bool KlIsLower(int c) { return c >= 'a' && c <= 'z'; }
bool KlIsAlpha(int c) { return KlIsUpper(c) || KlIsLower(c); }
bool KlIsDigit(int c) { return c >= '0' && c <= '9'; }
bool KlIsAlnum(int c) { return KlIsAlpha(c) || KlIsDigit(c); }
bool KlIsXDigit(int c) { return KlIsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool KlIsSpace(int c) { return (c >= 9 && c <= 13) || c == 32; }
bool KlIsSpaceNbsp(int c) { return KlIsSpace(c) || c == 160; }
bool KlIsPrint(int c) { return c >= 32 && c <= 126; }
int KlToLower(int c) {
    if (KlIsUpper(c)) return c + 32;
    // The one mapping beyond ASCII. It has no counterpart in KlToUpper, and KlIsUpper is false for
    // 272.
    return c == 272 ? 273 : c;
}
int KlToUpper(int c) { return KlIsLower(c) ? c - 32 : c; }

// ---- numbers ----

int32_t KlAtoi(const char* text) { return ParseNumber(reinterpret_cast<const unsigned char*>(text), 10); }
int32_t KlWtoi(const uint16_t* text) { return ParseNumber(text, 10); }
int32_t KlAtoiHex(const char* text) { return ParseNumber(reinterpret_cast<const unsigned char*>(text), 16); }
int32_t KlWtoiHex(const uint16_t* text) { return ParseNumber(text, 16); }

// out must have room for the longest result: in base 2 that is a sign, 32 digits and the
// terminator, 34 bytes. An unsupported base falls back to 10.
char* KlUltoa(uint32_t value, char* out, int base, bool negative) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (base < 2 || base > 36) base = 10;
    char* p = out;
    if (negative) {
        *p++ = '-';
        // value arrives as two's complement bits, and unsigned negation recovers the magnitude
        // even for INT32_MIN, which gives 2147483648.
        value = 0u - value;
    }
    char digits[33];
    int n = 0;
    // The body runs at least once so that zero prints as "0". Digits come out lowest first and are
    // copied in reverse.
    do {
        digits[n++] = kDigits[value % static_cast<uint32_t>(base)];
        value /= static_cast<uint32_t>(base);
    } while (value);
    while (n) *p++ = digits[--n];
    *p = '\0';
    return out;
}
// Only base 10 prints a minus sign. Other bases show the bit pattern, so -1 in base 16 gives
// "ffffffff", which KlAtoiHex reads back as -1.
char* KlItoa(int32_t value, char* out, int base) {
    if (base == 10 && value < 0) return KlUltoa(static_cast<uint32_t>(value), out, 10, true);
    return KlUltoa(static_cast<uint32_t>(value), out, base, false);
}
