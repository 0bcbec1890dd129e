// The Korean annotation pass on prepared sentences: attributes from the particles after
// dates, times, contacts and places, signed date and time annotations, hours after a
// part of the day, alarm week days, end hours, holidays and the domain fixes. This
// source is compiled from its CP949 copy, so its Korean literals are the engine's bytes.
#include <dialogue/ko_annotation.h>

#include <dialogue/ne_strings.h>
#include <dialogue/nlu_records.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the annotation steps on entity lists made by hand. A test fills the one global sentence
// through Say and Put, runs the full pass or a single step, and in most cases compares the
// resulting list as one string of names, texts, annotations and attributes. Tables of cases go
// through RunPass, while list limits and byte cuts call single functions. The fixture allocates
// new_nlu_info before a test and frees it afterwards, so the cases of one table share the
// allocation but start from a cleared sentence.
struct Named {
    const char* name;
    const char* word;
};
// listed is the expected result in the form that Listed writes, in list order and including
// entities the pass adds.
struct PassCase {
    const char* utterance;
    int main_action;
    std::vector<Named> entities;
    const char* listed;
};

class KoAnnotation : public ::testing::Test {
protected:
    void SetUp() override {
        // Zeroed memory leaves mode at 0, so the pass does not ask for a previous sentence's
        // action.
        new_nlu_info = static_cast<NluInfo*>(calloc(1, sizeof(NluInfo)));
        ASSERT_NE(new_nlu_info, nullptr);
    }
    void TearDown() override {
        free(new_nlu_info);
        // The pass returns early on a null pointer, whereas it would read through a freed one.
        new_nlu_info = nullptr;
    }
    // There is one sentence behind the returned reference. After a second Say an earlier reference
    // shows the new sentence too, so its results must be checked before that.
    NluSentence& Say(const std::string& text, int main_action = 0, const char* action_name = "") {
        NluSentence& s = new_nlu_info->sentence;
        s = {};
        xstrncpy(s.norm_text, text.c_str(), sizeof s.norm_text);
        s.main_action = main_action;
        xstrncpy(s.main_action_name, action_name, sizeof s.main_action_name);
        return s;
    }
    // An entity over the first occurrence of word at or after from.
    static NeSpan& Put(NluSentence& s, const char* name, const std::string& word, size_t from = 0) {
        // With from left at 0, the same word gives the same span again, as in the loops that fill
        // a list.
        const size_t at = std::string(s.norm_text).find(word, from);
        EXPECT_NE(at, std::string::npos) << word;
        // No limit is checked here; the caller must stay below DM_NE_MAX.
        NeSpan& ne = s.ne[s.ne_count++];
        ne = {};
        xstrncpy(ne.name, name, sizeof ne.name);
        xstrncpy(ne.text, word.c_str(), sizeof ne.text);
        // A copy of the text is the state in which the pass derives dates and cuts suffixes. A
        // test that needs an earlier annotation overwrites it after Put.
        xstrncpy(ne.annotation, word.c_str(), sizeof ne.annotation);
        ne.start = static_cast<int>(at);
        // Offsets count bytes, two for a Korean character in CP949.
        ne.end = static_cast<int>(at + word.size());
        return ne;
    }
    // Each row: the utterance's entities through the whole pass, and what they became.
    void RunPass(const std::vector<PassCase>& cases) {
        for (const PassCase& c : cases) {
            NluSentence& s = Say(c.utterance, c.main_action);
            for (const Named& n : c.entities) Put(s, n.name, n.word);
            EXPECT_EQ(Annotation_NE_List_KOR(), 1);
            EXPECT_EQ(Listed(s), c.listed) << c.utterance;
        }
    }
    // "name text annotation attr" of every entity, joined by "; ".
    static std::string Listed(const NluSentence& s) {
        std::string out;
        for (int i = 0; i < s.ne_count; ++i) {
            const NeSpan& ne = s.ne[i];
            if (!out.empty()) out += "; ";
            out += std::string(ne.name) + " " + ne.text + " " + ne.annotation + " " + std::to_string(ne.attr);
        }
        return out;
    }
};

TEST_F(KoAnnotation, ParticlesAfterDatesAndTimesGiveAttributesAndSigns) {
    // The last two fields of a result are annotation and attr. 2시간 동안 gets its plus in the flag
    // pass and not in Annotation_DateTime. 5시까지 keeps the to code 3, while 내일까지 under 1031 returns
    // to 1 and, having no number, keeps its wording.
    const std::vector<PassCase> cases = {
        {"3시 부터 회의", 0, {{"tm_hour", "3시"}}, "tm_hour 3시 3 2"},
        {"3일 후에 알려줘", 0, {{"dt_day", "3일"}}, "dt_day 3일 +3 5"},
        {"이틀 전 일정", 0, {{"dt_day", "이틀"}}, "dt_day 이틀 -2 4"},
        {"2시간 동안 공부", 0, {{"tm_hour", "2시간"}}, "tm_hour 2시간 +2 6"},
        {"3년 일정", 0, {{"dt_year", "3년"}}, "dt_year 3년 +3 6"},            // below 1900: a duration
        {"2014년 일정", 0, {{"dt_year", "2014년"}}, "dt_year 2014년 2014 1"},
        {"3일 전부터 일정", 0, {{"dt_day", "3일"}}, "dt_day 3일 -3 2"},        // the from table is tried first
        {"0시 후에", 0, {{"tm_hour", "0시"}}, "tm_hour 0시 0 5"},               // zero takes no sign
        {"반 전에 알려줘", 0, {{"tm_minute", "반"}}, "tm_minute 반 -30 4"},
        // an unsigned minute after a duration hour takes its attribute and sign
        {"2시간 30분 공부", 0, {{"tm_hour", "2시간"}, {"tm_minute", "30분"}}, "tm_hour 2시간 +2 6; tm_minute 30분 +30 6"},
        {"내일까지 일정 알려줘", 1031, {{"dt_day", "내일"}}, "dt_day 내일 내일 1"},  // date search: to is at
        {"5시까지 일정", 0, {{"tm_hour", "5시"}}, "tm_hour 5시 5 3"},
    };
    RunPass(cases);
}

TEST_F(KoAnnotation, PartsOfTheDayMoveTheHours) {
    // The part of the day stands before the hour, as the flags work only on entities that come
    // later. 밤 12시 goes to 0 but 오후 12시 stays 12, because 오후 does not set the midnight flag. The
    // last row has no such word and shows the hour unchanged.
    const std::vector<PassCase> cases = {
        {"오후 3시 알람", 0, {{"tm_others", "오후"}, {"tm_hour", "3시"}}, "tm_others 오후 오후 1; tm_hour 3시 15 1"},
        {"밤 12시 알람", 0, {{"tm_others", "밤"}, {"tm_hour", "12시"}}, "tm_others 밤 밤 1; tm_hour 12시 0 1"},
        {"오후 12시 알람", 0, {{"tm_others", "오후"}, {"tm_hour", "12시"}}, "tm_others 오후 오후 1; tm_hour 12시 12 1"},
        {"오전 3시 알람", 0, {{"tm_others", "오전"}, {"tm_hour", "3시"}}, "tm_others 오전 오전 1; tm_hour 3시 3 1"},
        {"3시 알람", 0, {{"tm_hour", "3시"}}, "tm_hour 3시 3 1"},
    };
    RunPass(cases);
}

TEST_F(KoAnnotation, AlarmWeekDaysAndEndHours) {
    // 매일 is first written as 1234567 and then as the mask 1111111; outside the alarm actions it
    // keeps its name and wording. Under 1002, 아침 adds the hour 12, but not when 7시 is spoken.
    const std::vector<PassCase> cases = {
        {"매일 7시 알람", 1001, {{"dt_repeat", "매일"}, {"tm_hour", "7시"}},
         "dt_week_day 매일 1111111 7; tm_hour 7시 7 1"},
        {"주말 알람", 1001, {{"dt_weekend", "주말"}}, "dt_week_day 주말 1100000 7"},
        {"평일 알람", 1001, {{"dt_repeat", "평일"}}, "dt_week_day 평일 0011111 7"},
        {"매일 공부", 0, {{"dt_repeat", "매일"}}, "dt_repeat 매일 매일 0"},  // not an alarm
        // a vague alarm search gets the end of its part of the day
        {"아침 알람 보여줘", 1002, {{"tm_others", "아침"}}, "tm_others 아침 아침 1; tm_hour 12시 12 3"},
        {"낮 알람 보여줘", 1002, {{"tm_others", "낮"}}, "tm_others 낮 낮 1; tm_hour 18시 18 3"},
        {"아침 7시 알람 보여줘", 1002, {{"tm_others", "아침"}, {"tm_hour", "7시"}},
         "tm_others 아침 아침 1; tm_hour 7시 7 1"},
        {"아침 알람 맞춰줘", 1001, {{"tm_others", "아침"}}, "tm_others 아침 아침 1"},  // not a search
    };
    RunPass(cases);
    // A signed list still becomes the bare mask.
    char annotation[DM_NE_TEXT_SIZE] = "+135";
    // The mask is longer than the list it replaces, so the array has the full annotation size and
    // not that of its first content.
    Annot_Week_Day(annotation);
    EXPECT_STREQ(annotation, "0010101");
}

// Without its limit Add_EndTime would write the hour for 아침 one place past the array. The fillers
// are named etc so that no spoken hour stops the step for another reason.
TEST_F(KoAnnotation, AFullListTakesNoEndHour) {
    NluSentence& s = Say("아침 알람 보여줘", 1002);
    Put(s, "tm_others", "아침");
    while (s.ne_count < DM_NE_MAX) Put(s, "etc", "알람");
    // Called directly because the whole pass would run Remove_Duplicate_NE first, and the fillers
    // are identical.
    EXPECT_EQ(Add_EndTime(&s), 0);
    EXPECT_EQ(s.ne_count, DM_NE_MAX);
}

TEST_F(KoAnnotation, DomainFixesOfDevicesAppsAndCities) {
    // For devices the text changes and the annotation stays; for the camera it is the other way
    // round. 케이 비에스번 loses 번 and then its space. 서울 under 1101 changes its name and keeps its
    // annotation.
    const std::vector<PassCase> cases = {
        {"3g 켜줘", 0, {{"vc_device", "3g"}}, "vc_device 3G 3g 0"},
        {"쓰리지 켜줘", 0, {{"vc_device", "쓰리지"}}, "vc_device 3G 쓰리지 0"},
        {"쓰리지포지 켜줘", 0, {{"vc_device", "쓰리지포지"}}, "vc_device 3G4G 쓰리지포지 0"},
        {"포지 켜줘", 0, {{"vc_device", "포지"}}, "vc_device 4G 포지 0"},
        {"사진 찍어줘", 1501, {{"vc_apps", "사진"}}, "vc_apps 사진 카메라 0"},
        {"사진 보여줘", 1501, {{"vc_apps", "사진"}}, "vc_apps 사진 사진 0"},
        {"서울 시간", 1101, {{"lc_city", "서울"}}, "lc_wcity 서울 서울 1"},
        {"엘에이 시간", 1101, {{"lc_wcity", "엘에이"}}, "lc_wcity 엘에이 엘에이 1"},
        {"3번 틀어줘", 0, {{"qt_channel", "3번"}}, "qt_channel 3번 3 0"},
        {"번 틀어줘", 0, {{"qt_channel", "번"}}, "qt_channel 번 번 0"},  // 2 bytes: kept
        {"케이 비에스번 틀어줘", 0, {{"qt_channel", "케이 비에스번"}}, "qt_channel 케이 비에스번 케이비에스 0"},
        {"치킨집 찾아줘", 0, {{"bsr_type", "치킨집"}}, "bsr_type 치킨집 치킨 1"},
    };
    RunPass(cases);
    // Outside the world clock a place is annotated as spoken.
    NluSentence& s = Say("서울 날씨", 8001, "wt_weather");
    // Stands for an annotation made by an earlier step. The wt_ action name keeps it from being
    // replaced, while the next sentence has no such name and gets 서울 back.
    xstrncpy(Put(s, "lc_city", "서울").annotation, "Seoul", DM_NE_TEXT_SIZE);
    Annotation_NE_List_KOR();
    EXPECT_EQ(Listed(s), "lc_city 서울 Seoul 1");
    NluSentence& t = Say("서울 맛집", 6002);
    xstrncpy(Put(t, "lc_city", "서울").annotation, "Seoul", DM_NE_TEXT_SIZE);
    Annotation_NE_List_KOR();
    EXPECT_EQ(Listed(t), "lc_city 서울 서울 1");
}

TEST_F(KoAnnotation, ContactAndPlaceWordsSetTheirAttributes) {
    // An attr of 0 is the value Put left, as no contact word matched. 근처 까지 is found past the
    // space after 서울, and 부근에서 makes the station a starting point.
    const std::vector<PassCase> cases = {
        {"엄마의 집으로 전화", 1011, {{"vc_contact", "엄마"}}, "vc_contact 엄마 엄마 11"},
        {"엄마 의 집으로 전화", 1011, {{"vc_contact", "엄마"}}, "vc_contact 엄마 엄마 11"},
        {"엄마 핸드폰으로 전화", 1011, {{"vc_contact", "엄마"}}, "vc_contact 엄마 엄마 12"},
        {"엄마 집무실로 전화", 1011, {{"vc_contact", "엄마"}}, "vc_contact 엄마 엄마 11"},  // 집 begins 집무실
        {"엄마 회사 사무실로 전화", 1011, {{"vc_contact", "엄마"}}, "vc_contact 엄마 엄마 13"},
        {"엄마 팩스로 보내", 1011, {{"vc_contact", "엄마"}}, "vc_contact 엄마 엄마 14"},
        {"엄마에게 전화", 1011, {{"vc_contact", "엄마"}}, "vc_contact 엄마 엄마 0"},
        {"서울에서 부산으로 가는 길", 4001, {{"lc_city", "서울"}, {"lc_city", "부산"}},
         "lc_city 서울 서울 2; lc_city 부산 부산 3"},
        {"서울 근처 까지", 4001, {{"lc_city", "서울"}}, "lc_city 서울 서울 3"},
        {"서울 날씨", 4001, {{"lc_city", "서울"}}, "lc_city 서울 서울 1"},
        {"시청역 부근에서 만나", 4001, {{"bs_subway", "시청역"}}, "bs_subway 시청역 시청역 2"},
    };
    RunPass(cases);
}

TEST_F(KoAnnotation, HolidaysAreFollowedByTheirDates) {
    NluSentence& s = Say("추석에 뭐해");
    Put(s, "dt_holiday", "추석");
    Annotation_NE_List_KOR();
    // The holiday and the lunar mark have names outside the date and time list, so they keep attr
    // 0. Month and day are annotated like spoken ones, 8월 as 8 and 15일 as 15.
    EXPECT_EQ(Listed(s), "dt_holiday 추석 추석 0; dt_lunar 음력 음력 0; dt_month 8월 8 1; dt_day 15일 15 1");
    EXPECT_EQ(s.ne[3].start, 0);
    // 추석 is four bytes long. The day covers it to its end, while the month ends at its start.
    EXPECT_EQ(s.ne[3].end, 4);
    EXPECT_EQ(s.ne[2].end, 0);

    NluSentence& t = Say("성년의날 언제야");
    Put(t, "dt_mark", "성년의날");
    // This step alone leaves 5월 as written; reducing it to 5 belongs to the later annotation. The
    // attr 1 of the week rule is set by the step itself.
    Change_Date_Holiday(&t);
    EXPECT_EQ(Listed(t), "dt_mark 성년의날 성년의날 0; dt_month 5월 5월 0; dt_week_day +31 +31 1");

    // The expected numbers are positions in holiday_list, so a row inserted above 설 changes them.
    EXPECT_EQ(Get_Holiday_Index("설 날"), 13);
    EXPECT_EQ(Get_Holiday_Index("설"), 12);
    EXPECT_EQ(Get_Holiday_Index("어제"), -1);
    EXPECT_EQ(Get_Holiday_Index(std::string(52, 'a').c_str()), -1);
    NluSentence& u = Say("어제 뭐했어");
    Put(u, "dt_holiday", "어제");
    Change_Date_Holiday(&u);
    EXPECT_EQ(Listed(u), "dt_holiday 어제 어제 0");
}

TEST_F(KoAnnotation, HolidayDatesNeverPushEntitiesOutOfAFullList) {
    NluSentence& s = Say("추석 그리고 알람");
    Put(s, "dt_holiday", "추석");
    while (s.ne_count < DM_NE_MAX - 1) Put(s, "etc", "알람");
    // One place of 30 is free and 추석 has three dates. After the lunar mark, 2 entities are written
    // and 28 are still to come, which makes 30, so month and day are left out.
    Change_Date_Holiday(&s);
    ASSERT_EQ(s.ne_count, DM_NE_MAX);
    EXPECT_STREQ(s.ne[1].name, "dt_lunar");
    EXPECT_STREQ(s.ne[DM_NE_MAX - 1].name, "etc");  // the last entity kept its place
}

TEST_F(KoAnnotation, LongDigitRunsKeepTheirTerminator) {
    // 80 digits fill the text up to its terminator, so the minus sign costs the last digit.
    const std::string digits(80, '7');
    NluSentence& s = Say(digits + " 전에");
    NeSpan& ne = Put(s, "dt_day", digits);
    EXPECT_EQ(Annotation_DateTime(&ne, s.norm_text), 1);
    EXPECT_EQ(std::string(ne.annotation), "-" + digits.substr(0, 79));
    char annotation[DM_NE_TEXT_SIZE];
    // The x is dropped as a non-digit, and the plus with 79 digits fills the 80 places exactly.
    xstrncpy(annotation, ("x" + digits.substr(0, 79)).c_str(), sizeof annotation);
    EXPECT_EQ(insert_annot_flag(annotation, '+'), '+');
    EXPECT_EQ(std::string(annotation), "+" + digits.substr(0, 79));
    EXPECT_EQ(insert_annot_flag(annotation, '-'), '+');  // a flag already there stays
}

TEST_F(KoAnnotation, DanglingLeadBytesAreCut) {
    NluSentence& s = Say("가나 보내");
    // References from Put stay valid while more entities are added, since they point into a fixed
    // array.
    NeSpan& whole = Put(s, "etc", "가나");
    NeSpan& cut = Put(s, "vc_contents", "가나");
    cut.text[3] = '\0';  // half of 나
    xstrncpy(cut.annotation, cut.text, sizeof cut.annotation);
    NeSpan& other = Put(s, "etc", "가");
    other.text[1] = '\0';
    // This annotation differs from the text, so it must stay whole even though the text becomes
    // empty.
    xstrncpy(other.annotation, "keep", sizeof other.annotation);
    NeSpan& ascii = Put(s, "etc", "가나");
    // The last byte is a complete one-byte character below 0x81, so nothing is cut.
    xstrncpy(ascii.text, "abc", sizeof ascii.text);
    Remove_GabageHangul(&s);
    EXPECT_STREQ(whole.text, "가나");
    EXPECT_STREQ(cut.text, "가");
    EXPECT_STREQ(cut.annotation, "가");
    EXPECT_STREQ(other.text, "");
    EXPECT_STREQ(other.annotation, "keep");
    EXPECT_STREQ(ascii.text, "abc");
}

}  // namespace
