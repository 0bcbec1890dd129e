// The request set-up and the sentence read-back of english_host.h.
#include "english_host.h"

#include <cstring>

#include "speech/nven.h"
#include "speech/tts_services.h"
#include "speech/tts_state.h"

namespace nven::eng::host {

namespace {
int s_code = -1;
void Collect(int code) { s_code = code; }
}  // namespace

void Start(std::string& text, int language) {
    nVen_TTS_AllocMemory();
    nVen_TTS_InitGlobalData();
    stTTSVar* v = gTI_pVariable;
    v->cLanguage = static_cast<int8_t>(language);
    v->pcText = text.data();
    v->nTextLen = static_cast<int32_t>(text.size());
    v->nSentEnd = 0;
    v->nTextEnded = 0;
    v->nWordCnt = 0;
}

Sentence Next() {
    Sentence s;
    s_code = -1;
    s.phase = nVen_TTS_PreprocessPhase1(Collect);
    s.code = s_code;
    const stTTSVar* v = gTI_pVariable;
    s.next = v->nSentEnd;
    if (s.phase == 0) return s;
    for (int i = 0; i < v->nWordCnt && i < TTS_MAX_WORDS; ++i) {
        const stTTSWord& w = v->astWord[i];
        s.words.push_back({std::string(w.szWord, strnlen(w.szWord, sizeof w.szWord)), w.nTextStart,
                           w.nTextEnd, w.cClass, w.cSubClass, w.cPunct});
    }
    return s;
}

std::string Text() {
    const stTTSVar* v = gTI_pVariable;
    return v->pcText ? std::string(v->pcText, static_cast<size_t>(v->nTextLen > 0 ? v->nTextLen : 0)) : "";
}

}  // namespace nven::eng::host
