/* The understanding core's answers to questions and lists and its choice among the
 * recogniser's hypotheses (Spanish and English builds); the mode and context setters
 * the dialogue manager calls are in core_hooks.h. */
#ifndef DIALOGUE_NLU_CORE_H
#define DIALOGUE_NLU_CORE_H

#include <dialogue/dialog_records.h>
#include <dialogue/nlu_records.h>

int NLU_Get_Domain();
int NLU_Get_MainAction();
int NLU_Set_DialogAct(int dialog_act);
int NLU_Get_DialogAct();

/* Question and select lists. */
int Make_Question_List(const int32_t* questions, int count);
int Get_New_Entity(NluSentence* sentence, const char* ne_name);
int Get_New_Entity_Country(NluSentence* sentence, const char* ne_name);
int Make_Select_List(const NeItem* list, int count);

struct SelectEntry {
    char name[DM_NAME_SIZE];
    char text[DM_NE_TEXT_SIZE];
    uint8_t item;  /* index of the select item it stands for */
};
struct SelectEntries {
    SelectEntry entry[DM_SELECT_MAX];
    int32_t count;
};
int Expand_Select_List(SelectEntries* entries, const NeItem* list, int count);
/* Index of the designated item of the select list, or -1. */
int Search_Select_List(const NluSentence* sentence);
int Lower_Ascii_Text(char* text);
/* 1 yes, 0 no, -1 neither: exact words of the space-free text, then the no and the yes
 * expression (caseless PCRE, bytes) over the normalised text. */
int Search_YesNo_ES(const NluSentence* sentence);
/* A build's yes and no words (null-ended lists) and its two expressions. */
struct YesNoWords {
    const char* const* yes;
    const char* const* no;
    const char* no_expression;
    const char* yes_expression;
};
/* The search of Search_YesNo_ES over a build's words; a pattern that does not compile
 * counts as no match. */
int Search_YesNo_Words(const NluSentence* sentence, const YesNoWords& words);
extern const char search_yesno_no_expression[];
extern const char search_yesno_yes_expression[];

/* N-best selection over at most DM_NBEST_MAX texts of DM_TEXT_SIZE bytes. */
int Remove_Duplicate_NBest(int count, char (*texts)[DM_TEXT_SIZE]);
int NBest_Select(int count, char (*texts)[DM_TEXT_SIZE]);
int NBest_Calcurate_Score_ES(const char* text);
int NBest_Calcurate_SpaceScore_ES(const char* text);
int Is_Correct_YesNo_Word(const char* word);
void arrange_number(char* text, const ENTITY_CAND_LIST* candidates);

#if defined(DIALOG_BUILD_EN)
/* The English pack's hypothesis score. */
int NBest_Calcurate_Score_ENG(const char* text);
#endif

#endif
