#include "traceback.h"

#include <string.h>

#include "../support/ps_support.h"

namespace {

uint32_t none(const TbStore* t) { return t->wide ? TB_NONE32 : TB_NONE16; }

template <class T>
void growArray(T** array, uint32_t oldCount, uint32_t newCount, T fill) {
    *array = static_cast<T*>(DBRealloc(*array, sizeof(T) * newCount));
    for (uint32_t i = oldCount; i < newCount; ++i) (*array)[i] = fill;
}

// 16-bit back-pointers become 32-bit ones: a node index stays, anything else is none.
void widenArray(uint16_t** narrow, uint32_t** wide, uint32_t count) {
    if (narrow == nullptr || *narrow == nullptr || wide == nullptr) return;
    auto* w = static_cast<uint32_t*>(DBMalloc(sizeof(uint32_t) * (count ? count : 1)));
    for (uint32_t i = 0; i < count; ++i) w[i] = (*narrow)[i] < TB_NONE16 ? (*narrow)[i] : TB_NONE32;
    DBFree(*wide);
    *wide = w;
    DBFree(*narrow);
    *narrow = nullptr;
}

}  // namespace

TbStore* Tb_Create(int32_t growth, uint32_t capacity, int prefer16) {
    auto* t = static_cast<TbStore*>(DBCalloc(sizeof(TbStore)));
    t->growth = growth > 0 ? growth : 1;
    t->wide = !(prefer16 && capacity < TB_NONE16);
    if (t->wide && capacity > TB_NONE32) capacity = TB_NONE32;
    t->capacity = capacity;
    if (capacity != 0) {
        t->label = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t) * capacity));
        t->score = static_cast<int16_t*>(DBCalloc(sizeof(int16_t) * capacity));
        t->frame = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t) * capacity));
        if (t->wide) growArray<uint32_t>(&t->parent32, 0, capacity, 0xFFFFFFFFu);
        else growArray<uint16_t>(&t->parent16, 0, capacity, 0xFFFF);
    }
    return t;
}

void Tb_Free(TbStore* t) {
    if (t == nullptr) return;
    DBFree(t->label);
    DBFree(t->score);
    DBFree(t->frame);
    DBFree(t->parent16);
    DBFree(t->parent32);
    DBFree(t);
}

void Tb_MarkAllFree(TbStore* t) {
    for (uint32_t i = 0; i < t->capacity; ++i) {
        if (t->wide) t->parent32[i] |= TB_FREE32;
        else t->parent16[i] |= TB_FREE16;
    }
}

void Tb_Clear(TbStore* t, int release) {
    t->nextSearch = 0;
    if (!release) {
        Tb_MarkAllFree(t);
        return;
    }
    DBFree(t->label);
    DBFree(t->score);
    DBFree(t->frame);
    DBFree(t->parent16);
    DBFree(t->parent32);
    t->label = t->frame = t->parent16 = nullptr;
    t->score = nullptr;
    t->parent32 = nullptr;
    t->capacity = 0;
}

bool Tb_IsFree(const TbStore* t, uint32_t n) {
    return t->wide ? (t->parent32[n] & TB_FREE32) != 0 : (t->parent16[n] & TB_FREE16) != 0;
}

uint32_t Tb_Parent(const TbStore* t, uint32_t n) {
    uint32_t p = t->wide ? t->parent32[n] & TB_NONE32 : t->parent16[n] & TB_NONE16;
    // A parent outside the store ends the chain rather than leading out of the arrays.
    return p < t->capacity ? p : none(t);
}

int Tb_Kind(const TbStore* t, uint32_t n) { return t->wide ? static_cast<int>((t->parent32[n] >> 28) & 7) : TB_WORD; }

void Tb_Widen(TbStore* t, TbBackPointers* owner) {
    if (t->wide) return;
    auto* wide = static_cast<uint32_t*>(DBMalloc(sizeof(uint32_t) * (t->capacity ? t->capacity : 1)));
    for (uint32_t i = 0; i < t->capacity; ++i) {
        uint16_t v = t->parent16[i];
        uint32_t parent = (v & TB_NONE16) < TB_NONE16 ? (v & TB_NONE16) : TB_NONE32;
        wide[i] = parent | ((v & TB_FREE16) ? TB_FREE32 : 0);
    }
    DBFree(t->parent16);
    t->parent16 = nullptr;
    t->parent32 = wide;
    t->wide = 1;
    if (owner != nullptr) {
        widenArray(owner->current16, owner->current32, owner->count);
        widenArray(owner->next16, owner->next32, owner->count);
    }
}

uint32_t Tb_Add(TbStore* t, uint16_t label, uint16_t frame, uint32_t parent, int16_t score, int kind,
                TbBackPointers* owner) {
    uint32_t found = t->capacity;
    for (uint32_t i = t->nextSearch; i < t->capacity && found == t->capacity; ++i)
        if (Tb_IsFree(t, i)) found = i;
    for (uint32_t i = 0; i < t->nextSearch && i < t->capacity && found == t->capacity; ++i)
        if (Tb_IsFree(t, i)) found = i;
    if (found == t->capacity) {
        uint32_t old = t->capacity;
        uint32_t grown = old + static_cast<uint32_t>(t->growth);
        if (!t->wide && grown > TB_MAX16) {
            // The caller's "none" was the 16-bit one; it must not become node 0x7FFF.
            if (parent == TB_NONE16) parent = TB_NONE32;
            Tb_Widen(t, owner);
        }
        growArray(&t->label, old, grown, uint16_t{0});
        growArray(&t->score, old, grown, int16_t{0});
        growArray(&t->frame, old, grown, uint16_t{0});
        if (t->wide) growArray(&t->parent32, old, grown, 0xFFFFFFFFu);
        else growArray(&t->parent16, old, grown, uint16_t{0xFFFF});
        t->capacity = grown;
        found = old;
    }
    t->nextSearch = found;
    t->label[found] = label;
    t->frame[found] = frame;
    t->score[found] = score;
    if (t->wide) t->parent32[found] = (parent & TB_NONE32) | (static_cast<uint32_t>(kind & 7) << 28);
    else t->parent16[found] = static_cast<uint16_t>(parent & TB_NONE16);
    return found;
}

void Tb_MarkChain(TbStore* t, uint32_t n) {
    for (uint32_t steps = 0; n < t->capacity && steps < t->capacity; ++steps) {
        if (!Tb_IsFree(t, n)) return;
        if (t->wide) t->parent32[n] &= ~TB_FREE32;
        else t->parent16[n] &= static_cast<uint16_t>(~TB_FREE16);
        n = Tb_Parent(t, n);
    }
}

AlignmentList* AlignmentList_Create(uint32_t count, bool withStates) {
    auto* l = static_cast<AlignmentList*>(DBCalloc(sizeof(AlignmentList)));
    l->count = count;
    size_t n = count ? count : 1;
    l->startFrame = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t) * n));
    l->endFrame = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t) * n));
    l->segmentScore = static_cast<int32_t*>(DBCalloc(sizeof(int32_t) * n));
    l->id = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t) * n));
    l->text = static_cast<char**>(DBCalloc(sizeof(char*) * n));
    if (withStates) l->stateIndex = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t) * n));
    return l;
}

void AlignmentList_Free(AlignmentList* l) {
    if (l == nullptr) return;
    for (uint32_t i = 0; i < l->count; ++i) DBFree(l->text[i]);
    DBFree(l->text);
    DBFree(l->startFrame);
    DBFree(l->endFrame);
    DBFree(l->segmentScore);
    DBFree(l->stateIndex);
    DBFree(l->id);
    DBFree(l);
}

AlignmentList* alignmentCopy(const AlignmentList* a, uint32_t offset) {
    if (a == nullptr || offset > 65534) return nullptr;
    for (uint32_t i = 0; i < a->count; ++i)
        if (a->startFrame[i] + offset > 0xFFFF || a->endFrame[i] + offset > 0xFFFF) return nullptr;
    AlignmentList* c = AlignmentList_Create(a->count, a->stateIndex != nullptr);
    c->score = a->score;
    c->adjustedScore = a->adjustedScore;
    c->confidence = a->confidence;
    for (uint32_t i = 0; i < a->count; ++i) {
        c->startFrame[i] = static_cast<uint16_t>(a->startFrame[i] + offset);
        c->endFrame[i] = static_cast<uint16_t>(a->endFrame[i] + offset);
        c->segmentScore[i] = a->segmentScore[i];
        c->id[i] = a->id[i];
        if (c->stateIndex != nullptr) c->stateIndex[i] = a->stateIndex[i];
        if (a->text != nullptr && a->text[i] != nullptr) {
            const size_t n = strlen(a->text[i]) + 1;
            c->text[i] = static_cast<char*>(DBMalloc(n));
            memcpy(c->text[i], a->text[i], n);
        }
    }
    return c;
}

void alignmentFree(AlignmentList* list) { AlignmentList_Free(list); }

uint32_t Tb_Extract(const TbStore* t, uint32_t last, uint16_t ids[TB_KINDS], AlignmentList* lists[TB_KINDS],
                    uint16_t firstStart, uint16_t endFrame, const int32_t* cumulativeBest, int32_t score) {
    uint32_t counter[TB_KINDS];
    for (int k = 0; k < TB_KINDS; ++k) {
        counter[k] = ids[k] != TB_NOT_WANTED ? 1 : 0;
        lists[k] = nullptr;
    }
    const uint32_t noParent = none(t);
    // A chain never holds more nodes than the store; the bound keeps a damaged one finite.
    auto walk = [&](auto&& visit) {
        uint32_t n = last;
        for (uint32_t steps = 0; n < t->capacity && steps < t->capacity; ++steps) {
            visit(n);
            n = Tb_Parent(t, n);
            if (n == noParent) break;
        }
    };
    uint32_t words = 0;
    walk([&](uint32_t n) {
        int k = Tb_Kind(t, n);
        if (k < TB_KINDS) ++counter[k];
        if (k == TB_WORD) ++words;
    });
    int32_t total = score;
    if (cumulativeBest != nullptr && endFrame > 0) total += cumulativeBest[endFrame - 1];
    for (int k = 0; k < TB_KINDS; ++k) {
        if (ids[k] == TB_NOT_WANTED) continue;
        AlignmentList* l = lists[k] = AlignmentList_Create(counter[k], k == TB_STATE);
        l->score = l->adjustedScore = total;
        for (uint32_t i = 0; i < l->count; ++i) l->startFrame[i] = firstStart;
        uint32_t lastSegment = l->count - 1;
        l->id[lastSegment] = ids[k];
        l->endFrame[lastSegment] = endFrame;
        l->segmentScore[lastSegment] = total;
        --counter[k];
    }
    walk([&](uint32_t n) {
        int k = Tb_Kind(t, n);
        if (k >= TB_KINDS || lists[k] == nullptr) return;
        AlignmentList* l = lists[k];
        uint32_t f = --counter[k];
        l->endFrame[f] = t->frame[n];
        l->id[f] = t->label[n];
        l->segmentScore[f] = t->score[n];
        if (cumulativeBest != nullptr && t->frame[n] > 0) l->segmentScore[f] += cumulativeBest[t->frame[n] - 1];
        l->startFrame[f + 1] = t->frame[n];
    });
    for (int k = 0; k < TB_KINDS; ++k) {
        AlignmentList* l = lists[k];
        if (l == nullptr) continue;
        for (uint32_t i = l->count - 1; i >= 1; --i) l->segmentScore[i] -= l->segmentScore[i - 1];
    }
    return lists[TB_WORD] != nullptr ? lists[TB_WORD]->count : words;
}

uint32_t Vit_NamesIndex(const uint16_t* starts, uint32_t count, uint32_t id) {
    uint32_t index = 0;
    for (uint32_t i = 1; i < count; ++i)
        if (starts[i] <= id) index = i;
    return index;
}
