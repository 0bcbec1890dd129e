// Slot strings, the weather follow-up rules and the required slots of gathering actions.
#include <dialogue/core_hooks.h>
#include <dialogue/dialog_slots.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a slot string with one character per position, '1' at the given ones and '0' elsewhere;
// an empty list gives all zeros. Positions must be below DM_SLOT_POSITIONS.
std::string Slots(std::vector<int> positions) {
    std::string slots(DM_SLOT_POSITIONS, '0');
    for (int p : positions) slots[p] = '1';
    return slots;
}

// Appends an entity that has only a name, which is all the slot mapping needs here.
void AddEntity(SentenceInfo& s, const char* name) {
    std::strcpy(s.ne[s.ne_count++].name, name);
}

// Several names may share a position, such as lc_country and lc_wcity at 24. A name without a
// slot, a bare prefix, an empty string and null all give -1.
TEST(DialogSlotsTest, EntityNamesMapToTheirSlotPositions) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"dt_lunar", 0},      {"tm_allday", 1},     {"lc_here", 2},        {"lc_country", 24},
        {"lc_wcity", 24},     {"bs_broadcaster", 3}, {"etm_genre", 4},      {"ett_title", 5},
        {"qt_order", 6},      {"pr_others", 7},     {"fd_type", 8},        {"fd_theme", 9},
        {"bsr_name", 10},     {"bsg_type", 14},     {"ns_section", 15},    {"ns_newspaper", 17},
        {"wt_temperature", 18}, {"wt_prob", 20},    {"vc_contact", 21},    {"vc_email", 22},
        {"sns_contents", 23}, {"vc_apps", 25},      {"vc_mode", 26},       {"vc_location", 27},
        {"stock_name", 28},   {"web_contents", 29}, {"music_title", 29},   {"vc_subject", 30},
        {"sns_engine", -1},   {"lc", -1},           {"", -1},
    };
    for (const auto& [name, position] : cases) EXPECT_EQ(Get_SlotIndex(name), position) << name;
    EXPECT_EQ(Get_SlotIndex(nullptr), -1);
}

// Make_Slot turns the entities into slots: tm_hour sets position 1 and also the date at 0,
// vc_contents sets 23, and sns_engine has no position and sets nothing. The previous turn's 21 is
// not merged in but kept apart in slot_data for the follow-up rules.
TEST(DialogSlotsTest, TimeImpliesDateAndMakeSlotKeepsThePreviousSlots) {
    DialogInfo info{};
    info.previous.main_action = 1083;
    // The previous slots are read from slot_temp, so this is the string to fill and not slot.
    std::strcpy(info.previous.slot_temp, Slots({21}).c_str());
    info.current.main_action = 1071;
    AddEntity(info.current, "tm_hour");
    AddEntity(info.current, "sns_engine");
    AddEntity(info.current, "vc_contents");
    Make_Slot(&info);
    EXPECT_EQ(std::string(info.current.slot), Slots({0, 1, 23}));
    EXPECT_EQ(std::string(info.current.slot_temp), Slots({0, 1, 23}));
    EXPECT_EQ(std::string(slot_data.previous_slots), Slots({21}));
    EXPECT_STREQ(slot_data.previous_main_action, "vc_sms_write");
    EXPECT_STREQ(slot_data.main_action, "vc_schedule_add");
    EXPECT_EQ(IsEmpty_Slot(&info.current, 23), 0);
    EXPECT_EQ(IsEmpty_Slot(&info.current, 21), 1);
    // Positions run from 0 to 30; one beyond them is reported as not empty.
    EXPECT_EQ(IsEmpty_Slot(&info.current, 31), 0) << "outside the string";

    // Update_Slot leaves slot_temp as the turn's own entities were.
    info.current.ne_count = 0;
    // With no entities left, slot is rebuilt as all zeros.
    Update_Slot(&info);
    EXPECT_EQ(std::string(info.current.slot), Slots({}));
    EXPECT_EQ(std::string(info.current.slot_temp), Slots({0, 1, 23}));
}

// The rules read both strings from the global slot_data, which the test writes directly instead of
// going through Make_Slot. The result is the matching row, or 0 for none. Previous {0, 2} with
// current {2} gives row 3 in domain 5 but 0 in domain 4, so the rules hold for domain 5 only.
TEST(DialogSlotsTest, WeatherRulesMatchOnBothSlotStrings) {
    struct Case {
        std::vector<int> previous, current;
        int domain, row;
    };
    const std::vector<Case> cases = {
        {{0, 18}, {0}, 5, 1},  {{0, 2}, {2}, 5, 3},  {{0, 2, 18}, {}, 5, 11}, {{2}, {0}, 5, 22},
        {{0}, {2}, 5, 17},     {{0, 2}, {2}, 4, 0},  {{2}, {18}, 5, 0},       {{}, {}, 5, 0},
    };
    for (const Case& c : cases) {
        DialogInfo info{};
        info.current.domain = c.domain;
        std::strcpy(slot_data.previous_slots, Slots(c.previous).c_str());
        std::strcpy(slot_data.slots, Slots(c.current).c_str());
        EXPECT_EQ(Get_SlotTabel(&info), c.row) << Slots(c.previous) << " -> " << Slots(c.current);
    }
}

TEST(DialogSlotsTest, SlotTableIsEnteredOnceAndRefusesWhenFull) {
    ASSERT_EQ(initial_SlotInfo(), 0);
    ASSERT_EQ(initial_SlotInfo(), 0);
    int rows = 0;
    for (const MainActionSlots& row : mainact2slot) rows += row.main_action != 0;
    EXPECT_EQ(rows, 5) << "a second creation adds no rows";
    EXPECT_EQ(mainact2slot[4].main_action, 1702);
    // A -1 ends the list of positions, so this action needs four slots.
    EXPECT_EQ((std::vector<int>(mainact2slot[4].positions, mainact2slot[4].positions + 5)),
              (std::vector<int>{21, 22, 30, 23, -1}));

    std::memset(mainact2slot, 0, sizeof(mainact2slot));
    // Two free rows remain where five are needed, so the entry has to fail even though the table
    // is not yet full.
    for (int i = 0; i < DM_SLOT_ROWS - 2; ++i) mainact2slot[i].main_action = 90000 + i;
    testing::internal::CaptureStderr();
    EXPECT_EQ(initial_SlotInfo(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "the number of mainact with dialog is too many(over 100)\n");
}

// The required slots come from the table row of the main action, and the filled ones from the
// turn's slot string. Action 1083 needs three, so {21, 23} counts as 2 of 3. That gives slot info
// 1 with system action 2, but 2 with system action 4 or 5; no filled slot gives 0. One-shot is set
// only in mode 0, once slot info is 2 and the action has required slots. Action 1001 has none and
// reports slot info 2 with both counts at 0.
TEST(DialogSlotsTest, SlotInfoCountsTheFilledRequiredSlots) {
    ASSERT_EQ(initial_SlotInfo(), 0);
    struct Case {
        int main_action;
        std::vector<int> slots;
        int system_action, mode;
        std::vector<int> expected;  // slot count, filled, slot info, one-shot
    };
    const std::vector<Case> cases = {
        {1083, {21, 23}, 2, 0, {3, 2, 1, 0}},
        {1083, {21, 23}, 4, 0, {3, 2, 2, 1}},
        {1083, {21, 23}, 5, 1, {3, 2, 2, 0}},
        {1083, {}, 2, 0, {3, 0, 0, 0}},
        {1083, {21, 22, 23}, 2, 0, {3, 3, 2, 1}},
        {1702, {21, 22, 30, 23}, 2, 3, {4, 4, 2, 0}},
        {1001, {21}, 2, 0, {0, 0, 2, 0}},
    };
    for (const Case& c : cases) {
        DialogInfo info{};
        info.current.main_action = c.main_action;
        info.mode = c.mode;
        // This count is handed through unchanged, whatever the slots are.
        info.same_question_count = 2;
        std::strcpy(info.current.slot, Slots(c.slots).c_str());
        DialogOutput out{};
        out.system_action = c.system_action;
        Get_SlotInfo(&info, &out);
        EXPECT_EQ((std::vector<int>{out.slot_count, out.filled_count, out.slot_info, out.one_shot}), c.expected)
            << c.main_action << " system action " << c.system_action;
        EXPECT_EQ(out.same_question_count, 2);
    }
}

}  // namespace
