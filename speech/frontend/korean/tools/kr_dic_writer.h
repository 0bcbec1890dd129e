// Writes the Korean morpheme dictionary kr_dic.dat (slot, check and key blocks addressed
// by a minimal perfect hash) and the hash's two tables, tab and scramble, as a C++
// source the engine compiles: both must come from one run over one key set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace krdic {

struct Morpheme {
    std::string key;      // letters of the analyser alphabet
    std::string entry;    // one content entry: 'T', 'P', 'F' or 'R' form
};

// Reads the morpheme list (UTF-8; see data/morphemes.txt for the form) and, when given,
// the common nouns of libhangul-data's Hanja word list; the message of the first problem
// goes to error.
bool ReadList(const std::string& path, const std::string& hanja_words, std::vector<Morpheme>* out,
              std::string* error);

struct Dictionary {
    std::string file;                 // kr_dic.dat
    std::vector<uint8_t> tab;         // 32,768 bytes
    std::vector<uint32_t> scramble;   // 256 values below 131,072
    std::vector<std::string> keys;    // every key placed, in first-seen order
    std::vector<std::string> dropped; // keys no table can part from an earlier key's slot
};

// Places the keys; false when they do not fit the slots or the key block.
bool Build(const std::vector<Morpheme>& morphemes, Dictionary* out, std::string* error);

// The tables as a source defining tab and scramble.
std::string TablesSource(const Dictionary& d);

}  // namespace krdic
