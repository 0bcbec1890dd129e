// Normalisation hooks of the Spanish and English builds. The symbol filters judge each
// byte by its neighbours in the text as it was given, so they read from a copy while
// they close the text up in place.
#include <dialogue/normalize_eng.h>

#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <dialogue/ne_strings.h>
#include <dialogue/norm_dict.h>
#include <dialogue/norm_regex.h>

#include <cstring>
#include <string>

#include "case_fold.h"

namespace {

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// A byte the filter keeps as part of a word. A build without two-byte letters reads no
// character above ASCII, so it keeps such bytes as they are ("josé", "camión", "É")
// rather than cut them out of the word.
bool KeptHighByte(unsigned char c) {
#if DIALOG_NO_TWO_BYTE_LETTERS
    return c >= 0x80;
#else
    (void)c;
    return false;
#endif
}

// An alphanumeric starts at i: a digit, an ASCII letter or a two-byte letter.
bool AlnumAt(const std::string& s, size_t i) {
    if (i >= s.size()) return false;
    const auto c = static_cast<unsigned char>(s[i]);
    return IsDigit(c) || IsLetter(c) || KeptHighByte(c) || is_noascii_alpha(s.c_str() + i);
}

// The character that ends just before byte i is alphanumeric.
bool AlnumBefore(const std::string& s, size_t i) {
    if (i == 0) return false;
    if (i >= 2 && is_noascii_alpha(s.c_str() + i - 2)) return true;
    const auto c = static_cast<unsigned char>(s[i - 1]);
    return IsDigit(c) || IsLetter(c) || KeptHighByte(c);
}

// The apostrophe at i begins "'s" that ends the text or a word.
bool PossessiveAt(const std::string& s, size_t i) {
    return s.compare(i, 2, "'s") == 0 && (i + 2 == s.size() || s[i + 2] == ' ');
}

int FilterSymbols(char* text, bool possessive_to_space) {
    const std::string in(text);
    char* out = text;
    for (size_t i = 0; i < in.size(); ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (possessive_to_space && c == '\'' && PossessiveAt(in, i)) {
            *out++ = ' ';
        } else if (c == '+' || c == '\'' || c == ' ' || IsDigit(c) || IsLetter(c) || KeptHighByte(c)) {
            *out++ = in[i];
        } else if (is_noascii_alpha(in.c_str() + i)) {
            *out++ = in[i];
            *out++ = in[++i];
        } else if (AlnumBefore(in, i) && AlnumAt(in, i + 1)) {
            *out++ = ' ';
        }
    }
    *out = '\0';
    return static_cast<int>(out - text);
}

// Appends word to out (a NE_TEXT_MAX buffer) after one space; false when it does not fit.
bool AppendWord(char* out, const char* word) {
    const size_t len = strlen(out), wl = strlen(word);
    const size_t need = len + (len ? 1 : 0) + wl;
    if (need >= NE_TEXT_MAX) return false;
    if (len) out[len] = ' ';
    memcpy(out + len + (len ? 1 : 0), word, wl + 1);
    return true;
}

// Tag of the k-th word of the query: the next matching entry of the word list from the
// entries already used, else the entry at the word's own position.
const char* TagOf(const char* word, int k, const PosWord* words, int count, int* found, bool* at_own) {
    for (int j = *found; j < count && j < NLU_WORDS_MAX; ++j) {
        if (strcmp(words[j].text, word) == 0) {
            ++*found;
            *at_own = j == k;
            return words[j].tag;
        }
    }
    *at_own = true;
    return k < NLU_WORDS_MAX ? words[k].tag : "";
}

void BuildQuery(char* out, const NluSentence* sentence, const PosWord* words, int count, bool fold_accents) {
    out[0] = '\0';
    char input[NE_TEXT_MAX];
    xstrncpy(input, sentence->pattern_text, sizeof(input));
    const int n = Normalize_Abb_ENG(input);
    const char* cursor = input;
    int found = 0;
    for (int k = 0; k < n; ++k) {
        const char* space = strchr(cursor, ' ');
        const size_t wl = space ? static_cast<size_t>(space - cursor) : strlen(cursor);
        char word[NE_TEXT_MAX];
        memcpy(word, cursor, wl);
        word[wl] = '\0';
        cursor = space ? space + 1 : cursor + wl;
        char token[NE_TEXT_MAX];
        if (strchr(word, '_')) {
            xstrncpy(token, strcmp(word, "vc_mode") == 0 ? "vc_device" : word, sizeof(token));
        } else {
            bool at_own = false;
            const char* tag = TagOf(word, k, words, count, &found, &at_own);
            if (strcmp(word, "please") == 0 && at_own) tag = "RB";
            xstrncpy(token, (std::string(word) + "/" + tag).c_str(), sizeof(token));
            char tag_out[NORM_FIELD_SIZE];
            if (toNormalizedWord_eng(token, tag_out, sizeof(tag_out)) == -1) continue;
        }
        if (fold_accents) remove_tilde(token);
        if (!AppendWord(out, token)) break;
    }
}

}  // namespace

int Normalize_Text_ENG(char* text) {
    DIALOG_CASE_FOLD(text);
    replaceByUttNormDict(text);
    removeSymbol(text);
    normalize_by_mode(text, NLU_Get_Mode());
    Remove_GabageSpace(text);
    Remove_GabageText(text);
    DIALOG_LOG_PERSONAL("\n");
    DIALOG_LOG_PERSONAL("Normalize: %s\n", text);
    DIALOG_LOG_PERSONAL("\n");
    return xstrlen(text);
}

int Normalize_OnlyText_ENG(char* text) {
    Remove_GabageSpace(text);
    Remove_GabageText(text);
    normalize_by_mode(text, NLU_Get_Mode());
    return 0;
}

int Process_Space_ENG(NluSentence*) { return 0; }

int Normalize_Abb_ENG(char* text) {
    replaceByPatternNormDict(text);
    replaceByPatternNormDict(text);
    int spaces = 0;
    for (const char* p = text; *p; ++p) spaces += *p == ' ';
    return spaces + 1;
}

int countWordNum_ENG(const char* text) {
    int runs = 0;
    for (const char* p = text; *p; ++p) runs += *p == ' ' && p[1] != ' ';
    return runs + 1;
}

int removeSymbol(char* text) { return FilterSymbols(text, false); }

int removeSymbolForNETable(char* text) { return FilterSymbols(text, true); }

int removeSymbolForExpert(char* text) {
    char* out = text;
    for (char* in = text; *in; ++in) {
        const auto c = static_cast<unsigned char>(*in);
        if (c == ' ' || IsDigit(c) || IsLetter(c)) {
            *out++ = *in;
        } else if (is_noascii_alpha(in)) {
            *out++ = in[0];
            *out++ = in[1];
            ++in;
        }
    }
    *out = '\0';
    return static_cast<int>(out - text);
}

int removeSymbolForNE(char* text) {
    const std::string in(text);
    bool entity_word = false;
    for (size_t i = 0; i < in.size(); ++i) {
        if (i == 0 || in[i - 1] == ' ') entity_word = in.compare(i, 3, "NE_") == 0;
        if (entity_word) continue;
        if (in[i] == '+' || (in[i] == '\'' && PossessiveAt(in, i))) text[i] = ' ';
    }
    return static_cast<int>(in.size());
}

int normalizeSentenceForNE(char* text) {
    removeSymbolForNE(text);
    return xstrlen(text);
}

int normalizeSentenceForNETable(char* text) {
    DIALOG_CASE_FOLD(text);
    removeSymbolForNETable(text);
    Remove_GabageSpace(text);
    return xstrlen(text);
}

void adjustPos(const char* word, char* tag, size_t tag_size) {
    replaceByPosDict(word, tag, tag_size);
    if (strstr(tag, "NN")) xstrncpy(tag, "NN", static_cast<int>(tag_size));
    if (strstr(tag, "VB")) xstrncpy(tag, "VB", static_cast<int>(tag_size));
}

int toNormalizedWord_eng(char* token, char* tag_out, size_t tag_size) {
    char word[NE_TEXT_MAX];
    char tag[NORM_FIELD_SIZE] = "";
    xstrncpy(word, token, sizeof(word));
    if (char* slash = strchr(word, '/')) {
        *slash = '\0';
        xstrncpy(tag, slash + 1, sizeof(tag));
    }
    removeSymbolForExpert(word);
    Remove_GabageSpace(word);
    adjustPos(word, tag, sizeof(tag));
    char key[NE_TEXT_MAX];
    xstrncpy(key, (std::string(word) + "/" + tag).c_str(), sizeof(key));
    DIALOG_CASE_FOLD(key);
    NormHashNode* node = HT_lookup(key, PatternNormHash);
    if (node && node->count > 0 && strcmp(node->values[0].value, "NONE") == 0) {
        xstrncpy(token, key, NE_TEXT_MAX);
        return -1;
    }
    xstrncpy(tag_out, tag, static_cast<int>(tag_size));
    if (node && node->count > 0) {
        xstrncpy(token, node->values[0].value, NE_TEXT_MAX);
        return 1;
    }
    xstrncpy(token, word, NE_TEXT_MAX);
    return 0;
}

void getNormalizedSentence_ENG(char* out, const NluSentence* sentence) {
    BuildQuery(out, sentence, sentence->pos_words, sentence->pos_word_count, false);
    replace_word_anywhere_eng(out, "tm_", "dt_");
    while (replace_word_anywhere_eng(out, "dt_ dt_", "dt_") | replace_word_anywhere_eng(out, "lc_ lc_", "lc_")) {
    }
}

void getNormalizedSentence_ES(char* out, const NluSentence* sentence) {
    BuildQuery(out, sentence, sentence->ne_pos_words, sentence->ne_pos_word_count, true);
}
