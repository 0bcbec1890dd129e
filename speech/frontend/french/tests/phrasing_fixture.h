// Sentences laid out in the engine state for the phrasing tests: words with their text,
// part-of-speech code, phones (as symbols), marks and flags, and the phones read back.
#pragma once

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../phone_set.h"
#include "speech/tts_state.h"

namespace frtest {

struct W {
    std::string text;
    int pos = 0;
    std::string phones;    // blank-separated symbols
    char mark = '\\';
    char punct = 0;
    char symbol = 0;
    char liaison = 0;
    char num_class = 0;
};

inline int Code(const std::string& symbol) {
    for (int c = 1; c < FR_PHONE_COUNT; ++c)
        if (symbol == PhoneTableFre[c].symbol) return c;
    ADD_FAILURE() << "no phone " << symbol;
    return 0;
}

inline void SetPhones(stTTSWord& w, const std::string& symbols) {
    std::istringstream in(symbols);
    std::string s;
    int n = 0;
    std::memset(w.acPhone, 0, sizeof w.acPhone);
    while (in >> s) w.acPhone[n++] = static_cast<uint8_t>(Code(s));
    w.nPhoneCount = static_cast<int16_t>(n);
}

inline stTTSVar* Lay(const std::vector<W>& words) {
    stTTSVar* v = gTI_pVariable;
    std::memset(v->astPhrase, 0, sizeof v->astPhrase);
    std::memset(v->astWord, 0, sizeof v->astWord);
    std::memset(v->astSyllable, 0, sizeof v->astSyllable);
    v->nWordCnt = static_cast<int16_t>(words.size());
    v->nSylTotal = v->nPhraseCnt = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        stTTSWord& w = v->astWord[i];
        std::strncpy(w.szWord, words[i].text.c_str(), sizeof w.szWord);
        TTS_SetWordPosCode(&w, static_cast<int16_t>(words[i].pos));
        SetPhones(w, words[i].phones);
        w.cBreak = words[i].mark;
        w.cPunct = words[i].punct;
        w.cSymbolFlag = words[i].symbol;
        w.cLiaison = words[i].liaison;
        w.cNumClass = words[i].num_class;
        w.nTextStart = static_cast<int16_t>(3 * i);
        w.nTextEnd = static_cast<int16_t>(3 * i + 2);
    }
    return v;
}

inline std::string Phones(const stTTSWord& w) {
    std::string out;
    for (int k = 0; k < w.nPhoneCount; ++k) {
        if (!out.empty()) out += ' ';
        out += w.acPhone[k] < FR_PHONE_COUNT ? PhoneTableFre[w.acPhone[k]].symbol : "?";
    }
    return out;
}

inline std::string Marks(const stTTSVar* v) {
    std::string out;
    for (int i = 0; i < v->nWordCnt; ++i) out += v->astWord[i].cBreak;
    return out;
}

}  // namespace frtest
