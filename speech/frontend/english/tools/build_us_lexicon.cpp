// build_us_lexicon OUT [WORDS]: writes a full-size us_dic.dat from Debian's festival
// dictionaries: the WORDS (12,000 by default) most frequent words that both the part-of-
// speech lexicon and cmudict hold, with their tag counts and stressed pronunciations, and
// the normaliser's replacement and symbol entries. Refuses, writing nothing, when the
// tables cannot place every word.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lexicon_sources.h"
#include "lexicon_writer.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUT [WORDS]\n", argv[0]);
        return 2;
    }
    size_t count = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 12000;
    namespace src = nven::lex::sources;
    std::map<std::string, src::TagCounts> poslex;
    std::map<std::string, std::vector<src::Pronunciation>> cmu;
    std::string error;
    if (!src::ReadSources(&poslex, &cmu, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    std::vector<nven::lex::writer::Word> words;
    for (const auto& [text, entry] : src::FullSizeWords(poslex, cmu, count)) words.push_back({text, entry});
    nven::lex::writer::Written info;
    if (!nven::lex::writer::ReplaceLexicon(argv[1], nven::lex::writer::English(nven::lex::kUS), words, &info, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    std::printf("%zu words, %zu bytes\n", words.size(), info.size);
    return 0;
}
