// The French token readers the normaliser tries first: emoticons, acronyms and message
// abbreviations and words written without accents, read into French one-byte text. The normaliser hands it one token at a time; the words it
// writes go on to be cut into the sentence's words.
#include <cstring>

#include "french_internal.h"
#include "numbers.h"

namespace fr {

namespace {

// Two-column tables: key and reading, sorted by key in byte order.
struct Row {
    const char* key;
    const char* reading;
};

// Partial tables: the rows that the front-end's own behaviour depends on; the full
// word lists are language data still to come.
const Row kEmoticons[] = {
    {"$_$", "des dollars dans mes yeux"}, {":-(", "trDs triste"}, {":-)", "visage de sourire"},
    {":-p", "une blague"}, {":d", "hahaha"}, {";-)", "clin d'oeil"}, {"<3", "je t'aime"},
    {"^_^", "visage de bonheur"},
};
const Row kAcronyms[] = {
    {"&", "et"}, {"1er", "premier"}, {"E.-u.", "les Etats-unis"}, {"am", "a.m"},
    {"bd", "boulevard"}, {"dr.", "docteur"}, {"etc.", "et cEtEra"}, {"jtm", "je t'aime"},
    {"kg", "kilogramme"}, {"mme.", "madame"}, {"p.s.", "p.s"}, {"rdv", "rendez-vous"},
    {"svp", "s'il vous plait"},
};
const Row kAccentSkip[] = {
    {"cafe", "cafE"}, {"deja", "dEjA"}, {"ete", "EtE"}, {"etre", "Ftre"},
    {"telephone", "tElEphone"}, {"tres", "trDs"}, {"vis-a-vis", "vis-A-vis"}, {"zero", "zEro"},
};

template <size_t N>
const char* Lookup(const Row (&rows)[N], const char* key) {
    int lo = 0, hi = static_cast<int>(N) - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int cmp = std::strcmp(key, rows[mid].key);
        if (cmp == 0) return rows[mid].reading;
        if (cmp < 0) hi = mid - 1;
        else lo = mid + 1;
    }
    return nullptr;
}

template <size_t N>
int Rewrite(const Row (&rows)[N], char* token, const char* suffix, int code) {
    const char* reading = Lookup(rows, token);
    if (reading == nullptr) return 0;
    char out[kTokenSize] = "";
    Append(out, sizeof out, reading);
    Append(out, sizeof out, suffix);
    std::memcpy(token, out, sizeof out);
    return code;
}

}  // namespace

int ReadEmoticon(char* token) { return Rewrite(kEmoticons, token, ",", 1); }
int ReadAcronym(char* token) { return Rewrite(kAcronyms, token, "", 2); }
int ReadAccentSkip(char* token) { return Rewrite(kAccentSkip, token, "", 3); }

int IsNumberWord(const char* word) {
    for (const auto& row : g_szNumberString)
        if (std::strcmp(row, word) == 0) return 1;
    return 0;
}

}  // namespace fr
