// label_dump: the full-context labels of a hand-filled sentence (see label_records.h),
// 54 numbers a line, and with a voice model the five state durations of each label.
//   label_dump <sentence description> [model file]
#include <cstdio>
#include <fstream>
#include <sstream>

#include "hts_engine.h"
#include "label_records.h"
#include "speech/frontend_services.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"
#include "sstream.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: label_dump <sentence description> [model file]\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "label_dump: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    htslabel::SentenceDesc sentence;
    std::string error = htslabel::ParseSentence(text.str(), &sentence);
    if (error.empty()) error = htslabel::FillSentence(sentence);
    if (!error.empty()) {
        std::fprintf(stderr, "label_dump: %s\n", error.c_str());
        return 1;
    }
    g_nTTS_Language = sentence.language;
    g_nTTS_SmplRate = argc == 3 && std::string(argv[2]).find("_zq2") != std::string::npos ? TTS_RATE_22K : TTS_RATE_16K;
    g_nTTS_SynthesisMode = 0;
    const bool model = argc == 3;
    if (model && (!nVen_TTS_fopen(&g_iorec_HTS, argv[2], "rb") || !load_HTS(argv[2]))) {
        std::fprintf(stderr, "label_dump: cannot load the model %s\n", argv[2]);
        return 1;
    }
    Make_HTS_Feature();
    const HTS_Label& labels = engine.label;
    for (int k = 0; k < labels.size; ++k)
        for (int f = 0; f < htsmodel::kLabelBytes; ++f)
            std::printf("%d%c", labels.label[k][f], f + 1 < htsmodel::kLabelBytes ? ' ' : '\n');
    if (model) {
        while (param_HTS() == 0) {
        }
        const int states = engine.sss.duration ? engine.sss.total_state : 0;
        for (int k = 0; k < labels.size && 5 * k + 4 < states; ++k)
            for (int s = 0; s < 5; ++s) std::printf("%d%c", engine.sss.duration[5 * k + s], s < 4 ? ' ' : '\n');
        unload_HTS();
        nVen_TTS_fclose(&g_iorec_HTS);
    }
    return 0;
}
