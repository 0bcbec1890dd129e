// Post-processing of a sentence's entities: week days, hours, end hours, attributes,
// received wording, dialled contacts and holidays.
#include <dialogue/ne_postproc.h>

#include <dialogue/dialog_build.h>
#include <dialogue/ne_norm_table.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ne_pass_fixture.h"

namespace {

using PostProcess = EntityPasses;

// In the seven-place mask the weekend takes the first two places and the working days the other
// five. A repeat of "2" sets all seven and "1" only the last five, while "3" is left as a repeat.
// A signed day keeps its sign in front of the mask: "+3" sets the fifth place.
TEST_F(PostProcess, AlarmWeekDaysBecomeMasks) {
    struct Case {
        const char* name;
        const char* annotation;
        const char* out_name;
        const char* out_annotation;
    } cases[] = {
        {"dt_repeat", "2", "dt_week_day", "1111111"}, {"dt_repeat", "1", "dt_week_day", "0011111"},
        {"dt_repeat", "3", "dt_repeat", "3"},          {"dt_weekend", "x", "dt_week_day", "1100000"},
        {"dt_week_day", "+3", "dt_week_day", "+0000100"},
    };
    for (const Case& c : cases) {
        NluSentence& s = Sentence("x");
        // Sentence() clears the whole record, so the action has to be set again after it in each
        // round.
        s.main_action = 1001;
        strcpy(s.main_action_name, "vc_alarm_add");
        AddNe(&s, c.name, "x", c.annotation);
        PostProcessForNE(&dialog_.previous, &s);
        EXPECT_STREQ(s.ne[0].name, c.out_name) << c.name << " " << c.annotation;
        EXPECT_STREQ(s.ne[0].annotation, c.out_annotation) << c.name << " " << c.annotation;
    }
}

// The part of the day decides whether 12 is added. At night 9 becomes 21 and 12 becomes 0, but 3
// stays as it is. For lunch 1 becomes 13 and 12 stays. A plus sign is dropped on the way: "+5"
// gives 17 in the evening and 5 in the morning. An hour already past 12, such as 13, is not moved
// again.
TEST_F(PostProcess, HoursAfterAPartOfTheDay) {
    struct Case {
        const char* others;
        const char* hour;
        const char* out;
    } cases[] = {
        {"at night", "3", "3"},   {"at night", "9", "21"},  {"at night", "12", "0"}, {"for lunch", "1", "13"},
        {"for lunch", "12", "12"}, {"in the evening", "+5", "17"}, {"morning", "+5", "5"}, {"evening", "13", "13"},
    };
    for (const Case& c : cases) {
        NluSentence& s = Sentence("x");
        // The hour goes in before the part of the day, so the pass has to look through the list
        // rather than rely on the order of the two.
        AddNe(&s, "tm_hour", c.hour, c.hour);
        AddNe(&s, "tm_others", c.others, c.others);
        PostProcessForNE(&dialog_.previous, &s);
        EXPECT_STREQ(s.ne[0].annotation, c.out) << c.others << " " << c.hour;
    }
}

// "this morning" gets a closing hour of 12, marked with attr 3, under main actions 1004 and 1074
// but not under 1001. An hour that the sentence already has suppresses it.
TEST_F(PostProcess, EndHourOnlyForSearchesWithoutAnHourAndNotPastThirty) {
    struct Case {
        int main_action;
        bool with_hour;
        int count;
    } cases[] = {{1004, false, 2}, {1004, true, 2}, {1001, false, 1}, {1074, false, 2}};
    for (const Case& c : cases) {
        NluSentence& s = Sentence("x");
        s.main_action = c.main_action;
        AddNe(&s, "tm_others", "this morning", "this morning");
        if (c.with_hour) AddNe(&s, "tm_hour", "7", "7");
        PostProcessForNE(&dialog_.previous, &s);
        ASSERT_EQ(s.ne_count, c.count) << c.main_action;
        // A count of 2 has two causes: an appended end hour, or the sentence's own hour beside the
        // part of the day. Only in the first case is the second entity the one to examine.
        if (!c.with_hour && c.count == 2) {
            EXPECT_STREQ(s.ne[1].name, "tm_hour");
            EXPECT_STREQ(s.ne[1].annotation, "12");
            EXPECT_EQ(s.ne[1].attr, 3);
        }
    }
    NluSentence& s = Sentence("x");
    s.main_action = 1004;
    // With all DM_NE_MAX places taken there is no room for an end hour, and the count must stay
    // where it is instead of running past the array.
    for (int i = 0; i < DM_NE_MAX; ++i) AddNe(&s, "tm_others", "night", "night");
    PostProcessForNE(&dialog_.previous, &s);
    EXPECT_EQ(s.ne_count, DM_NE_MAX);
}

TEST_F(PostProcess, AttributesSettleByBuild) {
#if defined(DIALOG_BUILD_ES)
    // "hace" covers bytes 0 to 3 and "lunes" starts at 5, so the first week day keeps attr 4. The
    // second is placed at 40, far from any "hace", and falls back to 1.
    NluSentence& s = Sentence("hace/VB lunes/NN");
    AddNe(&s, "dt_week_day", "lunes", "1", 5, 9, 4);
    AddNe(&s, "dt_week_day", "lunes", "1", 40, 44, 4);  // no "hace" 0 to 5 bytes before
    AddNe(&s, "tm_minute", "10", "10", 0, 0, 0);
    PostProcessForNE(&dialog_.previous, &s);
    EXPECT_EQ(s.ne[0].attr, 4);
    EXPECT_EQ(s.ne[1].attr, 1);

    // "menos" before the minutes turns 10 into "-10" and sets attr 1. The second annotation is
    // already 80 bytes long, so the sign pushes out its last digit and the length stays 80.
    NluSentence& m = Sentence("las/DT 5/CD menos/RB 10/CD");
    AddNe(&m, "tm_minute", "10", "10", 12, 13, 0);
    // An annotation that fills its field keeps a terminator when the sign goes in front.
    AddNe(&m, "tm_minute", "x", std::string(80, '9').c_str(), 12, 13, 0);
    PostProcessForNE(&dialog_.previous, &m);
    EXPECT_STREQ(m.ne[0].annotation, "-10");
    EXPECT_EQ(m.ne[0].attr, 1);
    EXPECT_EQ(strlen(m.ne[1].annotation), 80u);
    EXPECT_EQ(m.ne[1].annotation[0], '-');

    // In "en 5 minutos" the minute entity gains a plus sign, and its attr 5 settles to 1.
    NluSentence& u = Sentence("en/IN 5/CD minutos/NN");
    AddNe(&u, "tm_minute", "5", "5", 3, 3, 5);
    PostProcessForNE(&dialog_.previous, &u);
    EXPECT_STREQ(u.ne[0].annotation, "+5");
    EXPECT_EQ(u.ne[0].attr, 1);
#else
    // "morning" after "in the" settles from attr 5 to 1. The day at 20, beyond the 14 bytes of the
    // text, keeps its 5.
    NluSentence& s = Sentence("in/IN the/DT morning/NN");
    AddNe(&s, "tm_others", "morning", "morning", 7, 13, 5);
    AddNe(&s, "dt_day", "monday", "1", 20, 25, 5);
    PostProcessForNE(&dialog_.previous, &s);
    EXPECT_EQ(s.ne[0].attr, 1);
    EXPECT_EQ(s.ne[1].attr, 5);
#endif
}

// A country's annotation normally goes back to the words spoken, here "francia". The world clock
// search needs the dictionary's value, so "France" survives there.
TEST_F(PostProcess, CountryAnnotationUnlessWorldClock) {
    for (const char* action : {"vc_worldclock_search", "vc_others"}) {
        NluSentence& s = Sentence("francia/NNP");
        strcpy(s.main_action_name, action);
        AddNe(&s, "lc_country", "francia", "France", 0, 6);
        PostProcessForNE(&dialog_.previous, &s);
        EXPECT_STREQ(s.ne[0].annotation, strcmp(action, "vc_others") == 0 ? "francia" : "France") << action;
    }
    NluSentence& s = Sentence("francia/NNP");
    strcpy(s.main_action_name, "none");
    // When the sentence has no action of its own, the previous turn's main action counts: 1101
    // keeps "France" as the world clock search does.
    dialog_.previous.main_action = 1101;
    AddNe(&s, "lc_country", "francia", "France", 0, 6);
    PostProcessForNE(&dialog_.previous, &s);
    EXPECT_STREQ(s.ne[0].annotation, "France");
}

// Entity spans are offsets in the normalised text, while the received text has its own capitals
// and punctuation. The pass finds the same words there, so bytes 9 to 19 yield "LLEGO tarde"
// without the comma that follows. Both contents and subject are treated this way.
TEST_F(PostProcess, ContentsTakeTheReceivedWording) {
    NluSentence& s = Sentence("dile/VB que/IN llego/VB tarde/RB ok/UH");
    // The received text must be set after Sentence(), which would otherwise clear it.
    strcpy(s.received_text, "Dile que LLEGO tarde, ok?");
    AddNe(&s, "vc_contents", "llego tarde", "llego tarde", 9, 19);
    AddNe(&s, "vc_subject", "que llego", "que llego", 5, 13);
    PostProcessForNE(&dialog_.previous, &s);
    EXPECT_STREQ(s.ne[0].text, "LLEGO tarde");
    EXPECT_STREQ(s.ne[0].annotation, "LLEGO tarde");
    EXPECT_STREQ(s.ne[1].text, "que LLEGO");

    // The comparison ignores case, commas, digits and trailing spaces, so "a1b" equals "ab". A
    // question mark still counts as a difference, and so does an accent.
    struct Case {
        const char* a;
        const char* b;
        int result;
    } cases[] = {{"Hola, Ana", "hola ana", 0}, {"hola ana  ", "HOLA ANA", 0}, {"hola ana?", "hola ana", -1},
                 {"canci\xc3\xb3n", "cancion", -1}, {"a1b", "ab", 0}};
    for (const Case& c : cases) EXPECT_EQ(xstrcasecmpEx(c.a, c.b), c.result) << c.a;
}

// Under vc_call_dial a contact of kind 0 takes the normal form, "mami" becoming "mama". One of
// kind 3 keeps its own wording.
TEST_F(PostProcess, DialledContactTakesItsNormalForm) {
    for (int kind : {0, 3}) {
        NluSentence& s = Sentence("llama/VB a/IN mami/NN");
        strcpy(s.main_action_name, "vc_call_dial");
        AddNe(&s, "vc_contact", "mami", "mami", 8, 11).kind = kind;
        PostProcessForNE(&dialog_.previous, &s);
        EXPECT_STREQ(s.ne[0].annotation, kind == 3 ? "mami" : "mama");
    }
}

TEST_F(PostProcess, HolidayExpandsIntoMonthAndDayUpToThirty) {
    NluSentence& s = Sentence("x");
    AddNe(&s, "dt_holiday", "navidad", "navidad", 0, 6);
    AddNe(&s, "dt_holiday", "pascua", "pascua", 8, 13);  // not in the change table
    // The month and day are inserted directly behind their holiday, so later entities move up:
    // "pascua" goes from index 1 to 3. A holiday without a table entry stays as it is and adds
    // nothing.
    EXPECT_EQ(Change_Date_Holiday_Eng(&s, neChanHash), 1);
    ASSERT_EQ(s.ne_count, 4);
    EXPECT_STREQ(s.ne[1].name, "dt_month");
    EXPECT_STREQ(s.ne[1].annotation, "12");
    EXPECT_STREQ(s.ne[2].name, "dt_day");
    EXPECT_STREQ(s.ne[2].text, "25");
    EXPECT_EQ(s.ne[2].attr, 1);
    EXPECT_STREQ(s.ne[3].name, "dt_holiday");

    // The list is now filled to the last place, so a further expansion has nowhere to put its
    // month and day and must not raise the count.
    for (int i = s.ne_count; i < DM_NE_MAX; ++i) AddNe(&s, "dt_holiday", "navidad", "navidad");
    Change_Date_Holiday_Eng(&s, neChanHash);
    EXPECT_EQ(s.ne_count, DM_NE_MAX);
}

}  // namespace
