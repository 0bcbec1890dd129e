// Packed string arrays (token and tag attributes) are read from database files: a block the
// reader accepts is walked, indexed and edited in place without leaving it.
#include <mvtp/dystr.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size ? size : 1, "rb");
    if (f == nullptr) return 0;
    if (size == 0) std::fseek(f, 0, SEEK_END);
    MVTP_array *a = nullptr;
    MVTP_dystrarray_read(f, &a, 0);
    std::fclose(f);
    if (a == nullptr) return 0;
    int n = MVTP_dystrarray_sz(a);
    size_t total = 0;
    for (const char *s = MVTP_dystrarray_idx(a, 0); s != nullptr; s = MVTP_dystrarray_next(a, s)) total += strlen(s);
    for (int i = 0; i < n; ++i) total += strlen(MVTP_dystrarray_idx(a, i));
    if (n > 0) {
        MVTP_dystrarray_append(a, n - 1, "appended", -1);
        MVTP_dystrarray_replace(a, 0, "replaced text that is longer than most slots", -1);
        MVTP_dystrarray_remove(a, n / 2);
        MVTP_dystrarray_add(a, "x", 1);
    }
    (void)total;
    MVTP_dystrarray_delete(a);
    return 0;
}
