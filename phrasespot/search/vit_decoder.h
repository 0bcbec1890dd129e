// The best-path decoder: a time-synchronous Viterbi search with one token per state of a
// search network, used for endless phrase spotting (networks with entry thresholds) and
// for utterance search (scores normalised to each frame's best token).
#pragma once

#include <stdint.h>

#include "../nn/names.h"
#include "search_net.h"
#include "traceback.h"

constexpr int16_t VIT_NO_SCORE = -30000;
constexpr uint16_t VIT_INACTIVE = 0xFFFF;
constexpr uint16_t VIT_NO_DELAY = 0xFFFF;
constexpr uint16_t VIT_DELAY_ASAP = 0xFFFE;
enum { VIT_MODE_ENTRY_PRIOR = 1, VIT_MODE_SLOTS = 2, VIT_MODE_MIN_DURATION = 8 };
enum { VIT_LEVEL_PHONES = 1, VIT_LEVEL_STATE_NODES = 2, VIT_LEVEL_STATE_LIST = 4, VIT_LEVEL_STATE_INDEX = 8 };

struct VitDecoder {
    SearchNetwork* net;  // borrowed
    Names3** names;      // one per names slot, all null without a names check
    uint16_t mode;
    int16_t factor;      // target activity, Q12
    int16_t maxBeam;
    int16_t absFloor;
    int16_t earlyExit;   // per missing frame
    int16_t overstay;    // per frame beyond the maximum duration
    uint16_t level;
    uint16_t frame;
    uint32_t frameBase;  // frames removed by rebasing
    int16_t beam;
    int16_t prevBest;
    uint16_t delay;      // frames, VIT_NO_DELAY or VIT_DELAY_ASAP
    int16_t* score;
    uint16_t* entry;
    uint16_t* bp16;
    uint32_t* bp32;
    int16_t* nextScore;  // the double-buffered states' next-frame copies
    uint16_t* nextEntry;
    uint16_t* nextBp16;
    uint32_t* nextBp32;
    double* postSum;     // slot mode
    int16_t* postCount;
    double* nextPostSum;
    int16_t* nextPostCount;
    TbStore* tb;
    uint8_t* needed;     // per output
    int16_t* scores;     // per output, written by the recogniser before each step
    int16_t* thresholds;
    uint16_t pendingCountdown;
    AlignmentList* pending[3];
    uint16_t pendingDurWeight;
    uint16_t* slotCountdown;      // per final state, slot mode
    AlignmentList** slotLists;    // three per final state
    uint32_t frameGrowth;
    uint32_t frameCapacity;
    int16_t* garbagePerFrame;     // without thresholds
    int32_t* cumulativeBest;
    uint32_t* lockout;            // per word
    int16_t* lookAhead;           // per state, as-soon-as-possible delay only
    int32_t pauseOutput;          // output id of the pause states, -1 for none
};

VitDecoder* initFastSearch(SearchNetwork* net, Names3** names, float factor, float beam, float absBeam,
                           float earlyExitProb, float overstayProb, uint16_t level, uint16_t delayMs);
// The five settings of initFastSearch in the score units the decoder keeps them in:
// factor x 4096, beam x 32, -(absolute beam x 32), ln(early exit) x 32, ln(overstay) x 32.
// A search keeps them so that another runtime can be built like its own.
struct VitTuning {
    int16_t values[5];
};
VitTuning vitTuning(float factor, float beam, float absBeam, float earlyExitProb, float overstayProb);
// A runtime over the network from stored settings (back from score units).
VitDecoder* vitFromTuning(SearchNetwork* net, Names3** names, const VitTuning& t, uint16_t level, uint16_t delayMs);
void Vit_Reset(VitDecoder* v, int release);
int Vit_SetMode(VitDecoder* v, int which, int enable, uint16_t delayMs);
void Vit_Free(VitDecoder* v);
void Vit_Step(VitDecoder* v);
void Vit_Activate(VitDecoder* v, uint32_t state, uint16_t frame, int16_t score);
void Vit_SeedSuccessors(VitDecoder* v, uint32_t state, uint16_t frame, int16_t score);
void Vit_RebaseList(AlignmentList* list, uint32_t shift);
// The beam after a frame with `activeCount` active states: it narrows when more states
// than the target (stateCount x factor) are active and widens when fewer, within 80 and
// the maximum beam.
int16_t Vit_AdaptBeam(int16_t beam, int16_t maxBeam, uint32_t activeCount, uint32_t stateCount, int16_t factor);
// A user value in score units: floor(v * 32 + 0.5).
int16_t vitScoreUnits(double value);
