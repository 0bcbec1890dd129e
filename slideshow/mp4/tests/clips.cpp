// Builds the test clips with ffmpeg and reads ffprobe's and ffmpeg's view of them.
#include "clips.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

namespace mp4test {
namespace {

// Both sources run endlessly, so a recipe needs its own -t. At 15 pictures a second, -t 10 gives
// 150 frames. The trailing space lets further arguments be appended directly.
const char* kVideo = "-f lavfi -i testsrc=size=176x144:rate=15 ";
const char* kAudio = "-f lavfi -i sine=frequency=440:sample_rate=22050 ";

// Returns the ffmpeg arguments between the common options and the output path, or an empty string
// for a name without a recipe.
std::string Recipe(const std::string& name) {
    std::string v = kVideo;
    // The explicit maps put the video first and the audio second, so stream 0 of these clips is
    // the video.
    std::string va = v + kAudio + "-map 0:v -map 1:a -c:a aac -ac 1 ";
    // Built once, on the first call. Each recipe must name its format with -f, because ClipPath
    // writes to a temporary name whose ending tells ffmpeg nothing about the container.
    static const std::map<std::string, std::string> kRecipes = {
        {"xvid.mp4", v + "-c:v libxvid -bf 0 -t 10 -f mp4"},
        {"xvid_aac.mp4", va + "-c:v libxvid -bf 0 -t 10 -f mp4"},
        {"xvid_aac_fast.mp4", va + "-c:v libxvid -bf 0 -movflags +faststart -t 10 -f mp4"},
        {"mpeg4.3gp", v + "-c:v mpeg4 -bf 0 -t 10 -f 3gp"},
        {"mpeg4_aac.3gp", va + "-c:v mpeg4 -bf 0 -t 10 -f 3gp"},
        {"mpeg4_aac_fast.3gp", va + "-c:v mpeg4 -bf 0 -movflags +faststart -t 10 -f 3gp"},
        {"h263.3gp", v + "-c:v h263 -t 10 -f 3gp"},
        {"avc.mp4", v + "-c:v libx264 -bf 0 -t 10 -f mp4"},
        {"audio.3gp", std::string(kAudio) + "-c:a aac -t 10 -f 3gp"},
        {"big.mp4", "-f lavfi -i testsrc2=size=704x576:rate=5 -c:v mpeg4 -q:v 1 -g 1 -bf 0 -t 1 -f mp4"},
        {"yuv", v + "-pix_fmt yuv420p -t 2 -f rawvideo"},
        {"pgmyuv", v + "-t 0.6 -c:v pgmyuv -f image2pipe"},
        {"xvid_ts1000.mp4", v + "-c:v libxvid -bf 0 -video_track_timescale 1000 -t 10 -f mp4"},
        // Movie and video timescales of ffmpeg's defaults (1000/12800 at 25 fps), of
        // cameras (1000/90000) and of QuickTime (600/30000 at NTSC rate); key frames every 10.
        {"xvid_12800.mp4", "-f lavfi -i testsrc=size=176x144:rate=25 -c:v libxvid -bf 0 -g 10 -t 4 -f mp4"},
        {"xvid_90000.mp4", "-f lavfi -i testsrc=size=176x144:rate=30 -c:v libxvid -bf 0 -g 10 "
                           "-video_track_timescale 90000 -t 4 -f mp4"},
        {"xvid_600.mp4", "-f lavfi -i testsrc=size=176x144:rate=30000/1001 -c:v libxvid -bf 0 -g 10 "
                         "-movie_timescale 600 -video_track_timescale 30000 -t 4 -f mp4"},
        // A second audio track (8 kHz stereo) after the first (22,050 Hz mono).
        {"two_audio.mp4", v + kAudio + "-f lavfi -i sine=frequency=880:sample_rate=8000 -map 0:v -map 1:a -map 2:a "
                          "-c:v libxvid -bf 0 -c:a aac -ac:a:0 1 -ac:a:1 2 -t 2 -f mp4"},
        {"aac.mov", va + "-c:v libxvid -bf 0 -t 2 -f mov"},
        {"xvid_frag.mp4", v + "-c:v libxvid -bf 0 -movflags frag_keyframe+empty_moov -t 2 -f mp4"},
        {"bars.mp4", "-f lavfi -i smptebars=size=176x144:rate=15 -c:v libxvid -bf 0 -q:v 2 -t 1 -f mp4"},
        {"mpeg4_bf.mp4", v + "-c:v mpeg4 -bf 2 -g 12 -t 2 -f mp4"},
        {"noise32.mp4", "-f lavfi -i testsrc2=size=32x32:rate=15 -vf noise=alls=100:allf=t -c:v mpeg4 -q:v 1 -g 1 "
                        "-bf 0 -t 1 -f mp4"},
        // Elementary streams the writer cuts into samples.
        {"xvid.m4v", v + "-c:v libxvid -bf 0 -t 4 -f m4v"},
        {"h263.h263", v + "-c:v h263 -t 4 -f h263"},
        {"x264.h264", v + "-pix_fmt yuv420p -c:v libx264 -bf 0 -t 4 -f h264"},
        {"x264_slices.h264", v + "-pix_fmt yuv420p -c:v libx264 -bf 0 -x264-params slices=4 -t 4 -f h264"},
        {"x264_odd.h264", "-f lavfi -i testsrc=size=174x98:rate=15 -vf setsar=7/5 -c:v libx264 -t 1 -f h264"},
        {"x264_interlaced.h264", "-f lavfi -i testsrc=size=250x140:rate=15 -vf setsar=16/11 -pix_fmt yuv420p "
                                 "-c:v libx264 -flags +ildct+ilme -t 1 -f h264"},
        {"x264_high.h264", "-f lavfi -i testsrc=size=1920x1080:rate=15 -pix_fmt yuv420p -c:v libx264 -profile:v high "
                           "-x264-params cqm=jvt -t 0.2 -f h264"},
        {"aac.adts", std::string(kAudio) + "-c:a aac -t 4 -f adts"},
        {"aac8k.adts", "-f lavfi -i sine=frequency=440:sample_rate=8000 -c:a aac -t 8 -f adts"},
    };
    auto it = kRecipes.find(name);
    return it == kRecipes.end() ? std::string() : it->second;
}

std::string ClipDir() {
    // Without the variable the clips go to a directory relative to the working directory of the
    // test.
    const char* dir = std::getenv("MP4_CLIP_DIR");
    return dir ? dir : "clips";
}

}  // namespace

// Returns the path of a clip and builds it on first use. A readable file is taken as it is, so
// after a change to a recipe the old clip has to be deleted before the new one is made.
std::string ClipPath(const std::string& name) {
    std::string path = ClipDir() + "/" + name;
    if (access(path.c_str(), R_OK) == 0) return path;
    std::string recipe = Recipe(name);
    EXPECT_FALSE(recipe.empty()) << "no recipe for " << name;
    // The process id keeps test programs running side by side from writing to the same temporary
    // file. The rename within one directory then shows other processes either no clip or a
    // complete one.
    std::string tmp = path + ".part" + std::to_string(getpid());
    // The && chain leaves the final path absent when ffmpeg fails, so a later call tries again
    // instead of using a partial clip. -nostdin keeps ffmpeg from reading the terminal of the
    // test.
    std::string cmd = "mkdir -p '" + ClipDir() + "' && ffmpeg -nostdin -v error -y " + recipe + " '" + tmp +
                      "' && mv -f '" + tmp + "' '" + path + "'";
    // ASSERT macros need a void function, so a failed build is only recorded here and the path is
    // still returned.
    EXPECT_EQ(testsupport::RunCommand(cmd), 0) << cmd;
    // After a successful move there is nothing left under this name; after a failure this deletes
    // the partial output.
    std::remove(tmp.c_str());
    return path;
}

Bytes Clip(const std::string& name) { return testsupport::ReadFile(ClipPath(name)); }

const std::vector<std::string>& Mpeg4Clips() {
    static const std::vector<std::string> kClips = {"xvid.mp4",  "xvid_aac.mp4",  "xvid_aac_fast.mp4",
                                                    "mpeg4.3gp", "mpeg4_aac.3gp", "mpeg4_aac_fast.3gp"};
    return kClips;
}

// Turns ffprobe's flat output into a map. The line streams.stream.0.width=176 becomes the key
// streams.stream.0.width with the value 176. Edit lists are ignored, so they do not alter what is
// reported.
std::map<std::string, std::string> Probe(const std::string& path) {
    std::string out = testsupport::CommandOutput("ffprobe -v error -ignore_editlist 1 -show_streams -show_format -of flat '" + path + "'");
    std::map<std::string, std::string> values;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // Splits at the first equals sign, so a value may contain more of them.
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        // Strings arrive in quotes and numbers bare, so "video" is stored as video. Escapes inside
        // a string stay as printed. The size check keeps the subtraction from wrapping on a lone
        // quote.
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        values[line.substr(0, eq)] = value;
    }
    return values;
}

// The stream argument is an ffprobe stream specifier, such as v:0 or a:0. The packets keep the
// order in which ffprobe lists them.
std::vector<Packet> Packets(const std::string& path, const std::string& stream) {
    std::string out = testsupport::CommandOutput("ffprobe -v error -select_streams " + stream +
                                                 " -show_entries packet=pos,size,flags -of csv=p=0 '" + path + "'");
    std::vector<Packet> packets;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // size,pos,flags in ffprobe's own field order
        Packet p{};
        char flags[16] = {};
        if (std::sscanf(line.c_str(), "%lld,%lld,%15s", &p.size, &p.pos, flags) < 2) continue;
        p.key = flags[0] == 'K';
        packets.push_back(p);
    }
    return packets;
}

// Returns one MD5 per output frame, in output order. Error text is discarded and the exit status
// is not checked, so a failing ffmpeg shows up as an empty or short list.
std::vector<std::string> FrameMd5(const std::string& input, const std::string& args) {
    std::string out =
        testsupport::CommandOutput("ffmpeg -nostdin -v error " + input + " " + args + " -f framemd5 - 2>/dev/null");
    std::vector<std::string> md5s;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        // The hash is the last comma-separated field of a line, after the stream, timing and size
        // fields, and is padded with spaces that are stripped below.
        size_t comma = line.rfind(',');
        if (comma == std::string::npos) continue;
        std::string md5 = line.substr(comma + 1);
        while (!md5.empty() && md5.front() == ' ') md5.erase(md5.begin());
        md5s.push_back(md5);
    }
    return md5s;
}

namespace {

// Every frame of the clip's video decoded with the xvid IDCT into one pixel format.
Bytes Decoded(const std::string& name, const char* pixelFormat) {
    // The frames go through a scratch file that is read back before dir goes out of scope. They
    // follow one another without headers, so callers find a frame by its size.
    testsupport::ScratchDir dir;
    std::string out = dir.Path("frames");
    EXPECT_EQ(testsupport::RunCommand("ffmpeg -nostdin -v error -idct xvid -i '" + ClipPath(name) +
                                      "' -map 0:v -f rawvideo -pix_fmt " + pixelFormat + " '" + out + "'"),
              0);
    return testsupport::ReadFile(out);
}

}  // namespace

// Each frame is the Y plane, then U, then V. At 176x144 that is 25,344 + 2 * 6,336 = 38,016 bytes.
Bytes DecodedPlanes(const std::string& name) { return Decoded(name, "yuv420p"); }

// Three bytes per pixel, top row first. At 176x144 a frame has 76,032 bytes, so frame n starts at
// n * 76,032.
Bytes DecodedRgb(const std::string& name) { return Decoded(name, "rgb24"); }

// Hashes the blocks with md5sum, one result per block in the same order, in the hexadecimal form
// FrameMd5 returns, so the two lists can be compared directly.
std::vector<std::string> Md5Of(const std::vector<Bytes>& blocks) {
    testsupport::ScratchDir dir;
    for (size_t i = 0; i < blocks.size(); ++i) {
        char name[32];
        // The zero padding makes the shell's sorted glob follow the block order. Unpadded, 10
        // would sort before 2.
        std::snprintf(name, sizeof name, "%08zu", i);
        testsupport::WriteFile(dir.Path(name), blocks[i]);
    }
    // With no blocks the pattern matches nothing, md5sum fails silently and the result is empty.
    std::string out = testsupport::CommandOutput("cd '" + dir.path() + "' && md5sum -- * 2>/dev/null");
    std::vector<std::string> md5s;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        if (line.size() >= 32) md5s.push_back(line.substr(0, 32));
    return md5s;
}

// Most significant byte first, as MP4 boxes store integers: 512 becomes 00 00 02 00.
Bytes Be32Bytes(unsigned value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value)};
}

// Copies exactly four characters without a terminator, so the string must have at least four.
Bytes Text(const char* fourcc) { return Bytes(fourcc, fourcc + 4); }

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The size field counts its own 8-byte header. The 16 payload bytes of Ftyp therefore give a size
// of 24.
Bytes Box(const char* type, const Bytes& payload) {
    return Cat({Be32Bytes(static_cast<unsigned>(payload.size() + 8)), Text(type), payload});
}

// The version is the top byte of versionFlags and the flags are the low 24 bits. The word is part
// of the payload, so the box is 12 bytes larger than the payload passed in.
Bytes FullBox(const char* type, unsigned versionFlags, const Bytes& payload) {
    return Box(type, Cat({Be32Bytes(versionFlags), payload}));
}

Bytes Ftyp() { return Box("ftyp", Cat({Text("isom"), Be32Bytes(512), Text("isom"), Text("mp41")})); }

// The handler type sits between a zero word and 12 reserved bytes, and a reader tells video (vide)
// from sound (soun) by it.
Bytes Hdlr(const char* handler) {
    return FullBox("hdlr", 0, Cat({Be32Bytes(0), Text(handler), Bytes(12, 0), Text("name")}));
}

// Version 0 layout, with 32-bit times. The duration is in timescale units: 4000 at a timescale of
// 1000 is four seconds.
Bytes Mdhd(unsigned timescale, unsigned duration) {
    return FullBox("mdhd", 0, Cat({Be32Bytes(0), Be32Bytes(0), Be32Bytes(timescale), Be32Bytes(duration), {0x55, 0xC4, 0, 0}}));
}

// Builds a one-track file around the tables under test. mdhd is a finished box, while stbl is only
// the child boxes and gets its own header here. There is no mvhd or tkhd.
Bytes Movie(const char* handler, const Bytes& mdhd, const Bytes& stbl, unsigned mdatBytes) {
    Bytes track = Box("trak", Box("mdia", Cat({mdhd, Hdlr(handler), Box("minf", Box("stbl", stbl))})));
    // The media data comes last, so its first byte lies at 24 + the size of moov + 8 and shifts
    // whenever the tables grow. Chunk offsets meant to point into it must allow for that.
    return Cat({Ftyp(), Box("moov", track), Box("mdat", Bytes(mdatBytes, 0))});
}

}  // namespace mp4test
