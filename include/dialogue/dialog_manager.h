/* The dialogue manager's life cycle and its input and output: the JNI natives call
 * these with the recogniser's hypotheses and read the output record back; the state
 * lives in the one global DialogInfo that the turn steps work on. */
#ifndef DIALOGUE_DIALOG_MANAGER_H
#define DIALOGUE_DIALOG_MANAGER_H

#include <dialogue/dialog_records.h>

/* The dialogue state, null before DM_Dialog_Create and after DM_Dialog_Terminate. */
extern DialogInfo* new_dialog_info;

/* Allocates the zero-filled state once; keeps an existing one. 1, or 0 out of memory. */
int DM_Memory_Alloc();
/* Frees the state and clears the pointer; 1. */
int DM_Memory_Free();
/* Stores the resource root: -100 when it is empty or so long that root + "db/" + the
 * locale directory would not fit a 100-byte path field; -101 without a state; else 0. */
int DM_Set_DBPath(const char* path);

/* Allocates the state, stores the root, creates the understanding core and loads the
 * chat resources: 0, -101, -100 (root or resources) or -1 (slot table, chat). */
int DM_Dialog_Create(const char* path);
/* Returns a created manager to the start of a conversation: 0, or -101. */
int DM_Dialog_Initialize();
/* Releases the core, the state and the chat resources: the core's result, -1 when the
 * chat unload fails. */
int DM_Dialog_Terminate();

/* Takes one turn's input (copied; input is not kept): 0, -102 no usable hypothesis,
 * -103 selected hypothesis too long, -101 without a state, -104 null input. */
int DM_Dialog_Set_Input(const SpeechInput* input);
/* Clears and fills out; returns the code of the last step (-101 without a state,
 * -104 null out). */
int DM_Dialog_Get_Output(DialogOutput* out);
/* Copies the current turn into out (out is not cleared first). */
void DM_Make_Output(DialogInfo* info, DialogOutput* out);

#endif
