// US English pronunciation: the letter-to-sound context rules with their pronounceability
// check, phone post-processing and lexical stress, the syllabification of the sentence's
// words, and the word pronunciation that chooses between built-in readings, spelling,
// the lexicon and letter-to-sound and stores every word's phones. Run by the engine's
// second front-end phase after the tagger; read by the phrase-break prediction, the
// pass to synthesis and the label builder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "speech/tts_state.h"

extern "C" {

// ---- Letter-to-sound rules -------------------------------------------------------------
// Sizes of the trained rule tables.
extern const int const_lcontext_max, const_rcontext_max, const_rule_max, const_sout_max, const_bpasth_max;
extern const char const_lcontext[][4];
extern const char const_rcontext[][5];
extern const int16_t const_lcontext_index[];
extern const int16_t const_rcontext_index[];
extern const uint8_t const_sout_index[];
extern const char* const const_sout[];
extern const char const_sin_index_value[29];
extern const int16_t const_sin_index_key[30];
extern const int16_t const_bpasth[8][3];

// Work buffers, overwritten by every word.
extern char szTokenData[100];
extern char szLexicalBuf[256];
extern char szLexicalString[240];
extern char pPhonemesWord[120][5];

// Phone codes of word (changed in place: apostrophes removed) into codes (room for 121);
// the number of codes, 0 when the word gets none here.
int nVen_get_phs_with_stress(uint8_t* codes, char* word);
char* nVen_getLexStr(char* out, const char* text);
int nVen_getNextToken(char* token, const char** cursor);
char* nVen_getLexWord(char* out, const char* text);
int nVen_bsearch_rule(char c, const char* left, const char* right);
int nVen_compare4bsearch(char c, int left, int right, int row);
int nVen_get_lcontext_index(const char* text);
int nVen_get_rcontext_index(const char* text);
int nVen_getSin_index(int row);
int nVen_convert_string2phone(const char* phones, uint8_t* codes);

int nVen_IsInTable(const char* text, const char* const* list);
int16_t nVen_string_read(const char* source, char* destination);
int nVen_make_uppercase(char* text);
int nVen_make_lowercase(char* text);
int nVen_IsVowelInText(const char* text);
int nVen_delete_apostrophe(char* text);

// ---- Lexical stress --------------------------------------------------------------------
struct stStressPhone {
    char name[7];
    uint8_t phone;    // identity: base phone index - 1; 40 none
    uint8_t vowel;
    uint8_t stress;   // 0 unstressed, 1 primary, 2 secondary
    int16_t scores[3];
};
// One node of the stress tree: a leaf (feature 0) holds the scores of the classes
// unstressed, primary, secondary in thousandths; features 1..7 ask whether the identity
// is in the set, feature 8 whether the word's vowel count exceeds the threshold.
struct stStressTreeNode {
    int8_t feature;
    uint64_t set;
    uint8_t threshold;
    int16_t yes, no;
    int16_t score[3];
};
// The trained tree, root first.
extern const stStressTreeNode kStressTree[];
extern const int nStressTreeNodes;
int nVen_get_predicted_stress(char* phones);
int nVen_get_phone_index(const char* phones, stStressPhone* records);
void nVen_VCART_STRESS_output(const int16_t* features, int16_t* scores);
int nVen_assign_stress(stStressPhone* records, int count);
int nVen_find_maxindex(const int16_t* values, int count);

// ---- Pronounceability ------------------------------------------------------------------
extern const char const_phon1ax_pcd[63][5];
extern const uint8_t const_phon1ax_pcd_ext[63];
extern const int n_CC_inits, n_CC_final;
int nVen_isPronounceablePhon(const char* phones);
int nVen_getPhonArray(const char* text, int8_t* codes);
int nVen_get_phon1ax_pcd_index(const char* name);
int nVen_isPronounceablePhon_1(const int8_t* codes);
int nVen_ok_init_cluster2(const uint8_t* segments, int first, int last);
int nVen_ok_final_cluster2(const uint8_t* segments, int first, int last);
int nVen_no_word_boundl(const uint8_t* boundaries, int low, int high);
int nVen_no_word_boundr(const uint8_t* boundaries, int from, int to);
int nVen_stranded_segment(const void* record);

// ---- Post-processing -------------------------------------------------------------------
extern const char* const const_vowel_list[];
extern const char* const const_lax_vowel_list[];
int nVen_postprocess_phone(char* phones);
int nVen_postprocess_phone_automata(const char* word, char* phones);
int nVen_IsVowelInString(const char* phones);

// ---- Syllabification -------------------------------------------------------------------
extern const char* const CC_onset[];
int SentenceSyllableAnalysis(stTTSVar* state);
int Syllabification(const uint8_t* basePhones, const uint8_t* stress, int count, stTTSWord* word);
int make_basic_pron3(int32_t* table, const uint8_t* basePhones, const uint8_t* stress, void* ignored, int count);
int ok_init_cluster(const int32_t* phones, int first, int last);

// ---- Word pronunciation ----------------------------------------------------------------
int nVen_GetPhoneInfo(void);
int nVen_GetPhoneInfo_UK(void);
int nVen_convert_letter2sound(uint8_t* phones, int word);
int nVen_postprocessPhone(uint8_t* phones, int count);
int nVen_GetWordPhoneInfo(const uint8_t* phones, int word);
int nVen_alphabet_read(const char* text, uint8_t* phones);
int nVen_MakeUpperCases(char* text);
int nVen_check_apostrophe_s(char* text);
void nVen_add_apostophe_s_sound_new(const uint8_t* previous, uint8_t* phones, int* count);
int nVen_SetPhone(const char* names, uint8_t* phones);
// UK pronunciation through the UK letter-to-sound trees: the number of UK English phone
// codes written to phones (0 when none, or with no model loaded). flag 0 refuses a word
// without a lower-case letter.
int nVen_run_automata_uk(const char* word, uint8_t* phones, int flag);

extern char pcInput4G2P[61];
extern uint8_t aPhonemeBuff[256];

}  // extern "C"

namespace nven::eng {
// Codes (letter marks included) spelling the capitals text[0..len) would take, and the most
// one word's spelling holds (nVen_alphabet_read cuts there).
int SpelledCodes(const char* text, size_t len);
inline constexpr int kSpelledCodesMax = 114;
// The letter mark between the letters of a spelled word.
inline constexpr uint8_t kLetterMark = 99;
}  // namespace nven::eng
