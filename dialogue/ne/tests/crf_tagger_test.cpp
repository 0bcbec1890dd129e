// The entity tagger against a brute-force search over every label sequence, the text and
// binary forms of one model, the input format's corners, long sentences whose products
// leave the range of doubles, and damaged model files.
#include <dialogue/crf_tagger.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crf_model_fixture.h"

namespace {

using testsupport::Bytes;

// A token is the names of the features on its line.
using Tokens = std::vector<std::vector<std::string>>;

// Builds the tagger's input: one line per token, led by a "NONE" field whose value does not affect
// the labels, and an empty line to close the sentence. Without end_sentence the result is bare
// token lines, which the partition test splits into fields itself.
std::string Input(const Tokens& tokens, bool end_sentence = true) {
    std::string in;
    for (const auto& t : tokens) {
        in += "NONE";
        for (const std::string& f : t) in += " " + f;
        in += "\n";
    }
    if (end_sentence) in += "\n";
    return in;
}

// Runs the tagger on input with a binary model file; the output, or "<failed>".
std::string Tag(const std::string& model_path, const std::string& input, std::string* left = nullptr) {
    // The tagger consumes its input in place, so it gets a terminated copy and the caller's string
    // stays whole.
    std::vector<char> in(input.begin(), input.end());
    in.push_back('\0');
    // Filling with 'x' instead of zeros means the output ends where the tagger itself wrote a
    // terminator, not where the buffer happened to be blank.
    std::vector<char> out(CRF_OUTPUT_SIZE, 'x');
    int ok = crf_main_on_memory(model_path.c_str(), in.data(), out.data());
    // Taken on failure too, so a test can check that a refused model left the input alone.
    if (left) *left = in.data();
    return ok ? std::string(out.data()) : "<failed>";
}

// Every label sequence scored from the model's own definition: the best (ties to the
// lowest previous state at every step, as the back pointers take them) and the sum.
struct BruteForce {
    std::vector<int> best;
    double z = 0;
};

// Sums the pairs of one feature that name this state; a feature the model lacks, or one without
// such a pair, adds 0. Transitions come through here as well, under the name "@" plus the previous
// label.
double Weight(const CrfTestModel& m, const std::string& feature, int state) {
    double w = 0;
    for (const CrfTestFeature& f : m.features)
        if (f.name == feature) {
            for (const CrfTestPair& p : f.pairs)
                if (p.state == state) w += p.weight;
            break;  // the first feature of a name is the one found
        }
    return w;
}

// Scores all S^T labellings of the sentence, so it suits only tiny cases: 4 states and 6 tokens
// already make 4,096 sequences. It shares no code with the tagger, which is what makes it a fair
// reference for both the path and the sum.
BruteForce Search(const CrfTestModel& m, const Tokens& tokens) {
    const int S = static_cast<int>(m.labels.size()), T = static_cast<int>(tokens.size());
    BruteForce r;
    double best = -INFINITY;
    std::vector<int> y(T, 0);
    long total = 1;
    for (int i = 0; i < T; ++i) total *= S;
    for (long code = 0; code < total; ++code) {
        long c = code;
        // Reads code as a number in base S with the first token as the lowest digit: with S = 3
        // and T = 2, code 5 gives the states 2, 1.
        for (int i = 0; i < T; ++i) {
            y[i] = static_cast<int>(c % S);
            c /= S;
        }
        double score = 0;
        for (int i = 0; i < T; ++i) {
            for (const std::string& f : tokens[i]) score += Weight(m, f, y[i]);
            // The first token has no predecessor and so no transition weight.
            if (i > 0) score += Weight(m, "@" + m.labels[y[i - 1]], y[i]);
        }
        // The partition value is the sum of e^score over all sequences, the losing ones included.
        r.z += std::exp(score);
        // Equal scores: the back pointers keep the lowest state, last token first.
        bool better = score > best;
        if (score == best) {
            // The last token where two equal paths differ decides: the path 1, 0 beats 0, 1
            // because its final state is lower. r.best is filled by then, since the first finite
            // score exceeds minus infinity.
            for (int i = T - 1; i >= 0; --i)
                if (y[i] != r.best[i]) {
                    better = y[i] < r.best[i];
                    break;
                }
        }
        if (better) {
            best = score;
            r.best = y;
        }
    }
    // An empty sentence has one labelling, the empty one, with score 0, and e^0 is 1.
    if (T == 0) r.z = 1;
    return r;
}

// Formats a path as the tagger prints it, one label per line and an empty line after the sentence;
// an empty path gives just that line.
std::string Labels(const CrfTestModel& m, const std::vector<int>& y) {
    std::string out;
    for (int s : y) out += m.labels[s] + "\n";
    return out + "\n";
}

CrfTestModel RandomModel(std::mt19937* rng, int S) {
    CrfTestModel m;
    for (int s = 0; s < S; ++s) m.labels.push_back("L" + std::to_string(s) + (s % 2 ? "_B" : "_I"));
    // Weights in halves keep every sum exact, so equal paths really tie.
    std::uniform_int_distribution<int> half(-4, 4), coin(0, 2);
    // Each state gets a pair with a chance of two in three, weighing from -2.0 to 2.0 in steps of
    // a half, so features with gaps or with no pairs at all occur too.
    auto pairs = [&]() {
        std::vector<CrfTestPair> p;
        for (int s = 0; s < S; ++s)
            if (coin(*rng)) p.push_back({s, half(*rng) / 2.0});
        return p;
    };
    for (int f = 0; f < 5; ++f) m.features.push_back({"word=w" + std::to_string(f), pairs()});
    // Some labels get no transition feature, which covers the case where moving on from a state
    // adds nothing.
    for (int s = 0; s < S; ++s)
        if (coin(*rng)) m.features.push_back({"@" + m.labels[s], pairs()});
    return m;
}

// Gives each test a scratch directory and two ways to a model file: through the converter, or as
// raw bytes for files the converter would not produce.
class CrfTagger : public ::testing::Test {
protected:
    testsupport::ScratchDir dir_;
    // Returns the path of the converted model. The text form stays beside it as name.txt, and the
    // test that compares the two forms loads it from there.
    std::string Put(const CrfTestModel& m, const std::string& name) {
        std::string text = dir_.Path(name + ".txt"), bin = dir_.Path(name + ".db");
        const std::string form = m.Text();
        EXPECT_TRUE(testsupport::WriteFile(text, Bytes(form.begin(), form.end())));
        EXPECT_EQ(BuildCrfModel(text, bin), 0);
        return bin;
    }
    std::string PutBinary(const Bytes& b, const std::string& name) {
        std::string path = dir_.Path(name);
        EXPECT_TRUE(testsupport::WriteFile(path, b));
        return path;
    }
};

TEST_F(CrfTagger, BestPathAndPartitionEqualBruteForce) {
    // The fixed seed repeats the same models and sentences on each run, so a failing round can be
    // reproduced.
    std::mt19937 rng(68);
    for (int round = 0; round < 120; ++round) {
        const int S = 1 + round % 4;
        CrfTestModel m = RandomModel(&rng, S);
        // At most six tokens keep the exhaustive search short; a length of 0 tests the empty
        // sentence.
        std::uniform_int_distribution<int> length(0, 6), feature(0, 6), count(0, 3);
        Tokens tokens(length(rng));
        for (auto& t : tokens)
            for (int k = count(rng); k > 0; --k) t.push_back("word=w" + std::to_string(feature(rng)));  // w5, w6 unknown
        const std::string bin = Put(m, "m" + std::to_string(round));
        BruteForce expect = Search(m, tokens);
        ASSERT_EQ(Tag(bin, Input(tokens)), Labels(m, expect.best)) << m.Text() << Input(tokens);

        // The model's own tables, step by step.
        ASSERT_EQ(load_crf_bin_model(bin.c_str()), 1);
        // The step-by-step calls work on tables held outside the events, so their order matters:
        // load the model, pack the events, compute the factors, run forward, read the partition
        // value, and free the tables last.
        std::vector<CrfEvent> events(tokens.size());
        for (size_t i = 0; i < tokens.size(); ++i) {
            std::string line = Input({tokens[i]}, false);
            char fields[CRF_MAX_FIELDS][CRF_FIELD_SIZE] = {};
            int n = 0;
            // strtok cuts the line in place and leaves "NONE" as field 0, as on a real input line;
            // a token has at most three features here, so n stays at 4 or below.
            for (char* p = strtok(line.data(), " \n"); p; p = strtok(nullptr, " \n")) strcpy(fields[n++], p);
            packEvent(&events[i], fields, n);
        }
        ASSERT_EQ(calculateFactors(events.data(), static_cast<int>(events.size())), 1);
        forward();
        // The tolerance scales with the sum, because the tagger multiplies factors while the
        // search adds scores before taking e^score, and the two round differently.
        EXPECT_NEAR(getPartitionZ(), expect.z, expect.z * 1e-12) << m.Text();
        freeCFRMomory();
    }
}

TEST_F(CrfTagger, TextAndBinaryFormsLabelAlike) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        CrfTestModel m = RandomModel(&rng, 4);
        // The third token has no features, so its label rests on the transitions around it.
        Tokens tokens = {{"word=w0", "word=w3"}, {"word=w1"}, {}, {"word=w4", "word=w2"}};
        const std::string bin = Put(m, "b" + std::to_string(round));
        // The tool's file is the tests' own writer's, byte for byte.
        EXPECT_EQ(testsupport::ReadFile(bin), m.Binary());
        std::string in = Input(tokens);
        std::vector<char> text_in(in.begin(), in.end());
        text_in.push_back('\0');
        std::vector<char> out(CRF_OUTPUT_SIZE);
        ASSERT_EQ(loadModel(dir_.Path("b" + std::to_string(round) + ".txt").c_str()), 1);
        test_on_memory(text_in.data(), out.data(), 1);
        // Tag() loads the binary model itself, so the text model has to be released first.
        freeCFRMomory();
        EXPECT_EQ(Tag(bin, in), std::string(out.data()));
    }
}

TEST_F(CrfTagger, InputCorners) {
    CrfTestModel m;
    m.labels = {"NONE", "vc_contact_B", "lc_poi_B"};
    // Pair states are indexes into labels: "word=kim" favours vc_contact_B by 2.0, and the
    // transition feature favours lc_poi_B right after vc_contact_B by 3.0.
    m.features = {{"word=kim", {{1, 2.0}}}, {"word=park", {{2, 1.5}}}, {"@vc_contact_B", {{2, 3.0}}}};
    const std::string bin = Put(m, "corners");
    struct Case {
        const char* what;
        std::string input, output;
    } cases[] = {
        {"a last sentence without its empty line is never decoded", "NONE word=kim\n\nNONE word=kim\n",
         "vc_contact_B\n\n"},
        {"two empty lines: the second sentence has no token", "NONE word=kim\n\n\n", "vc_contact_B\n\n\n"},
        {"unknown features: the transition alone decides", "NONE word=kim\nX word=zzz other\n\n",
         "vc_contact_B\nlc_poi_B\n\n"},
        {"the first field does not matter", "lc_poi_B word=kim\n\n", "vc_contact_B\n\n"},
        {"runs of spaces separate like one", "NONE    word=park  \n\n", "lc_poi_B\n\n"},
        {"no features at all gives the first state", "NONE\n\n", "NONE\n\n"},
    };
    for (const Case& c : cases) {
        std::string left = "unset";
        EXPECT_EQ(Tag(bin, c.input, &left), c.output) << c.what;
        EXPECT_EQ(left, "") << c.what << ": the input is consumed";
    }
    // The transition from the first token (3.0) outweighs the second token's own 2.0.
    EXPECT_EQ(Tag(bin, "NONE word=zzz\nNONE word=kim\n\n"), "vc_contact_B\nlc_poi_B\n\n");
    EXPECT_EQ(m_StateVec, nullptr) << "no table stays held after a call";
}

TEST_F(CrfTagger, FileVariantPrintsLocalProbabilities) {
    CrfTestModel m;
    m.labels = {"NONE", "X_B"};
    // The transition pulls the second token, which has no features of its own, from X_B back to
    // NONE.
    m.features = {{"word=x", {{1, 1.0}}}, {"@X_B", {{0, 2.0}}}};
    const std::string bin = Put(m, "file"), in = dir_.Path("in.txt"), out = dir_.Path("out.txt");
    const std::string input = "NONE word=x\nNONE\n\n";
    ASSERT_TRUE(testsupport::WriteFile(in, Bytes(input.begin(), input.end())));
    ASSERT_EQ(crf_main(bin.c_str(), in.c_str(), out.c_str()), 1);
    // e / (1 + e) for the first token; the second follows X_B, whose transition to NONE
    // weighs 2: e^2 / (e^2 + 1).
    const Bytes printed = testsupport::ReadFile(out);
    EXPECT_EQ(std::string(printed.begin(), printed.end()), "X_B 0.731059\nNONE 0.880797\n\n");
    EXPECT_EQ(crf_main(bin.c_str(), dir_.Path("missing.txt").c_str(), out.c_str()), 0);
}

TEST_F(CrfTagger, LaterRunOfOneFeatureRestartsItsPairs) {
    CrfTestModel m;
    m.labels = {"NONE", "A_B", "C_B"};
    m.features = {{"word=x", {{1, 5.0}}}, {"word=y", {{2, 1.0}}}};
    // This image only lends its scrambled names; the header, pairs and weights are written anew
    // below.
    Bytes b = m.Binary();
    // Rewrite the pairs as x, y, x: the second run of x (state 2) replaces the first.
    Bytes file;
    PutLe32(&file, 3);
    PutLe32(&file, 2);
    PutLe32(&file, 2);
    PutLe32(&file, 3);
    // Skips the 16 header bytes and copies five slots of 50 bytes: three labels, then two
    // features.
    file.insert(file.end(), b.begin() + 16, b.begin() + 16 + 50 * 5);
    for (auto [state, feature] : {std::pair{1, 0}, {2, 1}, {2, 0}}) {
        file.push_back(static_cast<uint8_t>(state));
        file.insert(file.end(), 3, 0);
        PutLe32(&file, feature);
    }
    // Weights follow the order of the pairs, so x gives state 1 a weight of 5.0 in its first run
    // and state 2 a weight of 4.0 in its second. Were the runs merged, A_B would win by 5.0 to
    // 4.0; C_B shows that the first run is gone.
    PutDouble(&file, 5.0);
    PutDouble(&file, 1.0);
    PutDouble(&file, 4.0);
    EXPECT_EQ(Tag(PutBinary(file, "runs.db"), "NONE word=x\n\n"), "C_B\n\n");
}

TEST_F(CrfTagger, LongSentenceWithLargeWeightsKeepsItsPath) {
    CrfTestModel m;
    m.labels = {"NONE", "vc_contact_B", "vc_contact_I"};
    // e^700 is about 10^304, close to the largest double, so the product over two such tokens
    // already overflows. The transitions of 40 and 30 agree with the alternating words, which
    // leaves one clear best path.
    m.features = {{"word=a", {{1, 700.0}}}, {"word=b", {{2, 700.0}}}, {"word=c", {{0, -800.0}, {1, -900.0}}},
                  {"@vc_contact_B", {{2, 40.0}}}, {"@vc_contact_I", {{1, 30.0}}}};
    const std::string bin = Put(m, "long");
    Tokens tokens;
    std::string expect;
    for (int i = 0; i < 50; ++i) {
        tokens.push_back({i % 2 ? "word=b" : "word=a"});
        expect += i % 2 ? "vc_contact_I\n" : "vc_contact_B\n";
    }
    EXPECT_EQ(Tag(bin, Input(tokens)), expect + "\n");
    // Products that vanish: every state scores far below zero, the least negative wins.
    Tokens low(50, {"word=c"});
    std::string expect_low;
    // "word=c" has no pair for state 2, so vc_contact_I adds 0 at each token while the other two
    // states add -800 and -900. e^-800 is already below the smallest double and becomes 0.
    for (int i = 0; i < 50; ++i) expect_low += "vc_contact_I\n";
    EXPECT_EQ(Tag(bin, Input(low)), expect_low + "\n");
}

TEST_F(CrfTagger, OverLongLinesFieldsAndSentencesAreCut) {
    CrfTestModel m;
    m.labels = {"NONE", "X_B"};
    std::string long_name = "word=" + std::string(44, 'k');  // 49 bytes: the longest name
    m.features = {{long_name, {{1, 1.0}}}};
    const std::string bin = Put(m, "cut");
    // A longer field is cut to its first 49 bytes and then found.
    EXPECT_EQ(Tag(bin, "NONE " + long_name + "zzzz\n\n"), "X_B\n\n");
    // 60 tokens: the sentence keeps its first 50.
    std::string in, expect;
    for (int i = 0; i < 60; ++i) in += "NONE " + long_name + "\n";
    for (int i = 0; i < 50; ++i) expect += "X_B\n";
    EXPECT_EQ(Tag(bin, in + "\n"), expect + "\n");
    // A line of 3,000 bytes is taken as its first 999.
    EXPECT_EQ(Tag(bin, "NONE " + long_name + " " + std::string(3000, 'q') + "\n\n"), "X_B\n\n");
}

TEST_F(CrfTagger, DamagedModelsFailTheCall) {
    CrfTestModel m;
    m.labels = {"NONE", "X_B"};
    m.features = {{"word=x", {{1, 1.0}}}, {"@X_B", {{0, 1.0}, {1, 2.0}}}};
    const Bytes good = m.Binary();
    ASSERT_EQ(Tag(PutBinary(good, "good.db"), "NONE word=x\n\n"), "X_B\n\n");
    // Overwrites one little-endian header count: offset 0 holds the states, 4 the features, 8 the
    // index entries and 12 the weights.
    auto with_count = [&](int at, int32_t v) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
        return b;
    };
    // The first pair starts after the header and four name slots, two labels and two features, at
    // byte 216. Its state is at offset 0 and its feature index at offsets 4 to 7, so 0x80 at
    // offset 7 sets the sign bit.
    const size_t pairs = 16 + 50 * 4;
    auto with_byte = [&](size_t at, uint8_t v) {
        Bytes b = good;
        b[at] = v;
        return b;
    };
    // 34 states whose transition features hold 30 pairs each: 1,020 transitions.
    CrfTestModel wide;
    for (int s = 0; s < 34; ++s) wide.labels.push_back("S" + std::to_string(s));
    for (int s = 0; s < 34; ++s) {
        CrfTestFeature f{"@S" + std::to_string(s), {}};
        // Thirty pairs stay below the 31 refused in the next model, so it is the total over all
        // features that makes this one fail.
        for (int k = 0; k < 30; ++k) f.pairs.push_back({k, 0.5});
        wide.features.push_back(f);
    }
    CrfTestModel crowded;
    // Forty states keep the ids 0 to 30 valid, which leaves the number of pairs as the reason for
    // the refusal.
    crowded.labels.assign(40, "S");
    crowded.features = {{"word=x", {}}};
    for (int k = 0; k < 31; ++k) crowded.features[0].pairs.push_back({k, 1.0});
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty file", {}},
        {"cut in the header", Bytes(good.begin(), good.begin() + 10)},
        {"cut in the weights", Bytes(good.begin(), good.end() - 4)},
        {"no states", with_count(0, 0)},
        {"more states than a byte can name", with_count(0, 300)},
        {"negative feature count", with_count(4, -1)},
        {"index entries other than the features", with_count(8, 1000000)},
        {"more weights than the file holds", with_count(12, 0x10000000)},
        {"negative weight count", with_count(12, -5)},
        {"state id past the states", with_byte(pairs, 2)},
        {"feature index past the features", with_byte(pairs + 4, 2)},
        {"negative feature index", with_byte(pairs + 7, 0x80)},
        {"31 pairs in one feature", crowded.Binary()},
        {"transitions past the table", wide.Binary()},
    };
    for (const Case& c : cases) {
        std::string left;
        EXPECT_EQ(Tag(PutBinary(c.file, "bad.db"), "NONE word=x\n\n", &left), "<failed>") << c.what;
        EXPECT_EQ(left, "NONE word=x\n\n") << c.what << ": a refused model leaves the input";
        // A load that fails partway must leave no state table behind for the next call.
        EXPECT_EQ(m_StateVec, nullptr) << c.what;
    }
    EXPECT_EQ(Tag(dir_.Path("missing.db"), "NONE word=x\n\n"), "<failed>");
}

TEST_F(CrfTagger, NamesWithoutTerminatorStopAtTheirSlot) {
    Bytes b;
    // One state, with no features, index entries or weights: the file is the header and a single
    // name slot.
    PutLe32(&b, 1);
    PutLe32(&b, 0);
    PutLe32(&b, 0);
    PutLe32(&b, 0);
    b.insert(b.end(), 50, 'A');  // descrambles to 50 non-zero bytes
    const std::string path = PutBinary(b, "unended.db");
    ASSERT_EQ(load_crf_bin_model(path.c_str()), 1);
    // The last byte of the slot gives way to a terminator, so 49 of the 50 characters remain.
    EXPECT_EQ(strlen(m_StateVec[0]), 49u);
    freeCFRMomory();
}

TEST_F(CrfTagger, DamagedTextModelsNameTheirBlock) {
    const std::string good = CrfTestModel{{"NONE", "X_B"}, {{"word=x", {{1, 1.0}}}}}.Text();
    // Each block opens with a line of four fields, the last being its count, and the blocks run
    // states, features, index, weights. In the case with "1 5", the index line announces one pair
    // on state 5 while the model has just state 0.
    struct Case {
        const char* what;
        std::string text;
        int result;
    } cases[] = {
        {"sound", good, 1},
        {"no opening line", "states 1 2 1\nNONE\n", 0},
        {"header with three fields", ": m\nstates of 1\nNONE\n", 0},
        {"state id past the states", ": m\na b c 1\nN\na b c 1\nf\na b c 1\n1 5\na b c 1\n1.0\n", 0},
        {"more pairs than weights", ": m\na b c 1\nN\na b c 1\nf\na b c 1\n1 0\na b c 0\n", 0},
        {"cut in the weights", ": m\na b c 1\nN\na b c 1\nf\na b c 1\n1 0\na b c 2\n1.0\n", 0},
        {"a count past the file's size", ": m\na b c 1\nN\na b c 99999999\nf\n", 0},
    };
    for (const Case& c : cases) {
        std::string path = PutBinary(Bytes(c.text.begin(), c.text.end()), "model.txt");
        EXPECT_EQ(loadModel(path.c_str()), c.result) << c.what;
        // Called after refused loads as well, so each case starts with empty tables.
        freeCFRMomory();
    }
    EXPECT_EQ(loadModel(dir_.Path("none.txt").c_str()), 0);
}

TEST(CrfLines, WithoutAModelNothingIsLabelled) {
    // Drops whatever model an earlier test may have left loaded, so the outcome does not depend on
    // test order.
    freeCFRMomory();
    char in[] = "NONE word=x\n\n";
    char out[CRF_OUTPUT_SIZE];
    // Having no model is not an error here: the call returns 1, and the one-token sentence yields
    // only its closing empty line.
    EXPECT_EQ(test_on_memory(in, out, 1), 1);
    EXPECT_STREQ(out, "\n");
}

TEST(CrfLines, GetstrLineTakesOneLineFromTheFront) {
    char buffer[32] = "one\ntwo";
    // Room for seven characters and the terminator, which is why the twelve-letter line below
    // comes back as "abcdefg".
    char line[8];
    ASSERT_EQ(getstr_line(buffer, line, sizeof line), 1);
    EXPECT_STREQ(line, "one");
    EXPECT_STREQ(buffer, "two");
    // The last line has no newline and is still returned; after it the buffer is empty and the
    // next call gives 0.
    ASSERT_EQ(getstr_line(buffer, line, sizeof line), 1);
    EXPECT_STREQ(line, "two");
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(getstr_line(buffer, line, sizeof line), 0);
    char long_line[32] = "abcdefghijkl\nz";
    ASSERT_EQ(getstr_line(long_line, line, sizeof line), 1);
    EXPECT_STREQ(line, "abcdefg") << "cut to the line buffer";
    EXPECT_STREQ(long_line, "z") << "the whole line leaves the buffer";
}

}  // namespace
