/* Dictionary search over runs of consecutive words: over the tagger's tokens (the main
 * dictionary pass) and over the words of a given text. */
#ifndef DIALOGUE_NE_SEARCH_H
#define DIALOGUE_NE_SEARCH_H

#include <dialogue/ne_dict.h>
#include <dialogue/ne_norm_table.h>
#include <dialogue/ne_rule.h>
#include <dialogue/nlu_records.h>

enum { NE_RUN_BUFFER = 1024 };

/* 1; -1 without tokens, table or list, and as soon as the list is full. */
int Search_Dict_Suffix_Array(const NluSentence* sentence, ENTITY_CAND_LIST* list, neHT* table,
                             const NeRuleArray* rules, neNormHT* stop_table);
int searchWithSuffixArray(const char* text, ENTITY_CAND_LIST* list, neHT* table, neNormHT* stop_table);
void displayWithSuffixArray(const char* text, neHT* table);
/* The number of selected candidates, -1 when the search fails. */
int Search_Entity_By_Dict_Eng(const char* text, ENTITY_CAND_LIST* list);

#endif
