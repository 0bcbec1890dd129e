// The string toolbox every normaliser and named-entity routine of the three dialogue
// builds works with. Texts are edited in place inside NE_TEXT_MAX-byte buffers, so every
// helper that can lengthen a text checks the result against that size first.
#include <dialogue/ne_strings.h>

#include <cstdlib>
#include <cstring>

const char garbage_text[][50] = {
    "pp", "sp", "ts", "$contacts",
    "\xC5\xA9\xBE\xC6", /* the Korean filler syllables, as CP949 in every build */
    "",
};

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Second bytes (after 0xC3) of the ten accented vowels, with their plain forms.
struct Accented {
    unsigned char second;
    char lower;
    char same_case;
};
constexpr Accented kAccented[] = {
    {0xA1, 'a', 'a'}, {0x81, 'a', 'A'}, {0xA9, 'e', 'e'}, {0x89, 'e', 'E'},
    {0xAD, 'i', 'i'}, {0x8D, 'i', 'I'}, {0xB3, 'o', 'o'}, {0x93, 'o', 'O'},
    {0xBA, 'u', 'u'}, {0x9A, 'u', 'U'},
};

const Accented* AccentAt(const char* p) {
    if (static_cast<unsigned char>(p[0]) != 0xC3 || p[1] == '\0') return nullptr;
    for (const Accented& a : kAccented) {
        if (static_cast<unsigned char>(p[1]) == a.second) return &a;
    }
    return nullptr;
}

// Folds the accented vowels in place with the chosen form; the new length.
int FoldAccents(char* text, bool keep_case) {
    char* out = text;
    const char* in = text;
    while (*in) {
        if (static_cast<unsigned char>(*in) == 0xC3 && in[1] != '\0') {
            if (const Accented* a = AccentAt(in)) {
                *out++ = keep_case ? a->same_case : a->lower;
            } else {
                *out++ = in[0];
                *out++ = in[1];
            }
            in += 2;
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
    return static_cast<int>(out - text);
}

SPLIT_STRARR* NewSplit(const char* text, size_t capacity) {
    auto* split = static_cast<SPLIT_STRARR*>(calloc(1, sizeof(SPLIT_STRARR)));
    if (!split) return nullptr;
    split->buffer = strdup(text);
    split->items = static_cast<char**>(calloc(capacity, sizeof(char*)));
    if (!split->buffer || !split->items) {
        clear_SPLIT_STRARR(split);
        return nullptr;
    }
    split->items[0] = split->buffer;
    split->count = 1;
    return split;
}

size_t CountBytesIn(const char* text, const char* set) {
    size_t n = 0;
    for (const char* p = text; *p; ++p) n += strchr(set, *p) != nullptr;
    return n;
}

// Puts replacement over text[at, at + old_len) when the result stays below NE_TEXT_MAX.
bool Splice(char* text, size_t at, size_t old_len, const char* replacement) {
    const size_t len = strlen(text);
    const size_t rep_len = strlen(replacement);
    const size_t rest = len - at - old_len;
    if (at + rep_len + rest >= NE_TEXT_MAX) return false;
    memmove(text + at + rep_len, text + at + old_len, rest + 1);
    memcpy(text + at, replacement, rep_len);
    return true;
}

// Drops the words of a list (rows of row_size bytes ended by an empty row) from text.
// Returns whether a word was kept; last_dropped is the last listed word seen.
bool DropListedWords(char* text, const char* rows, size_t row_size, bool space_after_each,
                     const char** last_dropped) {
    char work[NE_TEXT_MAX];
    xstrncpy(work, text, sizeof(work));
    text[0] = '\0';
    size_t out = 0;
    bool kept = false;
    *last_dropped = nullptr;
    char* save = nullptr;
    for (char* word = strtok_r(work, " ", &save); word; word = strtok_r(nullptr, " ", &save)) {
        const char* listed = nullptr;
        for (const char* row = rows; row[0]; row += row_size) {
            if (strcmp(row, word) == 0) listed = row;
        }
        if (listed) {
            *last_dropped = listed;
            continue;
        }
        const size_t wl = strlen(word);
        const size_t need = wl + (space_after_each ? 1 : (kept ? 1 : 0));
        if (out + need >= NE_TEXT_MAX) break;  // the rest would not fit the buffer
        if (!space_after_each && kept) text[out++] = ' ';
        memcpy(text + out, word, wl);
        out += wl;
        if (space_after_each) text[out++] = ' ';
        text[out] = '\0';
        kept = true;
    }
    return kept;
}

}  // namespace

SPLIT_STRARR* split_seperator(const char* text, const char* separators) {
    if (!text || !separators || !separators[0]) return nullptr;
    SPLIT_STRARR* split = NewSplit(text, CountBytesIn(text, separators) + 1);
    if (!split) return nullptr;
    for (char* p = split->buffer; *p; ++p) {
        if (strchr(separators, *p)) {
            *p = '\0';
            split->items[split->count++] = p + 1;
        }
    }
    return split;
}

SPLIT_STRARR* split_seperator_longsep(const char* text, const char* separator) {
    if (!text || !separator || !separator[0]) return nullptr;
    SPLIT_STRARR* split = NewSplit(text, CountBytesIn(text, separator) + 1);
    if (!split) return nullptr;
    const size_t len = strlen(text);
    const size_t sep_len = strlen(separator);
    // Occurrences are found in the original text, so a cut never hides the next one;
    // each cut lands on a byte of the separator, which the item array was sized by.
    for (size_t i = 0; i + sep_len <= len; ++i) {
        if (memcmp(text + i, separator, sep_len) == 0) {
            split->buffer[i] = '\0';
            split->items[split->count++] = split->buffer + i + sep_len;
        }
    }
    return split;
}

SPLIT_STRARR* split_whitespace(const char* text) { return split_seperator(text, " \t"); }

void clear_SPLIT_STRARR(SPLIT_STRARR* split) {
    if (!split) return;
    free(split->items);
    free(split->buffer);
    free(split);
}

SPLIT_STRARR* ner_split_seperator(const char* text, const char* separators) { return split_seperator(text, separators); }
SPLIT_STRARR* ner_split_seperator_longsep(const char* text, const char* separator) {
    return split_seperator_longsep(text, separator);
}
SPLIT_STRARR* ner_split_whitespace(const char* text) { return split_whitespace(text); }
void ner_clear_Array_split(SPLIT_STRARR* split) { clear_SPLIT_STRARR(split); }
void clear_Array_split(SPLIT_STRARR* split) { clear_SPLIT_STRARR(split); }

char* xstrdup(const char* text) { return text ? strdup(text) : nullptr; }

char* xstrcat_dup(const char* first, const char* second) {
    if (!first || !second || !first[0] || !second[0]) return nullptr;
    const size_t a = strlen(first), b = strlen(second);
    char* out = static_cast<char*>(malloc(a + b + 1));
    if (!out) return nullptr;
    memcpy(out, first, a);
    memcpy(out + a, second, b + 1);
    return out;
}

int xstrlen(const char* text) { return text ? static_cast<int>(strlen(text)) : 0; }

void xstrncpy(char* destination, const char* source, int size) {
    if (!destination || size <= 0) return;
    if (!source) source = "";
    const size_t n = strnlen(source, static_cast<size_t>(size) - 1);
    memcpy(destination, source, n);
    destination[n] = '\0';
}

void xstrncpy_whole(char* destination, const char* source, int size) {
    if (!destination || size <= 0) return;
    if (!source) source = "";
    const size_t limit = static_cast<size_t>(size - 1);
    size_t n = strnlen(source, limit + 1);
    if (n > limit) {
        const auto* s = reinterpret_cast<const unsigned char*>(source);
#if defined(DIALOG_BUILD_KO)
        // CP949 has no self-synchronising bytes: walk the characters from the start.
        size_t cut = 0;
        while (cut < limit) {
            const size_t width = s[cut] >= 0x81 && s[cut] <= 0xFE && s[cut + 1] ? 2 : 1;
            if (cut + width > limit) break;
            cut += width;
        }
        n = cut;
#else
        n = limit;
        while (n > 0 && (s[n] & 0xC0) == 0x80) --n;
#endif
    }
    memcpy(destination, source, n);
    destination[n] = '\0';
}

int xstrncasecmp(const char* first, const char* second, int n) {
    if (first == second) return 0;
    if (!first || !second) return -1;
    for (int i = 0; i < n; ++i) {
        const unsigned char a = first[i], b = second[i];
        if (a == 0 && b == 0) return 0;
        if (a == 0 || b == 0) return -1;
        const int la = (a >= 'A' && a <= 'Z') ? a + 32 : a;
        const int lb = (b >= 'A' && b <= 'Z') ? b + 32 : b;
        if (la != lb) return -1;
    }
    return 0;
}

char* trimRight(char* text) {
    if (!text || !text[0]) return nullptr;
    size_t n = strlen(text);
    while (n > 0 && IsBlank(text[n - 1])) --n;
    text[n] = '\0';
    return text;
}

char* trimLeft(char* text) {
    if (!text) return nullptr;
    while (IsBlank(*text)) ++text;
    return text;
}

char* trimBlank(char* text) {
    if (!text || !text[0]) return nullptr;
    return trimLeft(trimRight(text));
}

char* cleanWhite(char* text) {
    if (!text || !text[0]) return text;
    char* start = trimLeft(trimRight(text));
    memmove(text, start, strlen(start) + 1);
    return text;
}

char* ne_dict_cleanWhite(char* text) { return cleanWhite(text); }

char* getFirstWord(const char* source, char* destination) {
    const char* space = strchr(source, ' ');
    const size_t n = space ? static_cast<size_t>(space - source) : strlen(source);
    memmove(destination, source, n);
    destination[n] = '\0';
    return destination;
}

char* getLastWord(const char* source, char* destination) {
    const char* space = strrchr(source, ' ');
    const char* word = space ? space + 1 : source;
    memmove(destination, word, strlen(word) + 1);
    return destination;
}

char* getPrevWord(const char* start, const char* position, char* destination) {
    const char* end = position;
    while (end > start && end[-1] == ' ') --end;
    const char* begin = end;
    while (begin > start && begin[-1] != ' ') --begin;
    memmove(destination, begin, static_cast<size_t>(end - begin));
    destination[end - begin] = '\0';
    return destination;
}

int GetNextToken(const char** cursor, char* out, size_t out_size, const char* separator) {
    if (!cursor || !*cursor || !out || out_size == 0 || !separator) return 0;
    const char* p = *cursor;
    while (*p == ' ') ++p;
    const char* hit = separator[0] ? strstr(p, separator) : nullptr;
    const size_t n = hit ? static_cast<size_t>(hit - p) : strlen(p);
    const size_t copied = n < out_size - 1 ? n : out_size - 1;
    memcpy(out, p, copied);
    out[copied] = '\0';
    *cursor = hit ? hit + strlen(separator) : p + n;
    return static_cast<int>(copied);
}

char* upper2lower_1byte(char* text) {
    for (char* p = text; *p; ++p) {
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + 32);
    }
    return text;
}

char* lower2upper(char* text) {
    for (char* p = text; *p; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
    }
    return text;
}

char* upper2lower_utf8(char* text) {
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
        if (p[0] == 0xC3 && p[1] >= 0x80 && p[1] <= 0x9C) {
            p[1] = static_cast<unsigned char>(p[1] + 0x20);
            ++p;
        } else if (*p >= 'A' && *p <= 'Z') {
            *p = static_cast<unsigned char>(*p + 32);
        }
    }
    return text;
}

int is_noascii_alpha(const char* p) {
#if DIALOG_NO_TWO_BYTE_LETTERS
    (void)p;
    return 0;
#else
    if (!p) return 0;
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] == 0xC3 && u[1] >= 0x80 && u[1] <= 0xBC;
#endif
}

int multibyte2singlechar(char* text) { return FoldAccents(text, true); }

void remove_tilde(char* text) { FoldAccents(text, false); }

int count_tilde(const char* text, int first, int last) {
    if (!text || first < 0) return 0;
    const int len = static_cast<int>(strlen(text));
    int n = 0;
    for (int i = first; i <= last && i < len;) {
        if (AccentAt(text + i)) {
            ++n;
            i += 2;
        } else {
            ++i;
        }
    }
    return n;
}

int Remove_Space(char* text) {
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (*in != ' ') *out++ = *in;
    }
    *out = '\0';
    return static_cast<int>(out - text);
}

int Remove_GabageSpace(char* text) {
    char* out = text;
    const char* in = text;
    while (*in == ' ') ++in;
    for (; *in; ++in) {
        if (*in == ' ' && (in[1] == ' ' || in[1] == '\0')) continue;
        *out++ = *in;
    }
    *out = '\0';
    return static_cast<int>(out - text);
}

int Remove_GabageText(char* text) {
    const char* last_garbage = nullptr;
    if (!DropListedWords(text, garbage_text[0], sizeof(garbage_text[0]), false, &last_garbage) && last_garbage) {
        xstrncpy(text, last_garbage, NE_TEXT_MAX);
    }
    return xstrlen(text);
}

int Remove_Text(char* text, const char (*list)[NE_TEXT_MAX]) {
    char before[NE_TEXT_MAX];
    xstrncpy(before, text, sizeof(before));
    const char* last = nullptr;
    if (!DropListedWords(text, list[0], NE_TEXT_MAX, true, &last)) {
        memcpy(text, before, strlen(before) + 1);
    }
    return xstrlen(text);
}

int replace_word_anywhere(char* text, const char* word, const char* replacement) {
    // An empty word matches everywhere and would never let the search end.
    if (!text || !word || !word[0] || !replacement) return 0;
    const size_t wl = strlen(word), rl = strlen(replacement);
    bool made = false;
    for (char* hit = strstr(text, word); hit; hit = strstr(hit + rl, word)) {
        if (!Splice(text, static_cast<size_t>(hit - text), wl, replacement)) return 0;
        made = true;
    }
    return made;
}

int replace_word_anywhere_eng(char* text, const char* word, const char* replacement) {
    if (!text || !word || !word[0] || !replacement) return 0;
    const size_t wl = strlen(word), rl = strlen(replacement);
    bool made = false;
    size_t from = 0;
    for (;;) {
        char* hit = strstr(text + from, word);
        if (!hit) break;
        const size_t at = static_cast<size_t>(hit - text);
        const bool whole = (at == 0 || text[at - 1] == ' ') && (hit[wl] == ' ' || hit[wl] == '\0');
        if (whole) {
            if (!Splice(text, at, wl, replacement)) return 0;
            made = true;
            from = at + rl;
        } else {
            // The search steps on by the replacement's length; never past the text's end.
            from = at + rl + 1;
            const size_t len = strlen(text);
            if (from > len) from = len;
        }
    }
    return made;
}

int replace_matching_first(char* text, const char* word, const char* replacement) {
    if (!text || !word || !replacement || strcmp(text, word) == 0) return 0;
    const size_t wl = strlen(word);
    if (strncmp(text, word, wl) != 0) return 0;
    return Splice(text, 0, wl, replacement);
}

int replace_matching_ending(char* text, const char* word, const char* replacement) {
    if (!text || !word || !replacement || strcmp(text, word) == 0) return 0;
    const size_t len = strlen(text), wl = strlen(word);
    if (wl > len || strcmp(text + len - wl, word) != 0) return 0;
    return Splice(text, len - wl, wl, replacement);
}

int replace_full_matching(char* text, const char* word, const char* replacement) {
    if (!text || !word || !replacement || strcmp(text, word) != 0) return 0;
    return Splice(text, 0, strlen(text), replacement);
}

int replace_word_with_position(char* text, const char* replacement, const char* replaced, int start, int end) {
    if (!text) return 0;
    if (!replacement) replacement = "";
    const int delta = xstrlen(replacement) - xstrlen(replaced);
    const int len = static_cast<int>(strlen(text));
    if (start < 0) start = 0;
    if (start >= len) return delta;  // nothing lies there to replace
    if (end < start - 1) end = start - 1;
    if (end >= len) end = len - 1;
    if (!Splice(text, static_cast<size_t>(start), static_cast<size_t>(end - start + 1), replacement)) return 0;
    return delta;
}

int isCharacterAllowed(char c) { return c == '_'; }
