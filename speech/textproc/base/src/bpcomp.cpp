// Byte-pair compression: builds pair tables from a string set, encodes and decodes strings
// with them and (de)serialises the table. Fed by lexicon builders and database reads; the
// compact lookup expands its codes the same way.
#include <mvtp/bpcomp.h>
#include <mvtp/dystr.h>
#include <mvtp/io.h>

#include <cstring>

#include "reader.h"

namespace {

// Compresses strings by giving each distinct character a code from 1 up and then giving the
// remaining codes to frequent pairs of earlier codes. Building runs in a fixed order: collect the
// characters of all strings, rewrite the strings as codes, then repeatedly count pairs, add the
// most frequent one and replace it in the strings. Encoding replays the same replacements in the
// same order, and decoding expands each code back through the first and second tables. Code 0
// stays reserved because coded strings are still zero-terminated.
constexpr int kCodes = 256;
// Three int32 of header and two 256-byte tables: 12 + 512.
constexpr int kSerialised = 524;
constexpr int kMaxLongest = 65535;  // bounds the work buffer a read table allocates

int Codes(const MVTP_bpcomp *t) { return t->nterm + t->npair; }

// Replaces each occurrence of (a, b) by code, scanning from the left and looking again at
// the same position after a replacement.
void ReplacePair(char *s, int a, int b, int code) {
    // Works in place, as w never passes r. With codes 5 6 7 and pair (5, 6) made 9, the 9 is put
    // over the 6, then 9 and 7 are copied down to positions 0 and 1 and the string ends at 2.
    int w = 0;
    int n = static_cast<int>(std::strlen(s));
    for (int r = 0; r < n;) {
        if (r + 1 < n && static_cast<unsigned char>(s[r]) == a && static_cast<unsigned char>(s[r + 1]) == b) {
            s[r + 1] = static_cast<char>(code);  // the merged code is looked at again
            ++r;
            continue;
        }
        s[w++] = s[r++];
    }
    s[w] = '\0';
}

// Returns 0 for a character the table does not know, which is why the search starts at 1.
int TerminalCode(const MVTP_bpcomp *t, unsigned char c) {
    for (int k = 1; k < t->nterm; ++k) {
        if (t->first[k] == c) return k;
    }
    return 0;
}

char *WorkBuffer(MVTP_bpcomp *t) {
    // Allocated once and never resized, so longest must have its final value before the first use.
    // Encode and decode share it: each call overwrites the last result, and decoding a string that
    // lies in it needs a separate buffer.
    if (t->work == nullptr) t->work = static_cast<char *>(MVTP_malloc(static_cast<size_t>(t->longest) + 1));
    return t->work;
}

int TotalLength(const MVTP_list *list) { return MVTP_bpcomp_strings_sz(list); }

}  // namespace

MVTP_bpcomp *MVTP_bpcomp_new(int with_counts) {
    auto *t = static_cast<MVTP_bpcomp *>(MVTP_malloc(sizeof(MVTP_bpcomp)));
    if (t == nullptr) return nullptr;
    t->nterm = 1;
    if (with_counts) {
        t->counts = static_cast<int32_t *>(MVTP_calloc(kCodes * kCodes, sizeof(int32_t)));
        if (t->counts == nullptr) {
            MVTP_free(t);
            return nullptr;
        }
    }
    return t;
}

void MVTP_bpcomp_delete(MVTP_bpcomp *t) {
    if (t == nullptr) return;
    MVTP_free(t->counts);
    MVTP_free(t->work);
    MVTP_free(t);
}

MVTP_bpcomp *MVTP_bpcomp_read(FILE *file, int swap) {
    mvtp::Reader in(file, swap);
    int32_t longest = in.Int(), nterm = in.Int(), npair = in.Int();
    if (!in.ok() || longest < 0 || longest > kMaxLongest || nterm < 1 || npair < 0 ||
        static_cast<int64_t>(nterm) + npair > kCodes) {
        return nullptr;
    }
    MVTP_bpcomp *t = MVTP_bpcomp_new(0);
    if (t == nullptr) return nullptr;
    t->longest = longest;
    t->nterm = nterm;
    t->npair = npair;
    bool sound = in.Bytes(t->first, kCodes) && in.Bytes(t->second, kCodes);
    // Every pair refers to codes made before it, which bounds every expansion.
    for (int c = nterm; sound && c < nterm + npair; ++c) sound = t->first[c] < c && t->second[c] < c;
    if (!sound) {
        MVTP_bpcomp_delete(t);
        return nullptr;
    }
    return t;
}

MVTP_bpcomp *MVTPPy_bpcomp_load(const char *path) {
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr) return nullptr;
    MVTP_bpcomp *t = MVTP_bpcomp_read(f, 0);
    std::fclose(f);
    return t;
}

int MVTP_bpcomp_write_sz(void) { return kSerialised; }

// The pair counts are not stored, so a table read back can code strings but not learn further
// pairs. The buffer must hold 524 bytes; the result points just past them.
char *MVTP_bpcomp_write(const MVTP_bpcomp *t, char *buffer, const void *swap) {
    int32_t head[3] = {t->longest, t->nterm, t->npair};
    buffer = MVTP_int_write(head, buffer, 3, swap);
    std::memcpy(buffer, t->first, kCodes);
    std::memcpy(buffer + kCodes, t->second, kCodes);
    return buffer + 2 * kCodes;
}

// A null out asks for the size needed; otherwise 0 means written and -1 means refused.
int MVTPPy_bpcomp_write(const MVTP_bpcomp *t, MVTP_fixedbuf *out) {
    if (out == nullptr) return kSerialised;
    if (t == nullptr || out->size < kSerialised) return -1;
    MVTP_bpcomp_write(t, out->buf, nullptr);
    return 0;
}

MVTP_list *MVTP_bpcomp_load_strings(MVTP_list *list, const char *text) {
    if (list == nullptr) list = MVTP_strlist_new();
    if (list != nullptr && text != nullptr) MVTP_strlist_append(list, text, -1);
    return list;
}

int MVTP_bpcomp_strings_sz(const MVTP_list *list) {
    int64_t total = 0;
    // The loop reads the value of the head node at once, so an empty list has to be stopped here.
    if (MVTP_list_sz(list) == 0) return 0;
    for (const MVTP_list *n = list; n != nullptr; n = n->next) total += std::strlen(static_cast<const char *>(n->val));
    return static_cast<int>(total);
}

void MVTP_bpcomp_strings_delete(MVTP_list *list) { MVTP_strlist_delete(list); }

// Must run before any pair is added, since a new character takes the code at nterm, where the
// pairs begin. On a new table, abca gives a, b and c the codes 1, 2 and 3 and skips the second a.
// Returns 0 once all 256 codes are used.
int MVTP_bpcomp_add_termchar(MVTP_bpcomp *t, const char *text) {
    int len = static_cast<int>(std::strlen(text));
    if (len > t->longest) t->longest = len;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (TerminalCode(t, *p) != 0) continue;
        if (Codes(t) >= kCodes) return 0;
        t->first[t->nterm++] = *p;
    }
    return 1;
}

void MVTP_bpcomp_replace_termchar(const MVTP_bpcomp *t, char *text) {
    for (char *p = text; *p; ++p) {
        int code = TerminalCode(t, static_cast<unsigned char>(*p));
        if (code != 0) *p = static_cast<char>(code);
    }
}

void MVTP_bpcomp_count_bytepairs(MVTP_bpcomp *t, const char *codes) {
    if (t->counts == nullptr) return;
    // Overlapping pairs all count: three equal codes in a row count twice, though replacing merges
    // only one pair of them.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(codes); p[0] && p[1]; ++p) {
        t->counts[p[0] * kCodes + p[1]]++;
    }
}

int MVTP_bpcomp_add_bytepair(MVTP_bpcomp *t) {
    if (t->counts == nullptr || Codes(t) >= kCodes) return 0;
    // A pair's index is first * 256 + second, so (3, 5) is 773 and divides back into 3 and 5. On a
    // tie the lowest index wins. When no pair is left, (0, 0) still uses up a code, but it never
    // matches because strings hold no zero byte.
    int best = 0;  // (0, 0) when no pair occurs
    for (int k = 1; k < kCodes * kCodes; ++k) {
        if (t->counts[k] > t->counts[best]) best = k;
    }
    int code = Codes(t);
    t->first[code] = static_cast<unsigned char>(best / kCodes);
    t->second[code] = static_cast<unsigned char>(best % kCodes);
    t->npair++;
    return code;
}

void MVTP_bpcomp_replace_bytepair(const MVTP_bpcomp *t, char *codes) {
    if (t->npair == 0) return;
    // Only the newest pair is replaced, so this has to follow each add_bytepair before the next
    // one.
    int code = Codes(t) - 1;
    ReplacePair(codes, t->first[code], t->second[code], code);
}

// The strings in the list are overwritten with their codes, so a caller that needs the text must
// keep a copy.
MVTP_bpcomp *MVTP_bpcomp_create_table(MVTP_list *list) {
    MVTP_bpcomp *t = MVTP_bpcomp_new(1);
    if (t == nullptr) return nullptr;
    bool any = MVTP_list_sz(list) > 0;
    for (MVTP_list *n = any ? list : nullptr; n != nullptr; n = n->next) {
        if (!MVTP_bpcomp_add_termchar(t, static_cast<char *>(n->val))) {
            MVTP_bpcomp_delete(t);
            return nullptr;
        }
    }
    // Starts only after all strings have given up their characters: a string already rewritten
    // would offer its codes as characters.
    for (MVTP_list *n = any ? list : nullptr; n != nullptr; n = n->next) {
        MVTP_bpcomp_replace_termchar(t, static_cast<char *>(n->val));
    }
    int start = TotalLength(list);
    std::printf("SZ: %d\n", start);
    for (;;) {
        // Replacing a pair changes its neighbours' pairs too, so each round counts afresh. The
        // loop ends when all 256 codes are taken.
        std::memset(t->counts, 0, sizeof(int32_t) * kCodes * kCodes);
        for (MVTP_list *n = any ? list : nullptr; n != nullptr; n = n->next) {
            MVTP_bpcomp_count_bytepairs(t, static_cast<char *>(n->val));
        }
        if (MVTP_bpcomp_add_bytepair(t) == 0) break;
        for (MVTP_list *n = any ? list : nullptr; n != nullptr; n = n->next) {
            MVTP_bpcomp_replace_bytepair(t, static_cast<char *>(n->val));
        }
        int now = TotalLength(list);
        std::printf("SZ: %d %.3f\n", now, start ? static_cast<double>(now) / start : 0.0);
    }
    return t;
}

char *MVTP_bpcomp_encode(MVTP_bpcomp *t, const char *text, char *buffer) {
    if (t == nullptr || text == nullptr) return nullptr;
    size_t len = std::strlen(text);
    if (buffer == nullptr) {
        if (len > static_cast<size_t>(t->longest) || (buffer = WorkBuffer(t)) == nullptr) return nullptr;
    }
    for (size_t i = 0; i < len; ++i) {
        int code = TerminalCode(t, static_cast<unsigned char>(text[i]));
        // Callers encode only the table's characters; any other takes the first pair code.
        buffer[i] = static_cast<char>(code != 0 ? code : (t->nterm < kCodes ? t->nterm : kCodes - 1));
    }
    buffer[len] = '\0';
    // Pairs go in the order they were made, because a later pair may contain the code of an
    // earlier one.
    for (int code = t->nterm; code < Codes(t); ++code) ReplacePair(buffer, t->first[code], t->second[code], code);
    return buffer;
}

char *MVTP_bpcomp_decode(MVTP_bpcomp *t, const char *codes, char *buffer) {
    if (t == nullptr || codes == nullptr) return nullptr;
    if (buffer == nullptr && (buffer = WorkBuffer(t)) == nullptr) return nullptr;
    int n = 0;
    unsigned char stack[2 * kCodes];
    // Output stops at longest bytes, so a caller's buffer needs longest + 1. Codes beyond the
    // table are dropped.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(codes); *p && n < t->longest; ++p) {
        int top = 0;
        stack[top++] = *p;
        while (top > 0 && n < t->longest) {
            int c = stack[--top];
            if (c < t->nterm) {
                buffer[n++] = static_cast<char>(t->first[c]);
            } else if (c < Codes(t) && top + 2 <= static_cast<int>(sizeof stack)) {
                // The second half is pushed first so that the first half is popped and written
                // first: for 9 = (4, 5), 4 comes out before 5.
                stack[top++] = t->second[c];
                stack[top++] = t->first[c];
            }
        }
    }
    buffer[n] = '\0';
    return buffer;
}
