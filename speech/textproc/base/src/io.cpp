// Byte I/O of the text-processing library: the database source (the engine's dictionary
// record in engine builds) or loader streams in; fixed-width numbers, short strings,
// date stamps and the allocation wrappers out to every other library module.
#include <mvtp/io.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if MVTP_READ_ENGINE_RECORD
#include "engine_file.h"
// The engine's record is there when the engine is linked in; a program that links the
// library's readers without the engine's file layer (a front-end tool or test reading
// its own streams) has no database source.
#pragma weak g_iorec_TagDict
#pragma weak nVen_TTS_fseek_fread
#endif

namespace {

#if MVTP_READ_ENGINE_RECORD
// Puts two kinds of source behind one FILE pointer: when it equals the engine record's, positions
// and reads go through that record, otherwise through stdio. The seek, read and remaining calls
// make that choice, and the number, line, string and block readers build on them. The engine
// symbols are weak, so their addresses must be tested before use. Writers take a destination and
// return the place behind what they wrote, which lets calls be chained. The allocation wrappers at
// the end hand out zeroed memory.
bool HasEngine() { return &g_iorec_TagDict != nullptr && &nVen_TTS_fseek_fread != nullptr; }
// HasEngine comes before the comparison because without the engine the record has no address to
// read fp from.
bool IsDbSource(FILE *file) { return file != nullptr && HasEngine() && file == g_iorec_TagDict.fp; }
#endif

}  // namespace

#if MVTP_READ_ENGINE_RECORD
FILE *MVTP_dbsource(void) { return HasEngine() ? g_iorec_TagDict.fp : nullptr; }
#endif

// Returns 1 for success and 0 for failure, the reverse of fseek's sense.
int MVTP_fseek(FILE *file, long offset, int whence) {
    if (file == nullptr) return 0;
#if MVTP_READ_ENGINE_RECORD
    if (IsDbSource(file)) {
        if (whence == 0) {
            // Seeking the database source only changes the record's position; no file call is made
            // until the next read.
            g_iorec_TagDict.nPos = static_cast<int32_t>(offset);
        } else if (whence == 1) {
            g_iorec_TagDict.nPos = static_cast<int32_t>(g_iorec_TagDict.nPos + offset);
        } else {
            std::printf("MVTP_fseek: invalid mode %d\n", whence);
        }
        return 1;
    }
#endif
    return std::fseek(file, offset, whence) == 0 ? 1 : 0;
}

// Returns the number of whole items read, not bytes, and 0 for a null or non-positive argument.
int MVTP_fread(void *buf, int size, int count, FILE *file) {
    if (file == nullptr || buf == nullptr || size <= 0 || count <= 0) return 0;
#if MVTP_READ_ENGINE_RECORD
    if (IsDbSource(file)) {
        // The position is passed with the read, so the record's nPos decides where it starts and
        // not the FILE's own position.
        return static_cast<int>(nVen_TTS_fseek_fread(&g_iorec_TagDict, g_iorec_TagDict.nPos, SEEK_SET, buf,
                                                     static_cast<size_t>(size), static_cast<size_t>(count)));
    }
#endif
    return static_cast<int>(std::fread(buf, static_cast<size_t>(size), static_cast<size_t>(count), file));
}

long MVTP_fremaining(FILE *file) {
    if (file == nullptr) return 0;
#if MVTP_READ_ENGINE_RECORD
    if (IsDbSource(file)) {
        long left = static_cast<long>(g_iorec_TagDict.nSize) - g_iorec_TagDict.nPos;
        return left > 0 ? left : 0;
    }
#endif
    // A plain file is measured by going to its end and back, so the position is the same
    // afterwards. A stream that cannot seek, such as a pipe, reports 0.
    long pos = std::ftell(file);
    if (pos < 0 || std::fseek(file, 0, SEEK_END) != 0) return 0;
    long end = std::ftell(file);
    if (std::fseek(file, pos, SEEK_SET) != 0 || end < pos) return 0;
    return end - pos;
}

namespace {

// Below this a copy costs less than a mapping and its first page fault.
constexpr int64_t kSmallestMapped = 16384;

// Where the source stands in its file, or -1.
long FilePosition(FILE *file) {
#if MVTP_READ_ENGINE_RECORD
    if (IsDbSource(file)) return g_iorec_TagDict.nPos;
#endif
    return std::ftell(file);
}

// The n bytes at pos of a plain file, mapped; false (nothing mapped) when the source is
// no plain file or does not hold them.
bool MapBlock(FILE *file, long pos, int64_t n, MVTP_fview *v) {
    const int fd = fileno(file);
    struct stat st;
    // The size test matters because touching mapped pages beyond the end of a file raises a bus
    // error instead of a short read.
    if (fd < 0 || pos < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || n > st.st_size - pos) return false;
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0) return false;
    // mmap accepts only page-aligned offsets, so the mapping starts at the page holding pos. With
    // 4096-byte pages and pos 10000 it starts at 8192, and the view's bytes begin 1808 into it.
    const long start = pos - pos % page;
    const size_t len = static_cast<size_t>(pos - start + n);
    void *map = mmap(nullptr, len, PROT_READ, MAP_PRIVATE, fd, start);
    if (map == MAP_FAILED) return false;
    *v = {static_cast<const unsigned char *>(map) + (pos - start), map, len};
    return true;
}

}  // namespace

// Gives n bytes from the current position and moves the source past them, whether mapped or
// copied. The view must be given back with MVTP_fview_release; after a failure it is empty, and
// releasing it does nothing.
int MVTP_fview_take(FILE *file, int64_t n, MVTP_fview *v) {
    if (v == nullptr) return 0;
    *v = {};
    if (file == nullptr || n < 0 || n > INT32_MAX) return 0;
    const long pos = FilePosition(file);
    // A mapping that fails is no error: the block is then copied like a small one.
    if (n >= kSmallestMapped && MapBlock(file, pos, n, v)) {
        // Mapping does not move the source, so it is moved here as a read would have done.
        if (MVTP_fseek(file, pos + static_cast<long>(n), 0)) return 1;
        MVTP_fview_release(v);
        return 0;
    }
    // The extra byte makes a block of 0 bytes a real allocation, so its view still has a non-null
    // pointer.
    auto *copy = static_cast<unsigned char *>(MVTP_malloc(static_cast<size_t>(n) + 1));
    if (copy == nullptr) return 0;
    if (n > 0 && MVTP_fread(copy, 1, static_cast<int>(n), file) != n) {
        MVTP_free(copy);
        return 0;
    }
    v->bytes = copy;
    return 1;
}

void MVTP_fview_release(MVTP_fview *v) {
    if (v == nullptr) return;
    // A non-null map marks a mapped view. It is unmapped from the page start kept in map, since
    // bytes may point further in.
    if (v->map != nullptr)
        munmap(v->map, v->maplen);
    else
        MVTP_free(const_cast<unsigned char *>(v->bytes));
    *v = {};
}

// Returns how many integers were read, so a caller must compare it with n to notice a short file.
int MVTP_int_read(FILE *file, int32_t *dst, int n, int swap) {
    if (n <= 0 || dst == nullptr) return 0;
    if (!swap) return MVTP_fread(dst, 4, n, file);
    int items = 0;
    for (int i = 0; i < n; ++i) {
        int got = MVTP_fread(&dst[i], 4, 1, file);
        // Swapped only when read, so an entry the file did not supply keeps its old bytes.
        if (got == 1) MVTP_swap_bytes(&dst[i], 4);
        items += got;
    }
    return items;
}

// Reads a block and then steps back to just behind the first newline, so the source must be able
// to seek. With n 10 and "ab", a newline and "cdefgh", it reads 9 bytes, keeps 3 and goes back 6.
// At the end of the file the result is an empty string, not null as with fgets.
char *MVTP_fgets(char *buf, int n, FILE *file) {
    if (buf == nullptr || n <= 0) return buf;
    int got = n > 1 ? MVTP_fread(buf, 1, n - 1, file) : 0;
    buf[got] = '\0';
    const char *eol = static_cast<const char *>(std::memchr(buf, '\n', static_cast<size_t>(got)));
    if (eol != nullptr) {
        int keep = static_cast<int>(eol - buf) + 1;
        buf[keep] = '\0';
        if (got > keep) MVTP_fseek(file, -(got - keep), 1);
    }
    return buf;
}

// buf needs 256 bytes: up to 255 characters and the NUL. The return value counts the length byte
// too: "cat" gives 4, an empty string 1, and the end of the file 0.
int MVTP_char255_read(FILE *file, char *buf, int *len) {
    unsigned char n = 0;
    int items = MVTP_fread(&n, 1, 1, file);
    int got = 0;
    if (items == 1 && n > 0) {
        got = MVTP_fread(buf, 1, n, file);
        items += got;
    }
    if (buf != nullptr) buf[got] = '\0';
    if (len != nullptr) *len = got;  // the bytes actually in buf
    return items;
}

// Leaves the file at its start whatever its position was before; MVTP_file_text relies on this and
// reads straight on.
long MVTP_filesize(FILE *f) {
    if (f == nullptr || std::fseek(f, 0, SEEK_END) != 0) return 0;
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    return size < 0 ? 0 : size;
}

char *MVTP_file_text(const char *path) {
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr) {
        std::printf("Can't open file: %s\n", path ? path : "");
        return nullptr;
    }
    long size = MVTP_filesize(f);
    // The size must fit the int count that MVTP_fread takes; the extra byte is for the NUL.
    char *text = size >= 0 && size < INT32_MAX ? static_cast<char *>(MVTP_malloc(static_cast<size_t>(size) + 1)) : nullptr;
    if (text != nullptr) {
        int got = MVTP_fread(text, 1, static_cast<int>(size), f);
        // Terminates at what was really read, so a short read gives shorter text and an empty file
        // gives an empty string.
        text[got > 0 ? got : 0] = '\0';
    }
    std::fclose(f);
    return text;
}

// Tests by opening for reading, so a file that exists but may not be read counts as missing.
int MVTP_fileexists(const char *path) {
    if (path == nullptr) return 0;
    FILE *f = std::fopen(path, "r");
    if (f == nullptr) return 0;
    std::fclose(f);
    return 1;
}

int MVTP_littleendian(void) { return 1; }

char *MVTP_int_write(const int32_t *src, char *dst, int n, const void *swap) {
    if (n <= 0) return dst;
    for (int i = 0; i < n; ++i) {
        // Copied bytewise because dst can be at any offset, for instance behind a string of odd
        // length.
        std::memcpy(dst + 4 * i, &src[i], 4);
        if (swap != nullptr) MVTP_swap_bytes(dst + 4 * i, 4);
    }
    return dst + 4 * n;
}

// Never gives 3, since the byte readers and writers accept only widths 1, 2 and 4: 255 takes 1,
// 256 takes 2 and 65536 takes 4.
int MVTP_nobytes(uint32_t v) { return v < 256 ? 1 : (v < 65536 ? 2 : 4); }

char *MVTP_write_bytes(char *dst, uint32_t v, int width) {
    if (width != 1 && width != 2 && width != 4) return nullptr;
    // The low byte goes first whatever the machine's order: 0x1234 in width 2 becomes 0x34, 0x12.
    // Bits above the width are dropped, so the width should come from MVTP_nobytes or be known to
    // suffice.
    for (int i = 0; i < width; ++i) dst[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return dst + width;
}

uint32_t MVTP_read_bytes(const char *src, int width) {
    if (width != 1 && width != 2 && width != 4) return 0;
    uint32_t v = 0;
    // The cast to unsigned char stops sign extension; a byte of 0x80 would otherwise set all the
    // bits above it.
    for (int i = 0; i < width; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(src[i])) << (8 * i);
    return v;
}

char *MVTP_swap_bytes(void *p, int width) {
    if (width != 1 && width != 2 && width != 4) return nullptr;
    char *b = static_cast<char *>(p);
    // Runs over half the width only; going on would swap the bytes back.
    for (int i = 0; i < width / 2; ++i) {
        char t = b[i];
        b[i] = b[width - 1 - i];
        b[width - 1 - i] = t;
    }
    return b + width;
}

int MVTP_char255_write_sz(const char *s, int len) {
    return len < 0 ? static_cast<int>(std::strlen(s)) + 1 : len + 1;
}

// Writes the length byte and the characters without a NUL: "cat" becomes 3, c, a, t.
// MVTP_char255_read adds the NUL when reading.
char *MVTP_char255_write(const char *s, int len, char *dst) {
    size_t n = len < 0 ? std::strlen(s) : static_cast<size_t>(len);
    if (n > 255) n = 255;  // the length byte cannot say more
    dst[0] = static_cast<char>(n);
    std::memcpy(dst + 1, s, n);
    return dst + 1 + n;
}

// Returns the full length of the stamp even when dst held less: with len 9 only the 8 date digits
// fit, yet 14 is returned. The buffer is zeroed first and its last byte never written, so the text
// is terminated in either case.
int MVTP_date(char *dst, int len) {
    if (dst == nullptr || len <= 0) return 0;
    std::memset(dst, 0, static_cast<size_t>(len));
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return 0;
    char stamp[32];
    size_t n = std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    if (n == 0) return 0;
    size_t keep = n < static_cast<size_t>(len - 1) ? n : static_cast<size_t>(len - 1);
    std::memcpy(dst, stamp, keep);
    return static_cast<int>(n);
}

MVTP_fixedbuf *MVTP_fixedbuf_new(int size) {
    if (size < 0) return nullptr;
    auto *b = static_cast<MVTP_fixedbuf *>(MVTP_malloc(sizeof(MVTP_fixedbuf)));
    if (b == nullptr) return nullptr;
    // A size of 0 still allocates one byte, because calloc may return null for 0 bytes and that
    // would look like a failure.
    b->buf = static_cast<char *>(MVTP_malloc(size > 0 ? static_cast<size_t>(size) : 1));
    if (b->buf == nullptr) {
        MVTP_free(b);
        return nullptr;
    }
    b->size = size;
    return b;
}

// Makes its own copy of the bytes; a negative n gives null through MVTP_fixedbuf_new.
MVTP_fixedbuf *MVTP_fixedbuf_frombytes(const void *bytes, int n) {
    MVTP_fixedbuf *b = MVTP_fixedbuf_new(n);
    if (b != nullptr && n > 0) std::memcpy(b->buf, bytes, static_cast<size_t>(n));
    return b;
}

void MVTP_fixedbuf_delete(MVTP_fixedbuf *b) {
    if (b == nullptr) return;
    MVTP_free(b->buf);
    MVTP_free(b);
}

// Zeroes the memory despite its name, and callers depend on it: MVTP_hash_new, for one, never sets
// its count or its block list.
void *MVTP_malloc(size_t size) { return std::calloc(1, size); }
void *MVTP_calloc(size_t a, size_t b) { return std::calloc(a, b); }
void MVTP_free(void *p) { std::free(p); }
// The test for 0 is needed because memcpy with a null pointer is undefined even for 0 bytes, and
// empty data often comes with null.
void *MVTP_memcpy(void *dst, const void *src, size_t n) { return n ? std::memcpy(dst, src, n) : dst; }
void *MVTP_memmove(void *dst, const void *src, size_t n) { return n ? std::memmove(dst, src, n) : dst; }
void *MVTP_memset(void *dst, int value, size_t n) { return n ? std::memset(dst, value, n) : dst; }
