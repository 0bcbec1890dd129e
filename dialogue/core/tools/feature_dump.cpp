// Writes the classifier features the understanding core makes of each utterance, so the
// classifiers are trained on exactly what a turn hands them:
//   feature_dump ROOT UTTERANCES OUT
// Each utterance (one a line) runs as a first turn up to understanding over the resource
// root; its output line is the feature words ("word/TAG"), blank-separated.
#include <dialogue/dialog_manager.h>
#include <dialogue/dialog_records.h>
#include <dialogue/dialog_steps.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_records.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ROOT UTTERANCES OUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[2]);
    std::ofstream out(argv[3]);
    if (!in || !out) {
        std::fprintf(stderr, "%s: cannot read %s or write %s\n", argv[0], argv[2], argv[3]);
        return 1;
    }
    if (DM_Dialog_Create(argv[1]) != 0) {
        std::fprintf(stderr, "%s: the engine cannot be created over %s\n", argv[0], argv[1]);
        return 1;
    }
    static SpeechInput speech;
    for (std::string line; std::getline(in, line);) {
        DM_Dialog_Initialize();
        speech = {};
        xstrncpy(speech.nbest_text[0], line.c_str(), DM_TEXT_SIZE);
        speech.nbest_count = 1;
        speech.selected_index = -1;
        std::string features;
        // A cached answer skips understanding: no features are left from the last line.
        new_nlu_info->sentence.feature_count = 0;
        if (DM_Dialog_Set_Input(&speech) == 0) {
            DM_Dialog_Process_Caching();
            DM_Dialog_Process_NLU();
            const NluSentence& s = new_nlu_info->sentence;
            for (int i = 0; i < std::min<int>(s.feature_count, NLU_WORDS_MAX); ++i) {
                if (!features.empty()) features += ' ';
                features += s.features[i].text;
            }
        }
        out << features << '\n';
    }
    DM_Dialog_Terminate();
    return out.good() ? 0 : 1;
}
