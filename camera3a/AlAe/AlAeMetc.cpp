// Metering: block statistics are imported with black level and gains, turned into EV
// relative to the grey level, gathered per zone and brightness class, and reduced to one
// brightness by the method of the metering and backlight modes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "AlAeMetc.h"

#include <camera3a/AlScn.h>
#include <camera3a/AlUtil.h>

namespace {

constexpr int32_t kOne = ALFIX_ONE;
// The EV given to a zero signal, the same as that of the smallest Q16 value, 1 / 65536.
constexpr int32_t kEvZero = -16 * kOne;

// Error codes of group 0x02 (metering).
constexpr uint32_t kErrImport = 0x01020101, kErrImportOnly = 0x01020201, kErrImportTwo = 0x01020301,
                   kErrStats = 0x01020701, kErrStatsTwo = 0x01020801, kErrZone = 0x01020901,
                   kErrNoScene = 0x01024001;

constexpr int32_t kHalf = kOne / 2;
constexpr int32_t kLogLimit = 15 * kOne;  // log2 of a non-positive value takes these limits
// Row ulUpp, entry k: the map zone that lies at upright place k. The rows are quarter turns of a 3
// x 3 grid, so zone 4 stays in the centre in all of them.
const uint8_t kUpp[4][9] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8}, {2, 5, 8, 1, 4, 7, 0, 3, 6}, {8, 7, 6, 5, 4, 3, 2, 1, 0}, {6, 3, 0, 7, 4, 1, 8, 5, 2}};
// Right shifts by upright place: the centre counts fully, its side neighbours by 1/2, those above
// and below by 1/4, the corners by 1/8.
const uint8_t kCentreShift[9] = {3, 2, 3, 1, 0, 1, 3, 2, 3};

// The face window's built-in weights: every block of a 3 x 3 window alike.
const uint16_t kFaceBuiltIn[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};

// Scene correction: (offset, max, gain) of the five limited terms.
const int32_t kScnPrmBuiltIn[ALAE_SCN_LIMITED][3] = {
    {kHalf, kOne, kOne}, {kHalf, 3 * kOne / 4, 5 * kOne / 4}, {kHalf, kOne, 3 * kOne / 2}, {kHalf, kOne, 0}, {kHalf, kOne, 0}};
// With rows 0.5 EV apart this span needs 18 / 0.5 + 1 = 37 rows, the size of the placeholder table
// below; change them together.
constexpr int32_t kScnLo = -4 * kOne, kScnHi = 14 * kOne;
constexpr int32_t kScnRowsMax = 64;  // rows a caller's table may span
// The built-in correction table is vendor data nobody has: a placeholder of zero rows
// (-4.0 to 14.0 EV), so that scene correction stays neutral until a table is set.
const int8_t gscAlAeScnTblPlaceholder[37 * ALAE_SCN_TERMS] = {};

struct Log2Table {
    int32_t v[257];
    Log2Table() {
        v[0] = kEvZero;
        for (int i = 1; i <= 256; ++i) v[i] = static_cast<int32_t>(std::lround(std::log2(i) * kOne));
    }
};
// Built on the first call; C++ makes the initialisation of a local static safe between threads.
const Log2Table& Table() {
    static const Log2Table t;
    return t;
}

uint32_t Fail(uint32_t code) {
    AlAeSetErrCode(0, code);
    return 1;
}

// Columns past the statistics stride are not used. AlAeMetcImport packs its output by the same
// capped width, so index row * cols + col holds only with that cap.
uint32_t Blocks(const AlAeMetSettings& m) { return m.ulRows * std::min<uint32_t>(m.ulCols, ALAE_STAT_STRIDE); }

// A zero denominator, which is what empty sums lead to, gives 0; the quotient is cut towards zero
// and saturated.
int32_t Div(__int128 num, __int128 den) {
    if (den == 0) return 0;
    __int128 q = num / den;
    return static_cast<int32_t>(std::clamp<__int128>(q, INT32_MIN + 1, INT32_MAX));
}

struct Classes {
    int64_t S[3], W[3];  // class-weighted EV sums and weight sums
};

Classes ClassSums(const int32_t* ev, const uint16_t* wei, uint32_t n) {
    Classes c{};
    for (uint32_t i = 0; i < n; ++i) {
        // Classes are split at -1 and +1 EV: -1.5 gives 1.5 / 2 and class 0, 0.5 gives 3.5 / 2 and
        // class 1, 1.0 gives 4 / 2 and class 2. The clamp takes in values beyond the outer steps.
        int k = std::clamp((ev[i] + 3 * kOne) >> 17, 0, 2);
        c.S[k] += int64_t{ev[i]} * wei[i];
        c.W[k] += wei[i];
    }
    return c;
}

int32_t Weighted(const Classes& c) {
    int64_t s = c.S[0] + c.S[1] + c.S[2], w = c.W[0] + c.W[1] + c.W[2];
    return w ? static_cast<int32_t>(s / w) : 0;
}

// Evaluative mean with the bright class weighed by c and the dark class by 1/c
// (c = cn / cd); c = 1 gives the plain weighted mean.
int32_t Evaluative(const Classes& c, int64_t cn, int64_t cd) {
    // The dark class is divided by cn, so it must not be 0.
    if (cn <= 0) cn = 1;
    const __int128 S0 = c.S[0], S1 = c.S[1], S2 = c.S[2];
    const __int128 W0 = c.W[0] * kOne, W1 = c.W[1] * kOne, W2 = c.W[2] * kOne;
    // The sums are scaled about the class borders, +1 EV here and -1 EV for the dark class, so a
    // block on the border keeps its weight whatever c is.
    const __int128 bright = W2 + (S2 - W2) * cn / cd;  // W2 + (S2 - W2) c
    const __int128 dark = (W0 + S0) * cd / cn - W0;    // (W0 + S0) / c - W0
    // r = bright / S2 and t = dark / S0, each 1.0 when its class is empty; in Q16.
    const __int128 rq = S2 == 0 ? kOne : bright * kOne / S2;
    const __int128 tq = S0 == 0 ? kOne : dark * kOne / S0;
    // The weights shrink or grow by the same ratio as the sums, so a class keeps its own mean and
    // just its share changes. One block at +2 and one at -2 with c = 1/7 give (1.143 - 8) / (0.571
    // + 4) = -1.5, where c = 1 gives 0.
    const __int128 den = W1 + rq * W2 / kOne + tq * W0 / kOne;
    return Div((S1 + bright + dark) * kOne, den);
}

// Leaves a defined neutral result on failure and after import only: ALAE_NOVAL tells a missing
// face or distance value from a true 0 EV, and the scene level is 1.0. The import scale, shift and
// coefficients stay, as AlAeMetcUpdt computes them from the settings.
void ClearResults(AlAe* ae) {
    AlAeMetResult& r = ae->ptState->tMet;
    std::memset(r.alZone, 0, sizeof r.alZone);
    std::memset(r.aulZoneNum, 0, sizeof r.aulZoneNum);
    std::memset(r.allClsSum, 0, sizeof r.allClsSum);
    std::memset(r.allClsWei, 0, sizeof r.allClsWei);
    r.lMin = r.lMax = r.lMean = r.lMad = r.lCentre = r.lZoneAll = r.lBrightness = 0;
    std::memset(r.alWord, 0, sizeof r.alWord);
    std::memset(r.alScnRato, 0, sizeof r.alScnRato);
    std::memset(r.alScnBias, 0, sizeof r.alScnBias);
    r.lFace = r.lDistance = ALAE_NOVAL;
    r.lScnLevel = kOne;
    r.lSpreadRatio = r.lTwoCorr = 0;
    std::memset(ae->ptOut->alMet, 0, sizeof ae->ptOut->alMet);
}

// The floor is held at 1 or more, so a block below black level still has a logarithm.
void Import(const AlAeMetSettings& m, const AlAeMetResult& r, const uint32_t* stat, const int32_t* black,
            uint32_t* lin) {
    AlAeMetcImport(m, r, stat, black, r.lFloor > 0 ? r.lFloor : 1, lin);
}

}  // namespace

void AlAeMetcImport(const AlAeMetSettings& m, const AlAeMetResult& r, const uint32_t* stat, const int32_t* black,
                    int32_t floor, uint32_t* lin) {
    const uint32_t cols = std::min<uint32_t>(m.ulCols, ALAE_STAT_STRIDE);
    const int64_t p = int64_t{m.ulBlkW} * m.ulBlkH;
    __int128 blackSum = 0;  // black x pixels x coefficient can pass 2^63 at the settings' limits
    if (black)
        // Held to 16 bits so that a wild level cannot overflow the sum.
        for (int c = 0; c < 4; ++c) blackSum += __int128{std::clamp(black[c], 0, 0xFFFF)} * p * r.alCoef[c];
    // Input rows are ALAE_STAT_STRIDE apart, output rows are packed without gaps.
    for (uint32_t row = 0, i = 0; row < m.ulRows; ++row)
        for (uint32_t col = 0; col < cols; ++col, ++i) {
            // The black sum covers the four channels at once and is scaled like the statistic, so
            // it must come off before the shift. A negative difference ends at floor.
            const __int128 v = (__int128{stat[row * ALAE_STAT_STRIDE + col]} * r.lScale - blackSum) >> r.ulShift;
            lin[i] = static_cast<uint32_t>(std::clamp<__int128>(v, floor, UINT32_MAX));
        }
}

namespace {

// The face-weight map: the face table over a window centred on the face position and
// kept inside the block map, 0 elsewhere.
void FaceWindow(const AlAeMetSettings& m, uint32_t cols) {
    // Writes into the caller's map, which must hold rows * cols entries; AlAeExcMet checks the
    // pointer before this runs.
    uint16_t* fw = m.pusFacWei;
    const uint32_t n = m.ulRows * cols;
    std::fill(fw, fw + n, uint16_t{0});
    if (!m.pusFacTbl) return;
    const uint32_t w = std::min(m.ulFacW, cols), h = std::min(m.ulFacH, m.ulRows);
    // The window is moved, not cut, at the edges: width 3 on 32 columns starts at 0 for position 0
    // and at 29 for position 31. The 64-bit type keeps the difference signed.
    const int64_t x0 = std::clamp<int64_t>(int64_t{m.lFacX} - w / 2, 0, cols - w);
    const int64_t y0 = std::clamp<int64_t>(int64_t{m.lFacY} - h / 2, 0, m.ulRows - h);
    // The table is read by its full width ulFacW even when the window had to be narrowed to the
    // map.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) fw[(y0 + y) * cols + x0 + x] = m.pusFacTbl[y * m.ulFacW + x];
}

void Statistics(AlAe* ae, const int32_t* ev, uint32_t n, uint32_t cols) {
    const AlAeMetSettings& m = ae->ptSet->tMet;
    AlAeMetResult& r = ae->ptState->tMet;
    // Zones: map values above 8 belong to no zone.
    int64_t zs[9] = {};
    uint32_t zn[9] = {};
    if (m.pucZone) {
        for (uint32_t i = 0; i < n; ++i)
            if (m.pucZone[i] <= 8) zs[m.pucZone[i]] += ev[i], ++zn[m.pucZone[i]];
    } else {
        // A missing zone map is reported but does not stop the metering; the zone results stay 0.
        AlAeSetErrCode(0, kErrZone);
    }
    int64_t zsum = 0, znum = 0, csum = 0, cnum = 0;
    for (int k = 0; k < 9; ++k) {
        // From here on k is the upright place and z the zone in the map, so the centre weights do
        // not depend on how the camera is held.
        int z = kUpp[m.ulUpp][k];
        r.aulZoneNum[k] = zn[z];
        r.alZone[k] = zn[z] ? static_cast<int32_t>(zs[z] / zn[z]) : 0;
        zsum += zs[z], znum += zn[z];
        // Multiplication binds before the shift: the zone mean is first turned back into a sum,
        // then weighted.
        csum += (zn[z] ? zs[z] / zn[z] : 0) * zn[z] >> kCentreShift[k];
        cnum += int64_t{zn[z]} >> kCentreShift[k];
    }
    r.lCentre = cnum ? static_cast<int32_t>(csum / cnum) : 0;
    r.lZoneAll = znum ? static_cast<int32_t>(zsum / znum) : 0;
    // Classes, face window, spread and histogram.
    Classes c = ClassSums(ev, m.pusWei, n);
    for (int k = 0; k < 3; ++k) r.allClsSum[k] = c.S[k], r.allClsWei[k] = c.W[k];
    int64_t fs = 0, fw = 0, sum = 0;
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    AlAeHist& h = ae->ptOut->tHist;
    uint32_t bins[ALAE_HIST_MAX] = {};
    for (uint32_t i = 0; i < n; ++i) {
        fs += int64_t{ev[i]} * m.pusFacWei[i], fw += m.pusFacWei[i];
        sum += ev[i];
        lo = std::min(lo, ev[i]), hi = std::max(hi, ev[i]);
        // EVs outside the histogram are left out, not put into its end bins. With lower limit -3
        // and width 0.5 an EV of 0.2 goes to bin 6. The width test also guards the division.
        if (h.lWidth > 0 && ev[i] >= h.lLower) {
            int64_t b = (int64_t{ev[i]} - h.lLower) / h.lWidth;
            if (b < h.ulNum && b < ALAE_HIST_MAX) ++bins[b];
        }
    }
    // No weight in the face map means there is no face value, which the face methods test for.
    r.lFace = fw ? static_cast<int32_t>(fs / fw) - m.lFacBias : ALAE_NOVAL;
    r.lMean = n ? static_cast<int32_t>(sum / n) : 0;
    int64_t dev = 0;
    // Needs the finished mean, hence the second pass.
    for (uint32_t i = 0; i < n; ++i) dev += std::abs(int64_t{ev[i]} - r.lMean);
    r.lMad = n ? static_cast<int32_t>(dev / n) : 0;
    r.lMin = lo, r.lMax = hi;
    // Bins become shares of all n blocks in 1/65536, so they add up to less than 1 when blocks
    // fall outside. A bin holding every block would be 65536 and is capped to fit 16 bits.
    for (uint32_t b = 0; b < ALAE_HIST_MAX; ++b)
        h.ausBin[b] = static_cast<uint16_t>(n ? std::min<uint64_t>(0xFFFF, (uint64_t{bins[b]} << 16) / n) : 0);
    // Distance points: their blocks' EVs by the points' weights.
    int64_t ds = 0, dw = 0;
    int32_t low = 0;
    for (uint32_t i = 0; i < m.ulDisNum; ++i) {
        // The minimum covers points outside the block map too, as it is taken before they are
        // skipped. It starts from the first point, so that the initial 0 cannot win.
        low = i == 0 ? m.alDisLog[0] : std::min(low, m.alDisLog[i]);
        if (m.ausDisX[i] >= cols || m.ausDisY[i] >= m.ulRows) continue;
        ds += int64_t{ev[m.ausDisY[i] * cols + m.ausDisX[i]]} * m.alDisWei[i], dw += m.alDisWei[i];
    }
    r.lLowDist = low;
    r.lDistance = dw ? static_cast<int32_t>(ds / dw) : ALAE_NOVAL;
}

struct ScnTerms {
    int32_t hi, lo;  // largest and smallest of the five limited terms
};

// Mean EV of histogram bins [from, to] at the bins' EVs (-3.0 + 0.5 k), 0 when empty.
int32_t BinMean(const AlScnHis& h, uint32_t from, uint32_t to, int32_t base) {
    // base is the EV of bin from, not of bin 0.
    int64_t s = 0, w = 0;
    for (uint32_t k = from; k <= to && k < h.ulCount && k < ALSCN_HIS_BINS; ++k)
        s += int64_t{h.ausBin[k]} * (base + static_cast<int32_t>(k - from) * kHalf), w += h.ausBin[k];
    return w ? static_cast<int32_t>(s / w) : 0;
}

// The scene's brightness picks a row pair of the correction table; five terms are scaled
// by scene measures and limited by their (offset, max, gain).
ScnTerms SceneTerms(const AlAeMetSettings& m, const AlScnSrc* scn, AlAeMetResult& r) {
    std::memset(r.alScnRato, 0, sizeof r.alScnRato);
    std::memset(r.alScnBias, 0, sizeof r.alScnBias);
    r.lScnLevel = kOne;
    // Without a scene or a table the terms stay neutral: no bias and a level of 1.0. The code is
    // recorded and metering goes on.
    if (!scn || !m.pcScnTbl) {
        AlAeSetErrCode(1, kErrNoScene);
        return {0, 0};
    }
    const int32_t rows = (m.lScnHi - m.lScnLo) / kHalf + 1;
    // Rows are 0.5 EV apart, hence the factor 2: a brightness of 3.25 in a table from -4 gives
    // 14.5, which is row 14 and f = 0.5. Values beyond the table take its end rows.
    const int64_t pos = std::clamp<int64_t>((int64_t{scn->lFulBv} - m.lScnLo) * 2, 0, int64_t{rows - 1} * kOne);
    const int32_t row = static_cast<int32_t>(pos >> 16), f = static_cast<int32_t>(pos & 0xFFFF);
    const int8_t* a = m.pcScnTbl + row * ALAE_SCN_TERMS;
    // The last row pairs with itself, so nothing is read past the table.
    const int8_t* b = row + 1 < rows ? a + ALAE_SCN_TERMS : a;
    int32_t t[ALAE_SCN_TERMS];
    for (int k = 0; k < ALAE_SCN_TERMS; ++k)  // 1/16 EV steps, interpolated
        t[k] = static_cast<int32_t>((int64_t{a[k]} * (kOne - f) + int64_t{b[k]} * f) / 16);
    const int32_t sky = std::clamp(scn->alResult[ALSCN_RES_SKY], 0, 2 * kOne);
    // One factor for each limited term, in the order of alScnPrm. The third and fifth share the
    // sky measure: as one grows the other falls.
    const int32_t q[ALAE_SCN_LIMITED] = {
        std::min(4 * kOne, std::max(0, -BinMean(scn->tHis, 0, 5, -3 * kOne))),  // how dark the dark bins are
        std::min(4 * kOne, std::max(0, BinMean(scn->tHis, 7, 12, kHalf))),     // how bright the bright bins are
        2 * kOne - sky,
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{scn->lFulMv} - scn->lFulMvRef, -8 * kOne, 8 * kOne)),
        std::min(2 * kOne, sky)};
    ScnTerms out{INT32_MIN, INT32_MAX};
    for (int k = 0; k < 3; ++k) r.alScnRato[k] = r.alScnBias[k] = t[k];
    for (int j = 0; j < ALAE_SCN_LIMITED; ++j) {
        const int32_t v = AlFixMul(t[3 + j], q[j]);
        const int32_t* p = m.alScnPrm[j];
        // Gain first, then the offset as a dead zone, then the cap. With offset 0.5, cap 1 and
        // gain 1, v = 0.4 gives 0, 0.8 gives 0.3 and 2 gives 1. The built-in gain of 0 switches
        // the last two terms off.
        const int32_t lim = std::min(p[1], std::max(0, AlFixMul(v, p[2]) - p[0]));
        r.alScnRato[3 + j] = v, r.alScnBias[3 + j] = lim;
        out.hi = std::max(out.hi, lim), out.lo = std::min(out.lo, lim);
    }
    // The level c is the third term as an exposure ratio.
    r.lScnLevel = AlFixPow2(std::clamp(t[2], -8 * kOne, 8 * kOne));
    return out;
}

// Two frames (ambient and second): differences referred to the first frame give each
// block's correction, weighted towards blocks the second frame lights most.
void TwoFrame(AlAe* ae, const uint32_t* lin1, const uint32_t* lin2, uint32_t n, uint32_t cols) {
    const AlAeMetSettings& m = ae->ptSet->tMet;
    AlAeMetResult& r = ae->ptState->tMet;
    int32_t *ev1 = ae->plBlkEv, *ev2 = ae->plBlkEv2, *corr = ae->plCorr, *diff = ae->plDiff;
    int32_t dmax = kEvZero;
    for (uint32_t i = 0; i < n; ++i) {
        ev2[i] = AlAeMetcLog2(lin2[i]);
        // A block the second frame does not brighten gets the smallest value, so its logarithm is
        // -16 EV.
        diff[i] = AlAeMetcLog2(lin2[i] > lin1[i] ? lin2[i] - lin1[i] : 1);
        dmax = std::max(dmax, diff[i]);
    }
    // Weights: 16 halved per EV the difference lies below the brightest one; blocks
    // saturated in the second frame or black in the first get none.
    uint16_t w[ALAE_BLOCKS_MAX], s[ALAE_BLOCKS_MAX];
    uint16_t wmax = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const bool saturated = ev2[i] >= m.lSigLog - kOne / 16, black = ev1[i] < -15 * kOne;
        // A block 1.8 EV below the brightest difference gets 16 >> 1 = 8; from 4 EV down the
        // weight stays at 1, so 0 is kept for the excluded blocks.
        w[i] = saturated || black ? 0 : static_cast<uint16_t>(16 >> std::min(4, (dmax - diff[i]) >> 16));
        wmax = std::max(wmax, w[i]);
    }
    // 3 x 3 smoothing of the interior: an isolated peak keeps its neighbours' mean + 16,
    // the rest take 16.
    std::memcpy(s, w, n * sizeof w[0]);
    const uint32_t rows = m.ulRows;
    for (uint32_t y = 1; y + 1 < rows; ++y)
        for (uint32_t x = 1; x + 1 < cols; ++x) {
            const uint32_t i = y * cols + x;
            if (w[i] == 0) continue;
            int32_t sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dy || dx) sum += w[(y + dy) * cols + x + dx];
            const int32_t mean = sum / 8;
            // With wmax = 16, a weight of 16 among neighbours with mean 2 passes, 32 > 6 + 14, and
            // gets 18; in an even area of 16 the test 32 > 48 fails and the block gets 16.
            s[i] = static_cast<uint16_t>(2 * w[i] > 3 * mean + (wmax - mean) ? mean + 16 : 16);
        }
    int64_t cs = 0, cw = 0;
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (uint32_t i = 0; i < n; ++i) {
        // Uses the lLowDist of this run, so Statistics must come first.
        const int32_t d = std::clamp((diff[i] - ev1[i]) / 2 - r.lLowDist, -4 * kOne, 4 * kOne);
        // Held to 2.5 EV either way, which is why the spread below is divided by 5 EV and lies
        // between 0 and 1.
        corr[i] = ev1[i] < -15 * kOne ? 0 : std::clamp(ev1[i] + d, -0x28000, 0x28000);
        if (s[i] == 0) continue;
        cs += int64_t{corr[i]} * s[i], cw += s[i];
        lo = std::min(lo, corr[i]), hi = std::max(hi, corr[i]);
    }
    r.lSpreadRatio = cw ? AlFixDiv(hi - lo, 2 * 0x28000) : 0;
    r.lTwoCorr = cw ? AlFixMul(static_cast<int32_t>(cs / cw), m.lDisScl) : 0;
}

}  // namespace

// Fills the settings alone; AlAeMetcUpdt must still derive scale, shift and coefficients. The
// weight maps and the zone map are left null, and metering fails until both weight maps are set.
void AlAeMetcDefaults(AlAeMetSettings* m, AlAeHist* hist) {
    std::memset(m, 0, sizeof *m);
    m->ulBits = 12;
    m->lWhite = 94371;
    // In Q16 white is 1.44 and grey 0.18, a ratio of 8, so lSigLog is about 3 EV.
    m->lGrey = 11796;
    m->lSigLog = AlFixLog2(AlFixDiv(m->lWhite, m->lGrey));
    m->ulCols = m->ulRows = 32;
    m->ulBlkW = m->ulBlkH = 128;
    // The four values add up to 65533, inside the range AlAeSetMetYcff accepts.
    const int32_t y[4] = {13932, 23435, 23435, 4731};
    for (int c = 0; c < 4; ++c) m->alYcff[c] = y[c], m->alFbwb[c] = kOne;
    m->lDbeg = kOne;
    hist->lLower = -3 * kOne;
    hist->lWidth = kOne / 2;
    hist->ulNum = 13;
    hist->lUpper = hist->lLower + hist->lWidth * 13;
    m->pusFacTbl = kFaceBuiltIn;
    m->ulFacW = m->ulFacH = 3;
    m->lFacRatio = kHalf;
    m->lDisScl = kOne;
    std::memcpy(m->alScnPrm, kScnPrmBuiltIn, sizeof m->alScnPrm);
    m->pcScnTbl = gscAlAeScnTblPlaceholder;
    m->lScnLo = kScnLo, m->lScnHi = kScnHi;
}

void AlAeMetcUpdt(AlAe* ae) {
    const AlAeMetSettings& m = ae->ptSet->tMet;
    AlAeMetResult& r = ae->ptState->tMet;
    int64_t p = int64_t{m.ulBlkW} * m.ulBlkH;
    // k = log2(white / grey) - log2(2^bits x p): the import scale that puts grey at 1.0.
    // log2(p) as whole steps plus AlFixLog2 of the mantissa, p itself exceeding Q16.
    int32_t lp = 0;
    while ((int64_t{1} << (lp + 1)) <= p) ++lp;
    // With lSigLog = 3, 12 bits and 128 x 128 pixels k = 3 - 12 - 14 = -23: shift 23, scale 1.0. A
    // full-scale sum of 2^26 then becomes 2^19, which is 8.0 in Q16 or 3 EV, the level of white.
    int32_t k = m.lSigLog - static_cast<int32_t>(m.ulBits) * kOne - lp * kOne -
                AlFixLog2(static_cast<int32_t>((p << 16) >> lp));
    int32_t whole = k >> 16;  // floor
    // A negative k is split into a right shift and a fraction in [0, 1), so the scale keeps its
    // precision; k of 0 or more goes into the scale whole.
    r.ulShift = k < 0 ? static_cast<uint32_t>(-whole) : 0;
    int32_t frac = k < 0 ? k - whole * kOne : k;
    r.lScale = AlFixMul(AlFixPow2(frac), m.lDbeg);
    for (int c = 0; c < 4; ++c) r.alCoef[c] = AlFixMul(AlFixMul(m.alYcff[c], m.alFbwb[c]), r.lScale);
    // The exponent stops just short of 15, since 2^15 in Q16 no longer fits a signed 32-bit value.
    // A lSigLog of 3 EV gives a floor of about 41285 / 8 = 5160.
    r.lFloor = AlFixDiv(41285, AlFixPow2(std::min(m.lSigLog, 15 * kOne - 1)));
}

extern "C" {

int32_t AlAeMetcLog2(uint32_t x) {
    if (x == 0) return kEvZero;
    if (x >= (512u << 16)) x = (512u << 16) - 1;
    int top = 31 - __builtin_clz(x);
    if (top < 8) return Table().v[x] - 16 * kOne;
    return Table().v[x >> (top - 7)] + (top - 7 - 16) * kOne;
}

// Both macros return 1 from the setter they stand in. fn goes into bits 8 to 15 of the code, so
// 0x41 without settings gives 0x01014101; a refused argument ends in 2 instead of 1.
#define MET_CHECK(fn) \
    if (!ae || !ae->ptSet) { AlAeSetErrCode(0, 0x01010001u | (fn << 8)); return 1; }
#define MET_BAD(fn) \
    do { AlAeSetErrCode(0, 0x01010002u | (fn << 8)); return 1; } while (0)

uint32_t AlAeSetSigDef(AlAe* ae, uint32_t bits, int32_t white, int32_t grey) {
    MET_CHECK(0x41);
    // white must not be below grey, which keeps lSigLog at 0 or more. The settings are written
    // after the last test, so a refused call changes nothing.
    if (bits < 8 || bits > 14 || white <= 0 || grey <= 0 || white < grey) MET_BAD(0x41);
    int32_t lg = AlFixLog2(white) - AlFixLog2(grey);
    if (lg > 15 * kOne) MET_BAD(0x41);
    AlAeMetSettings& m = ae->ptSet->tMet;
    m.ulBits = bits, m.lWhite = white, m.lGrey = grey, m.lSigLog = lg;
    ae->ptSet->ulDirty |= 0x03;
    return 0;
}

uint32_t AlAeSetSttSizBC(AlAe* ae, uint32_t columns, uint32_t rows) {
    MET_CHECK(0x42);
    // The product is taken in 64 bits so that it cannot wrap. ALAE_BLOCKS_MAX is the size of the
    // stack arrays in AlAeExcMet and TwoFrame.
    if (columns <= 2 || rows <= 2 || columns * uint64_t{rows} > ALAE_BLOCKS_MAX) MET_BAD(0x42);
    ae->ptSet->tMet.ulCols = columns, ae->ptSet->tMet.ulRows = rows;
    ae->ptSet->ulDirty |= 0x02;
    return 0;
}

uint32_t AlAeSetSttSizUC(AlAe* ae, uint32_t w, uint32_t h) {
    MET_CHECK(0x43);
    uint64_t p = uint64_t{w} * h;
    // At least one pixel is needed, because AlAeMetcUpdt takes the logarithm of the product.
    if (p < 1 || p > 16384) MET_BAD(0x43);
    ae->ptSet->tMet.ulBlkW = w, ae->ptSet->tMet.ulBlkH = h;
    ae->ptSet->ulDirty |= 0x02;
    return 0;
}

uint32_t AlAeSetMetYcff(AlAe* ae, int32_t r, int32_t gr, int32_t gb, int32_t b) {
    MET_CHECK(0x44);
    int64_t sum = int64_t{r} + gr + gb + b;
    // The coefficients must add up to 1.0 within rounding, from 65536 - 128 to 65536 + 127. The
    // 64-bit sum cannot wrap.
    if (r < 0 || gr < 0 || gb < 0 || b < 0 || sum < 0xFF80 || sum > 0xFF80 + 255) MET_BAD(0x44);
    int32_t* y = ae->ptSet->tMet.alYcff;
    y[0] = r, y[1] = gr, y[2] = gb, y[3] = b;
    ae->ptSet->ulDirty |= 0x02;
    return 0;
}

uint32_t AlAeSetMetFbwb(AlAe* ae, int32_t r, int32_t gr, int32_t gb, int32_t b) {
    MET_CHECK(0x45);
    for (int32_t g : {r, gr, gb, b})
        if (g < 0 || g > 0x7FFFF) MET_BAD(0x45);
    int32_t* w = ae->ptSet->tMet.alFbwb;
    w[0] = r, w[1] = gr, w[2] = gb, w[3] = b;
    ae->ptSet->ulDirty |= 0x02;
    return 0;
}

uint32_t AlAeSetMetDBEG(AlAe* ae, int32_t g) {
    MET_CHECK(0x46);
    if (g < kOne) MET_BAD(0x46);
    ae->ptSet->tMet.lDbeg = g;
    ae->ptSet->ulDirty |= 0x02;
    return 0;
}

// Both maps are kept by pointer, so they must outlive their use and hold an entry for each block.
// The face map is rewritten by FaceWindow on metering; null is accepted here but makes AlAeExcMet
// fail.
uint32_t AlAeSetMetWei(AlAe* ae, const uint16_t* weights, uint16_t* faceWeights) {
    MET_CHECK(0x47);
    ae->ptSet->tMet.pusWei = weights;
    ae->ptSet->tMet.pusFacWei = faceWeights;
    ae->ptSet->ulDirty |= 0x02;
    return 0;
}

uint32_t AlAeSetMetUpp(AlAe* ae, uint32_t m) {
    MET_CHECK(0x48);
    if (m >= 4) MET_BAD(0x48);
    ae->ptSet->tMet.ulUpp = m;
    ae->ptSet->ulDirty |= 0x02;
    return 0;
}

// Kept by pointer, one byte per block. Values above 8 leave a block out of the zones; null leaves
// the zone results at 0.
uint32_t AlAeSetMet9WD(AlAe* ae, const uint8_t* map) {
    MET_CHECK(0x49);
    ae->ptSet->tMet.pucZone = map;
    ae->ptSet->ulDirty |= 0x02;
    return 0;
}

// Clamped rather than refused. The value is subtracted from the brightness of the evaluative and
// backlight methods.
uint32_t AlAeSetMetExtEva(AlAe* ae, int32_t ev) {
    MET_CHECK(0x4A);
    ae->ptSet->tMet.lExtEva = std::clamp(ev, -2 * kOne, 2 * kOne);
    ae->ptSet->ulDirty |= 0x04;
    return 0;
}

uint32_t AlAeSetMetFacWei(AlAe* ae, const uint16_t* table, uint32_t w, uint32_t h) {
    MET_CHECK(0x4B);
    AlAeMetSettings& m = ae->ptSet->tMet;
    if (!table) table = kFaceBuiltIn, w = h = 3;
    // Checked against the current block map. The built-in 3 x 3 table fits the smallest map that
    // AlAeSetSttSizBC allows.
    if (w == 0 || h == 0 || w > ALAE_STAT_STRIDE || w > m.ulCols || h > m.ulRows) MET_BAD(0x4B);
    m.pusFacTbl = table, m.ulFacW = w, m.ulFacH = h;
    ae->ptSet->ulDirty |= 0x02;
    return 0;
}

// Any position is accepted, since FaceWindow moves the window back inside the map.
uint32_t AlAeSetMetFacPos(AlAe* ae, int32_t x, int32_t y) {
    MET_CHECK(0x4C);
    ae->ptSet->tMet.lFacX = x, ae->ptSet->tMet.lFacY = y;
    ae->ptSet->ulDirty |= 0x04;
    return 0;
}

// The ratio is the face window's share: with 0.5 a brightness of 2 EV and a face value of 0 EV
// give 1 EV.
uint32_t AlAeSetMetFacPrm(AlAe* ae, int32_t ratio, int32_t bias) {
    MET_CHECK(0x4D);
    ae->ptSet->tMet.lFacRatio = std::clamp(ratio, 0, kOne);
    ae->ptSet->tMet.lFacBias = std::clamp(bias, -kOne, kOne);
    ae->ptSet->ulDirty |= 0x04;
    return 0;
}

uint32_t AlAeSetMetDisTTL(AlAe* ae, uint32_t n, const AlAeMetDis* points) {
    MET_CHECK(0x4E);
    if (n > 0 && !points) MET_BAD(0x4E);
    AlAeMetSettings& m = ae->ptSet->tMet;
    // Points past ALAE_DIS_MAX are dropped without an error. Coordinates are tested in Statistics,
    // against the block map in force then.
    m.ulDisNum = std::min<uint32_t>(n, ALAE_DIS_MAX);
    for (uint32_t i = 0; i < m.ulDisNum; ++i) {
        m.ausDisX[i] = points[i].usX, m.ausDisY[i] = points[i].usY;
        // A level of 0 or less has no logarithm: it takes the lower limit.
        int32_t lg = points[i].lLevel > 0 ? std::clamp(AlFixLog2(points[i].lLevel), -kLogLimit, kLogLimit) : -kLogLimit;
        m.alDisLog[i] = lg;
        // The weight falls as the level rises: up to 1.0 it is 1, at 4.0 it is 1/4, and from 16.0
        // on it stays at 1/16.
        m.alDisWei[i] = AlFixPow2(-std::clamp(lg, 0, 4 * kOne));
    }
    ae->ptSet->ulDirty |= 0x84;
    return 0;
}

uint32_t AlAeSetMetDisScl(AlAe* ae, int32_t s) {
    MET_CHECK(0x4F);
    ae->ptSet->tMet.lDisScl = s;
    ae->ptSet->ulDirty |= 0x02;
    return 0;
}

uint32_t AlAeSetMetScn(AlAe* ae, const int32_t* params, const int8_t* table, int32_t lo, int32_t hi) {
    MET_CHECK(0x50);
    AlAeMetSettings& m = ae->ptSet->tMet;
    // params must hold ALAE_SCN_LIMITED rows of offset, cap and gain; null restores the built-in
    // ones.
    std::memcpy(m.alScnPrm, params ? params : &kScnPrmBuiltIn[0][0], sizeof m.alScnPrm);
    // A missing table or an unusable range falls back to the neutral table and still returns 0. A
    // caller's table is kept by pointer and needs (hi - lo) / 0.5 + 1 rows of ALAE_SCN_TERMS
    // bytes.
    if (!table || lo >= hi || int64_t{hi} - lo > int64_t{kScnRowsMax - 1} * kHalf) {
        m.pcScnTbl = gscAlAeScnTblPlaceholder, m.lScnLo = kScnLo, m.lScnHi = kScnHi;
    } else {
        m.pcScnTbl = table, m.lScnLo = lo, m.lScnHi = hi;
    }
    ae->ptSet->ulDirty |= 0x04;
    return 0;
}

int32_t AlAeGetMetScnRato(const AlAe* ae, uint32_t i) {
    // An index past the end reads the last term.
    return ae && ae->ptState ? ae->ptState->tMet.alScnRato[std::min<uint32_t>(i, ALAE_SCN_TERMS - 1)] : 0;
}

int32_t AlAeGetMetScnBias(const AlAe* ae, uint32_t i) {
    return ae && ae->ptState ? ae->ptState->tMet.alScnBias[std::min<uint32_t>(i, ALAE_SCN_TERMS - 1)] : 0;
}

uint32_t AlAeExcMet(AlAe* ae, const uint32_t* stat, const void* scene, const int32_t* black) {
    if (!ae || !ae->ptSet) return 1;
    const AlAeMetSettings& m = ae->ptSet->tMet;
    AlAeMetResult& r = ae->ptState->tMet;
    const uint32_t mode = ae->ptSet->ulModeExc;
    const uint32_t cols = std::min<uint32_t>(m.ulCols, ALAE_STAT_STRIDE), n = Blocks(m);
    const bool two = mode == 4;
    if (!stat || !ae->plBlkEv) {
        if (AlPrinter p = AlGetCamPrinter()) p("[AE_LIB]WD is null\n", 0, 0, 0);
        ClearResults(ae);
        return Fail(mode == 3 ? kErrImportOnly : two ? kErrImportTwo : kErrImport);
    }
    if (two && (!ae->plBlkEv2 || !ae->plCorr || !ae->plDiff)) {
        ClearResults(ae);
        return Fail(kErrImportTwo);
    }
    // Import only uses neither map, so mode 3 is let through without them.
    if (mode != 3 && (!m.pusWei || !m.pusFacWei)) {  // metering runs with both maps only
        ClearResults(ae);
        return Fail(two ? kErrStatsTwo : kErrStats);
    }
    uint32_t lin[ALAE_BLOCKS_MAX];
    Import(m, r, stat, black, lin);
    // Every later step works on these EVs, while the linear values are kept for the frame
    // difference in TwoFrame.
    for (uint32_t i = 0; i < n; ++i) ae->plBlkEv[i] = AlAeMetcLog2(lin[i]);
    if (mode == 3) {  // import only
        ClearResults(ae);
        return 0;
    }
    const int32_t* ev = ae->plBlkEv;
    // Must come before Statistics, which reads the face map.
    if (!two) FaceWindow(m, cols);
    Statistics(ae, ev, n, cols);
    // Scene correction.
    ScnTerms t = SceneTerms(m, static_cast<const AlScnSrc*>(scene), r);
    // Method.
    const uint32_t idx = ae->ptSet->ulModeBkL + 2 * ae->ptSet->ulModeMet;
    int32_t b;
    if (two) {
        uint32_t lin2[ALAE_BLOCKS_MAX];
        // The second frame's statistics follow the first directly in the same buffer.
        Import(m, r, stat + m.ulRows * ALAE_STAT_STRIDE, black, lin2);
        TwoFrame(ae, lin, lin2, n, cols);
        // plBlkEv2 is filled by TwoFrame, so this sum has to come after it.
        Classes c2 = ClassSums(ae->plBlkEv2, m.pusWei, n);
        Classes c1 = {{r.allClsSum[0], r.allClsSum[1], r.allClsSum[2]}, {r.allClsWei[0], r.allClsWei[1], r.allClsWei[2]}};
        if (idx < 2) {
            int64_t z2 = 0, zn2 = 0;
            if (m.pucZone)
                for (uint32_t i = 0; i < n; ++i)
                    if (m.pucZone[i] <= 8) z2 += ae->plBlkEv2[i], ++zn2;
            int32_t a1 = r.lZoneAll, a2 = zn2 ? static_cast<int32_t>(z2 / zn2) : 0;
            b = static_cast<int32_t>((int64_t{a1} + a2) / 2);
        } else if (idx < 4) {
            b = static_cast<int32_t>((int64_t{Weighted(c1)} + Weighted(c2)) / 2);
        } else {
            // A ratio of 1.0 turns the evaluative mean into the plain weighted one for both
            // frames.
            b = static_cast<int32_t>((int64_t{Evaluative(c1, kOne, kOne)} + Evaluative(c2, kOne, kOne)) / 2) - m.lExtEva;
        }
    } else {
        Classes c = {{r.allClsSum[0], r.allClsSum[1], r.allClsSum[2]}, {r.allClsWei[0], r.allClsWei[1], r.allClsWei[2]}};
        // At most the largest positive and the smallest negative term take effect; the five are
        // not added up.
        const int32_t limited = t.hi > 0 ? t.hi : 0, below = t.lo < 0 ? t.lo : 0;
        switch (idx) {
            case 0: b = r.lZoneAll; break;
            case 2: b = Weighted(c); break;
            case 4: case 6:
                b = Evaluative(c, r.lScnLevel, kOne) - r.alScnBias[0] - m.lExtEva - limited - below;
                break;
            default:  // backlight: bright / 7, dark x 7
                b = Evaluative(c, 1, 7) - r.alScnBias[0] - m.lExtEva;
                break;
        }
        // The face methods mix the face window in by the face ratio.
        if (idx >= 6 && r.lFace != ALAE_NOVAL)
            b = static_cast<int32_t>(b + (int64_t{r.lFace} - b) * m.lFacRatio / kOne);
    }
    r.lBrightness = b;
    // Without weight in the bright class the brightest block stands in for its mean.
    const int32_t bright = r.allClsWei[2] ? static_cast<int32_t>(r.allClsSum[2] / r.allClsWei[2]) : r.lMax;
    const int32_t words[6] = {b, bright, r.lMean, r.lMad, r.lCentre, r.lMax};
    std::memcpy(ae->ptOut->alMet, words, sizeof words);
    std::memcpy(r.alWord, words, sizeof words);
    return 0;
}

}  // extern "C"
