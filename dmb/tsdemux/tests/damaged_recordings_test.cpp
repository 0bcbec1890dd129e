// Recovery from damaged recordings, against FFmpeg reading the same files. Each case damages
// one recording of an x264 clip with the fixture writer; the object, driven as the player
// stand-in drives it, must deliver only FFmpeg's frames of the same PTS, and lack exactly the
// frames whose PES the damage touched. Junk, a lost byte or a broken table costs no frame.
#include <dmb/DMBBitstreamObject.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include <platform/test_support.h>

#include "fixtures.h"

namespace {

using android::DMBBitstreamObject;
using dmbfix::Bytes;

constexpr uint32_t kContinuityEvent = 4;
constexpr uint32_t kSeekMs = 600;

struct Frame {
    Bytes data;  // with its start code, as FFmpeg writes it
    uint32_t time;
    bool operator==(const Frame& o) const { return data == o.data && time == o.time; }
};
void PrintTo(const Frame& f, std::ostream* os) { *os << f.data.size() << " bytes at " << f.time << " ms"; }

Frame TakeFrame(DMBBitstreamObject& o, std::vector<uint8_t>& buf, bool* got) {
    uint32_t size = 0, time = 0;
    *got = o.getNextFrame(4, buf.data(), &size, &time, false) == 0;
    Frame f{{0, 0, 0, 1}, time};
    if (*got) f.data.insert(f.data.end(), buf.begin(), buf.begin() + std::min<uint32_t>(size, buf.size()));
    return f;
}

struct Played {
    int streams = 0;
    int syncDrops = 0;  // readTSPacket calls that returned 2
    int syncLogs = 0;
    bool endAtFileSize = false;  // the end-of-file report counted every byte of the file
    std::vector<Frame> frames;
    Frame afterSeek;  // the first frame after seeking to kSeekMs
};

// As the player stand-in: discovery, video only with continuity reports off, back to the
// start, one packet a call (so that each resync shows in its own call) to the end; then a
// seek and the first frame after it.
Played Play(DMBBitstreamObject& o, size_t fileSize) {
    Played p;
    fixtures::LogCapture log;
    o.getDecoderSpecInfo();
    p.streams = o.getNumStream();
    EXPECT_EQ(o.openDMBStreamDemux(4), 0);
    EXPECT_EQ(o.disableDMBStreamError(4, kContinuityEvent), 0);
    o.resetDMBFile(0);
    log.clear();
    std::vector<uint8_t> buf(DMBBitstreamObject::kVideoFrameLimit);
    int r = 0;
    bool got = false;
    do {
        r = o.readTSPacket(1);
        if (r == 2) ++p.syncDrops;
        // The call that reports the end delivers the last unit.
        for (Frame f = TakeFrame(o, buf, &got); got; f = TakeFrame(o, buf, &got)) p.frames.push_back(f);
    } while (r != 1);
    p.syncLogs = log.count("DMBBitstreamObject::refill- sync drop");
    p.endAtFileSize = log.saw("IByteRead = (" + std::to_string(fileSize) + ")");
    uint32_t pos = 0;
    EXPECT_EQ(o.adjustBaseTime(kSeekMs, &pos), 0);
    o.resetDMBFile(static_cast<int>(pos));
    while (o.readTSPacket(1) != 1) {
        p.afterSeek = TakeFrame(o, buf, &got);
        if (got) break;
    }
    return p;
}

struct Peer {
    std::vector<Frame> frames;  // time: PTS / 90
};

// FFmpeg's video packets: the times from ffprobe, the bytes from a copy into Annex B.
Peer Ffmpeg(const testsupport::ScratchDir& dir, const std::string& ts) {
    Peer peer;
    const std::string probed = testsupport::CommandOutput(
        "ffprobe -v error -select_streams v -show_packets -show_entries packet=pts,size -of compact=p=0 " +
        ts + " 2>/dev/null");
    const std::string out = dir.Path("out.h264");
    EXPECT_EQ(testsupport::RunCommand("ffmpeg -v error -y -i " + ts +
                                      " -map 0:v -c:v copy -copyinkf -f h264 " + out + " 2>/dev/null"),
              0);
    const Bytes h264 = testsupport::ReadFile(out);
    std::remove(out.c_str());
    size_t pos = 0, at = 0;
    uint32_t last = 0;  // a NAL unit after the first of its access unit shows N/A
    while ((pos = probed.find("pts=", pos)) != std::string::npos) {
        const size_t bar = probed.find("|size=", pos);
        const std::string pts = probed.substr(pos + 4, bar - pos - 4);
        if (pts != "N/A") last = static_cast<uint32_t>(std::stoll(pts) / 90);
        const size_t size = std::stoul(probed.substr(bar + 6));
        EXPECT_LE(at + size, h264.size());
        if (at + size > h264.size()) break;
        peer.frames.push_back({Bytes(h264.begin() + at, h264.begin() + at + size), last});
        at += size;
        pos = bar;
    }
    EXPECT_EQ(at, h264.size());
    return peer;
}

class DamagedRecordings : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string clip = dir_.Path("clip.h264");
        ASSERT_EQ(testsupport::RunCommand(
                      "ffmpeg -v error -y -f lavfi -i testsrc=size=qcif:rate=25 -t 4 -c:v libx264 "
                      "-bf 0 -g 25 -pix_fmt yuv420p -f h264 " + clip),
                  0);
        for (const auto& unit : dmbfix::GroupAccessUnits(dmbfix::SplitAnnexB(testsupport::ReadFile(clip)))) {
            for (const Bytes& nal : unit) {
                Bytes withStart = {0, 0, 0, 1};
                withStart.insert(withStart.end(), nal.begin(), nal.end());
                nals_.push_back({withStart, static_cast<uint32_t>((kStart + 3600 * units_) / 90)});
            }
            ++units_;
        }
        ASSERT_GT(nals_.size(), 100u);
    }

    dmbfix::RecordingPlan Plan() const {
        dmbfix::RecordingPlan plan;
        plan.mediaSl = dmbfix::DefaultMediaSl();
        plan.audioObjectType = 0x6B;  // MUSICAM: FFmpeg has no ER BSAC decoder to open
        for (size_t u = 0, k = 0; u < units_; ++u) {
            dmbfix::VideoUnit vu{kStart + 3600 * static_cast<int64_t>(u), {}};
            for (; k < nals_.size() && nals_[k].time == vu.pts / 90; ++k)
                vu.nals.emplace_back(nals_[k].data.begin() + 4, nals_[k].data.end());
            plan.video.push_back(vu);
        }
        for (int64_t t = kStart + 9000; t < kStart + 3600 * static_cast<int64_t>(units_); t += 1920)
            plan.audio.push_back({t, Bytes(80, 0x5A)});
        return plan;
    }

    // What the object must deliver when the PES of the given NAL units were damaged: every
    // other one from the first IDR picture that arrived whole on, to the last, and the
    // parameter sets before it; times on the clock of the first PES that arrived.
    std::vector<Frame> Expected(const std::set<int>& damaged) const {
        std::vector<Frame> want;
        int base = -1;
        bool idr = false;
        for (int k = 0; k < static_cast<int>(nals_.size()); ++k) {
            if (damaged.count(k)) continue;
            if (base < 0) base = static_cast<int>(nals_[k].time);
            const int type = nals_[k].data[4] & 0x1F;
            idr = idr || type == 5;
            if (idr || type == 7 || type == 8) want.push_back({nals_[k].data, nals_[k].time - base});
        }
        return want;
    }

    // The video PES units that lose a packet when every n-th packet in [from, to) of the
    // recording is removed.
    static std::set<int> LostUnits(const Bytes& ts, size_t every, size_t from, size_t to) {
        std::set<int> units;
        size_t n = 0;
        const auto video = dmbfix::PacketsOfPid(ts, dmbfix::kVideoPid);
        for (size_t off = from; off < to && off < ts.size(); off += 188) {
            if (++n % every != 0) continue;
            for (const auto& v : video)
                if (v.offset == off) units.insert(v.unit);
        }
        return units;
    }

    static constexpr int64_t kStart = 126000;
    testsupport::ScratchDir dir_;
    std::vector<Frame> nals_;  // the clip's NAL units, times in ms of the 90 kHz clock
    size_t units_ = 0;
};

TEST_F(DamagedRecordings, EveryWholeFrameIsFfmpegsFrameAndOnlyDamagedOnesAreLacking) {
    const Bytes clean = dmbfix::MakeRecording(Plan());
    dmbfix::RecordingPlan pcrPlan = Plan();
    pcrPlan.pcrBetweenVideoPackets = true;
    const Bytes withPcr = dmbfix::MakeRecording(pcrPlan);
    const auto video = dmbfix::PacketsOfPid(clean, dmbfix::kVideoPid);
    const auto pat = dmbfix::PacketsOfPid(clean, 0);
    const size_t middle = clean.size() / 2 / 188 * 188;

    // A video packet in the middle whose PES goes on over the next two packets of the file.
    size_t inside = 0;
    for (size_t i = 0; i + 2 < video.size(); ++i) {
        if (video[i].offset >= middle && video[i + 1].offset == video[i].offset + 188 &&
            video[i + 2].unit == video[i].unit) {
            inside = i;
            break;
        }
    }
    ASSERT_GT(inside, 0u);
    // The last packet of a video PES in the middle, with another packet after it.
    size_t last = 0;
    for (size_t i = 1; i + 1 < video.size(); ++i) {
        if (video[i].offset >= middle && video[i + 1].unit != video[i].unit && video[i - 1].unit == video[i].unit) {
            last = i;
            break;
        }
    }
    ASSERT_GT(last, 0u);
    // The first video packet in the middle that continues a PES: junk goes before it.
    size_t between = 0;
    while (video[between].offset < middle || video[between].unit != video[between - 1].unit) ++between;
    const size_t lossEnd = clean.size() * 4 / 5;
    auto lost = [&](size_t every) { return LostUnits(clean, every, middle, lossEnd); };

    struct Case {
        const char* what;
        Bytes ts;
        std::set<int> damaged;  // NAL units (one PES each) the damage touched
        int resyncs;
    };
    Bytes flipped = clean;
    flipped[0] ^= 0xFF;
    Bytes badPat = clean;
    badPat[pat[0].offset + 12] ^= 0x01;  // inside the first PAT, before its CRC
    Bytes errorPat = clean;
    errorPat[pat[0].offset + 1] |= 0x80;  // transport_error_indicator
    const Case cases[] = {
        {"junk byte before the first packet", dmbfix::WithJunk(clean, 0, 1), {}, 1},
        {"first sync byte flipped", flipped, {}, 1},
        {"byte deleted in a PAT mid-file", dmbfix::WithoutByte(clean, pat[pat.size() / 2].offset + 100), {}, 1},
        {"1 junk byte between packets", dmbfix::WithJunk(clean, video[between].offset, 1), {}, 1},
        {"187 junk bytes between packets", dmbfix::WithJunk(clean, video[between].offset, 187), {}, 1},
        {"189 junk bytes between packets", dmbfix::WithJunk(clean, video[between].offset, 189), {}, 1},
        {"PCR-only packets repeating the counter inside each video PES", withPcr, {}, 0},
        {"first PAT fails its CRC", badPat, {}, 0},
        {"first PAT packet marked with a transport error", errorPat, {}, 0},
        {"byte deleted inside a video packet", dmbfix::WithoutByte(clean, video[inside].offset + 100),
         {video[inside].unit}, 1},
        {"byte deleted in the last packet of a video PES", dmbfix::WithoutByte(clean, video[last].offset + 100),
         {video[last].unit}, 1},
        {"every 10th packet removed", dmbfix::WithoutPackets(clean, 10, middle, lossEnd), lost(10), 0},
        {"every 7th packet removed", dmbfix::WithoutPackets(clean, 7, middle, lossEnd), lost(7), 0},
    };

    const std::string cleanPath = dir_.Path("clean.ts");
    ASSERT_TRUE(testsupport::WriteFile(cleanPath, clean));
    DMBBitstreamObject cleanObject;
    ASSERT_TRUE(cleanObject.init(cleanPath.c_str(), false));
    const Played reference = Play(cleanObject, clean.size());
    ASSERT_EQ(reference.frames, Expected({}));
    // After the seek the next IDR picture comes first, led by its parameter sets.
    ASSERT_EQ((reference.afterSeek.data[4] & 0x1F), 7);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_.Path("rec.ts");
        ASSERT_TRUE(testsupport::WriteFile(path, c.ts));
        DMBBitstreamObject o;
        ASSERT_TRUE(o.init(path.c_str(), false));
        const Played ours = Play(o, c.ts.size());
        EXPECT_EQ(ours.streams, 1);  // discovery went past the damage
        EXPECT_EQ(ours.frames, Expected(c.damaged));
        EXPECT_EQ(ours.syncDrops, c.resyncs);
        EXPECT_EQ(ours.syncLogs, c.resyncs);
        EXPECT_TRUE(ours.endAtFileSize);
        if (c.resyncs > 0) {
            EXPECT_EQ(ours.afterSeek, reference.afterSeek);
        }

        const Peer ffmpeg = Ffmpeg(dir_, path);
        if (c.damaged.empty()) {
            // FFmpeg recovers every frame here.
            std::vector<Bytes> theirs, all;
            for (const Frame& f : ffmpeg.frames) theirs.push_back(f.data);
            for (const Frame& f : nals_) all.push_back(f.data);
            EXPECT_EQ(theirs, all);
        }
        std::multimap<uint32_t, const Bytes*> byPts;
        for (const Frame& f : ffmpeg.frames) byPts.emplace(f.time, &f.data);
        const uint32_t base = nals_[0].time;
        for (const Frame& f : ours.frames) {
            bool same = false;
            for (auto [it, end] = byPts.equal_range(f.time + base); it != end && !same; ++it)
                same = *it->second == f.data;
            EXPECT_TRUE(same) << "frame at " << f.time << " ms is not FFmpeg's";
        }

        // The same bytes inside a larger file, through a descriptor at their offset.
        Bytes inFile(1000, 0x47);
        inFile.insert(inFile.end(), c.ts.begin(), c.ts.end());
        inFile.resize(inFile.size() + 500, 0x47);
        ASSERT_TRUE(testsupport::WriteFile(path, inFile));
        const int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        {
            DMBBitstreamObject viaFd;
            ASSERT_TRUE(viaFd.init(fd, 1000, static_cast<int64_t>(c.ts.size()), false));
            const Played again = Play(viaFd, c.ts.size());
            EXPECT_EQ(again.frames, ours.frames);
            EXPECT_EQ(again.afterSeek, ours.afterSeek);
        }
        close(fd);
    }
}

}  // namespace

// The stand-in as a process: under loss it writes every whole frame, and a recording that
// gives none (every IDR picture lost, so playback never starts) is a failure with a reason.
TEST_F(DamagedRecordings, PlayerStandInWritesEveryWholeFrameAndFailsWithoutAny) {
    const Bytes clean = dmbfix::MakeRecording(Plan());
    const size_t middle = clean.size() / 2 / 188 * 188;
    const std::string lossy = dir_.Path("lossy.ts"), out = dir_.Path("out.h264"), log = dir_.Path("log");
    const size_t lossEnd = clean.size() * 4 / 5;
    ASSERT_TRUE(testsupport::WriteFile(lossy, dmbfix::WithoutPackets(clean, 10, middle, lossEnd)));
    const std::string player = std::string(DMBPLAYER) + " --quiet ";
    ASSERT_EQ(testsupport::RunCommand(player + lossy + " " + out + " >/dev/null 2>&1"), 0);
    Bytes want;
    for (const Frame& f : Expected(LostUnits(clean, 10, middle, lossEnd)))
        want.insert(want.end(), f.data.begin(), f.data.end());
    EXPECT_EQ(testsupport::ReadFile(out), want);

    const std::string clip = dir_.Path("clip.h264");
    ASSERT_EQ(testsupport::RunCommand(std::string(TDMB_MUX) + " --musicam --drop-every 10 " + clip + " " +
                                      lossy + " >/dev/null"),
              0);
    EXPECT_EQ(testsupport::RunCommand(player + lossy + " " + out + " >/dev/null 2>" + log), 1);
    const Bytes said = testsupport::ReadFile(log);
    EXPECT_NE(std::string(said.begin(), said.end()).find("gave no video frame"), std::string::npos);
    // At most the parameter sets came out, no picture.
    for (const Bytes& nal : dmbfix::SplitAnnexB(testsupport::ReadFile(out))) {
        const int type = nal[0] & 0x1F;
        EXPECT_TRUE(type == 7 || type == 8) << type;
    }
}
