// ko_features: the classifier features a Korean turn gives, for training the classifiers
// on what the engine itself sees. Each line of the input (CP949, one utterance a line) is
// run as a turn's understanding over the resource root; one output line a turn holds its
// feature words (word "/" tag and the compounds), tab-separated, in the engine's encoding.
//
//   ko_features ROOT UTTERANCES OUT
#include <dialogue/dialog_manager.h>
#include <dialogue/dialog_records.h>
#include <dialogue/dialog_steps.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_classify.h>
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
    std::ifstream in(argv[2], std::ios::binary);
    std::ofstream out(argv[3], std::ios::binary);
    if (!in || !out) {
        std::fprintf(stderr, "%s: cannot open %s or %s\n", argv[0], argv[2], argv[3]);
        return 1;
    }
    if (DM_Dialog_Create(argv[1]) != 0) {
        std::fprintf(stderr, "%s: the engine cannot be created over %s\n", argv[0], argv[1]);
        return 1;
    }
    static SpeechInput speech;
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        DM_Dialog_Initialize();
        speech = {};
        xstrncpy(speech.nbest_text[0], line.c_str(), DM_TEXT_SIZE);
        speech.nbest_count = 1;
        speech.selected_index = -1;
        // A turn the classifiers cannot finish still leaves the features they were given.
        if (DM_Dialog_Set_Input(&speech) == 0) DM_Dialog_Process_NLU();
        const NluSentence& s = new_nlu_info->sentence;
        for (int i = 0; i < std::clamp(s.feature_count, 0, static_cast<int>(NLU_WORDS_MAX)); ++i) {
            if (i) out << '\t';
            out << s.features[i].text;
        }
        out << '\n';
    }
    DM_Dialog_Terminate();
    if (!out.flush()) {
        std::fprintf(stderr, "%s: writing %s failed\n", argv[0], argv[3]);
        return 1;
    }
    std::printf("%d turns\n", lines);
    return 0;
}
