// Candidate selection and merging: active names by main action and expert, the
// longest-first ordering, overlap removal and the merge into the entity list.
#include <dialogue/ne_select.h>

#include <dialogue/dialog_build.h>
#include <dialogue/ne_cand.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ne_pass_fixture.h"

namespace {

using Selection = EntityPasses;

// The order of the list is part of the result, so the merge's ordering is checked along with its
// contents.
std::vector<std::string> Names(const NluSentence& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.ne_count; ++i) out.push_back(std::string(s.ne[i].name) + ":" + s.ne[i].text);
    return out;
}

// At start 0 the candidate "a", ending at 7, beats "c", which ends at 2, and "b" at 4 to 7 goes
// because it lies inside "a". The city has the same span as "a" but is filtered out by the active
// names. The return value 0 is not the number kept, which is read from info().cand.
TEST_F(Selection, LongestCandidateAtEachPlaceWinsAndOverlapsGo) {
    sentence().main_action = 0;  // the default list: dt_, tm_, vc_contact, ...
    Make_Active_NE_List(&sentence());
    AddCand(&info().pre_cand, "a", "vc_contact", 0, 7);
    AddCand(&info().pre_cand, "b", "dt_day", 4, 7);
    AddCand(&info().pre_cand, "c", "tm_hour", 0, 2);
    AddCand(&info().pre_cand, "d", "lc_city", 0, 7);  // not active for main action 0
    EXPECT_EQ(DictList_MaximumLength_Match(), 0);
    ASSERT_EQ(info().cand.count, 1);
    EXPECT_STREQ(info().cand.cand[0].txt, "a");
    EXPECT_EQ(info().cand.cand[0].start, 0);
    EXPECT_EQ(info().cand.cand[0].end, 7);
}

// Mode 0 takes the list of the sentence's own main action, mode 1 that of the previous turn. This
// is why tm_allday is active for 1001 when the previous action was 1071, and inactive the other
// way round.
TEST_F(Selection, ActiveNamesFollowMainActionAndExpert) {
    struct Case {
        int main_action;
        int mode;
        int previous;
        const char* name;
        int active;
    } cases[] = {
        {1072, 0, 0, "vc_contents", 1}, {1072, 0, 0, "vc_contact", 0}, {0, 0, 0, "vc_contact", 1},
        {0, 0, 0, "vc_contents", 1},    {1001, 0, 0, "tm_allday", 0},  {1071, 0, 0, "tm_allday", 1},
        {1001, 0, 0, "tm_hour", 1},     {1001, 1, 1071, "tm_allday", 1}, {1071, 1, 1001, "tm_allday", 0},
        {1011, 0, 0, "dt_day", 0},      {1031, 0, 0, "dt_week_day", 1}, {1031, 0, 0, "dt_week", 1},
    };
    for (const Case& c : cases) {
        sentence().main_action = c.main_action;
        info().mode = c.mode;
        dialog_.previous.main_action = c.previous;
        EXPECT_EQ(Make_Active_NE_List(&sentence()), 1);
        EXPECT_EQ(Check_Active_NE_List(c.name), c.active) << c.main_action << " " << c.name;
    }
    // A main action without a row keeps the list of the sentence before.
    sentence().main_action = 1072;
    Make_Active_NE_List(&sentence());
    // The list of 1072 lacks vc_contact, which the default list of action 0 has, so the checks
    // below tell a kept list from a fall back to the default.
    sentence().main_action = 9999;
    EXPECT_EQ(Make_Active_NE_List(&sentence()), 0);
    EXPECT_EQ(Check_Active_NE_List("vc_contents"), 1);
    EXPECT_EQ(Check_Active_NE_List("vc_contact"), 0);
}

// The row for 19001 has vc_number only in the English build, while vc_contact is active in each
// build.
TEST_F(Selection, EnglishRowsDifferWhereTheirTablesDo) {
    sentence().main_action = 19001;
    Make_Active_NE_List(&sentence());
#if defined(DIALOG_BUILD_EN)
    EXPECT_EQ(Check_Active_NE_List("vc_number"), 1);
#else
    EXPECT_EQ(Check_Active_NE_List("vc_number"), 0);
#endif
    EXPECT_EQ(Check_Active_NE_List("vc_contact"), 1);
}

// Seven candidates give four entities. On the span of "lunes" the week day displaces the plain
// day, while "sevilla" may stand both as a city and as a contact. It then holds the one contact
// place, so "maria lopez" is dropped, and a candidate marked iserror is passed over.
TEST_F(Selection, MergeKeepsStrongerNameOneContactAndClearsTheFlag) {
    Sentence("x");
    sentence().pattern_flag = 1;
    AddCand(&info().cand, "lunes", "dt_day", 0, 4);
    AddCand(&info().cand, "lunes", "dt_week_day", 0, 4);
    AddCand(&info().cand, "sevilla", "lc_city", 6, 12);
    AddCand(&info().cand, "sevilla", "vc_contact", 6, 12);
    AddCand(&info().cand, "maria lopez", "vc_contact", 14, 24);
    AddCand(&info().cand, "ignored", "vc_apps", 26, 30).iserror = 1;
    AddCand(&info().cand, "555", "vc_number", 32, 34);
    EXPECT_EQ(Entity_Merge_Eng(&sentence()), 4);
    EXPECT_EQ(Names(sentence()), (std::vector<std::string>{"dt_week_day:lunes", "lc_city:sevilla",
                                                            "vc_contact:sevilla", "vc_number:555"}));
    EXPECT_EQ(sentence().pattern_flag, 0);
}

// Expert 9 has no active names, so both candidates fall away, yet the call still returns 1.
// Afterwards the expert number is back at 0 and the list of main action 1072 is active again, so a
// pass for an expert leaves no trace in later selections.
TEST_F(Selection, ExpertWithEmptyRowKeepsNothingAndRestoresTheList) {
    Sentence("sevilla/NNP");
    sentence().main_action = 1072;
    AddCand(&info().pre_cand, "sevilla", "lc_city", 0, 6);
    AddCand(&info().pre_cand, "sevilla", "vc_contents", 0, 6);
    EXPECT_EQ(NE_for_DomainExpert(&sentence(), 9), 1);
    EXPECT_EQ(sentence().ne_count, 0);
    EXPECT_EQ(sentence().expert, 0);
    EXPECT_EQ(Check_Active_NE_List("vc_contents"), 1);  // main action 1072's list is back
    // The preliminary candidates outlast the first call, so the same two are offered again. Both
    // names are active for expert 8, but they share a span and the city alone remains.
    NE_for_DomainExpert(&sentence(), 8);               // dt_, tm_, lc_city, ... vc_
    EXPECT_EQ(Names(sentence()), (std::vector<std::string>{"lc_city:sevilla"}));  // one span, one entity
    ASSERT_EQ(sentence().ne_pos_word_count, 1);
    EXPECT_STREQ(sentence().ne_pos_words[0].tag, "NE");
}

// Sorting goes by start, then by length: "later" was added first and ends last, and "short"
// follows the longer candidates at 0. Of the three on one span, the Spanish build puts "third" in
// front because its name dt_day occurs twice.
TEST_F(Selection, SpanishOrderingPutsARepeatedNameFirst) {
    AddCand(&info().cand, "later", "vc_apps", 6, 9);
    AddCand(&info().cand, "first", "dt_day", 0, 4);
    AddCand(&info().cand, "second", "lc_city", 0, 4);
    AddCand(&info().cand, "third", "dt_day", 0, 4);
    AddCand(&info().cand, "short", "vc_apps", 0, 1);
    EXPECT_EQ(Sort_DictCand(), 5);
    EXPECT_STREQ(info().cand.cand[4].txt, "later");
    // Within the one span the build's ordering decides.
#if defined(DIALOG_BUILD_ES)
    EXPECT_STREQ(info().cand.cand[0].txt, "third");
#else
    EXPECT_STREQ(info().cand.cand[0].txt, "first");
#endif
    // One candidate is left for the group starting at 0, and "later" is the other, since it
    // overlaps none of them.
    Select_DictCand();
    EXPECT_EQ(info().cand.count, 2);
}

// The contact and the contents of kind 0 go. Of the contacts with kinds 3 and 4 the first, "ana",
// stays and "luis" goes, while the day is not touched. The remaining candidates close up in their
// old order.
TEST_F(Selection, RemoveNeKeepsUserContactsOnce) {
    AddCand(&info().cand, "maria", "vc_contact", 0, 4, 0);
    AddCand(&info().cand, "notas", "vc_contents", 6, 10, 0);
    AddCand(&info().cand, "ana", "vc_contact", 12, 14, 3);
    AddCand(&info().cand, "luis", "vc_contact", 16, 19, 4);
    AddCand(&info().cand, "hoy", "dt_day", 21, 23, 0);
    Remove_NE(&sentence());
    ASSERT_EQ(info().cand.count, 2);
    EXPECT_STREQ(info().cand.cand[0].txt, "ana");
    EXPECT_STREQ(info().cand.cand[1].txt, "hoy");
}

}  // namespace
