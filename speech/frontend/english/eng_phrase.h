// The building blocks of the English phrase-break rules: part-of-speech class tests, word
// list tests, tests of a word in its sentence, idiom recognisers and the chink/chunk
// pass. The sentence is the engine state's word records and count.
#pragma once

#include <cstdint>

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

}  // extern "C"
