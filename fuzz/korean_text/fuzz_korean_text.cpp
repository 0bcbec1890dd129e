// Request texts reach the Korean front-end unchecked: whatever the bytes, every
// normalisation pass keeps to its bound, the normalised sentence fits the work buffer,
// and extraction moves forward in pieces of at most 140 bytes until the text ends.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "speech/frontend_korean.h"
#include "speech/mvtp_bridge.h"
#include "speech/tts_state.h"

extern "C" int SentenceToKorean_New(stTTSVar*) { return 1; }

namespace {

void Require(bool ok) {
    if (!ok) abort();
}

size_t Len(const char* s, size_t cap) { return strnlen(s, cap); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4000) return 0;
    std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    g_nTTS_Application = size % 3 == 0 ? 8 : 0;

    // Each pass on its own over one sentence buffer.
    char sentence[KOR_SENTENCE_BUF] = {}, work[KOR_WORK_BUF];
    std::memcpy(sentence, text.data(), std::min(text.size(), sizeof sentence - 1));
    char copy[KOR_SENTENCE_BUF];
    std::memcpy(copy, sentence, sizeof copy);
    read_KorUserDictionary(copy);
    Require(Len(copy, sizeof copy) < KOR_SENTENCE_BUF);
    std::memcpy(copy, sentence, sizeof copy);
    copy[KOR_WORK_BUF - 1] = '\0';
    Require(read_Special(copy, work) <= 299);
    read_twoSpecial(copy, work);
    Require(Len(work, sizeof work) < KOR_WORK_BUF);
    std::memcpy(copy, sentence, sizeof copy);
    copy[KOR_WORK_BUF - 1] = '\0';
    read_English(copy, work);
    Require(Len(work, sizeof work) < KOR_WORK_BUF);
    for (void (*pass)(char*) : {Spacing_NUM_ALPHA_before_HAN, ProcessSentEnd_Char, ProcessSentEbook, Add_IP_at_Number}) {
        std::memcpy(copy, sentence, sizeof copy);
        copy[KOR_WORK_BUF - 1] = '\0';
        pass(copy);
        Require(Len(copy, sizeof copy) < KOR_SENTENCE_BUF);
    }
    std::memcpy(copy, sentence, sizeof copy);
    copy[KOR_WORK_BUF - 1] = '\0';
    readPhoneNumberFormat(copy, work);
    read_ExceptionTime(copy);
    readDateFormat(copy, work);
    Require(Len(copy, sizeof copy) < KOR_WORK_BUF);
    Require(read_Number(copy, work) <= 299);

    // The whole pipeline.
    std::memcpy(copy, sentence, sizeof copy);
    int n = Kor_TextNormalization(copy);
    Require(n >= 0 && Len(copy, sizeof copy) < KOR_WORK_BUF);

    // Extraction through the whole text.
    stTTSVar* v = gTI_pVariable;
    v->pcText = text.data();
    v->nTextLen = static_cast<int32_t>(text.size());
    v->nSentEnd = 0;
    v->nTextEnded = 0;
    int previous = 0;
    for (size_t round = 0; round <= text.size() + 1; ++round) {
        int end = Kor_ExtractOneSentence();
        if (end == 0) {
            Require(v->nTextEnded == 1);
            return 0;
        }
        Require(end > previous && end <= v->nTextLen);
        Require(end - static_cast<int>(v->unSentStart) <= 140);
        Require(Len(g_szSentence, sizeof g_szSentence) < KOR_WORK_BUF);
        previous = end;
    }
    abort();  // the text never ended
}
