/* Creation and termination of the understanding core of the Spanish and English builds,
 * its resource names, the entity edits of the current analysis and the user-data hooks.
 * NLU_Create and NLU_Terminate themselves are declared in core_hooks.h. */
#ifndef DIALOGUE_NLU_CREATE_H
#define DIALOGUE_NLU_CREATE_H

#include <dialogue/name_tables.h>
#include <dialogue/nlu_records.h>

int Alloc_Memory();
void Free_Memory();
void Set_NLU_Path_Configuration(const char* root);
void Set_Common_Classifier_Configuration();
void Set_Domain_Expert_Configuration();
void Set_Domain_Configuration();
void Set_DialAct_Configuration();
void Set_Action_Configuration(const char* name);
void Set_NE_Configuration(const char* kind);

/* Entity edits: 0, or -1 (no entity of the name; a full list). */
int NLU_Change_NE(const char* name, const char* text, int attribute);
int NLU_Reset_NE();
int NLU_Add_NE(const char* name, const char* text, int attribute);
int NLU_Delete_NE(const char* name);

/* User data of the application; type 0..8 (DataType2NeName, name_tables.h). */
int NLU_UserData_String_Load_ENG(const char* text, int type);
int NLU_UserData_Load_ENG(const char* file_name, int type);
int NLU_UserData_Unload_ENG();
int NLU_UserData_Insert_ENG(const char* text, int type);
int IsExist_Call_Dial_Word_ENG(const char* text);
void Empty_Function(void* a, void* b);
int Empty_True_Function();

/* Steps that later parts of the core supply: 1 on success, 0 on failure. */
int Classifier_Resource_Load();
int Classifier_Resource_UnLoad();
int Cache_Resource_Load();
int Cache_Resource_UnLoad();
#if defined(DIALOG_BUILD_ES)
int Load_MVTP();
int Unload_MVTP();
#endif

#endif
