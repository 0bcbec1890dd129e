// The rule entity hook's dispatch: the news step first, the contact extractor for the
// call, contact, message and mail actions, then the one extractor of the main action as
// it stands after the news step.
#include "store_extract_fixture.h"

#include <dialogue/ko_understanding.h>

#include <gtest/gtest.h>

namespace {

class KoRuleHook : public KoStoreExtract {
protected:
    void SetUp() override {
        KoStoreExtract::SetUp();
        BuildTagger();
    }
};

TEST_F(KoRuleHook, TheMainActionChoosesTheExtractors) {
    Run([](NluSentence* s) { return Get_NE_CandList_By_Rule_KOR(s, new_nlu_info); }, {
        // outside the table: nothing but the news step, which has nothing to do here
        {"홍길동에게 전화해줘", 1031, {}, 1, ""},
        {"홍길동에게 전화해줘", 1011, {}, 1, "vc_contact 홍길동 홍길동 0-6"},
        // a message: the addressee first, then the body between it and the quotative
        {"홍길동에게 사랑한다고 문자 보내", 1083, {}, 1,
         "vc_contact 홍길동 홍길동 0-6; vc_contents 사랑한다 사랑한다 11-19"},
        // a reply has no addressee to find: the body runs from the start
        {"홍길동에게 사랑한다고 답장해", 1084, {}, 1, "vc_contents 홍길동에게 사랑한다 홍길동에게 사랑한다 0-19"},
        {"라스베가스는 지금 몇 시야", 1101, {}, 1, "lc_wcity 라스베이거스 Las Vegas 0-12"},
        {"카메라 실행해줘", 1501, {}, 1, "vc_apps 카메라 카메라 0-6"},
        {"오늘 삼성전자 주가 알려줘", 14002, {}, 1, "stock_name 삼성전자 삼성전자 5-13"},
    });
}

TEST_F(KoRuleHook, ANewsActionIsDispatchedAsTheNewsStepLeftIt) {
    // The contents of a news search make it 3002, which no extractor serves: the stock
    // extractor of the action before does not run.
    NluSentence& s = Words("삼성 전자 관련 뉴스 보여줘");
    s.domain = 6;
    s.main_action = 3002;
    Cand(info().cand, "dt_day", "전자");
    EXPECT_EQ(Get_NE_CandList_By_Rule_KOR(&s, new_nlu_info), 1);
    EXPECT_EQ(s.main_action, 3002);
    EXPECT_EQ(Listed(info().cand), "ns_contents 삼성 전자 삼성전자 0-9");
}

TEST_F(KoRuleHook, MissingRecordsDoNothing) {
    NluSentence& s = Words("홍길동에게 전화해줘");
    s.main_action = 1011;
    EXPECT_EQ(Get_NE_CandList_By_Rule_KOR(nullptr, new_nlu_info), 0);
    EXPECT_EQ(Get_NE_CandList_By_Rule_KOR(&s, nullptr), 0);
    EXPECT_EQ(Listed(info().cand), "");
}

TEST_F(KoRuleHook, AContactToAddWithoutItsModelAddsNothing) {
    // No CRF model in the root: the tagger reports it and the hook still completes.
    NluSentence& s = Words("홍길동 연락처 추가해줘");
    s.main_action = 1021;
    EXPECT_EQ(Get_NE_CandList_By_Rule_KOR(&s, new_nlu_info), 1);
    EXPECT_EQ(Listed(info().cand), "");
}

}  // namespace
