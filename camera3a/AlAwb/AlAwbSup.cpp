// The AWB support corrections and the AWB log.
#include <camera3a/AlAwbSup.h>
#include <string.h>

#include <algorithm>
#include <cstdint>

namespace {

// Fixed point is Q16 from here on, so 0x10000 is 1.0; colour temperatures are kelvin in Q16 as
// well.
constexpr int32_t kOne = 0x10000;
constexpr int32_t kLedMin = 3276;       // 0.05: a weaker flash changes nothing
constexpr int32_t kLedMixMin = 656;     // 0.01
constexpr int32_t kLedScale = 58982;    // 0.9
constexpr int32_t kCtLo = 4000 * kOne, kCtHi = 8000 * kOne;
constexpr int32_t kCastBvMin = -78642;  // -1.2
constexpr int32_t kCastBvMax = 163840;  // 2.5
constexpr int32_t kSkinX = 21784, kSkinY = 22767;
// Written as a base and a span: the test c - kCtBase > kCtSpan is true above 7,500 K.
constexpr int32_t kCtBase = 0x12C00000, kCtSpan = 0xA8C0000;  // 4,800 K and 2,700 K

// Side of a line through two points. With c[0] = c[4] - c[2], as both callers' tables have it, the
// result is zero at (c[1], c[4]) and (c[3], c[2]), positive at smaller x and negative at larger x.
// The products stay in 64 bits; just the sign is used.
int64_t Line(int32_t x, int32_t y, const int32_t c[5]) {
    return int64_t{c[0]} * x + int64_t{c[1]} * (c[2] - y) + int64_t{c[3]} * (y - c[4]);
}

int32_t Lerp(int32_t a, int32_t b, int32_t t) { return a + AlFixMul(b - a, t); }

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The low half is masked so that a negative value cannot spill its sign bits into the high half.
uint32_t Pair(int32_t hi, int32_t lo) { return static_cast<uint32_t>(hi) << 16 | (static_cast<uint32_t>(lo) & 0xFFFF); }

}  // namespace

extern "C" {

void AlAwbSupInit(AlAwbSup* sup, AlAwb* awb, uint32_t word) {
    if (sup == nullptr) return;
    memset(sup, 0, sizeof *sup);
    sup->pAwb = awb;
    sup->ulWord = word;
    // Equal limits of 20.0 make the preference fade a plain switch: full gains up to Bv 20, none
    // above it.
    sup->lBvLo = sup->lBvHi = 20 * kOne;
    sup->alPreferGain[0] = sup->alPreferGain[1] = sup->alPreferGain[2] = kOne;
}

void AlAwbSupSetCorrectStatus(AlAwbSup* sup, const AlAwbSupStatus* st) {
    if (sup == nullptr || st == nullptr) return;
    sup->ucFace = static_cast<uint8_t>(st->ulFace);
    sup->ucLed = static_cast<uint8_t>(st->ulLed);
    sup->lLedRatio = std::clamp(st->lLedRatio, 0, kOne);
    sup->lLedX = st->lLedX, sup->lLedY = st->lLedY;
    sup->lLedX2 = st->lLedX2, sup->lLedY2 = st->lLedY2;
    sup->ucLedMode = static_cast<uint8_t>(st->ulLedMode <= 2 ? st->ulLedMode : 0);
}

void AlAwbSupCorrectColorCast(AlAwbSup* sup, uint32_t, int32_t* gains3, int32_t* matrix9) {
    if (sup == nullptr || sup->pAwb == nullptr || gains3 == nullptr || matrix9 == nullptr) return;
    AlAwb* awb = sup->pAwb;
    // Counts are held to 0x7FFF, the largest value whose shift by 16 still fits an int32.
    const int32_t w = static_cast<int32_t>(std::min<uint32_t>(AlAwbGetWhiteBlockCount(awb, 1), 0x7FFF));
    const int32_t k = static_cast<int32_t>(std::min<uint32_t>(AlAwbGetWhiteBlockCount(awb, 0), 0x7FFF));
    const int32_t s = static_cast<int32_t>(std::min<uint32_t>(AlAwbGetBlockCountEx1(awb, 0) + AlAwbGetBlockCountEx1(awb, 2), 0x7FFF));
    const int32_t e = static_cast<int32_t>(std::min<uint32_t>(AlAwbGetBlockCountEx2(awb, 1), 0x7FFF));
    sup->ulSkin = static_cast<uint32_t>(s);
    sup->ulGreen = static_cast<uint32_t>(e);
    sup->ulEx2 = AlAwbGetBlockCountEx2(awb, 0) + AlAwbGetBlockCountEx2(awb, 1) + AlAwbGetBlockCountEx2(awb, 2);
    sup->alLargeY[0] = AlAwbGetAuxLargeY(awb, 0);
    sup->alLargeY[1] = AlAwbGetAuxLargeY(awb, 1);
    // Cleared before the gate below, so a frame that fails it logs 0 and not the previous frame's
    // scores. The scores do not steer the mix.
    sup->alCastScore[0] = sup->alCastScore[1] = 0;
    int32_t bv = AlAwbGetBv(awb);
    if (AlAwbGetMapRange(awb) == 0 && bv >= kCastBvMin && w > 2) {
        // Example for the first score: bv 1.0, s = 4 and w = 4 give 6396 - 20323 - 10620 + 298654
        // = 274107, about 4.18.
        bv = std::min(bv, kCastBvMax);
        // Counts enter as fractions of 128 blocks (count << 9 in Q16).
        if (s >= 3) sup->alCastScore[0] = AlFixMul(6396, bv) + AlFixMul(-650327, s << 9) + AlFixMul(-339836, w << 9) + 298654;
        // In real numbers 2 * bv - w + 3.8: bv 1.0 with w = 3 gives 2.8.
        if (e > 13) sup->alCastScore[1] = 2 * bv - (w << 16) + 249036;
    }
    int32_t cx, cy, mx, my, ratio = 0;
    AlAwbGetCurrentXy(awb, &cx, &cy);
    if (k <= 50 && sup->ucFace != 0 && cx >= kSkinX) {
        mx = kSkinX, my = kSkinY;
        // The ratio falls by about 0.02 per block and is capped at a half: k = 25 still gives 0.5,
        // k = 26 about 0.48, k = 50 nearly 0. The k <= 50 test above is what keeps it from going
        // negative.
        ratio = std::min(kOne - 1310 * k, kOne / 2);
    } else {
        AlAwbGetAuxXy(awb, 1, &mx, &my);
    }
    sup->lCastMixRatio = ratio;
    AlAwbCalcLightMix(awb, mx, my, ratio, gains3, matrix9);
}

void AlAwbSupCorrectLed(AlAwbSup* sup, int32_t* gains3, int32_t* matrix9, int32_t x, int32_t y) {
    if (sup == nullptr || sup->pAwb == nullptr || gains3 == nullptr || matrix9 == nullptr) return;
    // Cleared before the early returns, because the log takes a zero here as "no LED mix" and
    // shows the cast ratio instead.
    sup->lLedMixRatio = 0;
    int32_t dx, dy;
    AlAwbGetDetectXy(sup->pAwb, &dx, &dy);
    // The detected point supplies the temperature only if it lies strictly between 4,000 K and
    // 8,000 K; otherwise the caller's point does.
    int32_t c = AlAwbCalcCTemp(dx, dy);
    const bool detected = c > kCtLo && c < kCtHi;
    if (!detected) c = AlAwbCalcCTemp(x, y);
    // Target white point in order of preference: the first LED point if either coordinate is set,
    // then a usable detected point, then the second LED point.
    int32_t lx = sup->lLedX2, ly = sup->lLedY2;
    if (sup->lLedX != 0 || sup->lLedY != 0) {
        lx = sup->lLedX, ly = sup->lLedY;
    } else if (detected) {
        lx = dx, ly = dy;
    }
    if (sup->lLedRatio < kLedMin) return;
    static const int32_t kLine1[5] = {-6095, 19922, 27721, 23003, 21626};
    static const int32_t kLine2[5] = {-5243, 20250, 25034, 22806, 19791};
    int32_t ratio = kOne;
    if (Line(x, y, kLine1) > 0 || c - kCtBase > kCtSpan || Line(x, y, kLine2) < 0) {
        ratio = AlFixMul(sup->lLedRatio, kLedScale);
        if (ratio < kLedMixMin) return;
    }
    sup->lLedMixRatio = ratio;
    // The interpolation is already done in the arguments, hence the fixed ratio of 1.0.
    AlAwbCalcLightMix(sup->pAwb, Lerp(x, lx, ratio), Lerp(y, ly, ratio), kOne, gains3, matrix9);
}

void AlAwbSupSetPreferCastParam(AlAwbSup* sup, uint32_t n, const AlAwbSupPrefer* table, int32_t bvLo, int32_t bvHi) {
    // A rejected call leaves the earlier table and limits in force. Rows must come in ascending
    // lLimit, since the search in AlAwbSupCorrectPreferCast depends on it; n = 0 turns the
    // correction off.
    if (sup == nullptr || n > ALAWBSUP_PREFER_MAX || (n > 0 && table == nullptr)) return;
    sup->ulPreferNum = n;
    if (n > 0) memcpy(sup->atPrefer, table, n * sizeof *table);
    sup->lBvLo = std::min(bvLo, bvHi);
    sup->lBvHi = std::max(bvLo, bvHi);
}

void AlAwbSupCorrectPreferCast(AlAwbSup* sup, int32_t x, int32_t y, int32_t* gains3) {
    if (sup == nullptr || gains3 == nullptr) return;
    int32_t* pg = sup->alPreferGain;
    // Reset first, so that the early return below leaves unity gains for the log and gains3
    // untouched.
    pg[0] = pg[1] = pg[2] = kOne;
    const uint32_t n = sup->ulPreferNum;
    const int32_t cct = AlAwbCalcCTemp(x, y);
    if (n == 0 || cct <= 0) return;
    // Reciprocal temperature, 10,000 K / cct: 5,000 K gives 2.0, and warmer light gives larger
    // values. The rows' lLimit is in this unit.
    const int32_t m = AlFixDiv(10000 * kOne, cct);
    const AlAwbSupPrefer* e = sup->atPrefer;
    // Outside the table the end rows hold. A single row is fully covered by these two branches, so
    // the interpolation has at least two.
    if (m < e[0].lLimit) {
        memcpy(pg, e[0].alGain, sizeof e[0].alGain);
    } else if (m >= e[n - 1].lLimit) {
        memcpy(pg, e[n - 1].alGain, sizeof e[0].alGain);
    } else {
        // Stopping at i + 2 < n keeps row i + 1 inside the table.
        uint32_t i = 0;
        while (i + 2 < n && m >= e[i + 1].lLimit) ++i;
        const int32_t span = e[i + 1].lLimit - e[i].lLimit;
        // With limits 1.5 and 2.5, m = 2.0 gives t = 0.5, so gains of 1.0 and 1.2 blend to 1.1.
        const int32_t t = span > 0 ? AlFixDiv(m - e[i].lLimit, span) : kOne;
        for (int k = 0; k < 3; ++k) pg[k] = Lerp(e[i].alGain[k], e[i + 1].alGain[k], t);
    }
    // Bright scenes keep their own colour: the cast fades out over the Bv range.
    const int32_t bv = sup->pAwb != nullptr ? AlAwbGetBv(sup->pAwb) : 0;
    if (bv > sup->lBvHi) {
        pg[0] = pg[1] = pg[2] = kOne;
    } else if (bv > sup->lBvLo) {
        // The divisor cannot be zero: bv is above the lower limit and not above the upper one.
        const int32_t t = AlFixDiv(bv - sup->lBvLo, sup->lBvHi - sup->lBvLo);
        for (int k = 0; k < 3; ++k) pg[k] = Lerp(pg[k], kOne, t);
    }
    for (int k = 0; k < 3; ++k) gains3[k] = AlFixMul(gains3[k], pg[k]);
    AlAwbCalcNormalizeGain(gains3);
}

void AlAwbSupCorrectFace(AlAwbSup*) {}

void AlAwbSupGetLog(const AlAwbSup* sup, void* destination) {
    if (destination == nullptr) return;
    auto* p = static_cast<uint8_t*>(destination);
    // Clearing first gives an all-zero log without a module, and zeros in the bytes that no field
    // below fills.
    memset(p, 0, ALAWBSUP_LOG_BYTES);
    if (sup == nullptr || sup->pAwb == nullptr) return;
    const AlAwb* awb = sup->pAwb;
    memcpy(p, "BWLA", 4);
    int32_t x, y;
    AlAwbGetDetectXy(awb, &x, &y);
    Put32(p + 4, Pair(x, y));
    AlAwbGetCurrentXy(awb, &x, &y);
    Put32(p + 8, Pair(x, y));
    Put32(p + 12, static_cast<uint32_t>(AlAwbGetBv(awb)));
    Put32(p + 16, AlAwbGetAutoMode(awb) << 24 | AlAwbGetMapRange(awb) << 16 | AlAwbGetIdealWbGainMode(awb) << 8 |
                      sup->ucFace);
    AlAwbGetLightMixXy(awb, &x, &y);
    Put32(p + 20, Pair(x, y));
    Put32(p + 24, Pair(sup->alLargeY[0], sup->alLargeY[1]));
    Put32(p + 28, static_cast<uint32_t>(sup->ucLedMode) << 8 | sup->ucLed);
    Put32(p + 32, static_cast<uint32_t>(sup->lLedRatio));
    Put32(p + 36, static_cast<uint32_t>(sup->lLedMixRatio != 0 ? sup->lLedMixRatio : sup->lCastMixRatio));
    Put32(p + 40, static_cast<uint32_t>(sup->alCastScore[0]));
    Put32(p + 44, static_cast<uint32_t>(sup->alCastScore[1]));
    // Capped before the split into bytes, or 65536 blocks would read as 0.
    const uint32_t white1 = std::min<uint32_t>(AlAwbGetWhiteBlockCount(awb, 1), 0xFFFF);
    p[48] = static_cast<uint8_t>(white1), p[49] = static_cast<uint8_t>(white1 >> 8);
    // Bytes 50-53: the Ex2 count in the low half, green (high byte) and skin (low byte)
    // counts in the high half, each held to what its field can show.
    const uint32_t ex2 = std::min<uint32_t>(sup->ulEx2, 0xFFFF);
    const uint32_t greenSkin = std::min<uint32_t>(sup->ulGreen, 0xFF) << 8 | std::min<uint32_t>(sup->ulSkin, 0xFF);
    // Example: ex2 = 5, green 300 and skin 2 give 0xFF020005, stored as 05 00 02 FF.
    const uint32_t word50 = greenSkin << 16 | ex2;
    for (int i = 0; i < 4; ++i) p[50 + i] = static_cast<uint8_t>(word50 >> (8 * i));
    Put32(p + 56, sup->ucStatus);
    for (int k = 0; k < 3; ++k) Put32(p + 60 + 4 * k, static_cast<uint32_t>(sup->alPreferGain[k]));
}

}  // extern "C"
