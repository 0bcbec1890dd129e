// The emotion word file of the emotional Korean voice and the lookups over it: eleven
// blocks of scrambled texts (eight weighted morpheme lists, whole-sentence patterns,
// sentence fragments and morpheme weights) held as search trees and one list.
#pragma once

#include <cstdint>

#include "speech/tts_state.h"

enum {
    EMOTION_BLOCKS = 11,
    EMOTION_TEXT_MAX = 499,      // longest entry text and longest sentence span compared
    EMOTION_PATTERN_BLOCK = 9,   // whole sentences, value in A
    EMOTION_FRAGMENT_BLOCK = 10, // a list in file order, value in A
    EMOTION_WEIGHT_BLOCK = 11,
};

struct stEmotionNode {
    char* name;
    int32_t nValueA;
    int32_t nValueB;
    stEmotionNode* left;         // names equal to or greater than this one
    stEmotionNode* right;        // smaller names; the fragment list's next entry
};

extern "C" {

extern stEmotionNode* g_Emotion[EMOTION_BLOCKS];

int LoadEmotion(const char* path, stEmotionNode** trees);  // 1 loaded, 0 failed
// Inserts one entry of the block (1..11) under *root; 0 when memory runs out.
int AddUnit(stEmotionNode** root, const char* name, int32_t value, int block);
void DestroyTree(stEmotionNode* root);
void unload_Emotion(void);

int CompareEmotion(const char* key, const stEmotionNode* root);     // value or 0
int CompareEmotion_RPT(const char* text, const stEmotionNode* list); // value or 0
int ResultCompare(int category);                                    // emotion or -1

// Appends every morpheme key of the sentence, tab after each, and a line end to
// "result.pos" in the working directory; 1 when all of it was written.
int PrintPOS(const stTTSVar* sentence);
// 1 when a morpheme's key sums to zero over the trees first..last (or last < first).
int GetZeroPos(const stTTSVar* sentence, int first, int last);

}  // extern "C"
