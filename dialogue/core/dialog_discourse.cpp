// The discourse step: whether a turn continues the previous one (an answer to the
// engine's question, list or confirmation, or a weather follow-up such as "and
// tomorrow?"), and which of the previous turn's entities it carries over.
#include <dialogue/dialog_turn.h>

#include <android/log.h>
#include <dialogue/dialog_build.h>
#include <dialogue/dialog_slots.h>
#include <dialogue/ne_cand.h>

#include <cstring>

namespace {

// "지금" (now) and "현재" (current) in CP949: a weather question about the present
// must not inherit the previous turn's date.
const char kNowCp949[] = "\xC1\xF6\xB1\xDD";
// Add_PrevEntity looks for either word as a byte substring of the utterance, so it matches
// anywhere in the text, inside a longer word too.
const char kCurrentCp949[] = "\xC7\xF6\xC0\xE7";

// Compared with current.select_type, which DM_Dialog_Set_Input copies from the previous turn when
// the mode is 2.
const int kSnsEngineList = 9;

// DM_Set_Next_Mode sets these modes after system actions 2, 3 and 4. Mode 4 is left out, so it
// does not by itself make a turn continue the previous one.
bool IsAnswerMode(int mode) { return mode == 1 || mode == 2 || mode == 3; }

bool IsDate(const NeItem& item) { return std::strncmp(item.name, "dt_", 3) == 0; }

// Appends a copy of item to the current turn; false when the list is full.
bool Append(SentenceInfo& current, const NeItem& item) {
    // The count is bounded before it serves as an index, so a bad stored value cannot place the
    // copy outside the array.
    if (DM_Bounded_Count(current.ne_count, DM_NE_MAX) >= DM_NE_MAX) return false;
    current.ne_count = DM_Bounded_Count(current.ne_count, DM_NE_MAX);
    current.ne[current.ne_count++] = item;
    return true;
}

// Index of the first of the turn's own entities (the first own_count) whose slot
// position is position, or -1; for the contact actions a number stands for a contact.
int FindOwn(const SentenceInfo& current, int own_count, int position, bool contact_action) {
    // Stopping at own_count keeps entities appended during the carry-over out of the search.
    // Otherwise a previous dt_month, once copied, would block the previous dt_day, as both have
    // slot 0.
    for (int i = 0; i < own_count; ++i) {
        const int own = Get_SlotIndex(current.ne[i].name);
        if (own == position) return i;
        // This works one way only: the turn's own number covers a previous contact, but its own
        // contact does not cover a previous number.
        if (contact_action && position == DM_SLOT_CONTACT && own == DM_SLOT_NUMBER) return i;
    }
    return -1;
}

// Turns the chosen list entry into sns_engine entities. If entry 3 of 4 is the "all" entry,
// entries 0, 1 and 2 are added instead of it. DM_Add_NE edits new_dialog_info, so current must
// belong to that object.
void AddSnsEngines(SentenceInfo& current) {
    const int count = DM_Bounded_Count(current.select_count, DM_SELECT_MAX);
    const int chosen = current.select_index;
    if (chosen < 0 || chosen >= count) return;
    const NeItem* select = current.select;
    if (std::strcmp(select[chosen].text, DIALOG_ALL_SNS_ENGINES) != 0) {
        DM_Add_NE("sns_engine", select[chosen].text, 0);
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (i != chosen) DM_Add_NE("sns_engine", select[i].text, 0);
    }
}

}  // namespace

// Fills the gaps of a follow-up turn: a previous entity is copied only if the turn has none of its
// own in that slot. After a place and a date, a turn with just a new date gets the old place and
// keeps its own date.
int Add_PrevEntity(DialogInfo* info) {
    SentenceInfo& current = info->current;
    const SentenceInfo& previous = info->previous;
    const int own_count = DM_Bounded_Count(current.ne_count, DM_NE_MAX);
    const int previous_count = DM_Bounded_Count(previous.ne_count, DM_NE_MAX);
    const bool weather = current.domain == 5;
    if (weather && Is_Subset_NE_List(current.ne, own_count, previous.ne, previous_count)) return 1;
    const bool about_now = std::strstr(current.user_utterence, kNowCp949) != nullptr ||
                           std::strstr(current.user_utterence, kCurrentCp949) != nullptr;
    for (int i = 0; i < previous_count; ++i) {
        const int position = Get_SlotIndex(previous.ne[i].name);
        if (position < 0) continue;
        if (FindOwn(current, own_count, position, false) >= 0) continue;
        if (weather && position == DM_SLOT_DATE && about_now) continue;
        // Append fails only on a full list, so no later entity could fit either.
        if (!Append(current, previous.ne[i])) break;
    }
    return 1;
}

// Merges an answer with the turn that asked. Unlike Add_PrevEntity it does not skip names without
// a slot: both sides then give -1, so such an entity is copied unless the turn has an unslotted
// one of its own.
int Add_PrevEntity_for_Question(DialogInfo* info) {
    SentenceInfo& current = info->current;
    const SentenceInfo& previous = info->previous;
    const int own_count = DM_Bounded_Count(current.ne_count, DM_NE_MAX);
    const int previous_count = DM_Bounded_Count(previous.ne_count, DM_NE_MAX);
    const int action = current.main_action;
    const bool contact_action = action == 1011 || action == 1022 || action == 1023 || action == 1024;
    for (int i = 0; i < previous_count; ++i) {
        const NeItem& kept = previous.ne[i];
        const int position = Get_SlotIndex(kept.name);
        const int match = FindOwn(current, own_count, position, contact_action);
        bool counts = match >= 0;
        if (counts) {
            // A new time does not replace an old date; a route search keeps everything.
            const int own = Get_SlotIndex(current.ne[match].name);
            if (own == DM_SLOT_DATE || own == DM_SLOT_TIME || action == 4001) counts = false;
            // Runs after the test above, so an old dt_ entity gives way to a new one even for
            // action 4001.
            if (IsDate(kept) && IsDate(current.ne[match])) counts = true;
        }
        if (!counts && !Append(current, kept)) break;
    }
    return 1;
}

// Returns 0 only for the first turn after a reset; otherwise it returns 1 and info->successive
// says whether the turn continues the previous one. Make_Slot must come first, because the weather
// rules compare the strings it leaves in slot_data.
int DM_Discourse_Manage(DialogInfo* info) {
    SentenceInfo& current = info->current;
    const SentenceInfo& previous = info->previous;
    info->successive = 0;
    Make_Slot(info);

    // Both counters are zero only before the first turn. A later new dialogue raises dialog_count,
    // and DM_CutIn_Mode sets sentence_count to 1 to get past this branch.
    if (info->dialog_count == 0 && info->sentence_count == 0) {
        info->sentence_count = 1;
        if (current.domain == 12) current.domain = 1;
        return 0;
    }

    const int action = current.main_action;
    if (info->mode == 4 && (action == 1084 || action == 1085 || action == 1703 || action == 1706)) {
        current.domain = 4;
    } else if (IsAnswerMode(info->mode)) {
        // An answer takes its domain and action from the question, whatever was recognised for it;
        // its own entities stay.
        current.domain = previous.domain;
        current.main_action = previous.main_action;
        current.tm.tm_change_action = previous.tm.tm_change_action;
        current.tm.tm_duplication = previous.tm.tm_duplication;
        current.tm.tm_error = previous.tm.tm_error;
        info->successive = 1;
    }

    if (current.domain == 12) {
        if (previous.domain == 5) {
            current.domain = previous.domain;
            current.main_action = previous.main_action;
            // The main action has just changed, so the names and slots in slot_data are rebuilt
            // before the rules read them.
            Make_Slot(info);
        } else {
            current.domain = 1;
        }
    }

    if (current.domain == previous.domain && info->successive == 0) {
        // Only domain 5 can give a row. Previous slots {0, 2} with current {0} give row 2, while 0
        // means that no rule matched.
        const int row = Get_SlotTabel(info);
        if (row > 0) {
            info->successive = 1;
            __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, " ---> Discourse by Rule index (%d) ... ok \n",
                                row);
        }
    }

    if (info->successive == 0) {
        ++info->dialog_count;
        info->sentence_count = 0;
        return 1;
    }

    ++info->sentence_count;
    if (IsAnswerMode(info->mode)) {
        Add_PrevEntity_for_Question(info);
    } else {
        Add_PrevEntity(info);
    }
    if (info->mode == 2 && current.select_type == kSnsEngineList) AddSnsEngines(current);
    // Update_Slot rewrites slot but not slot_temp, so the next turn's rules compare against what
    // this turn said itself, without the inherited entities.
    Update_Slot(info);
    return 1;
}

// Derives from the system action how the next input is read: DM_Dialog_Set_Input passes the mode
// to the core, and DM_Discourse_Manage decides by it whether the turn is an answer.
int DM_Set_Next_Mode(DialogInfo* info) {
    switch (info->current.system_action) {
        case 2: info->mode = 1; break;
        case 3: info->mode = 2; break;
        case 4: info->mode = 3; break;
        case 8: info->mode = 4; break;
        default: info->mode = 0; break;
    }
    return 1;
}
