/* Post-processing of a sentence's entities in the Spanish and English builds: week-day
 * masks, attribute settlement, hours after a part of the day, an end hour for vague
 * searches, the received wording of contents, dialled contacts, holiday dates. */
#ifndef DIALOGUE_NE_POSTPROC_H
#define DIALOGUE_NE_POSTPROC_H

#include <dialogue/dialog_records.h>
#include <dialogue/ne_norm_table.h>
#include <dialogue/nlu_records.h>

void PostProcessForNE(const SentenceInfo* previous, NluSentence* sentence);
int Change_Date_Holiday_Eng(NluSentence* sentence, neChanHT* table);
void changeAttr_ES(NeSpan* ne, const NluSentence* sentence);
void changeAttr_ENG(NeSpan* ne, const NluSentence* sentence);
int annotWeekDay(char* annotation);
void reviseAnnotTmHourWithTmOthers(NluSentence* sentence, const char* text);
/* 1 for the main actions of searches vague enough to get an end hour. */
int Is_EndTime_Action(int main_action);
int AddEndTime(NluSentence* sentence);
/* out holds NE_TEXT_MAX bytes. */
void check_time_word(const char* text, char* out);
/* map holds NE_TEXT_MAX entries. */
int xstrpath(const char* normalised, const char* received, int32_t* map);
int xstrcasecmpEx(const char* a, const char* b);
int isNEName(const NeSpan* ne, const char* name);
int isMainAction(const NluSentence* sentence, const char* name);

#endif
