// The shading mix: the control block and its error words, the ratio from the white
// point against numpy, the colour-temperature limits with hysteresis, stabilisation on a
// step and on oscillation, the mixer over several frames for every table layout against
// numpy, and the calibration gains against scipy's bilinear resampling, applied once
// through the shading IP.
#include <camera3a/AlAis.h>
#include <camera3a/AlAsc.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "reference_runner.h"
#include "test_printer.h"

namespace {

using reference::D;
using reference::Q;
using reference::Reference;

constexpr int32_t kOne = ALASC_ONE;

// A laid-out block with one channel, given everything it needs but the tables' layout.
struct Block {
    // 64-bit words give the 8-byte alignment AlAscSetup is expected to insist on. The division
    // rounds down, hence the extra word: 340 bytes need 43 words, not 42.
    std::vector<uint64_t> mem;
    AlAscChannel* ch = nullptr;
    AlAscColorSource source{};
    AlAscLimitTable limits{};
    AlAscSourceRecord record{};
    std::vector<uint8_t> tables[3], out;
    // The channel is given the addresses of pair, record, source and limits, so they are members
    // and live as long as the block that uses them.
    const void* pair[2] = {};
    // The order is fixed: lay out the memory, fetch the channel, then initialise it, since a
    // parameter set on a channel without ALASC_PRM_INIT is an error.
    explicit Block(uint32_t n = 1) : mem(AlAscGetBufSize(n) / 8 + 1) {
        EXPECT_EQ(AlAscSetup(mem.data(), AlAscGetBufSize(n), n), 1u);
        ch = AlAscGetChannel(mem.data(), 0);
        EXPECT_EQ(AlAscSetParam(ch, ALASC_PRM_INIT, nullptr), 1u);
        // One row up to 30,000 K that allows the full ratio range. It satisfies the need for a
        // limit table without clamping anything, so a test that is not about limits sees its
        // ratios unchanged.
        limits.ulNum = 1;
        limits.atRow[0] = {Q(30000.0), 0, ALASC_RATIO_MAX, 0};
    }
    // Tables of the given layout, w values by h rows, filled from the three vectors.
    void Tables(uint32_t format, uint16_t w, uint16_t h, uint16_t rowsPerCall, const std::vector<uint8_t> t[3]) {
        // Copies the tables into the block, so the caller's vectors may go away. A test that wants
        // its own light sources or limit rows fills source and limits before calling this, because
        // their addresses are handed over here.
        for (int k = 0; k < 3; ++k) tables[k] = t[k];
        out.assign(t[0].size(), 0);
        // With rowsPerCall at 0 the whole table is mixed in one call; any other value spreads it
        // over several frames.
        record = {format, w, h, rowsPerCall, 0, out.data()};
        pair[0] = tables[0].data();
        pair[1] = tables[1].data();
        EXPECT_EQ(AlAscSetParam(ch, ALASC_PRM_TABLE_PAIR, pair), 1u);
        EXPECT_EQ(AlAscSetParam(ch, ALASC_PRM_TABLE_THIRD, tables[2].data()), 1u);
        EXPECT_EQ(AlAscSetParam(ch, ALASC_PRM_SOURCE_RECORD, &record), 1u);
        EXPECT_EQ(AlAscSetParam(ch, ALASC_PRM_COLOR_SOURCE, &source), 1u);
        EXPECT_EQ(AlAscSetParam(ch, ALASC_PRM_LIMIT_TABLE, &limits), 1u);
    }
    // The value starts at -1, so a refused read shows up in the caller's comparison as well as in
    // the check here.
    int32_t Get(uint32_t id) {
        int32_t v = -1;
        EXPECT_EQ(AlAscGetParam(ch, id, &v), 1u) << std::hex << id;
        return v;
    }
    // The error word belongs to the whole block, not to one channel.
    int32_t Error() const { return AlAscGetErrorCode(mem.data()); }
};

// Repeatable 16-bit test data: the product wraps modulo 2^32 and its upper half is kept, so entry
// 1 with seed 1 is 40504. memcpy stores it in host byte order without asking for alignment.
std::vector<uint8_t> U16Table(uint32_t count, uint32_t seed) {
    std::vector<uint8_t> t(count * 2);
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t v = static_cast<uint16_t>((i * 2654435761u + seed * 40503u) >> 16);
        std::memcpy(&t[i * 2], &v, 2);
    }
    return t;
}

TEST(AscBlock, SizeLayoutAndErrorWords) {
    // 264 bytes for the block plus 76 for each channel, so one channel makes 340.
    EXPECT_EQ(AlAscGetBufSize(1), 340u);
    EXPECT_EQ(AlAscGetBufSize(3), 76u * 3 + 264);
    std::vector<uint64_t> mem(64);
    EXPECT_EQ(AlAscSetup(mem.data(), AlAscGetBufSize(2) - 1, 2), 0u);  // one byte short
    EXPECT_EQ(AlAscSetup(mem.data(), AlAscGetBufSize(2) + 8, 2), 0u);  // does not match
    // The size passed here matches the channel count, so it is the count of 0 itself that is
    // refused. The next line does the same for memory that is 4 bytes off the 8-byte boundary.
    EXPECT_EQ(AlAscSetup(mem.data(), AlAscGetBufSize(0), 0), 0u);
    EXPECT_EQ(AlAscSetup(reinterpret_cast<uint8_t*>(mem.data()) + 4, AlAscGetBufSize(1), 1), 0u);
    EXPECT_EQ(AlAscGetErrorCode(nullptr), -1);

    // Each error word, each time on a fresh block so that it is the first one kept.
    struct Case {
        const char* what;
        int32_t code;
        // Lambdas without captures convert to this plain function pointer. Each returns the result
        // of its last call, which has to be the refused one.
        uint32_t (*provoke)(AlAscChannel* ch, AlAscChannel* dummy);
    };
    const Case cases[] = {
        {"set before initialisation", ALASC_ERR_NOT_INITIALISED,
         [](AlAscChannel* ch, AlAscChannel*) { return AlAscSetParam(ch, ALASC_PRM_LOCK_ON, nullptr); }},
        {"dummy channel", ALASC_ERR_DUMMY_CHANNEL,
         [](AlAscChannel*, AlAscChannel* d) { return AlAscSetParam(d, ALASC_PRM_INIT, nullptr); }},
        {"get before the tables", ALASC_ERR_GET_NOT_READY,
         [](AlAscChannel* ch, AlAscChannel*) {
             int32_t v;
             AlAscSetParam(ch, ALASC_PRM_INIT, nullptr);
             return AlAscGetParam(ch, ALASC_GET_RATIO, &v);
         }},
        {"unusable source record", ALASC_ERR_NO_TABLE,
         [](AlAscChannel* ch, AlAscChannel*) {
             static uint8_t out[12];
             // This layout packs three 12-bit values into 6 bytes, so a width of 4 would end
             // inside a group. The record and its output are static, so their addresses stay valid
             // after the lambda returns.
             static const AlAscSourceRecord bad = {ALASC_FMT_P12_48, 4, 1, 0, 0, out};  // 4 is no whole group
             AlAscSetParam(ch, ALASC_PRM_INIT, nullptr);
             return AlAscSetParam(ch, ALASC_PRM_SOURCE_RECORD, &bad);
         }},
        {"main before the tables", ALASC_ERR_MAIN_NOT_READY,
         [](AlAscChannel* ch, AlAscChannel*) {
             AlAscSetParam(ch, ALASC_PRM_INIT, nullptr);
             return AlAscMain(ch, Q(0.31), Q(0.33));
         }},
    };
    for (const Case& c : cases) {
        // The block keeps just its first error, so without clearing and laying it out again each
        // case would read the code of the one before.
        std::fill(mem.begin(), mem.end(), 0);
        ASSERT_EQ(AlAscSetup(mem.data(), AlAscGetBufSize(2), 2), 1u);
        AlAscChannel* ch = AlAscGetChannel(mem.data(), 1);
        // The block has two channels, so asking for number 7 yields the dummy channel, whereas ch
        // is number 1, the last real one.
        EXPECT_EQ(c.provoke(ch, AlAscGetChannel(mem.data(), 7)), 0u) << c.what;
        EXPECT_EQ(AlAscGetErrorCode(mem.data()), c.code) << c.what;
        AlAscSetErrorCode(mem.data(), 0x12345);
        EXPECT_EQ(AlAscGetErrorCode(mem.data()), c.code) << c.what << ": the first error stays";
    }

    // Rows beyond six and more light sources than the record holds are refused.
    Block b;
    AlAscLimitTable rows{};
    rows.ulNum = 7;
    EXPECT_EQ(AlAscSetParam(b.ch, ALASC_PRM_LIMIT_TABLE, &rows), 0u);
    AlAscColorSource many{};
    many.ulNum = ALASC_SOURCE_MAX + 1;
    EXPECT_EQ(AlAscSetParam(b.ch, ALASC_PRM_COLOR_SOURCE, &many), 0u);
    // History can be read before any table is set, unlike the ratio above. It is still 0: neither
    // initialisation nor the two refused settings leave a mark in it.
    int32_t history;
    ASSERT_EQ(AlAscGetParam(b.ch, ALASC_GET_HISTORY, &history), 1u);
    EXPECT_EQ(history, 0);
}

TEST(AscRatio, LightSourceReachAgainstNumpy) {
    AlAscColorSource src{};
    src.ulNum = 3;
    // A point is x, y, reach, gain and offset in Q16. The third one has a reach of 0 and has to
    // drop out; a division by its reach would fail there.
    src.atPoint[0] = {Q(0.3127), Q(0.3290), Q(0.15), Q(2.0), 0};       // daylight: up to 2.0
    src.atPoint[1] = {Q(0.3805), Q(0.3768), Q(0.05), Q(1.0), Q(0.1)};  // fluorescent
    src.atPoint[2] = {Q(0.40), Q(0.40), 0, Q(1.0), Q(1.0)};            // no reach: ignored
    const double pts[][2] = {{0.3127, 0.3290}, {0.3460, 0.3590}, {0.3805, 0.3768}, {0.4476, 0.4074},
                             {0.2800, 0.2900}, {0.6000, 0.3000}, {0.2500, 0.2500}};
    // The leading 2 is the number of light sources that follow. The third is withheld from numpy,
    // so the results agree only if the code ignores it too.
    std::vector<double> in = {2};
    for (int k = 0; k < 2; ++k)
        for (int32_t v : {src.atPoint[k].lX, src.atPoint[k].lY, src.atPoint[k].lRadius, src.atPoint[k].lGain,
                          src.atPoint[k].lOffset})
            in.push_back(D(v));
    // The points are rounded to Q16 before numpy sees them, which leaves just the calculation's
    // own rounding to the tolerance of three steps.
    for (const auto& p : pts) in.insert(in.end(), {D(Q(p[0])), D(Q(p[1]))});
    std::vector<double> ref = Reference("asc_ratio", in);
    ASSERT_EQ(ref.size(), std::size(pts));
    for (size_t i = 0; i < ref.size(); ++i)
        EXPECT_NEAR(D(AlAscMscUpdateMixRatio(&src, Q(pts[i][0]), Q(pts[i][1]))), ref[i], 3.0 / 65536)
            << pts[i][0] << ", " << pts[i][1];
    EXPECT_EQ(AlAscMscUpdateMixRatio(nullptr, Q(0.3), Q(0.3)), 0);
}

TEST(AscRatio, ColourTemperatureLimitsWithHysteresis) {
    Block b;
    b.source.ulNum = 1;
    b.source.atPoint[0] = {Q(0.38), Q(0.37), Q(0.5), Q(2.0), 0};  // reaches everything
    // A row is the upper colour temperature, the lowest and highest ratio, and the distance in x
    // and y that the white point must move before the row takes over.
    b.limits.ulNum = 3;
    b.limits.atRow[0] = {Q(3300.0), Q(0.0), Q(0.4), Q(0.01)};
    b.limits.atRow[1] = {Q(5500.0), Q(0.6), Q(1.2), Q(0.05)};
    b.limits.atRow[2] = {Q(30000.0), Q(1.5), Q(1.6), Q(0.01)};
    const std::vector<uint8_t> t[3] = {U16Table(4, 1), U16Table(4, 2), U16Table(4, 3)};
    b.Tables(ALASC_FMT_U16, 4, 1, 0, t);
    struct Step {
        double x, y, low, high;
    };
    // The order matters, as each step depends on the row held before it. The third point is only
    // 0.035 from the second but 0.074 from the first and still switches to row 1. The distance
    // therefore counts from the point where the held row was chosen, not from the last frame.
    const Step steps[] = {
        {0.4476, 0.4074, 0.0, 0.4},  // 2,850 K: row 0
        {0.4100, 0.3950, 0.0, 0.4},  // 3,500 K, 0.04 away: within row 1's 0.05, row 0 holds
        {0.3805, 0.3768, 0.6, 1.2},  // 4,000 K, far enough: row 1
        {0.3127, 0.3290, 1.5, 1.6},  // 6,500 K: row 2
    };
    for (const Step& s : steps) {
        ASSERT_EQ(AlAscMain(b.ch, Q(s.x), Q(s.y)), 1u);
        // AlAscMscUpdateMixRatio gives the ratio before any limit, so clamping it to the expected
        // row shows which row the channel used.
        const int32_t free = AlAscMscUpdateMixRatio(&b.source, Q(s.x), Q(s.y));
        EXPECT_EQ(b.Get(ALASC_GET_RATIO), std::clamp(free, Q(s.low), Q(s.high))) << s.x << ", " << s.y;
    }
}

TEST(AscStabilisation, ConvergesOnAStepAndDetectsOscillation) {
    Block b;
    const std::vector<uint8_t> t[3] = {U16Table(4, 1), U16Table(4, 2), U16Table(4, 3)};
    b.Tables(ALASC_FMT_U16, 4, 1, 0, t);
    // Four settings packed into one word, one per byte.
    const uint32_t frames = 8, mode = 1u | 3u << 24 | 3u << 16 | 6u << 8;
    ASSERT_EQ(AlAscSetParam(b.ch, ALASC_PRM_STAB_FRAMES, &frames), 1u);
    ASSERT_EQ(AlAscSetParam(b.ch, ALASC_PRM_STAB_MODE, &mode), 1u);
    // A step from 0 to 1.5: the ratio moves at most 1/8 a frame and settles on 1.5.
    int32_t last = 0;
    // Five frames at 0 come first, then the step. At 1/8 a frame the way to 1.5 takes at least 12
    // frames, and the 55 that remain leave room to settle.
    for (int f = 0; f < 60; ++f) {
        const int32_t s = AlAscDsiMain(b.ch, f < 5 ? 0 : Q(1.5));
        // The step limit is checked on each frame, so a jump that later settled on the right value
        // would still fail.
        EXPECT_LE(std::abs(s - last), kOne / 8) << "frame " << f;
        last = s;
    }
    EXPECT_EQ(last, Q(1.5));
    EXPECT_EQ(b.Get(ALASC_GET_STAB_STATUS), 2);
    // The blend of the settled ratio: tables 1 and 2 at e = 127.
    int32_t done = b.Get(ALASC_GET_PROGRESS);
    EXPECT_EQ(done, 1);
    for (int i = 0; i < 4; ++i) {
        // The tables are byte vectors, so the 16-bit values are copied out instead of being read
        // through a cast pointer.
        uint16_t a, c, o;
        std::memcpy(&a, &b.tables[1][i * 2], 2), std::memcpy(&c, &b.tables[2][i * 2], 2), std::memcpy(&o, &b.out[i * 2], 2);
        // The two weights add up to 256, so shifting right by 8 restores the scale. Table 2 gets
        // 127 of 256 and table 1 the other 129, and the sum is cut, not rounded.
        EXPECT_EQ(o, (127 * c + 129 * a) >> 8);
    }
    // Swinging between 0.2 and 1.8: oscillation, and the value held is the mean.
    for (int f = 0; f < 60; ++f) AlAscDsiMain(b.ch, f % 2 ? Q(1.8) : Q(0.2));
    // The settled state 2 stays in the low byte, and oscillation is reported by bit 8 beside it.
    EXPECT_EQ(b.Get(ALASC_GET_STAB_STATUS), 2 | 1 << 8);
    EXPECT_NEAR(D(b.Get(ALASC_GET_STAB_RATIO)), 1.0, 1.0 / 64);
    // A missing table is an error of its own, and the mixer keeps its last progress.
    Block none;
    AlAscDsiMain(none.ch, Q(1.0));
    EXPECT_EQ(none.Error(), ALASC_ERR_NO_TABLE);
}

// The value lists a layout holds, and the bytes that hold them.
struct Layout {
    uint32_t format;
    uint32_t per, bytes;  // values and bytes per group
};

// Builds a table in the given layout and puts the seed into the spare bits, so that a test can
// tell which table they came from. The number of values must be a multiple of l.per, and with five
// values a group the seed has just 4 bits of room.
std::vector<uint8_t> Pack(const Layout& l, const std::vector<uint32_t>& v, uint32_t seed) {
    std::vector<uint8_t> t(v.size() / l.per * l.bytes);
    for (size_t g = 0; g < v.size() / l.per; ++g) {
        uint64_t word = 0;
        if (l.per == 1) {
            word = v[g] | (l.bytes == 4 ? static_cast<uint64_t>(seed * 0x1111) << 16 : 0);
        } else {
            // The first value of a group takes the lowest 12 bits and the next ones follow
            // upwards.
            for (uint32_t k = 0; k < l.per; ++k) word |= static_cast<uint64_t>(v[g * l.per + k]) << (12 * k);
            word |= static_cast<uint64_t>(seed) << (12 * l.per);  // spare bits
        }
        // Writes the word low byte first by shifting, so the bytes do not depend on the host.
        for (uint32_t i = 0; i < l.bytes; ++i) t[g * l.bytes + i] = static_cast<uint8_t>(word >> (8 * i));
    }
    return t;
}

// The reverse of Pack. The values are returned, and whatever lies above them is added to spare,
// one entry per group; for the 8-bit and 16-bit layouts that is 0.
std::vector<uint32_t> Unpack(const Layout& l, const std::vector<uint8_t>& t, std::vector<uint64_t>* spare) {
    std::vector<uint32_t> v;
    for (size_t g = 0; g < t.size() / l.bytes; ++g) {
        uint64_t word = 0;
        for (uint32_t i = 0; i < l.bytes; ++i) word |= static_cast<uint64_t>(t[g * l.bytes + i]) << (8 * i);
        const uint32_t bits = l.per == 1 ? (l.bytes == 1 ? 8 : 16) : 12;
        // The mask keeps one value's bits, since the neighbours above it in the group are still in
        // the shifted word.
        for (uint32_t k = 0; k < l.per; ++k) v.push_back((word >> (bits * k)) & ((1u << bits) - 1));
        spare->push_back(word >> (bits * l.per));
    }
    return v;
}

TEST(AscMixer, BlendsEveryLayoutOverSeveralFramesAsNumpy) {
    const Layout layouts[] = {{ALASC_FMT_U8, 1, 1}, {ALASC_FMT_U16, 1, 2}, {ALASC_FMT_U32, 1, 4},
                              {ALASC_FMT_P12_48, 3, 6}, {ALASC_FMT_P12_64, 5, 8}};
    // A width of 15 is a whole number of groups for both three and five values. Seven rows at
    // three a call are done as 3, 3 and 1, so the last call is a short one.
    const uint16_t w = 15, h = 7, rowsPerCall = 3;  // three frames to a table
    const double ratios[] = {0.3, 1.5, 2.0};
    for (const Layout& l : layouts) {
        const uint32_t bits = l.per == 1 ? (l.bytes == 1 ? 8 : 16) : 12;
        std::vector<uint32_t> values[3];
        std::vector<uint8_t> t[3];
        for (uint32_t k = 0; k < 3; ++k) {
            // The multiplier differs per table, and the remainder keeps each value within the
            // layout's 8, 12 or 16 bits, as Pack does not mask its input.
            for (uint32_t i = 0; i < w * h; ++i) values[k].push_back(((i + 1) * (40503u + 7919u * k)) % (1u << bits));
            t[k] = Pack(l, values[k], k + 1);
        }
        for (double r : ratios) {
            Block b;
            b.Tables(l.format, w, h, rowsPerCall, t);
            const uint32_t off = 0;
            ASSERT_EQ(AlAscSetParam(b.ch, ALASC_PRM_STAB_OFF, &off), 1u);
            const int32_t ratio = Q(r);
            // With the ratio fixed, the white point given to AlAscMain below has no say in the
            // result, and all three calls work on the same blend.
            ASSERT_EQ(AlAscSetParam(b.ch, ALASC_PRM_FIXED_RATIO_DIRECT, &ratio), 1u);
            for (int f = 0; f < 3; ++f) {
                ASSERT_EQ(AlAscMain(b.ch, Q(0.3), Q(0.3)), 1u);
                // Progress turns to 1 only with the call that writes the last row; the two before
                // it must still report an unfinished table.
                EXPECT_EQ(b.Get(ALASC_GET_PROGRESS), f == 2 ? 1 : 0) << "frame " << f;
            }
            // Ratios up to 1.0 blend tables 0 and 1, higher ones tables 1 and 2 with 1.0 taken
            // off. So 0.3 uses the first pair, and 1.5 uses the second at 0.5, which gives a
            // weight of 127.
            const int lo = r > 1.0 ? 1 : 0;
            const uint32_t e = AlAscMixWeight(r > 1.0 ? ratio - kOne : ratio);
            if (r == 1.5) {
                EXPECT_EQ(e, 127u);
            }
            // Numpy receives the integer weight and not the ratio, so the blend can be compared
            // for exact equality.
            std::vector<double> in = {static_cast<double>(e), static_cast<double>(w * h)};
            in.insert(in.end(), values[lo].begin(), values[lo].end());
            in.insert(in.end(), values[lo + 1].begin(), values[lo + 1].end());
            std::vector<double> ref = Reference("asc_mix", in);
            std::vector<uint64_t> spare, spareA;
            std::vector<uint32_t> got = Unpack(l, b.out, &spare);
            Unpack(l, t[lo], &spareA);
            ASSERT_EQ(got.size(), ref.size());
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], static_cast<uint32_t>(ref[i])) << "format " << l.format << " ratio " << r << " value " << i;
            // Only the 12-bit or 16-bit values may be blended. Mixing whole words would let the
            // seeds in the spare bits run together, which this comparison would show.
            EXPECT_EQ(spare, spareA) << "bits outside the values come from table A, format " << l.format;
        }
    }
}

TEST(AscOtp, GainsResampledAsScipyAndAppliedAsTenBitValues) {
    const uint32_t w = 5, h = 4;
    std::vector<uint16_t> golden(ALASC_PLANES * w * h), unit(golden.size());
    for (size_t i = 0; i < golden.size(); ++i) {
        golden[i] = static_cast<uint16_t>(600 + (i * 37) % 200);
        unit[i] = static_cast<uint16_t>(550 + (i * 53) % 250);
    }
    // Set after the loop, as the formula there gives at least 550 and so yields no zero by itself.
    unit[3] = 0;  // a broken reading: gain 1.0, no division
    std::vector<int32_t> gains(golden.size()), grid(ALASC_PLANES * ALASC_GRID_W * ALASC_GRID_H);
    ASSERT_EQ(AlAscMakeOtpGainTable(gains.data(), golden.data(), unit.data(), w, h), 1u);
    EXPECT_EQ(gains[3], kOne);
    // The gain is golden over unit in Q16, cut and not rounded: 600 / 550 gives 71493, about 1.09.
    // The 64-bit type makes room for the shift.
    EXPECT_EQ(gains[0], static_cast<int32_t>((int64_t{golden[0]} << 16) / unit[0]));
    ASSERT_EQ(AlAscResizeOtpTable(gains.data(), w, h, grid.data(), ALASC_GRID_W, ALASC_GRID_H), 1u);
    std::vector<double> planeD(w * h), outD(ALASC_GRID_W * ALASC_GRID_H);
    for (uint32_t p = 0; p < ALASC_PLANES; ++p) {
        // The reference expects source width and height, target width and height, then the values
        // of one plane, so each plane is a run of its own.
        std::vector<double> in = {double(w), double(h), double(ALASC_GRID_W), double(ALASC_GRID_H)};
        for (uint32_t i = 0; i < w * h; ++i) in.push_back(planeD[i] = D(gains[p * w * h + i]));
        std::vector<double> ref = Reference("otp_resize", in);
        ASSERT_EQ(ref.size(), outD.size());
        // The double version gets the same plane and is held to 1e-12, which tells an error in the
        // interpolation from mere Q16 rounding in the fixed-point one.
        ASSERT_EQ(AlAscResizePlaceDouble(planeD.data(), w, h, outD.data(), ALASC_GRID_W, ALASC_GRID_H), 1u);
        for (size_t i = 0; i < ref.size(); ++i) {
            // Q16 positions: at most 24 steps of a 1/65536 rounding, times the gain's slope.
            EXPECT_NEAR(D(grid[p * ref.size() + i]), ref[i], 4e-4) << "plane " << p << " point " << i;
            EXPECT_NEAR(outD[i], ref[i], 1e-12);
        }
    }
    std::vector<uint16_t> tables(3 * ALASC_PLANES * ALASC_GRID_W * ALASC_GRID_H);
    for (size_t i = 0; i < tables.size(); ++i) tables[i] = static_cast<uint16_t>((i * 97) % 1024);
    // The gains are applied in place, so the expected values need this copy of the input.
    const std::vector<uint16_t> before = tables;
    // Entry 5 of the first table is 5 x 97 = 485; four times that is 1940, beyond ten bits, and
    // must come out as 1023.
    grid[5] = 4 * kOne;  // saturates rather than wrapping
    ASSERT_EQ(AlAscApplyOtpGain(tables.data(), grid.data(), ALASC_GRID_W, ALASC_GRID_H), 1u);
    const size_t plane = ALASC_GRID_W * ALASC_GRID_H;
    for (size_t i = 0; i < tables.size(); ++i) {
        // There are three tables but one set of gain planes: the plane number wraps at
        // ALASC_PLANES, so the same gains serve each table.
        const int64_t g = grid[(i / plane) % ALASC_PLANES * plane + i % plane];
        const int64_t want = std::min<int64_t>(((int64_t{before[i]} << 6) * g >> 16) >> 6, 1023);
        ASSERT_EQ(tables[i], want) << i;
    }
    // One column above the limit and, on the next line, a width of 0: both are refused by the
    // return value.
    EXPECT_EQ(AlAscMakeOtpGainTable(gains.data(), golden.data(), unit.data(), ALASC_OTP_GRID_MAX + 1, 2), 0u);
    EXPECT_EQ(AlAscResizeOtpTable(gains.data(), 0, h, grid.data(), ALASC_GRID_W, ALASC_GRID_H), 0u);
}

TEST(AscIp, AppliesCalibrationOncePerCameraIndex) {
    std::vector<uint16_t> golden(ALASC_PLANES * 4, 800), unit(golden.size(), 400);  // gain 2.0
    std::vector<uint16_t> tables(3 * ALASC_PLANES * ALASC_GRID_W * ALASC_GRID_H, 100);
    AlAscOtp otp = {1, 2, 2, 2, golden.data(), unit.data(), tables.data()};
    AlAisCalibration cal = {&otp};
    // Builds a complete instance on fresh work memory each time, so nothing kept in that memory
    // can carry over from one call to the next.
    auto init = [&] {
        std::vector<uint64_t> work(64 * 1024 / 8);
        AlAisWorkDesc desc = {work.data(), static_cast<uint32_t>(work.size() * 8)};
        AlAisFrameRecord frames[2] = {};
        AlAisFrameSet set = {frames, sizeof(AlAisFrameRecord), 2, &desc, 64};
        AlAisConfig config = {nullptr, nullptr, &set, 1};
        return AlAisInit20120626(&config, nullptr, &cal, nullptr) != nullptr;
    };
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(init());
        // 100 times the gain of 2.0 is 200. The second round must leave it there: applying the
        // gain again would give 400. As the work memory is new, the knowledge that it was done has
        // to be kept elsewhere.
        for (uint16_t v : tables) ASSERT_EQ(v, 200) << "round " << round;
    }
    // An index out of range costs just the calibration: the instance still comes up and the tables
    // keep their 200.
    otp.ulCameraIndex = 40;  // no such camera: refused, tables untouched
    ASSERT_TRUE(init());
    EXPECT_EQ(tables[0], 200);
}

// A support instance over a block of w x h u16 tables; the one-shot holds within 0.01 in
// x and y and 0.1 in ratio.
struct SupBlock {
    // b is declared before sup because the support instance works on the channel inside it. The
    // constructor sets the tables first and then attaches sup to the channel.
    Block b;
    AlAscSup sup;
    SupBlock(uint16_t w, uint16_t h) {
        const std::vector<uint8_t> t[3] = {U16Table(w * h, 1), U16Table(w * h, 2), U16Table(w * h, 3)};
        b.Tables(ALASC_FMT_U16, w, h, 0, t);
        AlAscSupSetup(&sup, b.ch);
        const int32_t th[3] = {Q(0.01), Q(0.01), Q(0.1)};
        AlAscSupSetOneShotMixTh(&sup, th);
    }
};

TEST(AscSup, OneShotRatioHoldsWhileTheSceneHoldsAndItsLog) {
    SupBlock rig(4, 1);
    Block& b = rig.b;
    AlAscSup& sup = rig.sup;
    struct Step {
        double x, y, ratio, chosen;
    };
    const Step steps[] = {
        {0.31, 0.33, 1.00, 1.00},  // first choice
        {0.315, 0.335, 1.05, 1.00},  // within (dx, dy) and dratio: held
        {0.315, 0.335, 1.20, 1.20},  // the ratio moved too far
        {0.34, 0.335, 1.22, 1.22},   // the white point moved too far
    };
    // One frame in its required order: fix the ratio, run the channel, pass on the white point,
    // and only then ask for the one-shot ratio.
    for (const Step& s : steps) {
        const int32_t r = Q(s.ratio);
        ASSERT_EQ(AlAscSetParam(b.ch, ALASC_PRM_FIXED_RATIO_DIRECT, &r), 1u);
        ASSERT_EQ(AlAscMain(b.ch, Q(s.x), Q(s.y)), 1u);
        AlAscSupUpdateIvoXy(&sup, Q(s.x), Q(s.y));
        // In the third step the ratio is 0.20 from the chosen 1.00, above the 0.1 allowed. In the
        // fourth it is just 0.02 away, but x has moved by 0.025 against 0.01. Either one alone
        // brings a new choice, here the frame's own ratio, as the stack has not been filled.
        EXPECT_EQ(AlAscSupGetRatioForOneShot(&sup), Q(s.chosen)) << s.x << ", " << s.ratio;
    }
    AlAscSupFillRatioStackBuffer(&sup, Q(0.5));
    // A new ratio enters at index 0 and moves the others back, so index 0 is the newest and the
    // last index the oldest.
    AlAscSupUpdateStackBuffer(&sup, Q(0.7));
    EXPECT_EQ(sup.alStack[0], Q(0.7));
    EXPECT_EQ(sup.alStack[ALASC_SUP_STACK - 1], Q(0.5));
    uint8_t log[ALASC_SUP_LOG_BYTES + 1];
    // A guard byte behind the log; it must still be there at the end, which shows that nothing was
    // written past ALASC_SUP_LOG_BYTES.
    log[ALASC_SUP_LOG_BYTES] = 0xEE;
    AlAscSupGetLog(&sup, log);
    EXPECT_EQ(std::memcmp(log, "CSLA", 4), 0);
    uint32_t w[8];
    std::memcpy(w, log, sizeof w);
    // x sits in the upper and y in the lower halfword, which works because both are below 1.0 and
    // fit 16 bits. The word after it is the chosen ratio in full Q16.
    EXPECT_EQ(w[1], static_cast<uint32_t>(Q(0.34)) << 16 | static_cast<uint32_t>(Q(0.335)));
    EXPECT_EQ(w[2], static_cast<uint32_t>(Q(1.22)));
    // The words not in use are filled with their own index, not with 0.
    for (uint32_t k = 3; k < 8; ++k) EXPECT_EQ(w[k], k);
    EXPECT_EQ(log[ALASC_SUP_LOG_BYTES], 0xEE);
}

TEST(AscSup, RecentRatiosSettleAChoiceAndTheIvoPairFollowsTheRatio) {
    SupBlock rig(5, 2);
    Block& b = rig.b;
    AlAscSup& sup = rig.sup;
    // A new choice is the recent ratios' mean, not the one frame's.
    AlAscSupFillRatioStackBuffer(&sup, Q(0.5));
    AlAscSupUpdateStackBuffer(&sup, Q(0.9));
    const int32_t one = Q(1.0);
    ASSERT_EQ(AlAscSetParam(b.ch, ALASC_PRM_FIXED_RATIO_DIRECT, &one), 1u);
    ASSERT_EQ(AlAscMain(b.ch, Q(0.31), Q(0.33)), 1u);
    AlAscSupUpdateIvoXy(&sup, Q(0.31), Q(0.33));
    // Seven entries of 0.5 and one of 0.9 give 4.4 / 8 = 0.55; the frame's own ratio of 1.0 does
    // not enter.
    EXPECT_EQ(AlAscSupGetRatioForOneShot(&sup), (7 * Q(0.5) + Q(0.9)) / 8);
    // The pair of the stabilised ratio: tables 1 and 2 above 1.0 at ratio - 1.0.
    struct Pair { double ratio; uint32_t word; };
    // Bits 24 and up hold the first table, bits 16 to 23 the second, and the low bits the weight.
    // 0.25 is tables 0 and 1 at 63. Exactly 1.0 stays with that pair at 255 and does not move on
    // to tables 1 and 2.
    const Pair pairs[] = {{0.25, 1u << 16 | 63}, {1.0, 1u << 16 | 255}, {1.5, 1u << 24 | 2u << 16 | 127},
                          {2.0, 1u << 24 | 2u << 16 | 255}};
    for (const Pair& p : pairs) {
        const int32_t r = Q(p.ratio);
        ASSERT_EQ(AlAscSetParam(b.ch, ALASC_PRM_FIXED_RATIO_DIRECT, &r), 1u);
        ASSERT_EQ(AlAscMain(b.ch, Q(0.31), Q(0.33)), 1u);
        AlAscSupUpdateIvoXy(&sup, Q(0.31), Q(0.33));
        EXPECT_EQ(sup.ulIvoPair, p.word) << p.ratio;
    }
    // The chosen ratio's mark: 0.55 of 2.0 over five columns is column 1, in row 1.
    ASSERT_EQ(AlAscSupDebugPrintMark(&sup, 1, 5), 1u);
    uint16_t v;
    // Row 1, column 1 of a table five values wide is value 6, which starts at byte 12.
    std::memcpy(&v, &b.out[2 * (5 + 1)], 2);
    EXPECT_EQ(v, 0xFFFF);
    EXPECT_EQ(AlAscSupDebugPrintMark(&sup, 2, 5), 0u) << "no row 2";
    EXPECT_EQ(AlAscSupDebugPrintMark(nullptr, 0, 5), 0u);
}

TEST(AscWrap, SamplingReadsEveryLayoutAndTheDebugPrintSaysTheState) {
    const Layout layouts[] = {{ALASC_FMT_U8, 1, 1}, {ALASC_FMT_U16, 1, 2}, {ALASC_FMT_U32, 1, 4},
                              {ALASC_FMT_P12_48, 3, 6}, {ALASC_FMT_P12_64, 5, 8}};
    const uint16_t w = 15, h = 7;
    for (const Layout& l : layouts) {
        const uint32_t bits = l.per == 1 ? (l.bytes == 1 ? 8 : 16) : 12;
        std::vector<uint32_t> values(w * h);
        // The mask cuts the mixed bits to the layout's value width, so the packed value and the
        // sampled one can be compared directly.
        for (uint32_t i = 0; i < values.size(); ++i) values[i] = (i * 2654435761u >> 8) & ((1u << bits) - 1);
        const std::vector<uint8_t> t[3] = {Pack(l, values, 1), Pack(l, values, 2), Pack(l, values, 3)};
        Block b;
        uint16_t got[12];
        // Sampling before a source record is set gives a count of 0 and not an error to be
        // handled.
        EXPECT_EQ(AlAscWrapShdSampling(b.ch, 3, 4, got), 0u) << "no table yet";
        b.Tables(l.format, w, h, 0, t);
        const std::vector<uint8_t> out = Pack(l, values, 5);
        // Writes into the existing buffer; assigning a new vector could move the storage and leave
        // the record pointing at the old one. No mix is run, so what the sampling finds is this
        // output, and seed 5 tells its spare bits from the three tables'.
        std::copy(out.begin(), out.end(), b.out.begin());  // the record holds the output's address
        ASSERT_EQ(AlAscWrapShdSampling(b.ch, 3, 4, got), 12u);
        // The points run from the first to the last row and column, with positions cut to whole
        // numbers: 14 x 1 / 3 gives 4 and 14 x 2 / 3 gives 9.
        const uint32_t rows[3] = {0, 3, 6}, cols[4] = {0, 4, 9, 14};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ(got[i * 4 + j], values[rows[i] * w + cols[j]]) << "format " << l.format << " " << i << "," << j;
        ASSERT_EQ(AlAscWrapShdSampling(b.ch, 1, 1, got), 1u);
        // A single point has no span to divide, so it takes row 3 of 7 and column 7 of 15.
        EXPECT_EQ(got[0], values[3 * w + 7]) << "one point is the middle";
        EXPECT_EQ(AlAscWrapShdSampling(b.ch, 0, 4, got), 0u);
        // More columns than the table has values are refused, as are zero rows above and a null
        // destination below.
        EXPECT_EQ(AlAscWrapShdSampling(b.ch, 3, w + 1, got), 0u);
        EXPECT_EQ(AlAscWrapShdSampling(b.ch, 3, 4, nullptr), 0u);
    }
    Block b;
    const std::vector<uint8_t> t[3] = {U16Table(4, 1), U16Table(4, 2), U16Table(4, 3)};
    b.Tables(ALASC_FMT_U16, 4, 1, 0, t);
    const int32_t r = Q(1.5);
    ASSERT_EQ(AlAscSetParam(b.ch, ALASC_PRM_FIXED_RATIO_DIRECT, &r), 1u);
    ASSERT_EQ(AlAscMain(b.ch, Q(0.31), Q(0.33)), 1u);
    // The printer collects into a list shared between tests, so it is emptied before the lines are
    // compared.
    testprinter::Lines().clear();
    AlAscWrapDebugPrint(b.ch, testprinter::Print);
    // Ratios are printed as raw Q16, so 1.5 appears as 98304. The comparison covers the whole
    // text, so a change in wording or order has to be made here too.
    EXPECT_EQ(testprinter::Lines(),
              (std::vector<std::string>{"[asc]ch0 ratio:98304 stab:98304", "[asc]tables 1,2 e:127",
                                        "[asc]progress:1 state:0 history:110f", "[asc]error:0"}));
    AlAscWrapDebugPrint(b.ch, nullptr);
    // The block has one channel, so number 1 is the dummy. Neither this call nor the one with a
    // null printer may add a line, and the count stays at four.
    AlAscWrapDebugPrint(AlAscGetChannel(b.mem.data(), 1), testprinter::Print);  // the dummy channel
    EXPECT_EQ(testprinter::Lines().size(), 4u);
}

}  // namespace
