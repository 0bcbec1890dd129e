// Scene detection: source-record setters, region colour sums and chromaticities, the
// colour-temperature polynomial and the sky, night, green and backlight memberships.
#include <camera3a/AlScn.h>
#include <string.h>

#include <algorithm>
#include <cstdlib>

#include "../AlUtil/Src/AlErrCounters.h"

extern "C" {
// Process-wide totals behind AlScnSetErrCode: level 0 counts in the first pair, another level in
// the second pair, and each reason holds only the latest code. AlScnInit clears all four before it
// checks its arguments, so a failed init still wipes the earlier history.
uint32_t guiAlScnErrResult, guiAlScnErrReason, guiAlScnWarResult, guiAlScnWarReason;
}

namespace {

// Ratios, chromaticities, gains and matrix entries in this module are Q16 fixed point, so 1.0 is
// 65536.
constexpr int32_t kOne = ALFIX_ONE;
constexpr int32_t kDefaultX = 21757;  // 0.3320
constexpr int32_t kDefaultY = 22806;  // 0.3480
constexpr uint32_t kErrBase = 0x02010000u;
// The OR of the five flags below; a new setting needs its bit added here, or the value AlScnInit
// gives it never reaches the work record.
constexpr uint32_t kAllDirty = 0x1F;
// One bit per group of settings. A setter stores into the AlScn and raises its bit; ApplySettings
// copies only the raised groups into the work record at the next AlScnExec.
enum { kDirtySize = 1, kDirtyMap = 2, kDirtyGain = 4, kDirtyCc = 8, kDirtyXyz = 16 };

const int32_t kIdentity[9] = {kOne, 0, 0, 0, kOne, 0, 0, 0, kOne};
// sRGB (D65) to XYZ.
const int32_t kSrgbToXyz[9] = {27027, 23436, 11830, 13933, 46871, 4732, 1265, 7812, 62292};

// The tuning triples, process-wide.
struct ScnTuningTriples {
    // Order matters: brightness lBv, lMv, then raw chromaticity x and y. The sky arrays below hold
    // an x triple followed by a y triple.
    AlScnTriple atSkyComm[4];
    AlScnTriple atSkyBlue[2];
    AlScnTriple atSkyObsc[2];
    AlScnTriple atSkyCloud[2];
    AlScnTriple atBakNig[2];
    AlScnTriple atBakGrn[2];
    // The set is shared by every AlScn, and AlScnInit leaves it alone. Until a setter fills it,
    // each triple is all zero, which Membership scores as 1.0 for the value 0 and as 0 for
    // anything else.
    AlScnTriple atBackLight[3];
} g_tun;

// Builds the code from the setter's number and returns the setters' failure value. Function 0x4B
// gives 0x02014B01.
uint32_t NullSource(uint32_t function) {
    AlScnSetErrCode(0, kErrBase | (function << 8) | 1);
    return 1;
}

// An index past the last region is clamped, not refused: region 12 reads and writes region 8.
AlScnRegion& Region(AlScnSrc* src, uint32_t index) { return src->atRegion[std::min<uint32_t>(index, 8)]; }

// Caps from above only; a negative ratio passes through unchanged.
int32_t LimitToOne(int32_t v) { return std::min(v, kOne); }

// Every source setter: a null record is an error of the setter's number.
template <class Fn>
uint32_t SetSource(AlScnSrc* src, uint32_t function, Fn&& set) {
    // The null test comes before the callback, so each lambda may dereference its record freely.
    if (src == nullptr) return NullSource(function);
    set(*src);
    return 0;
}

// A chromaticity setter also keeps the colour temperature of the pair.
void SetPoint(int32_t* x, int32_t* y, int32_t* cct, int32_t vx, int32_t vy) {
    *x = vx;
    *y = vy;
    *cct = AlScnCalcXYtoCTemp(vx, vy);
}

// 1 - clamp((|v - centre| - inner) / (outer - inner), 0, 1); a triple without a slope
// (outer <= inner) is a step at inner rather than a division by zero.
int32_t Membership(const AlScnTriple& t, int32_t v) {
    // Widened to 64 bits so that the difference of two far-apart 32-bit values cannot overflow.
    // With centre 4.0, inner 1.0 and outer 3.0, a value of 6.0 lies 1.0 beyond inner in a span of
    // 2.0 and scores 0.5.
    int64_t d = std::llabs(static_cast<int64_t>(v) - t.lCentre) - t.lInner;
    if (d <= 0) return kOne;
    int64_t span = static_cast<int64_t>(t.lOuter) - t.lInner;
    if (span <= 0 || d >= span) return 0;
    return kOne - static_cast<int32_t>((d << 16) / span);
}

// Chromaticity (X, Y) / (X + Y + Z) of the matrix applied to a colour; 0 when the sum is 0.
void Chromaticity(const int32_t* m9, const int32_t* rgb, int32_t* x, int32_t* y) {
    int32_t xyz[3];
    AlFixMul3x1(xyz, m9, rgb);
    int64_t s = static_cast<int64_t>(xyz[0]) + xyz[1] + xyz[2];
    // A region that received no light has a zero sum; it reports (0, 0) instead of dividing by
    // zero.
    if (s == 0) {
        *x = *y = 0;
        return;
    }
    *x = static_cast<int32_t>((static_cast<int64_t>(xyz[0]) << 16) / s);
    *y = static_cast<int32_t>((static_cast<int64_t>(xyz[1]) << 16) / s);
}

// Brings the work record up to date before a frame is measured. The colour step reads these
// settings from the work record alone, so setters called between two frames take effect together
// at the next AlScnExec.
void ApplySettings(AlScn* scn) {
    AlScnWork* w = scn->pWork;
    if (scn->ulDirty & kDirtySize) {
        w->ulColumns = scn->ulColumns;
        w->ulRows = scn->ulRows;
    }
    // Only the pointer is taken, so the caller's map must stay alive and in place for as long as
    // frames are processed.
    if (scn->ulDirty & kDirtyMap) w->pucMap = scn->pucMap;
    if (scn->ulDirty & kDirtyGain) memcpy(w->alGain, scn->alGain, sizeof w->alGain);
    if (scn->ulDirty & kDirtyCc) memcpy(w->alCc, scn->alCc, sizeof w->alCc);
    if (scn->ulDirty & kDirtyXyz) memcpy(w->alXyz, scn->alXyz, sizeof w->alXyz);
    scn->ulDirty = 0;
}

// The matrices round each product to an integer: a dark region's sums of a few
// hundred would lose the third decimal of its chromaticity, so they are scaled up
// first (a common factor leaves the chromaticity as it is).
void ScaleUp(const int32_t* sums, int32_t* out) {
    // The shift stops once the largest channel reaches 2^22. A peak of 300 is shifted by 14 to
    // 4915200; a peak already at 2^22 or more stays as it is. The peak > 0 test ends the loop for
    // an all-zero region, which would otherwise shift forever.
    int32_t peak = std::max({sums[0], sums[1], sums[2]});
    int shift = 0;
    while (peak > 0 && (peak << shift) < (1 << 22)) ++shift;
    for (int c = 0; c < 3; ++c) out[c] = sums[c] << shift;
}

// Turns the frame's RGB grid into two chromaticities per region, raw and colour-corrected, and
// stores them through the source setters so that the matching colour temperatures are refreshed
// too. SkyStep reads the raw points, so this has to run first.
void ColourStep(AlScn* scn, const uint16_t* rgb) {
    AlScnWork* w = scn->pWork;
    AlScnSrc* src = scn->pSrc;
    AlScnMetSmplRGB(w->alSum, rgb, w->pucMap, w->ulColumns, w->ulRows);
    int64_t mean[4] = {0, 0, 0, 0};
    for (uint32_t r = 0; r < ALSCN_REGIONS; ++r) {
        int32_t raw[3];
        ScaleUp(&w->alSum[r * 3], raw);
        int32_t balanced[3], corrected[3], rx, ry, cx, cy;
        // Gains come before the colour matrix. The raw point below deliberately uses the sums
        // without gains, since it describes the light as the sensor saw it.
        for (int c = 0; c < 3; ++c) balanced[c] = AlFixMul(raw[c], w->alGain[c]);
        AlFixMul3x1(corrected, w->alCc, balanced);
        Chromaticity(w->alXyz, raw, &rx, &ry);
        // Corrected colours are in sRGB primaries, so they use the fixed matrix; the configurable
        // alXyz applies to raw sensor colours only.
        Chromaticity(kSrgbToXyz, corrected, &cx, &cy);
        AlScnSrc9wnSetRcCIE(src, r, rx, ry);
        AlScnSrc9wnSetCcCIE(src, r, cx, cy);
        mean[0] += rx;
        mean[1] += ry;
        mean[2] += cx;
        mean[3] += cy;
    }
    // Plain averages of the nine points, not weighted by brightness: a dark region counts as much
    // as a bright one, and an empty region adds (0, 0).
    AlScnSrcFulSetRcCIEy(src, static_cast<int32_t>(mean[0] / 9), static_cast<int32_t>(mean[1] / 9));
    AlScnSrcFulSetCcCIEy(src, static_cast<int32_t>(mean[2] / 9), static_cast<int32_t>(mean[3] / 9));
}

// Scores each region as sky and then refines the result into three chained stages. It relies on
// the regions' lBv, lMv and raw chromaticity being current.
void SkyStep(AlScnSrc* src) {
    int64_t total = 0, countedScore = 0, cx = 0, cy = 0;
    int counted = 0;
    for (const AlScnRegion& r : src->atRegion) {
        // The four memberships are multiplied, so a single 0 rules the region out, and several
        // middling ones sink quickly: four values of 0.8 give about 0.41.
        int32_t score = AlFixMul(AlFixMul(Membership(g_tun.atSkyComm[0], r.lBv), Membership(g_tun.atSkyComm[1], r.lMv)),
                                 AlFixMul(Membership(g_tun.atSkyComm[2], r.lRcX), Membership(g_tun.atSkyComm[3], r.lRcY)));
        total += score;
        // Only regions scoring above one half feed the stage score and the mean sky colour, so
        // that weak candidates do not pull the colour away.
        if (score > kOne / 2) {
            ++counted;
            countedScore += score;
            cx += r.lRcX;
            cy += r.lRcY;
        }
    }
    int32_t* res = src->alResult;
    // The overall score averages over all nine regions, the stage score below over the counted
    // ones only. With three regions at 1.0 and six at 0, this is 21845, cut to 21840 by clearing
    // the low four bits, while the stage starts at 65536.
    res[ALSCN_RES_SKY] = static_cast<int32_t>(total / 9) & ~0xF;
    // With no counted region the stage stays 0, and every product below is 0 whatever the tuning
    // says about the point (0, 0).
    int32_t stage = 0, x = 0, y = 0;
    if (counted > 0) {
        stage = static_cast<int32_t>(countedScore / counted) & ~0xF;
        x = static_cast<int32_t>(cx / counted);
        y = static_cast<int32_t>(cy / counted);
    }
    const AlScnTriple* stages[3] = {g_tun.atSkyBlue, g_tun.atSkyObsc, g_tun.atSkyCloud};
    for (int k = 0; k < 3; ++k) {
        // The stage carries over, so each result is the previous one times its own x and y
        // memberships. A later stage can never exceed an earlier one, and a 0 in the first clears
        // all three.
        stage = AlFixMul(stage, AlFixMul(Membership(stages[k][0], x), Membership(stages[k][1], y)));
        res[ALSCN_RES_SKY_BLUE + k] = stage;
    }
}

// Σ bin_k · (-3.0 + 0.5k) over the six darkest bins, and their total.
void DarkSums(const AlScnHis& his, int64_t* weighted, int64_t* total) {
    *weighted = *total = 0;
    // Bin 0 weighs -3.0 and bin 5 weighs -0.5, so the weighted sum is never positive. A histogram
    // with fewer than six bins is summed as far as it goes, and an empty one yields 0 and 0.
    for (uint32_t k = 0; k < 6 && k < his.ulCount; ++k) {
        *weighted += static_cast<int64_t>(his.ausBin[k]) * (-3 * kOne + static_cast<int32_t>(k) * kOne / 2);
        *total += his.ausBin[k];
    }
}

}  // namespace

extern "C" {

void AlScnRstErrCode(void) { alerr::Counters{guiAlScnErrResult, guiAlScnErrReason, guiAlScnWarResult, guiAlScnWarReason}.Reset(); }

void AlScnSetErrCode(uint32_t level, uint32_t code) { alerr::Counters{guiAlScnErrResult, guiAlScnErrReason, guiAlScnWarResult, guiAlScnWarReason}.Set(level, code); }

// Puts all three caller-owned records into a working default state and links them. The AlScn keeps
// the pointers, so source and work must outlive it. Returns null, with the records untouched, if
// one of them is missing.
AlScn* AlScnInit(AlScn* scn, AlScnSrc* source, AlScnWork* work) {
    AlScnRstErrCode();
    if (scn == nullptr || source == nullptr || work == nullptr) {
        AlScnSetErrCode(1, 0x02010001);
        return nullptr;
    }
    memset(source, 0, sizeof *source);
    memset(work, 0, sizeof *work);
    for (AlScnRegion& r : source->atRegion) {
        // Neutral starting values, so that a run before the first measurement already has a
        // plausible brightness and colour.
        r.lBv = 4 * kOne;
        r.lRcX = r.lCcX = kDefaultX;
        r.lRcY = r.lCcY = kDefaultY;
        r.lRcCTemp = r.lCcCTemp = AlScnCalcXYtoCTemp(kDefaultX, kDefaultY);
    }
    source->lFulBv = source->lFulBvOfs = 4 * kOne;
    source->lRcX = source->lCcX = kDefaultX;
    source->lRcY = source->lCcY = kDefaultY;
    source->lRcCTemp = source->lCcCTemp = AlScnCalcXYtoCTemp(kDefaultX, kDefaultY);
    memset(scn, 0, sizeof *scn);
    scn->pSrc = source;
    scn->pWork = work;
    scn->ulColumns = scn->ulRows = 16;
    scn->pucMap = nullptr;
    scn->alGain[0] = scn->alGain[1] = scn->alGain[2] = kOne;
    memcpy(scn->alCc, kIdentity, sizeof kIdentity);
    memcpy(scn->alXyz, kSrgbToXyz, sizeof kSrgbToXyz);
    // Everything is marked changed, so the first AlScnExec fills the work record that was just
    // zeroed.
    scn->ulDirty = kAllDirty;
    return scn;
}

// Accepts 3 to 16 blocks each way. A refused size leaves the previous one in force.
uint32_t AlScnSetMetSizBC(AlScn* scn, uint32_t columns, uint32_t rows) {
    if (scn == nullptr) {
        AlScnSetErrCode(0, 0x02011000);
        return 1;
    }
    // The grid holds 16 x 16 blocks: a larger count would read past its planes.
    if (columns < 3 || rows < 3 || columns > 16 || rows > 16) {
        AlScnSetErrCode(0, 0x02011001);
        return 1;
    }
    scn->ulColumns = columns;
    scn->ulRows = rows;
    scn->ulDirty |= kDirtySize;
    return 0;
}

// A null map is accepted and switches the colour step off from the next frame on.
uint32_t AlScnSetMetWndMap(AlScn* scn, const uint8_t* map) {
    if (scn == nullptr) return NullSource(0x11);
    scn->pucMap = map;
    scn->ulDirty |= kDirtyMap;
    return 0;
}

uint32_t AlScnSetMetWbGain(AlScn* scn, int32_t r, int32_t g, int32_t b) {
    if (scn == nullptr) return NullSource(0x12);
    scn->alGain[0] = r;
    scn->alGain[1] = g;
    scn->alGain[2] = b;
    scn->ulDirty |= kDirtyGain;
    return 0;
}

// Takes nine Q16 values in row order. They are copied, so the caller's array may go away
// afterwards.
uint32_t AlScnSetMetCcPram(AlScn* scn, const int32_t* m9) {
    if (scn == nullptr || m9 == nullptr) return NullSource(0x13);
    memcpy(scn->alCc, m9, sizeof scn->alCc);
    scn->ulDirty |= kDirtyCc;
    return 0;
}

uint32_t AlScnSetMetXYZPram(AlScn* scn, const int32_t* m9) {
    if (scn == nullptr || m9 == nullptr) return NullSource(0x14);
    memcpy(scn->alXyz, m9, sizeof scn->alXyz);
    scn->ulDirty |= kDirtyXyz;
    return 0;
}

// Each tuning setter copies a full array, so the caller must supply four triples here, two in the
// next five and three for the backlight. A null pointer keeps the triples already loaded.
void AlScnSetTunSkyComm(const AlScnTriple* t) { if (t) memcpy(g_tun.atSkyComm, t, sizeof g_tun.atSkyComm); }
void AlScnSetTunSkyBlue(const AlScnTriple* t) { if (t) memcpy(g_tun.atSkyBlue, t, sizeof g_tun.atSkyBlue); }
void AlScnSetTunSkyObsc(const AlScnTriple* t) { if (t) memcpy(g_tun.atSkyObsc, t, sizeof g_tun.atSkyObsc); }
void AlScnSetTunSkyCloud(const AlScnTriple* t) { if (t) memcpy(g_tun.atSkyCloud, t, sizeof g_tun.atSkyCloud); }
void AlScnSetTunBakNig(const AlScnTriple* t) { if (t) memcpy(g_tun.atBakNig, t, sizeof g_tun.atBakNig); }
void AlScnSetTunBakGrn(const AlScnTriple* t) { if (t) memcpy(g_tun.atBakGrn, t, sizeof g_tun.atBakGrn); }

// Backlight triples come with the scene tuning only; the IP sets them.
void AlScnSetTunBackLightInternal(const AlScnTriple* t) {
    if (t) memcpy(g_tun.atBackLight, t, sizeof g_tun.atBackLight);
}

uint32_t AlScnSrcFacSetStatus(AlScnSrc* src, uint32_t status) {
    // Statuses above 2 are stored as 2.
    return SetSource(src, 0x20, [&](AlScnSrc& s) { s.ulFacStatus = std::min<uint32_t>(status, 2); });
}
uint32_t AlScnSrcFacSetPosTL(AlScnSrc* src, int32_t x, int32_t y) {
    return SetSource(src, 0x21, [&](AlScnSrc& s) { s.alFacTL[0] = x, s.alFacTL[1] = y; });
}
uint32_t AlScnSrcFacSetPosBR(AlScnSrc* src, int32_t x, int32_t y) {
    return SetSource(src, 0x22, [&](AlScnSrc& s) { s.alFacBR[0] = x, s.alFacBR[1] = y; });
}
uint32_t AlScnSrcFacSetExpMv(AlScnSrc* src, int32_t mv) {
    return SetSource(src, 0x23, [&](AlScnSrc& s) { s.lFacMv = mv; });
}
uint32_t AlScnSrc9wnSetExpBv(AlScnSrc* src, uint32_t region, int32_t bv) {
    return SetSource(src, 0x30, [&](AlScnSrc& s) { Region(&s, region).lBv = bv; });
}
uint32_t AlScnSrc9wnSetExpMv(AlScnSrc* src, uint32_t region, int32_t mv) {
    return SetSource(src, 0x31, [&](AlScnSrc& s) { Region(&s, region).lMv = mv; });
}
uint32_t AlScnSrc9wnSetRcCIE(AlScnSrc* src, uint32_t region, int32_t x, int32_t y) {
    return SetSource(src, 0x32, [&](AlScnSrc& s) {
        AlScnRegion& r = Region(&s, region);
        SetPoint(&r.lRcX, &r.lRcY, &r.lRcCTemp, x, y);
    });
}
uint32_t AlScnSrc9wnSetCcCIE(AlScnSrc* src, uint32_t region, int32_t x, int32_t y) {
    return SetSource(src, 0x33, [&](AlScnSrc& s) {
        AlScnRegion& r = Region(&s, region);
        SetPoint(&r.lCcX, &r.lCcY, &r.lCcCTemp, x, y);
    });
}
uint32_t AlScnSrcFulSetExpMv(AlScnSrc* src, int32_t mv, int32_t reference) {
    // The full-frame pairs go in together, so a value and its companion always belong to the same
    // measurement.
    return SetSource(src, 0x40, [&](AlScnSrc& s) { s.lFulMv = mv, s.lFulMvRef = reference; });
}
uint32_t AlScnSrcFulSetExpBv(AlScnSrc* src, int32_t bv, int32_t bvWithOffset) {
    return SetSource(src, 0x41, [&](AlScnSrc& s) { s.lFulBv = bv, s.lFulBvOfs = bvWithOffset; });
}
uint32_t AlScnSrcFulSetCon(AlScnSrc* src, const int32_t* contrast4) {
    // Checked here because SetSource tests only the record, and the copy would read through the
    // null array.
    if (contrast4 == nullptr) return NullSource(0x42);
    return SetSource(src, 0x42, [&](AlScnSrc& s) { memcpy(s.alCon, contrast4, sizeof s.alCon); });
}

// Stores the histogram and derives the backlight measure from it: how far, on average, the pixels
// lie from the middle bin 6. This replaces a measure given earlier through AlScnSrcFulSetBackL, so
// a caller with its own value must set it afterwards.
uint32_t AlScnSrcFulSetHis(AlScnSrc* src, const AlScnHis* his) {
    if (src == nullptr || his == nullptr) return NullSource(0x43);
    src->tHis = *his;
    // A bin count beyond the record's bins is kept, but no bin past them is read.
    src->tHis.ulCount = std::min<uint32_t>(his->ulCount, ALSCN_HIS_BINS);
    src->lBackL = 0;
    // The weights only fit a 13-bin histogram; with another count the measure stays 0, and the
    // backlight result with it.
    if (his->ulCount == 13) {
        int64_t dark, total, bright = 0;
        DarkSums(src->tHis, &dark, &total);
        // Bins 7 to 12 weigh 0.5 to 3.0, mirroring the dark side; bin 6 weighs nothing.
        for (int k = 7; k <= 12; ++k) bright += static_cast<int64_t>(his->ausBin[k]) * ((k - 6) * kOne / 2);
        // The dark sum is negative, so subtracting it adds its size. With a quarter of the pixels
        // in bin 0, a quarter in bin 12 and the rest in bin 6, d is 0.75 + 0.75 = 1.5 and the
        // measure is 0.75. From d = 2.0 on it stays at 1.0.
        int64_t d = (bright - dark) >> 16;  // bins are Q16 fractions
        src->lBackL = d <= 2 * kOne ? static_cast<int32_t>(d / 2) : kOne;
    }
    return 0;
}

uint32_t AlScnSrcFulSetWbmMod(AlScnSrc* src, uint32_t mode) {
    return SetSource(src, 0x44, [&](AlScnSrc& s) { s.ulWbmMode = mode; });
}
uint32_t AlScnSrcFulSetWbmWhi(AlScnSrc* src, int32_t map0, int32_t map1) {
    return SetSource(src, 0x45, [&](AlScnSrc& s) { s.alWbmWhite[0] = LimitToOne(map0), s.alWbmWhite[1] = LimitToOne(map1); });
}
uint32_t AlScnSrcFulSetWbmSkn(AlScnSrc* src, int32_t ratio) {
    return SetSource(src, 0x46, [&](AlScnSrc& s) { s.lSkin = LimitToOne(ratio); });
}
uint32_t AlScnSrcFulSetWbmGrn(AlScnSrc* src, int32_t ratio) {
    return SetSource(src, 0x47, [&](AlScnSrc& s) { s.lGreen = LimitToOne(ratio); });
}
uint32_t AlScnSrcFulSetBackL(AlScnSrc* src, int32_t measure) {
    return SetSource(src, 0x48, [&](AlScnSrc& s) { s.lBackL = measure; });
}
uint32_t AlScnSrcFulSetRcCIEy(AlScnSrc* src, int32_t x, int32_t y) {
    return SetSource(src, 0x49, [&](AlScnSrc& s) { SetPoint(&s.lRcX, &s.lRcY, &s.lRcCTemp, x, y); });
}
uint32_t AlScnSrcFulSetCcCIEy(AlScnSrc* src, int32_t x, int32_t y) {
    return SetSource(src, 0x4A, [&](AlScnSrc& s) { SetPoint(&s.lCcX, &s.lCcY, &s.lCcCTemp, x, y); });
}
uint32_t AlScnSrcFulSetParam(AlScnSrc* src, uint32_t index, int32_t value) {
    // Indexes above 7 all land in the last slot.
    return SetSource(src, 0x4B, [&](AlScnSrc& s) { s.alParam[std::min<uint32_t>(index, 7)] = value; });
}

// Adds up the grid per region. The output is cleared first, so missing input gives zero sums
// rather than the last frame's.
void AlScnMetSmplRGB(int32_t* sums, const uint16_t* rgb, const uint8_t* map, uint32_t columns, uint32_t rows) {
    if (sums == nullptr) return;
    memset(sums, 0, sizeof(int32_t) * ALSCN_REGIONS * 3);
    if (rgb == nullptr || map == nullptr) return;
    // Guards direct callers as well, whose sizes have not passed through AlScnSetMetSizBC.
    const uint32_t blocks = std::min<uint32_t>(columns * rows, ALAIS_GRID_BLOCKS);
    for (uint32_t i = 0; i < blocks; ++i) {
        uint32_t region = map[i];
        // A map value outside the regions leaves the block out of the measurement.
        if (region >= ALSCN_REGIONS) continue;
        // The grid is planar: the three colours lie ALAIS_GRID_BLOCKS apart, even when fewer
        // blocks are in use.
        for (int c = 0; c < 3; ++c) sums[region * 3 + c] += rgb[c * ALAIS_GRID_BLOCKS + i];
    }
}

// McCamy's cubic, evaluated by Horner's rule in Q16; the result is in kelvin, also Q16. For x =
// 0.3127 and y = 0.3290, n is about -0.135 and the result about 6505 K.
int32_t AlScnCalcXYtoCTemp(int32_t x, int32_t y) {
    // Outside 0.25 to 0.55 the numerator becomes 0, which makes n zero and returns the constant
    // term, about 5514 K.
    int32_t num = (x >= 0x4000 && x <= 36044) ? x - 21757 : 0;
    // An out-of-range y falls back to the default point's denominator, 22806 - 12176. The limits
    // keep the divisor at 4208 or more, and the largest result near 21000 K, which still fits a
    // Q16 int32.
    int32_t den = (y >= 0x4000 && y <= 0x8000) ? y - 12176 : 10630;
    int32_t n = AlFixDiv(num, den);
    int32_t c = AlFixMul(-437 * kOne, n) + 3601 * kOne;
    c = AlFixMul(c, n) - 6861 * kOne;
    return AlFixMul(c, n) + 361385820;
}

// Runs one frame: settings, colours, sky, then the remaining scores. The source setters for
// exposure, histogram and white balance must have been called before, as their values are read
// here.
int32_t AlScnExec(AlScn* scn, const uint16_t* rgb) {
    if (scn == nullptr || scn->pWork == nullptr || scn->pSrc == nullptr) {
        AlScnSetErrCode(0, kErrBase | 0x5001);
        return 1;
    }
    ApplySettings(scn);
    AlScnSrc* src = scn->pSrc;
    // Must follow ApplySettings, which may just have supplied the map. Without a grid or map the
    // chromaticities of the last measurement or setter stay and are scored again.
    if (rgb != nullptr && scn->pWork->pucMap != nullptr) ColourStep(scn, rgb);
    src->lFacArea = (src->alFacBR[0] - src->alFacTL[0]) * (src->alFacBR[1] - src->alFacTL[1]);
    SkyStep(src);
    int32_t* res = src->alResult;
    res[ALSCN_RES_NIGHT] = AlFixMul(Membership(g_tun.atBakNig[0], src->lFulBv), Membership(g_tun.atBakNig[1], src->lFulMv));
    res[ALSCN_RES_GREEN] = AlFixMul(Membership(g_tun.atBakGrn[0], src->lFulBv), Membership(g_tun.atBakGrn[1], src->lGreen));
    res[ALSCN_RES_WHITE0] = src->alWbmWhite[0];
    int64_t dark, total;
    DarkSums(src->tHis, &dark, &total);
    // Mean weight of the six darkest bins in Q16, between -3.0 and -0.5. Equal counts in bins 0
    // and 4 give (-3.0 - 1.0) / 2 = -2.0. Empty bins give 0, a value real data cannot produce.
    int32_t g = total > 0 ? static_cast<int32_t>(dark / total) : 0;
    // The histogram measure is scaled down by three memberships: full-frame brightness, lFulMv and
    // the dark mean.
    res[ALSCN_RES_BACKLIGHT] =
        AlFixMul(AlFixMul(src->lBackL, Membership(g_tun.atBackLight[0], src->lFulBv)),
                 AlFixMul(Membership(g_tun.atBackLight[1], src->lFulMv), Membership(g_tun.atBackLight[2], g)));
    return res[ALSCN_RES_BACKLIGHT];
}

}  // extern "C"
