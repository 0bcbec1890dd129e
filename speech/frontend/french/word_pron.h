// French word pronunciation: every word of the sentence gets its phone codes from a
// pronunciation stored for it, the exception tables, the letter rules or spelling, in
// that order; two verb endings are rewritten and the codes checked and stored.
#pragma once

#include <cstdint>

extern "C" {

// A word's codes are built in buffers of this size: more than the 120 a word record
// holds, so that a longer result is seen and refused rather than cut.
enum { FR_CODE_BUF = 400 };

// 1 when every word has its codes; 0 when a word's codes are over 120 or above 41.
int nVen_GetPhoneInfo_French(void);
// The codes of word index into codes (FR_CODE_BUF bytes); their count.
int nVen_convert_letter2sound_French(uint8_t* codes, int index);
// Codes from the letter rules; 0 when the text or its symbols hold no vowel, or when its
// symbols would not fit their buffers.
int nVfr_get_phs_with_stress(uint8_t* codes, const char* text, char* flag);
char* nVen_getLexStr_French(char* symbols, const char* text, char* flag);
char* nVen_getLexWord_French(char* symbols, const char* token, char* flag);
// Upper-case symbols into codes (FR_CODE_BUF bytes); their count.
int nVen_convert_string2phone_French(const char* symbols, uint8_t* codes);
int nVen_IsVowelInText_French(const char* text);
int nVen_IsVowelInString_French(const char* symbols);
// Stores the codes (K alone for none) in word index; 0 when a code is above 41.
int nVen_GetWordPhoneInfo_French(uint8_t* codes, int index);

}  // extern "C"
