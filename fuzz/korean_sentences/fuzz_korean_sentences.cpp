// Arbitrary EUC-KR reaches the Korean front-end as a normalised sentence: whatever the
// bytes, the preparation, tagging, pronunciation, breaks and syllable records stay
// inside their records and leave levels and counts in range.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "speech/frontend_korean.h"
#include "speech/frontend_services.h"
#include "speech/mvtp_bridge.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"

namespace {

void Require(bool ok) {
    if (!ok) abort();
}

void LoadOnce() {
    static bool loaded = [] {
        Require(nVen_TTS_fopen(&g_iorec_TagDict, KOREAN_DICTIONARY, "rb") == 1);
        Require(loadTTS_Korean() == 1);
        nVen_TTS_fclose(&g_iorec_TagDict);
        return true;
    }();
    (void)loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LoadOnce();
    stTTSVar* v = gTI_pVariable;
    size_t n = size < MVTP_SENTENCE_BUF - 1 ? size : MVTP_SENTENCE_BUF - 1;
    std::memset(g_szSentence, 0, sizeof g_szSentence);
    std::memcpy(g_szSentence, data, n);
    if (SentenceToKorean_New(v) <= 0) return 0;
    Require(std::strlen(v->acKorText) < 200);
    Require(GetPosTagging(v->acKorText, v) == 1);
    Require(v->nWordCnt >= 0 && v->nWordCnt <= TTS_MAX_WORDS);
    Require(GetIPInfo(v) == 1);
    for (int k = 0; k < v->nWordCnt; ++k) {
        const stKorEojeol& e = v->astKorEojeol[k];
        Require(e.nBreak >= 1 && e.nBreak <= 4);
        Require(e.nMorphCnt >= 0 && e.nMorphCnt <= TTS_KOR_MORPHS);
        Require(std::memchr(e.szPron, 0, sizeof e.szPron) != nullptr);
    }
    Require(GetCartInfo(v) == 1);
    Require(Sent.nSylTotal >= 0 && Sent.nSylTotal <= KOR_CINFO_MAX);
    return 0;
}
