// Names objects cut down to what searches use, and models moved between names objects:
// the phone that owns an output, and (below) the pruning and re-targeting operations.
#pragma once

#include <stdint.h>

#include "../nn/names.h"

// Index of the first phone whose own unit, left- or right-context list or triphone table
// holds `output`, else -1.
int findContextEntry(const Names3* names, uint16_t output);

// An output layer of a network being re-targeted: a fixed part of `rows` x `rowLength`
// weights with `rowLength` scale values, then one weight row and one scale value per
// category. The 16-bit and 8-bit weight forms behave the same.
template <class W>
struct OutputLayer {
    uint16_t rows;
    uint16_t rowLength;
    W* weights;       // rows x rowLength
    int16_t* scales;  // rowLength
    uint16_t categories;
    W* categoryWeights;       // categories x rowLength
    int16_t* categoryScales;  // categories
};
using OutputLayer16 = OutputLayer<int16_t>;
using OutputLayer8 = OutputLayer<int8_t>;

// A new layer whose categories are `newNames` in order, each with the row of the old
// category of that name; null when the old names do not match the layer or a name is
// missing ("Category not found").
OutputLayer16* retargetOutputLayer16(const OutputLayer16* layer, const char* const* oldNames, uint32_t oldCount,
                                     const char* const* newNames, uint32_t newCount);
OutputLayer8* retargetOutputLayer8(const OutputLayer8* layer, const char* const* oldNames, uint32_t oldCount,
                                   const char* const* newNames, uint32_t newCount);
template <class W>
void outputLayerFree(OutputLayer<W>* layer);

// The duration tree of `source` (built over the source names object) moved onto the
// target's units, matched by name; null when the tree's checksum is not the source's
// or a path cannot be inserted.
CtxTree* retargetDurationTree(const CtxTree* tree, const Names3* source, const Names3* target);
