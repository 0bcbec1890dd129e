// The compact read-only array: one block of size, count and elements with variable-width
// header numbers. Fed by loaders that freeze a finished array; feeds the compact string
// array and other read-only tables.
#include <mvtp/array.h>
#include <mvtp/io.h>

#include <cstring>

namespace {

// Packs a fixed number of equal-sized elements into one block behind a header of two numbers, the
// element size and the count, each stored in 1, 2 or 4 bytes. The flags byte records both widths,
// so the accessors take the widths from it, read the numbers and then reach the elements. Deletion
// follows the same path to free owned pointers.
int WidthOf(int code) { return code == 0 ? 1 : (code == 1 ? 2 : 4); }
// 255 takes one byte, 256 two and 65536 four.
int CodeOf(uint32_t v) { return v < 256 ? 0 : (v < 65536 ? 1 : 2); }
int SizeWidth(const MVTP_carray *c) { return WidthOf((c->flags >> 6) & 3); }
int CountWidth(const MVTP_carray *c) { return WidthOf((c->flags >> 4) & 3); }

}  // namespace

// For 300 elements of 8 bytes the header takes 1 + 2 bytes and the block 2403, with flags 0x10
// plus the owner bit. An empty array is refused.
MVTP_carray *MVTP_carray_new(int elsize, int owns, const void *src, int n) {
    if (elsize <= 0 || n <= 0) return nullptr;
    int sw = WidthOf(CodeOf(static_cast<uint32_t>(elsize)));
    int cw = WidthOf(CodeOf(static_cast<uint32_t>(n)));
    int64_t bytes = sw + cw + static_cast<int64_t>(elsize) * n;
    if (bytes > INT32_MAX) return nullptr;
    auto *c = static_cast<MVTP_carray *>(MVTP_malloc(sizeof(MVTP_carray)));
    if (c == nullptr) return nullptr;
    c->data = static_cast<unsigned char *>(MVTP_malloc(static_cast<size_t>(bytes)));
    if (c->data == nullptr) {
        MVTP_free(c);
        return nullptr;
    }
    c->flags = static_cast<uint8_t>((CodeOf(static_cast<uint32_t>(elsize)) << 6) |
                                    (CodeOf(static_cast<uint32_t>(n)) << 4) | (owns ? 1 : 0));
    char *p = reinterpret_cast<char *>(c->data);
    p = MVTP_write_bytes(p, static_cast<uint32_t>(elsize), sw);
    p = MVTP_write_bytes(p, static_cast<uint32_t>(n), cw);
    // With a null src the elements are left for the caller to fill.
    if (src != nullptr) std::memcpy(p, src, static_cast<size_t>(elsize) * n);
    return c;
}

int MVTP_carray_szof(const MVTP_carray *c) {
    return c ? static_cast<int>(MVTP_read_bytes(reinterpret_cast<const char *>(c->data), SizeWidth(c))) : 0;
}

int MVTP_carray_sz(const MVTP_carray *c) {
    return c ? static_cast<int>(MVTP_read_bytes(reinterpret_cast<const char *>(c->data) + SizeWidth(c), CountWidth(c)))
             : 0;
}

int MVTP_carray_info(const MVTP_carray *c, int *size, int *count, int *header) {
    if (c == nullptr) return 0;
    if (size) *size = MVTP_carray_szof(c);
    if (count) *count = MVTP_carray_sz(c);
    if (header) *header = SizeWidth(c) + CountWidth(c);
    return 1;
}

void *MVTP_carray_idx(const MVTP_carray *c, int i) {
    if (c == nullptr || i < 0 || i >= MVTP_carray_sz(c)) return nullptr;
    // Elements start right behind the header, so they may be unaligned.
    return c->data + SizeWidth(c) + CountWidth(c) + static_cast<int64_t>(i) * MVTP_carray_szof(c);
}

void MVTP_carray_delete(MVTP_carray *c) {
    if (c == nullptr) return;
    // Each element is read as a pointer, so elements of another width are never released.
    if ((c->flags & 1) && MVTP_carray_szof(c) == static_cast<int>(sizeof(void *))) {
        for (int i = 0, n = MVTP_carray_sz(c); i < n; ++i) {
            void *p = nullptr;
            std::memcpy(&p, MVTP_carray_idx(c, i), sizeof p);
            MVTP_free(p);
        }
    }
    MVTP_free(c->data);
    MVTP_free(c);
}
