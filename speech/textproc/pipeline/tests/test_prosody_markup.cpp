// Prosody markup across phrases: durations and contours shared out by the bytes of text on
// each side of a boundary, the sig companions, and a span cut by the pipeline's phrasing.
#include "tag_fixture.h"

#include <mvtp/prosody_markup.h>

#include <string>
#include <vector>

using namespace pipeline_test;

namespace {

struct Word {
    const char *text;
    int kind;  // of its prosody tag, or -1 for none
};

class ProsodyMarkup : public testing::Test {
protected:
    // Tokens with a prosody tag at position 1 (after a parent tag), attributes on each copy.
    void Make(const std::vector<Word> &words, const std::vector<std::pair<std::string, std::string>> &attrs) {
        for (const Word &w : words) {
            MVTP_toxtoken *t = MVTP_toxpool_token(pool);
            t->parent = tokens;
            MVTP_toxtoken_set_norm(t, w.text, -1);
            Add(t, "parent", MVTP_TAG_MID, {});
            if (w.kind >= 0) Add(t, "prosody", w.kind, attrs);
            MVTP_voidparray_add(tokens, t);
        }
    }
    void Add(MVTP_toxtoken *t, const char *name, int kind, const std::vector<std::pair<std::string, std::string>> &attrs) {
        MVTP_toxtag *tag = MVTP_toxpool_tag(pool);
        MVTP_toxtag_init(tag, t, name, -1, kind);
        for (const auto &[k, v] : attrs) MVTP_toxtag_set_attrib(tag, k.c_str(), -1, v.c_str(), -1);
        MVTP_toxtoken_addtag(t, tag);
    }
    MVTP_toxtoken *token(int i) { return static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(tokens, i)); }
    std::string Val(int i, int tag, const char *attr) {
        const char *v = MVTP_toxtag_val(MVTP_toxtoken_tagidx(token(i), tag), attr);
        return v ? v : "(none)";
    }
    void TearDown() override {
        MVTP_voidparray_delete(tokens);
        MVTP_toxpool_delete(pool);
    }
    MVTP_toxpool *pool = MVTP_toxpool_new(4, 8, 16);
    MVTP_array *tokens = MVTP_voidparray_new();
};

}  // namespace

TEST_F(ProsodyMarkup, ADurationIsSharedByTheBytesOnEachSide) {
    Make({{"abc", MVTP_TAG_START}, {"d", MVTP_TAG_END}}, {{"duration", "1"}});
    EXPECT_EQ(MVTP_prosody_split(tokens, 0, 0), 1);
    EXPECT_EQ(Val(0, 1, "duration"), "0.750");
    EXPECT_EQ(Val(1, 1, "duration"), "0.250");
}

// The pause of the phrase's last token comes off the span's duration first.
TEST_F(ProsodyMarkup, TheFinalPauseComesOffTheDuration) {
    Make({{"x", -1}, {"ab", MVTP_TAG_START}, {"cd", MVTP_TAG_MID}, {"ef", MVTP_TAG_MID}, {"gh", MVTP_TAG_END}},
         {{"duration", "1200ms"}});
    MVTP_toxtag *br = MVTP_toxpool_tag(pool);
    MVTP_toxtag_newbreak(br, token(2), 3, 400);
    MVTP_toxtoken_addtag(token(2), br);
    EXPECT_EQ(MVTP_prosody_split(tokens, 1, 2), 1);
    for (int i : {1, 2}) EXPECT_EQ(Val(i, 1, "duration"), "0.400") << i;
    for (int i : {3, 4}) EXPECT_EQ(Val(i, 1, "duration"), "0.400") << i;
}

// A span wholly inside the phrase, or one with no text on a side of the boundary (nothing
// to share by), is left as it is.
TEST_F(ProsodyMarkup, SpansWithNothingToShareAreLeftAlone) {
    Make({{"abc", MVTP_TAG_START}, {"d", MVTP_TAG_END}, {"e", -1}}, {{"duration", "1"}, {"contour", "(50%,+1)"}});
    EXPECT_EQ(MVTP_prosody_split(tokens, 0, 1), 0);
    EXPECT_EQ(Val(0, 1, "duration"), "1");
    Make({{"abc", MVTP_TAG_START}, {"", MVTP_TAG_END}}, {{"duration", "1"}, {"contour", "(50%,+1)"}});
    EXPECT_EQ(MVTP_prosody_split(tokens, 3, 3), 0);
    EXPECT_EQ(Val(3, 1, "duration"), "1");
    EXPECT_EQ(Val(4, 1, "contour"), "(50%,+1)");
}

// A boundary a quarter of the way in: points at or before 25% stretch over the first part,
// the others over the second, which starts from the last value that stayed.
TEST_F(ProsodyMarkup, ContoursAreSplitAtTheBoundary) {
    struct Case {
        const char *contour, *first, *second;
    } cases[] = {
        {"(0%,+10%) (20%,+5Hz) (50%,-2st) (100%,+0)", "(0%,+10%) (80%,+5Hz)", "(0%,+5Hz) (33%,-2st) (100%,+0)"},
        {"(10%,+1) ( 25% , +2 )", "(40%,+1) (100%,+2)", "(0%,+2)"},  // all points stay
        {"(60%,+3)", "(0%,+0)", "(0%,+0) (47%,+3)"},                 // none stays
    };
    for (const Case &c : cases) {
        MVTP_voidparray_clear(tokens);
        Make({{"a", MVTP_TAG_START}, {"bcd", MVTP_TAG_END}}, {{"contour", c.contour}});
        int n = MVTP_voidparray_sz(tokens);
        MVTP_prosody_split(tokens, n - 2, n - 2);
        EXPECT_EQ(Val(n - 2, 1, "contour"), c.first) << c.contour;
        EXPECT_EQ(Val(n - 1, 1, "contour"), c.second) << c.contour;
    }
}

TEST_F(ProsodyMarkup, SigContoursAreSplitInWholeNumbers) {
    Make({{"a", MVTP_TAG_START}, {"bcd", MVTP_TAG_END}}, {});
    MVTP_toxtag_set_name(MVTP_toxtoken_tagidx(token(0), 1), "sig", 3);
    MVTP_toxtag_set_name(MVTP_toxtoken_tagidx(token(1), 1), "sig", 3);
    MVTP_toxtag_set_attrib(MVTP_toxtoken_tagidx(token(0), 1), "f0contour", -1, "0% +10 20% 1.5 60% 0.9", -1);
    EXPECT_EQ(MVTP_prosody_split(tokens, 0, 0), 1);
    EXPECT_EQ(Val(0, 1, "f0contour"), "0 +10 80 1.5");
    EXPECT_EQ(Val(1, 1, "f0contour"), "0 1.5 47 0.9");
}

TEST_F(ProsodyMarkup, PreparedTagsGetTheirSigCompanion) {
    struct Case {
        const char *attr, *value, *sig_attr, *sig;
    } cases[] = {
        {"duration", "500ms", "duration", "0.500"},
        {"duration", "2", "duration", "2.000"},
        {"duration", "soon", "duration", ""},
        {"contour", "(20%,+10%) (120%,-50%)", "f0contour", "0% +0 20% 1.100 100% 0.500"},
        {"contour", "(0%,+0) (49.6%,+20Hz)", "f0contour", "0% 1.0 50% +20"},
    };
    for (const Case &c : cases) {
        MVTP_voidparray_clear(tokens);
        Make({{"word", MVTP_TAG_STARTEND}}, {{c.attr, c.value}});
        MVTP_toxtoken *t = token(0);
        ASSERT_EQ(MVTP_prosody_prepare(t, pool), 1);
        ASSERT_EQ(MVTP_toxtoken_notags(t), 3);
        MVTP_toxtag *sig = MVTP_toxtoken_tagidx(t, 2);
        EXPECT_STREQ(MVTP_toxtag_name(sig), "sig");
        EXPECT_EQ(MVTP_toxtag_type(sig), MVTP_TAG_STARTEND);
        EXPECT_EQ(Val(0, 2, c.sig_attr), c.sig) << c.value;
        if (std::string(c.attr) == "contour") {
            EXPECT_EQ(Val(0, 2, "duration"), "(none)");
        }
        MVTP_prosody_prepare(t, pool);
        EXPECT_EQ(MVTP_toxtoken_notags(t), 3);  // prepared once
    }
}

// Through a marked-up controller: the comma inside the span cuts it, and each phrase's part
// carries its share of what the pause leaves of the duration.
TEST(ProsodyPipeline, ASpanCutByAPhraseBoundaryIsShared) {
    testsupport::ScratchDir dir;
    Language lang(dir, "tag");
    MVTP_tpc *c = MVTP_tpc_newtype(lang.db(), nullptr, 1, "job", MVTP_TPC_ABOOK);
    std::string dump = MVTP_tpc_process(c, "<prosody duration='1'>abc, d</prosody> the", -1, 1);
    EXPECT_NE(dump.find("prosody startend {'duration': '0.450'},sig startend {'duration': '0.450'}"), std::string::npos) << dump;
    EXPECT_NE(dump.find("prosody startend {'duration': '0.150'},sig startend {'duration': '0.150'}"), std::string::npos)
        << dump;
    MVTP_tpc_delete(c);
}
