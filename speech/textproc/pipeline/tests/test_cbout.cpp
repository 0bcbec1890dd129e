// The callback output module: phone, phone-type and stress codes line up phone by phone,
// syllable walks, part-of-speech codes without suffixes, break indices and word spans,
// full buffers, and one phrase callback per spurt.
#include "pipeline_fixture.h"

#include <mvtp/cbout.h>

#include <string>
#include <vector>

using namespace pipeline_test;
using testsupport::ScratchDir;

namespace {

// The report type the checks here pass to Reported, which ignores a matching text stored under
// another type.
constexpr int kWarn = 14;

class Cbout : public ControllerTest {
protected:
    void SetUp() override {
        Start(MVTP_TPC_SENTENCE);
        ASSERT_NE(tpc->cbout, nullptr);
        pool = MVTP_toxpool_new(4, 4, 8);
    }
    // This override replaces the fixture's own TearDown, so it must call it, or the controller is
    // never deleted.
    void TearDown() override {
        MVTP_toxpool_delete(pool);
        ControllerTest::TearDown();
    }
    // Builds a token whose parent is the test's pool, with no spurt around it. A null spron, brk
    // or mark leaves its tag out altogether, which differs from an empty value: "" still gives a
    // "lex" tag. The token lives until TearDown deletes the pool, so callers don't release it.
    MVTP_toxtoken *Word(const char *spron, const char *pos = "", const char *brk = nullptr, const char *mark = nullptr) {
        MVTP_toxtoken *t = MVTP_toxpool_token(pool);
        t->parent = pool;
        MVTP_toxtoken_setpos(t, pos, -1, nullptr, 0);
        auto tag = [&](const char *name, const char *attr, const char *val) {
            MVTP_toxtag *g = MVTP_toxpool_tag(pool);
            MVTP_toxtag_init(g, t, name, -1, MVTP_TAG_CLOSED);
            MVTP_toxtag_add_attrib(g, attr, -1, val, -1);
            MVTP_toxtoken_addtag(t, g);
        };
        if (spron) tag("lex", "spron", spron);
        if (brk) tag("break", "type", brk);
        if (mark) tag("mark", "name", mark);
        return t;
    }
    MVTP_toxpool *pool = nullptr;
};

std::vector<int> Codes(const unsigned char *b, int n) { return std::vector<int>(b, b + n); }

}  // namespace

// In "k_a1+t|" the phones are k, a and t: "_" and "+" part them, "|" closes the syllable, and the
// digit is the stress, 0 where a phone has none. That gives stress "010", and the t after "+" has
// type 3.
TEST_F(Cbout, PhonesTypesAndStressLineUp) {
    struct Case {
        const char *spron;
        std::vector<int> phones, types;
        std::string stress;
        std::vector<int> syllables;
    } cases[] = {
        {"h_e1|l_ou2|", {1, 2, 3, 4}, {1, 2, 1, 2}, "0102", {2, 2}},
        {"k_a1+t|", {5, 6, 7}, {1, 2, 3}, "010", {3}},
        {"h_e1|l_ou2", {1, 2, 3, 4}, {1, 2, 1, 2}, "0102", {2, 1}},  // an unclosed last syllable
        {"", {}, {}, "", {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.spron);
        MVTP_toxtoken *t = Word(c.spron);
        unsigned char phones[120] = {}, types[120] = {};
        // One more than the 120 passed below, so the text still ends in a zero when all 120 places
        // are filled.
        char stress[121] = {};
        int n = MVTP_cbout_phones(tpc->cbout, t, phones, 120);
        EXPECT_EQ(Codes(phones, n), c.phones);
        MVTP_cbout_phtype(tpc->cbout, t, types, 120);
        EXPECT_EQ(Codes(types, n), c.types);
        MVTP_cbout_stress(tpc->cbout, t, stress, 120);
        EXPECT_EQ(std::string(stress), c.stress);
        std::vector<int> syl;
        // Null starts the walk at the first syllable; each returned cursor has to go into the next
        // call.
        const char *cursor = nullptr;
        for (int s = 0; s < (c.syllables.empty() ? 0 : static_cast<int>(c.syllables.size())); ++s) {
            int count = 0;
            cursor = MVTP_cbout_syl(t, &count, cursor);
            syl.push_back(count);
        }
        EXPECT_EQ(syl, c.syllables);
        // Only closed syllables count: "h_e1|l_ou2" has two entries in the walk but gives 2 - 1 =
        // 1. The empty text gives 1 although its walk makes no call.
        EXPECT_EQ(MVTP_cbout_nsyl(t), c.syllables.empty() ? 1 : static_cast<int>(c.syllables.size()) -
                                                                   (std::string(c.spron).back() != '|'));
        EXPECT_EQ(MVTP_cbout_isempty(t), *c.spron ? 0 : 1);
    }
    // An unknown phone becomes 0 and is reported.
    unsigned char phones[4];
    // The unknown phone keeps its place in the result, so later codes would still line up with
    // types and stress.
    EXPECT_EQ(MVTP_cbout_phones(tpc->cbout, Word("h_zz1|"), phones, 4), 2);
    EXPECT_EQ(Codes(phones, 2), (std::vector<int>{1, 0}));
    EXPECT_TRUE(Reported(tpc, kWarn, "Word not mapped to QZ set: phone lost : zz1|"));
}

TEST_F(Cbout, AFullBufferStopsTheFill) {
    std::string spron;
    // 121 phones, one more than the 120 each call may write; element 120 of each buffer shows
    // whether a call went past its limit.
    for (int i = 0; i < 121; ++i) spron += i ? "_a" : "a";
    MVTP_toxtoken *t = Word(spron.c_str());
    unsigned char phones[121] = {}, types[121] = {};
    char stress[121] = {};
    EXPECT_EQ(MVTP_cbout_phones(tpc->cbout, t, phones, 120), 120);
    EXPECT_EQ(phones[120], 0);
    // Must come before the phtype call, since that call stores the very report this line expects
    // to be absent.
    EXPECT_FALSE(Reported(tpc, kWarn, "CBOUT: phone overun"));
    MVTP_cbout_phtype(tpc->cbout, t, types, 120);
    EXPECT_EQ(types[120], 0);
    EXPECT_TRUE(Reported(tpc, kWarn, "CBOUT: phone overun"));
    MVTP_cbout_stress(tpc->cbout, t, stress, 120);
    EXPECT_EQ(stress[120], 0);
}

TEST_F(Cbout, PartOfSpeechBreaksAndSpans) {
    // The 99s show which bytes a call leaves alone: "NN_pl VB" fills two, and the third stays 99.
    unsigned char pos[3] = {99, 99, 99};
    EXPECT_EQ(MVTP_cbout_pos(tpc->cbout, Word("a|", "NN_pl VB"), pos, 3), 2);
    EXPECT_EQ(Codes(pos, 3), (std::vector<int>{10, 11, 99}));
    // Reuses the buffer on purpose. JJ writes 12, XX skips its byte, which keeps the 11 from the
    // call before, NN writes 10, and VB finds no room. The skipped place still counts towards the
    // 3 returned.
    EXPECT_EQ(MVTP_cbout_pos(tpc->cbout, Word("a|", "JJ XX NN VB"), pos, 3), 3);
    EXPECT_EQ(Codes(pos, 3), (std::vector<int>{12, 11, 10}));  // the unknown tag leaves its byte
    EXPECT_TRUE(Reported(tpc, kWarn, "POS tag not mapped to QZ set: tag lost : XX NN VB"));

    struct Case {
        const char *type;
        int bidx;
    } breaks[] = {{"4", 4}, {"3x", 3}, {"2", 1}, {nullptr, 1}};
    for (auto &b : breaks) EXPECT_EQ(MVTP_cbout_bidx(Word("a|", "", b.type)), b.bidx) << (b.type ? b.type : "none");

    // Preset to 7 to prove that both are written even when the word has no mark and the result is
    // -1.
    int16_t start = 7, end = 7;
    EXPECT_EQ(MVTP_cbout_wordpos(Word("a|"), &start, &end), -1);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, -1);
    EXPECT_EQ(MVTP_cbout_wordpos(Word("a|", "", nullptr, "9_9_5_5"), &start, &end), 5);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 9);
    EXPECT_STREQ(MVTP_cbout_tpc_jobid(tpc->cbout), "job");
}

namespace {

struct Calls {
    std::vector<int> spurts;
    // A size is never -1, so by default the callback doesn't ask for a stop.
    int stop_after = -1;
};

// Returns 0 even when it wants to stop; the request travels only through the module's stop field.
// The two counters are the pointers registered with the callback.
int Phrase(MVTP_cbout *o, void *data, MVTP_toxspurt *s, int32_t *a, uint32_t *b) {
    auto *calls = static_cast<Calls *>(data);
    calls->spurts.push_back(MVTP_cbout_sptid(s));
    ++*a;
    ++*b;
    if (static_cast<int>(calls->spurts.size()) == calls->stop_after) o->stop = 1;
    return 0;
}

}  // namespace

TEST_F(Cbout, EachSpurtGoesToThePhraseCallbackUntilItStops) {
    MVTP_array *spurts = MVTP_voidparray_new();
    for (int i = 1; i <= 3; ++i) {
        MVTP_toxspurt *s = MVTP_toxpool_spurt(pool);
        MVTP_toxspurt_setparent(s, pool);
        MVTP_toxspurt_setid(s, i);
        MVTP_voidparray_add(spurts, s);
    }
    Calls calls;
    int32_t a = 0;
    uint32_t b = 0;
    EXPECT_EQ(MVTP_cbout_process(tpc->cbout, spurts, 1), 0);  // no callback yet
    MVTP_tpc_set_phrase_callback(tpc, Phrase, &calls, &a, &b);
    MVTP_cbout_process(tpc->cbout, spurts, 0);
    EXPECT_EQ(calls.spurts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 3u);
    EXPECT_EQ(tpc->cbout->stop, 0);  // takes the run's mode
    // Assigned in place because the callback holds this object's address. It also empties the
    // spurt list, while a and b run on.
    calls = {};
    calls.stop_after = 2;
    MVTP_cbout_process(tpc->cbout, spurts, 1);
    EXPECT_EQ(calls.spurts, (std::vector<int>{1, 2}));
    EXPECT_EQ(tpc->cbout->stop, 1);
    // Frees the array only; the spurts came from the pool that TearDown deletes.
    MVTP_voidparray_delete(spurts);
}
