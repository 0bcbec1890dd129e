// frfe_dump [--lexicon FILE] [TEXT-FILE]: runs the French first phase, the tagger and the
// word pronunciation over the UTF-8 text (standard input without a file) and prints one
// line per sentence and one per word: its text in the one-byte coding, input span,
// punctuation code, chosen part-of-speech code, phones and liaison flag. Exits 1 when a
// sentence fails to tag or to be pronounced.
#include <cstdio>
#include <cstring>
#include <string>

#include "english_host.h"
#include "french/fr_tagger.h"
#include "french/phone_set.h"
#include "french/word_pron.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"

int main(int argc, char** argv) {
    const char* lexicon = nullptr;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lexicon") == 0 && i + 1 < argc) {
            lexicon = argv[++i];
        } else if (argv[i][0] != '-' && file == nullptr) {
            file = argv[i];
        } else {
            std::fprintf(stderr, "usage: %s [--lexicon FILE] [TEXT-FILE]\n", argv[0]);
            return 2;
        }
    }
    std::string text;
    if (int status = nven::eng::host::OpenInput(argv[0], lexicon, file, &text)) return status;
    nven::eng::host::Start(text, TTS_LANG_FRENCH);
    int failed = 0;
    for (;;) {
        nven::eng::host::Sentence s = nven::eng::host::Next(false);
        if (s.phase == 0) break;
        int tagged = nVen_GetPOSTagFromTP_French();
        int pronounced = tagged == 1 ? nVen_GetPhoneInfo_French() : 0;
        if (tagged != 1 || pronounced != 1) ++failed;
        std::printf("sentence next=%d words=%zu tagged=%d pronounced=%d\n", s.next, s.words.size(), tagged,
                    pronounced);
        for (int i = 0; i < gTI_pVariable->nWordCnt && i < TTS_MAX_WORDS; ++i) {
            const stTTSWord& w = gTI_pVariable->astWord[i];
            int code = TTS_WordPosCode(&w);
            std::string phones;
            for (int k = 0; pronounced == 1 && k < w.nPhoneCount && k < TTS_WORD_PHONES; ++k) {
                if (!phones.empty()) phones += ' ';
                phones += w.acPhone[k] < FR_PHONE_COUNT ? PhoneTableFre[w.acPhone[k]].symbol : "?";
            }
            std::printf("  %.*s\t%d-%d\t%d\t%s\t%s\t%d\n", static_cast<int>(strnlen(w.szWord, sizeof w.szWord)),
                        w.szWord, w.nTextStart, w.nTextEnd, w.cPunct,
                        code >= 0 && code < FR_TAG_COUNT ? tag_upper_tagset[code] : "?", phones.c_str(), w.cLiaison);
        }
    }
    std::printf("end\n");
    if (lexicon) nVen_TTS_fclose(&g_iorec_TagDict);
    if (failed) std::fprintf(stderr, "%s: %d sentences were not tagged or pronounced\n", argv[0], failed);
    return failed ? 1 : 0;
}
