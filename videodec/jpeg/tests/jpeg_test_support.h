// Test support for the JPEG decoder and the MJPEG body: a scratch directory, running
// the outside programs that make fixtures and reference pictures (ffmpeg, cjpeg, djpeg,
// jpegtran, exiftool), decoding with our decoder, and per-plane PSNR.
#pragma once

#include <ZpJPEGDecAPI.h>

#include <platform/test_support.h>

#include <cstdint>
#include <string>
#include <vector>

namespace jpegtest {

using Bytes = std::vector<uint8_t>;

using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

// Runs an outside program without the sanitizer preload; true when it exits with 0.
bool RunCommand(const std::string& command);

// A picture as three planes without padding; chroma at cw x ch.
struct Planes {
    int width = 0, height = 0, cw = 0, ch = 0;
    Bytes y, u, v;
};

// Chroma subsampling of a reference in ffmpeg pixel-format terms.
struct Sampling {
    const char* pixFmt;  // ffmpeg rawvideo format
    int dx, dy;          // chroma divisors (0 = no chroma)
};
extern const Sampling kGrey, k420, k422, k444, k440, k411;

// ffmpeg's decode of a JPEG file (or the first frames of a stream) in its native format.
bool FfmpegDecode(const std::string& jpeg, int width, int height, const Sampling& s, std::vector<Planes>* frames,
                  const std::string& input_options = "");
// djpeg's luma at scale 1/scale (-grayscale reads the Y component without conversion).
bool DjpegLuma(const std::string& jpeg, int scale, Planes* out);
// A reference picture reduced to 4:2:0 by averaging (or repeating) its chroma.
Planes To420(const Planes& p);

// Our decoder in single-buffer mode; returns the decoder's error.
struct DecodeOptions {
    int scale = 1;
    int orientation = 0;
    int outputFormat = ZPJPEG_OUT_YUV420;
    bool clearMask = false;   // mask mode with no pixel kept: every pixel written
};
int Decode(const Bytes& jpeg, const DecodeOptions& o, Planes* out, ZpJPEGDecParam* header = nullptr);

// PSNR of one plane in dB (1000 for identical planes); planes must have equal sizes.
double Psnr(const Bytes& a, const Bytes& b);
// The lowest PSNR over the planes that both pictures have; -1 when the sizes differ.
double MinPsnr(const Planes& a, const Planes& b, bool luma_only = false);

// Offsets of every marker 0xFF code outside entropy-coded data, in order.
struct MarkerAt {
    size_t offset;
    uint8_t code;
};
std::vector<MarkerAt> Markers(const Bytes& jpeg);
// The pictures of a motion JPEG stream (concatenated JPEG files).
std::vector<Bytes> SplitStream(const Bytes& stream);
// The picture without its DHT segments.
Bytes WithoutHuffmanTables(const Bytes& jpeg);
// ffmpeg input options for its test card at any size.
std::string TestSource(int width, int height, int frames);
// A picture from ffmpeg's test source: ffmpeg JPEG with the given sampling.
bool MakeFfmpegJpeg(const std::string& path, int width, int height, const Sampling& s, const std::string& extra = "");
// A PPM from the test source, for cjpeg.
bool MakePpm(const std::string& path, int width, int height);

}  // namespace jpegtest
