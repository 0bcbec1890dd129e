/* What the system does next after a turn was understood: inform, ask, offer a list,
 * confirm, run, search the web, cancel or read out a message; and the setters through
 * which the application gives the manager its context. */
#ifndef DIALOGUE_DIALOG_SYSTEM_ACTION_H
#define DIALOGUE_DIALOG_SYSTEM_ACTION_H

#include <dialogue/dialog_records.h>

#include <cstdint>

/* The deciders read the search results and settings of new_dialog_info. */
int DM_Set_System_Action(DialogInfo* info); /* 1, or 0 when the turn was cancelled */
int DM_System_Action_Unknown(SentenceInfo* sentence);
int DM_System_Action_WebSearch(SentenceInfo* sentence);
int DM_System_Action_Chatting(SentenceInfo* sentence);
int DM_System_Action_Mobile(SentenceInfo* sentence);
int DM_System_Action_Weather(SentenceInfo* sentence);
int DM_System_Action_News(SentenceInfo* sentence);
int DM_System_Action_Local(SentenceInfo* sentence);
int DM_System_Action_Direction(SentenceInfo* sentence);
int DM_System_Action_Music(SentenceInfo* sentence);
int DM_System_Action_Stock(SentenceInfo* sentence);
int DM_System_Action_MultiAction(SentenceInfo* sentence);
int DM_System_Action_SNS(SentenceInfo* sentence);
int DM_System_Action_Gallery(SentenceInfo* sentence);
int DM_System_Action_Browser(SentenceInfo* sentence);

int Set_Question(SentenceInfo* sentence, int question); /* 0 when three are set */
int Set_SelectMobile(SentenceInfo* sentence, SearchResult* search_result);
int Set_Select_SNSEngine(SentenceInfo* sentence);
int Set_Select_MultiAction(SentenceInfo* sentence);
int Check_SNS_Engine(const SentenceInfo* sentence);
int check_vcout(const SentenceInfo* sentence);
int Check_Websearch_Category(const SentenceInfo* sentence);
int find_destination(const SentenceInfo* sentence);
int check_same_question(const SentenceInfo* a, const SentenceInfo* b);
int check_same_select(const SentenceInfo* a, const SentenceInfo* b);
/* 1 when the running dialogue is to be cancelled. */
int DM_Check_Cancel();
/* Main action 1083 with flag 1 makes the next turn the answer to "what should the
 * message say?"; 0, -101 without a state. */
int DM_CutIn_Mode(int main_action, int flag);

/* Setters: 0, -101 without a state, -104 for a value outside its range. */
int DM_Set_Mode(int mode);
int DM_Get_Mode();
int DM_Set_Domain(int domain);
int DM_Get_Domain();
int DM_Set_QuestionList(const int32_t* questions, int count); /* at most 2 */
int DM_Get_QuestionList(int32_t* questions, int32_t* count);  /* 3 ids; count 0 outside mode 1 */
int DM_Set_SelectList(const NeItem* list, int count);         /* at most 49 */
int DM_Set_SearchResult(const SearchResult* result);          /* null: no results */
int DM_Set_TimeStamp(const char* first, const char* second, int a, int b, int c, int d); /* -102 empty */
int DM_Set_TimeStampValid(int not_past, int valid);
int DM_Set_DialConfirm(int confirm);
int DM_Set_UserName(const char* name);
int DM_Set_AgentName(const char* name);
int DM_Set_UserSex(int sex);
int DM_Set_AgentSex(int sex);
int DM_Set_AALCode(const char* code);
int DM_Set_Location(const char* text, int64_t latitude, int64_t longitude);
int DM_CHAT_Process();
int DM_UserData_String_Load(const char* text, int type);
int DM_UserData_Load(const char* file_name, int type);
int DM_UserData_Insert(const char* text, int type);
int DM_UserData_Unload();

#endif
