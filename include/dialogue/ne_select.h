/* Selection and merging of entity candidates: the names active for a main action or a
 * domain expert, the left-to-right longest-first ordering, overlap removal, the merge
 * into the sentence's entity list, and the list clean-ups the Korean pack shares. */
#ifndef DIALOGUE_NE_SELECT_H
#define DIALOGUE_NE_SELECT_H

#include <dialogue/nlu_records.h>

/* 1 when a table row gave the active list, 0 when none did (the list stays). */
int Make_Active_NE_List(NluSentence* sentence);
int Check_Active_NE_List(const char* ne_name);
int Merge_DictPreCand();
/* The Spanish ordering, or the shorter Korean one in the English and Korean builds. */
int Sort_DictCand();
int Check_Invalid_DictCand_Eng();
int Select_DictCand();
int DictList_MaximumLength_Match();
int Delete_DictCand(int index);
int Entity_Merge_Eng(NluSentence* sentence);
int Remove_NE(NluSentence* sentence);
int Remove_NE_All(NluSentence* sentence, const char* ne_name);
int Sort_Entity(NluSentence* sentence);
int Sort_Entity_By_Position(NluSentence* sentence);
int Sort_Entity_Cand_List(ENTITY_CAND_LIST* list);
int Select_Entity_Cand_List(ENTITY_CAND_LIST* list);
/* names: a list ended by an empty name. */
int Check_Invalid_Entity_Cand_List(ENTITY_CAND_LIST* list, const char* const* names);
int NE_for_DomainExpert(NluSentence* sentence, int expert);
int Remove_Duplicate_NE();
int Check_Invalid_NE(NluSentence* sentence);
int Change_NE(NluSentence* sentence);

#if defined(DIALOG_BUILD_KO)
/* The Korean pack's invalid-candidate hook over the sentence's normalised text. */
int Check_Invalid_DictCand_KOR(const char* text);
#endif

#endif
