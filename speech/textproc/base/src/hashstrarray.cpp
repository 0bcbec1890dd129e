// The string map: a dictionary from keys to insertion numbers and a string array of their
// values. Fed by "key value" text files and database objects; feeds settings and maps
// (phone and part-of-speech maps, named values) to the modules.
#include <mvtp/dystr.h>
#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include <cstring>

#include "reader.h"

namespace {

// Joins a dictionary, which numbers keys from 1, with an array of values counted from 0, so the
// value of key number k is at k - 1. The constructor and the binary reader both end here, and the
// text loader gets its map from the constructor. The two parts belong to the map from this call
// on: on failure both are deleted, so callers must not free them again. Keys and values have to be
// added in step, or every later lookup would give another key's value.
MVTP_hashstrarray *Adopt(MVTP_dict *dict, MVTP_array *values) {
    auto *m = static_cast<MVTP_hashstrarray *>(MVTP_malloc(sizeof(MVTP_hashstrarray)));
    if (m == nullptr || dict == nullptr || values == nullptr) {
        MVTP_dict_delete(dict);
        MVTP_strarray_delete(values);
        MVTP_free(m);
        return nullptr;
    }
    m->dict = dict;
    m->values = values;
    return m;
}

}  // namespace

MVTP_hashstrarray *MVTP_hashstrarray_new(int n) {
    if (n < 0) n = 0;
    return Adopt(MVTP_dict_new_empty(n + 1), MVTP_strarray_newcustom(n, 1, 256));
}

// Returns 0 both on failure and when the key was already there and only its value changed, so 0
// alone does not mean the value was lost.
int MVTP_hashstrarray_add(MVTP_hashstrarray *m, const char *key, int klen, const char *val, int vlen) {
    if (m == nullptr || key == nullptr || val == nullptr) return 0;
    if (klen < 0) klen = static_cast<int>(std::strlen(key));
    if (vlen < 0) vlen = static_cast<int>(std::strlen(val));
    int k = MVTP_dict_lookup_word(m->dict, key, klen);
    if (k > 0) {
        MVTP_strarray_replace(m->values, k - 1, val, vlen);
        return 0;
    }
    // The key goes in first and the value is added at the end of the array; a new key numbered 3
    // needs its value at index 2.
    k = MVTP_dict_add_entry(m->dict, key, klen);
    if (k == 0) return 0;
    return MVTP_strarray_add(m->values, val, vlen);
}

// A missing key gives null, which tells it apart from a key with an empty value.
const char *MVTP_hashstrarray_lookup(const MVTP_hashstrarray *m, const char *key, int len) {
    if (m == nullptr || key == nullptr) return nullptr;
    if (len < 0) len = static_cast<int>(std::strlen(key));
    int k = MVTP_dict_lookup_word(m->dict, key, len);
    return k > 0 ? MVTP_strarray_idx(m->values, k - 1) : nullptr;
}

int MVTP_hashstrarray_sz(const MVTP_hashstrarray *m) { return m ? MVTP_strarray_sz(m->values) : 0; }

// i counts from 0 in insertion order and matches the index of MVTP_hashstrarray_entry, so a loop
// over both gives the pairs.
const char *MVTP_hashstrarray_key(const MVTP_hashstrarray *m, int i) {
    if (m == nullptr || i < 0 || i >= MVTP_dict_size(m->dict)) return nullptr;
    return MVTP_dict_lookup_index(m->dict, i + 1);
}

const char *MVTP_hashstrarray_entry(const MVTP_hashstrarray *m, int i) {
    return m ? MVTP_strarray_idx(m->values, i) : nullptr;
}

void MVTP_hashstrarray_delete(MVTP_hashstrarray *m) {
    if (m == nullptr) return;
    MVTP_dict_delete(m->dict);
    MVTP_strarray_delete(m->values);
    MVTP_free(m);
}

int MVTP_hashstrarray_write_sz(const MVTP_hashstrarray *m) {
    if (m == nullptr) return 0;
    int dict = MVTP_dict_write_sz(m->dict);
    // A dictionary size of 0 makes the whole size 0, which MVTPPy_hashstrarray_write turns into an
    // error.
    return dict > 0 ? dict + MVTP_strarray_write_sz(m->values) : 0;
}

char *MVTP_hashstrarray_write(const MVTP_hashstrarray *m, char *dst, const void *swap) {
    if (m == nullptr) return nullptr;
    // The dictionary comes first and the values follow directly; MVTP_hashstrarray_read takes them
    // in the same order.
    dst = MVTP_dict_write(m->dict, dst, swap);
    return dst ? MVTP_strarray_write(m->values, dst, swap) : nullptr;
}

int MVTP_hashstrarray_read(FILE *file, MVTP_hashstrarray **out, int swap) {
    if (out != nullptr) *out = nullptr;
    MVTP_dict *dict = nullptr;
    int dict_bytes = MVTP_dict_read(file, &dict, swap, nullptr);
    MVTP_array *values = nullptr;
    // The values start where the dictionary ended, so they are not tried when the dictionary could
    // not be read.
    int value_bytes = dict ? MVTP_strarray_read(file, &values, swap) : 0;
    if (dict == nullptr || values == nullptr) {
        MVTP_dict_delete(dict);
        MVTP_strarray_delete(values);
        return 0;
    }
    MVTP_hashstrarray *m = Adopt(dict, values);
    // Nothing to free here: Adopt has already deleted both parts.
    if (m == nullptr) return 0;
    if (out != nullptr) {
        *out = m;
    } else {
        // With no out pointer the data is still read and checked, and only the byte count is
        // returned.
        MVTP_hashstrarray_delete(m);
    }
    return dict_bytes + value_bytes;
}

// Takes the first two fields of each line and ignores the rest. A repeated key keeps its place and
// gets the later value: lines "a x", "b y", "a z" give two entries, a with z and b with y.
MVTP_hashstrarray *MVTP_deserialise_hashstrarray(const char *text) {
    if (text == nullptr) return nullptr;
    MVTP_array *lines = MVTP_strarray_split(text, -1, "\n", 1);
    if (lines == nullptr) return nullptr;
    MVTP_hashstrarray *m = MVTP_hashstrarray_new(MVTP_strarray_sz(lines));
    // The null test sits in the loop condition so that a failed map still reaches the deletion of
    // the lines.
    for (int i = 0; m != nullptr && i < MVTP_strarray_sz(lines); ++i) {
        const char *line = MVTP_strarray_idx(lines, i);
        int len = static_cast<int>(std::strlen(line));
        // Skips empty lines, lines of a single byte such as a lone carriage return, and comments.
        if (len <= 1 || line[0] == '#') continue;
        int klen = 0, vlen = 0;
        const char *key = MVTP_strfield(line, len, 0, &klen);
        const char *val = MVTP_strfield(line, len, 1, &vlen);
        if (key == nullptr || val == nullptr) continue;
        // The result is not looked at, since a replaced value also returns 0.
        MVTP_hashstrarray_add(m, key, klen, val, vlen);
    }
    MVTP_strarray_delete(lines);
    return m;
}

MVTP_hashstrarray *MVTP_hashstrarray_readtxt(const char *path) {
    char *text = MVTP_file_text(path);
    MVTP_hashstrarray *m = text != nullptr ? MVTP_deserialise_hashstrarray(text) : nullptr;
    // Reached with null too when the file could not be read; free accepts that.
    MVTP_free(text);
    return m;
}

MVTP_hashstrarray *MVTPPy_hashstrarray_load(const char *path) {
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr) return nullptr;
    MVTP_hashstrarray *m = nullptr;
    // The reader sets m to null on failure, so m itself carries the outcome and the byte count is
    // not needed.
    MVTP_hashstrarray_read(f, &m, 0);
    std::fclose(f);
    return m;
}

// Meant to be called twice: with a null out it returns the bytes needed, then with a buffer of at
// least that size it writes and returns 1. A smaller buffer gives -1 and is left untouched.
int MVTPPy_hashstrarray_write(const MVTP_hashstrarray *m, MVTP_fixedbuf *out) {
    int need = MVTP_hashstrarray_write_sz(m);
    if (out == nullptr) return need;
    if (need <= 0 || out->size < need) return -1;
    return MVTP_hashstrarray_write(m, out->buf, nullptr) ? 1 : -1;
}
