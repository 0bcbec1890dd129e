// The reduction module in a sentence controller over a database with a reduction table
// (data/pron): the rules each word marks, tried in column order, the variant of the first
// that applies, and the table problems it reports.
#include "pipeline_fixture.h"
#include "spurt_builder.h"

#include <mvtp/reduction.h>

#include <string>
#include <vector>

using namespace pipeline_test;

namespace {

class Reduction : public ControllerTest {
protected:
    void SetUp() override { Start(MVTP_TPC_SENTENCE, "", 1, "pron"); }
    MVTP_reduction *module() { return static_cast<MVTP_reduction *>(tpc->reduction); }
    // The "entry" each word of the sentence gets.
    std::string Entries(const std::vector<std::string> &words) {
        Spurts s(tpc);
        s.Add();
        std::vector<MVTP_toxtoken *> t;
        for (const std::string &w : words) t.push_back(s.Word(w));
        MVTP_reduction_process(module(), s.list(), 1);
        std::string said;
        for (MVTP_toxtoken *x : t) said += (said.empty() ? "" : " ") + LexVal(x, "entry");
        return said;
    }
};

TEST_F(Reduction, TheFirstMarkedRuleThatAppliesChoosesTheVariant) {
    ASSERT_NE(module(), nullptr);
    ASSERT_NE(module()->table, nullptr);
    struct Case {
        std::vector<std::string> words;
        const char *entries;
    } cases[] = {
        {{"the"}, "full"},                              // alone: mono_full before reduce_start
        {{"the", "apple"}, "full (none)"},              // before a vowel
        {{"the", "cat"}, "reduced (none)"},             // at the start
        {{"a", "the", "cat"}, "full reduced (none)"},   // a listed word follows; in the middle
        {{"big", "of", "cats"}, "(none) reduced (none)"},
        {{"of", "cats"}, "(none) (none)"},              // its one rule does not apply
        {{"and", "so"}, "full (none)"},                 // "full" names the first rule it begins
        {{"at", "so"}, "(none) (none)"},                // no rule: flags past the columns unused
        {{"two"}, "(none)"},                            // not read as a number
    };
    for (const Case &c : cases) EXPECT_EQ(Entries(c.words), c.entries) << c.words[0] << " " << c.words.size();
    MVTP_tpc_reset_tpdb(tpc, tpc->tpdb);  // reports of a new controller are reset with it
    EXPECT_TRUE(Reported(tpc, 14, "reduction rule not implemented : nosuch"));
}

TEST_F(Reduction, NumbersAndEarlierChoicesAreRespected) {
    Spurts s(tpc);
    s.Add();
    MVTP_toxtoken *number = s.Word("two");
    s.SetTag(number, "say-as", "internal", "number", MVTP_TAG_START);
    MVTP_toxtoken *chosen = s.Word("the");
    s.SetTag(chosen, "lex", "entry", "special");
    MVTP_toxtoken *closed = s.Word("two");
    s.SetTag(closed, "say-as", "internal", "number", MVTP_TAG_END);
    MVTP_array *out = MVTP_reduction_process(module(), s.list(), 1);
    ASSERT_EQ(MVTP_voidparray_sz(out), 1);
    EXPECT_EQ(LexVal(number, "entry"), "reduced");
    EXPECT_EQ(LexVal(chosen, "entry"), "special");
    EXPECT_EQ(LexVal(closed, "entry"), "(none)");
}

TEST(ReductionTable, WithoutColumnNamesTheModuleLetsSpurtsPass) {
    testsupport::ScratchDir dir;
    Language lang(dir, "pron_nofields");
    MVTP_tpc *c = MVTP_tpc_newtype(lang.db(), nullptr, 1, "job", MVTP_TPC_SENTENCE);
    ASSERT_NE(c, nullptr);
    auto *m = static_cast<MVTP_reduction *>(c->reduction);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->table, nullptr);
    MVTP_tpc_reset_tpdb(c, c->tpdb);
    EXPECT_TRUE(Reported(c, 17, "No field names set: reduction module will not run"));
    {
        Spurts s(c);
        s.Add();
        MVTP_toxtoken *t = s.Word("the");
        EXPECT_EQ(MVTP_reduction_process(m, s.list(), 1), s.list());
        EXPECT_EQ(LexVal(t, "entry"), "(none)");
    }
    MVTP_tpc_delete(c);
}

}  // namespace
