// String maps are read from database files (and from "key value" text): an accepted map
// answers lookups by key and by index without leaving its storage.
#include <mvtp/dystr.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size ? size : 1, "rb");
    if (f == nullptr) return 0;
    if (size == 0) std::fseek(f, 0, SEEK_END);
    MVTP_hashstrarray *m = nullptr;
    MVTP_hashstrarray_read(f, &m, 0);
    std::fclose(f);
    if (m != nullptr) {
        for (int i = 0; i <= MVTP_hashstrarray_sz(m); ++i) {
            const char *key = MVTP_hashstrarray_key(m, i);
            if (key != nullptr) MVTP_hashstrarray_lookup(m, key, -1);
            MVTP_hashstrarray_entry(m, i);
        }
        MVTP_hashstrarray_delete(m);
    }
    std::string text(reinterpret_cast<const char *>(data), size);
    MVTP_hashstrarray_delete(MVTP_deserialise_hashstrarray(text.c_str()));
    return 0;
}
