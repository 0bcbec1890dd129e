// The decoder against ffmpeg's decode of the same streams: every picture in display
// order, each plane within 40 dB (the IDCTs differ, so not bit-exact).
#include <gtest/gtest.h>

#include "ZpMPEG2VideoDecAPI.h"
#include "mpeg2_test_support.h"

using namespace mpeg2test;
using testsupport::ScratchDir;

namespace {

// Results of one run over a stream. The three vectors grow together, so index i in each describes
// the same displayed picture; failures counts the access units that did not return MP2DEC_OK.
struct Decoded {
    std::vector<Bytes> pictures;
    std::vector<int> types;
    std::vector<std::pair<int, int>> sizes;
    int failures = 0;
};

// Every picture is packed at the size the decoder reports for it.
Decoded DecodeAll(const Bytes& stream) {
    Decoded out;
    Mpeg2Decoder* dec = Mp2Dec_Create();
    // Only the leading headers go to ParseConfig. It has to come before AllocBuffers, which sizes
    // the frame buffers from the parsed sequence, and both have to come before the first Decode.
    Bytes config = SequenceHeader(stream);
    EXPECT_EQ(Mp2Dec_ParseConfig(dec, config.data(), config.size()), MP2DEC_OK);
    EXPECT_EQ(Mp2Dec_AllocBuffers(dec), MP2DEC_OK);
    // Collects at most one picture after a Decode call. Size, pitch and type are asked for again
    // each time because a later sequence header can change them, and PackPicture copies the
    // samples because the planes lie inside the decoder's own buffers.
    auto take = [&] {
        uint8_t *y, *u, *v;
        if (Mp2Dec_GetPicture(dec, &y, &u, &v)) {
            const int width = int(Mp2Dec_Width(dec)), height = int(Mp2Dec_Height(dec));
            out.pictures.push_back(PackPicture(y, u, v, int(Mp2Dec_Pitch(dec)), width, height));
            out.types.push_back(Mp2Dec_PictureType(dec));
            out.sizes.emplace_back(width, height);
        }
    };
    for (const Bytes& unit : SplitAccessUnits(stream)) {
        // A failing unit is counted and the loop goes on, so a test reports the number of bad
        // units together with the pictures that still came out.
        if (Mp2Dec_Decode(dec, unit.data(), unit.size()) != MP2DEC_OK) ++out.failures;
        take();
    }
    // A zero length asks for the anchor still held back by display reordering. Without this call
    // the last picture of the stream would be missing from the count. The byte exists just to give
    // the call a valid pointer.
    static const uint8_t none = 0;
    Mp2Dec_Decode(dec, &none, 0);
    take();
    Mp2Dec_Destroy(dec);
    return out;
}

// Returns void because the ASSERT macros leave the function with a plain return. An empty
// reference list means that ffmpeg failed or wrote no full frame, so it is refused before the
// counts are compared.
void ExpectMatchesFfmpeg(const std::string& path, int width, int height) {
    Bytes stream = testsupport::ReadFile(path);
    ASSERT_FALSE(stream.empty());
    Decoded got = DecodeAll(stream);
    std::vector<Bytes> want = ReferenceFrames(path, width, height);
    EXPECT_EQ(got.failures, 0);
    ASSERT_FALSE(want.empty());
    // Spells the coding types as letters for the failure message: types 1, 3, 3, 2 give "IBBP",
    // which shows at once where a picture was dropped or repeated.
    std::string order;
    for (int t : got.types) order += "?IPB"[t];
    ASSERT_EQ(got.pictures.size(), want.size()) << order;
    for (size_t i = 0; i < want.size(); ++i)
        for (int p = 0; p < 3; ++p)
            EXPECT_GE(PlanePsnr(got.pictures[i], want[i], width, height, p), 40.0)
                << "picture " << i << " plane " << p << " type " << got.types[i];
}

// One clip to encode: options is pasted into the ffmpeg command line, and name becomes the test's
// suffix.
struct StreamCase {
    const char* name;
    int width, height, frames;
    const char* options;
};

// The clips differ in the coding tools they switch on. With a GOP length of 12, the 15-frame clips
// run into a second GOP, so prediction restarts inside them. A height of 120 is 7.5 macroblock
// rows, so the last coded row is only half visible.
const StreamCase kCases[] = {
    {"intra_only", 352, 288, 3, "-c:v mpeg2video -g 1 -q:v 3"},
    {"gop_b_frames", 352, 288, 15, "-c:v mpeg2video -g 12 -bf 2 -q:v 3"},
    {"pal", 720, 576, 5, "-c:v mpeg2video -g 12 -bf 2 -q:v 3"},
    {"small_odd_rows", 176, 120, 15, "-c:v mpeg2video -g 12 -bf 2 -q:v 3"},
    {"mpeg2_tools", 352, 288, 15,
     "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -qmax 28 -intra_vlc 1 -non_linear_quant 1 -alternate_scan 1 -dc 10 "
     "-seq_disp_ext 1"},
    {"matrices", 352, 288, 15,
     "-c:v mpeg2video -g 12 -bf 2 -q:v 3 "
     "-intra_matrix 8,16,19,22,26,27,29,34,16,16,22,24,27,29,34,37,19,22,26,27,29,34,34,38,22,22,26,27,29,34,37,"
     "40,22,26,27,29,32,35,40,48,26,27,29,32,35,40,48,58,26,27,29,34,38,46,56,69,27,29,35,38,46,56,69,90 "
     "-inter_matrix 16,17,18,19,20,21,22,23,17,18,19,20,21,22,23,24,18,19,20,21,22,23,24,25,19,20,21,22,23,24,"
     "26,27,20,21,22,23,25,26,27,28,21,22,23,24,26,27,28,30,22,23,24,26,27,28,30,31,23,24,25,27,28,30,31,33"},
    {"interlaced", 720, 576, 8, "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -flags +ildct+ilme -top 1"},
    {"mpeg1", 352, 288, 15, "-c:v mpeg1video -g 12 -bf 2 -q:v 3"},
};

class StreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamTest, PicturesMatchFfmpegInDisplayOrder) {
    const StreamCase& c = GetParam();
    ASSERT_TRUE(testsupport::ProgramInstalled("ffmpeg"));
    ScratchDir dir;
    std::string path = dir.Path("s.m2v");
    ASSERT_TRUE(MakeStream(path, c.width, c.height, c.frames, c.options));
    ExpectMatchesFfmpeg(path, c.width, c.height);
}

// The case name becomes part of the test name, where GoogleTest accepts letters, digits and
// underscores, so new cases must keep to those.
INSTANTIATE_TEST_SUITE_P(Streams, StreamTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two streams joined byte for byte, as a splice or a channel change delivers them: the
// second sequence header changes the size or the macroblock rows (progressive and
// interlaced sequences count rows differently at heights such as 208 or 720).
struct SpliceCase {
    // The parts' own names serve as file names in the scratch directory, while the outer name
    // labels the test.
    const char* name;
    StreamCase first, second;
};

const char* const kProgressive = "-c:v mpeg2video -g 12 -bf 2 -q:v 3";
const char* const kInterlaced = "-c:v mpeg2video -g 12 -bf 2 -q:v 3 -flags +ildct+ilme -top 1";

// At height 208 a progressive sequence has 13 macroblock rows, but an interlaced one has 14,
// because its rows are counted in pairs of 32 lines: 208 / 32 rounds up to 7 pairs. Widths 352 and
// 344 both need 22 macroblock columns, so that case changes the visible size while the grid stays
// the same.
const SpliceCase kSplices[] = {
    {"progressive_to_interlaced", {"a", 352, 208, 7, kProgressive}, {"b", 352, 208, 7, kInterlaced}},
    {"interlaced_to_progressive", {"a", 352, 208, 7, kInterlaced}, {"b", 352, 208, 7, kProgressive}},
    {"smaller", {"a", 352, 288, 7, kProgressive}, {"b", 176, 144, 7, kProgressive}},
    {"larger", {"a", 176, 144, 7, kProgressive}, {"b", 352, 288, 7, kInterlaced}},
    {"narrower_same_grid", {"a", 352, 288, 4, kProgressive}, {"b", 344, 288, 4, kProgressive}},
};

class SpliceTest : public ::testing::TestWithParam<SpliceCase> {};

TEST_P(SpliceTest, EachPartDecodesAtItsOwnSize) {
    const SpliceCase& c = GetParam();
    ASSERT_TRUE(testsupport::ProgramInstalled("ffmpeg"));
    ScratchDir dir;
    Bytes stream;
    std::vector<Bytes> want;
    std::vector<std::pair<int, int>> wantSizes;
    // Each part is encoded and decoded by ffmpeg on its own, so the expected pictures do not
    // depend on how ffmpeg would treat the join.
    for (const StreamCase* part : {&c.first, &c.second}) {
        std::string path = dir.Path(std::string(part->name) + ".m2v");
        ASSERT_TRUE(MakeStream(path, part->width, part->height, part->frames, part->options));
        Bytes bytes = testsupport::ReadFile(path);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
        for (Bytes& f : ReferenceFrames(path, part->width, part->height)) {
            want.push_back(std::move(f));
            wantSizes.emplace_back(part->width, part->height);
        }
    }
    // One decoder runs across the join. It is configured from the first header alone and meets the
    // second one inside an access unit.
    Decoded got = DecodeAll(stream);
    EXPECT_EQ(got.failures, 0);
    ASSERT_EQ(got.pictures.size(), want.size());
    // Sizes are compared exactly and in order, so a picture of the first part that comes out after
    // the switch must still report the first part's size.
    EXPECT_EQ(got.sizes, wantSizes);
    for (size_t i = 0; i < want.size(); ++i)
        for (int p = 0; p < 3; ++p)
            EXPECT_GE(PlanePsnr(got.pictures[i], want[i], wantSizes[i].first, wantSizes[i].second, p), 40.0)
                << "picture " << i << " plane " << p;
}

INSTANTIATE_TEST_SUITE_P(Splices, SpliceTest, ::testing::ValuesIn(kSplices),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
