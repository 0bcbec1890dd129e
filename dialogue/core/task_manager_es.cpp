// The remapping of the Spanish and English builds: sent and received searches become the
// general search with a direction, call history opens its application, and some requests
// become web or local searches with the build's own words; then the shared rules.
#include <dialogue/task_manager.h>

#include <android/log.h>
#include <dialogue/dialog_build.h>
#include <dialogue/dialog_slots.h>
#include <dialogue/name_tables.h>

#include <cstring>
#include <initializer_list>

// Applies the language-dependent remaps to info->current and then hands the sentence to
// TM_Change_MainAction_Common. The rules run in sequence on the same sentence, so one rule's
// result can trigger the next. Rules that replace the request's meaning clear the entity list and
// leave a single new entity; others append to it.
void TM_Replace_NE(DialogInfo* info, const char* name, const char* text) {
    info->current.ne_count = 0;
    addNEname(&info->current, name, text);
    Update_Slot(info);
}

int TM_Has_Date(const SentenceInfo* s) {
    for (int i = 0; i < DM_Bounded_Count(s->ne_count, DM_NE_MAX); ++i) {
        if (std::strncmp(s->ne[i].name, "dt_", 3) == 0 && std::strcmp(s->ne[i].name, "dt_week_day") != 0) return 1;
    }
    return 0;
}

int TM_Change_MainAction_Lang(DialogInfo* info, const TmRemapWords& words) {
    SentenceInfo& s = info->current;
    // Cleared first because later rules write a code only when they match; the direction rules
    // below leave it 0.
    s.tm.tm_change_action = 0;

    struct Direction {
        int from;
        const char* entity;
        int to;
    };
    // Rules chain from here: 1017 becomes 1013 with vc_out, then 1501 with vc_apps as its sole
    // entity. 1086 becomes 1081 and, in the shared rules, 1082 with code 5.
    for (const Direction d : {Direction{1017, "vc_out", 1013}, Direction{1018, "vc_in", 1013},
                              Direction{1015, "vc_out", 1012}, Direction{1016, "vc_in", 1012},
                              Direction{1088, "vc_out", 1082}, Direction{1089, "vc_in", 1082},
                              Direction{1086, "vc_out", 1081}, Direction{1087, "vc_in", 1081},
                              Direction{1704, "vc_out", 1701}, Direction{1705, "vc_in", 1701}}) {
        if (s.main_action == d.from) {
            addNEname(&s, d.entity, "<empty>");
            s.main_action = d.to;
            break;
        }
    }

    if (s.main_action == 1013 || s.main_action == 1012) {
        s.main_action = 1501;
        TM_Replace_NE(info, "vc_apps", words.call_logs);
    }
    if (s.domain == 9 && s.main_action == 6003) {
        s.main_action = 6001;
        TM_Replace_NE(info, "bs_type", words.food);
    }
    if (s.domain == 2 && s.main_action == 12004) {
        s.main_action = 12001;
        TM_Replace_NE(info, "web_contents", words.movie);
    }
    if (s.domain == 15) {
        // This return also skips the shared rules, including their device check.
        if (s.main_action == 14002 && IsEmpty_Slot(&s, 28)) return 1;
        s.domain = 2;
        s.main_action = 12001;
        for (int i = 0; i < DM_Bounded_Count(s.ne_count, DM_NE_MAX); ++i) {
            if (std::strcmp(s.ne[i].name, "stock_name") == 0) std::strcpy(s.ne[i].name, "web_contents");
        }
        addNEname(&s, "web_category", words.stock);
    }
    // A weekday alone is no date here, so such a sentence keeps action 1001.
    if (s.time_not_past == 2 && s.main_action == 1001 && TM_Has_Date(&s)) {
        s.main_action = 1071;
        addNEname(&s, "vc_contents", words.alarm);
        addNEname(&s, "vc_notify", words.notify);
        Update_Slot(info);
        // Survives the shared rules, since 1071 is not a source in their remap table.
        s.tm.tm_change_action = 1;
        __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, ">>> TM_Change_MainAction = %s \n", DM_Get_TM_Name(1));
    }
    return TM_Change_MainAction_Common(info);
}

#if defined(DIALOG_BUILD_ES)
// The words are matched to the fields of TmRemapWords by position, so their order must follow that
// type.
int TM_Change_MainAction_ES(DialogInfo* info) {
    return TM_Change_MainAction_Lang(info, {"Registro de llamadas", "Comida", "Película", "Acciones", "Alarma", "Notificar"});
}
#endif
