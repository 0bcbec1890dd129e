// Candidate pruning: the units of one diphone target are ranked by a context-match class,
// at most 450 are costed, and the 128 cheapest stay in the target record with their costs
// in pDistT for the unit search. Also the boundary, stress and context term of that cost.
#pragma once

#include <array>
#include <cstdint>

namespace nven::unitsel {

constexpr int kClassUnits = 30000;   // units of one class that are looked at
constexpr int kPreselected = 450;    // units that are costed

using BndTable = std::array<std::array<int16_t, 5>, 5>;  // [target strength][unit strength]
using AccTable = std::array<std::array<int16_t, 2>, 2>;  // [target stress][unit stress]

extern const BndTable BndCost_Table_BRA, BndCost_Table_FR, BndCost_Table_GER, BndCost_Table_ITA,
    BndCost_Table_MEX, BndCost_Table_POR, BndCost_Table_RUS, BndCost_Table_SPN, BndCost_Table_UK,
    BndCost_Table_US_VA1, BndCost_Table_US_VA2, BndCost_Table_KOR;
extern const AccTable AccCost_Table_BRA, AccCost_Table_GER, AccCost_Table_ITA, AccCost_Table_POR,
    AccCost_Table_RUS, AccCost_Table_MEX, AccCost_Table_SPN, AccCost_Table_UK, AccCost_Table_US;

// How a language reads boundaries and which penalty rules it follows.
enum class ContextRules { kShared, kUS, kFR, kKOR };

struct PhoneTables;
struct ContextMember {
    const PhoneTables* tab; // the language's phone tables
    bool stress;            // a boundary above 4 carries the stress mark
    const BndTable* bnd;
    const AccTable* acc;    // null: no stress term
    int r_acc;              // after-side stress weight
    ContextRules rules;
    bool us_va2;            // US voice actors other than 0
    int actor = 0;          // voice actor (Korean voice actor 1 has a rule of its own)
};

struct DiphoneTarget;
struct UnitRecord;

// The term w of unit u for target r; cls is the unit's preselected context class.
int ContextTerm(const ContextMember& m, const DiphoneTarget& r, const UnitRecord& u, int cls);

}  // namespace nven::unitsel

extern "C" {

extern int8_t class_Temp_pnUnit[nven::unitsel::kClassUnits];  // context class per unit of the class
extern int32_t Temp_pnUnit[nven::unitsel::kPreselected];      // preselected units, by cost after the sort
extern int8_t class_pnUnit[nven::unitsel::kPreselected];      // their classes in preselection order
extern int16_t pDistT[nven::unitsel::kPreselected];           // their target costs
extern uint8_t emo_matching_flag[nven::unitsel::kClassUnits]; // Korean emotional voice: grade per unit

#define DECLARE_PRUNING(L) void PruningCandidate_TargetCost_##L(int t);
DECLARE_PRUNING(BRA)
DECLARE_PRUNING(FR)
DECLARE_PRUNING(GER)
DECLARE_PRUNING(ITA)
DECLARE_PRUNING(KOR)
DECLARE_PRUNING(MEX)
DECLARE_PRUNING(POR)
DECLARE_PRUNING(RUS)
DECLARE_PRUNING(SPN)
DECLARE_PRUNING(UK)
DECLARE_PRUNING(US)
#undef DECLARE_PRUNING

int quick_sort(int n);  // pDistT[0..n-1] ascending with Temp_pnUnit; 1
void quick(int16_t* keys, int32_t* payload, int start, int end);

}  // extern "C"
