// DMBBitstreamObject through the exported library: discovery, playback with its time base,
// waiting for IDR pictures, size limits, seeking, damaged input and descriptor sources.
#include <dmb/DMBBitstreamObject.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "fixtures.h"

namespace {

using android::DMBBitstreamObject;
using dmbfix::Bytes;
using fixtures::TempFile;

struct Frame {
    Bytes data;
    uint32_t time;
};

// Opens the requested channels and pulls every video access unit to the end.
std::vector<Frame> Play(DMBBitstreamObject& o, bool audio) {
    o.openDMBStreamDemux(4);  // -1 when the test opened it already
    if (audio) {
        EXPECT_EQ(o.openDMBStreamDemux(5), 0);
    }
    std::vector<Frame> frames;
    std::vector<uint8_t> buf(DMBBitstreamObject::kVideoFrameLimit);
    int r = 0;
    do {
        r = o.readTSPacket(7);
        uint32_t size = 0, time = 0;
        while (o.getNextFrame(4, buf.data(), &size, &time, false) == 0)
            frames.push_back({Bytes(buf.begin(), buf.begin() + std::min<uint32_t>(size, buf.size())), time});
    } while (r != 1);
    return frames;
}

// Every NAL unit of the plan in order, with the index of its frame.
std::vector<std::pair<Bytes, size_t>> Units(const dmbfix::RecordingPlan& plan) {
    std::vector<std::pair<Bytes, size_t>> units;
    for (size_t k = 0; k < plan.video.size(); ++k)
        for (const Bytes& nal : plan.video[k].nals) units.push_back({nal, k});
    return units;
}

std::unique_ptr<DMBBitstreamObject> Open(const TempFile& f) {
    auto o = std::make_unique<DMBBitstreamObject>();
    EXPECT_TRUE(o->init(f.path(), false));
    return o;
}

TEST(Discovery, FindsBothStreamsAndTheAudioConfiguration) {
    const dmbfix::RecordingPlan plan = fixtures::Plan(10);
    TempFile f(dmbfix::MakeRecording(plan));
    auto o = Open(f);
    EXPECT_EQ(o->getDecoderSpecInfo(), 0);
    EXPECT_EQ(o->isDMBFile(), 0);
    EXPECT_EQ(o->getNumStream(), 2);
    EXPECT_EQ(o->getAudioSampleRate(), 48000);
    EXPECT_EQ(o->getAudioNumOfChannel(), 2);
    ASSERT_EQ(o->getDecoderConfigHeaderLen(5), plan.audioConfig.size());
    EXPECT_EQ(Bytes(o->getDecoderConfigHeader(5), o->getDecoderConfigHeader(5) + 4), plan.audioConfig);
    EXPECT_EQ(o->getDecoderConfigHeader(4), nullptr);
    EXPECT_EQ(o->getDecoderConfigHeaderLen(4), 0u);
    EXPECT_EQ(o->getBitrate(4), plan.videoBitrate);
    EXPECT_EQ(o->getBitrate(5), plan.audioBitrate);
    EXPECT_EQ(o->getBitrate(6), 0u);
    EXPECT_EQ(o->getVideoWidth(), 320);
    EXPECT_EQ(o->getVideoHeight(), 240);
}

TEST(Discovery, RecordingsWithoutAUsableAudioStream) {
    struct Case {
        const char* what;
        int result;
        int streams;
        int rate;
    } cases[] = {
        {"no audio", 2, 1, 0},
        {"musicam", 2, 1, 0},
        {"audio PMT entry without SL descriptor first", 2, 1, 0},
        {"AAC LC configuration", 0, 2, 0},
        {"PAT CRC broken", 2, 0, 0},
    };
    for (const Case& c : cases) {
        dmbfix::RecordingPlan plan = fixtures::Plan(5);
        const std::string what = c.what;
        if (what == "no audio") plan.withAudio = false;
        if (what == "musicam") plan.audioObjectType = 0x6B;
        if (what == "audio PMT entry without SL descriptor first") plan.audioEsInfoPrefix = {0x0A, 0x04, 'k', 'o', 'r', 0};
        if (what == "AAC LC configuration") plan.audioConfig = {0x11, 0x90};
        Bytes ts = dmbfix::MakeRecording(plan);
        if (what == "PAT CRC broken") {
            for (size_t off = 0; off < ts.size(); off += 188)
                if (ts[off + 1] == 0x40 && ts[off + 2] == 0x00) ts[off + 10] ^= 0x01;
        }
        TempFile f(ts);
        auto o = Open(f);
        EXPECT_EQ(o->getDecoderSpecInfo(), c.result) << c.what;
        EXPECT_EQ(o->getNumStream(), c.streams) << c.what;
        EXPECT_EQ(o->getAudioSampleRate(), c.rate) << c.what;
        if (c.streams >= 1) {
            EXPECT_EQ(o->openDMBStreamDemux(4), 0) << c.what;
        }
    }
}

TEST(Playback, VideoStartsAtTheIdrWithTimeZeroAndStepsByFrame) {
    dmbfix::RecordingPlan plan = fixtures::Plan(12);
    TempFile f(dmbfix::MakeRecording(plan));
    auto o = Open(f);
    ASSERT_EQ(o->getDecoderSpecInfo(), 0);
    const std::vector<Frame> frames = Play(*o, false);
    // SPS and PPS in front of the IDR go out with its time; the last unit, which no later
    // PES completes, goes out at the end of the recording.
    const auto units = Units(plan);
    ASSERT_EQ(frames.size(), units.size());
    ASSERT_EQ(frames.size(), 14u);
    for (size_t k = 0; k < frames.size(); ++k) {
        EXPECT_EQ(frames[k].time, 40 * units[k].second) << k;
        EXPECT_EQ(frames[k].data, units[k].first) << k;
    }
}

TEST(Playback, WithAudioOpenTheClockStartsAtTheFirstAudioDelivery) {
    dmbfix::RecordingPlan plan = fixtures::Plan(12);
    // Audio from 200 ms on: video before it is queued with time 0.
    plan.audio.erase(plan.audio.begin(), plan.audio.begin() + 10);  // 10 x 21.33 ms
    TempFile f(dmbfix::MakeRecording(plan));
    auto o = Open(f);
    ASSERT_EQ(o->getDecoderSpecInfo(), 0);
    const std::vector<Frame> frames = Play(*o, true);
    const auto units = Units(plan);
    ASSERT_EQ(frames.size(), units.size());
    const uint32_t firstAudio = static_cast<uint32_t>(plan.audio[0].pts / 90);
    int zeros = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        const uint32_t ms = static_cast<uint32_t>(plan.video[units[k].second].pts / 90);
        if (frames[k].time == 0 && ms < firstAudio + 60) {
            ++zeros;
            continue;
        }
        EXPECT_EQ(frames[k].time, ms - firstAudio) << k;
    }
    EXPECT_GE(zeros, 5);
}

TEST(Playback, AudioJumpOf1000MsRebasesAndOf999DoesNot) {
    for (int jump : {999, 1000}) {
        dmbfix::RecordingPlan plan = fixtures::Plan(20);
        // From 400 ms on, both streams move so that consecutive audio deliveries lie jump ms
        // apart, as at a splice.
        const int64_t splice = 126000 + 36000;
        size_t j = 0;
        while (plan.audio[j].pts < splice) ++j;
        const int64_t previousMs = plan.audio[j - 1].pts / 90;
        const int64_t shift = (previousMs + jump) * 90 - plan.audio[j].pts;
        for (auto& u : plan.video)
            if (u.pts >= splice) u.pts += shift;
        for (auto& a : plan.audio)
            if (a.pts >= splice) a.pts += shift;
        TempFile f(dmbfix::MakeRecording(plan));
        auto o = Open(f);
        ASSERT_EQ(o->getDecoderSpecInfo(), 0);
        const std::vector<Frame> frames = Play(*o, true);
        ASSERT_EQ(frames.size(), 22u);  // SPS, PPS and 20 frames
        const uint32_t linear =
            static_cast<uint32_t>(plan.video[19].pts / 90 - plan.audio[0].pts / 90);
        if (jump == 999) {
            EXPECT_EQ(frames.back().time, linear);
        } else {
            EXPECT_LT(frames.back().time, linear - 900);  // the jump is taken out of the clock
        }
    }
}

TEST(Playback, OversizeUnitIsConsumedWithItsSizeAndTimeZero) {
    dmbfix::RecordingPlan plan = fixtures::Plan(4);
    plan.video[1].nals.back().resize(60000, 0x33);
    TempFile f(dmbfix::MakeRecording(plan));
    auto o = Open(f);
    ASSERT_EQ(o->getDecoderSpecInfo(), 0);
    ASSERT_EQ(o->openDMBStreamDemux(4), 0);
    while (o->readTSPacket(16) != 1) {
    }
    std::vector<uint8_t> buf(DMBBitstreamObject::kVideoFrameLimit, 0xAB);
    uint32_t size = 0, time = 0;
    for (int unit = 0; unit < 3; ++unit)  // SPS, PPS, frame 0
        ASSERT_EQ(o->getNextFrame(4, buf.data(), &size, &time, false), 0);
    std::fill(buf.begin(), buf.end(), 0xAB);
    ASSERT_EQ(o->getNextFrame(4, buf.data(), &size, &time, false), 0);
    EXPECT_EQ(size, 60000u);
    EXPECT_EQ(time, 0u);
    EXPECT_EQ(buf[10], 0xAB);
    ASSERT_EQ(o->getNextFrame(4, buf.data(), &size, &time, false), 0);
    EXPECT_EQ(time, 80u);
    ASSERT_EQ(o->getNextFrame(4, buf.data(), &size, &time, false), 0);
    EXPECT_EQ(time, 120u);
    EXPECT_EQ(o->getNextFrame(4, buf.data(), &size, &time, false), 3);
    EXPECT_EQ(o->getNextFrame(6, buf.data(), &size, &time, false), 3);
}

TEST(Playback, ContinuityBreakInVideoWaitsForTheNextIdr) {
    dmbfix::RecordingPlan plan = fixtures::Plan(24, 10);
    Bytes ts = dmbfix::MakeRecording(plan);
    // Drop the second packet of frame 2's PES.
    int starts = 0;
    for (size_t off = 0; off < ts.size(); off += 188) {
        const bool video = ((ts[off + 1] & 0x1F) << 8 | ts[off + 2]) == dmbfix::kVideoPid;
        if (video && (ts[off + 1] & 0x40) && ++starts == 5) {  // SPS, PPS, frames 0, 1, 2
            ts.erase(ts.begin() + off + 188, ts.begin() + off + 376);
            break;
        }
    }
    TempFile f(ts);
    for (bool reported : {true, false}) {
        auto o = Open(f);
        ASSERT_EQ(o->getDecoderSpecInfo(), 0);
        ASSERT_EQ(o->openDMBStreamDemux(4), 0);
        if (!reported) {
            EXPECT_EQ(o->disableDMBStreamError(4, 4), 0);
        }
        std::vector<uint32_t> times;
        for (const Frame& fr : Play(*o, false)) times.push_back(fr.time);
        std::vector<uint32_t> want = {0, 0, 0, 40};  // SPS, PPS, frames 0 and 1
        if (reported) {
            // Frames 2 to 9 are lost (the broken one, then those before the next IDR), and
            // the clock is re-based at frame 3, the first delivery after the break, so the
            // gap does not show.
            for (uint32_t t = 320; t <= 840; t += 40) want.push_back(t);
        } else {
            // Unreported, the break costs the broken frame only, and the clock runs on.
            for (uint32_t t = 120; t <= 920; t += 40) want.push_back(t);
        }
        EXPECT_EQ(times, want) << reported;
    }
}

TEST(Reader, SyncLossEmptyFileAndTheSizeLimit) {
    fixtures::LogCapture log;
    Bytes ts = dmbfix::MakeRecording(fixtures::Plan(3));
    ts[0] = 0x00;
    TempFile bad(ts);
    auto o = Open(bad);
    EXPECT_EQ(o->readTSPacket(1), 2);
    EXPECT_TRUE(log.saw("DMBBitstreamObject::refill- sync drop"));
    EXPECT_EQ(o->readTSPacket(1), 0);  // the next packet is read as usual

    TempFile empty(Bytes{});
    auto e = Open(empty);
    EXPECT_EQ(e->readTSPacket(1), 1);
    EXPECT_TRUE(log.saw("end of file"));

    Bytes nulls;
    for (int i = 0; i < 5000000 / 188 + 1; ++i) {
        Bytes p(188, 0xFF);
        p[0] = 0x47;
        p[1] = 0x1F;
        p[3] = 0x10;
        nulls.insert(nulls.end(), p.begin(), p.end());
    }
    TempFile big(nulls);
    DMBBitstreamObject limited;
    ASSERT_TRUE(limited.init(big.path(), true));
    EXPECT_EQ(limited.getSizeStream(), 2000000u);
    int packets = 0;
    while (limited.readTSPacket(1) == 0) ++packets;
    EXPECT_EQ(packets, 10639);
    EXPECT_FALSE(DMBBitstreamObject().init("/nonexistent/rec.ts", false));
}

Bytes NullPackets(int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        Bytes p(188, 0xFF);
        p[0] = 0x47;
        p[1] = 0x1F;
        p[3] = 0x10;
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Each call that skips bytes returns 2 and logs once; the next goes on from the regained
// packet, and every byte counts as read, so that the end comes where the file ends.
TEST(Reader, RegainsSyncAtASyncByteWithAPartnerOrInTheLastPacket) {
    Bytes stray(200, 0x00);
    stray[10] = 0x47;  // no sync byte a packet later: not a packet start
    const Bytes two = NullPackets(2);
    stray.insert(stray.end(), two.begin(), two.end());
    Bytes shortLast = NullPackets(3);
    shortLast.erase(shortLast.end() - 88, shortLast.end());
    struct Case {
        const char* what;
        Bytes data;
        std::vector<int> results;
    } cases[] = {
        {"packets only", two, {0, 0, 1}},
        {"junk only", Bytes(500, 0x00), {2, 1}},
        {"junk with a stray sync byte, then packets", stray, {2, 0, 0, 1}},
        {"junk, then only the last packet", dmbfix::WithJunk(NullPackets(1), 0, 100), {2, 0, 1}},
        {"junk between packets and a short last packet", dmbfix::WithJunk(shortLast, 188, 7, 0x11),
         {0, 2, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        fixtures::LogCapture log;
        TempFile f(c.data);
        auto o = Open(f);
        std::vector<int> results;
        for (int r = 0; r != 1 && results.size() < 10;) results.push_back(r = o->readTSPacket(1));
        EXPECT_EQ(results, c.results) << c.what;
        EXPECT_EQ(log.count("sync drop"), std::count(c.results.begin(), c.results.end(), 2)) << c.what;
        EXPECT_TRUE(log.saw("IByteRead = (" + std::to_string(c.data.size()) + ")")) << c.what;
    }
}

TEST(Reader, DescriptorSourceStartsAtItsOffsetAndEndsAtTheFileEnd) {
    const dmbfix::RecordingPlan plan = fixtures::Plan(6);
    Bytes ts = dmbfix::MakeRecording(plan);
    Bytes file(1000, 0x47);  // junk before the recording
    file.insert(file.end(), ts.begin(), ts.end());
    TempFile f(file);
    int fd = open(f.path(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        DMBBitstreamObject o;
        // A length past the end of the file, as a caller that does not know it passes.
        ASSERT_TRUE(o.init(fd, 1000, int64_t(1) << 40, false));
        ASSERT_EQ(o.getDecoderSpecInfo(), 0);
        EXPECT_EQ(Play(o, false).size(), 8u);  // SPS, PPS and 6 frames
    }
    EXPECT_EQ(fcntl(fd, F_GETFD), 0);  // the caller still owns the descriptor
    close(fd);
}

TEST(Seeking, DurationPositionAndPlaybackFromTheNextIdr) {
    dmbfix::RecordingPlan plan = fixtures::Plan(50, 10);
    plan.odBitrate = 0;
    plan.videoBitrate = 272000;
    plan.audioBitrate = 128000;
    Bytes ts = dmbfix::MakeRecording(plan);
    ts.resize(1000000, 0xFF);  // filler after the recording, cut off as a sync loss
    TempFile f(ts);
    int fd = open(f.path(), O_RDONLY);
    ASSERT_GE(fd, 0);
    DMBBitstreamObject o;
    ASSERT_TRUE(o.init(fd, 0, 1000000, false));
    ASSERT_EQ(o.getDecoderSpecInfo(), 0);
    EXPECT_EQ(o.getDuration(), 18000);  // 20 s x 900

    uint32_t pos = 0;
    EXPECT_EQ(o.adjustBaseTime(18000, &pos), 1);
    EXPECT_EQ(pos, 1000000u);

    // Play the first frames, then seek to 600 ms.
    ASSERT_EQ(o.openDMBStreamDemux(4), 0);
    std::vector<uint8_t> buf(DMBBitstreamObject::kVideoFrameLimit);
    uint32_t size = 0, time = 0;
    for (int i = 0; i < 20; ++i) o.readTSPacket(1);
    ASSERT_EQ(o.getNextFrame(4, buf.data(), &size, &time, false), 0);
    EXPECT_EQ(time, 0u);
    ASSERT_EQ(o.adjustBaseTime(600, &pos), 0);
    EXPECT_EQ(pos, 33333u - 33333u % 188);  // 1,000,000 x 600 / 18,000, whole packets
    EXPECT_EQ(o.resetDMBFile(static_cast<int>(pos)), static_cast<int>(pos));
    EXPECT_EQ(o.getFrameDataSize(4), 0);
    bool got = false;
    while (!got && o.readTSPacket(1) != 1)
        got = o.getNextFrame(4, buf.data(), &size, &time, false) == 0;
    // Playback resumes at an IDR picture, on a clock that continues from the seek time.
    ASSERT_TRUE(got);
    EXPECT_EQ(buf[0] & 0x1F, 5);
    EXPECT_GE(time, 600u);
    EXPECT_LT(time, 1000u);
    EXPECT_EQ(o.resetDMBFile(5000000), 1000000);
    EXPECT_EQ(o.readTSPacket(1), 1);
    EXPECT_EQ(o.flushBuffer(), -2);
    EXPECT_EQ(o.openDMBStreamDemux(6), -1);
    EXPECT_EQ(o.closeDMBStreamDemux(5), -1);
    EXPECT_EQ(o.enableDMBStreamError(6, 63), -1);
    EXPECT_EQ(o.disableDMBStreamError(4, 63), 0);
    close(fd);
}

TEST(Queues, AFullVideoQueueDropsTheNewestAndFlushEmptiesIt) {
    TempFile f(dmbfix::MakeRecording(fixtures::Plan(140)));
    auto o = Open(f);
    o->getDecoderSpecInfo();
    ASSERT_EQ(o->openDMBStreamDemux(4), 0);
    while (o->readTSPacket(50) != 1) {
    }
    EXPECT_EQ(o->getFrameDataSize(4), 126);
    EXPECT_EQ(o->getFrameDataSize(5), 0);
    std::vector<uint8_t> buf(DMBBitstreamObject::kVideoFrameLimit);
    uint32_t size = 0, time = 0;
    ASSERT_EQ(o->getNextFrame(4, buf.data(), &size, &time, false), 0);
    EXPECT_EQ(time, 0u);
    EXPECT_EQ(o->flushBuffer(), -2);  // the audio queue's answer
    EXPECT_EQ(o->getFrameDataSize(4), 0);
}

}  // namespace
