// The N-best decoder: the time-synchronous Viterbi search of the best-path decoder for
// networks without entry thresholds, keeping up to N tokens per state, one per distinct
// word history, so that the result call can hand out alternative results.
#pragma once

#include <stdint.h>

#include "../nn/names.h"
#include "search_net.h"
#include "traceback.h"

constexpr uint16_t NB_MAX_TOKENS = 5;

// The store of the best-path decoder with a word-history key per node.
struct NbTbStore {
    TbStore* tb;
    uint16_t* key;  // as many as the store's capacity
    uint32_t keyCapacity;
};

struct NbDecoder {
    SearchNetwork* net;  // borrowed
    Names3** names;      // one per names slot
    int16_t factor;      // Q12
    int16_t maxBeam;
    int16_t earlyExit;
    int16_t overstay;
    uint16_t level;
    uint16_t frame;
    int16_t beam;
    int16_t best;
    uint16_t tokens;     // N
    // Per token, N per state (state k's token l at k * N + l); next-frame copies for the
    // double-buffered states. A state is inactive when token 0's entry frame is 0xFFFF,
    // waiting (activated at that frame, no token yet) when its waiting flag is set.
    // The flag stands apart from the frame so that frames from 0x8000 on stay frames.
    int16_t* score;
    uint16_t* entry;
    uint16_t* bp16;
    uint32_t* bp32;
    int16_t* nextScore;
    uint16_t* nextEntry;
    uint16_t* nextBp16;
    uint32_t* nextBp32;
    uint8_t* waiting;      // per state
    uint8_t* nextWaiting;  // double-buffered states
    NbTbStore store;
    uint8_t* needed;
    int16_t* scores;     // per output, written by the recogniser before each step
    uint32_t frameGrowth;
    uint32_t frameCapacity;
    int16_t* garbagePerFrame;
    int32_t* cumulativeBest;
};

// Null when a names object is missing or its checksum differs from the network's, when
// the network fails its checks, or for more than NB_MAX_TOKENS tokens (0 means 1).
NbDecoder* Nb_Create(SearchNetwork* net, Names3** names, float factor, float beam, float earlyExitProb,
                     float overstayProb, uint16_t level, uint16_t tokens);
void Nb_Reset(NbDecoder* d, int release);
void Nb_Free(NbDecoder* d);
void Nb_Step(NbDecoder* d);
// As Vit_Result: the number of word segments of the best token below the limit.
int Nb_Result(NbDecoder* d, AlignmentList** words, AlignmentList** phones, AlignmentList** states, int32_t* score,
              int32_t* confidence, int garbageMode);
// Switch the back-pointers to the 16-bit (refused unless the level is 0) or 32-bit form;
// the traceback store is replaced to match and the decoder reset.
int Nb_Narrow(NbDecoder* d);
int Nb_Widen(NbDecoder* d);
int32_t Nb_GarbageSum(const NbDecoder* d, uint32_t a, uint32_t b);
