// The names object as search construction reads it. Phones are its phone records: name
// (text offset), default minimum and maximum duration (values 0 and 1), context-
// independent unit (value 2, 0xFFFF none), left- and right-context unit lists indexed by
// the neighbour's phone (a- and b-lists, 0xFFFE and above none) and, with state data, a
// triphone table of S x N x N units (S the state kind, N the phone count). Temporary
// phonemes are its maps: name, default minimum and maximum duration (values 0 and 1) and
// the phone they stand for (value 2). The pause phone is the value after the bytes. Units
// are numbered: the object's own units below its first tied id, then its aliases (the
// tied table), then the shared units (the extra count) that all objects score alike.
#pragma once

#include <stdint.h>
#include <string.h>

#include "../nn/names.h"

namespace phones {

inline uint32_t phoneCount(const Names3* n) { return n->phoneCount > 0 ? uint32_t(n->phoneCount) : 0; }
inline uint32_t tempCount(const Names3* n) { return n->mapCount > 0 && n->maps ? uint32_t(n->mapCount) : 0; }

inline const char* Text(const Names3* n, int32_t at) {
    if (at < 0 || at >= n->textLength || n->text == nullptr || memchr(n->text + at, 0, n->textLength - at) == nullptr)
        return nullptr;
    return reinterpret_cast<const char*>(n->text + at);
}

// Name of phone p, or of temporary phoneme p - phoneCount; null when neither.
inline const char* phoneName(const Names3* n, uint32_t p) {
    if (p < phoneCount(n)) return Text(n, n->phones[p].word);
    if (p - phoneCount(n) < tempCount(n)) return Text(n, n->maps[p - phoneCount(n)].word);
    return nullptr;
}

inline const char* unitName(const Names3* n, uint32_t u) {
    if (n->nameOffsets == nullptr || u >= uint32_t(n->nameCount > 0 ? n->nameCount : 0)) return nullptr;
    return Text(n, n->nameOffsets[u]);
}

inline bool hasTriphones(const Names3* n, uint32_t p) {
    const NamesTriphone& t = n->phones[p];
    const int64_t N = phoneCount(n);
    return t.stateKind > 0 && t.cList != nullptr && t.cLength == t.stateKind * N * N;
}

inline bool noUnit(int16_t u) { return static_cast<uint16_t>(u) >= 0xFFFE; }
inline bool hasCI(const Names3* n, uint32_t p) { return static_cast<uint16_t>(n->phones[p].values[2]) <= 0xFFFD; }
inline bool hasLeft(const Names3* n, uint32_t p) { return n->phones[p].aLength > 0 && n->phones[p].aList; }
inline bool hasRight(const Names3* n, uint32_t p) { return n->phones[p].bLength > 0 && n->phones[p].bList; }

// States of a phone: the triphone table's S, or one per unit kind (left, CI, right).
inline uint32_t stateCount(const Names3* n, uint32_t p) {
    if (hasTriphones(n, p)) return uint32_t(n->phones[p].stateKind);
    return uint32_t(hasLeft(n, p)) + uint32_t(hasCI(n, p)) + uint32_t(hasRight(n, p));
}

// Context entry of list a (left) or b (right) for neighbour phone q; 0xFFFF when none.
inline uint16_t contextUnit(const Names3* n, uint32_t p, bool left, uint32_t q) {
    const NamesTriphone& t = n->phones[p];
    const int16_t len = left ? t.aLength : t.bLength;
    const int16_t* list = left ? t.aList : t.bList;
    if (list == nullptr || q >= uint32_t(len > 0 ? len : 0)) return 0xFFFF;
    return static_cast<uint16_t>(list[q]);
}

inline uint32_t unitCount(const Names3* n) { return n->firstTiedId > 0 ? uint32_t(n->firstTiedId) : 0; }
inline uint32_t aliasCount(const Names3* n) { return n->tiedCount > 0 && n->tiedTable ? uint32_t(n->tiedCount) : 0; }
inline uint32_t sharedCount(const Names3* n) { return n->extraCount > 0 ? uint32_t(n->extraCount) : 0; }
inline int32_t pausePhone(const Names3* n) {
    return n->value6 >= 0 && uint32_t(n->value6) < phoneCount(n) ? n->value6 : -1;
}

}  // namespace phones
