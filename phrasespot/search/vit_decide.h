// The phrase-spot decision over a spotting best-path decoder: the path read-out for a
// candidate, the delay, look-ahead, duration and repeat checks, and phrase slots.
#pragma once

#include <stdint.h>

#include "vit_decoder.h"

enum { VIT_DECIDE_FORCE = 1, VIT_DECIDE_ACCEPT_NEGATIVE = 2 };

// Reads the path ending in `finalState` into word, phone and state lists (null where not
// requested or not allowed by the traceback level); the word list loses its root segment.
void Vit_Backtrace(VitDecoder* v, uint32_t finalState, int32_t score, double posterior, AlignmentList** words,
                   AlignmentList** phones, AlignmentList** states);
// 1 when a phrase is reported (the lists then belong to the caller), else 0. `limit`
// comes in as the largest candidate score allowed and goes out as this frame's best.
int Vit_SpotDecide(VitDecoder* v, int32_t* limit, int flags, AlignmentList** words, AlignmentList** phones,
                   AlignmentList** states);
void Vit_FreeSlot(VitDecoder* v, uint32_t slot);
int32_t Dur_Score(const AlignmentList* phones, const Names3* names, int32_t framePeriodMs);
uint32_t Fix_Sqrt(uint32_t a);
int32_t Fix_Log(uint32_t x);

// The names object's entries as the decision reads them: main entries are its phones,
// extra entries its maps; each has a name (an offset into the text pool) and two duration
// statistics (its first two values); the pause entry is the object's value after the bytes.
uint32_t namesEntryCount(const Names3* names, bool extra);
const char* namesEntryName(const Names3* names, uint32_t index);
bool namesEntryStats(const Names3* names, uint32_t index, int16_t* e, int16_t* f);
