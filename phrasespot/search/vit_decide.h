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

// The names object's entries as the decoders read them: main entries are its phones,
// extra entries its maps; each has a name (an offset into the text pool) and two duration
// statistics (its first two values); a main entry's own output (its context-independent
// unit) is its third value, beside its left- and right-context lists and, with state
// data, its triphone table; the pause entry is the object's value after the bytes; the
// tied-unit table maps tied units to the units they stand for.
uint32_t namesEntryCount(const Names3* names, bool extra);
const char* namesEntryName(const Names3* names, uint32_t index);
bool namesEntryStats(const Names3* names, uint32_t index, int16_t* e, int16_t* f);
// The pause entry's output id, or -1 when the object has no pause entry.
int32_t namesPauseOutput(const Names3* names);
// Calls f with every unit of main entry `index`: its triphone table when it carries state
// data, else its left-context list, own output and right-context list; a tied unit also
// gives the unit it stands for. Units of 0xFFFE and above (none) are skipped.
template <class F>
void namesEntryUnits(const Names3* names, uint32_t index, F&& f) {
    if (names == nullptr || index >= namesEntryCount(names, false)) return;
    const NamesTriphone& p = names->phones[index];
    auto unit = [&](int16_t value) {
        const uint16_t u = static_cast<uint16_t>(value);
        if (u >= 0xFFFE) return;
        f(u);
        const int32_t tied = static_cast<int32_t>(u) - names->firstTiedId;
        if (names->tiedTable != nullptr && tied >= 0 && tied < names->tiedCount)
            f(static_cast<uint16_t>(names->tiedTable[tied]));
    };
    if (p.stateKind != 0 && p.cLength > 0 && p.cList != nullptr) {
        for (int32_t i = 0; i < p.cLength; ++i) unit(p.cList[i]);
        return;
    }
    for (int16_t i = 0; i < p.aLength && p.aList != nullptr; ++i) unit(p.aList[i]);
    unit(p.values[2]);
    for (int16_t i = 0; i < p.bLength && p.bList != nullptr; ++i) unit(p.bList[i]);
}
