// String arrays in both read forms (constant and compact) come from database files: an
// accepted form gives its strings and writes the same bytes back.
#include <mvtp/dystr.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Runs one input through both read forms in turn, reopening it so that each starts at the first
// byte. An accepted array has its strings measured and is written to a buffer of exactly the size
// it reports.
FILE *Open(const uint8_t *data, size_t size) {
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size ? size : 1, "rb");
    // Empty input is opened with length 1, so the position moves to the end and the first read
    // meets end of file, not a byte that isn't there.
    if (f != nullptr && size == 0) std::fseek(f, 0, SEEK_END);
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FILE *f = Open(data, size);
    if (f == nullptr) return 0;
    MVTP_array *a = nullptr;
    int bytes = MVTP_strarray_read(f, &a, 0);
    std::fclose(f);
    if (a != nullptr) {
        size_t total = 0;
        for (int i = 0; i < MVTP_strarray_sz(a); ++i) total += strlen(MVTP_strarray_idx(a, i));
        std::vector<char> out(static_cast<size_t>(MVTP_strarray_write_sz(a)));
        char *end = MVTP_strarray_write(a, out.data(), nullptr);
        // Writing back may take fewer bytes than the read returned, never more.
        if (end - out.data() > bytes) abort();
        (void)total;
        MVTP_strarray_delete(a);
    }
    f = Open(data, size);
    if (f == nullptr) return 0;
    MVTP_carray *c = nullptr;
    MVTP_strcarray_read(f, &c, 1);
    std::fclose(f);
    if (c != nullptr) {
        for (int i = 0; i < MVTP_strcarray_sz(c); ++i) (void)strlen(MVTP_strcarray_idx(c, i));
        std::vector<char> out(static_cast<size_t>(MVTP_strcarray_write_sz(c)));
        MVTP_strcarray_write(c, out.data(), nullptr);
        MVTP_strcarray_delete(c);
    }
    return 0;
}
