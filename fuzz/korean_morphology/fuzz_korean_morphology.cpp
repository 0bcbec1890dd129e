// Sentences reach the morphological analyser from the request text: whatever the bytes,
// as EUC-KR converted the engine's way, as raw Johab, or as analyser letters, the
// lattice, the best path and the text analysis stay inside their records.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "speech/frontend_korean.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"

extern "C" int SentenceToKorean_New(stTTSVar*) { return 1; }

namespace {

void Require(bool ok) {
    if (!ok) abort();
}

bool Inside(const char* p, const char* base, size_t size) { return p >= base && p < base + size; }

void Check(const stKorMA& ma, const stKorTextAnalysis& ta) {
    Require(ma.nNodeCnt >= 2 && ma.nNodeCnt <= KOR_MA_NODES);
    Require(ma.astNode[0].cTag == _INITI_ && ma.astNode[ma.nNodeCnt - 1].cTag == _FINAL_);
    Require(ma.morPtr < KOR_MA_POOL && ma.nReadingCnt < KOR_MA_READINGS);
    for (int k = 1; k < ma.nNodeCnt; ++k) Require(ma.astNode[k].nBack < k);
    Require(ta.nEojeolCnt >= 0 && ta.nEojeolCnt <= KOR_MA_EOJEOLS);
    int total = 0;
    for (int k = 0; k < ta.nEojeolCnt; ++k) {
        const stKorEojeolMorphs& e = ta.astEojeol[k];
        Require(e.nMorphCnt >= 0);
        total += e.nMorphCnt;
        Require(e.pszMorph == ma.aszMorph + (total - e.nMorphCnt));
        if (ta.apszEojeol[k]) Require(Inside(ta.apszEojeol[k], ma.acAnalText, sizeof ma.acAnalText));
    }
    Require(total <= KOR_MA_PATH);
    for (int i = 0; i < total; ++i) Require(std::memchr(ma.aszMorph[i], 0, KOR_MA_MORPH_TEXT) != nullptr);
}

stKorMA* Work() {
    static std::unique_ptr<stKorMA> ma = [] {
        Require(nVen_TTS_fopen(&g_iorec_TagDict, KOREAN_DICTIONARY, "rb") == 1);
        Require(loadTTS_Korean() == 1);
        nVen_TTS_fclose(&g_iorec_TagDict);
        return std::make_unique<stKorMA>();
    }();
    return ma.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stKorMA* ma = Work();
    static stKorTextAnalysis ta;
    std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    if (text.size() > KOR_MA_TEXT - 1) text.resize(KOR_MA_TEXT - 1);

    // EUC-KR through the engine's Johab conversion.
    std::string johab(text.size() + text.size() / 14 + 2, '\0');
    KorTPP_Wan2Johab(text.c_str(), johab.data(), static_cast<int>(text.size()), gTI_pVariable);
    MAT(johab.c_str(), ma);
    GetTextAnalysis(ma, &ta);
    Check(*ma, ta);

    // The same bytes as a Johab sentence.
    MAT(text.c_str(), ma);
    GetTextAnalysis(ma, &ta);
    Check(*ma, ta);

    // The bytes as one word's letters.
    std::string letters = text.substr(0, KOR_MA_LETTERS / 2);
    PreMorphAn(letters.c_str(), ma);
    Require(ma->morPtr < KOR_MA_POOL && ma->nWSMTop < KOR_MA_WSM);
    for (int i = 0; i <= ma->morPtr; ++i) {
        const stKorMorph& m = ma->astMorph[i];
        Require(std::memchr(m.szText, 0, sizeof m.szText) != nullptr);
        for (int k = 0; k < KOR_MA_LINKS && m.anSucc[k] >= 0; ++k) Require(m.anSucc[k] < i);
    }
    return 0;
}
