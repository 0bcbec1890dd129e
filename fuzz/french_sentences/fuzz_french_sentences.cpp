// Request texts reach the French front-end unchecked: whatever the bytes, extraction
// moves forward through the text, a sentence holds at most 50 words with their texts
// inside the records, the tagger gives every word a code of the set, every word gets 1 to
// 120 phones of the French set, every boundary gets a mark and the last word a final
// one, liaison and mute e's leave every word 1 to 120 phones in syllables and phrases,
// the pass to unit selection stays inside its arrays, and the text ends after a bounded
// number of sentences.
// The tagger reads a small dictionary written once.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "english/eng_workspace.h"
#include "french/fr_tagger.h"
#include "french/phrasing.h"
#include "french/phone_set.h"
#include "french/word_pron.h"
#include "lexicon_writer.h"
#include "speech/frontend_french.h"
#include "speech/frontend_services.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"

namespace {

std::string Item(int code, int count) { return "T" + std::string(1, static_cast<char>(code + 1)) + std::to_string(count); }

// A dictionary with words whose bases and neighbours reach every rule, opened as the
// engine opens fr_dic.dat; the file goes once it is open.
bool OpenDictionary() {
    char dir[] = "/tmp/fuzz_french_XXXXXX";
    if (mkdtemp(dir) == nullptr) return false;
    std::string path = std::string(dir) + "/fr_dic.dat";
    const std::string sep = "\xff";
    std::vector<nven::lex::writer::Word> words = {
        {"le", Item(FR_ATD, 900) + sep + Item(FR_RPC, 100)}, {"un", Item(FR_ATI, 500) + sep + Item(FR_AN, 50)},
        {"parle", Item(FR_VB, 12) + sep + Item(FR_VFP, 3)}, {"grande", Item(FR_AQS, 20) + sep + Item(FR_NNS, 5)},
        {"rapide", Item(FR_AQS, 25)}, {"est", Item(FR_AX, 40) + sep + Item(FR_VFS, 30)},
        {"je", Item(FR_RPS, 80)}, {"tous", Item(FR_AI, 9)}, {"deux", "S" + sep + "T\x85" "4"},
    };
    nven::lex::writer::Written info;
    std::string error;
    bool ok = nven::lex::writer::WriteLexicon(path, nven::lex::writer::French(), words, &info, &error) &&
              nVen_TTS_fopen(&g_iorec_TagDict, path.c_str(), "rb") == 1;
    unlink(path.c_str());
    rmdir(dir);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool opened = OpenDictionary();
    if (!opened) abort();
    if (size > 4000) return 0;
    std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    stTTSVar* v = gTI_pVariable;
    v->pcText = text.data();
    v->nTextLen = static_cast<int32_t>(text.size());
    v->nSentEnd = 0;
    v->nTextEnded = 0;
    v->cLanguage = static_cast<int8_t>(size % 2 ? TTS_LANG_FRENCH : TTS_LANG_JAPANESE);
    v->pScratchLex = g_pcShareMemory + 4;
    int32_t previous = 0;
    for (size_t round = 0; round <= text.size() + 1; ++round) {
        nVen_tokenStructMemAssign();
        int next = nVen_ExtractOneSentence_French();
        if (next == 0) {
            if (v->nTextEnded != 1) abort();
            return 0;
        }
        if (next <= previous || next > v->nTextLen) abort();
        if (v->nWordCnt < 1 || v->nWordCnt > FR_SENTENCE_MAX_WORDS) abort();
        for (int w = 0; w < v->nWordCnt; ++w)
            if (strnlen(v->astWord[w].szWord, sizeof v->astWord[w].szWord) == sizeof v->astWord[w].szWord) abort();
        if (nVen_GetPOSTagFromTP_French() != 1) abort();
        for (int w = 0; w < v->nWordCnt; ++w) {
            int code = TTS_WordPosCode(&v->astWord[w]);
            if (code < 0 || code >= FR_TAG_COUNT || v->astWord[w].nPosCount != 1) abort();
        }
        // Every word of normalised text gets phones: 1 to 120 codes of the French set.
        if (nVen_GetPhoneInfo_French() != 1) abort();
        for (int w = 0; w < v->nWordCnt; ++w) {
            const stTTSWord& word = v->astWord[w];
            if (word.nPhoneCount < 1 || word.nPhoneCount > TTS_WORD_PHONES) abort();
            for (int k = 0; k < word.nPhoneCount; ++k)
                if (word.acPhone[k] == 0 || word.acPhone[k] >= FR_PHONE_COUNT) abort();
        }
        if (nVen_Predict_BreakIndex_French() != 1) abort();
        for (int w = 0; w < v->nWordCnt; ++w) {
            const char mark = v->astWord[w].cBreak;
            const bool last = w == v->nWordCnt - 1;
            if (last ? mark != '^' && mark != 'Z' : mark != '\\' && mark != '_' && mark != '[') abort();
        }
        if (nVfr_Liaison() != 1) abort();
        int syllables = 0;
        for (int w = 0; w < v->nWordCnt; ++w) {
            const stTTSWord& word = v->astWord[w];
            if (word.nPhoneCount < 1 || word.nPhoneCount > TTS_WORD_PHONES || word.nSylCount < 1) abort();
            syllables += word.nSylCount;
        }
        if (syllables != v->nSylTotal || v->nPhraseCnt < 1) abort();
        if (Pass_To_Synthesis_French() != 1 || g_nPhones < 4 || g_nPhones > 290) abort();
        previous = next;
    }
    abort();  // the text never ended
}
