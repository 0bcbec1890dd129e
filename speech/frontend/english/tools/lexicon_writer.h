// Builds lexicon files in the layout of lexicon_format.h from a handful of words, for
// tests: every word lands on a chosen (or the next free) slot by the scramble and tab
// values the writer picks, and unused slots point at a sentinel key no word converts to.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "english/lexicon_format.h"

namespace nven::lex::writer {

struct Word {
    std::string text;      // the word as a caller looks it up
    std::string entry;     // its entry text, without the NUL
    int slot = -1;         // the slot it must land on; -1 for the next free one
    bool stored = true;    // false: not in the file, only steered onto `slot`
    bool optional = false; // may be left out when the tables cannot place it (slot -1)
};

struct Language {
    const LexiconParams* params;
    std::function<std::string(const std::string&)> hashText;  // the bytes that are hashed
    std::function<std::string(const std::string&)> keyOf;     // the stored key
};
Language English(const LexiconParams& params);  // kUS or kUK: lower-cased, converted
Language French();

struct Written {
    int32_t contStart = 0, hashStart = 0, keyStart = 0;
    std::map<std::string, int> slot;          // by word text; -1 for a word left out
    size_t size = 0;                          // bytes written
};

// Writes the file; false with a reason when a word cannot be placed or does not fit.
bool WriteLexicon(const std::string& path, const Language& language,
                  const std::vector<Word>& words, Written* info, std::string* error);
// The same through path + ".part", renamed onto path once whole: a failed build leaves
// neither file behind, and an older file at path stays until the new one is complete.
bool ReplaceLexicon(const std::string& path, const Language& language, const std::vector<Word>& words,
                    Written* info, std::string* error);

}  // namespace nven::lex::writer
