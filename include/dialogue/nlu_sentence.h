/* Operations of the understanding core on one analysed sentence that the entity passes
 * call: the tagged texts, the entity-tagged word list, the question entity list, the
 * previous turn and two small text tests. */
#ifndef DIALOGUE_NLU_SENTENCE_H
#define DIALOGUE_NLU_SENTENCE_H

#include <dialogue/dialog_records.h>
#include <dialogue/nlu_records.h>

int Make_Tagged_Text();
int Make_PosTag_NE_ENG(NluSentence* sentence);
int Check_Question_List(const char* ne_name);
/* ASCII case-insensitive: 0 when equal, else the difference of the first differing
 * lower-cased bytes. */
int xstrcasecmp(const char* a, const char* b);
/* 1 when word occurs in tagged (a word holding "_") or else in text; texts beyond 99
 * bytes are searched over their first 99. The Spanish build folds accents first. */
int Check_Include_Word(const char* tagged, const char* text, const char* word);
/* The dialogue state's previous turn; an empty record while there is no dialogue state. */
const SentenceInfo* NLU_Previous_Sentence();

#endif
