// Every prosody tree with its entry point, vector size and parsed data, for the checks
// that hold of all trees alike.
#pragma once

#include <cstdint>

#include "tree_format.h"

namespace prosody {

struct TreeEntry {
    const char* name;
    void (*evaluate)(const int8_t* features, int8_t* out);
    int vectorSize;
    const Tree& (*tree)();
};

extern const TreeEntry kTrees[];
extern const int kTreeCount;

}  // namespace prosody
