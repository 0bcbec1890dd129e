// Serialised integer arrays come from database files: whatever the bytes, the reader either
// refuses them or yields an array whose every element can be read and written back.
#include <mvtp/array.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size ? size : 1, "rb");
    if (f == nullptr) return 0;
    if (size == 0) std::fseek(f, 0, SEEK_END);
    MVTP_array *a = nullptr;
    int bytes = MVTP_intarray_read(f, &a, size > 0 && (data[0] & 1));
    std::fclose(f);
    if (a == nullptr) return 0;
    if (bytes != MVTP_intarray_write_sz(a)) abort();
    std::vector<char> out(static_cast<size_t>(MVTP_intarray_write_sz(a)));
    MVTP_intarray_write(a, out.data(), nullptr);
    int64_t sum = 0;
    for (int i = 0; i < MVTP_intarray_sz(a); ++i) sum += MVTP_intarray_idx(a, i);
    (void)sum;
    MVTP_intarray_delete(a);
    return 0;
}
