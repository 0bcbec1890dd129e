/* The steps of one dialogue turn, called by the application in this order after
 * DM_Dialog_Set_Input; each returns the turn's error code (0 when skipped). */
#ifndef DIALOGUE_DIALOG_STEPS_H
#define DIALOGUE_DIALOG_STEPS_H

int DM_Dialog_Process_Caching();
int DM_Dialog_Process_NLU();
int DM_Dialog_Process_Discourse();
int DM_Dialog_Process_TM();
int DM_Dialog_Process_Search();
int DM_Dialog_Process_SA();
int DM_Dialog_Process_IM();
int DM_Dialog_Process_NLG();
/* Sets the next mode and keeps the turn as the previous one. */
int DM_Dialog_Process_BackupSentence();

#endif
