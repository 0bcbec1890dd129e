// The generic array, its typed views and the serialised integer array. Fed by every
// library module that keeps a growable sequence; feeds strings, dictionaries and tokens.
#include <mvtp/array.h>
#include <mvtp/io.h>

#include <cstring>

#include "reader.h"

namespace {

// Keeps a counted run of equal-sized elements in one heap block that grows on demand, with typed
// wrappers for pointers, ints and floats around it. Append, fill and insert first call
// MVTP_array_extend, which swaps the block for a larger one, while removal moves the tail down and
// zeroes the slots it vacates. An owning array holds pointers and frees them when they are deleted
// or cleared. extendsz and append_null never grow the block, so room must be reserved first. The
// int view can also be written as a count followed by its values and read back.
constexpr int64_t kMaxBytes = INT32_MAX;  // an array never holds more bytes than an int32 says

char *At(const MVTP_array *a, int i) { return a->data + static_cast<int64_t>(i) * a->elsize; }

// Leaves the slots as they were, so the caller must overwrite or zero them afterwards. A pointer
// is read from each element, so an owning array needs elements at least that wide.
void ReleaseOwned(MVTP_array *a, int start, int n) {
    if (!a->owns) return;
    for (int i = start; i < start + n; ++i) {
        void *p = nullptr;
        std::memcpy(&p, At(a, i), sizeof p);
        MVTP_free(p);
    }
}

// n only reserves room: the new array still has count 0. If the reservation fails the array is
// deleted, so no half-built one gets out.
MVTP_array *NewView(int n, int step, int threshold, int elsize, int owns) {
    MVTP_array *a = MVTP_array_new(step, threshold, elsize, owns);
    if (a != nullptr && n > 0 && !MVTP_array_extend(a, n)) {
        MVTP_array_delete(a);
        return nullptr;
    }
    return a;
}

int InsertOne(MVTP_array *a, const void *v, int pos) { return MVTP_array_insert_range(a, v, 1, pos); }

}  // namespace

// Data, count and capacity are not set here, so an empty array depends on MVTP_malloc returning
// zeroed memory.
MVTP_array *MVTP_array_new(int step, int threshold, int elsize, int owns) {
    if (elsize <= 0) return nullptr;
    auto *a = static_cast<MVTP_array *>(MVTP_malloc(sizeof(MVTP_array)));
    if (a == nullptr) return nullptr;
    a->step = step;
    a->threshold = threshold;
    a->elsize = elsize;
    a->owns = owns ? 1 : 0;
    return a;
}

// Makes room for n more elements without changing count. Capacity grows by the shortfall or by
// step, whichever is larger: with step 8, adding 3 to an empty array gives capacity 8, and adding
// 20 to a full 8 gives 28. Growth moves the block, so pointers taken into it earlier are dead.
int MVTP_array_extend(MVTP_array *a, int n) {
    if (a == nullptr) return 0;
    if (n <= 0) return 1;
    int64_t needed = static_cast<int64_t>(a->count) + n;
    if (needed <= a->capacity) return 1;
    int64_t growth = needed - a->capacity;
    if (growth < a->step) growth = a->step;
    int64_t capacity = a->capacity + growth;
    if (capacity * a->elsize > kMaxBytes) return 0;
    char *data = static_cast<char *>(MVTP_calloc(static_cast<size_t>(capacity), static_cast<size_t>(a->elsize)));
    if (data == nullptr) return 0;
    // The whole old capacity is copied, not just count elements, because a caller may have filled
    // reserved slots that extendsz has yet to count.
    MVTP_memcpy(data, a->data, static_cast<size_t>(a->capacity) * a->elsize);
    MVTP_free(a->data);
    a->data = data;
    a->capacity = static_cast<int32_t>(capacity);
    return 1;
}

int MVTP_array_extendsz(MVTP_array *a, int n) {
    if (a == nullptr) return 0;
    if (n <= 0) return 1;
    if (static_cast<int64_t>(a->count) + n > a->capacity) return 0;
    a->count += n;
    return 1;
}

int MVTP_array_append(MVTP_array *a, const void *src, int n) {
    if (a == nullptr) return 0;
    if (n <= 0) return 1;
    if (!MVTP_array_extend(a, n)) return 0;
    MVTP_memcpy(At(a, a->count), src, static_cast<size_t>(n) * a->elsize);
    a->count += n;
    return 1;
}

int MVTP_array_fill(MVTP_array *a, const void *element, int n) {
    if (a == nullptr) return 0;
    if (n <= 0) return 1;
    if (!MVTP_array_extend(a, n)) return 0;
    for (int i = 0; i < n; ++i) MVTP_memcpy(At(a, a->count + i), element, static_cast<size_t>(a->elsize));
    a->count += n;
    return 1;
}

// Meant for zero-terminated contents, where count includes the terminator. The new elements
// overwrite it and a fresh one follows them: adding c, d to a, b, 0 writes from index 2, and count
// 5 puts the zero at index 4.
int MVTP_array_append_null(MVTP_array *a, const void *src, int n) {
    if (a == nullptr || a->count < 1) return 0;
    if (n <= 0) return 1;
    // The caller extends first; without the room nothing is written.
    if (static_cast<int64_t>(a->count) + n > a->capacity) return 0;
    MVTP_memcpy(At(a, a->count - 1), src, static_cast<size_t>(n) * a->elsize);
    a->count += n;
    MVTP_memset(At(a, a->count - 1), 0, static_cast<size_t>(a->elsize));
    return 1;
}

// A pos outside the array is pulled to the nearest end, and a null src opens a gap of zeroed
// elements.
int MVTP_array_insert_range(MVTP_array *a, const void *src, int n, int pos) {
    if (a == nullptr) return 0;
    if (n <= 0) return 1;
    if (pos < 0) pos = 0;
    if (pos > a->count) pos = a->count;
    if (!MVTP_array_extend(a, n)) return 0;
    // The two ranges overlap when the tail is longer than n, hence memmove. With count 5, pos 1
    // and n 3, elements 1 to 4 move to 4 to 7.
    MVTP_memmove(At(a, pos + n), At(a, pos), static_cast<size_t>(a->count - pos) * a->elsize);
    if (src != nullptr) {
        MVTP_memcpy(At(a, pos), src, static_cast<size_t>(n) * a->elsize);
    } else {
        MVTP_memset(At(a, pos), 0, static_cast<size_t>(n) * a->elsize);
    }
    a->count += n;
    return 1;
}

int MVTP_array_replace(MVTP_array *a, const void *src, int n) {
    if (a == nullptr || n < 0) return 0;
    // The source may lie in the array itself; growing would move it.
    const char *from = static_cast<const char *>(src);
    bool inside = a->data != nullptr && from >= a->data && from < a->data + static_cast<int64_t>(a->capacity) * a->elsize;
    int64_t offset = inside ? from - a->data : 0;
    if (n > a->count && !MVTP_array_extend(a, n - a->count)) return 0;
    if (inside) from = a->data + offset;
    MVTP_memmove(a->data, from, static_cast<size_t>(n) * a->elsize);
    if (a->count > n) MVTP_memset(At(a, n), 0, static_cast<size_t>(a->count - n) * a->elsize);
    a->count = n;
    return 1;
}

// Asking for too much is not an error: n is cut to what is left, and a start at or beyond count
// returns 1 with nothing done. Deleting everything goes through clear, which may also give up the
// block.
int MVTP_array_delete_range(MVTP_array *a, int start, int n) {
    if (a == nullptr) return 0;
    if (n <= 0 || start >= a->count) return 1;
    if (static_cast<int64_t>(start) + n > a->count) n = a->count - start;
    if (start <= 0) {
        if (n >= a->count) return MVTP_array_clear(a);
        start = 0;
    }
    // The pointers must be released before the move below overwrites them.
    ReleaseOwned(a, start, n);
    MVTP_memmove(At(a, start), At(a, start + n), static_cast<size_t>(a->count - start - n) * a->elsize);
    // The move leaves stale copies in the last n slots; zeroing them keeps an old pointer from
    // reappearing if extendsz counts those slots again.
    MVTP_memset(At(a, a->count - n), 0, static_cast<size_t>(n) * a->elsize);
    a->count -= n;
    return 1;
}

int MVTP_array_delete_upto(MVTP_array *a, int n) { return MVTP_array_delete_range(a, 0, n); }

void *MVTP_array_idx(const MVTP_array *a, int i) {
    // A negative index turns into a huge unsigned number, so one comparison rejects both ends.
    if (a == nullptr || static_cast<unsigned>(i) >= static_cast<unsigned>(a->count)) return nullptr;
    return At(a, i);
}

int MVTP_array_clear(MVTP_array *a) {
    if (a == nullptr) return 0;
    ReleaseOwned(a, 0, a->count);
    // A block larger than threshold is given back, a smaller one is kept for reuse: with threshold
    // 64, capacity 72 is freed and 64 stays.
    if (a->capacity > a->threshold) {
        MVTP_free(a->data);
        a->data = nullptr;
        a->capacity = 0;
    } else if (a->data != nullptr) {
        MVTP_memset(a->data, 0, static_cast<size_t>(a->count) * a->elsize);
    }
    a->count = 0;
    return 1;
}

int MVTP_array_delete(MVTP_array *a) {
    if (a == nullptr) return 0;
    MVTP_array_clear(a);
    MVTP_free(a->data);
    MVTP_free(a);
    return 1;
}

// ---- Typed views -------------------------------------------------------------------

MVTP_array *MVTP_voidparray_new(void) { return NewView(0, 8, 64, sizeof(void *), 0); }
MVTP_array *MVTP_intarray_new(void) { return NewView(0, 8, 64, 4, 0); }
MVTP_array *MVTP_floatarray_new(void) { return NewView(0, 8, 64, 4, 0); }
MVTP_array *MVTP_voidparray_newcustom(int n, int step, int threshold) {
    return NewView(n, step, threshold, sizeof(void *), 0);
}
MVTP_array *MVTP_intarray_newcustom(int n, int step, int threshold) { return NewView(n, step, threshold, 4, 0); }

int MVTP_voidparray_sz(const MVTP_array *a) { return a ? a->count : 0; }
int MVTP_intarray_sz(const MVTP_array *a) { return a ? a->count : 0; }
int MVTP_floatarray_sz(const MVTP_array *a) { return a ? a->count : 0; }

int MVTP_voidparray_add(MVTP_array *a, void *v) { return MVTP_array_append(a, &v, 1); }
int MVTP_intarray_add(MVTP_array *a, int v) {
    int32_t x = v;
    return MVTP_array_append(a, &x, 1);
}
int MVTP_floatarray_add(MVTP_array *a, float v) { return MVTP_array_append(a, &v, 1); }

int MVTP_voidparray_insert_item(MVTP_array *a, void *v, int pos) { return InsertOne(a, &v, pos); }
int MVTP_intarray_insert_item(MVTP_array *a, int v, int pos) {
    int32_t x = v;
    return InsertOne(a, &x, pos);
}
int MVTP_floatarray_insert_item(MVTP_array *a, float v, int pos) { return InsertOne(a, &v, pos); }

void *MVTP_voidparray_idx(const MVTP_array *a, int i) {
    void *p = nullptr;
    if (const void *e = MVTP_array_idx(a, i)) std::memcpy(&p, e, sizeof p);
    return p;
}
int MVTP_intarray_idx(const MVTP_array *a, int i) {
    int32_t v = 0;
    if (const void *e = MVTP_array_idx(a, i)) std::memcpy(&v, e, 4);
    return v;
}
float MVTP_floatarray_idx(const MVTP_array *a, int i) {
    float v = 0;
    if (const void *e = MVTP_array_idx(a, i)) std::memcpy(&v, e, 4);
    return v;
}

int MVTP_intarray_replace(MVTP_array *a, int i, int v) {
    void *e = MVTP_array_idx(a, i);
    if (e == nullptr) return 0;
    int32_t x = v;
    std::memcpy(e, &x, 4);
    return 1;
}
int MVTP_floatarray_replace(MVTP_array *a, int i, float v) {
    void *e = MVTP_array_idx(a, i);
    if (e == nullptr) return 0;
    std::memcpy(e, &v, 4);
    return 1;
}
// Takes the value before the index, the reverse of the int and float versions.
int MVTP_voidparray_replace(MVTP_array *a, void *v, int i) {
    void *e = MVTP_array_idx(a, i);
    if (e == nullptr) return 0;
    std::memcpy(e, &v, sizeof v);
    return 1;
}

void *MVTP_voidparray_end(const MVTP_array *a) { return a ? MVTP_voidparray_idx(a, a->count - 1) : nullptr; }

// Passes the pointer, and with it the duty to free it, to the caller. A stored null looks the same
// as a bad index: null is returned and the element stays in place.
void *MVTP_voidparray_remove_item(MVTP_array *a, int i) {
    void *v = MVTP_voidparray_idx(a, i);
    if (v == nullptr) return nullptr;
    // The array hands the value back, so it must not release it.
    uint8_t owns = a->owns;
    a->owns = 0;
    MVTP_array_delete_range(a, i, 1);
    a->owns = owns;
    return v;
}
int MVTP_intarray_remove_item(MVTP_array *a, int i) {
    // Checked here because delete_range reports success for an index past the end.
    if (MVTP_array_idx(a, i) == nullptr) return 0;
    return MVTP_array_delete_range(a, i, 1);
}

int MVTP_voidparray_delete_range(MVTP_array *a, int start, int n) { return MVTP_array_delete_range(a, start, n); }
int MVTP_intarray_delete_range(MVTP_array *a, int start, int n) { return MVTP_array_delete_range(a, start, n); }
int MVTP_floatarray_delete_range(MVTP_array *a, int start, int n) { return MVTP_array_delete_range(a, start, n); }
int MVTP_intarray_insert_range(MVTP_array *a, const int *src, int n, int pos) {
    return MVTP_array_insert_range(a, src, n, pos);
}

int MVTP_voidparray_extend(MVTP_array *a, int n) { return MVTP_array_extend(a, n); }
int MVTP_floatarray_extend(MVTP_array *a, int n) { return MVTP_array_extend(a, n); }
int MVTP_floatarray_extendsz(MVTP_array *a, int n) { return MVTP_array_extendsz(a, n); }

// Index 0 gives the block itself even while count is 0, so reserved room can be filled before
// extendsz counts it.
float *MVTP_floatarray_idxptr(const MVTP_array *a, int i) {
    if (a == nullptr) return nullptr;
    if (i == 0) return reinterpret_cast<float *>(a->data);
    if (i == a->count) return static_cast<float *>(MVTP_array_idx(a, a->count - 1));
    return static_cast<float *>(MVTP_array_idx(a, i));
}

int MVTP_intarray_fill(MVTP_array *a, int v, int n) {
    int32_t x = v;
    return MVTP_array_fill(a, &x, n);
}

int MVTP_voidparray_clear(MVTP_array *a) { return MVTP_array_clear(a); }
int MVTP_intarray_clear(MVTP_array *a) { return MVTP_array_clear(a); }
int MVTP_floatarray_clear(MVTP_array *a) { return MVTP_array_clear(a); }
int MVTP_voidparray_delete(MVTP_array *a) { return MVTP_array_delete(a); }
int MVTP_intarray_delete(MVTP_array *a) { return MVTP_array_delete(a); }
int MVTP_floatarray_delete(MVTP_array *a) { return MVTP_array_delete(a); }

// ---- Serialised integer array --------------------------------------------------------

int MVTP_intarray_write_sz(const MVTP_array *a) { return 4 + 4 * MVTP_intarray_sz(a); }

char *MVTP_intarray_write(const MVTP_array *a, char *dst, const void *swap) {
    int32_t n = MVTP_intarray_sz(a);
    dst = MVTP_int_write(&n, dst, 1, swap);
    // The null test on n also covers a null array, whose size is 0.
    return MVTP_int_write(n ? reinterpret_cast<const int32_t *>(a->data) : nullptr, dst, n, swap);
}

// Returns the bytes the array takes in the file, so an empty one gives 4 and 0 is left to mean
// failure. With a null out the values are still read, which moves the file past them, and then
// dropped.
int MVTP_intarray_read(FILE *file, MVTP_array **out, int swap) {
    if (out != nullptr) *out = nullptr;
    mvtp::Reader in(file, swap);
    int32_t n = in.Int();
    if (!in.Fits(static_cast<int64_t>(n) * 4)) return 0;
    MVTP_array *a = MVTP_intarray_newcustom(n, 8, 64);
    if (a == nullptr) return 0;
    if (n > 0 && (MVTP_int_read(file, reinterpret_cast<int32_t *>(a->data), n, swap) != n)) {
        MVTP_array_delete(a);
        return 0;
    }
    // Reserving room left count at 0; it is set only once all n values have arrived.
    a->count = n;
    if (out != nullptr) {
        *out = a;
    } else {
        MVTP_array_delete(a);
    }
    return 4 + 4 * n;
}
