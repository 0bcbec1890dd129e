// The dynamic string: one growable NUL-terminated byte string on a byte array. Fed by
// every module that builds text (pronunciations, XML, attribute values); feeds their
// outputs with the bytes it holds.
#include <mvtp/dystr.h>
#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include <cstring>

namespace {

// Keeps the terminating NUL as a counted element of the byte array, so the text length is the
// array's count less one and a live string has a count of at least 1. The appending calls, for
// text and numbers alike, end in AppendPieces, which measures the pieces, reserves their total
// once and then adds them. The shortening calls clamp their range to the text, so the NUL stays in
// place behind whatever remains.
int Length(const MVTP_dystr *d) { return d->a->count - 1; }

// Tests against the capacity, not the count: growing moves the whole block, so a pointer into its
// reserved tail goes stale as well.
bool Inside(const MVTP_dystr *d, const char *p) {
    return p != nullptr && d->a->data != nullptr && p >= d->a->data && p < d->a->data + d->a->capacity;
}

// A piece to append; a piece inside the string itself is copied first, since growing
// moves the bytes.
struct Piece {
    const char *str;
    int len;
    char *copy = nullptr;
};

int AppendPieces(MVTP_dystr *d, Piece *pieces, int n) {
    if (d == nullptr) return 0;
    int64_t total = 0;
    for (int i = 0; i < n; ++i) {
        Piece &p = pieces[i];
        // A null piece gets length 0 before the negative-length test, so strlen never sees a null
        // pointer.
        if (p.str == nullptr) p.len = 0;
        if (p.len < 0) p.len = static_cast<int>(std::strlen(p.str));
        if (Inside(d, p.str)) {
            p.copy = static_cast<char *>(MVTP_malloc(static_cast<size_t>(p.len) + 1));
            // A failed copy pushes the total over the limit tested below, so nothing is appended
            // while the copies already made are still freed. The 64-bit total cannot wrap when
            // later lengths are added.
            if (p.copy == nullptr) total = INT32_MAX;
            else std::memcpy(p.copy, p.str, static_cast<size_t>(p.len));
            p.str = p.copy;
        }
        total += p.len;
    }
    // Room for all pieces is reserved before the first is written, so a failed reservation leaves
    // the text unchanged. Pieces "abc" and "de" ask for 5 more bytes; the NUL is already counted.
    int ok = total < INT32_MAX && MVTP_array_extend(d->a, static_cast<int>(total));
    for (int i = 0; i < n; ++i) {
        if (ok && pieces[i].len > 0) MVTP_array_append_null(d->a, pieces[i].str, pieces[i].len);
        MVTP_free(pieces[i].copy);
    }
    return ok;
}

}  // namespace

// With a null str, len is a reserve: (null, 100) makes an empty string with room for 101 bytes.
// With text it also leaves space to grow: "abc" reserves 3 + 3 + 1 = 7.
MVTP_dystr *MVTP_dystr_newcustom(const char *str, int len, int step, int threshold) {
    if (len < 0) len = str ? static_cast<int>(std::strlen(str)) : 0;
    auto *d = static_cast<MVTP_dystr *>(MVTP_malloc(sizeof(MVTP_dystr)));
    if (d == nullptr) return nullptr;
    d->a = MVTP_array_new(step, threshold, 1, 0);
    int copied = str != nullptr ? len : 0;
    if (d->a == nullptr || !MVTP_array_extend(d->a, copied + len + 1)) {
        MVTP_dystr_delete(d);
        return nullptr;
    }
    if (copied > 0) MVTP_array_append(d->a, str, copied);
    const char nul = 0;
    MVTP_array_append(d->a, &nul, 1);
    return d;
}

MVTP_dystr *MVTP_dystr_new(const char *str, int len) { return MVTP_dystr_newcustom(str, len, 8, 256); }

void MVTP_dystr_delete(MVTP_dystr *d) {
    if (d == nullptr) return;
    MVTP_array_delete(d->a);
    MVTP_free(d);
}

int MVTP_dystr_sz(const MVTP_dystr *d) { return d ? Length(d) : 0; }
const char *MVTP_dystr_cstr(const MVTP_dystr *d) { return d ? d->a->data : nullptr; }

int MVTP_dystr_clear(MVTP_dystr *d) {
    if (d == nullptr) return 0;
    MVTP_array_clear(d->a);
    const char nul = 0;
    // An empty array would make Length give -1, so the terminator goes back at once.
    return MVTP_array_append(d->a, &nul, 1);
}

int MVTP_dystr_replace(MVTP_dystr *d, const char *str, int len) {
    if (d == nullptr) return 0;
    if (str == nullptr) len = 0;
    if (len < 0) len = static_cast<int>(std::strlen(str));
    // Asks for the growth only: going from "abc" (count 4) to 7 characters needs 7 + 1 - 4 = 4
    // more bytes.
    if (!MVTP_array_extend(d->a, len + 1 - d->a->count)) return 0;
    // For an empty replacement str may be null, so the string's own data stands in as the source
    // of 0 bytes.
    if (!MVTP_array_replace(d->a, len > 0 ? str : d->a->data, len)) return 0;
    d->a->data[len] = '\0';
    d->a->count = len + 1;
    return 1;
}

int MVTP_dystr_truncate(MVTP_dystr *d, int n) {
    if (d == nullptr) return 0;
    if (n < 0) n = 0;
    if (n >= Length(d)) return 1;
    // Stops short of the NUL: "hello" cut to 2 deletes 3 bytes from offset 2 and leaves "he"
    // terminated.
    return MVTP_array_delete_range(d->a, n, Length(d) - n);
}

int MVTP_dystr_append(MVTP_dystr *d, const char *str, int len) {
    Piece p[] = {{str, len}};
    return AppendPieces(d, p, 1);
}

int MVTP_dystr_append2(MVTP_dystr *d, const char *s1, int l1, const char *s2, int l2) {
    Piece p[] = {{s1, l1}, {s2, l2}};
    return AppendPieces(d, p, 2);
}

int MVTP_dystr_append3(MVTP_dystr *d, const char *s1, int l1, const char *s2, int l2, const char *s3, int l3) {
    Piece p[] = {{s1, l1}, {s2, l2}, {s3, l3}};
    return AppendPieces(d, p, 3);
}

int MVTP_dystr_append4(MVTP_dystr *d, const char *s1, int l1, const char *s2, int l2, const char *s3, int l3,
                       const char *s4, int l4) {
    Piece p[] = {{s1, l1}, {s2, l2}, {s3, l3}, {s4, l4}};
    return AppendPieces(d, p, 4);
}

int MVTP_dystr_appendint(MVTP_dystr *d, int n) {
    char text[31];
    MVTP_itoa(n, text, sizeof text);
    return MVTP_dystr_append(d, text, -1);
}

int MVTP_dystr_append2intCR(MVTP_dystr *d, const char *str, int len, int n) {
    int ok = MVTP_dystr_append(d, str, len);
    // The results are combined with &=, not &&, so every part is tried even after an earlier one
    // failed; 1 means all three went in.
    ok &= MVTP_dystr_appendint(d, n);
    ok &= MVTP_dystr_append(d, "\n", 1);
    return ok;
}

int MVTP_dystr_delete_upto(MVTP_dystr *d, int n) {
    if (d == nullptr) return 0;
    if (n >= Length(d)) return MVTP_dystr_clear(d);
    return MVTP_array_delete_range(d->a, 0, n);
}

int MVTP_dystr_delete_range(MVTP_dystr *d, int start, int n) {
    if (d == nullptr) return 0;
    if (start < 0) start = 0;
    if (n <= 0 || start >= Length(d)) return 1;
    // A count that runs past the text is cut to its end: on "hello", start 3 with n 9 deletes 2
    // bytes.
    if (n > Length(d) - start) n = Length(d) - start;
    return MVTP_array_delete_range(d->a, start, n);
}

int MVTP_dystr_insert_range(MVTP_dystr *d, const char *str, int n, int pos) {
    if (d == nullptr || str == nullptr) return 0;
    int len = MVTP_strnlen(str, n);
    // As unsigned, a negative position becomes a huge one, so it appends just as a position at or
    // behind the end does.
    if (static_cast<unsigned>(pos) >= static_cast<unsigned>(Length(d))) return MVTP_dystr_append(d, str, len);
    char *copy = Inside(d, str) ? MVTP_strndup(str, len) : nullptr;
    int ok = MVTP_array_insert_range(d->a, copy ? copy : str, len, pos);
    MVTP_free(copy);
    return ok;
}

// Returns where the next line starts, so a caller can loop on it. At the end of the text the
// string becomes empty and the same pointer comes back, which is the sign to stop.
const char *MVTP_dystr_readline(MVTP_dystr *d, const char *text) {
    if (d == nullptr || text == nullptr) return text;
    int len = MVTP_strlen_eol(text, -1);
    if (text[len] != '\0') ++len;  // the line break itself
    MVTP_dystr_replace(d, text, len);
    return text + len;
}

int MVTP_dystr_asciilower(MVTP_dystr *d) { return d ? (MVTP_asciilower(d->a->data), 1) : 0; }
int MVTP_dystr_asciiupper(MVTP_dystr *d) { return d ? (MVTP_asciiupper(d->a->data), 1) : 0; }
int MVTP_dystr_asciireplace(MVTP_dystr *d, int from, int to) {
    return d ? (MVTP_asciireplace(d->a->data, from, to), 1) : 0;
}
