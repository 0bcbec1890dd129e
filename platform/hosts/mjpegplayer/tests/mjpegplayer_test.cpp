// The player stand-in end to end: it loads the MJPEG body, plays an ffmpeg clip with an
// odd picture size, and its raw YUV 4:2:0 output matches ffmpeg's decode frame by frame.
#include <jpeg_test_support.h>

#include <gtest/gtest.h>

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
    const std::string player = std::string(outDir) + "/bin/mjpegplayer";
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

TEST(MjpegPlayer, PlaysAClipThroughTheBody) {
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
TEST(MjpegPlayer, RateZeroDecodesEveryFrame) {
    ScratchDir dir;
    const std::string log = PlayClip(dir, 640, 360, 40, "yuvj420p", "0");
    EXPECT_NE(std::string::npos, log.find("decoded 40 dropped 0 failed 0 size 640x360")) << log;
}
