// The acoustic network against an integer Python model on random networks, the checks
// on network records, joining two networks; names checksums against a Python model of
// the CRC, conversions between the two forms, and the context tree.
#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "api/zqv.h"
#include "api/zqv_session.h"
#include "container/cntr.h"
#include "nn/cnn.h"
#include "nn/names.h"
#include "platform/test_support.h"
#include "record_generator.h"
#include "reference_model.h"

namespace {

using testsupport::ScratchDir;

// Owns one zqvSession for the length of a scope. The schemas returned by Type() are looked up
// through this session, so a Session has to be declared before the code that uses them and outlive
// it.
struct Session {
    zqvSession* s = zqvSessionCreate();
    ~Session() { zqvSessionDestroy(s); }
    zqvTypeSchema* Type(const char* name) {
        zqvTypeSchema* t = nullptr;
        // EXPECT rather than ASSERT, because a fatal gtest assertion can stand only in a function
        // returning void. The type name in the message tells which lookup went wrong.
        EXPECT_EQ(Cntr_FindType(s, name, &t), CNTR_OK) << name;
        return t;
    }
};

// The records these modules read are the container's records of their types.
TEST(NnRecords, LayoutsAreTheContainerTypes) {
    Session ss;
    // The offsets are compared with the schema by position, so they must be listed in the order of
    // the schema's fields, not in the order of the C++ members.
    struct Layout { const char* type; size_t size; std::vector<size_t> offsets; };
    // The elements of values are separate schema fields two bytes apart, so the array adds four
    // entries (+0, +2, +4, +6) for the phone types and three for nn/map. The counts at the front
    // of CnnC work the other way: the hidden and output counts follow numInputs but have no entry
    // of their own, and the next offset listed is tableSize.
    const Layout layouts[] = {
        {"nn/cnnC", sizeof(CnnC),
         {offsetof(CnnC, numInputs), offsetof(CnnC, tableSize), offsetof(CnnC, numScales),
          offsetof(CnnC, numWeightBytes), offsetof(CnnC, sigmoidTable), offsetof(CnnC, logSigmoidTable),
          offsetof(CnnC, rowScales), offsetof(CnnC, weights)}},
        {"nn/phone", sizeof(NamesPhone),
         {offsetof(NamesPhone, aLength), offsetof(NamesPhone, bLength), offsetof(NamesPhone, values),
          offsetof(NamesPhone, values) + 2, offsetof(NamesPhone, values) + 4, offsetof(NamesPhone, values) + 6,
          offsetof(NamesPhone, word), offsetof(NamesPhone, aList), offsetof(NamesPhone, bList)}},
        {"nn/triphone", sizeof(NamesTriphone),
         {offsetof(NamesTriphone, aLength), offsetof(NamesTriphone, bLength), offsetof(NamesTriphone, values),
          offsetof(NamesTriphone, values) + 2, offsetof(NamesTriphone, values) + 4,
          offsetof(NamesTriphone, values) + 6, offsetof(NamesTriphone, word), offsetof(NamesTriphone, aList),
          offsetof(NamesTriphone, bList), offsetof(NamesTriphone, stateKind), offsetof(NamesTriphone, cLength),
          offsetof(NamesTriphone, cList)}},
        {"nn/map", sizeof(NamesMap),
         {offsetof(NamesMap, word), offsetof(NamesMap, values), offsetof(NamesMap, values) + 2,
          offsetof(NamesMap, values) + 4}},
    };
    // One list of offsets serves both nn/descript3 and nn/descript2; just the record size is taken
    // from each struct. A field moved in one form therefore has to move in the other too.
    std::vector<size_t> names = {offsetof(Names3, phoneCount), offsetof(Names3, mapCount), offsetof(Names3, phones),
                                 offsetof(Names3, maps), offsetof(Names3, byteCount), offsetof(Names3, bytes),
                                 offsetof(Names3, value6), offsetof(Names3, nameCount), offsetof(Names3, nameOffsets),
                                 offsetof(Names3, textLength), offsetof(Names3, text), offsetof(Names3, tiedCount),
                                 offsetof(Names3, tiedTable), offsetof(Names3, firstTiedId), offsetof(Names3, extraCount)};
    std::vector<Layout> all(std::begin(layouts), std::end(layouts));
    all.push_back({"nn/descript3", sizeof(Names3), names});
    all.push_back({"nn/descript2", sizeof(Names2), names});
    for (const Layout& l : all) {
        SCOPED_TRACE(l.type);
        zqvTypeSchema* t = ss.Type(l.type);
        EXPECT_EQ(t->recordSize, l.size);
        // Fatal on purpose: the loop below indexes l.offsets with the schema's field numbers, so
        // the two counts must agree first.
        ASSERT_EQ(t->numFields, l.offsets.size());
        for (uint32_t f = 0; f < t->numFields; ++f) EXPECT_EQ(t->fields[f].offset, l.offsets[f]) << "field " << f;
    }
}

// A consistent random network with tables shaped like the real ones.
struct Network {
    // These vectors own the arrays, and net holds bare pointers into them. The Network must
    // outlive every use of net, and a copied Network would still point at the arrays of the one it
    // was copied from.
    std::vector<int16_t> sigmoid, logSigmoid, scales;
    std::vector<int8_t> weights;
    CnnC net{};
    Network(int I, int H, int O, std::mt19937& rng, int scaleSpread = 3000) {
        // Both tables are centred on entry 32. The sigmoid is scaled so that 4096 means 1.0: entry
        // 32 is 2048, entry 0 is 48 and entry 63 is 4039. The second table holds the natural log
        // of a sigmoid times 1024, truncated toward zero, so entry 32 is -709 (ln 0.5 * 1024 =
        // -709.8) and entry 0 is -11392.
        for (int k = 0; k < 64; ++k) {
            double x = (k - 32) * 565 / 4096.0;
            sigmoid.push_back(static_cast<int16_t>(4096 / (1 + exp(-x))));
            logSigmoid.push_back(static_cast<int16_t>(-log1p(exp(-(k - 32) * 356 / 1024.0)) * 1024));
        }
        std::uniform_int_distribution<int> byte(-128, 127), scale(-scaleSpread, scaleSpread);
        for (int i = 0; i < H + O; ++i) scales.push_back(static_cast<int16_t>(scale(rng)));
        for (int i = 0; i < H * I + O * H; ++i) weights.push_back(static_cast<int8_t>(byte(rng)));
        net = {static_cast<uint16_t>(I), static_cast<uint16_t>(H), static_cast<uint16_t>(O), 64,
               static_cast<uint16_t>(H + O), static_cast<uint32_t>(H * I + O * H), sigmoid.data(),
               logSigmoid.data(), scales.data(), weights.data()};
    }
};

TEST(Cnn, ScoresEqualTheIntegerModelOnRandomNetworks) {
    ScratchDir dir;
    // A fixed seed makes a failure repeatable with the same standard library. The distributions
    // are implementation-defined, so another library may draw different networks from the same
    // seed.
    std::mt19937 rng(11);
    struct Shape { int I, H, O, spread, frameSpread; };
    // The second shape draws scales and inputs from nearly the whole int16_t range to stress
    // overflow and clamping; the third is close to the smallest network, with one input value, one
    // hidden unit and one output.
    const Shape shapes[] = {{40, 24, 17, 3000, 3000}, {5, 3, 4, 32767, 32767}, {2, 1, 1, 200, 50}, {40, 64, 90, 900, 8000}};
    for (const Shape& sh : shapes) {
        SCOPED_TRACE(sh.I);
        Network n(sh.I, sh.H, sh.O, rng, sh.spread);
        std::uniform_int_distribution<int> value(-sh.frameSpread, sh.frameSpread);
        const int frames = 30;
        std::ostringstream text;
        // The text must keep the order the Python model reads: the three sizes, the two tables,
        // the scales, the weights, the number of frames and then the frames.
        text << sh.I << " " << sh.H << " " << sh.O << "\n";
        for (int16_t v : n.sigmoid) text << v << " ";
        for (int16_t v : n.logSigmoid) text << v << " ";
        for (int16_t v : n.scales) text << v << " ";
        // Without the cast to int, an int8_t would be streamed as a character instead of a number.
        for (int8_t v : n.weights) text << int(v) << " ";
        text << "\n" << frames << "\n";
        // A frame carries one value fewer than the network has inputs: 40 inputs take 39 values
        // from the caller.
        std::vector<std::vector<int16_t>> input(frames, std::vector<int16_t>(sh.I - 1));
        for (auto& f : input)
            for (int16_t& v : f) text << (v = static_cast<int16_t>(value(rng))) << " ";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before RunModel has the model read it.
        std::ofstream(dir.Path("net.txt")) << text.str();

        CnnEval* e = cnnInit(&n.net);
        ASSERT_NE(e, nullptr);
        std::ostringstream ours;
        std::vector<int16_t> scores(sh.O);
        for (auto& f : input) {
            cnnEvaluate(e, f.data(), scores.data(), nullptr);
            // The comparison is on text, so the layout counts as well as the numbers: one line per
            // frame, single spaces between scores and no space before the newline.
            for (int o = 0; o < sh.O; ++o) ours << scores[o] << (o + 1 < sh.O ? " " : "\n");
        }
        cnnEvalFree(e);
        EXPECT_EQ(ours.str(), RunModel("cnn_model.py", dir.Path("net.txt")));
    }
}

TEST(Cnn, MaskedOutputsReadTheFloorAndSaturatedUnitsTheirLimits) {
    std::mt19937 rng(3);
    Network n(4, 2, 3, rng);
    // Hidden unit 0 saturates high, unit 1 low; output 0 is pushed far negative.
    n.scales = {1000, 1000, 1000, 100, 100};
    // With 4 inputs, 2 hidden units and 3 outputs there are 2 * 4 + 3 * 2 = 14 weights: four for
    // hidden unit 0, four for unit 1, then a pair per output. Only output 0 has the pair of -128s;
    // the other two have 1, 1.
    int8_t w[] = {127, 127, 127, 127, -128, -128, -128, -128, -128, -128, 1, 1, 1, 1};
    n.weights.assign(w, w + 14);
    // Assigning to a vector may move its storage, so the record's pointers are set again. The
    // counts in net stay right, since 5 scales and 14 weights are the sizes the constructor made.
    n.net.rowScales = n.scales.data();
    n.net.weights = n.weights.data();
    CnnEval* e = cnnInit(&n.net);
    ASSERT_NE(e, nullptr);
    const int16_t frame[3] = {32767, 32767, 32767};
    int16_t scores[3];
    // A zero in the mask skips that output, which must then read exactly CNN_SCORE_FLOOR. Output 0
    // is computed, and its very low score may reach the floor but not pass below it.
    const uint8_t mask[3] = {1, 0, 1};
    cnnEvaluate(e, frame, scores, mask);
    // The sigmoid table ends at 4039 and starts at 48, so the exact 4096 and 0 show that sums
    // beyond the table take the limits instead of its end entries.
    EXPECT_EQ(e->hidden[0], 4096);
    EXPECT_EQ(e->hidden[1], 0);
    EXPECT_EQ(scores[1], CNN_SCORE_FLOOR);
    EXPECT_GE(scores[0], CNN_SCORE_FLOOR);
    cnnEvalFree(e);
}

TEST(Cnn, InconsistentRecordsFailCreationInsteadOfOverrunning) {
    std::mt19937 rng(5);
    Network good(6, 4, 3, rng);
    // The unspoiled record has to pass first; otherwise the refusals below could have some other
    // cause than the one field each case changes.
    ASSERT_TRUE(cnnCheck(&good.net));
    struct Case { const char* what; void (*spoil)(CnnC&); };
    // Each case breaks one relation of the 6, 4, 3 network, which has 7 scales and 36 weight
    // bytes. One more output, for example, would need 4 + 4 = 8 scales while numScales still says
    // 7.
    const Case cases[] = {
        {"scales count", [](CnnC& c) { c.numScales++; }},
        {"weight bytes", [](CnnC& c) { c.numWeightBytes--; }},
        {"tables shorter than the lookup", [](CnnC& c) { c.tableSize = 63; }},
        {"more outputs than scales", [](CnnC& c) { c.numOutputs++; }},
        {"no inputs", [](CnnC& c) { c.numInputs = 0; }},
        {"no weights", [](CnnC& c) { c.weights = nullptr; }},
    };
    for (const Case& c : cases) {
        // A shallow copy: bad shares its arrays with good, so it must not go to cnnFree.
        CnnC bad = good.net;
        c.spoil(bad);
        EXPECT_EQ(cnnInit(&bad), nullptr) << c.what;
        EXPECT_EQ(concatCnnC(&bad, &good.net), nullptr) << c.what;
        EXPECT_EQ(cnnFloatWeights(&bad), nullptr) << c.what;
    }
    // Records from damaged model files: generated "nn/cnnC" objects have arrays of any
    // length; the ones whose counts disagree are refused, the rest evaluate in bounds.
    Session ss;
    zqvTypeSchema* t = ss.Type("nn/cnnC");
    for (uint32_t seed = 0; seed < 50; ++seed) {
        Generator gen(ss.s, seed);
        // Allocated with DBCalloc because cnnFree releases the record along with its arrays; the
        // zeroed memory gives Fill a defined starting state.
        auto* rec = static_cast<CnnC*>(DBCalloc(t->recordSize));
        ASSERT_TRUE(gen.Fill(t, rec));
        if (CnnEval* e = cnnInit(rec)) {
            // The frame has one value more than cnnEvaluate reads, and the extra score keeps the
            // vector non-empty, so data() points at real storage even with no outputs. The scores
            // themselves aren't checked: this loop is about staying within the arrays.
            std::vector<int16_t> frame(rec->numInputs), scores(rec->numOutputs + 1);
            cnnEvaluate(e, frame.data(), scores.data(), nullptr);
            cnnEvalFree(e);
        }
        cnnFree(rec);
    }
}

TEST(Cnn, JoiningKeepsTheFirstHiddenLayerAndAppendsTheSecondOutputs) {
    std::mt19937 rng(9);
    Network a(8, 6, 10, rng), b(8, 6, 5, rng);
    // The second shares the first's hidden layer, as joined networks do.
    memcpy(b.weights.data(), a.weights.data(), 6 * 8);
    // The hidden rows are 6 * 8 weights and 6 scales at the start of each array. Copying in place
    // keeps the pointers in b.net valid.
    memcpy(b.scales.data(), a.scales.data(), 6 * sizeof(int16_t));
    CnnC* joined = concatCnnC(&a.net, &b.net);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->numOutputs, 15);
    EXPECT_EQ(joined->numScales, 21);
    // The hidden layer is stored once: 48 bytes for it plus 15 output rows of 6 gives 138. The
    // rows from b start after the 10 from a, at byte 48 + 60 = 108.
    EXPECT_EQ(joined->numWeightBytes, 6u * 8 + 15u * 6);
    EXPECT_EQ(0, memcmp(joined->weights + 6 * 8 + 10 * 6, b.weights.data() + 6 * 8, 5 * 6)) << "last five rows";
    std::vector<int16_t> frame(7), sa(10), sb(5), sj(15);
    // The subtraction is done in unsigned arithmetic and wraps for remainders below 2000.
    // Narrowing to int16_t brings the value back, so a remainder of 0 becomes -2000 and the range
    // is -2000 to 1999.
    for (int16_t& v : frame) v = static_cast<int16_t>(rng() % 4000 - 2000);
    CnnEval* ea = cnnInit(&a.net);
    CnnEval* eb = cnnInit(&b.net);
    CnnEval* ej = cnnInit(joined);
    cnnEvaluate(ea, frame.data(), sa.data(), nullptr);
    cnnEvaluate(eb, frame.data(), sb.data(), nullptr);
    cnnEvaluate(ej, frame.data(), sj.data(), nullptr);
    // With equal hidden layers, each output depends just on its own row, so the joined scores must
    // be those of a followed by those of b, without any tolerance.
    sa.insert(sa.end(), sb.begin(), sb.end());
    EXPECT_EQ(sj, sa);
    cnnEvalFree(ea), cnnEvalFree(eb), cnnEvalFree(ej);

    // The two arguments aren't symmetric: a null first network yields a copy of the second, while
    // a null second one yields null.
    CnnC* copy = concatCnnC(nullptr, &b.net);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->numOutputs, 5);
    EXPECT_EQ(0, memcmp(copy->weights, b.weights.data(), b.weights.size()));
    EXPECT_EQ(concatCnnC(&a.net, nullptr), nullptr);
    Network other(8, 7, 5, rng);
    EXPECT_EQ(concatCnnC(&a.net, &other.net), nullptr) << "hidden layers differ";

    CnnFloat* f = cnnFloatWeights(&a.net);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->numWeights, a.net.numWeightBytes);
    // Each float weight is the byte times its row's scale over 65536. Index 8 * 2 + 3 is input 3
    // of hidden row 2, which uses scale 2; index 48 + 6 * 4 + 1 is hidden unit 1 of output row 4,
    // whose scale sits after the six hidden ones, at 10.
    EXPECT_FLOAT_EQ(f->weights[8 * 2 + 3], a.scales[2] / 65536.0f * a.weights[8 * 2 + 3]);
    EXPECT_FLOAT_EQ(f->weights[48 + 6 * 4 + 1], a.scales[6 + 4] / 65536.0f * a.weights[48 + 6 * 4 + 1]);
    cnnFloatFree(f);
    cnnFree(copy);
    cnnFree(joined);
}

// Names objects filled with random values by the record generator.
struct GeneratedNames {
    // Declared before names so that it is destroyed last: namesFree in the destructor body still
    // runs with the session alive.
    Session ss;
    Names3* names;
    explicit GeneratedNames(uint32_t seed) {
        zqvTypeSchema* t = ss.Type("nn/descript3");
        names = static_cast<Names3*>(DBCalloc(t->recordSize));
        Generator gen(ss.s, seed);
        EXPECT_TRUE(gen.Fill(t, names));
    }
    ~GeneratedNames() { namesFree(names); }
};

// Writes the input of names_crc_model.py. Text bytes go out as integers, so zeros and spaces in
// them survive. Without the C lists the third bar is still written, which keeps the line format
// the same: values 1 2 3 4 with lists {5, 6} and {7} give "phone 1 2 3 4 | 5 6 | 7 |". stateKind
// isn't written, so clearing it doesn't alter the model's input.
std::string Describe(const Names3* n, bool withC) {
    std::ostringstream o;
    o << "phones " << n->phoneCount << "\nmaps " << n->mapCount << "\nnames " << n->nameCount << "\ntext";
    for (int i = 0; i < n->textLength; ++i) o << " " << int(n->text[i]);
    o << "\n";
    for (int i = 0; i < n->phoneCount; ++i) {
        const NamesTriphone& p = n->phones[i];
        o << "phone";
        for (int16_t v : p.values) o << " " << v;
        o << " |";
        for (int k = 0; k < p.aLength; ++k) o << " " << p.aList[k];
        o << " |";
        for (int k = 0; k < p.bLength; ++k) o << " " << p.bList[k];
        o << " |";
        for (int k = 0; withC && k < p.cLength; ++k) o << " " << p.cList[k];
        o << "\n";
    }
    for (int i = 0; i < n->mapCount; ++i)
        o << "map " << n->maps[i].values[0] << " " << n->maps[i].values[1] << " " << n->maps[i].values[2] << "\n";
    return o.str();
}

TEST(Names, ChecksumsEqualTheCrcModel) {
    ScratchDir dir;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        GeneratedNames g(seed);
        if (seed == 2) g.names->maps[0].values[1] = 0;  // a map the older form leaves out
        Names2* old = namesDowngrade(g.names);
        // namesDowngrade refuses an object with state data by returning null, so the flags are
        // cleared and the conversion is tried again. This comes before Describe and both
        // checksums, so all of them see the same object.
        if (old == nullptr) {  // state data: drop it, as an older object never has it
            for (int i = 0; i < g.names->phoneCount; ++i) g.names->phones[i].stateKind = 0;
            old = namesDowngrade(g.names);
        }
        ASSERT_NE(old, nullptr);
        uint32_t current = 0, older = 0, unused = 0;
        std::ofstream(dir.Path("names.txt")) << Describe(g.names, true);
        std::istringstream(RunModel("names_crc_model.py", dir.Path("names.txt"))) >> current;
        std::ofstream(dir.Path("names.txt")) << Describe(g.names, false);
        // The model prints two numbers, the checksum of the current form and then that of the
        // older one. The second run leaves out the C lists, which the older form lacks, and so
        // only its second number is used. The zeroed map of seed 2 is still in the text; dropping
        // it is left to the model.
        std::istringstream(RunModel("names_crc_model.py", dir.Path("names.txt"))) >> unused >> older;
        EXPECT_EQ(NamesChecksum(g.names), current);
        EXPECT_EQ(namesChecksumOld(old), older);
        namesFreeOld(old);
    }
    // All counts are zero and all pointers null, so this also covers an object with nothing to
    // read.
    Names3 empty{};
    EXPECT_EQ(NamesChecksum(&empty), 0u);
}

TEST(Names, ConversionsCopyEverythingTheFormsHold) {
    GeneratedNames g(21);
    for (int i = 0; i < g.names->phoneCount; ++i) g.names->phones[i].stateKind = 0;
    Names2* old = namesDowngrade(g.names);
    ASSERT_NE(old, nullptr);
    Names3* up = namesUpgrade(old);
    ASSERT_NE(up, nullptr);
    for (int i = 0; i < up->phoneCount; ++i) {
        // The older form has no place for the C lists, so they are lost on the way down and come
        // back empty, not as leftovers in the new records.
        EXPECT_EQ(up->phones[i].cLength, 0);
        EXPECT_EQ(up->phones[i].cList, nullptr);
    }
    // Going down, up and down again must lose nothing more than the first step did, which the
    // equal checksums show.
    Names2* again = namesDowngrade(up);
    EXPECT_EQ(namesChecksumOld(again), namesChecksumOld(old));
    Names3* copy = namesCopy(g.names);
    EXPECT_EQ(NamesChecksum(copy), NamesChecksum(g.names));
    // Equal content at a different address: the copy has its own text, and each object is freed
    // separately below.
    EXPECT_NE(copy->text, g.names->text);
    Names2* oldCopy = namesCopyOld(old);
    EXPECT_EQ(namesChecksumOld(oldCopy), namesChecksumOld(old));
    EXPECT_EQ(namesUpgrade(nullptr), nullptr);
    EXPECT_EQ(namesCopy(nullptr), nullptr);
    namesFreeOld(oldCopy), namesFree(copy), namesFreeOld(again), namesFree(up), namesFreeOld(old);

    // State data cannot go to the older form.
    g.names->phones[0].stateKind = 3;
    // Capturing starts right before the call, so the whole of stderr can be compared with this one
    // message.
    testing::internal::CaptureStderr();
    EXPECT_EQ(namesDowngrade(g.names), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: conversion from new states to old states is not yet implemented.\n");
}

TEST(Names, SeparableStateTablesCollapseIntoPlainPhones) {
    const int N = 2;
    // Each list holds three N by N tables in row order. A phone collapses when table 0 depends on
    // the row alone, table 1 is constant and table 2 depends on the column alone. Here that gives
    // aList {4, 9}, values[0] = 6 and bList {1, 2}. In mixed, the 4 and 5 in the first row of
    // table 0 rule it out.
    int16_t separable[3 * N * N] = {4, 4, 9, 9, /* table 1 */ 6, 6, 6, 6, /* table 2 */ 1, 2, 1, 2};
    int16_t mixed[3 * N * N] = {4, 5, 9, 9, 6, 6, 6, 6, 1, 2, 1, 2};
    NamesTriphone phones[N] = {};
    // Heap copies, because the loop at the end passes the lists to DBFree; the phones array itself
    // is on the stack and is not freed.
    auto* a = static_cast<int16_t*>(DBMalloc(sizeof separable));
    auto* b = static_cast<int16_t*>(DBMalloc(sizeof mixed));
    memcpy(a, separable, sizeof separable), memcpy(b, mixed, sizeof mixed);
    phones[0].stateKind = 3, phones[0].cLength = 3 * N * N, phones[0].cList = a;
    phones[1].stateKind = 3, phones[1].cLength = 3 * N * N, phones[1].cList = b;
    Names3 n{};
    n.phoneCount = N;
    n.phones = phones;
    EXPECT_EQ(namesCollapseSeparable(&n), 1);
    EXPECT_EQ(phones[0].stateKind, 0);
    ASSERT_EQ(phones[0].aLength, N);
    EXPECT_EQ(phones[0].aList[0], 4);
    EXPECT_EQ(phones[0].aList[1], 9);
    EXPECT_EQ(phones[0].bList[0], 1);
    EXPECT_EQ(phones[0].bList[1], 2);
    EXPECT_EQ(phones[0].values[0], 6);
    EXPECT_EQ(phones[1].cList, b) << "a non-separable phone is left alone";
    for (NamesTriphone& p : phones) DBFree(p.aList), DBFree(p.bList), DBFree(p.cList);
}

TEST(Names, MarkingFollowsTiedIdsAndContextLists) {
    int16_t tied[2] = {1, 0};
    int16_t aList[3] = {6, 2, 8};  // context of model 8: 6 and the tied id 2
    NamesTriphone phones[2] = {};
    phones[0].aLength = 3, phones[0].aList = aList;
    Names3 n{};
    n.phoneCount = 2, n.phones = phones;
    // Tied ids start at 2 and there are two of them: id 2 maps to tied[0] = 1 and id 3 to tied[1]
    // = 0. The three extra ids bring the start of the context-dependent models to 2 + 2 + 3 = 7.
    n.tiedCount = 2, n.tiedTable = tied, n.firstTiedId = 2, n.extraCount = 3;
    uint8_t marks[10] = {};
    namesMarkNeeded(3, &n, marks, sizeof marks);  // tied: marks table[1] = 0
    EXPECT_EQ(marks[3], 1);
    EXPECT_EQ(marks[0], 1);
    // Marks add up over calls. The first call set 3 and 0 but not 1, so marks[1] below can come
    // just from following the tied id 2 in the context list.
    namesMarkNeeded(8, &n, marks, sizeof marks);  // 8 >= T + K + X = 7
    EXPECT_EQ(marks[8], 1);
    EXPECT_EQ(marks[6], 1);
    EXPECT_EQ(marks[2], 1);
    EXPECT_EQ(marks[1], 1) << "the tied id 2 marks its mapped id";
    namesMarkNeeded(40, &n, marks, sizeof marks);  // out of range: nothing happens
}

TEST(ContextTree, InsertLookupAndFill) {
    Names3 n{};
    n.nameCount = 4;
    CtxTree* t = ctxTreeCreate(&n);
    ASSERT_NE(t, nullptr);
    // Two sets of four root nodes exist from the start, at set * nameCount + label. Label 2 is
    // therefore node 2 in set 0 and node 6 in set 1.
    EXPECT_EQ(t->nodeCount, 8u);
    const uint16_t root[1] = {2};
    EXPECT_EQ(ctxTreeLookup(0, root, 1, t), 2);
    EXPECT_EQ(ctxTreeLookup(1, root, 1, t), 6);
    const uint16_t p1[3] = {1, 3, 0}, p2[3] = {1, 3, 2}, p3[2] = {1, 0};
    // The first path adds two nodes below root 1, the second shares the node for 3 and adds one,
    // its repeat adds none and the short path adds one: four in all. Repeating a path succeeds and
    // overwrites its values, so a is 11 afterwards. Label 3 goes in before label 0, so the order
    // of the children has to come from sorting.
    EXPECT_EQ(ctxTreeInsert(0, p2, 3, 20, 40, t), 1);
    EXPECT_EQ(ctxTreeInsert(0, p1, 3, 10, 20, t), 1);
    EXPECT_EQ(ctxTreeInsert(0, p1, 3, 11, 21, t), 1);
    EXPECT_EQ(ctxTreeInsert(0, p3, 2, 7, 7, t), 1);
    EXPECT_EQ(t->nodeCount, 8u + 4u) << "the same path twice keeps one node";
    int32_t leaf = ctxTreeLookup(0, p1, 3, t);
    ASSERT_GE(leaf, 0);
    EXPECT_EQ(t->nodes[leaf].a, 11);
    EXPECT_EQ(t->nodes[t->nodes[1].children[0]].label, 0) << "children sorted by label";
    EXPECT_EQ(ctxTreeLookup(1, p1, 3, t), -1) << "the second set is apart";
    // Labels must be below nameCount, so 4 is refused by both insert and lookup. The next path has
    // valid labels but was not inserted, and gives -1 as well.
    const uint16_t bad[2] = {1, 4};
    EXPECT_EQ(ctxTreeInsert(0, bad, 2, 1, 1, t), 0);
    EXPECT_EQ(ctxTreeLookup(0, bad, 2, t), -1);
    const uint16_t missing[3] = {1, 3, 1};
    EXPECT_EQ(ctxTreeLookup(0, missing, 3, t), -1);
    // Restores 10 and 20 so that the averages come out whole: the inner node gets (20 + 10) / 2 =
    // 15 and (40 + 20) / 2 = 30. Root 1 then averages its children 7 and 15 to 11, which works
    // only if the inner node was filled before it.
    ctxTreeInsert(0, p1, 3, 10, 20, t);
    ctxTreeFill(t);
    const uint16_t parent[2] = {1, 3};
    int32_t mid = ctxTreeLookup(0, parent, 2, t);
    EXPECT_EQ(t->nodes[mid].a, 15);
    EXPECT_EQ(t->nodes[mid].b, 30);
    EXPECT_EQ(t->nodes[1].a, (7 + 15) / 2) << "filled deepest first";
    EXPECT_EQ(t->nodes[0].a, CTX_UNSET) << "a root without children stays unset";
    ctxTreeFree(t);
}

}  // namespace
