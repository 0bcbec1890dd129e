// Files the writer makes, read back by the outside readers: ffprobe's streams and packets
// (codec tags, counts, sizes, durations, key flags), ffmpeg's decoded frames and samples
// against the same stream decoded directly, AtomicParsley's box tree, and our own reader.
#include <mp4/mp4_writer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "writer_support.h"

namespace {

using mp4test::Bytes;
using mp4test::ProbePackets;

// One track's worth of input: what the host hands the writer, and what each sample
// must become in the file.
struct Track {
    // Labels failure messages, forms the output file name and selects the codec-specific checks by
    // plain comparison, so the names "mp4v" and "samr" are tied to the test bodies.
    std::string name;
    // Four-character codec code, null for an audio track. Exactly one of video and audio is set,
    // and WriteTrack chooses the adder by whether this one is.
    const char* video;
    const char* audio;
    std::vector<Bytes> units;
    // Filled for MPEG-4 alone. The other tracks leave it empty, and WriteTrack then passes 0, so
    // their expected key flags come from the bitstream instead.
    std::vector<int> keys;  // the key flag handed over (video)
    // Ticks of timescale, the same for each unit of the track: 1000 at 15000 is a fifteenth of a
    // second.
    uint32_t duration;
    uint32_t timescale;
    // Runs parallel to units, as keyFrames does: entry i is the byte count ffprobe must report for
    // the sample made from unit i.
    std::vector<long long> sizes;
    std::vector<bool> keyFrames;
    std::string source;  // what ffmpeg decodes for the comparison; empty: no comparison
};

Track Mpeg4Track() {
    Track t{"mp4v", "mp4v", nullptr, {}, {}, 1000, 15000, {}, {}, mp4test::ClipPath("xvid.m4v")};
    t.units = mp4test::CutM4v(mp4test::Clip("xvid.m4v"), &t.keys);
    for (size_t i = 0; i < t.units.size(); ++i) {
        const Bytes& u = t.units[i];
        // The sample is expected without the configuration headers that may stand in front of the
        // picture, so their length comes off the unit's size.
        t.sizes.push_back(u.size() - GetMP4VHeader(u.data(), int(u.size())));
        // The cutter reports 1 for a key frame and 2 for another, so a test for non-zero would
        // mark each frame as key.
        t.keyFrames.push_back(t.keys[i] == 1);
    }
    return t;
}

Track H263Track() {
    Track t{"s263", "s263", nullptr, {}, {}, 1000, 15000, {}, {}, mp4test::ClipPath("h263.h263")};
    t.units = mp4test::CutH263(mp4test::Clip("h263.h263"));
    for (const Bytes& u : t.units) {
        // An H.263 picture is stored whole, start code included, so the size is unchanged.
        t.sizes.push_back(u.size());
        // After the 22-bit start code and the 8-bit temporal reference, bit 0x02 of the fifth byte
        // is the picture coding type: 0 for intra, 1 for inter.
        t.keyFrames.push_back((u[4] & 0x02) == 0);
    }
    return t;
}

// Works out by hand what a start-code stream turns into. Each kept NAL unit loses its start code
// and gains a length field, so the expected size is neither the unit's size nor a constant less.
Track AvcTrack(const std::string& clip) {
    Track t{clip, "avc1", nullptr, {}, {}, 1000, 15000, {}, {}, mp4test::ClipPath(clip)};
    t.units = mp4test::CutAnnexB(mp4test::Clip(clip));
    for (const Bytes& au : t.units) {
        long long size = 0;
        bool idr = false;
        for (uint32_t off = 0; off < au.size();) {
            uint32_t start = 0, length = 0;
            // Start is counted from the pointer passed in, not from the unit's beginning, hence
            // the off added back below. A start of 0 means that no further start code was found.
            FindAVCStartPos(au.data() + off, uint32_t(au.size() - off), &start, &length);
            if (!start) break;
            int type = au[off + start] & 0x1F;
            // Slices (1 to 5) and SEI (6) go into the sample behind a 2-byte length; parameter
            // sets and delimiters do not. An SEI of 5 bytes with a slice of 200 gives 7 + 202 =
            // 209.
            if (type >= 1 && type <= 6) size += 2 + length;
            // One IDR slice makes the whole picture a key frame, whichever NAL units stand around
            // it.
            idr = idr || type == 5;
            off += start + length;
        }
        t.sizes.push_back(size);
        t.keyFrames.push_back(idr);
    }
    return t;
}

Track AacTrack() {
    Track t{"mp4a", nullptr, "mp4a", {}, {}, 1024, 22050, {}, {}, mp4test::ClipPath("aac.adts")};
    t.units = mp4test::CutAdts(mp4test::Clip("aac.adts"));
    // The 7 bytes are an ADTS header without CRC, which the sample must not carry. AAC frames all
    // count as key frames.
    for (const Bytes& u : t.units) t.sizes.push_back(u.size() - 7), t.keyFrames.push_back(true);
    return t;
}

// Speech frames of the codec's sizes; AMR-NB mode 7 frames decode whatever their payload.
Track SpeechTrack(const char* code, std::vector<size_t> frameSizes, uint8_t header) {
    // 160 ticks at 8000 a second make 20 ms a frame. The empty source leaves the track out of the
    // decoding comparison unless the test builds a stream itself.
    Track t{code, nullptr, code, {}, {}, 160, 8000, {}, {}, ""};
    for (int i = 0; i < 60; ++i) {
        // Sizes are taken in turn, so with {23, 11, 2} frame 4 has 11 bytes. The fill changes from
        // frame to frame and peaks at 0x11 x 12 = 0xCC, which still fits a byte.
        Bytes frame(frameSizes[i % frameSizes.size()], uint8_t(0x11 * (i % 13)));
        // Set after the fill, which covers this byte too; each frame size must therefore be at
        // least 1.
        frame[0] = header;
        t.units.push_back(frame);
        t.sizes.push_back(frame.size());
        t.keyFrames.push_back(true);
    }
    return t;
}

std::vector<Track> AllTracks() {
    std::vector<Track> tracks = {Mpeg4Track(), H263Track(), AvcTrack("x264.h264"), AvcTrack("x264_slices.h264"),
                                 AacTrack(), SpeechTrack("samr", {32}, 0x3C), SpeechTrack("sevc", {23, 11, 2}, 0x04),
                                 SpeechTrack("sqcp", {35, 17, 8, 4}, 0x04)};
    return tracks;
}

// Runs the whole sequence a host goes through: open, add each unit, write the header, finalize.
// The result is the first failure, or what finalizing returns when all before it went well.
int WriteTrack(const std::string& path, const Track& t, int kind) {
    MP4FileInfo info = mp4test::OutputInfo(t.video, t.audio);
    // The track that is not there keeps the defaults of OutputInfo; the one under test gets its
    // own timescale.
    info.videoTimescale = t.video ? t.timescale : 15000;
    info.audioTimescale = t.audio ? t.timescale : 8000;
    // The sample rate has to follow the timescale, since OutputInfo presets 8000 and the AAC clip
    // runs at 22050.
    info.audioSampleRate = info.audioTimescale;
    int rc = DRS_SKMMixer_Init(&info, path.c_str(), 14857, kMp4ModeFile, kind);
    for (size_t i = 0; i < t.units.size() && rc == kMp4Ok; ++i) {
        const Bytes& u = t.units[i];
        rc = t.video ? DRS_SKMMixer_AddVideoFrame(&info, u.data(), uint32_t(u.size()), t.duration,
                                                  i < t.keys.size() ? t.keys[i] : 0)
                     : DRS_SKMMixer_AddAudioSample(&info, u.data(), uint32_t(u.size()), t.duration);
    }
    if (rc == kMp4Ok) rc = DRS_SKMMixer_WriteHeader(&info);
    // Runs after a failure too, so that the record is closed in either case; its own result counts
    // only if nothing failed earlier.
    int finish = DRS_SKMMixer_Finalize(&info);
    return rc == kMp4Ok ? finish : rc;
}

// AtomicParsley walks the whole box tree and accounts for every byte of the file.
void ExpectAtomicParsleyReads(const std::string& path, size_t fileSize) {
    // The error stream is merged into the output because the search for "error" below reads this
    // one string.
    std::string tree = testsupport::CommandOutput("AtomicParsley '" + path + "' -T 2>&1");
    EXPECT_NE(tree.find("Total size: " + std::to_string(fileSize) + " bytes"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("error"), std::string::npos) << tree;
    // The chunk offset table lies deep inside the movie box, so its name in the output shows that
    // the walk got down to the sample tables.
    EXPECT_NE(tree.find("Atom stco"), std::string::npos) << tree;
}

TEST(WriterPeerTest, EveryCodecInEveryKindReadsBackInFfprobeAndOurReader) {
    mp4test::FixedClock clock;
    ASSERT_TRUE(testsupport::ProgramInstalled("ffprobe"));
    ASSERT_TRUE(testsupport::ProgramInstalled("AtomicParsley"));
    testsupport::ScratchDir dir;
    for (const Track& t : AllTracks()) {
        // Also the precondition for reading frame 3 and sample 5 further down.
        ASSERT_GT(t.units.size(), 10u) << t.name;
        for (int kind = 7001; kind <= 7005; ++kind) {
            std::string where = t.name + " kind " + std::to_string(kind);
            std::string path = dir.Path(t.name + std::to_string(kind) + ".mp4");
            ASSERT_EQ(WriteTrack(path, t, kind), kMp4Ok) << where;
            auto probe = mp4test::Probe(path);
            EXPECT_EQ(probe["streams.stream.0.codec_tag_string"], t.video ? t.video : t.audio) << where;
            // A key that ffprobe did not print compares as empty, so this asserts that the file
            // has no second stream.
            EXPECT_EQ(probe["streams.stream.1.codec_type"], "") << where;
            // Counted in ticks of the track: 60 speech frames of 160 ticks give 9600.
            EXPECT_EQ(probe["streams.stream.0.duration_ts"], std::to_string(t.duration * t.units.size())) << where;
            auto packets = ProbePackets(path, "0");
            // Fatal on a mismatch, because the loop indexes sizes and keyFrames by packet number.
            ASSERT_EQ(packets.size(), t.sizes.size()) << where;
            for (size_t i = 0; i < packets.size(); ++i) {
                EXPECT_EQ(packets[i].size, t.sizes[i]) << where << " packet " << i;
                EXPECT_EQ(packets[i].duration, t.duration) << where << " packet " << i;
                EXPECT_EQ(packets[i].key, bool(t.keyFrames[i])) << where << " packet " << i;
            }
            Bytes file = testsupport::ReadFile(path);
            if (t.name == "mp4v") {
                // Rates of a whole track overflow 32 bits on the way (bytes x 8 x timescale).
                Bytes esds = mp4test::FindBox(file, {"moov", "trak", "mdia", "minf", "stbl", "stsd", "mp4v", "esds"});
                ASSERT_GT(esds.size(), 32u);
                unsigned long long total = 0, largest = 0;
                for (long long size : t.sizes) total += size, largest = std::max<unsigned long long>(largest, size);
                // OutputInfo gives the frame rate in tenths, so 150 / 10 is 15 frames a second. A
                // largest sample of 2000 bytes gives 2000 x 8 x 15 = 240,000 bits a second.
                unsigned long long peak = largest * 8 * 150 / 10;
                // With one-byte descriptor lengths the decoder configuration puts the buffer size
                // at bytes 21 to 23, the peak rate at 24 and the average rate at 28.
                EXPECT_EQ(mp4test::Be32(&esds[24]), peak) << where;
                // Bits over seconds, multiplied before dividing: 120,000 bytes in 60 frames of
                // 1000 ticks at 15000 give 14,400,000,000 / 60,000 = 240,000.
                EXPECT_EQ(mp4test::Be32(&esds[28]), total * 8 * t.timescale / (t.duration * t.units.size())) << where;
                // The mask drops the stream type byte that shares this word. The buffer is the
                // peak plus a fifth, so 240,000 becomes 288,000.
                EXPECT_EQ(mp4test::Be32(&esds[20]) & 0xFFFFFF, peak * 12 / 10) << where;
            }
            // AtomicParsley refuses the "skm3" and "k3g1" brands before reading a box.
            if (kind >= 7003) ExpectAtomicParsleyReads(path, file.size());

            MP4FileInfo read{};
            ASSERT_EQ(DRS_SKMHandler_MemRead_Init(&read, file.data(), uint32_t(file.size()), kMp4ModeMemory), kMp4Ok)
                << where;
            EXPECT_EQ(t.video ? read.videoFrameCount : read.audioSampleCount, t.units.size()) << where;
            EXPECT_EQ(t.video ? read.videoCodec : read.audioCodec, mp4test::Code4(t.video ? t.video : t.audio));
            if (t.video) {
                EXPECT_EQ(DRS_SKMHandler_GetVideoFrameDuration(&read, 3), t.duration) << where;
            } else {
                EXPECT_EQ(DRS_SKMHandler_GetAudioSampleSize(&read, 5), uint32_t(t.sizes[5])) << where;
            }
            DRS_SKMHandler_Finalize(&read);
        }
    }
}

TEST(WriterPeerTest, DecodedFramesAndSamplesEqualTheSourceStreams) {
    testsupport::ScratchDir dir;
    for (const Track& t : AllTracks()) {
        std::string source = t.source;
        if (t.name == "samr") {
            // The same frames as a raw AMR file, which ffmpeg reads on its own.
            Bytes amr = {'#', '!', 'A', 'M', 'R', '\n'};
            // Each unit already begins with 0x3C, the frame header for mode 7 with the quality bit
            // set, so the units simply joined after the magic line form a valid AMR file.
            for (const Bytes& u : t.units) amr.insert(amr.end(), u.begin(), u.end());
            source = dir.Path("frames.amr");
            ASSERT_TRUE(testsupport::WriteFile(source, amr));
        }
        // The "sevc" and "sqcp" tracks end here: they have no source stream to compare with.
        if (source.empty()) continue;
        std::string path = dir.Path(t.name + ".3gp");
        ASSERT_EQ(WriteTrack(path, t, 7004), kMp4Ok) << t.name;
        auto expected = mp4test::FrameMd5("-i '" + source + "'", "");
        auto got = mp4test::FrameMd5("-i '" + path + "'", "");
        // Two empty lists would compare equal if ffmpeg failed on both inputs, so the source must
        // yield frames first.
        ASSERT_GT(expected.size(), 10u) << t.name;
        EXPECT_EQ(got, expected) << t.name;
    }
}

// A picture of four slices is one sample: readers see as many pictures as the stream
// holds, each with the picture's duration, and the track lasts as long as its samples.
TEST(WriterPeerTest, SlicesOfOnePictureShareOneSample) {
    testsupport::ScratchDir dir;
    Track t = AvcTrack("x264_slices.h264");
    std::string path = dir.Path("slices.mp4");
    ASSERT_EQ(WriteTrack(path, t, 7003), kMp4Ok);
    std::string count = testsupport::CommandOutput(
        "ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames,nb_frames -of csv=p=0 '" +
        path + "'");
    // One field is the count the file announces and the other the pictures decoded. Both must be
    // the same number, so the order in which ffprobe prints them does not matter.
    EXPECT_EQ(count, std::to_string(t.units.size()) + "," + std::to_string(t.units.size()) + "\n");
    std::string direct = testsupport::CommandOutput(
        "ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 '" + t.source + "'");
    EXPECT_EQ(direct, std::to_string(t.units.size()) + "\n");
}

// Both tracks in one file, and an output held in memory (spilling into its file or
// written at the end) gives the same bytes as a file output.
TEST(WriterPeerTest, VideoAndAudioTogetherAndMemoryOutputs) {
    // The three outputs are compared byte for byte, and a creation time that moved on between them
    // would make them differ.
    mp4test::FixedClock clock;
    testsupport::ScratchDir dir;
    Track video = Mpeg4Track(), audio = AacTrack();
    // Writes the same interleaved input with a given output mode and buffer size and returns the
    // finished file's bytes.
    auto write = [&](const std::string& path, int mode, uint32_t buffer) {
        MP4FileInfo info = mp4test::OutputInfo("mp4v", "mp4a");
        info.audioTimescale = info.audioSampleRate = 22050;
        EXPECT_EQ(DRS_SKMMixer_Init(&info, path.c_str(), buffer, mode, 7003), kMp4Ok);
        size_t v = 0, a = 0;
        // Interleaved as a recorder delivers them: audio about every 46 ms, video every 67.
        while (v < video.units.size() || a < audio.units.size()) {
            // Compares the start times v x 1000 / 15000 and a x 1024 / 22050 by cross-multiplying,
            // so nothing is rounded. The order begins video, audio, audio, video: at a = 1 the
            // second frame's 22,050,000 exceeds 15,360,000, at a = 2 it is below 30,720,000. Once
            // one track runs out, the other is taken to its end.
            bool takeVideo = a >= audio.units.size() || (v < video.units.size() && v * 1000 * 22050 <= a * 1024 * 15000);
            if (takeVideo) {
                const Bytes& u = video.units[v];
                EXPECT_EQ(DRS_SKMMixer_AddVideoFrame(&info, u.data(), uint32_t(u.size()), 1000, video.keys[v]), kMp4Ok);
                ++v;
            } else {
                const Bytes& u = audio.units[a++];
                EXPECT_EQ(DRS_SKMMixer_AddAudioSample(&info, u.data(), uint32_t(u.size()), 1024), kMp4Ok);
            }
        }
        EXPECT_EQ(DRS_SKMMixer_WriteHeader(&info), kMp4Ok);
        EXPECT_EQ(DRS_SKMMixer_Finalize(&info), kMp4Ok);
        return testsupport::ReadFile(path);
    };
    std::string path = dir.Path("both.mp4");
    Bytes file = write(path, kMp4ModeFile, 14857);
    auto probe = mp4test::Probe(path);
    EXPECT_EQ(probe["streams.stream.0.codec_tag_string"], "mp4v");
    EXPECT_EQ(probe["streams.stream.1.codec_tag_string"], "mp4a");
    EXPECT_EQ(probe["streams.stream.0.nb_frames"], std::to_string(video.units.size()));
    EXPECT_EQ(probe["streams.stream.1.nb_frames"], std::to_string(audio.units.size()));
    EXPECT_EQ(mp4test::FrameMd5("-i '" + path + "'", "-map 0:a"), mp4test::FrameMd5("-i '" + audio.source + "'", ""));
    EXPECT_EQ(mp4test::FrameMd5("-i '" + path + "'", "-map 0:v"), mp4test::FrameMd5("-i '" + video.source + "'", ""));
    ExpectAtomicParsleyReads(path, file.size());
    // A buffer of 4096 makes the memory output spill into its file on the way.
    EXPECT_EQ(write(dir.Path("spill.skm"), kMp4ModeMemory, 4096), file);
    // With 100 bytes more than the finished file, the buffer can hold the whole movie until the
    // end.
    EXPECT_EQ(write(dir.Path("held.skm"), kMp4ModeMemory, uint32_t(file.size() + 100)), file);
}

}  // namespace
