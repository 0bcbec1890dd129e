// The player stand-in end to end: it loads the MJPEG body, plays an ffmpeg clip with an
// odd picture size, and its raw YUV 4:2:0 output matches ffmpeg's decode frame by frame.
#include <jpeg_test_support.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace jpegtest;

TEST(MjpegPlayer, PlaysAClipThroughTheBody) {
    const char* outDir = std::getenv("OUT_DIR");
    ASSERT_NE(nullptr, outDir);
    const std::string player = std::string(outDir) + "/bin/mjpegplayer";
    const std::string body = std::string(outDir) + "/lib/libzupcasterine_mjpeg_dl.so";
    ScratchDir dir;
    const std::string clip = dir.Path("clip.mjpeg"), out = dir.Path("out.yuv");
    ASSERT_TRUE(RunCommand("ffmpeg -v error -y " + TestSource(45, 29, 6) +
                           " -c:v mjpeg -q:v 4 -pix_fmt yuvj422p -f mjpeg '" + clip + "'"));
    // Paced at 10 frames a second, nothing is dropped.
    ASSERT_TRUE(RunCommand(player + " '" + body + "' '" + clip + "' '" + out + "' 10 > '" +
                           dir.Path("log") + "'"));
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
    const Bytes logBytes = ReadFile(dir.Path("log"));
    const std::string log(logBytes.begin(), logBytes.end());
    EXPECT_NE(std::string::npos, log.find("decoded 6 dropped 0 failed 0 size 45x29")) << log;
}
