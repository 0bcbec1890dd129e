// The tools on top of the adders and the jobs on top of the writer: the audio track copy,
// the elementary-stream cutters (cut at every frame boundary), re-encoding and cropping;
// and the writer driven as a recorder drives it: a very long recording, a disk that fills
// up, an H.264 file that ends on an SEI before the next file starts.
#include <mp4/krv_mp4.h>
#include <mp4/mp4_reencode.h>
#include <mp4/mp4_writer.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <functional>

#include "writer_support.h"

namespace {

using mp4test::Be32;
using mp4test::Bytes;
using mp4test::FindBox;

// Opens a written file with our reader from memory. The bytes are a member, so they outlive the
// Finalize in the destructor, and a failed open is reported while the test goes on.
struct Reader {
    MP4FileInfo info{};
    Bytes bytes;
    explicit Reader(const std::string& path) : bytes(testsupport::ReadFile(path)) {
        EXPECT_EQ(DRS_SKMHandler_MemRead_Init(&info, bytes.data(), uint32_t(bytes.size()), kMp4ModeMemory), kMp4Ok)
            << path;
    }
    ~Reader() { DRS_SKMHandler_Finalize(&info); }
};

// Counts the packets ffprobe actually reads, not the number the header announces, and trims the
// line end and separator so that the result compares with a plain number.
std::string Count(const std::string& path, const std::string& stream) {
    std::string out = testsupport::CommandOutput("ffprobe -v error -count_packets -select_streams " + stream +
                                                 " -show_entries stream=nb_read_packets -of csv=p=0 '" + path + "'");
    while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
    return out;
}

// The copy codec hashes the packets as they are stored, without decoding, so a difference of one
// byte in a sample shows.
std::vector<std::string> PacketMd5s(const std::string& path) {
    return mp4test::FrameMd5("-i '" + path + "'", "-map 0:v -c copy");
}

// An AAC file of 50 frames of 1,024 samples at 8,000 Hz made by the writer.
std::string WriteAacSource(const testsupport::ScratchDir& dir, std::vector<Bytes>* frames) {
    *frames = mp4test::CutAdts(mp4test::Clip("aac8k.adts"));
    // The clip has to hold at least 50 frames; a shorter one would be filled up with empty units.
    frames->resize(50);
    // The preset audio timescale and rate of 8000 suit this clip, so nothing is overridden.
    MP4FileInfo info = mp4test::OutputInfo(nullptr, "mp4a");
    std::string path = dir.Path("source.3gp");
    EXPECT_EQ(DRS_SKMMixer_Init(&info, path.c_str(), 4096, kMp4ModeFile, 7004), kMp4Ok);
    for (const Bytes& f : *frames) EXPECT_EQ(DRS_SKMMixer_AddAudioSample(&info, f.data(), uint32_t(f.size()), 1024), kMp4Ok);
    EXPECT_EQ(DRS_SKMMixer_WriteHeader(&info), kMp4Ok);
    EXPECT_EQ(DRS_SKMMixer_Finalize(&info), kMp4Ok);
    return path;
}

TEST(TrackCopyTest, CopiesTheSamplesUpToTheEndTimeIntoOneChunk) {
    testsupport::ScratchDir dir;
    std::vector<Bytes> frames;
    std::string sourcePath = WriteAacSource(dir, &frames);
    auto sourceMd5 = mp4test::FrameMd5("-i '" + sourcePath + "'", "");
    struct Case {
        uint32_t endMs;
        size_t samples;
        int announcedExtra;  // samples the time table announces beyond the size table
    };
    // An end of 3000 ms is 24,000 ticks at 8000 a second, and 24,000 / 1024 = 23.4 leaves 23 whole
    // samples. The 50 samples last 6.4 s, so 100,000 ms takes them all.
    for (Case c : {Case{3000, 23, 0}, Case{100000, 50, 0}, Case{100000, 50, 10}}) {
        // Opened anew for each case, because the next line alters the time table held in the
        // reader.
        Reader source(sourcePath);
        // All frames share one duration, so the time table is a single run and raising its count
        // announces 60 samples where sizes exist for 50. The copy must stop at 50.
        if (c.announcedExtra) source.info.boxRecord->audio.stts.entries[0].sampleCount += c.announcedExtra;
        MP4FileInfo out = mp4test::OutputInfo(nullptr, "mp4a");
        std::string path = dir.Path("copy.3gp");
        ASSERT_EQ(DRS_SKMMixer_Init(&out, path.c_str(), 4096, kMp4ModeFile, 7004), kMp4Ok);
        ASSERT_EQ(DRS_SKMMixer_CopyAudioSample(&source.info, &out, c.endMs), kMp4Ok);
        // The copied tables would replace those of samples already there.
        EXPECT_EQ(DRS_SKMMixer_CopyAudioSample(&source.info, &out, c.endMs), kMp4Refused);
        ASSERT_EQ(DRS_SKMMixer_WriteHeader(&out), kMp4Ok);
        ASSERT_EQ(DRS_SKMMixer_Finalize(&out), kMp4Ok);

        EXPECT_EQ(Count(path, "a"), std::to_string(c.samples)) << c.endMs;
        auto probe = mp4test::Probe(path);
        EXPECT_EQ(probe["streams.stream.0.codec_tag_string"], "mp4a");
        EXPECT_EQ(probe["streams.stream.0.duration_ts"], std::to_string(c.samples * 1024));
        auto md5 = mp4test::FrameMd5("-i '" + path + "'", "");
        // The copy must decode to the leading part of the source's frames, which shows that the
        // samples were taken from the start, in order and unchanged.
        EXPECT_EQ(md5, std::vector<std::string>(sourceMd5.begin(), sourceMd5.begin() + long(c.samples))) << c.endMs;
        Bytes file = testsupport::ReadFile(path);
        auto boxes = mp4test::TopBoxes(file);
        // The second box holds the media data; its size and position are checked below.
        ASSERT_EQ(boxes.size(), 3u);
        size_t payload = 0;
        // The source file already holds the frames without their 7-byte ADTS headers, so the
        // expected payload leaves these out.
        for (size_t i = 0; i < c.samples; ++i) payload += frames[i].size() - 7;
        EXPECT_EQ(boxes[1].size(), 8 + payload);
        Bytes stbl = FindBox(file, {"moov", "trak", "mdia", "minf", "stbl"});
        // One entry: from chunk 1 on, all samples in one chunk, sample description 1.
        EXPECT_EQ(mp4test::TableWords(FindBox(stbl, {"stbl", "stsc"})), (std::vector<unsigned>{1, 1, unsigned(c.samples), 1}));
        // One chunk, whose offset is the first payload byte of the second box: the first box's
        // size plus the 8-byte header.
        EXPECT_EQ(mp4test::TableWords(FindBox(stbl, {"stbl", "stco"})), (std::vector<unsigned>{1, unsigned(boxes[0].size() + 8)}));
    }
}

// Ends the stream after each frame in turn, so the search for a following start code runs into the
// end of the data at 60 different places.
TEST(StreamCutTest, CutAtEveryFrameBoundaryKeepsEveryFrameWhole) {
    Bytes stream = mp4test::Clip("xvid.m4v");
    std::vector<int> keys;
    auto frames = mp4test::CutM4v(stream, &keys);
    ASSERT_EQ(frames.size(), 60u);
    EXPECT_EQ(keys[0], 1);
    // 2, not 0, is the flag of a frame that is not key.
    EXPECT_EQ(keys[1], 2);
    size_t boundary = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        // The frames lie back to back from the first byte, so the running sum of their sizes is
        // the end of frame k.
        boundary += frames[k].size();
        Bytes prefix(stream.begin(), stream.begin() + long(boundary));
        auto cut = mp4test::CutM4v(prefix);
        // The prefix must give exactly k + 1 frames: one fewer means the last was swallowed or
        // dropped, one more that it was split.
        ASSERT_EQ(cut.size(), k + 1) << boundary;
        EXPECT_EQ(cut.back(), frames[k]) << boundary;  // the last frame ends at the stream's end
    }
    // A group-of-VOP start code ends the frame before it like a VOP start code does.
    Bytes gov = {0, 0, 1, 0xB0, 1, 0, 0, 1, 0xB3, 0x00, 0x10, 0x20, 0, 0, 1, 0xB6, 0x50, 0x11, 0, 0, 1, 0xB6, 0x10, 0x22};
    // The assignment empties the vector within the call, since CutM4v appends to what it is given.
    auto parts = mp4test::CutM4v(gov, &(keys = {}));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], Bytes(gov.begin(), gov.begin() + 12));  // VOS and group headers
    // The 12 bytes before are 5 of sequence header and 7 of group header; this picture is the next
    // 6, a 4-byte start code with 2 bytes of payload.
    EXPECT_EQ(parts[1], Bytes(gov.begin() + 12, gov.begin() + 18));
    // The top two bits after a picture start code give its type: 0x50 starts with 01, a predicted
    // picture, hence 2; 0x10 starts with 00, an intra picture, hence 1.
    EXPECT_EQ(keys, (std::vector<int>{1, 2, 1}));  // the first from the two bits after the group code
}

TEST(StreamCutTest, StreamsTakeTheSourceTrackDurations) {
    testsupport::ScratchDir dir;
    Reader source(mp4test::ClipPath("xvid_aac.mp4"));
    MP4FileInfo out = mp4test::OutputInfo("mp4v", "mp4a");
    // Durations are compared below as plain tick counts, so both output tracks take over the
    // timescales of the source.
    out.videoTimescale = source.info.videoTimescale;
    out.audioTimescale = out.audioSampleRate = source.info.audioTimescale;
    std::string path = dir.Path("cut.mp4");
    ASSERT_EQ(DRS_SKMMixer_Init(&out, path.c_str(), 14857, kMp4ModeFile, 7003), kMp4Ok);
    // Both streams go into the same output one after the other, so the file holds all video
    // samples before the first audio sample.
    for (auto [clip, video] : {std::pair{"xvid.m4v", true}, std::pair{"aac.adts", false}}) {
        BSFile bs{};
        std::string clipPath = mp4test::ClipPath(clip);
        ASSERT_EQ(DRS_SKMHandler_SetInputStream(clipPath.c_str(), nullptr, 1000, &bs, kMp4ModeFile), kMp4Ok);
        // The source record supplies the durations here and the bitstream the data, so sample n
        // gets the time of the source's sample n.
        EXPECT_EQ(video ? DRS_SKMMixer_AddVideoFrameFromBitstream(&source.info, &out, &bs)
                        : DRS_SKMMixer_AddAudioSampleFromBitstream(&source.info, &out, &bs),
                  kMp4Ok);
        DRS_SKMHandler_FinalizeInputStream(&bs);
    }
    ASSERT_EQ(DRS_SKMMixer_WriteHeader(&out), kMp4Ok);
    ASSERT_EQ(DRS_SKMMixer_Finalize(&out), kMp4Ok);
    Reader written(path);
    auto frames = mp4test::CutM4v(mp4test::Clip("xvid.m4v"));
    auto adts = mp4test::CutAdts(mp4test::Clip("aac.adts"));
    // Fatal, because the loops below ask the reader for each sample by number.
    ASSERT_EQ(written.info.videoFrameCount, frames.size());
    ASSERT_EQ(written.info.audioSampleCount, adts.size());
    for (uint32_t n = 0; n < frames.size(); ++n)
        EXPECT_EQ(DRS_SKMHandler_GetVideoFrameDuration(&written.info, n),
                  DRS_SKMHandler_GetVideoFrameDuration(&source.info, n));
    for (uint32_t n = 0; n < adts.size(); ++n) {
        EXPECT_EQ(DRS_SKMHandler_GetAudioSampleDuration(&written.info, n),
                  DRS_SKMHandler_GetAudioSampleDuration(&source.info, n));
        // The samples are stored without the 7-byte ADTS header that the cut frames still carry.
        EXPECT_EQ(DRS_SKMHandler_GetAudioSampleSize(&written.info, n), adts[n].size() - 7);
    }
    EXPECT_EQ(Count(path, "v"), std::to_string(frames.size()));

    // A damaged ADTS header announcing a frame shorter than itself moves the cut on by
    // the header instead of standing still.
    Bytes damaged = {0xFF, 0xF1, 0x50, 0x80, 0x00, 0x1F, 0xFC, 0xFF, 0xF1, 0x50, 0x80, 0x00, 0x1F, 0xFC};
    // Two 7-byte headers whose length fields are 0: the bits taken from 0x80, 0x00 and 0x1F add up
    // to nothing.
    BSFile bs{};
    ASSERT_EQ(DRS_SKMHandler_SetInputStream(nullptr, damaged.data(), uint32_t(damaged.size()), &bs, kMp4ModeMemory),
              kMp4Ok);
    uint32_t last = 0;
    DRS_SKMMixer_SearchAACSample(&bs, 0, &last);
    // The index of the last byte is inclusive, so 6 means that the cut covers bytes 0 to 6 and the
    // next search starts at 7.
    EXPECT_EQ(last, 6u);
    seekBSFile(&bs, 0, 0);  // the cutter goes on from where the stream stands
    MP4FileInfo cut = mp4test::OutputInfo(nullptr, "mp4a");
    std::string damagedPath = dir.Path("damaged.mp4");
    ASSERT_EQ(DRS_SKMMixer_Init(&cut, damagedPath.c_str(), 4096, kMp4ModeFile, 7003), kMp4Ok);
    EXPECT_EQ(DRS_SKMMixer_AddAudioSampleFromBitstream(&source.info, &cut, &bs), kMp4Ok);
    // 14 bytes cut 7 at a time give two samples.
    EXPECT_EQ(cut.audioSampleCount, 2u);
    // No header is written for this output: the sample count in the record was the point, and the
    // file is not read back.
    DRS_SKMMixer_Finalize(&cut);
    DRS_SKMHandler_FinalizeInputStream(&bs);
    // Back to the first output: its audio must decode to the same samples as the raw ADTS clip.
    EXPECT_EQ(mp4test::FrameMd5("-i '" + path + "'", "-map 0:a"),
              mp4test::FrameMd5("-i '" + mp4test::ClipPath("aac.adts") + "'", ""));
}

// The samples of the source, each without the configuration headers in front of it.
std::vector<Bytes> SourceSamples(MP4FileInfo* info, const std::vector<uint32_t>& numbers) {
    std::vector<Bytes> samples;
    for (uint32_t n : numbers) {
        uint32_t size = 0, count = 0, key = 0, vos = 0;
        DRS_SKMHandler_GetVideoFrameSize(info, n, &size);
        // The reader may put the configuration headers in front of a frame, so the buffer has room
        // for both and is cut down to the returned count afterwards.
        DRS_SKMHandler_GetMP4VideoVOSHdrSize(info, &vos);
        Bytes frame(vos + size);
        EXPECT_EQ(DRS_SKMHandler_GetVideoFrame(info, n, frame.data(), &count, &key), kMp4Ok);
        frame.resize(count);
        // The headers are removed so that the bytes compare with samples as the writer stores
        // them.
        frame.erase(frame.begin(), frame.begin() + GetMP4VHeader(frame.data(), int(frame.size())));
        samples.push_back(frame);
    }
    return samples;
}

// The movie's length as ffprobe reads it from the header, and the track's, in seconds.
std::pair<double, double> ProbedDurations(const std::string& path) {
    auto probe = mp4test::Probe(path);
    // A duration ffprobe does not print becomes 0 and then fails the comparison in the caller.
    return {std::atof(probe["format.duration"].c_str()), std::atof(probe["streams.stream.0.duration"].c_str())};
}

// Clips whose movie and video timescales differ (and one where they agree).
const char* const kTimescaleClips[] = {"xvid_12800.mp4", "xvid_90000.mp4", "xvid_600.mp4", "xvid_ts1000.mp4"};

TEST(ReencodeTest, EncodingCopiesEverySampleIntoAVideoOnlySkmFile) {
    // The file and memory jobs are compared byte for byte, which needs the same creation time in
    // both.
    mp4test::FixedClock clock;
    testsupport::ScratchDir dir;
    std::vector<std::string> clips = {"xvid_aac.mp4", "noise32.mp4"};
    clips.insert(clips.end(), std::begin(kTimescaleClips), std::end(kTimescaleClips));
    for (const std::string& clip : clips) {
        std::string source = mp4test::ClipPath(clip);
        std::string byFile = dir.Path("byfile.skm"), byMem = dir.Path("bymem.skm");
        ASSERT_EQ(Krv_Mp4EncodingByFile(source.data(), byFile.data()), 0) << clip;
        Bytes bytes = mp4test::Clip(clip);
        // Runs the same clip from memory; both entry points return 0 for success.
        ASSERT_EQ(Krv_Mp4EncodingByMem(bytes.data(), int(bytes.size()), byMem.data()), 0) << clip;
        EXPECT_EQ(testsupport::ReadFile(byMem), testsupport::ReadFile(byFile)) << clip;

        Reader src(source);
        uint32_t frames = src.info.videoFrameCount;
        auto probe = mp4test::Probe(byFile);
        EXPECT_EQ(probe["format.tags.major_brand"], "skm3") << clip;
        // One stream also for the clip that carries audio: the job takes over the video track
        // alone.
        EXPECT_EQ(probe["format.nb_streams"], "1") << clip;
        EXPECT_EQ(probe["streams.stream.0.codec_tag_string"], "mp4v") << clip;
        // The track keeps the source's timescale, so the durations can be compared as plain tick
        // counts further down.
        EXPECT_EQ(probe["streams.stream.0.time_base"], mp4test::Probe(source)["streams.stream.0.time_base"]) << clip;
        std::vector<uint32_t> all(frames);
        for (uint32_t n = 0; n < frames; ++n) all[n] = n;
        // Each stored packet must be the source's sample with its leading headers taken off, in
        // the same order.
        EXPECT_EQ(PacketMd5s(byFile), mp4test::Md5Of(SourceSamples(&src.info, all))) << clip;
        // Every frame keeps the duration it had, and the header says how long they last.
        auto packets = mp4test::ProbePackets(byFile, "v");
        auto original = mp4test::ProbePackets(source, "v");
        ASSERT_EQ(packets.size(), frames) << clip;
        ASSERT_EQ(original.size(), frames) << clip;
        for (uint32_t n = 0; n < frames; ++n) ASSERT_EQ(packets[n].duration, original[n].duration) << clip << " " << n;
        auto [movie, track] = ProbedDurations(byFile);
        // Movie and track lengths may be counted in different timescales and be rounded. The 2 ms
        // covers one tick at 600 a second, about 1.7 ms.
        EXPECT_NEAR(movie, ProbedDurations(source).second, 0.002) << clip;
        EXPECT_NEAR(movie, track, 0.002) << clip;
        // Packets can match while the decoder setup in the sample entry is wrong, so the decoded
        // pictures are compared as well. The source is narrowed to its video stream.
        EXPECT_EQ(mp4test::FrameMd5("-i '" + byFile + "'", ""), mp4test::FrameMd5("-i '" + source + "'", "-map 0:v"))
            << clip;
    }
}

TEST(ReencodeTest, CroppingTakesTheFramesOfTheRangeFromTheKeyFrameBefore) {
    mp4test::FixedClock clock;
    testsupport::ScratchDir dir;
    struct Range {
        int start, end;
    };
    for (const char* clip : kTimescaleClips) {
        std::string source = mp4test::ClipPath(clip);
        Bytes bytes = mp4test::Clip(clip);
        Reader src(source);
        auto packets = mp4test::ProbePackets(source, "v");
        ASSERT_EQ(packets.size(), src.info.videoFrameCount) << clip;
        // The time base is a fraction such as 1/12800; dropping its first two characters leaves
        // the ticks per second.
        long long timescale = std::atoll(mp4test::Probe(source)["streams.stream.0.time_base"].substr(2).c_str());
        std::vector<std::string> decoded = mp4test::FrameMd5("-i '" + source + "'", "-map 0:v");
        ASSERT_EQ(decoded.size(), packets.size()) << clip;
        // A range inside the clip, one of 10 ms, one from the start to 10 s, and one of 49 ms that
        // does not start on a full second. Each runs against every timescale clip, so a mix-up of
        // movie and video ticks would move the frames.
        for (Range r : {Range{1000, 2500}, Range{2000, 2010}, Range{0, 10000}, Range{3950, 3999}}) {
            SCOPED_TRACE(std::string(clip) + " " + std::to_string(r.start) + "-" + std::to_string(r.end));
            // The frames ffprobe shows at the range's ends; the copy starts at the key frame
            // at or before the first, so that every picture it holds decodes as it did.
            auto shownAt = [&](int ms) {
                // Walks to the last packet whose start is not later than ms, comparing products
                // instead of dividing: at 12800 ticks a second, 1000 ms is 12,800,000, so a frame
                // at tick 12800 is already the one shown. A time past the end stays on the last
                // frame.
                size_t n = 0;
                while (n + 1 < packets.size() && packets[n + 1].pts * 1000 <= ms * timescale) ++n;
                return n;
            };
            // Two values are at work: first moves back to a key frame below, while last stays
            // where the range ends, and that frame is included.
            size_t first = shownAt(r.start), last = shownAt(r.end);
            while (first > 0 && !packets[first].key) --first;
            std::string out = dir.Path("crop.skm");
            ASSERT_EQ(Krv_Mp4CropByMem(bytes.data(), int(bytes.size()), out.data(), r.start, r.end), 0);
            std::vector<uint32_t> numbers;
            long long ticks = 0;
            // Collects the frame numbers and adds up their durations in the same pass, for the
            // track length checked below.
            for (size_t n = first; n <= last; ++n) numbers.push_back(uint32_t(n)), ticks += packets[n].duration;
            EXPECT_EQ(PacketMd5s(out), mp4test::Md5Of(SourceSamples(&src.info, numbers)));
            auto cropped = mp4test::ProbePackets(out, "v");
            ASSERT_EQ(cropped.size(), numbers.size());
            // A first frame that is not key could not be decoded on its own.
            EXPECT_TRUE(cropped[0].key);
            for (size_t i = 0; i < cropped.size(); ++i) EXPECT_EQ(cropped[i].duration, packets[first + i].duration) << i;
            auto [movie, track] = ProbedDurations(out);
            // The track length is the exact sum of its ticks; the small margin covers the decimals
            // ffprobe prints.
            EXPECT_NEAR(track, double(ticks) / timescale, 1e-6);
            EXPECT_NEAR(movie, track, 0.002);
            // Equal to the same stretch of the full decoding, which works because the copy starts
            // on a key frame and leaves out no reference picture after it.
            EXPECT_EQ(mp4test::FrameMd5("-i '" + out + "'", ""),
                      std::vector<std::string>(decoded.begin() + first, decoded.begin() + last + 1));
            std::string file = dir.Path("cropfile.skm");
            ASSERT_EQ(Krv_Mp4CropByFile(source.data(), file.data(), r.start, r.end), 0);
            // Cropping from the file must give the same bytes as cropping from memory, again
            // relying on the fixed clock.
            EXPECT_EQ(testsupport::ReadFile(file), testsupport::ReadFile(out));
        }
    }
    std::string source = mp4test::ClipPath("xvid_ts1000.mp4");
    // Empty ranges, and a range that starts past the last frame: no file at all.
    for (auto [start, end] : {std::pair{0, 0}, std::pair{3000, 2000}, std::pair{20000, 30000}}) {
        std::string none = dir.Path("none.skm");
        EXPECT_EQ(Krv_Mp4CropByFile(source.data(), none.data(), start, end), -1) << start;
        // The refusal must not leave an empty or started file under the output name.
        EXPECT_NE(access(none.c_str(), F_OK), 0) << start;
    }
}

TEST(ReencodeTest, RefusalsAndFailures) {
    testsupport::ScratchDir dir;
    std::string out = dir.Path("out.skm");
    std::string h263 = mp4test::ClipPath("h263.3gp");
    Bytes bytes = mp4test::Clip("h263.3gp");
    // An H.263 movie gets its own result, 1000, from encoding and cropping alike, apart from the
    // -1 for input that cannot be read or output that cannot be written.
    EXPECT_EQ(Krv_Mp4EncodingByFile(h263.data(), out.data()), 1000);
    EXPECT_EQ(Krv_Mp4EncodingByMem(bytes.data(), int(bytes.size()), out.data()), 1000);
    EXPECT_EQ(Krv_Mp4CropByMem(bytes.data(), int(bytes.size()), out.data(), 1000, 2000), 1000);
    std::string missing = dir.Path("missing.mp4");
    EXPECT_EQ(Krv_Mp4EncodingByFile(missing.data(), out.data()), -1);
    Bytes junk(100, 7);
    EXPECT_EQ(Krv_Mp4EncodingByMem(junk.data(), int(junk.size()), out.data()), -1);
    std::string source = mp4test::ClipPath("xvid.mp4");
    std::string noDir = dir.Path("no/such/dir.skm");
    // The source is good here; the output's directory does not exist, so the failure comes from
    // opening the output.
    EXPECT_EQ(Krv_Mp4EncodingByFile(source.data(), noDir.data()), -1);
    // A disk that fills up: the job reports failure, never a good file.
    char full[] = "/dev/full";
    // This device can be opened but fails each write for lack of space, so the error first shows
    // after a successful open.
    EXPECT_EQ(Krv_Mp4EncodingByFile(source.data(), full), -1);
    EXPECT_EQ(Krv_Mp4CropByFile(source.data(), full, 1000, 3000), -1);
    // A write that fails half-way through a regular file leaves no half-written movie.
    struct rlimit saved {};
    // The limit caps the size of any file the process writes, which makes a write fail partway
    // through an ordinary file. The old value is kept to be restored.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises this signal, which ends the process by default; ignored, the
    // write returns an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowers the soft limit alone. With the hard limit left as it was, the process may raise it
    // again without privileges.
    small.rlim_cur = 8192;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string partial = dir.Path("partial.skm");
    // The results are stored and checked after the limit is lifted, because the limit would also
    // hit the test's own output if that goes to a file.
    int encoded = Krv_Mp4EncodingByFile(source.data(), partial.data());
    int cropped = Krv_Mp4CropByFile(source.data(), partial.data(), 0, 9000);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(encoded, -1);
    EXPECT_EQ(cropped, -1);
    // Both jobs wrote to this same name, and neither may leave it behind.
    EXPECT_NE(access(partial.c_str(), F_OK), 0);
}

TEST(WriterHostTest, DiskFullIsReportedFromTheFirstFailedWriteOn) {
    MP4FileInfo info = mp4test::OutputInfo(nullptr, "samr");
    // Opening succeeds on the full device; the failure is expected later, when buffered data is
    // written out.
    ASSERT_EQ(DRS_SKMMixer_Init(&info, "/dev/full", 4096, kMp4ModeFile, 7004), kMp4Ok);
    Bytes frame(32, 0x3C);
    int failedAt = -1;
    // 2000 samples of 32 bytes are 64,000 bytes, many times the 4096-byte buffer, so data has to
    // reach the device within the loop.
    for (int i = 0; i < 2000; ++i) {
        int rc = DRS_SKMMixer_AddAudioSample(&info, frame.data(), 32, 160);
        // Records the first failure, whose own result is then checked by the next condition too;
        // from there on each call must be refused, even one that would fit in the buffer.
        if (rc != kMp4Ok && failedAt < 0) failedAt = i;
        if (failedAt >= 0) {
            EXPECT_EQ(rc, kMp4Refused) << i;
        }
    }
    EXPECT_GE(failedAt, 0);
    // Neither closing step may report success once samples have been lost.
    EXPECT_EQ(DRS_SKMMixer_WriteHeader(&info), kMp4Refused);
    EXPECT_EQ(DRS_SKMMixer_Finalize(&info), kMp4Refused);

    // A header flushed into a full disk is a failure too, even when every sample fit.
    info = mp4test::OutputInfo(nullptr, "samr");
    ASSERT_EQ(DRS_SKMMixer_Init(&info, "/dev/full", 4096, kMp4ModeFile, 7004), kMp4Ok);
    // 32 bytes fit in the buffer, so this call has nothing to write out and succeeds.
    EXPECT_EQ(DRS_SKMMixer_AddAudioSample(&info, frame.data(), 32, 160), kMp4Ok);
    EXPECT_EQ(DRS_SKMMixer_WriteHeader(&info), kMp4Refused);
    EXPECT_EQ(DRS_SKMMixer_Finalize(&info), kMp4Refused);

    testsupport::ScratchDir dir;
    std::string noDir = dir.Path("no/such/file.3gp");
    info = mp4test::OutputInfo(nullptr, "samr");
    EXPECT_EQ(DRS_SKMMixer_Init(&info, noDir.c_str(), 4096, kMp4ModeFile, 7004), kMp4Refused);
    // A failed open leaves no box record behind, and adding to such a record is refused, not
    // carried out.
    EXPECT_EQ(info.boxRecord, nullptr);
    EXPECT_EQ(DRS_SKMMixer_AddAudioSample(&info, frame.data(), 32, 160), kMp4Refused);
}

// A recorder left running: more samples than the 16-bit media data list counts, tables
// that grow by doubling, and ffprobe reading every packet of 33 minutes of speech.
TEST(WriterHostTest, VeryLongRecording) {
    testsupport::ScratchDir dir;
    std::string path = dir.Path("long.3gp");
    MP4FileInfo info = mp4test::OutputInfo(nullptr, "samr");
    ASSERT_EQ(DRS_SKMMixer_Init(&info, path.c_str(), 14857, kMp4ModeFile, 7004), kMp4Ok);
    // More than the 65,535 a 16-bit count can hold; at 160 ticks each and 8000 a second they last
    // 2000 seconds.
    const uint32_t frames = 100000;
    Bytes frame(32, 0);
    frame[0] = 0x3C;
    for (uint32_t i = 0; i < frames; ++i) {
        // The frame's number goes into the payload, so that a sample read back tells which one it
        // is. The mode byte at index 0 is left alone.
        frame[1] = uint8_t(i), frame[2] = uint8_t(i >> 8), frame[3] = uint8_t(i >> 16);
        ASSERT_EQ(DRS_SKMMixer_AddAudioSample(&info, frame.data(), 32, 160), kMp4Ok) << i;
    }
    ASSERT_EQ(DRS_SKMMixer_WriteHeader(&info), kMp4Ok);
    ASSERT_EQ(DRS_SKMMixer_Finalize(&info), kMp4Ok);
    EXPECT_EQ(Count(path, "a"), std::to_string(frames));
    // 100,000 x 160 = 16,000,000 ticks, multiplied in 64 bits.
    EXPECT_EQ(mp4test::Probe(path)["streams.stream.0.duration_ts"], std::to_string(160ull * frames));
    Reader read(path);
    ASSERT_EQ(read.info.audioSampleCount, frames);
    Bytes last(64);
    uint32_t count = 0;
    ASSERT_EQ(DRS_SKMHandler_GetAudioSample(&read.info, frames - 1, last.data(), &count), kMp4Ok);
    // Frame 99,999 is 0x1869F, so these bytes are 0x9F and 0x86. The last sample has the right
    // content only if the sizes and chunk offsets of all before it add up.
    EXPECT_EQ(last[1], uint8_t(frames - 1));
    EXPECT_EQ(last[2], uint8_t((frames - 1) >> 8));
}

// An SEI at the end of one recording belongs to that recording only: the next file's
// first picture starts its own box and sample.
TEST(WriterHostTest, PendingSeiStaysWithItsFile) {
    testsupport::ScratchDir dir;
    // Bare NAL units without start codes, as this adder takes them. The low five bits of the first
    // byte give the type: 7 and 8 for the parameter sets, 6 for SEI, 5 for the IDR slice.
    const Bytes sps = {0x67, 0x42, 0xC0, 0x1E, 0xED, 0x02, 0x83, 0xF2};
    const Bytes pps = {0x68, 0xCE, 0x3C, 0x80};
    const Bytes sei = {0x06, 0x05, 0x01, 0xAA, 0x80};
    Bytes idr(200, 0x33);
    // The set top bit of 0x88 codes first macroblock 0, so the slice begins a picture.
    idr[0] = 0x65, idr[1] = 0x88;
    auto write = [&](const std::string& path, bool endOnSei) {
        MP4FileInfo info = mp4test::OutputInfo("avc1", nullptr);
        EXPECT_EQ(DRS_SKMMixer_Init(&info, path.c_str(), 4096, kMp4ModeFile, 7003), kMp4Ok);
        // Parameter sets go in ahead of the picture that needs them.
        for (const Bytes* unit : std::initializer_list<const Bytes*>{&sps, &pps, &idr})
            EXPECT_EQ(DRS_SKMMixer_AddAVCVideoFrame(&info, unit->data(), uint32_t(unit->size()), 1000, unit != &sps), kMp4Ok);
        // The SEI comes after the last picture, so when the header is written it is still waiting
        // for a slice to follow.
        if (endOnSei) {
            EXPECT_EQ(DRS_SKMMixer_AddAVCVideoFrame(&info, sei.data(), uint32_t(sei.size()), 1000, 0), kMp4Ok);
        }
        EXPECT_EQ(DRS_SKMMixer_WriteHeader(&info), kMp4Ok);
        EXPECT_EQ(DRS_SKMMixer_Finalize(&info), kMp4Ok);
        return testsupport::ReadFile(path);
    };
    Bytes first = write(dir.Path("first.mp4"), true);
    // Written in the same process straight after the file that ended on an SEI, because state
    // carried over between outputs would show here.
    Bytes second = write(dir.Path("second.mp4"), false);
    auto boxes = mp4test::TopBoxes(second);
    ASSERT_EQ(boxes.size(), 3u);
    // Box header, 2-byte length and the 200-byte slice: 210 bytes. The parameter sets are not in
    // the media data, and an SEI carried over would add 2 + 5 more.
    EXPECT_EQ(boxes[1].size(), 8 + 2 + idr.size());
    EXPECT_EQ(Count(dir.Path("second.mp4"), "v"), "1");
    // The SEI that no picture followed opens no chunk of its own.
    EXPECT_EQ(Count(dir.Path("first.mp4"), "v"), "1");
    Bytes stco = FindBox(first, {"moov", "trak", "mdia", "minf", "stbl", "stco"});
    // One chunk at byte 32: the first box of 24 bytes and the 8-byte header of the media data. A
    // chunk opened for the SEI would raise the count to 2.
    EXPECT_EQ(mp4test::TableWords(stco), (std::vector<unsigned>{1, 24 + 8}));
}

}  // namespace
