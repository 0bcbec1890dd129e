/* Corrections of an understood turn before and after the system action: the time
 * check, the actions the phone handles differently, sharing, device restrictions, the
 * navigation application and weather requests without results. */
#ifndef DIALOGUE_TASK_MANAGER_H
#define DIALOGUE_TASK_MANAGER_H

#include <dialogue/dialog_records.h>

int TM_Check_Error(DialogInfo* info);                 /* 1 */
int TM_Check_Duplication(DialogInfo* info);           /* 1 */
int TM_Change_MainAction_ES(DialogInfo* info);        /* 1; the Spanish build's hook */
int TM_Change_MainAction_ENG(DialogInfo* info);       /* the English pack's hook */
int TM_Change_MainAction_Common(DialogInfo* info);    /* 1 */
/* The values a build's remapping writes into the slots it appends. */
struct TmRemapWords {
    const char* call_logs;  /* "vc_apps" of a call-history request */
    const char* food;       /* "bs_type" of a food request */
    const char* movie;      /* "web_contents" of a movie request */
    const char* stock;      /* "web_category" of a stock request */
    const char* alarm;      /* "vc_contents" of an alarm with a date */
    const char* notify;     /* "vc_notify" of the same */
};
/* The turn's entities replaced by one, both texts `text`, and the slots updated. */
void TM_Replace_NE(DialogInfo* info, const char* name, const char* text);
/* 1 when the turn holds a date entity other than a bare week day, else 0. */
int TM_Has_Date(const SentenceInfo* sentence);
/* The remapping the Spanish and English hooks share, then the common rules; 1. */
int TM_Change_MainAction_Lang(DialogInfo* info, const TmRemapWords& words);
int TM_ShareGuide(SentenceInfo* sentence);            /* 0 */
int TM_ShareGuide_MultiAction(SentenceInfo* sentence); /* 0 */
/* Appends the attachment entities of type 1 gallery, 2 browser, 3 screen capture:
 * 0, or -1 when the list is full. */
int TM_Set_Attach(int type, SentenceInfo* sentence);
int TM_Intention_Mapper(DialogInfo* info);            /* 1 */
int IM_Change_Navi(DialogInfo* info);
int IM_Change_Weather_to_WebSearch(DialogInfo* info);
int TM_filter_NE_Propagation(int domain, int main_action, const char* text);

int hasNEname(const SentenceInfo* sentence, const char* name);
int hasNEnameText(const SentenceInfo* sentence, const char* name, const char* annotation);
int addNEname(SentenceInfo* sentence, const char* name, const char* text); /* 0 */
int delNEname(SentenceInfo* sentence, const char* name); /* 1, or 0 when none */
int Is_Supported_MainAction(const DialogInfo* info, int id);
int TM_Replace_Domain_Action(DialogInfo* info, int domain, int main_action); /* 0 */
int TM_Check_Tablet_Action(DialogInfo* info);

#endif
