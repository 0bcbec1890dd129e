// build_uk_lexicon OUT [WORDS] [MAPPED]: writes the placeholder uk_dic.dat: the WORDS
// (12,000 by default) most frequent words of the part-of-speech lexicon and cmudict, as
// the US file holds them, with cmudict's pronunciations mapped to the UK phone set (no
// UK pronouncing dictionary is in Debian). MAPPED, when given, receives every mapped
// cmudict word ("word PH PH ..." lines, first pronunciation), which the UK data trainer
// fits the UK letter-to-sound trees to. Writes nothing when the tables cannot place
// every word.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "lexicon_sources.h"
#include "lexicon_writer.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s OUT [WORDS] [MAPPED]\n", argv[0]);
        return 2;
    }
    size_t count = argc >= 3 ? std::strtoul(argv[2], nullptr, 10) : 12000;
    namespace src = nven::lex::sources;
    std::map<std::string, src::TagCounts> poslex;
    std::map<std::string, std::vector<src::Pronunciation>> cmu;
    std::string error;
    if (!src::ReadSources(&poslex, &cmu, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    const auto uk = src::UkPronunciations(cmu);
    std::vector<nven::lex::writer::Word> words;
    for (const auto& [text, entry] : src::FullSizeWords(poslex, uk, count, nven::lex::kUK)) words.push_back({text, entry});
    nven::lex::writer::Written info;
    if (!nven::lex::writer::ReplaceLexicon(argv[1], nven::lex::writer::English(nven::lex::kUK), words, &info, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    if (argc == 4) {
        std::ofstream mapped(std::string(argv[3]) + ".part");
        for (const auto& [word, prons] : uk) {
            mapped << word;
            for (const auto& ph : prons.front().phones) mapped << ' ' << ph;
            mapped << '\n';
        }
        mapped.close();
        if (!mapped || std::rename((std::string(argv[3]) + ".part").c_str(), argv[3]) != 0) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
            return 1;
        }
    }
    std::printf("%zu words, %zu bytes\n", words.size(), info.size);
    return 0;
}
