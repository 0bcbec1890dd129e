// UK letter-to-sound tree files are read at the UK voice data's open: a file that loads
// runs words of its own letters and fixed ones through the trees, the clean-up and the
// phone conversion without reading outside the model.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "english/eng_pron.h"
#include "english/uk_lts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size ? size : 1, "rb");
    if (f == nullptr) return 0;
    if (size == 0) std::fseek(f, 0, SEEK_END);
    g_strcLts = MVTP_lts_load_limit(f, 0, static_cast<long>(size), UK_LTS_MAX_TREES);
    std::fclose(f);
    if (g_strcLts == nullptr) return 0;
    uint8_t phones[256];
    char word[64];
    for (const char *w : {"cat", "hmm", "yellowed", "'quay9", "AEIOU", "e", ""}) {
        std::snprintf(word, sizeof word, "%s", w);
        nVen_run_automata_uk(word, phones, 1);
        nVen_run_automata_uk(word, phones, 0);
    }
    // The first letters of every tree, in file order, as one word.
    size_t n = 0;
    for (int i = 0; i < MVTP_voidparray_sz(g_strcLts->trees) && n + 8 < sizeof word; ++i) {
        auto *t = static_cast<MVTP_ltstree *>(MVTP_voidparray_idx(g_strcLts->trees, i));
        size_t len = std::strlen(t->letter);
        if (n + len + 1 >= sizeof word) break;
        std::memcpy(word + n, t->letter, len);
        n += len;
    }
    word[n] = '\0';
    UK_LTS_MVTP_runlts(g_strcLts, word, 0);
    nVen_run_automata_uk(word, phones, 1);
    UK_LTS_MVTP_lts_delete(g_strcLts);
    g_strcLts = nullptr;
    return 0;
}
