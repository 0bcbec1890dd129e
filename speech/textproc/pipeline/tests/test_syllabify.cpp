// The syllabify module in a sentence controller over a database with a syllabification
// table (data/pron): each word's share of its spurt's syllables, and the word and
// syllable counts of spurts and utterances.
#include "pipeline_fixture.h"
#include "spurt_builder.h"

#include <mvtp/syllabify.h>

#include <string>

using namespace pipeline_test;

namespace {

class Syllabify : public ControllerTest {
protected:
    void SetUp() override { Start(MVTP_TPC_SENTENCE, "", 1, "pron"); }
    MVTP_syllabify *module() { return static_cast<MVTP_syllabify *>(tpc->syllabify); }
};

TEST_F(Syllabify, WordsTakeTheirShareOfTheSpurtsSyllables) {
    ASSERT_NE(module(), nullptr);
    ASSERT_NE(module()->table, nullptr);
    Spurts s(tpc);
    s.Add();
    MVTP_toxtoken *kit = s.Word("kitten", "k i1 t a0 n");
    MVTP_toxtoken *on = s.Word("on", "o1 n");
    MVTP_toxtoken *street = s.Word("street", "s t r i1 t");
    MVTP_toxtoken *blank = s.Word("blank", "_ _");
    MVTP_toxtoken *bare = s.Word("bare");
    MVTP_array *out = MVTP_syllabify_process(module(), s.list(), 1);
    ASSERT_EQ(MVTP_voidparray_sz(out), 1);
    EXPECT_EQ(LexVal(kit, "spron"), "k+i1|t+a0|n+");  // n_WB: the n starts the next word's syllable
    EXPECT_EQ(LexVal(on, "spron"), "o1+n|");
    EXPECT_EQ(LexVal(street, "spron"), "s_t_r+i1+t|");
    EXPECT_EQ(LexVal(blank, "spron"), "(none)");
    EXPECT_EQ(LexVal(bare, "spron"), "(none)");
    // Words with a pronunciation: kitten 2, on 1, street 1 syllables.
    EXPECT_EQ(s.Spurt(0)->counters[MVTP_SPURT_MODULE0], 3);
    EXPECT_EQ(s.Spurt(0)->counters[MVTP_SPURT_MODULE1], 4);
}

TEST_F(Syllabify, UtterancesSumTheirSpurtsAndAZeroPhraseCountStops) {
    Spurts s(tpc);
    const char *words[] = {"t a1", "k o1 t i0", "s i1", "n a1", "t i1"};
    for (int i = 0; i < 5; ++i) {
        s.Add()->counters[MVTP_SPURT_PHRASES] = i < 3 ? 3 : 0;
        s.Word("w", words[i]);
    }
    MVTP_syllabify_process(module(), s.list(), 1);
    struct Want {
        int utt_words, utt_syls, pre_words, pre_syls, pst_words, pst_syls;
    } want[] = {{3, 4, 0, 0, 1, 2}, {3, 4, 1, 1, 1, 1}, {3, 4, 1, 2, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        const int32_t *c = s.Spurt(i)->counters;
        EXPECT_EQ(c[MVTP_SPURT_UTT_WORDS], want[i].utt_words) << i;
        EXPECT_EQ(c[MVTP_SPURT_UTT_SYLS], want[i].utt_syls) << i;
        EXPECT_EQ(c[MVTP_SPURT_PRE_WORDS], want[i].pre_words) << i;
        EXPECT_EQ(c[MVTP_SPURT_PRE_SYLS], want[i].pre_syls) << i;
        EXPECT_EQ(c[MVTP_SPURT_PST_WORDS], want[i].pst_words) << i;
        EXPECT_EQ(c[MVTP_SPURT_PST_SYLS], want[i].pst_syls) << i;
    }
}

// A language game that marks every word it is given.
int MarkGame(const char *, const char *slang, MVTP_toxtoken *t) {
    MVTP_toxtag_set_attrib(MVTP_toxtoken_gettag(t, "lex"), "game", 4, slang, -1);
    return 1;
}

TEST_F(Syllabify, TheLanguageGameSeesEachWordAfterItsSyllables) {
    MVTP_syllabify_slang_fn bound = MVTP_syllabify_slang;
    MVTP_syllabify_slang = MarkGame;
    Spurts s(tpc);
    s.Add();
    MVTP_toxtoken *t = s.Word("kit", "k i1 t");
    MVTP_toxtoken *bare = s.Word("bare");
    MVTP_syllabify_process(module(), s.list(), 1);
    MVTP_syllabify_slang = bound;
    EXPECT_EQ(LexVal(t, "game"), "");  // the built-in setting names no game
    EXPECT_EQ(LexVal(bare, "game"), "(none)");
}

}  // namespace
