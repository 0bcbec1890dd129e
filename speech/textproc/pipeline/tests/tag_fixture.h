// Controllers over the test language of data/tag (a tagger model, a set map, a homograph
// table, break and phrase-rule tables beside a small rule set), and what their phrases
// look like: one line per token, "norm|pos item|+ when joined to the next|tags".
#pragma once

#include "pipeline_fixture.h"

#include <mvtp/cbout.h>

#include <string>
#include <vector>

namespace pipeline_test {

inline std::string TokenLine(const MVTP_toxtoken *t) {
    MVTP_dystr *tags = MVTP_dystr_new("", 0);
    for (int i = 0; i < MVTP_toxtoken_notags(t); ++i) {
        if (i > 0) MVTP_dystr_append(tags, ",", 1);
        MVTP_toxtag_print(MVTP_toxtoken_tagidx(t, i), tags);
    }
    std::string line = std::string(MVTP_toxtoken_getnorm(t)) + "|" + MVTP_toxtoken_getpos(t) + "|" +
                       (MVTP_toxtoken_getfeat(t, 7) ? "+" : "") + "|" + MVTP_dystr_cstr(tags);
    MVTP_dystr_delete(tags);
    return line;
}

// A phrase as its token lines, one a line.
inline std::string PhraseText(const MVTP_toxspurt *s) {
    std::string out;
    for (int i = 0; i < MVTP_voidparray_sz(s->tokens); ++i)
        out += TokenLine(static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(s->tokens, i))) + "\n";
    return out;
}

struct Phrase {
    std::string text;
    int phrase, phrases;
};

class TagTest : public ControllerTest {
protected:
    // A sentence controller; each phrase the callback receives is kept.
    void StartSentence(const std::string &config = "") {
        Start(MVTP_TPC_SENTENCE, config, 1, "tag");
        MVTP_tpc_set_phrase_callback(tpc, [](MVTP_cbout *, void *user, MVTP_toxspurt *s, int32_t *, uint32_t *) {
            static_cast<std::vector<Phrase> *>(user)->push_back(
                {PhraseText(s), s->counters[MVTP_SPURT_PHRASE], s->counters[MVTP_SPURT_PHRASES]});
            return 0;
        }, &phrases, nullptr, nullptr);
    }
    std::vector<Phrase> Speak(const std::string &text, int final = 1) {
        phrases.clear();
        EXPECT_STREQ(MVTP_tpc_process(tpc, text.data(), static_cast<int>(text.size()), final), "");
        return phrases;
    }
    std::vector<Phrase> phrases;
};

// The line of the first token whose normalised text is norm, or "".
inline std::string LineOf(const std::vector<Phrase> &phrases, const std::string &norm) {
    for (const Phrase &p : phrases)
        for (size_t at = 0; at < p.text.size();) {
            size_t end = p.text.find('\n', at);
            std::string line = p.text.substr(at, end - at);
            if (line.compare(0, norm.size() + 1, norm + "|") == 0) return line;
            at = end + 1;
        }
    return "";
}

}  // namespace pipeline_test
