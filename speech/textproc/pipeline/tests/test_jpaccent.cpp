// The Japanese accent module through its module interface: rule tables from a database
// written by tpdb_build, rule items and accent expressions over small spurts, the vowel
// marks of accent types and the accent-connection lookup.
#include "pipeline_fixture.h"

#include <mvtp/jpaccent.h>

#include <string>
#include <vector>

using namespace pipeline_test;

namespace {

constexpr int kJoined = 7;

struct WordSpec {
    const char *text, *pos, *phonemes;
    const char *atype, *mora;  // null: attribute absent
    bool joined = false;
    const char *acon = nullptr;
};

class Jpaccent : public ControllerTest {
protected:
    void StartWith(const std::string &source) {
        Start(MVTP_TPC_SENTENCE, "", 1, source);
        m = static_cast<MVTP_jpaccent *>(tpc->jpaccent);
        ASSERT_NE(m, nullptr);
        pool = MVTP_toxpool_new(4, 8, 32);
    }
    void TearDown() override {
        for (MVTP_hashstrarray *t : own) MVTP_hashstrarray_delete(t);
        if (spurts) MVTP_voidparray_delete(spurts);
        MVTP_toxpool_delete(pool);
        ControllerTest::TearDown();
    }
    // Tables of the test's own, in place of the database's.
    void UseTables(const std::string &compound, const std::string &accent, const std::string &numbers) {
        for (const std::string *text : {&compound, &accent, &numbers}) own.push_back(MVTP_deserialise_hashstrarray(text->c_str()));
        m->compound = own[own.size() - 3];
        m->accent = own[own.size() - 2];
        m->numbers = own[own.size() - 1];
    }
    MVTP_toxtag *Tag(MVTP_toxtoken *t, const char *name) {
        MVTP_toxtag *g = MVTP_toxpool_tag(pool);
        MVTP_toxtag_init(g, t, name, -1, MVTP_TAG_CLOSED);
        MVTP_toxtoken_addtag(t, g);
        return g;
    }
    std::vector<MVTP_toxtoken *> Spurt(const std::vector<WordSpec> &words) {
        MVTP_toxspurt *s = MVTP_toxpool_spurt(pool);
        s->parent = pool;
        std::vector<MVTP_toxtoken *> out;
        for (const WordSpec &w : words) {
            MVTP_toxtoken *t = MVTP_toxpool_token(pool);
            t->parent = s;
            MVTP_toxtoken_set(t, w.text, -1);
            MVTP_toxtoken_set_norm(t, w.text, -1);
            MVTP_toxtoken_setpos(t, w.pos, -1, nullptr, 0);
            MVTP_toxtoken_setfeat(t, kJoined, w.joined ? 1 : 0);
            MVTP_toxtag_add_attrib(Tag(t, "lex"), "phonemes", -1, w.phonemes, -1);
            MVTP_toxtag *j = Tag(t, "jtag");
            if (w.atype) MVTP_toxtag_add_attrib(j, "atype", -1, w.atype, -1);
            if (w.mora) MVTP_toxtag_add_attrib(j, "mora", -1, w.mora, -1);
            if (w.acon) MVTP_toxtag_add_attrib(j, "acon", -1, w.acon, -1);
            MVTP_toxspurt_add(s, t);
            out.push_back(t);
        }
        if (!spurts) spurts = MVTP_voidparray_new();
        MVTP_voidparray_add(spurts, s);
        return out;
    }
    void Process() { ASSERT_NE(MVTP_jpaccent_process(m, spurts, 1), nullptr); }
    static std::string Phonemes(const MVTP_toxtoken *t) { return MVTP_toxtoken_tagval(t, "lex", "phonemes"); }
    static std::string Jtag(const MVTP_toxtoken *t, const char *attribute) {
        const char *v = MVTP_toxtoken_tagval(t, "jtag", attribute);
        return v ? v : "";
    }

    MVTP_jpaccent *m = nullptr;
    MVTP_toxpool *pool = nullptr;
    MVTP_array *spurts = nullptr;
    std::vector<MVTP_hashstrarray *> own;
};

const std::vector<WordSpec> kSakuraGaIchi = {
    {"さくら", "名詞", "s a0 k u0 r a0", "0", "3"},
    {"が", "助詞", "g a0", "0", "1"},
    {"一", "名詞-数詞", "i0 ch i0", "0", "2"},
};

TEST_F(Jpaccent, DatabaseTablesJoinPhrasesAndSetTheirAccent) {
    StartWith("jp");
    ASSERT_TRUE(m->compound && m->accent && m->numbers);
    auto t = Spurt(kSakuraGaIchi);
    Process();
    // The particle joins the noun; the flat noun takes its accent on its last mora, the
    // particle after the nucleus is low; the number rule gives the numeral type 2.
    EXPECT_EQ(MVTP_toxtoken_getfeat(t[1], kJoined), 1);
    EXPECT_EQ(Jtag(t[1], "top"), "0");
    EXPECT_EQ(Jtag(t[0], "atype"), "3");
    EXPECT_EQ(Phonemes(t[0]), "s a0 k u2 r a1");
    EXPECT_EQ(Phonemes(t[1]), "g a0");
    EXPECT_EQ(Phonemes(t[2]), "i0 ch i1");
}

TEST_F(Jpaccent, AMissingTableDisablesTheModule) {
    StartWith("jp_partial");
    EXPECT_EQ(m->numbers, nullptr);
    auto t = Spurt(kSakuraGaIchi);
    Process();
    for (size_t i = 0; i < t.size(); ++i) EXPECT_EQ(Phonemes(t[i]), kSakuraGaIchi[i].phonemes);
    EXPECT_EQ(MVTP_toxtoken_getfeat(t[1], kJoined), 0);
}

TEST_F(Jpaccent, AccentTypesBecomeVowelMarks) {
    StartWith("jp");
    UseTables("", "", "");
    auto t = Spurt({
        {"a", "名詞", "h a0 sh i0 o0", "1", "3"},            // type 1: nucleus first
        {"b", "名詞", "k a0 t a0 k a0 n a0", "3", "4"},      // type 3 of four moras
        {"c", "名詞", "t a0 b e0", "0", "2"},                // flat: high after the first
        {"d", "助詞", "m o0 n o0", "0", "2", true},          // ... and through the phrase
        {"e", "名詞", "k a0 Q t a0", "2", "3"},              // a geminate takes a mora
        {"f", "名詞", "a0 m e0", nullptr, "2"},              // no type: flat, reported
    });
    Process();
    EXPECT_EQ(Phonemes(t[0]), "h a1 sh i0 o0");
    EXPECT_EQ(Phonemes(t[1]), "k a0 t a2 k a1 n a0");
    EXPECT_EQ(Phonemes(t[2]), "t a0 b e2");
    EXPECT_EQ(Phonemes(t[3]), "m o2 n o2");
    EXPECT_EQ(Phonemes(t[4]), "k a0 Q t a0");
    EXPECT_EQ(Phonemes(t[5]), "a0 m e2");
    EXPECT_TRUE(Reported(tpc, 16, "Token does not have atype set"));
}

TEST_F(Jpaccent, RuleItemsMatchTheirWords) {
    struct Case {
        const char *pattern;
        std::vector<int> joined;  // tokens the rule applied to
    } cases[] = {
        {"(*)", {0, 1, 2}},
        {"(*)+(*)", {0, 1}},                // "*" never matches the edge "$"
        {"(*)-(*)", {1, 2}},                // nor "^"
        {"(^)-(*)", {0}},
        {"(*)+($)", {2}},
        {"(た*)", {0, 2}},                  // a start ...
        {"(*る)", {2}},                     // ... an end
        {"(はし|たべる)", {1, 2}},
        {"[名詞]", {0, 1}},                 // with or without further segments
        {"[-普通名詞]", {0}},               // the second segment: only with two segments
        {"[名詞-]", {0}},
        {"[名詞-普通名詞]", {0}},
        {"{一般}", {0}},                    // the third segment
        {"[名詞]+{自立}", {}},              // too few segments never match
        {"(たべもの)+[名詞]-[名詞]", {}},
        {"[名詞]-[名詞]+[動詞]", {1}},
        {"(たべもの)++(たべる)", {0}},      // two words on
        {"(はし", {}},                      // unclosed: reported, no match
        {"x(*)", {0, 1, 2}},                // a stray character is skipped
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        StartWith("jp");
        UseTables(std::string(c.pattern) + " 1\n", "", "");
        auto t = Spurt({{"たべもの", "名詞-普通名詞-一般", "t a0", "0", "1"},
                        {"はし", "名詞", "h a0", "0", "1"},
                        {"たべる", "動詞-自立", "t a0", "0", "1"}});
        Process();
        std::vector<int> joined;
        for (int i = 0; i < 3; ++i)
            if (MVTP_toxtoken_getfeat(t[i], kJoined)) joined.push_back(i);
        EXPECT_EQ(joined, c.joined);
        TearDown();
        spurts = nullptr;
        own.clear();
        pool = nullptr;
        tpc = nullptr;
    }
    StartWith("jp");
    UseTables("(はし 1\nx(*) 1\n", "", "");
    Spurt({{"はし", "名詞", "h a0", "0", "1"}});
    Process();
    EXPECT_TRUE(Reported(tpc, 17, "Illegal archiphoneme rule, ignored."));
    EXPECT_TRUE(Reported(tpc, 17, "Character not valid in rule."));
}

TEST_F(Jpaccent, AccentExpressionsSumTheirTerms) {
    struct Case {
        const char *rule;
        const char *want_atype[3];
    } cases[] = {
        {"(はし) C(3)", {"2", "3", "0"}},        // a number
        {"(はし) C{P", {"2", "2", "0"}},         // the previous word's type
        {"(はし) CM)", {"2", "4", "0"}},         // the mora before it in its phrase: 4
        {"(はし) CMC", {"2", "1", "0"}},         // its own mora
        {"(はし) TA", {"1", "0", "0"}},          // target the phrase head; connection 1
        {"(はし) C(1+2)", {"2", "3", "0"}},
        {"(はし) C(5-2)", {"2", "5", "0"}},      // a term after "-" adds nothing
        {"(はし) C(1)#", {"2", "1", "0"}},       // an unknown character is reported
        {"(はし) (3)", {"2", "0", "0"}},         // no target
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rule);
        StartWith("jp");
        UseTables("", std::string(c.rule) + "\n", "");
        auto t = Spurt({{"たべもの", "名詞-普通名詞", "t a0", "2", "4"},
                        {"はし", "助詞", "h a0", "0", "1", true, "動詞%F3@2/名詞%F2@1"},
                        {"たべる", "動詞", "t a0", "0", "1"}});
        Process();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Jtag(t[i], "atype"), c.want_atype[i]) << i;
        TearDown();
        spurts = nullptr;
        own.clear();
        pool = nullptr;
        tpc = nullptr;
    }
}

TEST(JpaccentLookup, AccentConnectionChoosesTheFirstAlternativeThatHolds) {
    struct Case {
        const char *acon, *pos;
        int index;
        const char *rule;
        int number;
    } cases[] = {
        {"名詞%F2@1/*", "名詞-普通名詞", 0, "F2", 1},
        {"動詞%F3@2/名詞%C1", "名詞", 1, "C1", 0},
        {"a%b%R/S@5", "xaby", 0, "R", 0},      // every condition must occur
        {"a%c%R/S@5", "xaby", 1, "S", 5},
        {"F4@3", "", 0, "F4", 3},              // no condition
        {"動詞%F3@2", "名詞", -1, "*", 0},     // none holds: the fallback
        {nullptr, "名詞", -1, "*", 0},
    };
    for (const Case &c : cases) {
        char rule[MVTP_JPA_RULE_NAME] = "junk";
        int number = -7;
        EXPECT_EQ(MVTP_accentjp_get_aconrule(c.acon, c.pos, rule, &number), c.index) << (c.acon ? c.acon : "null");
        EXPECT_STREQ(rule, c.rule);
        EXPECT_EQ(number, c.number);
    }
    // A rule name longer than the room is cut, not copied past it.
    std::string acon(200, 'R');
    char rule[MVTP_JPA_RULE_NAME];
    EXPECT_EQ(MVTP_accentjp_get_aconrule(acon.c_str(), "", rule, nullptr), 0);
    EXPECT_EQ(std::string(rule), std::string(MVTP_JPA_RULE_NAME - 1, 'R'));
}

}  // namespace
