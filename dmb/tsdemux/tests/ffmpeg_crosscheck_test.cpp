// The demultiplexer against FFmpeg's mpegts demuxer, which reads the IOD, the object
// descriptors and the SL headers too: H.264 made by ffmpeg (libx264, QCIF, 2 s) is wrapped
// into a T-DMB recording by the fixture writer; the access units, their times and their
// bytes must equal what ffprobe and `ffmpeg -c:v copy -f h264` take out of the same file.
#include <dmb/DMBBitstreamObject.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <platform/test_support.h>

#include "fixtures.h"

namespace {

using android::DMBBitstreamObject;
using dmbfix::Bytes;

std::string Shell(const std::string& command) { return testsupport::CommandOutput(command); }

using testsupport::ReadFile;

struct Probed {
    int64_t pts;  // carried over from the unit's first packet when ffprobe shows N/A
    size_t size;
};

std::vector<Probed> ProbeVideo(const std::string& ts) {
    std::vector<Probed> packets;
    const std::string out = Shell("ffprobe -v quiet -select_streams v -show_entries packet=pts,size "
                                "-of compact=p=0 " + ts);
    int64_t last = -1;
    size_t pos = 0;
    while ((pos = out.find("pts=", pos)) != std::string::npos) {
        const size_t bar = out.find("|size=", pos);
        const std::string pts = out.substr(pos + 4, bar - pos - 4);
        if (pts != "N/A") last = std::stoll(pts);
        packets.push_back({last, std::stoul(out.substr(bar + 6))});
        pos = bar;
    }
    return packets;
}

class FfmpegCrossCheck : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* peer : {"ffmpeg", "ffprobe"})
            ASSERT_TRUE(testsupport::ProgramInstalled(peer)) << peer << ": run scripts/setup";
        tag_ = std::to_string(getpid());
        h264_ = "clip." + tag_ + ".h264";
        Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=qcif:rate=25 -t 2 -c:v libx264 "
            "-bf 0 -g 25 -pix_fmt yuv420p -f h264 " + h264_);
        nals_ = dmbfix::SplitAnnexB(ReadFile(h264_));
        ASSERT_GT(nals_.size(), 50u);
    }
    void TearDown() override {
        for (const std::string& f : files_) std::remove(f.c_str());
        std::remove(h264_.c_str());
    }

    dmbfix::RecordingPlan Plan(uint8_t audioObjectType) {
        dmbfix::RecordingPlan plan;
        plan.mediaSl = dmbfix::DefaultMediaSl();
        plan.audioObjectType = audioObjectType;
        int64_t pts = 126000;
        for (const auto& unit : dmbfix::GroupAccessUnits(nals_)) {
            plan.video.push_back({pts, unit});
            pts += 3600;
        }
        for (int64_t t = 126000 + 9000; t < pts; t += 1920) plan.audio.push_back({t, Bytes(80, 0x5A)});
        return plan;
    }

    std::string Write(const dmbfix::RecordingPlan& plan, const char* name) {
        const std::string path = std::string(name) + "." + tag_ + ".ts";
        const Bytes ts = dmbfix::MakeRecording(plan);
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(ts.data(), 1, ts.size(), f);
        std::fclose(f);
        files_.push_back(path);
        return path;
    }

    Bytes FfmpegH264(const std::string& ts) {
        const std::string out = ts + ".h264";
        files_.push_back(out);
        Shell("ffmpeg -v quiet -y -i " + ts + " -map 0:v -c:v copy -copyinkf -f h264 " + out);
        return ReadFile(out);
    }

    struct Found {
        int discovery, streams, rate, channels;
        uint32_t videoBitrate, audioBitrate;
    };

    // Every video access unit of the recording, each with a start code in front.
    static std::vector<std::pair<Bytes, uint32_t>> Pull(const std::string& ts, bool audio,
                                                        Found* found) {
        DMBBitstreamObject o;
        EXPECT_TRUE(o.init(ts.c_str(), false));
        found->discovery = o.getDecoderSpecInfo();
        found->streams = o.getNumStream();
        found->rate = o.getAudioSampleRate();
        found->channels = o.getAudioNumOfChannel();
        found->videoBitrate = o.getBitrate(4);
        found->audioBitrate = o.getBitrate(5);
        EXPECT_EQ(o.openDMBStreamDemux(4), 0);
        if (audio) {
            EXPECT_EQ(o.openDMBStreamDemux(5), 0);
        }
        std::vector<std::pair<Bytes, uint32_t>> units;
        std::vector<uint8_t> buf(DMBBitstreamObject::kVideoFrameLimit);
        int r;
        do {
            r = o.readTSPacket(10);
            uint32_t size = 0, time = 0;
            while (o.getNextFrame(4, buf.data(), &size, &time, false) == 0) {
                Bytes unit = {0, 0, 0, 1};
                unit.insert(unit.end(), buf.begin(), buf.begin() + size);
                units.push_back({unit, time});
            }
        } while (r != 1);
        return units;
    }

    // The NAL units the object delivers: the parameter sets before the first IDR, then
    // every unit from the IDR on.
    std::vector<size_t> Delivered() const {
        std::vector<size_t> out;
        for (size_t i = 0; i < nals_.size(); ++i) {
            const int type = nals_[i][0] & 0x1F;
            if (i >= FirstIdr() || type == 7 || type == 8) out.push_back(i);
        }
        return out;
    }

    // How many pictures ffmpeg decodes from an Annex B stream.
    int DecodedPictures(const Bytes& annexB) {
        const std::string path = "ours." + tag_ + ".h264";
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(annexB.data(), 1, annexB.size(), f);
        std::fclose(f);
        files_.push_back(path);
        const std::string out = Shell("ffmpeg -v quiet -f h264 -i " + path + " -f framecrc -");
        int frames = 0;
        for (size_t pos = 0; (pos = out.find("\n0,", pos)) != std::string::npos; ++pos) ++frames;
        return frames;
    }

    int Pictures() const {
        int n = 0;
        for (size_t i = FirstIdr(); i < nals_.size(); ++i) n += (nals_[i][0] & 0x1F) == 1 || (nals_[i][0] & 0x1F) == 5;
        return n;
    }

    size_t FirstIdr() const {
        for (size_t i = 0; i < nals_.size(); ++i)
            if ((nals_[i][0] & 0x1F) == 5) return i;
        return nals_.size();
    }

    std::string tag_, h264_;
    std::vector<Bytes> nals_;
    std::vector<std::string> files_;
};

TEST_F(FfmpegCrossCheck, UnitsTimesAndBytesMatchFfprobeAndFfmpeg) {
    // MUSICAM audio: ffprobe opens every decoder, and FFmpeg has no ER BSAC decoder.
    const std::string ts = Write(Plan(0x6B), "musicam");
    Found found{};
    const auto units = Pull(ts, false, &found);
    EXPECT_EQ(found.discovery, 2);  // only MPEG-4 audio counts as the audio stream

    const std::vector<Probed> probed = ProbeVideo(ts);
    ASSERT_EQ(probed.size(), nals_.size());  // one PES per NAL unit
    // The parameter sets in front of the first IDR, then every unit from it to the last,
    // which the end of the recording completes.
    const std::vector<size_t> delivered = Delivered();
    ASSERT_EQ(units.size(), delivered.size());
    const int64_t baseMs = probed[0].pts / 90;  // the first video delivery sets the clock
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(units[i].first.size(), probed[delivered[i]].size) << i;
        EXPECT_EQ(units[i].second, static_cast<uint32_t>(probed[delivered[i]].pts / 90 - baseMs)) << i;
    }

    const Bytes ffmpeg = FfmpegH264(ts);
    std::vector<size_t> offsets = {0};
    for (const Probed& p : probed) offsets.push_back(offsets.back() + p.size);
    ASSERT_EQ(ffmpeg.size(), offsets.back());
    Bytes ours;
    for (size_t i = 0; i < units.size(); ++i) {
        const auto& u = units[i].first;
        EXPECT_TRUE(std::equal(u.begin(), u.end(), ffmpeg.begin() + long(offsets[delivered[i]]))) << i;
        ours.insert(ours.end(), u.begin(), u.end());
    }
    // What the object delivers decodes: every picture of the clip.
    EXPECT_EQ(DecodedPictures(ours), Pictures());
}

TEST_F(FfmpegCrossCheck, BsacRecordingWithAudioOpenKeepsTheVideoBytes) {
    const dmbfix::RecordingPlan plan = Plan(0x40);
    const std::string ts = Write(plan, "bsac");
    Found found{};
    const auto units = Pull(ts, true, &found);
    EXPECT_EQ(found.discovery, 0);
    // The same streams as FFmpeg finds, with the same rates.
    const std::string info = Shell("ffmpeg -hide_banner -i " + ts + " 2>&1");
    EXPECT_NE(info.find("[0x113]: Video: h264"), std::string::npos) << info;
    EXPECT_NE(info.find("384 kb/s"), std::string::npos) << info;
    EXPECT_NE(info.find("[0x114]: Audio: aac"), std::string::npos) << info;
    EXPECT_NE(info.find("48000 Hz, stereo"), std::string::npos) << info;
    EXPECT_NE(info.find("128 kb/s"), std::string::npos) << info;
    EXPECT_EQ(found.streams, 2);
    EXPECT_EQ(found.rate, 48000);
    EXPECT_EQ(found.channels, 2);
    EXPECT_EQ(found.videoBitrate, 384000u);
    EXPECT_EQ(found.audioBitrate, 128000u);
    const Bytes ffmpeg = FfmpegH264(ts);
    ASSERT_FALSE(ffmpeg.empty());
    // The parameter sets first, then from the first IDR on.
    const size_t sets = Delivered().size() - (nals_.size() - FirstIdr());
    ASSERT_GE(units.size(), sets);
    Bytes ours;
    for (size_t i = sets; i < units.size(); ++i) ours.insert(ours.end(), units[i].first.begin(), units[i].first.end());
    // FFmpeg's output from the first IDR's start code on is ours.
    const Bytes& idr = nals_[FirstIdr()];
    const Bytes needle = {0, 0, 0, 1, idr[0], idr[1], idr[2], idr[3]};
    auto at = std::search(ffmpeg.begin(), ffmpeg.end(), needle.begin(), needle.end());
    ASSERT_NE(at, ffmpeg.end());
    ASSERT_EQ(ours.size(), static_cast<size_t>(ffmpeg.end() - at));
    EXPECT_TRUE(std::equal(ours.begin(), ours.end(), at));
    // The clock starts at the first audio delivery, 100 ms after the video starts: units
    // delivered before it have time 0. Each NAL unit carries its access unit's time.
    std::vector<int64_t> nalMs;
    for (const auto& au : plan.video)
        for (size_t n = 0; n < au.nals.size(); ++n) nalMs.push_back(au.pts / 90);
    const int64_t audioMs = plan.audio[0].pts / 90;
    const size_t first = FirstIdr();
    ASSERT_EQ(units.size() - sets, nalMs.size() - first);
    int zeros = 0;
    for (size_t i = sets; i < units.size(); ++i) {
        const int64_t ms = nalMs[first + i - sets];
        if (units[i].second == 0 && ms <= audioMs + 60) {
            ++zeros;
            continue;
        }
        EXPECT_EQ(units[i].second, static_cast<uint32_t>(ms - audioMs)) << i;
    }
    EXPECT_GE(zeros, 2);
}

}  // namespace
