// The unit-selection step of a sentence: its step machine, the diphone target records
// it builds from the per-phone targets of the front-end and the parametric engine, and
// the work arrays those records are filled from. Feeds the pruning, the unit search and
// the waveform assembly.
#pragma once

#include <array>
#include <cstdint>

namespace nven::unitsel {

constexpr int kMaxTargets = 300;     // target records of a sentence
constexpr int kWorkPhones = 300;     // phones the work arrays hold
constexpr int kMaxCandidates = 128;  // candidates a target keeps after pruning

// One diphone target (pause and missing targets included).
struct DiphoneTarget {
    uint8_t left, right;            // engine phone codes of the diphone ('#' in a pause)
    uint8_t before, after;          // the phones before the left and after the right phone
    int8_t bnd_before;              // st_Bnd of the phone before
    int8_t bnd_left;                // st_Bnd of the left phone
    int8_t bnd_right;               // st_Bnd of the right phone (the left's before '#')
    uint8_t voiced[2];              // 1 when the left / right phone counts as voiced
    uint8_t dur[2];                 // target durations in steps of 38 samples
    uint8_t pit[2];                 // target pitch periods, samples
    uint8_t two_before, two_after;  // phones d-2 and d+3 ('#' past a silence or an end)
    int8_t bnd_two_before, bnd_two_after;
    uint8_t ctx_pitch[4];           // parametric: pitch of phones d-2, d-1, d+2, d+3
    uint8_t mid_pitch[4];           // parametric: pitch in the middle of the four halves
    int32_t count;                  // candidates: class size, 1 for a pause or missing target
    int32_t cand[kMaxCandidates];   // unit numbers; T missing, T+1 pause
    uint8_t back[kMaxCandidates];   // back-pointers of the unit search
    uint8_t join_left, join_right;  // parametric: join contexts 0..3 of the two sides
};

// Split positions of a phone in eightieths of its duration, one row per phone index from 1
// (voice data of each language's unit voice; writable so a voice can bring its own).
extern std::array<int8_t, 39 * 30> US_lrDur_Pos_VA1;  // voice actor 0: rows of 30
extern std::array<int8_t, 39 * 40> US_lrDur_Pos_VA2;  // other voice actors: rows of 40
extern std::array<int8_t, 40 * 30> UK_lrDur_Pos;
extern std::array<int8_t, 29 * 30> SPN_lrDur_Pos;
extern std::array<int8_t, 29 * 30> MEX_lrDur_Pos;
extern std::array<int8_t, 48 * 20> KOR_lrDur_Pos_VA1;   // voice actor 0: rows of 20
extern std::array<int8_t, 48 * 20> KOR_lrDur_Pos_VA2;   // voice actor 1
extern std::array<int8_t, 48 * 20> KOR_lrDur_Pos_EMO;   // voice actor 2
extern std::array<int8_t, 48 * 20> KOR_lrDur_Pos_Male;  // the others

}  // namespace nven::unitsel

extern "C" {

extern nven::unitsel::DiphoneTarget* MCData;  // block of kMaxTargets records, steps 0 to 2
extern uint8_t cart_tpit[nven::unitsel::kWorkPhones];        // pitch at a phone's split point
extern uint8_t cart_tdur[2 * nven::unitsel::kWorkPhones];    // 2j-1 before, 2j after the split
extern uint8_t cntr_tpit[2 * nven::unitsel::kWorkPhones];    // pitch in the middle of each part
extern uint8_t text_type_alph[2 * nven::unitsel::kMaxTargets];  // letter-reading flags per target
extern int16_t WordIndex_of_diphone[nven::unitsel::kMaxTargets + 1];
extern int32_t fr_gSynthesisStep;     // 0 build targets, 1 search, 2 hand over, 3 done
extern int32_t fr_gUnitSelectionStep; // 1 once the search is complete
extern int32_t g_CurUnitCount;        // targets searched so far
extern int32_t g_nUnitCount;          // targets of the sentence
extern int32_t min_pitch_d;           // Korean: valid unit pitch lies above this...
extern int32_t max_pitch_d;           // ...and below this (20 and 127, 55 and 185 from actor 5)

// The unit search of each language (sets fr_gUnitSelectionStep when it is complete) and
// the start of waveform assembly.
int UnitSelection_WeightedViterbi_BRA(void);
int UnitSelection_WeightedViterbi_FR(void);
int UnitSelection_WeightedViterbi_GER(void);
int UnitSelection_WeightedViterbi_ITA(void);
int UnitSelection_WeightedViterbi_KOR(void);
int UnitSelection_WeightedViterbi_MEX(void);
int UnitSelection_WeightedViterbi_POR(void);
int UnitSelection_WeightedViterbi_RUS(void);
int UnitSelection_WeightedViterbi_SPN(void);
int UnitSelection_WeightedViterbi_UK(void);
int UnitSelection_WeightedViterbi_US(void);
int SynthesizePhrase_handle(int count);

}  // extern "C"
