// The string array (owned copies, or a constant array over one block), its compact and
// key/value forms, and the string list. Fed by configuration, rule and lexicon loaders and
// by database reads of their serialised form; feeds lookups by index and by key.
#include <mvtp/dystr.h>
#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include <cstring>

#include "reader.h"

namespace {

char *Element(const MVTP_array *a, int i) {
    char *p = nullptr;
    if (const void *e = MVTP_array_idx(a, i)) std::memcpy(&p, e, sizeof p);
    return p;
}

// A constant array points into one block it owns through its first element.
bool IsConst(const MVTP_array *a) { return a != nullptr && !a->owns; }

// A block read from a file may be a mapping of it; the mapping is then noted in two slots
// past the pointers' capacity.
constexpr int kMappingSlots = 2;

void ReleaseConstBlock(MVTP_array *a) {
    if (!IsConst(a) || a->count <= 0) return;
    if (!a->mapped) {
        MVTP_free(Element(a, 0));
        return;
    }
    MVTP_fview v{};
    std::memcpy(&v.map, a->data + static_cast<size_t>(a->capacity) * sizeof(char *), sizeof v.map);
    std::memcpy(&v.maplen, a->data + static_cast<size_t>(a->capacity + 1) * sizeof(char *), sizeof v.maplen);
    v.bytes = reinterpret_cast<const unsigned char *>(Element(a, 0));
    MVTP_fview_release(&v);
    a->mapped = 0;
}

int BlockBytes(int n, const char *const *strings) {
    int64_t sum = 0;
    for (int i = 0; i < n; ++i) sum += static_cast<int64_t>(std::strlen(strings[i])) + 1;
    return sum > INT32_MAX - 8 ? -1 : static_cast<int>(sum);
}

// The serialised form shared by the string array and the compact string array.
char *WriteStrings(int n, const char *const *strings, char *dst, const void *swap) {
    int32_t head[2] = {n, BlockBytes(n, strings)};
    dst = MVTP_int_write(head, dst, 2, swap);
    for (int i = 0; i < n; ++i) {
        size_t len = std::strlen(strings[i]) + 1;
        std::memcpy(dst, strings[i], len);
        dst += len;
    }
    return dst;
}

// Whether an array can hold n pointers.
bool PointersFit(int n) { return static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(char *)) <= INT32_MAX; }

// Reads count, block size and a block holding at least count NUL-terminated strings.
// Returns the bytes read, with the block (null when the count is 0) and the count; with
// pointers given, also the strings' starts, found by the same pass that checks them. With
// a view given, a large block is the file's own pages, mapped (*view holds the mapping,
// and the pointers have room for it past the count), instead of a copy: a copy of a
// rule set's tables was a fresh page for every 4 KB of it in every process.
int ReadStrings(FILE *file, int swap, char **block, int *count, char ***pointers = nullptr, MVTP_fview *view = nullptr) {
    *block = nullptr;
    *count = 0;
    if (pointers != nullptr) *pointers = nullptr;
    if (view != nullptr) *view = {};
    mvtp::Reader in(file, swap);
    int32_t n = in.Int();
    int32_t size = in.Int();
    if (!in.ok() || n < 0 || n > size || !in.Fits(size)) return 0;
    if (n == 0) return size == 0 ? static_cast<int>(in.read()) : 0;
    MVTP_fview v{};
    char *b = nullptr;
    if (view != nullptr) {
        if (MVTP_fview_take(file, size, &v) != 1) return 0;
        in.Consumed(size);
        b = const_cast<char *>(reinterpret_cast<const char *>(v.bytes));
    } else {
        b = static_cast<char *>(MVTP_malloc(static_cast<size_t>(size) + 1));
        if (b == nullptr || !in.Bytes(b, size)) {
            MVTP_free(b);
            return 0;
        }
    }
    auto release = [&]() {
        if (view != nullptr) MVTP_fview_release(&v);
        else MVTP_free(b);
    };
    char **starts = nullptr;
    if (pointers != nullptr) {
        const int64_t slots = static_cast<int64_t>(n) + (view != nullptr ? kMappingSlots : 0);
        starts = slots <= INT32_MAX && PointersFit(static_cast<int>(slots))
                     ? static_cast<char **>(MVTP_calloc(static_cast<size_t>(slots), sizeof(char *)))
                     : nullptr;
        if (starts == nullptr) {
            release();
            return 0;
        }
    }
    int p = 0;
    for (int k = 0; k < n; ++k) {
        const void *nul = p < size ? std::memchr(b + p, 0, static_cast<size_t>(size - p)) : nullptr;
        if (nul == nullptr) {
            MVTP_free(starts);
            release();
            return 0;
        }
        if (starts != nullptr) starts[k] = b + p;
        p = static_cast<int>(static_cast<const char *>(nul) - b) + 1;
    }
    *block = b;
    *count = n;
    if (pointers != nullptr) *pointers = starts;
    if (view != nullptr) *view = v;
    return static_cast<int>(in.read());
}

// Pointers to the n consecutive strings of block.
char **PointersInto(char *block, int n) {
    char **p = static_cast<char **>(MVTP_calloc(static_cast<size_t>(n), sizeof(char *)));
    if (p == nullptr) return nullptr;
    for (int k = 0; k < n; ++k) {
        p[k] = block;
        block += std::strlen(block) + 1;
    }
    return p;
}

}  // namespace

// ---- String array ----------------------------------------------------------------------

MVTP_array *MVTP_strarray_new(void) { return MVTP_strarray_new_custom(1, 256); }
MVTP_array *MVTP_strarray_new_custom(int step, int threshold) {
    return MVTP_array_new(step, threshold, sizeof(char *), 1);
}
MVTP_array *MVTP_strarray_newcustom(int n, int step, int threshold) {
    MVTP_array *a = MVTP_strarray_new_custom(step, threshold);
    if (a != nullptr && n > 0 && !MVTP_array_extend(a, n)) {
        MVTP_array_delete(a);
        return nullptr;
    }
    return a;
}

namespace {

// A constant array over block whose n strings start at p (null when they are to be found):
// the pointers become its elements as they are, allocated as the array's own would be (a
// copy of a lexicon's was a second block as large). Takes block and p, even on failure.
MVTP_array *ConstArrayOver(char *block, char **p, int n) {
    MVTP_array *a = MVTP_array_new(1, 256, sizeof(char *), 0);
    if (a == nullptr || n <= 0 || block == nullptr) {
        MVTP_free(p);
        MVTP_free(block);
        return a;
    }
    // No more elements than an array holds.
    if (p == nullptr && PointersFit(n)) p = PointersInto(block, n);
    if (p == nullptr) {
        MVTP_free(block);
        MVTP_array_delete(a);
        return nullptr;
    }
    a->data = reinterpret_cast<char *>(p);
    a->capacity = n;
    a->count = n;
    return a;
}

}  // namespace

MVTP_array *MVTP_strarray_new_const(char *block, int n) { return ConstArrayOver(block, nullptr, n); }

int MVTP_strarray_sz(const MVTP_array *a) { return a ? a->count : 0; }
const char *MVTP_strarray_idx(const MVTP_array *a, int i) { return Element(a, i); }

int MVTP_strarray_clear(MVTP_array *a) {
    ReleaseConstBlock(a);
    return MVTP_array_clear(a);
}

int MVTP_strarray_add_nocopy(MVTP_array *a, char *str) {
    if (a == nullptr || IsConst(a)) return 0;
    return MVTP_array_append(a, &str, 1);
}

int MVTP_strarray_add(MVTP_array *a, const char *str, int len) {
    return MVTP_strarray_insert_item(a, str, len, a ? a->count : 0);
}

int MVTP_strarray_insert_item(MVTP_array *a, const char *str, int len, int pos) {
    if (a == nullptr || IsConst(a) || str == nullptr) return 0;
    char *copy = MVTP_strndup(str, len);
    if (copy == nullptr || !MVTP_array_insert_range(a, &copy, 1, pos)) {
        MVTP_free(copy);
        return 0;
    }
    return 1;
}

int MVTP_strarray_replace(MVTP_array *a, int i, const char *str, int len) {
    void *e = MVTP_array_idx(a, i);
    if (e == nullptr || IsConst(a) || str == nullptr) return 0;
    char *copy = MVTP_strndup(str, len < 0 ? 0 : len);
    if (copy == nullptr) return 0;
    MVTP_free(Element(a, i));
    std::memcpy(e, &copy, sizeof copy);
    return 1;
}

int MVTP_strarray_remove_item(MVTP_array *a, int i) {
    if (MVTP_array_idx(a, i) == nullptr || IsConst(a)) return 0;
    return MVTP_array_delete_range(a, i, 1);
}

int MVTP_strarray_delete(MVTP_array *a) {
    if (a == nullptr) return 0;
    ReleaseConstBlock(a);
    return MVTP_array_delete(a);
}

MVTP_array *MVTP_strarray_split(const char *text, int len, const char *delim, int dlen) {
    MVTP_array *a = MVTP_strarray_new_custom(512, 4096);
    if (a == nullptr || text == nullptr) return a;
    len = MVTP_strnlen(text, len);
    if (delim == nullptr) delim = "";
    if (dlen <= 0) dlen = static_cast<int>(std::strlen(delim));
    int start = 0;
    if (dlen > 0) {
        for (int i = 0; i + dlen <= len;) {
            if (std::memcmp(text + i, delim, static_cast<size_t>(dlen)) == 0) {
                MVTP_strarray_add(a, text + start, i - start);
                start = i + dlen;
                i = start + 1;  // the byte right after a delimiter never starts one
            } else {
                ++i;
            }
        }
    }
    if (start < len && text[start] != '\0') MVTP_strarray_add(a, text + start, len - start);
    return a;
}

MVTP_array *MVTP_strarray_split_ws(const char *text, int len) {
    MVTP_array *a = MVTP_strarray_new();
    if (a == nullptr || text == nullptr) return a;
    len = MVTP_strnlen(text, len);
    const char *p = text;
    int flen = 0;
    while ((p = MVTP_strfield_next(text, len, p, &flen)) != nullptr) {
        MVTP_strarray_add(a, p, flen);
        p += flen;
    }
    return a;
}

int MVTP_strarray_write_sz(const MVTP_array *a) {
    int n = MVTP_strarray_sz(a);
    return 8 + (n ? BlockBytes(n, reinterpret_cast<const char *const *>(a->data)) : 0);
}

char *MVTP_strarray_write(const MVTP_array *a, char *dst, const void *swap) {
    int n = MVTP_strarray_sz(a);
    return WriteStrings(n, n ? reinterpret_cast<const char *const *>(a->data) : nullptr, dst, swap);
}

int MVTP_strarray_read(FILE *file, MVTP_array **out, int swap) {
    if (out != nullptr) *out = nullptr;
    char *block = nullptr, **starts = nullptr;
    int n = 0;
    MVTP_fview view{};
    int bytes = ReadStrings(file, swap, &block, &n, &starts, &view);
    if (bytes == 0) return 0;
    // A copied block is owned as any constant array's; a mapping is noted past the pointers.
    if (view.map != nullptr) {
        std::memcpy(starts + n, &view.map, sizeof view.map);
        std::memcpy(starts + n + 1, &view.maplen, sizeof view.maplen);
    }
    MVTP_array *a = nullptr;
    if (view.map == nullptr) {
        a = ConstArrayOver(block, starts, n);
    } else if ((a = MVTP_array_new(1, 256, sizeof(char *), 0)) != nullptr) {
        a->data = reinterpret_cast<char *>(starts);
        a->capacity = n;
        a->count = n;
        a->mapped = 1;
    } else {
        MVTP_free(starts);
        MVTP_fview_release(&view);
    }
    if (a == nullptr) return 0;
    if (out != nullptr) {
        *out = a;
    } else {
        MVTP_strarray_delete(a);
    }
    return bytes;
}

// ---- Compact string array ----------------------------------------------------------------

MVTP_carray *MVTP_strcarray_new_const(char *block, int n) {
    if (block == nullptr || n <= 0) return nullptr;
    char **p = PointersInto(block, n);
    if (p == nullptr) return nullptr;
    MVTP_carray *c = MVTP_carray_new(sizeof(char *), 0, p, n);
    MVTP_free(p);
    return c;
}

int MVTP_strcarray_sz(const MVTP_carray *c) { return MVTP_carray_sz(c); }

const char *MVTP_strcarray_idx(const MVTP_carray *c, int i) {
    char *p = nullptr;
    if (const void *e = MVTP_carray_idx(c, i)) std::memcpy(&p, e, sizeof p);
    return p;
}

void MVTP_strcarray_delete(MVTP_carray *c) {
    if (c == nullptr) return;
    MVTP_free(const_cast<char *>(MVTP_strcarray_idx(c, 0)));
    MVTP_carray_delete(c);
}

int MVTP_strcarray_write_sz(const MVTP_carray *c) {
    int n = MVTP_strcarray_sz(c);
    int64_t sum = 8;
    for (int i = 0; i < n; ++i) sum += static_cast<int64_t>(std::strlen(MVTP_strcarray_idx(c, i))) + 1;
    return static_cast<int>(sum);
}

char *MVTP_strcarray_write(const MVTP_carray *c, char *dst, const void *swap) {
    int n = MVTP_strcarray_sz(c);
    const char *first = MVTP_strcarray_idx(c, 0);
    int32_t head[2] = {n, MVTP_strcarray_write_sz(c) - 8};
    dst = MVTP_int_write(head, dst, 2, swap);
    // The strings lie back to back in the block, so one copy writes them all.
    if (n > 0) std::memcpy(dst, first, static_cast<size_t>(head[1]));
    return dst + head[1];
}

int MVTP_strcarray_read(FILE *file, MVTP_carray **out, int swap) {
    if (out != nullptr) *out = nullptr;
    char *block = nullptr;
    int n = 0;
    int bytes = ReadStrings(file, swap, &block, &n);
    if (bytes == 0) return 0;
    MVTP_carray *c = n > 0 ? MVTP_strcarray_new_const(block, n) : nullptr;
    if (n > 0 && c == nullptr) {
        MVTP_free(block);
        return 0;
    }
    if (out != nullptr) {
        *out = c;
    } else {
        MVTP_strcarray_delete(c);
    }
    return bytes;
}

// ---- Key/value pairs ---------------------------------------------------------------------

int MVTP_str2str_add(MVTP_array *a, const char *key, int klen, const char *val, int vlen) {
    if (!MVTP_strarray_add(a, key, klen)) return 0;
    if (!MVTP_strarray_add(a, val, vlen)) {
        MVTP_strarray_remove_item(a, a->count - 1);  // keep the pairs even
        return 0;
    }
    return 1;
}

const char *MVTP_str2str_key(const MVTP_array *a, int i) {
    if (a == nullptr || (a->count & 1) || i < 0 || i >= a->count / 2) return nullptr;
    return Element(a, 2 * i);
}

const char *MVTP_str2str_val(const MVTP_array *a, int i) {
    if (a == nullptr || (a->count & 1) || i < 0 || i >= a->count / 2) return nullptr;
    return Element(a, 2 * i + 1);
}

namespace {

int FindPair(const MVTP_array *a, const char *key, int len) {
    if (a == nullptr || key == nullptr || (a->count & 1)) return -1;
    if (len < 0) len = static_cast<int>(std::strlen(key));
    for (int i = a->count / 2 - 1; i >= 0; --i) {
        const char *k = Element(a, 2 * i);
        if (k != nullptr && ::strnlen(k, static_cast<size_t>(len) + 1) == static_cast<size_t>(len) &&
            std::memcmp(k, key, static_cast<size_t>(len)) == 0) {
            return i;
        }
    }
    return -1;
}

}  // namespace

const char *MVTP_str2str_lookup(const MVTP_array *a, const char *key, int len) {
    int i = FindPair(a, key, len);
    return i < 0 ? nullptr : Element(a, 2 * i + 1);
}

int MVTP_str2str_replace_val(MVTP_array *a, const char *key, int len, const char *val, int vlen) {
    int i = FindPair(a, key, len);
    if (i < 0) return 0;
    if (vlen < 0) vlen = val ? static_cast<int>(std::strlen(val)) : 0;
    return MVTP_strarray_replace(a, 2 * i + 1, val, vlen);
}

// ---- String list -------------------------------------------------------------------------

MVTP_list *MVTP_strlist_new(void) { return MVTP_list_new(); }
void MVTP_strlist_delete(MVTP_list *l) { MVTP_list_delete(l); }
MVTP_list *MVTP_strlist_pop(MVTP_list *l, MVTP_list **node) { return MVTP_list_pop(l, node); }
void MVTP_strlist_clear(MVTP_list *l) { MVTP_list_clear(l); }
const char *MVTP_strlist_val(const MVTP_list *node) { return static_cast<const char *>(MVTP_list_val(node)); }
int MVTP_strlist_sz(const MVTP_list *l) { return MVTP_list_sz(l); }
const char *MVTP_strlist_idx(const MVTP_list *l, int i) { return static_cast<const char *>(MVTP_list_idx(l, i)); }

int MVTP_strlist_append(MVTP_list *l, const char *str, int len) {
    if (l == nullptr || str == nullptr) return 0;
    char *copy = MVTP_strndup(str, len);
    if (copy == nullptr || !MVTP_list_append(l, copy)) {
        MVTP_free(copy);
        return 0;
    }
    return 1;
}

MVTP_list *MVTP_strlist_push(MVTP_list *l, const char *str, int len) {
    if (l == nullptr || str == nullptr) return l;
    char *copy = MVTP_strndup(str, len);
    MVTP_list *head = copy ? MVTP_list_push(l, copy) : nullptr;
    if (head == nullptr) {
        MVTP_free(copy);
        return l;
    }
    return head;
}

MVTP_list *MVTP_strlist_popdelete(MVTP_list *l) {
    MVTP_list *node = nullptr;
    MVTP_list *rest = MVTP_list_pop(l, &node);
    MVTP_list_delete(node);
    return rest;
}
