// Hand-filled sentence records for the label builder: phrases of words of syllables of
// phones, written into the engine state as a front-end leaves them. The label tests and
// label_dump build their sentences through it.
//
// Plain description, one item a line ('#' starts a comment):
//   language <code>                      engine language code (default 0)
//   phrase                               starts a phrase
//   word <pos code> <break mark>         starts a word of the current phrase
//   syllable <code>[:<type>[:<mark>]]... a syllable of the current word; type 2 marks
//                                        the vowel (default 1), mark the phone's digit
#pragma once

#include <string>
#include <vector>

namespace htslabel {

struct SylDesc {
    std::vector<int> phones;  // phone codes
    std::vector<int> types;   // 2 marks the vowel; 1 where missing
    std::string marks;        // per-phone digits; '0' where missing
};
struct WordDesc {
    int pos = 0;
    char brk = '\\';
    std::vector<SylDesc> syls;
};
using PhraseDesc = std::vector<WordDesc>;

struct SentenceDesc {
    int language = 0;
    std::vector<PhraseDesc> phrases;
};

// Writes the records into gTI_pVariable. Empty on success, else what does not fit.
std::string FillSentence(const SentenceDesc& sentence);
// Empty on success, else the line that could not be read.
std::string ParseSentence(const std::string& text, SentenceDesc* sentence);

}  // namespace htslabel
