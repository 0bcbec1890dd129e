// The light parser, driven by a sentence controller as the engine does: tokens split at
// white space (the no-break space too) and separators, positions in the input, the span's
// "parent" tags, and long words cut into pieces.
#include "pipeline_fixture.h"

#include <mvtp/toxparselite.h>

#include <string>
#include <vector>

using namespace pipeline_test;
using testsupport::ScratchDir;

namespace {

// text, "parent" kind, "mark" (or "-"), feature 0 of each token after the leading one.
std::vector<std::string> Tokens(MVTP_array *stream) {
    std::vector<std::string> out;
    EXPECT_STREQ(MVTP_toxtoken_get(static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(stream, 0))), "");
    for (int i = 1; i < MVTP_voidparray_sz(stream); ++i) {
        auto *t = static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(stream, i));
        const MVTP_toxtag *parent = MVTP_toxtoken_gettag(t, "parent");
        const char *mark = MVTP_toxtoken_tagval(t, "mark", "name");
        out.push_back(std::string(MVTP_toxtoken_get(t)) + " " + (parent ? MVTP_toxtag_typename(parent->kind) : "?") +
                      " " + (mark ? mark : "-") + " " + (MVTP_toxtoken_getfeat(t, 0) ? "ws" : "") +
                      (t->id == i - 1 ? "" : " bad-number"));
    }
    return out;
}

class LightParser : public ControllerTest {
protected:
    void SetUp() override {
        Start(MVTP_TPC_SENTENCE, "<tpconfig><log logstore='True'/><toxparselite max_token_length='60'/></tpconfig>");
        ASSERT_NE(tpc->toxparselite, nullptr);
        EXPECT_EQ(tpc->pool, tpc->toxparselite->pool);
    }
    std::vector<std::string> Parse(const std::string &text) {
        return Tokens(MVTP_toxparselite_process(tpc->toxparselite, text.data(), static_cast<int>(text.size())));
    }
};

}  // namespace

TEST_F(LightParser, SplitsAtWhiteSpaceAndSeparators) {
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"two words", {"two start 3_3_3_3 ws", "words end 9_9_5_5 "}},
        {"one", {"one startend 3_3_3_3 "}},
        {"well-known", {"well start 4_4_4_4 ", "- mid - ", "known end 10_10_5_5 "}},
        {"a\xC2\xA0" "b ", {"a start 1_1_1_1 ws", "b end 3_4_1_1 ws"}},
        {"  caf\xC3\xA9\tx\n", {"caf\xC3\xA9 start 6_7_4_5 ws", "x end 8_9_1_1 ws"}},
        {"a + b", {"a start 1_1_1_1 ws", "+ mid - ws", "b end 5_5_1_1 "}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Parse(c.text), c.tokens);
    }
}

TEST_F(LightParser, LongWordsAreCutIntoMarkedPiecesAtCharacterBoundaries) {
    std::string word(149, 'a');
    word = "\xC3\xA9" + word;  // 151 bytes in 150 characters, the first of two bytes
    auto tokens = Parse(word + " z");
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0], std::string("\xC3\xA9") + std::string(58, 'a') + " start 59_60_59_60 ");
    EXPECT_EQ(tokens[1], std::string(60, 'a') + " mid 119_120_60_60 ");
    EXPECT_EQ(tokens[2], std::string(31, 'a') + " mid 150_151_31_31 ws");
    EXPECT_EQ(tokens[3], "z end 152_153_1_1 ");
    // A character cut off by the end of the text ends the walk.
    EXPECT_EQ(Parse("ab\xC3"), (std::vector<std::string>{"ab startend 2_2_2_2 "}));
}

TEST_F(LightParser, AnEmptyTextIsReported) {
    EXPECT_TRUE(Parse("   ").empty());
    EXPECT_TRUE(Reported(tpc, 14, "No more tags available, increase pool size"));
    // The controller hands the text to the parser and releases the tokens afterwards.
    EXPECT_STREQ(MVTP_tpc_process(tpc, "some words here", -1, 1), "");
    EXPECT_EQ(tpc->ready, 1);
    for (int i = 0; i < MVTP_voidparray_sz(tpc->pool->tokens.objects); ++i) {
        auto *t = static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(tpc->pool->tokens.objects, i));
        EXPECT_STREQ(MVTP_toxtoken_get(t), "") << i;
    }
}
