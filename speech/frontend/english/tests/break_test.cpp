// The English phrasing on sentences laid out by hand (the prediction trees branch by
// branch, the rule procedures, the prediction's limits and joins, the second pass and the
// pass to synthesis) and on real sentences through the engine's second phase with the
// full-size lexicon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "english/eng_phrase.h"
#include "english/eng_pron.h"
#include "english/eng_tagger.h"
#include "english/phone_inventory.h"
#include "english_host.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"

namespace {

enum {
    CC = 8, CD = 9, DT = 10, IN = 13, JJ = 14, MD = 18, NN = 19, NNP = 20, PRP = 26, PRP_S = 27, RB = 28, TO = 35,
    VB = 37, VBD = 38, VBN = 40, VBZ = 42, WRB = 46, PRPS = 48, CS = 49, OF = 50,
};

int TagOf(const std::string& name) {
    if (name == "PRPS") return PRPS;
    if (name == "OF") return OF;
    for (int i = 0; i < ENG_TAG_COUNT; ++i)
        if (name == VWTAGSET[i]) return i;
    ADD_FAILURE() << "no tag " << name;
    return 0;
}

// Lays out a sentence of "word/TAG" items, each optionally followed by attributes after
// "|": pN punctuation code, cN class, sN subclass, x spelled letter by letter, nN phone
// count (phones AH0 unless given as "=NAME+NAME"), m<char> break mark. Every word is class 2
// with one AH0 phone unless told otherwise; syllables and phrases are not built.
stTTSVar* Lay(const std::string& text, int language = TTS_LANG_US_ENGLISH) {
    stTTSVar* v = gTI_pVariable;
    v->cLanguage = static_cast<int8_t>(language);
    nVen_SetTTS_Variable_UK(language);
    std::istringstream in(text);
    int n = 0;
    for (std::string item; in >> item; ++n) {
        stTTSWord& w = v->astWord[n];
        std::memset(&w, 0, sizeof w);
        std::string attrs;
        if (size_t bar = item.find('|'); bar != std::string::npos) attrs = item.substr(bar + 1), item.resize(bar);
        std::string phones = "AH0";
        if (size_t eq = item.find('='); eq != std::string::npos) phones = item.substr(eq + 1), item.resize(eq);
        const size_t slash = item.find('/');
        std::strncpy(w.szWord, item.substr(0, slash).c_str(), sizeof w.szWord);
        TTS_SetWordPosCode(&w, static_cast<int16_t>(slash == std::string::npos ? NN : TagOf(item.substr(slash + 1))));
        w.nPosCount = 1;
        w.cClass = 2;
        w.cBreak = '\\';
        w.nTextStart = static_cast<int16_t>(10 * n);
        w.nTextEnd = static_cast<int16_t>(10 * n + 5);
        for (size_t at = 0; at <= phones.size();) {
            const size_t plus = std::min(phones.find('+', at), phones.size());
            w.acPhone[w.nPhoneCount++] = static_cast<uint8_t>(nven::eng::PhoneCodeOfName(phones.substr(at, plus - at).c_str()));
            at = plus + 1;
        }
        for (size_t i = 0; i < attrs.size();) {
            const char key = attrs[i++];
            size_t used = 0;
            const int value = i < attrs.size() && (std::isdigit(static_cast<unsigned char>(attrs[i])) != 0)
                                  ? std::stoi(attrs.substr(i), &used)
                                  : 0;
            if (key == 'p') w.cPunct = static_cast<char>(value);
            if (key == 'c') w.cClass = static_cast<int8_t>(value);
            if (key == 's') w.cSubClass = static_cast<int8_t>(value);
            if (key == 'x') w.cPronSource = 1, w.cWordKind = 2;
            if (key == 'n') {
                w.nPhoneCount = static_cast<int16_t>(value);
                for (int k = 0; k < value && k < TTS_WORD_PHONES; ++k) w.acPhone[k] = w.acPhone[0];
            }
            if (key == 'm') w.cBreak = attrs[i++];
            i += used;
        }
    }
    v->nWordCnt = static_cast<int16_t>(n);
    std::memset(IP2_Order_Num, 0, sizeof IP2_Order_Num);
    return v;
}

// The marks after the words, the plain mark shown as ".".
std::string Marks() {
    std::string s;
    for (int i = 0; i < gTI_pVariable->nWordCnt; ++i) s += gTI_pVariable->astWord[i].cBreak == '\\' ? '.' : gTI_pVariable->astWord[i].cBreak;
    return s;
}

std::string WordText(int i) {
    const stTTSWord& w = gTI_pVariable->astWord[i];
    return std::string(w.szWord, strnlen(w.szWord, sizeof w.szWord));
}

// ---- The prediction's trees -------------------------------------------------------------

struct F {
    int prev, cur, next, next2;
    int since = 5, punct = 0, toPunct = 6, index = 5, words = 12, letters = 20;
    stBreakFeature Record() const {
        stBreakFeature f{};
        f.nPrevPOS = static_cast<int16_t>(prev);
        f.nCurPOS = static_cast<int16_t>(cur);
        f.nNextPOS = static_cast<int16_t>(next);
        f.nNext2POS = static_cast<int16_t>(next2);
        f.nWordsSince = static_cast<int16_t>(since);
        f.nPunctFlag = static_cast<int16_t>(punct);
        f.nToPunct = static_cast<int16_t>(toPunct);
        f.nIndex = static_cast<int16_t>(index);
        f.nSentWords = static_cast<int16_t>(words);
        f.nLettersSince = static_cast<int16_t>(letters);
        return f;
    }
};

struct TreeCase {
    const char* branch;
    F f;
    int answer;
};

void ExpectTree(int (*tree)(const stBreakFeature*), std::initializer_list<TreeCase> cases) {
    for (const TreeCase& c : cases) {
        const stBreakFeature f = c.f.Record();
        EXPECT_EQ(tree(&f), c.answer) << c.branch;
    }
}

TEST(BreakTrees, LongTreeOnEachBranch) {
    ExpectTree(IP_LONG_CART, {
        {"conjunction next, two words since", {JJ, NN, CC, NN, 2}, 0},
        {"conjunction next, punctuation", {JJ, NN, CC, NN, 5, 1}, 0},
        {"conjunction next, punctuation 3 away", {JJ, NN, CC, NN, 5, 0, 3}, 0},
        {"conjunction after a determiner", {JJ, DT, CC, NN}, 0},
        {"three words since at index 2", {JJ, NN, CC, NN, 3, 0, 6, 2}, 1},
        {"three words since at index 3", {JJ, NN, CC, NN, 3, 0, 6, 3}, 0},
        {"a modal after the conjunction", {JJ, NN, CC, MD}, 1},
        {"wh-adverb next", {JJ, NN, WRB, NN}, 1},
        {"noun, then a verb after the conjunction", {JJ, NN, CC, VB}, 1},
        {"noun after a determiner, punctuation within 10", {DT, NN, CC, NN, 5, 0, 10}, 1},
        {"noun after a determiner, punctuation past 10", {DT, NN, CC, NN, 5, 0, 11}, 0},
        {"noun after an adjective", {JJ, NN, CC, NN}, 0},
        {"other word after a proper noun", {NNP, RB, CC, NN}, 1},
        {"other word after a noun", {NN, RB, CC, NN}, 0},
        {"finite verb next", {JJ, NN, VBZ, RB, 5, 0, 5, 5, 10}, 1},
        {"finite verb next, three since", {JJ, NN, VBZ, RB, 3, 0, 5, 5, 10}, 0},
        {"finite verb next, eleven since", {JJ, NN, VBZ, RB, 11, 0, 5, 5, 10}, 0},
        {"finite verb next, punctuation", {JJ, NN, VBZ, RB, 5, 1, 5, 5, 10}, 0},
        {"finite verb next, punctuation 4 away", {JJ, NN, VBZ, RB, 5, 0, 4, 5, 10}, 0},
        {"finite verb next after a noun", {NN, NN, VBZ, RB, 5, 0, 5, 5, 10}, 0},
        {"finite verb next, a noun after it", {JJ, NN, VBZ, NN, 5, 0, 5, 5, 10}, 0},
        {"finite verb next, long sentence", {JJ, NN, VBZ, RB, 5, 0, 5, 5, 19}, 0},
        {"finite verb next, long sentence, participle after", {JJ, NN, VBZ, VBN, 5, 0, 5, 5, 19}, 1},
        {"anything else next", {JJ, NN, NN, RB}, 0},
    });
}

TEST(BreakTrees, ShortTreeNeedsEveryCondition) {
    ExpectTree(IP_SHORT_CART, {
        {"all hold", {JJ, NN, IN, DT, 4, 0, 4}, 1},
        {"\"of\" next", {JJ, NN, OF, DT, 4, 0, 4}, 0},
        {"\"of\" here", {JJ, OF, IN, DT, 4, 0, 4}, 0},
        {"three words since", {JJ, NN, IN, DT, 3, 0, 4}, 0},
        {"a noun after the next", {JJ, NN, IN, NN, 4, 0, 4}, 0},
        {"punctuation 3 away", {JJ, NN, IN, DT, 4, 0, 3}, 0},
        {"punctuation here", {JJ, NN, IN, DT, 4, 1, 4}, 0},
    });
}

TEST(BreakTrees, MinorBreakTreeOnEachBranch) {
    ExpectTree(nVen_AP_flag_output, {
        {"function word after a determiner", {DT, PRP, DT, VB}, 0},
        {"conjunction here", {VB, CC, DT, VB}, 0},
        {"adverb next", {VB, PRP, RB, VB}, 0},
        {"pronoun, then a verb two on", {VB, PRP, DT, VB}, 1},
        {"pronoun, a noun two on, early", {VB, PRP, DT, NN, 5, 0, 6, 2}, 1},
        {"adverb, a noun two on", {VB, RB, DT, NN}, 0},
        {"pronoun, a noun two on", {VB, PRP, DT, NN}, 1},
        {"subordinator, a noun two on", {VB, CS, DT, NN}, 0},
        {"noun, a preposition two on, after a modal", {MD, NN, DT, IN}, 0},
        {"noun, a preposition two on", {DT, NN, DT, IN}, 1},
        {"noun, a conjunction two on", {DT, NN, DT, CC}, 0},
        {"noun, a noun two on", {DT, NN, DT, NN, 5, 0, 6, 3}, 1},
        {"noun, a noun two on, first word", {DT, NN, DT, NN, 5, 0, 6, 0}, 0},
        {"noun next", {DT, VB, NN, DT}, 0},
        {"noun after a determiner, punctuation 2 away", {DT, NN, IN, DT, 5, 0, 2}, 1},
        {"noun after a determiner, punctuation next", {DT, NN, IN, DT, 5, 0, 1}, 0},
        {"noun after a modal", {MD, NN, IN, DT}, 0},
        {"noun after a conjunction, conjunction next", {CC, NN, CC, DT}, 1},
        {"noun after a conjunction, determiner two on", {CC, NN, IN, DT}, 1},
        {"noun after a conjunction, many letters", {CC, NN, IN, NN, 5, 0, 6, 5, 12, 112}, 1},
        {"noun after a conjunction, few letters", {CC, NN, IN, NN, 5, 0, 6, 5, 12, 111}, 0},
        {"verb after a noun", {NN, VB, IN, DT}, 0},
        {"verb after a modal, preposition next", {MD, VB, IN, DT}, 1},
        {"verb after a modal, \"to\" next", {MD, VB, TO, DT}, 0},
        {"finite verb after a modal", {MD, VBZ, IN, DT}, 0},
        {"subordinator after a modal", {MD, CS, IN, DT}, 0},
    });
}

// ---- Rules on sentences laid out by hand ------------------------------------------------

TEST(BreakRules, ShortSentencesKeepOnlyClausePunctuationAndSubjects) {
    stTTSVar* v = Lay("yes/UH|p1 he/PRP saw/VBD dog/NN which/WDT barked/VBD");
    nVen_IPLong_PRE_Process(v);
    EXPECT_EQ(Marks(), "[.....");
    EXPECT_EQ(TTS_WordPosCode(&v->astWord[1]), PRPS);
    // One word more and the wh-word rule runs: the noun before "which" wants a break.
    v = Lay("yes/UH|p1 he/PRP saw/VBD dog/NN which/WDT barked/VBD loudly/RB");
    nVen_IPLong_PRE_Process(v);
    EXPECT_EQ(Marks(), "[..a...");
    EXPECT_EQ(IP2_Order_Num[3], 2);
}

TEST(BreakRules, NounBeforeTheFirstVerbOfALongSegment) {
    const struct { const char* text; int at; } cases[] = {
        {"the/DT big/JJ old/JJ red/JJ fat/JJ tall/JJ dog/NN barked/VBD at/IN the/DT man/NN of/IN rome/NNP", 6},
        // A noun tagged as a verb before "is" belongs to the subject: the break follows it.
        {"the/DT big/JJ old/JJ red/JJ fat/JJ tall/JJ man/NN fish/VBZ is/VBZ at/IN the/DT end/NN of/IN it/PRP", 7},
    };
    for (const auto& c : cases) {
        Lay(c.text);
        ASSERT_EQ(nVen_Predict_BreakIndex(), 1);
        EXPECT_EQ(Marks()[c.at], '[') << c.text << ": " << Marks();
    }
    // Too near the segment's end for a full break: a weak one with its request.
    stTTSVar* v = Lay("a/DT b/JJ c/JJ d/JJ e/JJ f/JJ g/JJ h/JJ dog/NN barked/VBD at/IN us/PRP|mZ");
    nVen_IPLong_PostProcess(v);
    EXPECT_EQ(Marks(), "........a..Z");
    EXPECT_EQ(IP2_Order_Num[8], 6);
}

TEST(BreakRules, SpacingTakesBackCrowdedBreaksThatComeBackAsMinorOnes) {
    stTTSVar* v = Lay("a b c d|m[ e f|ma g h i|ma j k l|mZ");
    IP2_Order_Num[5] = 5;
    IP2_Order_Num[8] = 7;
    nVen_Limit_WordNumLength_IPS_Process(v);
    EXPECT_EQ(Marks(), "...[....a..Z");  // two words after "[" is too close; after a taken-back one, not
    nVen_Limit_WordNumLength_AP_Process(v);
    EXPECT_EQ(Marks(), "...[._..a..Z");  // the taken-back request returns as a minor break
}

TEST(BreakRules, OnlyTheLastOfNeighbouringRequestsBecomesAMinorBreak) {
    stTTSVar* v = Lay("a b c d e f g h i j|mZ");
    for (int k : {0, 3, 4, 5, 9}) IP2_Order_Num[k] = 1;
    nVen_Limit_WordNumLength_AP_Process(v);
    EXPECT_EQ(Marks(), "....._...Z");
}

TEST(BreakRules, SpokenNumbersAddressesAndSpelledWords) {
    // An expansion boundary before "at" is minor, before other words an intonation break.
    stTTSVar* v = Lay("mail/NN john/NN|p5 at/IN host/NN|p5 dot/NN com/NN|mZ");
    Processing_Expansion_NUM_URL_EMAIL(v);
    EXPECT_EQ(Marks(), "._.a.Z");
    // A run of more than two number words: minor breaks at its inner boundaries and before it.
    v = Lay("we/PRP paid/VBD them/PRP one/CD|c1 hundred/CD|c1|p5 and/CC|c1 five/CD|c1 dollars/NNS|mZ");
    Processing_Expansion_NUM_URL_EMAIL(v);
    EXPECT_EQ(Marks(), ".._._..Z");
    // A spelled word of three letters or more gets a minor break before it, "U.S." does not.
    v = Lay("the/DT BBC/NNP|x and/CC the/DT U.S./NNP|x and/CC TV/NNP|x|mZ");
    Processing_Expansion_NUM_URL_EMAIL(v);
    EXPECT_EQ(Marks(), "_.....Z");
}

TEST(BreakPrediction, TheAndAAreNeverBrokenByTheFirstTree) {
    // The tree wants a break after the noun before "because"; after "the" or "a" it is refused.
    const std::string before = "big/JJ old/JJ red/JJ fat/JJ tall/JJ wide/JJ ";
    const std::string after = " because/CS good/JJ fine/JJ kind/JJ nice/JJ calm/JJ";
    Lay(before + "dog/NN" + after);
    ASSERT_EQ(nVen_Predict_BreakIndex(), 1);
    EXPECT_EQ(Marks()[6], '[');
    for (const char* word : {"the", "THE", "a", "A"}) {
        Lay(before + word + "/NN" + after);
        ASSERT_EQ(nVen_Predict_BreakIndex(), 1);
        EXPECT_NE(Marks()[6], '[') << word;
    }
}

TEST(BreakPrediction, PhraseHalfPhoneLimit) {
    // Seven words of 100 phones: the seventh would pass 1,200 half-phones.
    Lay("p|n100 q|n100 r|n100 s|n100 t|n100 u|n100 v|n100");
    ASSERT_EQ(nVen_Predict_BreakIndex(), 1);
    const std::string marks = Marks();
    EXPECT_EQ(marks[5], '[') << marks;
    EXPECT_EQ(std::count(marks.begin(), marks.end(), '['), 1) << marks;
    // A first word of more than 600 phones cannot be brought under the limit.
    stTTSVar* v = Lay("a b");
    v->astWord[0].nPhoneCount = 601;
    v->nPhraseCnt = -1;
    EXPECT_EQ(nVen_Predict_BreakIndex(), 0);
    EXPECT_EQ(v->nWordCnt, 2);
    EXPECT_EQ(v->nPhraseCnt, -1);  // no phrases built
}

TEST(BreakPrediction, QuestionEnd) {
    const struct { const char* text; int mode; char mark; } cases[] = {
        {"really/RB|p4", 0, '^'},
        {"why/WRB|p4", 0, '^'},          // parametric: every question rises
        {"why/WRB|p4", 2, 'Z'},          // unit selection: a wh-question falls
        {"really/RB|p4", 2, '^'},
        {"and/CC so/RB why/WRB not/RB|p4", 2, 'Z'},      // after conjunctions and adverbs
        {"you/PRP came/VBD|p1 why/WRB|p4", 2, 'Z'},      // a later clause
        {"you/PRP came/VBD|p1 and/CC|p1 why/WRB|p4", 2, 'Z'},
        {"you/PRP came/VBD here/RB|p4", 2, '^'},
        {"you/PRP came/VBD|p2", 0, 'Z'},
    };
    for (const auto& c : cases) {
        stTTSVar* v = Lay(c.text);
        g_nTTS_SynthesisMode = c.mode;
        ASSERT_EQ(nVen_Predict_BreakIndex(), 1);
        EXPECT_EQ(v->astWord[v->nWordCnt - 1].cBreak, c.mark) << c.text << " mode " << c.mode;
    }
    g_nTTS_SynthesisMode = 0;
}

TEST(BreakPrediction, ApostropheJoinsStayWithinTheRecord) {
    const std::string long54(54, 'a');
    const struct { std::string text; int words; std::string joined; } cases[] = {
        {"do|c7|n60|m] n't|n59", 1, "don't"},
        {"do|c7|n60|m] n't|n60", 2, "do"},        // 120 phones leave no room for the end mark
        {"do|n10|m] n't|n10", 2, "do"},           // not one token with an apostrophe
        {"cat|c7|m] 's|c7|m] 's", 2, "cat's"},    // a record takes in one part only
        {long54 + "|c7|m] 's'''", 1, long54 + "'s'''"},  // 59 bytes
        {long54 + "|c7|m] 's''''", 2, long54},           // 60 would lose the end
    };
    for (const auto& c : cases) {
        stTTSVar* v = Lay(c.text);
        const int n = v->nWordCnt;
        v->astWord[n - 1].cBreak = 'Z';
        v->astWord[0].nSylCount = 2;
        v->astWord[1].nSylCount = 1;
        Merge_ApostropheWord(v);
        ASSERT_EQ(v->nWordCnt, c.words) << c.text;
        EXPECT_EQ(WordText(0), c.joined);
        if (c.words == 1) {
            EXPECT_EQ(v->astWord[0].cBreak, 'Z');
            EXPECT_EQ(v->astWord[0].nSylCount, 3);
            EXPECT_EQ(v->astWord[0].nTextEnd, 15);
            EXPECT_EQ(v->astWord[0].nPhoneCount, c.text[0] == 'd' ? 119 : 2);
            EXPECT_EQ(v->astWord[0].acPhone[v->astWord[0].nPhoneCount], 0);
        }
    }
}

// ---- The second pass ----------------------------------------------------------------------

TEST(SecondPass, UkRevisesWeakMarksButNeverTheLast) {
    stTTSVar* v = Lay("three/CD|ma and/CC|m] up/VB|s1|ma there/NN|m[ now/NN|ma");
    v->nSylTotal = 5;
    ASSERT_EQ(nVen_Predict_BreakIndex_UK(), 1);
    // A number before "and", then a verb: a minor break three or more words from punctuation;
    // "]" and a hyphen piece become plain without the tree; "[" and the last mark stay.
    EXPECT_EQ(Marks(), "_..[a");
    EXPECT_EQ(v->nPhraseCnt, 2);
    v = Lay("and/CC|ma of/IN|m_ on/IN");
    ASSERT_EQ(nVen_Predict_BreakIndex_UK(), 1);
    EXPECT_EQ(Marks(), "...");  // after a conjunction or a preposition always plain
    v = Lay("yes|ma");
    ASSERT_EQ(nVen_Predict_BreakIndex_UK(), 1);
    EXPECT_EQ(Marks(), "a");
    EXPECT_EQ(v->nPhraseCnt, 1);
}

TEST(SecondPass, UsPromotesWeakBreaksAndKeepsOrDropsMinorOnes) {
    stTTSVar* v = Lay("dog/NN|ma big/JJ|m_ the/DT|m_ and/CC this/DT|mZ");
    ASSERT_EQ(nVen_Predict_BreakIndex_US2(), 1);
    EXPECT_EQ(Marks(), "[._.Z");
    EXPECT_EQ(v->nPhraseCnt, 2);
}

// ---- The pass to synthesis ----------------------------------------------------------------

class PassTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_stPlaySyncInfo.nNextEntry = 0;
        std::memset(xpit, 7, sizeof xpit);
        std::memset(xLdur, 7, sizeof xLdur);
        std::memset(xRdur, 7, sizeof xRdur);
    }
    static void Prepare(const std::string& text, int language = TTS_LANG_US_ENGLISH) {
        stTTSVar* v = Lay(text, language);
        SentenceSyllableAnalysis(v);
        Build_PhraseStructure(v);
    }
    static std::string Codes() {
        std::string s;
        for (int i = 0; i < g_nPhones; ++i) s += static_cast<char>(alphabet_ID[i]);
        return s;
    }
};

TEST_F(PassTest, StrengthsAndSilencesFollowTheMarks) {
    const struct { const char* phones; char mark; int last, silence; } cases[] = {
        {"Y+EH1+S", '^', 4, 4},
        {"S+IY1", '^', 9, 4},       // a stressed vowel ends the word
        {"G+OW1", 'Z', 8, 3},
        {"D+AO1+G", '[', 3, 3},
        {"G+OW1", '_', 7, 0},       // a minor break has no silence
        {"D+AO1+G", '\\', 1, 0},
    };
    for (const auto& c : cases) {
        Prepare(std::string("w=") + c.phones + "|m" + c.mark + " now=N+AW1|mZ");
        ASSERT_EQ(Pass_To_Synthesis_US(), 1);
        const int n = static_cast<int>(std::count(c.phones, c.phones + std::strlen(c.phones), '+')) + 1;
        const int last = 2 + n - 1;
        EXPECT_EQ(st_Bnd[last], c.last) << c.phones << " " << c.mark;
        EXPECT_EQ(alphabet_ID[last + 1] == '#', c.silence != 0) << c.phones << " " << c.mark;
        if (c.silence) {
            EXPECT_EQ(st_Bnd[last + 1], c.silence);
            EXPECT_EQ(st_Bnd[last + 2], c.silence);
        }
        EXPECT_EQ(g_nPhones, 2 + n + (c.silence ? 2 : 0) + 2 + 2);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(alphabet_ID), 2), "##");
    for (int i = 0; i < TTS_MAX_PHONES; ++i) ASSERT_EQ(xpit[i] | xLdur[i] | xRdur[i], 0) << i;
}

TEST_F(PassTest, SpelledWordsAloneAreFlagged) {
    Prepare("the=DH+AH0|m[ BBC=B+IY1+B+IY1+S+IY1|x now=N+AW1|mZ");
    ASSERT_EQ(Pass_To_Synthesis_US(), 1);
    std::string flags;
    for (int i = 0; i < g_nPhones; ++i) flags += static_cast<char>('0' + alphabet_flag[i]);
    EXPECT_EQ(flags, "0000" "00" "111111" "00" "00");
    EXPECT_EQ(g_nPhones, 16);
}

TEST_F(PassTest, PlaySyncEntriesWrapPast300) {
    g_stPlaySyncInfo.nNextEntry = 298;
    Prepare("a b c d|mZ");
    ASSERT_EQ(Pass_To_Synthesis_UK(), 1);
    const int expect[] = {298, 298, 298, 299, 0, 1, 1, 1};
    ASSERT_EQ(g_nPhones, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(WordIndex_of_phone[i], expect[i]) << i;
    EXPECT_EQ(g_stPlaySyncInfo.nNextEntry, 2u);
    EXPECT_EQ(g_stPlaySyncInfo.astWordSpan[299].nStart, 10);
    EXPECT_EQ(g_stPlaySyncInfo.astWordSpan[1].nStart, 30);
    EXPECT_EQ(g_stPlaySyncInfo.astSentSpan[0].nEnd, 35);
}

TEST_F(PassTest, LongSentencesAreCutAndOnlyTheirWholeWordsRegistered) {
    // 2 + 3 x 120 phones: cut to 290 entries in the third word, which is not registered.
    for (bool uk : {false, true}) {
        g_stPlaySyncInfo.nNextEntry = 10;
        Prepare("a|n120 b|n120 c|n120|mZ", uk ? TTS_LANG_UK_ENGLISH : TTS_LANG_US_ENGLISH);
        ASSERT_EQ(uk ? Pass_To_Synthesis_UK() : Pass_To_Synthesis_US(), 1);
        EXPECT_EQ(g_nPhones, 290);
        EXPECT_EQ(alphabet_ID[289], '#');
        EXPECT_EQ(alphabet_ID[290], '#');
        EXPECT_EQ(st_Bnd[290], 3);
        EXPECT_EQ(st_Bnd[288], uk ? 0 : 3);
        EXPECT_EQ(g_stPlaySyncInfo.nNextEntry, 12u);
    }
    // Silences already at 288 and 289: the sentence ends there.
    g_stPlaySyncInfo.nNextEntry = 0;
    Prepare("a|n120|m[ b|n120|m[ c|n42|m[ d|n30|mZ");
    ASSERT_EQ(Pass_To_Synthesis_US(), 1);
    EXPECT_EQ(g_nPhones, 289);
    EXPECT_EQ(g_stPlaySyncInfo.nNextEntry, 2u);
}

TEST_F(PassTest, ACutPastTheLastPhoneTakesNoStaleWordIndex) {
    // Exactly 290 entries: the cut's second silence lies past them, where an earlier
    // sentence's word index still stands; the words registered are those before the last.
    WordIndex_of_phone[290] = 299;
    Prepare("a|n120 b|n120 c|n48");
    ASSERT_EQ(Pass_To_Synthesis_US(), 1);
    EXPECT_EQ(g_nPhones, 290);
    EXPECT_EQ(g_stPlaySyncInfo.nNextEntry, 2u);
}

TEST_F(PassTest, AWordThatWouldPassTheArraysIsNotTaken) {
    // Nine words of 120 phones: the ninth starts at 962, below 971, and would run to 1,082.
    Prepare("a|n120 b|n120 c|n120 d|n120 e|n120 f|n120 g|n120 h|n120 i|n120 j|n120|mZ");
    ASSERT_EQ(Pass_To_Synthesis_US(), 1);
    EXPECT_EQ(g_nPhones, 290);
}

TEST_F(PassTest, AnEmptySentenceHasItsLeadingSilenceOnly) {
    gTI_pVariable->nWordCnt = 0;
    gTI_pVariable->nPhraseCnt = 0;
    g_stPlaySyncInfo.nNextEntry = 5;
    ASSERT_EQ(Pass_To_Synthesis_US(), 1);
    EXPECT_EQ(g_nPhones, 2);
    EXPECT_EQ(g_stPlaySyncInfo.nNextEntry, 5u);
}

// ---- Real sentences through the engine's second phase -------------------------------------

class PhaseTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(nVen_TTS_fopen(&g_iorec_TagDict, US_LEXICON_PATH, "rb"), 1); }
    void TearDown() override {
        nVen_TTS_fclose(&g_iorec_TagDict);
        g_nTTS_SynthesisMode = 0;
        g_nTTS_VoiceActor = 0;
    }
    std::vector<nven::eng::host::Sentence> Analyse(const std::string& text, int mode = 0, int actor = 0) {
        text_ = text;
        nven::eng::host::Start(text_, TTS_LANG_US_ENGLISH);
        g_nTTS_SynthesisMode = mode;
        g_nTTS_VoiceActor = actor;
        std::vector<nven::eng::host::Sentence> out;
        for (;;) {
            nven::eng::host::Sentence s = nven::eng::host::Next(nven::eng::host::Depth::kAnalyse);
            if (s.phase == 0) break;
            EXPECT_EQ(s.analysed, 1) << text;
            out.push_back(s);
        }
        return out;
    }
    static std::string Marks(const nven::eng::host::Sentence& s) {
        std::string m;
        for (const auto& w : s.words) m += w.mark == '\\' ? '.' : w.mark;
        return m;
    }
    std::string text_;
};

TEST_F(PhaseTest, OneWordSentences) {
    const struct { const char* text; int mode; const char* marks; } cases[] = {
        {"Yes.", 0, "Z"}, {"Really?", 0, "^"}, {"Why?", 0, "^"}, {"Why?", 2, "Z"}, {"Really?", 2, "^"},
    };
    for (const auto& c : cases) {
        auto s = Analyse(c.text, c.mode);
        ASSERT_EQ(s.size(), 1u) << c.text;
        EXPECT_EQ(Marks(s[0]), c.marks) << c.text << " mode " << c.mode;
    }
}

TEST_F(PhaseTest, ClausePunctuationInAShortSentence) {
    auto s = Analyse("Well, he saw it.");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(Marks(s[0]).front(), '[');
    EXPECT_EQ(Marks(s[0]).back(), 'Z');
}

TEST_F(PhaseTest, ApostrophePartsJoinTheirWords) {
    auto s = Analyse("The cat's bowl is red. We don't go. The BBC's van left.");
    ASSERT_EQ(s.size(), 3u);
    ASSERT_EQ(s[0].words.size(), 5u);
    EXPECT_EQ(s[0].words[1].text, "cat's");
    EXPECT_EQ(s[0].words[1].end, 8);
    EXPECT_EQ(s[0].words[1].phones.size(), 4u);  // K AE1 T and S
    ASSERT_EQ(s[1].words.size(), 3u);
    EXPECT_EQ(s[1].words[1].text, "don't");
    EXPECT_EQ(s[1].words[1].start, 26);
    EXPECT_EQ(s[1].words[1].end, 30);
    // After a spelled word no apostrophe boundary is set, so the parts stay apart.
    ASSERT_EQ(s[2].words.size(), 5u);
    EXPECT_EQ(s[2].words[1].text, "BBC");
    EXPECT_NE(s[2].words[1].mark, ']');
}

TEST_F(PhaseTest, HyphenatedPiecesStayTogether) {
    auto s = Analyse("It is a well-known plan of the old town council.");
    ASSERT_EQ(s.size(), 1u);
    ASSERT_GE(s[0].words.size(), 5u);
    EXPECT_EQ(s[0].words[3].text, "well");
    EXPECT_EQ(s[0].words[3].mark, '\\');
    EXPECT_EQ(s[0].words[4].mark, '\\');
}

TEST_F(PhaseTest, VoicesOneAndFiveRunTheSecondPass) {
    const std::string text = "The quick brown fox jumped over the lazy dog because it was hungry and the weather in the "
                             "city was getting colder every day.";
    const std::string first = Marks(Analyse(text, 0, 0).at(0));
    ASSERT_NE(first.find('a'), std::string::npos) << first;
    for (int actor : {1, 5}) {
        const std::string second = Marks(Analyse(text, 0, actor).at(0));
        ASSERT_EQ(second.size(), first.size());
        EXPECT_EQ(second.find('a'), std::string::npos) << second;
        for (size_t i = 0; i < first.size(); ++i)
            if (first[i] == 'a') EXPECT_EQ(second[i], '[') << i;
        EXPECT_EQ(second.back(), first.back());
    }
    for (int actor : {2, 3}) EXPECT_EQ(Marks(Analyse(text, 0, actor).at(0)), first) << actor;
}

TEST_F(PhaseTest, UnitSelectionGetsThePhonesOfEverySentence) {
    auto s = Analyse("Call the BBC now. Where is it?", 2);
    ASSERT_EQ(s.size(), 2u);
    // "Call the BBC now.": the leading silence, the words with the spelled one flagged, the
    // closing silence; the phrases hold every word.
    ASSERT_EQ(s[0].phones.size(), 2u + 3 + 2 + 6 + 2 + 2);
    EXPECT_EQ(s[0].phones[0].code, '#');
    EXPECT_EQ(s[0].phones.back().code, '#');
    for (size_t i = 0; i < s[0].phones.size(); ++i) EXPECT_EQ(s[0].phones[i].spelled, i >= 7 && i < 13 ? 1 : 0) << i;
    int words = 0;
    for (const auto& p : s[0].phrases) words += p.words;
    EXPECT_EQ(words, 4);
    EXPECT_EQ(s[1].phones.front().entry, 4);  // the second sentence's words follow the first's
}

}  // namespace
