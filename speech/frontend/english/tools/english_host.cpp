// The request set-up and the sentence read-back of english_host.h.
#include "english_host.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "english/eng_pron.h"
#include "english/eng_tagger.h"
#include "speech/nven.h"
#include "speech/tts_file.h"
#include "speech/tts_services.h"
#include "speech/tts_state.h"

namespace nven::eng::host {

namespace {
// Collect gets nothing but the code, so the value passes to Next through this file-level variable;
// when one phase 1 call reports several codes, the last one stays.
int s_code = -1;
void Collect(int code) { s_code = code; }
}  // namespace

// Leaves the engine ready for the first Next call. gTI_pVariable is read only after the allocation
// and initialisation calls, and the word count starts at zero.
void Start(std::string& text, int language) {
    nVen_TTS_AllocMemory();
    nVen_TTS_InitGlobalData();
    stTTSVar* v = gTI_pVariable;
    v->cLanguage = static_cast<int8_t>(language);
    nVen_SetTTS_Variable_UK(language);  // the phone tables a request of the language reads
    nVen_SetRequestText(v, text.data(), static_cast<int32_t>(text.size()));
    v->nWordCnt = 0;
}

Sentence Next(bool tag, bool pronounce) {
    // pronounce wins over tag, because kPronounce runs the tagger as well.
    return Next(pronounce ? Depth::kPronounce : tag ? Depth::kTag : Depth::kExtract);
}

Sentence Next(Depth depth) {
    const bool tag = depth == Depth::kTag, pronounce = depth == Depth::kPronounce;
    Sentence s;
    // Cleared for each sentence, so a phase 1 that reports no code yields -1 and not the previous
    // sentence's code.
    s_code = -1;
    s.phase = nVen_TTS_PreprocessPhase1(Collect);
    s.code = s_code;
    const stTTSVar* v = gTI_pVariable;
    s.next = v->nSentEnd;
    // Phase 0 ends the callers' loops; code and next are already filled in, but no words are read
    // back.
    if (s.phase == 0) return s;
    const bool analyse = depth == Depth::kAnalyse;
    if (analyse) {
        // The phone arrays are globals; with the count zeroed, a second phase that stops early
        // cannot pass off the last sentence's phones as its own.
        g_nPhones = 0;
        s.analysed = nVen_TTS_PreprocessPhase2(nullptr);
    }
    if (tag || pronounce) s.tagged = nVen_GetPOSTagFromTP();
    // Each stage needs the one before it to return 1: tagging, then pronunciation, then syllables.
    if (pronounce && s.tagged == 1) {
        s.pronounced = v->cLanguage == TTS_LANG_UK_ENGLISH ? nVen_GetPhoneInfo_UK() : nVen_GetPhoneInfo();
        if (s.pronounced == 1) SentenceSyllableAnalysis(gTI_pVariable);
    }
    for (int i = 0; i < v->nWordCnt && i < TTS_MAX_WORDS; ++i) {
        const stTTSWord& w = v->astWord[i];
        // strnlen stops at the field's size, so a word that fills szWord without a terminator is
        // not read past its end.
        s.words.push_back({std::string(w.szWord, strnlen(w.szWord, sizeof w.szWord)), w.nTextStart,
                           w.nTextEnd, w.cClass, w.cSubClass, w.cPunct, -1, {}, {}, {}, 0, 0, 0});
        if (s.tagged >= 0 || analyse) {
            s.words.back().pos = TTS_WordPosCode(&w);
            s.words.back().lexPron.assign(w.szLexPron, strnlen(w.szLexPron, sizeof w.szLexPron));
        }
        if (analyse) s.words.back().mark = w.cBreak;
        // Under kAnalyse the phones are copied whatever the second phase returned, so check
        // analysed before relying on them.
        if (s.pronounced == 1 || analyse) {
            Word& out = s.words.back();
            out.phones.assign(reinterpret_cast<const char*>(w.acPhone), static_cast<size_t>(w.nPhoneCount));
            // Syllables are kept as phone counts: 2 and 3 split five phones after the second.
            for (int k = 0; k < w.nSylCount; ++k) out.syllables.push_back(w.ptSyllable[k].nPhoneNum);
            out.kind = w.cWordKind;
            out.source = w.cPronSource;
            out.letterMarks = w.cLetterMarkCount;
        }
    }
    if (analyse) {
        for (int k = 0; k < v->nPhraseCnt && k < TTS_MAX_PHRASES; ++k)
            s.phrases.push_back({v->astPhrase[k].nFirstWord, v->astPhrase[k].nWordNum, v->astPhrase[k].nSylNum});
        // The four arrays run in parallel, with index k naming the same phone in each.
        for (int k = 0; k < g_nPhones && k < TTS_MAX_PHONES; ++k)
            s.phones.push_back({alphabet_ID[k], st_Bnd[k], alphabet_flag[k], WordIndex_of_phone[k]});
    }
    return s;
}

std::string Text() {
    const stTTSVar* v = gTI_pVariable;
    // A null text or a negative length gives an empty string.
    return v->pcText ? std::string(v->pcText, static_cast<size_t>(v->nTextLen > 0 ? v->nTextLen : 0)) : "";
}

// Returns 0 or an exit status of 1. An opened lexicon stays open in g_iorec_TagDict for the caller
// to close.
int OpenInput(const char* program, const char* lexicon, const char* file, std::string* text) {
    if (lexicon && nVen_TTS_fopen(&g_iorec_TagDict, lexicon, "rb") != 1) {
        std::fprintf(stderr, "%s: cannot open %s\n", program, lexicon);
        return 1;
    }
    std::stringstream in;
    if (file) {
        std::ifstream f(file, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "%s: cannot read %s\n", program, file);
            return 1;
        }
        in << f.rdbuf();
    } else {
        in << std::cin.rdbuf();
    }
    *text = in.str();
    return 0;
}

int DumpAnalysed(const char* program, const char* lexicon, const char* file, int language,
                 const std::function<void(int n, const Sentence& s)>& each) {
    std::string text;
    if (int status = OpenInput(program, lexicon, file, &text)) return status;
    Start(text, language);
    g_nTTS_SynthesisMode = 0;
    int failed = 0;
    for (int n = 0;; ++n) {
        Sentence s = Next(Depth::kAnalyse);
        if (s.phase == 0) break;
        if (s.analysed != 1) ++failed;
        // Failed sentences are passed on too, so n stays the sentence's position in the input.
        each(n, s);
    }
    nVen_TTS_fclose(&g_iorec_TagDict);
    if (failed) std::fprintf(stderr, "%s: %d sentences were not analysed\n", program, failed);
    return failed ? 1 : 0;
}

}  // namespace nven::eng::host
