// The first step of the English second phase: tags the sentence and copies each word's
// tag and lexicon pronunciation into the engine's word records, with the class change of
// words to be spelled out, the comma of abbreviations and the subordinating conjunctions.
// Also the capital-letter tests word pronunciation uses.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "english/eng_tagger.h"
#include "english/eng_text.h"
#include "speech/tts_state.h"

extern "C" {

const char SubConjunctionList[18][15] = {
    "whether", "whereas", "if",     "unless",  "that",      "when",      "while",       "since",       "as",
    "before",  "because", "though", "although", "otherwise", "hence", "therefore", "furthermore", "nevertheless",
};

}  // extern "C"

namespace {

constexpr int kAbbreviationClass = 16;
constexpr int kMixedClass = 4;
constexpr int kSpelledClass = 2;

// A word record's text holds no terminator when it fills the field.
std::string_view RecordText(const stTTSWord& w) { return {w.szWord, strnlen(w.szWord, sizeof w.szWord)}; }

template <class Text>
int AllCapital(const Text& text) {
    bool upper = false;
    for (char c : text) {
        if (nven::eng::IsLower(static_cast<unsigned char>(c))) return 0;
        upper |= nven::eng::IsUpper(static_cast<unsigned char>(c));
    }
    return upper ? 1 : 0;
}

}  // namespace

extern "C" {

int nVen_GetPOSTagFromTP(void) {
    stTTSVar* v = gTI_pVariable;
    int n = v->nWordCnt;
    if (nVen_Eng_TagAnal_Text(n) < 0 || tSentence == nullptr) return 0;
    const stEngWordList* list = tSentence->ptWordList;
    int i = 0;
    for (int k = 0; k < list->nWordCount && k < ENG_MAX_WORD_ENTRIES; ++k) {
        const stEngTaggedWord& entry = list->ptWord[k];
        if (k > 0 && entry.nWordIdx == list->ptWord[k - 1].nWordIdx) {
            // Another reading of the previous word: the record holds a second code byte.
            stTTSWord& prev = v->astWord[i - 1];
            if (prev.nPosCount == 1) {
                prev.acPos[2] = static_cast<uint8_t>(entry.cTag);
                prev.nPosCount = 2;
            }
            continue;
        }
        if (i >= n || i >= TTS_MAX_WORDS) return 0;  // more tagged words than records
        stTTSWord& w = v->astWord[i];
        w.nPosCount = 1;
        TTS_SetWordPosCode(&w, static_cast<uint8_t>(entry.cTag));
        nven::eng::CopyCut(w.szLexPron, sizeof w.szLexPron, entry.szPron);
        if (entry.nSpellOut == 1 && (w.cClass == kMixedClass || AllCapital(RecordText(w)) == 1))
            w.cClass = kSpelledClass;
        ++i;
    }
    if (i != n) return 0;
    for (int k = 0; k < n; ++k) {
        stTTSWord& w = v->astWord[k];
        std::string_view text = RecordText(w);
        if (!text.empty() && text.back() == ',' && w.cClass == kAbbreviationClass) w.cPunct = 1;
        std::string word(text);
        if (TTS_WordPosCode(&w) == TAG_IN && nVen_Is_POS_SubordinatingConjunction(word.c_str()) == 1)
            TTS_SetWordPosCode(&w, TAG_CS);
    }
    return 1;
}

int nVen_Is_POS_SubordinatingConjunction(const char* text) {
    for (const char* entry : SubConjunctionList)
        if (nven_strcasecmp(text, entry) == 0) return 1;
    return 0;
}

int nVen_IsAllCapitalString(const char* text) { return AllCapital(std::string_view(text)); }

int nVen_IsFirstCapital(const char* text) {
    if (nven::eng::IsLower(static_cast<unsigned char>(text[0]))) return 0;
    if (text[0] == '\0' || text[1] == '\0') return 1;
    for (const char* p = text + 1; *p != '\0'; ++p)
        if (nven::eng::IsUpper(static_cast<unsigned char>(*p))) return 0;
    return 1;
}

int nVen_IsAllCapitalSentence(void) {
    const stTTSVar* v = gTI_pVariable;
    if (v->pcText == nullptr) return 0;
    // The sentence runs from its start up to where the next one begins, inside the text.
    int64_t start = v->unSentStart;
    int64_t end = std::min<int64_t>(v->nSentEnd, v->nTextLen);
    if (end <= start) return 0;
    return AllCapital(std::string_view(v->pcText + start, static_cast<size_t>(end - start)));
}

}  // extern "C"
