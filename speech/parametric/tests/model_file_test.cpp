// The model file: value conversions, voiced flags, tree search, node sizes by rate, the
// emotional Korean model bases, damaged files failing their load, and the model heap.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "parametric_fixture.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"

using namespace htsmodel;

namespace {

// The stored value is multiplied by a factor picked from its own low bits. For an mgc mean an odd
// value takes 256 (3 gives 768) and an even one 2 (4 gives 8). The mvf mean goes by the value
// modulo 4: factors 2, 1, 0 and 64, so 7 gives 448. A converter asked for a stream it does not
// serve answers -1. DecodeLf0Variance yields a 256th of the converted value: 786432 / 256 is 3072.
TEST(ModelConversionTest, StoredValuesCarryTheirScaleInTheLowBits) {
    struct Case { const char* what; int64_t got, want; };
    const Case cases[] = {
        {"mgc mean 3", QZKO_ConvertQ24Format(0, 3), 768},
        {"mgc mean 4", QZKO_ConvertQ24Format(0, 4), 8},
        {"lf0 mean -3", QZKO_ConvertQ24Format(1, -3), -768},
        {"mvf mean 4 (mod 0)", QZKO_ConvertQ24Format(2, 4), 8},
        {"mvf mean 5 (mod 1)", QZKO_ConvertQ24Format(2, 5), 5},
        {"mvf mean 6 (mod 2)", QZKO_ConvertQ24Format(2, 6), 0},
        {"mvf mean 7 (mod 3)", QZKO_ConvertQ24Format(2, 7), 448},
        {"mean of stream 3", QZKO_ConvertQ24Format(3, 7), -1},
        {"mgc variance 3", QZKO_ConvertQ24Format_Vari(0, 3), 3072},
        {"mgc variance 4", QZKO_ConvertQ24Format_Vari(0, 4), 16},
        {"mgc variance of stream 1", QZKO_ConvertQ24Format_Vari(1, 4), -1},
        {"mvf variance 3", QZKO_ConvertQ24Format_Vari_MVF(2, 3), 786432},
        {"mvf variance 4", QZKO_ConvertQ24Format_Vari_MVF(2, 4), 4},
        {"lf0 variance 3", QZKO_ConvertQ24Format_Vari_LF0(1, 3), 786432},
        {"lf0 variance 4", QZKO_ConvertQ24Format_Vari_LF0(1, 4), 4},
        {"lf0 variance of stream 0", QZKO_ConvertQ24Format_Vari_LF0(0, 4), -1},
        {"lf0 variance read 3", DecodeLf0Variance(3), 3072},
        {"lf0 variance read 1024", DecodeLf0Variance(1024), 4},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(ModelConversionTest, WriterPicksTheNearestStoredForm) {
    const int32_t values[] = {0, 8, 768, 1000, -1000, 123457, -654321, 5000000};
    for (int32_t v : values) {
        // The tolerance follows the step of the stored form. Even mgc means step by 4, so a small
        // value is off by at most 2. Odd ones step by 512 and can miss by 256, which 0.4 % covers
        // once values are large: 123457 is allowed 495.
        const double tol = std::abs(v) * 0.004 + 2;
        // 8388352 is 32767 * 256, the largest odd 16-bit value under the factor 256. Beyond it the
        // extra 1e9 makes the comparison pass whatever comes back.
        EXPECT_NEAR(DecodeMgcMean(EncodeMgcMean(v)), v, tol + (std::abs(v) > 8388352 ? 1e9 : 0)) << v;
        EXPECT_NEAR(DecodeLf0Mean(EncodeLf0Mean(v)), v, tol) << v;
        EXPECT_NEAR(DecodeMvfMean(EncodeMvfMean(v)), v, tol) << v;
        if (v >= 0) {
            // The even form of an mgc variance has the factor 4 and so steps by 8. Its error can
            // reach 4, hence the larger constant here than in the other checks.
            EXPECT_NEAR(DecodeMgcVariance(EncodeMgcVariance(v)), v, std::abs(v) * 0.004 + 4) << v;
            EXPECT_NEAR(DecodeLf0Variance(EncodeLf0Variance(v)), v, tol) << v;
            EXPECT_NEAR(DecodeMvfVariance(EncodeMvfVariance(v)), v, tol) << v;
        }
    }
}

// The smallest weights a trainer writes survive the stored forms: a positive inverse
// variance read back as 0 would leave frames without any weight, and the generated
// gain there jumps to full scale.
TEST(ModelConversionTest, PositiveWeightsNeverStoreAsZero) {
    // Small values are the critical ones: 1, 2 and 3 lie nearer to 0 than to 8, the next mgc step,
    // so plain rounding to the nearest form would lose them.
    for (int32_t v : {1, 2, 3, 4, 5, 6, 7}) {
        EXPECT_GT(DecodeMgcVariance(EncodeMgcVariance(v)), 0) << v;
        EXPECT_GT(DecodeLf0Variance(EncodeLf0Variance(v)), 0) << v;
        EXPECT_GT(DecodeMvfVariance(EncodeMvfVariance(v)), 0) << v;
    }
    // The stored 2 times the factor 4 is 8. The input 4 lies exactly between 0 and 8 and has to go
    // up.
    EXPECT_EQ(DecodeMgcVariance(EncodeMgcVariance(4)), 8) << "the smallest positive stored weight";
    // Only a positive weight is lifted; a true 0 stays 0.
    EXPECT_EQ(DecodeMgcVariance(EncodeMgcVariance(0)), 0);
}

// A model with a small question tree shared by every stream and state:
//   node 0: byte 2 == 5 ? node 1 : node 2
//   node 1: byte 3 <= 10 ? leaf 1 : leaf 2
//   node 2: byte 1 in {9, 12} ? leaf 3 : node 3
//   node 3: byte 1 in {} ? leaf 2 : leaf 4
ModelDesc TreeModel(int rate_code) {
    // A node is written as yes child, no child, label byte, kind and value. A child of 0 or more
    // is a node index and a negative one a leaf, -3 being leaf 3; leaves therefore count from 1.
    // The damage list and the label cases below depend on this exact shape, so a change here has
    // to be carried through to them.
    ModelDesc m = MinimalModel(rate_code, 6);
    m.nodes = {{1, 2, 2, kKindEqual, 5}, {-1, -2, 3, kKindLessEqual, 10}, {-3, 3, 1, kKindMacro, 0},
               {-2, -4, 1, kKindMacro, 1}};
    // Nodes 2 and 3 name these sets by index; set 1 is empty on purpose, so node 3 can only take
    // its no branch.
    m.macros = {{9, 12}, {}};
    m.dur_mean.assign(4, {32768, 65536, 98304, 32768, 32768});
    m.dur_var.assign(4, {100, 200, 300, 400, 500});
    for (int s = 0; s < 3; ++s)
        for (int st = 0; st < 5; ++st) {
            m.pdfs[s][st].clear();
            for (int k = 1; k <= 4; ++k) {
                PdfDesc pdf;
                for (int i = 0; i < m.vector_length[s]; ++i) {
                    // Stream, state, leaf and position all enter the mean, so a record fetched
                    // from the wrong place shows up. Stream 1, state index 2, leaf 3, position 1
                    // gives 8 * 123 + 8 = 992. Multiples of 8 store as multiples of 4 under the
                    // factor 2, which the mvf rule also reads back unchanged.
                    pdf.mean.push_back(8 * (100 * s + 10 * st + k) + 8 * i);  // exact in every stream
                    pdf.ivar.push_back(4096 * k);
                }
                // Leaf 2 is the one unvoiced leaf, so a flag read from a neighbouring record is
                // noticed.
                pdf.voiced = k != 2;
                m.pdfs[s][st].push_back(pdf);
            }
        }
    return m;
}

// Only the bytes the tree asks about are listed as (index, value) pairs; Label leaves the others
// at 0. With byte 2 = 4 and byte 1 = 12, node 0 fails, node 2 finds 12 in {9, 12}, and the search
// ends at leaf 3.
struct LabelCase {
    const char* what;
    std::vector<std::pair<int, uint8_t>> bytes;
    int leaf;
};
const LabelCase kLabels[] = {
    {"equal then at most: child -1 ends at leaf 1", {{2, 5}, {3, 3}}, 1},
    {"at most fails", {{2, 5}, {3, 11}}, 2},
    {"member of a macro set", {{2, 4}, {1, 12}}, 3},
    {"an empty macro set matches nothing", {{2, 4}, {1, 0}}, 4},
};

std::vector<uint8_t> Label(const LabelCase& c) {
    std::vector<uint8_t> label(kLabelBytes, 0);
    for (auto [i, b] : c.bytes) label[i] = b;
    return label;
}

// Rate 0 uses 8-byte nodes and rate 3 12-byte nodes, each through its own pointer, and the one for
// the other rate has to be null after a load.
TEST_F(ParametricTest, TreesEndAtTheirLeavesAtBothNodeSizes) {
    for (int rate : {0, 3}) {
        SetVoice(rate);
        ASSERT_EQ(Load(WriteModel(EncodeModel(TreeModel(rate)), rate ? "t_zq2.dat" : "t_zq1.dat")), 1) << rate;
        EXPECT_EQ(HTS_QuestionNode_16K != nullptr, rate == 0);
        EXPECT_EQ(HTS_QuestionNode_22K != nullptr, rate == 3);
        for (const LabelCase& c : kLabels) {
            std::vector<uint8_t> label = Label(c);
            // Stream -1 selects the duration tree. The search counts states from 0 to 4, whereas
            // HTS_ModelSet_read_pdf takes the same states as 2 to 6.
            EXPECT_EQ(HTS_SearchPDFNew(label.data(), -1, 0), c.leaf) << c.what;
            for (int stream = 0; stream < 3; ++stream)
                for (int si = 0; si < 5; ++si) EXPECT_EQ(HTS_SearchPDFNew(label.data(), stream, si), c.leaf) << c.what;
        }
    }
}

TEST_F(ParametricTest, NodeSizeFollowsTheRateNotTheFile) {
    SetVoice(3);
    // The file is written while rate 3 is still set, because WriteModel hands the current rate to
    // the writer. Only then does the voice change to rate 0.
    std::string wide = WriteModel(EncodeModel(TreeModel(3)), "wide_zq2.dat");
    SetVoice(0);
    bool loaded = Load(wide) == 1;
    // A refused load is as good a result as wrong leaves, so the flag starts from the load. When
    // it is false, the && below also keeps the search from running without a model.
    bool same = loaded;
    for (const LabelCase& c : kLabels) {
        std::vector<uint8_t> label = Label(c);
        same = same && HTS_SearchPDFNew(label.data(), 0, 0) == c.leaf;
    }
    EXPECT_FALSE(same) << "12-byte nodes read as 8-byte nodes gave the right trees";
}

TEST_F(ParametricTest, PdfsComeBackConvertedWithTheirVoicedFlag) {
    ModelDesc m = TreeModel(0);
    std::vector<uint8_t> bytes = EncodeModel(m);
    ASSERT_EQ(Load(WriteModel(bytes)), 1);
    // 120 values are the longest vector a model may have, so these arrays suit all three streams.
    int32_t mean[120], ivar[120];
    for (int stream = 0; stream < 3; ++stream)
        for (int st = 2; st <= 6; ++st)
            for (int k = 1; k <= 4; ++k) {
                int voiced = -1;
                ASSERT_EQ(HTS_ModelSet_read_pdf(stream, st, k, mean, ivar, &voiced), 1);
                // The description counts states and leaves from 0, the fetch from 2 and from 1:
                // state 4, leaf 3 is pdfs[stream][2][2].
                const PdfDesc& want = m.pdfs[stream][st - 2][k - 1];
                for (int i = 0; i < m.vector_length[stream]; ++i) {
                    EXPECT_EQ(mean[i], want.mean[i]) << stream << " " << st << " " << k << " " << i;
                    EXPECT_EQ(ivar[i], want.ivar[i]);
                }
                if (stream != 0) {
                    EXPECT_EQ(voiced, want.voiced ? 1 : 0) << "means are read all the same";
                }
            }
    // The voiced flag is byte 18 of an lf0 record: leaf 2 of state 2 is the second record.
    const int lf0 = GetI32(&bytes[4 * kLf0Section]);
    // The section opens with its vector length and five pdf counts, 24 bytes in all, and an lf0
    // record takes 21. The second record thus starts at 45 and its flag sits at 63.
    EXPECT_EQ(bytes[lf0 + 24 + 21 + 18], 0);
    EXPECT_EQ(bytes[lf0 + 24 + 18], 1);
    int32_t dmean[5], dvar[5];
    ASSERT_EQ(HTS_ModelSet_read_duration(3, dmean, dvar), 1);
    EXPECT_EQ(dmean[2], 98304);
    EXPECT_EQ(dvar[4], 500);
    // Leaves, states and streams outside the model fail the fetch.
    EXPECT_EQ(HTS_ModelSet_read_pdf(0, 2, 0, mean, ivar, nullptr), 0);
    EXPECT_EQ(HTS_ModelSet_read_pdf(0, 2, 5, mean, ivar, nullptr), 0);
    EXPECT_EQ(HTS_ModelSet_read_pdf(0, 7, 1, mean, ivar, nullptr), 0);
    EXPECT_EQ(HTS_ModelSet_read_pdf(3, 2, 1, mean, ivar, nullptr), 0);
    EXPECT_EQ(HTS_ModelSet_read_duration(5, dmean, dvar), 0);
}

TEST_F(ParametricTest, EmotionalKoreanVoiceReadsTheModelOfItsEmotion) {
    // The rate has to be set before the model is written, since WriteModel passes it on. The
    // emotion set here does not matter, as each case sets its own before loading.
    SetVoice(3, TTS_LANG_KOREAN, 2, 3);
    ModelDesc a = MinimalModel(3), b = MinimalModel(3);
    // The first duration mean is what tells the two models apart: 3 * 32768 at base 0, 7 * 32768
    // at base 5898024.
    a.dur_mean = {{3 * 32768, 32768, 32768, 32768, 32768}};
    b.dur_mean = {{7 * 32768, 32768, 32768, 32768, 32768}};
    std::string path = WriteModel(EncodeModels({{0, a}, {5898024, b}}), "kr3_zq2.dat", {0, 5898024});
    struct Case { int emotion; uint32_t base; int32_t first_mean; };
    // Emotion 3 has a model of its own; 0 and 5 fall back to the one at base 0.
    for (Case c : {Case{3, 5898024, 7 * 32768}, Case{0, 0, 3 * 32768}, Case{5, 0, 3 * 32768}}) {
        SetVoice(3, TTS_LANG_KOREAN, 2, c.emotion);
        ASSERT_EQ(Load(path), 1) << c.emotion;
        // Section offsets are kept relative to the start of the file, so the model's base is
        // already added in. The duration section follows directly after the header.
        EXPECT_EQ(static_cast<uint32_t>(engine.offset[kDurationSection]), c.base + kHeaderBytes) << c.emotion;
        int32_t mean[5], var[5];
        ASSERT_EQ(HTS_ModelSet_read_duration(1, mean, var), 1);
        EXPECT_EQ(mean[0], c.first_mean) << c.emotion;
    }
    // Another voice of the same file reads the model at 0.
    SetVoice(3, TTS_LANG_KOREAN, 1, 3);
    ASSERT_EQ(Load(path), 1);
    EXPECT_EQ(engine.offset[kDurationSection], kHeaderBytes);
}

// Each damage of a valid model, by section offset and position inside the section.
struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
};

// Overwrites four bytes in place, lowest byte first, so 123 becomes 7B 00 00 00 and -1 four times
// FF. The buffer is not grown: the caller has to pass a position with four bytes left.
void Put32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
// The file starts with a table of 4-byte section offsets, which is why writing at 4 * s moves a
// whole section while writing at Sec(b, s) changes its contents.
size_t Sec(const std::vector<uint8_t>& b, int s) { return static_cast<size_t>(GetI32(&b[4 * s])); }
// Tree section of TreeModel(0): 15 start nodes, N = 4, 4 nodes of 8 bytes, M = 2.
size_t Node(const std::vector<uint8_t>& b, int i) { return Sec(b, kTreeSection) + 64 + 8 * i; }
// 15 start nodes and the node count make 15 * 4 + 4 = 64 bytes, and four nodes of 8 bytes another
// 32. The macro count stands at this position, the first macro's member count 4 bytes on. Another
// number of nodes or the 12-byte form would shift it.
size_t Macros(const std::vector<uint8_t>& b) { return Sec(b, kTreeSection) + 64 + 32; }

// Many entries go just one step past a limit, so that an off-by-one check is caught: child 4 of
// nodes 0 to 3, label index 54 of 0 to 53, macro 2 of 0 and 1. Inside a node the yes child is at
// byte 0, the label index at 4 and the value at 6.
const Damage kDamages[] = {
    {"negative state count", [](auto& b) { Put32(b, Sec(b, kDurationSection), -1); }},
    {"three states", [](auto& b) { Put32(b, Sec(b, kDurationSection), 3); }},
    {"duration pdfs past the end", [](auto& b) { Put32(b, Sec(b, kDurationSection) + 4, 1000000); }},
    {"negative duration pdf count", [](auto& b) { Put32(b, Sec(b, kDurationSection) + 4, -2); }},
    {"mgc longer than 120", [](auto& b) { Put32(b, Sec(b, kMgcSection), 123); }},
    {"mgc not a multiple of 3", [](auto& b) { Put32(b, Sec(b, kMgcSection), 7); }},
    {"lf0 of 6", [](auto& b) { Put32(b, Sec(b, kLf0Section), 6); }},
    {"mvf of 0", [](auto& b) { Put32(b, Sec(b, kMvfSection), 0); }},
    {"negative pdf count", [](auto& b) { Put32(b, Sec(b, kLf0Section) + 8, -1); }},
    {"pdf count past the end", [](auto& b) { Put32(b, Sec(b, kMvfSection) + 20, 1 << 28); }},
    {"section past the end", [](auto& b) { Put32(b, 4 * kGvSection, static_cast<int32_t>(b.size()) + 10); }},
    {"negative section", [](auto& b) { Put32(b, 4 * kMgcSection, -24); }},
    {"GV of 41 dimensions", [](auto& b) { Put32(b, Sec(b, kGvSection), 41); }},
    {"negative GV dimension", [](auto& b) { Put32(b, Sec(b, kGvSection), -1); }},
    {"no nodes", [](auto& b) { Put32(b, Sec(b, kTreeSection) + 60, 0); }},
    {"node count past the end", [](auto& b) { Put32(b, Sec(b, kTreeSection) + 60, 1 << 26); }},
    {"start node out of range", [](auto& b) { Put32(b, Sec(b, kTreeSection) + 8, 4); }},
    {"child out of range", [](auto& b) { b[Node(b, 0)] = 4; }},
    {"label index 54", [](auto& b) { b[Node(b, 1) + 4] = 54; }},
    {"macro index out of range", [](auto& b) { b[Node(b, 3) + 6] = 2; }},
    {"macro count past the end", [](auto& b) { Put32(b, Macros(b), 1000); }},
    {"negative macro count", [](auto& b) { Put32(b, Macros(b), -1); }},
    {"macro of 64 members", [](auto& b) { b[Macros(b) + 4] = 64; }},
};

TEST_F(ParametricTest, DamagedModelsFailTheirLoadAndKeepNothing) {
    const std::vector<uint8_t> good = EncodeModel(TreeModel(0));
    // The undamaged bytes have to load first; otherwise each refusal below could have a cause
    // other than its damage. WriteRaw is used because the writer checks its file and would report
    // the damaged ones.
    ASSERT_EQ(Load(WriteRaw(good, "good_zq1.dat")), 1);
    for (const Damage& d : kDamages) {
        std::vector<uint8_t> bytes = good;
        d.apply(bytes);
        EXPECT_EQ(Load(WriteRaw(bytes)), 0) << d.what;
        // Load unloads the previous voice before it starts, so a heap found here could only come
        // from the failed load itself.
        EXPECT_EQ(engine.heap, nullptr) << d.what;
    }
    // Cuts the file at 0, 5, 10 and so on. As 5 and 4 share no factor, the cuts fall at all four
    // positions within a 4-byte field, and the empty file is covered too.
    for (size_t size = 0; size < good.size(); size += 5) {
        EXPECT_EQ(Load(WriteRaw(std::vector<uint8_t>(good.begin(), good.begin() + size))), 0) << size;
        EXPECT_EQ(engine.heap, nullptr) << size;
    }
}

TEST_F(ParametricTest, BrokenTreesAndLeavesFailTheFetch) {
    ModelDesc m = TreeModel(0);
    m.nodes[3] = {0, -9, 1, kKindMacro, 1};  // back to node 0: a loop, or leaf 9 of 4
    ASSERT_EQ(Load(WriteModel(EncodeModel(m))), 1);
    std::vector<uint8_t> loop = Label(kLabels[3]);
    // Macro 1 is empty, so node 3 answers no and the search returns leaf 9 although there are
    // four. Neither the load nor the search refuses it: the limit is kept by the fetch, so a leaf
    // number must go through it before being used.
    EXPECT_EQ(HTS_SearchPDFNew(loop.data(), 0, 0), 9);
    int32_t mean[6], ivar[6];
    EXPECT_EQ(HTS_ModelSet_read_pdf(0, 2, 9, mean, ivar, nullptr), 0);
    // Both children lead back to node 0, and this label then runs 0, 2, 3, 0 without end. The
    // search has to give up by itself and answer 0, a leaf number the fetch refuses.
    m.nodes[3] = {0, 0, 1, kKindEqual, 0};
    ASSERT_EQ(Load(WriteModel(EncodeModel(m), "loop_zq1.dat")), 1);
    EXPECT_EQ(HTS_SearchPDFNew(loop.data(), 1, 4), 0) << "a tree that loops ends with no leaf";
    // Both children are leaf 1, so the expected answer holds whichever branch an unknown kind
    // takes.
    m.nodes[3] = {-1, -1, 1, 9, 0};  // unknown kind
    ASSERT_EQ(Load(WriteModel(EncodeModel(m), "kind_zq1.dat")), 1);
    EXPECT_EQ(HTS_SearchPDFNew(loop.data(), 2, 1), 1);
}

TEST(ModelFileTest, NamesNeverChooseADirectory) {
    // On a Linux host /etc/passwd exists, so a null there means that the name was turned down, not
    // that the file was missing.
    for (const char* name : {"../us_zq1.dat", "/etc/passwd", "..", "", "sub/us_zq1.dat"})
        EXPECT_EQ(HTS_File_Open(name), nullptr) << name;
    EXPECT_EQ(HTS_File_Open(nullptr), nullptr);
}

TEST_F(ParametricTest, ModelHeapRefusesWhatPassesItsEnd) {
    EXPECT_EQ(HTS_calloc(1, 4), nullptr) << "no heap before a load";
    std::string path = WriteModel(EncodeModel(TreeModel(0)));
    ASSERT_EQ(Load(path), 1);
    // The mark is the heap use right after a load. The model's own blocks lie below it, a
    // sentence's blocks above.
    const int32_t mark = engine.heap_mark;
    EXPECT_GT(mark, 6000);
    EXPECT_EQ(HTS_calloc(HTS_HEAP_SIZE, 1), nullptr);
    // The product does not fit a 64-bit size_t: it wraps to 2^64 - 4, and adding the bytes in use
    // wraps again to a small number that would seem to fit.
    EXPECT_EQ(HTS_calloc(SIZE_MAX / 2, 4), nullptr);
    EXPECT_EQ(engine.heap_used, mark);
    // Blocks start at multiples of 8, so the mark is rounded up first: a mark of 6001 would make
    // the next block start at 6008. The result is the largest block that still fits, after which
    // even one byte is refused.
    const size_t above = HTS_HEAP_SIZE - ((mark + 7) & ~7);
    auto* rest = static_cast<unsigned char*>(HTS_calloc(above, 1));
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(std::count(rest, rest + above, 0), static_cast<long>(above)) << "a block comes zeroed";
    EXPECT_EQ(HTS_calloc(1, 1), nullptr);
    // A sentence that wrote all over its blocks leaves the next one a zeroed heap.
    std::memset(rest, 0xA5, above);
    // Takes the heap back to the mark, which frees the sentence's blocks and leaves the model
    // loaded.
    param_init_HTS();
    EXPECT_EQ(engine.heap_used, mark);
    auto* small = static_cast<int32_t*>(HTS_calloc(100, 4));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(std::count(small, small + 100, 0), 100);
    // 100 * 4 = 400 is a multiple of 8, so no padding falls between the blocks. Together they
    // cover the whole area filled with 0xA5, and a single byte left uncleared would be counted.
    auto* again = static_cast<unsigned char*>(HTS_calloc(above - 400, 1));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::count(again, again + above - 400, 0), static_cast<long>(above - 400));
    // Load, unload and load again, and a load over a loaded voice: nothing stays behind
    // (the leak check at exit sees every heap).
    ASSERT_EQ(Load(path), 1);
    // Calls load_HTS directly because the fixture's Load unloads first and would hide the case of
    // a voice still being loaded.
    ASSERT_EQ(load_HTS(path.c_str()), 1);
    EXPECT_EQ(unload_HTS(), 1);
    EXPECT_EQ(engine.heap, nullptr);
    EXPECT_EQ(HTS_QuestionNode_16K, nullptr);
    ASSERT_EQ(Load(path), 1);
}

TEST_F(ParametricTest, MatrixRowsAreZeroedAlignedAndApart) {
    std::string path = WriteModel(EncodeModel(TreeModel(0)));
    ASSERT_EQ(Load(path), 1);
    int32_t** m = HTS_alloc_matrix_Int(5, 3);  // rows of 12 bytes
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 5; ++i) {
        // A row of 12 bytes has to be padded to 16, or each second row would start off the 8-byte
        // boundary.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(m[i]) % 8, 0u) << i;
        EXPECT_EQ(std::count(m[i], m[i] + 3, 0), 3) << i;
        // Each row gets its own number, and all are compared after the last one is written, so
        // rows that overlap are found out.
        std::fill(m[i], m[i] + 3, i + 1);
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(std::count(m[i], m[i] + 3, i + 1), 3) << "row " << i << " overwritten";
    // Zero rows still give a pointer, so a null result can be read as failure alone.
    EXPECT_NE(HTS_alloc_matrix_Int(0, 3), nullptr);
    // One that does not fit takes nothing.
    const int32_t used = engine.heap_used;
    // At 16 bytes a row the rows alone would fill the whole heap, before the row pointers and the
    // model. The unchanged heap_used below shows that no part of a refused matrix stays allocated.
    EXPECT_EQ(HTS_alloc_matrix_Int(HTS_HEAP_SIZE / 16, 3), nullptr);
    EXPECT_EQ(HTS_alloc_matrix_Int(1 << 30, 1 << 30), nullptr);
    EXPECT_EQ(engine.heap_used, used);
}

}  // namespace

namespace {

// load_HTS derives speed, weights and rate constants from the voice globals at load time. The
// wanted speeds follow 256 * (1 - step / 10), rounded and held within 128 to 512: -3 gives 333,
// -12 would give 563 and stops at 512, 7 would give 77 and stops at 128. The sums in the Korean
// rows show the extra amount next to that value.
TEST_F(ParametricTest, LoadTakesTheVoicesSettings) {
    SetVoice(0);
    const std::string narrow = WriteModel(EncodeModel(MinimalModel(0)), "set_zq1.dat");
    SetVoice(3);
    const std::string wide = WriteModel(EncodeModel(MinimalModel(3)), "set_zq2.dat");
    struct Case {
        const char* what;
        int rate, language, actor, speed, pa_sentence;
        int32_t want_speed;
        std::array<int32_t, 3> gv;
    };
    // The weights are fractions of 32768: 13107 is 0.4 and 6554 is 0.2.
    const std::array<int32_t, 3> others = {13107, 6554, 6554};
    const Case cases[] = {
        {"slowest", 0, TTS_LANG_FRENCH, 0, -12, 0, 512, others},
        {"fastest", 0, TTS_LANG_FRENCH, 0, 7, 0, 128, others},
        {"step -3", 3, TTS_LANG_GERMAN, 0, -3, 0, 333, others},
        {"Korean 0 at 22,050 Hz, -6", 3, TTS_LANG_KOREAN, 0, -6, 0, 410 + 154, {32768, 26214, 19661}},
        {"Korean 1 at 16,000 Hz, -1", 0, TTS_LANG_KOREAN, 1, -1, 0, 282 + 102, others},
        {"Korean 2 at 22,050 Hz, 3", 3, TTS_LANG_KOREAN, 2, 3, 0, 179 + 38, {32768, 26214, 19661}},
        {"Korean 2 with a unit sentence", 3, TTS_LANG_KOREAN, 2, 0, 1, 256, {32768, 26214, 19661}},
        {"Korean 5 at 16,000 Hz, 0", 0, TTS_LANG_KOREAN, 5, 0, 0, 256, others},
        {"Korean 5 at 16,000 Hz, 4", 0, TTS_LANG_KOREAN, 5, 4, 0, 154 + 13, others},
        {"US English 1 at 16,000 Hz", 0, TTS_LANG_US_ENGLISH, 1, 0, 0, 256, {19661, 39321, 13107}},
        {"US English at 22,050 Hz", 3, TTS_LANG_US_ENGLISH, 0, 0, 0, 256, {32768, 26214, 13107}},
        {"Russian", 0, TTS_LANG_RUSSIAN, 0, 0, 0, 256, {3277, 6554, 6554}},
    };
    for (const Case& c : cases) {
        SetVoice(c.rate, c.language, c.actor);
        // SetVoice sets speed and unit sentence back to 0, so both have to be assigned after it
        // and before Load.
        g_nTTS_SpeechSpeed = c.speed;
        g_nTTS_PASentence = c.pa_sentence;
        ASSERT_EQ(Load(c.rate ? wide : narrow), 1) << c.what;
        EXPECT_EQ(engine.speed, c.want_speed) << c.what;
        EXPECT_EQ((std::array<int32_t, 3>{engine.gv_weight[0], engine.gv_weight[1], engine.gv_weight[2]}), c.gv) << c.what;
        EXPECT_EQ(engine.sampling_rate, c.rate ? 22050 : 16000);
        // Both periods are about 5 ms: 80 / 16000 and 110 / 22050.
        EXPECT_EQ(engine.fperiod, c.rate ? 110 : 80);
        EXPECT_EQ(engine.alpha, c.rate ? 29491 : 27525);
        EXPECT_EQ(engine.beta, 26214);
        EXPECT_EQ(engine.use_log_gain, 1);
    }
}

}  // namespace

namespace {

TEST_F(ParametricTest, ModelWriterProgramBuildsAModelFromItsDescription) {
    const std::string description = dir_.Path("voice.txt");
    const std::string text =
        "# a two-leaf voice at 16,000 Hz\n"
        "rate 0\n"
        "lengths 3 3 3\n"
        "duration 32768 65536 32768 32768 98304  10 20 30 40 50\n"
        "duration 65536 65536 65536 65536 65536  1 1 1 1 1\n";
    std::string pdfs;
    // Gives 3 * 5 * 2 = 30 pdf lines. The first mean is 768 * leaf, so leaf 2 has 1536, and leaf 2
    // is the unvoiced one.
    for (int stream = 0; stream < 3; ++stream)
        for (int state = 2; state <= 6; ++state)
            for (int leaf = 1; leaf <= 2; ++leaf)
                pdfs += "pdf " + std::to_string(stream) + " " + std::to_string(state) +
                        (leaf == 2 ? " unvoiced " : " voiced ") + std::to_string(768 * leaf) + " 8 16  4096 4096 4096\n";
    const std::string trees =
        "gv 0 100 200\ngv 1 5 6\ngv 2 7 8\n"
        "start 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
        "node -1 -2 2 0 0   # byte 2 in macro 0\n"
        "macro 7 9\n";
    const std::string all = text + pdfs + trees;
    ASSERT_TRUE(testsupport::WriteFile(description, testsupport::Bytes(all.begin(), all.end())));
    const char* writer = std::getenv("MODEL_WRITER");
    ASSERT_NE(writer, nullptr);
    const std::string model = dir_.Path("desc_zq1.dat");
    ASSERT_EQ(testsupport::RunCommand(std::string(writer) + " " + description + " " + model), 0);
    ASSERT_EQ(Load(model), 1);
    std::vector<uint8_t> label(kLabelBytes, 0);
    // 9 is in macro 0, {7, 9}, and takes the yes child, leaf 1; 8 is not and takes leaf 2.
    label[2] = 9;
    EXPECT_EQ(HTS_SearchPDFNew(label.data(), 1, 3), 1);
    label[2] = 8;
    EXPECT_EQ(HTS_SearchPDFNew(label.data(), -1, 0), 2);
    int32_t mean[3], ivar[3], dmean[5], dvar[5];
    int voiced = -1;
    ASSERT_EQ(HTS_ModelSet_read_pdf(1, 4, 2, mean, ivar, &voiced), 1);
    EXPECT_EQ(mean[0], 1536);
    EXPECT_EQ(ivar[2], 4096);
    EXPECT_EQ(voiced, 0);
    ASSERT_EQ(HTS_ModelSet_read_duration(1, dmean, dvar), 1);
    EXPECT_EQ(dmean[4], 98304);
    EXPECT_EQ(dvar[1], 20);
    EXPECT_EQ(mgc_gv[0], 1);
    EXPECT_EQ(mgc_gv[3], 200);
    // A line it cannot read fails the program, naming the line.
    const std::string bad = dir_.Path("bad.txt");
    // States run from 2 to 6, so the 9 in the second line is what cannot be read.
    const std::string badText = "rate 0\npdf 0 9 voiced 1 2 3 4 5 6\n";
    ASSERT_TRUE(testsupport::WriteFile(bad, testsupport::Bytes(badText.begin(), badText.end())));
    EXPECT_NE(testsupport::RunCommand(std::string(writer) + " " + bad + " " + dir_.Path("bad_zq1.dat") + " 2>/dev/null"), 0);
    htsmodel::ModelDesc unused;
    // The program shows only its exit status here, so the message is checked by parsing the same
    // text directly.
    EXPECT_EQ(htsmodel::ParseModel(badText, &unused), "line 2: pdf 0 9 voiced 1 2 3 4 5 6");
}

}  // namespace
