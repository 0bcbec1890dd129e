// Writes the English-reading dictionary of the Korean voice (kr_dic_eng1.dat with the
// scrambled words and pronunciations, kr_dic_eng2.dat with the letter ranges and the
// sorted entry index) from word and CMU phone pairs, and reads those pairs from the
// festlex-cmu dictionary (stress dropped).
#pragma once

#include <string>
#include <vector>

namespace kordict {

struct Entry {
    std::string word;           // as written; sorted and indexed case-insensitively
    std::string pronunciation;  // CMU phone symbols, upper case, separated by spaces
};

// The entries of a festival-format CMU dictionary (cmudict-0.4.out), first pronunciation
// of each word; empty when the file cannot be read.
std::vector<Entry> ReadFestivalCmu(const std::string& path);

// Writes both files into dir; false on any I/O failure.
bool Write(const std::string& dir, std::vector<Entry> entries);

// The two files' bytes, for tests that damage them.
struct Files {
    std::string content, index;
};
Files Build(std::vector<Entry> entries);

}  // namespace kordict
