// Repairs of the rule output, which sounds one letter at a time: a first pass over every
// letter-to-sound word (lax vowels before vowels, AH before R, a lax vowel before ER)
// and a pass for capitalised words (glide pairs, diphthong glides, vowel pairs, and a
// schwa inside a word-initial consonant cluster English does not allow).
#include <cstring>
#include <initializer_list>

#include "english/eng_pron.h"

extern "C" {

const char* const const_vowel_list[] = {"aa", "ae", "ah", "ao", "aw", "ay", "eh", "er", "ey",
                                        "ih", "iy", "ow", "oy", "uh", "uw", ""};
const char* const const_lax_vowel_list[] = {"aa", "ae", "ao", "eh", "ih", "uh", ""};

}  // extern "C"

namespace {

constexpr int kSlots = 120;
char s_cluster[16];

bool Is(const char* name, const char* a) { return std::strcmp(name, a) == 0; }
bool IsAny(const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (Is(name, n)) return true;
    return false;
}
bool IsVowel(const char* name) { return nVen_IsInTable(name, const_vowel_list) == 1; }

// Cuts the text into the phone-name slots; the number of names, 0 for none, -1 when a
// name or the count does not fit the slots.
int Cut(const char* phones) {
    int n = 0;
    for (const char* p = phones;;) {
        while (*p == ' ') ++p;
        if (*p == '\0') break;
        size_t len = std::strcspn(p, " \n\r");
        if (len >= sizeof pPhonemesWord[0] || n == kSlots) return -1;
        std::memcpy(pPhonemesWord[n], p, len);
        pPhonemesWord[n][len] = '\0';
        ++n;
        p += len;
        while (*p == '\n' || *p == '\r') ++p;
    }
    return n;
}

// The two- and three-phone onsets the capital-word pass consults: all but "W Y".
bool ListedOnset(const char* cluster) {
    for (const char* const* e = CC_onset; *e != nullptr; ++e)
        if (std::strchr(*e, ' ') != nullptr && std::strcmp(*e, "W Y") != 0 && std::strcmp(*e, cluster) == 0)
            return true;
    return false;
}

bool Listed(std::initializer_list<const char*> names) {
    s_cluster[0] = '\0';
    for (const char* n : names) {
        if (s_cluster[0] != '\0') std::strcat(s_cluster, " ");
        std::strcat(s_cluster, n);
    }
    for (char* c = s_cluster; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 32);
    return ListedOnset(s_cluster);
}

// Output of the capital-word pass; overflow refuses the word.
size_t s_outLen = 0;
bool s_outFull = false;
void Emit(const char* name) {
    size_t l = std::strlen(name);
    if (s_outLen + l + 1 >= sizeof szLexicalBuf) {
        s_outFull = true;
        return;
    }
    std::memcpy(szLexicalBuf + s_outLen, name, l);
    s_outLen += l;
    szLexicalBuf[s_outLen++] = ' ';
    szLexicalBuf[s_outLen] = '\0';
}

}  // namespace

extern "C" {

int nVen_IsVowelInString(const char* phones) {
    for (const char* p = phones;;) {
        while (*p == ' ') ++p;
        if (*p == '\0') return 0;
        size_t len = std::strcspn(p, " \n\r");
        char name[8];
        if (len < sizeof name) {
            std::memcpy(name, p, len);
            name[len] = '\0';
            if (IsVowel(name)) return 1;
        }
        p += len;
        while (*p == '\n' || *p == '\r') ++p;
    }
}

int nVen_postprocess_phone(char* phones) {
    int n = Cut(phones);
    if (n <= 0) return 0;
    char(*P)[5] = pPhonemesWord;
    if (Is(P[n - 1], "ih")) std::strcpy(P[n - 1], "iy");
    else if (Is(P[n - 1], "uh")) std::strcpy(P[n - 1], "uw");
    for (int i = 1; i < n; ++i) {
        char* prev = P[i - 1];
        char* cur = P[i];
        if (Is(prev, "ah") && (Is(cur, "r") || Is(cur, "er"))) {
            prev[0] = '\0';
            std::strcpy(cur, "er");
        } else if (nVen_IsInTable(prev, const_lax_vowel_list) && Is(cur, "er")) {
            std::strcpy(cur, "r");
        } else if (IsVowel(cur)) {
            if (Is(prev, "ih")) std::strcpy(prev, "iy");
            else if (Is(prev, "uh")) std::strcpy(prev, "uw");
        }
    }
    // No name grows, so the rebuilt text never outgrows the original.
    size_t len = 0;
    for (int i = 0; i < n; ++i) {
        if (P[i][0] == '\0') continue;
        size_t l = std::strlen(P[i]);
        std::memcpy(phones + len, P[i], l);
        len += l;
        if (i < n - 1) phones[len++] = ' ';
    }
    phones[len] = '\0';
    return 1;
}

int nVen_postprocess_phone_automata(const char* /*word*/, char* phones) {
    int n = Cut(phones);
    if (n <= 0) return 0;
    char(*P)[5] = pPhonemesWord;
    s_outLen = 0;
    s_outFull = false;
    szLexicalBuf[0] = '\0';
    bool skipGlides = false;
    for (int j = 0; j < n;) {
        if (!skipGlides && j < n - 1) {
            if (IsAny(P[j], {"ih", "iy", "y"}) && IsAny(P[j + 1], {"ih", "iy", "y"})) {
                Emit("iy");
                ++j;
                skipGlides = true;
                continue;
            }
            if (IsAny(P[j], {"uw", "uh", "w"}) && IsAny(P[j + 1], {"uw", "uh", "w"})) {
                Emit("uw");
                ++j;
                skipGlides = true;
                continue;
            }
        }
        skipGlides = false;
        if (j < n - 1) {
            if ((IsAny(P[j], {"ay", "ey", "oy"}) && IsAny(P[j + 1], {"ih", "iy", "y"})) ||
                (IsAny(P[j], {"aw", "ow", "uw"}) && IsAny(P[j + 1], {"uh", "uw", "w"}))) {
                Emit(P[j]);
                j += 2;
                continue;
            }
            const char* a = P[j];
            const char* b = P[j + 1];
            if (Is(a, "ao") && IsAny(b, {"uh", "uw"})) { Emit("ow"); j += 2; continue; }
            if (Is(a, "ao") && Is(b, "eh")) { Emit("oy"); j += 2; continue; }
            if (Is(a, "ao") && IsAny(b, {"ih", "iy"})) { Emit("ay"); j += 2; continue; }
            if (Is(a, "eh") && IsAny(b, {"uh", "uw"})) { Emit("eh"); j += 2; continue; }
            if (Is(a, "iy") && IsAny(b, {"uh", "uw"})) { Emit("iy"); Emit("ow"); j += 2; continue; }
        }
        if (j < n - 2 && Is(P[j], "ey") && Is(P[j + 1], "ay") && Is(P[j + 2], "ah")) {
            Emit("ey");
            Emit("ah");
            j += 3;
            continue;
        }
        if (j < n - 1) {
            const char* a = P[j];
            const char* b = P[j + 1];
            if (Is(a, "dh") && Is(b, "hh")) { Emit("dh"); j += 2; continue; }
            if (Is(a, "th") && Is(b, "hh")) { Emit("th"); j += 2; continue; }
            if (Is(a, "sh") && Is(b, "w")) { Emit("sh"); Emit("uw"); j += 2; continue; }
            if (Is(a, "hh") && Is(b, "w")) { Emit("hh"); Emit("uw"); j += 2; continue; }
        }
        if (j == 0) {
            // The word's first two or three consonants: kept when they are a listed onset,
            // else broken after the first by a schwa.
            int k = n > 2 && !IsVowel(P[0]) && !IsVowel(P[1]) && !IsVowel(P[2]) ? 3
                    : n > 1 && !IsVowel(P[0]) && !IsVowel(P[1])                 ? 2
                                                                                 : 0;
            if (k > 0) {
                bool listed = k == 3 ? Listed({P[0], P[1], P[2]}) : Listed({P[0], P[1]});
                Emit(P[0]);
                if (listed) {
                    j = 1;
                } else {
                    Emit("ah");
                    for (j = 1; j < k; ++j) Emit(P[j]);
                }
                continue;
            }
        }
        Emit(P[j]);
        ++j;
    }
    // The result replaces the rules' 240-byte work string; one that would not fit refuses
    // the word.
    if (s_outFull || s_outLen >= sizeof szLexicalString) return 0;
    std::memcpy(phones, szLexicalBuf, s_outLen + 1);
    return 1;
}

}  // extern "C"
