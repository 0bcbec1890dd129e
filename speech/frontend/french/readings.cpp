// The French token readers the normaliser tries first: emoticons, acronyms and message
// abbreviations and words written without accents, read into French one-byte text. The normaliser hands it one token at a time; the words it
// writes go on to be cut into the sentence's words.
#include <cstring>

#include "french_internal.h"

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

}  // namespace fr

extern "C" {

// The number words of 0 to 99 in byte order, for recognising a written-out number.
const char g_szNumberString_Sort[100][30] = {
    "cinq", "cinquante", "cinquante-cinq", "cinquante-deux", "cinquante-et-un", "cinquante-huit",
    "cinquante-neuf", "cinquante-quatre", "cinquante-sept", "cinquante-six", "cinquante-trois",
    "deux", "dix", "dix-huit", "dix-neuf", "dix-sept", "douze", "huit", "neuf", "onze", "quarante",
    "quarante-cinq", "quarante-deux", "quarante-et-un", "quarante-huit", "quarante-neuf",
    "quarante-quatre", "quarante-sept", "quarante-six", "quarante-trois", "quatorze", "quatre",
    "quatre-vingt-cinq", "quatre-vingt-deux", "quatre-vingt-dix", "quatre-vingt-dix-huit",
    "quatre-vingt-dix-neuf", "quatre-vingt-dix-sept", "quatre-vingt-douze", "quatre-vingt-huit",
    "quatre-vingt-neuf", "quatre-vingt-onze", "quatre-vingt-quatorze", "quatre-vingt-quatre",
    "quatre-vingt-quinze", "quatre-vingt-seize", "quatre-vingt-sept", "quatre-vingt-six",
    "quatre-vingt-treize", "quatre-vingt-trois", "quatre-vingt-un", "quatre-vingts", "quinze",
    "seize", "sept", "six", "soixante", "soixante-cinq", "soixante-deux", "soixante-dix",
    "soixante-dix-huit", "soixante-dix-neuf", "soixante-dix-sept", "soixante-douze",
    "soixante-et-onze", "soixante-et-un", "soixante-huit", "soixante-neuf", "soixante-quatorze",
    "soixante-quatre", "soixante-quinze", "soixante-seize", "soixante-sept", "soixante-six",
    "soixante-treize", "soixante-trois", "treize", "trente", "trente-cinq", "trente-deux",
    "trente-et-un", "trente-huit", "trente-neuf", "trente-quatre", "trente-sept", "trente-six",
    "trente-trois", "trois", "un", "vingt", "vingt-cinq", "vingt-deux", "vingt-et-un", "vingt-huit",
    "vingt-neuf", "vingt-quatre", "vingt-sept", "vingt-six", "vingt-trois", "zEro",
};

int Check_NumberString_French(const char* word, int lo, int hi) {
    return fr::SearchRows(&g_szNumberString_Sort[0][0], 30, 30, word, lo, hi);
}

}  // extern "C"
