// Request texts reach the French front-end unchecked: whatever the bytes, extraction
// moves forward through the text, a sentence holds at most 50 words with their texts
// inside the records, and the text ends after a bounded number of sentences.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "speech/frontend_french.h"
#include "speech/tagger_sentence.h"
#include "speech/tts_state.h"

extern "C" {
stTTSVar g_stTTSVarBase;
stTTSVar* const gTI_pVariable = &g_stTTSVarBase;
stTaggerSentence* tSentence = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4000) return 0;
    std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    stTTSVar* v = gTI_pVariable;
    v->pcText = text.data();
    v->nTextLen = static_cast<int32_t>(text.size());
    v->nSentEnd = 0;
    v->nTextEnded = 0;
    v->cLanguage = static_cast<int8_t>(size % 2 ? TTS_LANG_FRENCH : TTS_LANG_JAPANESE);
    int32_t previous = 0;
    for (size_t round = 0; round <= text.size() + 1; ++round) {
        int next = nVen_ExtractOneSentence_French();
        if (next == 0) {
            if (v->nTextEnded != 1) abort();
            return 0;
        }
        if (next <= previous || next > v->nTextLen) abort();
        if (v->nWordCnt < 1 || v->nWordCnt > FR_SENTENCE_MAX_WORDS) abort();
        for (int w = 0; w < v->nWordCnt; ++w)
            if (strnlen(v->astWord[w].szWord, sizeof v->astWord[w].szWord) == sizeof v->astWord[w].szWord) abort();
        previous = next;
    }
    abort();  // the text never ended
}
