// korean_placeholder_voice: writes a stand-in Korean parametric voice so that Korean
// requests run end to end. Every tree asks only for the current phone, so each phone of
// the Korean phone table has one pdf per state (and pauses one more); the values are
// plain buzzes and hisses, not speech meant to be understood. With --emotional the file
// holds the five models of the emotional voice at their bases, each at its own pitch.
//   korean_placeholder_voice [--emotional] <model file>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "labels.h"
#include "model_format.h"
#include "model_writer.h"
#include "speech/tts_state.h"

namespace {

using htsmodel::kEmotionBase22K;
using htsmodel::kKindEqual;

constexpr int kPhones = 48;             // ids 1..48 of the table; leaf 49 takes the rest
constexpr size_t kEngineLeaves = 760;  // above the highest leaf the engine names
constexpr double kQ15 = 32768.0, kQ16 = 65536.0, kQ24 = 16777216.0;
constexpr double kMvfPerHz = 16777216.0 / (500 * 51);
// Obstruents: the unvoiced letters of the table.
constexpr const char* kUnvoiced[] = {"g", "d", "b", "s", "Q", "j", "c", "k", "t", "p",
                                     "h", "G", "D", "B", "S", "J", "K", "T", "P"};

bool Unvoiced(int id) {
    for (const char* name : kUnvoiced)
        if (std::strcmp(HTS_PhoneTable_KR[id], name) == 0) return true;
    return false;
}
bool Vowel(int id) { return id >= 21 && id <= 37; }

htsmodel::ModelDesc PlaceholderModel(double f0) {
    htsmodel::ModelDesc m = htsmodel::MinimalModel(TTS_RATE_22K);
    const int leaves = kPhones + 1;
    m.dur_mean.clear();
    m.dur_var.clear();
    for (int leaf = 1; leaf <= leaves; ++leaf) {
        const double frames = leaf > kPhones ? 8 : Vowel(leaf) ? 6 : 3;
        const int32_t q = static_cast<int32_t>(frames * kQ15);
        m.dur_mean.push_back({q, q, q, q, q});
        m.dur_var.push_back({1, 1, 1, 1, 1});
    }
    for (int stream = 0; stream < 3; ++stream)
        for (int st = 0; st < 5; ++st) {
            std::vector<htsmodel::PdfDesc>& pdfs = m.pdfs[stream][st];
            pdfs.clear();
            for (int leaf = 1; leaf <= leaves; ++leaf) {
                const bool pause = leaf > kPhones;
                const bool voiced = !pause && !Unvoiced(leaf);
                htsmodel::PdfDesc pdf;
                pdf.voiced = stream != 1 || voiced;  // the band stream covers every frame
                const int len = m.vector_length[stream];
                pdf.mean.assign(len, 0);
                pdf.ivar.assign(len, 8192);
                if (stream == 0) pdf.mean[0] = static_cast<int32_t>((pause ? -2.0 : voiced ? 1.0 : -0.5) * kQ16);
                // A gentle fall over the states, higher on vowels, so phones stay apart.
                if (stream == 1 && voiced)
                    pdf.mean[0] = static_cast<int32_t>(std::log(f0 * (Vowel(leaf) ? 1.05 : 1.0) * (1.0 - 0.02 * st)) * kQ24);
                if (stream == 2) pdf.mean[0] = static_cast<int32_t>((voiced ? 4000.0 : 0.0) * kMvfPerHz);
                pdfs.push_back(pdf);
            }
            // The engine picks some mel-cepstral leaves itself (nasals of actor 1, "b i" of
            // actor 2): those leaves exist and sound like the voiced phones.
            if (stream == 0)
                while (pdfs.size() < kEngineLeaves) pdfs.push_back(pdfs[20]);  // the vowel "a"
        }
    // One chain of questions on the current phone, shared by every tree.
    m.nodes.clear();
    for (int id = 1; id <= kPhones; ++id)
        m.nodes.push_back(htsmodel::NodeDesc{-id, id < kPhones ? id : -leaves, 2, static_cast<uint8_t>(kKindEqual),
                                             static_cast<int16_t>(id)});
    m.start_nodes.fill(0);
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    const bool emotional = argc == 3 && std::strcmp(argv[1], "--emotional") == 0;
    if (argc != 2 && !emotional) {
        std::fprintf(stderr, "usage: korean_placeholder_voice [--emotional] <model file>\n");
        return 2;
    }
    const std::string path = argv[argc - 1];
    std::string error;
    if (!emotional) {
        error = htsmodel::WriteModelFile(path, htsmodel::EncodeModel(PlaceholderModel(210.0)), TTS_RATE_22K);
    } else {
        std::vector<std::pair<uint32_t, htsmodel::ModelDesc>> models;
        std::vector<uint32_t> bases;
        for (int e = 0; e <= 4; ++e) {
            models.emplace_back(kEmotionBase22K[e], PlaceholderModel(190.0 + 25.0 * e));
            bases.push_back(kEmotionBase22K[e]);
        }
        error = htsmodel::WriteModelFile(path, htsmodel::EncodeModels(models), TTS_RATE_22K, bases);
    }
    if (!error.empty()) {
        std::fprintf(stderr, "korean_placeholder_voice: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
