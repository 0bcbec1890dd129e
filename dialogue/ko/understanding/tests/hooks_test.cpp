// The Korean turn hooks: cancel, yes/no and call words, the task manager's remapping,
// the entity-tagged tokens and tagged texts, the word-inclusion test, the exact sentence
// cache and the creation over a whole Korean root.
#include <dialogue/ko_understanding.h>

#include <dialogue/core_hooks.h>
#include <dialogue/ko_ne.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_core.h>
#include <dialogue/nlu_create.h>
#include <dialogue/nlu_process.h>
#include <dialogue/nlu_sentence.h>
#include <dialogue/norm_regex.h>
#include <dialogue/rep_annot.h>
#include <dialogue/sentence_cache.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ko_understanding_fixture.h"

namespace {

// Checks the hooks from the inside out: first word tests on bare strings, then the remapping and
// tagging over turns and tokens set by hand, then the real analyser and NLU_Create over a
// temporary resource root. The fixtures share one sentence record and one dialog record, so a
// reference taken for an earlier turn shows the later turn's data, and a turn's checks must come
// before the next is set up. Offsets count bytes of CP949 text, two to a Hangul syllable.
TEST(KoTurnWords, CancelPhrasesMatchTheWholeUtterance) {
    // Spaces inside a phrase are accepted, as in 취소 해 줘, but a leading space or an added 요 makes
    // it another utterance and gives 0.
    const struct {
        const char* text;
        int cancel;
    } cases[] = {{"그만 해", 1}, {"그만해", 1}, {"취소 해 줘", 1}, {"cancel", 1},
                 {"그만해요", 0}, {" 그만해", 0}, {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(Check_Cancel_Text_KOR(c.text), c.cancel) << c.text;
    EXPECT_EQ(Check_Cancel_Text_KOR(nullptr), 0);
}

TEST(KoTurnWords, YesNoGroupsDecideInOrder) {
    // 1 is yes, 0 is no and -1 is undecided, which is also the answer for an empty text.
    const struct {
        const char* bare;
        int answer;
    } cases[] = {
        {"아니좋아", 0},  // a contained no word wins over a contained yes word
        {"좋아", 1},     {"네", 1},     {"몰라", -1}, {"nope", 0},
        {"ohnope", -1},  // "nope" only counts whole; no other word is in the text
        {"아니", 0},     {"그래그래", 1}, {"", -1},
    };
    NluSentence s{};
    for (const auto& c : cases) {
        xstrncpy(s.nospace_text, c.bare, sizeof(s.nospace_text));
        EXPECT_EQ(Search_YesNo_KOR(&s), c.answer) << c.bare;
    }
}

TEST(KoTurnWords, CallWordsAnywhereInTheText) {
    EXPECT_EQ(IsExist_Call_Dial_Word_KOR("엄마한테 연락처 보여줘"), 1);
    EXPECT_EQ(IsExist_Call_Dial_Word_KOR("문자"), 1);
    EXPECT_EQ(IsExist_Call_Dial_Word_KOR("날씨 알려줘"), 0);
}

class KoRemap : public KoHooks {
protected:
    // Resets dialog_.current completely and returns it, so what an earlier case added to the
    // entity list or the flags is gone. dialog_.mode lies outside it and stays as it was.
    SentenceInfo& Turn(int domain, int main_action, const char* utterance) {
        SentenceInfo& s = dialog_.current;
        s = {};
        s.domain = domain;
        s.main_action = main_action;
        xstrncpy(s.user_utterence, utterance, sizeof(s.user_utterence));
        // Filled slots keep the rules for a missing value from firing; a test opens one with
        // Empty.
        std::string slots(DM_SLOT_SIZE - 1, '1');  // every slot filled
        xstrncpy(s.slot, slots.c_str(), sizeof(s.slot));
        // The alarm rule asks for 2, so with 1 no turn becomes a schedule unless a test sets the
        // stamp itself.
        s.time_not_past = 1;
        return s;
    }
    // An empty slot is the character '0', not a zero byte, which would cut the string short.
    static void Empty(SentenceInfo& s, int slot) { s.slot[slot] = '0'; }
    static std::string Names(const SentenceInfo& s) {
        std::string out;
        for (int i = 0; i < s.ne_count; ++i) out += std::string(s.ne[i].name) + "=" + s.ne[i].annotation + " ";
        return out;
    }
};

TEST_F(KoRemap, WorldClockWithoutWorldWordAsksTheTime) {
    const struct {
        int mode;
        const char* utterance;
        int expected;
    } cases[] = {{0, "지금 몇 시야", 1102}, {0, "세계 시간 알려줘", 1101}, {1, "지금 몇 시야", 1101}};
    // Slot 24 is empty in all three cases, so what keeps 1101 is the word 세계 in the second and
    // mode 1 in the third.
    for (const auto& c : cases) {
        dialog_.mode = c.mode;
        SentenceInfo& s = Turn(4, 1101, c.utterance);
        Empty(s, 24);
        EXPECT_EQ(TM_Change_MainAction_KOR(&dialog_), 1);
        EXPECT_EQ(s.main_action, c.expected) << c.utterance << " mode " << c.mode;
    }
    // Mode goes back to 0, since Turn does not touch it; otherwise mode 1 alone would keep 1101
    // and the filled slot would prove nothing.
    dialog_.mode = 0;
    SentenceInfo& filled = Turn(4, 1101, "지금 몇 시야");
    TM_Change_MainAction_KOR(&dialog_);
    EXPECT_EQ(filled.main_action, 1101) << "a city in slot 24 keeps the world clock";
}

TEST_F(KoRemap, StockCompanyBecomesWebSearchOnlyWithItsSlot) {
    SentenceInfo& s = Turn(15, 14002, "삼성 주가");
    NeItem& stock = s.ne[s.ne_count++];
    stock = {};
    xstrncpy(stock.name, "stock_name", sizeof(stock.name));
    xstrncpy(stock.annotation, "삼성", sizeof(stock.annotation));
    EXPECT_EQ(TM_Change_MainAction_KOR(&dialog_), 1);
    EXPECT_EQ(s.domain, 2);
    EXPECT_EQ(s.main_action, 12001);
    // The shared rules that follow may add their own entities.
    EXPECT_EQ(Names(s).rfind("web_contents=삼성 web_category=stock ", 0), 0u) << Names(s);

    SentenceInfo& empty = Turn(15, 14002, "주가");
    // With slot 28 empty the hook returns before the domain change, the web_category entity and
    // the shared rules, hence the empty entity list.
    Empty(empty, 28);
    EXPECT_EQ(TM_Change_MainAction_KOR(&dialog_), 1);
    EXPECT_EQ(empty.domain, 15) << "the hook ends at once";
    EXPECT_EQ(empty.main_action, 14002);
    EXPECT_EQ(empty.ne_count, 0);
}

TEST_F(KoRemap, AlarmWithADateBecomesAScheduleOnlyWhenTheTimeStampSaysSo) {
    const struct {
        int time_stamp;
        const char* date;
        int expected;
    } cases[] = {{2, "dt_day", 1071}, {1, "dt_day", 1001}, {2, "dt_week_day", 1001}};
    // The second case has a date but the wrong stamp; the third has stamp 2, but TM_Has_Date does
    // not take dt_week_day for a date.
    for (const auto& c : cases) {
        SentenceInfo& s = Turn(4, 1001, "내일 알람 맞춰줘");
        s.time_not_past = c.time_stamp;
        NeItem& date = s.ne[s.ne_count++];
        date = {};
        xstrncpy(date.name, c.date, sizeof(date.name));
        TM_Change_MainAction_KOR(&dialog_);
        EXPECT_EQ(s.main_action, c.expected) << c.date << " " << c.time_stamp;
        if (c.expected == 1071) {
            EXPECT_EQ(Names(s), std::string(c.date) + "= vc_contents=알람(alarm) vc_notify=알림 ");
            EXPECT_EQ(s.tm.tm_change_action, 1);
        } else {
            EXPECT_EQ(s.tm.tm_change_action, 0);
        }
    }
}

TEST_F(KoRemap, SearchesWithoutDirectionGetTheIncomingOne) {
    SentenceInfo& s = Turn(4, 1082, "문자 찾아줘");
    TM_Change_MainAction_KOR(&dialog_);
    EXPECT_EQ(Names(s), "vc_in=<empty> ");
    SentenceInfo& out = Turn(4, 1082, "보낸 문자 찾아줘");
    // The direction counts by its name alone: vc_out has no annotation here and still keeps vc_in
    // away.
    NeItem& direction = out.ne[out.ne_count++];
    direction = {};
    xstrncpy(direction.name, "vc_out", sizeof(direction.name));
    TM_Change_MainAction_KOR(&dialog_);
    EXPECT_EQ(Names(out), "vc_out= ");
}

// 내일 엄마에게 전화: 내일 at 0..4, 엄마 at 5..9, 에게 at 9..13, 전화 at 14..18.
class KoTagged : public KoHooks {
protected:
    NluSentence& Call() {
        NluSentence& s = Sentence("내일 엄마에게 전화");
        AddToken(s, "내일", "NC", 0, 4);
        AddToken(s, "엄마", "NC", 5, 9);
        AddToken(s, "에게", "JCA", 9, 13);
        AddToken(s, "전화", "NC", 14, 18);
        // AddEntity derives the ends from the texts, 0 + 4 and 5 + 4, so the entities cover the
        // tokens 내일 and 엄마 exactly.
        AddEntity(s, "dt_day", "내일", 0);
        AddEntity(s, "vc_contact", "엄마", 5);
        return s;
    }
};

TEST_F(KoTagged, TaggedTextsOfACallToMother) {
    NluSentence& s = Call();
    // Make_Tagged_Text has no parameter and works on the global record, which s refers to. Text
    // outside the entities is copied, so 에게 follows the bracket directly.
    EXPECT_EQ(Make_Tagged_Text(), 1);
    EXPECT_STREQ(s.tagged_text, "<내일:dt_day> <엄마:vc_contact>에게 전화");
    EXPECT_STREQ(s.pattern_text, "<dt_day> <vc_contact>에게 전화");
    // An entity before the previous one's end stands nowhere in the texts.
    AddEntity(s, "vc_contents", "마에", 7);
    // 마에 starts at byte 7, inside 엄마 at 5..9, so the pattern text comes out as before.
    Make_Tagged_Text();
    EXPECT_STREQ(s.pattern_text, "<dt_day> <vc_contact>에게 전화");
}

TEST_F(KoTagged, EntitiesBecomeOneTokenEach) {
    NluSentence& s = Call();
    // A token covered by an entity gives way to one with the entity's name, tag NE and the
    // entity's span; 에게 and 전화 keep theirs.
    EXPECT_EQ(Make_PosTag_NE_KOR(&s), 1);
    std::string tokens;
    for (int i = 0; i < s.ne_pos_word_count; ++i) {
        const PosWord& w = s.ne_pos_words[i];
        tokens += std::string(w.text) + "/" + w.tag + ":" + std::to_string(w.start) + "-" + std::to_string(w.end) + " ";
    }
    EXPECT_EQ(tokens, "dt_day/NE:0-4 vc_contact/NE:5-9 에게/JCA:9-13 전화/NC:14-18 ");
}

class KoTagging : public KoRootFiles {};

TEST_F(KoTagging, TokensAlignedWithTheTextAndTooManyRefused) {
    NluSentence& s = Sentence("사과를 먹어요");
    ASSERT_EQ(POS_Tagging_KOR(s.norm_text, &s), 4);
    std::string tokens;
    for (int i = 0; i < s.pos_word_count; ++i) {
        const PosWord& w = s.pos_words[i];
        tokens += std::string(w.text) + "/" + w.tag + ":" + std::to_string(w.start) + "-" + std::to_string(w.end) + " ";
    }
    EXPECT_EQ(tokens, "사과/NC:0-4 를/JCO:4-6 먹/PV:7-9 어요/EF:9-13 ");

    std::string many;
    // Thirty words are enough to reach NLU_WORDS_MAX because the analyser splits a word into
    // several tokens, such as noun and particle.
    for (int i = 0; i < 30; ++i) many += "물을 ";
    NluSentence& t = Sentence(many);
    EXPECT_EQ(POS_Tagging_KOR(t.norm_text, &t), 0) << "50 tokens are too many";
    EXPECT_EQ(t.pos_word_count, NLU_WORDS_MAX) << "the core tells the two failures apart by the count";
    NluSentence& e = Sentence("...");
    EXPECT_EQ(POS_Tagging_KOR(e.norm_text, &e), 0);
}

TEST(KoIncludeWord, LongTextsAreSearchedWhole) {
    // The word starts past byte 120, first in the tagged text and then in the plain one, so a
    // search over a short copy would miss it.
    const std::string far = std::string(120, 'a') + "<vc_contact>";
    EXPECT_EQ(Check_Include_Word(far.c_str(), "", "vc_contact"), 1);
    const std::string plain = std::string(120, 'a') + "전화";
    EXPECT_EQ(Check_Include_Word("", plain.c_str(), "전화"), 1);
    EXPECT_EQ(Check_Include_Word("<vc_contact>", "전화", "vc_number"), 0);
}

class KoCreation : public KoRootFiles {
protected:
    // What a failed creation leaves loaded, released as the host's terminate would.
    static void Unwind() {
        // Runs after a failure at whichever step, so some of these calls meet resources that were
        // never loaded.
        Classifier_Resource_UnLoad();
        Norm_Regex_Unload();
        DictList_Unload_KOR();
        Representative_Annot_Unload();
        Cache_Resource_UnLoad();
    }
};

TEST_F(KoCreation, CreatesOverTheWholeRootAndTerminates) {
    ASSERT_EQ(NLU_Create(g_test_root.c_str()), DM_OK);
    EXPECT_NE(new_nlu_info->classifier_db, nullptr);
    EXPECT_EQ(tense.count, 2);
    EXPECT_EQ(modal.count, 2);
    EXPECT_EQ(except_tense.count, 1) << "a line without its stem is not an exception";
    EXPECT_STREQ(except_tense.entry[0].stem, "전화/NC+하/PV");
    EXPECT_GT(DictList.visible, 0);
    // The test terminates the engine itself and leaves created_ alone, so TearDown does not do it
    // again.
    EXPECT_EQ(NLU_Terminate(), DM_OK);
    EXPECT_EQ(new_nlu_info, nullptr);
}

TEST_F(KoCreation, EachMissingResourceFailsWithResourceError) {
    // The tagger dictionary and the entity models are checked though they load later.
    for (const char* file : {"QZE.db", "QZNZ.db", "QZN.db", "QZRA.db", "QZP.db", "QZNM.db", "QZXXXXXXX.db"}) {
        const std::string path = root_.DbPath(file);
        const std::string kept = path + ".kept";
        ASSERT_EQ(std::rename(path.c_str(), kept.c_str()), 0) << file;
        EXPECT_EQ(NLU_Create(g_test_root.c_str()), DM_ERR_RESOURCE) << file;
        Unwind();
        std::remove(path.c_str());  // the classifier's open creates an empty database
        ASSERT_EQ(std::rename(kept.c_str(), path.c_str()), 0) << file;
    }
    // Each state list, and a list holding a line the tables cannot hold.
    const std::string rules = DataText("sentence_state_rule.list");
    const std::string exceptions = DataText("sentence_state_except.list");
    for (const char* list : {"sentence_state_rule.list", "sentence_state_except.list"}) {
        // Here QZE.db exists but one list row is gone; the rebuild below restores both lists for
        // the next round.
        ASSERT_EQ(Sql("QZE.db", std::string("DELETE FROM LIST WHERE name = '") + list + "';"), 0);
        EXPECT_EQ(NLU_Create(g_test_root.c_str()), DM_ERR_RESOURCE) << list;
        Unwind();
        BuildClassifierDb(rules, exceptions);
    }
    // The added #past line joins four patterns with plus signs, one more than a table entry holds.
    BuildClassifierDb(rules + "#past\n*/PV+*/EP+*/EF+*/SF\n", exceptions);
    EXPECT_EQ(NLU_Create(g_test_root.c_str()), DM_ERR_RESOURCE) << "a fourth pattern";
    Unwind();
    BuildClassifierDb(rules, exceptions);
    // The sentence cache is optional: creation does not look at it.
    ASSERT_EQ(std::remove(root_.DbPath("QZD.db").c_str()), 0);
    ASSERT_EQ(NLU_Create(g_test_root.c_str()), DM_OK);
    created_ = true;
}

// The core's Korean build runs a normal turn through the hooks: the real normaliser,
// analyser, candidate search and features, the pattern input, the expert query on QZE.db,
// the matching, the "multi" pass and the state filter; then a yes answer and the N-best
// choice.
TEST_F(KoCreation, TurnsRunThroughTheKoreanHooks) {
    ASSERT_EQ(NLU_Create(g_test_root.c_str()), DM_OK);
    created_ = true;
    ASSERT_EQ(NLU_Process_Normal("통화 해줘"), DM_OK);
    const NluSentence& s = new_nlu_info->sentence;
    EXPECT_EQ(s.pos_word_count, 4);
    EXPECT_EQ(s.main_action, 1011) << s.main_action_name;
    EXPECT_EQ(s.classify_type, 1) << "the pattern table decided";
    EXPECT_STREQ(s.action_candidates[0].pattern_domain, "multi");

    ASSERT_EQ(NLU_Process_YesNo("네", 0, 0), DM_OK);
    EXPECT_EQ(new_nlu_info->sentence.main_action, 11001);

    char texts[3][DM_TEXT_SIZE] = {"통화 해줘", "홍길동", "1234"};
    new_nlu_info->mode = 0;
    // The result is the index of the chosen text: 1 is 홍길동.
    EXPECT_EQ(NBest_Select(3, texts), 1) << "a whole store word beats the first hypothesis";
}

TEST_F(KoCreation, CacheMatchesTheUtteranceExactlyAsReceived) {
    // The row is stored in the bytes given here, with no conversion, and the lookup compares them
    // as they stand: a question mark or a missing space is a miss.
    ASSERT_EQ(Sql("QZD.db", "INSERT INTO CACHING VALUES ('NLU DM NLG', '내일 날씨 알려줘', 'weather', "
                            "'wt_search_weather', 'request', '', 'run', '내일은 맑아요');"),
              0);
    ASSERT_EQ(NLU_Create(g_test_root.c_str()), DM_OK);
    created_ = true;
    ASSERT_NE(dialog_.cache_db, nullptr);
    const struct {
        const char* utterance;
        int hit;
    } cases[] = {{"내일 날씨 알려줘", 1}, {"내일 날씨 알려줘?", 0}, {"내일날씨 알려줘", 0}};
    for (const auto& c : cases) {
        SentenceInfo turn{};
        xstrncpy(turn.user_utterence, c.utterance, sizeof(turn.user_utterence));
        // The return value is 1 for a hit and a miss alike; cache_nlg_done tells them apart and is
        // back to 0 after the hit.
        EXPECT_EQ(Cache_Sentence_Check(&turn), 1);
        EXPECT_EQ(dialog_.cache_nlg_done, c.hit) << c.utterance;
    }
    // The utterance is the one that hit in mode 0, so the mode alone accounts for the miss.
    dialog_.mode = 1;
    SentenceInfo turn{};
    xstrncpy(turn.user_utterence, "내일 날씨 알려줘", sizeof(turn.user_utterence));
    EXPECT_EQ(Cache_Sentence_Check(&turn), 1);
    EXPECT_EQ(dialog_.cache_nlg_done, 0) << "outside the normal mode the cache is not read";
}

}  // namespace
