// Sample access: every sample's place, size and key flag against ffprobe's packets, the
// sample bytes against ffmpeg's packet MD5s, the split elementary streams against ffmpeg's
// own, and the numeric cases of the tables (runs, sync samples, ADTS headers, numbers past
// the tables).
#include <mp4/krv_mp4.h>
#include <mp4/mp4_file.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "../internal.h"
#include "clips.h"

namespace {

using mp4test::Bytes;

// Opens a clip from memory for the length of a scope. Members are built in the order they are
// declared, so bytes is filled before the initializer of rc hands it to the reader, and the
// destructor finalizes info while bytes still exists. The constructor only stores the result, so a
// test checks rc before it uses info.
struct Opened {
    MP4FileInfo info{};
    Bytes bytes;
    int rc;
    explicit Opened(const std::string& name)
        : bytes(mp4test::Clip(name)), rc(DRS_SKMHandler_MemRead_Init(&info, bytes.data(), bytes.size(), kMp4ModeMemory)) {}
    ~Opened() { DRS_SKMHandler_Finalize(&info); }
};

// Sets the reader's answers for sample n beside ffprobe's packet n, first for the video and then
// for the audio. The counts are asserted before the loops, because the loops run over ffprobe's
// packets and would otherwise ask the reader for samples it does not have.
TEST(SampleTest, PlacesSizesAndKeyFlagsMatchFfprobe) {
    std::vector<std::string> clips = mp4test::Mpeg4Clips();
    clips.insert(clips.end(), {"h263.3gp", "avc.mp4", "audio.3gp"});
    for (const std::string& name : clips) {
        Opened o(name);
        ASSERT_EQ(o.rc, kMp4Ok) << name;
        std::string path = mp4test::ClipPath(name);
        auto video = mp4test::Packets(path, "v");
        ASSERT_EQ(video.size(), o.info.videoFrameCount) << name;
        // The read call is given no capacity, so this buffer has to be larger than any sample
        // together with the header put before it; 1 << 20 is 1,048,576 bytes.
        std::vector<unsigned char> frame(1 << 20);
        for (uint32_t n = 0; n < video.size(); ++n) {
            uint32_t offset = 0, size = 0, count = 0, key = 0;
            DRS_SKMHandler_GetVideoFramePosInFile(&o.info, n, &offset);
            EXPECT_EQ(DRS_SKMHandler_GetVideoFrameSize(&o.info, n, &size), kMp4Ok);
            EXPECT_EQ(offset, video[n].pos) << name << " sample " << n;
            EXPECT_EQ(size, video[n].size) << name << " sample " << n;
            ASSERT_EQ(DRS_SKMHandler_GetVideoFrame(&o.info, n, frame.data(), &count, &key), kMp4Ok);
            // Both flag values are non-zero, 1 for a key frame and 2 for any other frame, so the
            // flag must be compared and not tested as a boolean.
            EXPECT_EQ(key, video[n].key ? 1u : 2u) << name << " sample " << n;
        }
        auto audio = mp4test::Packets(path, "a");
        ASSERT_EQ(audio.size(), o.info.audioSampleCount) << name;
        for (uint32_t n = 0; n < audio.size(); ++n) {
            uint32_t offset = 0;
            EXPECT_EQ(DRS_SKMHandler_GetAudioSamplePosInFile(&o.info, n, &offset), kMp4Ok);
            EXPECT_EQ(offset, audio[n].pos) << name << " audio " << n;
            EXPECT_EQ(DRS_SKMHandler_GetAudioSampleSize(&o.info, n), audio[n].size) << name << " audio " << n;
        }
    }
}

// The reader puts the VOS header before each frame, while a packet copied by ffmpeg holds only
// what the file stores. The test therefore checks that the header equals the decoder configuration
// of the esds, cuts it off and hashes the rest.
TEST(SampleTest, SampleBytesBehindTheVosHeaderMatchFfmpegPackets) {
    for (const std::string& name : mp4test::Mpeg4Clips()) {
        Opened o(name);
        ASSERT_EQ(o.rc, kMp4Ok) << name;
        uint32_t vos = 0;
        DRS_SKMHandler_GetMP4VideoVOSHdrSize(&o.info, &vos);
        ASSERT_GT(vos, 0u) << name;
        std::vector<Bytes> samples;
        std::vector<unsigned char> frame(1 << 20);
        for (uint32_t n = 0; n < o.info.videoFrameCount; ++n) {
            uint32_t count = 0, key = 0, size = 0;
            ASSERT_EQ(DRS_SKMHandler_GetVideoFrame(&o.info, n, frame.data(), &count, &key), kMp4Ok);
            DRS_SKMHandler_GetVideoFrameSize(&o.info, n, &size);
            // The count returned by the read includes the header, while GetVideoFrameSize gives
            // the stored sample alone: a 21-byte header and a 300-byte sample make 321 against
            // 300.
            ASSERT_EQ(count, vos + size);
            ASSERT_EQ(std::memcmp(frame.data(), o.info.boxRecord->video.mp4v.esds.dsi, vos), 0);
            samples.emplace_back(frame.begin() + vos, frame.begin() + count);
        }
        auto want = mp4test::FrameMd5("-i '" + mp4test::ClipPath(name) + "'", "-map 0:v -c copy");
        EXPECT_EQ(mp4test::Md5Of(samples), want) << name;
    }
}

// The audio is compared byte for byte with ffmpeg's ADTS output. The video is compared by its
// frames instead, since a raw m4v stream has no container and ffmpeg has to find the frame bounds
// in the bytes themselves.
TEST(SampleTest, SplitStreamsMatchFfmpeg) {
    for (const char* name : {"xvid_aac.mp4", "mpeg4_aac.3gp"}) {
        Opened o(name);
        ASSERT_EQ(o.rc, kMp4Ok);
        std::string path = mp4test::ClipPath(name);
        testsupport::ScratchDir dir;

        BSFile out{};
        ASSERT_EQ(DRS_SKMHandler_SetOutputStream(dir.Path("audio.aac").c_str(), 4096, &out, kMp4ModeFile), kMp4Ok);
        EXPECT_EQ(DRS_SKMHandler_SplitAudioStream(&o.info, &out), kMp4Ok);
        // The stream is finalized before its file is read back, so that the file is complete by
        // then; the same out is set up again for the video below.
        DRS_SKMHandler_FinalizeInputStream(&out);
        ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -v error -i '" + path + "' -vn -c:a copy -f adts '" +
                                          dir.Path("want.aac") + "'"),
                  0);
        Bytes got = testsupport::ReadFile(dir.Path("audio.aac"));
        // Two empty files would also compare equal, so the result must first be shown to hold
        // something.
        EXPECT_FALSE(got.empty());
        EXPECT_TRUE(got == testsupport::ReadFile(dir.Path("want.aac"))) << name;

        ASSERT_EQ(DRS_SKMHandler_SetOutputStream(dir.Path("video.m4v").c_str(), 4096, &out, kMp4ModeFile), kMp4Ok);
        EXPECT_EQ(DRS_SKMHandler_SplitVideoStream(&o.info, &out), kMp4Ok);
        DRS_SKMHandler_FinalizeInputStream(&out);
        // No copy option is passed here or for the original clip, so ffmpeg decodes both and the
        // hashes are those of pictures, not of packets.
        auto split = mp4test::FrameMd5("-f m4v -i '" + dir.Path("video.m4v") + "'", "");
        EXPECT_EQ(split.size(), o.info.videoFrameCount);
        EXPECT_EQ(split, mp4test::FrameMd5("-i '" + path + "'", "-map 0:v")) << name;
    }
}

// All video and audio samples of an open file, as the decoders receive them.
std::vector<Bytes> AllSamples(MP4FileInfo* info) {
    std::vector<Bytes> out;
    // One buffer serves all reads and is overwritten by each, so every sample is copied out before
    // the next call. Video samples come first and audio samples after them, which lets two results
    // be compared as whole vectors.
    std::vector<unsigned char> buffer(1 << 20);
    for (uint32_t n = 0; n < info->videoFrameCount; ++n) {
        uint32_t count = 0, key = 0;
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns one.
        EXPECT_EQ(DRS_SKMHandler_GetVideoFrame(info, n, buffer.data(), &count, &key), kMp4Ok);
        out.emplace_back(buffer.begin(), buffer.begin() + count);
    }
    for (uint32_t n = 0; n < info->audioSampleCount; ++n) {
        uint32_t count = 0;
        EXPECT_EQ(DRS_SKMHandler_GetAudioSample(info, n, buffer.data(), &count), kMp4Ok);
        out.emplace_back(buffer.begin(), buffer.begin() + count);
    }
    return out;
}

// The samples read from memory are the reference; the same clip is then opened through a file
// stream set up by hand, which lets the test choose the window size.
TEST(SampleTest, SmallFileWindowsReadWhatMemoryReads) {
    for (const char* name : {"xvid_aac.mp4", "mpeg4_aac.3gp"}) {
        Opened memory(name);
        ASSERT_EQ(memory.rc, kMp4Ok);
        std::vector<Bytes> want = AllSamples(&memory.info);
        // Windows smaller than a box, a sample and the whole file: the scan steps back
        // across refills and large samples bypass the window.
        for (uint32_t window : {64u, 4096u}) {
            std::vector<unsigned char> buffer(window);
            MP4FileInfo info{};
            info.stream.file = std::fopen(mp4test::ClipPath(name).c_str(), "rb");
            ASSERT_NE(info.stream.file, nullptr);
            // The window belongs to the vector of this round, which has to outlive every read made
            // through info.
            info.stream.buffer = buffer.data();
            info.stream.bufferSize = window;
            info.stream.mode = kBSFileModeFile;
            info.stream.fileSize = getFileSize(info.stream.file);
            info.stream.bitPos = 8;
            ASSERT_EQ(DRS_SKMHandler_Read_Init(&info, nullptr, nullptr, 0, 0), kMp4Ok) << name;
            EXPECT_EQ(info.videoFrameCount, memory.info.videoFrameCount);
            EXPECT_EQ(info.audioSampleCount, memory.info.audioSampleCount);
            EXPECT_EQ(info.vopTimeResolution, memory.info.vopTimeResolution);
            EXPECT_TRUE(AllSamples(&info) == want) << name << " window " << window;
            // This info is not held by an Opened, so it has to be finalized by hand at the end of
            // each round.
            DRS_SKMHandler_Finalize(&info);
        }
    }
}

// A record whose tables the test owns (never finalized).
struct Tables {
    skm_file record{};
    MP4FileInfo info{};
    std::vector<SkmStscEntry> stsc;
    std::vector<uint32_t> stco, sizes, stss;
    std::vector<SkmSttsEntry> stts;
    // The record pointer refers to a member of the same object, so a copied Tables would still
    // point at the record it was copied from.
    Tables() { info.boxRecord = &record; }
    // Lends the vectors' storage to a track without copying it. Assigning to a vector can move its
    // storage and change its length, so Fill must be called again after such a change. It does not
    // touch stsc.runStarts.
    void Fill(SkmTrack& t) {
        t.stsc.entries = stsc.data();
        t.stsc.entryCount = static_cast<uint32_t>(stsc.size());
        t.stco.offsets = stco.data();
        t.stco.entryCount = static_cast<uint32_t>(stco.size());
        t.stsz.sizes = sizes.data();
        t.stsz.sampleCount = static_cast<uint32_t>(sizes.size());
        t.stss.samples = stss.data();
        t.stss.entryCount = static_cast<uint32_t>(stss.size());
        t.stts.entries = stts.data();
        t.stts.entryCount = static_cast<uint32_t>(stts.size());
    }
};

// The runs say that chunks 1 and 2 hold three samples each and that chunks from 3 on hold two,
// which with four chunks gives 3 + 3 + 2 + 2 = 10 samples. Samples count from 0 in the calls, but
// chunks and sync samples count from 1 in the tables.
TEST(SampleTest, TableCases) {
    Tables t;
    t.stsc = {{1, 3, 1}, {3, 2, 1}};
    t.stco = {1000, 2000, 3000, 4000};
    t.sizes.assign(10, 100);
    t.stss = {1, 31, 61};
    // Samples 0 to 3 last 10 units and samples 4 to 9 last 20, so the duration checks below fall
    // on either side of that border.
    t.stts = {{4, 10}, {6, 20}};
    t.Fill(t.record.video);
    t.Fill(t.record.audio);
    t.info.videoFrameCount = t.info.audioSampleCount = 10;

    struct Pos {
        uint32_t n, offset;
    };
    // The runs walked, and found by their index (as the reader builds it for the video).
    for (bool indexed : {false, true}) {
        if (indexed) mp4::IndexRuns(t.record.video);
        // Sample 4 is the second one in chunk 2, so it lies at 2000 + 100 = 2100; sample 9 is the
        // second one in chunk 4, at 4100. Samples 10 and 5000 are past the end and give 0.
        for (Pos p : {Pos{0, 1000}, Pos{4, 2100}, Pos{6, 3000}, Pos{9, 4100}, Pos{10, 0}, Pos{5000, 0}}) {
            // The start value of 1 shows that a result of 0 was really written.
            uint32_t offset = 1;
            DRS_SKMHandler_GetVideoFramePosInFile(&t.info, p.n, &offset);
            EXPECT_EQ(offset, p.offset) << p.n << " " << indexed;
            // Only the video track is ever indexed, so the audio lookup walks the runs in both
            // rounds and must agree with the indexed one.
            EXPECT_EQ(DRS_SKMHandler_GetAudioSamplePosInFile(&t.info, p.n, &offset), p.n < 10 ? kMp4Ok : kMp4PastSamples);
            EXPECT_EQ(offset, p.offset) << p.n;
        }
    }
    // The record is never finalized, so the test frees the index itself. The pointer is then
    // cleared because the later lookup without an index uses the same track.
    std::free(t.record.video.stsc.runStarts);
    t.record.video.stsc.runStarts = nullptr;
    uint32_t size = 7;
    EXPECT_EQ(DRS_SKMHandler_GetVideoFrameSize(&t.info, 10, &size), kMp4PastSamples);
    EXPECT_EQ(size, 0u);
    // Adding one to this number would wrap to 0, so it checks that the range test holds for the
    // largest index as well.
    EXPECT_EQ(DRS_SKMHandler_GetAudioSampleSize(&t.info, 0xFFFFFFFF), 0u);
    EXPECT_EQ(DRS_SKMHandler_GetVideoFrameDuration(&t.info, 3), 10u);
    EXPECT_EQ(DRS_SKMHandler_GetVideoFrameDuration(&t.info, 5), 20u);
    EXPECT_EQ(DRS_SKMHandler_GetAudioSampleDuration(&t.info, 11), 0u);

    struct Key {
        uint32_t n, prev, next;
    };
    t.info.videoFrameCount = 90;
    // Sync samples 1, 31 and 61 are frames 0, 30 and 60. Frame 45 lies between 30 and 60; frame 61
    // has no later key frame, so the next one is given as the frame count, 90.
    for (Key k : {Key{45, 30, 60}, Key{61, 60, 90}, Key{0, 0, 30}}) {
        uint32_t prev = 1, next = 1;
        DRS_SKMHandler_GetPrevVideoKeyFrameNum(&t.info, k.n, &prev);
        DRS_SKMHandler_GetNextVideoKeyFrameNum(&t.info, k.n, &next);
        EXPECT_EQ(prev, k.prev) << k.n;
        EXPECT_EQ(next, k.next) << k.n;
    }

    // Chunks named by a run but missing from the chunk-offset table, and empty runs.
    t.stsc = {{0, 5, 1}, {2, 0, 1}, {3, 4, 1}};
    t.stco = {1000};
    // Both tables were replaced and the chunk table shrank from four entries to one, so the
    // pointers and counts are set again. Sample 0 now falls in a run that starts at chunk 0, a
    // number no chunk has, and its position must be 0.
    t.Fill(t.record.video);
    for (bool indexed : {false, true}) {
        if (indexed) mp4::IndexRuns(t.record.video);
        uint32_t offset = 1;
        DRS_SKMHandler_GetVideoFramePosInFile(&t.info, 0, &offset);
        EXPECT_EQ(offset, 0u);
    }
    std::free(t.record.video.stsc.runStarts);
}

TEST(SampleTest, SamplesAreReadAsDecodersWantThem) {
    // Sample bytes live in the "file" the stream reads: 300 bytes of video at 1000, 200
    // of AAC at 2000.
    std::vector<unsigned char> file(4000);
    // Since 7 and 256 have no common factor, the pattern repeats only after 256 bytes, and a read
    // that starts a few bytes off fails the comparisons.
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<unsigned char>(i * 7);
    Tables t;
    t.stsc = {{1, 1, 1}};
    t.stco = {1000};
    t.sizes = {300};
    t.Fill(t.record.video);
    t.info.videoFrameCount = 1;
    t.info.videoCodec = Mp4Code("mp4v");
    std::vector<uint8_t> vos(21, 0xB0);
    t.record.video.mp4v.esds.dsi = vos.data();
    t.record.video.mp4v.esds.dsiLength = 21;
    t.info.stream.buffer = file.data();
    t.info.stream.mode = kBSFileModeMemory;
    // The buffer holds the whole file, so its size, its fill count and the file size are all the
    // same.
    t.info.stream.fileSize = t.info.stream.bufferSize = t.info.stream.bufCount = 4000;
    t.info.stream.bitPos = 8;
    std::vector<unsigned char> dst(400);
    uint32_t count = 0, key = 0;
    ASSERT_EQ(DRS_SKMHandler_GetVideoFrame(&t.info, 0, dst.data(), &count, &key), kMp4Ok);
    // 21 header bytes and 300 sample bytes. The sync table is empty, so the frame is flagged 2.
    EXPECT_EQ(count, 321u);
    EXPECT_EQ(key, 2u);
    EXPECT_EQ(std::memcmp(dst.data() + 21, file.data() + 1000, 300), 0);
    EXPECT_EQ(DRS_SKMHandler_GetVideoFrame(&t.info, 1, dst.data(), &count, &key), kMp4PastSamples);
    EXPECT_EQ(DRS_SKMHandler_GetVideoFrame(&t.info, 0, nullptr, &count, &key), kMp4Refused);

    // A sample whose bytes would leave the file is not read.
    t.stco = {3900};
    // 3900 + 300 = 4200 passes the 4000 bytes of the file. The count is cleared first, to show
    // that a refused read reports no bytes.
    t.Fill(t.record.video);
    count = 0;
    EXPECT_EQ(DRS_SKMHandler_GetVideoFrame(&t.info, 0, dst.data(), &count, &key), kMp4Refused);
    EXPECT_EQ(count, 0u);

    Tables a;
    a.stsc = {{1, 1, 1}};
    a.stco = {2000};
    a.sizes = {200};
    a.Fill(a.record.audio);
    std::vector<uint8_t> config = {0x12, 0x10};
    a.record.audio.mp4a.esds.dsi = config.data();
    a.record.audio.mp4a.esds.dsiLength = 2;
    a.info.audioCodec = Mp4Code("mp4a");
    a.info.audioSampleCount = 1;
    // The copied stream points at the same file bytes, so both records read from one buffer.
    a.info.stream = t.info.stream;
    count = 0;
    ASSERT_EQ(DRS_SKMHandler_GetAudioSample(&a.info, 0, dst.data(), &count), kMp4Ok);
    EXPECT_EQ(count, 207u);
    // The header is built from the two configuration bytes and the sample size. The length counts
    // the 7 header bytes, 207 in all: 207 >> 3 = 25 gives 0x19, and the low three bits, 111, open
    // the next byte, 0xFF.
    EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 7), (Bytes{0xFF, 0xF1, 0x50, 0x80, 0x19, 0xFF, 0xFC}));
    EXPECT_EQ(std::memcmp(dst.data() + 7, file.data() + 2000, 200), 0);
    EXPECT_EQ(DRS_SKMHandler_GetAudioSample(&a.info, 1, dst.data(), &count), kMp4PastSamples);
    EXPECT_EQ(DRS_SKMHandler_GetAudioSample(&a.info, 0, nullptr, &count), kMp4Refused);

    // AMR samples go through unchanged, one after another when split.
    Tables amr;
    amr.stsc = {{1, 3, 1}};
    amr.stco = {100};
    amr.sizes = {32, 32, 32};
    amr.Fill(amr.record.audio);
    amr.info.audioCodec = Mp4Code("samr");
    amr.info.audioSampleCount = 3;
    amr.info.stream = t.info.stream;
    testsupport::ScratchDir dir;
    BSFile out{};
    ASSERT_EQ(DRS_SKMHandler_SetOutputStream(dir.Path("amr").c_str(), 64, &out, kMp4ModeFile), kMp4Ok);
    DRS_SKMHandler_SplitAudioStream(&amr.info, &out);
    DRS_SKMHandler_FinalizeInputStream(&out);
    // Three samples of 32 bytes from offset 100 end at 196, with no header put between them.
    EXPECT_EQ(testsupport::ReadFile(dir.Path("amr")), Bytes(file.begin() + 100, file.begin() + 196));
}

TEST(SampleTest, ConfigurationPartAndFrameNumbers) {
    const unsigned char stream[] = {0, 0, 1, 0xB0, 1, 0, 0, 1, 0xB5, 9, 0, 0, 1, 0xB6, 0x10};
    // The first VOP start code begins at offset 10, and the part before it is the configuration.
    // With 9 bytes no such code is found, so the whole length counts.
    EXPECT_EQ(GetMP4VHeader(stream, sizeof stream), 10);
    EXPECT_EQ(GetMP4VHeader(stream, 9), 9);
    EXPECT_EQ(GetMP4VHeader(stream, 0), 0);

    // Times become frames on the video track's own clock, whatever the movie's: the frame
    // shown at that time (ffmpeg's timescales, a camera's, QuickTime's, and 1,000 for both).
    struct Case {
        const char* clip;
        int ms;
        uint32_t frame;
    };
    // Frame numbers are rounded down: at 25 frames a second, 2500 ms is 62.5 frames and gives 62.
    // From 4000 ms on the answer stays at 100, one past the frame 99 found at 3999 ms, and a
    // negative time gives 0.
    for (Case c : {Case{"xvid_12800.mp4", 1000, 25}, Case{"xvid_12800.mp4", 2500, 62}, Case{"xvid_12800.mp4", 3999, 99},
                   Case{"xvid_12800.mp4", 4000, 100}, Case{"xvid_12800.mp4", 50000, 100},
                   Case{"xvid_90000.mp4", 1000, 30}, Case{"xvid_90000.mp4", 2999, 89}, Case{"xvid_600.mp4", 1000, 29},
                   Case{"xvid_600.mp4", 1001, 30}, Case{"xvid_ts1000.mp4", 1000, 15}, Case{"xvid_ts1000.mp4", 0, 0},
                   Case{"xvid_ts1000.mp4", -5, 0}, Case{"xvid_ts1000.mp4", 9999, 149}}) {
        Bytes bytes = mp4test::Clip(c.clip);
        MP4FileInfo info{};
        ASSERT_EQ(DRS_SKMHandler_MemRead_Init(&info, bytes.data(), uint32_t(bytes.size()), kMp4ModeMemory), kMp4Ok);
        EXPECT_EQ(MS2FrameNum(c.ms, &info), c.frame) << c.clip << " " << c.ms;
        DRS_SKMHandler_Finalize(&info);
    }
    // Without a time table the movie's length is spread over the frames; a long clip's
    // product of time and frame count passes 32 bits.
    MP4FileInfo info{};
    info.movieTimescale = 600;
    info.movieDuration = 3600 * 600;
    info.videoFrameCount = 90000;
    // 3,600,000 ms times 90,000 frames is 324,000,000,000, far beyond 32 bits, and is to give
    // 90,000 once divided by the length of 3,600,000 ms.
    EXPECT_EQ(MS2FrameNum(3600000, &info), 90000u);
    EXPECT_EQ(MS2FrameNum(1800000, &info), 45000u);
    info.movieTimescale = 0;
    // A timescale of 0 gives no length to divide by, so the answer is frame 0.
    EXPECT_EQ(MS2FrameNum(5000, &info), 0u);
}

}  // namespace
