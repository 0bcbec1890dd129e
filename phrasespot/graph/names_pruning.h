// Names objects cut down to what searches use, and models moved between names objects:
// the phone that owns an output, and (below) the pruning and re-targeting operations.
#pragma once

#include <stdint.h>

#include <vector>

#include "../nn/names.h"
#include "../search/search_net.h"

// Index of the first phone whose own unit, left- or right-context list or triphone table
// holds `output`, else -1.
int findContextEntry(const Names3* names, uint16_t output);

// What searches use of one names object: a mark per output (its own units, then the tied
// aliases, then the shared units) and a mark per phone whose contexts must stay.
struct NamesUseMarks {
    std::vector<uint8_t> outputs;
    std::vector<uint8_t> phones;
};

// For neighbouring states a and b scored by different names objects (slots), marks on each
// side the phone of that side's object that bears the other side's phone name (the way
// expansion maps phones between models: its pause phone when none does).
void markContextPair(const SearchNetwork* net, uint32_t a, uint32_t slotA, uint32_t b, uint32_t slotB,
                     NamesUseMarks* marks, Names3* const* names);

// A pronunciation dictionary: `entryCount` three-byte big-endian offsets into `data`. An
// entry is a run of bytes with bit 7 set closed by one without, then phone codes: one
// byte of 6 bits, or two bytes of 14 when bit 6 of the first is set; bit 7 of a code's
// first byte says another code follows.
struct PronDictionary {
    const uint8_t* offsets;
    uint32_t entryCount;
    const uint8_t* data;
    uint32_t dataLength;
};

// Fills pruned[i] with a rebuild of names[i] that keeps only what the searches, the output
// lists and the dictionaries (these two of the first object) use, plus the pause unit, the
// unit named `keepOutput` and the shared units; dropped phones stay known by name as
// temporary phonemes. pruned[i] is null when its rebuild fails. 1 when every slot was
// rebuilt, 0 otherwise (also for a network whose numbers point outside it).
int pruneNamesToUse(Names3* const* names, uint32_t namesCount, const SearchNetwork* const* nets, uint32_t netCount,
                    const uint16_t* const outputLists[3], const uint32_t outputCounts[3],
                    const PronDictionary* dictionaries, uint32_t dictionaryCount, const char* keepOutput,
                    Names3** pruned);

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
