// Language games over syllabified pronunciations: the parser that finds syllables and
// phones in a "spron" text, and the three rewrites with their per-accent vowels. Fed by
// the syllabify module; what it writes is read by the output modules.
#include <mvtp/slang.h>

#include <mvtp/io.h>

#include <cstring>
#include <string>

namespace {

// Pronunciations this long or longer are left alone.
constexpr size_t kLongest = 128;

struct Accent {
    const char *code;
    const char *after_consonant;  // pig latin suffix when the word starts with a consonant
    const char *after_vowel;      // pig latin suffix when it starts with a vowel
    const char *ubbi;             // ubbi dubbi infix before every vowel
    const char *gibberish;        // gibberish infix before every vowel
};

const Accent kAccents[] = {
    {"ga", "ey1|", "w+ey1|", "ah1|b+", "ah1+v+ax0|g+"},
    {"rp", "ei1|", "w+ei1|", "uh1|b+", "uh1+v+@|g+"},
    {"sc", "ei1|", "w+ei1|", "uh1|b+", "uh1+v+@|g+"},
    {"ie", "ei1|", "w+ei1|", "uh1|b", "uh1+v+@|g+"},
    {"ca", "e1_i0|", "w+e1_i0|", "u1|b+", "u1+v+a0|g+"},
    {"hd", "ei1|", "w+ei1|", "uh1|b+", "uh1+v+@0|g+"},
    {"fr", "ei1|", "w+ei1|", "uh1|b+", "uh1+v+@0|g+"},
    {"it", "e1_i0|", "w+e1_i0|", "u1|b+", "u1+v+a0|g+"},
};

bool IsSeparator(char c) { return c == '_' || c == '+' || c == '|'; }

bool IsVowel(const char *phone, int len) {
    if (len <= 0) return false;
    if (phone[0] == 'y') return len > 1;
    return std::strchr("aeiou@", phone[0]) != nullptr;
}

const Accent *AccentOf(const char *accent) {
    if (!accent || std::strlen(accent) < 2) return nullptr;
    for (const Accent &a : kAccents)
        if (a.code[0] == accent[0] && a.code[1] == accent[1]) return &a;
    return nullptr;
}

std::string Phonemes(const std::string &spron) {
    std::string out;
    for (char c : spron) {
        if (c == '_' || c == '+') out += ' ';
        else if (c == '|') out += " . ";
        else out += c;
    }
    return out;
}

}  // namespace

MVRN_spron *MVRN_spron_new(void) { return static_cast<MVRN_spron *>(MVTP_calloc(1, sizeof(MVRN_spron))); }

void MVRN_spron_delete(MVRN_spron *r) { MVTP_free(r); }

int MVRN_spron_fill(MVRN_spron *r, const char *text) {
    if (!r || !text) return 0;
    std::memset(r, 0, sizeof *r);
    r->text = text;
    int len = static_cast<int>(std::strlen(text));
    for (int i = 0; i < len;) {
        if (r->nsyl == MVRN_SPRON_SYLLABLES) return 0;
        int syl = r->nsyl++;
        r->sylstart[syl] = i;
        while (i < len) {
            int start = i;
            while (i < len && !IsSeparator(text[i])) ++i;
            if (i > start) {
                if (r->nphone == MVRN_SPRON_PHONES) return 0;
                r->phstart[r->nphone] = start;
                r->phlen[r->nphone++] = i - start;
            }
            char sep = i < len ? text[i] : '\0';
            if (i < len) ++i;
            if (sep == '|' || sep == '\0') break;
        }
        r->syllen[syl] = i - r->sylstart[syl];
    }
    return 1;
}

int MVTP_slang(const char *accent, const char *slang, MVTP_toxtoken *token) {
    if (!token) return 0;
    const char *name = slang && *slang ? slang : MVTP_toxtoken_tagval(token, "voice", "slang");
    MVTP_toxtag *lex = MVTP_toxtoken_gettag(token, "lex");
    const char *spron = lex ? MVTP_toxtag_val(lex, "spron") : nullptr;
    const Accent *a = AccentOf(accent);
    if (!name || !*name || !spron || std::strlen(spron) >= kLongest || !a) return 0;
    bool pig = std::strcmp(name, "piglatin") == 0;
    const char *infix = std::strcmp(name, "ubbidubbi") == 0 ? a->ubbi : std::strcmp(name, "gibberish") == 0 ? a->gibberish : nullptr;
    if (!pig && !infix) return 0;
    MVRN_spron parsed;
    if (!MVRN_spron_fill(&parsed, spron)) return 0;
    std::string text(spron), result;
    // At most the input and one suffix or infix per vowel phone.
    result.reserve(text.size() + static_cast<size_t>(parsed.nphone + 1) * std::strlen(a->gibberish));
    if (pig) {
        int first = -1;
        for (int p = 0; p < parsed.nphone && first < 0; ++p)
            if (IsVowel(spron + parsed.phstart[p], parsed.phlen[p])) first = p;
        if (parsed.nphone == 0 || first == 0) {
            result = text + a->after_vowel;
        } else if (first < 0) {
            result = text + a->after_consonant;  // no vowel: the word stays whole before the suffix
        } else {
            int at = parsed.phstart[first];
            result = text.substr(static_cast<size_t>(at)) + text.substr(0, static_cast<size_t>(at)) + a->after_consonant;
        }
    } else {
        int copied = 0;
        for (int p = 0; p < parsed.nphone; ++p) {
            if (!IsVowel(spron + parsed.phstart[p], parsed.phlen[p])) continue;
            result.append(text, static_cast<size_t>(copied), static_cast<size_t>(parsed.phstart[p] - copied));
            result += infix;
            copied = parsed.phstart[p];
        }
        result.append(text, static_cast<size_t>(copied), std::string::npos);
    }
    std::string phonemes = Phonemes(result);
    MVTP_toxtag_set_attrib(lex, "spron", 5, result.c_str(), static_cast<int>(result.size()));
    MVTP_toxtag_set_attrib(lex, "phonemes", 8, phonemes.c_str(), static_cast<int>(phonemes.size()));
    return 1;
}
