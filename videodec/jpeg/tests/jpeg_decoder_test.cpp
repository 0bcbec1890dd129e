// The JPEG decoder against outside decoders: ffmpeg for all planes, djpeg for luma and
// its scaled IDCTs, jpegtran for orientations, exiftool for EXIF; plus its error codes on
// refused and damaged streams. Fixtures are made at test time by ffmpeg and cjpeg.
#include "jpeg_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <utility>

using namespace jpegtest;

namespace {

// For 8-bit samples, being off by one everywhere is about 48 dB and passes, while being off by two
// everywhere is about 42 dB and fails. The floor therefore leaves room for different IDCT rounding
// but not for a steady error.
constexpr double kMinPsnr = 45.0;

// The sampling pointer names one shared Sampling object, which is used both to make the picture
// and to read the reference back.
struct FfmpegCase {
    int width, height;
    const Sampling* sampling;
    const char* extra;  // more ffmpeg encoder options
};

// Several sizes do not fill their last MCUs, so cropping is tested as well: a 33x17 picture in
// 4:2:0 takes 3x2 MCUs of 16x16, which is 48x32 decoded pixels.
TEST(JpegDecoder, FfmpegPicturesMatchFfmpegDecode) {
    const FfmpegCase cases[] = {
        {16, 16, &k420, ""},   {33, 17, &k420, ""},  {320, 240, &k420, ""}, {97, 61, &k422, ""},
        {64, 48, &k422, ""},   {41, 23, &k444, ""},  {128, 96, &k444, ""},  {7, 5, &k420, ""},
        {200, 120, &k420, "-huffman optimal"},
    };
    ScratchDir dir;
    for (const FfmpegCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.sampling->pixFmt);
        std::string path = dir.Path("f.jpg");
        ASSERT_TRUE(MakeFfmpegJpeg(path, c.width, c.height, *c.sampling, c.extra));
        std::vector<Planes> ref;
        ASSERT_TRUE(FfmpegDecode(path, c.width, c.height, *c.sampling, &ref));
        Planes ours;
        ASSERT_EQ(0, Decode(ReadFile(path), {}, &ours));
        // The decoder's output is 4:2:0 here whatever the source sampling is, so the reference is
        // brought to 4:2:0 before the two are compared.
        EXPECT_GE(MinPsnr(ours, To420(ref[0])), kMinPsnr);
    }
}

// The sampling has to agree with the -sample or -grayscale option in the same row, because it
// tells FfmpegDecode the plane layout.
struct CjpegCase {
    const char* name;
    const char* options;
    int width, height;
    const Sampling* sampling;  // how ffmpeg reads the result back
};

TEST(JpegDecoder, CjpegPicturesMatchFfmpegAndDjpeg) {
    // In cjpeg a restart interval with a B counts MCUs and one without it counts MCU rows, so
    // "-restart 1B" puts a marker after each MCU and "-restart 1" after each row of them.
    const CjpegCase cases[] = {
        {"baseline 4:2:0", "", 67, 45, &k420},
        {"progressive 4:2:0", "-progressive", 67, 45, &k420},
        {"progressive 4:4:4", "-progressive -sample 1x1", 50, 34, &k444},
        {"progressive 4:2:2", "-progressive -sample 2x1", 80, 33, &k422},
        {"progressive restart", "-progressive -restart 1", 90, 50, &k420},
        {"grey", "-grayscale", 45, 31, &kGrey},
        {"progressive grey", "-grayscale -progressive", 45, 31, &kGrey},
        {"restart every MCU", "-restart 1B", 70, 40, &k420},
        {"restart every 3 MCUs", "-restart 3B -sample 2x1", 70, 40, &k422},
        {"restart every row", "-restart 1 -sample 1x1", 70, 40, &k444},
        {"optimised tables", "-optimize", 70, 40, &k420},
        {"4:4:0", "-sample 1x2", 48, 40, &k440},
        {"4:1:1", "-sample 4x1", 64, 24, &k411},
    };
    ScratchDir dir;
    const std::string ppm = dir.Path("in.ppm");
    for (const CjpegCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(MakePpm(ppm, c.width, c.height));
        std::string path = dir.Path("c.jpg");
        ASSERT_TRUE(RunCommand(std::string("cjpeg -quality 90 ") + c.options + " -outfile '" + path + "' '" + ppm + "'"));
        std::vector<Planes> ref;
        ASSERT_TRUE(FfmpegDecode(path, c.width, c.height, *c.sampling, &ref));
        Planes ours, luma;
        ASSERT_EQ(0, Decode(ReadFile(path), {}, &ours));
        EXPECT_GE(MinPsnr(ours, To420(ref[0])), kMinPsnr);
        // djpeg serves as a second reference for luma; chroma is judged by the ffmpeg comparison
        // above.
        ASSERT_TRUE(DjpegLuma(path, 1, &luma));
        EXPECT_GE(MinPsnr(ours, luma, true), kMinPsnr);
        // The test compares addresses, so a case has to point at kGrey itself. With one component,
        // OutputMcu hands the same buffer of 128s to WriteChroma as both cb and cr, and averaging
        // leaves it unchanged: 4 * 128 = 512, and 512 >> 2 = 128.
        if (c.sampling == &kGrey) {
            // A grey picture has neutral chroma.
            for (uint8_t b : ours.u) ASSERT_EQ(128, b);
        }
    }
}

// The reduced IDCTs take the lowest 4x4 and 2x2 coefficients, as ffmpeg's low-resolution
// decoding does; djpeg's reduced IDCTs also use higher coefficients, so only its 1/8 (DC
// only) output is the same definition.
TEST(JpegDecoder, ScaledOutputMatchesFfmpegLowresAndDjpegEighth) {
    // At 1/8 scale a 4:4:4 or grey MCU is one pixel, so a 4:2:0 chroma sample spans up to four
    // MCUs and WriteChroma keeps a running mean. Contributions of 10, 20, 30 and 40 give 10, then
    // 31 / 2 = 15, then 61 / 3 = 20, then 102 / 4 = 25.
    struct Case {
        const char* options;
        int width, height;
        const Sampling* sampling;
    } cases[] = {{"", 640, 480, &k420}, {"-progressive", 99, 75, &k420}, {"-sample 1x1", 83, 41, &k444},
                 {"-sample 2x1", 70, 38, &k422}, {"-grayscale", 50, 50, &kGrey}};
    ScratchDir dir;
    for (const Case& c : cases) {
        ASSERT_TRUE(MakePpm(dir.Path("in.ppm"), c.width, c.height));
        std::string path = dir.Path("s.jpg");
        ASSERT_TRUE(RunCommand(std::string("cjpeg ") + c.options + " -outfile '" + path + "' '" + dir.Path("in.ppm") + "'"));
        for (int lowres = 1; lowres <= 3; ++lowres) {
            // ffmpeg takes the reduction as a power of two while the decoder takes the divisor, so
            // lowres 1, 2 and 3 pair with scales 2, 4 and 8.
            const int scale = 1 << lowres;
            SCOPED_TRACE(std::string(c.options) + " 1/" + std::to_string(scale));
            Planes ours;
            ASSERT_EQ(0, Decode(ReadFile(path), {scale, 0, ZPJPEG_OUT_YUV420}, &ours));
            // Scaled sizes round up, so a partial last block still gives a pixel: 99x75 at 1/8 is
            // (99 + 7) / 8 = 13 by (75 + 7) / 8 = 10.
            EXPECT_EQ((c.width + scale - 1) / scale, ours.width);
            EXPECT_EQ((c.height + scale - 1) / scale, ours.height);
            std::vector<Planes> ref;
            ASSERT_TRUE(FfmpegDecode(path, ours.width, ours.height, *c.sampling, &ref,
                                     "-lowres " + std::to_string(lowres)));
            EXPECT_GE(MinPsnr(ours, To420(ref[0])), kMinPsnr);
            if (scale == 8) {
                Planes luma;
                ASSERT_TRUE(DjpegLuma(path, scale, &luma));
                EXPECT_GE(MinPsnr(ours, luma, true), kMinPsnr);
            }
        }
    }
    // One pixel per block: a 640x480 4:2:0 picture gives 80x60.
    ASSERT_TRUE(MakeFfmpegJpeg(dir.Path("vga.jpg"), 640, 480, k420));
    Planes eighth;
    ASSERT_EQ(0, Decode(ReadFile(dir.Path("vga.jpg")), {8, 0, ZPJPEG_OUT_YUV420}, &eighth));
    EXPECT_EQ(80, eighth.width);
    EXPECT_EQ(60, eighth.height);
}

TEST(JpegDecoder, OrientationsMatchJpegtran) {
    // Read as bits, these numbers are 1 for mirror, 2 for vertical flip and 4 for transpose, with
    // the transpose applied first. So 5 is a transpose and then a mirror, which equals a clockwise
    // quarter turn, and 6 is a transpose and then a vertical flip.
    struct Op {
        int orientation;
        const char* jpegtran;
    } ops[] = {{1, "-flip horizontal"}, {2, "-flip vertical"}, {3, "-rotate 180"}, {4, "-transpose"},
               {5, "-rotate 90"},       {6, "-rotate 270"},    {7, "-transverse"}};
    // Each size is a whole number of MCUs, which jpegtran needs for an exact turn: 64x48 with
    // 16x16 MCUs, 48x32 with 16x8 and 40x24 with 8x8. A new source has to keep to this.
    struct Source {
        int width, height;
        const Sampling* sampling;
        const Sampling* transposed;  // the sampling of a transposed copy
        const char* cjpeg;
    } sources[] = {{64, 48, &k420, &k420, ""}, {48, 32, &k422, &k440, "-sample 2x1"},
                   {40, 24, &k444, &k444, "-sample 1x1 -progressive"}};
    ScratchDir dir;
    for (const Source& s : sources) {
        ASSERT_TRUE(MakePpm(dir.Path("in.ppm"), s.width, s.height));
        std::string src = dir.Path("o.jpg");
        ASSERT_TRUE(RunCommand(std::string("cjpeg ") + s.cjpeg + " -outfile '" + src + "' '" + dir.Path("in.ppm") + "'"));
        for (const Op& op : ops) {
            SCOPED_TRACE(std::string(s.sampling->pixFmt) + " " + op.jpegtran);
            std::string turned = dir.Path("t.jpg");
            // With -perfect, jpegtran fails when edge blocks cannot be turned, rather than leaving
            // them in place. A bad source size then stops the test here and does not show up as a
            // low PSNR.
            ASSERT_TRUE(RunCommand(std::string("jpegtran -perfect ") + op.jpegtran + " -outfile '" + turned + "' '" + src + "'"));
            // Orientations 4 to 7 contain the transpose, so width and height change places, and
            // 4:2:2 chroma becomes 4:4:0.
            const bool swap = op.orientation >= 4;
            const int w = swap ? s.height : s.width, h = swap ? s.width : s.height;
            std::vector<Planes> ref;
            ASSERT_TRUE(FfmpegDecode(turned, w, h, swap ? *s.transposed : *s.sampling, &ref));
            Planes ours;
            ASSERT_EQ(0, Decode(ReadFile(src), {1, op.orientation, ZPJPEG_OUT_YUV420}, &ours));
            EXPECT_GE(MinPsnr(ours, To420(ref[0])), kMinPsnr);
        }
    }
    // Orientation 5 of a 16x8 picture is 8x16.
    ASSERT_TRUE(MakeFfmpegJpeg(dir.Path("small.jpg"), 16, 8, k420));
    Planes turned;
    ASSERT_EQ(0, Decode(ReadFile(dir.Path("small.jpg")), {1, 5, ZPJPEG_OUT_YUV420}, &turned));
    EXPECT_EQ(8, turned.width);
    EXPECT_EQ(16, turned.height);
}

TEST(JpegDecoder, Output422KeepsFullChromaRows) {
    ScratchDir dir;
    ASSERT_TRUE(MakeFfmpegJpeg(dir.Path("p.jpg"), 48, 32, k422));
    std::vector<Planes> ref;
    ASSERT_TRUE(FfmpegDecode(dir.Path("p.jpg"), 48, 32, k422, &ref));
    Planes ours;
    ASSERT_EQ(0, Decode(ReadFile(dir.Path("p.jpg")), {1, 0, ZPJPEG_OUT_YUV422}, &ours));
    EXPECT_EQ(32, ours.ch);
    // Source and output are both 4:2:2, so the reference is compared as it is, without To420.
    EXPECT_GE(MinPsnr(ours, ref[0]), kMinPsnr);
    // A 4:2:0 source has half the chroma rows: each is repeated.
    ASSERT_TRUE(MakeFfmpegJpeg(dir.Path("q.jpg"), 48, 32, k420));
    Planes half, full;
    ASSERT_EQ(0, Decode(ReadFile(dir.Path("q.jpg")), {1, 0, ZPJPEG_OUT_YUV420}, &half));
    ASSERT_EQ(0, Decode(ReadFile(dir.Path("q.jpg")), {1, 0, ZPJPEG_OUT_YUV422}, &full));
    for (int r = 0; r < 32; ++r) {
        // A chroma row is 48 / 2 = 24 bytes. In WriteChroma an output row covers one luma row here
        // and a source row covers two, so output row 5 takes source row 5 / 2 = 2, which is also
        // row 2 of the 4:2:0 output.
        ASSERT_EQ(0, std::memcmp(full.v.data() + r * 24, half.v.data() + (r / 2) * 24, 24)) << r;
    }
}

// Baseline data is also valid under the extended sequential process, so changing the frame marker
// alone must leave the decoded samples identical. That is why the planes are compared exactly and
// not by PSNR.
TEST(JpegDecoder, ExtendedProcessDecodesLikeBaseline) {
    ScratchDir dir;
    ASSERT_TRUE(MakeFfmpegJpeg(dir.Path("b.jpg"), 40, 24, k422));
    Bytes baseline = ReadFile(dir.Path("b.jpg"));
    Bytes extended = baseline;
    for (const MarkerAt& m : Markers(extended)) {
        // A marker's offset is that of its 0xFF byte, so the code sits one byte later. The patch
        // changes a byte in place and moves nothing, so the offsets found before the loop still
        // hold.
        if (m.code == 0xC0) extended[m.offset + 1] = 0xC1;
    }
    Planes a, b;
    ASSERT_EQ(0, Decode(baseline, {}, &a));
    ASSERT_EQ(0, Decode(extended, {}, &b));
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.u, b.u);
}

// A stream with no Huffman tables must fall back to the standard ones, also after a frame in the
// same context has brought its own.
TEST(JpegDecoder, PicturesWithoutTablesUseAnnexKTables) {
    ScratchDir dir;
    // ffmpeg's default tables are those of Annex K; cjpeg -optimize makes its own.
    ASSERT_TRUE(MakeFfmpegJpeg(dir.Path("k.jpg"), 96, 64, k420, "-huffman default"));
    ASSERT_TRUE(MakePpm(dir.Path("in.ppm"), 96, 64));
    ASSERT_TRUE(RunCommand("cjpeg -optimize -outfile '" + dir.Path("o.jpg") + "' '" + dir.Path("in.ppm") + "'"));
    const Bytes withTables = ReadFile(dir.Path("k.jpg"));
    const Bytes bare = WithoutHuffmanTables(withTables);
    const Bytes own = ReadFile(dir.Path("o.jpg"));
    // This proves that WithoutHuffmanTables took something out; otherwise the bare frames would
    // test nothing new.
    ASSERT_LT(bare.size(), withTables.size());
    Planes expectBare, expectOwn;
    ASSERT_EQ(0, Decode(withTables, {}, &expectBare));
    ASSERT_EQ(0, Decode(own, {}, &expectOwn));

    // One context across frames: bare, own tables, bare again.
    ZpJPEGDecParam p;
    ASSERT_EQ(0, ZpJPEGDec_initParam(&p));
    Bytes buffer(96 * 64 * 2);
    // The order matters: the third frame decodes correctly only if the tables of the second do not
    // stay in force in the shared context.
    for (const Bytes* frame : {&bare, &own, &bare}) {
        ZpJPEGDecStream s{nullptr, nullptr, const_cast<uint8_t*>(frame->data()), int32_t(frame->size())};
        // One buffer is given through yPlane, with a chroma size of 0. A 96x64 picture in 4:2:0
        // needs 96 * 64 * 3 / 2 = 9216 bytes and the buffer has 12288. Luma is expected at its
        // start with a stride of 96.
        p.yPlane = buffer.data();
        p.ySize = uint32_t(buffer.size());
        p.chromaSize = 0;
        ASSERT_EQ(0, ZpJPEGDec_decode(&s, &p, nullptr, nullptr));
        // The loop runs over pointers, so the address tells which frame this is.
        const Planes& expect = frame == &own ? expectOwn : expectBare;
        // The last row is checked as well as the first, since a wrong entropy table puts the bit
        // reader out of step and the damage tends to grow towards the end of the scan.
        ASSERT_EQ(0, std::memcmp(expect.y.data(), buffer.data(), 96)) << "first row";
        ASSERT_EQ(0, std::memcmp(expect.y.data() + 96 * 63, buffer.data() + 96 * 63, 96)) << "last row";
    }
    ZpJPEGDec_release(&p);
}

// Replaces the byte at offset.
Bytes Patched(Bytes b, size_t offset, uint8_t value) {
    // The stream is taken by value, so the caller's copy stays good for the next case and calls
    // can be nested to change two bytes. An offset past the end makes at() throw.
    b.at(offset) = value;
    return b;
}

size_t MarkerOffset(const Bytes& jpeg, uint8_t code, int nth = 0) {
    for (const MarkerAt& m : Markers(jpeg)) {
        // The count goes down only on a matching code, because && skips the second test otherwise.
        // With nth = 1 the first match leaves 0 and the second is returned; with no match the
        // result is npos.
        if (m.code == code && nth-- == 0) return m.offset;
    }
    return std::string::npos;
}

// The picture's bytes before offset, then EOI.
Bytes WithEoiAt(const Bytes& jpeg, size_t offset) {
    // The offset has to be a real position in the picture, normally that of a marker, so that the
    // new EOI falls on a segment boundary.
    Bytes b(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(offset));
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

// Nearly all the streams are valid pictures with one or two header bytes changed, so that parsing
// reaches the check in question. An edit that also broke an earlier rule would give another code.
TEST(JpegDecoder, RefusedAndDamagedStreamsGiveTheirCodes) {
    ScratchDir dir;
    ASSERT_TRUE(MakePpm(dir.Path("in.ppm"), 40, 24));
    // Each call overwrites the same file, which is fine because the bytes are read back before
    // returning. The lambda uses EXPECT_TRUE since ASSERT_TRUE returns without a value and cannot
    // stand in a function that returns one.
    auto cjpeg = [&](const std::string& options) {
        std::string out = dir.Path("e.jpg");
        EXPECT_TRUE(RunCommand("cjpeg " + options + " -outfile '" + out + "' '" + dir.Path("in.ppm") + "'"));
        return ReadFile(out);
    };
    const Bytes base = cjpeg("");
    const Bytes progressive = cjpeg("-progressive");
    const Bytes restart = cjpeg("-restart 1B");
    // Frame header fields, counted from the marker's 0xFF: code at 1, length at 2 and 3, precision
    // at 4, height at 5 and 6, width at 7 and 8, component count at 9, then the first component's
    // id at 10, sampling at 11 and quantiser index at 12.
    const size_t sof0 = MarkerOffset(base, 0xC0), sof2 = MarkerOffset(progressive, 0xC2);
    // In DQT and DHT segments byte 4 holds two nibbles: precision or class above, table index
    // below; the sixteen DHT code counts start at 5. In the scan header byte 4 is the component
    // count, 5 the first component's id and 6 its DC and AC table numbers.
    const size_t dqt = MarkerOffset(base, 0xDB), dht = MarkerOffset(base, 0xC4), sos = MarkerOffset(base, 0xDA);
    ASSERT_NE(std::string::npos, sof0);
    ASSERT_NE(std::string::npos, sof2);
    // Fifteen progressive scans.
    std::FILE* f = std::fopen(dir.Path("scans.txt").c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fputs("0: 0 0 0 0;\n", f);
    // Each line names the component, the first and last coefficient and the two bit positions. The
    // loop gives bands 1 to 4, 5 to 8 and so on to 49 to 52, so with the DC scan before it and 53
    // to 63 after it there are 1 + 13 + 1 = 15 scans.
    for (int i = 0; i < 13; ++i) std::fprintf(f, "0: %d %d 0 0;\n", 1 + i * 4, 4 + i * 4);
    std::fputs("0: 53 63 0 0;\n", f);
    // The file has to be closed before cjpeg runs, or the script could still be in the stdio
    // buffer.
    std::fclose(f);
    // The script lists component 0 alone, so the picture has to be grey.
    const Bytes fifteen = cjpeg("-grayscale -scans '" + dir.Path("scans.txt") + "'");

    // The overflow case keeps the sum of the code counts: the standard first table has no 1-bit
    // and five 3-bit codes, and the patch makes them three and two. The segment length still fits,
    // but three 1-bit codes cannot exist. In the frame length case 0x12 is 18, where three
    // components need 8 + 3 * 3 = 17.
    struct Case {
        const char* name;
        Bytes stream;
        int error;
    } cases[] = {
        {"arithmetic coding", cjpeg("-arithmetic"), ZPJPEG_ERR_SOF9},
        {"lossless", Patched(base, sof0 + 1, 0xC3), ZPJPEG_ERR_SOF3},
        {"12-bit progressive", Patched(progressive, sof2 + 4, 12), ZPJPEG_ERR_PRECISION_12BIT},
        {"12-bit baseline", Patched(base, sof0 + 4, 12), ZPJPEG_ERR_PRECISION},
        {"restart out of sequence", Patched(restart, MarkerOffset(restart, 0xD0) + 1, 0xD1), ZPJPEG_ERR_RESTART},
        {"fifteen scans", fifteen, ZPJPEG_ERR_TOO_MANY_SCANS},
        {"no SOI", Patched(base, 1, 0xD9), ZPJPEG_ERR_NO_SOI},
        {"16-bit quantiser", Patched(base, dqt + 4, 0x10), ZPJPEG_ERR_DQT_PRECISION},
        {"quantiser index", Patched(base, dqt + 4, 0x04), ZPJPEG_ERR_DQT_INDEX},
        {"frame length", Patched(base, sof0 + 3, 0x12), ZPJPEG_ERR_FRAME_LENGTH},
        {"component count", Patched(base, sof0 + 9, 2), ZPJPEG_ERR_COMPONENT_COUNT},
        {"height 0", Patched(Patched(base, sof0 + 5, 0), sof0 + 6, 0), ZPJPEG_ERR_HEIGHT_ZERO},
        {"sampling 5", Patched(base, sof0 + 11, 0x51), ZPJPEG_ERR_SAMPLING_H},
        {"frame quantiser 4", Patched(base, sof0 + 12, 4), ZPJPEG_ERR_FRAME_QUANT},
        {"Huffman class 2", Patched(base, dht + 4, 0x20), ZPJPEG_ERR_DHT_CLASS},
        {"Huffman id 4", Patched(base, dht + 4, 0x04), ZPJPEG_ERR_DHT_INDEX},
        {"Huffman counts past the segment", Patched(base, dht + 5, 0xFF), ZPJPEG_ERR_DHT_LENGTH},
        {"Huffman codes overflow", Patched(Patched(base, dht + 5, 3), dht + 7, 2), ZPJPEG_ERR_DHT_OVERFLOW},
        {"scan DC table 2 in baseline", Patched(base, sos + 6, 0x20), ZPJPEG_ERR_DC_TABLE},
        {"scan AC table 2 in baseline", Patched(base, sos + 6, 0x02), ZPJPEG_ERR_AC_TABLE},
        {"scan component unknown", Patched(base, sos + 5, 9), ZPJPEG_ERR_SCAN_COMPONENT},
        {"scan length", Patched(base, sos + 3, 9), ZPJPEG_ERR_SCAN_LENGTH},
        {"truncated header", Bytes(base.begin(), base.begin() + sof0 + 6), ZPJPEG_ERR_STREAM},
        // Success would hand out planes that nothing wrote.
        {"EOI before the frame header", Bytes{0xFF, 0xD8, 0xFF, 0xD9}, ZPJPEG_ERR_STREAM},
        {"sequential without a scan", WithEoiAt(base, sos), ZPJPEG_ERR_SCAN_LAYOUT},
        {"progressive without a scan", WithEoiAt(progressive, MarkerOffset(progressive, 0xDA)), ZPJPEG_ERR_SCAN_LAYOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error, Decode(c.stream, {}, nullptr));
    }
}

// Return codes are ignored on purpose, since a damaged stream may still decode. The test has its
// full worth in a build with sanitizers, which report reads and writes out of bounds.
TEST(JpegDecoder, CorruptEntropyDataNeverOverruns) {
    ScratchDir dir;
    ASSERT_TRUE(MakePpm(dir.Path("in.ppm"), 40, 24));
    ASSERT_TRUE(RunCommand("cjpeg -progressive -outfile '" + dir.Path("p.jpg") + "' '" + dir.Path("in.ppm") + "'"));
    const Bytes good = ReadFile(dir.Path("p.jpg"));
    // Truncations and flipped bytes everywhere; any result but no overrun (sanitizers).
    for (size_t cut = 2; cut < good.size(); cut += 7) Decode(Bytes(good.begin(), good.begin() + cut), {}, nullptr);
    // XOR with a nonzero constant changes any byte, so no pass decodes the intact stream. Starting
    // at 2 leaves SOI alone; without it the decoder would stop at its first check.
    for (size_t at = 2; at < good.size(); at += 3) Decode(Patched(good, at, good[at] ^ 0x5A), {}, nullptr);
}

// One parameter block goes through all the steps and keeps its fields between calls, so each step
// has to undo the fault of the last one before it adds its own.
TEST(JpegDecoder, PlaneCapacityAndOptionsAreChecked) {
    ScratchDir dir;
    ASSERT_TRUE(MakeFfmpegJpeg(dir.Path("p.jpg"), 64, 48, k420));
    Bytes jpeg = ReadFile(dir.Path("p.jpg"));
    ZpJPEGDecParam p;
    ASSERT_EQ(0, ZpJPEGDec_initParam(&p));
    EXPECT_EQ(-1, p.result);
    ZpJPEGDecStream s{nullptr, nullptr, jpeg.data(), int32_t(jpeg.size())};
    // The header call reports the plane sizes that a caller has to provide: 64 * 48 = 3072 bytes
    // of luma and 32 * 24 = 768 for each chroma plane.
    ASSERT_EQ(0, ZpJPEGDec_getHeader(&s, &p, nullptr, nullptr));
    EXPECT_EQ(64, p.imageWidth);
    EXPECT_EQ(ZPJPEG_CF_420, p.colourFormat);
    EXPECT_EQ(64u * 48u, p.yPlaneSize);
    EXPECT_EQ(32u * 24u, p.chromaPlaneSize);

    Bytes y(64 * 48), u(32 * 24), v(32 * 24);
    p.yPlane = y.data();
    p.uPlane = u.data();
    p.vPlane = v.data();
    // One byte too few is enough to be refused, and the exact size is accepted further down, which
    // fixes the limit from both sides.
    p.ySize = uint32_t(y.size()) - 1;
    p.chromaSize = uint32_t(u.size());
    EXPECT_EQ(ZPJPEG_ERR_Y_CAPACITY, ZpJPEGDec_decode(&s, &p, nullptr, nullptr));
    EXPECT_EQ(ZPJPEG_ERR_Y_CAPACITY, p.result);
    p.ySize = uint32_t(y.size());
    p.chromaSize = uint32_t(u.size()) - 1;
    EXPECT_EQ(ZPJPEG_ERR_C_CAPACITY, ZpJPEGDec_decode(&s, &p, nullptr, nullptr));
    p.chromaSize = uint32_t(u.size());
    EXPECT_EQ(0, ZpJPEGDec_decode(&s, &p, nullptr, nullptr));
    EXPECT_EQ(0, p.result);
    p.outputFormat = 3;
    EXPECT_EQ(ZPJPEG_ERR_OUTPUT_FORMAT, ZpJPEGDec_decode(&s, &p, nullptr, nullptr));
    p.outputFormat = 1;
    p.mask = 1;
    // The luma buffer merely stands in as mask memory, because both masked calls are refused. A
    // stride of 8 bytes is one bit for each of the 64 pixels in a row.
    p.maskData = y.data();
    p.maskStride = 8;
    p.scale = 2;
    EXPECT_EQ(ZPJPEG_ERR_MASK_SCALE, ZpJPEGDec_decode(&s, &p, nullptr, nullptr));
    p.scale = 1;
    p.regionLeft = 0;
    p.regionRight = 16;
    p.regionBottom = 16;
    EXPECT_EQ(ZPJPEG_ERR_MASK_REGION, ZpJPEGDec_decode(&s, &p, nullptr, nullptr));
    ZpJPEGDec_release(&p);
    ZpJPEGDec_release(&p);  // twice is harmless
}

TEST(JpegDecoder, RegionIsTheMatchingPartOfTheWholePicture) {
    ScratchDir dir;
    ASSERT_TRUE(MakeFfmpegJpeg(dir.Path("p.jpg"), 100, 70, k420));
    Bytes jpeg = ReadFile(dir.Path("p.jpg"));
    // The edges are deliberately off the 16-pixel MCU grid, and right and bottom are exclusive, so
    // the region is 39x33 pixels.
    const int W = 100, H = 70, L = 21, T = 18, R = 60, B = 51;
    for (int orientation : {0, 3, 5, 6}) {
        SCOPED_TRACE(orientation);
        Planes whole;
        ASSERT_EQ(0, Decode(jpeg, {1, orientation, ZPJPEG_OUT_YUV420}, &whole));
        ZpJPEGDecParam p;
        ASSERT_EQ(0, ZpJPEGDec_initParam(&p));
        ZpJPEGDecStream s{nullptr, nullptr, jpeg.data(), int32_t(jpeg.size())};
        // The region is given in the coordinates of the unturned picture, and the orientation is
        // applied to it afterwards.
        p.orientation = uint8_t(orientation);
        p.regionLeft = L;
        p.regionTop = T;
        p.regionRight = R;
        p.regionBottom = B;
        Bytes buffer(W * H * 2);
        p.yPlane = buffer.data();
        p.ySize = uint32_t(buffer.size());
        ASSERT_EQ(0, ZpJPEGDec_decode(&s, &p, nullptr, nullptr));
        // Where the region lies in the whole oriented picture.
        int x0 = L, y0 = T, w = R - L, h = B - T;
        // Turned by 180 degrees, the region's far corner comes first: x0 = 100 - 60 = 40 and y0 =
        // 70 - 51 = 19.
        if (orientation == 3) { x0 = W - R; y0 = H - B; }
        // A clockwise quarter turn sends source pixel (x, y) to (H - 1 - y, x), so the region
        // starts at (70 - 51, 21) = (19, 21) and measures 33x39.
        if (orientation == 5) { x0 = H - B; y0 = L; std::swap(w, h); }
        // The opposite quarter turn sends (x, y) to (y, W - 1 - x), so the region starts at (18,
        // 100 - 60) = (18, 40).
        if (orientation == 6) { x0 = T; y0 = W - R; std::swap(w, h); }
        ASSERT_EQ(w, p.outputWidth);
        ASSERT_EQ(h, p.outputHeight);
        if (orientation == 0) {
            // Columns 21 to 59 touch MCU columns 21 / 16 = 1 to 59 / 16 = 3, and three MCUs of 16
            // pixels make the stride.
            EXPECT_EQ(48, p.yStride);  // MCU columns 1..3
        }
        for (int r = 0; r < h; ++r) {
            // The plane holds whole MCUs, so lumaOffset leads from its start to the region's first
            // pixel and yStride from row to row. The reference rows are stepped by the width of
            // the turned picture.
            ASSERT_EQ(0, std::memcmp(p.yPlane + p.lumaOffset + r * p.yStride, whole.y.data() + (y0 + r) * whole.width + x0, w))
                << "row " << r;
        }
        ZpJPEGDec_release(&p);
    }
}

TEST(JpegDecoder, MaskKeepsMarkedPixels) {
    ScratchDir dir;
    ASSERT_TRUE(MakeFfmpegJpeg(dir.Path("p.jpg"), 32, 16, k420));
    Bytes jpeg = ReadFile(dir.Path("p.jpg"));
    Planes whole;
    ASSERT_EQ(0, Decode(jpeg, {}, &whole));
    // Keep the left half of every row; chroma is kept where any covered pixel is kept.
    Bytes mask(4 * 16, 0);
    // A mask row is 32 / 8 = 4 bytes with the leftmost pixel in the top bit, so two bytes of 0xFF
    // keep x from 0 to 15.
    for (int r = 0; r < 16; ++r) mask[r * 4] = mask[r * 4 + 1] = 0xFF;
    // Byte 2 of row 3 covers x from 16 to 23, and its lowest bit is the last of them, as Masked
    // shifts by 7 - (23 & 7) = 0.
    mask[4 * 3 + 2] = 0x01;  // pixel (23, 3) also kept
    ZpJPEGDecParam p;
    ASSERT_EQ(0, ZpJPEGDec_initParam(&p));
    ZpJPEGDecStream s{nullptr, nullptr, jpeg.data(), int32_t(jpeg.size())};
    // The planes start with known values, 7 for luma and 9 for chroma, so a sample that the
    // decoder left alone can be recognised.
    Bytes y(32 * 16, 7), u(16 * 8, 9), v(16 * 8, 9);
    p.yPlane = y.data();
    p.uPlane = u.data();
    p.vPlane = v.data();
    p.ySize = uint32_t(y.size());
    p.chromaSize = uint32_t(u.size());
    p.mask = 1;
    p.maskData = mask.data();
    p.maskStride = 4;
    ASSERT_EQ(0, ZpJPEGDec_decode(&s, &p, nullptr, nullptr));
    for (int r = 0; r < 16; ++r) {
        for (int x = 0; x < 32; ++x) {
            bool kept = x < 16 || (r == 3 && x == 23);
            ASSERT_EQ(kept ? 7 : whole.y[r * 32 + x], y[r * 32 + x]) << x << "," << r;
        }
    }
    // One kept pixel of the four is enough to keep the chroma sample, although the luma of the
    // other three is overwritten.
    EXPECT_EQ(9, u[1 * 16 + 11]);                 // covers (22..23, 2..3)
    EXPECT_EQ(whole.u[1 * 16 + 12], u[1 * 16 + 12]);
    // This sample covers (14..15, 10..11), wholly inside the kept left half.
    EXPECT_EQ(9, u[5 * 16 + 7]);
    ZpJPEGDec_release(&p);
}

// Upright full-size YUV pictures go from the transform straight into the planes; a mask
// that keeps no pixel sends the same blocks through the MCU buffers and the plane
// writers, so both must give the same bytes at every sampling and output format.
TEST(JpegDecoder, BlocksWrittenStraightToThePlanesMatchThePlaneWriters) {
    ScratchDir dir;
    // By the conditions in TransformMcuIntoPlanes, the direct way takes 4:2:0 into 4:2:0 output
    // and 4:2:2 into 4:2:2 output. The other pairs use the MCU buffers in both decodes, and there
    // the test compares the plain row copies and averaging with the masked pixel loops.
    const Sampling* samplings[] = {&k420, &k422, &k444, &k440, &k411};
    const std::pair<int, int> sizes[] = {{16, 16}, {45, 29}, {333, 77}};
    for (const Sampling* sampling : samplings) {
        for (auto [w, h] : sizes) {
            const std::string path = dir.Path("p.jpg");
            ASSERT_TRUE(MakeFfmpegJpeg(path, w, h, *sampling, w == 333 ? "-huffman 0" : ""));
            const Bytes jpeg = ReadFile(path);
            for (int format : {int(ZPJPEG_OUT_YUV420), int(ZPJPEG_OUT_YUV422)}) {
                DecodeOptions straight;
                straight.outputFormat = format;
                DecodeOptions written = straight;
                // A mask pointer that is not null makes TransformMcuIntoPlanes return false, even
                // when no bit in the mask is set.
                written.clearMask = true;
                Planes a, b;
                ASSERT_EQ(0, Decode(jpeg, straight, &a));
                ASSERT_EQ(0, Decode(jpeg, written, &b));
                const std::string where = std::string(sampling->pixFmt) + " " + std::to_string(w) + "x" +
                                          std::to_string(h) + " format " + std::to_string(format);
                // Two empty planes would compare equal, so the output has to be shown to exist
                // first.
                ASSERT_FALSE(a.y.empty());
                EXPECT_EQ(a.y, b.y) << where;
                EXPECT_EQ(a.u, b.u) << where;
                EXPECT_EQ(a.v, b.v) << where;
            }
        }
    }
}

struct FileStream {
    std::FILE* f;
};

// fread returns the number of whole items, so a short count at the end of the file is passed on to
// the decoder. The user pointer comes last here but first in SeekCb.
int32_t ReadCb(void* buffer, int32_t size, int32_t count, void* user) {
    return int32_t(std::fread(buffer, size, count, static_cast<FileStream*>(user)->f));
}

int32_t SeekCb(void* user, int32_t offset, int32_t whence) {
    // The result is that of fseek, which is 0 on success and nonzero on failure.
    return std::fseek(static_cast<FileStream*>(user)->f, offset, whence);
}

TEST(JpegDecoder, CallbackStreamDecodesLikeMemory) {
    ScratchDir dir;
    ASSERT_TRUE(MakePpm(dir.Path("in.ppm"), 300, 200));
    ASSERT_TRUE(RunCommand("cjpeg -progressive -outfile '" + dir.Path("p.jpg") + "' '" + dir.Path("in.ppm") + "'"));
    Planes fromMemory;
    ASSERT_EQ(0, Decode(ReadFile(dir.Path("p.jpg")), {}, &fromMemory));
    FileStream fs{std::fopen(dir.Path("p.jpg").c_str(), "rb")};
    ASSERT_NE(nullptr, fs.f);
    // With callbacks, the third field carries the user pointer and the length is 0; for a stream
    // in memory the same field holds the data.
    ZpJPEGDecStream s{ReadCb, SeekCb, &fs, 0};
    ZpJPEGDecParam p;
    ASSERT_EQ(0, ZpJPEGDec_initParam(&p));
    // This call has already read from the file when decoding starts, so the decode below also
    // shows that the same stream can be used again from its beginning.
    ASSERT_EQ(0, ZpJPEGDec_getHeader(&s, &p, nullptr, nullptr));
    // The sizes come from the header call, which therefore has to run first. Besides the three
    // planes, the buffer has room for twice coefNeed and 16 more bytes.
    Bytes buffer(p.yPlaneSize + 2 * p.chromaPlaneSize + 16 + 2 * p.coefNeed);
    p.yPlane = buffer.data();
    p.ySize = uint32_t(buffer.size());
    ASSERT_EQ(0, ZpJPEGDec_decode(&s, &p, nullptr, nullptr));
    // Rows are stepped by yStride on the decoder's side, as its rows may be longer than the 300
    // visible pixels.
    for (int r = 0; r < 200; ++r) ASSERT_EQ(0, std::memcmp(fromMemory.y.data() + r * 300, p.yPlane + r * p.yStride, 300));
    ZpJPEGDec_release(&p);
    std::fclose(fs.f);
}

TEST(JpegDecoder, RgbPictureBecomesYuv) {
    ScratchDir dir;
    ASSERT_TRUE(MakePpm(dir.Path("in.ppm"), 32, 16));
    ASSERT_TRUE(RunCommand("cjpeg -rgb -quality 95 -outfile '" + dir.Path("rgb.jpg") + "' '" + dir.Path("in.ppm") + "'"));
    Bytes jpeg = ReadFile(dir.Path("rgb.jpg"));
    ZpJPEGDecParam header;
    Planes ours;
    ASSERT_EQ(0, Decode(jpeg, {}, &ours, &header));
    EXPECT_EQ(ZPJPEG_CF_RGB, header.colourFormat);
    // ffmpeg's RGB planes, converted with the same integer formula.
    std::vector<Planes> gbr;
    ASSERT_TRUE(FfmpegDecode(dir.Path("rgb.jpg"), 32, 16, Sampling{"gbrp", 1, 1}, &gbr));
    Bytes y(32 * 16);
    for (size_t i = 0; i < y.size(); ++i) {
        // The gbrp format stores green, blue and red in that order, so y holds G, u holds B and v
        // holds R. The weights add up to 255, so white gives 255 * 255 >> 8 = 254, as in WriteRgb.
        y[i] = uint8_t((54 * gbr[0].v[i] + 183 * gbr[0].y[i] + 18 * gbr[0].u[i]) >> 8);
    }
    EXPECT_GE(Psnr(ours.y, y), kMinPsnr);
    // RGB pictures are refused at reduced scale and for 4:2:2 output; WriteRgb produces 4:2:0
    // chroma alone.
    EXPECT_EQ(ZPJPEG_ERR_OPTIONS, Decode(jpeg, {2, 0, ZPJPEG_OUT_YUV420}, nullptr));
    EXPECT_EQ(ZPJPEG_ERR_COLOUR_FORMAT, Decode(jpeg, {1, 0, ZPJPEG_OUT_YUV422}, nullptr));
}

TEST(JpegDecoder, ExifFieldsAndThumbnailFromExiftool) {
    ScratchDir dir;
    ASSERT_TRUE(MakeFfmpegJpeg(dir.Path("p.jpg"), 96, 64, k420));
    ASSERT_TRUE(MakeFfmpegJpeg(dir.Path("thumb.jpg"), 24, 16, k420));
    const std::string tags[] = {"-Make=Zupcasterine", "-Model=Model Z1", "-ImageDescription=A test card",
                                "-DateTimeOriginal=2024:05:06 07:08:09", "-ModifyDate=2024:01:02 03:04:05",
                                "-CreateDate=2024:05:06 07:08:10", "-UserComment=hello",
                                "-GPSLatitude=51.5", "-GPSLatitudeRef=N", "-GPSLongitude=0.25",
                                "-GPSLongitudeRef=W", "-GPSMapDatum=WGS-84"};
    for (const char* order : {"Big-endian", "Little-endian"}) {
        SCOPED_TRACE(order);
        // exiftool rewrites the file in place, so each byte order starts from a fresh picture
        // without the tags of the round before.
        ASSERT_TRUE(MakeFfmpegJpeg(dir.Path("p.jpg"), 96, 64, k420));
        std::string command = std::string("exiftool -q -overwrite_original -ExifByteOrder=") + order;
        for (const std::string& t : tags) command += " '" + t + "'";
        // The "<=" form makes exiftool take the tag's value from the named file, here a complete
        // small JPEG.
        command += " '-ThumbnailImage<=" + dir.Path("thumb.jpg") + "' '" + dir.Path("p.jpg") + "'";
        ASSERT_TRUE(RunCommand(command));
        Bytes jpeg = ReadFile(dir.Path("p.jpg"));

        char text[512];
        ZpJPEGDecExif exif{};
        exif.textBuffer = text;
        exif.textSize = sizeof(text);
        ZpJPEGDecParam main, thumb;
        ASSERT_EQ(0, ZpJPEGDec_initParam(&main));
        ASSERT_EQ(0, ZpJPEGDec_initParam(&thumb));
        ZpJPEGDecStream s{nullptr, nullptr, jpeg.data(), int32_t(jpeg.size())};
        ASSERT_EQ(0, ZpJPEGDec_getHeader(&s, &main, &exif, &thumb));
        EXPECT_EQ(0, exif.result);
        EXPECT_STREQ("Zupcasterine", exif.make);
        EXPECT_STREQ("Model Z1", exif.model);
        EXPECT_STREQ("A test card", exif.imageDescription);
        // exiftool calls this EXIF field ModifyDate, and the digitized time CreateDate, so the
        // expected values follow the tag list above.
        EXPECT_STREQ("2024:01:02 03:04:05", exif.dateTime);
        EXPECT_STREQ("2024:05:06 07:08:09", exif.dateTimeOriginal);
        EXPECT_STREQ("2024:05:06 07:08:10", exif.dateTimeDigitized);
        ASSERT_NE(nullptr, exif.userComment);
        // EXIF puts an 8-byte character code before the comment's text, so the text is compared
        // from the end.
        EXPECT_EQ(0, std::memcmp(exif.userComment + exif.userCommentLength - 5, "hello", 5));
        EXPECT_EQ(1, exif.gpsValid);
        EXPECT_EQ('N', exif.gpsLatitudeRef);
        EXPECT_EQ('W', exif.gpsLongitudeRef);
        // Coordinates are stored as fractions, numerator first. The denominator is checked before
        // the division, and whole degrees are compared because 51.5 is split into degrees and
        // minutes.
        ASSERT_NE(0u, exif.gpsLatitude[1]);
        EXPECT_EQ(51u, exif.gpsLatitude[0] / exif.gpsLatitude[1]);
        EXPECT_STREQ("WGS-84", exif.gpsMapDatum);
        EXPECT_EQ(96, main.imageWidth);
        // The thumbnail without planes is read in header mode.
        EXPECT_EQ(0, thumb.result);
        EXPECT_EQ(24, thumb.imageWidth);
        EXPECT_EQ(16, thumb.imageHeight);

        // And decoded when it has a buffer.
        Bytes thumbBuffer(24 * 16 * 2);
        thumb.yPlane = thumbBuffer.data();
        thumb.ySize = uint32_t(thumbBuffer.size());
        ZpJPEGDecExif again{};
        // The same thumbnail parameters are passed again, now with a plane buffer, and that makes
        // the header call decode the thumbnail as well.
        ASSERT_EQ(0, ZpJPEGDec_getHeader(&s, &main, &again, &thumb));
        EXPECT_EQ(0, thumb.result);
        Planes expect;
        ASSERT_EQ(0, Decode(ReadFile(dir.Path("thumb.jpg")), {}, &expect));
        EXPECT_EQ(0, std::memcmp(expect.y.data(), thumbBuffer.data(), 24));
        EXPECT_EQ(nullptr, again.make);  // no text buffer: no text
        ZpJPEGDec_release(&thumb);
        ZpJPEGDec_release(&main);
    }
}

TEST(JpegDecoder, ExifHeaderErrors) {
    // SOI, APP1 with a bad TIFF header, EOI.
    auto app1 = [](const std::string& body) {
        // A segment's length counts its own two bytes, so a body of 14 gives 16. The high byte is
        // fixed at 0, which limits a body to 253 bytes.
        Bytes b = {0xFF, 0xD8, 0xFF, 0xE1, 0, uint8_t(body.size() + 2)};
        b.insert(b.end(), body.begin(), body.end());
        b.insert(b.end(), {0xFF, 0xD9});
        return b;
    };
    // Each body departs in one place from a valid start: the identifier, the byte order mark, the
    // magic number or the directory offset. The explicit length of 14 is needed because the text
    // contains zero bytes, at which a string built from a plain literal would end.
    struct Case {
        std::string body;
        int error;
    } cases[] = {{std::string("Exxf\0\0II*\0\x08\0\0\0", 14), ZPJPEG_ERR_EXIF_HEADER},
                 {std::string("Exif\0\0IM*\0\x08\0\0\0", 14), ZPJPEG_ERR_EXIF_BYTE_ORDER},
                 {std::string("Exif\0\0II+\0\x08\0\0\0", 14), ZPJPEG_ERR_EXIF_MAGIC},
                 {std::string("Exif\0\0II*\0\xF0\0\0\0", 14), 0}};  // IFD0 outside: nothing read
    for (const Case& c : cases) {
        Bytes jpeg = app1(c.body);
        ZpJPEGDecExif exif{};
        ZpJPEGDecStream s{nullptr, nullptr, jpeg.data(), int32_t(jpeg.size())};
        // The return value is not looked at, since this stream has no frame header; the EXIF
        // result is reported separately.
        ZpJPEGDec_getHeader(&s, nullptr, &exif, nullptr);
        EXPECT_EQ(c.error, exif.result);
    }
}

}  // namespace
