// The Korean task manager's remapping of an understood turn: world clock or time, help
// guide, call history opens its application, food, movie and stock requests become
// searches, an alarm with a date becomes a schedule, messages and mails get a direction,
// then the rules every build shares.
#include <dialogue/ko_understanding.h>

#include <dialogue/dialog_build.h>
#include <dialogue/dialog_slots.h>
#include <dialogue/name_tables.h>
#include <dialogue/task_manager.h>

#include <android/log.h>

#include <cstring>
#include <initializer_list>

namespace {

// Rewrites the current turn in place: main action, domain and entity list change through a chain
// of tests, and a later test sees what an earlier one wrote. The turn's change flag is cleared
// first and set again just for an alarm turned into a schedule. The default direction and the
// shared rules come last, so they work on the remapped action; a stock request without its slot
// returns before them.
bool Contains(const char* text, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        if (strstr(text, w)) return true;
    }
    return false;
}

bool HasEntity(const SentenceInfo& s, const char* name) { return hasNEname(&s, name) == 1; }

}  // namespace

int TM_SMSnEmail_InsertDefaultNE(DialogInfo* info) {
    SentenceInfo& s = info->current;
    const int a = s.main_action;
    // Reached from TM_Change_MainAction_KOR, 1012 and 1013 have already become 1501, so there the
    // default direction goes to 1081, 1082 and 1701.
    if ((a == 1013 || a == 1012 || a == 1081 || a == 1082 || a == 1701) && !HasEntity(s, "vc_in") &&
        !HasEntity(s, "vc_out")) {
        addNEname(&s, "vc_in", "<empty>");
    }
    return 1;
}

int TM_Change_MainAction_KOR(DialogInfo* info) {
    SentenceInfo& s = info->current;
    s.tm.tm_change_action = 0;
    // With slot 24 empty and mode 0, "지금 몇 시야" turns 1101 into 1102, while "세계 시간 알려줘" keeps 1101
    // because it contains 세계.
    if (s.domain == 4 && s.main_action == 1101 && IsEmpty_Slot(&s, 24) &&
        !(info->mode != 0 || Contains(s.user_utterence, {"세계", "월드", "world", "도시"}))) {
        s.main_action = 1102;
    }
    if (s.main_action == 16001 && strstr(s.user_utterence, "도움말")) s.main_action = 16002;
    if (s.main_action == 1013 || s.main_action == 1012) {
        s.main_action = 1501;
        TM_Replace_NE(info, "vc_apps", "통화기록");
    }
    if (s.domain == 9 && s.main_action == 6003) {
        s.main_action = 6001;
        if (!HasEntity(s, "navi_engine")) TM_Replace_NE(info, "bs_type", "맛집");
    }
    if (s.domain == 2 && s.main_action == 12004) {
        s.main_action = 12001;
        TM_Replace_NE(info, "web_contents", "영화");
    }
    if (s.domain == 15) {
        if (s.main_action == 14002 && IsEmpty_Slot(&s, 28)) return 1;
        s.domain = 2;
        s.main_action = 12001;
        // Renaming keeps the annotation, so stock_name=삼성 becomes web_contents=삼성 and the company
        // is what gets searched.
        for (int i = 0; i < DM_Bounded_Count(s.ne_count, DM_NE_MAX); ++i) {
            if (strcmp(s.ne[i].name, "stock_name") == 0) strcpy(s.ne[i].name, "web_contents");
        }
        addNEname(&s, "web_category", "stock");
    }
    if (s.time_not_past == 2 && s.main_action == 1001 && TM_Has_Date(&s)) {
        s.main_action = 1071;
        addNEname(&s, "vc_contents", "알람(alarm)");
        addNEname(&s, "vc_notify", "알림");
        Update_Slot(info);
        s.tm.tm_change_action = 1;
        __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, ">>> TM_Change_MainAction = %s \n", DM_Get_TM_Name(1));
    }
    TM_SMSnEmail_InsertDefaultNE(info);
    TM_Change_MainAction_Common(info);
    return 1;
}
