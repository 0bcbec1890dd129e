// Test clips made by ffmpeg on first use into the build tree (shared by every test
// process, each written under a temporary name and renamed into place), and the ffprobe
// and ffmpeg readings the tests compare with.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <platform/test_support.h>

namespace mp4test {

using testsupport::Bytes;

// The clips: "xvid.mp4", "xvid_aac.mp4", "xvid_aac_fast.mp4", "mpeg4.3gp", "mpeg4_aac.3gp",
// "mpeg4_aac_fast.3gp", "h263.3gp", "avc.mp4", "audio.3gp", "big.mp4" (samples above the
// decoder's 40,960-byte input), "yuv" (raw 176x144 4:2:0 frames), "pgmyuv" (9 such frames
// as YUV in PGM), "xvid_ts1000.mp4" (video timescale 1,000), "xvid_12800.mp4",
// "xvid_90000.mp4", "xvid_600.mp4" (movie/video timescales 1000/12800, 1000/90000,
// 600/30000), "bars.mp4" (colour bars), "mpeg4_bf.mp4" (two B-frames between references),
// "two_audio.mp4" (two audio tracks), "aac.mov" (QuickTime sound description version 1),
// "xvid_frag.mp4" (fragmented, samples in movie fragments only), "noise32.mp4" (32x32 key
// frames larger than a picture's 1,536 bytes); elementary streams "xvid.m4v", "h263.h263", "x264.h264" (x264's SEI
// before the first picture), "x264_slices.h264" (four slices a picture), "x264_odd.h264"
// (174x98 4:4:4, 7:5 samples), "x264_interlaced.h264" (250x140 fields, 16:11), "x264_high.h264"
// (1080 lines, High profile with scaling lists), "aac.adts" (22,050 Hz), "aac8k.adts".
std::string ClipPath(const std::string& name);
Bytes Clip(const std::string& name);

// The MPEG-4 clips every comparison runs over.
const std::vector<std::string>& Mpeg4Clips();

// ffprobe's flat output of -show_streams -show_format (durations as the media headers hold
// them, edit lists ignored) as key -> value ("streams.stream.0.width").
std::map<std::string, std::string> Probe(const std::string& path);

// One packet of the video (or audio) stream as ffprobe lists it.
struct Packet {
    long long pos;
    long long size;
    bool key;
};
std::vector<Packet> Packets(const std::string& path, const std::string& stream);

// The md5 column of ffmpeg's framemd5 output for the given arguments (after -i path).
std::vector<std::string> FrameMd5(const std::string& input, const std::string& args);

// Every frame of the clip's video as ffmpeg decodes it with the xvid IDCT: planar YUV 4:2:0.
Bytes DecodedPlanes(const std::string& name);

// Every frame of the clip's video as ffmpeg decodes it (xvid IDCT) and converts it to
// 8-bit RGB: three bytes a pixel, top row first.
Bytes DecodedRgb(const std::string& name);

// The MD5 of each block, computed by md5sum.
std::vector<std::string> Md5Of(const std::vector<Bytes>& blocks);

// Hand-built boxes for the damaged and numeric cases.
Bytes Be32Bytes(unsigned value);
Bytes Text(const char* fourcc);
Bytes Cat(std::initializer_list<Bytes> parts);
Bytes Box(const char* type, const Bytes& payload);
Bytes FullBox(const char* type, unsigned versionFlags, const Bytes& payload);
Bytes Ftyp();
Bytes Hdlr(const char* handler);
Bytes Mdhd(unsigned timescale, unsigned duration);
// ftyp, then moov with one track of the handler (mdhd, hdlr and an stbl holding the given
// boxes), then an mdat of mdatBytes bytes.
Bytes Movie(const char* handler, const Bytes& mdhd, const Bytes& stbl, unsigned mdatBytes = 16);

// A big-endian 32-bit value at p.
inline unsigned Be32(const unsigned char* p) {
    return (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | p[3];
}

}  // namespace mp4test
