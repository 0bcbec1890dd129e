// Writes a test model pair for the phrase "qz_mobile" (tone A at 500 Hz, then tone B at
// 1500 Hz): a net file with the front end's settings (16 kHz, 10 ms frames, 25 ms
// window), a names object of three units (silence, tone A, tone B), a small acoustic
// network fitted here to the front end's frames of sox-made training tones, and the four
// parameter objects; and a search file compiled from a grammar of the phrase and a
// garbage loop (pronunciations of the tone units, expansion, search building), with
// entry thresholds, and its settings.
//
//   toymodel <dir> [language word ...]   (default: english)
//
// Writes <dir>/qz_mobile_<language>_net.raw and ..._search.raw for each language word.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "api/zqv.h"
#include "api/zqv_session.h"
#include "container/cntr.h"
#include "frontend/frontend.h"
#include "nn/cnn.h"
#include "nn/names.h"
#include "search/search_net.h"
#include "support/ps_support.h"
#include "tools/model_writer.h"
#include "tools/spot_search.h"

namespace {

using modelwriter::FloatNet;
using modelwriter::Sigmoid;

constexpr int kRate = 16000, kShift = 160, kWindow = 400;
constexpr int kInputs = 39, kHidden = 12, kUnits = 3;  // units: 0 silence, 1 tone A, 2 tone B
constexpr int16_t kGarbageScore = -1024;            // the garbage path's score per frame (fixed score 0)

struct Piece {
    int unit;      // 0 noise or silence
    double seconds;
    std::string synth;  // sox synth arguments
};

// Samples sox makes from the pieces, one after another.
std::vector<int16_t> Sox(const std::vector<Piece>& pieces) {
    std::string cmd = "sox -R -n -r 16000 -b 16 -c 1 -e signed-integer -t raw -";  // -R: the same noise every run
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) cmd += " :";
        char part[128];
        snprintf(part, sizeof part, " synth %.3f %s", pieces[i].seconds, pieces[i].synth.c_str());
        cmd += part;
    }
    std::vector<int16_t> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    int16_t buffer[4096];
    size_t n;
    while ((n = fread(buffer, sizeof(int16_t), 4096, p)) > 0) out.insert(out.end(), buffer, buffer + n);
    if (pclose(p) != 0) out.clear();
    return out;
}

struct Example {
    std::vector<float> x;  // features / 4096, plus the bias input 1
    int unit;
};

// Front-end frames of one training stream, each labelled with the unit under the centre
// of its window; frames that straddle a change of unit are left out.
bool AddStream(const featObC* c, const std::vector<Piece>& pieces, std::vector<Example>* examples) {
    std::vector<int16_t> audio = Sox(pieces);
    if (audio.empty()) return false;
    std::vector<int> unitAt;
    for (const Piece& p : pieces) unitAt.insert(unitAt.end(), static_cast<size_t>(p.seconds * kRate), p.unit);
    featOb* f = imfccddInit(c);
    if (f == nullptr) return false;
    const uint32_t n = featObFrameCount(f, static_cast<uint32_t>(audio.size()), 0);
    std::vector<int16_t> frames(static_cast<size_t>(n) * kInputs + kInputs);
    const uint32_t made = featObCompute(f, audio.data(), static_cast<uint32_t>(audio.size()), frames.data(), n,
                                        nullptr, 0);
    featObFree(f);
    // Frame i is static frame i at the centre of its difference window. It stands for a
    // tone when its window and differences lie wholly inside that tone, or when they
    // cross from one tone straight into the other (then for the tone at its centre);
    // every other frame, those across a tone's start or end included, is taught as
    // neither tone.
    const size_t margin = 2 * kShift;
    for (uint32_t i = 0; i < made; ++i) {
        const size_t start = static_cast<size_t>(i) * kShift;
        const size_t a = start > margin ? start - margin : 0, b = start + kWindow - 1 + margin;
        if (b >= unitAt.size()) break;
        const int first = unitAt[a], last = unitAt[b], centre = unitAt[start + kWindow / 2];
        const int unit = first == last ? first : (first != 0 && last != 0) ? centre : 0;
        Example e;
        for (int k = 0; k < kInputs; ++k) e.x.push_back(frames[i * kInputs + k] / 4096.0f);
        e.x.push_back(1.0f);
        e.unit = unit;
        examples->push_back(e);
    }
    return true;
}

// Fits the network with Adam on independent logistic outputs, inputs standardised; the
// standardisation is folded back into the first layer at the end.
FloatNet Train(const std::vector<Example>& data) {
    const int I = kInputs + 1;
    std::vector<double> mean(I, 0), sd(I, 0);
    for (const Example& e : data)
        for (int k = 0; k < kInputs; ++k) mean[k] += e.x[k];
    for (int k = 0; k < kInputs; ++k) mean[k] /= data.size();
    for (const Example& e : data)
        for (int k = 0; k < kInputs; ++k) sd[k] += (e.x[k] - mean[k]) * (e.x[k] - mean[k]);
    for (int k = 0; k < kInputs; ++k) sd[k] = sqrt(sd[k] / data.size()) + 1e-3;
    std::mt19937 rng(7);
    std::normal_distribution<double> init(0, 0.3);
    FloatNet n;
    n.inputs = I;
    n.hidden = kHidden;
    n.outputs = kUnits;
    n.w1.resize(kHidden * I);
    n.w2.resize(kUnits * kHidden);
    for (double& w : n.w1) w = init(rng);
    for (double& w : n.w2) w = init(rng);
    std::vector<double> m1(n.w1.size()), v1(n.w1.size()), m2(n.w2.size()), v2(n.w2.size());
    const double rate = 0.005, b1 = 0.9, b2 = 0.999, decay = 1e-4;
    std::vector<double> z(I), h(kHidden);
    std::vector<size_t> order(data.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    const size_t batch = 128;
    int stepCount = 0;
    for (int epoch = 1; epoch <= 40; ++epoch) {
        std::shuffle(order.begin(), order.end(), rng);
        for (size_t from = 0; from < order.size(); from += batch) {
            const size_t to = from + batch < order.size() ? from + batch : order.size();
            std::vector<double> g1(n.w1.size(), 0), g2(n.w2.size(), 0);
            for (size_t b = from; b < to; ++b) {
                const Example& e = data[order[b]];
                for (int k = 0; k < kInputs; ++k) z[k] = (e.x[k] - mean[k]) / sd[k];
                z[kInputs] = 1;
                for (int j = 0; j < kHidden; ++j) {
                    double s = 0;
                    for (int k = 0; k < I; ++k) s += n.w1[j * I + k] * z[k];
                    h[j] = Sigmoid(s);
                }
                std::vector<double> dh(kHidden, 0);
                for (int o = 0; o < kUnits; ++o) {
                    double s = 0;
                    for (int j = 0; j < kHidden; ++j) s += n.w2[o * kHidden + j] * h[j];
                    const double target = e.unit == o ? 1 : 0;
                    const double d = Sigmoid(s) - target;
                    for (int j = 0; j < kHidden; ++j) {
                        g2[o * kHidden + j] += d * h[j];
                        dh[j] += d * n.w2[o * kHidden + j];
                    }
                }
                for (int j = 0; j < kHidden; ++j) {
                    const double d = dh[j] * h[j] * (1 - h[j]);
                    for (int k = 0; k < I; ++k) g1[j * I + k] += d * z[k];
                }
            }
            ++stepCount;
            const double count = static_cast<double>(to - from);
            auto step = [&](std::vector<double>& w, std::vector<double>& g, std::vector<double>& m,
                            std::vector<double>& v) {
                for (size_t i = 0; i < w.size(); ++i) {
                    const double gi = g[i] / count + decay * w[i];
                    m[i] = b1 * m[i] + (1 - b1) * gi;
                    v[i] = b2 * v[i] + (1 - b2) * gi * gi;
                    const double mh = m[i] / (1 - pow(b1, stepCount)), vh = v[i] / (1 - pow(b2, stepCount));
                    w[i] -= rate * mh / (sqrt(vh) + 1e-8);
                }
            };
            step(n.w1, g1, m1, v1);
            step(n.w2, g2, m2, v2);
        }
    }
    for (int j = 0; j < kHidden; ++j) {
        double bias = n.w1[j * I + kInputs];
        for (int k = 0; k < kInputs; ++k) {
            double& w = n.w1[j * I + k];
            w /= sd[k];
            bias -= w * mean[k];
        }
        n.w1[j * I + kInputs] = bias;
    }
    return n;
}

// The share of examples whose own unit scores above the garbage path, and of the others
// that score below it, through the integer evaluation the recogniser runs.
double Agreement(const CnnC* net, const std::vector<Example>& data) {
    CnnEval* e = cnnInit(net);
    if (e == nullptr) return 0;
    int16_t frame[kInputs], scores[kUnits];
    size_t good = 0;
    for (const Example& x : data) {
        for (int k = 0; k < kInputs; ++k) frame[k] = static_cast<int16_t>(floor(x.x[k] * 4096 + 0.5));
        cnnEvaluate(e, frame, scores, nullptr);
        bool ok = true;
        for (int o = 1; o < kUnits; ++o) ok &= (scores[o] > kGarbageScore) == (x.unit == o);
        good += ok;
    }
    cnnEvalFree(e);
    return static_cast<double>(good) / data.size();
}

// The search, compiled from its grammar: the phrase (tone A, then tone B) or a garbage
// loop scored by fixed score 0; the phrase's prior puts its entry threshold at -960,
// below the garbage's -640.
SearchNetwork* MakeSearch(Names3* names) {
    static const char kGrammar[] = "qz_mobile = qz_mobile | <_garbage_> ;\nprior: $qz_mobile/qz_mobile -320;";
    return spotsearch::Compile(kGrammar, {{"toneA,80,600 toneB,80,600", "qz_mobile"}, {"gb,10,2550", "_garbage_"}},
                               names, -640);
}

std::vector<std::vector<Piece>> TrainingStreams() {
    std::vector<std::vector<Piece>> streams;
    const char* noises[] = {"whitenoise vol 0.05", "whitenoise vol 0.15", "pinknoise vol 0.2", "brownnoise vol 0.3",
                            "whitenoise vol 0.003"};
    constexpr int kNoises = 5;
    const char* volumes[] = {"vol 0.2", "vol 0.5", "vol 0.9"};
    auto A = [](const char* vol) { return Piece{1, 0.3, std::string("sine 500 ") + vol}; };
    auto B = [](const char* vol) { return Piece{2, 0.3, std::string("sine 1500 ") + vol}; };
    for (int k = 0; k < kNoises; ++k) {
        const Piece n1{0, 1.0, noises[k]}, n2{0, 0.6, noises[(k + 1) % kNoises]};
        for (const char* va : volumes)
            for (const char* vb : volumes) {
                streams.push_back({n1, A(va), B(vb), n2});
                if (va == vb) streams.push_back({n1, B(vb), A(va), n2});
            }
        for (const char* v : volumes) {
            streams.push_back({n1, A(v), n2});
            streams.push_back({n1, B(v), n2});
        }
        streams.push_back({n1, Piece{0, 2.0, noises[(k + 2) % kNoises]}});
        streams.push_back({n1, Piece{0, 0.5, "sine 1000 vol 0.5"}, n2});
    }
    return streams;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: toymodel <dir> [language word ...]\n");
        return 2;
    }
    std::string dir = argv[1];
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::vector<std::string> languages;
    for (int i = 2; i < argc; ++i) languages.push_back(argv[i]);
    if (languages.empty()) languages.push_back("english");
    for (const std::string& l : languages)
        if (l.empty() || l.find('/') != std::string::npos || l.find("..") != std::string::npos) {
            fprintf(stderr, "toymodel: bad language word \"%s\"\n", l.c_str());
            return 2;
        }

    featObC* features = featObCBuild(10.0f, 25.0f, kRate, 24, 13, 5);
    if (features == nullptr) return 1;
    std::vector<Example> data;
    for (const auto& stream : TrainingStreams())
        if (!AddStream(features, stream, &data)) {
            fprintf(stderr, "toymodel: sox could not make the training tones\n");
            return 1;
        }
    FloatNet trained = Train(data);
    CnnC* net = modelwriter::Quantise(trained);
    const double agreement = Agreement(net, data);
    fprintf(stderr, "toymodel: %zu training frames, %.1f%% scored on the right side of the garbage path\n",
            data.size(), 100 * agreement);
    if (agreement < 0.9) {
        fprintf(stderr, "toymodel: the network did not fit the tones\n");
        cnnFree(net);
        featObCFree(features);
        return 1;
    }
    Names3* names = modelwriter::MakeNames({"sil", "toneA", "toneB"});
    SearchNetwork* search = MakeSearch(names);
    if (search == nullptr) {
        namesFree(names);
        cnnFree(net);
        featObCFree(features);
        return 1;
    }

    zqvSession* s = zqvSessionCreate();
    // early exit, N-best default, and the three fixed scores (garbage, two spare).
    const float params[6] = {0.0f, 0.5f, 0.05f, static_cast<float>(kGarbageScore), -2048.0f, -2048.0f};
    const int16_t labelCount = kUnits;
    const char labels[] = "sil\ntoneA\ntoneB";
    bool ok = true;
    for (const std::string& language : languages) {
        std::vector<zqvObject*> netObjects = {
            modelwriter::Typed(s, "mfccdd/iconstant5", featObCBuild(10.0f, 25.0f, kRate, 24, 13, 5)),
            modelwriter::Typed(s, "nn/descript3", namesCopy(names)), modelwriter::Typed(s, "nn/cnnC", modelwriter::Quantise(trained)), modelwriter::Raw(s, params, sizeof params), modelwriter::Raw(s, &labelCount, sizeof labelCount),
            modelwriter::Raw(s, labels, sizeof labels - 1), modelwriter::Raw(s, labels, sizeof labels - 1)};
        const float searchSettings[1] = {0.05f};
        std::vector<zqvObject*> searchObjects = {modelwriter::Typed(s, "usearch/searchfC14", cloneSearch(search)),
                                                 modelwriter::Raw(s, searchSettings, sizeof searchSettings)};
        ok &= modelwriter::Write(s, netObjects, dir + "qz_mobile_" + language + "_net.raw", "toymodel");
        ok &= modelwriter::Write(s, searchObjects, dir + "qz_mobile_" + language + "_search.raw", "toymodel");
        for (zqvObject* o : netObjects) Cntr_ObjectFree(s, o);
        for (zqvObject* o : searchObjects) Cntr_ObjectFree(s, o);
    }
    zqvSessionDestroy(s);
    Net_Free(search);
    namesFree(names);
    cnnFree(net);
    featObCFree(features);
    return ok ? 0 : 1;
}
