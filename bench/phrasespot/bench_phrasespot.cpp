// The audio pipe's speed: sox-made 16 kHz audio (noise with the test phrase every five
// seconds) piped in 20 ms buffers through zqvRecogPipe, with the test model pair or with
// a random 40-256-300 network of a language pack's size in its place. Prints the frames
// piped, the seconds taken and the real-time factor against the audio's own duration.
//
//   bench_phrasespot <model dir> <seconds of audio> [large]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "api/recog.h"
#include "api/zqv_session.h"
#include "container/cntr.h"
#include "support/ps_support.h"

namespace {

std::vector<int16_t> Audio(double seconds) {
    std::vector<int16_t> out;
    if (seconds <= 0) return out;
    std::string cmd = "sox -R -n -r 16000 -b 16 -c 1 -e signed-integer -t raw -";  // -R: the same noise every run
    for (int i = 0; i < static_cast<int>(seconds / 5.0 + 0.999); ++i)
        cmd += std::string(i ? " :" : "") +
               " synth 2.2 whitenoise vol 0.05 : synth 0.3 sine 500 vol 0.5 : synth 0.3 sine 1500 vol 0.5 : synth 2.2 "
               "whitenoise vol 0.05";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    int16_t b[4096];
    size_t n;
    while ((n = fread(b, 2, 4096, p)) > 0) out.insert(out.end(), b, b + n);
    pclose(p);
    out.resize(static_cast<size_t>(seconds * 16000) < out.size() ? static_cast<size_t>(seconds * 16000) : out.size());
    return out;
}

// The test pair with a random network of 40 inputs, 256 hidden units and 300 outputs in
// place of its own; the search's garbage state reads the fixed score after them.
bool WriteLarge(zqvSession* s, const std::string& dir, const std::string& out) {
    zqvObjList* net = zqvObjRead(s, (dir + "qz_mobile_english_net.raw").c_str());
    zqvObjList* search = zqvObjRead(s, (dir + "qz_mobile_english_search.raw").c_str());
    if (net == nullptr || search == nullptr) return false;
    std::mt19937 rng(5);
    for (zqvObjList* n = net; n != nullptr; n = n->next) {
        if (strcmp(Cntr_TypeName(n->object->type), "nn/cnnC") != 0) continue;
        auto* c = static_cast<CnnC*>(n->object->record);
        const int I = 40, H = 256, O = 300;
        c->numHidden = H;
        c->numOutputs = O;
        c->numScales = H + O;
        c->numWeightBytes = H * I + O * H;
        c->rowScales = static_cast<int16_t*>(DBRealloc(c->rowScales, sizeof(int16_t) * (H + O)));
        c->weights = static_cast<int8_t*>(DBRealloc(c->weights, c->numWeightBytes));
        std::uniform_int_distribution<int> byte(-127, 127), scale(50, 400);
        for (uint32_t i = 0; i < c->numWeightBytes; ++i) c->weights[i] = static_cast<int8_t>(byte(rng));
        for (int i = 0; i < H + O; ++i) c->rowScales[i] = static_cast<int16_t>(scale(rng));
    }
    auto* sn = static_cast<SearchNetwork*>(search->object->record);
    sn->outputCount = 303;
    sn->descriptors[0].outputId = 300;
    sn->modelChecksum[0] = NET_NO_CHECKSUM;
    const bool ok = zqvObjWrite(s, net, (out + "qz_mobile_english_net.raw").c_str()) == 0 &&
                    zqvObjWrite(s, search, (out + "qz_mobile_english_search.raw").c_str()) == 0;
    zqvObjListFree(s, net);
    zqvObjListFree(s, search);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: bench_phrasespot <model dir> <seconds> [large]\n");
        return 2;
    }
    std::string dir = std::string(argv[1]) + "/";
    const double seconds = atof(argv[2]);
    const bool large = argc > 3 && strcmp(argv[3], "large") == 0;
    zqvSession* s = zqvSessionCreate();
    char tmp[] = "/tmp/bench_phrasespot.XXXXXX";
    std::string made;
    if (large) {
        if (mkdtemp(tmp) == nullptr) return 1;
        made = std::string(tmp) + "/";
        if (!WriteLarge(s, dir, made)) {
            fprintf(stderr, "bench_phrasespot: %s\n", zqvGetLastError(s));
            return 1;
        }
        dir = made;
    }
    zqvRecog* r = zqvRecogCreateFromFile(s, (dir + "qz_mobile_english_net.raw").c_str(), 65535, 65535, 1);
    zqvSearch* search = r ? zqvSearchCreateFromFile(s, r, (dir + "qz_mobile_english_search.raw").c_str(), 1) : nullptr;
    if (!made.empty()) {
        remove((made + "qz_mobile_english_net.raw").c_str());
        remove((made + "qz_mobile_english_search.raw").c_str());
        rmdir(tmp);
    }
    if (search == nullptr || !zqvPhrasespotConfigSet(s, r, search, 3, 100.0f) || !zqvRecogInit(s, r, search, 3)) {
        fprintf(stderr, "bench_phrasespot: %s\n", zqvGetLastError(s));
        return 1;
    }
    const std::vector<int16_t> audio = Audio(seconds);
    int spotted = 0;
    timespec a{}, b{};
    clock_gettime(CLOCK_MONOTONIC, &a);
    for (size_t at = 0; at < audio.size(); at += 320) {
        int16_t status = 0;
        const uint32_t n = static_cast<uint32_t>(audio.size() - at < 320 ? audio.size() - at : 320);
        zqvRecogPipe(s, r, n, audio.data() + at, 2, &status);
        if (status == 3) {
            ++spotted;
            zqvRecogReset(s, r);
        }
    }
    clock_gettime(CLOCK_MONOTONIC, &b);
    const double took = (b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) / 1e9;
    const double duration = audio.size() / 16000.0;
    printf("frames %zu seconds %.3f audio %.1f realtime %.1f spotted %d\n", audio.size() / 160, took, duration,
           took > 0 ? duration / took : 0.0, spotted);
    zqvRecogDestroy(r);
    zqvSearchDestroy(search);
    zqvSessionDestroy(s);
    return 0;
}
