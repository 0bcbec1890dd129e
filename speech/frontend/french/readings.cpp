// The French token readers the normaliser tries: emoticons, acronyms and message
// abbreviations, words written without accents, clock times and numbers, read into
// French one-byte text. The normaliser hands it one token at a time; the words it
// writes go on to be cut into the sentence's words.
#include <cctype>
#include <cstdio>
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

const char* const kUnits[] = {"zEro", "un", "deux", "trois", "quatre", "cinq", "six", "sept",
                              "huit", "neuf", "dix", "onze", "douze", "treize", "quatorze",
                              "quinze", "seize"};
const char* const kTens[] = {"", "dix", "vingt", "trente", "quarante", "cinquante", "soixante"};

// French words of 0 to 99.
void Below100(int n, char* out, size_t cap) {
    char word[40];
    if (n <= 16) {
        std::snprintf(word, sizeof word, "%s", kUnits[n]);
    } else if (n < 20) {
        std::snprintf(word, sizeof word, "dix-%s", kUnits[n - 10]);
    } else if (n < 70) {
        int t = n / 10, u = n % 10;
        if (u == 0) std::snprintf(word, sizeof word, "%s", kTens[t]);
        else if (u == 1) std::snprintf(word, sizeof word, "%s-et-un", kTens[t]);
        else std::snprintf(word, sizeof word, "%s-%s", kTens[t], kUnits[u]);
    } else if (n < 80) {
        if (n == 71) std::snprintf(word, sizeof word, "soixante-et-onze");
        else if (n < 77) std::snprintf(word, sizeof word, "soixante-%s", kUnits[n - 60]);
        else std::snprintf(word, sizeof word, "soixante-dix-%s", kUnits[n - 70]);
    } else if (n == 80) {
        std::snprintf(word, sizeof word, "quatre-vingts");
    } else if (n < 97) {
        std::snprintf(word, sizeof word, "quatre-vingt-%s", kUnits[n - 80]);
    } else {
        std::snprintf(word, sizeof word, "quatre-vingt-dix-%s", kUnits[n - 90]);
    }
    Append(out, cap, word);
}

// French words of 0 to 999,999.
void ReadInteger(long n, char* out, size_t cap) {
    if (n >= 1000) {
        long thousands = n / 1000;
        if (thousands > 1) {
            ReadInteger(thousands, out, cap);
            Append(out, cap, " ");
        }
        Append(out, cap, "mille");
        n %= 1000;
        if (n == 0) return;
        Append(out, cap, " ");
    }
    if (n >= 100) {
        long hundreds = n / 100;
        if (hundreds > 1) {
            Below100(static_cast<int>(hundreds), out, cap);
            Append(out, cap, " ");
        }
        Append(out, cap, hundreds > 1 && n % 100 == 0 ? "cents" : "cent");
        n %= 100;
        if (n == 0) return;
        Append(out, cap, " ");
    }
    Below100(static_cast<int>(n), out, cap);
}

}  // namespace

int ReadEmoticon(char* token) { return Rewrite(kEmoticons, token, ",", 1); }
int ReadAcronym(char* token) { return Rewrite(kAcronyms, token, "", 2); }
int ReadAccentSkip(char* token) { return Rewrite(kAccentSkip, token, "", 3); }

int IsNumberWord(const char* word) {
    for (int n = 0; n < 100; ++n) {
        char reading[40] = "";
        Below100(n, reading, sizeof reading);
        if (std::strcmp(reading, word) == 0) return 1;
    }
    return 0;
}

int ReadTime(char* token, const char*) {
    const char* p = token;
    int hour = 0, minute = -1, digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p)) && digits < 2) hour = hour * 10 + (*p++ - '0'), ++digits;
    if (digits == 0 || *p != 'h' || hour > 24) return 0;
    ++p;
    digits = 0;
    if (std::isdigit(static_cast<unsigned char>(*p))) {
        minute = 0;
        while (std::isdigit(static_cast<unsigned char>(*p)) && digits < 2) minute = minute * 10 + (*p++ - '0'), ++digits;
        if (minute > 59) return 0;
    }
    for (const char* q = p; *q; ++q)  // only marks may follow
        if (std::isalnum(static_cast<unsigned char>(*q))) return 0;
    char out[kTokenSize] = "";
    if (hour == 1) Append(out, sizeof out, "une");
    else ReadInteger(hour, out, sizeof out);
    Append(out, sizeof out, hour <= 1 ? " heure" : " heures");
    if (minute > 0) {
        Append(out, sizeof out, " ");
        ReadInteger(minute, out, sizeof out);
    }
    Append(out, sizeof out, p);
    std::memcpy(token, out, sizeof out);
    return 8;
}

// Placeholder reading of money and millions: the amount, then the unit word.
int ReadNumbers(char* token, int dollar, int million) {
    char out[kTokenSize] = "";
    bool read = false;
    for (const char* p = token; *p;) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) {
            char c[2] = {*p++, '\0'};
            Append(out, sizeof out, c);
            continue;
        }
        long value = 0;
        int digits = 0;
        const char* run = p;
        for (; std::isdigit(static_cast<unsigned char>(*p)); ++p, ++digits)
            if (digits < 7) value = value * 10 + (*p - '0');  // longer runs are spelled out
        if (digits > 6) {  // beyond the reader's range: digit by digit
            for (const char* d = run; d < p; ++d) {
                Append(out, sizeof out, " ");
                Below100(*d - '0', out, sizeof out);
            }
            Append(out, sizeof out, " ");
        } else {
            Append(out, sizeof out, " ");
            ReadInteger(value, out, sizeof out);
            Append(out, sizeof out, " ");
        }
        read = true;
    }
    if (read && million) Append(out, sizeof out, " millions");
    if (read && dollar) Append(out, sizeof out, " dollars");
    std::memcpy(token, out, sizeof out);
    if (!read) return 0;
    return million ? 100 : 11;
}

}  // namespace fr
