// Compact lookups (compressed lexicons) are read from database files: an accepted one
// decodes every entry, and answers keyed lookups, within its entry area and the caller's
// buffer, and every lookup ends.
#include <mvtp/dict.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size ? size : 1, "rb");
    if (f == nullptr) return 0;
    if (size == 0) std::fseek(f, 0, SEEK_END);
    MVTP_complkp *c = MVTP_complkp_read_check(f, 0, nullptr, static_cast<int>(size));
    std::fclose(f);
    if (c == nullptr) return 0;
    MVTP_complkp_lkp *l = MVTP_complkp_lkp_new(MVTP_complkp_bufsz(c));
    l->pos = 0;
    int entries = 0;
    do {
        MVTP_complkp_lookup(c, nullptr, 0, l);
        if (++entries > c->datalen + 1) abort();  // iteration always advances
    } while (l->pos > 0);
    // Prefixes in turn, as a word's come, search one block again through the state's memo.
    const char *keys[] = {"r", "re", "read", "a", "walking", "zz"};
    for (const char *key : keys) {
        l->pos = -1;
        for (int n = 0; MVTP_complkp_lookup(c, key, -1, l); ++n) {
            if (n > c->datalen) abort();  // homograph continuations end
        }
    }
    MVTP_complkp_lkp_delete(l);
    MVTP_complkp_delete(c);
    return 0;
}
