/* Entity extraction by the regular-expression rules of the rule store: each build binds
 * its own form (Spanish folds accents and takes accented words back whole). */
#ifndef DIALOGUE_NE_EXTRACT_H
#define DIALOGUE_NE_EXTRACT_H

#include <dialogue/ne_norm_table.h>
#include <dialogue/ne_rule.h>
#include <dialogue/nlu_records.h>

/* 1 stopped after a rule of a stopping key added a candidate, 0 all rules ran, -1 a
 * reject rule or an empty text, -2 an empty key. map: positions of text in base, or
 * null when they are the same text. */
int extractNEbyRule_ES(const char* base, const char* text, const char* key, ENTITY_CAND_LIST* list,
                       const NeRuleArray* store, neNormHT* norm_table, const int32_t* map);
int extractNEbyRule_ENG(const char* base, const char* text, const char* key, ENTITY_CAND_LIST* list,
                        const NeRuleArray* store, neNormHT* norm_table, const int32_t* map);
/* The build's form of the two. */
int extractNEbyRule(const char* base, const char* text, const char* key, ENTITY_CAND_LIST* list,
                    const NeRuleArray* store, neNormHT* norm_table, const int32_t* map);
int adjustPosition(int index, const int32_t* map);
/* Copies base[start..end] into out (DM_NE_TEXT_SIZE bytes); the Spanish form reaches one
 * byte further per accented vowel of the span. */
void revertNE_ES(const char* base, char* out, int start, int end);
void revertNE_ENG(const char* base, char* out, int start, int end);
void revertNE(const char* base, char* out, int start, int end);

#endif
