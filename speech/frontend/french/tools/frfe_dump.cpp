// frfe_dump [--lexicon FILE] [--arrays] [TEXT-FILE]: runs the French first phase, the
// tagger and the word pronunciation over the UTF-8 text (standard input without a file)
// and prints one line per sentence and one per word: its text in the one-byte coding,
// input span, punctuation code, chosen part-of-speech code, phones and liaison flag. Then
// the phrasing: per word "syll", its break mark and its final phones cut into syllables;
// per phrase "phrase", its first word, words and syllables; per full-context label
// "label", its phone name and numbers; with --arrays, per entry of the pass to unit
// selection "entry", its letter, strength, play-sync word and tree targets. Exits 1 when
// a sentence fails a step.
#include <cstdio>
#include <cstring>
#include <string>

#include "dump_lines.h"
#include "english_host.h"
#include "french/phrasing.h"
#include "french/fr_tagger.h"
#include "french/phone_set.h"
#include "french/word_pron.h"
#include "speech/frontend_services.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"

namespace {

std::string Symbol(int code) { return code < FR_PHONE_COUNT ? PhoneTableFre[code].symbol : "?"; }

// Break marks, liaison and syllables, phrases, labels and, when asked, the pass's arrays.
bool Phrase(bool arrays) {
    if (nVen_Predict_BreakIndex_French() != 1 || nVfr_Liaison() != 1) return false;
    const stTTSVar* v = gTI_pVariable;
    for (int i = 0; i < v->nWordCnt && i < TTS_MAX_WORDS; ++i) {
        const stTTSWord& w = v->astWord[i];
        std::string syllables;
        for (int s = 0; s < w.nSylCount && w.ptSyllable; ++s) {
            const stTTSSyllable& y = w.ptSyllable[s];
            if (s > 0) syllables += " .";
            for (int k = 0; k < y.nPhoneNum; ++k) syllables += (syllables.empty() ? "" : " ") + Symbol(y.pcPhone[k]);
        }
        std::printf("syll\t%s\t%c\t%s\n", fr::WordText(w).text, w.cBreak, syllables.c_str());
    }
    for (int k = 0; k < v->nPhraseCnt && k < TTS_MAX_PHRASES; ++k)
        std::printf("phrase\t%d\t%d\t%d\n", v->astPhrase[k].nFirstWord, v->astPhrase[k].nWordNum,
                    v->astPhrase[k].nSylNum);
    if (Make_HTS_Feature() != 1) return false;
    dumplines::PrintLabels(stdout);
    if (!arrays) return true;
    if (Pass_To_Synthesis_French() != 1) return false;
    dumplines::PrintPhoneEntries(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* lexicon = nullptr;
    const char* file = nullptr;
    bool arrays = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lexicon") == 0 && i + 1 < argc) {
            lexicon = argv[++i];
        } else if (std::strcmp(argv[i], "--arrays") == 0) {
            arrays = true;
        } else if (argv[i][0] != '-' && file == nullptr) {
            file = argv[i];
        } else {
            std::fprintf(stderr, "usage: %s [--lexicon FILE] [--arrays] [TEXT-FILE]\n", argv[0]);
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
        if (pronounced != 1) continue;
        if (!Phrase(arrays)) ++failed;
    }
    std::printf("end\n");
    if (lexicon) nVen_TTS_fclose(&g_iorec_TagDict);
    if (failed) std::fprintf(stderr, "%s: %d sentences failed a step\n", argv[0], failed);
    return failed ? 1 : 0;
}
