// The packed string array: many short strings in one byte block, each in an entry of a
// length byte, the string, its NUL and padding. Fed by tokens, tags and the XML reader's
// attribute lists; its serialised form is read from database objects.
#include <mvtp/dystr.h>
#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include <cstring>

#include "reader.h"

namespace {

// Packs strings so that the only index is a walk from one length byte to the next. The byte counts
// the whole entry, itself and the padding included; 255 means the size does not fit, and the end
// is then found by scanning over the string and the zeros behind it. Lookup, removal and rewriting
// by index all start with EntryStart, so their cost grows with the index. The walk needs nonzero
// length bytes and all-zero padding, which the writers keep up and BlockIsSound checks on blocks
// read from a file.
constexpr int kLongEntry = 255;

unsigned char *Bytes(const MVTP_array *a) { return reinterpret_cast<unsigned char *>(a->data); }

// End offset of the entry at off; never past the block.
int EntryEnd(const MVTP_array *a, int off) {
    const unsigned char *b = Bytes(a);
    int L = b[off];
    if (L != kLongEntry) return off + L < a->count ? off + L : a->count;
    // The next nonzero byte behind the zeros is taken as the next length byte. A 300-byte string
    // at offset 0 fills 1 to 300, its zeros 301 to 303, and the next entry starts at 304.
    int p = off + 1;
    while (p < a->count && b[p] != 0) ++p;
    while (p < a->count && b[p] == 0) ++p;
    return p;
}

// Offset of entry i, or -1 when it does not exist (or the walk meets a 0 length byte).
int EntryStart(const MVTP_array *a, int i) {
    if (a == nullptr || i < 0) return -1;
    int off = 0;
    for (int k = 0; off < a->count; ++k) {
        // A 0 length would add nothing to the offset, and the walk would never end.
        if (Bytes(a)[off] == 0) return -1;
        if (k == i) return off;
        off = EntryEnd(a, off);
    }
    return -1;
}

// Adds n empty strings of step bytes each; step 2 gives the smallest entry, a length byte of 2 and
// a NUL.
bool AddSlots(MVTP_array *a, int n, int step) {
    if (n <= 0) return true;
    if (step < 2 || step > 254) return false;  // a slot holds its length byte and a NUL
    if (!MVTP_array_extend(a, n * step)) return false;
    for (int k = 0; k < n; ++k) {
        unsigned char slot = static_cast<unsigned char>(step);
        MVTP_array_append(a, &slot, 1);
        MVTP_array_insert_range(a, nullptr, step - 1, a->count);
    }
    return true;
}

// Writes n bytes into entry i, behind its current string when appending, growing the entry
// when the content and a NUL do not fit.
int SetContent(MVTP_array *a, int i, const char *str, int n, bool append) {
    int off = EntryStart(a, i);
    if (off < 0) return 0;
    char *copy = nullptr;
    if (a->data != nullptr && str >= a->data && str < a->data + a->capacity) str = copy = MVTP_strndup(str, n);
    // The search for the NUL is bounded by the entry, so the kept length cannot reach into the
    // next one.
    int keep = append ? static_cast<int>(::strnlen(a->data + off + 1, static_cast<size_t>(EntryEnd(a, off) - off - 1))) : 0;
    int size = EntryEnd(a, off) - off;
    int c = keep + n;
    int ok = 1;
    if (c + 2 > size) {
        // Grows by an even amount larger than the shortage. Putting "cat" into a 2-byte slot needs
        // 5 bytes, is 3 short, grows by 2 + 2 = 4 and ends at 6.
        int grow = ((c + 2 - size) & ~1) + 2;
        ok = MVTP_array_insert_range(a, nullptr, grow, off + size);
        size += grow;
    }
    if (ok) {
        // 254 is the largest size the byte can state. An entry past it keeps the 255 mark even
        // when its new content is short, since entries never shrink here.
        Bytes(a)[off] = static_cast<unsigned char>(size > 254 ? kLongEntry : size);
        std::memcpy(a->data + off + 1 + keep, str, static_cast<size_t>(n));
        // Everything behind the content must be zero: in a long entry, a leftover byte of the old
        // string would be read as the next length byte.
        std::memset(a->data + off + 1 + c, 0, static_cast<size_t>(size - 1 - c));
    }
    MVTP_free(copy);
    return ok;
}

// A block read from outside: every entry lies inside it and holds a NUL.
bool BlockIsSound(const MVTP_array *a) {
    const unsigned char *b = Bytes(a);
    for (int off = 0; off < a->count;) {
        int L = b[off];
        if (L == 0) return false;
        // A long entry states no size, so its NUL may be anywhere in the rest of the block; a
        // short one must hold it within its own L bytes.
        if (L == kLongEntry) {
            if (std::memchr(b + off + 1, 0, static_cast<size_t>(a->count - off - 1)) == nullptr) return false;
        } else if (L < 2 || off + L > a->count || std::memchr(b + off + 1, 0, static_cast<size_t>(L - 1)) == nullptr) {
            return false;
        }
        // Stepping on comes after the checks, so the length byte used here is known to be nonzero
        // and inside the block.
        off = EntryEnd(a, off);
    }
    return true;
}

}  // namespace

MVTP_array *MVTP_dystrarray_newcustom(int n, int reserve, int step, int growth, int threshold) {
    MVTP_array *a = MVTP_array_new(growth, threshold, 1, 0);
    // Worked in 64 bits so that n * step cannot wrap before it is compared with INT32_MAX; the
    // larger of the slots' size and the reserve wins.
    int64_t room = static_cast<int64_t>(n) * step > reserve ? static_cast<int64_t>(n) * step : reserve;
    if (a == nullptr || room > INT32_MAX || !MVTP_array_extend(a, static_cast<int>(room)) || !AddSlots(a, n, step)) {
        MVTP_array_delete(a);
        return nullptr;
    }
    return a;
}

// The n entries exist at once as empty strings, ready for MVTP_dystrarray_replace; the prealloc
// form below only reserves bytes and starts with none.
MVTP_array *MVTP_dystrarray_new(int n) { return MVTP_dystrarray_newcustom(n, 0, 2, 64, 512); }
MVTP_array *MVTP_dystrarray_newprealloc(int bytes) { return MVTP_dystrarray_newcustom(0, bytes, 2, 64, 512); }

int MVTP_dystrarray_clearcustom(MVTP_array *a, int n, int step) {
    if (a == nullptr) return 0;
    MVTP_array_clear(a);
    return AddSlots(a, n, step) ? 1 : 0;
}

int MVTP_dystrarray_clear(MVTP_array *a, int n) { return MVTP_dystrarray_clearcustom(a, n, 2); }

int MVTP_dystrarray_sz(const MVTP_array *a) {
    if (a == nullptr) return 0;
    int n = 0;
    for (int off = 0; off < a->count; off = EntryEnd(a, off), ++n) {
        if (Bytes(a)[off] == 0) {
            std::fprintf(stderr, "Internal structure of dystrarray corrupted: expected size %d, found %d.\n", a->count,
                         off);
            break;  // the entries before the corruption
        }
    }
    return n;
}

// The result points into the block, so it holds only until the array is next changed.
const char *MVTP_dystrarray_idx(const MVTP_array *a, int i) {
    int off = EntryStart(a, i);
    return off < 0 ? nullptr : a->data + off + 1;
}

// Steps on from a string without walking from the front, which makes it the cheaper way to visit
// all entries. str must be the start of an entry's string, since the byte before it is read as the
// length.
const char *MVTP_dystrarray_next(const MVTP_array *a, const char *str) {
    if (a == nullptr || str == nullptr || str <= a->data || str >= a->data + a->count) return nullptr;
    int off = static_cast<int>(str - a->data) - 1;
    int end = EntryEnd(a, off);
    if (end >= a->count || Bytes(a)[end] == 0) return nullptr;
    return a->data + end + 1;
}

int MVTP_dystrarray_add(MVTP_array *a, const char *str, int len) {
    if (a == nullptr || str == nullptr) return 0;
    int n = MVTP_strnlen(str, len);
    // Makes the size even with at least two zeros at the end: 3 characters take 6 bytes (1 + 3 +
    // 2), 4 take 8 (1 + 4 + 3).
    int size = (n & 1) ? n + 3 : n + 4;
    char *copy = nullptr;
    if (a->data != nullptr && str >= a->data && str < a->data + a->capacity) str = copy = MVTP_strndup(str, n);
    unsigned char lead = static_cast<unsigned char>(size > 254 ? kLongEntry : size);
    int ok = MVTP_array_extend(a, size) && MVTP_array_append(a, &lead, 1) && MVTP_array_append(a, str, n) &&
             MVTP_array_insert_range(a, nullptr, size - n - 1, a->count);
    MVTP_free(copy);
    return ok;
}

// Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty input gives one empty entry.
// Pieces added before a failure stay in the array.
int MVTP_dystrarray_add_delim(MVTP_array *a, const char *str, int len, int delim) {
    if (a == nullptr || str == nullptr) return 0;
    int n = MVTP_strnlen(str, len);
    int start = 0;
    for (int i = 0; i < n; ++i) {
        if (str[i] == static_cast<char>(delim)) {
            if (!MVTP_dystrarray_add(a, str + start, i - start)) return 0;
            start = i + 1;
        }
    }
    return MVTP_dystrarray_add(a, str + start, n - start);
}

int MVTP_dystrarray_replace(MVTP_array *a, int i, const char *str, int len) {
    if (str == nullptr) return 0;
    return SetContent(a, i, str, MVTP_strnlen(str, len), false);
}

// Padding is used up before the entry grows: "ab" was added with 6 bytes, so appending "cd" needs
// 4 + 2 = 6 and moves nothing.
int MVTP_dystrarray_append(MVTP_array *a, int i, const char *str, int len) {
    if (str == nullptr) return 0;
    return SetContent(a, i, str, MVTP_strnlen(str, len), true);
}

// Later entries close up, so their indices drop by one.
int MVTP_dystrarray_remove(MVTP_array *a, int i) {
    int off = EntryStart(a, i);
    if (off < 0) return 0;
    return MVTP_array_delete_range(a, off, EntryEnd(a, off) - off);
}

int MVTP_dystrarray_copy(const MVTP_array *src, MVTP_array *dst) {
    if (src == nullptr || dst == nullptr) return 0;
    if (src->count == 0) return MVTP_array_clear(dst);
    // A plain byte copy is enough because entries hold sizes and no pointers.
    return MVTP_array_replace(dst, src->data, src->count);
}

int MVTP_dystrarray_delete(MVTP_array *a) { return MVTP_array_delete(a); }

int MVTP_dystrarray_write_sz(const MVTP_array *a) { return (a ? a->count : 0) + 4; }

char *MVTP_dystrarray_write(const MVTP_array *a, char *dst, const void *swap) {
    int32_t n = a ? a->count : 0;
    // Only the count needs swapping; the entries are single bytes and read the same in either byte
    // order.
    dst = MVTP_int_write(&n, dst, 1, swap);
    if (n > 0) std::memcpy(dst, a->data, static_cast<size_t>(n));
    return dst + n;
}

int MVTP_dystrarray_read(FILE *file, MVTP_array **out, int swap) {
    if (out != nullptr) *out = nullptr;
    mvtp::Reader in(file, swap);
    int32_t n = in.Int();
    if (!in.Fits(n)) return 0;
    MVTP_array *a = MVTP_array_new(1, 512, 1, 0);
    if (a == nullptr || !MVTP_array_extend(a, n) || !in.Bytes(a->data, n)) {
        MVTP_array_delete(a);
        return 0;
    }
    // The bytes went straight into the reserved space, so the count has to be set by hand before
    // the entries can be walked.
    a->count = n;
    if (!BlockIsSound(a)) {
        MVTP_array_delete(a);
        return 0;
    }
    if (out != nullptr) {
        *out = a;
    } else {
        MVTP_array_delete(a);
    }
    return static_cast<int>(in.read());
}
