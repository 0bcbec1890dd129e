// The Korean action patterns and the sentence-state filter: the pattern input of the
// entity-tagged tokens, LIKE slots checked against the store, candidates of the expert
// and "multi" passes, and the tense and modal rules with their exceptions.
#include <dialogue/ko_understanding.h>

#include <dialogue/ko_ne.h>
#include <dialogue/ne_strings.h>

#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ko_understanding_fixture.h"

namespace {

class KoPatterns : public KoHooks {
protected:
    // 엄마에게 좀 전화해줘 with 엄마 a contact.
    NluSentence& Request() {
        NluSentence& s = Sentence("엄마에게 좀 전화해줘");
        AddToken(s, "엄마", "NC", 0, 4);
        AddToken(s, "에게", "JCA", 4, 8);
        AddToken(s, "좀", "MAG", 9, 11);
        AddToken(s, "전화", "NC", 12, 16);
        AddToken(s, "해", "XSV", 16, 18);
        AddToken(s, "줘", "EF", 18, 20);
        AddEntity(s, "vc_contact", "엄마", 0);
        Make_PosTag_NE_KOR(&s);
        return s;
    }
    static void AddRow(NluSentence& s, const char* domain, const char* action, const char* pattern) {
        PatternRow& row = s.patterns[s.pattern_count++];
        row = {};
        xstrncpy(row.domain, domain, sizeof(row.domain));
        xstrncpy(row.action, action, sizeof(row.action));
        xstrncpy(row.dialog_act, "request", sizeof(row.dialog_act));
        xstrncpy(row.pattern, pattern, sizeof(row.pattern));
    }
    void SetUp() override {
        KoHooks::SetUp();
        std::memset(&DictList, 0, sizeof(DictList));
        std::memset(&DictClass, 0, sizeof(DictClass));
    }
};

TEST_F(KoPatterns, ContactThenParticleKeepsTheNameOrItsWords) {
    NluSentence& s = Request();
    EXPECT_EQ(Get_Tagged_Input_KOR(&s, "LSP", 1), 1);
    EXPECT_STREQ(s.pattern_text, "vc_contact @j 전화 해 @e") << "좀 is left out";
    Get_Tagged_Input_KOR(&s, "LSP", 0);
    EXPECT_STREQ(s.pattern_text, "엄마 @j 전화 해 @e");

    // Dates and times stand as their families; kept ending words as themselves.
    NluSentence& t = Sentence("내일 세게 틀어");
    AddToken(t, "내일", "NC", 0, 4);
    AddToken(t, "세게", "ECS", 5, 9);
    AddToken(t, "틀", "PV", 10, 12);
    AddToken(t, "어", "EF", 12, 14);
    AddEntity(t, "dt_day", "내일", 0);
    Make_PosTag_NE_KOR(&t);
    Get_Tagged_Input_KOR(&t, "LSP", 1);
    EXPECT_STREQ(t.pattern_text, "dt_ 세게 틀 @e");
}

TEST_F(KoPatterns, LikeSlotNeedsASimilarStoreEntry) {
    const struct {
        const char* stored;
        int matched;
    } cases[] = {{"엄마", 1}, {"홍길동", 0}};
    for (const auto& c : cases) {
        std::memset(&DictList, 0, sizeof(DictList));
        AddStoreWord(c.stored, "vc_contact");
        NE_DictList_Update_KOR();
        NluSentence& s = Request();
        Get_Tagged_Input_KOR(&s, "LSP", 0);
        AddRow(s, "call", "vc_call_dial", "LIKE_S_vc_contact_E @j 전화");
        EXPECT_EQ(LSP_Matching_KOR(&s, 0), c.matched) << c.stored;
        ASSERT_EQ(s.like_slot_count, 1);
        EXPECT_STREQ(s.like_slots[0].cls, "vc_contact");
        EXPECT_EQ(s.like_slots[0].group, 1);
        EXPECT_STREQ(s.like_slots[0].value, c.matched ? "엄마" : "");
    }
    // A group before the slot moves its number; a pattern that does not compile misses.
    NluSentence& s = Request();
    Get_Tagged_Input_KOR(&s, "LSP", 0);
    AddRow(s, "call", "vc_call_dial", "^(엄마|아빠) @j LIKE_S_vc_none_E$");
    AddRow(s, "call", "vc_call_dial", "전화 (");
    EXPECT_EQ(LSP_Matching_KOR(&s, 0), 0) << "no entry of the class";
    EXPECT_EQ(s.like_slots[0].group, 2);
    EXPECT_STREQ(s.like_slots[0].value, "");
    EXPECT_EQ(LSP_Matching_KOR(&s, 1), 0);
    EXPECT_EQ(LSP_Matching_KOR(&s, 2), 0) << "no such row";
}

TEST_F(KoPatterns, CandidatesOfTheExpertAndMultiPasses) {
    NluSentence& s = Request();
    Get_Tagged_Input_KOR(&s, "LSP", 1);
    AddRow(s, "call", "vc_call_dial", "vc_contact @j 전화");
    AddRow(s, "call", "vc_call_dial", "전화");                 // the same DOMAIN: one candidate
    AddRow(s, "sms", "vc_sms_send", "vc_contact @j 문자");      // does not match
    AddRow(s, "contact", "no_such_action", "vc_contact");      // unknown action
    EXPECT_EQ(LSP_Extract_Action_Candidate_KOR(&s, 0.75, 0), 1);
    ASSERT_EQ(s.action_candidate_count, 1);
    const ActionCandidate& c = s.action_candidates[0];
    EXPECT_EQ(c.main_action, 1011);
    EXPECT_STREQ(c.main_action_name, "vc_call_dial");
    EXPECT_STREQ(c.pattern_domain, "call");
    EXPECT_STREQ(c.pattern, "vc_contact @j 전화");
    EXPECT_DOUBLE_EQ(c.score, 0.75);
    EXPECT_EQ(c.only_entity, 0);

    // The "multi" pass adds nothing once the experts gave a candidate ...
    s.pattern_count = 0;
    AddRow(s, "multi", "vc_contact_search", "vc_contact");
    EXPECT_EQ(LSP_Extract_Action_Candidate_KOR(&s, 0, 1), 1);
    EXPECT_EQ(s.action_candidate_count, 1);
    // ... and fills in when they gave none.
    s.action_candidate_count = 0;
    s.action_candidates[0] = {};
    LSP_Extract_Action_Candidate_KOR(&s, 0, 1);
    ASSERT_EQ(s.action_candidate_count, 1);
    EXPECT_STREQ(s.action_candidates[0].main_action_name, "vc_contact_search");
}

TEST_F(KoPatterns, PairRowsDropTheNewCandidate) {
    NluSentence& s = Request();
    ActionCandidate& apps = s.action_candidates[s.action_candidate_count++];
    apps.main_action = 1501;
    xstrncpy(apps.main_action_name, "vc_apps_run", sizeof(apps.main_action_name));
    xstrncpy(apps.pattern_domain, "apps", sizeof(apps.pattern_domain));
    EXPECT_EQ(Is_Remove_Action_Candidate_Pair_KOR(&s, "vc_call_history_search", "request"), 1);
    EXPECT_EQ(Is_Remove_Action_Candidate_Pair_KOR(&s, "vc_call_dial", "request"), 0);
    EXPECT_EQ(Is_Remove_Action_Candidate_Pair_KOR(&s, "vc_call_dial", "no_such_act"), 1);
    // The date row applies to its dialogue act only.
    apps.main_action = 1031;
    EXPECT_EQ(Is_Remove_Action_Candidate_Pair_KOR(&s, "vc_schedule_search", "ask_dday"), 1);
    EXPECT_EQ(Is_Remove_Action_Candidate_Pair_KOR(&s, "vc_schedule_search", "request"), 0);
}

class KoState : public KoHooks {
protected:
    void SetUp() override {
        KoHooks::SetUp();
        const std::string rules = Cp(Data("sentence_state_rule.list")), exceptions = Cp(Data("sentence_state_except.list"));
        ASSERT_TRUE(testsupport::WriteFile(dir_.Path("rules"), testsupport::Bytes(rules.begin(), rules.end())));
        ASSERT_TRUE(testsupport::WriteFile(dir_.Path("except"), testsupport::Bytes(exceptions.begin(), exceptions.end())));
        ASSERT_EQ(Load_State_Resourse_Training(dir_.Path("rules").c_str(), dir_.Path("except").c_str()), 1);
    }
    static std::string Data(const std::string& name) {
        const testsupport::Bytes b = testsupport::ReadFile(std::string(KO_DATA_DIR) + "/" + name);
        return std::string(b.begin(), b.end());
    }
    NluSentence& Classified(const std::vector<std::string>& features, const char* action) {
        NluSentence& s = Sentence("엄마에게 전화했어");
        SetSentenceFeatures(s, features);
        s.domain = 4;
        xstrncpy(s.main_action_name, action, sizeof(s.main_action_name));
        s.action_candidate_count = 1;
        return s;
    }
    testsupport::ScratchDir dir_;
};

TEST_F(KoState, PastRequestIsFilteredUnlessAnExceptionListsIt) {
    const std::vector<std::string> past = {"엄마/NC", "에게/JCA", "전화/NC", "하/PV", "었/EP", "어/EF"};
    NluSentence& kept = Classified(past, "vc_call_dial");
    EXPECT_EQ(Domain_Filtering_KOR(&kept), 0);
    EXPECT_EQ(kept.tense, -1);
    EXPECT_STREQ(kept.tense_stem, "전화/NC+하/PV");
    EXPECT_EQ(kept.domain, 4);

    NluSentence& s = Classified(past, "vc_sms_send");
    const std::string printed = testsupport::CapturedStdout([&] { EXPECT_EQ(Domain_Filtering_KOR(&s), 1); });
    EXPECT_EQ(printed, "") << "the utterance is never printed";
    EXPECT_EQ(s.classify_type, 4);
    EXPECT_EQ(s.domain, 1);
    EXPECT_EQ(s.action_candidate_count, 0);

    // A sentence ending in a noun has no tense; a present form is a request.
    EXPECT_EQ(analyze_tense(&Classified({"전화/NC", "하/PV", "었/EP", "기록/NC"}, "vc_sms_send")), 0);
    EXPECT_EQ(Domain_Filtering_KOR(&Classified({"전화/NC", "하/PV", "어/EF"}, "vc_sms_send")), 0);
}

TEST_F(KoState, ThreePatternRuleNeedsThreeItems) {
    EXPECT_EQ(analyze_modal(&Classified({"하/PV", "어/EF"}, "vc_call_dial")), 0);
    NluSentence& s = Classified({"안/MAG", "하/PV", "어/EF"}, "vc_call_dial");
    EXPECT_EQ(analyze_modal(&s), -1);
    EXPECT_STREQ(s.modal_stem, "안/MAG+하/PV");
    EXPECT_EQ(Filtering_State(&s), 1);
}

TEST_F(KoState, OtherStatementsAreDroppedWithoutTheStateKind) {
    const struct {
        std::vector<std::string> features;
        const char* text;
        int domain;
        int main_action;
        int dropped;
    } cases[] = {
        {{"너/NPP", "누구/NPP"}, "너누구야", 4, 1011, 1},
        {{"너/NPP"}, "너누구야", 18, 16001, 0},
        {{"앱/NC", "종료/NC"}, "앱종료", 4, 1501, 1},
        {{"로또/NC"}, "로또번호추천해줘", 2, 12001, 1},
        {{"노트북/NC"}, "노트북찾아줘", 4, 1044, 1},
        {{"노트북/NC"}, "노트북찾아줘", 2, 12001, 0},
    };
    for (const auto& c : cases) {
        NluSentence& s = Classified(c.features, "vc_call_dial");
        xstrncpy(s.nospace_text, c.text, sizeof(s.nospace_text));
        s.domain = c.domain;
        s.main_action = c.main_action;
        EXPECT_EQ(Domain_Filtering_KOR(&s), c.dropped) << c.text;
        EXPECT_EQ(s.classify_type, 0) << c.text;
    }
}

TEST_F(KoState, CollectedExceptionsRoundTripThroughTheirFile) {
    const std::vector<std::string> past = {"문자/NC", "보내/PV", "었/EP", "어/EF"};
    NluSentence& s = Classified(past, "vc_sms_send");
    EXPECT_EQ(analyze_tense(&s), -1);
    EXPECT_EQ(get_except_state_stem(&s), 1);
    EXPECT_EQ(get_except_state_stem(&s), 1) << "the same exception is kept once";
    ASSERT_EQ(except_tense.count, 2);
    const std::string saved = dir_.Path("saved");
    ASSERT_EQ(save_except_state_stem(saved.c_str()), 1);
    ASSERT_EQ(Load_State_Resourse_Training(dir_.Path("rules").c_str(), saved.c_str()), 1);
    ASSERT_EQ(except_tense.count, 2);
    EXPECT_STREQ(except_tense.entry[1].stem, "보내/PV");
    EXPECT_EQ(Domain_Filtering_KOR(&Classified(past, "vc_sms_send")), 0) << "now excepted";
    EXPECT_EQ(save_except_state_stem(dir_.Path("no/such/dir/file").c_str()), 0);
}

TEST(KoStateFiles, LinesBeyondTheTablesAreRefused) {
    StateRuleTable rules{};
    EXPECT_EQ(parse_state_feature(-1, "*/PV+*/EP+*/EF", &rules), 3);
    EXPECT_EQ(parse_state_feature(-1, "*/PV+*/EP+*/EF+*/SF", &rules), -1) << "a fourth pattern";
    EXPECT_EQ(parse_state_feature(-1, (std::string(19, 'a') + "+*/EF").c_str(), &rules), 2);
    EXPECT_EQ(parse_state_feature(-1, std::string(20, 'a').c_str(), &rules), -1) << "a 20-byte pattern";
    EXPECT_EQ(parse_state_feature(-1, "+", &rules), 0) << "no pattern, no rule";
    EXPECT_EQ(rules.count, 2);
    while (rules.count < STATE_RULES_MAX) ASSERT_EQ(parse_state_feature(0, "*/EF", &rules), 1);
    EXPECT_EQ(parse_state_feature(0, "*/EF", &rules), -1) << "a 31st rule";

    StateExceptionTable exceptions{};
    EXPECT_EQ(parse_state_except_feature(-1, "vc_call_dial", &exceptions), 0) << "no stem: ignored";
    EXPECT_EQ(parse_state_except_feature(-1, ("vc_call_dial\t" + std::string(20, 'a')).c_str(), &exceptions), -1);
    while (exceptions.count < STATE_EXCEPTIONS_MAX) {
        ASSERT_EQ(parse_state_except_feature(-1, "vc_call_dial\tstem\texample", &exceptions), exceptions.count + 1);
    }
    EXPECT_EQ(parse_state_except_feature(-1, "vc_call_dial\tstem", &exceptions), -1) << "a 101st exception";

    // A refused line fails the whole list, and a line longer than a line may be too.
    const std::string text = "@tense\n#past\n" + std::string(600, 'a') + "\n";
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(load_state_feature(f, 0), 0);
    fclose(f);
    EXPECT_EQ(load_state_feature(nullptr, 0), 0);
}

}  // namespace
