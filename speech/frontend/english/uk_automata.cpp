// UK English pronunciation of a word no lexicon holds: the word's letters through the UK
// trees, the clean-up the UK pronunciation applies to the trees' output, and the
// conversion of the trees' phone symbols into UK English phone codes.
#include <cstdint>
#include <cstring>

#include "english/eng_pron.h"
#include "english/phone_inventory.h"
#include "english/uk_lts.h"

extern "C" {
MVTP_lts* g_strcLts = nullptr;
}

namespace {

// The trees' output is taken into a buffer of this size; a longer one is refused.
constexpr int kWork = 100;

// Tree symbols and their phone names, in search order.
struct Symbol {
    const char* symbol;
    const char* phone;
};
const Symbol kSymbols[] = {
    {"@", "AH"},  {"@@", "ER"}, {"a", "AE"},   {"aa", "AA"}, {"ai", "AY"},  {"au", "AW"},  {"b", "B"},
    {"ch", "CH"}, {"d", "D"},   {"dh", "DH"},  {"e", "EH"},  {"e@", "EH"},  {"ei", "EY"},  {"f", "F"},
    {"g", "G"},   {"h", "HH"},  {"i", "IH"},   {"i@", "IH"}, {"ii", "IY"},  {"jh", "JH"},  {"k", "K"},
    {"l", "L"},   {"m", "M"},   {"n", "N"},    {"ng", "NG"}, {"o", "AX"},   {"oi", "OY"},  {"oo", "AO"},
    {"ou", "OW"}, {"p", "P"},   {"r", "R"},    {"s", "S"},   {"sh", "SH"},  {"t", "T"},    {"th", "TH"},
    {"u", "UH"},  {"u@", "UH"}, {"uh", "AH"},  {"uu", "UW"}, {"v", "V"},    {"w", "W"},    {"y", "Y"},
    {"z", "Z"},   {"zh", "ZH"}, {"R", "R"},    {"Z", ""},
};

// The trees' output being cleaned up: NUL-terminated, at most kWork - 1 characters.
struct Work {
    char s[kWork];
    int n;

    bool At(int j, const char* t) const {
        size_t len = std::strlen(t);
        return j >= 0 && j + static_cast<int>(len) <= n && std::memcmp(s + j, t, len) == 0;
    }
    char C(int j) const { return j >= 0 && j < n ? s[j] : '\0'; }
    bool Insert(int j, const char* t) {
        int len = static_cast<int>(std::strlen(t));
        if (n + len >= kWork) return false;
        std::memmove(s + j + len, s + j, static_cast<size_t>(n - j + 1));
        std::memcpy(s + j, t, static_cast<size_t>(len));
        n += len;
        return true;
    }
    void Remove(int j, int count) {
        if (j + count > n) count = n - j;
        std::memmove(s + j, s + j + count, static_cast<size_t>(n - j - count + 1));
        n -= count;
    }
    void End(int j) {
        if (j < n) {
            s[j] = '\0';
            n = j;
        }
    }
};

// One clean-up step at j: the first rule that applies is carried out. False when an
// insertion would overrun the buffer.
bool CleanAt(Work* w, int j) {
    int L = w->n;
    if (w->At(j, " h") && j + 3 < L && w->C(j + 3) == 'm') return w->Insert(j + 3, "@0 ");
    if (w->C(0) == 'h' && w->C(2) == 'm') return w->Insert(2, "@0 ");
    if (w->C(j) == 'y' && j + 2 < L && w->C(j + 2) == 'y') return w->Remove(j, 2), true;
    if (L >= 3 && w->C(L - 3) == 'w' && w->C(L - 1) == 'l') return w->Insert(L - 1, "oo0 ");
    if (L >= 3 && w->C(L - 3) == 'y' && w->C(L - 1) == 'd') return w->Insert(L - 1, "uu0 ");
    if (j + 5 < L && w->At(j, "ei") && w->At(j + 4, "uu")) {
        w->Remove(j + 4, 1);
        w->s[j + 4] = '@';
        return true;
    }
    if (j + 4 < L && w->C(j) == 'e' && w->At(j + 3, "ei")) return w->Remove(j, 3), true;
    if (j + 5 < L && w->At(j, " a") && w->At(j + 4, "ei")) return w->Remove(j + 1, 3), true;
    if (j + 4 < L && w->C(j) == 'e' && (w->At(j + 3, "a0") || w->At(j + 3, "a1") || w->At(j + 3, "a2"))) {
        if (w->C(j + 5) == ' ') w->Remove(j + 2, 3);
        else w->End(j + 2);
        return true;
    }
    if (j + 5 < L) {
        if (w->At(j, "oo") && w->At(j + 4, "@@")) return w->Remove(j + 4, 1), true;
        if (w->At(j, " o") && w->C(j + 4) == 'w') return w->s[j + 1] = '@', true;
        if (w->At(j, "au") && w->At(j + 4, "ng")) {
            if (w->C(j + 6) == ' ') w->Remove(j + 5, 1);
            else w->End(j + 5);
            return true;
        }
    }
    if (j + 7 < L && w->C(j) == 'y' && w->At(j + 2, "au") && w->At(j + 6, "uu")) return w->Remove(j + 2, 4), true;
    if (j + 5 < L) {
        if (w->At(j, " u") && w->At(j + 4, "uu")) return w->Remove(j + 1, 3), true;
        if (w->At(j, "ou") && w->At(j + 4, "uu")) {
            if (w->C(j + 7) == ' ') w->Remove(j + 3, 4);
            else w->End(j + 3);
            return true;
        }
    }
    return true;
}

int CodeOfName(const char* name) {
    for (int c = 0; c < ENG_UK_PHONE_CODES; ++c)
        if (std::strcmp(PhoneTableEng_UK[c].name, name) == 0) return c;
    return -1;
}

// Symbols of the cleaned output into phone codes; the number written.
int Convert(const Work& w, uint8_t* phones) {
    int count = 0;
    for (int i = 0; i < w.n;) {
        while (i < w.n && w.s[i] == ' ') ++i;
        int start = i;
        while (i < w.n && w.s[i] != ' ') ++i;
        if (i == start) continue;
        char sym[kWork];
        int len = i - start;
        std::memcpy(sym, w.s + start, static_cast<size_t>(len));
        sym[len] = '\0';
        char stress[2] = {'\0', '\0'};
        if (sym[len - 1] >= '0' && sym[len - 1] <= '2') {
            stress[0] = sym[len - 1];
            sym[--len] = '\0';
        }
        const Symbol* found = nullptr;
        for (const Symbol& s : kSymbols)
            if (std::strncmp(s.symbol, sym, static_cast<size_t>(len)) == 0) {
                found = &s;
                break;
            }
        if (!found) continue;
        char name[8];
        bool two = std::strcmp(found->symbol, "e@") == 0 || std::strcmp(found->symbol, "i@") == 0 ||
                   std::strcmp(found->symbol, "u@") == 0;
        std::strcpy(name, found->phone);
        std::strcat(name, stress);
        int code = CodeOfName(name);
        if (code >= 0) phones[count++] = static_cast<uint8_t>(code);
        if (two && (code = CodeOfName("AH0")) >= 0) phones[count++] = static_cast<uint8_t>(code);
    }
    return count;
}

}  // namespace

int nVen_run_automata_uk(const char* word, uint8_t* phones, int flag) {
    if (!word || !phones || !nVen_IsVowelInText(word)) return 0;
    if (flag != 1) {
        bool lower = false;
        for (const char* p = word; *p; ++p) lower = lower || (*p >= 'a' && *p <= 'z');
        if (!lower) return 0;
    }
    // The word is taken into a buffer of the trees' work size; a longer one is refused.
    char text[kWork];
    size_t n = std::strlen(word);
    if (n == 0 || n >= sizeof text) return 0;
    for (size_t i = 0; i <= n; ++i) text[i] = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] + 32) : word[i];
    auto letter = [](char c) { return c >= 'a' && c <= 'z'; };
    if (letter(text[0])) {
        if (!letter(text[n - 1])) text[n - 1] = '\0';
    } else {
        std::memmove(text, text + 1, n);
    }
    if (!g_strcLts) return 0;
    const char* out = UK_LTS_MVTP_runlts(g_strcLts, text, 0);
    Work w;
    w.n = static_cast<int>(std::strlen(out));
    // An output past the work buffer would be cut mid-phone: the word is spelled instead.
    if (w.n >= kWork) return 0;
    std::memcpy(w.s, out, static_cast<size_t>(w.n) + 1);
    for (int j = 0; j < w.n; ++j)
        if (!CleanAt(&w, j)) return 0;
    return Convert(w, phones);
}
