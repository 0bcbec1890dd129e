// The UK letter-to-sound model: loading "uk_lts.dat" (a tree count of at most 2,000, then
// length-prefixed tree blocks) through the library's tree readers, which check every
// length, count and field against the file, and the plain walk over a word.
#include "english/uk_lts.h"

#include <cstdio>
#include <cstring>

extern "C" {

MVTP_lts* UK_LTS_MVTP_cartlts_load(const char* path, int swap) {
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return nullptr;
    MVTP_lts* model = MVTP_lts_load_limit(f, swap, -1, UK_LTS_MAX_TREES);
    std::fclose(f);
    return model;
}

const char* UK_LTS_MVTP_runlts(MVTP_lts* model, const char* word, int) {
    if (!model) return "";
    return MVTP_lts_walk(model, word, nullptr, 0, 0, model->padded, model->out);
}

void UK_LTS_MVTP_lts_delete(MVTP_lts* model) { MVTP_lts_delete(model); }

const char* LTS_MVRN_strfield_del(const char* text, void*, int length, int k, int* outlen) {
    if (!text) return nullptr;
    auto space = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
    for (int i = 0, field = 0; i < length;) {
        while (i < length && space(text[i])) ++i;
        if (i >= length) break;
        int start = i;
        while (i < length && !space(text[i])) ++i;
        if (field++ == k) {
            if (outlen) *outlen = i - start;
            return text + start;
        }
    }
    return nullptr;
}

int LTS_MVRN_dict_error(const MVTP_dict* dict) { return dict && dict->mode == 2 ? 1 : 0; }

}  // extern "C"
