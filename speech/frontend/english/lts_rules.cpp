// US letter-to-sound: a word the lexicon lacks is rewritten letter by letter by the
// trained context rules (longest context first), checked for pronounceability,
// post-processed, stressed and converted into English phone codes. Also the small
// string helpers the French front-end and the UK trees share.
#include <cstring>

#include "english/eng_pron.h"
#include "english/eng_workspace.h"
#include "english/phone_inventory.h"

extern "C" {

#include "tables/lts_rules.inc"

const int const_lcontext_max = LTS_LCONTEXTS;
const int const_rcontext_max = LTS_RCONTEXTS;
const int const_rule_max = LTS_ROWS;
const int const_sout_max = LTS_SOUTS;
const int const_bpasth_max = 8;
const int16_t const_bpasth[8][3] = {{3, 1, 4}, {3, 1, 3}, {2, 1, 3}, {2, 1, 2},
                                    {1, 1, 2}, {1, 1, 1}, {0, 1, 1}, {0, 1, 0}};

char szTokenData[100];
char szLexicalBuf[256];
char szLexicalString[240];
char pPhonemesWord[120][5];

}  // extern "C"

namespace {

// Words whose phones replace the rule output (the later stages still apply).
struct BuiltIn {
    const char* word;
    const char* phones;
};
const BuiltIn kBeforeRules[] = {
    {"emoticon", "ih m ow t iy k ah n"},
    {"etc", "eh t s eh t er ah"},        {"etc.", "eh t s eh t er ah"},
    {"orion", "ah r ay ah n"},           {"Orion", "ah r ay ah n"},
    {"wikipedia", "w iy k ih p iy d iy ah"}, {"Wikipedia", "w iy k ih p iy d iy ah"},
    {"siri", "s iy r ih"},               {"Siri", "s iy r ih"},  {"SIRI", "s iy r ih"},
    // Personal names: three given names, two surnames.
    {"ada", "ey d ah"},                  {"Ada", "ey d ah"},
    {"hugo", "hh y uw g ow"},            {"Hugo", "hh y uw g ow"},
    {"lena", "l iy n ah"},               {"Lena", "l iy n ah"},
    {"vantrell", "v ae n t r eh l"},     {"Vantrell", "v ae n t r eh l"},
    {"ostrand", "ow s t r ae n d"},      {"Ostrand", "ow s t r ae n d"},
};
// Stressed phones that replace the stress prediction. "cann't" can never match (the
// apostrophes are gone by then); it is kept as "cannt", the form it would reach.
const BuiltIn kAfterStress[] = {
    {"internet", "IH1 N T ER0 N EH2 T"}, {"Internet", "IH1 N T ER0 N EH2 T"},
    {"website", "W EH1 B S AY2 T"},      {"Website", "W EH1 B S AY2 T"},
    {"cameras", "K AE1 M ER0 AH0 Z"},    {"Cameras", "K AE1 M ER0 AH0 Z"},
    {"yahoo", "Y AA1 HH UW0"},           {"Yahoo", "Y AA1 HH UW0"},  {"YAHOO", "Y AA1 HH UW0"},
    {"cannt", "K AE1 N T"},              {"Cannt", "K AE1 N T"},
};

const char* Find(const BuiltIn* table, size_t n, const char* word) {
    for (size_t i = 0; i < n; ++i)
        if (std::strcmp(table[i].word, word) == 0) return table[i].phones;
    return nullptr;
}

// Set when a rule output does not fit its buffer; the word is then refused.
bool s_overflow = false;

// Appends text to out (of capacity cap), or marks the overflow and leaves out as is.
void Append(char* out, size_t cap, const char* text) {
    size_t have = std::strlen(out), add = std::strlen(text);
    if (have + add >= cap) {
        s_overflow = true;
        return;
    }
    std::memcpy(out + have, text, add + 1);
}

template <size_t W>
int SearchContext(const char (*table)[W], int count, const char* text) {
    int low = 0, high = count - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        int c = std::strcmp(text, table[mid]);
        if (c == 0) return mid;
        if (c > 0) low = mid + 1;
        else high = mid - 1;
    }
    return -1;
}

int Sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

}  // namespace

extern "C" {

int nVen_get_lcontext_index(const char* text) { return SearchContext(const_lcontext, const_lcontext_max, text); }
int nVen_get_rcontext_index(const char* text) { return SearchContext(const_rcontext, const_rcontext_max, text); }

int nVen_getSin_index(int row) {
    for (int g = 0; g < 29; ++g)
        if (const_sin_index_key[g] <= row && row < const_sin_index_key[g + 1])
            return static_cast<unsigned char>(const_sin_index_value[g]);
    return 0;
}

int nVen_compare4bsearch(char c, int left, int right, int row) {
    int rc = nVen_getSin_index(row);
    if (c != rc) return Sign(static_cast<signed char>(c) - rc);
    if (left != const_lcontext_index[row]) return Sign(left - const_lcontext_index[row]);
    return Sign(right - const_rcontext_index[row]);
}

int nVen_bsearch_rule(char c, const char* left, const char* right) {
    int li = nVen_get_lcontext_index(left), ri = nVen_get_rcontext_index(right);
    if (li < 0 || ri < 0) return -1;
    int low = 0, high = const_rule_max - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        int cmp = nVen_compare4bsearch(c, li, ri, mid);
        if (cmp == 0) return mid;
        if (cmp > 0) low = mid + 1;
        else high = mid - 1;
    }
    return -1;
}

char* nVen_getLexWord(char* out, const char* text) {
    out[0] = '\0';
    const char* start = text;
    for (const char* p = text; static_cast<signed char>(*p) >= 32; ++p) {
        for (int k = 0; k < 8; ++k) {
            char left[4] = {}, right[5] = {};
            int l = const_bpasth[k][0], r = const_bpasth[k][2];
            // Left contexts reach into the token's leading blanks, never before the buffer.
            bool padded = start >= szTokenData && start < szTokenData + sizeof szTokenData;
            if ((padded ? p - szTokenData : p - start) < l) continue;
            std::memcpy(left, p - l, static_cast<size_t>(l));
            int n = 0;
            while (n < r && p[1 + n] != '\0') {
                right[n] = p[1 + n];
                ++n;
            }
            int row = nVen_bsearch_rule(*p, left, right);
            if (row > 0) {
                Append(out, sizeof szLexicalBuf, const_sout[const_sout_index[row]]);
                break;
            }
        }
    }
    return out;
}

int nVen_getNextToken(char* token, const char** cursor) {
    const char* p = *cursor;
    std::memset(token, ' ', 8);
    int n = 0;
    while (*p != '\0' && static_cast<signed char>(*p) <= 32) ++p;
    // A token keeps its first 83 characters: 8 blanks, the token, 8 blanks and the NUL fill
    // the 100 bytes.
    while (*p != '\0' && static_cast<signed char>(*p) > 32) {
        if (n < 83) {
            char c = *p;
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            token[8 + n++] = c;
        } else {
            s_overflow = true;
        }
        ++p;
    }
    std::memset(token + 8 + n, ' ', 8);
    token[16 + n] = '\0';
    *cursor = p;
    return n;
}

char* nVen_getLexStr(char* out, const char* text) {
    out[0] = '\0';
    const char* cursor = text;
    while (*cursor != '\0') {
        nVen_getNextToken(szTokenData, &cursor);
        nVen_getLexWord(szLexicalBuf, szTokenData + 7);
        Append(out, sizeof szLexicalString, szLexicalBuf);
    }
    return out;
}

int nVen_IsInTable(const char* text, const char* const* list) {
    if (list == nullptr) return 0;
    for (; list[0] != nullptr && list[0][0] != '\0'; ++list)
        if (std::strcmp(text, list[0]) == 0) return 1;
    return 0;
}

int16_t nVen_string_read(const char* source, char* destination) {
    int16_t n = 0;
    while (source[n] != ' ' && source[n] != '\0' && source[n] != '\n' && source[n] != '\r') {
        destination[n] = source[n];
        ++n;
    }
    destination[n] = '\0';
    return n;
}

int nVen_make_uppercase(char* text) {
    uint16_t n = static_cast<uint16_t>(std::strlen(text));
    for (uint16_t i = 0; i < n; ++i)
        if (text[i] != ' ') text[i] = static_cast<char>(text[i] - 32);
    return 1;
}

int nVen_make_lowercase(char* text) {
    uint16_t n = static_cast<uint16_t>(std::strlen(text));
    for (uint16_t i = 0; i < n; ++i) {
        if (text[i] >= '0' && text[i] <= '9') text[i] = ' ';
        else if (text[i] != ' ') text[i] = static_cast<char>(text[i] + 32);
    }
    return 1;
}

int nVen_IsVowelInText(const char* text) {
    uint16_t n = static_cast<uint16_t>(std::strlen(text));
    for (uint16_t i = 0; i < n; ++i)
        if (std::strchr("aeiouyAEIOUY", text[i]) != nullptr && text[i] != '\0') return 1;
    return 0;
}

int nVen_delete_apostrophe(char* text) {
    uint16_t n = static_cast<uint16_t>(std::strlen(text));
    uint16_t o = 0;
    for (uint16_t i = 0; i < n; ++i)
        if (text[i] != '\'') text[o++] = text[i];
    bool none = o == n;
    std::memmove(text + o, text + n, std::strlen(text + n) + 1);
    return none ? 1 : 0;
}

int nVen_convert_string2phone(const char* phones, uint8_t* codes) {
    const char* p = phones;
    while (*p == ' ') ++p;
    if (*p == '\0') return 0;
    int n = 0;
    while (*p != '\0') {
        char name[8];
        size_t len = std::strcspn(p, " \n\r");
        if (len < sizeof name) {
            std::memcpy(name, p, len);
            name[len] = '\0';
            for (int code = 0; code <= nTTSNumStressPhone; ++code) {
                if (PhoneTableEng[code].name[0] != '\0' && std::strcmp(PhoneTableEng[code].name, name) == 0) {
                    // The caller's buffer holds 120 codes and a terminator; more is refused.
                    if (n == TTS_WORD_PHONES) return 0;
                    codes[n++] = static_cast<uint8_t>(code);
                    break;
                }
            }
        }
        p += len;
        while (*p == ' ' || *p == '\n' || *p == '\r') ++p;
    }
    if (n == 0) return 0;
    // AH followed by R is ER of the same stress.
    int o = 0;
    for (int i = 0; i < n; ++i) {
        if (codes[i] >= 7 && codes[i] <= 9 && i + 1 < n && codes[i + 1] == 54) {
            codes[o++] = static_cast<uint8_t>(codes[i] + 19);
            ++i;
        } else {
            codes[o++] = codes[i];
        }
    }
    return o;
}

int nVen_get_phs_with_stress(uint8_t* codes, char* word) {
    g_gcRuleBuffer = gTI_pVariable ? static_cast<unsigned char*>(gTI_pVariable->pScratchLex) : g_gcRuleBuffer;
    nVen_delete_apostrophe(word);
    if (nVen_IsVowelInText(word) == 0) return 0;
    s_overflow = false;
    if (const char* fixed = Find(kBeforeRules, sizeof kBeforeRules / sizeof kBeforeRules[0], word)) {
        std::strcpy(szLexicalString, fixed);
    } else {
        nVen_getLexStr(szLexicalString, word);
    }
    // Very long words give more than the work buffers hold: refused, never cut short.
    if (s_overflow) return 0;
    if (nVen_isPronounceablePhon(szLexicalString) == 0) return 0;
    if (nVen_postprocess_phone(szLexicalString) == 0) return 0;
    if (word[0] >= 'A' && word[0] <= 'Z' && std::strlen(word) <= 12 &&
        nVen_postprocess_phone_automata(word, szLexicalString) == 0)
        return 0;
    if (nVen_IsVowelInString(szLexicalString) == 0) return 0;
    nVen_make_uppercase(szLexicalString);
    nVen_get_predicted_stress(szLexicalString);
    if (const char* fixed = Find(kAfterStress, sizeof kAfterStress / sizeof kAfterStress[0], word))
        std::strcpy(szLexicalString, fixed);
    int n = nVen_convert_string2phone(szLexicalString, codes);
    if (n <= 1) return n;
    // Neighbouring UH and UW codes merge into one UW0.
    for (int i = 0; i + 1 < n; ++i) {
        if (codes[i] >= 59 && codes[i] <= 64 && codes[i + 1] >= 59 && codes[i + 1] <= 64) {
            codes[i] = 62;
            std::memmove(codes + i + 1, codes + i + 2, static_cast<size_t>(n - i - 2));
            --n;
        }
    }
    return n;
}

}  // extern "C"
