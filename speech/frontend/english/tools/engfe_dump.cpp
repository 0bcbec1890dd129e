// engfe_dump [--uk] [--lts FILE] [--lexicon FILE] [--phrase] [--units] [--actor N] [TEXT-FILE]: runs
// the English first phase, the tagging and the word pronunciation with syllabification
// over the text (standard input without a file) and prints one line per sentence and one
// per word: its text, input span, class/subclass, punctuation code, chosen tag, lexicon
// pronunciation (phone names, "-" for none), its phones with stress, syllables split by
// "-", and where they came from (pron=0 lexicon or built-in, 1 spelled, 2 rules; kind;
// letter marks). With --phrase the engine's whole second phase runs instead (for voice
// actor N, default 0): each word line ends with its break mark, and a line per phrase
// gives its first word, words and syllables; --units runs it under unit selection and
// adds a line per entry of the per-phone arrays of the pass to synthesis (engine phone
// code, boundary strength, spelled flag, play-sync entry). Exits 1 when a sentence fails
// to tag or to be pronounced (with --phrase: when its second phase fails). --lts loads the
// UK letter-to-sound trees a UK request reads (without them UK words the lexicon lacks are
// spelled).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "english/eng_tagger.h"
#include "english/phone_inventory.h"
#include "english/uk_lts.h"
#include "english_host.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"

int main(int argc, char** argv) {
    int language = TTS_LANG_US_ENGLISH;
    const char* lexicon = nullptr;
    const char* file = nullptr;
    const char* lts = nullptr;
    bool phrase = false, units = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--uk") == 0) {
            language = TTS_LANG_UK_ENGLISH;
        } else if (std::strcmp(argv[i], "--phrase") == 0) {
            phrase = true;
        } else if (std::strcmp(argv[i], "--units") == 0) {
            phrase = units = true;
        } else if (std::strcmp(argv[i], "--actor") == 0 && i + 1 < argc) {
            g_nTTS_VoiceActor = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--lts") == 0 && i + 1 < argc) {
            lts = argv[++i];
        } else if (std::strcmp(argv[i], "--lexicon") == 0 && i + 1 < argc) {
            lexicon = argv[++i];
        } else if (argv[i][0] != '-' && file == nullptr) {
            file = argv[i];
        } else {
            std::fprintf(stderr, "usage: %s [--uk] [--lts FILE] [--lexicon FILE] [--phrase] [--units] [--actor N] [TEXT-FILE]\n",
                         argv[0]);
            return 2;
        }
    }
    if (lts && (g_strcLts = UK_LTS_MVTP_cartlts_load(lts, 0)) == nullptr) {
        std::fprintf(stderr, "%s: cannot load %s\n", argv[0], lts);
        return 1;
    }
    std::string text;
    if (int status = nven::eng::host::OpenInput(argv[0], lexicon, file, &text)) return status;
    nven::eng::host::Start(text, language);
    g_nTTS_SynthesisMode = units ? 2 : 0;
    int failed = 0;
    for (;;) {
        using nven::eng::host::Depth;
        nven::eng::host::Sentence s = nven::eng::host::Next(phrase ? Depth::kAnalyse : Depth::kPronounce);
        if (s.phase == 0) break;
        if (phrase ? s.analysed != 1 : s.tagged != 1 || s.pronounced != 1) ++failed;
        if (phrase)
            std::printf("sentence next=%d words=%zu analysed=%d\n", s.next, s.words.size(), s.analysed);
        else
            std::printf("sentence next=%d words=%zu tagged=%d pronounced=%d\n", s.next, s.words.size(), s.tagged,
                        s.pronounced);
        auto names = [](const std::string& codes, const std::vector<int>& syllables) {
            std::string out;
            size_t k = 0, left = syllables.empty() ? codes.size() : static_cast<size_t>(syllables[0]);
            for (size_t i = 0; i < codes.size(); ++i) {
                while (left == 0 && k + 1 < syllables.size()) {
                    left = static_cast<size_t>(syllables[++k]);
                    out += " -";
                }
                unsigned char c = static_cast<unsigned char>(codes[i]);
                if (!out.empty()) out += ' ';
                out += c <= static_cast<unsigned>(nTTSNumStressPhone) ? PhoneTableEng[c].name : "?";
                if (left > 0) --left;
            }
            return out.empty() ? std::string("-") : out;
        };
        for (const auto& w : s.words) {
            const char* tag = w.pos >= 0 && w.pos < ENG_TAG_COUNT ? VWTAGSET[w.pos] : "?";
            std::printf("  %s\t%d-%d\t%d/%d\t%d\t%s\t%s\t%s\tpron=%d kind=%d marks=%d", w.text.c_str(), w.start,
                        w.end, w.cls, w.sub, w.punct, tag, names(w.lexPron, {}).c_str(),
                        names(w.phones, w.syllables).c_str(), w.source, w.kind, w.letterMarks);
            if (phrase) std::printf("\tbreak=%c", w.mark ? w.mark : '?');
            std::printf("\n");
        }
        for (const auto& p : s.phrases) std::printf("phrase first=%d words=%d syllables=%d\n", p.first, p.words, p.syllables);
        for (const auto& p : s.phones)
            std::printf("phone %c %d %d %d\n", p.code > ' ' && p.code < 127 ? p.code : '?', p.strength, p.spelled, p.entry);
    }
    std::printf("end\n");
    if (lexicon) nVen_TTS_fclose(&g_iorec_TagDict);
    UK_LTS_MVTP_lts_delete(g_strcLts);
    g_strcLts = nullptr;
    if (failed) std::fprintf(stderr, "%s: %d sentences were not tagged or pronounced\n", argv[0], failed);
    return failed ? 1 : 0;
}
