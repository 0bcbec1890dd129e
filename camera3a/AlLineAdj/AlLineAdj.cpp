// The production line's unit adjustment. The targets and windows are set once per
// camera start, before the measurements come, so they live in one process-wide record.
#include <camera3a/AlLineAdj.h>
#include <string.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int32_t kOne = 0x10000;
constexpr int32_t kRadToDeg = 3754936;  // 180 / pi
constexpr int32_t kDeg90 = 90 * kOne, kDeg180 = 180 * kOne, kDeg360 = 360 * kOne;
constexpr int kNormPatch = 3;           // the grey patch every channel is scaled on
constexpr int32_t kNormLevel = 49152;   // 0.75

// The setters fill this record and the Exec calls read it, so a target has to be set before the
// measurement that uses it. Values are Q16, 0x10000 being 1.0. The P gain defaults are neutral:
// target ratios of 1.0 and a window that accepts every ratio from 0 up.
struct LineAdj {
    int32_t alPTarget[2] = {kOne, kOne};  // R/G, B/G
    int32_t alPThreshold[2] = {INT32_MAX, 0};  // max, min
    int32_t alCp1Target[4] = {};
    int32_t alCp1Xyz[9] = {kOne, 0, 0, 0, kOne, 0, 0, 0, kOne};
    int32_t alCp1Ref[9] = {kOne, 0, 0, 0, kOne, 0, 0, 0, kOne};
    int32_t alCp1Threshold[2] = {kOne, 0};
    int32_t alCp1Result[9] = {};
    int32_t alCp2Ref[ALLINEADJ_PATCHES * 3] = {};
    int32_t alCp2Weight[ALLINEADJ_PATCHES] = {};
    AlLineAdjJudge atJudge[ALLINEADJ_PATCHES] = {};
    int32_t alPolar[ALLINEADJ_PATCHES * 2] = {};
} g_adj;

// Divides two values of equal scale into a Q16 quotient, cut towards zero and clamped to 32 bits:
// 1 over 2 gives 32768. den must not be 0, and num must stay below 2^47 in magnitude to survive
// the shift.
int32_t DivQ16(int64_t num, int64_t den) {
    return static_cast<int32_t>(std::clamp<int64_t>((num << 16) / den, INT32_MIN, INT32_MAX));
}

// The similarity z -> a z + b taking points p1, p2 onto q1, q2 (complex arithmetic on
// xy), as a 3 x 3 matrix on (x, y, 1); false when p1 and p2 coincide.
bool Similarity(const int32_t* p, const int32_t* q, int32_t* m9) {
    const int64_t dpx = p[2] - p[0], dpy = p[3] - p[1], dqx = q[2] - q[0], dqy = q[3] - q[1];
    const int64_t den = dpx * dpx + dpy * dpy;
    if (den == 0) return false;
    // a is dq times the conjugate of dp over |dp|^2; both products are Q32, so the quotient is
    // Q16. With dp = (1, 0) and dq = (0, 2), ar is 0 and ai is 2: a quarter turn and a doubling.
    const int32_t ar = DivQ16(dqx * dpx + dqy * dpy, den), ai = DivQ16(dqy * dpx - dqx * dpy, den);
    const int32_t bx = q[0] - AlFixMac2(ar, p[0], -ai, p[1]), by = q[1] - AlFixMac2(ai, p[0], ar, p[1]);
    const int32_t m[9] = {ar, -ai, bx, ai, ar, by, 0, 0, kOne};
    memcpy(m9, m, sizeof m);
    return true;
}

bool ToXy(const int32_t* rgb, int32_t* x, int32_t* y) {
    int32_t xyz[3];
    AlFixMul3x1(xyz, g_adj.alCp1Xyz, rgb);
    const int64_t sum = int64_t{xyz[0]} + xyz[1] + xyz[2];
    if (sum <= 0) return false;
    *x = DivQ16(xyz[0], sum);
    *y = DivQ16(xyz[1], sum);
    return true;
}

// Each channel scaled so that the grey patch reads 0.75; false when it reads 0.
bool Normalise(const int32_t* in21, int32_t* out21) {
    // Channels are done in turn, so when a later one has a zero grey, the earlier ones are already
    // in out21. A reading of 0.5 beside a grey of 0.25 becomes 0.5 * 0.75 / 0.25 = 1.5.
    for (int c = 0; c < 3; ++c) {
        const int32_t grey = in21[kNormPatch * 3 + c];
        if (grey == 0) return false;
        for (int p = 0; p < ALLINEADJ_PATCHES; ++p)
            out21[p * 3 + c] = DivQ16(static_cast<int64_t>(in21[p * 3 + c]) * kNormLevel >> 16, grey);
    }
    return true;
}

// Brings an angle difference into (-180, 180], so 359 against 1 degree counts as -2 and not as
// 358.
int32_t WrapDegrees(int32_t d) {
    while (d > kDeg180) d -= kDeg360;
    while (d <= -kDeg180) d += kDeg360;
    return d;
}

bool Judge(const AlLineAdjJudge& w, int32_t radius, int32_t angle) {
    if (w.lAngleTol < kDeg90)
        return std::abs(WrapDegrees(angle - w.lAngle)) <= w.lAngleTol && std::abs(radius - w.lRadius) <= w.lRadiusTol;
    // A wide angle window judges the distance between the two points instead.
    const int32_t rad = AlFixDiv(WrapDegrees(angle - w.lAngle), kRadToDeg);
    // Law of cosines in Q32, compared with the squared tolerance, so no root is needed. Radii of
    // 0.3 and 0.4 on opposite sides give d2 = 0.49, which passes a tolerance of 0.8. Near the
    // centre the angle can swing widely while this distance stays small.
    const int64_t r1 = radius, r2 = w.lRadius;
    const int64_t d2 = r1 * r1 + r2 * r2 - 2 * r1 * ((r2 * AlFixCos(rad)) >> 16);
    return d2 <= int64_t{w.lRadiusTol} * w.lRadiusTol;
}

}  // namespace

extern "C" {

void AlLineAdjPGainTarget(const int32_t* golden4) {
    if (golden4 == nullptr) return;
    const int64_t g = (int64_t{golden4[1]} + golden4[2]) / 2;
    // A green mean of 0 or less cannot be divided by, and the earlier target stays.
    if (g <= 0) return;
    g_adj.alPTarget[0] = DivQ16(golden4[0], g);
    g_adj.alPTarget[1] = DivQ16(golden4[3], g);
}

void AlLineAdjPGainThreshold(int32_t max, int32_t min) {
    g_adj.alPThreshold[0] = max;
    g_adj.alPThreshold[1] = min;
}

uint32_t AlLineAdjPGainExec(int32_t* out4, const int32_t* unit4) {
    if (out4 == nullptr || unit4 == nullptr) return 0;
    // Set before the checks, so bad greens or targets leave 1.0 in all four. A ratio outside the
    // window also returns 0, but out4 then holds the computed ratios.
    out4[0] = out4[1] = out4[2] = out4[3] = kOne;
    const int64_t g = (int64_t{unit4[1]} + unit4[2]) / 2;
    if (g <= 0 || g_adj.alPTarget[0] <= 0 || g_adj.alPTarget[1] <= 0) return 0;
    // The unit's R/G over the golden R/G: 0.45 against 0.5 gives 0.9.
    out4[0] = DivQ16(DivQ16(unit4[0], g), g_adj.alPTarget[0]);
    out4[3] = DivQ16(DivQ16(unit4[3], g), g_adj.alPTarget[1]);
    auto in = [](int32_t v) { return v >= g_adj.alPThreshold[1] && v <= g_adj.alPThreshold[0]; };
    return in(out4[0]) && in(out4[3]) ? 1 : 0;
}

void AlLineAdjCP1Target(const int32_t* points4, const int32_t* matrix9) {
    if (points4 != nullptr) memcpy(g_adj.alCp1Target, points4, sizeof g_adj.alCp1Target);
    if (matrix9 != nullptr) memcpy(g_adj.alCp1Xyz, matrix9, sizeof g_adj.alCp1Xyz);
}

void AlLineAdjCP1SetPBoxValue(const int32_t* reference4, const int32_t* box4) {
    int32_t m[9];
    // The matrix takes the box points onto the reference points; if the box points coincide, the
    // earlier alCp1Ref stays.
    if (reference4 != nullptr && box4 != nullptr && Similarity(box4, reference4, m))
        memcpy(g_adj.alCp1Ref, m, sizeof m);
}

void AlLineAdjCP1Threshold(int32_t max, int32_t min) {
    g_adj.alCp1Threshold[0] = max;
    g_adj.alCp1Threshold[1] = min;
}

uint32_t AlLineAdjCP1Exec(int32_t* matrix9, int32_t* inverse9, int32_t* out4, const int32_t* rgb1, const int32_t* rgb2) {
    if (matrix9 == nullptr || inverse9 == nullptr || out4 == nullptr || rgb1 == nullptr || rgb2 == nullptr) return 0;
    int32_t measured[4];
    if (!ToXy(rgb1, &measured[0], &measured[1]) || !ToXy(rgb2, &measured[2], &measured[3])) return 0;
    for (int32_t v : measured)
        if (v < g_adj.alCp1Threshold[1] || v > g_adj.alCp1Threshold[0]) return 0;
    int32_t s[9];
    if (!Similarity(measured, g_adj.alCp1Target, s)) return 0;
    AlFixMul3x3(matrix9, s, g_adj.alCp1Ref);
    memcpy(g_adj.alCp1Result, matrix9, sizeof g_adj.alCp1Result);
    for (int k = 0; k < 2; ++k) {
        const int32_t v[3] = {measured[2 * k], measured[2 * k + 1], kOne};
        int32_t t[3];
        AlFixMul3x1(t, matrix9, v);
        out4[2 * k] = t[0];
        out4[2 * k + 1] = t[1];
    }
    // matrix9 and out4 are already filled here, so a 0 for a matrix without an inverse does not
    // mean they are untouched.
    return AlFixMInv3x3(inverse9, matrix9) ? 1 : 0;
}

void AlLineAdjCP2Target(const int32_t* patches21, const int32_t* weights7) {
    // Normalise may stop half way, so a failed reference is cleared whole rather than left as a
    // mix of old and new channels.
    if (patches21 != nullptr && !Normalise(patches21, g_adj.alCp2Ref)) memset(g_adj.alCp2Ref, 0, sizeof g_adj.alCp2Ref);
    if (weights7 != nullptr) memcpy(g_adj.alCp2Weight, weights7, sizeof g_adj.alCp2Weight);
}

void AlLineAdjSetCP2JudgeFrames(const AlLineAdjJudge* windows7) {
    if (windows7 != nullptr) memcpy(g_adj.atJudge, windows7, sizeof g_adj.atJudge);
}

void AlLineAdjPolar(int32_t a, int32_t b, int32_t* radius, int32_t* degrees) {
    const int64_t r2 = int64_t{a} * a + int64_t{b} * b;
    int64_t r = 0;
    // Integer square root, one bit at a time from the top: a bit stays if the square is still no
    // more than r2. r2 is Q32, so its root is Q16 again; 3.0 and 4.0 give 5.0.
    for (int64_t bit = int64_t{1} << 31; bit != 0; bit >>= 1)
        if ((r + bit) * (r + bit) <= r2) r += bit;
    *radius = static_cast<int32_t>(std::min<int64_t>(r, INT32_MAX));
    const int32_t first = AlFixMul(AlFixAtan2(std::abs(a), std::abs(b)), kRadToDeg);  // 0..90
    // The signs unfold the quadrant, with a as the horizontal axis: (-1, -1) has first = 45 and
    // ends at 225. With b below 0, a first of 0 would give 360, so it is set to 0.
    int32_t d = first;
    if (a < 0 && b >= 0) d = kDeg180 - first;
    if (a < 0 && b < 0) d = kDeg180 + first;
    if (a >= 0 && b < 0) d = first == 0 ? 0 : kDeg360 - first;
    *degrees = d;
}

// Fits a matrix taking the unit's normalised patches to the golden ones, then judges each
// corrected patch. It returns -1 with both outputs untouched when no matrix comes out, 0 when all
// patches pass, else one bit per failed patch.
int32_t AlLineAdjCP2Exec(int32_t* matrix9, int32_t* polar14, const int32_t* patches21) {
    if (matrix9 == nullptr || polar14 == nullptr || patches21 == nullptr) return -1;
    int32_t unit[ALLINEADJ_PATCHES * 3];
    if (!Normalise(patches21, unit)) return -1;
    // Weighted normal equations: A = sum w u u^T, B_j = sum w u r_j; row j of the matrix
    // is A^-1 B_j.
    int64_t a64[9] = {}, b64[9] = {};
    for (int p = 0; p < ALLINEADJ_PATCHES; ++p) {
        const int32_t* u = unit + 3 * p;
        const int32_t* r = g_adj.alCp2Ref + 3 * p;
        const int64_t w = g_adj.alCp2Weight[p];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                a64[i * 3 + j] += (w * ((int64_t{u[i]} * u[j]) >> 16)) >> 16;
                b64[j * 3 + i] += (w * ((int64_t{u[i]} * r[j]) >> 16)) >> 16;
            }
    }
    int32_t a[9], rhs[3];
    for (int i = 0; i < 9; ++i) a[i] = static_cast<int32_t>(std::clamp<int64_t>(a64[i], INT32_MIN, INT32_MAX));
    for (int i = 0; i < 3; ++i) rhs[i] = static_cast<int32_t>(std::clamp<int64_t>(b64[i], INT32_MIN, INT32_MAX));
    uint16_t pivots[3];
    // The solver turns rhs into row 0 and leaves the inverse in a, so rows 1 and 2 need one
    // multiplication each and no second elimination.
    if (!AlFixSoe1Gauss(3, a, rhs, pivots)) return -1;  // a is now A^-1
    int32_t m[9];
    memcpy(m, rhs, sizeof rhs);
    for (int j = 1; j < 3; ++j) {
        int32_t bj[3];
        for (int i = 0; i < 3; ++i) bj[i] = static_cast<int32_t>(std::clamp<int64_t>(b64[j * 3 + i], INT32_MIN, INT32_MAX));
        AlFixMul3x1(m + 3 * j, a, bj);
    }
    for (int c = 0; c < 3; ++c) {
        const int32_t sum = m[c] + m[3 + c] + m[6 + c];
        if (sum == 0) return -1;
        for (int r = 0; r < 3; ++r) m[r * 3 + c] = AlFixDiv(m[r * 3 + c], sum);
    }
    memcpy(matrix9, m, sizeof m);
    int32_t failed = 0;
    for (int p = 0; p < ALLINEADJ_PATCHES; ++p) {
        int32_t v[3];
        AlFixMul3x1(v, m, unit + 3 * p);
        int32_t radius, angle;
        // The axes are channel 0 minus channel 1 and channel 2 minus channel 1, so a patch with
        // equal channels sits at radius 0.
        AlLineAdjPolar(v[0] - v[1], v[2] - v[1], &radius, &angle);
        polar14[2 * p] = g_adj.alPolar[2 * p] = radius;
        polar14[2 * p + 1] = g_adj.alPolar[2 * p + 1] = angle;
        // Patch 0 takes bit 6 and patch 6 takes bit 0: if just these two fail, the result is 64 +
        // 1 = 65.
        if (!Judge(g_adj.atJudge[p], radius, angle)) failed |= 1 << (6 - p);
    }
    return failed;
}

}  // extern "C"
