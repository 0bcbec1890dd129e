// Writes the English tagger dictionary QZP.db from a word list:
//   qzp_build WORDS OUT
// Each line of WORDS is a word and its tags with counts ("walk VB:30 NN:20"), or a word
// kept whole by the tokeniser and its "$" entry ("c++ $cplusplus"); '#' starts a comment.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "english/eng_lexicon.h"
#include "english/eng_tagger.h"
#include "lexicon_writer.h"

namespace {

int TagNumber(const std::string& name) {
    for (int i = 0; i < ENG_TAG_COUNT; ++i)
        if (name == VWTAGSET[i]) return i;
    return -1;
}

// One tag segment of an entry: "T", the tag number plus 1, the count.
std::string Segment(int tag, const std::string& count) {
    return "T" + std::string(1, static_cast<char>(tag + 1)) + count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WORDS OUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    std::vector<nven::lex::writer::Word> words;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string word, item, entry;
        fields >> word;
        while (fields >> item) {
            if (item[0] == '$' && item.find(':') == std::string::npos) {
                entry = item;
                break;
            }
            const size_t colon = item.find(':');
            const int tag = TagNumber(item.substr(0, colon));
            if (colon == std::string::npos || tag < 0) {
                std::fprintf(stderr, "%s:%d: bad tag %s\n", argv[1], number, item.c_str());
                return 1;
            }
            if (!entry.empty()) entry += "\xff";
            entry += Segment(tag, item.substr(colon + 1));
        }
        words.push_back({word, entry});
        // The tagger's morphological analysis looks words up by their packed key, the
        // text analysis by the lower-cased word: a word with letter pairs is filed under
        // the hash of both, with the one stored key they share.
        char lower[nven::lex::kMaxKeyWord + 1], packed[nven::lex::kMaxKeyWord + 1];
        nVen_MakeLowerCase(lower, word.c_str());
        nVen_ConvertKeyWord(word.c_str(), packed);
        if (std::strcmp(lower, packed) != 0) words.push_back({packed, entry});
    }
    std::string error;
    nven::lex::writer::Written info;
    if (!nven::lex::writer::ReplaceLexicon(argv[2], nven::lex::writer::English(nven::lex::kUS), words, &info,
                                           &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
