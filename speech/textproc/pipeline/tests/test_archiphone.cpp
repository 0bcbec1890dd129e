// The archiphone module in a sentence controller over a database with archiphone rules
// (data/pron): pattern rules with their word offsets and phone patterns, the composed keys
// that resolve or delete what the rules leave, the keys at every word edge, and the
// bounds on restarting rules and on the length of a result.
#include "pipeline_fixture.h"
#include "spurt_builder.h"

#include <mvtp/archiphone.h>

#include <string>
#include <utility>
#include <vector>

using namespace pipeline_test;

namespace {

class Archiphone : public ControllerTest {
protected:
    void SetUp() override { Start(MVTP_TPC_SENTENCE, "", 1, "pron"); }
    MVTP_archiphone *module() { return static_cast<MVTP_archiphone *>(tpc->archiphone); }
    // The phonemes of the words (text, phonemes) of one spurt after the module.
    std::string Said(const std::vector<std::pair<std::string, std::string>> &words) {
        Spurts s(tpc);
        s.Add();
        std::vector<MVTP_toxtoken *> t;
        for (const auto &w : words) t.push_back(s.Word(w.first, w.second.c_str()));
        MVTP_archiphone_process(module(), s.list(), 1);
        std::string said;
        for (MVTP_toxtoken *x : t) said += (said.empty() ? "" : " / ") + LexVal(x, "phonemes");
        return said;
    }
};

TEST_F(Archiphone, RulesKeysAndDeletionResolveWordEdges) {
    ASSERT_NE(module(), nullptr);
    ASSERT_NE(module()->table, nullptr);
    struct Case {
        std::vector<std::pair<std::string, std::string>> words;
        const char *said;
    } cases[] = {
        {{{"in", "i N"}, {"bat", "b a1 t"}}, "i m / b a1 t"},           // a rule with the next word
        {{{"in", "i N"}, {"top", "t o1 p"}}, "i n / t o1 p"},           // a composed key
        {{{"in", "i N"}, {"cat", "k a1 t"}}, "i / k a1 t"},             // nothing applies: deleted
        {{{"in", "i N"}}, "i"},                                         // the spurt's last word
        {{{"a", "a0"}, {"x", "k s"}, {"to", "T o1"}}, "a0 / k s / t o1"},  // two places back
        {{{"b", "b i1"}, {"x", "k s"}, {"to", "T o1"}}, "b i1 / k s / o1"},
        {{{"ka", "k a1"}, {"li", "L i0"}}, "k a1 / l i0"},              // ?1: a phone stressed 1
        {{{"ka", "k a0"}, {"li", "L i0"}}, "k a0 / i0"},
        {{{"ka", "k a0"}, {"ri", "R i0"}}, "k a0 / r i0"},              // ?: any phone
        {{{"bas", "b a1 s"}, {"shu", "sh u1"}}, "b a1 sh / sh u1"},      // no archiphoneme: edge keys
        {{{"bas", "b a1 s"}, {"tu", "t u1"}}, "b a1 s / t u1"},
    };
    for (const Case &c : cases) EXPECT_EQ(Said(c.words), c.said) << c.words[0].second;
    MVTP_tpc_reset(tpc, 1, "job");
    Said({{"in", "i N"}, {"cat", "k a1 t"}});  // tries every rule
    EXPECT_TRUE(Reported(tpc, 14, "Illegal archiphoneme rule, ignored.\n : (abc"));
}

TEST_F(Archiphone, RulesThatKeepProducingArchiphonemesAreBounded) {
    MVTP_tpc_reset(tpc, 1, "job");
    std::string said = Said({{"ax", "a X"}});
    EXPECT_TRUE(said == "a X" || said == "a Y") << said;
    EXPECT_TRUE(Reported(tpc, 14, "archiphoneme rules keep restarting"));
}

TEST_F(Archiphone, AResultTooLongForAWordIsNotMade) {
    EXPECT_EQ(Said({{"bv", "b V"}}), "b V");  // the key's value would not fit: unchanged
    EXPECT_EQ(Said({{"bw", "b W"}}), "b");    // the rule's would not: the key pass deletes
}

TEST_F(Archiphone, TheStrongBreakEndsThePreviousWord) {
    Spurts s(tpc);
    s.Add();
    MVTP_toxtoken *ka = s.Word("ka", "k a1");
    s.SetTag(ka, "break", "type", "4");
    MVTP_toxtoken *li = s.Word("li", "L i0");
    MVTP_toxtoken *in = s.Word("in", "i N");
    s.SetTag(in, "break", "type", "4");
    MVTP_toxtoken *bat = s.Word("bat", "b a1 t");
    MVTP_archiphone_process(module(), s.list(), 1);
    EXPECT_EQ(LexVal(li, "phonemes"), "i0");  // the stressed a1 lies before a break
    EXPECT_EQ(LexVal(in, "phonemes"), "i");   // and so does the b after the break
    EXPECT_EQ(LexVal(bat, "phonemes"), "b a1 t");
    EXPECT_EQ(LexVal(ka, "phonemes"), "k a1");
}

}  // namespace
