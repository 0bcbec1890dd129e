// The MJPEG codec body through its entry table: streams made by ffmpeg and cjpeg decode
// like ffmpeg decodes them, frames are dropped by the documented pattern under a
// scripted tick, and failures give result 5 with the decoder's error in the trace.
#include "zupCalBody_MJPEG.h"

#include <android/log.h>
#include <android/log_capture.h>
#include <jpeg_test_support.h>
#include <platform/clock.h>
#include <zupSAL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using namespace jpegtest;

namespace {

// Dec and Init both return this when they fail. The separate result word of Dec is still written
// on failure, so the tests check the two values independently.
constexpr uint32_t kFailedStatus = 0xFFFFFFFFu;

// Trace lines of the body, captured through the log.
std::vector<std::string>& Traces() {
    // One list serves every test in the process and is emptied only where a test clears it, so a
    // test that must see new lines clears it before the call it checks.
    static std::vector<std::string> lines;
    return lines;
}

void Capture(int, const char* tag, const char* text, void*) {
    // Lines with any other tag are discarded, so text searches and level lookups see only what was
    // logged as zupSAL.
    if (std::strcmp(tag, "zupSAL") == 0) Traces().push_back(text);
}

// The tick as Dec sees it: each call of Dec reads it once (dropped) or three times
// (decode start, codec start, codec end). A decode costs pct % of the time since the
// previous decode started, so the measured ratio stays at pct.
class ScriptedClock : public platform::Clock {
public:
    int64_t NowMillis() override {
        ++reads_;
        // Only the third read moves time forward and records a decode start. A dropped call stops
        // after one read and leaves lastDecode_ alone, so the next decode is charged for the whole
        // gap. At 99 %, with decodes at 1400 and 1700 and two drops between, the cost is 300 * 99
        // / 100 = 297 ms, and the ratio is still 99 %.
        if (reads_ == 3) {
            int64_t cost = (now_ - lastDecode_) * pct_ / 100;
            lastDecode_ = now_;
            return now_ + cost;
        }
        return now_;
    }
    void SleepMillis(int64_t) override {}
    // Must run before each Dec that is meant to see time pass, because it also rewinds the read
    // count. Tests that never call it keep the tick at 0, where any cost is 0 too.
    void NextCall(int64_t now) {
        now_ = now;
        reads_ = 0;
    }
    void SetCost(int pct) { pct_ = pct; }

private:
    int64_t now_ = 0, lastDecode_ = 0;
    int reads_ = 0;
    int pct_ = 0;
};

// Fixture that opens the entry table, routes the log and the tick to the test, and checks for
// leaked blocks at the end. It owns at most one instance at a time: a test that closes its
// instance itself sets instance_ back to 0, otherwise TearDown would close it a second time.
class MjpegBody : public ::testing::Test {
protected:
    void SetUp() override {
        // The priority is lowered first so that verbose lines reach Capture as well.
        android_log_set_min_priority(ANDROID_LOG_VERBOSE);
        android_log_set_capture(Capture, nullptr);
        zupSAL_SetClockForTesting(&clock_);
        table_ = GetHandle();
        ASSERT_NE(nullptr, table_);
    }
    void TearDown() override {
        if (instance_ != 0) {
            EXPECT_EQ(0u, table_->Close(instance_));
        }
        CloseHandle(table_);
        // Counted only after the instance and the table are closed, so any block still alive here
        // was leaked by the test's calls.
        EXPECT_EQ(0, zupSAL_LiveBlocksForTesting());
        // The clock is a member of the fixture and the layer holds a pointer to it, so it has to
        // be unhooked before the fixture is destroyed. The log capture is unhooked for the next
        // test's sake too.
        zupSAL_SetClockForTesting(nullptr);
        android_log_set_capture(nullptr, nullptr);
    }
    // Fills width_, height_ and pitch_ as well as instance_. Output relies on these values, so it
    // describes the picture that Init declared and not the frame decoded last.
    uint32_t Init(Bytes& config) {
        return table_->Init(7, config.data(), int32_t(config.size()), nullptr, 0, 0, &width_, &height_, &pitch_,
                            nullptr, &instance_);
    }
    uint32_t Dec(Bytes& frame, uint32_t pts, uint32_t* result) {
        return table_->Dec(frame.data(), int32_t(frame.size()), pts, pts, 0, result, instance_);
    }
    // Copies the current picture into tightly packed planes, leaving out the padding between width
    // and pitch, so that pictures can be compared byte by byte.
    Planes Output(uint32_t* ts = nullptr) {
        uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
        uint32_t stamp = 0;
        EXPECT_EQ(0u, table_->GetOutput(&y, &u, &v, &stamp, instance_));
        if (ts != nullptr) *ts = stamp;
        Planes p;
        p.width = width_;
        p.height = height_;
        // Odd sizes round up: a 97x61 picture has chroma planes of 49x31.
        p.cw = (width_ + 1) / 2;
        p.ch = (height_ + 1) / 2;
        // Without a picture the planes stay empty while the sizes are set, so a comparison with a
        // real picture fails instead of reading through null.
        if (y == nullptr) return p;
        for (int r = 0; r < height_; ++r) p.y.insert(p.y.end(), y + r * pitch_, y + r * pitch_ + width_);
        // Chroma rows lie half a luma pitch apart, and only cw bytes of each are picture data.
        for (int r = 0; r < p.ch; ++r) p.u.insert(p.u.end(), u + r * pitch_ / 2, u + r * pitch_ / 2 + p.cw);
        for (int r = 0; r < p.ch; ++r) p.v.insert(p.v.end(), v + r * pitch_ / 2, v + r * pitch_ / 2 + p.cw);
        return p;
    }
    // The last "SkipLevel:%d" of a decoded frame's trace.
    int TracedLevel() {
        // Stands for "no decoded frame traced yet". It can't be -1, which is a level the body
        // really traces during warm-up.
        int level = -99;
        for (const std::string& line : Traces()) {
            size_t at = line.find(" SkipLevel:");
            // Both texts must be in the same line, and a later match replaces an earlier one. The
            // 11 skips the length of " SkipLevel:", so atoi starts at the number and also reads a
            // minus sign.
            if (line.find("CodecGap:") != std::string::npos && at != std::string::npos) {
                level = std::atoi(line.c_str() + at + 11);
            }
        }
        return level;
    }
    bool Traced(const std::string& text) {
        for (const std::string& line : Traces()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    ScriptedClock clock_;
    zupCALBodyTable* table_ = nullptr;
    uint32_t instance_ = 0;
    int32_t width_ = 0, height_ = 0, pitch_ = 0;
};

TEST_F(MjpegBody, TableHoldsSevenEntriesAndPropertyOne) {
    EXPECT_EQ(&zupCALBody_Video_MJPEG_GetProperty, table_->GetProperty);
    EXPECT_EQ(&zupCALBody_Video_MJPEG_SetProperty, table_->SetProperty);
    EXPECT_EQ(&zupCALBody_Video_MJPEG_Init, table_->Init);
    EXPECT_EQ(&zupCALBody_Video_MJPEG_Close, table_->Close);
    EXPECT_EQ(&zupCALBody_Video_MJPEG_Dec, table_->Dec);
    EXPECT_EQ(&zupCALBody_Video_MJPEG_GetOutput, table_->GetOutput);
    EXPECT_EQ(&zupCALBody_Video_MJPEG_Reset, table_->Reset);
    EXPECT_EQ(nullptr, table_->GetInfo);
    // Preset to 77 so that an answer of 0 can be told from a value that was never written.
    uint32_t value = 77;
    EXPECT_EQ(0u, table_->GetProperty(1, &value, 0));
    EXPECT_EQ(1u, value);
    value = 77;
    EXPECT_EQ(0u, table_->GetProperty(5, &value, 0));  // the layer's default answer
    EXPECT_EQ(0u, value);
    EXPECT_EQ(0u, table_->SetProperty(5, 9, 0));
}

struct StreamCase {
    const char* name;
    int width, height;
    // Used for encoding only when ffmpeg makes the stream. With cjpeg it describes the reference
    // alone, so it has to agree with the options: 4:2:0 is cjpeg's default, and 4:4:4 needs
    // "-sample 1x1".
    const Sampling* sampling;
    bool stripTables;      // drop DHT so the Annex K tables are used
    const char* cjpeg;     // non-null: frames made by cjpeg with these options
};

TEST_F(MjpegBody, StreamsDecodeLikeFfmpeg) {
    const StreamCase cases[] = {
        {"320x240 4:2:0", 320, 240, &k420, false, nullptr},
        {"97x61 4:2:0 no tables", 97, 61, &k420, true, nullptr},
        {"66x34 4:2:2", 66, 34, &k422, false, nullptr},
        {"50x30 4:2:2 no tables", 50, 30, &k422, true, nullptr},
        {"45x29 4:4:4", 45, 29, &k444, false, nullptr},
        {"71x43 restart 2 MCUs", 71, 43, &k420, false, "-restart 2B"},
        {"64x48 4:4:4 restart rows", 64, 48, &k444, false, "-sample 1x1 -restart 1"},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const int frames = 4;
        std::string stream = dir.Path("s.mjpeg");
        if (c.cjpeg == nullptr) {
            // "-huffman default" makes ffmpeg write the standard tables. With optimized tables,
            // the frames stripped of DHT further down would be decoded with the wrong codes.
            ASSERT_TRUE(RunCommand("ffmpeg -v error -y " + TestSource(c.width, c.height, frames) +
                                   " -c:v mjpeg -huffman default -q:v 4 -pix_fmt " + c.sampling->pixFmt +
                                   " -f mjpeg '" + stream + "'"));
        } else {
            ASSERT_TRUE(RunCommand("ffmpeg -v error -y " + TestSource(c.width, c.height, frames) + " -pix_fmt rgb24 '" +
                                   dir.Path("f%d.ppm") + "'"));
            // ffmpeg numbers its image files from 1. The pictures are appended back to back, which
            // is all a raw MJPEG stream is.
            for (int i = 1; i <= frames; ++i) {
                ASSERT_TRUE(RunCommand(std::string("cjpeg ") + c.cjpeg + " '" + dir.Path("f" + std::to_string(i) + ".ppm") +
                                       "' >> '" + stream + "'"));
            }
        }
        std::vector<Planes> ref;
        // The reference is decoded from the untouched file, before any tables are removed from the
        // pictures in memory.
        ASSERT_TRUE(FfmpegDecode(stream, c.width, c.height, *c.sampling, &ref, "-f mjpeg"));
        std::vector<Bytes> pictures = SplitStream(ReadFile(stream));
        ASSERT_EQ(size_t(frames), pictures.size());
        ASSERT_EQ(size_t(frames), ref.size());
        if (c.stripTables) {
            for (Bytes& p : pictures) {
                Bytes bare = WithoutHuffmanTables(p);
                // Proves that a table was really removed; otherwise the case would pass without
                // ever using the built-in tables.
                ASSERT_LT(bare.size(), p.size());
                p = bare;
            }
        }
        ASSERT_EQ(0u, Init(pictures[0]));
        EXPECT_EQ(c.width, width_);
        EXPECT_EQ(c.height, height_);
        EXPECT_GE(pitch_, c.width);
        for (int i = 0; i < frames; ++i) {
            uint32_t result = 99;
            ASSERT_EQ(0u, Dec(pictures[i], 1000 + i, &result));
            // The tick stands still in this test and decoding costs nothing, so no frame may be
            // dropped and each one has to report a new picture.
            ASSERT_EQ(uint32_t{ZUPCAL_DEC_READY | ZUPCAL_DEC_CONSUMED}, result);
            uint32_t ts = 0;
            Planes out = Output(&ts);
            EXPECT_EQ(1000u + i, ts);
            // The body puts out 4:2:0 whatever the source sampling, so the reference is reduced to
            // 4:2:0 first. The bound is a PSNR because the two decoders may round differently.
            EXPECT_GE(MinPsnr(out, To420(ref[i])), 45.0) << "frame " << i;
        }
        EXPECT_EQ(0u, table_->Close(instance_));
        instance_ = 0;
    }
}

// One call of the engine every 100 ms.
struct Call {
    bool dropped;  // result 4 without bit 1
    int level;     // skip level traced by a decoded frame
};

// Feeds one small valid frame over and over, so that timing alone decides whether a call decodes
// or drops.
class SkipPattern : public MjpegBody {
protected:
    void SetUp() override {
        MjpegBody::SetUp();
        ASSERT_TRUE(MakeFfmpegJpeg(dir_.Path("f.jpg"), 32, 16, k420));
        frame_ = ReadFile(dir_.Path("f.jpg"));
    }
    std::vector<Call> Play(int calls) {
        std::vector<Call> out;
        for (int i = 0; i < calls; ++i) {
            // The time runs on across Play calls and across new instances in the same test; it
            // never jumps back.
            now_ += 100;
            clock_.NextCall(now_);
            uint32_t result = 0;
            EXPECT_EQ(0u, Dec(frame_, uint32_t(i), &result));
            EXPECT_TRUE(result == ZUPCAL_DEC_CONSUMED || result == (ZUPCAL_DEC_READY | ZUPCAL_DEC_CONSUMED)) << result;
            // A dropped call traces no level of its own. TracedLevel would return that of an
            // earlier decode, so -99 is stored instead.
            out.push_back({result == ZUPCAL_DEC_CONSUMED, result == ZUPCAL_DEC_CONSUMED ? -99 : TracedLevel()});
        }
        return out;
    }
    static std::vector<bool> Drops(const std::vector<Call>& calls) {
        std::vector<bool> d;
        for (const Call& c : calls) d.push_back(c.dropped);
        return d;
    }

    ScratchDir dir_;
    Bytes frame_;
    int64_t now_ = 1000;
};

TEST_F(SkipPattern, EachLevelDropsItsCounterValues) {
    struct Case {
        int pct, level;
        // Level 1 drops the most, 6 of 10 calls, and level 4 the fewest, 2 of 10. Level 0 drops
        // none, so the levels from 1 up get milder as the cost falls.
        std::vector<int> dropsOfTen;  // counter values that drop
    } cases[] = {{99, 1, {0, 1, 3, 4, 7, 8}}, {95, 2, {0, 2, 4, 6, 8}}, {85, 3, {0, 2, 5, 7}},
                 {70, 4, {0, 5}},             {50, 0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pct);
        ASSERT_EQ(0u, Init(frame_));
        clock_.SetCost(c.pct);
        // Three warm-up frames are decoded whatever they cost, and so is the fourth,
        // which makes the first decision.
        std::vector<Call> first = Play(4);
        EXPECT_EQ(std::vector<bool>(4, false), Drops(first));
        // The third frame still traces -1: the level becomes 0 as the rings wrap.
        EXPECT_EQ(-1, first[2].level);
        EXPECT_EQ(c.level, first[3].level);
        // The level changed on the fourth frame, so the counter restarts at 0.
        std::vector<bool> expect(20, false);
        // The counter runs from 0 to 9 and wraps, so 20 calls show the pattern twice. At level 4,
        // calls 0, 5, 10 and 15 drop.
        for (int k : c.dropsOfTen) expect[k] = expect[k + 10] = true;
        EXPECT_EQ(expect, Drops(Play(20)));
        EXPECT_EQ(c.level, TracedLevel());
        EXPECT_EQ(0u, table_->Close(instance_));
        instance_ = 0;
        // TracedLevel returns the last match, so leftover lines could hide a missing trace in the
        // next case.
        Traces().clear();
    }
}

TEST_F(SkipPattern, ResetKeepsLevelAndCounter) {
    ASSERT_EQ(0u, Init(frame_));
    clock_.SetCost(99);
    Play(4 + 7);  // level 1, counter at 7
    EXPECT_EQ(1, TracedLevel());
    // Called in the middle of a pattern. A Reset that went back to warm-up would make the next
    // four calls all decode, where three of them have to drop.
    EXPECT_EQ(0u, table_->Reset(instance_));
    EXPECT_TRUE(Traced("CAL_MJPEGDEC_Reset"));
    // Counter 7 and 8 drop, 9 decodes, 0 drops.
    EXPECT_EQ((std::vector<bool>{true, true, false, true}), Drops(Play(4)));
    EXPECT_EQ(1, TracedLevel());
}

TEST_F(SkipPattern, LevelChangeRestartsTheCounter) {
    ASSERT_EQ(0u, Init(frame_));
    clock_.SetCost(99);
    Play(4 + 5);
    // Cheaper decoding moves the level down step by step; after every decoded frame that
    // changes it, the next call is counter 0, which drops at every level from 1 up.
    clock_.SetCost(70);
    std::vector<Call> run = Play(60);
    int changes = 0, level = 1;
    // Stops one short of the end because each level change is checked against the call after it.
    for (size_t i = 0; i + 1 < run.size(); ++i) {
        if (run[i].dropped) continue;
        // Level 0 is left out because it has no drops, so the next call would say nothing about
        // the counter.
        if (run[i].level != level && run[i].level >= 1) {
            ++changes;
            EXPECT_TRUE(run[i + 1].dropped) << "call " << i + 1;
        }
        level = run[i].level;
    }
    // At least two changes mean the level passed through another one on its way from 1 to 4.
    EXPECT_GE(changes, 2);
    EXPECT_EQ(4, level);
}

TEST_F(MjpegBody, FailuresGiveResultFiveAndKeepThePicture) {
    ScratchDir dir;
    ASSERT_TRUE(MakeFfmpegJpeg(dir.Path("f.jpg"), 48, 32, k420));
    ASSERT_TRUE(MakeFfmpegJpeg(dir.Path("big.jpg"), 64, 48, k420));
    ASSERT_TRUE(MakeFfmpegJpeg(dir.Path("small.jpg"), 32, 16, k420));
    // Same 48x32 as the picture given to Init, so the arithmetic and progressive frames can't be
    // refused for their size.
    ASSERT_TRUE(MakePpm(dir.Path("in.ppm"), 48, 32));
    ASSERT_TRUE(RunCommand("cjpeg -arithmetic -outfile '" + dir.Path("a.jpg") + "' '" + dir.Path("in.ppm") + "'"));
    ASSERT_TRUE(RunCommand("cjpeg -progressive -outfile '" + dir.Path("p.jpg") + "' '" + dir.Path("in.ppm") + "'"));
    Bytes good = ReadFile(dir.Path("f.jpg"));
    ASSERT_EQ(0u, Init(good));
    uint32_t result = 0;
    ASSERT_EQ(0u, Dec(good, 10, &result));
    Planes before = Output();

    Bytes lossless = good;
    for (const MarkerAt& m : Markers(lossless)) {
        // The byte after 0xFF is the marker code. 0xC0 announces a baseline frame and 0xC3 a
        // lossless one; the rest of the picture stays as it was.
        if (m.code == 0xC0) lossless[m.offset + 1] = 0xC3;
    }
    Bytes twelveBit = good;
    for (const MarkerAt& m : Markers(twelveBit)) {
        if (m.code == 0xC0) {
            // Baseline allows only 8-bit samples, so the frame type becomes progressive, where 12
            // is a legal precision. The precision byte follows the two marker bytes and the two
            // length bytes, hence offset 4.
            twelveBit[m.offset + 1] = 0xC2;
            twelveBit[m.offset + 4] = 12;
        }
    }
    Bytes corrupt;  // ends inside the frame header
    for (const MarkerAt& m : Markers(good)) {
        // Keeps six bytes of the segment: marker, length, precision and the first half of the
        // height.
        if (m.code == 0xC0) corrupt.assign(good.begin(), good.begin() + m.offset + 6);
    }
    Bytes noScan;  // every marker segment, then EOI where the scan was
    for (const MarkerAt& m : Markers(good)) {
        if (m.code == 0xDA) noScan.assign(good.begin(), good.begin() + m.offset);
    }
    noScan.insert(noScan.end(), {0xFF, 0xD9});
    Bytes empty = {0xFF, 0xD8, 0xFF, 0xD9};
    Bytes arithmetic = ReadFile(dir.Path("a.jpg"));
    Bytes big = ReadFile(dir.Path("big.jpg"));
    Bytes progressive = ReadFile(dir.Path("p.jpg"));
    Bytes small = ReadFile(dir.Path("small.jpg"));
    const std::string otherSize = "Frame not decoded: the frame's size differs from the stream's.";
    struct Case {
        const char* name;
        Bytes* frame;
        std::string trace;
    } cases[] = {{"lossless", &lossless, "err(27)"},
                 {"12-bit", &twelveBit, "err(3)"},
                 {"arithmetic", &arithmetic, "err(32)"},
                 {"truncated", &corrupt, "err(94)"},
                 {"larger than Init", &big, otherSize},
                 {"smaller than Init", &small, otherSize},
                 {"progressive", &progressive, "Frame not decoded: progressive coding is not supported."},
                 {"markers without a scan", &noScan, "err(70)"},
                 {"SOI then EOI", &empty, "err(94)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Traces().clear();
        result = 0;
        EXPECT_EQ(kFailedStatus, Dec(*c.frame, 20, &result));
        EXPECT_EQ(uint32_t{ZUPCAL_DEC_FAILED | ZUPCAL_DEC_CONSUMED}, result);
        // True when the text starts with "err(". Those cases carry an error number from the
        // decoder; the others are refusals worded by the body itself.
        if (c.trace.rfind("err(", 0) == 0)
            EXPECT_TRUE(Traced("ZpJPEGDec_decode Failed. " + c.trace));
        else
            EXPECT_TRUE(Traced(c.trace));
        uint32_t ts = 0;
        Planes after = Output(&ts);
        // Still the stamp of the good frame, not the 20 passed with the failing one: picture and
        // timestamp stay together.
        EXPECT_EQ(10u, ts);
        EXPECT_EQ(before.y, after.y);
    }
    // The next good frame decodes normally.
    ASSERT_EQ(0u, Dec(good, 30, &result));
    EXPECT_EQ(uint32_t{ZUPCAL_DEC_READY | ZUPCAL_DEC_CONSUMED}, result);
    EXPECT_EQ(before.y, Output().y);
}

// The frame header alone sizes the picture buffer, so Init refuses what a few bytes
// can declare beyond the limit, and a configuration without a frame header.
TEST_F(MjpegBody, InitRefusesDeclaredSizesBeyondTheLimitAndEmptyPictures) {
    ScratchDir dir;
    ASSERT_TRUE(MakeFfmpegJpeg(dir.Path("f.jpg"), 32, 16, k420));
    Bytes good = ReadFile(dir.Path("f.jpg"));
    // Patches only the declared size, high byte first, so 4097 becomes 0x10 0x01. The scan still
    // holds the 32x16 picture, which Init accepts because it needs just the header.
    auto declaring = [&](int width, int height) {
        Bytes b = good;
        for (const MarkerAt& m : Markers(b)) {
            if (m.code != 0xC0) continue;
            b[m.offset + 5] = uint8_t(height >> 8);
            b[m.offset + 6] = uint8_t(height);
            b[m.offset + 7] = uint8_t(width >> 8);
            b[m.offset + 8] = uint8_t(width);
        }
        return b;
    };
    struct Case {
        const char* name;
        Bytes config;
        bool accepted;
        const char* trace;
    } cases[] = {
        {"4096 x 4096: the limit", declaring(4096, 4096), true, ""},
        {"16384 x 1024: the limit, wide", declaring(16384, 1024), true, ""},
        {"4097 x 4096", declaring(4097, 4096), false, "Picture 4097x4096 is larger than 16777216 pixels."},
        {"30000 x 30000", declaring(30000, 30000), false, "Picture 30000x30000 is larger than"},
        {"8192 x 8192", declaring(8192, 8192), false, "Picture 8192x8192 is larger than"},
        {"SOI then EOI", Bytes{0xFF, 0xD8, 0xFF, 0xD9}, false, "ZpJPEGDec_getHeader Failed. err(94)"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Traces().clear();
        // A nonzero start value shows that a refused Init writes 0 to the instance.
        instance_ = 77;
        if (c.accepted) {
            ASSERT_EQ(0u, Init(c.config));
            EXPECT_GT(width_, 0);
            EXPECT_GT(height_, 0);
            // The real frame is smaller than the declared one: read with the declared
            // pitch it would come out scrambled, so it is refused.
            uint32_t result = 0;
            EXPECT_EQ(kFailedStatus, Dec(good, 1, &result));
            EXPECT_EQ(uint32_t{ZUPCAL_DEC_FAILED | ZUPCAL_DEC_CONSUMED}, result);
            EXPECT_TRUE(Traced("Frame not decoded: the frame's size differs from the stream's."));
            EXPECT_EQ(0u, table_->Close(instance_));
        } else {
            EXPECT_EQ(kFailedStatus, Init(c.config));
            EXPECT_EQ(0u, instance_);
            EXPECT_TRUE(Traced(c.trace));
        }
        instance_ = 0;
        // Holds on both paths: Close gives back all that an accepted Init allocated, and a refused
        // Init keeps nothing. The open table isn't part of the count.
        EXPECT_EQ(0, zupSAL_LiveBlocksForTesting());
    }
}

TEST_F(MjpegBody, BadInstancesAndFailedInitAreSafe) {
    ScratchDir dir;
    ASSERT_TRUE(MakeFfmpegJpeg(dir.Path("f.jpg"), 32, 16, k420));
    Bytes good = ReadFile(dir.Path("f.jpg"));
    uint32_t result = 0;
    EXPECT_EQ(kFailedStatus, table_->Dec(good.data(), int32_t(good.size()), 0, 0, 0, &result, 0));
    EXPECT_EQ(5u, result);
    EXPECT_TRUE(Traced("Decoder Handle is NULL"));
    // A nonzero value that no Init returned is refused just like 0.
    EXPECT_EQ(kFailedStatus, table_->Dec(good.data(), int32_t(good.size()), 0, 0, 0, &result, 12345));
    EXPECT_EQ(5u, result);
    uint8_t dummy = 0;
    uint8_t *y = &dummy, *u = &dummy, *v = &dummy;
    uint32_t ts = 9;
    // Unlike Dec, GetOutput, Close and Reset return 0 for instance 0. GetOutput overwrites the
    // caller's pointers with null, so callers have to test the pointers and not the status.
    EXPECT_EQ(0u, table_->GetOutput(&y, &u, &v, &ts, 0));
    EXPECT_EQ(nullptr, y);
    EXPECT_EQ(nullptr, v);
    EXPECT_EQ(0u, ts);
    EXPECT_EQ(0u, table_->Close(0));
    EXPECT_TRUE(Traced("MJPG Decoder Handle is NULL."));
    EXPECT_EQ(0u, table_->Reset(0));

    // A configuration that is no JPEG picture.
    Bytes junk = {1, 2, 3, 4};
    instance_ = 77;
    EXPECT_EQ(kFailedStatus, Init(junk));
    EXPECT_EQ(0u, instance_);
    EXPECT_TRUE(Traced("ZpJPEGDec_getHeader Failed. err(68)"));
    // Each allocation of Init failing in turn: handle, decoder state, picture buffer.
    for (int allowed = 0; allowed < 3; ++allowed) {
        SCOPED_TRACE(allowed);
        zupSAL_FailAllocationsAfterForTesting(allowed);
        instance_ = 77;
        EXPECT_EQ(kFailedStatus, Init(good));
        EXPECT_EQ(0u, instance_);
        EXPECT_EQ(0, zupSAL_LiveBlocksForTesting());
        EXPECT_EQ(0u, table_->Close(instance_));
    }
    EXPECT_TRUE(Traced("Error Memory Allocation"));
    EXPECT_TRUE(Traced("YUV Buffer Allocation Failed."));
    // Turns the failures off; the Init below needs all its allocations.
    zupSAL_FailAllocationsAfterForTesting(-1);
    ASSERT_EQ(0u, Init(good));
    // One block each for handle, decoder state and picture buffer. If Init gains an allocation,
    // this count and the bound of the loop above change together.
    EXPECT_EQ(3, zupSAL_LiveBlocksForTesting());
    // A closed instance is refused afterwards.
    uint32_t closed = instance_;
    EXPECT_EQ(0u, table_->Close(closed));
    instance_ = 0;
    EXPECT_EQ(kFailedStatus, table_->Dec(good.data(), int32_t(good.size()), 0, 0, 0, &result, closed));
}

TEST(MjpegBodyUtils, AllocationHelpers) {
    void* a = MALLOC(100);
    ASSERT_NE(nullptr, a);
    auto* b = static_cast<uint8_t*>(CALLOC(10, 10));
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0, b[99]);
    EXPECT_EQ(2, zupSAL_LiveBlocksForTesting());
    FREE(a);
    FREE(b);
    // Freeing null is allowed and must not lower the block count, which the next check would show.
    FREE(nullptr);
    EXPECT_EQ(0, zupSAL_LiveBlocksForTesting());
    // 21 zeroed bytes, of which index 20 is the last, aligned to 64. This block is released with
    // plain free, not with FREE.
    auto* z = static_cast<uint8_t*>(zup_calloc(3, 7));
    ASSERT_NE(nullptr, z);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(z) % 64);
    EXPECT_EQ(0, z[20]);
    free(z);
}

}  // namespace
