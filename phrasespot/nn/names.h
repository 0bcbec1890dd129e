// Names objects (the units the acoustic network scores: phones with their context lists,
// maps, unit names), their checksum, the conversions between the current and the older
// form, and the context tree of unit-label paths. The records are the in-memory forms of
// "nn/descript3" (current) and "nn/descript2" (older) objects.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct NamesPhone {  // "nn/phone"
    int16_t aLength, bLength;
    int16_t values[4];
    int32_t word;
    int16_t* aList;
    int16_t* bList;
};

struct NamesTriphone {  // "nn/triphone": a phone with state data
    int16_t aLength, bLength;
    int16_t values[4];
    int32_t word;
    int16_t* aList;
    int16_t* bList;
    int16_t stateKind;  // non-zero when the c-list holds state data
    int32_t cLength;
    int16_t* cList;
};

struct NamesMap {  // "nn/map"
    int32_t word;
    int16_t values[3];
};

template <class Phone>
struct NamesObject {
    int16_t phoneCount;
    int16_t mapCount;
    Phone* phones;
    NamesMap* maps;
    int32_t byteCount;
    uint8_t* bytes;
    int16_t value6;
    int16_t nameCount;
    int32_t* nameOffsets;
    int32_t textLength;
    uint8_t* text;
    int16_t tiedCount;     // K: length of the tied-model table
    int16_t* tiedTable;
    int16_t firstTiedId;   // T
    int16_t extraCount;    // X
};
using Names3 = NamesObject<NamesTriphone>;  // current form
using Names2 = NamesObject<NamesPhone>;     // older form

uint32_t NamesChecksum(const Names3* names);
uint32_t namesChecksumOld(const Names2* names);
Names3* namesUpgrade(const Names2* names);
// Null when a phone carries state data, which the older form cannot hold.
Names2* namesDowngrade(const Names3* names);
Names3* namesCopy(const Names3* names);
Names2* namesCopyOld(const Names2* names);
void namesFree(Names3* names);
void namesFreeOld(Names2* names);
// Turns phones whose three state tables separate into rows and columns back into plain
// phones; the number collapsed.
int namesCollapseSeparable(Names3* names);
// Marks a model id and the ids tied to it in `marks` (one byte per id, `markCount` of them).
void namesMarkNeeded(int modelId, const Names3* names, uint8_t* marks, size_t markCount);

constexpr uint16_t CTX_UNSET = 0xFFFF;

struct CtxNode {
    uint16_t label;
    uint16_t a, b;
    uint16_t childCount;
    uint32_t* children;  // node indices, sorted by label
};

struct CtxTree {
    uint32_t checksum;   // of the names object it was built over
    uint32_t nodeCount;
    uint16_t units;      // N
    uint32_t capacity;
    CtxNode* nodes;      // 0..N-1 and N..2N-1 are the roots of each unit
};

CtxTree* ctxTreeCreate(const Names3* names);
// 1, or 0 when a label is not below N (the tree is then unchanged).
int ctxTreeInsert(int second, const uint16_t* path, int length, uint16_t a, uint16_t b, CtxTree* tree);
// The node index, or -1.
int32_t ctxTreeLookup(int second, const uint16_t* path, int length, const CtxTree* tree);
// Unset inner nodes get the averages of their children, deepest first.
void ctxTreeFill(CtxTree* tree);
void ctxTreeFree(CtxTree* tree);
