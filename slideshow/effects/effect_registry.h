// The registry rows: every effect's id and EUC-KR display name, in list order (index 0
// the empty effect, then the names in ascending EUC-KR byte order, then the rest). The
// manager builds its lists from these and nothing else.
#pragma once

#include <cstddef>

struct EffectRow {
    const char* id;    // 10-character effect id
    const char* name;  // display name, EUC-KR bytes
};

struct EffectRegistry {
    const EffectRow* rows;
    size_t count;
};

EffectRegistry TransitionRegistry();
EffectRegistry ScreenRegistry();
