// label_dump: the full-context labels of a hand-filled sentence (see label_records.h),
// 54 numbers a line, and with a voice model the five state durations of each label. With
// --text the labels come from the US English front-end over a text, as a request makes
// them: per sentence a line "sentence N WORDS", then per label its phone name and its 54
// numbers (the voice builder trains on exactly what the engine will look up). --text-uk
// does the same through the UK front-end, with the UK letter-to-sound trees a UK request
// loads beside its lexicon.
//   label_dump <sentence description> [model file]
//   label_dump --text <lexicon> <text file>
//   label_dump --text-uk <lexicon> <letter-to-sound trees> <text file>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "english/uk_lts.h"
#include "english_host.h"
#include "hts_engine.h"
#include "label_records.h"
#include "labels.h"
#include "speech/frontend_services.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"
#include "sstream.h"

namespace {

int DumpText(const char* program, int language, const char* lexicon, const char* file) {
    int status = nven::eng::host::DumpAnalysed(program, lexicon, file, language,
                                               [](int n, const nven::eng::host::Sentence& s) {
        std::printf("sentence %d", n);
        for (const auto& w : s.words) std::printf(" %s", w.text.c_str());
        std::printf("\n");
        if (s.analysed != 1) return;
        const HTS_Label& labels = engine.label;
        for (int k = 0; k < labels.size; ++k) {
            std::printf("%s", HTS_PhonemeString(labels.label[k][2]));
            for (int f = 0; f < htsmodel::kLabelBytes; ++f) std::printf(" %d", labels.label[k][f]);
            std::printf("\n");
        }
    });
    UK_LTS_MVTP_lts_delete(g_strcLts);
    g_strcLts = nullptr;
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--text") == 0)
        return DumpText(argv[0], TTS_LANG_US_ENGLISH, argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "--text-uk") == 0) {
        // Without its trees a UK request cannot start; words would be spelled instead.
        g_strcLts = UK_LTS_MVTP_cartlts_load(argv[3], 0);
        if (!g_strcLts) {
            std::fprintf(stderr, "label_dump: cannot load the letter-to-sound trees %s\n", argv[3]);
            return 1;
        }
        return DumpText(argv[0], TTS_LANG_UK_ENGLISH, argv[2], argv[4]);
    }
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: label_dump <sentence description> [model file]\n"
                             "       label_dump --text <lexicon> <text file>\n"
                             "       label_dump --text-uk <lexicon> <letter-to-sound trees> <text file>\n");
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
