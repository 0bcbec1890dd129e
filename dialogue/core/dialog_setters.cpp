// The application's context for the next turn: mode, domain, the lists it showed, its
// search results, time stamps, device code and names.
#include <dialogue/dialog_system_action.h>

#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/name_tables.h>

#include "text_fields.h"

#include <cstring>
#include <mutex>

namespace {

// One device code with the main actions it offers; a 0 ends the list.
struct DeviceActions {
    const char* code;
    int32_t actions[DM_AAL_ACTIONS_MAX];
};

// Both ends belong to the range.
bool InRange(int id, int low, int high) { return id >= low && id <= high; }

// Main actions a tablet without telephony does not offer.
bool TabletLacks(int id) {
    return InRange(id, 1011, 1018) || id == 1061 || InRange(id, 1081, 1089) || id == 21001 || id == 19001 ||
           id == 20001 || id == 26002 || InRange(id, 9001, 9010) || id == 10001 || id == 11001 || id == 11002 ||
           InRange(id, 17001, 17012) || InRange(id, 100001, 100004) || id == 999999;
}

// Copies the build's main actions in table order, without those that lacks names, then appends the
// extras. Both loops stop at DM_AAL_ACTIONS_MAX - 1 to leave room for the closing 0, so whatever
// does not fit is dropped without a sign, the extras first.
void FillFromTable(DeviceActions& row, bool (*lacks)(int), std::initializer_list<int> extra) {
    int n = 0;
    for (int i = 0; i < main_action_table_rows && n < DM_AAL_ACTIONS_MAX - 1; ++i) {
        const int id = main_action_table[i].id;
        if (!lacks(id)) row.actions[n++] = id;
    }
    for (int id : extra) {
        if (n < DM_AAL_ACTIONS_MAX - 1) row.actions[n++] = id;
    }
    row.actions[n] = 0;
}

// The device table follows each build's main-action table, so it is built from it once.
const DeviceActions* DeviceTable() {
    static DeviceActions table[5];
    static std::once_flag built;
    // call_once lets several threads ask for the table at once: one builds it and the others wait.
    // The rows are static, so the returned pointer stays valid.
    std::call_once(built, [] {
        const auto phone_lacks = [](int id) { return InRange(id, 100001, 100004) || id == 999999; };
        const std::initializer_list<int> phone_extra = {100011, 100012, 100013, 100014, 100021, 100022, 100023,
                                                        100024, 100031, 100032, 100033, 100034, 25009, 27001,
                                                        27002, 27003, 27004, 27005, 27006, 27007, 27008};
        table[0].code = "ev_001";
        FillFromTable(table[0], phone_lacks, phone_extra);
        // Row 0 must be filled before this copy; the two devices then differ only in their code.
        table[1] = table[0];
        table[1].code = "ev_tablet070";
        table[2].code = "ev_tablet";
        FillFromTable(table[2], TabletLacks, {25009});
        table[3] = DeviceActions{"ev_offline", {1024, 1011, 1014, 12002, 0}};
        table[4] = DeviceActions{"", {0}};
    });
    return table;
}

}  // namespace

// A valid mode also clears the search results, so DM_Set_SearchResult has to be called after this.
// A mode outside 0 to 4 resets the mode to 0 but leaves the results alone.
int DM_Set_Mode(int mode) {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return DM_ERR_NOT_CREATED;
    if (mode < 0 || mode > 4) {
        info->mode = 0;
        return DM_ERR_BAD_ARGUMENT;
    }
    info->mode = mode;
    std::memset(&info->search_result, 0, sizeof(info->search_result));
    return DM_OK;
}

// The error code shares the return value with the mode, so callers must check for
// DM_ERR_NOT_CREATED first.
int DM_Get_Mode() { return new_dialog_info != nullptr ? new_dialog_info->mode : DM_ERR_NOT_CREATED; }

int DM_Set_Domain(int domain) {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return DM_ERR_NOT_CREATED;
    // Domain 0 means no domain set and skips the lookup. Any other id whose name is "none" resets
    // the domain to 0 and is reported as a bad argument.
    if (domain != 0 && std::strcmp(DM_Get_Domain_Name(domain), "none") == 0) {
        info->domain = 0;
        return DM_ERR_BAD_ARGUMENT;
    }
    info->domain = domain;
    return DM_OK;
}

int DM_Get_Domain() { return new_dialog_info != nullptr ? new_dialog_info->domain : DM_ERR_NOT_CREATED; }

// Stored in the previous turn, because DM_Dialog_Set_Input hands previous.question to the core
// when the mode is 1.
int DM_Set_QuestionList(const int32_t* questions, int count) {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return DM_ERR_NOT_CREATED;
    // A null list is accepted with a count of 0, which empties the list. The limit is one below
    // DM_QUESTION_MAX, so after the clearing below at least one 0 follows the last question.
    if (count < 0 || count > DM_QUESTION_MAX - 1 || (count > 0 && questions == nullptr)) return DM_ERR_BAD_ARGUMENT;
    std::memset(info->previous.question, 0, sizeof(info->previous.question));
    for (int i = 0; i < count; ++i) info->previous.question[i] = questions[i];
    info->previous.question_count = count;
    return DM_OK;
}

// Outside mode 1 the count is 0 and the questions buffer is not written.
int DM_Get_QuestionList(int32_t* questions, int32_t* count) {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return DM_ERR_NOT_CREATED;
    if (questions == nullptr || count == nullptr) return DM_ERR_BAD_ARGUMENT;
    *count = 0;
    if (info->mode == 1) {
        *count = DM_Bounded_Count(info->previous.question_count, DM_QUESTION_MAX);
        // The whole array is copied whatever the count, so the caller's buffer must be as large as
        // previous.question.
        std::memcpy(questions, info->previous.question, sizeof(info->previous.question));
    }
    return DM_OK;
}

int DM_Set_SelectList(const NeItem* list, int count) {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return DM_ERR_NOT_CREATED;
    if (count < 0 || count >= DM_SELECT_MAX || (count > 0 && list == nullptr)) return DM_ERR_BAD_ARGUMENT;
    // Only the text is taken over; the other fields of each stored entry keep their earlier
    // values. The core receives this list at the next input in mode 2.
    for (int i = 0; i < count; ++i) CopyText(info->previous.select[i].text, list[i].text);
    info->previous.select_count = count;
    return DM_OK;
}

int DM_Set_SearchResult(const SearchResult* result) {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return DM_ERR_NOT_CREATED;
    SearchResult& kept = info->search_result;
    // A null result only sets the count to 0; the type and the names stay, and DM_Make_Output
    // still reports that type as select_type.
    if (result == nullptr) {
        kept.count = 0;
        return DM_OK;
    }
    kept.count = result->count > DM_SEARCH_MAX ? DM_SEARCH_MAX : result->count;
    kept.type = result->type;
    for (int i = 0; i < DM_Bounded_Count(kept.count, DM_SEARCH_MAX); ++i) {
        const char* name = result->names[i];
        // A longer name would be cut mid-character; the application sees it was too long.
        if (strnlen(name, DM_NAME_SIZE) < DM_NAME_SIZE) {
            std::memcpy(kept.names[i], name, strnlen(name, DM_NAME_SIZE) + 1);
        } else {
            // The placeholder keeps the entry's position, so the indexes of the other names still
            // match the application's list.
            std::strcpy(kept.names[i], "overflow");
        }
    }
    return DM_OK;
}

// The numbers a and b belong to the first stamp, c and d to the second. DM_Dialog_Set_Input clears
// the current turn, so stamps set before it are lost. If either text is missing, neither stamp
// changes.
int DM_Set_TimeStamp(const char* first, const char* second, int a, int b, int c, int d) {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return DM_ERR_NOT_CREATED;
    if (first == nullptr || second == nullptr || first[0] == '\0' || second[0] == '\0') return DM_ERR_EMPTY_INPUT;
    SentenceInfo& current = info->current;
    CopyText(current.time_stamp.text, first);
    current.time_stamp.first = a;
    current.time_stamp.second = b;
    CopyText(current.time_stamp2.text, second);
    current.time_stamp2.first = c;
    current.time_stamp2.second = d;
    return DM_OK;
}

// DM_Dialog_Set_Input sets both flags back to 1, so other values must be set after the input and
// again for each turn.
int DM_Set_TimeStampValid(int not_past, int valid) {
    if (new_dialog_info == nullptr) return DM_ERR_NOT_CREATED;
    new_dialog_info->current.time_not_past = not_past;
    new_dialog_info->current.time_valid = valid;
    return DM_OK;
}

// DM_Dialog_Initialize sets this back to 1, so a reset undoes the application's choice.
int DM_Set_DialConfirm(int confirm) {
    if (new_dialog_info == nullptr) return DM_ERR_NOT_CREATED;
    new_dialog_info->dialConfirm = confirm;
    return DM_OK;
}

// The names and the sex settings survive DM_Dialog_Initialize but not DM_Dialog_Terminate, which
// frees the state. After a new create they have to be set again.
int DM_Set_UserName(const char* name) {
    if (new_dialog_info == nullptr) return DM_ERR_NOT_CREATED;
    CopyText(new_dialog_info->user_name, name);
    return DM_OK;
}

int DM_Set_AgentName(const char* name) {
    if (new_dialog_info == nullptr) return DM_ERR_NOT_CREATED;
    CopyText(new_dialog_info->agent_name, name);
    return DM_OK;
}

int DM_Set_UserSex(int sex) {
    if (new_dialog_info == nullptr) return DM_ERR_NOT_CREATED;
    new_dialog_info->user_sex = sex;
    return DM_OK;
}

int DM_Set_AgentSex(int sex) {
    if (new_dialog_info == nullptr) return DM_ERR_NOT_CREATED;
    new_dialog_info->agent_sex = sex;
    return DM_OK;
}

// Clears the old code and its actions first, so an unknown code leaves both empty instead of
// keeping the last device. That case also returns DM_OK, so the caller cannot tell it from a
// match.
int DM_Set_AALCode(const char* code) {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return DM_ERR_NOT_CREATED;
    std::memset(info->aal_code, 0, sizeof(info->aal_code));
    std::memset(info->aal_actions, 0, sizeof(info->aal_actions));
    // strnlen reads at most 50 bytes, so a code of 50 or more characters is ignored without
    // looking for its end.
    if (code == nullptr || code[0] == '\0' || strnlen(code, 50) >= 50) return DM_OK;
    for (const DeviceActions* row = DeviceTable(); row->code[0] != '\0'; ++row) {
        if (std::strcmp(row->code, code) != 0) continue;
        CopyText(info->aal_code, row->code);
        std::memcpy(info->aal_actions, row->actions, sizeof(info->aal_actions));
        break;
    }
    return DM_OK;
}

// A message dictated after a cut-in: the next turn answers "what should it say?".
int DM_CutIn_Mode(int main_action, int flag) {
    DialogInfo* info = new_dialog_info;
    if (info == nullptr) return DM_ERR_NOT_CREATED;
    if (main_action != 1083 || flag != 1) return DM_OK;
    SentenceInfo& previous = info->previous;
    previous.domain = 4;
    previous.main_action = 1083;
    previous.system_action = 2;
    previous.ne_count = 1;
    // The placeholder contact is carried into the next turn and fills slot 21, unless that turn
    // names a contact itself.
    previous.ne[0] = NeItem{"vc_contact", "<dummy>", "<dummy>", 0};
    info->dialog_count = 0;
    // With both counters at 0 the next turn would be taken for the first one and return before it
    // inherits anything.
    info->sentence_count = 1;
    previous.question[0] = 9;
    previous.question_count = 1;
    info->mode = 1;
    return DM_OK;
}

int DM_Set_Location(const char*, int64_t, int64_t) { return DM_OK; }
int DM_CHAT_Process() { return DM_OK; }
