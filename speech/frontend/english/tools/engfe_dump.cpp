// engfe_dump [--uk] [--lexicon FILE] [TEXT-FILE]: runs the English first phase and the
// tagging over the text (standard input without a file) and prints one line per sentence
// and one per word: its text, input span, class/subclass, punctuation code, chosen tag and
// lexicon pronunciation (phone names, "-" for none). Exits 1 when a sentence fails to tag.
#include <cstdio>
#include <cstring>
#include <string>

#include "english/eng_tagger.h"
#include "english/phone_inventory.h"
#include "english_host.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"

int main(int argc, char** argv) {
    int language = TTS_LANG_US_ENGLISH;
    const char* lexicon = nullptr;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--uk") == 0) {
            language = TTS_LANG_UK_ENGLISH;
        } else if (std::strcmp(argv[i], "--lexicon") == 0 && i + 1 < argc) {
            lexicon = argv[++i];
        } else if (argv[i][0] != '-' && file == nullptr) {
            file = argv[i];
        } else {
            std::fprintf(stderr, "usage: %s [--uk] [--lexicon FILE] [TEXT-FILE]\n", argv[0]);
            return 2;
        }
    }
    std::string text;
    if (int status = nven::eng::host::OpenInput(argv[0], lexicon, file, &text)) return status;
    nven::eng::host::Start(text, language);
    int failed = 0;
    for (;;) {
        nven::eng::host::Sentence s = nven::eng::host::Next(true);
        if (s.phase == 0) break;
        if (s.tagged != 1) ++failed;
        std::printf("sentence next=%d words=%zu tagged=%d\n", s.next, s.words.size(), s.tagged);
        for (const auto& w : s.words) {
            std::string pron;
            for (unsigned char c : w.lexPron) {
                if (!pron.empty()) pron += ' ';
                pron += c <= static_cast<unsigned>(nTTSNumStressPhone) ? PhoneTableEng[c].name : "?";
            }
            const char* tag = w.pos >= 0 && w.pos < ENG_TAG_COUNT ? VWTAGSET[w.pos] : "?";
            std::printf("  %s\t%d-%d\t%d/%d\t%d\t%s\t%s\n", w.text.c_str(), w.start, w.end, w.cls, w.sub,
                        w.punct, tag, pron.empty() ? "-" : pron.c_str());
        }
    }
    std::printf("end\n");
    if (lexicon) nVen_TTS_fclose(&g_iorec_TagDict);
    if (failed) std::fprintf(stderr, "%s: %d sentences were not tagged\n", argv[0], failed);
    return failed ? 1 : 0;
}
