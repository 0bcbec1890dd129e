// The pronounce module over a small made-up language (a hash lexicon with variants and
// letter names, a rule set whose "novowel" expression finds words to spell, compact trees
// that lack some letters): the order of
// its sources, the tags earlier modules set, joined morphemes, lexicons of one pipeline,
// the Japanese accent counts, and the language games over syllabified pronunciations.
#include "pipeline_fixture.h"

#include <mvtp/cbout.h>
#include <mvtp/ccart.h>
#include <mvtp/pronounce.h>
#include <mvtp/slang.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using pipeline_test::ControllerTest;
using pipeline_test::Reported;

// Exercises the pronounce module by two routes. Speak sends raw text through the whole controller
// and gathers each word's result in a phrase callback, so the earlier modules have run first. Run
// hands hand-built tokens straight to MVTP_pronounce_process, which lets a test choose exactly
// which tags are already there; the answers are then read back from the same tokens. The last
// tests need no controller: they call the accent counts, the language games and the syllable
// record directly, and build tokens from a pool of their own where they need them.
struct Said {
    std::string norm, phonemes, ltsused;
};

// Phrase callback whose user pointer is the vector that Speak fills. The strings are copied into
// Said, so results can be read after the tokens are gone. A missing "phonemes" becomes "(none)",
// but a missing "ltsused" becomes "", so through this route an absent and an empty ltsused look
// alike.
int Collect(MVTP_cbout *, void *user, MVTP_toxspurt *s, int32_t *, uint32_t *) {
    auto *out = static_cast<std::vector<Said> *>(user);
    MVTP_array *tokens = MVTP_cbout_tokens(s);
    for (int i = 0; i < MVTP_voidparray_sz(tokens); ++i) {
        auto *t = static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(tokens, i));
        if (!*MVTP_toxtoken_getnorm(t)) continue;  // the parser's empty first token
        const char *p = MVTP_toxtoken_tagval(t, "lex", "phonemes");
        const char *l = MVTP_toxtoken_tagval(t, "lex", "ltsused");
        out->push_back({MVTP_toxtoken_getnorm(t), p ? p : "(none)", l ? l : ""});
    }
    return 0;
}

class Pronounce : public ControllerTest {
protected:
    void SetUp() override { Start(MVTP_TPC_SENTENCE, "", 0, "pron"); }
    MVTP_pronounce *pron() { return static_cast<MVTP_pronounce *>(tpc->pronounce); }

    // Registers the callback on each call because its target is the local vector of that call.
    // Words arrive in text order, across however many phrases the controller makes.
    std::vector<Said> Speak(const std::string &text) {
        std::vector<Said> said;
        MVTP_tpc_set_phrase_callback(tpc, Collect, &said, nullptr, nullptr);
        MVTP_tpc_process(tpc, text.c_str(), -1, 1);
        return said;
    }

    // A token of the pipeline's pool with a "lex" tag holding the given attributes.
    MVTP_toxtoken *Token(const std::string &norm, const std::map<std::string, std::string> &lex, int lextype = 3) {
        MVTP_toxtoken *t = MVTP_toxpool_token(tpc->pool);
        MVTP_toxtoken_set(t, norm.c_str(), -1);
        MVTP_toxtoken_set_norm(t, norm.c_str(), -1);
        // With an empty map the token gets no "lex" tag at all, which is different from a tag
        // without attributes: the module then has to supply the tag that holds its result.
        if (!lex.empty()) {
            MVTP_toxtag *tag = MVTP_toxpool_tag(tpc->pool);
            MVTP_toxtag_init(tag, t, "lex", 3, lextype);
            for (auto &[k, v] : lex) MVTP_toxtag_set_attrib(tag, k.c_str(), -1, v.c_str(), -1);
            MVTP_toxtoken_addtag(t, tag);
        }
        return t;
    }

    // Wraps the tokens in a single spurt owned by the controller's pool and runs only the
    // pronounce module. The returned array is counted before spurts is deleted, so the order also
    // holds if the module hands back the array it was given.
    void Run(const std::vector<MVTP_toxtoken *> &tokens) {
        MVTP_toxspurt *s = MVTP_toxpool_spurt(tpc->pool);
        MVTP_toxspurt_setparent(s, tpc);
        for (MVTP_toxtoken *t : tokens) MVTP_toxspurt_add(s, t);
        MVTP_array *spurts = MVTP_voidparray_new();
        MVTP_voidparray_add(spurts, s);
        MVTP_array *out = MVTP_pronounce_process(pron(), spurts, 1);
        EXPECT_EQ(MVTP_voidparray_sz(out), 1);
        MVTP_voidparray_delete(spurts);
    }

    // Keeps a missing attribute, "(none)", apart from an empty one, ""; several tests below depend
    // on that difference.
    static std::string Lex(MVTP_toxtoken *t, const char *attr) {
        const char *v = MVTP_toxtoken_tagval(t, "lex", attr);
        return v ? v : "(none)";
    }
};

TEST_F(Pronounce, ASentenceTakesTheLexiconThenSpellsVowellessWordsThenLetterToSound) {
    std::vector<Said> said = Speak("kato tsk pamo");
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[0].phonemes, "k aa1 t ow0");
    EXPECT_EQ(said[0].ltsused, "");
    // Three letter names in a row: t gives "t iy1", s gives "eh1 s" and k gives "k ey1".
    EXPECT_EQ(said[1].phonemes, "t iy1 eh1 s k ey1");  // not in the lexicon, no vowel
    EXPECT_EQ(said[2].phonemes, "p aa1 m ow0");         // a word to read by its letters' sounds
    EXPECT_EQ(said[2].ltsused, "true");
}

// Each row puts attributes on "lex" before the module runs. For kato, lts=spell names all four
// letters (k ey1, ey1, t iy1, ow1) and leaves ltsused unset. An empty entry differs from an
// unknown one: it skips the lexicon, and letter-to-sound gives "k ey1 aa1 t iy1 ow0", where k and
// t sound like their letter names but a and o do not.
TEST_F(Pronounce, TheTagsOfEarlierModulesChooseTheSource) {
    struct Case {
        const char *word;
        std::map<std::string, std::string> lex;
        const char *voice_slang;
        const char *phonemes, *ltsused;
    } cases[] = {
        {"kato", {{"entry", "reduced"}}, nullptr, "k ah0 t ow0", "(none)"},
        {"kato", {{"entry", "reduced"}}, "piglatin", "k aa1 t ow0", "(none)"},  // slang speaks in full
        {"kato", {{"entry", "nosuch"}}, nullptr, "k aa1 t ow0", "(none)"},      // the first entry then
        {"kato", {{"entry", ""}}, nullptr, "k ey1 aa1 t iy1 ow0", "true"},       // straight to letter-to-sound
        {"kato", {{"lts", "spell"}}, nullptr, "k ey1 ey1 t iy1 ow1", "(none)"},
        {"kato", {{"lexname", "nosuch"}}, nullptr, "k aa1 t ow0", "(none)"},
        {"sami", {{"phonemes", "s a m i"}}, nullptr, "s a m i", "(none)"},      // an earlier pronunciation stands
        {"tsk", {{"lts", "spell"}, {"entry", "full"}}, nullptr, "t iy1 eh1 s k ey1", "(none)"},
    };
    for (const Case &c : cases) {
        MVTP_toxtoken *t = Token(c.word, c.lex);
        if (c.voice_slang) {
            MVTP_toxtag *voice = MVTP_toxpool_tag(tpc->pool);
            MVTP_toxtag_init(voice, t, "voice", 5, MVTP_TAG_STARTEND);
            MVTP_toxtag_set_attrib(voice, "slang", 5, c.voice_slang, -1);
            // The voice tag goes in front so that "lex" stays last, where the checks below look
            // for it.
            MVTP_toxtoken_addtag_front(t, voice);
        }
        Run({t});
        EXPECT_EQ(Lex(t, "phonemes"), c.phonemes) << c.word;
        EXPECT_EQ(Lex(t, "ltsused"), c.ltsused) << c.word;
        MVTP_toxtag *last = MVTP_toxtoken_tagidx(t, MVTP_toxtoken_notags(t) - 1);
        EXPECT_STREQ(MVTP_toxtag_name(last), "lex");
        EXPECT_EQ(MVTP_toxtag_type(last), MVTP_TAG_STARTEND);
        MVTP_toxtoken_clear(t);
    }
    EXPECT_TRUE(Reported(tpc, 10, "Overiding pronunciation of: : sami"));
}

// Differs from the sami row above only in the type of the tag, yet the given phonemes are dropped
// instead of kept. The result is "" and not "(none)": the attribute remains, and no other source
// fills it.
TEST_F(Pronounce, AnEarlierPronunciationOfAnOpenTagIsCleared) {
    MVTP_toxtoken *t = Token("sami", {{"phonemes", "s a m i"}}, MVTP_TAG_END);
    Run({t});
    EXPECT_EQ(Lex(t, "phonemes"), "");
}

TEST_F(Pronounce, JoinedMorphemesArePronouncedAsOneWord) {
    MVTP_toxtoken *a = Token("ka", {});
    MVTP_toxtoken *gap = Token("", {});
    MVTP_toxtoken *b = Token("to", {});
    // Feature 7 on a token joins it to the next one with text. The empty token between is passed
    // over, so "ka" and "to" are looked up as "kato".
    MVTP_toxtoken_setfeat(a, 7, 1);
    Run({a, gap, b});
    EXPECT_EQ(Lex(a, "phonemes"), "k aa1 t ow0");
    // The first token carries the whole word's phonemes; the second holds an empty value, so the
    // word is not said twice.
    EXPECT_EQ(Lex(b, "phonemes"), "");
    // A boundary with nothing after it is reported and the word so far is pronounced.
    MVTP_toxtoken *last = Token("kato", {});
    MVTP_toxtoken_setfeat(last, 7, 1);
    Run({last});
    EXPECT_EQ(Lex(last, "phonemes"), "k aa1 t ow0");
    EXPECT_TRUE(Reported(tpc, 14, "No token found after morpheme boundary"));
}

TEST_F(Pronounce, ALexiconAddedToOnePipelineLastsUntilItsNextDatabaseReset) {
    std::string path = dir.Path("mine.txt");
    // One entry per line: the word, its phonemes joined by underscores, then the entry name.
    tpdb_test::WriteText(path, "pamo p_aa1_m_ow0 entry_full\n");
    ASSERT_EQ(MVTP_tpc_add_lexicon(tpc, path.c_str(), "mine", 0), 1);
    EXPECT_EQ(Speak("pamo")[0].phonemes, "p aa1 m ow0");
    EXPECT_EQ(MVTP_lexmgr_size(MVTP_lexmgr_getlmgr(tpc->tpdb)), 1);  // the database is unchanged
    // A file that cannot be read makes the call return 0, and the word can still be spoken
    // afterwards.
    EXPECT_EQ(MVTP_tpc_add_lexicon(tpc, dir.Path("nosuch.txt").c_str(), "mine", 0), 0);
    EXPECT_EQ(Speak("pamo")[0].phonemes, "p aa1 m ow0");
    MVTP_tpc_reset_tpdb(tpc, tpc->tpdb);
    // The added entry has the same phonemes that letter-to-sound gives for this word, so ltsused
    // is what shows that the entry has gone.
    EXPECT_EQ(Speak("pamo")[0].ltsused, "true");
}

TEST_F(Pronounce, AWordTheLexiconLacksIsSaidByTheCompactTreesWhichSpellLettersWithoutATree) {
    std::vector<Said> said = Speak("pamo pako");
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].phonemes, "p aa1 m ow0");
    EXPECT_EQ(said[0].ltsused, "true");
    EXPECT_EQ(said[1].phonemes, "p aa1 k ey1 ow0");  // "k" has no tree: the lexicon's letter
    // The flag covers the word as a whole: it is "true" even though one letter's sound came from
    // the lexicon.
    EXPECT_EQ(said[1].ltsused, "true");
    // The database's own run takes a copy of the manager and spells the same way.
    EXPECT_STREQ(MVTP_ccart_test(tpc->tpdb, "pako", 0), "p aa1 k ey1 ow0");
}

// The sentence controller with a language game set and an accent the game knows.
class PronounceWithAGame : public Pronounce {
protected:
    void SetUp() override {
        Start(MVTP_TPC_SENTENCE, "<tpconfig>\n<syllabify slang='piglatin'/>\n</tpconfig>\n", 0, "pron");
        // The accent is written into the database header after Start has built the pipeline, so
        // the reset has to follow it for the modules to start again with the new value.
        MVTP_tpdb_header_setval(tpc->tpdb, "ACCENT", 6, "ga", 2);
        MVTP_tpc_reset_tpdb(tpc, tpc->tpdb);
    }
};

TEST_F(PronounceWithAGame, TheSyllabifiedWordsArePlayedByTheSlangRules) {
    std::vector<Said> said = Speak("kato pamo");
    ASSERT_EQ(said.size(), 2u);
    // The first consonant moves to the end and takes "ey1": k aa1 . t ow0 becomes aa1 . t ow0 . k
    // ey1, with " . " closing each syllable, the last one included.
    EXPECT_EQ(said[0].phonemes, "aa1 . t ow0 . k ey1 . ");  // from the lexicon
    EXPECT_EQ(said[1].phonemes, "aa1 . m ow0 . p ey1 . ");  // from the compact trees
}

// The two counts use different units. The type matches the place of the last nonzero mark among
// phonemes that carry a digit: marks 2 2 0 give 2, and 0 0 gives 0. The mora count also takes in
// some phonemes without a digit: "k a0 Q t a1" has type 2 but 3 moras, because Q adds one.
TEST(PronounceCounts, AccentTypeAndMoraFollowTheMarks) {
    struct Case {
        const char *phonemes;
        int atype, mora;
    } cases[] = {
        {"k a2 t a2 n a0", 2, 3}, {"k a0 t a1 n a0", 2, 3}, {"a0 i0", 0, 2},
        {"k a0 Q t a1", 2, 3},    {"N x", 0, 1},            {"", 0, 0},
        {"s t a1", 1, 2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MVTP_pronounce_atype(c.phonemes), c.atype) << c.phonemes;
        EXPECT_EQ(MVTP_pronounce_mora(c.phonemes), c.mora) << c.phonemes;
    }
}

// In spron "|" closes a syllable, while "_" and "+" stand between phones; in phonemes both become
// spaces. For "s_t_r_ih1_ng|" piglatin moves s_t_r behind the rest and adds ey1. When a game
// returns 0, spron keeps its value and no phonemes are written.
TEST(Slang, TheGamesRewriteSpronAndPhonemes) {
    struct Case {
        const char *accent, *slang, *spron, *want_spron, *want_phonemes;
        int rc;
    } cases[] = {
        {"ga", "piglatin", "s_t_r_ih1_ng|", "ih1_ng|s_t_r_ey1|", "ih1 ng . s t r ey1 . ", 1},
        {"ga", "piglatin", "ae1_p|", "ae1_p|w+ey1|", "ae1 p . w ey1 . ", 1},      // a vowel first
        {"ga", "piglatin", "s_t|", "s_t|ey1|", "s t . ey1 . ", 1},                // no vowel: whole word kept
        {"ga", "ubbidubbi", "k_ae1_t|", "k_ah1|b+ae1_t|", "k ah1 . b ae1 t . ", 1},
        {"ie", "ubbidubbi", "k_ae1_t|", "k_uh1|bae1_t|", "k uh1 . bae1 t . ", 1},
        {"ga", "gibberish", "y_ey1|", "y_ah1+v+ax0|g+ey1|", "y ah1 v ax0 . g ey1 . ", 1},
        {"ga", "ubbidubbi", "y1_t|", "ah1|b+y1_t|", "ah1 . b y1 t . ", 1},        // "y" with a digit is a vowel
        {"ca", "piglatin", "k_a1|", "a1|k_e1_i0|", "a1 . k e1 i0 . ", 1},
        {"xx", "piglatin", "k_ae1_t|", "k_ae1_t|", "(none)", 0},                  // unknown accent
        {"ga", "jive", "k_ae1_t|", "k_ae1_t|", "(none)", 0},
    };
    MVTP_toxpool *pool = MVTP_toxpool_new(2, 4, 8);
    for (const Case &c : cases) {
        MVTP_toxtoken *t = MVTP_toxpool_token(pool);
        MVTP_toxtag *lex = MVTP_toxpool_tag(pool);
        MVTP_toxtag_init(lex, t, "lex", 3, MVTP_TAG_STARTEND);
        MVTP_toxtag_set_attrib(lex, "spron", 5, c.spron, -1);
        MVTP_toxtoken_addtag(t, lex);
        EXPECT_EQ(MVTP_slang(c.accent, c.slang, t), c.rc) << c.spron;
        EXPECT_STREQ(MVTP_toxtag_val(lex, "spron"), c.want_spron);
        const char *ph = MVTP_toxtag_val(lex, "phonemes");
        EXPECT_EQ(std::string(ph ? ph : "(none)"), c.want_phonemes) << c.slang << " " << c.spron;
        MVTP_toxtoken_clear(t);
    }
    MVTP_toxpool_delete(pool);
}

TEST(Slang, PronunciationsTheRecordCannotHoldStayUnchanged) {
    std::string seventeen, long_one;
    for (int i = 0; i < 17; ++i) seventeen += "k_a1|";
    std::string sixtyfive;
    for (int i = 0; i < 65; ++i) sixtyfive += i + 1 < 65 ? "k_" : "a1|";
    for (int i = 0; i < 43; ++i) long_one += "ka1";
    MVRN_spron *r = MVRN_spron_new();
    // Each syllable "k_a1|" is 5 characters, so the first 80 characters are exactly 16 syllables,
    // which still fit; the full string with 17 is refused.
    EXPECT_EQ(MVRN_spron_fill(r, seventeen.substr(0, 16 * 5).c_str()), 1);
    EXPECT_EQ(r->nsyl, 16);
    EXPECT_EQ(MVRN_spron_fill(r, seventeen.c_str()), 0);
    EXPECT_EQ(MVRN_spron_fill(r, sixtyfive.c_str()), 0);
    MVRN_spron_delete(r);
    MVTP_toxpool *pool = MVTP_toxpool_new(2, 4, 8);
    // The three inputs are too big in different ways: 17 syllables, 65 phones in one syllable, and
    // a single phone of 129 characters.
    for (const std::string &spron : {seventeen, sixtyfive, long_one + "|"}) {
        MVTP_toxtoken *t = MVTP_toxpool_token(pool);
        MVTP_toxtag *lex = MVTP_toxpool_tag(pool);
        MVTP_toxtag_init(lex, t, "lex", 3, MVTP_TAG_STARTEND);
        MVTP_toxtag_set_attrib(lex, "spron", 5, spron.c_str(), -1);
        MVTP_toxtoken_addtag(t, lex);
        // This accent and game are played in the test above, so the 0 here comes from the size of
        // the pronunciation.
        EXPECT_EQ(MVTP_slang("ga", "gibberish", t), 0);
        EXPECT_EQ(std::string(MVTP_toxtag_val(lex, "spron")), spron);
        MVTP_toxtoken_clear(t);
    }
    MVTP_toxpool_delete(pool);
}

}  // namespace
