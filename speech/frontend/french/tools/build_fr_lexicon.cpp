// build_fr_lexicon OUT [DIC]: writes fr_dic.dat from a Hunspell dictionary with "po:"
// fields (Debian's hunspell-fr-classical by default). Each entry's word, in the one-byte
// text, gets the part-of-speech codes its "po:" fields map to, each with the count 1: the
// source holds no frequencies. Entries of one word form are merged. The file has fewer
// slots than the source has words, so the words are taken in a fixed order until the
// slots and key area are filled: closed classes first, then the other common words by
// length, shortest first, then proper names. Refuses, writing nothing, when the tables
// cannot place every closed-class word.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "english/lexicon_format.h"
#include "french/pos_codes.h"
#include "french/text_code.h"
#include "lexicon_writer.h"

namespace {

// "po:" values and the codes they give; the singular or plural form of a noun or an
// adjective follows "is:pl". Values not listed (mg, pfx, err, locutions, persons...) give
// no code.
struct PoCode {
    const char* po;
    int code;
    int plural;  // the code when the entry also says "is:pl"
};
const PoCode kPoCodes[] = {
    {"nom", FR_NNS, FR_NNP},     {"titr", FR_NNS, FR_NNP},    {"adj", FR_AQS, FR_AQP},
    {"npr", FR_NP, FR_NP},       {"prn", FR_NP, FR_NP},       {"patr", FR_NP, FR_NP},
    {"adv", FR_AV, FR_AV},       {"negadv", FR_AV, FR_AV},    {"advint", FR_AV, FR_AV},
    {"proadv", FR_AV, FR_AV},    {"interj", FR_IT, FR_IT},    {"nb", FR_AN, FR_AN},
    {"nbro", FR_AN, FR_AN},      {"prep", FR_PRE, FR_PRE},    {"prepv", FR_PRE, FR_PRE},
    {"det", FR_ATD, FR_ATD},     {"detpos", FR_AP, FR_AP},    {"detdem", FR_AD, FR_AD},
    {"detind", FR_AI, FR_AI},    {"detneg", FR_AI, FR_AI},    {"detex", FR_AT, FR_AT},
    {"cjco", FR_CJC, FR_CJC},    {"cj", FR_CJC, FR_CJC},      {"cjsub", FR_CJS, FR_CJS},
    {"propersuj", FR_RPS, FR_RPS}, {"properobj", FR_RPC, FR_RPC}, {"prodem", FR_RD, FR_RD},
    {"proind", FR_RI, FR_RI},    {"proint", FR_RT, FR_RT},    {"proneg", FR_RN, FR_RN},
    {"prorel", FR_RR, FR_RR},    {"ponc", FR_SYM, FR_SYM},    {"sign", FR_SYM, FR_SYM},
};

// Articles the source tags "det" like "le": the indefinite and the contracted ones.
const std::map<std::string, int> kArticles = {{"un", FR_ATI}, {"une", FR_ATI}, {"du", FR_ATC},
                                              {"au", FR_ATC}, {"aux", FR_ATC}};

// Codes of one "po:" value, or none. Verb values ("v0".."v3" and their flags) give VB, and
// the auxiliaries' ("v0e", "v0a") also AX.
std::vector<int> CodesOf(const std::string& po, bool plural) {
    if (po.size() >= 2 && po[0] == 'v' && po[1] >= '0' && po[1] <= '3') {
        if (po.rfind("v0e", 0) == 0 || po.rfind("v0a", 0) == 0) return {FR_VB, FR_AX};
        return {FR_VB};
    }
    for (const PoCode& p : kPoCodes)
        if (po == p.po) return {plural ? p.plural : p.code};
    return {};
}

// Order of taking: 0 closed classes, 1 open classes, 2 proper names.
int Rank(const std::set<int>& codes) {
    static const std::set<int> open = {FR_NNS, FR_NNP, FR_AQS, FR_AQP, FR_VB, FR_AV, FR_AX, FR_NP};
    bool closed = std::any_of(codes.begin(), codes.end(), [](int c) { return !open.count(c); });
    if (closed) return 0;
    return codes.size() == 1 && *codes.begin() == FR_NP ? 2 : 1;
}

// The word in the one-byte text when it is letters only (plain letters and accent codes);
// empty otherwise (digits, hyphens, apostrophes, letters without a form).
std::string OneByteWord(const std::string& utf8) {
    std::string out(utf8.size() + 1, '\0');
    utf2ascii(utf8.data(), static_cast<int32_t>(utf8.size()), out.data());
    out.resize(std::strlen(out.c_str()));
    if (out.empty()) return "";
    for (char c : out)
        if (!(c >= 'a' && c <= 'z') && std::strchr("ABCDEFGHIOPUVW", c) == nullptr) return "";
    return out;
}

struct Entry {
    std::set<int> codes;
};

bool ReadDic(const char* path, std::map<std::string, Entry>* words, size_t* lines, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = std::string("cannot read ") + path;
        return false;
    }
    std::string line;
    std::getline(in, line);  // the entry count
    *lines = 0;
    while (std::getline(in, line)) {
        ++*lines;
        std::istringstream fields(line);
        std::string head, field;
        fields >> head;
        std::string word = head.substr(0, head.find('/'));
        std::vector<std::string> pos;
        bool plural = false;
        while (fields >> field) {
            if (field.rfind("po:", 0) == 0) pos.push_back(field.substr(3));
            if (field == "is:pl") plural = true;
        }
        // An acronym written in capitals would lend its codes to the common word it
        // folds into ("CE" and "ce"): the one-byte text has no case.
        if (word.size() > 1 && std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            continue;
        std::string text = OneByteWord(word);
        if (text.empty()) continue;
        std::set<int> codes;
        for (const std::string& p : pos)
            for (int c : CodesOf(p, plural)) codes.insert(c);
        if (codes.empty()) continue;
        if (codes.count(FR_ATD)) {
            auto a = kArticles.find(text);
            if (a != kArticles.end()) {
                codes.erase(FR_ATD);
                codes.insert(a->second);
            }
        }
        (*words)[text].codes.insert(codes.begin(), codes.end());
    }
    return true;
}

// Tag-set string: one "T" item per code with the count 1.
std::string Content(const std::set<int>& codes) {
    std::string out;
    for (int c : codes) {
        if (!out.empty()) out += '\xff';
        out += 'T';
        out += static_cast<char>(c + 1);
        out += '1';
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUT [DIC]\n", argv[0]);
        return 2;
    }
    const char* dic = argc == 3 ? argv[2] : "/usr/share/hunspell/fr.dic";
    std::map<std::string, Entry> entries;
    size_t lines = 0;
    std::string error;
    if (!ReadDic(dic, &entries, &lines, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }

    struct Candidate {
        int rank;
        std::string text;
        const Entry* entry;
    };
    std::vector<Candidate> order;
    for (const auto& [text, entry] : entries) order.push_back({Rank(entry.codes), text, &entry});
    std::stable_sort(order.begin(), order.end(), [](const Candidate& a, const Candidate& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.rank == 0) return false;  // closed classes keep byte order
        return a.text.size() < b.text.size();
    });

    // Every slot may take a word, but a minimal perfect hash of 255 scramble values over
    // buckets of 13-bit offsets cannot fill them all: the open-class words are optional and
    // the tables leave out those they cannot place, the later (longer) ones first.
    const nven::lex::LexiconParams& p = nven::lex::kFrench;
    const size_t maxWords = p.slots;
    const nven::lex::writer::Language french = nven::lex::writer::French();
    size_t keyBytes = 2;  // the sentinel key of the unused slots
    std::vector<nven::lex::writer::Word> words;
    for (const Candidate& c : order) {
        if (words.size() == maxWords) break;
        std::string key = french.keyOf(c.text);
        std::string content = Content(c.entry->codes);
        if (c.text.size() > 59 || key.size() >= static_cast<size_t>(nven::lex::kKeyField) ||
            content.size() >= static_cast<size_t>(nven::lex::kEntryField))
            continue;
        if (keyBytes + key.size() + 1 > static_cast<size_t>(p.tablesAt)) continue;
        keyBytes += key.size() + 1;
        nven::lex::writer::Word w{c.text, content};
        w.optional = c.rank > 0;
        words.push_back(w);
    }

    nven::lex::writer::Written info;
    if (!nven::lex::writer::ReplaceLexicon(argv[1], french, words, &info, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    size_t placed = 0;
    for (const auto& [text, slot] : info.slot) placed += slot >= 0;
    std::printf("%zu source lines, %zu word forms, %zu words, %zu bytes\n", lines, entries.size(), placed, info.size);
    return 0;
}
