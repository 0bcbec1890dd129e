// Phrase graphs tuned from the table of operating points by their number of vowels, and
// the words of a compiled grammar bound to its `widorder` list so that results report
// positions and texts of that list.
#pragma once

#include <stdint.h>

#include "nn/names.h"
#include "search/compile_error.h"
#include "search/grammar.h"
#include "search/search_graph.h"
#include "search/traceback.h"

struct TuningRow {
    int16_t vowels, variant, prior, garbage, durW, r1, r2;
    bool placeholder;  // not measured: filled by the table's rule
};
// The table's rows, `*count` of them.
const TuningRow* tuningTable(uint32_t* count);

// 1 when the phone of the node (entry `key` of the names object of slot `model`, `*?*`
// when there is none) is a vowel once one trailing digit is removed.
int isVowelNode(const SearchGraph* g, Names3* const* names, uint32_t namesCount, uint32_t node);
int isTuningPlaceholder(int16_t value);
// Fills garbage, prior and durW of every node before the first label node from the table
// (rate 0: the default rows), or leaves the graph unchanged.
void tunePhraseGraph(SearchGraph* g, Names3* const* names, uint32_t namesCount, float rate);

struct WordOrderBinding {
    uint32_t wordCount;   // grammar words bound
    uint16_t listCount;
    uint16_t bytes;
    uint16_t* offsets;    // the list's texts in `words`
    char* words;
    uint16_t* positions;  // list position of each grammar word
};

// Binds the grammar's word table (`count` entries, the last one its closing entry, which
// is not bound) to the list, which is consumed. Null with code 10 on failure.
WordOrderBinding* bindWordOrder(const char* const* words, uint32_t count, WordOrder* list, CompileError* error);
void wordOrderBindingFree(WordOrderBinding* binding);
// A new list with the words' ids replaced by their list positions and their texts by the
// list's texts; words past the binding keep theirs.
AlignmentList* mapAlignmentToWordOrder(const WordOrderBinding* binding, const AlignmentList* words);
