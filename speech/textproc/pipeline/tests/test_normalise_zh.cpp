// The older library version's normaliser joins runs of single Chinese characters into the
// lexicon words its word segmentation finds, run by run, through the sentence controller.
#include "pipeline_fixture.h"

#include <mvtp/cbout.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int Norms(MVTP_cbout *, void *user, MVTP_toxspurt *s, int32_t *, uint32_t *) {
    auto *out = static_cast<std::vector<std::string> *>(user);
    MVTP_array *tokens = MVTP_cbout_tokens(s);
    for (int i = 0; i < MVTP_voidparray_sz(tokens); ++i)
        out->push_back(MVTP_toxtoken_getnorm(static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(tokens, i))));
    return 0;
}

class ChineseRuns : public pipeline_test::ControllerTest {
protected:
    std::string Joined(const std::string &language, const std::string &text) {
        MVTP_tpc_delete(tpc);  // one controller per text
        tpc = nullptr;
        Start(MVTP_TPC_SENTENCE, "", 0, "pron");
        MVTP_tpdb_header_setval(lang->db(), "LANGUAGE", 8, language.c_str(), static_cast<int>(language.size()));
        MVTP_tpc_reset_tpdb(tpc, lang->db());
        std::vector<std::string> norms;
        MVTP_tpc_set_phrase_callback(tpc, Norms, &norms, nullptr, nullptr);
        MVTP_tpc_process(tpc, text.c_str(), -1, 1);
        std::string out;
        for (const std::string &n : norms) out += "[" + n + "]";
        return out;
    }
};

TEST_F(ChineseRuns, ARunIsJoinedByTheSegmentationsCount) {
    // AB + CD beats ABC + D: two words of two, then the rest of the run again.
    EXPECT_EQ(Joined("zh", "一 二 三 四"), "[][一二][][三四][]");
    // A character that starts no word is left, and the run goes on after it.
    EXPECT_EQ(Joined("zh", "二 一 二"), "[][二][一二][]");
    // Trailing punctuation ends a run: the word cannot reach across it.
    EXPECT_EQ(Joined("zh", "一, 二"), "[][一][二]");
}

TEST_F(ChineseRuns, OtherLanguagesKeepTheirTokens) {
    EXPECT_EQ(Joined("en", "一 二 三 四"), "[][一][二][三][四]");
}

}  // namespace
