// Metering: block statistics are imported with black level and gains, turned into EV
// relative to the grey level, gathered per zone and brightness class, and reduced to one
// brightness by the method of the metering and backlight modes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "AlAeMetc.h"

namespace {

constexpr int32_t kOne = ALFIX_ONE;
constexpr int32_t kEvZero = -16 * kOne;

// Error codes of group 0x02 (metering).
constexpr uint32_t kErrImport = 0x01020101, kErrStats = 0x01020701,
                   kErrZone = 0x01020901, kErrNoScene = 0x01024001;

const uint8_t kUpp[4][9] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8}, {2, 5, 8, 1, 4, 7, 0, 3, 6}, {8, 7, 6, 5, 4, 3, 2, 1, 0}, {6, 3, 0, 7, 4, 1, 8, 5, 2}};
const uint8_t kCentreShift[9] = {3, 2, 3, 1, 0, 1, 3, 2, 3};

struct Log2Table {
    int32_t v[257];
    Log2Table() {
        v[0] = kEvZero;
        for (int i = 1; i <= 256; ++i) v[i] = static_cast<int32_t>(std::lround(std::log2(i) * kOne));
    }
};
const Log2Table& Table() {
    static const Log2Table t;
    return t;
}

uint32_t Fail(uint32_t code) {
    AlAeSetErrCode(0, code);
    return 1;
}

uint32_t Blocks(const AlAeMetSettings& m) { return m.ulRows * std::min<uint32_t>(m.ulCols, ALAE_STAT_STRIDE); }

int32_t Div(__int128 num, __int128 den) {
    if (den == 0) return 0;
    __int128 q = num / den;
    return static_cast<int32_t>(std::clamp<__int128>(q, INT32_MIN + 1, INT32_MAX));
}

// Evaluative mean with the bright class weighed by c and the dark class by 1/c
// (c = cn / cd); c = 1 gives the plain weighted mean.
int32_t Evaluative(const AlAeMetResult& r, int64_t cn, int64_t cd) {
    const __int128 S0 = r.allClsSum[0], S1 = r.allClsSum[1], S2 = r.allClsSum[2];
    const __int128 W0 = r.allClsWei[0] * kOne, W1 = r.allClsWei[1] * kOne, W2 = r.allClsWei[2] * kOne;
    const __int128 bright = W2 + (S2 - W2) * cn / cd;  // W2 + (S2 - W2) c
    const __int128 dark = (W0 + S0) * cd / cn - W0;    // (W0 + S0) / c - W0
    // r = bright / S2 and t = dark / S0, each 1.0 when its class is empty; in Q16.
    const __int128 rq = S2 == 0 ? kOne : bright * kOne / S2;
    const __int128 tq = S0 == 0 ? kOne : dark * kOne / S0;
    const __int128 den = W1 + rq * W2 / kOne + tq * W0 / kOne;
    return Div((S1 + bright + dark) * kOne, den);
}

}  // namespace

void AlAeMetcDefaults(AlAeMetSettings* m, AlAeHist* hist) {
    std::memset(m, 0, sizeof *m);
    m->ulBits = 12;
    m->lWhite = 94371;
    m->lGrey = 11796;
    m->lSigLog = AlFixLog2(AlFixDiv(m->lWhite, m->lGrey));
    m->ulCols = m->ulRows = 32;
    m->ulBlkW = m->ulBlkH = 128;
    const int32_t y[4] = {13932, 23435, 23435, 4731};
    for (int c = 0; c < 4; ++c) m->alYcff[c] = y[c], m->alFbwb[c] = kOne;
    m->lDbeg = kOne;
    hist->lLower = -3 * kOne;
    hist->lWidth = kOne / 2;
    hist->ulNum = 13;
    hist->lUpper = hist->lLower + hist->lWidth * 13;
}

void AlAeMetcUpdt(AlAe* ae) {
    const AlAeMetSettings& m = ae->ptSet->tMet;
    AlAeMetResult& r = ae->ptState->tMet;
    int64_t p = int64_t{m.ulBlkW} * m.ulBlkH;
    // k = log2(white / grey) - log2(2^bits x p): the import scale that puts grey at 1.0.
    // log2(p) as whole steps plus AlFixLog2 of the mantissa, p itself exceeding Q16.
    int32_t lp = 0;
    while ((int64_t{1} << (lp + 1)) <= p) ++lp;
    int32_t k = m.lSigLog - static_cast<int32_t>(m.ulBits) * kOne - lp * kOne -
                AlFixLog2(static_cast<int32_t>((p << 16) >> lp));
    int32_t whole = k >> 16;  // floor
    r.ulShift = k < 0 ? static_cast<uint32_t>(-whole) : 0;
    int32_t frac = k < 0 ? k - whole * kOne : k;
    r.lScale = AlFixMul(AlFixPow2(frac), m.lDbeg);
    for (int c = 0; c < 4; ++c) r.alCoef[c] = AlFixMul(AlFixMul(m.alYcff[c], m.alFbwb[c]), r.lScale);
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

#define MET_CHECK(fn) \
    if (!ae || !ae->ptSet) { AlAeSetErrCode(0, 0x01010001u | (fn << 8)); return 1; }
#define MET_BAD(fn) \
    do { AlAeSetErrCode(0, 0x01010002u | (fn << 8)); return 1; } while (0)

uint32_t AlAeSetSigDef(AlAe* ae, uint32_t bits, int32_t white, int32_t grey) {
    MET_CHECK(0x41);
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
    if (columns <= 2 || rows <= 2 || columns * uint64_t{rows} > ALAE_BLOCKS_MAX) MET_BAD(0x42);
    ae->ptSet->tMet.ulCols = columns, ae->ptSet->tMet.ulRows = rows;
    ae->ptSet->ulDirty |= 0x02;
    return 0;
}

uint32_t AlAeSetSttSizUC(AlAe* ae, uint32_t w, uint32_t h) {
    MET_CHECK(0x43);
    uint64_t p = uint64_t{w} * h;
    if (p < 1 || p > 16384) MET_BAD(0x43);
    ae->ptSet->tMet.ulBlkW = w, ae->ptSet->tMet.ulBlkH = h;
    ae->ptSet->ulDirty |= 0x02;
    return 0;
}

uint32_t AlAeSetMetYcff(AlAe* ae, int32_t r, int32_t gr, int32_t gb, int32_t b) {
    MET_CHECK(0x44);
    int64_t sum = int64_t{r} + gr + gb + b;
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

uint32_t AlAeSetMet9WD(AlAe* ae, const uint8_t* map) {
    MET_CHECK(0x49);
    ae->ptSet->tMet.pucZone = map;
    ae->ptSet->ulDirty |= 0x02;
    return 0;
}

uint32_t AlAeSetMetExtEva(AlAe* ae, int32_t ev) {
    MET_CHECK(0x4A);
    ae->ptSet->tMet.lExtEva = std::clamp(ev, -2 * kOne, 2 * kOne);
    ae->ptSet->ulDirty |= 0x04;
    return 0;
}

uint32_t AlAeExcMet(AlAe* ae, const uint32_t* stat, const void* scene, const int32_t* black) {
    if (!ae || !ae->ptSet) return 1;
    const AlAeMetSettings& m = ae->ptSet->tMet;
    AlAeMetResult& r = ae->ptState->tMet;
    int32_t* ev = ae->plBlkEv;
    const uint32_t cols = std::min<uint32_t>(m.ulCols, ALAE_STAT_STRIDE), n = Blocks(m);
    if (!stat || !ev) return Fail(kErrImport);
    if (!m.pusWei || !m.pusFacWei) return Fail(kErrStats);  // metering runs with both maps only
    // Import and conversion.
    const int64_t p = int64_t{m.ulBlkW} * m.ulBlkH;
    int64_t blackSum = 0;
    if (black)
        // Held to 16 bits so that a wild level cannot overflow the sum.
        for (int c = 0; c < 4; ++c) blackSum += int64_t{std::clamp(black[c], 0, 0xFFFF)} * p * r.alCoef[c];
    for (uint32_t row = 0, i = 0; row < m.ulRows; ++row)
        for (uint32_t col = 0; col < cols; ++col, ++i) {
            int64_t v = (int64_t{stat[row * ALAE_STAT_STRIDE + col]} * r.lScale - blackSum) >> r.ulShift;
            v = std::clamp<int64_t>(v, r.lFloor > 0 ? r.lFloor : 1, UINT32_MAX);
            ev[i] = AlAeMetcLog2(static_cast<uint32_t>(v));
        }
    // Zones: map values above 8 belong to no zone.
    int64_t zs[9] = {};
    uint32_t zn[9] = {};
    if (m.pucZone) {
        for (uint32_t i = 0; i < n; ++i)
            if (m.pucZone[i] <= 8) zs[m.pucZone[i]] += ev[i], ++zn[m.pucZone[i]];
    } else {
        AlAeSetErrCode(0, kErrZone);
    }
    int64_t zsum = 0, znum = 0, csum = 0, cnum = 0;
    for (int k = 0; k < 9; ++k) {
        int z = kUpp[m.ulUpp][k];
        r.aulZoneNum[k] = zn[z];
        r.alZone[k] = zn[z] ? static_cast<int32_t>(zs[z] / zn[z]) : 0;
        zsum += zs[z], znum += zn[z];
        csum += (zn[z] ? zs[z] / zn[z] : 0) * zn[z] >> kCentreShift[k];
        cnum += int64_t{zn[z]} >> kCentreShift[k];
    }
    r.lCentre = cnum ? static_cast<int32_t>(csum / cnum) : 0;
    // Classes, spread and histogram.
    std::memset(r.allClsSum, 0, sizeof r.allClsSum);
    std::memset(r.allClsWei, 0, sizeof r.allClsWei);
    int64_t sum = 0;
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    AlAeHist& h = ae->ptOut->tHist;
    uint32_t bins[ALAE_HIST_MAX] = {};
    for (uint32_t i = 0; i < n; ++i) {
        int cls = std::clamp((ev[i] + 3 * kOne) >> 17, 0, 2);
        r.allClsSum[cls] += int64_t{ev[i]} * m.pusWei[i];
        r.allClsWei[cls] += m.pusWei[i];
        sum += ev[i];
        lo = std::min(lo, ev[i]), hi = std::max(hi, ev[i]);
        if (h.lWidth > 0 && ev[i] >= h.lLower) {
            int64_t b = (int64_t{ev[i]} - h.lLower) / h.lWidth;
            if (b < h.ulNum && b < ALAE_HIST_MAX) ++bins[b];
        }
    }
    r.lMean = n ? static_cast<int32_t>(sum / n) : 0;
    int64_t dev = 0;
    for (uint32_t i = 0; i < n; ++i) dev += std::abs(int64_t{ev[i]} - r.lMean);
    r.lMad = n ? static_cast<int32_t>(dev / n) : 0;
    r.lMin = lo, r.lMax = hi;
    for (uint32_t b = 0; b < ALAE_HIST_MAX; ++b)
        h.ausBin[b] = static_cast<uint16_t>(n ? std::min<uint64_t>(0xFFFF, (uint64_t{bins[b]} << 16) / n) : 0);
    // Without scene results the scene terms are 0 and the level 1.0.
    if (!scene) AlAeSetErrCode(1, kErrNoScene);
    // Method.
    int32_t b;
    switch (ae->ptSet->ulModeBkL + 2 * ae->ptSet->ulModeMet) {
        case 0: b = znum ? static_cast<int32_t>(zsum / znum) : 0; break;
        case 2: {
            int64_t s = r.allClsSum[0] + r.allClsSum[1] + r.allClsSum[2];
            int64_t w = r.allClsWei[0] + r.allClsWei[1] + r.allClsWei[2];
            b = w ? static_cast<int32_t>(s / w) : 0;
            break;
        }
        case 4: case 6: b = Evaluative(r, 1, 1) - m.lExtEva; break;
        default: b = Evaluative(r, 1, 7) - m.lExtEva; break;  // backlight: bright / 7, dark x 7
    }
    r.lBrightness = b;
    const int32_t bright = r.allClsWei[2] ? static_cast<int32_t>(r.allClsSum[2] / r.allClsWei[2]) : r.lMax;
    const int32_t words[6] = {b, bright, r.lMean, r.lMad, r.lCentre, r.lMax};
    std::memcpy(ae->ptOut->alMet, words, sizeof words);
    r.alWord[0] = b, r.alWord[1] = bright, r.alWord[2] = r.lMean, r.alWord[3] = r.lMad, r.alWord[4] = r.lCentre,
    r.alWord[5] = r.lMax;
    return 0;
}

}  // extern "C"
