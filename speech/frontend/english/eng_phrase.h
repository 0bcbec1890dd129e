// The English phrasing: the building blocks of the break rules (part-of-speech class
// tests, word list tests, tests of a word in its sentence, idiom recognisers and the
// chink/chunk pass), the rule procedures, the break prediction with its three trees, the
// second-pass trees of UK English and US voices 1 and 5, and the pass to synthesis. The
// sentence is the engine state's word records and count.
#pragma once

#include <cstdint>

#include "speech/tts_linguistic.h"
#include "speech/tts_state.h"

extern "C" {

int IsWh(int pos);
int IsVerb(int pos);
int IsVerbal(int pos);
int IsNoun(int pos);
int IsPronoun(int pos);
int IsNounStyle(int pos);
int IsAdjective(int pos);
int IsVerb_ITCART_MD(int pos);
int IsVerb_Limit_Cart(int pos);
int IsVerb_CONJ_RULE(int pos);
int Cond_CC_CS(int pos);

int Modify_Prp_Pos_inform(const char* text);
int Prepostion_Lead_Paragraph(const char* text);
int Sverb_For_PRPS(const char* text);
int ChechErr_NN_ToVerb(const char* text);
int Modify_IN_Pos_inform(const char* text);

int IsObjectivePronoun(const char* text, const stTTSVar* words, int k);
int Objective_Pronoun_Form(const stTTSVar* words, int k);
int Check_negative_Codition(const stTTSVar* words, int k);
int Compare_THAN_Cond(const stTTSVar* words, int k);
int Limited_Position(int lo, int hi, const stTTSVar* words, int k);
int YES_BOUNDARY_CHECK(const stTTSVar* words, int k);

// Words before word k in a conjunction idiom ending at it (1 or 2), else 0.
int IsIdiomsConjunction(const stTTSVar* words, int k);
// 1 when word k is the middle word of a fixed idiom ("up and down").
int IsIdioms(const stTTSVar* words, int k);
// 1 when word k is a preposition that pairs with the word before it ("far from").
int IsPrepositionIdioms(const stTTSVar* words, int k);

// 0 where the boundary after the word is a chink, 1 inside a chunk.
extern int16_t ChinkChunkFlag[TTS_MAX_WORDS];
int IsChink(int tag, stTTSVar* words, int k, int16_t* flags);
int16_t Parsing_ChinkChunk(stTTSVar* words);

// ---- Break rules ----------------------------------------------------------------------
// Per word: 0, or the code (1..8) of the rule that wanted an intonation break after it and
// was refused; the pending-breaks step turns a surviving request into a minor break.
extern int16_t IP2_Order_Num[TTS_MAX_WORDS];
void nVen_IPLong_PRE_Process(stTTSVar* words);
void nVen_IPLong_PostProcess(stTTSVar* words);
void nVen_Limit_WordNumLength_IPS_Process(stTTSVar* words);
void nVen_IPshort_PostProcess(stTTSVar* words);
void nVen_Limit_WordNumLength_AP_Process(stTTSVar* words);
void PostEstiMate_AP_Word_Short(stTTSVar* words);
void Processing_Expansion_NUM_URL_EMAIL(stTTSVar* words);

// ---- Break prediction ------------------------------------------------------------------
// The features of one boundary that the three prediction trees read.
struct stBreakFeature {
    int16_t nPrevPOS;       // the reading before the boundary's word (32 SBEGIN at the start)
    int16_t nCurPOS;        // the word's code (its second reading when it has two)
    int16_t nNextPOS;       // 33 SEND after the last word
    int16_t nNext2POS;      // the next word's second reading, or the word after it; 33 none
    int16_t nPunctFlag;     // 1 clause punctuation, or a spelled pair starting here
    int16_t nPosEighth;     // 8 i / n
    int16_t nIndex;         // i
    int16_t nToPunct;       // words to the next clause punctuation (to the end without one)
    int16_t nSentLetters;   // letters of the sentence
    int16_t nSentWords;     // n
    int16_t nLettersSince;  // letters since the caller's last reset, this word's included
    int16_t nWordsSince;    // words since that reset, this word included
};
extern stBreakFeature BreakFeature;

// Every boundary of the current US or UK sentence gets its break mark; apostrophe parts
// are joined into their words, syllables and phrase records are built. 1, or 0 when a
// phrase's first word alone passes the phrase's phone limit.
int nVen_Predict_BreakIndex(void);
// Fills the record for the boundary after word i and advances the two counters.
void GetBIFeature_Eng(const stTTSVar* words, int letters, int16_t* letterCounter, int16_t* wordCounter,
                      int i, stBreakFeature* out);
int IP_LONG_CART(const stBreakFeature* f);         // 1 break
int IP_SHORT_CART(const stBreakFeature* f);
int nVen_AP_flag_output(const stBreakFeature* f);
int Merge_ApostropheWord(stTTSVar* words);
int Check_Question_End(void);  // 1 when the sentence ends as a rising question

// ---- Second pass ----------------------------------------------------------------------
extern int32_t BreakFeatureUK[TTS_BI_FEATURES];
extern int32_t BreakFeatureUS2[TTS_BI_FEATURES];
// Revise the weak marks of the sentence by the tree and rebuild the phrases; return 1.
int nVen_Predict_BreakIndex_UK(void);
int nVen_Predict_BreakIndex_US2(void);
// Store 1 or 2 (UK: plain or minor break; US: plain or keep the minor break; the US tree
// also answers 3, taken as 2) in *out.
void mk_ipd_uk(const int32_t* features, int32_t* out);
void mk_ipd_us2(const int32_t* features, int32_t* out);

// ---- Pass to synthesis ----------------------------------------------------------------
// Fill the per-phone arrays of unit selection from the sentence and register its words
// for play sync; return 1.
int Pass_To_Synthesis_US(void);
int Pass_To_Synthesis_UK(void);

}  // extern "C"
