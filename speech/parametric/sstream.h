// The state sequence of a sentence: context-tree search for the state durations and the
// pdfs of the three streams, the prepared parameter streams, generation one dimension
// per step, F0 smoothing, and the duration and pitch targets of the unit voices. Each
// call does one bounded slice (at most 20 labels, or one dimension) so a timer tick
// stays short.
#pragma once

#include <cstdint>

#include "hts_engine.h"

extern "C" {

enum { HTS_TARGET_PHONES = 300, HTS_TARGET_FRAMES = 6000, HTS_LABELS_PER_STEP = 20, HTS_TARGET_OVERFLOW = -9999 };

struct HTS_TargetVar {
    int32_t nPhone;       // labels of the sentence, or -9999 when the targets do not fit
    int32_t nTotalFrame;  // frames written into pitch
    int32_t* duration;    // HTS_TARGET_PHONES frames per label
    uint8_t* prev;        // HTS_TARGET_PHONES label bytes 1, 2 and 3
    uint8_t* cur;
    uint8_t* next;
    int32_t* pitch;       // HTS_TARGET_FRAMES periods in whole samples, 0 unvoiced
};

extern HTS_TargetVar g_HTStargetVar;  // buffers belong to the unit-voice loader
extern int32_t duration_remain;
extern int32_t durPre;
extern int32_t durCnt;
extern int32_t g_word_pos_hts;
extern int32_t pst_length;
extern int32_t length_dur;
extern int32_t g_bHTSShortSentence;   // the short-sentence mark of the application rule

int tree_mgc(int state, const uint8_t* label);
int tree_lf0(int state, const uint8_t* label);
int tree_mvf(int state, const uint8_t* label);
// 1 when the sentence is ready for generation's output, 0 while work remains; a sentence
// whose model or heap fails ends with empty streams (the decode step then writes nothing).
int HTS_SStreamSet_create(HTS_SStreamSet* sss, HTS_ModelSet* ms, HTS_Label* label, HTS_PStreamSet* pss,
                          int32_t* gv_weight, HTS_StepState* step, int32_t* offset);
int HTS_Engine_create_sstream(HTS_Engine* e);
int param_HTS(void);

}  // extern "C"
