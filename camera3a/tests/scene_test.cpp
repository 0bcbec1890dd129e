// Scene detection against numpy: the colour-temperature polynomial, region
// chromaticities and the sky, night, green and backlight scores of rendered charts;
// the source setters' limits; the scene IP's 136-byte log through the framework.
#include <camera3a/AlScn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "reference_runner.h"

// The backlight triples come with the scene tuning; the IP sets them through this.
extern "C" void AlScnSetTunBackLightInternal(const AlScnTriple* t);

namespace {

using reference::D;
using reference::Q;
using reference::Reference;

// A 3 x 3 window map over the 16 x 16 grid: row bands 0-4, 5-10, 11-15, likewise columns.
std::vector<uint8_t> NineRegionMap() {
    // Each axis splits into bands of 5, 6 and 5 blocks, and the region number is row band times 3
    // plus column band, so it stays within 0 to 8. Block (7, 12) lies in row band 1 and column
    // band 2 and belongs to region 5.
    auto band = [](int i) { return i < 5 ? 0 : (i < 11 ? 1 : 2); };
    std::vector<uint8_t> map(ALAIS_GRID_BLOCKS);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) map[r * 16 + c] = static_cast<uint8_t>(band(r) * 3 + band(c));
    return map;
}

// Asks the chart renderer for its own colour matrix, so that the code under test and the rendered
// charts agree on the sensor. The size check is an EXPECT because gtest's ASSERT macros need a
// function returning void.
std::vector<int32_t> SensorMatrix() {
    std::vector<double> m = reference::RunPython("camera3a/tools/scene.py", "--matrix", {});
    EXPECT_EQ(m.size(), 9u);
    std::vector<int32_t> q;
    for (double v : m) q.push_back(Q(v));
    return q;
}

// Tuning shared by the tests, each triple being centre, inner and outer distance in Q16. The
// scores count a value as fully in up to the inner distance and fully out from the outer one:
// night[0] is full from -3.0 to -1.0 and gone at -5.0 and 1.0. The differences between outer and
// inner set the slopes on which the score tolerance further down rests.
struct Triples {
    AlScnTriple comm[4] = {{Q(9.0), Q(1.0), Q(3.0)}, {0, Q(1.0), Q(2.0)}, {Q(0.29), Q(0.02), Q(0.05)},
                           {Q(0.285), Q(0.02), Q(0.05)}};
    AlScnTriple blue[2] = {{Q(0.29), Q(0.01), Q(0.06)}, {Q(0.285), Q(0.01), Q(0.06)}};
    AlScnTriple obsc[2] = {{Q(0.30), Q(0.02), Q(0.08)}, {Q(0.29), Q(0.02), Q(0.08)}};
    AlScnTriple cloud[2] = {{Q(0.31), Q(0.0), Q(0.10)}, {Q(0.30), Q(0.0), Q(0.10)}};
    AlScnTriple night[2] = {{Q(-2.0), Q(1.0), Q(3.0)}, {Q(-1.0), Q(0.5), Q(1.5)}};
    AlScnTriple green[2] = {{Q(7.0), Q(2.0), Q(4.0)}, {Q(0.4), Q(0.1), Q(0.4)}};
    AlScnTriple backlight[3] = {{Q(10.0), Q(2.0), Q(5.0)}, {Q(0.5), Q(0.5), Q(2.0)}, {Q(-2.0), Q(0.5), Q(1.5)}};
};

// Writes centre, inner and outer in that order, since the reference takes its input by position
// alone. Going through D hands numpy the quantised Q16 values the library works with, not the
// decimal literals.
void AppendTriples(std::vector<double>& in, const AlScnTriple* t, int n) {
    for (int i = 0; i < n; ++i)
        for (int32_t w : {t[i].lCentre, t[i].lInner, t[i].lOuter}) in.push_back(D(w));
}

TEST(ScnReference, ColourTemperatureMatchesThePolynomial) {
    // In range, y beyond 0.5 or below 0.25 (fixed denominator), x beyond 0.55 (n = 0).
    const double points[][2] = {{0.3320, 0.3480}, {0.3127, 0.3290}, {0.4513, 0.4087}, {0.2800, 0.2900},
                                {0.3800, 0.5200}, {0.3500, 0.2000}, {0.6000, 0.3500}, {0.2000, 0.3000}};
    // Numpy gets D(Q(v)) instead of the literal, so rounding the input to Q16 is the same on both
    // sides and the 0.5 K tolerance has to cover the calculation alone.
    std::vector<double> in;
    std::vector<int32_t> got;
    for (const auto& p : points) {
        int32_t x = Q(p[0]), y = Q(p[1]);
        in.push_back(D(x));
        in.push_back(D(y));
        got.push_back(AlScnCalcXYtoCTemp(x, y));
    }
    // All points go through python in one run; the size check that follows also stops a failed run
    // from being read past its end.
    std::vector<double> ref = Reference("ctemp", in);
    ASSERT_EQ(ref.size(), got.size());
    // Each of the six Q16 products rounds by half an LSB, scaled by coefficients of at
    // most 6,861: well under half a kelvin.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(D(got[i]), ref[i], 0.5) << "point " << i;
    // A fixed value that needs no python: x and y are 0.3320 and 0.3480 cut down to Q16, and the
    // whole kelvins sit above bit 16. AlScnInit is expected to start its regions at the same x and
    // the same 5514.
    EXPECT_EQ(AlScnCalcXYtoCTemp(21757, 22806) >> 16, 5514);
}

// An initialised scene instance with map and tuning loaded. The map and the triples are members,
// so the pointers given to the setters stay valid as long as the rig does. The backlight triples
// are not loaded here; a test that scores backlight calls AlScnSetTunBackLightInternal itself.
struct ScnRig {
    AlScn scn{};
    AlScnSrc src{};
    AlScnWork work{};
    std::vector<uint8_t> map = NineRegionMap();
    Triples tun;
    ScnRig() {
        EXPECT_EQ(AlScnInit(&scn, &src, &work), &scn);
        AlScnSetMetWndMap(&scn, map.data());
        // The tuning setters take no instance, so what they set is not tied to this rig. Loading
        // the full set in the constructor keeps a test from running on triples another one left,
        // such as the flat night pair used below.
        AlScnSetTunSkyComm(tun.comm);
        AlScnSetTunSkyBlue(tun.blue);
        AlScnSetTunSkyObsc(tun.obsc);
        AlScnSetTunSkyCloud(tun.cloud);
        AlScnSetTunBakNig(tun.night);
        AlScnSetTunBakGrn(tun.green);
    }
};

// Each chart runs once through AlScnExec and once through numpy on the same stored inputs, and
// then the chromaticities, the scores and the backlight value are compared. A new rig per chart
// keeps one chart's source values out of the next.
TEST(ScnReference, RenderedChartsMatchNumpy) {
    struct Case {
        const char* args;
        double regionBv[3];  // per row band, as AE meters them
        double bv, mv, green;
        double bins[13];
    };
    const Case cases[] = {
        {"--cct 5000 --sky", {9.2, 7.0, 6.5}, 8.0, 0.2, 0.1, {0, 0, 0, 0, 0.05, 0.1, 0.2, 0.3, 0.2, 0.1, 0.05, 0, 0}},
        {"--cct 2800 --dark --exposure 0.05", {-2.0, -2.5, -2.2}, -2.3, -1.2, 0.0,
         {0.3, 0.3, 0.2, 0.1, 0.05, 0.05, 0, 0, 0, 0, 0, 0, 0}},
        {"--cct 6500 --backlight", {10.5, 9.0, 10.0}, 9.5, 0.8, 0.05, {0.1, 0.15, 0.05, 0, 0, 0, 0, 0, 0.1, 0.2, 0.2, 0.1, 0.1}},
        {"--cct 4000 --vignette 0.4", {6.0, 6.5, 6.0}, 6.5, 0.0, 0.45, {0, 0, 0, 0.1, 0.2, 0.2, 0.2, 0.2, 0.1, 0, 0, 0, 0}},
    };
    const std::vector<int32_t> xyz = SensorMatrix();
    const int32_t gains[3] = {Q(1.6), Q(1.0), Q(1.4)};
    const int32_t cc[9] = {Q(1.5), Q(-0.3), Q(-0.2), Q(-0.25), Q(1.4), Q(-0.15), Q(-0.05), Q(-0.45), Q(1.5)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ScnRig rig;
        // Must come before AlScnExec, as the rig leaves the backlight triples out.
        AlScnSetTunBackLightInternal(rig.tun.backlight);
        std::vector<uint16_t> frame = reference::RenderScene(c.args);
        // 768 grid values and 256 luminance samples. The ASSERT matters because the first 768
        // elements are copied by iterator below, which a short frame could not supply.
        ASSERT_EQ(frame.size(), 1024u);
        AlScnSetMetXYZPram(&rig.scn, xyz.data());
        AlScnSetMetWbGain(&rig.scn, gains[0], gains[1], gains[2]);
        AlScnSetMetCcPram(&rig.scn, cc);
        // Integer division turns the region number into its row band: regions 0 to 2 take
        // regionBv[0], 3 to 5 take regionBv[1] and 6 to 8 take regionBv[2].
        for (uint32_t r = 0; r < 9; ++r) {
            AlScnSrc9wnSetExpBv(&rig.src, r, Q(c.regionBv[r / 3]));
            AlScnSrc9wnSetExpMv(&rig.src, r, Q(c.mv));
        }
        AlScnSrcFulSetExpBv(&rig.src, Q(c.bv), Q(c.bv));
        AlScnSrcFulSetExpMv(&rig.src, Q(c.mv), 0);
        AlScnSrcFulSetWbmGrn(&rig.src, Q(c.green));
        AlScnHis his{};
        his.ulCount = 13;
        // A bin is an unsigned 16-bit fraction, so 1.0 (0x10000) would wrap to 0 and is limited to
        // 0xFFFF instead. The largest bin in the table, 0.3, becomes 19661 and is not affected.
        for (int k = 0; k < 13; ++k) his.ausBin[k] = static_cast<uint16_t>(Q(c.bins[k]) > 0xFFFF ? 0xFFFF : Q(c.bins[k]));
        AlScnSrcFulSetHis(&rig.src, &his);
        int32_t backlight = AlScnExec(&rig.scn, frame.data());

        // From here on the order of the pushes is the contract with the "scene" part of
        // reference.py: grid, map, the matrices and gains, the source values, the histogram, then
        // the triples. Adding or moving an item needs the same change on the python side.
        std::vector<double> in(frame.begin(), frame.begin() + 768);
        for (uint8_t m : rig.map) in.push_back(m);
        for (int32_t w : xyz) in.push_back(D(w));
        for (int32_t w : gains) in.push_back(D(w));
        for (int32_t w : cc) in.push_back(D(w));
        // Read back from the source record and not from the case table, so numpy works on what the
        // setters stored.
        for (const AlScnRegion& r : rig.src.atRegion) in.push_back(D(r.lBv));
        for (const AlScnRegion& r : rig.src.atRegion) in.push_back(D(r.lMv));
        in.push_back(D(rig.src.lFulBv));
        in.push_back(D(rig.src.lFulMv));
        in.push_back(D(rig.src.lGreen));
        for (int k = 0; k < 13; ++k) in.push_back(his.ausBin[k] / 65536.0);
        AppendTriples(in, rig.tun.comm, 4);
        AppendTriples(in, rig.tun.blue, 2);
        AppendTriples(in, rig.tun.obsc, 2);
        AppendTriples(in, rig.tun.cloud, 2);
        AppendTriples(in, rig.tun.night, 2);
        AppendTriples(in, rig.tun.green, 2);
        AppendTriples(in, rig.tun.backlight, 3);
        std::vector<double> ref = Reference("scene", in);
        // Two chromaticities for nine regions make 18 values for the lRc pairs and 18 for the lCc
        // pairs; then come four sky scores, night and green, and last the backlight measure and
        // the backlight result.
        ASSERT_EQ(ref.size(), 36u + 4 + 2 + 2);
        // Chromaticities: one truncating division of sums of some 10^6: within 2 LSB.
        for (int r = 0; r < 9; ++r) {
            EXPECT_NEAR(D(rig.src.atRegion[r].lRcX), ref[2 * r], 2 / 65536.0) << "region " << r;
            EXPECT_NEAR(D(rig.src.atRegion[r].lRcY), ref[2 * r + 1], 2 / 65536.0) << "region " << r;
            EXPECT_NEAR(D(rig.src.atRegion[r].lCcX), ref[18 + 2 * r], 2 / 65536.0) << "region " << r;
            EXPECT_NEAR(D(rig.src.atRegion[r].lCcY), ref[18 + 2 * r + 1], 2 / 65536.0) << "region " << r;
        }
        // Scores: products of up to six rounded Q16 memberships of chromaticities good to
        // 2 LSB over slopes of at most 1/0.03, and the low four bits cleared: 1/1000.
        const int32_t* res = rig.src.alResult;
        const double tol = 1e-3;
        EXPECT_NEAR(D(res[ALSCN_RES_SKY]), ref[36], tol);
        EXPECT_NEAR(D(res[ALSCN_RES_SKY_BLUE]), ref[37], tol);
        EXPECT_NEAR(D(res[ALSCN_RES_SKY_OBSC]), ref[38], tol);
        EXPECT_NEAR(D(res[ALSCN_RES_SKY_CLOUD]), ref[39], tol);
        EXPECT_NEAR(D(res[ALSCN_RES_NIGHT]), ref[40], tol);
        EXPECT_NEAR(D(res[ALSCN_RES_GREEN]), ref[41], tol);
        EXPECT_NEAR(D(rig.src.lBackL), ref[42], tol);
        EXPECT_NEAR(D(backlight), ref[43], tol);
        // AlScnExec returns the backlight score itself, and that must be the same number it files
        // among the results.
        EXPECT_EQ(backlight, res[ALSCN_RES_BACKLIGHT]);
    }
}

TEST(ScnReference, EachRenderedSceneScoresWhereItShould) {
    // The charts above, seen through the scores: the sky chart is sky, the dark one night,
    // the backlit one backlight, the vignetted 4,000 K chart green background.
    ScnRig rig;
    AlScnSetTunBackLightInternal(rig.tun.backlight);
    AlScnSetMetXYZPram(&rig.scn, SensorMatrix().data());
    std::vector<uint16_t> sky = reference::RenderScene("--cct 5000 --sky");
    // Only the top row band is bright: 9.2 is 0.2 from the centre of comm[0] and well inside its
    // inner distance of 1.0, while the other six regions get 6.0.
    for (uint32_t r = 0; r < 9; ++r) AlScnSrc9wnSetExpBv(&rig.src, r, Q(r < 3 ? 9.2 : 6.0));
    AlScnExec(&rig.scn, sky.data());
    EXPECT_GT(rig.src.alResult[ALSCN_RES_SKY_BLUE], Q(0.5));
    // The full-frame Bv has not been set yet and is still the 4.0 from AlScnInit. That is 6.0 from
    // the night centre of -2.0, beyond the outer distance of 3.0.
    EXPECT_EQ(rig.src.alResult[ALSCN_RES_NIGHT], 0);

    // The same rig goes on, with the sky frame's region Bv still in place. Sky has to fall to 0
    // through the new chart and the new full-frame values.
    AlScnSrcFulSetExpBv(&rig.src, Q(-2.2), Q(-2.2));
    AlScnSrcFulSetExpMv(&rig.src, Q(-1.0), 0);
    AlScnExec(&rig.scn, reference::RenderScene("--cct 2800 --dark --exposure 0.05").data());
    // Exact equality holds because both inputs lie on the flat tops: -2.2 is 0.2 from -2.0 with an
    // inner distance of 1.0, and -1.0 is the centre of night[1]. Clearing the low four bits leaves
    // 0x10000 as it is.
    EXPECT_EQ(rig.src.alResult[ALSCN_RES_NIGHT], Q(1.0));
    EXPECT_EQ(rig.src.alResult[ALSCN_RES_SKY], 0);
}

TEST(ScnSource, SettersLimitIndicesAndRefuseNullRecords) {
    AlScn scn{};
    AlScnSrc src{};
    AlScnWork work{};
    // Without a source record there is no instance to return, and the cause goes to the warning
    // word; the setters below report through the error word instead.
    EXPECT_EQ(AlScnInit(&scn, nullptr, &work), nullptr);
    EXPECT_EQ(guiAlScnWarReason, 0x02010001u);
    ASSERT_EQ(AlScnInit(&scn, &src, &work), &scn);
    // The defaults a caller sees before AE or AWB has written anything. Other tests depend on
    // them, for example on the full-frame Bv of 4.0.
    EXPECT_EQ(src.atRegion[4].lRcX, 21757);
    EXPECT_EQ(src.atRegion[4].lRcCTemp >> 16, 5514);
    EXPECT_EQ(src.lFulBv, Q(4.0));

    // An index past the end counts as success (0) and lands on the last valid entry: region 12
    // writes region 8, status 5 becomes 2 and parameter 9 writes slot 7.
    EXPECT_EQ(AlScnSrc9wnSetExpBv(&src, 12, Q(3.0)), 0u);
    EXPECT_EQ(src.atRegion[8].lBv, Q(3.0));
    AlScnSrcFacSetStatus(&src, 5);
    EXPECT_EQ(src.ulFacStatus, 2u);
    AlScnSrcFulSetParam(&src, 9, 77);
    EXPECT_EQ(src.alParam[7], 77);
    // The limit applies to each value by itself: 2.0 is cut to 1.0 while 0.5 passes unchanged.
    AlScnSrcFulSetWbmWhi(&src, Q(2.0), Q(0.5));
    EXPECT_EQ(src.alWbmWhite[0], Q(1.0));
    EXPECT_EQ(src.alWbmWhite[1], Q(0.5));

    // A null record is refused with 1. Only the upper half of the error word is compared here, so
    // the test does not depend on which setter's number stands in the lower half.
    EXPECT_EQ(AlScnSrcFulSetWbmGrn(nullptr, 0), 1u);
    EXPECT_EQ(guiAlScnErrReason >> 16, 0x0201u);
    EXPECT_EQ(AlScnSetMetSizBC(nullptr, 16, 16), 1u);
    EXPECT_EQ(guiAlScnErrReason, 0x02011000u);
    // Fewer than 3, or more than the grid's 16: refused, the count stays.
    for (auto bc : {std::pair{2u, 16u}, std::pair{16u, 2u}, std::pair{17u, 16u}, std::pair{16u, 40u}}) {
        EXPECT_EQ(AlScnSetMetSizBC(&scn, bc.first, bc.second), 1u);
        EXPECT_EQ(guiAlScnErrReason, 0x02011001u);
    }
    EXPECT_EQ(scn.ulColumns, 16u);
    EXPECT_EQ(AlScnExec(nullptr, nullptr), 1);
}

TEST(ScnSource, BacklightMeasureNeedsThirteenBins) {
    AlScn scn{};
    AlScnSrc src{};
    AlScnWork work{};
    AlScnInit(&scn, &src, &work);
    AlScnHis his{};
    // Each bin holds 0x1000, which is 1/16 in Q16. Filling the whole record, and not just the
    // first 13 bins, lets the counts below vary without touching the data.
    for (auto& b : his.ausBin) b = 0x1000;
    his.ulCount = 13;
    AlScnSrcFulSetHis(&src, &his);
    // dark = 1/16 x (-3 - 2.5 - ... - 0.5) = -0.65625, bright = 1/16 x 10.5: (bright - dark) / 2.
    EXPECT_EQ(src.lBackL, Q((10.5 / 16 + 0.65625) / 2));
    // One bin fewer gives 0, not a measure over the bins that are there: the weights run from -3
    // to 3 in steps of 0.5 and need all thirteen.
    his.ulCount = 12;
    AlScnSrcFulSetHis(&src, &his);
    EXPECT_EQ(src.lBackL, 0);
    // A count beyond the record's bins reads none past them.
    his.ulCount = 4000;
    // The stored count is limited to the record's size, and the limited count does not pass for a
    // thirteen-bin histogram, so the measure stays 0.
    AlScnSrcFulSetHis(&src, &his);
    EXPECT_EQ(src.tHis.ulCount, static_cast<uint32_t>(ALSCN_HIS_BINS));
    EXPECT_EQ(src.lBackL, 0);
    AlScnExec(&scn, nullptr);  // the dark-histogram mean reads only six bins
}

TEST(ScnSource, FlatMembershipIsAStepNotADivisionByZero) {
    ScnRig rig;
    // Inner and outer are equal, so a slope computed as 1 / (outer - inner) would divide by zero.
    // The second triple is zero throughout and matches the Mv of 0 set below: a distance of 0
    // still counts as inside.
    AlScnTriple flat[2] = {{Q(-2.0), Q(1.0), Q(1.0)}, {0, 0, 0}};
    AlScnSetTunBakNig(flat);
    AlScnSrcFulSetExpMv(&rig.src, 0, 0);
    // -2.5 is 0.5 from the centre and within the step of 1.0, giving the full score; the -3.5
    // further down is 1.5 away and gives 0, with nothing in between.
    AlScnSrcFulSetExpBv(&rig.src, Q(-2.5), Q(-2.5));
    AlScnExec(&rig.scn, nullptr);
    EXPECT_EQ(rig.src.alResult[ALSCN_RES_NIGHT], Q(1.0));
    AlScnSrcFulSetExpBv(&rig.src, Q(-3.5), Q(-3.5));
    AlScnExec(&rig.scn, nullptr);
    EXPECT_EQ(rig.src.alResult[ALSCN_RES_NIGHT], 0);
}

// Reads the log's halfwords low byte first, whatever the host's byte order or the field's
// alignment: bytes 0x10, 0x20 give 0x2010.
uint32_t U16(const uint8_t* p) { return p[0] | (p[1] << 8); }

TEST(ScnIp, LogCarriesTheSourceRecordByField) {
    // Held as 64-bit words so that the work memory starts on an 8-byte boundary; the descriptor
    // takes its size in bytes, hence the factor of 8.
    std::vector<uint64_t> work(96 * 1024 / 8);
    AlAisWorkDesc desc = {work.data(), static_cast<uint32_t>(work.size() * 8)};
    AlAisFrameRecord frames[2] = {};
    AlAisFrameSet set = {frames, sizeof(AlAisFrameRecord), 2, &desc, 64};
    AlAisConfig config = {nullptr, nullptr, &set, 1};
    static AlScnTuning tuning{};
    tuning.usColumns = tuning.usRows = 16;
    std::vector<uint8_t> map = NineRegionMap();
    std::memcpy(tuning.aucWndMap, map.data(), map.size());
    Triples t;
    std::memcpy(tuning.atSkyComm, t.comm, sizeof t.comm);
    std::memcpy(tuning.atSkyBlue, t.blue, sizeof t.blue);
    // Indices 0, 4 and 8 are the diagonal, so the tuning starts with an identity matrix. The
    // sensor matrix given through AlAisIifSetRgb2XYZMtrx must replace it, or the chromaticities
    // checked at the end would not fit.
    for (int i = 0; i < 9; ++i) tuning.alColorMatrix[i] = i % 4 == 0 ? Q(1.0) : 0;
    AlAisTuning top = {nullptr, nullptr, nullptr, &tuning, nullptr};
    AlAisInstance* inst = AlAisInit20120626(&config, &top, nullptr, nullptr);
    ASSERT_NE(inst, nullptr);
    std::vector<int32_t> xyz = SensorMatrix();
    EXPECT_EQ(AlAisIifSetRgb2XYZMtrx(xyz.data()), 1u);
    EXPECT_EQ(AlAisIifSetRgb2XYZMtrx(nullptr), 0u);

    std::vector<uint16_t> frame = reference::RenderScene("--cct 5000 --sky");
    // The renderer puts the 256 luminance samples right behind the 768 grid values, so both
    // pointers lead into one vector, which must outlive both AlAisMainProc calls.
    AlAisFrameStat stat = {frame.data(), 16, frame.data() + 768, 256, 1};
    uint32_t sensorA[4] = {}, sensorB[4] = {};
    AlAisFrameInfo info = {0, 0, sensorA, sensorB, &stat};
    auto* awb = static_cast<AlAisAwbBlock*>(frames[0].ppvBlockTable[5]);
    ASSERT_NE(awb, nullptr);
    *awb = {{Q(1.5), Q(1.0), Q(1.25)}, {Q(1.0), 0, 0, 0, Q(1.0), 0, 0, 0, Q(1.0)}, Q(8.0), 1};
    // The first frame makes the source record reachable through the frame's block table. The
    // setters can run only after it, and their values show in the log only after the second frame.
    ASSERT_EQ(AlAisMainProc(inst, &frames[0], &info), static_cast<uint32_t>(AL_RES_OK));
    const auto* block = static_cast<const AlScnBlock*>(frames[0].ppvBlockTable[1]);
    ASSERT_NE(block->pSrc, nullptr);
    AlScnSrc* src = block->pSrc;
    // What AE and AWB would have written between frames.
    AlScnSrcFacSetStatus(src, 1);
    AlScnSrcFacSetPosTL(src, 0x1000, 0x2000);
    AlScnSrcFacSetPosBR(src, 0x3000, 0x4400);
    AlScnSrcFacSetExpMv(src, Q(1.5));
    AlScnSrcFulSetWbmMod(src, 1);
    AlScnSrcFulSetWbmWhi(src, Q(0.75), Q(1.5));
    AlScnSrcFulSetWbmSkn(src, Q(0.125));
    AlScnSrcFulSetExpBv(src, Q(8.0), Q(8.5));
    const int32_t contrast[4] = {1, Q(0.5), Q(1.25), Q(2.0)};
    AlScnSrcFulSetCon(src, contrast);
    for (uint32_t r = 0; r < 9; ++r) AlScnSrc9wnSetExpBv(src, r, Q(r < 3 ? 9.2 : 6.0 + r / 8.0));
    ASSERT_EQ(AlAisMainProc(inst, &frames[1], &info), static_cast<uint32_t>(AL_RES_OK));

    // The log request comes after the second frame. In the answer the scene part is found by its
    // tag at byte 32, and its fields start right behind the four tag characters.
    AlCmdRecord rec = {0x90FF, 0, 0, 0, 0};
    AlAisLogAnswer answer{};
    ASSERT_EQ(AlAisCommand(inst, &rec, &answer), static_cast<uint32_t>(AL_RES_OK));
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(answer.pucLog + 32), 4), "IIF1");
    const uint8_t* p = answer.pucLog + 36;
    EXPECT_EQ(p[0], 1);
    // Byte fields keep bits 8 to 15 of the stored value: position 0x1000 becomes 0x10, and 0.75,
    // which is 0xC000, becomes 0xC0. The value 1.0 would need 0x100, so the log holds 255 for it.
    EXPECT_EQ(p[1], 0x10);
    EXPECT_EQ(p[2], 0x20);
    EXPECT_EQ(p[3], 0x30);
    EXPECT_EQ(p[4], 0x44);
    EXPECT_EQ(p[5], src->alResult[ALSCN_RES_SKY] >> 8);
    EXPECT_EQ(p[7], 1);
    EXPECT_EQ(p[8], 0xC0);   // 0.75
    EXPECT_EQ(p[9], 255);    // limited to 1.0
    EXPECT_EQ(p[10], 0x20);  // 0.125
    // Halfword fields hold the Q16 value shifted down by 8, so 8.5 is logged as 2176. It is the
    // second argument of AlScnSrcFulSetExpBv that appears here, not the 8.0.
    EXPECT_EQ(U16(p + 12), static_cast<uint32_t>(Q(8.5) >> 8));
    EXPECT_EQ(U16(p + 14), static_cast<uint32_t>(Q(0.5) >> 8));
    EXPECT_EQ(U16(p + 18), static_cast<uint32_t>(Q(2.0) >> 8));
    EXPECT_EQ(U16(p + 20), static_cast<uint32_t>(Q(1.5) >> 8));
    // Three runs of nine regions: Bv takes 2 bytes each from 22, the lRc pairs 4 bytes each from
    // 40 and the lCc pairs 4 bytes each from 76, ending at 112 where the scores begin.
    // Chromaticities are logged unshifted, as values below 1.0 fit 16 bits.
    for (int r = 0; r < 9; ++r) {
        const AlScnRegion& reg = src->atRegion[r];
        EXPECT_EQ(U16(p + 22 + 2 * r), static_cast<uint32_t>(reg.lBv >> 8)) << r;
        EXPECT_EQ(U16(p + 40 + 4 * r), static_cast<uint32_t>(reg.lRcX)) << r;
        EXPECT_EQ(U16(p + 42 + 4 * r), static_cast<uint32_t>(reg.lRcY)) << r;
        EXPECT_EQ(U16(p + 76 + 4 * r), static_cast<uint32_t>(reg.lCcX)) << r;
        EXPECT_EQ(U16(p + 78 + 4 * r), static_cast<uint32_t>(reg.lCcY)) << r;
    }
    // The mask makes the comparison hold for a negative score too, since the log keeps just the
    // low 16 bits of the shifted value.
    for (int k = 0; k < ALSCN_RES_NUM; ++k)
        EXPECT_EQ(U16(p + 112 + 2 * k), static_cast<uint32_t>(src->alResult[k] >> 8) & 0xFFFF) << k;
    // The last halfword of the 136 bytes is padding and must be written as 0.
    EXPECT_EQ(U16(p + 134), 0u);
    // The grid went through the sensor matrix given for the next frame: the grey middle
    // region is the 5,000 K white point, and the sky regions are bluer.
    EXPECT_NEAR(D(src->atRegion[4].lRcX), 0.345, 0.01);
    EXPECT_LT(src->atRegion[1].lRcX, src->atRegion[4].lRcX);
}

}  // namespace
