// The graph every search starts as: label, phone and state nodes joined by connection
// lists kept on both ends, with the texts of its labels in one pool. The grammar
// compiler, pronunciations, acoustic expansion and the search builder all edit it
// through the operations here. The records are the in-memory forms of
// "usearch/graph5" and "usearch/node5".
#pragma once

#include <stdint.h>

#include "compile_error.h"

// Boundaries while a stage edits; any value above GRAPH_LAST_NODE has no node record.
constexpr uint32_t GRAPH_START = 0xFFFFFFFFu;
constexpr uint32_t GRAPH_END = 0xFFFFFFFEu;
constexpr uint32_t GRAPH_LAST_NODE = 0xFFFFFFFDu;
constexpr uint32_t GRAPH_NO_NAME = 0xFFFFFFFFu;
inline bool graphSentinel(uint32_t v) { return v > GRAPH_LAST_NODE; }

enum : uint16_t {
    NODE_PHONE = 0x0004,
    NODE_LABEL = 0x0008,
    NODE_MARK = 0x0400,
    NODE_GROUP_BITS = 0x7000,
    NODE_BYPASS = 0x8000,
};

struct GraphNode {
    uint32_t key;      // phone, acoustic unit, or the label's offset in the pool
    int16_t minDur;
    int16_t maxDur;
    int16_t score;
    int16_t garbage;
    int16_t prior;
    uint16_t durW;
    alignas(8) uint32_t user[6];  // carried along, never read here
    uint16_t model;
    uint16_t flags;
    uint32_t work;     // scratch of the running algorithm
    uint32_t succCount;
    uint32_t predCount;
    uint32_t* succ;
    uint32_t* pred;
};

struct SearchGraph {
    uint32_t nodeCount;
    uint32_t nameOffset;  // GRAPH_NO_NAME without a name
    GraphNode* nodes;
    uint32_t poolLen;
    uint8_t* pool;
};

// Growable lists; each returns the list, which may have moved.
uint32_t* listInsertSorted(uint32_t* list, uint32_t n, uint32_t value);
// Stores at i, growing the list to i + 1 elements when it is shorter (n is its length).
uint32_t* listSet(uint32_t* list, uint32_t n, uint32_t i, uint32_t value);
uint32_t* listAddUnique(uint32_t* list, uint32_t* n, uint32_t value);
// Null once the list is empty (it is freed then).
uint32_t* listRemoveAt(uint32_t* list, uint32_t n, uint32_t i);
void listSort(uint32_t* list, uint32_t n, int sentinelFirst);
uint32_t* listDedupe(uint32_t* list, uint32_t* n);

SearchGraph* newGraph(void);
uint32_t findOrAddNode(SearchGraph* g, uint32_t key, uint16_t model, uint32_t first);
uint32_t cloneNode(SearchGraph* g, uint32_t index);
// sides: 1 the successor list of `from`, 2 the predecessor list of `to`, 3 both.
int addConnection(SearchGraph* g, uint32_t from, uint32_t to, int sides);
int moveConnection(SearchGraph* g, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
int removeAllConnections(SearchGraph* g, uint32_t index);
int deleteNode(SearchGraph* g, uint32_t index);
void swapNodeRecords(SearchGraph* g, uint32_t i, uint32_t j);
void exchangeNodes(SearchGraph* g, uint32_t i, uint32_t j);
void sortConnections(SearchGraph* g);
// mode 1 orders up to the last phone node, modes 0 and 2 up to the last state node.
void sortTopologically(SearchGraph* g, int mode);
// Node i moves to newIndex[i] (a permutation); every reference follows.
void reorderNodes(SearchGraph* g, const uint32_t* newIndex);
// The nodes `last` picks move behind the others; both groups keep their order.
void moveNodesLast(SearchGraph* g, bool (*last)(const GraphNode&));
uint32_t spliceGraph(SearchGraph* g, uint32_t index, SearchGraph* other);
// A deep copy with the same pool and name; null for null.
SearchGraph* copyGraph(const SearchGraph* g);
SearchGraph* copyGraphRelabelled(const SearchGraph* g, const char* name, const char* tag);
void freeGraph(SearchGraph* g);

// The text of a label node, or null.
const char* graphLabel(const SearchGraph* g, uint32_t index);
// Appends a NUL-terminated text to the pool; its offset.
uint32_t graphAddText(SearchGraph* g, const char* text, uint32_t length);

// UTF-8: the byte length of one character (0 with code 2 for an invalid sequence).
int utf8_getChar(const char* text, uint32_t* codePoint, CompileError* error);
int utf8_putChar(uint32_t codePoint, char* out);
bool isGrammarSpace(uint32_t codePoint);
