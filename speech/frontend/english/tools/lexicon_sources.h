// Readers of the Debian data the full-size US lexicon is built from: word and tag log
// probabilities from festlex-poslex, stressed pronunciations from festlex-cmu. Feed the
// lexicon builder and the tests that check the built file and derived pronunciations
// against the same sources.
#pragma once

#include <map>

#include "english/lexicon_format.h"
#include <string>
#include <vector>

namespace nven::lex::sources {

inline constexpr const char* kPoslexPath = "/usr/share/festival/dicts/wsj.wp39.poslexR";
inline constexpr const char* kCmudictPath = "/usr/share/festival/dicts/cmu/cmudict-0.4.out";

// Tag counts of a lower-cased word: tag number to corpus count (at least 1).
using TagCounts = std::map<int, long>;

// Words of the part-of-speech lexicon, lower-cased, case variants merged. Counts are
// round(exp(log probability) x TagFreq[tag]); punctuation takes its own tag by the word.
bool ReadPoslex(const std::string& path, std::map<std::string, TagCounts>* out, std::string* error);

struct Pronunciation {
    std::string pos;               // the dictionary's class: "nil", "n", "v", "j", ...
    std::vector<std::string> phones; // English phone names with stress digits ("AH0", "K")
};
// Pronunciations of every word, in the dictionary's order; ax becomes AH0.
bool ReadCmudict(const std::string& path, std::map<std::string, std::vector<Pronunciation>>* out,
                 std::string* error);

// Both sources from their Debian paths; false with *error when either cannot be read.
bool ReadSources(std::map<std::string, TagCounts>* poslex, std::map<std::string, std::vector<Pronunciation>>* cmu,
                 std::string* error);

// The tagger entry of a word (without its NUL, at most 79 bytes): its tags, most frequent
// first, and its pronunciations under the language's phone table (0 US, 2 UK), each
// serving the tags of its class. Empty when the word cannot be written (a phone the
// table lacks).
std::string TaggerEntry(const TagCounts& tags, const std::vector<Pronunciation>& prons, int language = 0);

// The words of the full-size file of a language (kUS or kUK): the `count` most frequent
// found in both sources, with the replacement and symbol entries the normaliser uses.
// Word text to entry.
std::map<std::string, std::string> FullSizeWords(const std::map<std::string, TagCounts>& poslex,
                                                 const std::map<std::string, std::vector<Pronunciation>>& cmu,
                                                 size_t count, const LexiconParams& params = kUS);

// The UK placeholder pronunciations: cmudict's, non-rhotic (r dropped before a consonant
// or at the end) and with unstressed AH as the UK schwa AX.
std::vector<std::string> UkPhones(const std::vector<std::string>& us);
std::map<std::string, std::vector<Pronunciation>> UkPronunciations(
    const std::map<std::string, std::vector<Pronunciation>>& cmu);

// The pronunciations of the clitics the tokeniser splits off ("n't", "'ll", "'re", ...),
// which the builder adds with their tags.
const std::vector<std::pair<std::string, std::vector<std::string>>>& CliticPronunciations();

// The replacement ("#") and symbol ("$") entries the builder adds.
const std::vector<std::pair<std::string, std::string>>& NormaliserEntries();

// The words the normaliser and the replacements write, which every file holds, each with
// the tag it takes when the part-of-speech lexicon lacks it; and the US pronunciations of
// those that cmudict lacks.
const std::vector<std::pair<std::string, int>>& ReadingWords();
const std::vector<std::pair<std::string, std::vector<std::string>>>& OwnPronunciations();

// Unit abbreviations written as ordinary words, each with the word whose cmudict
// pronunciation it takes ("kg" is said as "kilograms").
const std::vector<std::pair<std::string, std::string>>& UnitWords();

}  // namespace nven::lex::sources
