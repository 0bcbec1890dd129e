/* Utterance normalisation of the Spanish and English builds and the symbol filters that
 * bring entity texts and dictionary keys into one form. Texts are changed in place
 * inside NE_TEXT_MAX buffers. */
#ifndef DIALOGUE_NORMALIZE_ENG_H
#define DIALOGUE_NORMALIZE_ENG_H

#include <dialogue/nlu_records.h>

#include <cstddef>

/* Lower-case, utterance dictionary, symbols, the current mode's expressions, spaces and
 * garbage words; the new length. */
int Normalize_Text_ENG(char* text);
/* Spaces, garbage words and the current mode's expressions; 0. */
int Normalize_OnlyText_ENG(char* text);
int Process_Space_ENG(NluSentence* sentence);
/* The pattern dictionary twice; the number of spaces in the result plus one. */
int Normalize_Abb_ENG(char* text);
/* Runs of spaces plus one. */
int countWordNum_ENG(const char* text);

/* Symbol filters; each returns the new length. */
int removeSymbol(char* text);
int removeSymbolForNETable(char* text);
int removeSymbolForExpert(char* text);
int removeSymbolForNE(char* text);
int normalizeSentenceForNE(char* text);
int normalizeSentenceForNETable(char* text);

/* The part-of-speech dictionary may replace tag (tag_size bytes); then a tag holding
 * "NN" becomes "NN" and one holding "VB" becomes "VB". */
void adjustPos(const char* word, char* tag, size_t tag_size);
/* token ("word/tag", a NE_TEXT_MAX buffer) becomes the pattern dictionary's form (1) or
 * the cleaned word (0), with its tag in tag_out (NLU_TAG_SIZE bytes or more); -1 when
 * the dictionary drops it (tag_out untouched). */
int toNormalizedWord_eng(char* token, char* tag_out, size_t tag_size);

/* The domain-expert query sentence from the sentence's pattern text, into out
 * (NE_TEXT_MAX bytes; words that would not fit are left out). */
void getNormalizedSentence_ENG(char* out, const NluSentence* sentence);
void getNormalizedSentence_ES(char* out, const NluSentence* sentence);

#endif
