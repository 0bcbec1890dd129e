// The homograph tagger through a sentence controller: context keys from the most specific
// to the least, entries already chosen, joins and splits.
#include "tag_fixture.h"

#include <mvtp/homtagger.h>

#include <string>
#include <vector>

using namespace pipeline_test;

namespace {

std::string Entry(const std::string &line) {
    size_t at = line.find("'entry': '");
    return at == std::string::npos ? "" : line.substr(at + 10, line.find('\'', at + 10) - at - 10);
}

}  // namespace

using Homtagger = TagTest;

TEST_F(Homtagger, TheMostSpecificContextChoosesTheEntry) {
    StartSentence();
    struct Case {
        const char *text, *entry;
    } cases[] = {
        {"the read books", "read_past"},       // the next word wins over the previous word
        {"read run", "read_first"},            // "^" before the first word of a phrase
        {"the read run", "read_after_the"},
        {"a run read", "read_last"},           // "$" after the last real token
        {"a fast read bed", "read_before_noun"},
        {"a fast read run", "read_after_adj"},
        {"run read run", "read_own"},          // its own tag, VB
        {"a read run", "read_default"},        // tagged NN after a determiner: no context key
    };
    for (const Case &c : cases) EXPECT_EQ(Entry(LineOf(Speak(c.text), "read")), c.entry) << c.text;
    EXPECT_EQ(Entry(LineOf(Speak("the run"), "run")), "");
}

TEST_F(Homtagger, AnEntryChosenEarlierIsKept) {
    Start(MVTP_TPC_ABOOK, "", 1, "tag");
    std::string dump = MVTP_tpc_process(tpc, "<p>the <lex entry='mine'>read</lex> books</p>", -1, 1);
    EXPECT_NE(dump.find("lex startend {'entry': 'mine'"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("read_past"), std::string::npos) << dump;
}

TEST_F(Homtagger, SplitPointsCutTheWordAndJoinsMoveToTheLastPart) {
    StartSentence();
    std::vector<Phrase> p = Speak("a abcdefgh run");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(Entry(LineOf(p, "ab")), "abc");
    EXPECT_EQ(LineOf(p, "ab").find("|+|"), std::string::npos);
    ASSERT_NE(LineOf(p, "cde"), "");
    EXPECT_EQ(LineOf(p, "fgh").substr(0, 6), "fgh||+");  // the trailing "+" on the last part
    EXPECT_LT(p[0].text.find("cde|"), p[0].text.find("fgh|"));
    EXPECT_LT(p[0].text.find("fgh|"), p[0].text.find("run|"));

    // Ten split points: the first nine are used.
    p = Speak("abcdefghijk");
    std::string parts;
    for (const char *w : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "jk"})
        if (!LineOf(p, w).empty()) parts += std::string(w) + " ";
    EXPECT_EQ(parts, "a b c d e f g h i jk ");
}

TEST_F(Homtagger, ALeadingPlusJoinsThePreviousWord) {
    StartSentence();
    std::vector<Phrase> p = Speak("a fast up");
    EXPECT_EQ(LineOf(p, "fast").substr(0, 11), "fast|JJ_4|+");
    EXPECT_EQ(Entry(LineOf(p, "up")), "up");
    EXPECT_EQ(LineOf(p, "up").find("|+|"), std::string::npos);
}

TEST(HomtaggerModule, WithoutATableTheSpurtsPassUntouched) {
    testsupport::ScratchDir dir;
    Language lang(dir, "lang");
    MVTP_tpc *c = MVTP_tpc_newtype(lang.db(), nullptr, 1, "job", MVTP_TPC_SENTENCE);
    auto *h = static_cast<MVTP_homtagger *>(c->homtagger);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->table, nullptr);
    MVTP_array *spurts = MVTP_voidparray_new();
    EXPECT_EQ(MVTP_homtagger_process(h, spurts, 0), spurts);
    MVTP_voidparray_delete(spurts);
    h->context = 0;
    MVTP_homtagger_reset(h, c);
    EXPECT_TRUE(Reported(c, 2, "Homtagger context lost"));
    MVTP_tpc_delete(c);
}
