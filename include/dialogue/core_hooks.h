/* Functions the dialogue manager and the resource access call but other modules of the
 * dialogue framework supply: the understanding core, the slot bookkeeping of the turn
 * steps, and each build's chat resources. */
#ifndef DIALOGUE_CORE_HOOKS_H
#define DIALOGUE_CORE_HOOKS_H

#include <dialogue/dialog_records.h>

/* Understanding core. NLU_Create: 0, -101 when its record cannot be allocated, -100 when
 * a resource fails. NLU_Terminate: 0, or -1 when an unload step fails. */
int NLU_Create(const char* root);
int NLU_Terminate();
int NLU_Set_Mode(int mode);
/* The understanding mode the normalisers apply (0 normal ... 4 message reading). */
int NLU_Get_Mode();
/* The resource root the understanding core was created with (ends with "/"); the
 * resource loaders append "db/" or "list/", the locale directory and the file name. */
const char* NLU_Get_Resource_Root();
int NLU_Set_Domain(int domain);
int NLU_Set_MainAction(int main_action);
int NLU_Set_QuestionList(const int32_t* questions, int count);
int NLU_Set_SelectList(const NeItem* list, int count);

/* Picks one hypothesis of input (normalising the texts and rewriting the count in
 * place) and writes it to out (DM_TEXT_SIZE bytes): 0, -102 empty, -103 too long. */
int NLU_NBest_Select(SpeechInput* input, char* out);

/* The classifier database connection held by the understanding core, or null. */
sqlite3* NLU_Classifier_DB();

/* Slot bookkeeping. initial_SlotInfo: 0, or -1 when the slot table is full.
 * Get_SlotInfo fills the five slot fields of out from the current turn. */
int initial_SlotInfo();
void Get_SlotInfo(DialogInfo* info, DialogOutput* out);

/* Chat resources; 0 on success. The Korean build binds the _KOR pair. */
int load_chat_resource_ENG(const char* root, const char* chat_root);
int unload_chat_resource_ENG();
int load_chat_resource_KOR(const char* root, const char* chat_root);
int unload_chat_resource_KOR();

#endif
