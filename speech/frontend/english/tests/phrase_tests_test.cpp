// The break rules' building blocks on sentences laid out by hand: idioms at the ends of a
// sentence, objective pronouns, the chink test's retagging of conjunction idioms, and the
// POS-class and word-list tests.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "english/eng_phrase.h"
#include "english/eng_tagger.h"

namespace {

enum { CC = 8, IN = 13, JJ = 14, NN = 19, VB = 37, VBG = 39, CS = 49 };

// Lays the words out as a sentence, each with its tag (NN unless given as "word/tag").
stTTSVar* Sentence(const std::string& text) {
    stTTSVar* v = gTI_pVariable;
    std::istringstream in(text);
    int n = 0;
    for (std::string w; in >> w; ++n) {
        stTTSWord& r = v->astWord[n];
        std::memset(&r, 0, sizeof r);
        int tag = NN;
        size_t slash = w.find('/');
        if (slash != std::string::npos) tag = std::stoi(w.substr(slash + 1)), w.resize(slash);
        std::strncpy(r.szWord, w.c_str(), sizeof r.szWord);
        TTS_SetWordPosCode(&r, static_cast<int16_t>(tag));
        r.nPosCount = 1;
    }
    v->nWordCnt = static_cast<int16_t>(n);
    return v;
}

TEST(PhraseTests, Idioms) {
    const struct { const char* text; int k; int conjunction, idiom; } cases[] = {
        {"such as", 1, 1, 0},
        {"SUCH As", 1, 1, 0},                      // letter case does not matter
        {"things such as these", 2, 1, 0},
        {"as soon as", 2, 2, 0},                   // also when it starts the sentence
        {"in order to", 2, 2, 0},
        {"even though", 1, 1, 0},
        {"as", 0, 0, 0},
        {"go up and down now", 2, 0, 1},
        {"go up and down", 2, 0, 0},               // "down" is the last word
        {"up and down now", 1, 0, 0},              // "up" is the first word: k of "and" is 1
        {"go up and over now", 2, 0, 0},           // "and" tries no other rows
        {"go one after the other now", 2, 0, 1},
        {"go one after the other", 2, 0, 0},       // "other" is the last word
        {"go one after another and more", 2, 0, 1},
        {"go one after another now", 2, 0, 0},     // two words must follow "after"
        {"go step by step now", 2, 0, 1},
        {"go second to none now", 2, 0, 1},
    };
    for (const auto& c : cases) {
        stTTSVar* v = Sentence(c.text);
        EXPECT_EQ(IsIdiomsConjunction(v, c.k), c.conjunction) << c.text;
        EXPECT_EQ(IsIdioms(v, c.k), c.idiom) << c.text;
    }
    const struct { const char* text; int k; int expect; } prepositions[] = {
        {"we keep up with them", 3, 1}, {"it is far from here", 3, 1}, {"far from here", 1, 0},
        {"we keep up to them", 3, 0},   {"they succeed in it", 2, 1},
    };
    for (const auto& c : prepositions) EXPECT_EQ(IsPrepositionIdioms(Sentence(c.text), c.k), c.expect) << c.text;
}

TEST(PhraseTests, WordsInTheirSentence) {
    stTTSVar* v = Sentence("saw/38 them/26 and/8 it/26");
    EXPECT_EQ(IsObjectivePronoun("them", v, 1), 1);
    EXPECT_EQ(IsObjectivePronoun("it", v, 3), 0);  // after a conjunction
    v = Sentence("saw/38 it/26");
    EXPECT_EQ(IsObjectivePronoun("it", v, 1), 1);  // after a verb
    v = Sentence("it/26 works/42");
    EXPECT_EQ(IsObjectivePronoun("it", v, 0), 0);  // at the start
    EXPECT_EQ(IsObjectivePronoun("you", v, 0), 0);
    EXPECT_EQ(IsObjectivePronoun("Her", v, 0), 1);
    v = Sentence("she us them me");
    EXPECT_EQ(Objective_Pronoun_Form(v, 1), 0);  // "us" is not in the list
    EXPECT_EQ(Objective_Pronoun_Form(v, 2), 1);
    v = Sentence("more/15 than x not no");
    EXPECT_EQ(Compare_THAN_Cond(v, 1), 1);
    EXPECT_EQ(Compare_THAN_Cond(v, 0), 0);
    EXPECT_EQ(Check_negative_Codition(v, 3), 1);
    EXPECT_EQ(Check_negative_Codition(v, 4), 1);
    EXPECT_EQ(Check_negative_Codition(v, 2), 0);
    v = Sentence("a b c d e f g");
    for (int i = 0; i < 7; ++i) v->astWord[i].cBreak = ' ';
    EXPECT_EQ(Limited_Position(0, 7, v, 3), 1);
    EXPECT_EQ(Limited_Position(0, 7, v, 5), 1);
    EXPECT_EQ(Limited_Position(0, 7, v, 6), 0);  // fewer than two words after it
    EXPECT_EQ(Limited_Position(3, 7, v, 3), 0);
    v->astWord[4].cBreak = '_';
    EXPECT_EQ(Limited_Position(0, 7, v, 3), 0);  // a minor break next to it
    v->astWord[2].cBreak = 'd';
    EXPECT_EQ(YES_BOUNDARY_CHECK(v, 2), 0);
    EXPECT_EQ(YES_BOUNDARY_CHECK(v, 3), 1);
}

TEST(PhraseTests, ChinksAndChunks) {
    // "such" of "such as" becomes CC with flag 0; "as" keeps its chunk.
    stTTSVar* v = Sentence("fruits such/14 as/49 apples/22 are/41 good/14");
    Parsing_ChinkChunk(v);
    EXPECT_EQ(TTS_WordPosCode(&v->astWord[1]), CC);
    EXPECT_EQ(ChinkChunkFlag[1], 0);
    EXPECT_EQ(ChinkChunkFlag[2], 1);
    const struct { const char* text; int k; int expect; } cases[] = {
        {"we/26 walk/41 in/13 it/26", 2, 0},           // a preposition never
        {"it/26 rains/42 and/8 runs/42 home now", 2, 1}, // CC before a verb
        {"it/26 rains/42 and/8 we/26 go/41 home", 2, 0},
        {"cats/22 and/8 dogs/22 run/41 fast", 1, 0},
        {"cats/22 and/8 dogs/22", 1, 1},               // CC at the end
        {"he/26 wants/42 to/35 go/37 now", 2, 0},       // TO after a verb
        {"the plan to/35 go/37 now", 2, 1},
        {"the plan to/35 home/19 now", 2, 0},           // TO before no verb
        {"not/28 to/35 go/37 now", 1, 0},
        {"saw/38 them/26 go", 1, 0},                    // objective pronoun
        {"and/8 they/26 go", 1, 0},
        {"so/28 they/26 go", 1, 1},
        {"the man walked/38 home", 2, 1},
        {"the man walking/39 home", 2, 0},              // VBG after no verb
        {"is/42 walking/39 home", 1, 1},
        {"fast/14 as/49 ever", 1, 0},                   // CS "as" after an adjective
        {"run as/49 ever", 1, 1},
        {"the man because/49 he/26", 2, 1},
    };
    for (const auto& c : cases) {
        stTTSVar* s = Sentence(c.text);
        EXPECT_EQ(IsChink(TTS_WordPosCode(&s->astWord[c.k]), s, c.k, ChinkChunkFlag), c.expect) << c.text;
    }
    v = Sentence("we/26 walked/38 home and/8 we/26 sang/38 there");
    EXPECT_EQ(Parsing_ChinkChunk(v), 3);  // we, walked, sang; not "we" after "and", never the last word
    EXPECT_EQ(ChinkChunkFlag[6], 1);
}

TEST(PhraseTests, ClassesAndLists) {
    EXPECT_TRUE(IsVerb_ITCART_MD(18) && !IsVerb_ITCART_MD(VBG) && IsVerb_ITCART_MD(42));
    EXPECT_TRUE(IsVerb_Limit_Cart(38) && !IsVerb_Limit_Cart(VB) && !IsVerb_Limit_Cart(VBG));
    EXPECT_TRUE(IsNounStyle(9) && IsNounStyle(10) && IsNounStyle(27) && !IsNounStyle(JJ));
    EXPECT_TRUE(Cond_CC_CS(CC) && Cond_CC_CS(CS) && !Cond_CC_CS(IN));
    EXPECT_TRUE(IsWh(43) && IsWh(46) && !IsWh(47));
    EXPECT_TRUE(IsVerbal(18) && !IsVerb(18));
    EXPECT_TRUE(Sverb_For_PRPS("Says") && !Sverb_For_PRPS("saying"));
    EXPECT_TRUE(Modify_Prp_Pos_inform("I") && Prepostion_Lead_Paragraph("till") && ChechErr_NN_ToVerb("were"));
    EXPECT_TRUE(Modify_IN_Pos_inform("OF") && !Modify_IN_Pos_inform("off"));
}

}  // namespace
