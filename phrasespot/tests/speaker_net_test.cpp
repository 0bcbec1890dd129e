// Speaker networks: copies, widening and splitting, quantisation and the two training
// engines, against a numpy model written from the formulas (tests/models/
// speaker_train_model.py): the integer engine must agree bit for bit, the floating-point
// one to single-precision rounding.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "nn/cnn.h"
#include "platform/test_support.h"
#include "reference_model.h"
#include "speaker/speaker_net.h"
#include "support/ps_support.h"

namespace {

using testsupport::ScratchDir;

// The integer and the floating-point network are separate types with separate release functions,
// so each has its own deleter and pointer type.
struct NetDeleter {
    void operator()(CnnC* n) const { netFree(n); }
};
using NetPtr = std::unique_ptr<CnnC, NetDeleter>;
struct FloatDeleter {
    void operator()(CnnFloat* n) const { floatNetFree(n); }
};
using FloatPtr = std::unique_ptr<CnnFloat, FloatDeleter>;

// A network of the tables built here with random bytes and scales, on the library heap.
NetPtr RandomNet(int I, int H, int O, std::mt19937& rng, int scaleLow = 200, int scaleHigh = 3000) {
    // Lets netQuantize do the allocation: a floating-point network of constant weights is
    // quantised, which yields the tables and arrays of the right sizes, and then scales and bytes
    // are overwritten with random ones.
    auto* f = static_cast<CnnFloat*>(DBCalloc(sizeof(CnnFloat)));
    f->numInputs = static_cast<uint16_t>(I);
    f->numHidden = static_cast<uint16_t>(H);
    f->numOutputs = static_cast<uint16_t>(O);
    f->numWeights = static_cast<uint32_t>(H * I + O * H);
    f->weights = static_cast<float*>(DBMalloc(f->numWeights * sizeof(float)));
    for (uint32_t k = 0; k < f->numWeights; ++k) f->weights[k] = 0.5f;
    NetPtr n(netQuantize(f));
    // The source is freed at once, so the quantised network must own all it points to.
    floatNetFree(f);
    std::uniform_int_distribution<int> byte(-128, 127), scale(scaleLow, scaleHigh);
    // One scale for each row, hidden and output. A weight is worth byte x scale / 65536, so the
    // default range reaches about 127 x 3000 / 65536 = 5.8.
    for (int r = 0; r < H + O; ++r) n->rowScales[r] = static_cast<int16_t>(scale(rng));
    for (uint32_t k = 0; k < n->numWeightBytes; ++k) n->weights[k] = static_cast<int8_t>(byte(rng));
    return n;
}

// Scores one frame with a fresh evaluator, so nothing carries over from an earlier call. The frame
// holds one value fewer than numInputs, as the last input is the constant one.
std::vector<int16_t> Scores(const CnnC* net, const std::vector<int16_t>& frame) {
    CnnEval* e = cnnInit(net);
    std::vector<int16_t> out(net->numOutputs);
    cnnEvaluate(e, frame.data(), out.data(), nullptr);
    cnnEvalFree(e);
    return out;
}

// Widens the bytes to int, because a stream would print an int8_t as a character. The copies also
// serve as snapshots to compare with after training.
std::vector<int> Bytes(const CnnC* n) { return std::vector<int>(n->weights, n->weights + n->numWeightBytes); }
std::vector<int> ScalesOf(const CnnC* n) { return std::vector<int>(n->rowScales, n->rowScales + n->numScales); }

// Writes the values with single blanks and none at the end. The result is compared as text with
// the model's output, so the spacing matters.
std::string Join(const std::vector<int>& v) {
    std::ostringstream s;
    for (size_t i = 0; i < v.size(); ++i) s << (i ? " " : "") << v[i];
    return s.str();
}

TEST(SpeakerNet, TablesAndQuantisationEqualTheModel) {
    std::ostringstream tables;
    std::vector<int> sig, log;
    for (int i = 0; i < 64; ++i) sig.push_back(netSigmoidEntry(i)), log.push_back(netLogSigmoidEntry(i));
    tables << Join(sig) << "\n" << Join(log) << "\n";
    EXPECT_EQ(tables.str(), RunModel("speaker_train_model.py", "tables"));

    // Rows: random, all zero, one of 0.3 at most (scale 154), one past what a scale holds,
    // one whose least value sits below -128 steps.
    ScratchDir dir;
    const int I = 5, H = 3, O = 4;
    // A fixed seed, here and in the other tests, makes each run see the same numbers, so that a
    // failure can be repeated.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    std::vector<float> w(H * I + O * H);
    for (float& x : w) x = value(rng);
    for (int i = 0; i < I; ++i) w[I + i] = 0.0f;
    // The values alternate between 0.15 and -0.3. A full range of 128 steps for 0.3 needs a scale
    // of 0.3 x 65536 / 128 = 153.6, and 154 is expected.
    for (int i = 0; i < I; ++i) w[2 * I + i] = 0.3f * (i % 2 ? -1.0f : 0.5f);
    // 100 would need a scale of 100 x 65536 / 128 = 51200, more than an int16_t holds, so the
    // scale is expected to stop at 32767.
    for (int h = 0; h < H; ++h) w[H * I + h] = 100.0f - h;
    for (int h = 0; h < H; ++h) w[H * I + H + h] = h == 0 ? -1.0f : 0.99f;
    // Borrows the vector's memory and lives on the stack, so it must not go to floatNetFree.
    CnnFloat f = {I, H, O, 0, static_cast<uint32_t>(w.size()), w.data(), nullptr, nullptr};
    NetPtr q(netQuantize(&f));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->rowScales[2], 154);
    EXPECT_EQ(q->rowScales[1], 1);  // an empty row keeps a scale that divides
    EXPECT_EQ(q->rowScales[H], 32767);
    std::ofstream file(dir.Path("float.txt"));
    file << I << " " << H << " " << O << "\n";
    // Nine significant digits are enough to give back any float exactly, so the model quantises
    // the very same values.
    for (float x : w) {
        char text[32];
        snprintf(text, sizeof text, "%.9g ", x);
        file << text;
    }
    // Closed before the model runs, so that the whole text is in the file when it is read.
    file.close();
    EXPECT_EQ(Join(ScalesOf(q.get())) + "\n" + Join(Bytes(q.get())) + "\n",
              RunModel("speaker_train_model.py", "quantize " + dir.Path("float.txt")));

    // Five inputs, three hidden units and four outputs need 5 x 3 + 3 x 4 = 27 weights. A count of
    // 7 does not fit these sizes and must be refused.
    CnnFloat wrong = {I, H, O, 0, 7, w.data(), nullptr, nullptr};
    EXPECT_EQ(netQuantize(&wrong), nullptr);
    EXPECT_EQ(netQuantize(nullptr), nullptr);
}

TEST(SpeakerNet, CopyWidenSplitAndFloatRoundTrips) {
    std::mt19937 rng(9);
    NetPtr base = RandomNet(40, 12, 7, rng);
    std::vector<int16_t> frame(39);
    std::uniform_int_distribution<int> feature(-6000, 6000);
    for (int16_t& v : frame) v = static_cast<int16_t>(feature(rng));
    // The reference for the copy and for the widened network. Equal scores show that tables and
    // scales came along, not just the weight bytes.
    const std::vector<int16_t> scores = Scores(base.get(), frame);

    NetPtr copy(netFromStored(base.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->weights, base->weights);
    EXPECT_EQ(Bytes(copy.get()), Bytes(base.get()));
    EXPECT_EQ(Scores(copy.get(), frame), scores);

    // Widening repeats the output rows: the first seven are the speaker half and the next seven
    // the anti half. Before any training both give the scores of the base network.
    NetPtr wide(netWidenOutputs(base.get()));
    ASSERT_NE(wide, nullptr);
    ASSERT_EQ(wide->numOutputs, 14);
    std::vector<int16_t> twice = scores;
    twice.insert(twice.end(), scores.begin(), scores.end());
    EXPECT_EQ(Scores(wide.get(), frame), twice);
    // Training the anti half alone must not show in the speaker half.
    wide->weights[wide->numWeightBytes - 1] = static_cast<int8_t>(wide->weights[wide->numWeightBytes - 1] ^ 0x55);
    NetPtr speaker(netSpeakerPart(wide.get())), anti(netAntiPart(wide.get()));
    ASSERT_NE(speaker, nullptr);
    ASSERT_NE(anti, nullptr);
    EXPECT_EQ(Bytes(speaker.get()), Bytes(base.get()));
    EXPECT_EQ(ScalesOf(anti.get()), ScalesOf(base.get()));
    EXPECT_NE(Bytes(anti.get()), Bytes(base.get()));
    EXPECT_EQ(anti->weights[anti->numWeightBytes - 1], wide->weights[wide->numWeightBytes - 1]);
    EXPECT_EQ(netSpeakerPart(base.get()), nullptr);  // seven outputs do not halve

    // Float form and back: every weight within one step of its row's new scale (the
    // largest positive one may lose a step to the byte range).
    FloatPtr f(floatNetFromNet(base.get()));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->sigmoidTable[40], base->sigmoidTable[40]);
    NetPtr again(netQuantize(f.get()));
    ASSERT_NE(again, nullptr);
    for (uint32_t k = 0; k < f->numWeights; ++k) {
        // Finds the row of weight k: 12 hidden rows of 40 weights, then output rows of 12. For
        // example, k = 479 is in row 11, 480 in row 12 and 492 in row 13.
        const uint32_t row = k < 12 * 40 ? k / 40 : 12 + (k - 12 * 40) / 12;
        ASSERT_NEAR(again->weights[k] * again->rowScales[row] / 65536.0, f->weights[k],
                    again->rowScales[row] / 65536.0 + 1e-7)
            << k;
    }

    // A shallow copy that shares the arrays of `base`, so it is not freed. The network has 12 + 7
    // = 19 rows, and a scale count of 3 contradicts that.
    CnnC broken = *base;
    broken.numScales = 3;
    EXPECT_EQ(netFromStored(&broken), nullptr);
    EXPECT_EQ(netFromStored(nullptr), nullptr);
    EXPECT_EQ(netWidenOutputs(&broken), nullptr);
}

// A training run's inputs, written for the model and held for our engines.
struct TrainRun {
    // Shown by SCOPED_TRACE when a run fails.
    const char* what;
    int I, H, O, N;
    int32_t rate, decay, minRate, passes;
    // Passed to both engines as the anti offset, which has to be smaller than the number of
    // outputs.
    uint32_t anti;
    int trainHidden, noWeighting;
    bool masked;
};

// Owns everything one run needs. `set` points into the vectors of this object, so a Fixture must
// not be copied or moved, and its vectors must not grow once the constructor is done.
struct Fixture {
    NetPtr net;
    std::vector<uint8_t> mask;
    std::vector<int16_t> labels;
    std::vector<int32_t> inputs;
    SpeakerTrainSet set{};
    // The network is drawn from rng before the labels and features. Changing the order would
    // change the data of this run and of the runs after it.
    Fixture(const TrainRun& r, std::mt19937& rng) : net(RandomNet(r.I, r.H, r.O, rng)), mask(r.O, 1) {
        if (r.masked) mask[r.O - 1] = 0;
        std::uniform_int_distribution<int> label(0, r.O - 1), feature(-9000, 9000);
        for (int v = 0; v < r.N; ++v) {
            // With the last output masked, the labels are folded onto the others, so that no
            // vector belongs to an output that takes no part.
            labels.push_back(static_cast<int16_t>(label(rng) % (r.masked ? r.O - 1 : r.O)));
            for (int i = 0; i < r.I - 1; ++i) inputs.push_back(feature(rng));
        }
        set.numVectors = static_cast<uint32_t>(r.N);
        set.featDim = static_cast<uint16_t>(r.I - 1);
        set.labels = labels.data();
        set.inputs = inputs.data();
    }
    // The class weights are on the library heap. Labels and inputs belong to the vectors and go
    // with them.
    ~Fixture() { DBFree(set.classWeights); }
    // Writes sizes, both tables, scales, bytes, run parameters, mask and vectors, in the order in
    // which the model reads them. It has to be called before training, which changes the network
    // in place.
    std::string Write(const ScratchDir& dir, const TrainRun& r) const {
        std::ofstream f(dir.Path("train.txt"));
        f << r.I << " " << r.H << " " << r.O << "\n";
        for (int i = 0; i < 64; ++i) f << net->sigmoidTable[i] << " ";
        for (int i = 0; i < 64; ++i) f << net->logSigmoidTable[i] << " ";
        f << "\n" << Join(ScalesOf(net.get())) << "\n" << Join(Bytes(net.get())) << "\n";
        f << r.rate << " " << r.decay << " " << r.minRate << " " << r.passes << " " << r.anti << " " << r.trainHidden
          << " " << r.noWeighting << "\n";
        // Converted to int because a uint8_t would be written as a raw character.
        for (uint8_t m : mask) f << int(m) << " ";
        f << "\n" << r.N << "\n";
        for (int16_t l : labels) f << l << " ";
        f << "\n";
        for (int32_t x : inputs) f << x << " ";
        f << "\n";
        // The stream is closed as the function returns, so the file is complete before the caller
        // passes its path to the model.
        return dir.Path("train.txt");
    }
};

// The columns after the text are I, H, O, N; rate, decay, minimum rate, passes; anti offset,
// trainHidden, noWeighting, masked. The first run therefore has 40 vectors of 5 features for 4
// hidden units and 5 outputs.
const TrainRun kRuns[] = {
    {"one pass, class weighting", 6, 4, 5, 40, 21, 121, 0, 1, 0, 0, 0, false},
    {"three passes, no weighting, masked output", 6, 4, 5, 40, 64, 100, 0, 3, 0, 0, 1, true},
    {"anti offset on a widened layer", 5, 3, 6, 30, 21, 121, 0, 2, 3, 0, 0, false},
    {"the rate falls below the minimum", 4, 3, 3, 20, 40, 64, 15, 5, 0, 0, 0, false},
    {"hidden layer too", 5, 4, 3, 30, 30, 121, 0, 2, 0, 1, 1, false},
    {"large rate saturates", 4, 2, 3, 25, 2000000, 128, 0, 2, 0, 0, 1, false},
};

TEST(SpeakerTraining, FixedEngineEqualsTheModel) {
    ScratchDir dir;
    std::mt19937 rng(21);
    for (const TrainRun& r : kRuns) {
        SCOPED_TRACE(r.what);
        Fixture fx(r, rng);
        // Written first, so that the model starts from the untrained network.
        const std::string path = fx.Write(dir, r);
        const std::vector<int> before = Bytes(fx.net.get());
        // The 0 before the number of passes is the number of the first pass. The return value is
        // the count of passes done, and it is compared with the model's as well.
        const int done = fixedTrain(fx.net.get(), nullptr, r.rate, r.decay, r.minRate, 0, r.passes, &fx.set, nullptr,
                                    nullptr, fx.mask.data(), r.anti, r.trainHidden, r.noWeighting);
        std::ostringstream ours;
        ours << done << "\n" << Join(ScalesOf(fx.net.get())) << "\n" << Join(Bytes(fx.net.get())) << "\n";
        EXPECT_NE(Bytes(fx.net.get()), before);  // an agreement on doing nothing shows nothing
        EXPECT_EQ(ours.str(), RunModel("speaker_train_model.py", "fixed " + path));
    }
}

TEST(SpeakerTraining, FloatEngineEqualsTheModel) {
    ScratchDir dir;
    std::mt19937 rng(22);
    for (const TrainRun& r : kRuns) {
        SCOPED_TRACE(r.what);
        // The skipped run is the last of kRuns, so leaving it out before anything is drawn from
        // rng does not change the data of the others.
        if (r.rate > 128 * 16) continue;  // the floating-point engine has no saturation to show
        Fixture fx(r, rng);
        const std::string path = fx.Write(dir, r);
        FloatPtr f(floatNetFromNet(fx.net.get()));
        const int done = floatTrain(f.get(), nullptr, r.rate, r.decay, r.minRate, 0, r.passes, &fx.set, nullptr,
                                    nullptr, fx.mask.data(), r.anti, r.trainHidden, r.noWeighting);
        std::istringstream model(RunModel("speaker_train_model.py", "float " + path));
        // Stays at -2 if the model prints nothing, which matches neither a pass count nor the -1
        // of a refusal.
        int modelDone = -2;
        model >> modelDone;
        EXPECT_EQ(done, modelDone);
        for (uint32_t k = 0; k < f->numWeights; ++k) {
            double w = NAN;
            ASSERT_TRUE(model >> w) << k;
            // Near zero the tolerance is absolute, for large weights relative: 0.00001 at w = 0
            // and 0.00004 at w = 3.
            ASSERT_NEAR(f->weights[k], w, 1e-5 * (1 + fabs(w))) << k;
        }
    }
}

// What training is for: the integer engine moves every class's own output up on its
// own frames, and training through the float form and netQuantize does the same.
TEST(SpeakerTraining, BothEnginesLearnSeparableClasses) {
    std::mt19937 rng(3);
    // Low scales keep the starting weights small, at most 128 x 600 / 65536 = 1.17 in size.
    NetPtr net = RandomNet(5, 6, 3, rng, 200, 600);
    std::vector<int16_t> labels;
    std::vector<int32_t> inputs;
    std::normal_distribution<double> noise(0, 300);
    // One centre for each class, in four features; the fifth input is the constant one. The
    // training vectors scatter around these with a deviation of 300, far less than the distance
    // between centres.
    const int centres[3][4] = {{6000, -6000, 0, 0}, {-6000, 6000, 3000, 0}, {0, 0, -6000, 6000}};
    for (int v = 0; v < 300; ++v) {
        labels.push_back(static_cast<int16_t>(v % 3));
        for (int i = 0; i < 4; ++i) inputs.push_back(static_cast<int32_t>(centres[v % 3][i] + noise(rng)));
    }
    SpeakerTrainSet set{300, 4, labels.data(), inputs.data(), nullptr, 0};
    // Sums, over the three class centres, how far the class's own score lies above the two others.
    // That makes six differences, so a gain of 3000 means 500 for each on average.
    auto ownScoreGap = [&](const CnnC* n) {
        double gap = 0;
        for (int c = 0; c < 3; ++c) {
            std::vector<int16_t> frame(centres[c], centres[c] + 4);
            std::vector<int16_t> s = Scores(n, frame);
            for (int o = 0; o < 3; ++o)
                if (o != c) gap += s[c] - s[o];
        }
        return gap;
    };
    const double before = ownScoreGap(net.get());
    // The integer engine trains a copy, so that the floating-point engine starts from the same
    // untrained network.
    NetPtr fixedNet(netFromStored(net.get()));
    EXPECT_EQ(fixedTrain(fixedNet.get(), nullptr, 21, 121, 0, 0, 20, &set, nullptr, nullptr, nullptr, 0, 0, 0), 20);
    EXPECT_GT(ownScoreGap(fixedNet.get()), before + 3000);
    FloatPtr f(floatNetFromNet(net.get()));
    EXPECT_EQ(floatTrain(f.get(), nullptr, 21, 121, 0, 0, 20, &set, nullptr, nullptr, nullptr, 0, 0, 0), 20);
    NetPtr floatNet(netQuantize(f.get()));
    EXPECT_GT(ownScoreGap(floatNet.get()), before + 3000);
    // Both runs share the set, so its class weights are freed once, after the second.
    DBFree(set.classWeights);
}

TEST(SpeakerTraining, RefusalsLeaveTheNetworkAlone) {
    std::mt19937 rng(4);
    NetPtr net = RandomNet(4, 3, 3, rng);
    const std::vector<int> bytes = Bytes(net.get());
    std::vector<int16_t> labels = {0, 1, 3};
    std::vector<int32_t> inputs(9, 100);
    // Each case has one thing wrong. Where the label is not the point, badLabel is 0, which is a
    // valid class.
    struct Case { const char* what; uint16_t featDim; int16_t badLabel; uint32_t anti; };
    const Case cases[] = {{"label past the outputs", 3, 3, 0}, {"negative label", 3, -1, 0},
                          {"feature size not the inputs", 4, 0, 0}, {"anti offset past the outputs", 3, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        labels[2] = c.badLabel;
        // Three vectors of three features are held. With featDim 4 they would need twelve values
        // where there are nine, so the sizes must be checked before the inputs are read.
        SpeakerTrainSet set{3, c.featDim, labels.data(), inputs.data(), nullptr, 0};
        EXPECT_EQ(fixedTrain(net.get(), nullptr, 21, 121, 0, 0, 1, &set, nullptr, nullptr, nullptr, c.anti, 0, 1), -1);
        FloatPtr f(floatNetFromNet(net.get()));
        EXPECT_EQ(floatTrain(f.get(), nullptr, 21, 121, 0, 0, 1, &set, nullptr, nullptr, nullptr, c.anti, 0, 1), -1);
        // A refusal has to come before the first change, so after both engines have said no the
        // bytes are the same as at the start.
        EXPECT_EQ(Bytes(net.get()), bytes);
    }
    EXPECT_EQ(fixedTrain(net.get(), nullptr, 21, 121, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, 0, 0, 1), -1);
}

// A row that holds a weight above one keeps it through training at rate 0 (the bound of
// a positive weight is the whole number above it), and the hidden rows, which training
// leaves alone, keep their bytes and scales exactly.
TEST(SpeakerTraining, UntouchedWeightsComeBackExactly) {
    std::mt19937 rng(6);
    NetPtr net = RandomNet(4, 3, 2, rng, 1000, 1000);
    // Scales 1024 and 2048 go with bounds of 2 and 4, since 2 x 65536 / 128 = 1024. The largest
    // weights are 127 x 1024 / 65536 = 1.98 and 3.97; rounded up to whole numbers they give 2 and
    // 4, and so the same scales again.
    for (int o = 0; o < 2; ++o) net->rowScales[3 + o] = static_cast<int16_t>(1024 * (o + 1));
    const uint32_t H = 3, I = 4;
    net->weights[H * I] = 127;      // 127 / 128 x 2, almost two
    net->weights[H * I + 3] = 127;  // almost four in the second row
    const std::vector<int> bytes = Bytes(net.get()), scales = ScalesOf(net.get());
    std::vector<int16_t> labels = {0, 1};
    std::vector<int32_t> inputs(6, 2000);
    SpeakerTrainSet set{2, 3, labels.data(), inputs.data(), nullptr, 0};
    // Rate 0 makes the changes nothing, so what is left is the way from bytes to the engine's own
    // form and back. It must be exact for every row.
    EXPECT_EQ(fixedTrain(net.get(), nullptr, 0, 128, 0, 0, 1, &set, nullptr, nullptr, nullptr, 0, 0, 1), 1);
    EXPECT_EQ(Bytes(net.get()), bytes);
    EXPECT_EQ(ScalesOf(net.get()), scales);
}

TEST(SpeakerTraining, ClassWeightsAndProgressCalls) {
    std::mt19937 rng(8);
    NetPtr net = RandomNet(3, 2, 4, rng);
    std::vector<int16_t> labels;
    // Every tenth vector is of class 1, which gives 250 against 2250 of class 0.
    for (int v = 0; v < 2500; ++v) labels.push_back(static_cast<int16_t>(v % 10 == 0 ? 1 : 0));
    std::vector<int32_t> inputs(2500 * 2, 500);
    SpeakerTrainSet set{2500, 2, labels.data(), inputs.data(), nullptr, 0};
    ASSERT_EQ(classWeights(&set, net.get()), 1);
    // 2250 of class 0, 250 of class 1, none of 2 and 3, K = 4.
    EXPECT_FLOAT_EQ(set.classWeights[0], 3.0f * 2250 / 250);
    EXPECT_FLOAT_EQ(set.classWeights[1], 3.0f * 250 / 2250);
    EXPECT_FLOAT_EQ(set.classWeights[2], 1.0f);
    EXPECT_FLOAT_EQ(set.classWeights[3], 1.0f);
    // A class that every vector has would divide by zero: it keeps weight 1.
    std::vector<int16_t> one(10, 2);
    SpeakerTrainSet single{10, 2, one.data(), inputs.data(), nullptr, 0};
    ASSERT_EQ(classWeights(&single, net.get()), 1);
    EXPECT_FLOAT_EQ(single.classWeights[2], 1.0f);
    DBFree(single.classWeights);

    // Reaches the callback through its user pointer. It keeps the vector number for code 0 and the
    // pass number for the other codes. The default stopAfter is larger than any pass number here,
    // so nothing is stopped until it is lowered.
    struct Log {
        std::vector<std::pair<int, uint32_t>> calls;
        int stopAfter = 1000;
    } log;
    // Captures nothing, so that it converts to a plain function pointer. It returns 0, the answer
    // that ends training, just for code 3 once the pass reaches stopAfter.
    auto callback = [](SpeakerTrainProgress* p, int code) {
        auto* l = static_cast<Log*>(p->user);
        EXPECT_EQ(p->flag, 1);
        l->calls.push_back({code, code == 0 ? p->vector : p->pass});
        return code == 3 && static_cast<int>(p->pass) >= l->stopAfter ? 0 : 1;
    };
    // Starts at pass 5 and makes 2 passes, so the calls after each pass carry 5 and 6. Within a
    // pass, code 0 comes at vectors 1, 1001 and 2001.
    EXPECT_EQ(fixedTrain(net.get(), nullptr, 21, 128, 0, 5, 2, &set, &log, callback, nullptr, 0, 0, 0), 2);
    const std::vector<std::pair<int, uint32_t>> fixedCalls = {{0, 1}, {0, 1001}, {0, 2001}, {1, 5},
                                                              {0, 1}, {0, 1001}, {0, 2001}, {1, 6}};
    EXPECT_EQ(log.calls, fixedCalls);

    log.calls.clear();
    log.stopAfter = 1;  // the answer to code 3 after pass 1 stops the run
    FloatPtr f(floatNetFromNet(net.get()));
    // Five passes are asked for, but passes 0 and 1 are done when the callback stops the run, so
    // the result is 2. This engine reports every 2000 vectors and adds a call with code 3 after
    // code 1.
    EXPECT_EQ(floatTrain(f.get(), nullptr, 21, 128, 0, 0, 5, &set, &log, callback, nullptr, 0, 0, 0), 2);
    const std::vector<std::pair<int, uint32_t>> floatCalls = {{0, 1}, {0, 2001}, {1, 0}, {3, 0},
                                                              {0, 1}, {0, 2001}, {1, 1}, {3, 1}};
    EXPECT_EQ(log.calls, floatCalls);
    DBFree(set.classWeights);
}

TEST(SpeakerTraining, FloatForwardMasksToOneHalf) {
    std::mt19937 rng(10);
    NetPtr net = RandomNet(4, 3, 3, rng);
    FloatPtr f(floatNetFromNet(net.get()));
    FloatNetInstance* e = floatNetInstance(f.get());
    ASSERT_NE(e, nullptr);
    const float input[3] = {0.5f, -0.25f, 1.0f};
    const uint8_t mask[3] = {1, 0, 1};
    float out[3];
    floatNetForward(e, input, out, mask);
    // A masked output is set and not computed, so it can be compared exactly.
    EXPECT_EQ(out[1], 0.5f);
    // Output 0 by hand.
    double hidden[3];
    for (int h = 0; h < 3; ++h) {
        // The fourth weight of a hidden row belongs to the constant input, so it is added as it
        // stands. The output rows have no such weight; they begin at 3 x 4 = 12 and hold three
        // weights each.
        double s = f->weights[h * 4 + 3];
        for (int i = 0; i < 3; ++i) s += f->weights[h * 4 + i] * input[i];
        hidden[h] = 1 / (1 + exp(-s));
    }
    double s = 0;
    for (int h = 0; h < 3; ++h) s += f->weights[12 + h] * hidden[h];
    EXPECT_NEAR(out[0], 1 / (1 + exp(-s)), 1e-6);
    floatNetInstanceFree(e);
    EXPECT_EQ(floatNetInstance(nullptr), nullptr);
}

}  // namespace
