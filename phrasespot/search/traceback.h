// The traceback store of the best-path decoder (back-pointer nodes recycled by a
// mark-and-sweep pass every frame, so endless spotting stays in a fixed size) and the
// alignment lists read back from it.
#pragma once

#include <stdint.h>

constexpr uint16_t TB_ROOT_LABEL = 0xFFFF;
constexpr uint32_t TB_NONE16 = 0x7FFF;      // no parent, 16-bit form
constexpr uint32_t TB_FREE16 = 0x8000;
constexpr uint32_t TB_MAX16 = 32766;        // most nodes a 16-bit store holds
constexpr uint32_t TB_NONE32 = 0x0FFFFFFF;  // no parent, 32-bit form
constexpr uint32_t TB_FREE32 = 0x80000000u;
constexpr uint16_t TB_NOT_WANTED = 0xFFFF;
enum { TB_WORD = 0, TB_PHONE = 1, TB_STATE = 2, TB_KINDS = 4 };

struct TbStore {
    uint32_t capacity;
    int32_t growth;      // nodes added when full
    uint32_t nextSearch;
    uint16_t* label;     // word or phone label, state or output id; TB_ROOT_LABEL for a root
    int16_t* score;
    uint16_t* frame;
    uint16_t* parent16;  // 16-bit form: parent (bits 0-14), free (bit 15); all nodes words
    uint32_t* parent32;  // 32-bit form: parent (bits 0-27), kind (28-30), free (31)
    uint8_t wide;        // 1 in the 32-bit form
};

// The owning decoder's per-state and next-frame back-pointer arrays, converted with the
// store when it widens; either form may be null.
struct TbBackPointers {
    uint16_t** current16;
    uint16_t** next16;
    uint32_t** current32;
    uint32_t** next32;
    uint32_t count;  // entries of each array
};

struct AlignmentList {
    uint32_t count;
    int32_t score;
    int32_t adjustedScore;
    double confidence;
    uint16_t* startFrame;
    uint16_t* endFrame;
    int32_t* segmentScore;
    uint16_t* stateIndex;  // state lists only
    uint16_t* id;
    char** text;           // owned, NUL-terminated; null until named
};

TbStore* Tb_Create(int32_t growth, uint32_t capacity, int prefer16);
void Tb_Free(TbStore* store);
void Tb_MarkAllFree(TbStore* store);
void Tb_Clear(TbStore* store, int release);
// The new node's index. `parent` is a node index or the none value of the store's form
// at the time of the call.
uint32_t Tb_Add(TbStore* store, uint16_t label, uint16_t frame, uint32_t parent, int16_t score, int kind,
                TbBackPointers* owner);
void Tb_Widen(TbStore* store, TbBackPointers* owner);
// Clears the free bits from `node` towards the root, stopping at a node already in use.
void Tb_MarkChain(TbStore* store, uint32_t node);
bool Tb_IsFree(const TbStore* store, uint32_t node);
// The parent of a node, or the none value of the store's form.
uint32_t Tb_Parent(const TbStore* store, uint32_t node);
int Tb_Kind(const TbStore* store, uint32_t node);
// Reads the chain ending at `last` into one list per wanted kind (ids[k] != TB_NOT_WANTED;
// lists[k] receives it, or null); the word count.
uint32_t Tb_Extract(const TbStore* store, uint32_t last, uint16_t ids[TB_KINDS], AlignmentList* lists[TB_KINDS],
                    uint16_t firstStart, uint16_t endFrame, const int32_t* cumulativeBest, int32_t score);
AlignmentList* AlignmentList_Create(uint32_t count, bool withStates);
void AlignmentList_Free(AlignmentList* list);
// A deep copy with `offset` added to every start and end; null for a null list, an offset
// above 65534 or a frame the offset would carry past 16 bits.
AlignmentList* alignmentCopy(const AlignmentList* list, uint32_t offset);
void alignmentFree(AlignmentList* list);
// The last index of the ascending `starts` whose start is not above id.
uint32_t Vit_NamesIndex(const uint16_t* starts, uint32_t count, uint32_t id);
