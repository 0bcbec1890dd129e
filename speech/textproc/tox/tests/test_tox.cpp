// The object model: the pool hands out free objects and grows when all are in use, tag
// lookups see the most recent tag first, splitting a token carries its markup spans over,
// attributes keep their number formats, and dumps read as the modules print them.
#include <mvtp/nrules.h>
#include <mvtp/tox.h>

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The text is copied into a std::string before the buffer that holds it is deleted.
std::string Dump(const MVTP_toxtoken *t) {
    MVTP_dystr *d = MVTP_dystr_new("", 0);
    MVTP_toxtoken_print(t, d);
    std::string s = MVTP_dystr_cstr(d);
    MVTP_dystr_delete(d);
    return s;
}

// Takes a tag from the pool and makes t its parent at once, so the next request cannot return the
// same tag. The pointer is returned for tests that compare identity, not just content.
MVTP_toxtag *AddTag(MVTP_toxpool *p, MVTP_toxtoken *t, const char *name, int kind,
                    std::vector<std::pair<const char *, const char *>> attrs = {}) {
    MVTP_toxtag *tag = MVTP_toxpool_tag(p);
    MVTP_toxtag_init(tag, t, name, -1, kind);
    for (auto &a : attrs) MVTP_toxtag_add_attrib(tag, a.first, -1, a.second, -1);
    MVTP_toxtoken_addtag(t, tag);
    return tag;
}

// Gives each test a small pool, so that growth is reached after a few tokens. Token uses the pool
// itself as parent, which is enough to mark a token as in use without any spurt.
class Tox : public testing::Test {
protected:
    void SetUp() override { pool = MVTP_toxpool_new(2, 2, 4); }
    void TearDown() override { MVTP_toxpool_delete(pool); }
    MVTP_toxtoken *Token(const char *text) {
        MVTP_toxtoken *t = MVTP_toxpool_token(pool);
        t->parent = pool;
        MVTP_toxtoken_set(t, text, -1);
        return t;
    }
    MVTP_toxpool *pool = nullptr;
};

}  // namespace

// A ring stops at its limit: past it a request gets null, never an object still in use; a
// released object is found again, and a cleared pool starts over.
TEST(ToxPool, ARingStopsAtItsLimitAndNeverHandsOutAnObjectInUse) {
    MVTP_toxpool *pool = MVTP_toxpool_new(1, 1, 1);
    std::set<MVTP_toxtoken *> seen;
    MVTP_toxtoken *t = nullptr;
    // The size check is a guard: if the limit were not kept, the loop would end soon after passing
    // it, with t not null, and the expectation below would fail instead of the test running on.
    while ((t = MVTP_toxpool_token(pool)) != nullptr && seen.size() <= MVTP_TOXPOOL_MAX_TOKENS) {
        ASSERT_EQ(t->parent, nullptr);
        // The insert fails on a pointer seen before, which catches an object handed out twice.
        ASSERT_TRUE(seen.insert(t).second);
        // Until this line the token still counts as free; leaving it out would let the pool return
        // the same one again.
        t->parent = pool;
    }
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(seen.size(), static_cast<size_t>(MVTP_TOXPOOL_MAX_TOKENS));
    EXPECT_EQ(MVTP_toxpool_token(pool), nullptr);
    // The set is ordered by address, so this picks a token without regard to when it was handed
    // out. It needs a limit above 1000.
    MVTP_toxtoken *back = *std::next(seen.begin(), 1000);
    MVTP_toxtoken_clear(back);
    // Exactly one object is free now, so the search has to reach it wherever the cursor stands. It
    // is still free after this call, until its parent is set on the next line.
    EXPECT_EQ(MVTP_toxpool_token(pool), back);
    back->parent = pool;
    EXPECT_EQ(MVTP_toxpool_token(pool), nullptr);
    MVTP_toxpool_clear(pool);
    EXPECT_NE(MVTP_toxpool_token(pool), nullptr);
    MVTP_toxpool_delete(pool);
}

TEST_F(Tox, PoolHandsOutFreeObjectsAndGrowsByOneWhenAllAreInUse) {
    MVTP_toxtoken *a = Token("a");
    MVTP_toxtoken *b = Token("b");
    EXPECT_NE(b, a);
    // The expected size stays one ahead of the tokens in use: two held give 3, three give 4 and
    // four give 5.
    EXPECT_EQ(MVTP_voidparray_sz(pool->tokens.objects), 3);  // both in use: one was made
    MVTP_toxtoken *c = Token("c");
    EXPECT_TRUE(c != a && c != b);
    EXPECT_EQ(MVTP_voidparray_sz(pool->tokens.objects), 4);
    Token("d");
    EXPECT_EQ(MVTP_voidparray_sz(pool->tokens.objects), 5);
    // Clearing returns a token; the ring hands it out again instead of growing.
    MVTP_toxtoken_clear(b);
    MVTP_toxtoken *e = Token("e");
    MVTP_toxtoken *f = Token("f");
    // Either request may get the released token, because which slot comes first depends on where
    // the cursor stands.
    EXPECT_TRUE(e == b || f == b);
    MVTP_toxpool_clear(pool);
    EXPECT_EQ(pool->tokens.cursor, 0);
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_STREQ(MVTP_toxtoken_get(c), "");
    // A pool made with no objects does not grow from nothing: the request gets null, as it does
    // for a null pool.
    MVTP_toxpool *empty = MVTP_toxpool_new(0, 0, 0);
    EXPECT_EQ(MVTP_toxpool_token(empty), nullptr);
    EXPECT_EQ(MVTP_toxpool_token(nullptr), nullptr);
    MVTP_toxpool_delete(empty);
}

// A clear leaves every object as new, over rounds that use fewer objects than the last,
// more than the pool holds (so it grows), and objects released and handed out again.
TEST(ToxPool, EveryObjectIsAsNewAfterEachClear) {
    MVTP_toxpool *pool = MVTP_toxpool_new(2, 3, 4);
    // Looks at every object the pool holds, not just those of the last round, so something left
    // over from a busier round would still be found. The round number only labels failures.
    auto check = [&](int round) {
        for (int i = 0; i < MVTP_voidparray_sz(pool->tokens.objects); ++i) {
            auto *t = static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(pool->tokens.objects, i));
            EXPECT_EQ(t->parent, nullptr) << round << " token " << i;
            EXPECT_STREQ(MVTP_toxtoken_get(t), "") << round << " token " << i;
            EXPECT_EQ(MVTP_toxtoken_notags(t), 0) << round << " token " << i;
        }
        for (int i = 0; i < MVTP_voidparray_sz(pool->tags.objects); ++i)
            EXPECT_EQ(static_cast<MVTP_toxtag *>(MVTP_voidparray_idx(pool->tags.objects, i))->parent, nullptr)
                << round << " tag " << i;
        for (int i = 0; i < MVTP_voidparray_sz(pool->spurts.objects); ++i) {
            auto *s = static_cast<MVTP_toxspurt *>(MVTP_voidparray_idx(pool->spurts.objects, i));
            EXPECT_EQ(s->parent, nullptr) << round << " spurt " << i;
            EXPECT_EQ(MVTP_voidparray_sz(s->tokens), 0) << round << " spurt " << i;
        }
    };
    // The counts rise and fall on purpose. A round of 1 or 0 follows one of 7, so most objects go
    // unused and must still be as new, and 9 exceeds all earlier rounds.
    for (int round = 0; int used : {7, 1, 0, 5, 9, 2}) {
        MVTP_toxspurt *s = MVTP_toxpool_spurt(pool);
        MVTP_toxspurt_setparent(s, pool);
        for (int k = 0; k < used; ++k) {
            MVTP_toxtoken *t = MVTP_toxpool_token(pool);
            t->parent = pool;
            MVTP_toxtoken_set(t, "w", -1);
            AddTag(pool, t, "lex", MVTP_TAG_CLOSED, {{"src", "a"}});
            MVTP_toxspurt_add(s, t);
            // The token has already been added to the spurt when it is released, so the pool's
            // clear has to cope with a spurt that was given a token since freed. Rounds of 0 and 1
            // never get here.
            if (k == 1) MVTP_toxtoken_clear(t);  // released: the next one reuses it
        }
        MVTP_toxpool_clear(pool);
        check(round++);
    }
    MVTP_toxpool_delete(pool);
}

TEST_F(Tox, TagLookupsRemovalAndReplacement) {
    MVTP_toxtoken *t = Token("word");
    // The tags sit at index 0 for the mark and 1 to 3 for the three lex tags. Their src values a,
    // b and c tell the lex tags apart in the lookups below.
    AddTag(pool, t, "mark", MVTP_TAG_CLOSED, {{"name", "1_2_3_4"}});
    MVTP_toxtag *lex1 = AddTag(pool, t, "lex", MVTP_TAG_CLOSED, {{"spron", "h_e|l_ou|"}, {"src", "a"}});
    MVTP_toxtag *lex2 = AddTag(pool, t, "lex", MVTP_TAG_CLOSED, {{"src", "b"}});
    AddTag(pool, t, "lex", MVTP_TAG_CLOSED, {{"src", "c"}, {"x", "b"}});
    EXPECT_EQ(MVTP_toxtoken_notags(t), 4);
    EXPECT_STREQ(MVTP_toxtoken_tagval(t, "lex", "src"), "c");
    // Only the oldest lex tag has spron, so the search must go on past the two newer ones instead
    // of stopping at the first lex it meets.
    EXPECT_STREQ(MVTP_toxtoken_tagval(t, "lex", "spron"), "h_e|l_ou|");
    // A null tag name matches any tag; a null attribute name, as in the next line, yields the
    // tag's own name.
    EXPECT_STREQ(MVTP_toxtoken_tagval(t, nullptr, "name"), "1_2_3_4");
    EXPECT_STREQ(MVTP_toxtoken_tagval(t, "mark", nullptr), "mark");
    EXPECT_EQ(MVTP_toxtoken_tagval(t, "break", nullptr), nullptr);
    EXPECT_EQ(MVTP_toxtoken_gettag_attrib(t, "lex", "src", "b"), lex2);
    EXPECT_EQ(MVTP_toxtoken_gettag_attrib(t, "lex", "spron", nullptr), lex1);
    // Both index 2 (src) and index 3 (x) hold the value b, and the more recent one wins.
    EXPECT_EQ(MVTP_toxtoken_gettag_attrib(t, nullptr, nullptr, "b"), MVTP_toxtoken_tagidx(t, 3));  // by value alone
    EXPECT_EQ(MVTP_toxtoken_gettag_attrib(t, "lex", "src", "z"), nullptr);
    // The pattern is made outside the pool, so the test has to delete it itself.
    MVTP_toxtag *pattern = MVTP_toxtag_new();
    MVTP_toxtag_init(pattern, nullptr, "lex", -1, MVTP_TAG_CLOSED);
    MVTP_toxtag_add_attrib(pattern, "src", -1, "a", -1);
    EXPECT_EQ(MVTP_toxtoken_gettag_match(t, pattern), lex1);
    MVTP_toxtag_add_attrib(pattern, "x", -1, "b", -1);
    // Every attribute of the pattern must match within one tag. The tag with src a has no x, and
    // the one with x equal to b has src c, so neither fits.
    EXPECT_EQ(MVTP_toxtoken_gettag_match(t, pattern), nullptr);
    MVTP_toxtag_delete(pattern);

    // The default goes to tags that lack the attribute, even when a newer tag of the same name has
    // it: lex1 gains dflt while the newest keeps b, which is why the lookup by name still returns
    // b.
    MVTP_toxtoken_setdefault_tagval(t, "lex", "x", "dflt");
    EXPECT_STREQ(MVTP_toxtag_val(lex1, "x"), "dflt");
    EXPECT_STREQ(MVTP_toxtoken_tagval(t, "lex", "x"), "b");

    int a, b, c, d;
    // The four numbers are read from the mark's name, 1_2_3_4. A token without a mark returns 0
    // and sets all four to -1, as checked further down.
    EXPECT_EQ(MVTP_toxtoken_getcharpos(t, &a, &b, &c, &d), 1);
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({1, 2, 3, 4}));

    EXPECT_EQ(MVTP_toxtoken_removetag(t, "lex"), 3);
    EXPECT_EQ(MVTP_toxtoken_notags(t), 1);
    // The released tag can still be read because the pool keeps its memory, but this has to come
    // before the next tag request, which may hand the same object out again.
    EXPECT_EQ(lex1->parent, nullptr);  // back in the pool
    EXPECT_STREQ(MVTP_toxtag_name(lex1), "");
    EXPECT_EQ(MVTP_toxtoken_getcharpos(Token("x"), &a, &b, &c, &d), 0);
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({-1, -1, -1, -1}));

    MVTP_toxtag *m = MVTP_toxpool_tag(pool);
    // With a null parent this tag still counts as free. No other tag may be requested until it is
    // attached, which is what sets its parent.
    MVTP_toxtag_init(m, nullptr, "mark", -1, MVTP_TAG_CLOSED);
    // The new tag takes the place of the old mark, so the count stays at 1.
    EXPECT_EQ(MVTP_toxtoken_replacetag(t, m), 1);
    EXPECT_EQ(MVTP_toxtoken_notags(t), 1);
    EXPECT_EQ(MVTP_toxtoken_tagidx(t, 0), m);
    EXPECT_EQ(m->parent, t);
    MVTP_toxtag *front = MVTP_toxpool_tag(pool);
    MVTP_toxtag_init(front, nullptr, "first", -1, MVTP_TAG_START);
    MVTP_toxtoken_addtag_front(t, front);
    EXPECT_EQ(MVTP_toxtoken_tagidx(t, 0), front);
    // A position of -1 means the end, so the tag goes from index 0 to index 1.
    MVTP_toxtoken_move_tag(t, front, -1);
    EXPECT_EQ(MVTP_toxtoken_tagidx(t, 1), front);
    EXPECT_EQ(MVTP_toxtoken_replacetag(t, nullptr), 0);
}

TEST_F(Tox, SplittingCarriesMarkupSpansPunctuationAndLineFeatures) {
    MVTP_toxtoken *t = Token("R2D2");
    MVTP_toxtoken_setpstpunc(t, ".", -1);
    // Features 0 and 1 are expected to move to the new token, while feature 2 stays with the
    // first.
    MVTP_toxtoken_setfeat(t, 0, 1);
    MVTP_toxtoken_setfeat(t, 1, 1);
    MVTP_toxtoken_setfeat(t, 2, 1);
    // One tag of each kind, so that each rule for dividing a span is seen once in the two strings
    // compared below.
    AddTag(pool, t, "se", MVTP_TAG_STARTEND, {{"a", "1"}});
    AddTag(pool, t, "s", MVTP_TAG_START);
    AddTag(pool, t, "e", MVTP_TAG_END);
    AddTag(pool, t, "m", MVTP_TAG_MID);
    MVTP_toxtag *closed = AddTag(pool, t, "break", MVTP_TAG_CLOSED);
    MVTP_toxtoken *n = MVTP_toxtoken_split(pool, t);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->parent, t->parent);
    EXPECT_STREQ(MVTP_toxtoken_getpstpunc(n), ".");
    EXPECT_STREQ(MVTP_toxtoken_getpstpunc(t), "");
    EXPECT_EQ(MVTP_toxtoken_getfeat(n, 0) + MVTP_toxtoken_getfeat(n, 1), 2);
    EXPECT_EQ(MVTP_toxtoken_getfeat(t, 0) + MVTP_toxtoken_getfeat(t, 1), 0);
    EXPECT_EQ(MVTP_toxtoken_getfeat(t, 2), 1);
    // Puts names and kinds into one string, so that a single comparison covers order, kind and
    // number of tags.
    auto kinds = [](const MVTP_toxtoken *k) {
        std::string s;
        for (int i = 0; i < MVTP_toxtoken_notags(k); ++i) {
            const MVTP_toxtag *tag = MVTP_toxtoken_tagidx(k, i);
            s += std::string(MVTP_toxtag_name(tag)) + ":" + MVTP_toxtag_typename(tag->kind) + " ";
        }
        return s;
    };
    // Across the cut a startend span becomes start and end, a start becomes start and mid, an end
    // becomes mid and end, and a mid stays mid on both sides. The closed tag is not divided.
    EXPECT_EQ(kinds(t), "se:start s:start e:mid m:mid ");
    EXPECT_EQ(kinds(n), "se:end s:mid e:end m:mid break:closed ");
    // The closed tag itself moves to the second token; no copy is made, so pointers to it stay
    // good.
    EXPECT_EQ(closed->parent, n);
    // The second half of a divided span gets the attributes too.
    EXPECT_STREQ(MVTP_toxtag_val(MVTP_toxtoken_tagidx(n, 0), "a"), "1");
    EXPECT_EQ(MVTP_toxtoken_tagidx(n, 0)->parent, n);
    EXPECT_EQ(MVTP_toxtoken_split(nullptr, t), nullptr);
}

TEST(ToxTag, AttributesAndNumberFormats) {
    MVTP_toxtag *t = MVTP_toxtag_new();
    MVTP_toxtag_init(t, nullptr, "break", -1, MVTP_TAG_CLOSED);
    MVTP_toxtag_add_attrib(t, "type", -1, "1", -1);
    // The length of 2 makes the name just "ty". Setting goes by prefix and so changes type,
    // whereas reading needs the full name, as the null result for "ty" shows.
    MVTP_toxtag_set_attrib(t, "ty", 2, "4", -1);  // the first name that begins so takes it
    EXPECT_STREQ(MVTP_toxtag_val(t, "type"), "4");
    EXPECT_EQ(MVTP_toxtag_val(t, "ty"), nullptr);
    // The count is 2 after one attribute was added and then changed, so it must not be read as the
    // number of name and value pairs.
    EXPECT_EQ(MVTP_toxtag_no_attribs(t), 2);
    // The value is an integer scaled by a power of ten. With three decimals, 1200 gives 1.200 with
    // its trailing zeros and 5 is padded to 0.005, but 1000 has no fraction and is written as
    // plain 1.
    struct Case {
        int value, decimals;
        const char *text;
    } cases[] = {{1005, 3, "1.005"}, {1200, 3, "1.200"}, {1000, 3, "1"}, {200, 3, "0.200"}, {5, 3, "0.005"},
                 {7, 0, "7"},        {15, 1, "1.5"},     {-1500, 3, "-1.500"}};
    for (auto &c : cases) {
        MVTP_toxtag_set_attrib_fixedpoint(t, "time", -1, c.value, c.decimals);
        EXPECT_STREQ(MVTP_toxtag_val(t, "time"), c.text) << c.value << "/" << c.decimals;
    }
    MVTP_toxtag_set_attrib_float(t, "f", -1, 0.25f);
    EXPECT_STREQ(MVTP_toxtag_val(t, "f"), "0.250");
    // The time is given in thousandths, so 200 is written as 0.200. The call works on a tag that
    // already has attributes and replaces its type and time.
    MVTP_toxtag_newbreak(t, nullptr, 3, 200);
    EXPECT_STREQ(MVTP_toxtag_val(t, "time"), "0.200");
    EXPECT_STREQ(MVTP_toxtag_val(t, "type"), "3");
    EXPECT_EQ(MVTP_toxtag_type(t), MVTP_TAG_CLOSED);
    MVTP_toxtag_clear_attribs(t);
    EXPECT_STREQ(MVTP_toxtag_name(t), "break");
    EXPECT_EQ(MVTP_toxtag_no_attribs(t), 0);
    EXPECT_EQ(MVTP_toxtag_add_attrib(nullptr, "a", -1, "b", -1), 0);
    MVTP_toxtag_delete(t);
}

TEST_F(Tox, SyllablesSilenceAndTheDump) {
    struct Case {
        const char *spron;  // null: no lex tag
        int nsyl, silent;
    } cases[] = {{nullptr, 1, 1}, {"", 1, 1}, {"h_e_l_ou", 1, 0}, {"h_e|l_ou|", 2, 0}};
    // A bar ends a syllable, so the trailing one in h_e|l_ou| does not add a third. A token with
    // no pronunciation still counts as one syllable, so a count of 1 does not tell a silent token
    // from a spoken one.
    for (auto &c : cases) {
        MVTP_toxtoken *t = Token("w");
        if (c.spron) AddTag(pool, t, "lex", MVTP_TAG_CLOSED, {{"spron", c.spron}});
        EXPECT_EQ(MVTP_toxtoken_nsyl(t), c.nsyl) << (c.spron ? c.spron : "none");
        EXPECT_EQ(MVTP_toxtoken_issilent(t), c.silent) << (c.spron ? c.spron : "none");
        MVTP_toxtoken_clear(t);
    }
    MVTP_toxtoken *t = Token("Paris");
    t->id = 4;
    MVTP_toxtoken_set_norm(t, "paris", -1);
    MVTP_toxtoken_setprepunc(t, "(", -1);
    MVTP_toxtoken_setpstpunc(t, ")", -1);
    MVTP_toxtoken_setpos(t, "NNP", -1, "x", -1);
    MVTP_toxtoken_setfeat(t, 2, 1);
    MVTP_toxtoken_setfeat(t, 6, 1);
    AddTag(pool, t, "lex", MVTP_TAG_CLOSED, {{"spron", "p_a|r_i|"}});
    AddTag(pool, t, "b", MVTP_TAG_START);
    // The five letters stand for features 2 to 6, so setting 2 and 6 gives TFFFT. The position
    // text and its suffix are joined by an underscore, and a tag without attributes prints empty
    // braces.
    EXPECT_EQ(Dump(t), "Paris 4 {[paris] -1  [(][)][TFFFT]} pNNP_x lex closed {'spron': 'p_a|r_i|'},b start {}\n");
    MVTP_toxtoken_setpos(t, "NN_y", -1, "x", -1);  // a text with its own suffix keeps it
    EXPECT_STREQ(MVTP_toxtoken_getpos(t), "NN_y");
    MVTP_toxtoken_append(t, "ian", -1);
    EXPECT_STREQ(MVTP_toxtoken_get(t), "Parisian");
    // Only the normalised text is cut, from paris to its first three characters.
    MVTP_toxtoken_norm_truncate(t, 3);
    EXPECT_STREQ(MVTP_toxtoken_getnorm(t), "par");
}

TEST_F(Tox, StreamsFindRealTokensAndReleaseThemToThePool) {
    MVTP_array *stream = MVTP_voidparray_new();
    // All five tokens have the text t, so what makes a token real here is a normalised text that
    // is not empty: indexes 0 and 2.
    const char *norms[] = {"a", "", "c", "", ""};
    for (const char *n : norms) {
        MVTP_toxtoken *t = Token("t");
        MVTP_toxtoken_set_norm(t, n, -1);
        MVTP_voidparray_add(stream, t);
    }
    auto at = [&](int i) { return static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(stream, i)); };
    EXPECT_EQ(MVTP_toxstream_last_realtk(stream), 2);
    EXPECT_EQ(MVTP_toxstream_next_realtkidx(stream, 1), 2);
    EXPECT_EQ(MVTP_toxstream_next_realtk(stream, 3), nullptr);
    EXPECT_EQ(MVTP_toxstream_next_realtkidx(stream, 3), -1);
    EXPECT_EQ(MVTP_toxstream_prev_realtk(stream, 1), at(0));
    // A start beyond the end of the stream is allowed and finds the last real token.
    EXPECT_EQ(MVTP_toxstream_prev_realtk(stream, 9), at(2));

    MVTP_toxspurt *s = MVTP_toxpool_spurt(pool);
    MVTP_toxspurt_setparent(s, pool);
    MVTP_toxspurt_add(s, at(0));
    s->counters[MVTP_SPURT_PHRASES] = 2;
    s->counters[MVTP_SPURT_PHRASE] = 1;
    MVTP_toxspurt_set_jobid(s, "job");
    MVTP_array *spurts = MVTP_voidparray_new();
    MVTP_voidparray_add(spurts, s);
    MVTP_dystr *out = MVTP_dystr_new("", 0);
    MVTP_toxspstream_printf(spurts, out);
    // The spurt prints its tokens first and then its phrase line, built from the two counters set
    // above.
    EXPECT_EQ(std::string(MVTP_dystr_cstr(out)), Dump(at(0)) + "PHRASE 1 of 2\n");
    // The array keeps its pointer to the spurt, since the same array is printed again below. With
    // tokens and counters gone, that print is the bare word PHRASE.
    MVTP_toxspstream_release_tox(spurts);
    EXPECT_EQ(at(0)->parent, nullptr);
    EXPECT_EQ(s->parent, nullptr);
    EXPECT_STREQ(MVTP_toxspurt_get_jobid(s), "job");  // the job id stays
    EXPECT_EQ(s->counters[MVTP_SPURT_PHRASES], 0);
    MVTP_dystr_clear(out);
    MVTP_toxspstream_printf(spurts, out);
    EXPECT_STREQ(MVTP_dystr_cstr(out), "PHRASE\n");
    // The stream is indexed again on the next line, so the release must leave its entries in place
    // and only free the tokens behind them.
    MVTP_toxstream_release_tox(stream);
    EXPECT_EQ(at(4)->parent, nullptr);
    MVTP_dystr_delete(out);
    // The arrays hold pointers only; the spurt and the tokens stay with the pool, which TearDown
    // deletes.
    MVTP_voidparray_delete(spurts);
    MVTP_voidparray_delete(stream);
}

// Pre-normalisation lower-cases through the rule set's tables and records what the
// characters were: upper case, letters, other characters, replaced ones, capitalised.
TEST_F(Tox, PrenormFeatures) {
    MVTP_nrules *rules = nullptr;
    // Whatever loading the rules prints is kept out of the test output. The capture ends before
    // rules is checked, so a failed load does not leave it running.
    testing::internal::CaptureStdout();
    rules = MVTP_deserialise_nrules(nullptr,
                                    "<regex name='alpha'><![CDATA[^[a-zA-Z]$]]></regex>"
                                    "<lookup name='downcase'><![CDATA[{'P': 'p', 'A': 'a', 'R': 'r', 'I': 'i', 'S': 's'}]]></lookup>"
                                    "<lookup name='convertillegal'><![CDATA[{'\xC5\xBF': 's'}]]></lookup>");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(rules);
    MVTP_dystr *work = MVTP_dystr_new("", 0);
    struct Case {
        // A hex escape in C++ takes in every hex digit that follows, so a letter from a to f
        // placed directly after \xBF would change the character.
        const char *text, *norm, *flags;  // features 2 to 6
    } cases[] = {{"Paris", "paris", "TTFFT"}, {"PARIS", "paris", "TTFFF"}, {"R2", "r2", "TTTFF"},
                 {"pari\xC5\xBF", "paris", "FTFTF"}, {"", "", "FFFFF"}};
    for (const Case &c : cases) {
        MVTP_toxtoken *t = Token(c.text);
        // The normalised text starts as the raw text, and the lower-cased result is read back from
        // the same place.
        MVTP_toxtoken_set_norm(t, c.text, -1);
        // One work buffer serves all cases, so text left in it by one token must not reach the
        // next. Empty text also returns 1, with no feature set.
        ASSERT_EQ(MVTP_toxtoken_prenorm(rules, work, t), 1);
        std::string flags;
        for (int f = 2; f <= 6; ++f) flags += MVTP_toxtoken_getfeat(t, f) ? 'T' : 'F';
        EXPECT_STREQ(MVTP_toxtoken_getnorm(t), c.norm) << c.text;
        EXPECT_EQ(flags, c.flags) << c.text;
        MVTP_toxtoken_clear(t);
    }
    MVTP_dystr_delete(work);
    MVTP_nrules_delete(rules);
}
