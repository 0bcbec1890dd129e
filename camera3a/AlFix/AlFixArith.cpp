// Q16.16 arithmetic: multiply, divide, logarithms, powers of two, square root and the
// trigonometric functions, all in integers so every device computes the same bits.
// Every 3A module computes through these.
#include <camera3a/AlFix.h>

#include "AlFixTables.h"

namespace {

// Two's-complement wrap of a 64-bit value to 32 bits, without signed overflow.
int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
// Negates through unsigned, so the most negative value maps to itself without undefined overflow.
int32_t Neg(int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); }
int32_t Add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// The result is unsigned because the magnitude of the most negative value, 2^31, does not fit an
// int32.
uint32_t Abs(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

// Octant polynomials of the sine: S(x) ~ sin x and C(x) ~ cos x on [0, pi/4].
int32_t SinPoly(int32_t x) {
    int32_t x2 = AlFixMul(x, x);
    int32_t x3 = AlFixMul(x2, x);
    int32_t x5 = AlFixMul(x3, x2);
    int32_t x7 = AlFixMul(x5, x2);
    // Taylor terms in Q16: 10923 is 1/3!, 546 is 1/5! and 13 is 1/7!.
    return Sub(Add(Sub(x, AlFixMul(x3, 10923)), AlFixMul(x5, 546)), AlFixMul(x7, 13));
}

int32_t CosPoly(int32_t x) {
    int32_t x2 = AlFixMul(x, x);
    int32_t x4 = AlFixMul(x2, x2);
    int32_t x6 = AlFixMul(x4, x2);
    // The even terms likewise: 0x8000 is 1/2!, 2730 is 1/4! and 91 is 1/6!.
    return Sub(Add(Sub(ALFIX_ONE, AlFixMul(x2, 0x8000)), AlFixMul(x4, 2730)), AlFixMul(x6, 91));
}

using OctantFn = int32_t (*)(int32_t x);
// Each handler folds its octant of 0..2 pi back to [0, pi/4], where the polynomials hold. Octant
// 1, for example, uses sin x = cos(pi/2 - x); octants 4 to 7 repeat 0 to 3 negated.
int32_t Oct0(int32_t x) { return SinPoly(x); }
int32_t Oct1(int32_t x) { return CosPoly(ALFIX_PI_2 - x); }
int32_t Oct2(int32_t x) { return CosPoly(x - ALFIX_PI_2); }
int32_t Oct3(int32_t x) { return SinPoly(ALFIX_PI - x); }
int32_t Oct4(int32_t x) { return -SinPoly(x - ALFIX_PI); }
int32_t Oct5(int32_t x) { return -CosPoly(ALFIX_3PI_2 - x); }
int32_t Oct6(int32_t x) { return -CosPoly(x - ALFIX_3PI_2); }
int32_t Oct7(int32_t x) { return -SinPoly(ALFIX_2PI - x); }

// The sine's octant handlers, indexed by the octant of the reduced angle.
const OctantFn fpAriaFunc[8] = {Oct0, Oct1, Oct2, Oct3, Oct4, Oct5, Oct6, Oct7};

// atan(x) for 0 <= x <= 1 by its continued fraction.
int32_t AtanCore(int32_t x) {
    // Evaluated from the innermost term outwards: x / (1 + x^2 / (3 + 4 x^2 / (5 + 9 x^2 / (7 + 16
    // x^2 / (9 + 25 x^2 / 11))))).
    static const int32_t kN[5] = {5, 4, 3, 2, 1};
    static const int32_t kC[5] = {11, 9, 7, 5, 3};
    int32_t x2 = AlFixMul(x, x);
    int32_t d = 0;
    for (int i = 0; i < 5; ++i)
        d = AlFixDiv(AlFixMul(x2, (kN[i] * kN[i]) << 16), Add(kC[i] << 16, d));
    return AlFixDiv(x, Add(ALFIX_ONE, d));
}

}  // namespace

extern "C" {

int32_t AlFixMul(int32_t a, int32_t b) {
    // Adding a half before the floor rounds to nearest, ties upwards. A product beyond 32 bits
    // wraps and does not saturate: 200.0 * 200.0 comes out as -25536.0.
    int64_t p = static_cast<int64_t>(a) * b + 0x8000;
    return Wrap32(p >> 16);  // arithmetic shift: the floor
}

int32_t AlFixDiv(int32_t a, int32_t b) {
    // Division by zero saturates by the sign of a, and 0 / 0 counts as positive. Other quotients
    // are truncated toward zero and wrap if too large.
    if (b == 0) return a >= 0 ? 0x7FFFFFFF : static_cast<int32_t>(0x80000000u);
    return Wrap32((static_cast<int64_t>(a) * 65536) / b);
}

// Each product is rounded on its own before the wrapping sum, so regrouping terms can change the
// last bit.
int32_t AlFixMac2(int32_t a, int32_t b, int32_t c, int32_t d) { return Add(AlFixMul(a, b), AlFixMul(c, d)); }

int32_t AlFixMac3(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) {
    return Add(AlFixMac2(a, b, c, d), AlFixMul(e, f));
}

int32_t AlFixMac4(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h) {
    return Add(AlFixMac2(a, b, c, d), AlFixMac2(e, f, g, h));
}

int32_t AlFixLog2(int32_t a) {
    // The smallest int32 stands for minus infinity. Negative input is taken by its magnitude.
    if (a == 0) return static_cast<int32_t>(0x80000000u);
    uint32_t m = Abs(a);
    int32_t s = 0;
    // Scales m into [2^25, 2^26), so the table index i runs from 512 to 1023 and s counts the
    // doublings to take off again. Example: 1.0 needs s = 9 and lands on i = 512, whose logarithm
    // is 9, leaving 0.
    while (m < (1u << 25)) { m <<= 1; ++s; }
    while (m >= (1u << 26)) { m >>= 1; --s; }
    int32_t i = static_cast<int32_t>(m >> 16);
    int32_t f = static_cast<int32_t>(m & 0xFFFF);
    int32_t r = gsqLog2Tbl[i];
    // First-order step between table entries: log2(i + f) is about log2(i) + f / (i ln 2).
    if (f != 0) r = Add(r, AlFixDiv(AlFixMul(ALFIX_INV_LN2, f), i << 16));
    return Sub(r, s * 65536);
}

int32_t AlFixLog10(int32_t a) { return AlFixMul(AlFixLog2(a), ALFIX_LOG10_2); }

int32_t AlFixPow2(int32_t a) {
    if (a == 0) return ALFIX_ONE;
    if (a < -0x100000) return 0;
    // From 15.0 upwards 2^a no longer fits Q16, so the result saturates; below -16.0 it is 0.
    if (a > 0xEFFFF) return 0x7FFFFFFF;
    // Multiplies in one table factor for each set fraction bit, from the bit worth 1/2 downwards.
    // The shift by 8 after the product brings the factors' Q24 scale back to Q16.
    int32_t r = ALFIX_ONE;
    for (int bit = 15, k = 0; bit >= 0; --bit, ++k)
        if (a & (1 << bit))
            r = (AlFixMul(r, static_cast<int32_t>(gulPow2Tbl[k])) + 128) >> 8;
    // The floor matches the two's-complement fraction bits used above: -0.5 splits into -1 and
    // +0.5, giving 1.414 / 2 = 0.707.
    int32_t whole = a >> 16;  // floor, also for negative a
    uint32_t u = static_cast<uint32_t>(r);
    if (whole >= 0) return whole >= 32 ? 0 : static_cast<int32_t>(u << whole);
    return -whole >= 32 ? 0 : static_cast<int32_t>(u >> -whole);
}

int32_t AlFixSqrt(int32_t a) {
    uint32_t m = Abs(a);
    if (m == 0) return 0;
    int32_t n = 0;
    // Scaling by fours lets the root be corrected by whole shifts of n. Example: 4.0 is raised
    // three times to 256.0, whose root 16.0 shifted right by 3 gives 2.0.
    while (m >= (1u << 26)) { m >>= 2; ++n; }
    while (m < (1u << 24)) { m <<= 2; --n; }
    int32_t mm = static_cast<int32_t>(m);
    int32_t c = gsqRsqrtTbl[(m + 0x8000) >> 16];
    int32_t d;
    if ((m & 0xFFFF) == 0) {
        d = (c + 16) >> 5;
    } else {
        // One Newton step for the reciprocal root, c * (3 - m * c * c) / 2, with c in Q21, where
        // 0x600000 is 3.0. It is needed only when m lies between table points.
        int32_t e = AlFixMul((AlFixMul(mm, c) + 16) >> 5, c);
        int32_t g = AlFixMul(((e < 0x600001) ? 0x600010 - e : 16) >> 5, c);
        d = (g + 16) >> 6;
    }
    // m times its reciprocal root is the root.
    uint32_t r = static_cast<uint32_t>(AlFixMul(mm, d));
    if (n > 0) return n >= 32 ? 0 : static_cast<int32_t>(r << n);
    return static_cast<int32_t>(r >> (-n > 31 ? 31 : -n));
}

int32_t AlFixSin(int32_t a) {
    // Converts the angle to eighths of a turn: bits 16 to 18 are the octant, and masking with
    // 0x7FFFF drops whole turns.
    int32_t b = AlFixMul(static_cast<int32_t>(Abs(a)), ALFIX_4_PI);
    int32_t octant = (b >> 16) & 7;
    // pi/4 is kept in Q24 so that its rounding error, multiplied by up to 8 octants, stays below
    // the Q16 result.
    int32_t x = AlFixMul(b & 0x7FFFF, ALFIX_PI_4_Q24) >> 8;
    int32_t v = fpAriaFunc[octant](x);
    return a < 0 ? Neg(v) : v;
}

int32_t AlFixCos(int32_t a) {
    // Returns exactly 1.0 at zero, whatever the rounding of the sine path.
    if (a == 0) return ALFIX_ONE;
    return AlFixSin(Add(a, ALFIX_PI_2));
}

int32_t AlFixTanEx(int32_t a) {
    int32_t b = AlFixMul(static_cast<int32_t>(Abs(a)), ALFIX_4_PI);
    // The tangent repeats every half turn, so bit 17 tells its two quarters apart. In the upper
    // one the angle is mirrored about pi/2 and the sign is flipped at the end.
    bool upper = (b & (1 << 17)) != 0;
    int32_t x = AlFixMul(b & 0x1FFFF, ALFIX_PI_4_Q24) >> 8;
    if (upper) x = ALFIX_PI_2 - x;
    // tan(k pi) is 0; the continued fraction below would divide 0 by 0.
    if (x == 0) return 0;
    int32_t d = AlFixMul(x, x);
    int32_t e = d;
    // Continued fraction x^2 / (1 - x^2 / (3 - x^2 / (5 - ...))), innermost term first. It yields
    // x * tan x, hence the division by x that follows.
    for (int k = 9; k >= 1; k -= 2) e = AlFixDiv(d, Sub(k << 16, e));
    int32_t r = AlFixDiv(e, x);
    return ((a < 0) != upper) ? Neg(r) : r;
}

int32_t AlFixAtan(int32_t a) {
    uint32_t m = Abs(a);
    int32_t r;
    if (m <= 0x10000u) {
        r = AtanCore(static_cast<int32_t>(m));
    } else {
        // Above 1 the reciprocal brings the argument back into AtanCore's range: for 2.0, pi/2 -
        // atan(0.5) = 1.107.
        r = ALFIX_PI_2 - AtanCore(AlFixDiv(ALFIX_ONE, static_cast<int32_t>(m)));
    }
    return a < 0 ? -r : r;
}

// Takes x before y and returns the angle of y / x within -pi/2..pi/2. Opposite directions share a
// result: (-1, 1) and (1, -1) both give -pi/4.
int32_t AlFixAtan2(int32_t x, int32_t y) {
    if (x == 0 && y == 0) return 0;
    uint32_t ax = Abs(x), ay = Abs(y);
    // Dividing the smaller magnitude by the larger keeps the ratio within 0..1 and the divisor
    // nonzero.
    bool steep = ax < ay;
    int32_t ratio = steep ? AlFixDiv(static_cast<int32_t>(ax), static_cast<int32_t>(ay))
                          : AlFixDiv(static_cast<int32_t>(ay), static_cast<int32_t>(ax));
    int32_t r = AtanCore(ratio);
    if (steep) r = ALFIX_PI_2 - r;
    return ((x < 0) != (y < 0)) ? -r : r;
}

}  // extern "C"
