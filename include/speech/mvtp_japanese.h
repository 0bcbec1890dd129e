// The Japanese normaliser that the text-processing bridge runs over each Japanese
// sentence before the pipeline sees it, and the phone context rules its adjustment step
// runs over the analysed sentence afterwards. The label builder asks the phone classes.
//
// Contract of every text pass: `text` is a NUL-terminated UTF-8 string in a buffer of at
// least MVTP_SENTENCE_BUF (500) bytes, rewritten in place; no pass grows it past 499
// bytes. Valid UTF-8 in gives valid UTF-8 out.
#pragma once

#include "speech/mvtp_bridge.h"
#include "speech/tts_state.h"

extern "C" {

enum {
    JPN_DICT_FIELD = 60,      // pattern and replacement fields of the phrase dictionary
    JPN_ENG_WORD = 30,        // longest English word looked up
    JPN_ENGLISH_OUT = 400,    // room the English pass needs in its output buffer
    JPN_ENGLISH_STOP = 250,   // the English pass stops once its output is longer
    JPN_PHONES = 44,          // Japanese phone indices 0..43
};

// One row of the phrase dictionary or of the English reading table: zero-padded fields.
struct stJpnDictEntry {
    char pattern[JPN_DICT_FIELD];
    char replacement[JPN_DICT_FIELD];
};
extern const stJpnDictEntry JpnUserDictionary[];
extern const int JpnUserDictionaryCount;
extern const stJpnDictEntry eng2jpn[];  // sorted without regard to ASCII case
extern const int eng2jpnCount;

// The whole chain, in order; returns 1.
int nVen_TextNormalization_JPN(char* text);

int read_JpnUserDictionary(char* text);
// Replaces every occurrence of pattern (matched against the text with ASCII capitals
// lowered) by replacement; returns 1.
int ReplaceTextJpn(char* text, const char* pattern, const char* replacement);
int ADD_IP(char* text);
int read_Url(char* text);
int proc_Number(char* text);            // 0 when it stopped early
int read_Date(char* text);
int read_Zero(char* text);
// Writes the text with English words read in katakana into out (JPN_ENGLISH_OUT bytes);
// returns the length written.
int read_EnglishJapan(const char* text, char* out);
int read_EnglishSpellOut(char* text);
int read_SpecialCharacter(char* text);
int read_PhoneNumber(char* text);

// Date and time helpers. DoCheckYear: 1 when the 4 bytes before pos are a year of at most
// 2999. DoCheckMonth / DoCheckDay: the digit count (1 or 2) of a month 1..12 / day 1..31
// starting at pos, else 0. InsertYearMonthDay: rewrites the date whose separators stand
// at sep1 and sep2 and whose day has day_digits digits; returns the position just past
// the rewritten date. DoCheckTimeReading: 0 when pos is a digit of a time h:mm or hh:mm.
int DoCheckYear(const char* text, int pos);
int DoCheckMonth(const char* text, int pos, int length);
int DoCheckDay(const char* text, int pos);
int InsertYearMonthDay(char* text, int length, int sep1, int sep2, int day_digits);
int DoCheckTimeReading(const char* text, int pos);

// Phone classes over the Japanese phone indices; 0 for an index outside 0..43.
int isJpnConsonant(int index);
int isJpnEndConst(int index);
// Rewrites one neighbouring pair; either side may be null (a sentence edge). mode is the
// break mark between them ('Z' or '[' a pause), 0 inside a word. Returns 1.
int cngPhnJpn(uint8_t* previous, uint8_t* current, int mode);
// Runs the pair rules over the sentence's phones in order; returns 1.
int doChangePhoneInfoJP(stTTSVar* sentence);

}  // extern "C"
