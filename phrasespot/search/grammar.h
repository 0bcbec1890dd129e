// The grammar language: named rules of words, references, alternatives and groups, then
// attribute statements, compiled into a graph of label nodes; the same expression
// compiler reads pronunciation texts. Label utilities used by the later stages.
#pragma once

#include <stdint.h>

#include "compile_error.h"
#include "search_graph.h"

// Groups nest at most this deep; deeper texts fail with code 3 instead of exhausting
// the stack.
constexpr int GRAMMAR_MAX_DEPTH = 200;

enum : uint16_t {
    ATTR_ACOUSTIC_MODEL = 0,
    ATTR_WORD_ORDER = 1,
    ATTR_GARBAGE = 2,
    ATTR_PRIOR = 3,
    ATTR_DUR_W = 4,
    ATTR_PHONOLOGY = 5,
    ATTR_NONE = 0xFFFF,
};
constexpr int ATTR_SLOTS = 6;

struct WordOrder {
    uint16_t count;
    uint16_t bytes;
    uint16_t* offsets;  // start of each word in `words`
    char* words;        // NUL-separated
};

struct PhonologyList {
    uint32_t count;
    char** names;     // each statement's spec, joined with '/'
    uint16_t* modes;  // 0 ignore, 1 rewrite, 3 optional
};

struct GrammarAttribute {
    uint16_t code;
    uint16_t specCount;
    char** spec;
    int16_t modelIndex;
    uint16_t wordCount;
    uint16_t wordBytes;
    uint16_t* wordOffsets;
    char* words;
    int16_t garbage;
    int16_t prior;
    uint16_t durW;
    uint16_t phonologyMode;
};

SearchGraph* compileGrammar(const char* text, int keepPaths, WordOrder** order, PhonologyList** phonology,
                            CompileError* error);
SearchGraph* compileExpression(const char* text, uint32_t length, const char* name, int grammarMode,
                               CompileError* error);
// Bytes up to and including the closer matching the opener at text[0]; 0 with code 3.
uint32_t findMatchingBracket(const char* text, uint32_t length, char closer, int grammarMode, CompileError* error);
uint16_t attributeKeyword(const char* name, uint32_t length);
int parseAttributeValue(GrammarAttribute* attribute, const char* value, uint32_t length);
// `matches` holds ATTR_SLOTS depths per node.
int applyAttribute(SearchGraph* g, GrammarAttribute* attribute, const char* top, uint32_t* matches,
                   CompileError* error);
void grammarAttributeFree(GrammarAttribute* attribute);

char** splitLabel(const char* text, char separator, int cutAtPercent, uint32_t* count);
void freeStringList(char** list, uint32_t count);
int utf8_equal(const char* a, const char* b);
int32_t utf8_length(const char* text);
int stripLabelPaths(SearchGraph* g, CompileError* error);
int compactLabels(SearchGraph* g, CompileError* error);
// A new pool of the label nodes' texts (equal texts shared, in node order) and the name
// behind them; texts no label uses any more are dropped.
void shareLabelTexts(SearchGraph* g);
void wordOrderFree(WordOrder* order);
void phonologyListFree(PhonologyList* list);
