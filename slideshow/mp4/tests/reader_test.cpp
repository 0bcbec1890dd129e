// The box reader: the summary of every test clip against ffprobe, in memory and by path;
// box order, leading free boxes, extra mdat boxes and patched brands change nothing; and
// damaged boxes (impossible sizes, counts and lengths leaving their box) end the scan or
// fail the open instead of looping or overrunning.
#include <mp4/mp4_file.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "clips.h"

namespace {

using mp4test::Box;
using mp4test::Bytes;
using mp4test::Cat;
using mp4test::FullBox;
using mp4test::Text;

// Opens real clips and hand-built box sequences through the reader and checks the summary or the
// return code that comes back. Clips are compared with ffprobe's listing of the same file, while
// built movies carry one chosen property each, with the expected result worked out by hand. Most
// tests go through a small holder that opens on construction and finalizes on destruction; the
// others pair init and finalize themselves. The same failure has two codes: the memory entry
// answers kMp4Failed where the general entry answers kMp4Refused.
Bytes U32(unsigned v) { return mp4test::Be32Bytes(v); }

// An open record closed at scope end.
struct Opened {
    // info must stay declared before rc. Members are initialised in declaration order and rc's
    // initialiser is the open call that fills info; swapped, info's own initialiser would run
    // afterwards and wipe the result.
    MP4FileInfo info{};
    int rc = 0;
    Opened(const Bytes& bytes) : rc(DRS_SKMHandler_MemRead_Init(&info, bytes.data(), bytes.size(), kMp4ModeMemory)) {}
    Opened(const std::string& path, uint32_t size) : rc(DRS_SKMHandler_Read_Init(&info, path.c_str(), nullptr, size, kMp4ModeFile)) {}
    // Runs after failed opens too, so finalizing must accept a record whose open did not succeed.
    // Do not copy an Opened: both copies would hold the same boxRecord and finalize it twice.
    ~Opened() { DRS_SKMHandler_Finalize(&info); }
};

// ffprobe writes a track's time base as one over the timescale: "1/90000" has its slash at 1, and
// the text from 2 on gives 90000.
unsigned Denominator(const std::string& timeBase) { return std::stoul(timeBase.substr(timeBase.find('/') + 1)); }

// Packs four letters as the file stores them, so "mp4v" becomes 0x6D703476. Text of another
// length, such as the empty string of a key ffprobe did not list, gives 0, the value the summary
// has for no codec.
uint32_t Code(const std::string& s) { return s.size() == 4 ? mp4test::Be32(reinterpret_cast<const unsigned char*>(s.data())) : 0; }

void ExpectSummaryMatchesProbe(const MP4FileInfo& info, const std::string& path, const std::string& name) {
    auto probe = mp4test::Probe(path);
    EXPECT_EQ(std::to_string(info.stream.fileSize), probe["format.size"]) << name;
    // Stops before the division below. An ASSERT in a helper leaves only the helper, so the
    // calling test goes on to its next check.
    ASSERT_NE(info.movieTimescale, 0u) << name;
    // ffprobe prints seconds with six decimals, so the tolerance is half of the last digit.
    EXPECT_NEAR(double(info.movieDuration) / info.movieTimescale, std::stod(probe["format.duration"]), 0.0000005)
        << name;
    bool sawVideo = false, sawAudio = false;
    // Looking up a key that is missing yields an empty string, so for a clip with one stream the
    // second pass matches neither branch.
    for (int s = 0; s < 2; ++s) {
        std::string k = "streams.stream." + std::to_string(s) + ".";
        if (probe[k + "codec_type"] == "video") {
            sawVideo = true;
            EXPECT_EQ(info.videoCodec, Code(probe[k + "codec_tag_string"])) << name;
            EXPECT_EQ(info.videoTimescale, Denominator(probe[k + "time_base"])) << name;
            EXPECT_EQ(std::to_string(info.videoDuration), probe[k + "duration_ts"]) << name;
            EXPECT_EQ(std::to_string(info.videoFrameCount), probe[k + "nb_frames"]) << name;
            EXPECT_EQ(std::to_string(info.width), probe[k + "width"]) << name;
            EXPECT_EQ(std::to_string(info.height), probe[k + "height"]) << name;
            EXPECT_EQ(probe[k + "avg_frame_rate"], "15/1") << name;
            // The summary holds the rate in tenths of a frame a second, so 15/1 is 150.
            EXPECT_EQ(info.frameRate, 150u) << name;
        } else if (probe[k + "codec_type"] == "audio") {
            sawAudio = true;
            EXPECT_EQ(info.audioCodec, Code(probe[k + "codec_tag_string"])) << name;
            EXPECT_EQ(info.audioTimescale, Denominator(probe[k + "time_base"])) << name;
            EXPECT_EQ(std::to_string(info.audioDuration), probe[k + "duration_ts"]) << name;
            EXPECT_EQ(std::to_string(info.audioSampleCount), probe[k + "nb_frames"]) << name;
            EXPECT_EQ(std::to_string(info.audioSampleRate), probe[k + "sample_rate"]) << name;
            EXPECT_EQ(std::to_string(info.audioChannels), probe[k + "channels"]) << name;
            EXPECT_EQ(info.framesPerSample, 1) << name;
        }
    }
    // A track the file lacks must leave its codec at 0, which is how a caller tells that it is
    // absent.
    if (!sawVideo) {
        EXPECT_EQ(info.videoCodec, 0u) << name;
    }
    if (!sawAudio) {
        EXPECT_EQ(info.audioCodec, 0u) << name;
    }
}

TEST(ReaderTest, SummaryMatchesFfprobeInMemoryAndByPath) {
    std::vector<std::string> clips = mp4test::Mpeg4Clips();
    clips.insert(clips.end(), {"h263.3gp", "avc.mp4", "audio.3gp"});
    for (const std::string& name : clips) {
        std::string path = mp4test::ClipPath(name);
        Bytes bytes = mp4test::Clip(name);
        Opened memory(bytes);
        ASSERT_EQ(memory.rc, kMp4Ok) << name;
        ExpectSummaryMatchesProbe(memory.info, path, name);
        Opened file(path, static_cast<uint32_t>(bytes.size()));
        ASSERT_EQ(file.rc, kMp4Ok) << name;
        ExpectSummaryMatchesProbe(file.info, path, name);
        if (memory.info.videoCodec == Mp4Code("mp4v")) {
            // The MPEG-4 encoders write the clip's 15 frames a second as the VOL's resolution.
            EXPECT_EQ(memory.info.vopTimeResolution, 15u) << name;
            EXPECT_EQ(file.info.vopTimeResolution, 15u) << name;
        }
    }
}

// The summary fields that do not depend on where the boxes lie.
std::vector<uint32_t> Summary(const MP4FileInfo& i) {
    return {i.movieTimescale, i.movieDuration, i.videoTrackId, i.videoTimescale, i.videoDuration, i.videoCodec,
            i.videoFrameCount, i.width, i.height, i.videoBitRate, i.frameRate, i.vopTimeIncrement,
            i.vopTimeResolution, i.audioTrackId, i.audioTimescale, i.audioDuration, i.audioCodec,
            i.audioSampleCount, i.audioSampleRate, i.audioChannels, i.audioSampleSize, i.audioBitRate};
}

TEST(ReaderTest, BoxPlacementDoesNotChangeTheSummary) {
    for (const auto& [slow, fast] : {std::pair<std::string, std::string>{"xvid_aac.mp4", "xvid_aac_fast.mp4"},
                                     {"mpeg4_aac.3gp", "mpeg4_aac_fast.3gp"}}) {
        Bytes bytes = mp4test::Clip(slow);
        Opened a(bytes);
        Bytes fastBytes = mp4test::Clip(fast);
        Opened b(fastBytes);
        ASSERT_EQ(a.rc, kMp4Ok);
        ASSERT_EQ(b.rc, kMp4Ok);
        EXPECT_EQ(Summary(a.info), Summary(b.info)) << slow;

        // A free box before ftyp and a second mdat at the end.
        Bytes padded = Cat({Box("free", Bytes(8, 0)), bytes, Box("mdat", Bytes(4, 0))});
        // The free box pushes everything after it 16 bytes along, so the absolute chunk offsets in
        // the movie no longer point at its samples. That is fine here because only the summary is
        // compared, and it leaves out the file size, which changes too.
        Opened c(padded);
        ASSERT_EQ(c.rc, kMp4Ok);
        EXPECT_EQ(Summary(a.info), Summary(c.info)) << slow;
        EXPECT_EQ(c.info.boxRecord->mdat.count, a.info.boxRecord->mdat.count + 1) << slow;
    }
}

TEST(ReaderTest, PatchedBrandsAreReadAndReported) {
    for (const auto& [brand, kind] : {std::pair<const char*, uint32_t>{"skm3", 7001}, {"k3g1", 7002}}) {
        Bytes bytes = mp4test::Clip("mpeg4_aac.3gp");
        // The patch below overwrites bytes 8 to 11, the major brand, which is right only when ftyp
        // is the first box: size in bytes 0 to 3, type in 4 to 7.
        ASSERT_EQ(std::memcmp(bytes.data() + 4, "ftyp", 4), 0);
        std::memcpy(bytes.data() + 8, brand, 4);
        Opened o(bytes);
        ASSERT_EQ(o.rc, kMp4Ok);
        MCIInfo mci{};
        // The caller owns the title buffer and hands it over by pointer; "clip" and its terminator
        // take 5 of the 16 bytes.
        unsigned char title[16] = {};
        mci.title = title;
        ASSERT_EQ(DRS_SKMHandler_GetMCIInfo(&o.info, "clip", &mci), kMp4Ok);
        EXPECT_EQ(mci.fileKind, kind);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(title)), "clip");
        EXPECT_EQ(mci.durationMs, 10000u);
        EXPECT_EQ(mci.fileSize, bytes.size());
        EXPECT_EQ(mci.videoCodecCode, 6001u);
        EXPECT_EQ(mci.audioCodecCode, 5001u);
        // Here the rate is in whole frames a second, as a float, unlike the summary's tenths.
        EXPECT_FLOAT_EQ(mci.frameRate, 15.0f);
        EXPECT_EQ(mci.width, 176u);
        EXPECT_EQ(mci.audioSampleRate, 22050u);
    }
}

Bytes VideoStbl(const Bytes& extra) {
    // One stts entry: 5 samples of 100 time units each. The caller's boxes follow it in the same
    // stbl.
    return Cat({FullBox("stts", 0, Cat({U32(1), U32(5), U32(100)})), extra});
}

TEST(ReaderTest, MediaDataSizesFollowTheFileFormat) {
    struct Case {
        const char* name;
        Bytes tail;      // after ftyp
        int rc;
        unsigned mdats;
    };
    // The 64-bit size of 24 covers the 16-byte header and 8 bytes of data. The second mdat is
    // found only if the scan steps exactly that far, hence the expected count of 2.
    Bytes mdat64 = Cat({U32(1), Text("mdat"), U32(0), U32(24), Bytes(8, 0), Box("mdat", Bytes(2, 0))});
    // None of these has a moov, so the open succeeds exactly when the scan has accepted an mdat. A
    // size below the box's own header (4 under 8, or 8 under 16 in the 64-bit form) must end the
    // scan, since stepping by it would land inside the same box.
    const Case cases[] = {
        {"size 0 runs to the end", Cat({U32(0), Text("mdat"), Bytes(40, 0)}), kMp4Ok, 1},
        {"size 1 reads a 64-bit size", mdat64, kMp4Ok, 2},
        {"a 64-bit size below its header ends the scan", Cat({U32(1), Text("mdat"), U32(0), U32(8), Bytes(20, 0)}),
         kMp4Failed, 0},
        {"size 4 ends the scan", Cat({U32(4), Text("mdat"), Bytes(20, 0)}), kMp4Failed, 0},
        {"a box past the bytes is the last", Cat({U32(1000), Text("mdat"), Bytes(20, 0)}), kMp4Ok, 1},
        {"no mdat", Box("free", Bytes(20, 0)), kMp4Failed, 0},
    };
    for (const Case& c : cases) {
        Bytes bytes = Cat({mp4test::Ftyp(), c.tail});
        MP4FileInfo info{};
        EXPECT_EQ(DRS_SKMHandler_MemRead_Init(&info, bytes.data(), bytes.size(), kMp4ModeMemory), c.rc) << c.name;
        if (c.rc == kMp4Ok) {
            EXPECT_EQ(info.boxRecord->mdat.count, c.mdats) << c.name;
        }
        DRS_SKMHandler_Finalize(&info);
    }
    MP4FileInfo info{};
    // A null record and a null buffer are told apart: the first is refused, the second is a failed
    // open.
    EXPECT_EQ(DRS_SKMHandler_MemRead_Init(nullptr, nullptr, 0, kMp4ModeMemory), kMp4Refused);
    EXPECT_EQ(DRS_SKMHandler_MemRead_Init(&info, nullptr, 0, kMp4ModeMemory), kMp4Failed);
    DRS_SKMHandler_Finalize(&info);
    EXPECT_EQ(DRS_SKMHandler_Read_Init(&info, "/nonexistent/clip.mp4", nullptr, 0, kMp4ModeFile), kMp4Refused);
}

TEST(ReaderTest, CountsAndLengthsLeavingTheirBoxFailTheOpen) {
    const Bytes mdhd = mp4test::Mdhd(1000, 10000);
    Bytes esdsHead = Cat({{0x03, 0x19}, {0, 1, 0}, {0x04, 0x11, 0x20, 0x10}, Bytes(12, 0)});
    auto mp4vEntry = [&](const Bytes& esdsBody) {
        // The child boxes of a video sample entry start after 78 bytes of fixed fields, so the
        // esds is reached only with that padding. The leading 1 is the stsd entry count.
        return FullBox("stsd", 0, Cat({U32(1), Box("mp4v", Cat({Bytes(78, 0), FullBox("esds", 0, esdsBody)}))}));
    };
    struct Case {
        const char* name;
        Bytes stbl;
    };
    // The boxes around each bad value are well formed; only a count or length inside lies. The
    // stss claims 3 entries, 12 bytes, and holds 4. The stco count times 4 does not fit in 32
    // bits, so a check on the wrapped product would be wrong. Constant-size samples have no table
    // to measure, so their count can only be held against the size of the file.
    const Case cases[] = {
        {"stts entries", FullBox("stts", 0, Cat({U32(0x10000000), U32(1), U32(1)}))},
        {"stss entries", FullBox("stss", 0, Cat({U32(3), U32(1)}))},
        {"stsc entries", FullBox("stsc", 0, Cat({U32(2), U32(1), U32(1), U32(1)}))},
        {"stco entries", FullBox("stco", 0, Cat({U32(0xFFFFFFFF)}))},
        {"stsz sizes", FullBox("stsz", 0, Cat({U32(0), U32(100), U32(1)}))},
        {"stsz constant samples beyond the file", FullBox("stsz", 0, Cat({U32(1000), U32(0x7FFFFFFF)}))},
        {"decoder-specific length", mp4vEntry(Cat({esdsHead, {0x05, 0x7F, 0x00, 0x00}}))},
        {"descriptor length", mp4vEntry(Cat({{0x03, 0xFF, 0xFF, 0xFF, 0x7F}, Bytes(20, 0)}))},
    };
    for (const Case& c : cases) {
        Bytes bytes = mp4test::Movie("vide", mdhd, c.stbl);
        MP4FileInfo info{};
        EXPECT_EQ(DRS_SKMHandler_MemRead_Init(&info, bytes.data(), bytes.size(), kMp4ModeMemory), kMp4Failed) << c.name;
        DRS_SKMHandler_Finalize(&info);
        // Finalizing after a failed open must still clear the record pointer, because the same
        // info is used again for the next call.
        EXPECT_EQ(info.boxRecord, nullptr) << c.name;
        EXPECT_EQ(DRS_SKMHandler_Read_Init(&info, nullptr, bytes.data(), bytes.size(), kMp4ModeMemory), kMp4Refused)
            << c.name;
    }
    // A handler box too short for its own fields, a name spilling out of the file, a
    // notice longer than the bytes, brands past the end.
    const Bytes shortHdlr = Box("moov", Box("trak", Box("mdia", FullBox("hdlr", 0, Cat({U32(0), Text("vide")})))));
    // The cprt box claims 200 bytes, but only 14 are there: 8 of header, 4 of version and flags,
    // and 2 of language.
    const Bytes longCprt = Box("moov", Box("udta", Cat({U32(200), Text("cprt"), U32(0), {0x15, 0xC7}})));
    // The claimed 400 bytes also swallow the mdat appended behind this box. An mdat may run past
    // the end and count as the last box, as the sizes test shows, but here the open has to fail.
    const Bytes longFtyp = Cat({U32(400), Text("ftyp"), Text("isom"), U32(0)});
    for (const Bytes& tail : {Cat({mp4test::Ftyp(), shortHdlr, Box("mdat", {})}),
                              Cat({mp4test::Ftyp(), longCprt}), Cat({longFtyp, Box("mdat", {})})}) {
        MP4FileInfo info{};
        EXPECT_EQ(DRS_SKMHandler_MemRead_Init(&info, tail.data(), tail.size(), kMp4ModeMemory), kMp4Failed);
        DRS_SKMHandler_Finalize(&info);
    }
}

TEST(ReaderTest, BoxRecordCases) {
    // Constant sample size: the table repeats it and reads nothing from the box.
    Bytes stbl = VideoStbl(FullBox("stsz", 0, Cat({U32(10), U32(5)})));
    // The notice sits in a second moov, so the record must gather boxes from both. The 100-byte
    // mdat has room for the five 10-byte samples.
    Bytes movie = Cat({mp4test::Movie("vide", mp4test::Mdhd(1000, 10000), stbl, 100),
                       Box("moov", Box("udta", FullBox("cprt", 0, Cat({{0x15, 0xC7}, Text("noti"), {'c', 'e'}}))))});
    Opened o(movie);
    ASSERT_EQ(o.rc, kMp4Ok);
    const SkmStsz& stsz = o.info.boxRecord->video.stsz;
    ASSERT_EQ(stsz.sampleCount, 5u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(stsz.sizes[i], 10u);
    // 12 bytes of full box header, 2 of language and 6 of text. The notice has no terminator in
    // the file, so its length is what remains, 20 - 12 - 2 = 6, and it is compared by length.
    EXPECT_EQ(o.info.boxRecord->cprt.size, 20u);
    ASSERT_EQ(o.info.boxRecord->cprt.noticeLength, 6u);
    EXPECT_EQ(std::memcmp(o.info.boxRecord->cprt.notice, "notice", 6), 0);
    EXPECT_EQ(o.info.boxRecord->video.hdlr.handlerType, Mp4Code("vide"));
    EXPECT_EQ(std::memcmp(o.info.boxRecord->video.hdlr.name, "name", 4), 0);

    // A hint track is passed over; an odsm track is skipped whole.
    for (const char* handler : {"hint", "odsm"}) {
        // The movie's bytes are a temporary that is gone after this statement, so the checks below
        // read only plain values in info. The table describes 5 samples, so a count of 0 shows the
        // track was not taken.
        Opened h(mp4test::Movie(handler, mp4test::Mdhd(1000, 10000), stbl));
        ASSERT_EQ(h.rc, kMp4Ok) << handler;
        EXPECT_EQ(h.info.videoFrameCount, 0u) << handler;
        EXPECT_EQ(h.info.videoTimescale, 0u) << handler;
    }
}

TEST(ReaderTest, RatesAreComputedWithoutWrapping) {
    // Ten minutes of 15 frames a second at 50,000 bytes a frame: the 32-bit products wrap.
    const unsigned frames = 9000, timescale = 90000, duration = 600 * 90000;
    Bytes sizes;
    for (unsigned i = 0; i < frames; ++i) {
        Bytes size = U32(50000);
        sizes.insert(sizes.end(), size.begin(), size.end());
    }
    // The listed sizes add up to 450,000,000 bytes, far more than this file holds, and the open
    // still succeeds: a full size table is checked for fitting its box, not for its samples being
    // present.
    Bytes stbl = VideoStbl(FullBox("stsz", 0, Cat({U32(0), U32(frames), sizes})));
    Opened o(mp4test::Movie("vide", mp4test::Mdhd(timescale, duration), stbl));
    ASSERT_EQ(o.rc, kMp4Ok);
    // The rate comes from the stsz count and the media duration: 9000 x 10 x 90000 / 54,000,000 =
    // 150. The stts of VideoStbl still describes 5 samples of 100 units, which would give 9000
    // tenths.
    EXPECT_EQ(o.info.frameRate, 150u);
    // 9000 x 50000 x 8 is 3.6 billion bits and just fits in 32 bits, but the factor of 90000 does
    // not. The quotient is 6,000,000 bits a second, and the shift by 10 makes it 5859.
    EXPECT_EQ(o.info.videoBitRate, static_cast<uint32_t>((uint64_t(frames) * 50000 * 8 * timescale / duration) >> 10));

    // A duration of 0 must give rates of 0 and not a division by zero, though the 9000 samples are
    // still listed.
    Opened zero(mp4test::Movie("vide", mp4test::Mdhd(timescale, 0), stbl));
    ASSERT_EQ(zero.rc, kMp4Ok);
    EXPECT_EQ(zero.info.frameRate, 0u);
    EXPECT_EQ(zero.info.videoBitRate, 0u);
}

TEST(ReaderTest, AacSampleRateFromTheConfiguration) {
    struct Case {
        Bytes config;
        uint32_t rate;
    };
    // The first configuration holds index 4 of the standard AAC rate table, 44100. The second has
    // index 6, 24000, for its core and an extension with index 3, and the extended rate of 48000
    // wins. The third has index 15, which announces an explicit 24-bit rate, but only 7 bits are
    // left, so the rate is 0.
    for (const Case& c : {Case{{0x12, 0x10}, 44100}, Case{{0x13, 0x10, 0x56, 0xE5, 0x98}, 48000},
                          Case{{0x17, 0x90}, 0}}) {
        Bytes esds = Cat({{0x03, 0x19}, {0, 1, 0}, {0x04, 0x11, 0x40, 0x15}, Bytes(11, 0),
                          {0x05, static_cast<uint8_t>(c.config.size())}, c.config, {0x06, 0x01, 0x02}});
        // An audio sample entry has 28 bytes of fixed fields before its child boxes. They are all
        // zero here, so no rate can be taken from them.
        Bytes stsd = FullBox("stsd", 0, Cat({U32(1), Box("mp4a", Cat({Bytes(28, 0), FullBox("esds", 0, esds)}))}));
        // The media timescale is 44100 in all three cases, so the results of 48000 and 0 show that
        // the reader does not fall back on it.
        Opened o(mp4test::Movie("soun", mp4test::Mdhd(44100, 44100), stsd));
        ASSERT_EQ(o.rc, kMp4Ok);
        EXPECT_EQ(o.info.audioCodec, Mp4Code("mp4a"));
        EXPECT_EQ(o.info.audioSampleRate, c.rate) << c.config.size();
    }
}

TEST(ReaderTest, FirstAudioTrackAndSoundDescriptionsItCannotRead) {
    // The first audio track is the file's, as ffprobe numbers them.
    std::string two = mp4test::ClipPath("two_audio.mp4");
    auto probe = mp4test::Probe(two);
    // Guards the test itself: the second audio track has a rate of its own, so that a reader
    // picking the wrong track can be noticed.
    ASSERT_EQ(probe["streams.stream.2.sample_rate"], "8000");
    Opened first(mp4test::Clip("two_audio.mp4"));
    ASSERT_EQ(first.rc, kMp4Ok);
    EXPECT_EQ(std::to_string(first.info.audioSampleRate), probe["streams.stream.1.sample_rate"]);
    EXPECT_EQ(std::to_string(first.info.audioChannels), probe["streams.stream.1.channels"]);
    EXPECT_EQ(std::to_string(first.info.audioSampleCount), probe["streams.stream.1.nb_frames"]);
    // ffprobe prints the track id in hexadecimal, "0x2", and the cut drops the prefix. Comparing
    // it with decimal text holds for ids up to 9.
    EXPECT_EQ(std::to_string(first.info.audioTrackId), probe["streams.stream.1.id"].substr(2));

    // QuickTime's version-1 sound description: no audio rather than a wrong one; the video
    // is read as ever.
    std::string mov = mp4test::ClipPath("aac.mov");
    Opened quicktime(mp4test::Clip("aac.mov"));
    ASSERT_EQ(quicktime.rc, kMp4Ok);
    EXPECT_EQ(quicktime.info.audioCodec, 0u);
    EXPECT_EQ(quicktime.info.videoCodec, Mp4Code("mp4v"));
    EXPECT_EQ(std::to_string(quicktime.info.videoFrameCount), mp4test::Probe(mov)["streams.stream.0.nb_frames"]);
}

TEST(ReaderTest, FragmentedMoviesAreRefused) {
    // ffprobe finds the pictures in the fragments; the reader does not read fragments and
    // says so instead of opening a movie with no samples.
    std::string path = mp4test::ClipPath("xvid_frag.mp4");
    // Makes sure the clip itself is readable, so the refusals below are due to the fragments and
    // not to a broken file.
    EXPECT_EQ(mp4test::Probe(path)["streams.stream.0.codec_tag_string"], "mp4v");
    Bytes bytes = mp4test::Clip("xvid_frag.mp4");
    Opened memory(bytes);
    EXPECT_EQ(memory.rc, kMp4Failed);
    Opened file(path, uint32_t(bytes.size()));
    EXPECT_EQ(file.rc, kMp4Refused);
    // The letters of the box inside other data are no fragment.
    Bytes marked = Cat({mp4test::Ftyp(), Box("moov", Box("skip", Cat({U32(20), Text("mvex"), U32(12), Text("junk")}))),
                        Box("mdat", Bytes(16, 0))});
    // The bytes in the skip box look just like an mvex header, so a plain search of the moov for
    // those letters would refuse this movie. Only a box reached by walking the structure counts.
    Opened notFragmented(marked);
    EXPECT_EQ(notFragmented.rc, kMp4Ok);
}

TEST(ReaderTest, ReopeningLeavesNothingBehind) {
    Bytes bytes = mp4test::Clip("avc.mp4");
    MP4FileInfo info{};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(DRS_SKMHandler_MemRead_Init(&info, bytes.data(), bytes.size(), kMp4ModeMemory), kMp4Ok);
        EXPECT_EQ(info.videoCodec, Mp4Code("avc1"));
        EXPECT_GE(info.boxRecord->video.avc1.avcC.spsCount, 1);
        EXPECT_EQ(DRS_SKMHandler_Finalize(&info), kMp4Ok);
        // Finalizing frees what the record holds; the assignment then zeroes the summary, so the
        // second round starts as the first did and cannot pass on old values.
        info = MP4FileInfo{};
    }
    EXPECT_EQ(freeMem(nullptr), kMp4Refused);
    // freeMem takes over a malloc block, so the pointer must not be freed again by the caller.
    EXPECT_EQ(freeMem(std::malloc(4)), kMp4Ok);
}

}  // namespace
