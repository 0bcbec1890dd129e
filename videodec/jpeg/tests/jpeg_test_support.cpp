// Fixture and reference helpers of the decoder and body tests; see jpeg_test_support.h.
#include "jpeg_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace jpegtest {

// With divisors of 0 the chroma planes come out as 0 x 0, so a raw gray frame is its luma alone.
// In the other entries the first divisor is horizontal and the second vertical.
const Sampling kGrey{"gray", 0, 0};
const Sampling k420{"yuvj420p", 2, 2};
const Sampling k422{"yuvj422p", 2, 1};
const Sampling k444{"yuvj444p", 1, 1};
const Sampling k440{"yuvj440p", 1, 2};
const Sampling k411{"yuvj411p", 4, 1};

// The env prefix covers only the first program in the string, so pass one program per call.
// Callers rely on shell quoting and redirection in the command.
bool RunCommand(const std::string& command) {
    // The sanitizer runtime must not be preloaded into the outside programs.
    return testsupport::RunCommand("env -u LD_PRELOAD " + command) == 0;
}

// Raw video carries no header, so width and height must be the true picture size; they alone
// decide where each frame and plane is cut.
bool FfmpegDecode(const std::string& jpeg, int width, int height, const Sampling& s, std::vector<Planes>* frames,
                  const std::string& input_options) {
    std::string raw = jpeg + ".ref.raw";
    if (!RunCommand("ffmpeg -v error -y " + input_options + " -i '" + jpeg + "' -f rawvideo -pix_fmt " + s.pixFmt + " '" + raw + "'")) return false;
    Bytes data = ReadFile(raw);
    Planes p;
    p.width = width;
    p.height = height;
    // Rounds up so that an odd edge keeps its chroma sample: width 35 with dx 2 gives 18.
    p.cw = s.dx ? (width + s.dx - 1) / s.dx : 0;
    p.ch = s.dy ? (height + s.dy - 1) / s.dy : 0;
    const size_t ys = size_t(width) * height, cs = size_t(p.cw) * p.ch, fs = ys + 2 * cs;
    if (data.empty() || data.size() % fs != 0) return false;
    frames->clear();
    for (size_t at = 0; at < data.size(); at += fs) {
        p.y.assign(data.begin() + at, data.begin() + at + ys);
        p.u.assign(data.begin() + at + ys, data.begin() + at + ys + cs);
        p.v.assign(data.begin() + at + ys + cs, data.begin() + at + fs);
        frames->push_back(p);
    }
    return true;
}

bool DjpegLuma(const std::string& jpeg, int scale, Planes* out) {
    std::string pgm = jpeg + ".djpeg.pgm";
    if (!RunCommand("djpeg -grayscale -pnm -scale 1/" + std::to_string(scale) + " '" + jpeg + "' > '" + pgm + "'")) {
        return false;
    }
    Bytes d = ReadFile(pgm);
    int w = 0, h = 0, maxv = 0, used = 0;
    // %n is not counted in the result, so three conversions mean success. For "P5 16 8 255" used
    // becomes 11, and the pixels start at 12 after the next line's step.
    if (std::sscanf(reinterpret_cast<const char*>(d.data()), "P5 %d %d %d%n", &w, &h, &maxv, &used) != 3) return false;
    used += 1;  // the single white space after maxval
    // A maxval of 255 means one byte per sample, which the copy below depends on.
    if (maxv != 255 || d.size() < size_t(used) + size_t(w) * h) return false;
    *out = Planes{};
    out->width = w;
    out->height = h;
    out->y.assign(d.begin() + used, d.begin() + used + size_t(w) * h);
    return true;
}

// Works for any source sampling by mapping each output sample's 2 x 2 luma block back to the
// source chroma grid. A gray picture is returned unchanged.
Planes To420(const Planes& p) {
    if (p.cw == 0) return p;
    Planes r = p;
    r.cw = (p.width + 1) / 2;
    r.ch = (p.height + 1) / 2;
    auto reduce = [&](const Bytes& src) {
        Bytes out(size_t(r.cw) * r.ch);
        for (int y = 0; y < r.ch; ++y) {
            for (int x = 0; x < r.cw; ++x) {
                // Luma pixels of this output sample, mapped to the source chroma grid.
                int sum = 0, n = 0, lastX = -1, lastY = -1;
                for (int ly = 2 * y; ly < std::min(2 * y + 2, p.height); ++ly) {
                    int sy = ly * p.ch / p.height;
                    // Neighbouring luma pixels can share a chroma sample, which must count once. A
                    // 4:4:4 source averages four samples, 4:2:2 two from separate rows, and 4:2:0
                    // copies one.
                    if (sy == lastY) continue;
                    lastY = sy;
                    // Each new source row starts afresh; otherwise a 4:2:2 block, whose two rows
                    // use the same column, would lose its second row.
                    lastX = -1;
                    for (int lx = 2 * x; lx < std::min(2 * x + 2, p.width); ++lx) {
                        int sx = lx * p.cw / p.width;
                        if (sx == lastX) continue;
                        lastX = sx;
                        sum += src[size_t(sy) * p.cw + sx];
                        ++n;
                    }
                }
                // n is at least 1, because 2 * x and 2 * y lie inside the picture even at an odd
                // edge. The mean is truncated: 1 and 2 give 1.
                out[size_t(y) * r.cw + x] = static_cast<uint8_t>(sum / n);
            }
        }
        return out;
    };
    r.u = reduce(p.u);
    r.v = reduce(p.v);
    return r;
}

// Returns -1 with out and header untouched when the parameters cannot be initialised. Otherwise
// header is filled even on failure, but its plane and mask pointers refer to local buffers and
// must not be used after the return.
int Decode(const Bytes& jpeg, const DecodeOptions& o, Planes* out, ZpJPEGDecParam* header) {
    ZpJPEGDecParam p;
    if (ZpJPEGDec_initParam(&p) != 0) return -1;
    ZpJPEGDecStream s{nullptr, nullptr, const_cast<uint8_t*>(jpeg.data()), static_cast<int32_t>(jpeg.size())};
    p.scale = static_cast<uint8_t>(o.scale);
    p.orientation = static_cast<uint8_t>(o.orientation);
    p.outputFormat = static_cast<uint8_t>(o.outputFormat);
    int rc = ZpJPEGDec_getHeader(&s, &p, nullptr, nullptr);
    Bytes buffer;
    if (rc == 0) {
        // The sizes are known only after the header has been read, so the allocation has to follow
        // getHeader.
        buffer.assign(p.yPlaneSize + 2 * p.chromaPlaneSize + 16 + 2 * p.coefNeed, 0);
        p.yPlane = buffer.data();
        p.ySize = static_cast<uint32_t>(buffer.size());
        p.chromaSize = 0;
        // Declared outside the inner block because the decoder still needs the mask bytes during
        // the decode call.
        Bytes mask;
        if (o.clearMask) {
            p.mask = 1;
            // One bit per luma pixel, rounded up to whole bytes: a stride of 176 gives 22.
            p.maskStride = (p.yStride + 7) / 8;
            mask.assign(size_t(p.maskStride) * (p.yPlaneSize / p.yStride + 1), 0);
            p.maskData = mask.data();
        }
        rc = ZpJPEGDec_decode(&s, &p, nullptr, nullptr);
    }
    if (header != nullptr) *header = p;
    if (rc == 0 && out != nullptr) {
        *out = Planes{};
        out->width = p.outputWidth;
        out->height = p.outputHeight;
        out->cw = (p.outputWidth + 1) / 2;
        out->ch = o.outputFormat == ZPJPEG_OUT_YUV420 ? (p.outputHeight + 1) / 2 : p.outputHeight;
        // Drops the stride padding and starts at the plane's offset, so the result compares
        // directly with a reference plane.
        auto crop = [&](const uint8_t* plane, size_t offset, int stride, int w, int h) {
            Bytes b;
            for (int r = 0; r < h; ++r) b.insert(b.end(), plane + offset + size_t(r) * stride, plane + offset + size_t(r) * stride + w);
            return b;
        };
        out->y = crop(p.yPlane, p.lumaOffset, p.yStride, out->width, out->height);
        out->u = crop(p.uPlane, p.chromaOffset, p.chromaStride, out->cw, out->ch);
        out->v = crop(p.vPlane, p.chromaOffset, p.chromaStride, out->cw, out->ch);
    }
    // The release below works on p, so the caller's copy must not keep the same context pointer.
    if (header != nullptr) header->context = nullptr;
    ZpJPEGDec_release(&p);
    return rc;
}

double Psnr(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size() || a.empty()) return -1;
    double se = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        double d = double(a[i]) - double(b[i]);
        se += d * d;
    }
    // Identical planes would divide by zero below. For scale, a difference of 1 in every sample
    // gives about 48.1 dB.
    if (se == 0) return 1000;
    return 10 * std::log10(255.0 * 255.0 * double(a.size()) / se);
}

// When either picture is gray, only luma is compared. A plane size mismatch gives -1, which also
// wins the minimum.
double MinPsnr(const Planes& a, const Planes& b, bool luma_only) {
    if (a.width != b.width || a.height != b.height) return -1;
    double m = Psnr(a.y, b.y);
    if (luma_only || a.cw == 0 || b.cw == 0) return m;
    if (a.cw != b.cw || a.ch != b.ch) return -1;
    return std::min({m, Psnr(a.u, b.u), Psnr(a.v, b.v)});
}

std::vector<MarkerAt> Markers(const Bytes& d) {
    std::vector<MarkerAt> out;
    size_t p = 0;
    bool entropy = false;
    while (p + 1 < d.size()) {
        // FF 00 is a stuffed data byte and FF FF is fill, so advancing one byte finds the marker
        // at the last FF.
        if (d[p] != 0xFF || d[p + 1] == 0x00 || d[p + 1] == 0xFF) {
            if (!entropy && d[p] != 0xFF) break;  // not a marker where one must be
            ++p;
            continue;
        }
        uint8_t code = d[p + 1];
        out.push_back({p, code});
        // These markers have no length field. The entropy flag is kept, so scan data after a
        // restart marker, or padding after an end marker, is still skipped.
        if (code == 0xD8 || code == 0xD9 || (code >= 0xD0 && code <= 0xD7)) {
            p += 2;
            continue;
        }
        if (p + 3 >= d.size()) break;
        // The big-endian length counts its own two bytes but not the marker: 00 43 is 67, so the
        // scan moves on 69.
        size_t len = (size_t(d[p + 2]) << 8) | d[p + 3];
        p += 2 + len;
        entropy = code == 0xDA;
    }
    return out;
}

// Thumbnails inside application segments do not split a picture, since Markers jumps over segment
// contents. A picture without an end marker is not returned.
std::vector<Bytes> SplitStream(const Bytes& stream) {
    std::vector<Bytes> frames;
    size_t start = 0;
    for (const MarkerAt& m : Markers(stream)) {
        if (m.code == 0xD8) start = m.offset;
        if (m.code == 0xD9) frames.emplace_back(stream.begin() + start, stream.begin() + m.offset + 2);
    }
    return frames;
}

Bytes WithoutHuffmanTables(const Bytes& jpeg) {
    Bytes out;
    size_t copied = 0;
    for (const MarkerAt& m : Markers(jpeg)) {
        if (m.code != 0xC4) continue;
        size_t len = (size_t(jpeg[m.offset + 2]) << 8) | jpeg[m.offset + 3];
        out.insert(out.end(), jpeg.begin() + copied, jpeg.begin() + m.offset);
        // Copying resumes just past the segment: a table at offset 100 with length 31 resumes at
        // 133.
        copied = m.offset + 2 + len;
    }
    out.insert(out.end(), jpeg.begin() + copied, jpeg.end());
    return out;
}

// The string holds the input and then output options, so callers append codec options and the path
// after it.
std::string TestSource(int width, int height, int frames) {
    // The test card comes in even sizes only; scaling gives any size.
    return "-f lavfi -i testsrc2=size=" + std::to_string(width + (width & 1)) + "x" +
           std::to_string(height + (height & 1)) + " -vf scale=" + std::to_string(width) + ":" +
           std::to_string(height) + " -frames:v " + std::to_string(frames);
}

// extra comes after the defaults, so it can override the quality setting.
bool MakeFfmpegJpeg(const std::string& path, int width, int height, const Sampling& s, const std::string& extra) {
    return RunCommand("ffmpeg -v error -y " + TestSource(width, height, 1) + " -c:v mjpeg -q:v 3 -pix_fmt " +
                      s.pixFmt + " " + extra + " '" + path + "'");
}

// ffmpeg picks the file format from the extension, so path should end in .ppm.
bool MakePpm(const std::string& path, int width, int height) {
    return RunCommand("ffmpeg -v error -y " + TestSource(width, height, 1) + " -pix_fmt rgb24 '" + path + "'");
}

}  // namespace jpegtest
