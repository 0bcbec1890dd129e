/*
 * Makes test clips with the ffmpeg program and measures decoded pictures against ffmpeg's own
 * output. A clip is encoded to a file, read back and cut into access units for the decoder, while
 * the same file is decoded to raw video as the reference. Both sides end up as packed 4:2:0 with
 * Y, U and V in that order and no padding, and the PSNR functions rely on that layout to find a
 * plane.
 */
#include "mpeg2_test_support.h"

#include <access_units.h>

#include <cmath>

namespace mpeg2test {

std::vector<Bytes> SplitAccessUnits(const Bytes& stream) {
    std::vector<Bytes> units;
    for (const bodyplayer::AccessUnit& unit : bodyplayer::SplitMpegVideo(stream))
        units.emplace_back(stream.begin() + long(unit.offset), stream.begin() + long(unit.offset + unit.length));
    return units;
}

Bytes SequenceHeader(const Bytes& stream) {
    return Bytes(stream.begin(), stream.begin() + long(bodyplayer::MpegSequenceHeaderLength(stream)));
}

bool MakeStream(const std::string& path, int width, int height, int frames, const std::string& options) {
    std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
                      std::to_string(height) + ":rate=25 -frames:v " + std::to_string(frames) + " " + options +
                      " -f mpeg2video " + path;
    return testsupport::RunCommand(cmd) == 0;
}

std::vector<Bytes> ReferenceFrames(const std::string& path, int width, int height) {
    std::string raw = path + ".yuv";
    std::vector<Bytes> frames;
    // Passthrough keeps ffmpeg from repeating or dropping frames to hold a rate, which would upset
    // the picture-by-picture comparison.
    if (testsupport::RunCommand("ffmpeg -v error -y -i " + path + " -fps_mode passthrough -f rawvideo -pix_fmt yuv420p " + raw) != 0)
        return frames;
    Bytes all = testsupport::ReadFile(raw);
    std::remove(raw.c_str());
    // Chroma dimensions round up, as in PackPicture: a 5x3 picture takes 15 + 2 * (3 * 2) = 27
    // bytes. An incomplete frame at the end of the file is left out.
    size_t size = size_t(width) * height + 2 * (size_t((width + 1) / 2) * ((height + 1) / 2));
    for (size_t off = 0; off + size <= all.size(); off += size)
        frames.emplace_back(all.begin() + long(off), all.begin() + long(off + size));
    return frames;
}

Bytes PackPicture(const uint8_t* y, const uint8_t* u, const uint8_t* v, int pitch, int width, int height) {
    Bytes out;
    for (int r = 0; r < height; ++r) out.insert(out.end(), y + r * pitch, y + r * pitch + width);
    int cw = (width + 1) / 2, ch = (height + 1) / 2;
    for (const uint8_t* c : {u, v})
        for (int r = 0; r < ch; ++r) out.insert(out.end(), c + r * (pitch / 2), c + r * (pitch / 2) + cw);
    return out;
}

double PlanePsnr(const Bytes& a, const Bytes& b, int width, int height, int plane) {
    size_t ys = size_t(width) * height, cs = size_t((width + 1) / 2) * ((height + 1) / 2);
    size_t off = plane == 0 ? 0 : plane == 1 ? ys : ys + cs, n = plane == 0 ? ys : cs;
    // A picture too short to hold the plane scores 0, so a size mismatch fails the threshold
    // instead of reading past the end.
    if (a.size() < off + n || b.size() < off + n) return 0;
    double se = 0;
    for (size_t i = 0; i < n; ++i) {
        double d = double(a[off + i]) - double(b[off + i]);
        se += d * d;
    }
    // Identical planes would divide by zero below, so they get a fixed high score, which is also
    // where MinPsnr starts.
    if (se == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 * double(n) / se);
}

double MinPsnr(const Bytes& a, const Bytes& b, int width, int height) {
    double m = 99;
    for (int p = 0; p < 3; ++p) m = std::min(m, PlanePsnr(a, b, width, height, p));
    return m;
}

}  // namespace mpeg2test
