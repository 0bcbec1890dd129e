// The formatting output module: a sentence record with mapped codes, phone types, accents
// and syllables once a phrase ends the sentence, and the sentence limits.
#include "pipeline_fixture.h"

#include <mvtp/qzout.h>

#include <string>

using namespace pipeline_test;

namespace {

// Runs a qzout module, created here on the controller, one phrase at a time. Phrase builds a spurt
// with a single tagged token, and Run passes it to the module and returns the text that comes out.
// The module holds phrases between calls and returns an empty string until a sentence is written,
// so the order of Run calls within a test matters.
class Qzout : public ControllerTest {
protected:
    void SetUp() override {
        Start(MVTP_TPC_SENTENCE, "<tpconfig><log logstore='True'/><qzout max_phrase_sentence='2'/></tpconfig>");
        pool = MVTP_toxpool_new(4, 8, 16);
        q = MVTP_qzout_new(tpc);
        spurts = MVTP_voidparray_new();
    }
    // The base teardown runs last, so tpc still exists when q, which was built on it, is deleted.
    void TearDown() override {
        MVTP_voidparray_delete(spurts);
        MVTP_qzout_delete(q);
        MVTP_toxpool_delete(pool);
        ControllerTest::TearDown();
    }
    // A phrase of one word, its last token carrying a break of the given type.
    MVTP_toxspurt *Phrase(const char *norm, const char *spron, const char *pos, const char *mark, const char *brk) {
        MVTP_toxspurt *s = MVTP_toxpool_spurt(pool);
        MVTP_toxspurt_setparent(s, pool);
        MVTP_toxtoken *t = MVTP_toxpool_token(pool);
        t->parent = s;
        MVTP_toxtoken_set_norm(t, norm, -1);
        MVTP_toxtoken_setpos(t, pos, -1, nullptr, 0);
        const char *tags[][3] = {{"lex", "spron", spron}, {"mark", "name", mark}, {"break", "type", brk}};
        for (auto &g : tags) {
            MVTP_toxtag *tag = MVTP_toxpool_tag(pool);
            MVTP_toxtag_init(tag, t, g[0], -1, MVTP_TAG_CLOSED);
            MVTP_toxtag_add_attrib(tag, g[1], -1, g[2], -1);
            MVTP_toxtoken_addtag(t, tag);
        }
        MVTP_toxspurt_add(s, t);
        return s;
    }
    std::string Run(MVTP_toxspurt *s) {
        // The list holds just the new phrase; earlier ones are remembered by the module, not
        // passed again.
        MVTP_voidparray_clear(spurts);
        MVTP_voidparray_add(spurts, s);
        return MVTP_qzout_process(q, spurts, 0);
    }
    MVTP_toxpool *pool = nullptr;
    MVTP_qzout *q = nullptr;
    MVTP_array *spurts = nullptr;
};

}  // namespace

// Break "2" leaves the sentence open and "4" ends it, so the second call writes both phrases, with
// 2 + 1 = 3 syllables. Accents hold one digit per phone: h e1 l ou2 gives 0102. In "k_a1+t|" the
// phone types are O, N and C.
TEST_F(Qzout, APhraseWithAnEndBreakWritesTheSentence) {
    EXPECT_EQ(Run(Phrase("hello", "h_e1|l_ou2|", "NN", "5_5_5_5", "2")), "");
    EXPECT_EQ(Run(Phrase("cat", "k_a1+t|", "VB", "9_9_3_3", "4")),
              "SENTENCE 0\nnNumberOfWords 2\nnNumberOfSyllables 3\nnNumberOfIps 2\n"
              "nSentenceStartPos 0\nnSentenceEndPos 9\n"
              "PHRASE 0\nnum_words 1\nnum_syllables 2\n"
              "WORD 0\npcText hello\nnNumberOfPhones 4\npcPhonemeCode 1 2 3 4\ncBoundary 2\nnSegment 1\npos 10\n"
              "ph_type ONON\npcAccent 0102\nnNumberOfSyllable 2\n"
              "SYL 0\nphidx 0\nnNumberOfPhones 2\nSYL 1\nphidx 2\nnNumberOfPhones 2\n"
              "PHRASE 1\nnum_words 1\nnum_syllables 1\n"
              "WORD 0\npcText cat\nnNumberOfPhones 3\npcPhonemeCode 5 6 7\ncBoundary 4\nnSegment 1\npos 11\n"
              "ph_type ONC\npcAccent 010\nnNumberOfSyllable 1\n"
              "SYL 0\nphidx 0\nnNumberOfPhones 3\n");
}

TEST_F(Qzout, TheSentenceLimitWritesBeforeAddingAndAResetReportsLostPhrases) {
    EXPECT_EQ(Run(Phrase("a", "a1|", "NN", "1_1_1_1", "2")), "");
    EXPECT_EQ(Run(Phrase("b", "a1|", "XX", "3_3_1_1", "2")), "");
    // Two phrases are already held, the most the configuration allows, so "c" first forces out a
    // sentence of "a" and "b" and then waits itself. The empty pos belongs to "b", whose tag is
    // XX.
    std::string third = Run(Phrase("c", "zz1|", "NN", "5_5_1_1", "2"));
    EXPECT_EQ(third.rfind("SENTENCE 0\nnNumberOfWords 2\n", 0), 0u) << third;
    EXPECT_NE(third.find("pos \n"), std::string::npos) << "an unknown tag is left out";
    EXPECT_TRUE(Reported(tpc, 14, "Sentence truncated in qzout"));
    EXPECT_TRUE(Reported(tpc, 14, "POS tag not mapped to QZ set: tag lost"));
    MVTP_qzout_reset(q, tpc);  // "c" was still pending
    EXPECT_TRUE(Reported(tpc, 2, "QZout context lost"));
}
