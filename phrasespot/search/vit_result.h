// The utterance result of a best-path decoder: the best final state with a word label at
// the current frame, its alignments, an absolute score, a confidence from the garbage
// output, and garbage relabelling or ratios per segment. Successive calls with score 0
// enumerate further results.
#pragma once

#include <stdint.h>

#include "vit_decoder.h"

enum { VIT_GARBAGE_NONE = 0, VIT_GARBAGE_RELABEL = 1, VIT_GARBAGE_RATIO = 2 };

// The number of word segments, 0 when no final state qualifies (the lists stay null).
// `score` comes in as the limit selector (0: below 2048 and mark the winner, above 0:
// below 2048, below 0: below that absolute score) and goes out as the absolute score.
int Vit_Result(VitDecoder* v, AlignmentList** words, AlignmentList** phones, AlignmentList** states,
               int32_t* score, int32_t* confidence, int garbageMode);
// The sum of the per-frame garbage scores of frames a <= i < b already stepped.
int32_t Vit_GarbageSum(const VitDecoder* v, uint32_t a, uint32_t b);
// The garbage share of the best word path, 0 without one.
float Vit_GarbageRatio(VitDecoder* v);

// Shared with the N-best decoder's result.
namespace vitresult {
// The last word label and the last phone label (TB_NOT_WANTED when none) among a state's
// successor entries; false when it has no word label.
bool finalLabels(const SearchNetwork* n, uint32_t state, uint16_t* word, uint16_t* phone);
// Word and phone segments take their label's text from the network's pool; state
// segments take their output's name from the names object that holds it ("nope!" when
// none is attached); with `stateIndex` the state list's ids are state indices first.
void nameSegments(const SearchNetwork* n, Names3* const* names, AlignmentList* words, AlignmentList* phones,
                  AlignmentList* states, bool stateIndex);
// A copy of `text` on DBMalloc.
char* dupText(const char* text);
// The text of a label of the network's pool, "" past its names.
const char* poolName(const SearchNetwork* n, uint32_t label);
int32_t garbageSum(const int16_t* perFrame, uint32_t stepped, uint32_t a, uint32_t b);
// Garbage relabelling (mode 1) or ratios (mode 2) over the word and phone segments.
void applyGarbage(AlignmentList* words, AlignmentList* phones, int mode, const int16_t* perFrame,
                  uint32_t stepped);
// The end of a result read at frame `stepped`: the confidence (the garbage sum x 4096 /
// the absolute score, or the score without per-frame garbage), garbage handling, and the
// lists handed to the caller's places (what has no place is freed).
void finishResult(AlignmentList* lists[TB_KINDS], AlignmentList** words, AlignmentList** phones,
                  AlignmentList** states, int32_t absolute, int32_t* confidence, int garbageMode,
                  const int16_t* perFrame, uint32_t stepped);
}  // namespace vitresult
