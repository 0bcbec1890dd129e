// AE scene corrector: each of the nine regions' chromaticity looks up a correction in the
// colour-feedback map; weak colours count against it, dark scenes fade it out, and the
// centre, corner and edge means give the contrast, sky and saturation corrections. The
// dynamic-range entry follows the saturation with a hysteresis.
#include <camera3a/AlAeCfi.h>

#include <algorithm>
#include <cstring>

#include "AlAeCfiInternal.h"

namespace {

constexpr int32_t kOne = ALFIX_ONE;
constexpr int32_t kLo = 0x2000, kHi = 0x9800, kCell = 0x800;
constexpr int32_t kHysteresis = 4096;

int32_t Mul(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} * b) >> 16); }

// The map value at (x, y), bilinear between its cells, in Q16 EV (cells hold 1/64 EV).
int32_t Lookup(const int8_t* map, int32_t x, int32_t y) {
    const int32_t u = std::clamp(x, kLo, kHi) - kLo, v = std::clamp(y, kLo, kHi) - kLo;
    const int32_t i = std::min(u / kCell, ALAESCN_CFB_SIZE - 2), j = std::min(v / kCell, ALAESCN_CFB_SIZE - 2);
    const int64_t fx = u - i * kCell, fy = v - j * kCell;  // 0..kCell
    auto at = [&](int32_t c, int32_t r) { return int64_t{map[r * ALAESCN_CFB_SIZE + c]}; };
    const int64_t top = at(i, j) * (kCell - fx) + at(i + 1, j) * fx;
    const int64_t bottom = at(i, j + 1) * (kCell - fx) + at(i + 1, j + 1) * fx;
    const int64_t q = (top * (kCell - fy) + bottom * fy);  // 1/64 EV x kCell^2
    return static_cast<int32_t>(q * (kOne / 64) / (int64_t{kCell} * kCell));
}

}  // namespace

extern "C" {

uint32_t AlAeScnInit(AlAeScn* scn, const int8_t* cfb, const AlAeScnDr* dr, uint32_t drNum, const int32_t* words3) {
    if (!scn) return 1;
    std::memset(scn, 0, sizeof *scn);
    scn->pcCfb = cfb;
    scn->ptDr = dr;
    scn->ulDrNum = dr ? std::min<uint32_t>(drNum, ALAESCN_DR_MAX) : 0;
    for (int k = 0; k < 3; ++k) scn->alWord[k] = words3 ? words3[k] : kOne;
    return 0;
}

uint32_t AlAeScnReset(AlAeScn* scn) {
    if (!scn) return 1;
    std::memset(&scn->tInf, 0, sizeof scn->tInf);
    scn->ulDrIdx = 0;
    std::memset(scn->alRgn, 0, sizeof scn->alRgn);
    scn->lMax = scn->lMin = 0;
    std::memset(scn->alCorr, 0, sizeof scn->alCorr);
    return 0;
}

uint32_t AlAeScnSetCfbMap(AlAeScn* scn, const int8_t* cfb) {
    if (!scn) return 1;
    scn->pcCfb = cfb;
    return 0;
}

uint32_t AlAeScnSetWdrMap(AlAeScn* scn, const int8_t* wdr) {
    if (!scn) return 1;
    scn->pcWdr = wdr;
    return 0;
}

uint32_t AlAeScnSetScnInf(AlAeScn* scn, const AlAeScnInf* inf) {
    if (!scn || !inf) return 1;
    scn->tInf = *inf;
    const int32_t sat = std::clamp(inf->lSat, 0, kOne);
    scn->tInf.lSat = sat;
    scn->tInf.lSky = std::clamp(inf->lSky, 0, kOne);
    scn->tInf.lCon = std::clamp(inf->lCon, 0, kOne);
    // The entry moves only once the saturation is a hysteresis beyond its bounds.
    uint32_t& k = scn->ulDrIdx;
    if (scn->ulDrNum == 0) return 0;
    k = std::min(k, scn->ulDrNum - 1);
    while (k + 1 < scn->ulDrNum && sat >= scn->ptDr[k + 1].lSat + kHysteresis) ++k;
    while (k > 0 && sat < scn->ptDr[k].lSat - kHysteresis) --k;
    return 0;
}

uint32_t AlAeScnExec(AlAeScn* scn, int32_t bv) {
    if (!scn) return 1;
    if (!scn->pcCfb) {
        std::memset(scn->alCorr, 0, sizeof scn->alCorr);
        return 1;
    }
    const AlAeScnInf& in = scn->tInf;
    // Pale scenes (saturation above 0.75) turn the map's correction round.
    const int32_t weak = Mul(std::min(kOne - in.lSat, kOne / 2) - kOne / 4, 4 * kOne);
    for (int r = 0; r < ALAESCN_REGIONS; ++r) scn->alRgn[r] = Mul(Lookup(scn->pcCfb, in.alX[r], in.alY[r]), weak);
    const int32_t* g = scn->alRgn;
    const int32_t centre = g[4];
    const int32_t corner = (g[0] + g[2] + g[6] + g[8]) / 4;
    const int32_t edge = (g[1] + g[3] + g[5] + g[7]) / 4;
    // Full above Bv -1.0, nothing at -2.0 and below.
    const int32_t dark = std::clamp(bv + 2 * kOne, 0, kOne);
    scn->lMax = Mul(std::max({centre, corner, edge}), dark);
    scn->lMin = Mul(std::min({centre, corner, edge}), dark);
    scn->alCorr[0] = Mul(Mul(scn->lMax - scn->lMin, in.lCon), scn->alWord[0]);
    scn->alCorr[1] = Mul(Mul(scn->lMin, in.lSky), scn->alWord[1]);
    scn->alCorr[2] = Mul(Mul((scn->lMax + scn->lMin) / 2, in.lSat), scn->alWord[2]);
    return 0;
}

}  // extern "C"

int32_t AlAeScnGetDrBias(const AlAeScn* scn) {
    return scn && scn->ulDrNum ? scn->ptDr[std::min(scn->ulDrIdx, scn->ulDrNum - 1)].lBias : 0;
}
