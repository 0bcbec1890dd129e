// The part-of-speech model (affixes, lexicon, context keys, its text and serialised forms,
// read back from a database) and the tagger module (sets, held-back tokens, lexical markup).
#include "tag_fixture.h"

#include <mvtp/pos.h>
#include <mvtp/postagger.h>

#include <cstdio>
#include <string>

using namespace pipeline_test;

namespace {

MVTP_pos *Model(MVTP_tpdb *db) { return static_cast<MVTP_pos *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_POSTAGS:DEFAULT")); }

std::string Tag(const MVTP_pos *p, const std::string &previous, const std::string &word, std::string *free_tag = nullptr) {
    MVTP_dystr *scratch = MVTP_dystr_new("", 0), *cf = MVTP_dystr_new("", 0);
    std::string tag = MVTP_pos_getpos(scratch, p, previous.c_str(), word.c_str(), cf);
    if (free_tag) *free_tag = MVTP_dystr_cstr(cf);
    MVTP_dystr_delete(scratch);
    MVTP_dystr_delete(cf);
    return tag;
}

class Postagger : public TagTest {
protected:
    void SetUp() override { StartSentence(); }
    MVTP_postagger *module() { return static_cast<MVTP_postagger *>(tpc->postagger); }
    MVTP_array *Tokens(std::initializer_list<const char *> words) {
        MVTP_array *a = MVTP_voidparray_new();
        for (const char *w : words) {
            MVTP_toxtoken *t = MVTP_toxpool_token(tpc->pool);
            t->parent = a;
            MVTP_toxtoken_set(t, w, -1);
            MVTP_toxtoken_set_norm(t, w, -1);
            MVTP_voidparray_add(a, t);
        }
        streams.push_back(a);
        return a;
    }
    void TearDown() override {
        for (MVTP_array *a : streams) MVTP_voidparray_delete(a);
        TagTest::TearDown();
    }
    std::vector<MVTP_array *> streams;
};

}  // namespace

// The compiled model read back from the database, word by word.
TEST_F(Postagger, AffixesLexiconAndContextKeysChooseTheTag) {
    const MVTP_pos *p = Model(lang->db());
    ASSERT_NE(p, nullptr);
    struct Case {
        const char *previous, *word, *tag, *context_free;
    } cases[] = {
        {"", "unsung", "NN", "NN"},      // the lexicon wins over the prefix "un"
        {"", "unending", "VBG", "VBG"},  // the suffix "ing" is listed before the prefix "un"
        {"", "ing", "NN", "NN"},         // a word equal to a suffix is no match for it
        {"", "bed", "NN", "NN"},         // lexicon over the suffix "ed"
        {"", "jumped", "VBD", "VBD"},
        {"", "what", "WP", "WP"},        // whole word
        {"", "whatever", "NN", "NN"},    // the default
        {"DT", "run", "NN", "VB"},       // context key "DT_run"
        {"JJ", "run", "VB", "VB"},
        {"DT", "fast", "JJ", "RB"},
        {"VB", "quote", "#&", "NN"},     // entities in the text form's tags
        {"", "", "", ""},
    };
    for (const Case &c : cases) {
        std::string cf;
        EXPECT_EQ(Tag(p, c.previous, c.word, &cf), c.tag) << c.previous << " " << c.word;
        EXPECT_EQ(cf, c.context_free) << c.word;
    }
}

// Context keys escape the separators of the text form; plain word keys do not.
TEST(PosModel, ContextKeysAreEscapedAndTheTextFormIsCounted) {
    MVTP_pos *p = MVTP_deserialise_pos("DEFAULT X\n\nS s PL\n\n\nfoo x:A|X x:B|&#58;&#95;_ x:C|a&#124;b_\nb_c x:U|X\n");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->deftag, "X");
    EXPECT_EQ(Tag(p, ":_", "foo"), "B");
    EXPECT_EQ(Tag(p, "a|b", "foo"), "C");
    EXPECT_EQ(Tag(p, "", "b_c"), "U");
    EXPECT_EQ(Tag(p, "", "cats"), "PL");
    MVTP_pos_delete(p);

    // Two separators in a row skip the ignored section: the affix line is then read as a
    // lexicon line, which has no items.
    p = MVTP_deserialise_pos("DEFAULT X\n\n\nS s PL\n");
    EXPECT_EQ(Tag(p, "", "cats"), "X");
    MVTP_pos_delete(p);
}

TEST(PosModel, TheSerialisedFormRoundTripsAndDamageIsRefused) {
    MVTP_pos *p = MVTP_deserialise_pos("DEFAULT N\n#\nP re V\n#\n#\nred x:J|X x:Q|V_\n");
    int size = MVTPPy_postags_write(p, nullptr);
    ASSERT_GT(size, 0);
    MVTP_fixedbuf *small = MVTP_fixedbuf_new(size - 1), *buf = MVTP_fixedbuf_new(size);
    EXPECT_EQ(MVTPPy_postags_write(p, small), -1);
    ASSERT_EQ(MVTPPy_postags_write(p, buf), 1);
    for (int cut : {size, size - 1, size / 2, 1}) {
        FILE *f = fmemopen(buf->buf, static_cast<size_t>(cut), "rb");
        MVTP_pos *q = MVTP_pos_read(f, 0);
        std::fclose(f);
        if (cut == size) {
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(Tag(q, "", "redo"), "V");
            EXPECT_EQ(Tag(q, "", "red"), "J");
            EXPECT_EQ(Tag(q, "V", "red"), "Q");
        } else {
            EXPECT_EQ(q, nullptr) << cut;
        }
        MVTP_pos_delete(q);
    }
    MVTP_fixedbuf_delete(small);
    MVTP_fixedbuf_delete(buf);
    MVTP_pos_delete(p);
    // A model of a default tag alone is written and read back too.
    p = MVTP_deserialise_pos("DEFAULT Q\n");
    size = MVTPPy_postags_write(p, nullptr);
    ASSERT_GT(size, 0);
    buf = MVTP_fixedbuf_new(size);
    ASSERT_EQ(MVTPPy_postags_write(p, buf), 1);
    FILE *f = fmemopen(buf->buf, static_cast<size_t>(size), "rb");
    MVTP_pos *q = MVTP_pos_read(f, 0);
    std::fclose(f);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(Tag(q, "", "any"), "Q");
    MVTP_pos_delete(q);
    MVTP_fixedbuf_delete(buf);
    MVTP_pos_delete(p);
    testsupport::ScratchDir dir;
    std::string printed = testsupport::CapturedStdout([&] { EXPECT_EQ(MVTP_postags_readtxt(dir.Path("no").c_str()), nullptr); });
    EXPECT_EQ(printed, "Can't open file: " + dir.Path("no") + "\n");
}

TEST(PosModel, TheListMatcherTakesTheFirstMatchingPattern) {
    MVTP_array *patterns = MVTP_strarray_new(), *kinds = MVTP_intarray_new(), *tags = MVTP_strarray_new();
    struct Entry {
        const char *pattern;
        int kind;
        const char *tag;
    } entries[] = {{"ly", 1, "RB"}, {"un", 0, "JJ"}, {"the", 2, "DT"}, {"x", 7, "BAD"}};
    for (const Entry &e : entries) {
        MVTP_strarray_add(patterns, e.pattern, -1);
        MVTP_intarray_add(kinds, e.kind);
        MVTP_strarray_add(tags, e.tag, -1);
    }
    struct Case {
        const char *word, *tag;
    } cases[] = {{"unlikely", "RB"}, {"unless", "JJ"}, {"ly", ""}, {"the", "DT"}, {"then", ""}, {"x", ""}};
    for (const Case &c : cases) EXPECT_STREQ(MVTP_regexpostagger_match(c.word, patterns, kinds, tags), c.tag) << c.word;
    MVTP_strarray_delete(patterns);
    MVTP_intarray_delete(kinds);
    MVTP_strarray_delete(tags);
}

// Pieces of a text: the last token of a piece waits for the next piece, which gives it its
// context; it keeps the item it was given then.
TEST_F(Postagger, TheLastTokenOfAPieceWaitsAndIsTaggedOnce) {
    MVTP_array *first = Tokens({"the", "fast", "run"});
    MVTP_array *out = MVTP_postagger_process(module(), first, 0);
    ASSERT_EQ(MVTP_voidparray_sz(out), 2);
    EXPECT_STREQ(MVTP_toxtoken_getpos(static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(out, 1))), "JJ_4");
    auto *held = static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(first, 2));
    EXPECT_STREQ(MVTP_toxtoken_getpos(held), "VB_2");  // after "fast", whose context-free tag is RB
    MVTP_toxtoken_setpos(held, "MINE", -1, nullptr, 0);
    out = MVTP_postagger_process(module(), Tokens({"a", "run"}), 1);
    ASSERT_EQ(MVTP_voidparray_sz(out), 3);
    EXPECT_EQ(MVTP_voidparray_idx(out, 0), held);
    EXPECT_STREQ(MVTP_toxtoken_getpos(held), "MINE");
    EXPECT_STREQ(MVTP_toxtoken_getpos(static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(out, 2))), "NN_1");
}

// A piece without tokens holds nothing back, so the next piece's first token is tagged.
TEST_F(Postagger, AnEmptyPieceHoldsNothingBack) {
    MVTP_array *none = Tokens({});
    EXPECT_EQ(MVTP_voidparray_sz(MVTP_postagger_process(module(), none, 0)), 0);
    MVTP_array *out = MVTP_postagger_process(module(), Tokens({"the", "run"}), 1);
    ASSERT_EQ(MVTP_voidparray_sz(out), 2);
    EXPECT_STREQ(MVTP_toxtoken_getpos(static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(out, 0))), "DT_5");
    MVTP_postagger_reset(module(), tpc);
    EXPECT_FALSE(Reported(tpc, 2, "Postagger context lost"));
}

TEST_F(Postagger, LexicalMarkupKeepsItsTagAndSetsComeFromTheMap) {
    MVTP_array *in = Tokens({"the", "run", "jumped"});
    auto *t = static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(in, 1));
    MVTP_toxtag *lex = MVTP_toxpool_tag(tpc->pool);
    MVTP_toxtag_init(lex, t, "lex", 3, MVTP_TAG_STARTEND);
    MVTP_toxtag_set_attrib(lex, "pos", 3, "JJ", 2);
    MVTP_toxtoken_addtag(t, lex);
    MVTP_array *out = MVTP_postagger_process(module(), in, 1);
    ASSERT_EQ(MVTP_voidparray_sz(out), 3);
    const char *items[] = {"DT_5", "JJ_4", "VBD_3"};  // VBD has no set: "3"
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(MVTP_toxtoken_getpos(static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(out, i))), items[i]);
    EXPECT_STREQ(MVTP_tpc_posset(tpc, "VB"), "2");
    EXPECT_STREQ(MVTP_tpc_posset(tpc, "VBD"), "");
}

TEST_F(Postagger, AResetWithATokenHeldBackReportsTheLostContext) {
    MVTP_postagger_process(module(), Tokens({"the", "run"}), 0);
    MVTP_postagger_reset(module(), tpc);
    EXPECT_TRUE(Reported(tpc, 2, "Postagger context lost"));
    EXPECT_EQ(module()->context, 1);
    EXPECT_EQ(MVTP_voidparray_sz(module()->pending), 0);
}

// Through the engine's controller: every word gets its item, "3" where the map has no set.
TEST_F(Postagger, TheSentenceControllerTagsEveryWord) {
    std::vector<Phrase> p = Speak("The fast run jumped");
    EXPECT_EQ(LineOf(p, "the").substr(0, 9), "the|DT_5|");
    EXPECT_EQ(LineOf(p, "fast").substr(0, 10), "fast|JJ_4|");
    EXPECT_EQ(LineOf(p, "run").substr(0, 9), "run|VB_2|");
    EXPECT_EQ(LineOf(p, "jumped").substr(0, 13), "jumped|VBD_3|");
}

// Without a tagger the controller has no sets to give.
TEST(PostaggerControllers, OnlyTheTaggingTypesHaveATagger) {
    testsupport::ScratchDir dir;
    Language lang(dir, "tag");
    for (int type = 0; type < MVTP_TPC_NTYPES; ++type) {
        MVTP_tpc *c = MVTP_tpc_newtype(lang.db(), nullptr, 1, "job", type);
        bool tags = type != MVTP_TPC_TK && type != MVTP_TPC_NORM;
        EXPECT_EQ(c->postagger != nullptr, tags) << type;
        EXPECT_EQ(c->phrasing != nullptr, tags) << type;
        EXPECT_EQ(c->homtagger != nullptr, tags) << type;
        if (!tags) {
            EXPECT_EQ(MVTP_tpc_posset(c, "NN"), nullptr);
        }
        MVTP_tpc_delete(c);
    }
}
