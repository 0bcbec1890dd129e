// Parameter generation against an exact floating-point solution in numpy
// (pstream_reference.py) over random pdf sequences, the state boundaries of the per-state
// equations, and the streams too short for the band.
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>

#include "parametric_fixture.h"
#include "pstream.h"

namespace {

struct Pdf {
    int32_t u[3], l[3];
};

class PStreamTest : public ParametricTest {
protected:
    void SetUp() override {
        ParametricTest::SetUp();
        ASSERT_EQ(Load(WriteModel(htsmodel::EncodeModel(htsmodel::MinimalModel(0)))), 1);
        param_init_HTS();
    }

    // A one-dimension stream over the given rows (one per state for streams 0 and 2, one
    // per frame for stream 1), with its work arrays taken from the model heap.
    HTS_PStream Stream(int index, const std::vector<Pdf>& rows, int frames, int32_t gv_target_q24,
                       int32_t weight) {
        HTS_PStream p{};
        p.stream_index = index;
        p.static_length = 1;
        p.vector_length = 3;
        p.length = frames;
        p.width = 3;
        p.win_size = 3;
        p.mean = HTS_alloc_matrix_Int(static_cast<int>(rows.size()), 3);
        p.ivar = HTS_alloc_matrix_Int(static_cast<int>(rows.size()), 3);
        for (size_t i = 0; i < rows.size(); ++i)
            for (int w = 0; w < 3; ++w) p.mean[i][w] = rows[i].u[w], p.ivar[i][w] = rows[i].l[w];
        p.par = HTS_alloc_matrix_Int(frames, 1);
        p.wuw = HTS_alloc_matrix_Int(frames, 3);
        p.g = static_cast<int32_t*>(HTS_calloc(frames, sizeof(int32_t)));
        p.wum = static_cast<int32_t*>(HTS_calloc(frames, sizeof(int32_t)));
        gv_[0] = gv_target_q24;
        if (gv_target_q24 > 0) {
            p.gv_buf = static_cast<int32_t*>(HTS_calloc(frames, sizeof(int32_t)));
            p.gv_mean = gv_;
        }
        p.gv_weight = weight;
        return p;
    }

    // numpy's solution over the per-frame rows; with edges, the windows that reach past the
    // stream weigh nothing (the per-state streams; the log F0 rows come with them cleared).
    std::vector<double> Reference(const std::vector<Pdf>& per_frame, double weight, double target, bool edges) {
        std::ostringstream in;
        in << per_frame.size() << " " << weight << " " << target << " " << edges << "\n";
        for (const Pdf& p : per_frame)
            in << p.u[0] / 65536.0 << " " << p.u[1] / 65536.0 << " " << p.u[2] / 65536.0 << " " << p.l[0] << " "
               << p.l[1] << " " << p.l[2] << "\n";
        const std::string input = dir_.Path("pdfs.txt"), text = in.str();
        EXPECT_TRUE(testsupport::WriteFile(input, testsupport::Bytes(text.begin(), text.end())));
        const char* python = std::getenv("PYTHON3");
        const char* src = std::getenv("SOURCE_DIR");
        std::istringstream out(testsupport::CommandOutput(std::string(python ? python : "python3") + " " +
                                                          (src ? src : ".") +
                                                          "/speech/parametric/tests/pstream_reference.py " + input));
        std::vector<double> x;
        for (double v; out >> v;) x.push_back(v * 65536.0);
        return x;
    }

    int32_t gv_[1] = {0};
};

Pdf RandomPdf(std::mt19937& rng, bool deltas = true) {
    std::uniform_int_distribution<int32_t> mean(-131072, 131072), delta(-20000, 20000), ivar(1 << 10, 1 << 14);
    Pdf p{{mean(rng), delta(rng), delta(rng)}, {ivar(rng), ivar(rng), ivar(rng)}};
    if (!deltas) p.l[1] = p.l[2] = 0;
    return p;
}

void ExpectWithinRange(const HTS_PStream& p, const std::vector<double>& want, const std::string& what) {
    ASSERT_EQ(want.size(), static_cast<size_t>(p.length)) << what;
    double lo = want[0], hi = want[0];
    for (double v : want) lo = std::min(lo, v), hi = std::max(hi, v);
    const double tolerance = 0.005 * std::max(hi - lo, 65536.0 * 0.01);
    for (int t = 0; t < p.length; ++t) EXPECT_NEAR(p.par[t][0], want[t], tolerance) << what << " frame " << t;
}

// Variance of the static means over the frames, in Q24 real units, as a plausible target.
int32_t Target(const std::vector<Pdf>& frames, double scale) {
    double sum = 0, sq = 0;
    for (const Pdf& p : frames) sum += p.u[0] / 65536.0, sq += (p.u[0] / 65536.0) * (p.u[0] / 65536.0);
    const double var = sq / frames.size() - (sum / frames.size()) * (sum / frames.size());
    return static_cast<int32_t>(var * scale * (1 << 24));
}

// Durations with one-frame first, middle and last states, two- and three-frame last
// states, long states whose inner frames are copied, and random ones.
TEST_F(PStreamTest, PerStateStreamsMatchTheExactSolution) {
    std::mt19937 rng(7);
    std::vector<std::vector<int32_t>> cases = {
        {1, 6, 4, 7, 5},     {6, 5, 1, 4, 6},      {5, 4, 7, 6, 1},       {8, 3, 5, 2, 2},
        {4, 4, 2, 6, 3},     {1, 1, 1, 1, 1},      {12, 9, 2, 1, 3, 15, 4, 5, 1, 7},
        {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2, 3, 4, 5},
    };
    for (int r = 0; r < 3; ++r) {
        std::vector<int32_t> d;
        for (int i = 0; i < 20; ++i) d.push_back(std::uniform_int_distribution<int32_t>(1, 9)(rng));
        cases.push_back(d);
    }
    for (int stream : {0, 2}) {
        for (const std::vector<int32_t>& durations : cases) {
            for (double gv : {0.0, 1.4}) {
                param_init_HTS();
                std::vector<Pdf> states, frames;
                for (int32_t n : durations) {
                    states.push_back(RandomPdf(rng));
                    frames.insert(frames.end(), n, states.back());
                }
                const int32_t target = gv > 0 ? Target(frames, gv) : 0;
                HTS_PStream p = Stream(stream, states, static_cast<int>(frames.size()), target, 13107);
                std::vector<int32_t> dur = durations;
                HTS_SStreamSet sss{3, 5, dur.data(), static_cast<int32_t>(dur.size()), static_cast<int32_t>(frames.size())};
                HTS_PStream_mlpg(&p, &sss, 0);
                std::ostringstream what;
                what << "stream " << stream << " gv " << gv << " durations";
                for (int32_t n : durations) what << " " << n;
                ExpectWithinRange(p, Reference(frames, 13107 / 65536.0, target / double(1 << 24), true), what.str());
            }
        }
    }
}

TEST_F(PStreamTest, LogF0StreamMatchesTheExactSolution) {
    std::mt19937 rng(11);
    for (int frames : {2, 3, 17, 240}) {
        for (double gv : {0.0, 0.8}) {
            param_init_HTS();
            std::vector<Pdf> rows;
            for (int t = 0; t < frames; ++t) rows.push_back(RandomPdf(rng, t % 23 != 5));  // voicing edges
            const int32_t target = gv > 0 ? Target(rows, gv) : 0;
            HTS_PStream p = Stream(1, rows, frames, target, 6554);
            HTS_SStreamSet sss{3, 5, nullptr, 0, frames};
            HTS_PStream_mlpg(&p, &sss, 0);
            ExpectWithinRange(p, Reference(rows, 6554 / 65536.0, target / double(1 << 24), false),
                              "lf0 frames " + std::to_string(frames) + " gv " + std::to_string(gv));
        }
    }
}

// Without delta and delta-delta weight every frame is its state's static mean, up to the
// quotient's rounding.
TEST_F(PStreamTest, ZeroDeltaPrecisionsGiveTheStaticMeans) {
    std::mt19937 rng(3);
    for (int stream : {0, 1, 2}) {
        param_init_HTS();
        std::vector<int32_t> durations = {3, 1, 6, 2, 4};
        std::vector<Pdf> states, frames;
        for (int32_t n : durations) {
            states.push_back(RandomPdf(rng, false));
            frames.insert(frames.end(), n, states.back());
        }
        HTS_PStream p = Stream(stream, stream == 1 ? frames : states, static_cast<int>(frames.size()), 0, 0);
        HTS_SStreamSet sss{3, 5, durations.data(), 5, static_cast<int32_t>(frames.size())};
        HTS_PStream_mlpg(&p, &sss, 0);
        for (size_t t = 0; t < frames.size(); ++t)
            EXPECT_NEAR(p.par[t][0], frames[t].u[0], 40) << "stream " << stream << " frame " << t;
    }
}

// A state without any weight (a pause a model leaves unweighted) must not fall to the zero
// pivot's value near 0, which for the gain is full scale: the frames no window reaches
// keep their state's mean, in every stream.
TEST_F(PStreamTest, FramesWithoutWeightKeepTheirStatesMean) {
    std::mt19937 rng(9);
    const int32_t pause = -8 * 65536;
    for (int stream : {0, 1, 2}) {
        param_init_HTS();
        std::vector<int32_t> durations = {4, 7, 4};
        std::vector<Pdf> states = {RandomPdf(rng), Pdf{{pause, 0, 0}, {0, 0, 0}}, RandomPdf(rng)};
        std::vector<Pdf> frames;
        for (size_t s = 0; s < states.size(); ++s) frames.insert(frames.end(), durations[s], states[s]);
        HTS_PStream p = Stream(stream, stream == 1 ? frames : states, static_cast<int>(frames.size()), 0, 0);
        HTS_SStreamSet sss{3, 5, durations.data(), 3, static_cast<int32_t>(frames.size())};
        HTS_PStream_mlpg(&p, &sss, 0);
        // Frames 5 to 9 lie two frames inside the pause: no delta window of a weighted
        // frame reaches them.
        for (int t = 5; t <= 9; ++t) EXPECT_NEAR(p.par[t][0], pause, 65536 / 100) << "stream " << stream << " frame " << t;
    }
}

// A sentence of seven and a half seconds whose trajectory swings by some +-7: the sum of
// its squared deviations passes 2^31, and the variance step must still reach its target.
TEST_F(PStreamTest, LongSentenceReachesItsVarianceTarget) {
    std::mt19937 rng(11);
    std::vector<int32_t> durations(300, 5);
    std::vector<Pdf> states, frames;
    for (size_t i = 0; i < durations.size(); ++i) {
        Pdf p = RandomPdf(rng);
        p.u[0] = (i % 2 ? 7 : -7) * 65536 + p.u[0] / 4;
        p.l[0] = 1 << 14, p.l[1] = p.l[2] = 1 << 8;  // the statics hold: the swing stays wide
        states.push_back(p);
        frames.insert(frames.end(), durations[i], p);
    }
    const int32_t target = Target(frames, 1.2);
    HTS_PStream p = Stream(0, states, static_cast<int>(frames.size()), target, 13107);
    HTS_SStreamSet sss{3, 5, durations.data(), static_cast<int32_t>(durations.size()),
                       static_cast<int32_t>(frames.size())};
    HTS_PStream_mlpg(&p, &sss, 0);
    ExpectWithinRange(p, Reference(frames, 13107 / 65536.0, target / double(1 << 24), true), "1500 frames");
}

// A sentence all in one quiet pause stays at the pause's level to its first and last
// frame: the windows there reach past the sentence and weigh nothing. Weighed, they held
// the frames outside at 0 and pulled the edges toward 0, which for the gain coefficient is
// full scale: a burst of noise at the start of every utterance.
TEST_F(PStreamTest, EdgeFramesKeepTheirPausesLevel) {
    const int32_t pause = -9 * 65536;
    for (int stream : {0, 2}) {
        param_init_HTS();
        std::vector<int32_t> durations = {6, 1, 6};
        std::vector<Pdf> states = {{{pause, 0, 0}, {1 << 10, 1 << 12, 1 << 12}},
                                   {{pause, 0, 0}, {1 << 12, 1 << 10, 1 << 11}},
                                   {{pause, 0, 0}, {1 << 10, 1 << 12, 1 << 12}}};
        HTS_PStream p = Stream(stream, states, 13, 0, 0);
        HTS_SStreamSet sss{3, 5, durations.data(), 3, 13};
        HTS_PStream_mlpg(&p, &sss, 0);
        for (int t = 0; t < 13; ++t) EXPECT_NEAR(p.par[t][0], pause, 65536 / 100) << "stream " << stream << " frame " << t;
    }
}

// A band needs two rows: a log F0 stream of one voiced frame is left unvoiced and nothing
// is read or written past its arrays; an empty stream passes the variance step.
TEST_F(PStreamTest, StreamsShorterThanTwoFramesAreNotGenerated) {
    std::mt19937 rng(5);
    std::vector<Pdf> rows = {RandomPdf(rng)};
    HTS_PStream p = Stream(1, rows, 1, 1 << 24, 6554);
    int32_t flags[4] = {0, 1, 0, 0};
    p.msd_flag = flags;
    p.par[0][0] = 12345;
    HTS_SStreamSet sss{3, 5, nullptr, 0, 4};
    HTS_PStream_mlpg(&p, &sss, 0);
    EXPECT_EQ(p.par[0][0], 12345);
    for (int32_t f : flags) EXPECT_EQ(f, 0);

    HTS_PStream empty = Stream(1, rows, 0, 1 << 24, 6554);
    int32_t dummy_buf[1] = {0};
    empty.gv_buf = dummy_buf;
    HTS_PStream_mlpg(&empty, &sss, 0);
    mean = 99;
    HTS_PStream_conv_gv(&empty, 0);  // T = 0: no division
    EXPECT_EQ(mean, 99);
}

}  // namespace
