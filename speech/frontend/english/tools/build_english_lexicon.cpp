// build_us_lexicon OUT [WORDS]: writes a full-size us_dic.dat from Debian's festival
// dictionaries: the WORDS (12,000 by default) most frequent words that both the part-of-
// speech lexicon and cmudict hold, with their tag counts and stressed pronunciations, and
// the normaliser's replacement and symbol entries.
// build_uk_lexicon OUT [WORDS] [MAPPED] (this file built with UK_LEXICON): the
// placeholder uk_dic.dat the same way, with cmudict's pronunciations mapped to the UK
// phone set (no UK pronouncing dictionary is in Debian). MAPPED, when given, receives
// every mapped cmudict word ("word PH PH ..." lines, first pronunciation), which the UK
// data trainer fits the UK letter-to-sound trees to.
// Both refuse, writing nothing, when the tables cannot place every word.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "lexicon_sources.h"
#include "lexicon_writer.h"

namespace {

namespace src = nven::lex::sources;

#if UK_LEXICON
constexpr const nven::lex::LexiconParams& kParams = nven::lex::kUK;
constexpr int kMaxArgs = 4;
const char kUsage[] = "OUT [WORDS] [MAPPED]";
#else
constexpr const nven::lex::LexiconParams& kParams = nven::lex::kUS;
constexpr int kMaxArgs = 3;
const char kUsage[] = "OUT [WORDS]";
#endif

#if UK_LEXICON
bool WriteMapped(const std::map<std::string, std::vector<src::Pronunciation>>& prons, const std::string& path) {
    std::ofstream out(path + ".part");
    for (const auto& [word, list] : prons) {
        out << word;
        for (const auto& ph : list.front().phones) out << ' ' << ph;
        out << '\n';
    }
    out.close();
    return out && std::rename((path + ".part").c_str(), path.c_str()) == 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > kMaxArgs) {
        std::fprintf(stderr, "usage: %s %s\n", argv[0], kUsage);
        return 2;
    }
    size_t count = argc >= 3 ? std::strtoul(argv[2], nullptr, 10) : 12000;
    std::map<std::string, src::TagCounts> poslex;
    std::map<std::string, std::vector<src::Pronunciation>> cmu;
    std::string error;
    if (!src::ReadSources(&poslex, &cmu, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
#if UK_LEXICON
    cmu = src::UkPronunciations(cmu);
#endif
    std::vector<nven::lex::writer::Word> words;
    for (const auto& [text, entry] : src::FullSizeWords(poslex, cmu, count, kParams)) words.push_back({text, entry});
    nven::lex::writer::Written info;
    if (!nven::lex::writer::ReplaceLexicon(argv[1], nven::lex::writer::English(kParams), words, &info, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
#if UK_LEXICON
    if (argc == 4 && !WriteMapped(cmu, argv[3])) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
#endif
    std::printf("%zu words, %zu bytes\n", words.size(), info.size);
    return 0;
}
