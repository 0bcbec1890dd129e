// Dictated-text extraction on prepared sentences: schedule titles and places, memos,
// message bodies (analysed again by the real tagger once their quotative joins them) and
// mail subjects, with their bounds.
#include "extract_fixture.h"

#include "../contents.h"

#include <dialogue/dialog_manager.h>
#include <dialogue/ne_cand.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Given {
    const char* name;
    const char* word;
};

class KoContents : public KoExtract {
protected:
    NluSentence& Prepare(const char* utterance, int main_action, const std::vector<Given>& cand = {}) {
        NluSentence& s = Utter(utterance);
        s.main_action = main_action;
        for (const Given& g : cand) Cand(info().cand, g.name, g.word);
        return s;
    }
};

TEST_F(KoContents, ScheduleTitlesAndPlaces) {
    struct Case {
        const char* utterance;
        int main_action;
        std::vector<Given> cand;
        int result;
        const char* listed;
    } cases[] = {
        {"내일부터 출장 일정 추가해줘", 1071, {{"dt_day", "내일"}}, 1, "dt_day 내일 내일 0-4; vc_contents 출장 출장 9-13"},
        {"세시에 회의 추가해줘", 1071, {{"tm_hour", "세시"}}, 1, "tm_hour 세시 세시 0-4; vc_contents 회의 회의 7-11"},
        {"내일 강남역에서 친구 만나기 일정 추가", 1071, {{"dt_day", "내일"}, {"etc", "친구"}}, 1,
         "dt_day 내일 내일 0-4; vc_location 강남역 강남역 5-11; vc_contents 친구 만나기 친구 만나기 16-27"},
        {"내일 다음 일정 추가", 1071, {{"dt_day", "내일"}}, 0, "dt_day 내일 내일 0-4"},
        {"내일 밥 일정 추가", 1071, {{"dt_day", "내일"}}, 0, "dt_day 내일 내일 0-4"},  // 2 bytes, not stored
        {"회의 언제야", 1072, {}, 1, "vc_contents 회의 회의 0-4"},
        {"회의 언제야", 1071, {}, 0, ""},  // the question word ends only a search
        {"내일 회의 일정 추가", 1071, {{"dt_day", "내일"}, {"vc_contents", "회의"}}, 0,
         "dt_day 내일 내일 0-4; vc_contents 회의 회의 5-9"},
    };
    for (const Case& c : cases) {
        Prepare(c.utterance, c.main_action, c.cand);
        EXPECT_EQ(Get_Schedule_Contents(&info().sentence), c.result) << c.utterance;
        EXPECT_EQ(Listed(info().cand), c.listed) << c.utterance;
    }
}

TEST_F(KoContents, StoredSchedulesAreTakenWhateverTheirLength) {
    AddStoreWord(Cp("밥"), "vc_contents", 3);
    AddStoreWord(Cp("결혼기념일"), "vc_contents", 3);
    Prepare("내일 밥 일정 추가", 1071, {{"dt_day", "내일"}});
    EXPECT_EQ(Get_Schedule_Contents(&info().sentence), 1);
    EXPECT_EQ(Listed(info().cand), "dt_day 내일 내일 0-4; vc_contents 밥 밥 5-7");

    // a stored holiday is the schedule itself only while a multi-action choice is open
    Prepare("결혼기념일 일정 알려줘", 1072, {{"dt_holiday", "결혼기념일"}});
    dialog_.previous.ambiguity = 1;
    EXPECT_EQ(Get_Schedule_Contents(&info().sentence), 1);
    EXPECT_EQ(Listed(info().cand), "vc_contents 결혼기념일 결혼기념일 0-10");
    Prepare("결혼기념일 일정 알려줘", 1072, {{"dt_holiday", "결혼기념일"}});
    dialog_.previous.ambiguity = 0;
    EXPECT_EQ(Get_Schedule_Contents(&info().sentence), 0);
    EXPECT_EQ(Listed(info().cand), "dt_holiday 결혼기념일 결혼기념일 0-10");
}

TEST_F(KoContents, MemosStartAfterTheirOpenerAndDropOtherCandidates) {
    struct Case {
        const char* utterance;
        int result;
        const char* listed;
    } cases[] = {
        {"메모장에 우유 사기 메모해줘", 1, "vc_contents 우유 사기 우유 사기 9-18"},
        {"우유 사기 라고 메모", 1, "vc_contents 우유 사기 우유 사기 0-9"},
        {"지금 메모해줘", 0, ""},  // a filler word is no memo
        {"밥 메모해", 0, ""},      // 2 bytes
    };
    for (const Case& c : cases) {
        Prepare(c.utterance, 1041, {{"etc", "메"}});
        EXPECT_EQ(Get_Memo_Contents(&info().sentence), c.result) << c.utterance;
        EXPECT_EQ(Listed(info().cand), c.listed) << c.utterance;
    }
}

class KoMessages : public KoContents {
protected:
    void SetUp() override {
        KoContents::SetUp();
        BuildTagger();
    }
};

TEST_F(KoMessages, BodiesBetweenTheAddresseeAndTheQuotative) {
    struct Case {
        const char* utterance;
        int main_action;
        std::vector<Given> cand;
        int result;
        const char* listed;
        const char* text_after;  // the utterance once the quotative joined the body
    } cases[] = {
        {"홍길동에게 사랑한다 고 문자 보내", 1083, {{"vc_contact", "홍길동"}}, 1,
         "vc_contact 홍길동 홍길동 0-6; vc_contents 사랑한다 사랑한다 11-19", "홍길동에게 사랑한다고 문자 보내"},
        {"홍길동에게 사랑한다고 문자 보내", 1083, {{"vc_contact", "홍길동"}}, 1,
         "vc_contact 홍길동 홍길동 0-6; vc_contents 사랑한다 사랑한다 11-19", "홍길동에게 사랑한다고 문자 보내"},
        {"홍길동에게 바로 라고 보내", 1083, {{"vc_contact", "홍길동"}, {"etc", "바로"}}, 1,
         "vc_contact 홍길동 홍길동 0-6; vc_contents 바로 바로 11-15", "홍길동에게 바로 라고 보내"},
        {"응 이라고 답장해", 1084, {}, 1, "vc_contents 응 응 0-2", "응 이라고 답장해"},
        {"응 이라고 보내", 1083, {}, 0, "", "응 이라고 보내"},
        {"엄마한테 언제 오시냐 고 문자 보내", 1083, {{"vc_contact", "엄마"}}, 1,
         "vc_contact 엄마 엄마 0-4; vc_contents 언제 오세요 언제 오세요 9-20", "엄마한테 언제 오시냐고 문자 보내"},
        {"문자 보내 홍길동 보고싶다 고 문자", 1083, {{"vc_contact", "홍길동"}}, 1,
         "vc_contact 홍길동 홍길동 10-16; vc_contents 보고싶다 보고싶다 17-25", "문자 보내 홍길동 보고싶다고 문자"},
    };
    for (const Case& c : cases) {
        Prepare(c.utterance, c.main_action, c.cand);
        EXPECT_EQ(Get_SMS_Contents(&info().sentence), c.result) << c.utterance;
        EXPECT_EQ(Listed(info().cand), c.listed) << c.utterance;
        EXPECT_EQ(Text(), c.text_after);
    }
}

TEST_F(KoMessages, SpansFollowTheJoinedQuotative) {
    // The end word lies after the joined "고": every span must still name its own bytes.
    struct Case {
        const char* utterance;
        int main_action;
        int (*extract)(NluSentence*);
        const char* body;  // its "다" found through the end word's moved position
    } cases[] = {
        {"홍길동에게 보고싶다 고 문자 보내고 사랑한다고 보내", 1083, Get_SMS_Contents,
         "보고싶다고 문자 보내고 사랑한다"},
        {"홍길동에게 책 고 메일 제목은 반갑다고 보내줘", 1702, Get_EMAIL_Title, "책고 메일 제목은 반갑다"},
    };
    for (const Case& c : cases) {
        Prepare(c.utterance, c.main_action, {{"vc_contact", "홍길동"}, {"etc", "보내"}});
        EXPECT_EQ(c.extract(&info().sentence), 1) << c.utterance;
        const std::string text = info().sentence.norm_text;
        for (int k = 0; k < info().cand.count; ++k) {
            const ENTITY_CAND& e = info().cand.cand[k];
            ASSERT_LE(e.end, static_cast<int>(text.size())) << c.utterance;
            EXPECT_EQ(text.substr(e.start, e.end - e.start), e.txt) << c.utterance << " " << k;
        }
        const ENTITY_CAND& body = info().cand.cand[info().cand.count - 1];
        EXPECT_EQ(Utf8(body.txt), c.body);
    }
}

TEST_F(KoMessages, FailedRepeatedAnalysisIsReported) {
    Prepare("...", 1083, {{"etc", "."}});
    EXPECT_EQ(Get_SMS_Contents(&info().sentence), KO_RETAG_FAILED);
    EXPECT_STREQ(info().sentence.tagged_text, info().sentence.norm_text);
    EXPECT_EQ(info().cand.count, 1);
    EXPECT_EQ(info().cand.cand[0].iserror, 1) << "the flags of the first step stay";

    std::string many;
    for (int i = 0; i < 30; ++i) many += "물을 ";
    Prepare((many + "마셔라고 메일").c_str(), 1702, {});
    EXPECT_EQ(Get_EMAIL_Title(&info().sentence), KO_RETAG_TOO_LONG);
}

TEST_F(KoMessages, MailSubjectsAfterTheAddresseeWithinTheirWidth) {
    std::string forty;
    for (int i = 0; i < 40; ++i) forty += "가";
    struct Case {
        std::string utterance;
        std::vector<Given> cand;
        int result;
        std::string listed;
    } cases[] = {
        {"홍길동에게 회의 자료 메일 보내줘", {{"vc_contact", "홍길동"}, {"etc", "자료"}}, 1,
         "vc_contact 홍길동 홍길동 0-6; vc_subject 회의 자료 회의 자료 11-20"},
        {"홍길동에게 회의 끝났다 고 메일 보내줘", {{"vc_contact", "홍길동"}}, 1,
         "vc_contact 홍길동 홍길동 0-6; vc_subject 회의 끝났다 회의 끝났다 11-22"},
        {"홍길동에게 밥 메일", {{"vc_contact", "홍길동"}}, 0, "vc_contact 홍길동 홍길동 0-6"},
        // 80 bytes before the ending's "다": the candidate keeps what fits, its span with it
        {"홍길동에게 " + forty + "다 고 메일 보내", {{"vc_contact", "홍길동"}}, 1,
         "vc_contact 홍길동 홍길동 0-6; vc_subject " + forty + " " + forty + " 11-91"},
    };
    for (const Case& c : cases) {
        Prepare(c.utterance.c_str(), 1702, c.cand);
        EXPECT_EQ(Get_EMAIL_Title(&info().sentence), c.result) << c.utterance;
        EXPECT_EQ(Listed(info().cand), c.listed) << c.utterance;
    }
}

}  // namespace

namespace {

TEST_F(KoContents, FullCandidateListsTakeNothing) {
    struct Case {
        const char* utterance;
        int main_action;
        int (*extract)(NluSentence*);
    } cases[] = {
        {"내일 회의 일정 추가", 1071, Get_Schedule_Contents},
        {"홍길동에게 회의 자료 메일 보내줘", 1702, Get_EMAIL_Title},
    };
    for (const Case& c : cases) {
        Prepare(c.utterance, c.main_action);
        // a date or the addressee over the first word, 30 times
        ENTITY_CAND first = {};
        Set_ENTITY_CAND(&first, "x", "x", "x", c.main_action == 1702 ? "vc_contact" : "dt_day", 0,
                        c.main_action == 1702 ? 6 : 4, 0, 0, 1, 0);
        while (info().cand.count < ENTITY_CAND_MAX) info().cand.cand[info().cand.count++] = first;
        EXPECT_EQ(c.extract(&info().sentence), 0) << c.utterance;
        EXPECT_EQ(info().cand.count, ENTITY_CAND_MAX);
    }
}

}  // namespace
