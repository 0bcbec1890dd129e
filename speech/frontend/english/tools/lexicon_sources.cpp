// Parsing of the two festival dictionaries and the choice and encoding of the full-size
// file's words. The phone codes come from the US phone table, so the engine's selection
// is pointed at it before an entry is encoded.
#include "lexicon_sources.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <cstring>
#include <set>

#include "english/eng_lexicon.h"
#include "english/eng_tagger.h"
#include "english/phone_inventory.h"

namespace nven::lex::sources {
namespace {

// The quoted word that opens a line, with backslash escapes; false when there is none.
bool QuotedWord(const std::string& line, size_t* at, std::string* word) {
    if (line.compare(0, 2, "(\"") != 0) return false;
    word->clear();
    size_t i = 2;
    for (; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        *word += line[i];
    }
    if (i >= line.size()) return false;
    *at = i + 1;
    return true;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The tag a punctuation word takes in the tag set; -1 for none.
int PunctuationTag(const std::string& word) {
    static const std::map<std::string, int> kTags = {
        {",", TAG_COMMA}, {".", TAG_PERIOD}, {"!", TAG_PERIOD}, {"?", TAG_PERIOD},   {":", TAG_COLON},
        {";", TAG_COLON}, {"--", TAG_COLON}, {"...", TAG_COLON}, {"(", TAG_LPAREN}, {")", TAG_RPAREN},
        {"{", TAG_LPAREN}, {"}", TAG_RPAREN}, {"``", TAG_OPEN_QUOTE}, {"`", TAG_OPEN_QUOTE},
        {"''", TAG_CLOSE_QUOTE}, {"'", TAG_CLOSE_QUOTE}, {"#", TAG_HASH}, {"$", TAG_DOLLAR}};
    auto it = kTags.find(word);
    return it == kTags.end() ? -1 : it->second;
}

bool IsVowel(const std::string& phone) {
    static const std::set<std::string> kVowels = {"aa", "ae", "ah", "ao", "aw", "ax", "ay", "eh",
                                                  "er", "ey", "ih", "iy", "ow", "oy", "uh", "uw"};
    return kVowels.count(phone) != 0;
}

// The word's tags a pronunciation of this dictionary class serves.
std::vector<int> TagsOfClass(const std::string& pos) {
    if (pos == "n") return {TAG_NN, TAG_NNS, TAG_NNP, TAG_NNPS};
    if (pos == "v") return {TAG_VB, TAG_VBD, TAG_VBG, TAG_VBN, TAG_VBP, TAG_VBZ};
    if (pos == "j") return {TAG_JJ, 15 /* JJR */, TAG_JJS};
    return {};
}

}  // namespace

bool ReadPoslex(const std::string& path, std::map<std::string, TagCounts>* out, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line, word;
    while (std::getline(in, line)) {
        size_t at = 0;
        if (!QuotedWord(line, &at, &word)) continue;
        // Pairs "(tag logprob)" inside the first list.
        for (size_t open = line.find('(', at); open != std::string::npos; open = line.find('(', open + 1)) {
            size_t space = line.find(' ', open);
            size_t close = line.find(')', open);
            if (space == std::string::npos || close == std::string::npos || space > close) continue;
            std::string name = line.substr(open + 1, space - open - 1);
            if (name.empty() || name[0] == '(') continue;
            char* end = nullptr;
            std::string number = line.substr(space + 1, close - space - 1);
            double lp = std::strtod(number.c_str(), &end);
            if (end == number.c_str()) continue;
            std::string upper = name;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // "of" has a tag of its own there; here it is a preposition like any other.
            int tag = upper == "PUNC" ? PunctuationTag(word) : upper == "OF" ? TAG_IN : nVen_TagIdx(upper.c_str());
            if (tag < 0 || tag >= ENG_MODEL_TAGS) continue;
            long count = std::max(1L, std::lround(std::exp(lp) * TagFreq[tag]));
            (*out)[Lower(word)][tag] += count;
        }
    }
    return true;
}

bool ReadCmudict(const std::string& path, std::map<std::string, std::vector<Pronunciation>>* out,
                 std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line, word;
    while (std::getline(in, line)) {
        size_t at = 0;
        if (!QuotedWord(line, &at, &word)) continue;
        Pronunciation p;
        // Tokens after the word: the class, then ((phones) stress) per syllable.
        std::vector<std::string> tokens;
        for (size_t i = at; i < line.size();) {
            char c = line[i];
            if (c == '(' || c == ')') {
                tokens.emplace_back(1, c);
                ++i;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
            } else {
                size_t j = i;
                while (j < line.size() && line[j] != '(' && line[j] != ')' && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
                tokens.push_back(line.substr(i, j - i));
                i = j;
            }
        }
        int depth = 1;
        std::vector<std::string> syllable;
        bool ok = true;
        for (const std::string& t : tokens) {
            if (t == "(") {
                ++depth;
                if (depth == 4) syllable.clear();
            } else if (t == ")") {
                --depth;
            } else if (depth == 1 && p.pos.empty()) {
                p.pos = t;
            } else if (depth == 4) {
                syllable.push_back(t);
            } else if (depth == 3) {
                for (const std::string& ph : syllable) {
                    if (ph == "ax") p.phones.push_back("AH0");
                    else if (IsVowel(ph)) p.phones.push_back(ph + t);
                    else p.phones.push_back(ph);
                }
                syllable.clear();
            }
        }
        for (std::string& ph : p.phones)
            for (char& c : ph) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (ok && !p.phones.empty()) (*out)[word].push_back(std::move(p));
    }
    return true;
}

bool ReadSources(std::map<std::string, TagCounts>* poslex, std::map<std::string, std::vector<Pronunciation>>* cmu,
                 std::string* error) {
    return ReadPoslex(kPoslexPath, poslex, error) && ReadCmudict(kCmudictPath, cmu, error);
}

std::string TaggerEntry(const TagCounts& tags, const std::vector<Pronunciation>& prons, int language) {
    nVen_SetTTS_Variable_UK(language);  // phone codes of the language's table
    std::vector<std::pair<int, long>> order(tags.begin(), tags.end());
    std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.second > b.second; });
    std::vector<std::string> codes;
    for (const Pronunciation& p : prons) {
        std::string c;
        for (const std::string& ph : p.phones) {
            int code = nven::eng::PhoneCodeOfName(ph.c_str());
            if (code <= 0) return "";
            c += static_cast<char>(code);
        }
        if (c.size() > ENG_PRON_CODES) continue;
        if (std::find(codes.begin(), codes.end(), c) != codes.end()) continue;
        codes.push_back(c);
    }
    if (codes.empty()) return "";
    auto build = [&](size_t tagCount) {
        std::string e;
        for (size_t i = 0; i < tagCount; ++i) {
            if (!e.empty()) e += '\xff';
            e += 'T';
            e += static_cast<char>(order[i].first + 1);
            e += std::to_string(order[i].second);
        }
        std::vector<std::string> seen;
        for (size_t k = 0; k < prons.size(); ++k) {
            std::string c;
            for (const std::string& ph : prons[k].phones) c += static_cast<char>(nven::eng::PhoneCodeOfName(ph.c_str()));
            if (c.size() > ENG_PRON_CODES || std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
            seen.push_back(c);
            std::string served;
            for (int t : TagsOfClass(prons[k].pos))
                for (size_t i = 0; i < tagCount; ++i)
                    if (order[i].first == t) served += static_cast<char>(t + 1);
            if (served.empty()) served = std::string(1, static_cast<char>(TAG_NULL + 1));
            std::string seg = "\xffP" + served + "|" + c;
            if (e.size() + seg.size() > kEntryField - 1) {
                if (seen.size() == 1) return std::string();  // not even one pronunciation fits
                break;
            }
            e += seg;
        }
        return e;
    };
    for (size_t n = order.size(); n >= 1; --n) {
        std::string e = build(n);
        if (!e.empty()) return e;
    }
    return "";
}

const std::vector<std::pair<std::string, std::string>>& NormaliserEntries() {
    static const std::vector<std::pair<std::string, std::string>> kEntries = {
        {"dr", "#doctor"}, {"mr", "#mister"}, {"mrs", "#missus"}, {"st", "#street"}, {"vs", "#versus"},
        // With their period the titles are abbreviations the sentence goes on after.
        {"dr.", "#doctor"}, {"mr.", "#mister"}, {"mrs.", "#missus"}, {"st.", "#street"},
        // And so are the months' (not "May.", a word of its own): "Jan. 1" is a date.
        {"jan.", "#january"}, {"feb.", "#february"}, {"mar.", "#march"}, {"apr.", "#april"},
        {"jun.", "#june"}, {"jul.", "#july"}, {"aug.", "#august"}, {"sep.", "#september"},
        {"sept.", "#september"}, {"oct.", "#october"}, {"nov.", "#november"}, {"dec.", "#december"},
        {"etc", "#et cetera"}, {"asap", "#as soon as possible"}, {":)", "$smile"}, {":-)", "$smile"},
        {":(", "$frown"}, {";)", "$wink"}, {"&", "$and"}, {"@", "$at"}, {"+", "$plus"}, {"=", "$equals"},
        // Titles, street names and the like as a reader says them; with their period, so
        // that "Prof. Lee" stays one sentence. British text writes most titles without one.
        // "Inc." is left to be said "ink", as kal16 says it in the voices' training text.
        {"etc.", "#et cetera"}, {"vs.", "#versus"}, {"ms", "#miz"}, {"ms.", "#miz"}, {"prof", "#professor"},
        {"prof.", "#professor"}, {"gen.", "#general"}, {"capt.", "#captain"}, {"sgt.", "#sergeant"},
        {"lt.", "#lieutenant"}, {"gov.", "#governor"}, {"jr.", "#junior"}, {"sr.", "#senior"},
        {"mt.", "#mount"}, {"ave.", "#avenue"}, {"rd.", "#road"}, {"blvd", "#boulevard"},
        {"blvd.", "#boulevard"}, {"dept.", "#department"}, {"ltd", "#limited"},
        {"ltd.", "#limited"}, {"approx", "#approximately"}, {"approx.", "#approximately"},
        {"mph", "#miles per hour"},
    };
    return kEntries;
}

const std::vector<std::pair<std::string, std::vector<std::string>>>& CliticPronunciations() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> kClitics = {
        {"n't", {"N", "T"}}, {"'ll", {"L"}}, {"'re", {"ER0"}}, {"'ve", {"V"}}, {"'d", {"D"}}, {"'m", {"M"}},
    };
    return kClitics;
}

const std::vector<std::pair<std::string, int>>& ReadingWords() {
    static const std::vector<std::pair<std::string, int>> kWords = [] {
        std::vector<std::pair<std::string, int>> w;
        for (const char* n : {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
                              "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
                              "eighteen", "nineteen", "twenty", "thirty", "forty", "fifty", "sixty", "seventy",
                              "eighty", "ninety", "hundred", "thousand", "million", "billion", "trillion"})
            w.emplace_back(n, TAG_CD);
        for (const char* n : {"mister", "missus", "saint", "doctor"}) w.emplace_back(n, TAG_NNP);
        for (const char* n : {"street", "point", "dollars", "cents", "percent", "degrees", "minus"})
            w.emplace_back(n, TAG_NN);
        for (const char* n : {"a.m.", "p.m."}) w.emplace_back(n, TAG_RB);
        for (const char* n : {"professor", "general", "captain", "sergeant", "lieutenant", "governor", "junior",
                              "senior", "mount", "miz"})
            w.emplace_back(n, TAG_NNP);
        for (const char* n : {"avenue", "road", "boulevard", "department", "miles", "hour", "example", "com", "org"})
            w.emplace_back(n, TAG_NN);
        for (const char* n : {"limited", "approximately", "versus", "per"}) w.emplace_back(n, TAG_JJ);
        return w;
    }();
    return kWords;
}

const std::vector<std::pair<std::string, std::vector<std::string>>>& OwnPronunciations() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> kOwn = {
        {"missus", {"M", "IH1", "S", "AH0", "Z"}},
        // The times of day are said by their letters ("a.m." is no article and "m"); with
        // the entry their period does not end the sentence either.
        {"a.m.", {"EY1", "EH1", "M"}},
        {"p.m.", {"P", "IY1", "EH1", "M"}},
        {"miz", {"M", "IH1", "Z"}},
    };
    return kOwn;
}

const std::vector<std::pair<std::string, std::string>>& UnitWords() {
    static const std::vector<std::pair<std::string, std::string>> kUnits = {
        {"kg", "kilograms"}, {"km", "kilometers"}, {"ml", "milliliters"},
        {"mg", "milligrams"}, {"lb", "pounds"},    {"lbs", "pounds"},     {"hr", "hours"},
        {"hrs", "hours"},
        // The imperial units are written with a period inside a sentence ("2 oz. of oil").
        {"oz.", "ounces"}, {"lb.", "pounds"}, {"lbs.", "pounds"}, {"hr.", "hours"}, {"hrs.", "hours"},
    };
    return kUnits;
}

std::map<std::string, std::string> FullSizeWords(const std::map<std::string, TagCounts>& poslex,
                                                 const std::map<std::string, std::vector<Pronunciation>>& cmu,
                                                 size_t count, const LexiconParams& params) {
    const int language = &params == &kUK ? 2 : 0;
    std::map<std::string, std::string> extra(NormaliserEntries().begin(), NormaliserEntries().end());
    // The tokeniser splits contractions off; cmudict only knows the whole words, so the
    // clitics get their own pronunciations, with their tags from the part-of-speech lexicon.
    for (const auto& [clitic, phones] : CliticPronunciations()) {
        auto tags = poslex.find(clitic);
        if (tags == poslex.end()) continue;
        std::string entry = TaggerEntry(tags->second, {Pronunciation{"nil", phones}}, language);
        if (!entry.empty()) extra[clitic] = entry;
    }
    std::vector<std::pair<long, std::string>> ranked;
    for (const auto& [word, tags] : poslex) {
        if (!cmu.count(word) || extra.count(word) || word.size() > static_cast<size_t>(kMaxKeyWord)) continue;
        long total = 0;
        for (const auto& tc : tags) total += tc.second;
        ranked.emplace_back(total, word);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](auto& a, auto& b) { return a.first > b.first; });
    std::map<std::string, std::string> words = extra;
    // Two words whose hash agrees in every bit the tables use can never both be found.
    std::set<std::pair<uint32_t, uint32_t>> hashes;
    auto fits = [&](const std::string& w) {
        char key[kMaxKeyWord + 1];
        nVen_ConvertKeyWord(w.c_str(), key);
        if (std::strlen(key) >= static_cast<size_t>(kKeyField)) return false;
        uint32_t v = nVen_db_lookup(w.data(), static_cast<uint32_t>(w.size()), params.initval);
        return hashes.insert({v & params.tabMask, v >> params.shift}).second;
    };
    for (const auto& e : extra) fits(e.first);
    for (const auto& [total, word] : ranked) {
        if (words.size() >= count + extra.size()) break;
        std::string entry = TaggerEntry(poslex.at(word), cmu.at(word), language);
        if (entry.empty() || !fits(word)) continue;
        words[word] = entry;
    }
    // The words the normaliser and the replacement entries write are read in every text,
    // however rare the festival lists rank them: those the ranking left out come in after
    // it (so the ranked choice, and the letter-to-sound training over it, stay as they
    // are), each with its own tags (or the tag its readings take) and cmudict's
    // pronunciation (or its own where cmudict has none).
    for (const auto& [word, tag] : ReadingWords()) {
        if (words.count(word)) continue;
        std::vector<Pronunciation> prons;
        if (auto it = cmu.find(word); it != cmu.end()) prons = it->second;
        for (const auto& [own, phones] : OwnPronunciations())
            if (prons.empty() && own == word) prons.push_back(Pronunciation{"nil", language == 2 ? UkPhones(phones) : phones});
        if (prons.empty()) continue;
        auto tags = poslex.find(word);
        const TagCounts counts = tags != poslex.end() ? tags->second : TagCounts{{tag, 1}};
        std::string entry = TaggerEntry(counts, prons, language);
        if (!entry.empty() && fits(word)) words[word] = entry;
    }
    // The units keep their abbreviation as the word and take the plural's pronunciation;
    // the pronunciation drops its last phone after "one".
    for (const auto& [unit, plural] : UnitWords()) {
        auto it = cmu.find(plural);
        if (words.count(unit) || it == cmu.end()) continue;
        std::string entry = TaggerEntry(TagCounts{{TAG_NNS, 1}}, it->second, language);
        if (!entry.empty() && fits(unit)) words[unit] = entry;
    }
    return words;
}

std::vector<std::string> UkPhones(const std::vector<std::string>& us) {
    auto vowel = [](const std::string& p) { return !p.empty() && p.back() >= '0' && p.back() <= '2'; };
    std::vector<std::string> uk;
    for (size_t i = 0; i < us.size(); ++i) {
        // Non-rhotic: r only before a vowel.
        if (us[i] == "R" && (i + 1 == us.size() || !vowel(us[i + 1]))) continue;
        uk.push_back(us[i] == "AH0" ? "AX0" : us[i]);
    }
    return uk;
}

std::map<std::string, std::vector<Pronunciation>> UkPronunciations(
    const std::map<std::string, std::vector<Pronunciation>>& cmu) {
    std::map<std::string, std::vector<Pronunciation>> uk;
    for (const auto& [word, prons] : cmu)
        for (const Pronunciation& p : prons) uk[word].push_back({p.pos, UkPhones(p.phones)});
    return uk;
}

}  // namespace nven::lex::sources
