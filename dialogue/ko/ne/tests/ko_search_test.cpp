// The Korean dictionary steps over a small store loaded here: whole-sentence matches,
// pre-candidates with readings, short keys, places and token bounds, the half-hour and
// meal-time clean-up, and the merge with the CRF tagger's candidates.
#include "ko_fixture.h"

#include <dialogue/ko_ne.h>
#include <dialogue/ko_ne_search.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_select.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ClassWords {
    const char* cls;
    const char* words;  // UTF-8, one a line
};

// The order here shows in the expected results: pre-candidates come out in store order, not text
// order, so 저녁 (tm_others) is listed before 내일 (dt_day) even where 내일 stands first in the
// sentence.
const ClassWords kStore[] = {
    {"vc_apps", "카메라\n계산기"},
    {"device_name", "tv"},
    {"tm_hour", "13시\n세시"},
    {"tm_minute", "반"},
    {"tm_others", "저녁\n밤"},
    {"dt_day", "내일"},
    {"lc_city", "서울"},
    {"music_title", "별"},
    {"stock_name", "솔"},
    {"vc_contact", "홍길동"},
};

class KoSearch : public ::testing::Test {
protected:
    // root_ is constructed before this runs and has emptied the tables, so these words are the
    // whole store. The steps depend on each other: the class index and the visible range are
    // derived from the stored entries, and base_end is set last so that words a test adds
    // afterwards are told apart as user data.
    void SetUp() override {
        for (const ClassWords& c : kStore) DictString_Load(Cp(c.words).c_str(), c.cls, 1);
        Make_NE_Class_Info();
        NE_DictList_Update_KOR();
        DictList.base_end = DictList.stored;
        info_ = std::make_unique<NluInfo>();
        new_nlu_info = info_.get();
    }
    // Runs while info_ still owns the record, so the global pointer is cleared before its target
    // is freed.
    void TearDown() override { new_nlu_info = nullptr; }

    // Clears the sentence and the three candidate lists, so that several checks in one test do not
    // see each other's results. The reference returned is to the shared record in info_, and the
    // next call overwrites it.
    NluSentence& Sentence(const std::string& utf8, const std::vector<std::pair<std::string, std::string>>& tokens = {}) {
        info_->sentence = {};
        info_->pre_cand = {};
        info_->cand = {};
        info_->crf_cand = {};
        SetKoSentence(&info_->sentence, utf8, tokens);
        return info_->sentence;
    }
    // "name:text@start-end" of every pre-candidate, texts in UTF-8.
    static std::vector<std::string> Described(const ENTITY_CAND_LIST& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.count; ++i) {
            const ENTITY_CAND& c = list.cand[i];
            out.push_back(std::string(c.ne_name) + ":" + Utf8(c.txt) + "@" + std::to_string(c.start) + "-" +
                          std::to_string(c.end));
        }
        return out;
    }
    std::vector<std::string> PreCandidates(const std::string& utf8,
                                           const std::vector<std::pair<std::string, std::string>>& tokens = {}) {
        Search_DictCand(&Sentence(utf8, tokens));
        return Described(info_->pre_cand);
    }
    // The pre-candidates as the selected list, through the Korean clean-up.
    std::vector<std::string> AfterCleanUp(const std::string& utf8,
                                          const std::vector<std::pair<std::string, std::string>>& tokens = {}) {
        Search_DictCand(&Sentence(utf8, tokens));
        // Stands in for the core's selection step: the clean-up works on the selected list, so the
        // pre-candidates are copied there unfiltered, overlaps included.
        info_->cand = info_->pre_cand;
        EXPECT_EQ(Check_Invalid_DictCand_KOR(info_->sentence.norm_text), 1);
        return Described(info_->cand);
    }

    KoStoreRoot root_;
    std::unique_ptr<NluInfo> info_;
};

using V = std::vector<std::string>;

TEST_F(KoSearch, ApplicationIsAWholeMatchOnlyWhenTheUserHasIt) {
    NluSentence& s = Sentence("카메라");
    EXPECT_EQ(DictList_FullMatch_KOR(&s), 0) << "not among the user's applications";

    ASSERT_EQ(NLU_UserData_String_Load_KOR(Cp("카메라").c_str(), 8), 0);
    // s already refers to info_->sentence, so the assignment copies the record onto itself; what
    // matters is that the call refills it.
    s = Sentence("카메라");
    ASSERT_EQ(DictList_FullMatch_KOR(&s), 1);
    EXPECT_STREQ(s.full_match[0].name, "vc_apps");
    EXPECT_EQ(Utf8(s.full_match[0].text), "카메라");
    EXPECT_EQ(s.full_match[0].start, 0);
    // Offsets count CP949 bytes, two for a Hangul syllable: three syllables end at 6.
    EXPECT_EQ(s.full_match[0].end, 6);
    EXPECT_EQ(DictList_FullMatch_KOR(&s), 1) << "the same entry is not matched twice";

    // 계산기 is in the store just as 카메라 is, but the user's list loaded above holds 카메라 alone.
    s = Sentence("계산기");
    EXPECT_EQ(DictList_FullMatch_KOR(&s), 0);
    s = Sentence("티브이");  // the spelled reading of a Latin key
    ASSERT_EQ(DictList_FullMatch_KOR(&s), 1);
    EXPECT_EQ(Utf8(s.full_match[0].text), "tv");
    // The application is there, yet the extra word means the key no longer covers the whole
    // sentence.
    s = Sentence("카메라 켜");
    EXPECT_EQ(DictList_FullMatch_KOR(&s), 0);
}

TEST_F(KoSearch, KeysMatchTheirReadings) {
    EXPECT_EQ(PreCandidates("티브이 틀어줘"), (V{"device_name:tv@0-6"}));
    EXPECT_EQ(PreCandidates("tv 틀어줘"), (V{"device_name:tv@0-2"}));
    // The split gives the key a token edge to end on: 13시 covers bytes 0-4 and 에 starts at 4.
    const std::vector<std::pair<std::string, std::string>> hour = {{"13", "NN"}, {"시", "NBU"}, {"에", "JCA"}};
    EXPECT_EQ(PreCandidates("13시에", hour), (V{"tm_hour:13시@0-4"}));
    // The span follows the spoken form, three syllables or 6 bytes, while the text reported is the
    // store's key 13시.
    EXPECT_EQ(PreCandidates("열세시에", {{"열세", "NN"}, {"시", "NBU"}, {"에", "JCA"}}), (V{"tm_hour:13시@0-6"}));
    EXPECT_EQ(PreCandidates("십삼시에", {{"십삼", "NN"}, {"시", "NBU"}, {"에", "JCA"}}), (V{"tm_hour:13시@0-6"}));
    // A boundary class never ends inside a token.
    EXPECT_EQ(PreCandidates("13시에"), V{});
}

TEST_F(KoSearch, ShortKeysPlacesAndRepeats) {
    // 밤 is a short key; 별 is one syllable of another class; a stock name always counts.
    EXPECT_EQ(PreCandidates("밤 별 솔"), (V{"tm_others:밤@0-2", "stock_name:솔@6-8"}));
    // Twelve filler syllables take 24 bytes, so 서울 starts at 25 in the text but at 24 once the
    // space is gone. One more syllable moves it to 26 and the place is dropped: the limit is
    // measured on the space-free copy.
    EXPECT_EQ(PreCandidates("가가가가가가가가가가가가 서울"), (V{"lc_city:서울@25-29"})) << "byte 24 of the space-free text";
    EXPECT_EQ(PreCandidates("가가가가가가가가가가가가가 서울"), V{}) << "byte 26";
    EXPECT_EQ(PreCandidates("내일 그리고 내일"), (V{"dt_day:내일@0-4", "dt_day:내일@12-16"}));
    // A contact starting inside a token is no contact.
    EXPECT_EQ(PreCandidates("홍길동한테", {{"홍길동", "NC"}, {"한테", "JCA"}}), (V{"vc_contact:홍길동@0-6"}));
    // Here the name starts at byte 2, inside the single token that covers bytes 0-8.
    EXPECT_EQ(PreCandidates("김홍길동", {{"김홍길동", "NC"}}), V{});
}

TEST_F(KoSearch, HalfHoursAndMealTimes) {
    // 반 can also be an ordinary word, so without an hour before it the minute candidate is
    // removed.
    EXPECT_EQ(AfterCleanUp("반 만나"), V{});
    EXPECT_EQ(AfterCleanUp("세시 반"), (V{"tm_hour:세시@0-4", "tm_minute:반@5-7"}));
    // The hour may touch 반 directly. The tokens are spelled out because the default would make 세시반
    // one word, and 세시 would then end inside it.
    EXPECT_EQ(AfterCleanUp("세시반", {{"세", "NN"}, {"시", "NBU"}, {"반", "NN"}}), (V{"tm_hour:세시@0-4", "tm_minute:반@4-6"}));
    // An hour before the meal time makes it part of an event name; a date does not.
    EXPECT_EQ(AfterCleanUp("세시 저녁 약속"), (V{"tm_hour:세시@0-4"}));
    EXPECT_EQ(AfterCleanUp("내일 저녁 약속"), (V{"tm_others:저녁@5-9", "dt_day:내일@0-4"}));
    EXPECT_EQ(AfterCleanUp("저녁 예배"), V{});
    // Writing the event name without a space does not save the meal time: 저녁 ends on a token edge
    // and is found, then the clean-up removes it, and the date before it stays.
    EXPECT_EQ(AfterCleanUp("내일 저녁예배", {{"내일", "NC"}, {"저녁", "NC"}, {"예배", "NC"}}), (V{"dt_day:내일@0-4"}));
}

TEST_F(KoSearch, MergeTakesTheSelectedThenTheCrfCandidates) {
    // Byte spans used below: 내일 0-4, 근처 5-9, 서울 10-14, 면 15-17, 가게 18-22. The flag starts at 1 so
    // that the end of the test can see it cleared.
    NluSentence& s = Sentence("내일 근처 서울 면 가게");
    s.pattern_flag = 1;
    // Kind 0 marks the selected candidates and kind 2 those of the tagger; the number after the
    // slash in the results shows which side an entity came from.
    const auto add = [](ENTITY_CAND_LIST* list, const char* utf8, const char* name, const char* out, int start,
                        int end, int kind, int error) {
        const std::string t = Cp(utf8);
        Add_ENTITY_CAND_ele(list, t.c_str(), t.c_str(), out, name, start, end, kind, error, 1, 0);
    };
    add(&info_->cand, "내일", "dt_day", "+1", 0, 4, 0, 0);
    add(&info_->cand, "서울", "lc_city", "", 10, 14, 0, 1);  // in error: left out
    add(&info_->cand, "가게", "bs_type", "", 18, 22, 0, 0);
    add(&info_->crf_cand, "근처", "lc_poi", "", 5, 9, 2, 0);
    add(&info_->crf_cand, "서울", "lc_city", "", 10, 14, 2, 0);
    add(&info_->crf_cand, "면", "bs_type", "", 15, 17, 2, 0);
    add(&info_->crf_cand, "면 가게", "bs_name", "", 15, 22, 2, 0);
    // Same span as the selected 내일 but without its "+1"; the merge keeps the selected one, so the
    // annotation survives and no duplicate appears.
    add(&info_->crf_cand, "내일", "dt_day", "", 0, 4, 2, 0);

    // Eight candidates become three: 서울 in error, 근처, 면 and the second 내일 drop out, and 가게 gives
    // way to 면 가게.
    ASSERT_EQ(Entity_Merge_KOR(&s), 3);
    const auto ne = [&](int i) {
        return std::string(s.ne[i].name) + ":" + Utf8(s.ne[i].text) + ">" + Utf8(s.ne[i].annotation) + "@" +
               std::to_string(s.ne[i].start) + "-" + std::to_string(s.ne[i].end) + "/" + std::to_string(s.ne[i].kind);
    };
    EXPECT_EQ(ne(0), "dt_day:내일>+1@0-4/0");
    // The CRF place joins (the selected one was in error); 근처 and 면 never do.
    EXPECT_EQ(ne(1), "lc_city:서울>@10-14/2");
    // A longer CRF business name takes the place of the business type it ends with.
    EXPECT_EQ(ne(2), "bs_name:면 가게>면 가게@15-22/2");
    EXPECT_EQ(s.pattern_flag, 1);

    // With the tagger's list empty and 서울 still in error, the candidates left are 내일, 가게 and the
    // new number, which again makes three.
    info_->crf_cand = {};
    Add_ENTITY_CAND_ele(&info_->cand, "1", "1", "1", "vc_shortcut", 23, 24, 0, 0, 1, 0);
    EXPECT_EQ(Entity_Merge_KOR(&s), 3);
    EXPECT_EQ(s.pattern_flag, 0) << "a speed-dial number clears the pattern flag";
}

TEST_F(KoSearch, SentenceThroughTheCoreSelection) {
    NluSentence& s = Sentence("내일 세시 반에 홍길동한테 1번으로 전화",
                              {{"내일", "NC"}, {"세", "NN"}, {"시", "NBU"}, {"반", "NN"}, {"에", "JCA"},
                               {"홍길동", "NC"}, {"한테", "JCA"}, {"1", "NN"}, {"번", "NBU"}, {"으로", "JCA"},
                               {"전화", "NC"}});
    // From here on the calls run in the order the data needs: pre-candidates, active classes,
    // longest match into the selected list, then the merge into s.ne.
    EXPECT_EQ(Search_DictPreCand_KOR(&s), 1);
    ASSERT_EQ(info_->pre_cand.count, 5) << "four store words and the speed dial";
    Make_Active_NE_List(&s);
    DictList_MaximumLength_Match();
    // One fewer than the five pre-candidates: the speed dial is found but is not among the merged
    // entities.
    ASSERT_EQ(Entity_Merge_KOR(&s), 4);
    std::vector<std::string> names;
    for (int i = 0; i < s.ne_count; ++i) names.push_back(std::string(s.ne[i].name) + ":" + Utf8(s.ne[i].text));
    EXPECT_EQ(names, (V{"dt_day:내일", "tm_hour:세시", "tm_minute:반", "vc_contact:홍길동"}));
}

TEST_F(KoSearch, AnnotationsUserDataAndLikeness) {
    char out[DM_NE_TEXT_SIZE];
    ASSERT_EQ(NLU_UserData_String_Load_KOR(Cp("계산기").c_str(), 8), 0);
    EXPECT_EQ(Find_UserData("vc_apps", Cp("계산기").c_str()), 1);
    EXPECT_EQ(Find_UserData("vc_apps", Cp("카메라").c_str()), 0) << "a store entry is no user entry";
    EXPECT_EQ(Find_UserData("vc_apps", ""), 0);
    // Spaces in the name are ignored, as keys are stored without them. An entry loaded without an
    // annotation gives its own text back.
    ASSERT_EQ(Find_Annot_KOR("lc_city", Cp("서 울").c_str(), out), 1);
    EXPECT_EQ(Utf8(out), "서울");
    EXPECT_EQ(Find_Annot_KOR("lc_city", Cp("부산").c_str(), out), 0);
    EXPECT_EQ(Find_Annot_KOR("nothing", Cp("서울").c_str(), out), 0);
    EXPECT_EQ(Find_Annot_KOR("lc_city", std::string(80, 'a').c_str(), out), 0);

    EXPECT_EQ(Search_Like_NE_KOR(Cp("홍길동").c_str(), "vc_contact", 65), 1);
    // One differing syllable out of three still reaches the threshold of 65; a wholly different
    // name does not.
    EXPECT_EQ(Search_Like_NE_KOR(Cp("홍길순").c_str(), "vc_contact", 65), 1);
    EXPECT_EQ(Search_Like_NE_KOR(Cp("김철수").c_str(), "vc_contact", 65), 0);
    char key[DICT_FIELD_SIZE] = "x", text[DICT_FIELD_SIZE];
    ASSERT_EQ(Search_PhonemeLike_NE(Cp("서울").c_str(), "lc_city", 85, key, text), 1);
    EXPECT_EQ(Utf8(key), "서울");
    // key still holds 서울 from the search above, so the empty string checked next shows that a miss
    // clears it.
    EXPECT_EQ(Search_PhonemeLike_NE(Cp("부산").c_str(), "lc_city", 85, key, text), 0);
    EXPECT_STREQ(key, "");
}

TEST(KoSpelledLetters, EveryLetterBothCases) {
    char out[NE_TEXT_MAX];
    // Two letters read as two syllables each give 4 + 4 bytes, and the digit passes through as 1,
    // hence 9.
    EXPECT_EQ(read_Alpha("aZ1", out), 9);
    EXPECT_EQ(Utf8(out), "에이제트1");
    // The output stops past 489 bytes and stays inside its buffer.
    const std::string long_text(300, 'w');
    // The return value has to equal the length written even when the input is cut short, since it
    // is compared with strlen below.
    const int n = read_Alpha(long_text.c_str(), out);
    EXPECT_GT(n, 489);
    EXPECT_LT(n, NE_TEXT_MAX);
    EXPECT_EQ(static_cast<int>(strlen(out)), n);
}

}  // namespace
