// The HEVC body through its entry table against the platform's component stand-in, on
// libx265 clips made by ffmpeg: pictures equal ffmpeg's decode, the drain, reset before
// output, time stamps that go backwards, component errors, an engine holding every
// output buffer, oversized frames, properties and information, buffer limits, and many
// Dec/GetOutput/display cycles against the component's thread.
#include "zupCalBody_HEVC_QZE.h"
#include "zupCalBody_HEVC_queue.h"

#include <VideoDisplayer.h>
#include <hevc_component_testing.h>
#include <hevc_units.h>
#include <platform/test_support.h>
#include <zupSAL.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using testsupport::Bytes;
using testsupport::ScratchDir;

namespace {

// A frame is given again until it goes in. The component frees its input buffers on its
// own thread, at whatever pace the machine allows, so the bound is a generous time rather
// than a count of calls.
std::chrono::steady_clock::time_point GiveUpAt() { return std::chrono::steady_clock::now() + std::chrono::seconds(60); }

// A short pause before each try; false once the time is up.
bool Pause(std::chrono::steady_clock::time_point until) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    return true;
}

constexpr uint32_t kReady = ZUPCAL_DEC_READY, kConsumed = ZUPCAL_DEC_CONSUMED, kFailed = ZUPCAL_DEC_FAILED;

// An ffmpeg test clip in MP4, read as the player's demuxer hands it over, and ffmpeg's
// own decode of it as pictures of width x height.
struct Clip {
    bodyplayer::HevcStream stream;
    std::vector<Bytes> pictures;
};

Clip MakeClip(const ScratchDir& dir, int width, int height, int frames, const std::string& params) {
    Clip clip;
    const std::string mp4 = dir.Path("clip.mp4"), yuv = dir.Path("ref.yuv");
    EXPECT_EQ(testsupport::RunCommand("ffmpeg -v error -y -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
                                      std::to_string(height) + ":rate=25 -frames:v " + std::to_string(frames) +
                                      " -c:v libx265 -x265-params log-level=error:" + params + " '" + mp4 + "'"),
              0);
    EXPECT_EQ(testsupport::RunCommand("ffmpeg -v error -y -i '" + mp4 + "' -f rawvideo -pix_fmt yuv420p '" + yuv + "'"),
              0);
    EXPECT_TRUE(bodyplayer::ReadHevcStream(mp4, &clip.stream));
    const Bytes all = testsupport::ReadFile(yuv);
    const size_t size = size_t(width) * height * 3 / 2;
    for (size_t at = 0; at + size <= all.size(); at += size) clip.pictures.emplace_back(all.begin() + long(at), all.begin() + long(at + size));
    return clip;
}

struct Body {
    zupCALBodyTable* table = GetHandle();
    uint32_t instance = 0;
    int32_t width = 0, height = 0, pitch = 0;

    explicit Body(const Clip* clip = nullptr, uint32_t displayer = 0, uint32_t* status = nullptr) {
        uint8_t* config = nullptr;
        int32_t length = 0;
        if (clip != nullptr) {
            config = const_cast<uint8_t*>(clip->stream.config.data());
            length = int32_t(clip->stream.config.size());
            width = clip->stream.width;
            height = clip->stream.height;
        }
        instance = displayer;
        const uint32_t rc = table->Init(5, config, length, config, length, 0, &width, &height, &pitch, nullptr, &instance);
        if (status != nullptr) *status = rc;
        if (rc != 0) instance = 0;
    }
    ~Body() {
        if (instance != 0) table->Close(instance);
        CloseHandle(table);
    }
    uint32_t Dec(const bodyplayer::HevcUnit& unit, uint32_t flags = 0, uint32_t pts_override = ~0u) {
        uint32_t result = 0;
        const uint32_t pts = pts_override != ~0u ? pts_override : unit.pts;
        const uint32_t dts = pts_override != ~0u ? pts_override + 1 : unit.dts;
        table->Dec(const_cast<uint8_t*>(unit.data.data()), int32_t(unit.data.size()), dts, pts, flags, &result,
                   instance);
        return result;
    }
    uint32_t EndOfStream(uint32_t pts) {
        uint32_t result = 0;
        table->Dec(nullptr, 0, pts, pts, kHevcDecFlagEndOfStream, &result, instance);
        return result;
    }
    // The next picture packed as width x height 4:2:0, with its time; empty when none.
    Bytes Fetch(uint32_t* ts = nullptr, bool display = true) {
        uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
        uint32_t t = 0;
        table->GetOutput(&y, &u, &v, &t, instance);
        if (y == nullptr) return {};
        if (ts != nullptr) *ts = t;
        Bytes out;
        for (int r = 0; r < height; ++r) out.insert(out.end(), y + size_t(r) * pitch, y + size_t(r) * pitch + width);
        for (uint8_t* plane : {u, v})
            for (int r = 0; r < (height + 1) / 2; ++r)
                out.insert(out.end(), plane + size_t(r) * (pitch / 2), plane + size_t(r) * (pitch / 2) + (width + 1) / 2);
        if (display) zupCALBody_Video_HEVC_QZE_DisplayCallback(instance);
        return out;
    }
    // Feeds every unit (fetching what comes out), then drains; the pictures in order.
    std::vector<Bytes> Play(const std::vector<bodyplayer::HevcUnit>& units, std::vector<uint32_t>* times = nullptr) {
        std::vector<Bytes> got;
        auto take = [&](uint32_t result) {
            if (result & ZUPCAL_VDEC_RET_SETTINGS_CHANGED) {
                uint32_t w = 0, h = 0, p = 0;
                table->GetInfo(1, &w, instance);
                table->GetInfo(2, &h, instance);
                table->GetInfo(3, &p, instance);
                width = int32_t(w);
                height = int32_t(h);
                pitch = int32_t(p);
            }
            if (!(result & kReady)) return;
            uint32_t ts = 0;
            Bytes p = Fetch(&ts);
            if (p.empty()) return;
            got.push_back(p);
            if (times != nullptr) times->push_back(ts);
        };
        for (const auto& unit : units) {
            uint32_t r = 0;
            for (const auto until = GiveUpAt(); !(r & (kConsumed | kFailed)) && Pause(until);) {
                r = Dec(unit);
                EXPECT_EQ(r & kFailed, 0u);
                take(r);
            }
            EXPECT_EQ(r & kConsumed, kConsumed) << "a frame never went in";
        }
        const uint32_t end = units.empty() ? 0 : units.back().pts + 40;
        // Bit 4 without bit 2: the component has not signalled the end yet; ask again.
        for (int call = 0; call < 200; ++call) {
            const uint32_t r = EndOfStream(end);
            take(r);
            if ((r & ZUPCAL_VDEC_RET_END_OF_STREAM) && (r & kConsumed)) break;
        }
        return got;
    }
};

class HevcBody : public ::testing::Test {
protected:
    void SetUp() override { hevc_component_reset_for_testing(); }
    void TearDown() override { hevc_component_reset_for_testing(); }
    ScratchDir dir;
};

TEST_F(HevcBody, PicturesEqualFfmpegsDecodeWithAndWithoutReordering) {
    for (const char* params : {"bframes=0", "bframes=4"}) {
        SCOPED_TRACE(params);
        Clip clip = MakeClip(dir, 352, 288, 12, params);
        ASSERT_EQ(clip.pictures.size(), 12u);
        Body body(&clip);
        ASSERT_NE(body.instance, 0u);
        std::vector<uint32_t> times;
        std::vector<Bytes> got = body.Play(clip.stream.units, &times);
        ASSERT_EQ(got.size(), clip.pictures.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(got[i] == clip.pictures[i]) << "picture " << i;
            EXPECT_EQ(times[i], 40 * i) << "picture " << i;
        }
    }
}

// Two clips of different sizes joined, the second's parameter sets in band as in a
// joined Annex B stream.
std::vector<bodyplayer::HevcUnit> Join(const Clip& first, const Clip& second) {
    std::vector<bodyplayer::HevcUnit> units = first.stream.units;
    for (size_t i = 0; i < second.stream.units.size(); ++i) {
        bodyplayer::HevcUnit unit = second.stream.units[i];
        if (i == 0) {
            Bytes withSets;
            const Bytes& c = second.stream.config;  // hvcC: arrays of length-prefixed sets
            size_t at = 23;
            for (int arrays = c.size() > 22 ? c[22] : 0; arrays > 0 && at + 3 <= c.size(); --arrays) {
                int count = (c[at + 1] << 8) | c[at + 2];
                at += 3;
                for (; count > 0 && at + 2 <= c.size(); --count) {
                    const size_t n = size_t(c[at] << 8 | c[at + 1]);
                    const uint8_t prefix[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
                    withSets.insert(withSets.end(), prefix, prefix + 4);
                    withSets.insert(withSets.end(), c.begin() + long(at + 2), c.begin() + long(at + 2 + n));
                    at += 2 + n;
                }
            }
            withSets.insert(withSets.end(), unit.data.begin(), unit.data.end());
            unit.data = withSets;
        }
        const uint32_t shift = first.stream.units.empty() ? 0 : first.stream.units.back().pts + 40;
        unit.dts += shift;
        unit.pts += shift;
        units.push_back(unit);
    }
    return units;
}

// The pictures of the first size that the engine has not fetched yet when the size
// changes still come out, then the new size is reported with bit 3 and the pictures of
// the second size follow. With reordering, pictures of the first size leave the decoder
// after the second size's parameter sets: they keep their own size and fit their buffers.
TEST_F(HevcBody, SizeChangeKeepsThePicturesNotYetFetched) {
    for (const char* params : {"bframes=0", "bframes=3"}) {
        SCOPED_TRACE(params);
        ScratchDir one, other;
        Clip first = MakeClip(one, 352, 288, 6, params);
        Clip second = MakeClip(other, 320, 240, 6, params);
        Body body(&first);
        std::vector<bodyplayer::HevcUnit> units = Join(first, second);
        // Feed without fetching, as long as frames go in.
        size_t i = 0;
        std::vector<Bytes> got;
        bool newSize = false;
        for (int call = 0; call < 4000 && i < units.size(); ++call) {
            const uint32_t r = body.Dec(units[i]);
            ASSERT_EQ(r & kFailed, 0u);
            if (r & ZUPCAL_VDEC_RET_SETTINGS_CHANGED) {
                uint32_t w = 0, h = 0, p = 0;
                body.table->GetInfo(1, &w, body.instance);
                body.table->GetInfo(2, &h, body.instance);
                body.table->GetInfo(3, &p, body.instance);
                newSize = w == 320;
                body.width = int32_t(w);
                body.height = int32_t(h);
                body.pitch = int32_t(p);
            }
            if (r & kConsumed) {
                ++i;
            } else if (r & kReady) {
                got.push_back(body.Fetch());
            }
        }
        EXPECT_EQ(i, units.size());
        std::vector<Bytes> rest = body.Play({});
        got.insert(got.end(), rest.begin(), rest.end());
        EXPECT_TRUE(newSize || body.width == 320);
        ASSERT_EQ(got.size(), 12u);
        for (size_t k = 0; k < 6; ++k) EXPECT_TRUE(got[k] == first.pictures[k]) << k;
        for (size_t k = 0; k < 6; ++k) EXPECT_TRUE(got[6 + k] == second.pictures[k]) << k;
    }
}

// A picture the engine fetched and has not yet displayed stays readable while the size
// change waits: the output buffers are reconfigured only once it is given back.
TEST_F(HevcBody, HeldPictureOutlivesTheSizeChange) {
    ScratchDir one, other;
    Clip first = MakeClip(one, 352, 288, 3, "bframes=0");
    Clip second = MakeClip(other, 320, 240, 3, "bframes=0");
    Body body(&first);
    std::vector<bodyplayer::HevcUnit> units = Join(first, second);
    uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
    size_t i = 0;
    std::vector<Bytes> got;
    // The first picture is kept without a display callback; the others are fetched.
    for (int call = 0; call < 4000 && i < units.size(); ++call) {
        const uint32_t r = body.Dec(units[i]);
        ASSERT_EQ(r & kFailed, 0u);
        ASSERT_EQ(r & ZUPCAL_VDEC_RET_SETTINGS_CHANGED, 0u) << "reconfigured while a picture is held";
        if (r & kConsumed) ++i;
        if (!(r & kReady)) continue;
        if (y == nullptr) {
            uint32_t ts = 0;
            body.table->GetOutput(&y, &u, &v, &ts, body.instance);
        } else {
            got.push_back(body.Fetch());
        }
    }
    const bool held = y != nullptr;
    // Let the component reach the second size's first picture, then ask for output: the
    // body must not reconfigure while the picture is held.
    const uint32_t frames = uint32_t(first.stream.units.size()) + 1;
    for (int spin = 0; spin < 200000 && hevc_component_frames_for_testing() < frames; ++spin)
        std::this_thread::yield();
    EXPECT_GE(hevc_component_frames_for_testing(), frames);
    for (int call = 0; call < 200; ++call) {
        const uint32_t r = body.Dec(units.back(), kHevcDecFlagNoDecode);
        ASSERT_EQ(r & ZUPCAL_VDEC_RET_SETTINGS_CHANGED, 0u) << "reconfigured while a picture is held";
        if (r & kReady) got.push_back(body.Fetch());
        std::this_thread::yield();
    }
    ASSERT_TRUE(held);
    // The second clip went in (or waits for output room); the held planes are intact.
    Bytes picture;
    for (int r = 0; r < 288; ++r) picture.insert(picture.end(), y + size_t(r) * body.pitch, y + size_t(r) * body.pitch + 352);
    for (uint8_t* plane : {u, v})
        for (int r = 0; r < 144; ++r)
            picture.insert(picture.end(), plane + size_t(r) * (body.pitch / 2), plane + size_t(r) * (body.pitch / 2) + 176);
    EXPECT_TRUE(picture == first.pictures.front());
    zupCALBody_Video_HEVC_QZE_DisplayCallback(body.instance);
    std::vector<Bytes> rest = body.Play({});
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(body.width, 320);
    std::vector<Bytes> want(first.pictures.begin() + 1, first.pictures.end());
    want.insert(want.end(), second.pictures.begin(), second.pictures.end());
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) EXPECT_TRUE(got[k] == want[k]) << k;
}

// After the end-of-stream flag the remaining pictures come out, then bit 4, and bit 4
// again with nothing more.
TEST_F(HevcBody, DrainGivesTheRestThenEndOfStream) {
    Clip clip = MakeClip(dir, 176, 144, 6, "bframes=0");
    Body body(&clip);
    // Nothing is fetched while feeding: the pictures wait in the body. A frame that did not
    // go in (a picture is ready and no input buffer is free yet) is given again.
    for (const auto& unit : clip.stream.units) {
        uint32_t r = 0;
        for (const auto until = GiveUpAt(); !(r & (kConsumed | kFailed)) && Pause(until);) r = body.Dec(unit);
        EXPECT_EQ(r & (kFailed | kConsumed), kConsumed);
    }
    std::vector<Bytes> got;
    uint32_t r = 0;
    for (int call = 0; call < 100 && r != (kConsumed | ZUPCAL_VDEC_RET_END_OF_STREAM); ++call) {
        r = body.EndOfStream(240);
        EXPECT_EQ(r & kFailed, 0u);
        if (r & kReady) got.push_back(body.Fetch());
    }
    EXPECT_EQ(r, kConsumed | ZUPCAL_VDEC_RET_END_OF_STREAM);
    ASSERT_EQ(got.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(got[i] == clip.pictures[i]) << i;
    EXPECT_EQ(body.EndOfStream(240), kConsumed | ZUPCAL_VDEC_RET_END_OF_STREAM);
    EXPECT_TRUE(body.Fetch().empty());
}

TEST_F(HevcBody, ResetBeforeAnyOutputDiscardsTheFedPictures) {
    Clip clip = MakeClip(dir, 176, 144, 6, "bframes=0:keyint=3");
    hevc_component_hold_output_for_testing(1);
    Body body(&clip);
    for (size_t i = 0; i < 3; ++i) body.Dec(clip.stream.units[i]);
    EXPECT_EQ(body.table->Reset(body.instance), 0u);
    hevc_component_hold_output_for_testing(0);
    std::vector<uint32_t> times;
    std::vector<Bytes> got =
        body.Play(std::vector<bodyplayer::HevcUnit>(clip.stream.units.begin() + 3, clip.stream.units.end()), &times);
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(got[i] == clip.pictures[3 + i]) << i;
        EXPECT_EQ(times[i], 40 * (3 + i)) << i;
    }
}

// With the component's own stamps (DTS != PTS) a stamp lower than the last comes out as
// the last plus 16.
TEST_F(HevcBody, TimeStampGoingBackwardsComesOutAsPreviousPlus16) {
    Clip clip = MakeClip(dir, 176, 144, 3, "bframes=0");
    Body body(&clip);
    const uint32_t stamps[] = {100, 200, 150};
    std::vector<uint32_t> times;
    for (size_t i = 0; i < 3; ++i) {
        uint32_t r = body.Dec(clip.stream.units[i], 0, stamps[i]);
        if (r & kReady) {
            uint32_t ts = 0;
            body.Fetch(&ts);
            times.push_back(ts);
        }
    }
    for (int call = 0; call < 50; ++call) {
        const uint32_t r = body.EndOfStream(300);
        if (r & kReady) {
            uint32_t ts = 0;
            body.Fetch(&ts);
            times.push_back(ts);
        }
        if ((r & ZUPCAL_VDEC_RET_END_OF_STREAM) && (r & kConsumed)) break;
    }
    EXPECT_EQ(times, (std::vector<uint32_t>{100, 200, 216}));
}

TEST_F(HevcBody, ComponentErrorFailsEveryDecUntilReset) {
    Clip clip = MakeClip(dir, 176, 144, 8, "bframes=0:keyint=4");
    hevc_component_set_error_for_testing(1, OMX_ErrorStreamCorrupt);
    Body body(&clip);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(body.Dec(clip.stream.units[i]) & kFailed, 0u);
    // The error arrives from the component's thread; from then on every Dec fails.
    bool failed = false;
    for (int call = 0; call < 400 && !failed; ++call) {
        const uint32_t r = body.Dec(clip.stream.units[2], kHevcDecFlagNoDecode);
        if (r & kReady) body.Fetch();
        failed = (body.Dec(clip.stream.units[2]) & kFailed) != 0;
        if (!failed) usleep(5000);
    }
    ASSERT_TRUE(failed);
    EXPECT_EQ(body.Dec(clip.stream.units[3]) & kFailed, kFailed);
    EXPECT_EQ(body.Dec(clip.stream.units[4]) & kFailed, kFailed);
    body.table->Reset(body.instance);
    std::vector<Bytes> got =
        body.Play(std::vector<bodyplayer::HevcUnit>(clip.stream.units.begin() + 4, clip.stream.units.end()));
    ASSERT_EQ(got.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(got[i] == clip.pictures[4 + i]) << i;
}

TEST_F(HevcBody, FormatNotDetectedResetsAndDecodingGoesOn) {
    Clip clip = MakeClip(dir, 176, 144, 12, "bframes=0:keyint=4");
    hevc_component_set_error_for_testing(3, OMX_ErrorFormatNotDetected);
    Body body(&clip);
    std::vector<Bytes> got = body.Play(clip.stream.units);
    // The refused frame is lost and the reset drops what was in flight; decoding goes on,
    // and from the intra picture after the reset every picture comes out.
    ASSERT_GE(got.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(got[got.size() - 4 + i] == clip.pictures[8 + i]) << i;
}

// An engine that fetches nothing: once every output buffer is with the body, Dec
// reports a picture without consuming the frame.
TEST_F(HevcBody, EveryOutputBufferWithTheBodyGivesReadyWithoutConsumed) {
    hevc_component_set_buffers_for_testing(4, 4, 1 << 20);
    Clip clip = MakeClip(dir, 176, 144, 8, "bframes=0");
    Body body(&clip);
    uint32_t r = 0;
    size_t i = 0;
    // A slow component thread can also leave a call waiting for a free input buffer with
    // a picture ready; only the held outputs keep refusing the frame for a whole second.
    using Clock = std::chrono::steady_clock;
    Clock::time_point refusedSince{};
    for (const auto until = GiveUpAt(); Pause(until);) {
        r = body.Dec(clip.stream.units[i]);
        const bool refused = (r & kReady) && !(r & kConsumed);
        if (!refused) refusedSince = Clock::time_point{};
        else if (refusedSince == Clock::time_point{}) refusedSince = Clock::now();
        else if (Clock::now() - refusedSince >= std::chrono::seconds(1)) break;
        if (r & kConsumed) i = (i + 1) % clip.stream.units.size();
    }
    EXPECT_EQ(r & (kReady | kConsumed | kFailed), kReady);
    EXPECT_EQ(body.Dec(clip.stream.units[i]) & (kReady | kConsumed), kReady);
    EXPECT_FALSE(body.Fetch().empty());
    // One picture given back: the frame goes in.
    for (int call = 0; call < 200 && !(r & kConsumed); ++call) {
        r = body.Dec(clip.stream.units[i]);
        if ((r & kReady) && !(r & kConsumed)) body.Fetch();
    }
    EXPECT_EQ(r & kConsumed, kConsumed);
}

// A frame longer than the component's input buffer is never copied: failure and
// consumed, and the next frame still decodes.
TEST_F(HevcBody, FrameLongerThanAnInputBufferFailsAndIsNotCopied) {
    Clip clip = MakeClip(dir, 176, 144, 2, "bframes=0");
    hevc_component_set_buffers_for_testing(4, 8, 8192);
    Body body(&clip);
    ASSERT_NE(body.instance, 0u);
    bodyplayer::HevcUnit big{Bytes(9000, 0x55), 0, 0};
    EXPECT_EQ(body.Dec(big) & (kFailed | kConsumed), kFailed | kConsumed);
    std::vector<Bytes> got = body.Play(clip.stream.units);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0] == clip.pictures[0]);

    // A configuration that cannot go in whole fails Init.
    Clip large = clip;
    large.stream.config.resize(9000, 0);
    uint32_t status = 0;
    Body refused(&large, 0, &status);
    EXPECT_EQ(status, uint32_t(-1));
}

// A FillBufferDone for a header the body never gave the component is not stored: the
// engine gets only the real pictures.
TEST_F(HevcBody, ForeignFilledHeaderIsRefused) {
    Clip clip = MakeClip(dir, 176, 144, 4, "bframes=0");
    Body body(&clip);
    hevc_component_fill_foreign_for_testing();
    std::vector<Bytes> got = body.Play(clip.stream.units);
    ASSERT_EQ(got.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(got[i] == clip.pictures[i]) << i;
}

TEST_F(HevcBody, PropertiesAndInformation) {
    Clip clip = MakeClip(dir, 352, 288, 1, "bframes=0");
    struct Case {
        uint32_t outputs, want120;
    } cases[] = {{10, 4}, {4, 3}};
    for (const Case& c : cases) {
        hevc_component_set_buffers_for_testing(3, c.outputs, 1 << 20);
        Body body(&clip);
        ASSERT_NE(body.instance, 0u);
        uint32_t value = 0;
        const uint32_t answers[][2] = {{1, 3}, {48, 2}, {49, 2}, {97, 1}, {194, 1}, {204, 1}, {120, c.want120}};
        for (const auto& a : answers) {
            EXPECT_EQ(body.table->GetProperty(a[0], &value, body.instance), 0u);
            EXPECT_EQ(value, a[1]) << "property " << a[0];
        }
        EXPECT_EQ(body.table->GetProperty(120, &value, 0), 0u);
        EXPECT_EQ(value, 0u);
        const uint32_t info[][2] = {{1, 352}, {2, 288}, {3, 352}, {4, 288}, {5, 3}, {6, 1 << 20}, {7, c.outputs}};
        for (const auto& a : info) {
            EXPECT_EQ(body.table->GetInfo(a[0], &value, body.instance), 0u);
            EXPECT_EQ(value, a[1]) << "info " << a[0];
        }
        EXPECT_EQ(body.table->GetInfo(8, &value, body.instance), 0u);
        EXPECT_GE(value, 352u * 288 * 3 / 2);
        EXPECT_EQ(body.table->GetInfo(9, &value, body.instance), 1u);
        EXPECT_EQ(body.width, 352);
        EXPECT_EQ(body.pitch, 352);
    }
}

TEST_F(HevcBody, InitRefusals) {
    Clip clip = MakeClip(dir, 176, 144, 1, "bframes=0");
    for (auto counts : {std::pair<uint32_t, uint32_t>{65, 8}, {4, 65}}) {
        hevc_component_set_buffers_for_testing(counts.first, counts.second, 1 << 16);
        uint32_t status = 0;
        Body body(&clip, 0, &status);
        EXPECT_EQ(status, uint32_t(-1)) << counts.first << " " << counts.second;
    }
    hevc_component_reset_for_testing();
    zupCALBodyTable* table = GetHandle();
    int32_t w = 176, h = 144, p = 0;
    uint32_t instance = 5;
    int userData = 0;
    EXPECT_EQ(table->Init(5, nullptr, 0, nullptr, 0, 0, &w, &h, &p, &userData, &instance), 1u);
    EXPECT_EQ(instance, 5u);
    zupSAL_FailAllocationsAfterForTesting(0);
    EXPECT_EQ(table->Init(5, nullptr, 0, nullptr, 0, 0, &w, &h, &p, nullptr, &instance), 21u);
    zupSAL_FailAllocationsAfterForTesting(-1);
    EXPECT_EQ(instance, 5u);
    EXPECT_EQ(zupSAL_LiveBlocksForTesting(), 0);
    CloseHandle(table);
}

// The engine's displayer gets the visible size of a cropped stream; an identifier that
// names no displayer still decodes.
TEST_F(HevcBody, DisplayerGetsTheCropAndAnUnknownOneStillDecodes) {
    Clip clip = MakeClip(dir, 350, 198, 3, "bframes=0");
    android::VideoDisplayer displayer(9);
    {
        std::lock_guard<std::mutex> l(android::VideoDisplayer::m_mutexForVideoRendererVector);
        android::VideoDisplayer::m_vectorDisplayer.push_back(&displayer);
    }
    for (uint32_t id : {9u, 77u}) {
        Body body(&clip, id);
        ASSERT_NE(body.instance, 0u);
        std::vector<Bytes> got = body.Play(clip.stream.units);
        ASSERT_EQ(got.size(), 3u) << id;
        EXPECT_EQ(body.width, 350);
        uint32_t w = 0;
        body.table->GetInfo(1, &w, body.instance);
        EXPECT_EQ(w, 350u);
    }
    ASSERT_EQ(displayer.visibleSizes().size(), 1u);
    EXPECT_EQ(displayer.visibleSizes()[0].width, 350);
    EXPECT_EQ(displayer.visibleSizes()[0].height, 198);
    std::lock_guard<std::mutex> l(android::VideoDisplayer::m_mutexForVideoRendererVector);
    android::VideoDisplayer::m_vectorDisplayer.clear();
}

// 2,000 Dec, GetOutput and display cycles over an all-intra clip fed round and round.
TEST_F(HevcBody, TwoThousandCyclesAgainstTheComponentThread) {
    Clip clip = MakeClip(dir, 64, 64, 20, "bframes=0:keyint=1:open-gop=0");
    ASSERT_EQ(clip.pictures.size(), 20u);
    Body body(&clip);
    size_t fed = 0, shown = 0, mismatched = 0;
    for (int call = 0; call < 4000 && fed < 2000; ++call) {
        bodyplayer::HevcUnit unit = clip.stream.units[fed % 20];
        unit.dts = unit.pts = uint32_t(fed * 40);
        const uint32_t r = body.Dec(unit);
        ASSERT_EQ(r & kFailed, 0u) << fed;
        if (r & kReady) {
            Bytes p = body.Fetch();
            if (!p.empty()) mismatched += p != clip.pictures[shown++ % 20];
        }
        if (r & kConsumed) ++fed;
    }
    EXPECT_EQ(fed, 2000u);
    EXPECT_GE(shown, 1990u);
    EXPECT_EQ(mismatched, 0u);
}

// The queue: a push to a full queue is refused, a pop of an empty one gives the empty
// value, and order is kept across wrap-around of the slots.
TEST(HevcQueue, FullAndEmptyAndOrder) {
    zupcalbody::Queue<uint32_t> q;
    q.init("DTSQ", 0xFFFFFFFF);
    EXPECT_EQ(q.pop(), 0xFFFFFFFFu);
    for (uint32_t i = 0; i < 64; ++i) EXPECT_TRUE(q.push(i));
    EXPECT_FALSE(q.push(64));
    EXPECT_EQ(q.count(), 64u);
    for (uint32_t round = 0; round < 100; ++round) {
        EXPECT_EQ(q.pop(), round);
        EXPECT_TRUE(q.push(64 + round));
    }
    EXPECT_TRUE(q.search(100));
    EXPECT_FALSE(q.search(5));
    q.setCapacity(2);
    q.clear();
    EXPECT_TRUE(q.push(1));
    EXPECT_TRUE(q.push(2));
    EXPECT_FALSE(q.push(3));
    EXPECT_FALSE(q.setCapacity(65));
    q.destroy();
}

}  // namespace
