// Hash lexicons: a dictionary of words and, per word, its entries in the order they were
// read. Filled from a database record's text or from a custom lexicon file; read by the
// manager's lookups.
#include <mvtp/lexmgr.h>

#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include <algorithm>
#include <cstring>

namespace {

// A custom file's line: at most this many bytes; longer lines come in pieces this long.
constexpr int kCustomLine = 254;

int Lines(const char *text, int len) {
    int n = 1;
    for (const char *p = text, *end = text + len; (p = static_cast<const char *>(std::memchr(p, '\n', end - p)));
         ++p)
        ++n;
    return n;
}

MVTP_array *Entries(const MVTP_lexhash *h, int number) {
    return static_cast<MVTP_array *>(MVTP_voidparray_idx(h->entries, number - 1));
}

bool IsRead(const MVTP_lexhash *h, const MVTP_array *list) {
    return h->read && list >= h->read && list < h->read + h->nread;
}

// A word read from the database text lists pointers into it from the lexicon's block; the
// first entry added to it afterwards gives the word a list of its own, of copies.
MVTP_array *OwnList(MVTP_lexhash *h, int number) {
    MVTP_array *list = Entries(h, number);
    if (!IsRead(h, list)) return list;
    MVTP_array *own = MVTP_strarray_newcustom(list->count + 2, 2, 16);
    if (!own) return nullptr;
    for (int i = 0; i < list->count; ++i) {
        const char *e = MVTP_strarray_idx(list, i);
        if (!MVTP_strarray_add(own, e, static_cast<int>(std::strlen(e)))) {
            MVTP_strarray_delete(own);
            return nullptr;
        }
    }
    MVTP_voidparray_replace(h->entries, own, number - 1);
    return own;
}

void DeleteEntries(MVTP_lexhash *h, MVTP_array *list) {
    if (!IsRead(h, list)) MVTP_strarray_delete(list);  // the block and the text hold the rest
}

// The end of the word at w in a line ended by a NUL at lend: the next white space; a NUL
// byte inside the line belongs to the word, as any other byte that is no white space.
char *WordEnd(char *w, const char *lend) {
    for (;;) {
        w += std::strcspn(w, MVTP_WSPACE);
        if (w >= lend || *w != '\0') return w;
        ++w;
    }
}

// Reads the text's word lines: the words into the dictionary in the order they first come,
// then one block for every word's list and the pointers to its entries, in read order. Each
// word is ended in place and the dictionary keeps it there: a copy of every word was a
// fresh page for every hundred or so words of a load that every request makes.
bool ReadLines(MVTP_lexhash *h, char *text, int len, int lines) {
    struct Line {
        int32_t number;
        int32_t entry;  // offset in the text
    };
    auto *read = static_cast<Line *>(MVTP_malloc(sizeof(Line) * static_cast<size_t>(lines)));
    if (!read) return false;
    int n = 0;
    char *p = text, *end = text + len;
    bool header = true, ok = true;
    while (p < end && ok) {
        char *eol = static_cast<char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        char *lend = eol ? eol : end;
        *lend = '\0';
        if (!header && lend > p && *p != '#') {
            char *w = p + std::strspn(p, MVTP_WSPACE);  // the line ends in a NUL, no white space
            char *we = WordEnd(w, lend);
            // The entry is everything after the one separator that ends the word.
            char *entry = we + 1;
            if (entry < lend && we > w) {
                *we = '\0';
                int number = MVTP_dict_add_kept(h->words, w, static_cast<int>(we - w));
                if (number > 0) read[n++] = {number, static_cast<int32_t>(entry - text)};
                else ok = false;
            }
        }
        header = false;
        p = eol ? eol + 1 : end;
    }
    int words = MVTP_dict_size(h->words);
    size_t lists = sizeof(MVTP_array) * static_cast<size_t>(words);
    char *block = ok ? static_cast<char *>(MVTP_calloc(1, lists + sizeof(char *) * static_cast<size_t>(n) + 1))
                     : nullptr;
    if (!block) {
        MVTP_free(read);
        return false;
    }
    h->read = reinterpret_cast<MVTP_array *>(block);
    h->nread = words;
    for (int k = 0; k < n; ++k) ++h->read[read[k].number - 1].capacity;
    char *at = block + lists;
    for (int w = 0; w < words && ok; ++w) {
        MVTP_array &list = h->read[w];
        list.step = 2;
        list.threshold = 16;
        list.elsize = sizeof(char *);
        list.data = at;
        at += sizeof(char *) * static_cast<size_t>(list.capacity);
        ok = MVTP_voidparray_add(h->entries, &list) != 0;
    }
    for (int k = 0; k < n && ok; ++k) {
        MVTP_array &list = h->read[read[k].number - 1];
        char *entry = text + read[k].entry;
        std::memcpy(list.data + sizeof(char *) * static_cast<size_t>(list.count++), &entry, sizeof(char *));
    }
    MVTP_free(read);
    return ok;
}

// Adds one custom-format line ("word entry..."); a line without a second field adds nothing.
void AddCustomLine(MVTP_lexhash *h, const char *line, int len) {
    if (len > 0 && line[len - 1] == '\n') --len;
    if (len == 0 || line[0] == '#') return;
    int wlen = 0, flen = 0;
    const char *word = MVTP_strfield(line, len, 0, &wlen);
    const char *entry = word ? MVTP_strfield_next(line, len, word + wlen, &flen) : nullptr;
    if (!word || !entry) return;
    MVTP_lexhash_add(h, word, wlen, entry, static_cast<int>(line + len - entry));
}

}  // namespace

MVTP_lexhash *MVTP_lexhash_new(int n) {
    auto *h = static_cast<MVTP_lexhash *>(MVTP_calloc(1, sizeof(MVTP_lexhash)));
    if (!h) return nullptr;
    h->words = MVTP_dict_new_empty(n > 0 ? n : 1);
    h->entries = MVTP_voidparray_newcustom(n > 0 ? n : 1, 64, 512);
    h->refs = 1;
    if (!h->words || !h->entries) {
        MVTP_lexhash_delete(h);
        return nullptr;
    }
    return h;
}

void MVTP_lexhash_delete(MVTP_lexhash *h) {
    if (!h || --h->refs > 0) return;
    if (h->words) MVTP_dict_delete(h->words);
    for (int i = 0; h->entries && i < MVTP_voidparray_sz(h->entries); ++i)
        DeleteEntries(h, static_cast<MVTP_array *>(MVTP_voidparray_idx(h->entries, i)));
    if (h->entries) MVTP_voidparray_delete(h->entries);
    MVTP_free(h->read);
    MVTP_free(h->text);
    MVTP_free(h);
}

int MVTP_lexhash_add(MVTP_lexhash *h, const char *word, int wlen, const char *entry, int elen) {
    if (!h || !word || wlen <= 0 || !entry || elen <= 0) return 0;
    int before = MVTP_dict_size(h->words);
    int number = MVTP_dict_add_entry(h->words, word, wlen);
    if (number <= 0) return 0;
    if (MVTP_dict_size(h->words) != before) {
        MVTP_array *list = MVTP_strarray_newcustom(2, 2, 16);
        if (!list) return 0;
        if (number != MVTP_voidparray_sz(h->entries) + 1 || !MVTP_voidparray_add(h->entries, list)) {
            MVTP_strarray_delete(list);
            return 0;
        }
    }
    MVTP_array *list = OwnList(h, number);
    return list && MVTP_strarray_add(list, entry, elen) ? 1 : 0;
}

MVTP_lexhash *MVTP_deserialise_lexhash(const char *text, int len) {
    if (!text) return nullptr;
    if (len < 0) len = static_cast<int>(std::strlen(text));
    char *copy = static_cast<char *>(MVTP_malloc(static_cast<size_t>(len) + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, static_cast<size_t>(len));
    return MVTP_deserialise_lexhash_adopt(copy, len);
}

MVTP_lexhash *MVTP_deserialise_lexhash_adopt(char *text, int len) {
    if (!text || len < 0) {
        MVTP_free(text);
        return nullptr;
    }
    text[len] = '\0';
    // The table takes a bucket a line: with a fixed few, every word added walks a chain
    // that grows with the lexicon, and a lexicon of 300,000 words took half a minute.
    int lines = Lines(text, len);
    MVTP_lexhash *h = MVTP_lexhash_new(std::max(512, lines));
    if (!h) {
        MVTP_free(text);
        return nullptr;
    }
    // The entries stay where they are in the text, each line ended in place, and the
    // words' lists share one block: a copy and a list of every entry was most of the cost
    // of loading a large lexicon, and of freeing it.
    h->text = text;
    if (!ReadLines(h, text, len, lines)) {
        MVTP_lexhash_delete(h);
        return nullptr;
    }
    return h;
}

MVTP_lexhash *MVTP_lexhash_loadcustom(FILE *file, int flag) {
    MVTP_lexhash *h = MVTP_lexhash_new(512);
    if (!h || !file || !flag) return h;
    char line[kCustomLine + 1];
    while (std::fgets(line, sizeof line, file)) AddCustomLine(h, line, static_cast<int>(std::strlen(line)));
    return h;
}

const char *MVTP_lex_entry_variant(const char *entry, int *len) {
    if (len) *len = 0;
    if (!entry) return nullptr;
    int elen = static_cast<int>(std::strlen(entry)), flen = 0;
    const char *f = MVTP_strfield(entry, elen, 0, &flen);
    while (f && (f = MVTP_strfield_next(entry, elen, f + flen, &flen)) != nullptr) {
        if (flen >= 6 && std::strncmp(f, "entry_", 6) == 0) {
            if (len) *len = flen - 6;
            return f + 6;
        }
    }
    return nullptr;
}

int MVTP_lex_entry_pronlen(const char *entry) {
    if (!entry) return 0;
    int flen = 0;
    MVTP_strfield(entry, static_cast<int>(std::strlen(entry)), 0, &flen);
    return flen;
}

const char *MVTP_lexhash_lookup(const MVTP_lexhash *h, const char *word, const char *entryname) {
    if (!h || !word || !*word) return nullptr;
    int number = MVTP_dict_lookup_word(h->words, word, static_cast<int>(std::strlen(word)));
    if (number <= 0) return nullptr;
    MVTP_array *list = Entries(h, number);
    if (!entryname) return MVTP_strarray_idx(list, 0);
    for (int i = 0; i < MVTP_strarray_sz(list); ++i) {
        int vlen = 0;
        const char *v = MVTP_lex_entry_variant(MVTP_strarray_idx(list, i), &vlen);
        if (v && std::strncmp(v, entryname, static_cast<size_t>(vlen)) == 0 &&
            std::strlen(entryname) >= static_cast<size_t>(vlen))
            return MVTP_strarray_idx(list, i);
    }
    return nullptr;
}

const char *MVTP_lexhash_longestword_lookup(const MVTP_lexhash *h, const char *text, int *inout_len) {
    if (!h || !text || !inout_len) return nullptr;
    int n = *inout_len < 0 ? static_cast<int>(std::strlen(text)) : *inout_len;
    for (int k = n; k >= 1; --k) {
        int number = MVTP_dict_lookup_word(h->words, text, k);
        if (number > 0) {
            *inout_len = k;
            return MVTP_strarray_idx(Entries(h, number), 0);
        }
    }
    return nullptr;
}
