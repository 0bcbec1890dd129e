// Slot strings of a turn: which kinds of entity it has, which of the required ones a
// gathering action (a message, a schedule entry) still lacks, and the weather rules
// that let a follow-up question continue a weather dialogue.
#include <dialogue/dialog_slots.h>

#include <dialogue/core_hooks.h>
#include <dialogue/name_tables.h>

#include "text_fields.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

SlotData slot_data;
MainActionSlots mainact2slot[DM_SLOT_ROWS];

namespace {

struct SlotNames {
    int position;
    std::initializer_list<const char*> names;
};

// Tested in this order; the first match wins, so the two location names of slot 24
// come before the "lc_" prefix of slot 2.
const SlotNames kSlotNames[] = {
    {0, {"dt_year", "dt_month", "dt_day", "dt_week", "dt_week_day", "dt_weekend", "dt_repeat", "dt_lunar"}},
    {1, {"tm_hour", "tm_minute", "tm_others", "tm_second", "tm_allday"}},
    {3, {"bs_broadcaster"}},
    {4, {"ett_genre", "ett_dramagenre", "etm_genre"}},
    {5, {"ett_title"}},
    {6, {"qt_order"}},
    {7, {"pr_actor", "pr_singer", "pr_director", "pr_others"}},
    {24, {"lc_country", "lc_wcity"}},
};

const SlotNames kLaterSlotNames[] = {
    {8, {"fd_name", "fd_type"}},
    {9, {"fd_theme"}},
    {10, {"bsr_name"}},
    {11, {"bsr_type"}},
    {12, {"bsg_name"}},
    {13, {"bsg_shop"}},
    {14, {"bsg_type"}},
    {15, {"ns_section"}},
    {16, {"ns_contents"}},
    {17, {"ns_newspaper"}},
    {18, {"wt_temperature"}},
    {19, {"wt_humidity"}},
    {20, {"wt_prob"}},
    {21, {"vc_contact"}},
    {22, {"vc_number", "vc_shortcut", "vc_email"}},
    {23, {"vc_contents", "sns_contents"}},
    {25, {"vc_apps"}},
    {26, {"vc_device", "vc_mode"}},
    {27, {"vc_location"}},
    {28, {"stock_name"}},
    {29, {"web_contents", "music_keyword", "music_genre", "music_artist", "music_title", "music_album"}},
    {30, {"vc_subject"}},
};

int FindIn(const SlotNames* rows, size_t count, const char* name) {
    for (size_t i = 0; i < count; ++i) {
        for (const char* candidate : rows[i].names) {
            if (std::strcmp(candidate, name) == 0) return rows[i].position;
        }
    }
    return -1;
}

// The main actions whose dialogue gathers several entities before it acts.
const MainActionSlots kRequiredSlots[] = {
    {1071, 2, {1, 23, -1}},          // vc_schedule_add
    {1083, 3, {21, 22, 23, -1}},     // vc_sms_write
    {1084, 1, {23, -1}},             // vc_sms_reply
    {1021, 2, {21, 22, -1}},         // vc_contact_add
    {1702, 4, {21, 22, 30, 23, -1}},     // vc_email_write
};

// Weather rules: a row ties the previous turn's slots to the current one's. Only the
// slot strings are compared and the first matching row wins, so of the 59 rows only the
// first of each pair can decide; those are kept with their row numbers.
struct WeatherRule {
    int row;  // 1-based number of the first row with this pair
    std::initializer_list<int> previous;
    std::initializer_list<int> current;
};

const WeatherRule kWeatherRules[] = {
    {1, {0, 18}, {0}},
    {2, {0, 2}, {0}},
    {3, {0, 2}, {2}},
    {4, {0, 2, 18}, {0}},
    {5, {0, 18}, {18}},
    {6, {0, 18}, {}},
    {7, {0, 2}, {}},
    {8, {0, 2}, {18}},
    {11, {0, 2, 18}, {}},
    {12, {0, 2, 18}, {18}},
    {15, {2}, {2}},
    {16, {0}, {0}},
    {17, {0}, {2}},
    {22, {2}, {0}},
};

void WriteSlots(char (&slots)[DM_SLOT_SIZE], std::initializer_list<int> positions) {
    std::memset(slots, '0', DM_SLOT_POSITIONS);
    slots[DM_SLOT_POSITIONS] = '\0';
    for (int p : positions) slots[p] = '1';
}

bool SameSlots(const char* a, const char* b) { return std::strncmp(a, b, DM_SLOT_POSITIONS) == 0; }

}  // namespace

int Get_SlotIndex(const char* name) {
    if (name == nullptr) return -1;
    const int early = FindIn(kSlotNames, std::size(kSlotNames), name);
    if (early >= 0) return early;
    if (std::strncmp(name, "lc_", 3) == 0) return 2;
    return FindIn(kLaterSlotNames, std::size(kLaterSlotNames), name);
}

void Fill_Related_Slot() {
    if (slot_data.slots[DM_SLOT_TIME] == '1') slot_data.slots[DM_SLOT_DATE] = '1';
}

void Update_Slot(DialogInfo* info) {
    WriteSlots(slot_data.slots, {});
    SentenceInfo& current = info->current;
    for (int i = 0; i < DM_Bounded_Count(current.ne_count, DM_NE_MAX); ++i) {
        const int position = Get_SlotIndex(current.ne[i].name);
        if (position >= 0) slot_data.slots[position] = '1';
    }
    Fill_Related_Slot();
    CopyText(current.slot, slot_data.slots);
}

void Make_Slot(DialogInfo* info) {
    CopyText(slot_data.previous_main_action, DM_Get_MainAction_Name(info->previous.main_action));
    CopyText(slot_data.previous_slots, info->previous.slot_temp);
    CopyText(slot_data.main_action, DM_Get_MainAction_Name(info->current.main_action));
    Update_Slot(info);
    CopyText(info->current.slot_temp, slot_data.slots);
}

int IsEmpty_Slot(const SentenceInfo* sentence, int position) {
    if (sentence == nullptr || position < 0 || position >= DM_SLOT_POSITIONS) return 0;
    return sentence->slot[position] == '0' ? 1 : 0;
}

int Get_SlotTabel(DialogInfo* info) {
    if (info->current.domain != 5) return 0;
    for (const WeatherRule& rule : kWeatherRules) {
        char previous[DM_SLOT_SIZE];
        char current[DM_SLOT_SIZE];
        WriteSlots(previous, rule.previous);
        WriteSlots(current, rule.current);
        if (SameSlots(current, slot_data.slots) && SameSlots(previous, slot_data.previous_slots)) return rule.row;
    }
    return 0;
}

int initial_SlotInfo() {
    for (const MainActionSlots& wanted : kRequiredSlots) {
        MainActionSlots* free_row = nullptr;
        bool present = false;
        for (MainActionSlots& row : mainact2slot) {
            if (row.main_action == wanted.main_action) {
                present = true;
                break;
            }
            if (row.main_action == 0 && free_row == nullptr) free_row = &row;
        }
        if (present) continue;
        if (free_row == nullptr) {
            std::fprintf(stderr, "the number of mainact with dialog is too many(over %d)\n", DM_SLOT_ROWS);
            return -1;
        }
        *free_row = wanted;
    }
    return 0;
}

void Get_SlotInfo(DialogInfo* info, DialogOutput* out) {
    out->slot_count = 0;
    out->filled_count = 0;
    out->one_shot = 0;
    out->slot_info = 2;
    out->same_question_count = info->same_question_count;

    const MainActionSlots* row = nullptr;
    for (const MainActionSlots& candidate : mainact2slot) {
        if (candidate.main_action == info->current.main_action) {
            row = &candidate;
            break;
        }
    }
    if (row == nullptr) return;

    out->slot_count = row->required;
    if (out->slot_count != 0) out->slot_info = 0;
    for (int i = 0; i < DM_SLOT_POSITIONS; ++i) {
        const int position = row->positions[i];
        if (position < 0) break;
        if (position < DM_SLOT_POSITIONS && info->current.slot[position] == '1') ++out->filled_count;
    }
    if (out->filled_count > 0) out->slot_info = 1;
    if (out->system_action == 4 || out->system_action == 5 ||
        (out->slot_count != 0 && out->slot_count == out->filled_count)) {
        out->slot_info = 2;
        if (info->mode == 0) out->one_shot = 1;
    }
}
