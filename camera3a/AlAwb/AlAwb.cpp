// The AWB core: per-block chromaticity and white-map classes, the white blocks' mean,
// its colour-temperature estimate, the xy and Bv low-passes, and the gains and matrix
// interpolated from the light sources around the current white point.
#include <camera3a/AlAwb.h>
#include <string.h>

#include <algorithm>
#include <cstdlib>

#include "../AlFix/AlFixLowPass.h"
#include "AlAwbMovie.h"

namespace {

constexpr int32_t kOne = ALFIX_ONE;
// The 64-bit twin of kOne: std::clamp needs its three arguments to have one type.
constexpr int64_t kOneL = ALFIX_ONE;
constexpr int32_t kDefaultX = 21757;  // 0.3320
constexpr int32_t kDefaultY = 22740;  // 0.3470
constexpr int32_t kQuarter = 0x4000;  // 0.25, the white map's and tables' origin
constexpr int kXyShift = 0;           // xy values are below 1.0: no scaling in the filter
constexpr int kBvShift = 4;

// One light source, decoded. The matrix already contains alLine, and lD must be recomputed
// whenever lX or lY changes, because Interpolate searches the array by it.
struct Source {
    int32_t lX, lY;
    int32_t alGain[3];
    int32_t alMatrix[9];
    int64_t lD;  // 54087 x + 37006 y: the order of the sources along the locus
};

// What the caller configures and what follows from it. alXyz, alXys and alInv depend on alRaw,
// alPreGain and the matrix key, so a change to one of those three must be followed by
// DeriveMatrices.
struct AwbConfig {
    int32_t alPreGain[3];
    int32_t alRaw[9];     // the sensor RGB-to-XYZ matrix as given (scrambled with key 2)
    int32_t alXyz[9];     // decoded, times the pre-gains
    int32_t alXys[9];     // alXyz with its third row the sum of the three: X, Y, X + Y + Z
    int32_t alInv[9];     // inverse of alXyz (identity when singular)
    // Multiplied in when a matrix is interpolated, so a change shows at the next gain calculation.
    // alLine differs: it is folded into the sources while they are being set.
    int32_t alAdj[9];
    int32_t alLine[9];
    Source atSource[ALAWB_SOURCE_MAX];
    uint32_t ulSources;
    // The sources' gains at the default white point, refreshed with each accepted source table;
    // the ideal mode falls back on them.
    int32_t alDefaultGain[3];
    int32_t alDefaultMatrix[9];
};

// Everything that lives from frame to frame. lDet is the last detected mean and lCur the filtered
// point from which gains are made; ulMapRange tells which of the two maps drives them.
struct AwbState {
    int32_t lDetX, lDetY, lCurX, lCurY;
    uint32_t ulAuto, ulIdeal, ulMapRange;
    uint32_t ulWhiteMapMode, ulCtMode;
    int32_t lBv;
    int32_t alBvThreshold[4];
    uint32_t ulBvThresholdSet;
    uint32_t ulXyLpfMode, ulBvLpfMode;
    // The filters hold coefficients only. x and y share one design but have their own delay values
    // in alXyZ, so the two must never be stepped with the same row.
    AlFixIir tXyIir, tBvIir;
    int32_t alXyZ[2][2];
    int32_t alBvZ[2];
    // While a flag is 0, the next input puts the filter at rest on its own value instead of being
    // blended with stale delays.
    uint32_t ulXyPrimed, ulBvPrimed;
    int32_t alCtLimit[2][2];     // per map: lowest and highest colour temperature, K
    int32_t alEndpoint[2][4];    // per map: low x, y, high x, y
    int32_t alForward[6], alOutput[6], alOutputInv[6];
    // These tables stay the caller's memory: only the pointers are kept, and they are read during
    // later calls, so the tables must outlive their use here.
    const uint8_t* pucWhiteMap;
    const uint8_t* pucCtTable;
    const int32_t* plXWeight;
    uint32_t aulKey[ALAWB_KEY_NUM];
    uint32_t ulGainLpfStarted;
    int32_t alGainLpf[3];
    int32_t lMixX, lMixY, lMixRatio;  // the last light mix
    uint32_t ulMovieMode;
    AwbMovie tMovie;
    uint32_t ulEx1Mode;
    const int32_t* plEx1Scale;
    int32_t alOffset[ALAWB_OFFSET_NUM][3];  // dx, dy, weight as given (key 4)
    uint32_t ulOffsetGiven;                 // bit per class index the caller set
    uint32_t ulAuxMin;
    int32_t alDetEx[2][2];                  // per map: its estimate at the last main step
};

// Sums of weights, weighted x and y, luminance (Q16) and blocks.
struct Sums {
    int64_t llW, llWx, llWy, llY;
    uint32_t ulCount;
    void Add(int32_t w, int32_t x, int32_t y, int64_t luma) {
        llW += w;
        llWx += static_cast<int64_t>(w) * x;
        llWy += static_cast<int64_t>(w) * y;
        llY += luma;
        ++ulCount;
    }
    // 0 stands for no weight. Callers that must tell an empty sum from a result have to look at
    // llW or ulCount.
    int32_t MeanX() const { return llW > 0 ? static_cast<int32_t>(llWx / llW) : 0; }
    int32_t MeanY() const { return llW > 0 ? static_cast<int32_t>(llWy / llW) : 0; }
    // Mean Y (luma summed in Q16), rounded.
    int64_t MeanLuma() const { return ulCount != 0 ? (llY / ulCount + 0x8000) >> 16 : 0; }
};

// One frame's sums. allW, allWx and allWy include the colour offsets and decide the white point;
// atPlain, atLine and atAux take white blocks unshifted and serve the query functions.
struct AwbStat {
    int64_t allW[2], allWx[2], allWy[2];
    uint32_t aulCount[2];
    int32_t alX[2], alY[2];
    uint32_t aulClass[4][4];  // per category: blocks of class 0..3
    uint32_t ulBlocksPerLine, ulLines, ulShift;
    int32_t lScale;
    uint32_t ulMiddle, ulBottom;  // first lines of the middle and bottom regions (0: thirds)
    uint32_t ulLine;              // lines given since the reset
    uint32_t ulBlocks;            // blocks with light
    Sums atPlain[2];              // the maps' own white blocks
    Sums atLine[2][ALAWB_LINE_REGIONS];
    Sums atAux[2][ALAWB_AUX_REGIONS];
    int32_t alRange[2][4];        // min x, max x, min y, max y
};

// Wrapping sums, as the fixed-point library's: tables read with a wrong key must give
// wrong numbers, never undefined arithmetic.
int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// The factors are 0.8253 and 0.5647, whose squares add up to 1, so the key is the point's distance
// along a fixed direction. Sources and query points must use this same key to be comparable.
int64_t LocusKey(int32_t x, int32_t y) { return int64_t{AlFixMul(54087, x)} + AlFixMul(37006, y); }

// A const handle still yields writable blocks, since only the handle is const. The three pointers
// must refer to memory of at least the sizes AlAwbGetWorkMemSize reports.
AwbConfig& Cfg(const AlAwb* a) { return *static_cast<AwbConfig*>(a->pvConfig); }
AwbState& St(const AlAwb* a) { return *static_cast<AwbState*>(a->pvState); }
AwbStat& Stat(const AlAwb* a) { return *static_cast<AwbStat*>(a->pvStat); }

const int32_t kIdentity[9] = {kOne, 0, 0, 0, kOne, 0, 0, 0, kOne};
// Two rows of two factors and an offset, the layout Affine expects.
const int32_t kAffineIdentity[6] = {kOne, 0, 0, 0, kOne, 0};

// Copying the bytes avoids a misaligned or wrongly typed read; the word comes out in the host's
// byte order.
uint32_t LoadWord(const void* base, size_t byteOffset) {
    uint32_t w;
    memcpy(&w, static_cast<const uint8_t*>(base) + byteOffset, sizeof w);
    return w;
}

// A byte of a scrambled table: the aligned word holding it, XORed with the key.
uint8_t ScrambledByte(const uint8_t* table, size_t i, uint32_t key) {
    // Byte 6, for example, lies in the word at offset 4 and is taken from bits 16 to 23. The whole
    // word is read, so a table must be readable up to the end of its last word.
    uint32_t w = LoadWord(table, i & ~size_t{3}) ^ key;
    return static_cast<uint8_t>(w >> (8 * (i & 3)));
}

int32_t ScrambledWord(const int32_t* table, size_t i, uint32_t key) {
    return static_cast<int32_t>(LoadWord(table, i * 4) ^ key);
}

// The inputs are passed by value, so the outputs may be the same variables, as the xy setters
// below do.
void Affine(const int32_t* a6, int32_t x, int32_t y, int32_t* ox, int32_t* oy) {
    *ox = Add(AlFixMac2(a6[0], x, a6[1], y), a6[2]);
    *oy = Add(AlFixMac2(a6[3], x, a6[4], y), a6[5]);
}

// Rebuilds the matrices that follow from the given matrix, the pre-gains and the key.
void DeriveMatrices(const AlAwb* awb) {
    AwbConfig& c = Cfg(awb);
    const uint32_t key = St(awb).aulKey[ALAWB_KEY_MATRIX];
    // i % 3 is the column, so each pre-gain scales one sensor channel across X, Y and Z.
    for (int i = 0; i < 9; ++i)
        c.alXyz[i] = AlFixMul(ScrambledWord(c.alRaw, i, key), c.alPreGain[i % 3]);
    memcpy(c.alXys, c.alXyz, sizeof c.alXys);
    // With the sum as third row, one matrix product gives numerator and denominator of both
    // chromaticity coordinates.
    for (int col = 0; col < 3; ++col) c.alXys[6 + col] = Add(Add(c.alXyz[col], c.alXyz[3 + col]), c.alXyz[6 + col]);
    // A singular matrix leaves the identity, so the ideal mode never works with a half-written
    // inverse.
    if (!AlFixMInv3x3(c.alInv, c.alXyz)) memcpy(c.alInv, kIdentity, sizeof kIdentity);
}

// X, Y and X + Y + Z of a block, kept in Q16: a dim block's chromaticity rounded at the
// integer would be off by a few 1/10,000.
void Chromaticity(const int32_t* m9, int64_t r, int64_t g, int64_t b, int64_t* out3) {
    // No shift here: the results carry the matrix's 16 fractional bits, which is also why out3[1]
    // can be summed as Q16 luminance.
    for (int i = 0; i < 3; ++i) out3[i] = m9[3 * i] * r + m9[3 * i + 1] * g + m9[3 * i + 2] * b;
}

// White-map byte of a transformed point; 0 outside the map.
uint8_t WhiteMapByte(const AlAwb* awb, int32_t xt, int32_t yt) {
    const AwbState& s = St(awb);
    if (!s.ulWhiteMapMode) return 0x33;  // off: class 3 in both maps
    if (s.pucWhiteMap == nullptr) return 0;
    // In real numbers the map spans x from 0.25 to 0.54 and y from 0.25 to 0.49.
    if (xt < kQuarter || xt > kQuarter + 19005 || yt < kQuarter || yt > kQuarter + 15728) return 0;
    // floor(v x 400 - 100): the grid's 0.0025 steps from 0.25.
    int32_t col = static_cast<int32_t>((static_cast<int64_t>(xt) * 400 - 100 * int64_t{kOne}) >> 16);
    // y = 22740 (0.3470) gives 2542400 >> 16 = 38. Rows and columns count up from 0.25.
    int32_t row = static_cast<int32_t>((static_cast<int64_t>(yt) * 400 - 100 * int64_t{kOne}) >> 16);
    if (col < 0 || row < 0 || col >= ALAWB_MAP_COLUMNS || row >= ALAWB_MAP_ROWS) return 0;
    // Rows follow one another without padding. The byte holds four 2-bit classes: bits 0-1 for map
    // 0, 2-3 for Ex1, 4-5 for map 1 and 6-7 for Ex2.
    return ScrambledByte(s.pucWhiteMap, static_cast<size_t>(row) * ALAWB_MAP_COLUMNS + col,
                         s.aulKey[ALAWB_KEY_WHITE_MAP]);
}

int32_t XWeight(const AlAwb* awb, int32_t x) {
    const AwbState& s = St(awb);
    // With the map switched off all blocks weigh the same, even if a weight table is set.
    if (!s.ulWhiteMapMode || s.plXWeight == nullptr) return kOne;
    // One entry covers 512 / 65536 = 1/128 of x, so 64 entries reach from 0.25 to 0.75; x = 21757
    // falls into entry 10. Values beyond either end use the end entry.
    int32_t i = (x - kQuarter) >> 9;
    i = std::clamp(i, 0, ALAWB_XWEIGHT_NUM - 1);  // the table has 64 entries
    return ScrambledWord(s.plXWeight, static_cast<size_t>(i), s.aulKey[ALAWB_KEY_XWEIGHT]);
}

// Locus point of the table at a colour temperature: map m's class-k locus (k = 1, 2).
bool LocusPoint(const AlAwb* awb, uint32_t map, uint32_t cls, int32_t cct, int32_t* x, int32_t* y) {
    const AwbState& s = St(awb);
    if (s.pucCtTable == nullptr) return false;
    // The temperature is Q16 kelvin, cut to whole kelvin and then to steps of 50 K: 5000 K gives
    // index 46, and the last index, 126, stands for 9000 K.
    int32_t index = ((cct >> 16) - 2700) / 50;
    index = std::clamp(index, 0, ALAWB_CT_LOCUS_PAIRS - 1);  // a locus holds 127 pairs
    // A map takes 508 bytes: two loci of 254 bytes, x and y alternating. Map 1, class 2 at index
    // 46 starts at 508 + 254 + 92 = 854. A coordinate byte then counts steps of 64 / 65536 from
    // 0.25.
    size_t at = (map ? 508 : 0) + (cls == 2 ? 254 : 0) + 2 * static_cast<size_t>(index);
    const uint32_t key = s.aulKey[ALAWB_KEY_CT_TABLE];
    *x = ScrambledByte(s.pucCtTable, at, key) * 64 + kQuarter;
    *y = ScrambledByte(s.pucCtTable, at + 1, key) * 64 + kQuarter;
    return true;
}

// The detected point's place on the locus; false when there is none.
bool EstimateLocus(const AlAwb* awb, uint32_t map, int32_t detX, int32_t detY, int32_t* ox, int32_t* oy) {
    // On a false return the outputs are untouched; AlAwbMain relies on this when it presets them
    // with the plain mean.
    const AwbState& s = St(awb);
    int32_t xt, yt;
    Affine(s.alForward, detX, detY, &xt, &yt);
    const uint8_t byte = WhiteMapByte(awb, xt, yt);
    if (!s.ulCtMode) {
        // 0x33 covers the class bits of both maps, so without the temperature table a point that
        // is white in either map is accepted as detected.
        if ((byte & 0x33) == 0) return false;
        *ox = detX;
        *oy = detY;
        return true;
    }
    // Here only the requested map's own class counts: 0 is not white, 1 and 2 pick a locus, 3
    // leaves the point free.
    const uint32_t cls = map ? (byte >> 4) & 3 : byte & 3;
    if (cls == 0) return false;
    const int32_t cct = AlAwbCalcCTemp(xt, yt);
    const int32_t* end = s.alEndpoint[map];
    int32_t px, py;
    // The limits are tested before the class, so a point beyond them goes to the end point even in
    // class 3. They are whole kelvin: 9000 * 65536 = 589824000 still fits 32 bits.
    if (cct > s.alCtLimit[map][1] * kOne) {
        px = end[2], py = end[3];
    } else if (cct < s.alCtLimit[map][0] * kOne) {
        px = end[0], py = end[1];
    } else if (cls == 3) {
        px = xt, py = yt;
    } else if (!LocusPoint(awb, map, cls, cct, &px, &py)) {
        return false;
    }
    // The candidates are all in the transformed space of the white map; this brings the chosen one
    // back to output coordinates.
    Affine(s.alOutput, px, py, ox, oy);
    return true;
}

// Both coordinates are set to rest together, since the single primed flag speaks for the two of
// them.
void RestXy(AwbState& s, int32_t x, int32_t y) {
    AlFixLowPassRest(&s.tXyIir, s.alXyZ[0], x, kXyShift);
    AlFixLowPassRest(&s.tXyIir, s.alXyZ[1], y, kXyShift);
    s.ulXyPrimed = 1;
}

void FilterXy(AlAwb* awb, int32_t x, int32_t y) {
    AwbState& s = St(awb);
    int32_t fx = x, fy = y;
    // With the filter off it is still set to rest on the new point, so switching it on later
    // continues from the latest value without a jump.
    if (s.ulXyLpfMode == 0 || !s.ulXyPrimed) {
        RestXy(s, x, y);
    } else {
        fx = AlFixLowPassStep(&s.tXyIir, s.alXyZ[0], x, kXyShift);
        fy = AlFixLowPassStep(&s.tXyIir, s.alXyZ[1], y, kXyShift);
    }
    // In movie mode the filtered point is only the target of the glide, and the glide's own
    // position becomes the current point.
    if (s.ulMovieMode != 1) {
        s.lCurX = fx;
        s.lCurY = fy;
        return;
    }
    // Once the glide arrives the low-pass restarts from where it stopped, so that the
    // next target is measured from the point the recording now shows.
    if (AwbMovieStep(&s.tMovie, fx, fy, s.ulMapRange)) RestXy(s, s.tMovie.lOutX, s.tMovie.lOutY);
    s.lCurX = s.tMovie.lOutX;
    s.lCurY = s.tMovie.lOutY;
}

// A factor of 0 or less removes the block; a negative weight would otherwise pull the mean away
// from it.
int32_t ScaleWeight(int32_t w, int32_t factor) { return factor <= 0 ? 0 : AlFixMul(w, factor); }

// The Ex1 map's shift of a block of white-map byte `byte` into map 0's sums; false when
// the block stays out of them. The class index is Ex2 class << 2 | Ex1 class: blocks of
// a known colour (skin, foliage) tell where white lies once shifted by their offset.
bool Ex1Shift(const AlAwb* awb, uint8_t byte, int32_t x, int32_t* dx, int32_t* dy, int32_t* factor) {
    const AwbState& s = St(awb);
    *dx = *dy = 0;
    *factor = kOne;
    const bool white = (byte & 3) != 0;
    // Byte 0xC1 has Ex2 class 3 and Ex1 class 0, hence index 12, and is class 1 in map 0.
    const uint32_t index = ((byte >> 6) & 3u) << 2 | ((byte >> 2) & 3u);
    // Only these five indices can carry a shift; other blocks count just when map 0 itself calls
    // them white.
    if (s.ulEx1Mode == 0 || !(index == 1 || index == 2 || index == 3 || index == 8 || index == 12)) return white;
    if (!(s.ulOffsetGiven & (1u << index))) return white;  // classes without an offset count as they are
    // Offsets are kept as given and decoded at use, so a key written after them still applies.
    const uint32_t key = s.aulKey[ALAWB_KEY_OFFSET];
    *dx = static_cast<int32_t>(static_cast<uint32_t>(s.alOffset[index][0]) ^ key);
    *dy = static_cast<int32_t>(static_cast<uint32_t>(s.alOffset[index][1]) ^ key);
    *factor = static_cast<int32_t>(static_cast<uint32_t>(s.alOffset[index][2]) ^ key);
    // Only index 12 in mode 2 scales its shift, by a table over x with the same 1/128 steps as
    // XWeight. The block's weight factor is not scaled.
    if (index == 12 && s.ulEx1Mode == 2 && s.plEx1Scale != nullptr) {
        const int32_t i = std::clamp((x - kQuarter) >> 9, 0, ALAWB_XWEIGHT_NUM - 1);
        const int32_t scale = ScrambledWord(s.plEx1Scale, static_cast<size_t>(i), s.aulKey[ALAWB_KEY_EX1]);
        *dx = AlFixMul(*dx, scale);
        *dy = AlFixMul(*dy, scale);
    }
    // From here the factor alone decides: a block that map 0 does not call white joins its sums if
    // the factor is positive, and a white one is left out if it is not.
    return *factor > 0;
}

uint32_t AuxRegion(const AwbStat& st, uint32_t block) {
    const uint32_t lines = st.ulLines != 0 ? st.ulLines : 1, w = st.ulBlocksPerLine != 0 ? st.ulBlocksPerLine : 1;
    const uint32_t row = std::min<uint32_t>(st.ulLine * 3 / lines, 2), col = std::min<uint32_t>(block * 3 / w, 2);
    return row * 3 + col;
}

uint32_t LineRegion(const AwbStat& st) {
    // Thirds apply only while both bounds are 0: 12 lines split at 4 and 8. As soon as one is set,
    // both are taken literally, so a middle of 0 leaves the top region empty.
    const uint32_t middle = st.ulMiddle != 0 || st.ulBottom != 0 ? st.ulMiddle : st.ulLines / 3;
    const uint32_t bottom = st.ulMiddle != 0 || st.ulBottom != 0 ? st.ulBottom : st.ulLines * 2 / 3;
    return st.ulLine < middle ? 0 : st.ulLine < bottom ? 1 : 2;
}

// Gains and matrix at (x, y): barycentric in the triangle of the bracketing sources,
// gains through their reciprocals.
void Interpolate(const AlAwb* awb, int32_t x, int32_t y, int32_t* gains, int32_t* matrix) {
    const AwbConfig& c = Cfg(awb);
    const uint32_t n = c.ulSources;
    // Without sources the result is unit gains and the bare adjustment matrix, so the main step
    // gives usable output before a table is set.
    if (n == 0) {
        gains[0] = gains[1] = gains[2] = kOne;
        memcpy(matrix, c.alAdj, sizeof c.alAdj);
        return;
    }
    const Source* src = c.atSource;
    if (n < 3) {  // no triangle: the nearer source along the locus
        const int64_t d = LocusKey(x, y);
        // On equal distance the first source wins, since the comparison is strict.
        const Source& s = (n == 2 && std::abs(d - src[1].lD) < std::abs(d - src[0].lD)) ? src[1] : src[0];
        memcpy(gains, s.alGain, sizeof s.alGain);
        AlFixMul3x3(matrix, c.alAdj, s.alMatrix);
        return;
    }
    const int64_t d = LocusKey(x, y);
    // The ends need no special case: a point before the first source ends with lo = 0 and one past
    // the last with lo = n - 2, so i1 and i2 are valid and the point is extrapolated from that end
    // segment. The sources must be sorted by lD.
    uint32_t lo = 0, hi = n - 1;  // bisection for d[i] <= d < d[i + 1]
    while (hi - lo > 1) {
        uint32_t mid = (lo + hi) / 2;
        (src[mid].lD <= d ? lo : hi) = mid;
    }
    const uint32_t i1 = lo, i2 = lo + 1;
    uint32_t i3;
    // The third corner is the next source at the start of the list, the previous one at its end,
    // and otherwise the neighbour on the side the point is closer to. All of this needs at least
    // three sources.
    if (i1 == 0) i3 = i2 + 1;
    else if (i2 == n - 1) i3 = i1 - 1;
    else i3 = (d - src[i1].lD < src[i2].lD - d) ? i1 - 1 : i2 + 1;
    const Source &p1 = src[i1], &p2 = src[i2], &p3 = src[i3];
    // Coordinates scaled by 16 keep the products inside 64 bits with room to spare.
    const int64_t x1 = p1.lX >> 4, y1 = p1.lY >> 4, x2 = p2.lX >> 4, y2 = p2.lY >> 4;
    const int64_t x3 = p3.lX >> 4, y3 = p3.lY >> 4, px = x >> 4, py = y >> 4;
    int64_t det = (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1);
    // det is twice the triangle's signed area and is 0 for sources on a straight line; holding it
    // off 0 keeps the divisions below defined and preserves its sign.
    if (det > -4 && det < 4) det = det < 0 ? -4 : 4;
    // Far outside the triangle the weights mean nothing: they are held to +-16.
    const int64_t u = std::clamp((((px - x1) * (y3 - y1) - (x3 - x1) * (py - y1)) << 16) / det, -16 * kOneL, 16 * kOneL);
    const int64_t v = std::clamp((((x2 - x1) * (py - y1) - (px - x1) * (y2 - y1)) << 16) / det, -16 * kOneL, 16 * kOneL);
    // The three weights add up to exactly 1.0, even after u and v have been clamped.
    const int64_t w = kOne - u - v;
    for (int k = 0; k < 3; ++k) {
        // Gains below 16.0 are below 2^20 in Q16, so the product of three stays under 2^60.
        // AlAwbSetColorSource enforces that limit; raising it there would endanger this product.
        const int64_t g1 = p1.alGain[k], g2 = p2.alGain[k], g3 = p3.alGain[k];
        // 1/g = (1 - u - v)/g1 + u/g2 + v/g3, over the common denominator g1 g2 g3 (Q48).
        const int64_t den = g2 * g3 + ((u * g3) >> 16) * (g1 - g2) + ((v * g2) >> 16) * (g1 - g3);
        // Halfway between gains of 1.0 and 2.0 this gives 1 / 0.75 = 1.333, not 1.5. Extrapolation
        // can push the denominator to 0 or below, and then the first corner's gain is used.
        gains[k] = den > 0 ? static_cast<int32_t>(g1 * g2 * g3 / den) : p1.alGain[k];
    }
    int32_t m[9];
    for (int k = 0; k < 9; ++k)
        m[k] = static_cast<int32_t>((w * p1.alMatrix[k] + u * p2.alMatrix[k] + v * p3.alMatrix[k]) >> 16);
    // The matrices are mixed linearly, unlike the gains, and the adjustment is applied to the
    // mixture.
    AlFixMul3x3(matrix, c.alAdj, m);
}

// Gains and matrix at a point, as the main step gives them.
void GainsAt(const AlAwb* awb, int32_t x, int32_t y, int32_t* gains3, int32_t* matrix9) {
    const AwbState& s = St(awb);
    const AwbConfig& c = Cfg(awb);
    int32_t gains[3], matrix[9];
    Interpolate(awb, x, y, gains, matrix);
    // The ideal mode computes the gains from the sensor matrix and ignores the interpolated ones;
    // the colour matrix still comes from the sources.
    if (s.ulIdeal) {
        int32_t xt, yt;
        Affine(s.alOutputInv, x, y, &xt, &yt);
        // x, y and 1 - x - y are the XYZ values of a white with sum 1. The overall scale does not
        // matter, as only ratios of the RGB values are used.
        const int32_t xyz[3] = {xt, yt, kOne - xt - yt};
        int32_t rgb[3];
        AlFixMul3x1(rgb, c.alInv, xyz);
        // A point the sensor matrix cannot make from positive RGB has no meaningful ratio, so the
        // default gains take over.
        if (rgb[0] > 0 && rgb[1] > 0 && rgb[2] > 0) {
            gains[0] = AlFixDiv(rgb[1], rgb[0]);
            gains[1] = kOne;
            gains[2] = AlFixDiv(rgb[1], rgb[2]);
        } else {
            memcpy(gains, c.alDefaultGain, sizeof gains);
        }
    } else {
        // Source gains know nothing of the pre-gains and get them here. The ideal branch must not:
        // alInv was inverted with the pre-gains inside.
        for (int k = 0; k < 3; ++k) gains[k] = AlFixMul(gains[k], c.alPreGain[k]);
    }
    AlAwbCalcNormalizeGain(gains);
    if (gains3 != nullptr) memcpy(gains3, gains, sizeof gains);
    if (matrix9 != nullptr) memcpy(matrix9, matrix, sizeof matrix);
}

}  // namespace

extern "C" {

void AlAwbGetWorkMemSize(uint32_t* config, uint32_t* state, uint32_t* stat) {
    if (config != nullptr) *config = sizeof(AwbConfig);
    if (state != nullptr) *state = sizeof(AwbState);
    if (stat != nullptr) *stat = sizeof(AwbStat);
}

// Puts configuration and state back to defaults; it clears keys and table pointers too, so those
// must be given again afterwards.
void AlAwbInitLib20130326(AlAwb* awb) {
    AwbConfig& c = Cfg(awb);
    AwbState& s = St(awb);
    memset(&c, 0, sizeof c);
    memset(&s, 0, sizeof s);
    c.alPreGain[0] = c.alPreGain[1] = c.alPreGain[2] = kOne;
    memcpy(c.alRaw, kIdentity, sizeof kIdentity);
    memcpy(c.alAdj, kIdentity, sizeof kIdentity);
    memcpy(c.alLine, kIdentity, sizeof kIdentity);
    c.alDefaultGain[0] = c.alDefaultGain[1] = c.alDefaultGain[2] = kOne;
    memcpy(c.alDefaultMatrix, kIdentity, sizeof kIdentity);
    // Needs the unit pre-gains and the raw matrix set above, because it builds alXyz, alXys and
    // alInv from them.
    DeriveMatrices(awb);
    AlAwbResetStatisticsData(awb);
    s.lDetX = s.lCurX = kDefaultX;
    s.lDetY = s.lCurY = kDefaultY;
    s.ulAuto = 1;
    s.ulWhiteMapMode = 1;
    s.alBvThreshold[0] = kOne / 10;
    s.alBvThreshold[1] = 4 * kOne;
    s.alBvThreshold[2] = 5 * kOne;
    s.alBvThreshold[3] = 8 * kOne;
    // 6.5 lies between the two switching thresholds of 5 and 8, where AlAwbSetBv leaves the map
    // range as it is.
    s.lBv = (s.alBvThreshold[2] + s.alBvThreshold[3]) / 2;
    AlFixLowPassDesign(&s.tXyIir, 30 * kOne, kOne / 2);
    AlFixLowPassDesign(&s.tBvIir, 30 * kOne, kOne / 2);
    s.alCtLimit[0][0] = 2700;
    s.alCtLimit[0][1] = 9000;
    s.alCtLimit[1][0] = 4000;
    s.alCtLimit[1][1] = 9000;
    memcpy(s.alForward, kAffineIdentity, sizeof kAffineIdentity);
    memcpy(s.alOutput, kAffineIdentity, sizeof kAffineIdentity);
    memcpy(s.alOutputInv, kAffineIdentity, sizeof kAffineIdentity);
    AwbMovieInit(&s.tMovie);
    s.ulAuxMin = 1;
}

// The low four bits of a word choose its slot, and the whole word, those bits included, becomes
// the key. Words for unknown slots are skipped and a later word for the same slot wins. Tables
// read at lookup follow the new key at once, but light sources were decoded when set, so
// AlAwbSetColorSource has to be called again.
void alAwbWrite(AlAwb* awb, const uint32_t* words9) {
    if (awb == nullptr || words9 == nullptr) return;
    AwbState& s = St(awb);
    for (int i = 0; i < 9; ++i) {
        uint32_t k = words9[i] & 0xF;
        if (k < ALAWB_KEY_NUM) s.aulKey[k] = words9[i];
    }
    DeriveMatrices(awb);  // the matrix given before is read again with its key
}

void AlAwbSetSoftwarePreGain(AlAwb* awb, const int32_t* gains3) {
    if (gains3 == nullptr) return;
    int32_t g[3] = {gains3[0], gains3[1], gains3[2]};
    // Normalizing first makes the smallest pre-gain 1.0; a gain of 0 or less turns all three into
    // 1.0.
    AlAwbCalcNormalizeGain(g);
    memcpy(Cfg(awb).alPreGain, g, sizeof g);
    DeriveMatrices(awb);
}

void AlAwbSetRGB2XYZMatrix(AlAwb* awb, const int32_t* m9) {
    if (m9 == nullptr) return;
    memcpy(Cfg(awb).alRaw, m9, sizeof Cfg(awb).alRaw);
    DeriveMatrices(awb);
}

// Returns the decoded matrix with the pre-gains in it, not the words that were passed in.
void AlAwbGetRGB2XYZMatrix(const AlAwb* awb, int32_t* out9) {
    if (out9 != nullptr) memcpy(out9, Cfg(awb).alXyz, sizeof Cfg(awb).alXyz);
}

// Returns 0 on success and 1 on refusal, the reverse of AlAwbUtil3x3MInverse. The key and the line
// matrix must be set beforehand, as both are applied here.
uint32_t AlAwbSetColorSource(AlAwb* awb, const int32_t* table, uint32_t n) {
    if (table == nullptr || n == 0 || n > ALAWB_SOURCE_MAX) return 1;
    AwbConfig& c = Cfg(awb);
    const uint32_t key = St(awb).aulKey[ALAWB_KEY_SOURCE];
    // Decoding into a local array leaves the sources in use untouched when a later entry turns out
    // to be invalid.
    Source decoded[ALAWB_SOURCE_MAX];
    for (uint32_t i = 0; i < n; ++i) {
        Source& s = decoded[i];
        auto word = [&](int k) { return ScrambledWord(table, i * ALAWB_SOURCE_WORDS + k, key); };
        s.lX = word(0);
        s.lY = word(1);
        for (int k = 0; k < 3; ++k) s.alGain[k] = word(2 + k);
        int32_t m[9];
        for (int k = 0; k < 9; ++k) m[k] = word(5 + k);
        AlFixMul3x3(s.alMatrix, c.alLine, m);
        s.lD = LocusKey(s.lX, s.lY);
        // A source must be a chromaticity with positive gains below 16: anything else is
        // a table read with the wrong key, and the table is refused whole.
        if (s.lX <= 0 || s.lY <= 0 || s.lX >= kOne || s.lY >= kOne) return 1;
        for (int32_t g : s.alGain)
            if (g <= 0 || g >= 16 * kOne) return 1;
    }
    memcpy(c.atSource, decoded, sizeof(Source) * n);
    c.ulSources = n;
    // Sources with the same key stay in the order given, so results do not depend on the sorting
    // method.
    std::stable_sort(c.atSource, c.atSource + n, [](const Source& a, const Source& b) { return a.lD < b.lD; });
    // Must follow the sort, since Interpolate bisects the ordered array.
    Interpolate(awb, kDefaultX, kDefaultY, c.alDefaultGain, c.alDefaultMatrix);
    return 0;
}

void AlAwbSetAdjColorMatrix(AlAwb* awb, const int32_t* m9) {
    if (m9 != nullptr) memcpy(Cfg(awb).alAdj, m9, sizeof Cfg(awb).alAdj);
}

// Has no effect on sources already set; it enters at the next AlAwbSetColorSource.
void AlAwbSetLineColorMatrix(AlAwb* awb, const int32_t* m9) {
    if (m9 != nullptr) memcpy(Cfg(awb).alLine, m9, sizeof Cfg(awb).alLine);
}

void AlAwbSetWhiteMap(AlAwb* awb, const uint8_t* map) { St(awb).pucWhiteMap = map; }
void AlAwbSetCTempTbl(AlAwb* awb, const uint8_t* table) { St(awb).pucCtTable = table; }
void AlAwbSetXCoordinateTbl(AlAwb* awb, const int32_t* table) { St(awb).plXWeight = table; }

// The end points are given in the white map's transformed space, because EstimateLocus passes them
// through alOutput.
void AlAwbSetTrackingCTemp(AlAwb* awb, uint32_t map, int32_t lowX, int32_t lowY, int32_t highX, int32_t highY) {
    if (map > 1) return;
    int32_t* e = St(awb).alEndpoint[map];
    e[0] = lowX, e[1] = lowY, e[2] = highX, e[3] = highY;
}

void AlAwbSetBvThreshold(AlAwb* awb, int32_t t0, int32_t t1, int32_t t2, int32_t t3) {
    AwbState& s = St(awb);
    s.alBvThreshold[0] = t0, s.alBvThreshold[1] = t1, s.alBvThreshold[2] = t2, s.alBvThreshold[3] = t3;
    // Only the first call moves Bv, to the middle of the switching band; later calls change
    // thresholds without disturbing the filter. Halving before adding keeps the sum from
    // overflowing.
    if (!s.ulBvThresholdSet) {
        s.ulBvThresholdSet = 1;
        s.lBv = t2 / 2 + t3 / 2;
        AlFixLowPassRest(&s.tBvIir, s.alBvZ, s.lBv, kBvShift);
        s.ulBvPrimed = 1;
    }
}

void AlAwbSetStatisticsBlockInfo(AlAwb* awb, uint32_t w, uint32_t h, uint32_t lines, uint32_t) {
    AwbStat& st = Stat(awb);
    st.ulBlocksPerLine = w;
    // A line count other than 0 overrides h, and the region splits are then based on it.
    st.ulLines = lines != 0 ? lines : h;
    uint32_t shift = 0;
    while (shift < 31 && ((static_cast<uint64_t>(w) * h) >> shift) > 0x3FFFFF) ++shift;
    st.ulShift = shift;
    st.lScale = w != 0 ? static_cast<int32_t>((int64_t{1} << shift) * kOne / w) : 0;
}

void AlAwbSetObClampValue(AlAwb*, int32_t) {}

void AlAwbSetAutoMode(AlAwb* awb, uint32_t on) { St(awb).ulAuto = on ? 1 : 0; }
uint32_t AlAwbGetAutoMode(const AlAwb* awb) { return St(awb).ulAuto; }

void AlAwbSetManualXy(AlAwb* awb, int32_t x, int32_t y, uint32_t transform) {
    AwbState& s = St(awb);
    // Auto mode must be switched off first, or the call does nothing. The low-pass state is not
    // touched by a manual point.
    if (s.ulAuto) return;
    if (transform) Affine(s.alForward, x, y, &x, &y);
    s.lCurX = x;
    s.lCurY = y;
}

void AlAwbSetDetectXy(AlAwb* awb, int32_t x, int32_t y, uint32_t transform) {
    AwbState& s = St(awb);
    if (transform) Affine(s.alForward, x, y, &x, &y);
    s.lDetX = x;
    s.lDetY = y;
}

void AlAwbSetIdealWbGainMode(AlAwb* awb, uint32_t on) { St(awb).ulIdeal = on ? 1 : 0; }
uint32_t AlAwbGetIdealWbGainMode(const AlAwb* awb) { return St(awb).ulIdeal; }
void AlAwbSetWhiteMapMode(AlAwb* awb, uint32_t on) { St(awb).ulWhiteMapMode = on ? 1 : 0; }
void AlAwbSetCTempTblMode(AlAwb* awb, uint32_t on) { St(awb).ulCtMode = on ? 1 : 0; }
void AlAwbSetMapRange(AlAwb* awb, uint32_t range) { St(awb).ulMapRange = range ? 1 : 0; }
uint32_t AlAwbGetMapRange(const AlAwb* awb) { return St(awb).ulMapRange; }
void AlAwbSetXyLpfMode(AlAwb* awb, uint32_t mode) { St(awb).ulXyLpfMode = mode; }
void AlAwbSetBvLpfMode(AlAwb* awb, uint32_t mode) { St(awb).ulBvLpfMode = mode; }

void AlAwbSetXyLpfSpeed(AlAwb* awb, int32_t fs, int32_t fc) {
    if (fs <= 0 || fc <= 0 || fc >= fs / 2) return;  // the bilinear design needs 0 < fc < fs / 2
    AlFixLowPassDesign(&St(awb).tXyIir, fs, fc);
    // The old delay values belong to the old coefficients, so the next point restarts the filter.
    St(awb).ulXyPrimed = 0;
}

void AlAwbSetBvLpfSpeed(AlAwb* awb, int32_t fs, int32_t fc) {
    if (fs <= 0 || fc <= 0 || fc >= fs / 2) return;
    AwbState& s = St(awb);
    AlFixLowPassDesign(&s.tBvIir, fs, fc);
    // Unlike the xy filter, this one is set to rest on the present Bv straight away, so the new
    // speed causes no jump.
    AlFixLowPassRest(&s.tBvIir, s.alBvZ, s.lBv, kBvShift);
}

// Call before each frame's first line. The layout is carried across the clear, so it need not be
// set again.
void AlAwbResetStatisticsData(AlAwb* awb) {
    AwbStat& st = Stat(awb);
    const uint32_t w = st.ulBlocksPerLine, lines = st.ulLines, shift = st.ulShift;
    const int32_t scale = st.lScale;
    const uint32_t middle = st.ulMiddle, bottom = st.ulBottom;
    memset(&st, 0, sizeof st);
    st.ulBlocksPerLine = w, st.ulLines = lines, st.ulShift = shift, st.lScale = scale;
    st.ulMiddle = middle, st.ulBottom = bottom;
}

// Takes one row as three runs of w values: red, green, blue. Rows must come from top to bottom,
// because the count of rows so far decides the region a block falls in.
void AlAwbSetBlockLineStatistics(AlAwb* awb, const uint16_t* line, uint32_t, void*) {
    AwbStat& st = Stat(awb);
    const AwbConfig& c = Cfg(awb);
    const AwbState& s = St(awb);
    const uint32_t w = st.ulBlocksPerLine;
    if (line == nullptr) return;
    for (uint32_t b = 0; b < w; ++b) {
        int64_t xys[3];
        Chromaticity(c.alXys, line[b], line[w + b], line[2 * w + b], xys);
        if (xys[2] <= 0) continue;  // no light: weight 0
        // Both operands carry the same 16 fractional bits, so the extra shift makes the quotient
        // Q16.
        const int64_t x64 = (xys[0] << 16) / xys[2];
        const int64_t y64 = (xys[1] << 16) / xys[2];
        // A chromaticity outside 0..1 is no colour (a matrix that makes negative light):
        // weight 0 as well.
        if (x64 < 0 || y64 < 0 || x64 > kOne || y64 > kOne) continue;
        const int32_t x = static_cast<int32_t>(x64), y = static_cast<int32_t>(y64);
        int32_t xt, yt;
        Affine(s.alForward, x, y, &xt, &yt);
        const uint8_t byte = WhiteMapByte(awb, xt, yt);
        ++st.ulBlocks;
        // Counts class 0 as well, so a category's four counters add up to ulBlocks.
        for (int cat = 0; cat < 4; ++cat) st.aulClass[cat][(byte >> (2 * cat)) & 3]++;
        // The weight is looked up with the untransformed x, whereas the map byte above comes from
        // the transformed point.
        const int32_t weight = XWeight(awb, x);
        const int64_t luma = std::max<int64_t>(xys[1], 0);
        const uint32_t classes[2] = {byte & 3u, (byte >> 4) & 3u};
        const uint32_t aux = AuxRegion(st, b), region = LineRegion(st);
        for (int m = 0; m < 2; ++m) {
            int32_t dx = 0, dy = 0, factor = kOne;
            // Map 1 counts its own white blocks only; map 0 may also take blocks of a known
            // colour, or lose white ones, through their offsets.
            const bool counted = m == 0 ? Ex1Shift(awb, byte, x, &dx, &dy, &factor) : classes[m] != 0;
            if (classes[m] != 0) {
                st.atPlain[m].Add(weight, x, y, luma);
                int32_t* r = st.alRange[m];
                // The first block sets both limits; otherwise the zeros left by the reset would
                // remain as minima.
                if (st.atPlain[m].ulCount == 1) r[0] = r[1] = x, r[2] = r[3] = y;
                r[0] = std::min(r[0], x), r[1] = std::max(r[1], x), r[2] = std::min(r[2], y), r[3] = std::max(r[3], y);
                st.atAux[m][aux].Add(weight, x, y, luma);
                st.atLine[m][region].Add(weight, x, y, luma);
            }
            if (!counted) continue;
            // This w is the block's weight and hides the row width of the same name, which the
            // outer loop condition still uses.
            const int32_t w = ScaleWeight(weight, factor), sx = Add(x, dx), sy = Add(y, dy);
            st.allW[m] += w;
            st.allWx[m] += static_cast<int64_t>(w) * sx;
            st.allWy[m] += static_cast<int64_t>(w) * sy;
            st.aulCount[m]++;
        }
    }
    // Dark rows count too. A null row returns earlier and does not advance the position.
    ++st.ulLine;
}

// Turns the sums into the means AlAwbMain reads, so it belongs after the last row and before the
// main step. A map without weight gets 0, 0.
void AlAwbCopyStatisticsData(AlAwb* awb) {
    AwbStat& st = Stat(awb);
    for (int m = 0; m < 2; ++m) {
        st.alX[m] = st.allW[m] > 0 ? static_cast<int32_t>(st.allWx[m] / st.allW[m]) : 0;
        st.alY[m] = st.allW[m] > 0 ? static_cast<int32_t>(st.allWy[m] / st.allW[m]) : 0;
    }
}

void AlAwbSetBv(AlAwb* awb, int32_t bv) {
    AwbState& s = St(awb);
    if (s.ulBvLpfMode == 0 || !s.ulBvPrimed) {
        AlFixLowPassRest(&s.tBvIir, s.alBvZ, bv, kBvShift);
        s.ulBvPrimed = 1;
        s.lBv = bv;
    } else {
        s.lBv = AlFixLowPassStep(&s.tBvIir, s.alBvZ, bv, kBvShift);
    }
    // Two thresholds give hysteresis: with 5 and 8, a Bv of 8 selects map 1 and only a drop below
    // 5 returns to map 0, while 6.5 keeps whichever is active.
    if (s.lBv >= s.alBvThreshold[3]) s.ulMapRange = 1;
    else if (s.lBv < s.alBvThreshold[2]) s.ulMapRange = 0;
}

void AlAwbMain(AlAwb* awb, int32_t* gains3, int32_t* matrix9) {
    AwbState& s = St(awb);
    const AwbStat& st = Stat(awb);
    if (s.ulAuto) {
        const uint32_t m = s.ulMapRange;
        for (uint32_t k = 0; k < 2; ++k) {
            // The plain means are written first, so they remain as the estimate if EstimateLocus
            // refuses the point.
            s.alDetEx[k][0] = st.alX[k], s.alDetEx[k][1] = st.alY[k];
            if (st.allW[k] > 0) EstimateLocus(awb, k, st.alX[k], st.alY[k], &s.alDetEx[k][0], &s.alDetEx[k][1]);
        }
        if (st.allW[m] > 0) {  // empty statistics leave the current point
            s.lDetX = st.alX[m];
            s.lDetY = st.alY[m];
            int32_t lx, ly;
            // A refused point still updates the detected values, but the current point and its
            // filter stay where they were.
            if (EstimateLocus(awb, m, s.lDetX, s.lDetY, &lx, &ly)) FilterXy(awb, lx, ly);
        }
    }
    // Runs in manual mode and on empty statistics too, so the outputs are filled whichever way the
    // current point was set.
    GainsAt(awb, s.lCurX, s.lCurY, gains3, matrix9);
}

void AlAwbCalcLightMix(AlAwb* awb, int32_t x, int32_t y, int32_t ratio, int32_t* gains3, int32_t* matrix9) {
    AwbState& s = St(awb);
    ratio = std::clamp(ratio, 0, kOne);
    // Ratio 1.0 means the given point, 0 the current one: 0.25 between 0.40 and 0.32 gives 0.34.
    // The current point itself is not changed, so repeated calls do not accumulate.
    s.lMixX = Add(AlFixMul(ratio, x), AlFixMul(kOne - ratio, s.lCurX));
    s.lMixY = Add(AlFixMul(ratio, y), AlFixMul(kOne - ratio, s.lCurY));
    s.lMixRatio = ratio;
    GainsAt(awb, s.lMixX, s.lMixY, gains3, matrix9);
}

void AlAwbGetLightMixXy(const AlAwb* awb, int32_t* x, int32_t* y) {
    *x = St(awb).lMixX;
    *y = St(awb).lMixY;
}

void AlAwbBvColorCorrection(AlAwb* awb, int32_t* gains3, int32_t* matrix9, int32_t bv) {
    const AwbState& s = St(awb);
    const int32_t t1 = s.alBvThreshold[1], t3 = s.alBvThreshold[3];
    // Outside map 0 or this Bv range the outputs are left alone, so the gains the caller already
    // holds stand. The test also guarantees t3 > t1 for the division below.
    if (s.ulMapRange != 0 || bv <= t1 || bv >= t3) return;
    int32_t xt, yt, px, py, ox, oy;
    Affine(s.alForward, s.lCurX, s.lCurY, &xt, &yt);
    // The second locus of map 0's table: where a dim scene's white point is taken to.
    if (!LocusPoint(awb, 0, 2, AlAwbCalcCTemp(xt, yt), &px, &py)) return;
    Affine(s.alOutput, px, py, &ox, &oy);
    // With t1 = 4 and t3 = 8, a Bv of 5 gives 1 - 3/4 = 0.25: the pull toward the locus grows from
    // 0 at t1 to full strength near t3.
    const int32_t ratio = kOne - AlFixDiv(t3 - bv, t3 - t1);
    AlAwbCalcLightMix(awb, ox, oy, ratio, gains3, matrix9);
}


void AlAwbGetDetectXy(const AlAwb* awb, int32_t* x, int32_t* y) {
    *x = St(awb).lDetX;
    *y = St(awb).lDetY;
}

void AlAwbGetCurrentXy(const AlAwb* awb, int32_t* x, int32_t* y) {
    *x = St(awb).lCurX;
    *y = St(awb).lCurY;
}

// These means include map 0's colour offsets; AlAwbGetTotalStatisticsXy_Ex gives the white blocks
// unshifted. They are valid after AlAwbCopyStatisticsData.
void AlAwbGetTotalStatisticsXy(const AlAwb* awb, uint32_t map, int32_t* x, int32_t* y) {
    map = map ? 1 : 0;
    *x = Stat(awb).alX[map];
    *y = Stat(awb).alY[map];
}

uint32_t AlAwbGetWhiteBlockCount(const AlAwb* awb, uint32_t map) { return Stat(awb).atPlain[map ? 1 : 0].ulCount; }
int32_t AlAwbGetBv(const AlAwb* awb) { return St(awb).lBv; }

int32_t AlAwbCalcCTemp(int32_t x, int32_t y) {
    // y - 0.1858 reaches 0 on the way: outside the locus' y range the scene's fixed
    // denominator stands in for it, as the scene module does.
    const int32_t den = (y >= 0x4000 && y <= 0x8000) ? y - 12176 : 10630;
    // n is 0 at x = 0.3320, where the cubic below leaves just its constant, 361385820 / 65536 =
    // 5514.3 K. The result is Q16 kelvin, the unit EstimateLocus and LocusPoint expect.
    const int32_t n = AlFixDiv(Add(x, -21757), den);
    int32_t c = Add(AlFixMul(-437 * kOne, n), 3601 * kOne);
    c = Add(AlFixMul(c, n), -6861 * kOne);
    return Add(AlFixMul(c, n), 361385820);
}

void AlAwbCalcXy(const AlAwb* awb, int32_t r, int32_t g, int32_t b, int32_t* x, int32_t* y) {
    int64_t xys[3];
    Chromaticity(Cfg(awb).alXys, r, g, b, xys);
    *x = xys[2] > 0 ? static_cast<int32_t>((xys[0] << 16) / xys[2]) : 0;
    *y = xys[2] > 0 ? static_cast<int32_t>((xys[1] << 16) / xys[2]) : 0;
}

// Returns 1 when inverted; for a singular matrix it returns 0 and the output is the identity.
uint32_t AlAwbUtil3x3MInverse(int32_t* out9, const int32_t* m9) {
    if (AlFixMInv3x3(out9, m9)) return 1;
    memcpy(out9, kIdentity, sizeof kIdentity);
    return 0;
}

void AlAwbCalcNormalizeGain(int32_t* g) {
    const int32_t lo = std::min({g[0], g[1], g[2]});
    if (lo <= 0) {  // no gain to divide by: unity rather than a saturated quotient
        g[0] = g[1] = g[2] = kOne;
        return;
    }
    // Gains of 1.5, 0.75 and 1.5 become 2.0, 1.0 and 2.0: the ratios stay and the smallest is 1.0.
    for (int k = 0; k < 3; ++k) g[k] = AlFixDiv(g[k], lo);
}

void AlAwbWbGainLpf_Init(AlAwb* awb) { St(awb).ulGainLpfStarted = 0; }

void AlAwbWbGainLpf_Get(AlAwb* awb, int32_t* out3, const int32_t* gains3, int32_t step) {
    AwbState& s = St(awb);
    for (int k = 0; k < 3; ++k) {
        // The first call after the init takes the gains as they are. Later ones move at most one
        // step per channel: from 1.5 toward 1.8 with a step of 0.125 gives 1.625. The step must
        // not be negative, or the clamp's limits would cross.
        if (!s.ulGainLpfStarted) s.alGainLpf[k] = gains3[k];
        else s.alGainLpf[k] += std::clamp(gains3[k] - s.alGainLpf[k], -step, step);
        out3[k] = s.alGainLpf[k];
    }
    // Set after the loop, so that all three channels start from their input on the first call.
    s.ulGainLpfStarted = 1;
}

void AlAwbSetStatPattern(AlAwb* awb, uint32_t middle, uint32_t bottom) {
    // Equal bounds are allowed and leave the middle region empty; 0 and 0 bring back the thirds.
    if (middle > bottom) return;
    Stat(awb).ulMiddle = middle;
    Stat(awb).ulBottom = bottom;
}

void AlAwbSetEx1MapMode(AlAwb* awb, uint32_t mode) { St(awb).ulEx1Mode = mode <= 2 ? mode : 0; }
void AlAwbSetEx1MapOffsetScaleTbl(AlAwb* awb, const int32_t* table) { St(awb).plEx1Scale = table; }

// The three words are stored undecoded. The bit set here is what lets Ex1Shift use them; without
// it the class counts as an ordinary block.
void AlAwbSetColorOffset(AlAwb* awb, uint32_t index, int32_t dx, int32_t dy, int32_t weight) {
    if (index >= ALAWB_OFFSET_NUM) return;
    AwbState& s = St(awb);
    s.alOffset[index][0] = dx, s.alOffset[index][1] = dy, s.alOffset[index][2] = weight;
    s.ulOffsetGiven |= 1u << index;
}

void AlAwbSetXyMovieLpfMode(AlAwb* awb, uint32_t mode) {
    AwbState& s = St(awb);
    if (mode != s.ulMovieMode) AwbMovieRestart(&s.tMovie);
    s.ulMovieMode = mode == 1 ? 1 : 0;
}

void AlAwbSetXyMovieLpfSpeed(AlAwb* awb, uint32_t frames, int32_t weight, uint32_t delay) {
    AwbMovieSetSpeed(&St(awb).tMovie, frames, weight, delay);
}

void AlAwbSetXyMovieLpfParams(AlAwb* awb, const int32_t* params16) {
    if (params16 != nullptr) AwbMovieSetParams(&St(awb).tMovie, params16);
}

uint32_t AlAwbGetXyMovieLpfState(const AlAwb* awb) { return St(awb).tMovie.ulState; }
void AlAwbSetDv(AlAwb* awb, int32_t dv) { St(awb).tMovie.lDv = dv; }

// The estimates date from the last main step in auto mode, and both maps are refreshed there, not
// only the active one.
void AlAwbGetDetectXy_Ex(const AlAwb* awb, uint32_t map, int32_t* x, int32_t* y) {
    map = map ? 1 : 0;
    *x = St(awb).alDetEx[map][0];
    *y = St(awb).alDetEx[map][1];
}

void AlAwbGetTotalStatisticsXy_Ex(const AlAwb* awb, uint32_t map, int32_t* x, int32_t* y) {
    const Sums& p = Stat(awb).atPlain[map ? 1 : 0];
    *x = p.MeanX();
    *y = p.MeanY();
}

uint32_t AlAwbGetBlockCount(const AlAwb* awb) { return Stat(awb).ulBlocks; }
// Counts the blocks that entered the active map's weighted sums, so for map 0 it can differ from
// AlAwbGetWhiteBlockCount.
uint32_t AlAwbGetDetectBlockCount(const AlAwb* awb) { return Stat(awb).aulCount[St(awb).ulMapRange]; }
// Index 0 to 2 means class 1 to 3; class 0 cannot be asked for.
uint32_t AlAwbGetBlockCountEx1(const AlAwb* awb, uint32_t index) { return index < 3 ? Stat(awb).aulClass[1][index + 1] : 0; }
uint32_t AlAwbGetBlockCountEx2(const AlAwb* awb, uint32_t index) { return index < 3 ? Stat(awb).aulClass[3][index + 1] : 0; }

// The share is of blocks with light, not of the whole grid: 48 white among 192 lit blocks gives
// 16384, or 0.25.
int32_t AlAwbGetMapRatio(const AlAwb* awb, uint32_t map) {
    const AwbStat& st = Stat(awb);
    if (st.ulBlocks == 0) return 0;
    return static_cast<int32_t>((int64_t{st.atPlain[map ? 1 : 0].ulCount} << 16) / st.ulBlocks);
}

void AlAwbGetXyRange(const AlAwb* awb, uint32_t map, int32_t* range4) {
    if (range4 != nullptr) memcpy(range4, Stat(awb).alRange[map ? 1 : 0], 4 * sizeof(int32_t));
}

void AlAwbGetBlockLineXy(const AlAwb* awb, uint32_t map, uint32_t region, int32_t* x, int32_t* y) {
    *x = *y = 0;
    if (region >= ALAWB_LINE_REGIONS) return;
    const Sums& r = Stat(awb).atLine[map ? 1 : 0][region];
    *x = r.MeanX();
    *y = r.MeanY();
}

void AlAwbGetAuxXy(const AlAwb* awb, uint32_t map, int32_t* x, int32_t* y) {
    const AwbStat& st = Stat(awb);
    map = map ? 1 : 0;
    int64_t sx = 0, sy = 0;
    uint32_t n = 0;
    for (const Sums& r : st.atAux[map]) {
        // Regions below the minimum count are left out, so a few stray blocks cannot weigh as much
        // as a well-filled region.
        if (r.ulCount < St(awb).ulAuxMin || r.llW <= 0) continue;
        // Averages the regions' means, giving a large white area no more say than a small one
        // elsewhere in the picture.
        sx += r.MeanX(), sy += r.MeanY(), ++n;
    }
    // If no region qualifies, the mean over the map's white blocks answers instead.
    if (n == 0) {
        *x = st.atPlain[map].MeanX();
        *y = st.atPlain[map].MeanY();
        return;
    }
    *x = static_cast<int32_t>(sx / n);
    *y = static_cast<int32_t>(sy / n);
}

// A minimum of 0 is raised to 1, which keeps regions without blocks from counting.
void AlAwbSetAuxInfo(AlAwb* awb, uint32_t minCount) { St(awb).ulAuxMin = minCount != 0 ? minCount : 1; }
uint32_t AlAwbGetAuxInfo(const AlAwb* awb) { return St(awb).ulAuxMin; }

// The brightest region's mean luminance, held to 16 bits; 0 when no region has a block.
int32_t AlAwbGetAuxLargeY(const AlAwb* awb, uint32_t map) {
    int64_t large = 0;
    for (const Sums& r : Stat(awb).atAux[map ? 1 : 0])
        large = std::max(large, r.MeanLuma());
    return static_cast<int32_t>(std::min<int64_t>(large, 0xFFFF));
}

// The caller provides room for both maps, map 0's regions first and then map 1's, in the row order
// of AuxRegion.
void AlAwbCopyAuxStat(const AlAwb* awb, AlAwbAuxStat* out18) {
    if (out18 == nullptr) return;
    for (int m = 0; m < 2; ++m)
        for (int k = 0; k < ALAWB_AUX_REGIONS; ++k) {
            const Sums& r = Stat(awb).atAux[m][k];
            AlAwbAuxStat& o = out18[m * ALAWB_AUX_REGIONS + k];
            o.lX = r.MeanX();
            o.lY = r.MeanY();
            // The sum is 64 bits wide and the field is not, so a large weight saturates instead of
            // wrapping to a negative one.
            o.lWeight = static_cast<int32_t>(std::min<int64_t>(r.llW, INT32_MAX));
            o.lLuma = static_cast<int32_t>(std::min<int64_t>(r.MeanLuma(), INT32_MAX));
            o.ulCount = r.ulCount;
        }
}

}  // extern "C"
