// The contact extractors on prepared requests: the contact in front of a call or message
// word (after a quote or a date, past excepted words and a detachable "님"), spoken
// numbers, the CRF contact's correction, the addressee of a shared item, and the message
// search's direction and phrase.
#include "store_extract_fixture.h"

#include "../extract_contacts.h"

#include <dialogue/ko_understanding.h>
#include <dialogue/ne_cand.h>
#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class KoContacts : public KoStoreExtract {};

TEST_F(KoContacts, ContactStandsBeforeTheCallOrMessageWord) {
    Run(Get_Contact, {
        {"홍길동에게 전화해줘", 1011, {}, 1, "vc_contact 홍길동 홍길동 0-6"},
        {"01012345678로 전화", 1011, {{"vc_number", "01012345678"}}, 0, "vc_number 01012345678 01012345678 0-11"},
        {"사랑해라고 김철수에게 문자 보내", 1083, {}, 1, "vc_contact 김철수 김철수 11-17"},
        // a date inside the span: the contact starts after it and its particle
        {"내일은 김철수에게 문자 보내줘", 1083, {{"dt_day", "내일"}}, 1,
         "dt_day 내일 내일 0-4; vc_contact 김철수 김철수 7-13",
         {{"내일", "NC"}, {"은", "JX"}, {"김철수", "NNP"}, {"에게", "JCA"}, {"문자", "NC"}, {"보내줘", "PV"}}},
        {"a가나다라마바사아자차에게 전화", 1011, {}, 0, ""},  // 21 bytes
        {"가나다라마바사아자차에게 전화", 1011, {}, 1, "vc_contact 가나다라마바사아자차 가나다라마바사아자차 0-20"},
        {"준에게 전화해", 1011, {}, 1, "vc_contact 준 준 0-2"},  // 2 bytes, but a stored contact
        {"길에게 전화해", 1011, {}, 0, ""},
        {"김선생님에게 전화", 1011, {}, 1, "vc_contact 김선생님 김선생님 0-8"},
        {"선생님에게 전화", 1011, {}, 1, "vc_contact 선생 선생 0-4"},
        {"김부장님께 전화", 1011, {}, 1, "vc_contact 김부장 김부장 0-6"},
        {"홍길동 님에게 전화", 1011, {}, 1, "vc_contact 홍길동 홍길동 0-6"},
        {"공일공일이삼사에 전화해줘", 1011, {}, 1, "vc_number 공일공일이삼사 0101234 0-14"},
        {"최근 통화 목록", 1013, {}, 0, ""},  // the excepted word alone
        {"최근 김철수 통화 기록", 1013, {}, 1, "vc_contact 김철수 김철수 5-11"},
        {"전화해줘", 1011, {}, 0, ""},
        // a candidate inside the span ends it; one covering its start moves the start
        {"김철수 강남역 전화해", 1011, {{"lc_poi", "강남역"}}, 1,
         "lc_poi 강남역 강남역 7-13; vc_contact 김철수 김철수 0-6"},
        {"내 친구 김철수에게 전화", 1011, {{"vc_relation", "내 친구"}}, 1,
         "vc_relation 내 친구 내 친구 0-7; vc_contact 김철수 김철수 8-14"},
        {"김철수에게 전화", 1011, {{"vc_relation", "김철수"}}, 0, "vc_relation 김철수 김철수 0-6"},
    });
    // Rule candidates carry their kind.
    Words("홍길동에게 전화해줘").main_action = 1011;
    ASSERT_EQ(Get_Contact(&info().sentence), 1);
    EXPECT_EQ(info().cand.cand[0].kind, 4);
}

TEST_F(KoContacts, ExceptedWordsAreSkippedOrRefuseTheSpan) {
    struct SkipCase {
        const char* span;
        int result;
        const char* rest;
    } cases[] = {
        {"연락처", 0, ""},
        {"최근 받은 김철수", 1, "김철수"},
        {"최", 1, "최"},  // the start of a longer excepted word changes nothing
        {"김철수", 1, "김철수"},
    };
    for (const SkipCase& c : cases) {
        const std::string text = Cp(c.span);
        int start = 0;
        EXPECT_EQ(skip_except_contact_words(text.c_str(), &start, static_cast<int>(text.size())), c.result) << c.span;
        if (c.result) {
            EXPECT_EQ(Utf8(text.substr(static_cast<size_t>(start))), c.rest) << c.span;
        }
    }
}

TEST_F(KoContacts, CrfContactIsCutBeforeThePhoneWordOrReadAsANumber) {
    Run(Check_Contact_CRF, {
        {"홍길동 휴대폰 추가해줘", 1021, {{"vc_contact", "홍길동 휴대폰"}}, 1, "vc_contact 홍길동 홍길동 0-6"},
        // the space-free text follows the cut word, not its byte count
        {"홍 길동 휴대폰 추가", 1021, {{"vc_contact", "홍 길동 휴대폰"}}, 1, "vc_contact 홍 길동 홍 길동 0-7"},
        {"공일공일이삼사 추가", 1021, {{"vc_contact", "공일공일이삼사"}}, 1, "vc_number 공일공일이삼사 0101234 0-14"},
        {"길 휴대폰 추가", 1021, {{"vc_contact", "길 휴대폰"}}, 0, "vc_contact 길 휴대폰 길 휴대폰 0-9"},
        {"김철수 추가", 1021, {{"vc_contact", "김철수"}}, 0, "vc_contact 김철수 김철수 0-6"},
    }, &NluInfo::crf_cand);
    Words("홍 길동 휴대폰 추가");
    Cand(info().crf_cand, "vc_contact", "홍 길동 휴대폰");
    Check_Contact_CRF(&info().sentence);
    EXPECT_EQ(Utf8(info().crf_cand.cand[0].txt_ns), "홍길동");
}

TEST_F(KoContacts, SharedItemGoesToTheWordBeforeTheSharingWord) {
    Run(Get_INAPP_Share_Sms, {
        {"이 사진 김철수에게 보내줘", 19001, {{"gallery_share_media", "사진"}}, 1, "vc_contact 김철수 김철수 8-14"},
        {"이 사진 홍길동에게 보내줘", 19001, {{"vc_contact", "홍길동"}}, 1, "vc_contact 홍길동 홍길동 8-14"},
        {"준한테 보내", 20001, {}, 1, "vc_contact 준 준 0-2"},
        {"길한테 보내", 20001, {}, 0, ""},
        {"스크린샷 번호로 보내줘", 26002, {}, 0, ""},  // the shared item, not a person
        {"에게 보내줘", 26002, {}, 0, ""},
    });
}

TEST_F(KoContacts, SearchedMessagesTurnReceivedUnlessSentToTheContact) {
    Run(Reset_VC_INOUT, {
        {"나한테 보낸 문자 보여줘", 1082, {{"vc_out", "보낸"}}, 1, "vc_in 보낸 보낸 7-11"},
        {"김철수에게 보낸 문자", 1082, {{"vc_contact", "김철수"}, {"vc_out", "보낸"}}, 0,
         "vc_contact 김철수 김철수 0-6; vc_out 보낸 보낸 11-15"},
        {"김철수가 보낸 문자", 1082, {{"vc_contact", "김철수"}, {"vc_out", "보낸"}}, 1,
         "vc_contact 김철수 김철수 0-6; vc_in 보낸 보낸 9-13"},
        {"보낸 문자", 1082, {{"vc_out", "보낸"}}, 0, "vc_out 보낸 보낸 0-4"},
        {"받은 문자", 1082, {}, 0, ""},
    });
}

TEST_F(KoContacts, MessageSearchPhrase) {
    Run(Get_SMS_Search_Info, {
        {"문자에서 회의 일정에 대한 내용 찾아줘", 1082, {}, 1, "vc_search_contents 회의 일정 회의 일정 9-18"},
        {"문자에서 최근에 대한 거 찾아줘", 1082, {}, 1, ""},
        // a contact the dictionary did not find, ending the request, is the phrase itself
        {"메시지 중에서 김철수 관련 찾아줘", 1082, {{"vc_contact", "김철수"}}, 1,
         "vc_search_contents 김철수 김철수 14-20"},
        // sent to the contact: the direction stays and no phrase is cut
        {"김철수에게 보낸 문자에서 회의 찾아줘", 1082, {{"vc_contact", "김철수"}, {"vc_out", "보낸"}}, 1,
         "vc_contact 김철수 김철수 0-6; vc_out 보낸 보낸 11-15"},
        {"문자에서 회의를 좀 찾아줘", 1082, {}, 1, "vc_search_contents 회의를 회의를 9-15"},
        // past the message word's particle nothing is left
        {"문자에서 내용 찾아줘", 1082, {}, 1, "", {{"문자", "NC"}, {"에서", "JCA"}, {"내용", "NC"}, {"찾아줘", "PV"}}},
    });
    Run(Get_EMAIL_Search_Info, {{"나에게 온 메일", 1701, {{"vc_out", "메일"}}, 1, "vc_in 메일 메일 10-14"}});
    // A contact the dictionary found is a person, not a phrase.
    NluSentence& s = Words("메시지 중에서 김철수 관련 찾아줘");
    Cand(info().cand, "vc_contact", "김철수");
    Cand(info().pre_cand, "vc_contact", "김철수");
    EXPECT_EQ(Get_SMS_Search_Contents(&s), 0);
    EXPECT_EQ(Listed(info().cand), "vc_contact 김철수 김철수 14-20");
}

TEST_F(KoContacts, LongSearchPhraseEndsOnAWholeCharacter) {
    // "a" and 41 syllables: byte 80 of the phrase is the lead byte of a syllable.
    std::string phrase = "a";
    for (int i = 0; i < 41; ++i) phrase += "가";
    NluSentence& s = Words("문자에서 " + phrase + "에 대한 문자 찾아줘");
    s.main_action = 1082;
    ASSERT_EQ(Get_SMS_Search_Info(&s), 1);
    ASSERT_EQ(info().cand.count, 1);
    const ENTITY_CAND& c = info().cand.cand[0];
    EXPECT_EQ(Utf8(c.txt), phrase.substr(0, 1 + 39 * 3));
    EXPECT_EQ(c.end - c.start, 79);
}

}  // namespace

namespace {

TEST_F(KoContacts, TokensOfTheKoreanAnalyser) {
    // The analyser's own tokens, over QZP.db built from its morpheme list.
    ASSERT_EQ(testsupport::RunCommand(Quote(KO_POSDICT_BUILD) + " " + Quote(KO_MORPHEMES) + " " +
                                      Quote(root_.DbPath("QZP.db")) + " >/dev/null"),
              0);
    NluSentence& s = Words("내일은 친구한테 전화");
    s.pos_word_count = 0;
    ASSERT_GT(POS_Tagging_KOR(s.norm_text, &s), 0);
    std::string tokens;
    for (int i = 0; i < s.pos_word_count; ++i) tokens += Utf8(s.pos_words[i].text) + "/" + s.pos_words[i].tag + " ";
    s.main_action = 1011;
    Cand(info().cand, "dt_day", "내일");
    EXPECT_EQ(Get_Contact(&s), 1) << tokens;
    EXPECT_EQ(Listed(info().cand), "dt_day 내일 내일 0-4; vc_contact 친구 친구 7-11") << tokens;
}

}  // namespace
