/* The discourse step of a turn (whether it continues the previous one, and which
 * entities it carries over), the next dialogue mode, and the entity edits the
 * application makes on the current turn. */
#ifndef DIALOGUE_DIALOG_TURN_H
#define DIALOGUE_DIALOG_TURN_H

#include <dialogue/dialog_records.h>

/* 1 when the turn was taken into discourse handling, 0 for the first turn. */
int DM_Discourse_Manage(DialogInfo* info);
/* Carry entities of the previous turn into the current one; both return 1. */
int Add_PrevEntity(DialogInfo* info);
int Add_PrevEntity_for_Question(DialogInfo* info);
/* The next turn's mode from the current system action; 1. */
int DM_Set_Next_Mode(DialogInfo* info);

/* Edits of the current turn's entities, forwarded to the understanding core.
 * Change: -1 when no entity has the name; Add: -1 when the list is full. */
int DM_Change_NE(const char* name, const char* text, int attr);
int DM_Add_NE(const char* name, const char* text, int attr);
int DM_Delete_NE(const char* name);
int DM_Reset_NE();
/* Writes text in place of the entity name in the turn's pattern text (name "ALL": the
 * whole utterance). -1, utterance unchanged, for an empty text or name, a name other
 * than "vc_contact", "vc_number" and "ALL", a cancel utterance, or a result of 500
 * bytes or more. */
int DM_Change_UserUtterance(const char* name, const char* text);

/* Cancel-word tests of the builds: 1 for a cancel utterance. DM_Is_Cancel_Utterance
 * is the build's own. */
int Check_Cancel_Text_ES(const char* text);
int Check_Cancel_Text_ENG(const char* text);
int DM_Is_Cancel_Utterance(const char* text);

#endif
