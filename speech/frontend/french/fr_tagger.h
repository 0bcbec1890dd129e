// The French part-of-speech tagger: candidates from the tagger dictionary, base words or
// ending guesses, a first-order Viterbi search over one lattice node per word (on the
// English front-end's sentence workspace, whose logarithm and back-trace it shares), and
// the context rules that settle single codes along the chosen path.
#pragma once

#include <cstdint>

#include "pos_codes.h"
#include "speech/tts_state.h"

extern "C" {

extern const int32_t TagFreq_fr[FR_TAG_COUNT];
extern const int32_t TranProb_Fr[FR_TAG_COUNT][FR_TAG_COUNT];

int nVen_GetPOSTagFromTP_French(void);
int nVen_TagAnal_Text_French(int count);
int nVen_MorphAnal_Text_French(int count);
int InPOSinTaggerDict(const char* content, int code);
void nVen_InsertWordNode_French(int node, int unknown, int mark);
void nVen_InsertBaseWordNode_French(int node, int unknown, int type);
void nVen_CompDelta_Begin_French(int node);
void nVen_CompDelta_French(int node, int previous);
int nVen_GetBestPath_French(int count, int first);
int Find_AX_In_word(int node);
int PostProcess_POSTag(stTTSWord* words, int k);
int nVfr_strncmp(const char* text, const char* probe);

}  // extern "C"
