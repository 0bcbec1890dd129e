// The system's next action for a turn: per domain and main action, from the filled
// slots and the application's search results; and the cancel of a dialogue that keeps
// asking the same thing.
#include <dialogue/dialog_system_action.h>

#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/dialog_slots.h>
#include <dialogue/dialog_turn.h>
#include <dialogue/name_tables.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_strings.h>
#include <dialogue/rep_annot.h>
#if defined(DIALOG_BUILD_KO)
#include <dialogue/ko_understanding.h>
#endif

#include <cstring>

namespace {

enum SystemAction { kInform = 1, kQuestion = 2, kSelect = 3, kConfirm = 4, kRun = 5, kWebSearch = 6, kCancel = 7,
                    kSmsRead = 8 };

SearchResult& Search() { return new_dialog_info->search_result; }

bool Filled(const SentenceInfo* s, int position) { return IsEmpty_Slot(s, position) == 0; }
bool Empty(const SentenceInfo* s, int position) { return IsEmpty_Slot(s, position) == 1; }

bool HasEntity(const SentenceInfo* s, const char* name, const char* text = nullptr) {
    for (int i = 0; i < DM_Bounded_Count(s->ne_count, DM_NE_MAX); ++i) {
        if (std::strcmp(s->ne[i].name, name) == 0 && (text == nullptr || std::strcmp(s->ne[i].text, text) == 0)) {
            return true;
        }
    }
    return false;
}

void Questions(SentenceInfo* s, int first, int second = 0) {
    Set_Question(s, first);
    if (second != 0) Set_Question(s, second);
}

// The common start of the deciders that choose among several actions.
void StartDeciding(SentenceInfo* s) {
    if (s->system_action == 0) s->system_action = kInform;
    s->question_count = 0;
}

void Mobile(SentenceInfo* s) {
    SearchResult& search = Search();
    const int n = search.count;
    int& t = search.type;
    const bool contact_or_number = Filled(s, DM_SLOT_CONTACT) || Filled(s, DM_SLOT_NUMBER);
    const SentenceInfo& previous = new_dialog_info->previous;
    int& action = s->system_action;
    switch (s->main_action) {
        case 1001:  // alarm
            action = kConfirm;
            if (n < 0 && t == 5) {
                action = kInform;
                s->tm.tm_error = 23;
            } else if (Empty(s, DM_SLOT_TIME)) {
                Questions(s, 2, 1);
            }
            break;
        case 1005:
        case 1006:
            action = kRun;
            if (n == 0 && t == 5) action = kInform;
            break;
        case 1011:  // dial
            action = kConfirm;
            if (contact_or_number && n != 0) {
                if (n > 1) {
                    if (t == 8) t = 1;
                    Set_SelectMobile(s, &search);
                } else if (n == 1) {
                    if (t == 8) t = 1;
                    const bool chosen_from_list = previous.system_action == kSelect && previous.main_action == 1011;
                    if (t == 2 && (chosen_from_list || new_dialog_info->dialConfirm == 0)) action = kRun;
                }
            } else {
                Questions(s, 6, 8);
            }
            break;
        case 1014:
            action = kRun;
            if (n == 0 && t == 6) action = kInform;
            break;
        case 1021:
            action = kConfirm;
            if (Empty(s, DM_SLOT_CONTACT)) {
                Questions(s, 6);
            } else if (Empty(s, DM_SLOT_NUMBER)) {
                Questions(s, 8);
            }
            break;
        case 1022:
        case 1023:
        case 1024:
            action = kInform;
            if (contact_or_number) {
                if (n == 0 && t == 1) {
                    Questions(s, 6, 8);
                } else if (n > 1 && t == 1) {
                    Set_SelectMobile(s, &search);
                }
            } else {
                Questions(s, 6, 8);
            }
            break;
        case 1041:
            action = kConfirm;
            if (Empty(s, 23)) Questions(s, 9);
            break;
        case 1071:
            action = kConfirm;
            if (Empty(s, DM_SLOT_TIME)) {
                Questions(s, 2, 1);
            } else if (Empty(s, 23)) {
                Questions(s, 9);
            }
            break;
        case 1082:
        case 1085:
            if (action != kCancel) {
                action = kSmsRead;
                if (n == 0 && t == 4) action = kInform;
                if (check_vcout(s)) action = kInform;
            }
            break;
        case 1083:
            action = kConfirm;
            if (contact_or_number && n != 0) {
                if (n > 1) {
                    Set_SelectMobile(s, &search);
                } else if (Empty(s, 23)) {
                    Questions(s, 9);
                }
            } else {
                Questions(s, 6, 8);
            }
            break;
        case 1084:
        case 1703:
            action = kConfirm;
            if (n == 0) {
                action = kInform;
            } else if (Empty(s, 23)) {
                Questions(s, 9);
            }
            break;
        case 1091:
        case 1092:
        case 1601:
            action = kRun;
            break;
        case 1101:
            action = kInform;
            if (Empty(s, 24)) Questions(s, 3);
            break;
        case 1301:
        case 1302:
            action = kRun;
            if (Empty(s, 26)) action = kInform;
            break;
        case 1501:
            action = kRun;
            if (Empty(s, 25)) {
                Questions(s, 10);
            } else if (n == 0) {
                action = kInform;
            } else if (n > 1) {
                Set_SelectMobile(s, &search);
            }
            break;
        case 1702:
            action = kConfirm;
            if (n < 0) {
                action = kInform;
            } else if ((Empty(s, DM_SLOT_CONTACT) && Empty(s, DM_SLOT_NUMBER)) || n == 0) {
                Questions(s, 6, 13);
            } else if (n >= 2) {
                Set_SelectMobile(s, &search);
            } else if (Empty(s, 30)) {
                Questions(s, 14);
            } else if (Empty(s, 23)) {
                Questions(s, 9);
            }
            break;
        default:
            break;
    }
}

// Gallery and browser sharing: confirm, asking whom to send to when nobody was named.
int Sharing(SentenceInfo* s, int main_action) {
    StartDeciding(s);
    if (s->main_action != main_action) return 1;
    s->system_action = kConfirm;
    if (Empty(s, DM_SLOT_CONTACT) && Empty(s, DM_SLOT_NUMBER)) Questions(s, 6, 8);
    return 1;
}

void ClearLists(SentenceInfo* s) {
    s->question_count = 0;
    s->select_count = 0;
    s->ne_count = 0;
}

}  // namespace

int DM_Is_Cancel_Utterance(const char* text) {
#if defined(DIALOG_BUILD_EN)
    return Check_Cancel_Text_ENG(text);
#elif defined(DIALOG_BUILD_KO)
    return Check_Cancel_Text_KOR(text);
#else
    return Check_Cancel_Text_ES(text);
#endif
}

int Set_Question(SentenceInfo* s, int question) {
    if (s->question_count < 0) s->question_count = 0;
    if (s->question_count >= DM_QUESTION_MAX) return 0;
    s->system_action = kQuestion;
    s->question[s->question_count++] = question;
    return 1;
}

int Set_SelectMobile(SentenceInfo* s, SearchResult* search) {
    s->system_action = kSelect;
    s->select_type = search->type;
    const int count = DM_Bounded_Count(search->count, DM_SEARCH_MAX < DM_SELECT_MAX ? DM_SEARCH_MAX : DM_SELECT_MAX);
    for (int i = 0; i < count; ++i) {
        s->select[i] = {};
        xstrncpy_whole(s->select[i].text, search->names[i], sizeof(s->select[i].text));
    }
    s->select_count = count;
    return 1;
}

int Set_Select_SNSEngine(SentenceInfo* s) {
    s->system_action = kSelect;
    s->select_type = 9;
    NeNameList names{};
    Get_NE_List(s->main_action, &names);
    const int count = DM_Bounded_Count(names.count, NE_LIST_NAMES_MAX);
    s->select[0] = {};
    std::strcpy(s->select[0].text, DIALOG_ALL_SNS_ENGINES);
    int taken = 0;
    for (; taken < count && taken < DM_SELECT_MAX - 1; ++taken) {
        const char* local = Get_Local_Representative_Annot(names.names[taken]);
        NeItem& entry = s->select[taken + 1];
        entry = {};
        xstrncpy_whole(entry.text, local != nullptr ? local : names.names[taken], sizeof(entry.text));
    }
    s->select_count = taken + 1;
    return 1;
}

int Set_Select_MultiAction(SentenceInfo* s) {
    s->system_action = kSelect;
    s->select_type = 7;
    const int count = DM_Bounded_Count(s->action_candidate_count, DM_TURN_CANDIDATES_MAX);
    for (int i = 0; i < count; ++i) {
        NeItem& entry = s->select[i];
        entry = {};
        const int main_action = s->action_candidate[i].main_action;
        xstrncpy_whole(entry.text, DM_Get_MainAction_Description(main_action), sizeof(entry.text));
        xstrncpy_whole(entry.name, DM_Get_Icon_Name(main_action), sizeof(entry.name));
    }
    s->select_count = count;
    return 1;
}

int Check_SNS_Engine(const SentenceInfo* s) { return HasEntity(s, "sns_engine") ? 1 : 0; }
int check_vcout(const SentenceInfo* s) { return HasEntity(s, "vc_out") ? 1 : 0; }
int Check_Websearch_Category(const SentenceInfo* s) { return HasEntity(s, "web_category", "web") ? 1 : 0; }

int find_destination(const SentenceInfo* s) {
    for (int i = 0; i < DM_Bounded_Count(s->ne_count, DM_NE_MAX); ++i) {
        if (Get_SlotIndex(s->ne[i].name) == 2 && (s->ne[i].attr == 3 || s->ne[i].attr == 1)) return 1;
    }
    return 0;
}

int check_same_question(const SentenceInfo* a, const SentenceInfo* b) {
    if (a->question_count != b->question_count) return 0;
    for (int i = 0; i < DM_Bounded_Count(a->question_count, DM_QUESTION_MAX); ++i) {
        if (a->question[i] != b->question[i]) return 0;
    }
    return 1;
}

int check_same_select(const SentenceInfo* a, const SentenceInfo* b) {
    if (a->select_count != b->select_count) return 0;
    for (int i = 0; i < DM_Bounded_Count(a->select_count, DM_SELECT_MAX); ++i) {
        if (std::strncmp(a->select[i].text, b->select[i].text, DM_NE_TEXT_SIZE) != 0) return 0;
    }
    return 1;
}

int DM_System_Action_Unknown(SentenceInfo* s) { return s->system_action = kInform, 1; }
int DM_System_Action_Chatting(SentenceInfo* s) { return s->system_action = kInform, 1; }
int DM_System_Action_Weather(SentenceInfo* s) { return s->system_action = kInform, 1; }
int DM_System_Action_News(SentenceInfo* s) { return s->system_action = kInform, 1; }
int DM_System_Action_Local(SentenceInfo* s) { return s->system_action = kInform, 1; }

int DM_System_Action_WebSearch(SentenceInfo* s) {
    s->system_action = kWebSearch;
    if (Check_Websearch_Category(s) && Empty(s, 29)) Questions(s, 12);
    return 1;
}

int DM_System_Action_Direction(SentenceInfo* s) {
    s->system_action = kRun;
    if (!find_destination(s)) Questions(s, 5);
    return 1;
}

int DM_System_Action_Music(SentenceInfo* s) {
    s->system_action = kRun;
    if (s->ne_count > 0 && Search().count == 0 && Search().type == 10) s->system_action = kInform;
    return 1;
}

int DM_System_Action_Stock(SentenceInfo* s) {
    if (s->main_action == 14002 && Empty(s, 28)) Questions(s, 11);
    return 1;
}

int DM_System_Action_MultiAction(SentenceInfo* s) {
    s->system_action = kInform;
    if (s->ambiguity == 1) Set_Select_MultiAction(s);
    return 1;
}

int DM_System_Action_SNS(SentenceInfo* s) {
    StartDeciding(s);
    if (s->main_action != 22001) return 1;
    s->system_action = kConfirm;
    if (!Check_SNS_Engine(s)) {
        Set_Select_SNSEngine(s);
    } else if (Empty(s, 23)) {
        Questions(s, 9);
    }
    return 1;
}

int DM_System_Action_Gallery(SentenceInfo* s) { return Sharing(s, 19001); }
int DM_System_Action_Browser(SentenceInfo* s) { return Sharing(s, 20001); }

int DM_System_Action_Mobile(SentenceInfo* s) {
    StartDeciding(s);
    Mobile(s);
    return 1;
}

int DM_Check_Cancel() {
    DialogInfo* info = new_dialog_info;
    const SentenceInfo& current = info->current;
    const SentenceInfo& previous = info->previous;
    const int m = info->mode;
    bool same = false;
    if (info->successive == 1) {
        if (m == 1) same = check_same_question(&previous, &current) == 1;
        if (m == 2) same = previous.system_action == current.system_action && check_same_select(&previous, &current);
        if (m == 3) same = previous.system_action == current.system_action;
    }
    info->same_question_count = same ? info->same_question_count + 1 : 0;

    if (info->same_question_count >= 2) return 1;
    const bool cancel_words = DM_Is_Cancel_Utterance(current.user_utterence) == 1;
    if ((m == 1 || m == 2 || m == 4) && cancel_words) return 1;
    return m == 0 && previous.ambiguity == 1 && cancel_words ? 1 : 0;
}

int DM_Set_System_Action(DialogInfo* info) {
    SentenceInfo& s = info->current;
    s.question_count = 0;
    if (info->mode == 0) {
        s.system_action = kInform;
    } else if (s.system_action == 0) {
        s.system_action = info->mode == 3 ? kConfirm : kInform;
    }
    if (info->mode != 3) {
        switch (s.domain) {
            case 1: DM_System_Action_Unknown(&s); break;
            case 2: DM_System_Action_WebSearch(&s); break;
            case 3: DM_System_Action_Chatting(&s); break;
            case 4: DM_System_Action_Mobile(&s); break;
            case 5: DM_System_Action_Weather(&s); break;
            case 6: DM_System_Action_News(&s); break;
            case 9: DM_System_Action_Local(&s); break;
            case 13: DM_System_Action_Direction(&s); break;
            case 14: DM_System_Action_Music(&s); break;
            case 15: DM_System_Action_Stock(&s); break;
            case 20: DM_System_Action_MultiAction(&s); break;
            case 24: DM_System_Action_SNS(&s); break;
            default: break;
        }
    }
    if (s.tm.tm_error != 0) s.system_action = kInform;
    if (info->mode == 3 && s.system_action == kCancel) ClearLists(&s);
    if (DM_Check_Cancel() == 1) {
        s.system_action = kCancel;
        ClearLists(&s);
        s.ambiguity = 0;
        return 0;
    }
    return 1;
}
