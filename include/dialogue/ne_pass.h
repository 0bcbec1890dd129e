/* The entity passes of one utterance in the Spanish and English builds (whole-sentence
 * match, dictionary and rule pre-candidates, rule candidates, annotation) and the
 * searches the understanding core runs on hypotheses and select lists. */
#ifndef DIALOGUE_NE_PASS_H
#define DIALOGUE_NE_PASS_H

#include <dialogue/nlu_records.h>

enum { NE_TAGGED_WORK = 1000 };

int DictList_FullMatch_Eng(NluSentence* sentence);
int Search_DictPreCand_Eng(NluSentence* sentence);
int Get_NE_CandList_By_Rule_Eng(NluSentence* sentence, NluInfo* info);
int Annotation_NE_List_Eng();
int Search_Like_NE_ENG();
int NE_DictList_Update_ENG(int x);
int GetAttributeNewsSection_ENG();
int Search_Entity_Eng(const char* text, ENTITY_CAND_LIST* list);
int Find_Ordinal_NE_ENG(const char* text, ENTITY_CAND_LIST* out_list);
int Find_Annot_Eng(const char* ne_name, const char* text, char* out_annotation);

/* positions: NE_TEXT_MAX entries from replaceByNumNormDict. */
void revertNumNE(ENTITY_CAND_LIST* list, const char* text, const int32_t* positions);
void makeNormAbb(PosWord* tokens, int count, const char* main_action);
/* out_text and out_pattern hold NE_TEXT_MAX bytes, maps 2 x NE_TEXT_MAX entries (the
 * second half, for the pattern output, is not written); returns out_text. */
char* makeTaggedNeSentence(const PosWord* tokens, int count, char* out_text, char* out_pattern, int32_t* maps,
                           const char* main_action);
char* Make_NE_Pattern(const PosWord* tokens, int count, char* out_text, int32_t* out_positions,
                      const char* main_action);

#endif
