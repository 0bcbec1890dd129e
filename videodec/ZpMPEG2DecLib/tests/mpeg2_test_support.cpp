#include "mpeg2_test_support.h"

#include <cmath>

namespace mpeg2test {

namespace {

// Offsets of start codes (the 00 00 01 prefix) and their code bytes.
std::vector<std::pair<size_t, int>> StartCodes(const Bytes& s) {
    std::vector<std::pair<size_t, int>> out;
    for (size_t i = 0; i + 3 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            out.push_back({i, s[i + 3]});
            i += 3;
        }
    return out;
}

// The picture structure from the picture coding extension after offset, 3 without one.
int PictureStructure(const Bytes& s, const std::vector<std::pair<size_t, int>>& codes, size_t index) {
    for (size_t k = index + 1; k < codes.size(); ++k) {
        int c = codes[k].second;
        if (c == 0xB5) {
            size_t p = codes[k].first + 4;
            if (p + 3 < s.size() && (s[p] >> 4) == 8) return s[p + 2] & 3;
            continue;
        }
        if (c == 0xB2) continue;
        break;
    }
    return 3;
}

}  // namespace

std::vector<Bytes> SplitAccessUnits(const Bytes& stream) {
    auto codes = StartCodes(stream);
    std::vector<Bytes> units;
    size_t unitStart = 0;
    bool havePicture = false, firstFieldOpen = false;
    for (size_t k = 0; k < codes.size(); ++k) {
        int c = codes[k].second;
        bool header = c == 0xB3 || c == 0xB8 || c == 0x00;
        if (!header) continue;
        if (c == 0x00 && firstFieldOpen) {
            firstFieldOpen = false;  // the second field stays in the same unit
            continue;
        }
        if (havePicture) {
            units.emplace_back(stream.begin() + long(unitStart), stream.begin() + long(codes[k].first));
            unitStart = codes[k].first;
            havePicture = false;
        }
        if (c == 0x00) {
            havePicture = true;
            firstFieldOpen = PictureStructure(stream, codes, k) != 3;
        }
    }
    if (havePicture) units.emplace_back(stream.begin() + long(unitStart), stream.end());
    return units;
}

Bytes SequenceHeader(const Bytes& stream) {
    for (auto [offset, code] : StartCodes(stream))
        if (code == 0xB8 || code == 0x00) return Bytes(stream.begin(), stream.begin() + long(offset));
    return stream;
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
    if (testsupport::RunCommand("ffmpeg -v error -y -i " + path + " -fps_mode passthrough -f rawvideo -pix_fmt yuv420p " + raw) != 0)
        return frames;
    Bytes all = testsupport::ReadFile(raw);
    std::remove(raw.c_str());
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
    if (a.size() < off + n || b.size() < off + n) return 0;
    double se = 0;
    for (size_t i = 0; i < n; ++i) {
        double d = double(a[off + i]) - double(b[off + i]);
        se += d * d;
    }
    if (se == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 * double(n) / se);
}

double MinPsnr(const Bytes& a, const Bytes& b, int width, int height) {
    double m = 99;
    for (int p = 0; p < 3; ++p) m = std::min(m, PlanePsnr(a, b, width, height, p));
    return m;
}

}  // namespace mpeg2test
