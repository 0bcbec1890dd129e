// What the service, contact and media extractors share beside the frame: the selected
// candidate list, byte tests at a position, and candidate look-ups and renames.
#ifndef DIALOGUE_KO_EXTRACT_EXTRACT_KIT_H
#define DIALOGUE_KO_EXTRACT_EXTRACT_KIT_H

#include <dialogue/nlu_records.h>

/* new_nlu_info's selected candidates, or null before the engine exists. */
ENTITY_CAND_LIST* ko_selected();
/* 1 when text has word at byte at (at within the text). */
int ko_begins_at(const char* text, int at, const char* word);
/* 1 when the byte before at is a space. */
int ko_space_before(const char* text, int at);
/* The first candidate of the list with that name, or -1. */
int ko_find_cand(const ENTITY_CAND_LIST* list, const char* ne_name);
/* Every candidate named from is named to. */
void ko_rename_all(ENTITY_CAND_LIST* list, const char* from, const char* to);
/* Every candidate whose name is none of names (ended by "") is flagged ignored. */
void ko_flag_all_but(ENTITY_CAND_LIST* list, const char* const* names);
/* 1 when the name is one of names (ended by ""). */
int ko_name_among(const char* ne_name, const char* const* names);

#endif
