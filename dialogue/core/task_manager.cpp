// The task manager's rules shared by every build, and the intention mapper: what the
// phone does differently from what was said (sharing goes through a message or a
// social network, edits start with a search, unsupported actions are refused).
#include <dialogue/task_manager.h>

#include <android/log.h>
#include <dialogue/dialog_build.h>
#include <dialogue/dialog_slots.h>
#include <dialogue/dialog_system_action.h>
#include <dialogue/name_tables.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "text_fields.h"

namespace {

// Rewrites a recognised sentence's domain, main action and entities in place to fit what the phone
// can do. TM_Change_MainAction_Common runs its steps in a fixed order, from the sharing guide to
// the device check, each reading the pair the one before left in info->current.
// TM_Intention_Mapper is a separate entry that redirects navigation turns and weather turns
// without results. The entity helpers change only the list, so code that needs fresh slots calls
// Update_Slot afterwards.
struct FilterRow {
    int32_t domain;
    int32_t main_action;
    char word[52];
};

// Words that keep a weather turn from inheriting a date; no step consults it yet.
const FilterRow prev_ne_filter[] = {{5, 0, "ahora"}, {5, 0, "hoy"}, {0, 0, ""}};

int Count(const SentenceInfo* s) { return DM_Bounded_Count(s->ne_count, DM_NE_MAX); }

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Replaces the whole name even when only its beginning matched, in every matching entity; text and
// annotation stay.
void Rename(SentenceInfo* s, const char* prefix, const char* name, bool whole_name) {
    for (int i = 0; i < Count(s); ++i) {
        const bool match = whole_name ? std::strcmp(s->ne[i].name, prefix) == 0 : StartsWith(s->ne[i].name, prefix);
        if (match) CopyText(s->ne[i].name, name);
    }
}

void SetDomainAction(SentenceInfo* s, int domain, int main_action) {
    s->domain = domain;
    s->main_action = main_action;
}

struct EngineRule {
    const char* annotation;
    int needed;  // main action the device must support, 0 none
    int domain;
    int path_search;
    int local_search;
};

const EngineRule kNaviEngines[] = {
    {"T map", 0, 100001, 100001, 100003},
    {"V+ navi", 100021, 100003, 100021, 100023},
    {"olleh navi", 100011, 100002, 100011, 100013},
    {"navi", 100031, 100004, 100031, 100033},
};

}  // namespace

int hasNEname(const SentenceInfo* s, const char* name) {
    if (name == nullptr || name[0] == '\0') return 0;
    for (int i = 0; i < Count(s); ++i) {
        if (std::strcmp(s->ne[i].name, name) == 0) return 1;
    }
    return 0;
}

// Both strings must match within one entity; a name in one and the annotation in another give 0.
int hasNEnameText(const SentenceInfo* s, const char* name, const char* annotation) {
    if (name == nullptr || name[0] == '\0' || annotation == nullptr || annotation[0] == '\0') return 0;
    for (int i = 0; i < Count(s); ++i) {
        if (std::strcmp(s->ne[i].name, name) == 0 && std::strcmp(s->ne[i].annotation, annotation) == 0) return 1;
    }
    return 0;
}

// Stores the text as the annotation too; a caller that wants another one overwrites the last
// entity afterwards. A full list stays unchanged and the result is 0 either way, so callers that
// need the entity check the count first.
int addNEname(SentenceInfo* s, const char* name, const char* text) {
    const int count = Count(s);
    if (count >= DM_NE_MAX) return 0;
    NeItem& item = s->ne[count];
    // The place may still hold an entity that was deleted or dropped by resetting ne_count.
    item = {};
    CopyText(item.name, name);
    CopyText(item.text, text);
    CopyText(item.annotation, text);
    s->ne_count = count + 1;
    return 0;
}

int delNEname(SentenceInfo* s, const char* name) {
    const int count = Count(s);
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(s->ne[i].name, name) != 0) continue;
        // Only the first match goes. With 5 entities and a match at index 1, the 3 behind it move
        // down; at the last index nothing moves.
        std::memmove(&s->ne[i], &s->ne[i + 1], sizeof(NeItem) * (count - i - 1));
        s->ne_count = count - 1;
        return 1;
    }
    return 0;
}

int Is_Supported_MainAction(const DialogInfo* info, int id) {
    if (id == 0) return 0;
    for (int32_t supported : info->aal_actions) {
        if (supported == 0) break;
        if (supported == id) return 1;
    }
    return 0;
}

// Saves the old pair before overwriting it; a second call on the same sentence would save the
// first call's pair instead.
int TM_Replace_Domain_Action(DialogInfo* info, int domain, int main_action) {
    SentenceInfo& s = info->current;
    s.tm.tm_change_domain = 1;
    s.tm.tm_change_main_action = 1;
    s.tm.tm_before_domain = s.domain;
    s.tm.tm_before_main_action = s.main_action;
    SetDomainAction(&s, domain, main_action);
    return 0;
}

int TM_Check_Tablet_Action(DialogInfo* info) {
    const SentenceInfo& s = info->current;
    if (std::strstr(info->aal_code, "ev_tablet") == nullptr || s.domain != 4) return 0;
    if ((s.main_action == 1301 || s.main_action == 1302) && hasNEnameText(&s, "vc_device", "2")) {
        TM_Replace_Domain_Action(info, 999999, 999999);
    }
    return 1;
}

// The later check wins, so a sentence that meets both conditions ends with 22. A weekday alone
// does not raise 21, because dt_week_day is left out.
int TM_Check_Error(DialogInfo* info) {
    SentenceInfo& s = info->current;
    s.tm.tm_error = 0;
    if (s.time_not_past == 0 && s.main_action == 1001) {
        for (int i = 0; i < Count(&s); ++i) {
            if (StartsWith(s.ne[i].name, "dt_") && std::strcmp(s.ne[i].name, "dt_week_day") != 0) {
                s.tm.tm_error = 21;
                __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, ">>> TM_Check_Error = %s \n", DM_Get_TM_Name(21));
                break;
            }
        }
    }
    if (s.time_valid == 0) {
        s.tm.tm_error = 22;
        __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, ">>> TM_Check_Error = %s \n", DM_Get_TM_Name(22));
    }
    return 1;
}

int TM_Check_Duplication(DialogInfo* info) {
    info->current.tm.tm_duplication = 0;
    return 1;
}

// The full pair needs two free places; with just one, vc_contents goes in and the result is -1. An
// unknown type is stored as none with annotation 0.
int TM_Set_Attach(int type, SentenceInfo* s) {
    if (Count(s) >= DM_NE_MAX) return -1;
    addNEname(s, "vc_contents", "<attach_info>");
    if (Count(s) >= DM_NE_MAX) return -1;
    const char* kind = type == 1 ? "gallery_picture" : type == 2 ? "browser_url" : type == 3 ? "screen_capture" : "none";
    const int number = type >= 1 && type <= 3 ? type : 0;
    addNEname(s, "attach_type", kind);
    // addNEname has just put the kind in the annotation as well; the number replaces it, so type 2
    // ends as text browser_url, annotation 2.
    std::snprintf(s->ne[s->ne_count - 1].annotation, DM_NE_TEXT_SIZE, "%d", number);
    return 0;
}

// Gallery actions alone among the candidates give 23001, browser actions alone 23002, both 23003;
// with neither the sentence is untouched.
int TM_ShareGuide_MultiAction(SentenceInfo* s) {
    bool gallery = false, browser = false;
    const int count = DM_Bounded_Count(s->action_candidate_count, DM_TURN_CANDIDATES_MAX);
    for (int i = 0; i < count; ++i) {
        const int action = s->action_candidate[i].main_action;
        gallery = gallery || action == 19001 || action == 19002;
        browser = browser || action == 20001 || action == 20002;
    }
    if (!gallery && !browser) return 0;
    // A match above means there is at least one candidate, so index 0 is valid; the dialog act
    // comes from it even when a later candidate matched.
    s->domain = s->action_candidate[0].domain;
    s->main_action = s->action_candidate[0].main_action;
    s->dialog_act = s->action_candidate[0].dialog_act;
    SetDomainAction(s, 25, gallery && browser ? 23003 : gallery ? 23001 : 23002);
    return 0;
}

int TM_ShareGuide(SentenceInfo* s) {
    const int action = s->main_action;
    if (action == 19001 || action == 19002) {
        SetDomainAction(s, 25, 23001);
    } else if (action == 20001 || action == 20002) {
        SetDomainAction(s, 25, 23002);
    } else if (action == 18001) {
        TM_ShareGuide_MultiAction(s);
    }
    return 0;
}

int TM_Change_MainAction_Common(DialogInfo* info) {
    SentenceInfo& s = info->current;
    const int application = info->domain;

    // Applications 21 and 22 keep their own sharing actions for the channel rules below, while the
    // other's go to the guide: in 21, action 19001 stays, but 20001 becomes domain 25 with 23002.
    const bool other_application = (application == 21 && (s.main_action == 20001 || s.main_action == 20002)) ||
                                   (application == 22 && (s.main_action == 19001 || s.main_action == 19002));
    if ((application != 21 && application != 22) || other_application) TM_ShareGuide(&s);

    if (s.domain == 2 && !Check_Websearch_Category(&s)) addNEname(&s, "web_category", "web");

    struct Channel {
        int domain, main_action;
        const char* entity;
        int alternative;
    };
    // Must precede the branches below, which act on its result: domain 21 with 19001 and a
    // gallery_share_media entity becomes 19002, loses its first vc_contact, and then turns into
    // domain 24 with 22001.
    for (const Channel& c : {Channel{21, 19001, "gallery_share_media", 19002},
                             Channel{22, 20001, "browser_share_media", 20002},
                             Channel{29, 26002, "capture_share_media", 26003}}) {
        if (s.domain == c.domain && s.main_action == c.main_action && hasNEname(&s, c.entity)) {
            s.main_action = c.alternative;
            delNEname(&s, "vc_contact");
        }
    }

    if ((s.domain == 21 && s.main_action == 19001) || (s.domain == 22 && s.main_action == 20001)) {
        const int type = s.domain == 21 ? 1 : 2;
        SetDomainAction(&s, 4, 1083);
        TM_Set_Attach(type, &s);
        Update_Slot(info);
    } else if ((s.domain == 21 && s.main_action == 19002) || (s.domain == 22 && s.main_action == 20002)) {
        // Read before SetDomainAction overwrites the domain it depends on.
        const int type = s.domain == 21 ? 1 : 2;
        SetDomainAction(&s, 24, 22001);
        Rename(&s, "gallery_share_media", "sns_engine", false);
        Rename(&s, "browser_share_media", "sns_engine", false);
        TM_Set_Attach(type, &s);
        Update_Slot(info);
    } else if (s.domain == 29 && s.main_action == 26002) {
        SetDomainAction(&s, 4, 1083);
        TM_Set_Attach(3, &s);
        Update_Slot(info);
    } else if (s.domain == 29 && s.main_action == 26003) {
        SetDomainAction(&s, 24, 22001);
        Rename(&s, "capture_share_media", "sns_engine", false);
        TM_Set_Attach(3, &s);
        Update_Slot(info);
    }

    // Comes after the web category default above, so a turn moved here from domain 6 gets news and
    // not web as well.
    if (s.domain == 6) {
        SetDomainAction(&s, 2, 12001);
        Rename(&s, "ns_contents", "web_contents", true);
        addNEname(&s, "web_category", "news");
    }
    if (s.main_action == 13001 || s.main_action == 13002) {
        for (const char* name : {"music_genre", "music_artist", "music_title", "music_album"}) {
            Rename(&s, name, "music_keyword", true);
        }
    }

    struct Remap {
        int from, to, code;
    };
    // No target is also a source, so one pass settles the action: 1022 becomes 1024 with code 5.
    // Without a match tm_change_action keeps its earlier value.
    for (const Remap r : {Remap{1003, 1004, 4}, Remap{1023, 1024, 4}, Remap{1043, 1044, 4}, Remap{1073, 1074, 4},
                          Remap{1002, 1006, 6}, Remap{1022, 1024, 5}, Remap{1042, 1044, 5}, Remap{1072, 1074, 5},
                          Remap{1081, 1082, 5}}) {
        if (s.main_action == r.from) {
            s.main_action = r.to;
            s.tm.tm_change_action = r.code;
            break;
        }
    }

    // Runs last because the device must support the action finally chosen; an empty aal_code skips
    // it. A refused sentence has domain 999999, so the tablet check, which wants 4, passes over it
    // and the saved pair stays the one refused.
    if (info->aal_code[0] != '\0') {
        if (!Is_Supported_MainAction(info, s.main_action)) TM_Replace_Domain_Action(info, 999999, 999999);
        TM_Check_Tablet_Action(info);
    }
    return 1;
}

int IM_Change_Navi(DialogInfo* info) {
    SentenceInfo& s = info->current;
    if (s.system_action != 1 && s.system_action != 5) return 0;
    if (s.domain != 9 && s.domain != 13) return 0;
    for (int i = 0; i < Count(&s); ++i) {
        if (std::strcmp(s.ne[i].name, "navi_engine") != 0) continue;
        for (const EngineRule& rule : kNaviEngines) {
            if (std::strcmp(s.ne[i].annotation, rule.annotation) != 0) continue;
            // An engine the device lacks is passed over; if no other row or entity fits, the
            // sentence keeps its domain and action.
            if (rule.needed != 0 && !Is_Supported_MainAction(info, rule.needed)) continue;
            int action = s.main_action;
            // With the row that needs 100011, action 4001 becomes 100011 and 6002 becomes 100013;
            // an action outside both tests keeps its number under the new domain.
            if (action == 4001) action = rule.path_search;
            if (action >= 6001 && action <= 6003) action = rule.local_search;
            TM_Replace_Domain_Action(info, rule.domain, action);
            return 1;
        }
    }
    return 0;
}

// Joins the lc_ entities in list order with blanks, taking at most 80 bytes of each field, so
// texts A and B search for "A B".
int IM_Change_Weather_to_WebSearch(DialogInfo* info) {
    SentenceInfo& s = info->current;
    std::string text, annotation;
    for (int i = 0; i < Count(&s); ++i) {
        if (!StartsWith(s.ne[i].name, "lc_")) continue;
        if (!text.empty()) text += ' ';
        if (!annotation.empty()) annotation += ' ';
        text += std::string(s.ne[i].text, strnlen(s.ne[i].text, 80));
        annotation += std::string(s.ne[i].annotation, strnlen(s.ne[i].annotation, 80));
    }
    TM_Replace_Domain_Action(info, 2, 12001);
    // The two entities go in together or not at all; domain and action are already replaced by
    // now.
    if (Count(&s) + 2 > DM_NE_MAX) return 1;
    addNEname(&s, "web_contents", "");
    NeItem& contents = s.ne[s.ne_count - 1];
    CopyText(contents.text, text);
    CopyText(contents.annotation, annotation);
    addNEname(&s, "web_category", "weather");
    return 1;
}

// At most one redirect applies: the first needs domain 9 or 13 and leaves one above 100000, the
// second needs 5.
int TM_Intention_Mapper(DialogInfo* info) {
    IM_Change_Navi(info);
    const SentenceInfo& s = info->current;
    if (s.domain == 5 && info->search_result.count == 0 && info->search_result.type == 13) {
        IM_Change_Weather_to_WebSearch(info);
    }
    return 1;
}

// The row with domain 0 ends the scan. A word counts anywhere in the text, even inside a longer
// one: domain 5, action 0 and a text containing "hoy" give 1.
int TM_filter_NE_Propagation(int domain, int main_action, const char* text) {
    if (text == nullptr) return 0;
    for (const FilterRow* row = prev_ne_filter; row->domain != 0; ++row) {
        if (row->domain == domain && row->main_action == main_action && std::strstr(text, row->word) != nullptr) {
            return 1;
        }
    }
    return 0;
}
