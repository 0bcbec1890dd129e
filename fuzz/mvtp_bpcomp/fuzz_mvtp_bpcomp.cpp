// Byte-pair tables are read from database files: an accepted table decodes any codes within
// its longest length and encodes its own output again.
#include <mvtp/bpcomp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size ? size : 1, "rb");
    if (f == nullptr) return 0;
    if (size == 0) std::fseek(f, 0, SEEK_END);
    MVTP_bpcomp *t = MVTP_bpcomp_read(f, 0);
    std::fclose(f);
    if (t == nullptr) return 0;
    std::string codes;
    for (size_t i = 524; i < size; ++i) codes.push_back(data[i] ? static_cast<char>(data[i]) : '\x01');
    char *text = MVTP_bpcomp_decode(t, codes.c_str(), nullptr);
    if (text != nullptr) {
        if (strlen(text) > static_cast<size_t>(t->longest)) abort();
        std::vector<char> again(strlen(text) + 1);
        MVTP_bpcomp_encode(t, std::string(text).c_str(), again.data());
    }
    MVTP_bpcomp_delete(t);
    return 0;
}
