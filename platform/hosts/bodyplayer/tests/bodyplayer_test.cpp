// The player stand-in end to end: it loads a codec body, plays an ffmpeg clip through it
// (motion JPEG with an odd picture size; MPEG-2 and MPEG-1 with reordered pictures, at a
// player's pace and back to back, whole and cut short; HEVC in MP4 and as Annex B), and
// its raw YUV 4:2:0 output matches ffmpeg's decode frame by frame.
#include <access_units.h>
#include <jpeg_test_support.h>
#include <mpeg2_test_support.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

using namespace jpegtest;

namespace {

// Makes an ffmpeg clip in dir and plays it at the given rate into out.yuv; the log.
std::string PlayClip(const ScratchDir& dir, int width, int height, int frames, const char* pixFmt,
                     const char* rate) {
    const char* outDir = std::getenv("OUT_DIR");
    EXPECT_NE(nullptr, outDir);
    if (outDir == nullptr) return "";
    const std::string player = std::string(outDir) + "/bin/bodyplayer";
    const std::string body = std::string(outDir) + "/lib/libzupcasterine_mjpeg_dl.so";
    const std::string clip = dir.Path("clip.mjpeg"), out = dir.Path("out.yuv");
    EXPECT_TRUE(RunCommand("ffmpeg -v error -y " + TestSource(width, height, frames) + " -c:v mjpeg -q:v 4 -pix_fmt " +
                           pixFmt + " -f mjpeg '" + clip + "'"));
    EXPECT_TRUE(RunCommand(player + " '" + body + "' '" + clip + "' '" + out + "' " + rate + " > '" +
                           dir.Path("log") + "'"));
    const Bytes logBytes = ReadFile(dir.Path("log"));
    return std::string(logBytes.begin(), logBytes.end());
}

}  // namespace

TEST(BodyPlayer, MjpegPlaysAClipThroughTheBody) {
    ScratchDir dir;
    // Paced at 10 frames a second, nothing is dropped.
    const std::string log = PlayClip(dir, 45, 29, 6, "yuvj422p", "10");
    const std::string clip = dir.Path("clip.mjpeg"), out = dir.Path("out.yuv");

    std::vector<Planes> ref;
    ASSERT_TRUE(FfmpegDecode(clip, 45, 29, k422, &ref, "-f mjpeg"));
    // The output is frames of 45x29 luma and two 23x15 chroma planes.
    const Bytes yuv = ReadFile(out);
    const size_t ys = 45 * 29, cs = 23 * 15, fs = ys + 2 * cs;
    ASSERT_EQ(ref.size() * fs, yuv.size());
    for (size_t i = 0; i < ref.size(); ++i) {
        Planes p;
        p.width = 45;
        p.height = 29;
        p.cw = 23;
        p.ch = 15;
        auto at = yuv.begin() + i * fs;
        p.y.assign(at, at + ys);
        p.u.assign(at + ys, at + ys + cs);
        p.v.assign(at + ys + cs, at + fs);
        EXPECT_GE(MinPsnr(p, To420(ref[i])), 45.0) << i;
    }
    EXPECT_NE(std::string::npos, log.find("decoded 6 dropped 0 failed 0 size 45x29")) << log;
}

// Rate 0 plays back to back, as fast as the body decodes: every frame is still decoded,
// though each call follows the last decode at once.
TEST(BodyPlayer, MjpegRateZeroDecodesEveryFrame) {
    ScratchDir dir;
    const std::string log = PlayClip(dir, 640, 360, 40, "yuvj420p", "0");
    EXPECT_NE(std::string::npos, log.find("decoded 40 dropped 0 failed 0 size 640x360")) << log;
}

namespace {

struct MpegCase {
    const char* name;
    int width, height, frames;
    const char* options;
    const char* rate;
};

// Plays stream s.m2v of dir through the MPEG-2 body; the player's exit status and log.
int PlayMpeg(const ScratchDir& dir, const std::string& stream, const char* rate, std::string* log) {
    const std::string outDir = std::getenv("OUT_DIR") != nullptr ? std::getenv("OUT_DIR") : "";
    const std::string command = outDir + "/bin/bodyplayer '" + outDir + "/lib/libzupcasterine_mpeg2_dl.so' '" +
                                stream + "' '" + dir.Path("out.yuv") + "' " + rate + " > '" + dir.Path("log") + "'";
    const int status = std::system(command.c_str());
    const Bytes logBytes = ReadFile(dir.Path("log"));
    log->assign(logBytes.begin(), logBytes.end());
    return status;
}

int FfprobeFrameCount(const std::string& path) {
    return std::atoi(testsupport::CommandOutput("ffprobe -v error -count_frames -select_streams v:0 "
                                                "-show_entries stream=nb_read_frames -of csv=p=0 '" + path + "'")
                         .c_str());
}

// Each written picture against ffmpeg's decode of the same picture, by PSNR.
void ExpectFramesMatch(const std::string& yuvPath, const std::vector<Bytes>& want, int width, int height) {
    const Bytes yuv = ReadFile(yuvPath);
    const size_t frame = size_t(width) * height + 2 * size_t((width + 1) / 2) * ((height + 1) / 2);
    ASSERT_EQ(yuv.size(), want.size() * frame);
    for (size_t i = 0; i < want.size(); ++i) {
        const Bytes got(yuv.begin() + long(i * frame), yuv.begin() + long((i + 1) * frame));
        EXPECT_GE(mpeg2test::MinPsnr(got, want[i], width, height), 40.0) << "picture " << i;
    }
}

}  // namespace

// Reordered streams at a player's pace and back to back: every picture comes out once, in
// display order, as many as ffprobe counts.
TEST(BodyPlayer, MpegStreamsComeOutWholeInDisplayOrder) {
    const MpegCase cases[] = {
        {"mpeg-2 at 25 fps", 352, 288, 30, "-c:v mpeg2video -g 12 -bf 2 -q:v 3", "25"},
        {"mpeg-2 interlaced, odd size", 176, 120, 14, "-c:v mpeg2video -g 6 -bf 2 -q:v 3 -flags +ildct+ilme", "0"},
        {"mpeg-1", 352, 288, 16, "-c:v mpeg1video -g 12 -bf 2 -q:v 3", "0"},
    };
    for (const MpegCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string stream = dir.Path("s.m2v");
        ASSERT_TRUE(mpeg2test::MakeStream(stream, c.width, c.height, c.frames, c.options));
        const std::vector<Bytes> want = mpeg2test::ReferenceFrames(stream, c.width, c.height);
        ASSERT_EQ(FfprobeFrameCount(stream), c.frames);
        ASSERT_EQ(want.size(), size_t(c.frames));
        std::string log;
        EXPECT_EQ(PlayMpeg(dir, stream, c.rate, &log), 0) << log;
        const std::string summary = "frames " + std::to_string(c.frames) + " decoded " + std::to_string(c.frames) +
                                    " dropped 0 failed 0 size " + std::to_string(c.width) + "x" +
                                    std::to_string(c.height);
        EXPECT_NE(log.find(summary), std::string::npos) << log;
        ExpectFramesMatch(dir.Path("out.yuv"), want, c.width, c.height);
    }
}

// A stream cut inside its last picture (B picture 11 of I0 P3 B1 B2 ... P12 B10 B11): the
// slices the cut took are concealed, so that picture still comes out with its top slices
// as coded, and every other picture comes out whole and in order, the anchor held at the
// cut included.
TEST(BodyPlayer, MpegStreamCutShortKeepsTheOtherPictures) {
    ScratchDir dir;
    const std::string whole = dir.Path("s.m2v"), cut = dir.Path("cut.m2v");
    ASSERT_TRUE(mpeg2test::MakeStream(whole, 352, 288, 13, "-c:v mpeg2video -g 12 -bf 2 -q:v 3"));
    std::vector<Bytes> want = mpeg2test::ReferenceFrames(whole, 352, 288);
    ASSERT_EQ(want.size(), 13u);
    Bytes data = ReadFile(whole);
    const auto units = bodyplayer::SplitMpegVideo(data);
    ASSERT_EQ(units.size(), 13u);
    ASSERT_EQ(units.back().pts, 11 * 40u);
    data.resize(units.back().offset + units.back().length / 2);
    ASSERT_TRUE(WriteFile(cut, data));
    std::string log;
    EXPECT_EQ(PlayMpeg(dir, cut, "0", &log), 0);
    EXPECT_NE(log.find("frames 13 decoded 13 dropped 0 failed 0"), std::string::npos) << log;
    constexpr size_t kFrame = 352 * 288 * 3 / 2, kTopRows = 64 * 352;  // rows well before the cut
    const Bytes yuv = ReadFile(dir.Path("out.yuv"));
    ASSERT_EQ(yuv.size(), 13 * kFrame);
    const Bytes cutPicture(yuv.begin() + long(11 * kFrame), yuv.begin() + long(12 * kFrame));
    size_t off = 0;
    for (size_t k = 0; k < kTopRows; ++k) off += std::abs(int(cutPicture[k]) - int(want[11][k])) > 2;
    EXPECT_EQ(off, 0u) << "the cut picture's top rows are its own, as coded";
    Bytes others(yuv.begin(), yuv.begin() + long(11 * kFrame));
    others.insert(others.end(), yuv.begin() + long(12 * kFrame), yuv.end());
    ASSERT_TRUE(WriteFile(dir.Path("others.yuv"), others));
    want.erase(want.begin() + 11);
    ExpectFramesMatch(dir.Path("others.yuv"), want, 352, 288);
}

// Time stamps in milliseconds: DTS counts units, PTS follows the temporal references, so
// the PTS of an I P B B P ... stream run 0, 3, 1, 2, 6, 4, 5 frame periods.
TEST(BodyPlayer, MpegUnitsCarryDecodeAndDisplayTimes) {
    ScratchDir dir;
    const std::string stream = dir.Path("s.m2v");
    ASSERT_TRUE(mpeg2test::MakeStream(stream, 176, 120, 7, "-c:v mpeg2video -g 12 -bf 2 -q:v 3"));
    const auto units = bodyplayer::SplitMpegVideo(ReadFile(stream));
    ASSERT_EQ(units.size(), 7u);
    const uint32_t wantPts[] = {0, 3, 1, 2, 6, 4, 5};
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(units[i].dts, 40 * i) << i;
        EXPECT_EQ(units[i].pts, 40 * wantPts[i]) << i;
    }
}

namespace {

struct HevcCase {
    const char* name;
    const char* sizes[2];  // a second size joins a second clip after the first
    const char* params;
    const char* expectVisible;  // the displayer's visible size after a crop, or null
};

// Makes clip.mp4 (and clip.hevc, Annex B) in dir; true on success.
bool MakeHevcClips(const ScratchDir& dir, const HevcCase& c) {
    const std::string mp4 = dir.Path("clip.mp4"), annexB = dir.Path("clip.hevc");
    auto encode = [&](const char* size, const std::string& out) {
        return RunCommand(std::string("ffmpeg -v error -y -f lavfi -i testsrc2=size=") + size +
                          ":rate=25 -frames:v 8 -c:v libx265 -x265-params log-level=error:" + c.params + " '" + out +
                          "'");
    };
    auto toAnnexB = [&](const std::string& in, const std::string& out) {
        return RunCommand("ffmpeg -v error -y -i '" + in + "' -c copy -bsf:v hevc_mp4toannexb -f hevc '" + out + "'");
    };
    if (c.sizes[1] == nullptr) return encode(c.sizes[0], mp4) && toAnnexB(mp4, annexB);
    const std::string a = dir.Path("a.mp4"), b = dir.Path("b.mp4"), ah = dir.Path("a.hevc"), bh = dir.Path("b.hevc");
    if (!encode(c.sizes[0], a) || !encode(c.sizes[1], b) || !toAnnexB(a, ah) || !toAnnexB(b, bh)) return false;
    Bytes joined = ReadFile(ah);
    const Bytes second = ReadFile(bh);
    joined.insert(joined.end(), second.begin(), second.end());
    return WriteFile(annexB, joined) &&
           RunCommand("ffmpeg -v error -y -i '" + annexB + "' -c copy '" + mp4 + "'");
}

// The pictures' times in ms as ffprobe gives them for the MP4, in display order.
std::vector<uint32_t> FfprobeTimesMs(const std::string& mp4) {
    std::vector<uint32_t> times;
    const std::string out = testsupport::CommandOutput(
        "ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 '" + mp4 + "'");
    size_t at = 0;
    while (at < out.size()) {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty()) times.push_back(uint32_t(std::llround(std::atof(line.c_str()) * 1000)));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return times;
}

std::vector<uint32_t> ReadTimes(const std::string& path) {
    std::vector<uint32_t> times;
    const Bytes b = ReadFile(path);
    std::string text(b.begin(), b.end());
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        times.push_back(uint32_t(std::strtoul(text.substr(at, end - at).c_str(), nullptr, 10)));
        at = end + 1;
    }
    return times;
}

}  // namespace

// HEVC clips from ffmpeg's libx265, each in MP4 and as Annex B, through the HEVC body
// and the platform's component: every picture equals ffmpeg's decode byte for byte, and
// the times come out ascending and equal to ffprobe's.
TEST(BodyPlayer, HevcClipsEqualFfmpegsDecodeWithItsTimes) {
    const HevcCase cases[] = {
        {"352x288", {"352x288", nullptr}, "bframes=0", nullptr},
        {"conformance crop", {"350x198", nullptr}, "bframes=0", "visible 0,0 350x198"},
        {"reordering", {"352x288", nullptr}, "bframes=4", nullptr},
        {"two sizes joined", {"352x288", "320x240"}, "bframes=0", nullptr},
    };
    const std::string outDir = std::getenv("OUT_DIR") != nullptr ? std::getenv("OUT_DIR") : "";
    for (const HevcCase& c : cases) {
        ScratchDir dir;
        ASSERT_TRUE(MakeHevcClips(dir, c)) << c.name;
        const std::vector<uint32_t> wantTimes = FfprobeTimesMs(dir.Path("clip.mp4"));
        for (const char* file : {"clip.mp4", "clip.hevc"}) {
            SCOPED_TRACE(std::string(c.name) + " " + file);
            const std::string clip = dir.Path(file), ref = dir.Path("ref.yuv"), out = dir.Path("out.yuv");
            ASSERT_TRUE(RunCommand("ffmpeg -v error -y -i '" + clip + "' -autoscale 0 -f rawvideo -pix_fmt yuv420p '" +
                                   ref + "'"));
            const std::string command = outDir + "/bin/bodyplayer '" + outDir + "/lib/libzupcasterine_qze_hevc_dl.so' '" +
                                        clip + "' '" + out + "' 0 '" + dir.Path("times") + "' > '" + dir.Path("log") +
                                        "' 2>/dev/null";
            EXPECT_EQ(std::system(command.c_str()), 0);
            const Bytes logBytes = ReadFile(dir.Path("log"));
            const std::string log(logBytes.begin(), logBytes.end());
            const size_t frames = c.sizes[1] == nullptr ? 8 : 16;
            EXPECT_NE(log.find("decoded " + std::to_string(frames) + " dropped 0 failed 0"), std::string::npos) << log;
            if (c.expectVisible != nullptr) {
                EXPECT_NE(log.find(c.expectVisible), std::string::npos) << log;
            }
            const Bytes want = ReadFile(ref), got = ReadFile(out);
            EXPECT_FALSE(want.empty());
            EXPECT_TRUE(got == want) << "got " << got.size() << " bytes, ffmpeg " << want.size();
            const std::vector<uint32_t> times = ReadTimes(dir.Path("times"));
            EXPECT_EQ(times, wantTimes);
        }
    }
}
