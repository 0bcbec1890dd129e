// The French sentence's second half: break marks, syllables, the liaison word lists,
// mute-e deletion, liaison and the pass to unit selection. They run after the word
// pronunciation, in that order, on the word records of the engine state (gTI_pVariable);
// none allocates, keeps anything between sentences or is reentrant.
#pragma once

#include <cstdint>

#include "speech/tts_linguistic.h"
#include "speech/tts_state.h"

extern "C" {

// ---- Break prediction ----------------------------------------------------------------

enum { FR_EXPRESSION_ROW = 40 };   // bytes per row of the expression lists

// Rows of the expression lists (NUL-padded, ascending byte order) and their counts.
extern const char chunk_word_2[][FR_EXPRESSION_ROW];
extern const char chunk_word_3[][FR_EXPRESSION_ROW];
extern const char chunk_word_4[][FR_EXPRESSION_ROW];
extern const char ip_word_2[][FR_EXPRESSION_ROW];
extern const char ip_word_3[][FR_EXPRESSION_ROW];
extern const char ip_word_4[][FR_EXPRESSION_ROW];
extern const int chunk_word_2_rows, chunk_word_3_rows, chunk_word_4_rows;
extern const int ip_word_2_rows, ip_word_3_rows, ip_word_4_rows;

// The boundary after word i: the twelve values GetBIFeature_French fills.
struct BreakFeatureFrRecord {
    int32_t value[TTS_BI_FEATURES];
};
extern BreakFeatureFrRecord BreakFeatureFr;

// Marks every boundary of the current sentence; returns 1 (no mark for no words).
int nVen_Predict_BreakIndex_French(void);
int Parsing_ChunkWord_French(stTTSVar* sentence);   // fixed expressions: "]"; returns 1
int Parsing_IP_Word_French(stTTSVar* sentence);     // phrase openers: "[" before; returns 1
// Each word's vowels (the schwa included) as its syllable count; returns the total.
int Get_SyllableCount_French(stTTSVar* sentence);
// Row index of key among rows first..last of table, or -1.
int Search_Chunk_French(const char* key, const char (*table)[FR_EXPRESSION_ROW], int first, int last);
// The break tree: writes class 1 (no break), 2 (minor) or 3 (phrase break).
void mk_ipd(const BreakFeatureFrRecord* record, int32_t* result);
// The mark after word i for a tree class.
char PostProcessBI_French(const stTTSVar* sentence, int i, int tree_class);
int Check_Question_End_French(void);   // 1 when the last word ends with "?"

// ---- Syllabification -----------------------------------------------------------------

enum { FR_SYL_POSITIONS = 121, FR_SYL_MAX = 240 };

// One word's syllable structure: positions count from 1, entry 0 of each list unused.
struct stFrPron {
    int32_t phone[FR_SYL_POSITIONS];         // [0] phone count, then the codes
    int32_t syl[FR_SYL_MAX + 1][4];          // nucleus, first, last position, stress
    int32_t count;                           // syllables
};

int SentenceSyllableAnalysis_French(stTTSVar* sentence);   // returns 1
// Writes the word's syllable records from its first-syllable pointer; returns their number.
int Syllabification_French(const uint8_t* phones, const char* accents, int count, stTTSWord* word);
// 0 when count is above 119 (out unchanged), else 1.
int make_basic_pron3_French(stFrPron* out, const uint8_t* phones, const char* accents, int count);
// 1 when positions from..to of phones (an [0]-count array) may open a syllable.
int ok_init_cluster_French(const int32_t* phones, int from, int to);
extern const char* const CC_onset_fr[];   // "B L", ... ended by a null pointer

// ---- Liaison word lists --------------------------------------------------------------

enum { FR_LIST_ROW = 20 };
extern const char fw_y_list[][FR_LIST_ROW];
extern const char aspire_h_list[][FR_LIST_ROW];
extern const char liaison_imp_list[][FR_LIST_ROW];
int fw_y(const char* text);         // 1 when a row is a prefix of text
int aspire_h(const char* text);     // 1 when a row is a prefix of text
int liaisonImp(const char* text);   // 1 when text equals a row
// Row index among rows first..last, or -1: a row equal to the key's first bytes matches.
int Bin_Search_Ncompare(const char* key, int first, int last, const char (*table)[FR_LIST_ROW]);
// The same with whole-text comparison.
int Bin_Search_Compare(const char* key, int first, int last, const char (*table)[FR_LIST_ROW]);

// ---- Mute e, liaison, pass -----------------------------------------------------------

enum { FR_SPAN_ENTRIES = 2400 };
int Remove_PhonemeE(void);   // decides every schwa of the sentence; returns 1
int find_next_vowel_position(int from);

int nVfr_Liaison(void);   // liaison, mute e, unreleased plosives, syllables, phrases; 1
int Liaison_Numbers(stTTSVar* sentence, int i);
int Liaison_Tous(stTTSVar* sentence, int i);
int Liaison_Plus(stTTSVar* sentence, int i);
void ConvertPhoneme_TcPcKc(stTTSVar* sentence);
extern const char LIAISON_POSSIBLE[42];

extern const uint8_t ptbl_french[43];   // phone code -> unit-selection letter
int Pass_To_Synthesis_French(void);     // returns 1

}  // extern "C"

namespace fr {

// The word's normalised text as a NUL-terminated copy (the record holds 60 bytes bare).
struct WordText {
    char text[TTS_WORD_TEXT + 1];
    explicit WordText(const stTTSWord& w);
};

// Word and phone counts of records, clamped to what the records hold.
int WordCount(const stTTSVar* v);
int PhoneCount(const stTTSWord& w);

}  // namespace fr
