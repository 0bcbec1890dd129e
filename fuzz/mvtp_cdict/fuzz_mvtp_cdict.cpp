// Compact dictionaries are read from database files: an accepted one answers every lookup
// inside its block, by number and by key.
#include <mvtp/dict.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size ? size : 1, "rb");
    if (f == nullptr) return 0;
    if (size == 0) std::fseek(f, 0, SEEK_END);
    MVTP_dict *d = nullptr;
    MVTP_dict_read(f, &d, size > 0 && (data[size - 1] & 1), nullptr);
    std::fclose(f);
    if (d == nullptr) return 0;
    for (int k = 0; k <= MVTP_dict_size(d) + 1; ++k) {
        const char *key = MVTP_dict_lookup_index(d, k);
        MVTP_dict_lookup_word(d, key, static_cast<int>(strlen(key)));
    }
    MVTP_dict_lookup_word(d, reinterpret_cast<const char *>(data), static_cast<int>(size < 40 ? size : 40));
    MVTP_dict_delete(d);
    return 0;
}
