// The two Korean tagging entries: a sentence into the understanding core's token list,
// and a text into a line of tagged items for the chat engine. Each call loads QZP.db,
// runs the analyser's sentence preparation and tagging driver, copies its word phrases
// into the analysis record and releases record and dictionary again.
#include <dialogue/ko_pos.h>

#include <dialogue/ne_strings.h>

#include <speech/frontend_korean.h>
#include <speech/mvtp_bridge.h>
#include <speech/tts_state.h>
#include <heap.h>

#include <cstring>
#include <memory>
#include <new>

namespace {

// The driver's word phrases as the analysis record's words.
void CopyWords(const stTTSVar& state, KoPosResult* result) {
    memset(result, 0, sizeof *result);
    int words = state.nWordCnt;
    if (words < 0) words = 0;
    if (words > KO_WORDS_MAX) words = KO_WORDS_MAX;
    if (words > TTS_KOR_MAX_EOJEOLS) words = TTS_KOR_MAX_EOJEOLS;
    result->word_count = static_cast<int16_t>(words);
    for (int i = 0; i < words; ++i) {
        const stKorEojeol& e = state.astKorEojeol[i];
        KoWordResult& w = result->words[i];
        int morphs = e.nMorphCnt < 0 ? 0 : e.nMorphCnt;
        if (morphs > KO_MORPHS_MAX) morphs = KO_MORPHS_MAX;
        w.morph_count = static_cast<int16_t>(morphs);
        for (int k = 0; k < morphs; ++k) {
            xstrncpy(w.tags[k], e.aszPos[k], sizeof w.tags[k]);
            memcpy(w.texts[k], e.aszMorph[k], sizeof w.texts[k]);
            w.texts[k][sizeof w.texts[k] - 1] = '\0';
        }
        xstrncpy(w.text, e.szText, sizeof w.text);
        w.break_level = e.nBreak;
    }
}

// Steps shared by both entries once the text is preprocessed: 1 with the record's
// result filled; 0 with *code the value the entry returns when the analyser gave nothing.
int Analyse(const char* analysis_text, int* code) {
    *code = 0;
    loadTTS();
    if (!newtib) {
        newtib = static_cast<KoAnalysisRecord*>(DefHeap_New(sizeof(KoAnalysisRecord)));
        if (!newtib) return 0;
        memset(newtib, 0, sizeof *newtib);
    }
    if (!newtib->result) {
        newtib->result = static_cast<KoPosResult*>(DefHeap_New(sizeof(KoPosResult)));
        if (!newtib->result) return 0;
    }
    newtib->text = analysis_text;
    newtib->length = static_cast<int32_t>(strlen(analysis_text));
    newtib->processed = 0;
    newtib->error = 0;
    newtib->error_code = 0;
    std::unique_ptr<stTTSVar> state(new (std::nothrow) stTTSVar());
    if (!state) return 0;
    xstrncpy(g_szSentence, analysis_text, sizeof g_szSentence);
    const int prepared = SentenceToKorean_New(state.get());
    if (prepared <= 0) {
        newtib->error = 1;
        *code = newtib->error_code;
        return 0;
    }
    newtib->processed = prepared;
    xstrncpy(newtib->sentence, state->acKorText, sizeof newtib->sentence);
    if (!GetPosTagging(newtib->sentence, state.get())) return 0;
    CopyWords(*state, newtib->result);
    GetWordType(analysis_text);
    return 1;
}

}  // namespace

int loadTTS() {
    OpenDict();
    InitKTS();
    InputHanCode(1);
    OutputHanCode(1);
    return 1;
}

int LanguageProcessing(const char* text, NluSentence* sentence) {
    char copy[KO_POS_BUFFER];
    char analysis[KO_POS_BUFFER];
    xstrncpy_whole(copy, text, KO_POS_TEXT_MAX + 1);
    if (Preprocess(copy, analysis) == 0) return 0;
    xstrncpy(sentence->tagger_input, analysis, sizeof sentence->tagger_input);
    int code = 0;
    if (!Analyse(sentence->tagger_input, &code)) return code;
    const int count = Print_POS(sentence);
    unloadTTS();
    CloseDict();
    return count;
}

int qz_pos_tag(const char* text, char* out) {
    char copy[KO_POS_BUFFER];
    char analysis[KO_POS_BUFFER];
    out[0] = '\0';
    xstrncpy_whole(copy, text, KO_POS_TEXT_MAX + 1);
    Remove_Symbols(copy);
    if (Preprocess(copy, analysis) == 0) return 0;
    int code = 0;
    if (!Analyse(analysis, &code)) return code;
    const int count = Print_POS_text(out);
    unloadTTS();
    CloseDict();
    return count;
}
