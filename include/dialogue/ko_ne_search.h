/* The Korean build's entity search over its store: whole-sentence matches, dictionary
 * and expression pre-candidates, the clean-up between ordering and overlap selection,
 * the merge into the sentence's entity list, annotation and user-data look-ups and the
 * searches by syllables and by sound; and the phonetic name score with the reader of
 * spoken numbers. Texts are CP949; positions are byte offsets, ends the byte after. */
#ifndef DIALOGUE_KO_NE_SEARCH_H
#define DIALOGUE_KO_NE_SEARCH_H

#include <dialogue/nlu_records.h>

/* ---- Candidate search and merging (on new_nlu_info's lists) ---- */
/* The full-match count, 0..30. */
int DictList_FullMatch_KOR(NluSentence* sentence);
/* Search_DictCand, then GetPhoneNumber; 1. */
int Search_DictPreCand_KOR(NluSentence* sentence);
/* The pre-candidate count. */
int Search_DictCand(NluSentence* sentence);
/* 1 when the search of entry `index` reached the end of the space-free text, 0 when it
 * stopped early. trail: one byte per space-free byte, 1 on the second byte of a
 * character. */
int Find_DictCand(NluSentence* sentence, int index, const unsigned char* trail);
/* Latin letters spelled in Hangul into out (NE_TEXT_MAX bytes); the length of out. */
int read_Alpha(const char* text, char* out);
int Check_Same_Full_Entity(const NluSentence* sentence, int index);
int Find_UserData(const char* cls, const char* text);
/* 1 with the annotation in out (DM_NE_TEXT_SIZE bytes); 0 for no entry, a missing class
 * or text, or a text of 80 bytes or more. */
int Find_Annot_KOR(const char* cls, const char* text, char* out);
int Entity_Merge_KOR(NluSentence* sentence);
int Entity_Merge_Local(NluSentence* sentence);
int Search_Like_NE_KOR(const char* text, const char* cls, int threshold);
/* 1 with the entry's key and text (DICT_FIELD_SIZE bytes each), else 0 and an empty key. */
int Search_PhonemeLike_NE(const char* text, const char* cls, int threshold, char* key_out, char* text_out);

/* ---- Phonetic name score (not reentrant: the shared alignment tables) ---- */
int Get_PhonemeScore(const char* first, const char* second);
int NLU_Compare_Contact_KOR(const char* first, const char* second);
int Get_Sub_Dist(char a, char b);
int Get_Sub_Dist_Vowel(char a, char b);
int TargetDist_Contact(char previous_a, char previous_b, char a, char b, char next_a, char next_b);
int Check_PartialMatching(const char* first, const char* second, int deletion);
/* At most 49 syllables of 1 or 2 bytes; their count. */
int get_syll(const char* text, char out[][3]);

/* ---- Spoken numbers ---- */
int ISDIGIT_SYLL_GET_LEN(const char* text, int* length);
int ISDIGIT_SYLL(const char* text);
/* 1 when a telephone or speed-dial number joined the pre-candidates. */
int GetPhoneNumber(NluSentence* sentence);
/* 1 with at most 16 digits in digits_out (17 bytes), 0 when the text is not a number of
 * at least 4 digits. */
int Check_Contact_Number(const char* text, char* digits_out);

#endif
