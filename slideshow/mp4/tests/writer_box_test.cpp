// The writer's bytes where they are fixed: the file-type box of each kind, the movie and
// track headers, the descriptor lengths of the esds, the avcC, the audio entries without
// esds, the notice and the next track ID; and the tables of a few hand-made samples.
#include <mp4/mp4_writer.h>

#include <android/log_capture.h>
#include <gtest/gtest.h>

#include <functional>

#include "writer_support.h"

namespace {

using mp4test::Be32;
using mp4test::Bytes;
using mp4test::FindBox;

constexpr int64_t kUnixSeconds = 1700000000;
// The sum is 3,782,758,400, which fits in 32 bits only as an unsigned number.
constexpr uint32_t kMp4Seconds = 1700000000u + 2082758400u;

// Builds a header of exactly the given length. The filler 0x5A cannot form a start code, so the
// header ends where the VOP after it begins; a length below 9 would cut into the start codes.
Bytes Vos(size_t length) {
    Bytes vos = {0, 0, 1, 0xB0, 3, 0, 0, 1, 0x20};
    vos.resize(length, 0x5A);
    return vos;
}

// The length includes the four bytes of the start code, so Vop(1000, 1) has 996 filler bytes.
Bytes Vop(size_t length, uint8_t fill) {
    Bytes vop = {0, 0, 1, 0xB6};
    vop.resize(length, fill);
    return vop;
}

// Runs the writer in the order it needs: set up, add samples, write the header, finalize, and only
// then read the file back. The info is taken by value, so the caller's settings stay unchanged,
// but pointers inside it, such as the notice, are shared and must stay valid until the end.
Bytes WriteAndRead(const std::string& path, MP4FileInfo info, int kind,
                   const std::function<void(MP4FileInfo*)>& add) {
    EXPECT_EQ(DRS_SKMMixer_Init(&info, path.c_str(), 512, kMp4ModeFile, kind), kMp4Ok);
    add(&info);
    EXPECT_EQ(DRS_SKMMixer_WriteHeader(&info), kMp4Ok);
    EXPECT_EQ(DRS_SKMMixer_Finalize(&info), kMp4Ok);
    return testsupport::ReadFile(path);
}

// With no samples added, the file is only the file-type box and a movie box, so the bytes that
// depend on the kind can be compared in full.
TEST(WriterBoxTest, EmptyFileOfEachKind) {
    mp4test::FixedClock clock(kUnixSeconds);
    testsupport::ScratchDir dir;
    struct Kind {
        int kind;
        Bytes ftyp;
    };
    const Kind kinds[] = {
        {7001, mp4test::Box("ftyp", mp4test::Cat({mp4test::Text("skm3"), mp4test::Be32Bytes(0x35313220),
                                                  mp4test::Text("skm3"), mp4test::Text("k3g1"), mp4test::Text("3gp5")}))},
        {7002, mp4test::Box("ftyp", mp4test::Cat({mp4test::Text("k3g1"), mp4test::Be32Bytes(0x35313220),
                                                  mp4test::Text("k3g1"), mp4test::Text("3gp4"), mp4test::Text("3gp5")}))},
        {7003, mp4test::Box("ftyp", mp4test::Cat({mp4test::Text("mp41"), mp4test::Be32Bytes(0), mp4test::Text("mp41"),
                                                  mp4test::Text("mp42")}))},
        {7004, mp4test::Box("ftyp", mp4test::Cat({mp4test::Text("3gp4"), mp4test::Be32Bytes(0), mp4test::Text("3gp4"),
                                                  mp4test::Text("mp41")}))},
        {7005, mp4test::Box("ftyp", mp4test::Cat({mp4test::Text("3g2a"), mp4test::Be32Bytes(0), mp4test::Text("3gp4"),
                                                  mp4test::Text("3gp5")}))},
    };
    for (const Kind& k : kinds) {
        std::string path = dir.Path("empty" + std::to_string(k.kind));
        Bytes file = WriteAndRead(path, mp4test::OutputInfo("mp4v", nullptr), k.kind, [](MP4FileInfo*) {});
        auto boxes = mp4test::TopBoxes(file);
        // There is no media data box when no sample was written.
        ASSERT_EQ(boxes.size(), 2u) << k.kind;
        EXPECT_EQ(boxes[0], k.ftyp) << k.kind;
        const Bytes& moov = boxes[1];
        // The movie box is its 8-byte header and the 108 bytes of mvhd, with no track inside.
        ASSERT_EQ(moov.size(), 116u) << k.kind;
        Bytes mvhd = FindBox(moov, {"moov", "mvhd"});
        ASSERT_EQ(mvhd.size(), 108u);
        EXPECT_EQ(Be32(&mvhd[12]), kMp4Seconds);
        EXPECT_EQ(Be32(&mvhd[16]), kMp4Seconds);
        EXPECT_EQ(Be32(&mvhd[20]), 1000u);
        // The rate is a 16.16 fixed-point 1.0. The matrix that starts at byte 44 uses the same
        // form, except for its last entry at byte 76, where 1.0 is 0x40000000 because it has 30
        // fraction bits.
        EXPECT_EQ(Be32(&mvhd[28]), 0x00010000u);
        EXPECT_EQ(Be32(&mvhd[44]), 0x00010000u);
        EXPECT_EQ(Be32(&mvhd[76]), 0x40000000u);
        EXPECT_EQ(Be32(&mvhd[104]), 1u);  // next track ID with no track
    }
    MP4FileInfo info = mp4test::OutputInfo("mp4v", nullptr);
    std::string bad = dir.Path("kind7000");
    // An unknown kind is refused at set-up, and no bytes may be left at the path.
    EXPECT_EQ(DRS_SKMMixer_Init(&info, bad.c_str(), 512, kMp4ModeFile, 7000), kMp4Refused);
    EXPECT_TRUE(testsupport::ReadFile(bad).empty());
}

TEST(WriterBoxTest, ThreeMpeg4FramesGiveTheFixedBoxSizesAndTables) {
    mp4test::FixedClock clock;
    testsupport::ScratchDir dir;
    const uint32_t durations[] = {100, 100, 200};
    Bytes file = WriteAndRead(dir.Path("three.mp4"), mp4test::OutputInfo("mp4v", nullptr), 7003, [&](MP4FileInfo* info) {
        for (int i = 0; i < 3; ++i) {
            // Only the first frame carries the VOS header. The three samples are then 1000, 501
            // and 502 bytes, sizes that differ so that a swapped entry would show.
            Bytes frame = i == 0 ? mp4test::Cat({Vos(18), Vop(1000, 1)}) : Vop(500 + i, uint8_t(i));
            EXPECT_EQ(DRS_SKMMixer_AddVideoFrame(info, frame.data(), uint32_t(frame.size()), durations[i], i == 2 ? 2 : 1),
                      kMp4Ok);
        }
    });
    // One media data box holds the three samples (the VOS header went to the esds).
    auto boxes = mp4test::TopBoxes(file);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].size(), 24u);
    EXPECT_EQ(boxes[1].size(), 8u + 1000 + 501 + 502);
    const char* stbl[] = {"moov", "trak", "mdia", "minf", "stbl"};
    Bytes table = FindBox(file, {stbl[0], stbl[1], stbl[2], stbl[3], stbl[4]});
    ASSERT_FALSE(table.empty());
    Bytes stsd = FindBox(table, {"stbl", "stsd"});
    Bytes entry = FindBox(table, {"stbl", "stsd", "mp4v"});
    Bytes esds = FindBox(table, {"stbl", "stsd", "mp4v", "esds"});
    // The sizes nest: 12 + 2 + 41 = 55 for the esds, 86 + 55 = 141 for the entry and 16 + 141 =
    // 157 for the stsd.
    EXPECT_EQ(stsd.size(), 157u);
    EXPECT_EQ(entry.size(), 141u);
    ASSERT_EQ(esds.size(), 55u);
    EXPECT_EQ(esds[12], 3);
    // The 41 bytes are 3 of its own, 2 + 33 for the decoder configuration and 3 for the closing
    // descriptor. The 33 are 13 fixed bytes and 2 + 18 for the VOS header.
    EXPECT_EQ(esds[13], 41);  // ES descriptor
    EXPECT_EQ(esds[17], 4);
    EXPECT_EQ(esds[18], 33);  // decoder configuration
    EXPECT_EQ(esds[19], 0x20);
    EXPECT_EQ(esds[20], 0x11);
    EXPECT_EQ(esds[32], 5);
    EXPECT_EQ(esds[33], 18);  // decoder-specific information
    EXPECT_EQ(Bytes(esds.begin() + 34, esds.begin() + 52), Vos(18));
    EXPECT_EQ(Bytes(esds.begin() + 52, esds.end()), (Bytes{6, 1, 2}));
    EXPECT_EQ(Be32(&entry[32]) >> 16, 176u);

    // Equal neighbouring durations share an entry: two samples of 100, then one of 200. The first
    // word is the number of entries.
    EXPECT_EQ(mp4test::TableWords(FindBox(table, {"stbl", "stts"})), (std::vector<unsigned>{2, 2, 100, 1, 200}));
    // The third frame was added with flag 2, so only samples 1 and 2 are listed, counted from 1.
    EXPECT_EQ(mp4test::TableWords(FindBox(table, {"stbl", "stss"})), (std::vector<unsigned>{2, 1, 2}));
    EXPECT_EQ(mp4test::TableWords(FindBox(table, {"stbl", "stsz"}), 12),
              (std::vector<unsigned>{0, 3, 1000, 501, 502}));
    // and one chunk: a run of one chunk of three samples.
    EXPECT_EQ(mp4test::TableWords(FindBox(table, {"stbl", "stsc"})), (std::vector<unsigned>{1, 1, 3, 1}));
    // The chunk offset points at the first sample byte, past the 24-byte file-type box and the
    // 8-byte header of the media data.
    EXPECT_EQ(mp4test::TableWords(FindBox(table, {"stbl", "stco"})), (std::vector<unsigned>{1, 24u + 8}));
    Bytes mdhd = FindBox(file, {"moov", "trak", "mdia", "mdhd"});
    EXPECT_EQ(Be32(&mdhd[24]), 400u);
    EXPECT_EQ(Be32(&mdhd[12]), Be32(&FindBox(file, {"moov", "mvhd"})[12]));
    // The track header counts on the movie's clock (1,000) and carries the picture's size.
    Bytes tkhd = FindBox(file, {"moov", "trak", "tkhd"});
    // 400 units at 15,000 a second are 26.67 ms, which is rounded to 27 and not cut to 26.
    EXPECT_EQ(Be32(&tkhd[28]), 27u);  // 400 / 15,000 s
    EXPECT_EQ(Be32(&tkhd[84]), 176u << 16);
    EXPECT_EQ(Be32(&tkhd[88]), 144u << 16);
}

// A frame without a VOP start code is kept; the library reports it in its log, never on
// the host's standard output.
TEST(WriterBoxTest, FrameWithoutVopStartCodeIsKeptAndLogged) {
    testsupport::ScratchDir dir;
    std::vector<std::string> logged;
    // The callback is a plain function pointer, so the lambda can capture nothing and receives the
    // vector through the user pointer.
    android_log_set_capture(
        [](int, const char*, const char* text, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(text); },
        &logged);
    testing::internal::CaptureStdout();
    Bytes odd = Bytes{0, 0, 1, 0xB3, 7, 7, 7, 7};
    Bytes file = WriteAndRead(dir.Path("odd.mp4"), mp4test::OutputInfo("mp4v", nullptr), 7003, [&](MP4FileInfo* info) {
        EXPECT_EQ(DRS_SKMMixer_AddVideoFrame(info, Vop(40, 1).data(), 40, 100, 1), kMp4Ok);
        EXPECT_EQ(DRS_SKMMixer_AddVideoFrame(info, odd.data(), uint32_t(odd.size()), 100, 2), kMp4Ok);
    });
    std::string out = testing::internal::GetCapturedStdout();
    // The capture is removed before the assertions, because a failing ASSERT leaves the test at
    // once and the callback would keep a pointer to the destroyed vector.
    android_log_set_capture(nullptr, nullptr);
    EXPECT_EQ(out, "");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("wrong frame"), std::string::npos);
    EXPECT_EQ(mp4test::TableWords(FindBox(file, {"moov", "trak", "mdia", "minf", "stbl", "stsz"}), 12),
              (std::vector<unsigned>{0, 2, 40, unsigned(odd.size())}));
}

// A length byte carries 7 bits, and its high bit says that another byte follows: 130 = 1 * 128 + 2
// is written 0x81 0x02. Each length that grows to two bytes also moves the descriptors after it.
TEST(WriterBoxTest, LongDecoderConfigurationUsesTwoByteLengths) {
    testsupport::ScratchDir dir;
    Bytes file = WriteAndRead(dir.Path("vos130.mp4"), mp4test::OutputInfo("mp4v", nullptr), 7001, [](MP4FileInfo* info) {
        Bytes frame = mp4test::Cat({Vos(130), Vop(64, 7)});
        DRS_SKMMixer_AddVideoFrame(info, frame.data(), uint32_t(frame.size()), 1000, 1);
    });
    Bytes esds = FindBox(file, {"moov", "trak", "mdia", "minf", "stbl", "stsd", "mp4v", "esds"});
    ASSERT_FALSE(esds.empty());
    // ES 146 + 7 + 2 = 155 (0x81 0x1B), decoder configuration 146 (0x81 0x12), VOS 130 (0x81 0x02).
    EXPECT_EQ(Bytes(esds.begin() + 12, esds.begin() + 15), (Bytes{3, 0x81, 0x1B}));
    EXPECT_EQ(Bytes(esds.begin() + 18, esds.begin() + 21), (Bytes{4, 0x81, 0x12}));
    EXPECT_EQ(Bytes(esds.begin() + 34, esds.begin() + 37), (Bytes{5, 0x81, 0x02}));
    // The 155 bytes of content come after the 12-byte box header and a tag with two length bytes,
    // 170 in all.
    EXPECT_EQ(esds.size(), 155u + 12 + 3);
    // The pairs stand on both sides of each step, at 2^7, 2^14 and 2^21, where one more byte is
    // needed.
    for (auto [n, bytes] : std::vector<std::pair<uint32_t, int>>{{127, 1}, {128, 2}, {16383, 2}, {16384, 3},
                                                                 {2097151, 3}, {2097152, 4}})
        EXPECT_EQ(getNumBytesLength(n), bytes) << n;
}

TEST(WriterBoxTest, TrackIdsNoticeAndAudioEntries) {
    testsupport::ScratchDir dir;
    // Adds one frame with flag 2, so not a key frame, and one audio sample, which gives the file
    // two tracks and an empty sync table.
    auto addBoth = [](MP4FileInfo* info) {
        Bytes frame = mp4test::Cat({Vos(18), Vop(40, 3)});
        DRS_SKMMixer_AddVideoFrame(info, frame.data(), uint32_t(frame.size()), 1000, 2);
        Bytes evrc(23, 0x11);
        EXPECT_EQ(DRS_SKMMixer_AddAudioSample(info, evrc.data(), uint32_t(evrc.size()), 160), kMp4Ok);
    };
    MP4FileInfo info = mp4test::OutputInfo("mp4v", "sevc");
    info.framesPerSample = 5;
    static unsigned char notice[] = "made here";
    info.cprtNotice = notice;
    info.cprtNoticeLength = 9;
    // The language is read from index 1 on. The low five bits of each letter are packed into 16
    // bits: K, O and R are 11, 15 and 18, which make 0x2DF2, the two bytes checked below.
    info.cprtLanguage[1] = 'K', info.cprtLanguage[2] = 'O', info.cprtLanguage[3] = 'R';
    Bytes file = WriteAndRead(dir.Path("both.k3g"), info, 7002, addBoth);
    EXPECT_EQ(Be32(&FindBox(file, {"moov", "mvhd"})[104]), 3u);
    Bytes cprt = FindBox(file, {"moov", "udta", "cprt"});
    // 14 bytes come before the text, and the text is stored without a terminating zero.
    ASSERT_EQ(cprt.size(), 14u + 9);
    EXPECT_EQ(cprt[12], 0x2D);
    EXPECT_EQ(cprt[13], 0xF2);
    EXPECT_EQ(std::string(cprt.begin() + 14, cprt.end()), "made here");
    Bytes moov = FindBox(file, {"moov"});
    EXPECT_EQ(Be32(&moov[0]), moov.size());
    // The video track without a key frame keeps an empty sync table.
    EXPECT_EQ(FindBox(file, {"moov", "trak", "mdia", "minf", "stbl", "stss"}).size(), 16u);
    // FindBox goes down by name and would meet the video track first. The audio track is therefore
    // cut out by skipping the movie box header (8), the mvhd (108) and the first trak, whose size
    // is read from its own first word.
    Bytes audioTrak = mp4test::TopBoxes(Bytes(moov.begin() + 8 + 108 + Be32(&moov[8 + 108]), moov.end()))[0];
    Bytes sevc = FindBox(audioTrak, {"trak", "mdia", "minf", "stbl", "stsd", "sevc"});
    ASSERT_EQ(sevc.size(), 50u);
    EXPECT_EQ(sevc[25], 2);  // channel count
    EXPECT_EQ(Be32(&sevc[32]) >> 16, 8000u);
    Bytes devc = FindBox(sevc, {"sevc", "devc"});
    // The last byte repeats framesPerSample, which was set to 5 above.
    EXPECT_EQ(devc, mp4test::Cat({mp4test::Be32Bytes(14), mp4test::Text("devc"), mp4test::Text("VIZA"), {0, 5}}));
    EXPECT_TRUE(FindBox(sevc, {"sevc", "esds"}).empty());
    Bytes hdlr = FindBox(audioTrak, {"trak", "mdia", "hdlr"});
    // The length is given because a string built from the literal alone would stop before its zero
    // byte.
    EXPECT_EQ(std::string(hdlr.begin() + 32, hdlr.end()), std::string("son\0", 4));

    info = mp4test::OutputInfo("mp4v", nullptr);
    info.videoTrackId = 201;
    file = WriteAndRead(dir.Path("201.mp4"), info, 7003, [](MP4FileInfo* i) {
        Bytes frame = mp4test::Cat({Vos(18), Vop(40, 3)});
        DRS_SKMMixer_AddVideoFrame(i, frame.data(), uint32_t(frame.size()), 1000, 1);
    });
    // The next track ID is one more than the highest in use, not the number of tracks plus one.
    // This info has no notice, so the udta box is absent too.
    EXPECT_EQ(Be32(&FindBox(file, {"moov", "mvhd"})[104]), 202u);
    EXPECT_TRUE(FindBox(file, {"moov", "udta"}).empty());

    // An unknown audio code: its samples are refused, so no track the header cannot
    // describe is ever started.
    info = mp4test::OutputInfo(nullptr, "xxxx");
    std::string path = dir.Path("unknown.mp4");
    ASSERT_EQ(DRS_SKMMixer_Init(&info, path.c_str(), 512, kMp4ModeFile, 7003), kMp4Ok);
    Bytes frame(10, 1);
    EXPECT_EQ(DRS_SKMMixer_AddAudioSample(&info, frame.data(), 10, 10), kMp4Refused);
    EXPECT_EQ(DRS_SKMMixer_WriteHeader(&info), kMp4Ok);
    EXPECT_EQ(DRS_SKMMixer_Finalize(&info), kMp4Ok);
    // The refused sample leaves nothing behind: the file is as long as an empty one, 24 bytes of
    // file type and 116 of movie box.
    EXPECT_EQ(testsupport::ReadFile(path).size(), 24u + 116);
}

// The access unit mixes four-byte and three-byte start codes, and both must be split on. The two
// parameter sets go to the avcC, while the other units form one sample with a length before each
// in place of the start code.
TEST(WriterBoxTest, AvcAccessUnitGivesAvcCAndOneSample) {
    testsupport::ScratchDir dir;
    const Bytes sps = {0x67, 0x42, 0xC0, 0x1E, 0xED, 0x02, 0x83, 0xF2, 0x11, 0x22};  // 320x240
    const Bytes pps = {0x68, 0xCE, 0x3C, 0x80};
    const Bytes sei = {0x06, 0x05, 0x03, 0xAA, 0xBB, 0xCC, 0x80};
    Bytes idr(300, 0x5C);
    idr[0] = 0x65, idr[1] = 0x88;
    const Bytes code = {0, 0, 0, 1};
    Bytes unit = mp4test::Cat({code, sps, code, pps, {0, 0, 1}, sei, {0, 0, 1}, idr});
    Bytes file = WriteAndRead(dir.Path("avc.mp4"), mp4test::OutputInfo("avc1", nullptr), 7003, [&](MP4FileInfo* info) {
        EXPECT_EQ(DRS_SKMMixer_AddVideoFrame(info, unit.data(), uint32_t(unit.size()), 1000, 1), kMp4Ok);
    });
    Bytes avcC = FindBox(file, {"moov", "trak", "mdia", "minf", "stbl", "stsd", "avc1", "avcC"});
    // 8 + 6 + 2 + 10 + 1 + 2 + 4 = 33 bytes. The low two bits of 0xFD hold the length size less
    // one, so 1 stands for the two-byte lengths used in the sample.
    EXPECT_EQ(avcC, mp4test::Cat({mp4test::Be32Bytes(33), mp4test::Text("avcC"), {1, 0x42, 0xC0, 0x1E, 0xFD, 0xE1, 0, 10},
                                  sps, {1, 0, 4}, pps}));
    auto boxes = mp4test::TopBoxes(file);
    ASSERT_EQ(boxes.size(), 3u);
    // The box holds its header, then 2 + 7 bytes and 2 + 300 bytes; the parameter sets are not
    // repeated here.
    EXPECT_EQ(boxes[1].size(), 8u + 2 + sei.size() + 2 + idr.size());
    Bytes table = FindBox(file, {"moov", "trak", "mdia", "minf", "stbl"});
    EXPECT_EQ(mp4test::TableWords(FindBox(table, {"stbl", "stts"})), (std::vector<unsigned>{1, 1, 1000}));
    EXPECT_EQ(mp4test::TableWords(FindBox(table, {"stbl", "stss"})), (std::vector<unsigned>{1, 1}));
    EXPECT_EQ(mp4test::TableWords(FindBox(table, {"stbl", "stsz"}), 12),
              (std::vector<unsigned>{0, 1, unsigned(4 + sei.size() + idr.size())}));
    EXPECT_EQ(mp4test::TableWords(FindBox(table, {"stbl", "stco"})), (std::vector<unsigned>{1, 24 + 8}));
    // The width and height come from the set (320x240), not from the caller.
    Bytes avc1 = FindBox(table, {"stbl", "stsd", "avc1"});
    EXPECT_EQ(Be32(&avc1[32]), (320u << 16) | 240u);

    // Without a start code nothing is added.
    MP4FileInfo info = mp4test::OutputInfo("avc1", nullptr);
    std::string path = dir.Path("none.mp4");
    ASSERT_EQ(DRS_SKMMixer_Init(&info, path.c_str(), 512, kMp4ModeFile, 7003), kMp4Ok);
    // The call still reports success, so the frame count is what shows that nothing was added.
    EXPECT_EQ(DRS_SKMMixer_AddVideoFrame(&info, idr.data(), uint32_t(idr.size()), 1000, 1), kMp4Ok);
    EXPECT_EQ(info.videoFrameCount, 0u);
    // A unit whose length the 16-bit field cannot carry is refused, never wrapped.
    Bytes huge(65536, 0x41);
    huge[0] = 0x65;
    // This call takes one bare unit without a start code. 65,536 would become 0 in 16 bits, while
    // 65,535 just fits and is accepted below.
    EXPECT_EQ(DRS_SKMMixer_AddAVCVideoFrame(&info, huge.data(), uint32_t(huge.size()), 1000, 0), kMp4Refused);
    EXPECT_EQ(info.videoFrameCount, 0u);
    EXPECT_EQ(DRS_SKMMixer_AddAVCVideoFrame(&info, huge.data(), 65535, 1000, 0), kMp4Ok);
    EXPECT_EQ(DRS_SKMMixer_WriteHeader(&info), kMp4Ok);
    EXPECT_EQ(DRS_SKMMixer_Finalize(&info), kMp4Ok);
    EXPECT_EQ(mp4test::TopBoxes(testsupport::ReadFile(path))[1].size(), 8u + 2 + 65535);
}

// With the private bit clear the configuration is two bytes; with it set three more follow, whose
// last byte depends on the home bit. The length bits inside the ADTS header are left at 0, so the
// sample size has to come from the length passed in.
TEST(WriterBoxTest, AacConfigurationFromTheFirstAdtsHeader) {
    testsupport::ScratchDir dir;
    struct Case {
        uint8_t privateBit, homeBit;
        Bytes config;
    };
    const Case cases[] = {
        {0, 0, {0x12, 0x10}},
        {1, 1, {0x12, 0x10, 0x56, 0xE5, 0x88}},
        {1, 0, {0x12, 0x10, 0x56, 0xE5, 0xA0}},
    };
    for (const Case& c : cases) {
        // ADTS: sync, MPEG-4, no CRC, LC, index 4 (44,100), private, channels 2, home.
        Bytes frame = {0xFF, 0xF1, uint8_t(0x50 | (c.privateBit << 1)), uint8_t(0x80 | (c.homeBit << 4)), 0, 0, 0,
                       1, 2, 3, 4};
        MP4FileInfo info = mp4test::OutputInfo(nullptr, "mp4a");
        info.audioTimescale = 44100;
        Bytes file = WriteAndRead(dir.Path("aac.mp4"), info, 7003, [&](MP4FileInfo* i) {
            EXPECT_EQ(DRS_SKMMixer_AddAudioSample(i, frame.data(), uint32_t(frame.size()), 1024), kMp4Ok);
        });
        Bytes esds = FindBox(file, {"moov", "trak", "mdia", "minf", "stbl", "stsd", "mp4a", "esds"});
        // Asserted first, since the comparison below builds iterators up to this length.
        ASSERT_GT(esds.size(), 34u + c.config.size());
        EXPECT_EQ(esds[19], 0x40);
        EXPECT_EQ(esds[20], 0x15);
        EXPECT_EQ(esds[33], c.config.size());
        EXPECT_EQ(Bytes(esds.begin() + 34, esds.begin() + 34 + c.config.size()), c.config);
        // 11 bytes go in and 4 are stored, after the 8-byte box header.
        EXPECT_EQ(mp4test::TopBoxes(file)[1].size(), 8u + 4);  // the ADTS header is dropped
        uint32_t rate, channels, priv, home;
        DRS_ReadADTSHeader(frame.data(), &rate, &channels, &priv, &home);
        EXPECT_EQ(rate, 44100u);
        EXPECT_EQ(channels, 2u);
        EXPECT_EQ(priv, c.privateBit);
        EXPECT_EQ(home, c.homeBit);
    }
}

TEST(WriterBoxTest, H263KeyFlagAndVopCodedBit) {
    testsupport::ScratchDir dir;
    Bytes file = WriteAndRead(dir.Path("h263.3gp"), mp4test::OutputInfo("s263", nullptr), 7004, [](MP4FileInfo* info) {
        // The caller passes 0 as the key flag, so the writer has to take it from the frame: bit
        // 0x02 of the fifth byte is set in the second frame only, and samples 1 and 3 are listed
        // as key frames.
        for (uint8_t fifth : {0x00, 0x02, 0x00}) {
            Bytes frame = {0, 0, 0x80, 0x02, fifth, 9, 9, 9};
            EXPECT_EQ(DRS_SKMMixer_AddVideoFrame(info, frame.data(), uint32_t(frame.size()), 1000, 0), kMp4Ok);
        }
    });
    Bytes table = FindBox(file, {"moov", "trak", "mdia", "minf", "stbl"});
    EXPECT_EQ(mp4test::TableWords(FindBox(table, {"stbl", "stss"})), (std::vector<unsigned>{2, 1, 3}));
    Bytes d263 = FindBox(table, {"stbl", "stsd", "s263", "d263"});
    EXPECT_EQ(d263, mp4test::Cat({mp4test::Be32Bytes(15), mp4test::Text("d263"), mp4test::Text("VIZA"), {0, 10, 0}}));
    // 16 bytes of stsd header, 86 of the video entry and 15 of d263.
    EXPECT_EQ(FindBox(table, {"stbl", "stsd"}).size(), 117u);

    // start code, coding type 01, modulo bits 110, marker, 7 increment bits, marker, coded.
    const Bytes vop = {0, 0, 1, 0xB6, 0b01110100, 0b00001011};
    EXPECT_EQ(DRS_ParseMP4VVOPHdr(vop.data(), uint32_t(vop.size())), 1);
    // The coded bit lies in the sixth byte, so with only five bytes the answer is 0.
    EXPECT_EQ(DRS_ParseMP4VVOPHdr(vop.data(), 5), 0);
}

}  // namespace
