// The tagging and phrasing tables from arbitrary bytes: the first byte chooses the table
// (part-of-speech model, break table, phrase-rule table), the rest is read both as its
// serialised form and as its text form; an accepted table answers lookups of its own keys.
#include <mvtp/pbreak.h>
#include <mvtp/pos.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

FILE *Open(const uint8_t *data, size_t size) {
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size ? size : 1, "rb");
    if (f && size == 0) std::fseek(f, 0, SEEK_END);
    return f;
}

void UsePos(MVTP_pos *p) {
    if (!p) return;
    MVTP_dystr *scratch = MVTP_dystr_new("", 0), *cf = MVTP_dystr_new("", 0);
    for (int k = 1; k <= MVTP_dict_size(p->lexicon) && k < 64; ++k)
        MVTP_pos_getpos(scratch, p, "NN", MVTP_dict_lookup_index(p->lexicon, k), cf);
    MVTP_pos_getpos(scratch, p, "", "unknownword", cf);
    MVTP_dystr_delete(scratch);
    MVTP_dystr_delete(cf);
    MVTP_pos_delete(p);
}

void UseBreaks(MVTP_pbreak *b) {
    if (!b) return;
    int level = 0, time = 0;
    for (int k = 1; k <= MVTP_dict_size(b->dict) && k < 64; ++k)
        MVTP_prules_get_break(b, MVTP_dict_lookup_index(b->dict, k), -1, k & 1, 0, 0, &level, &time);
    MVTP_prules_punc_break(b, ",.;", "\"(", &level, &time);
    MVTP_pbreak_add_rules(b, ", 3 0.4 0 0\n");
    MVTP_pbreak_delete(b);
}

void UseRules(MVTP_prules *r) {
    if (!r) return;
    for (int k = 1; k <= MVTP_dict_size(r->dict) && k < 64; ++k) MVTP_prules_get_prule(r, MVTP_dict_lookup_index(r->dict, k));
    MVTP_prules_delete(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    int which = data[0] % 3;
    ++data;
    --size;
    FILE *f = Open(data, size);
    if (!f) return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    if (which == 0) {
        UsePos(MVTP_pos_read(f, 0));
        UsePos(MVTP_deserialise_pos(text.c_str()));
    } else if (which == 1) {
        UseBreaks(MVTP_pbreak_load(f, 0));
        UseBreaks(MVTP_deserialise_pbreak(text.c_str()));
    } else {
        UseRules(MVTP_prules_load(f, 0));
        UseRules(MVTP_deserialise_prules(text.c_str()));
    }
    std::fclose(f);
    return 0;
}
