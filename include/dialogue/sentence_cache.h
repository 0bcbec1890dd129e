/* Finished results of frequent utterances, kept in the resources' QZD.db: a hit fills
 * the turn and lets the later steps skip their work. The engine never writes it. */
#ifndef DIALOGUE_SENTENCE_CACHE_H
#define DIALOGUE_SENTENCE_CACHE_H

#include <dialogue/dialog_records.h>

enum { CACHE_COLUMNS = 8 }; /* parts, key, domain, main action, dialog act, entities, system action, utterance */

void Set_Caching_Configuaration();
/* Cache_Resource_Load and Cache_Resource_UnLoad are declared in nlu_create.h. */
int Init_Cache_Flag(DialogInfo* info);
/* 1 when the lookup ran or was not needed, 0 when the database refused it. */
int Cache_Sentence_Check(SentenceInfo* sentence);
int Cache_Copy_Result(SentenceInfo* sentence, const char* const* row);
/* 1, or 0 for a malformed entity list (the entities read so far stay). */
int Cache_Copy_NE(SentenceInfo* sentence, const char* text);

/* The chat hooks of the Spanish and English builds do nothing; load and unload are
 * declared in core_hooks.h. */
int do_chat_ENG();
int gen_rand_fail_msg_ENG();
int replUserName_ENG();
int recommendLOTTO_ENG();

#endif
