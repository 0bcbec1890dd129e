/* Small decisions around entities: the priority between two names of one text, reject
 * filters over the rule store (by name, by part-of-speech pattern, phone-number
 * context), the phone-number finder and the contact comparison of the Spanish and
 * English builds. */
#ifndef DIALOGUE_NE_FILTER_H
#define DIALOGUE_NE_FILTER_H

#include <dialogue/ne_rule.h>
#include <dialogue/nlu_records.h>

int Get_NE_Priority(const char* ne_name);
int Filter_NE_By_Rule(const NeRuleArray* store, const char* key, const char* text);
int Filter_NE_By_Pos(const NeRuleArray* store, const char* key, const char* text);
int Filter_NE_VcNumber(const char* text, const NeRuleArray* store, int start, int end);
/* On the current sentence of new_nlu_info. */
int Filter_NE_VcNumber2(const NeRuleArray* store, int start, int end);
int GetPhoneNumber(NluSentence* sentence, const NeRuleArray* store);
int ISDIGIT_SYLL_GET_LEN(const char* text, int* length);
int Find_Job_Position_Eng(const char* name);
int Transcription2PA(const char* src, char* dst);
int Get_PhonemeScore(const char* a, const char* b);
#if !defined(DIALOG_BUILD_KO)
int NLU_Compare_Contact_ENG(const char* a, const char* b);
#else
/* The Korean pack's comparison of two contact names (CP949). */
int NLU_Compare_Contact_KOR(const char* a, const char* b);
#endif

/* One search of a compiled rule pattern under the entity code's match limits; the
 * pcre_exec result (a limit hit is negative, so it counts as no match). */
int NeRule_Exec(const NeRule* rule, const char* text, int* ovector, int ovector_size);
/* pcre_exec of a compiled expression (a pcre*) over length bytes of text under the
 * entity rules' match and recursion limits; a limit hit is negative, as no match is. */
int NE_Exec_Limited(const void* compiled, const char* text, int length, int* ovector, int ovector_size);

#endif
