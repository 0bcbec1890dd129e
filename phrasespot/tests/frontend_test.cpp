// The feature front end: the settings builder's sizes and tables against a numpy model
// of their formulas, the frame timing of the difference window, silence, clipping
// repair, damaged settings records, streams fed at a host's pace, and whole frames
// against a floating-point numpy model of the pipeline.
#include <gtest/gtest.h>

#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "api/zqv.h"
#include "api/zqv_session.h"
#include "container/cntr.h"
#include "frontend/frontend.h"
#include "frontend/recording.h"
#include "platform/test_support.h"
#include "record_generator.h"
#include "reference_model.h"

namespace {

using testsupport::RunCommand;
using testsupport::ScratchDir;

// Field order matters twice: the initialisers below are positional, and Arguments prints the
// fields in this same order. The rate is in hertz, the period and window in milliseconds: at
// 16000, a period of 10 gives a shift of 160 samples and a window of 25 gives 400.
struct Config { uint16_t rate; float period, window; uint16_t M, C, W; };
// Entry 0 is more than a sample configuration: many tests build from it and hard-code what follows
// from it (160, 400, 13 cepstra, 39 values per frame, a five-frame difference window). A new entry
// also needs its W as a key in the gains table of the model comparison.
const Config kConfigs[] = {{16000, 10, 25, 24, 13, 5}, {8000, 10, 25, 20, 12, 9}, {16000, 10, 25, 26, 13, 3},
                           {11025, 12.5f, 30, 22, 10, 7}};

// The model script reads these as positional arguments, so the order has to stay in step with
// frontend_model.py. Streams print 12.5f as 12.5 and 10 as 10.
std::string Arguments(const Config& c) {
    std::ostringstream o;
    o << c.rate << " " << c.period << " " << c.window << " " << c.M << " " << c.C << " " << c.W;
    return o.str();
}

// Owns one settings record for the length of a scope. The pointer may be null when the build
// fails, which the tests that depend on it assert first. Tests declare it before the featOb made
// from it and free that featOb first.
struct Settings {
    featObC* c;
    // The builder takes period and window before the rate, unlike the order of the fields in
    // Config.
    explicit Settings(const Config& k) : c(featObCBuild(k.period, k.window, k.rate, k.M, k.C, k.W)) {}
    ~Settings() { featObCFree(c); }
};

// Widens a table to int64_t so that tables of different element types compare with the integers
// parsed from the model's output. The caller must pass a count that the table really holds.
template <class T>
std::vector<int64_t> Values(const T* p, size_t n) {
    return std::vector<int64_t>(p, p + n);
}

TEST(FeatObC, SizesAndTablesEqualTheirFormulas) {
    Settings s16(kConfigs[0]);
    ASSERT_NE(s16.c, nullptr);
    // 16000 * 10 / 1000 = 160 and 16000 * 25 / 1000 = 400; the FFT size is the next power of two
    // above the window, 512.
    EXPECT_EQ(s16.c->frameShift, 160);
    EXPECT_EQ(s16.c->windowSamples, 400);
    EXPECT_EQ(s16.c->fftSize, 512);
    EXPECT_EQ(s16.c->meanLength, 49);
    EXPECT_EQ(s16.c->constant, 7);
    for (const Config& k : kConfigs) {
        SCOPED_TRACE(Arguments(k));
        Settings s(k);
        ASSERT_NE(s.c, nullptr);
        // Whatever the builder produces has to pass the same record check.
        ASSERT_TRUE(featObCCheck(s.c));
        std::map<std::string, std::vector<int64_t>> model;
        // The model prints one line per table, a name followed by its integers. The closing 0
        // stands in the position where the "frames" call passes the recording's path.
        std::istringstream lines(RunModel("frontend_model.py", "tables " + Arguments(k) + " 0"));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string name;
            words >> name;
            // Reading stops at the first word that is not an integer. A table the model did not
            // print is an empty vector in the comparisons below, so it fails against any table of
            // ours that has entries.
            for (int64_t v; words >> v;) model[name].push_back(v);
        }
        const featObC* c = s.c;
        // The filters in use are the half-open range from firstFilter to lastFilter, so this
        // difference is their count.
        const uint32_t used = c->lastFilter - c->firstFilter;
        EXPECT_EQ(model["sizes"], (std::vector<int64_t>{c->frameShift, c->windowSamples, c->fftSize, c->firstFilter,
                                                        c->lastFilter, c->meanLength}));
        EXPECT_EQ(model["window"], Values(c->window, c->windowSamples));
        EXPECT_EQ(model["lifter"], Values(c->lifter, c->numCepstra));
        // The DCT holds coefficients only for the filters in use, so it is compared from its
        // start.
        EXPECT_EQ(model["dct"], Values(c->dct, used * c->numCepstra));
        EXPECT_EQ(model["cosine"], Values(c->cosine, c->cosineCount));
        EXPECT_EQ(model["power"], Values(c->powerTable, 180));
        EXPECT_EQ(model["log"], Values(c->logTable, 180));
        EXPECT_EQ(model["ln2"], Values(c->ln2Table, 24));
        EXPECT_EQ(model["weights"], Values(c->weights, c->weightCount));
        // Pairs and first bins are indexed by absolute filter number, two values per filter for
        // the pairs. The comparison therefore skips 2 * firstFilter and firstFilter entries, and
        // leaves the slots of unused filters unchecked.
        EXPECT_EQ(model["pairs"], Values(c->filterPairs + 2 * c->firstFilter, 2 * used));
        EXPECT_EQ(model["firstbins"], Values(c->filterFirstBin + c->firstFilter, used));
    }
}

TEST(FeatOb, FramesComeWithTheWindowCentreAndSilenceIsZero) {
    Settings s(kConfigs[0]);  // W = 5
    featOb* f = imfccddInit(s.c);
    ASSERT_NE(f, nullptr);
    // No samples and no flush: nothing is due.
    EXPECT_EQ(featObFrameCount(f, 0, 0), 0u);
    const uint32_t dim = 3 * 13;
    // The outputs are filled with 1 so that the zeros checked below prove that the frames were
    // written.
    std::vector<int16_t> silence(400 + 160 * 4, 0), frames(10 * dim, 1), energies(10, 1);
    // Static frames 1 and 2 give nothing; the third gives the first output.
    EXPECT_EQ(featObCompute(f, silence.data(), 400, frames.data(), 10, energies.data(), 0), 0u);
    // The first 400 samples complete one window, and each further 160 complete one more static
    // frame. A window of 5 needs two frames after its centre, so output starts with the third
    // static frame.
    EXPECT_EQ(featObCompute(f, silence.data(), 160, frames.data(), 10, energies.data(), 0), 0u);
    // The count is asked before the samples are given, because it predicts the next call from the
    // current state.
    EXPECT_EQ(featObFrameCount(f, 160, 0), 1u);
    EXPECT_EQ(featObCompute(f, silence.data(), 160, frames.data(), 10, energies.data(), 0), 1u);
    // Three static frames are in and one output is out, so a flush owes the remaining two.
    EXPECT_EQ(featObFrameCount(f, 0, 1), 2u);
    EXPECT_EQ(featObCompute(f, nullptr, 0, frames.data() + dim, 10, energies.data() + 1, 1), 2u) << "the flush";
    for (int i = 0; i < 3 * int(dim); ++i) ASSERT_EQ(frames[i], 0) << i;
    EXPECT_EQ(energies[0], 0);
    featObFree(f);
}

TEST(FeatOb, FlushPadsWithTheLastStaticFrame) {
    Settings s(kConfigs[0]);
    featOb* f = imfccddInit(s.c);
    std::mt19937 rng(2);
    // 400 samples for the first window plus six shifts of 160 make seven static frames.
    std::vector<int16_t> noise(400 + 160 * 6);
    // The subtraction is unsigned and may wrap, but the cast back to 16 bits gives the intended
    // range of -4000 to 3999: a remainder of 0 becomes -4000.
    for (int16_t& v : noise) v = static_cast<int16_t>(rng() % 8000 - 4000);
    std::vector<int16_t> frames(20 * 39), energies(20);
    uint32_t n = featObCompute(f, noise.data(), noise.size(), frames.data(), 20, energies.data(), 1);
    EXPECT_EQ(n, 7u) << "five outputs from seven static frames, two from the flush";
    // The count includes the two padding frames, t = 7 and t = 8. The ring has five rows of 13
    // cepstra and a frame goes to row t % 5, so the last real frame is in row 1 and the padding in
    // rows 2 and 3.
    EXPECT_EQ(f->frameCount, 9u);
    // The rows after the last static frame (t = 6, row 1) are copies of it.
    for (int row : {2, 3}) EXPECT_EQ(0, memcmp(f->ring + row * 13, f->ring + 1 * 13, 13 * 2)) << row;
    featObFree(f);
}

TEST(FeatOb, ClippedRunsAreRepairedWhenShortAndNotAtTheStart) {
    EXPECT_EQ(featClipShape(1, 0), 85);
    EXPECT_EQ((std::vector<int>{featClipShape(2, 0), featClipShape(2, 1)}), (std::vector<int>{128, 128}));
    EXPECT_EQ((std::vector<int>{featClipShape(3, 0), featClipShape(3, 1), featClipShape(3, 2)}),
              (std::vector<int>{153, 204, 153}));
    std::vector<int> five;
    for (int k = 0; k < 5; ++k) five.push_back(featClipShape(5, k));
    EXPECT_EQ(five, (std::vector<int>{182, 292, 329, 292, 182}));
    // An index just past the end of the run has no bump.
    EXPECT_EQ(featClipShape(5, 5), 0);
    const int known[11] = {0, 250, 250, 250, 250, 194, 166, 140, 250, 219, 200};
    for (int d = 0; d <= 10; ++d) EXPECT_EQ(featClipLimit(d), known[d]);
    EXPECT_EQ(featClipLimit(59), 135);
    EXPECT_EQ((std::vector<int>{featClipShift(0), featClipShift(7), featClipShift(8), featClipShift(16), featClipShift(59)}),
              (std::vector<int>{0, 6, 5, 4, 3}));

    Settings s(kConfigs[0]);
    featOb* f = imfccddInit(s.c);
    // A run of clipped samples given by its first index and its length, and whether the repair
    // should touch it.
    struct Case { const char* what; uint32_t start, length; bool repaired; };
    // These fix both limits: 59 samples is the longest run repaired, and a run must start at index
    // 2 or later. The slope before a run takes two earlier samples, which a run starting at index
    // 1 does not have.
    const Case cases[] = {{"short run", 20, 10, true},       {"59 samples", 30, 59, true},
                          {"60 samples", 30, 60, false},     {"at the second sample", 1, 10, false},
                          {"at the third sample", 2, 10, true}, {"reaching past the shift", 150, 30, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The wave stays between 5000 and 13000, so a value of 16000 in the buffer can only come
        // from the run written next. The whole window is rewritten for each case, since the repair
        // changes it in place.
        for (uint32_t i = 0; i < 400; ++i) f->buffer[i] = static_cast<int16_t>(4000 * sin(i * 0.05) + 9000);
        for (uint32_t i = c.start; i < c.start + c.length; ++i) f->buffer[i] = 32000 >> 1;
        featRepairClipping(f);
        int left = 0;
        // Counts the samples still at the clipped value: none after a repair, the full length when
        // the run is left alone.
        for (uint32_t i = c.start; i < c.start + c.length; ++i) left += f->buffer[i] == 16000;
        EXPECT_EQ(left, c.repaired ? 0 : int(c.length));
    }
    // One sample: the mean of its neighbours plus the bump times the slope before it.
    for (uint32_t i = 0; i < 400; ++i) f->buffer[i] = 0;
    f->buffer[8] = 1000, f->buffer[9] = 1640, f->buffer[10] = 16000, f->buffer[11] = 2000;
    featRepairClipping(f);
    // Worked through: the mean is 3640 >> 1 = 1820, the slope 1640 - 1000 = 640 gives 640 >> 6 =
    // 10, and the bump is 850 >> 2 = 212, so the sample becomes 2032.
    EXPECT_EQ(f->buffer[10], ((2000 + 1640) >> 1) + ((85 * (640 >> 6)) >> 2));
    featObFree(f);
}

TEST(FeatOb, DamagedSettingsFailCreation) {
    Settings good(kConfigs[0]);
    // Each case breaks one property of an otherwise good record. The lambdas capture nothing,
    // which is what lets them convert to a plain function pointer.
    struct Case { const char* what; void (*spoil)(featObC&); };
    const Case cases[] = {
        {"pair past the weights", [](featObC& c) { c.filterPairs[2 * c.firstFilter + 1] = static_cast<int16_t>(c.weightCount); }},
        {"first bin at half the FFT", [](featObC& c) { c.filterFirstBin[c.firstFilter] = static_cast<int16_t>(c.fftSize / 2); }},
        {"window longer than the FFT", [](featObC& c) { c.windowSamples = static_cast<uint16_t>(c.fftSize + 1); }},
        {"FFT size not a power of two", [](featObC& c) { c.fftSize = 500; }},
        {"difference window of 4", [](featObC& c) { c.deltaWindow = 4; }},
        {"DCT size", [](featObC& c) { c.dctSize++; }},
        {"last filter past the filters", [](featObC& c) { c.lastFilter = static_cast<uint16_t>(c.numFilters + 1); }},
        {"shift longer than the window", [](featObC& c) { c.frameShift = static_cast<uint16_t>(c.windowSamples + 1); }},
    };
    for (const Case& c : cases) {
        // The struct copy is shallow: its tables are still those of the good record. The two
        // tables that cases write into get their own copies, and they are attached before spoil
        // runs, so damage from one case cannot reach the next.
        featObC bad = *good.c;
        std::vector<int16_t> pairs(good.c->filterPairs, good.c->filterPairs + good.c->pairCount);
        std::vector<int16_t> bins(good.c->filterFirstBin, good.c->filterFirstBin + good.c->edgeCount);
        bad.filterPairs = pairs.data();
        bad.filterFirstBin = bins.data();
        c.spoil(bad);
        EXPECT_EQ(imfccddInit(&bad), nullptr) << c.what;
    }
    // Records from damaged model files: generated "mfccdd/iconstant5" objects are refused,
    // or run in bounds.
    zqvSession* s = zqvSessionCreate();
    zqvTypeSchema* t = nullptr;
    ASSERT_EQ(Cntr_FindType(s, "mfccdd/iconstant5", &t), CNTR_OK);
    // The generated record is filled by the schema and then used as a featObC, so size and field
    // offsets have to agree. The offset of a late field shows that the layouts have not drifted
    // apart.
    EXPECT_EQ(t->recordSize, sizeof(featObC));
    EXPECT_EQ(t->fields[29].offset, offsetof(featObC, ln2Table));
    std::vector<int16_t> samples(2000, 1234);
    // The seed is the loop counter, so a failing record can be generated again.
    for (uint32_t seed = 0; seed < 40; ++seed) {
        Generator gen(s, seed);
        auto* rec = static_cast<featObC*>(DBCalloc(t->recordSize));
        ASSERT_TRUE(gen.Fill(t, rec));
        // A null result means the record was refused, which is a valid outcome. An accepted record
        // has to run through all 2000 samples with a flush.
        if (featOb* f = imfccddInit(rec)) {
            // The extra element keeps the vector from being empty when no frames are due.
            std::vector<int16_t> frames(featObFrameCount(f, 2000, 1) * 3 * rec->numCepstra + 1);
            featObCompute(f, samples.data(), 2000, frames.data(), featObFrameCount(f, 2000, 1), nullptr, 1);
            featObFree(f);
        }
        // The featOb is gone before its settings are. The fields are released first, then the
        // record that points to them, and the session goes last because the schema came from it.
        Cntr_FreeFields(s, t, rec);
        DBFree(rec);
    }
    zqvSessionDestroy(s);
}

// Samples as a recorder delivers them: buffers of any size, the last with a flush.
std::vector<int16_t> Stream(featOb* f, const std::vector<int16_t>& samples, std::mt19937& rng, std::vector<int16_t>* energies) {
    // The static cepstra and two orders of differences make three values per cepstrum.
    const uint32_t dim = 3u * f->c->numCepstra;
    std::vector<int16_t> out;
    for (size_t at = 0; at < samples.size();) {
        // Sizes run from 1 to 500 samples, so some buffers complete no frame and others several.
        // At least one sample is taken each time, so the loop ends.
        uint32_t n = std::min<uint32_t>(1 + rng() % 500, samples.size() - at);
        bool last = at + n == samples.size();
        // Asked before the compute call, which moves the state on. The equality below then holds
        // the prediction to the number of frames really produced.
        uint32_t slots = featObFrameCount(f, n, last);
        std::vector<int16_t> frames(slots * dim + 1), e(slots + 1);
        uint32_t got = featObCompute(f, samples.data() + at, n, frames.data(), slots, e.data(), last);
        EXPECT_EQ(got, slots);
        out.insert(out.end(), frames.begin(), frames.begin() + got * dim);
        energies->insert(energies->end(), e.begin(), e.begin() + got);
        at += n;
    }
    return out;
}

TEST(FeatOb, FramesEqualTheFloatingPointModelWhateverTheBufferSizes) {
    ScratchDir dir;
    // The static cepstra agree with the exact ones within 48 (about 1/20 of a natural-log
    // unit in Q10: the table logs, the Q8 twiddles and the truncating shifts). Each output
    // is a sum of statics, so it may be off by that times the sum of its coefficients,
    // plus the step in which its formula keeps it (the nine-frame window's coarse steps).
    constexpr double kStaticBound = 48;
    // The first three fields multiply the static bound for the statics, first and second
    // differences; the last three are added as rounding steps. For a window of 5 the bounds are 2
    // * 48 = 96 and 4 * 48 = 192; for 9 the static bound is 4 * 48 + 128 = 320.
    struct Gain { double st, d1, d2, stStep, d1Step, d2Step; };
    const std::map<int, Gain> gains = {{3, {1, 2, 4, 0, 0, 0}}, {5, {2, 4, 4, 0, 0, 0}}, {7, {2, 4, 6, 1, 0, 1}},
                                       {9, {4, 2.4, 2.6, 128, 12.8, 1.28}}};
    for (const Config& k : kConfigs) {
        SCOPED_TRACE(Arguments(k));
        std::string wav = dir.Path("in.wav");
        // The -R option makes sox's random noise repeatable and -D turns dither off, so every run
        // gets the same recording. At 16000 Hz, 0.6 seconds is 9600 samples.
        ASSERT_EQ(RunCommand("sox -R -D -n -r " + std::to_string(k.rate) + " -b 16 -c 1 -t raw " + dir.Path("in.raw") +
                             " synth 0.6 sine 300-3000 sine 440 pinknoise remix - vol 0.4"),
                  0);
        testsupport::Bytes raw = testsupport::ReadFile(dir.Path("in.raw"));
        std::vector<int16_t> samples(raw.size() / 2);
        memcpy(samples.data(), raw.data(), samples.size() * 2);
        Settings s(k);
        featOb* f = imfccddInit(s.c);
        // Seeded from the rate, so the buffer sizes repeat from run to run.
        std::mt19937 rng(k.rate);
        std::vector<int16_t> energies;
        std::vector<int16_t> ours = Stream(f, samples, rng, &energies);
        // One call gives the same frames.
        featObReset(f, 1);
        // The same featOb is used again, so the reset has to come first: state left by the
        // streamed pass would change these frames.
        std::vector<int16_t> whole(featObFrameCount(f, samples.size(), 1) * 3 * k.C);
        featObCompute(f, samples.data(), samples.size(), whole.data(), whole.size() / (3 * k.C), nullptr, 1);
        EXPECT_EQ(ours, whole);
        featObFree(f);

        std::istringstream model(RunModel("frontend_model.py", "frames " + Arguments(k) + " " + dir.Path("in.raw")));
        std::vector<double> reference;
        for (double v; model >> v;) reference.push_back(v);
        // Equal sizes have to be established before the loop below indexes both arrays together.
        ASSERT_EQ(reference.size(), ours.size());
        const Gain& g = gains.at(k.W);
        for (size_t i = 0; i < ours.size(); ++i) {
            // Each frame is laid out as C statics, C first differences, C second differences. With
            // C = 13, value 60 is 60 % 39 = 21 within its frame, and 21 / 13 = 1 makes it a first
            // difference.
            const uint32_t part = (i % (3 * k.C)) / k.C;
            const double bound = part == 0   ? g.st * kStaticBound + g.stStep
                                 : part == 1 ? g.d1 * kStaticBound + g.d1Step
                                             : g.d2 * kStaticBound + g.d2Step;
            ASSERT_LE(fabs(ours[i] - reference[i]), bound) << "value " << i % (3 * k.C) << " of frame " << i / (3 * k.C);
        }
    }
}

TEST(FeatOb, WaveformFeatures) {
    Settings s(kConfigs[0]);
    std::vector<int16_t> samples(16000);
    // The amplitude never exceeds 6000, so clipping plays no part in this test.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(6000 * sin(i * 0.02) * sin(i * 0.0007));
    int16_t* frames = nullptr;
    uint32_t count = 0, dim = 0;
    // A null featOb is accepted when settings are given. The third argument asks for priming, and
    // the run below passes 0 to compare.
    ASSERT_EQ(featWaveform(nullptr, s.c, 1, samples.data(), samples.size(), &frames, &count, &dim), 1);
    EXPECT_EQ(dim, 39u);
    EXPECT_EQ(count, 98u);  // (16000 - 240) / 160 static frames, all output with the flush
    int16_t* unprimed = nullptr;
    featOb* f = imfccddInit(s.c);
    ASSERT_EQ(featWaveform(f, s.c, 0, samples.data(), samples.size(), &unprimed, &count, &dim), 1);
    // The comparison covers 98 * 39 * 2 bytes and relies on both runs giving the same number of
    // frames.
    EXPECT_NE(0, memcmp(frames, unprimed, count * dim * 2)) << "priming starts the mean from the recording";
    // The caller owns the returned frames and releases them with zqvFree.
    zqvFree(frames);
    zqvFree(unprimed);
    featObFree(f);
    // Two refusals: no settings at all, and 10 samples where one window needs 400.
    EXPECT_EQ(featWaveform(nullptr, nullptr, 0, samples.data(), 10, &frames, &count, &dim), 0);
    EXPECT_EQ(featWaveform(nullptr, s.c, 1, samples.data(), 10, &frames, &count, &dim), 0) << "no frames";

}

TEST(FeatOb, FullScaleInputStaysInsideTheLogTables) {
    // Full-scale square waves and noise push the block exponent, the FFT halvings and the
    // accumulator exponent to their extremes; with a one-second window (an FFT of 16,384
    // points, 13 stages of halvings) the scale index passes 23, and is held to the
    // 24-entry ln 2 table instead of reading past it.
    std::vector<Config> configs(std::begin(kConfigs), std::end(kConfigs));
    // A window of 1000 ms is 16000 samples, which is why the recording below has 20000: the first
    // window fits and 4000 samples remain for 25 more shifts.
    configs.push_back({16000, 10, 1000, 24, 13, 5});
    for (const Config& k : configs) {
        Settings s(k);
        featOb* f = imfccddInit(s.c);
        std::mt19937 rng(1);
        std::vector<int16_t> loud(20000);
        // The first half is a square wave with three samples at each extreme; the second half is
        // noise over the full 16-bit range.
        for (size_t i = 0; i < loud.size(); ++i)
            loud[i] = i < 10000 ? ((i / 3) % 2 ? 32767 : -32768) : static_cast<int16_t>(rng());
        uint32_t n = featObFrameCount(f, loud.size(), 1);
        std::vector<int16_t> frames(n * 3 * k.C), energies(n);
        EXPECT_EQ(featObCompute(f, loud.data(), loud.size(), frames.data(), n, energies.data(), 1), n);
        // Input this loud must give every frame an energy above zero, including those that mix
        // square wave and noise.
        for (int16_t e : energies) EXPECT_GT(e, 0);
        featObFree(f);
    }
}

// A recording of quiet noise (below the default deviation floor) with a loud stretch from `from` to `to` (samples).
std::vector<int16_t> Burst(uint32_t n, uint32_t from, uint32_t to) {
    // The background is between -20 and 20. The stretch includes `from` and excludes `to`, and its
    // peak of about 8020 stays well inside 16 bits.
    std::mt19937 rng(8);
    std::vector<int16_t> x(n);
    for (uint32_t i = 0; i < n; ++i)
        x[i] = static_cast<int16_t>(int(rng() % 41) - 20 + (i >= from && i < to ? 8000 * sin(i * 0.3) : 0));
    return x;
}

TEST(Recording, BestSegmentEndpointsAndZeroTrim) {
    // 8 kHz, blocks of 120 samples; speech from block 20 to block 40.
    std::vector<int16_t> x = Burst(8000, 2400, 4800);
    // Both start at 1 so that a result of 0 shows that the call wrote it.
    uint32_t start = 1, end = 1;
    featBestSegment(x.data(), x.size(), 8000, &start, &end, 100, 10);
    // The blocks line up with the burst, 2400 / 120 = 20 and 4800 / 120 = 40, so the edges are
    // exact. Here the end is the first sample after the segment, while the fallback below gives
    // the last index of the recording, 7999.
    EXPECT_EQ(start, 2400u);
    EXPECT_EQ(end, 4800u);
    featBestSegment(x.data(), x.size(), 8000, &start, &end, 100, 80);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 7999u) << "no segment above 80 dB";
    // 100 samples are fewer than one block of 120.
    featBestSegment(x.data(), 100, 8000, &start, &end, 100, 10);
    EXPECT_EQ(end, 99u) << "a single block has no segment";

    EndpointSettings s = featEndpointDefaults();
    EXPECT_FLOAT_EQ(s.thresholdFactor, 0.5f);
    EXPECT_FLOAT_EQ(s.sampleRate, 8000.0f);
    // Both ways of estimating the mean and deviation have to find the same burst. The tolerances
    // are 40 and 80 samples, or 5 and 10 ms at 8 kHz.
    for (int running : {0, 1}) {
        SCOPED_TRACE(running);
        float mean = 0, deviation = 0;
        featRecordingEndpoints(x.data(), x.size(), &s, running, &start, &end, &mean, &deviation);
        EXPECT_NEAR(double(start), 2400, 40);
        EXPECT_NEAR(double(end), 4800, 80);
        EXPECT_GT(deviation, running ? 50.0f : 1000.0f);
    }
    std::vector<int16_t> late = Burst(40000, 24000, 30000);  // speech after the latest start
    // The burst starts at 24000 / 8000 = 3 seconds. Finding no start is reported as 0 and 0, and
    // the mean and deviation outputs may be null.
    featRecordingEndpoints(late.data(), late.size(), &s, 1, &start, &end, nullptr, nullptr);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u);

    int32_t first = 0, last = 0;
    const int16_t some[6] = {0, 0, 3, 0, -1, 0};
    featZeroTrim(some, 6, &first, &last);
    // Both results are indices of nonzero samples, so the range is inclusive and the zero between
    // them at index 3 stays.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 4);
    const int16_t none[3] = {0, 0, 0};
    featZeroTrim(none, 3, &first, &last);
    // With nothing but zeros the range comes out reversed, first = 3 and last = -1, which marks it
    // as empty.
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, -1);
}

}  // namespace
