// The application's setters: refused values, the lists they hand to the next turn, and
// the device table.
#include "state_fixture.h"

#include <dialogue/dialog_manager.h>
#include <dialogue/dialog_system_action.h>
#include <dialogue/name_tables.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Fixture for the setters, working on the state that the base class provides as info_. The setters
// write into that state, and the tests read it back directly or through the getters.
class SettersTest : public DialogStateTest {
protected:
    // Collects the enabled actions up to the first 0, which ends the list. The set makes the
    // comparison independent of order. An empty result means that no restriction applies.
    std::set<int> Enabled() const {
        std::set<int> ids;
        for (int32_t id : info_->aal_actions) {
            if (id == 0) break;
            ids.insert(id);
        }
        return ids;
    }

};

// A refused value does not leave the old one in place: the mode or domain falls back to 0.
TEST_F(SettersTest, ModeAndDomainRefuseUnknownValues) {
    info_->search_result.count = 3;
    EXPECT_EQ(DM_Set_Mode(2), 0);
    EXPECT_EQ(DM_Get_Mode(), 2);
    EXPECT_EQ(info_->search_result.count, 0) << "a new mode forgets the last search";
    for (int bad : {5, -1}) {
        // Starting each round from 3 makes the fall back to 0 visible.
        DM_Set_Mode(3);
        EXPECT_EQ(DM_Set_Mode(bad), -104);
        EXPECT_EQ(info_->mode, 0);
    }
    EXPECT_EQ(DM_Set_Domain(5), 0);
    EXPECT_EQ(DM_Get_Domain(), 5);
    EXPECT_EQ(DM_Set_Domain(7), -104) << "no domain 7";
    EXPECT_EQ(info_->domain, 0);
    EXPECT_EQ(DM_Set_Domain(0), 0);
}

// At most 2 questions and 49 entries are accepted; longer lists are refused as a whole and not
// cut.
TEST_F(SettersTest, ListsForTheNextTurnAreBounded) {
    const int32_t questions[3] = {6, 8, 9};
    EXPECT_EQ(DM_Set_QuestionList(questions, 3), -104);
    EXPECT_EQ(DM_Set_QuestionList(questions, -1), -104);
    EXPECT_EQ(DM_Set_QuestionList(questions, 2), 0);
    // The -1 values show which outputs the getter really wrote.
    int32_t out[3] = {-1, -1, -1};
    int32_t count = -1;
    EXPECT_EQ(DM_Get_QuestionList(out, &count), 0);
    EXPECT_EQ(count, 0) << "only question mode has questions";
    info_->mode = 1;
    EXPECT_EQ(DM_Get_QuestionList(out, &count), 0);
    EXPECT_EQ((std::vector<int>{count, out[0], out[1]}), (std::vector<int>{2, 6, 8}));

    std::vector<NeItem> list(DM_SELECT_MAX);
    std::strcpy(list[0].text, "Ana");
    // Only the text of an entry is taken over, so this name must not arrive in the state.
    std::strcpy(list[0].name, "ignored");
    std::memset(list[1].text, 'x', sizeof(list[1].text));  // no terminator
    EXPECT_EQ(DM_Set_SelectList(list.data(), 50), -104);
    EXPECT_EQ(DM_Set_SelectList(list.data(), 49), 0);
    EXPECT_EQ(info_->previous.select_count, 49);
    EXPECT_STREQ(info_->previous.select[0].text, "Ana");
    EXPECT_EQ(info_->previous.select[0].name[0], '\0');
    EXPECT_EQ(std::strlen(info_->previous.select[1].text), DM_NE_TEXT_SIZE - 1u);
}

// A name that fills all 50 bytes has no room for a terminator and is replaced by a marker, while
// 49 bytes are kept whole. A count of 60 is cut to 50.
TEST_F(SettersTest, SearchResultsAreCappedAndLongNamesMarked) {
    std::vector<SearchResult> result(1);
    result[0].count = 60;
    result[0].type = 8;
    std::strcpy(result[0].names[0], "Juan Pérez");
    std::memset(result[0].names[1], 'n', DM_NAME_SIZE);  // 50 bytes, no terminator
    std::memset(result[0].names[2], 'n', DM_NAME_SIZE - 1);
    EXPECT_EQ(DM_Set_SearchResult(result.data()), 0);
    EXPECT_EQ(info_->search_result.count, 50);
    EXPECT_EQ(info_->search_result.type, 8);
    EXPECT_STREQ(info_->search_result.names[0], "Juan Pérez");
    EXPECT_STREQ(info_->search_result.names[1], "overflow");
    EXPECT_EQ(std::strlen(info_->search_result.names[2]), DM_NAME_SIZE - 1u);
    // A negative count is kept and not raised to 0, so a failed search can be told from one
    // without results. A null pointer does reset the count to 0.
    result[0].count = -1;
    EXPECT_EQ(DM_Set_SearchResult(result.data()), 0);
    EXPECT_EQ(info_->search_result.count, -1) << "a failed search stays failed";
    EXPECT_EQ(DM_Set_SearchResult(nullptr), 0);
    EXPECT_EQ(info_->search_result.count, 0);
}

// An empty or null text in either place refuses the call. The first two numbers belong to the
// first stamp and the last two to the second; a text that is too long is cut, not refused.
TEST_F(SettersTest, TimeStampsNeedBothTexts) {
    EXPECT_EQ(DM_Set_TimeStamp("", "b", 1, 2, 3, 4), -102);
    EXPECT_EQ(DM_Set_TimeStamp("a", nullptr, 1, 2, 3, 4), -102);
    const std::string long_text(80, 't');
    EXPECT_EQ(DM_Set_TimeStamp(long_text.c_str(), "20261219", 1, 2, 3, 4), 0);
    EXPECT_EQ(std::strlen(info_->current.time_stamp.text), DM_LABEL_SIZE - 1u);
    EXPECT_STREQ(info_->current.time_stamp2.text, "20261219");
    EXPECT_EQ((std::vector<int>{info_->current.time_stamp.first, info_->current.time_stamp.second,
                                info_->current.time_stamp2.first, info_->current.time_stamp2.second}),
              (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(DM_Set_UserName(std::string(200, 'u').c_str()), 0);
    EXPECT_EQ(std::strlen(info_->user_name), DM_PERSON_NAME_SIZE - 1u);
}

// Each known code replaces the whole action list. An unknown, empty or null code clears both the
// code and the list, which lifts every restriction.
TEST_F(SettersTest, DeviceCodesEnableTheirActions) {
    EXPECT_EQ(DM_Set_AALCode("ev_offline"), 0);
    EXPECT_STREQ(info_->aal_code, "ev_offline");
    EXPECT_EQ(Enabled(), (std::set<int>{1024, 1011, 1014, 12002}));

    DM_Set_AALCode("ev_tablet");
    const std::set<int> tablet = Enabled();
    // 1011 was enabled by the code before, so its absence shows that the list was replaced and not
    // extended.
    EXPECT_EQ(tablet.count(1011), 0u);
    EXPECT_EQ(tablet.count(1083), 0u);
    EXPECT_EQ(tablet.count(25009), 1u);
    EXPECT_EQ(tablet.count(1001), 1u);

    DM_Set_AALCode("ev_001");
    const std::set<int> phone = Enabled();
    EXPECT_EQ(phone.count(1011), 1u);
    EXPECT_EQ(phone.count(999999), 0u);
    EXPECT_EQ(phone.count(27008), 1u);
    DM_Set_AALCode("ev_tablet070");
    // Two codes may share one list: this one enables the same actions as ev_001, not those of
    // ev_tablet.
    EXPECT_EQ(Enabled(), phone);

    for (const char* code : {"ev_unknown", "", static_cast<const char*>(nullptr)}) {
        DM_Set_AALCode(code);
        EXPECT_EQ(info_->aal_code[0], '\0');
        EXPECT_TRUE(Enabled().empty()) << "every action stays enabled";
    }
    // An overlong code counts as unknown, and the call still returns 0.
    EXPECT_EQ(DM_Set_AALCode(std::string(60, 'e').c_str()), 0);
    EXPECT_TRUE(Enabled().empty());
}

// Runs without the fixture, so there is no state. The missing state is reported even where the
// list pointer is null.
TEST(SettersWithoutStateTest, RefuseWithoutAState) {
    ASSERT_EQ(new_dialog_info, nullptr);
    int32_t ids[3];
    int32_t count;
    EXPECT_EQ(DM_Set_Mode(1), -101);
    EXPECT_EQ(DM_Get_Mode(), -101);
    EXPECT_EQ(DM_Set_Domain(5), -101);
    EXPECT_EQ(DM_Set_QuestionList(ids, 1), -101);
    EXPECT_EQ(DM_Get_QuestionList(ids, &count), -101);
    EXPECT_EQ(DM_Set_SelectList(nullptr, 0), -101);
    EXPECT_EQ(DM_Set_AALCode("ev_001"), -101);
    EXPECT_EQ(DM_CutIn_Mode(1083, 1), -101);
}

}  // namespace
