// Spurts of words built from a controller's token pool, as the phrasing module hands them
// to the modules after it: each word with its normalised text and, when given, a "lex" tag
// with its phonemes.
#pragma once

#include <mvtp/tox.h>
#include <mvtp/tpc.h>

#include <string>
#include <vector>

namespace pipeline_test {

class Spurts {
public:
    explicit Spurts(MVTP_tpc *c) : c_(c), list_(MVTP_voidparray_new()) {}
    ~Spurts() {
        for (int i = 0; i < MVTP_voidparray_sz(list_); ++i) MVTP_toxspurt_clear(Spurt(i));
        MVTP_voidparray_delete(list_);
    }
    MVTP_toxspurt *Add() {
        MVTP_toxspurt *s = MVTP_toxpool_spurt(c_->pool);
        s->parent = c_;
        MVTP_voidparray_add(list_, s);
        return s;
    }
    // A word of the last spurt; phonemes null: no "lex" tag.
    MVTP_toxtoken *Word(const std::string &norm, const char *phonemes = nullptr) {
        MVTP_toxspurt *s = Spurt(MVTP_voidparray_sz(list_) - 1);
        MVTP_toxtoken *t = MVTP_toxpool_token(c_->pool);
        t->parent = s;
        MVTP_toxtoken_set(t, norm.c_str(), -1);
        MVTP_toxtoken_set_norm(t, norm.c_str(), -1);
        if (phonemes) SetTag(t, "lex", "phonemes", phonemes);
        MVTP_toxspurt_add(s, t);
        return t;
    }
    MVTP_toxtag *SetTag(MVTP_toxtoken *t, const char *name, const char *attribute, const char *value,
                        int kind = MVTP_TAG_STARTEND) {
        MVTP_toxtag *tag = MVTP_toxtoken_gettag(t, name);
        if (!tag) {
            tag = MVTP_toxpool_tag(c_->pool);
            MVTP_toxtag_init(tag, t, name, -1, kind);
            MVTP_toxtoken_addtag(t, tag);
        }
        MVTP_toxtag_set_attrib(tag, attribute, -1, value, -1);
        return tag;
    }
    MVTP_toxspurt *Spurt(int i) const { return static_cast<MVTP_toxspurt *>(MVTP_voidparray_idx(list_, i)); }
    MVTP_array *list() const { return list_; }

private:
    MVTP_tpc *c_;
    MVTP_array *list_;
};

inline std::string LexVal(const MVTP_toxtoken *t, const char *attribute) {
    const char *v = MVTP_toxtoken_tagval(t, "lex", attribute);
    return v ? v : "(none)";
}

}  // namespace pipeline_test
