/* The understanding core's analysis of one turn (every build; the Korean hooks are
 * declared in ko_understanding.h): the modes
 * of NLU_Process, the re-reading of a turn as an answer or as a multi-action choice, and
 * the copy of an analysis into the turn's record. */
#ifndef DIALOGUE_NLU_PROCESS_H
#define DIALOGUE_NLU_PROCESS_H

#include <dialogue/dialog_records.h>
#include <dialogue/nlu_records.h>

/* 0, or the failing mode's code: -100 the action classifier failed, -102 the tagger
 * failed with fewer than 50 words, -103 with 50. -101 without a created core. */
int NLU_Process(SentenceInfo* sentence_info);
int NLU_Process_Normal(const char* text);
int NLU_Process_Question(const char* text);
/* kind 1: the user picked item index instead of speaking. */
int NLU_Process_Select(const char* text, int index, int kind);
int NLU_Process_YesNo(const char* text, int index, int kind);
int NLU_Process_SMSREAD(const char* text, int index, int kind);
int NLU_Process_CA(const char* text);
/* 1 when the sentence was taken as the answer to the previous turn, else 0. */
int NLU_Process_ModeChange(SentenceInfo* sentence_info);
/* 1 when the selection picked one of the previous turn's actions, else 0. */
int NLU_Process_MultiAction(SentenceInfo* sentence_info);
int Init_Sentence();
/* The length of the last tagged word written to postag. */
int Copy_CurrentSentence(SentenceInfo* sentence_info, const NluSentence* sentence);
void Remove_Empty_NE(NluSentence* sentence);
/* The pre-candidates of that entity name (search_entity_cand_list), or null. */
ENTITY_CAND_PTR_LIST* Get_Matched_NE_List(const char* ne_name);
void Print_Result();

/* Supplied by the tagging, classification and dialogue-state modules. */
#if defined(DIALOG_BUILD_ES)
int POS_Tagging_ES(const char* text, NluSentence* sentence);      /* 1 tagged, 0 failed */
int Extract_Feature_ES(NluSentence* sentence);
#else
int POS_Tagging_ENG(const char* text, NluSentence* sentence);
/* 1 when the English tagger dictionary under root is there and sound, 0 otherwise;
 * creation checks it because the tagger opens it only at the first utterance. */
int Check_Tagger_Dictionary_ENG(const char* root);
int Extract_Feature_ENG(NluSentence* sentence);
int Search_YesNo_ENG(const NluSentence* sentence);                 /* 1 yes, 0 no, -1 neither */
#endif
int NLU_Classification(const char* text, NluSentence* sentence, NluInfo* info); /* 0 or -100 */
/* The class label, or -1 when the model, list or pool cannot be loaded. */
int NLU_Classification_By_SVM(NluSentence* sentence, const char* model_name, int mode);
/* The number of action candidates found for the expert. slots: the "expert.list" slot of
 * the resource names (the pattern table's name is read from the record). */
int Get_Main_Action_Candidate(NluSentence* sentence, const char* slots, int expert_type, const char* expert_name,
                              float score, int mode);
int DM_Set_Mode(int mode);

#endif
