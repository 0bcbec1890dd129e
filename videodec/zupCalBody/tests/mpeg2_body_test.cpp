// The MPEG-2 body through its entry table: result bits and display order of an
// I P B B P stream, the hold flag, repeated GetOutput, the end-of-stream flush, Init
// refusals, a lost slice and a damaged picture.
#include "zupCalBody_MPEG2.h"

#include <mpeg2_test_support.h>

#include <android/log.h>
#include <android/log_capture.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mpeg2test;
using testsupport::ScratchDir;

namespace {

constexpr uint32_t kPicture = ZUPCAL_DEC_READY | ZUPCAL_DEC_CONSUMED;
constexpr uint32_t kFailure = ZUPCAL_DEC_FAILED | ZUPCAL_DEC_CONSUMED;

struct Body {
    zupCALBodyTable* table = GetHandle();
    uint32_t instance = 0;
    int32_t width = 0, height = 0, pitch = 0;
    ~Body() {
        if (instance) table->Close(instance);
        CloseHandle(table);
    }
    uint32_t Init(Bytes config) {
        return table->Init(2, config.data(), int32_t(config.size()), nullptr, 0, 0, &width, &height, &pitch, nullptr,
                           &instance);
    }
    uint32_t Dec(Bytes& unit, uint32_t ts, uint32_t* result, uint32_t flags = 0) {
        return table->Dec(unit.data(), int32_t(unit.size()), ts, ts, flags, result, instance);
    }
    Bytes Output(uint32_t* ts = nullptr) {
        uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
        uint32_t t = 0;
        table->GetOutput(&y, &u, &v, &t, instance);
        if (ts) *ts = t;
        if (!y) return {};
        return PackPicture(y, u, v, pitch, width, height);
    }
};

Bytes MakeClip(const ScratchDir& dir, int frames, const std::string& options, std::vector<Bytes>* reference) {
    std::string path = dir.Path("s.m2v");
    EXPECT_TRUE(MakeStream(path, 352, 288, frames, options));
    if (reference) *reference = ReferenceFrames(path, 352, 288);
    return testsupport::ReadFile(path);
}

TEST(Mpeg2BodyTest, IPBBPGivesResultsAndPicturesInDisplayOrder) {
    ScratchDir dir;
    std::vector<Bytes> want;
    Bytes stream = MakeClip(dir, 5, "-c:v mpeg2video -g 12 -bf 2 -q:v 3", &want);
    ASSERT_EQ(want.size(), 5u);
    Body body;
    ASSERT_EQ(body.Init(SequenceHeader(stream)), 0u);
    EXPECT_EQ(body.width, 352);
    EXPECT_EQ(body.pitch, 352 + 32);
    auto units = SplitAccessUnits(stream);
    ASSERT_EQ(units.size(), 5u);
    std::vector<uint32_t> results;
    std::vector<Bytes> got;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t result = 99;
        EXPECT_EQ(body.Dec(units[i], uint32_t(i * 40), &result), 0u);
        results.push_back(result);
        Bytes picture = body.Output();
        if (!picture.empty()) got.push_back(picture);
    }
    EXPECT_EQ(results, (std::vector<uint32_t>{ZUPCAL_DEC_CONSUMED, kPicture, kPicture, kPicture, kPicture}));
    // The last anchor comes out on the end-of-stream call.
    uint8_t none = 0;
    uint32_t result = 0;
    EXPECT_EQ(body.table->Dec(&none, 0, 200, 200, 0, &result, body.instance), 0u);
    EXPECT_EQ(result, kPicture);
    got.push_back(body.Output());
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_GE(MinPsnr(got[i], want[i], 352, 288), 40.0) << i;
}

TEST(Mpeg2BodyTest, HoldFlagLeavesStateAndGetOutputHandsOutOnce) {
    ScratchDir dir;
    Bytes stream = MakeClip(dir, 5, "-c:v mpeg2video -g 12 -bf 2 -q:v 3", nullptr);
    Body body;
    ASSERT_EQ(body.Init(SequenceHeader(stream)), 0u);
    auto units = SplitAccessUnits(stream);
    uint32_t result = 99;
    EXPECT_EQ(body.Dec(units[0], 0, &result, kMpeg2DecFlagHold), 0u);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(body.Dec(units[0], 10, &result), 0u);
    EXPECT_EQ(result, ZUPCAL_DEC_CONSUMED);
    EXPECT_EQ(body.Dec(units[1], 20, &result), 0u);
    EXPECT_EQ(result, kPicture);
    uint32_t ts = 0;
    EXPECT_FALSE(body.Output(&ts).empty());
    EXPECT_EQ(ts, 20u);
    // A second call leaves the caller's plane pointers alone and repeats the time stamp.
    uint8_t marker = 0;
    uint8_t *y = &marker, *u = &marker, *v = &marker;
    ts = 0;
    body.table->GetOutput(&y, &u, &v, &ts, body.instance);
    EXPECT_EQ(y, &marker);
    EXPECT_EQ(v, &marker);
    EXPECT_EQ(ts, 20u);
}

TEST(Mpeg2BodyTest, InitRefusesBadSequenceHeaders) {
    ScratchDir dir;
    Bytes stream = MakeClip(dir, 1, "-c:v mpeg2video -q:v 3", nullptr);
    Bytes config = SequenceHeader(stream);
    ASSERT_GE(config.size(), 22u);
    ASSERT_EQ(config[12 + 3], 0xB5);  // the sequence extension follows the 12-byte header
    struct Case {
        const char* name;
        size_t offset;
        uint8_t orMask, andMask;
    } cases[] = {
        {"horizontal size extension", 12 + 5, 0x01, 0xFF},
        {"vertical size extension", 12 + 6, 0x20, 0xFF},
        {"chroma 4:2:2", 12 + 5, 0x04, 0xFD},
        {"zero width", 4, 0x00, 0x00},
        {"no sequence start code", 3, 0x00, 0xB8},
    };
    for (const Case& c : cases) {
        Bytes bad = config;
        bad[c.offset] = uint8_t((bad[c.offset] & c.andMask) | c.orMask);
        if (std::string(c.name) == "zero width") bad[5] &= 0x0F;
        Body body;
        body.instance = 77;
        EXPECT_EQ(body.Init(bad), 1u) << c.name;
        EXPECT_EQ(body.instance, 0u) << c.name;
    }
    uint32_t result = 0;
    Body body;
    EXPECT_EQ(body.table->Dec(nullptr, 0, 0, 0, 0, &result, 0), 0u);
    EXPECT_EQ(result, kFailure);
}

// Offsets of the slice start codes of the unit.
std::vector<size_t> Slices(const Bytes& unit) {
    std::vector<size_t> out;
    for (size_t i = 0; i + 3 < unit.size(); ++i)
        if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1 && unit[i + 3] >= 1 && unit[i + 3] <= 0xAF)
            out.push_back(i);
    return out;
}

TEST(Mpeg2BodyTest, LostSliceLeavesTheOtherRowsInPlace) {
    ScratchDir dir;
    std::vector<Bytes> want;
    Bytes stream = MakeClip(dir, 2, "-c:v mpeg2video -g 12 -bf 0 -q:v 3", &want);
    ASSERT_EQ(want.size(), 2u);
    auto units = SplitAccessUnits(stream);
    ASSERT_EQ(units.size(), 2u);
    // Drop the fourth slice (macroblock row 3) of the P picture.
    auto slices = Slices(units[1]);
    ASSERT_GT(slices.size(), 5u);
    ASSERT_EQ(units[1][slices[3] + 3], 4);
    units[1].erase(units[1].begin() + long(slices[3]), units[1].begin() + long(slices[4]));
    Body body;
    ASSERT_EQ(body.Init(SequenceHeader(stream)), 0u);
    uint32_t result = 0;
    body.Dec(units[0], 0, &result);
    EXPECT_EQ(body.Dec(units[1], 40, &result), 0u);
    Bytes first = body.Output();
    uint8_t none = 0;
    body.table->Dec(&none, 0, 80, 80, 0, &result, body.instance);
    Bytes second = body.Output();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_GE(MinPsnr(first, want[0], 352, 288), 40.0);
    // Rows 0..47 and 64.. of the P picture's luma, compared as pictures of their own.
    auto rows = [](const Bytes& p, int from, int to) { return Bytes(p.begin() + from * 352, p.begin() + to * 352); };
    EXPECT_GE(PlanePsnr(rows(second, 0, 48), rows(want[1], 0, 48), 352, 48, 0), 40.0);
    EXPECT_GE(PlanePsnr(rows(second, 64, 288), rows(want[1], 64, 288), 352, 224, 0), 40.0);
}

// A bit error costs the slice it hit, not the picture: decoding resumes at the next slice
// start code and the broken slice is concealed. A picture of which no slice decodes fails
// and the next intra picture decodes; a truncated picture keeps the slices it has,
// without reading past its end.
TEST(Mpeg2BodyTest, DamageCostsTheSlicesItHit) {
    ScratchDir dir;
    std::vector<Bytes> want;
    Bytes stream = MakeClip(dir, 4, "-c:v mpeg2video -g 1 -q:v 3", &want);
    auto units = SplitAccessUnits(stream);
    ASSERT_EQ(units.size(), 4u);
    Body body;
    ASSERT_EQ(body.Init(SequenceHeader(stream)), 0u);
    uint32_t result = 0;
    body.Dec(units[0], 0, &result);
    // Garbage over every slice of the second picture.
    auto slices = Slices(units[1]);
    ASSERT_FALSE(slices.empty());
    for (size_t i = slices[0] + 4; i < units[1].size(); ++i) units[1][i] = uint8_t(0xFF ^ (i * 7));
    EXPECT_EQ(body.Dec(units[1], 40, &result), 1u);
    EXPECT_EQ(result, kFailure);
    // Zero bits in the middle of the third picture's sixth slice (macroblock row 5) are no
    // valid code.
    slices = Slices(units[2]);
    ASSERT_GT(slices.size(), 6u);
    ASSERT_EQ(units[2][slices[5] + 3], 6);
    const size_t middle = (slices[5] + slices[6]) / 2;
    std::fill(units[2].begin() + long(middle), units[2].begin() + long(middle + 6), 0);
    EXPECT_EQ(body.Dec(units[2], 80, &result), 0u);
    EXPECT_EQ(result, kPicture);
    EXPECT_GE(MinPsnr(body.Output(), want[0], 352, 288), 40.0);
    Bytes cut(units[3].begin(), units[3].begin() + long(units[3].size() / 2));
    EXPECT_EQ(body.Dec(cut, 120, &result), 0u);
    EXPECT_EQ(result, kPicture);
    auto rows = [](const Bytes& p, int from, int to) { return Bytes(p.begin() + from * 352, p.begin() + to * 352); };
    // The damaged picture: every row but those of the broken slice as ffmpeg decodes them.
    const Bytes damaged = body.Output();
    ASSERT_FALSE(damaged.empty());
    EXPECT_GE(PlanePsnr(rows(damaged, 0, 80), rows(want[2], 0, 80), 352, 80, 0), 40.0);
    EXPECT_GE(PlanePsnr(rows(damaged, 96, 288), rows(want[2], 96, 288), 352, 192, 0), 40.0);
    // The cut picture: its upper slices.
    uint8_t none = 0;
    body.table->Dec(&none, 0, 160, 160, 0, &result, body.instance);
    const Bytes cutPicture = body.Output();
    ASSERT_FALSE(cutPicture.empty());
    EXPECT_GE(PlanePsnr(rows(cutPicture, 0, 64), rows(want[3], 0, 64), 352, 64, 0), 40.0);
}

// Streams joined byte for byte: a same-size interlaced sequence after a progressive one
// (more macroblock rows at height 208) decodes in place; pictures of a later sequence at
// another size fail, since the engine reads them with the size Init gave. The per-frame
// trace stays below info priority.
TEST(Mpeg2BodyTest, SplicedSequencesDecodeInPlaceOrFailAtAnotherSize) {
    struct Part {
        int width, height, frames;
        const char* options;
    } parts[] = {
        {352, 208, 7, "-c:v mpeg2video -g 12 -bf 2 -q:v 3"},
        {352, 208, 7, "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -flags +ildct+ilme -top 1"},
        {176, 144, 3, "-c:v mpeg2video -g 12 -bf 2 -q:v 3"},
    };
    ScratchDir dir;
    Bytes stream;
    std::vector<Bytes> want;
    for (int i = 0; i < 3; ++i) {
        std::string path = dir.Path("p" + std::to_string(i) + ".m2v");
        ASSERT_TRUE(MakeStream(path, parts[i].width, parts[i].height, parts[i].frames, parts[i].options));
        Bytes bytes = testsupport::ReadFile(path);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
        if (i < 2)
            for (Bytes& f : ReferenceFrames(path, parts[i].width, parts[i].height)) want.push_back(std::move(f));
    }
    ASSERT_EQ(want.size(), 14u);

    struct Lines {
        int info = 0, debug = 0;
    } lines;
    const int savedMin = android_log_min_priority();
    android_log_set_min_priority(ANDROID_LOG_VERBOSE);
    android_log_set_capture(
        [](int prio, const char*, const char* text, void* user) {
            if (std::string(text).find("Video Decode [") == std::string::npos) return;
            auto* l = static_cast<Lines*>(user);
            ++(prio >= ANDROID_LOG_INFO ? l->info : l->debug);
        },
        &lines);

    Body body;
    ASSERT_EQ(body.Init(SequenceHeader(stream)), 0u);
    std::vector<Bytes> got;
    int failures = 0;
    auto units = SplitAccessUnits(stream);
    uint8_t none = 0;
    for (size_t i = 0; i <= units.size(); ++i) {
        uint32_t result = 0;
        uint32_t rc = i < units.size() ? body.Dec(units[i], uint32_t(i), &result)
                                       : body.table->Dec(&none, 0, 999, 999, 0, &result, body.instance);
        if (rc != 0) {
            EXPECT_EQ(result, kFailure);
            ++failures;
            continue;
        }
        Bytes picture = body.Output();
        if (!picture.empty()) got.push_back(picture);
    }
    android_log_set_capture(nullptr, nullptr);
    android_log_set_min_priority(savedMin);

    EXPECT_EQ(failures, 3);  // the third sequence's three pictures
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_GE(MinPsnr(got[i], want[i], 352, 208), 40.0) << "picture " << i;
    EXPECT_EQ(lines.info, 0);
    EXPECT_EQ(lines.debug, int(units.size()) + 1);
}

}  // namespace
