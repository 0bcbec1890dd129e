// Names objects: checksum, conversions, copies, and the context tree.
#include "names.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "../support/ps_support.h"

namespace {

// One step of the CRC over a 16-bit value, most significant bit first.
uint32_t CrcStep(uint32_t crc, uint16_t value) {
    // The value sits in the top half so that its bits meet the register's top bit one by one.
    // Starting from 0, the value 1 changes nothing for 15 rounds and leaves the polynomial itself
    // after the 16th; a value of 0 leaves a zero register at zero.
    uint32_t b = static_cast<uint32_t>(value) << 16;
    for (int i = 0; i < 16; ++i) {
        crc = static_cast<int32_t>(crc ^ b) < 0 ? (crc << 1) ^ 0xDEADBEEFu : crc << 1;
        b <<= 1;
    }
    return crc;
}

// A null or empty list leaves the register as it was, and the length itself is not mixed in.
uint32_t CrcList(uint32_t crc, const int16_t* list, int64_t n) {
    for (int64_t i = 0; i < n && list != nullptr; ++i) crc = CrcStep(crc, static_cast<uint16_t>(list[i]));
    return crc;
}

// The map count is a parameter because namesChecksumOld passes the number of maps it counts, not
// the stored field.
template <class Names>
uint32_t CrcHead(const Names* n, int16_t mapCount) {
    uint32_t crc = CrcStep(CrcStep(CrcStep(0, n->phoneCount), mapCount), n->nameCount);
    for (int32_t i = 0; i < n->textLength && n->text != nullptr; ++i) crc = CrcStep(crc, n->text[i]);
    return crc;
}

template <class Phone>
uint32_t CrcPhone(uint32_t crc, const Phone& p) {
    // values[1] is left out, so a change to that field alone does not alter the checksum.
    crc = CrcStep(CrcStep(CrcStep(crc, p.values[0]), p.values[2]), p.values[3]);
    return CrcList(CrcList(crc, p.aList, p.aLength), p.bList, p.bLength);
}

uint32_t CrcMap(uint32_t crc, const NamesMap& m) {
    return CrcStep(CrcStep(CrcStep(crc, m.values[0]), m.values[1]), m.values[2]);
}


// Copies a plain phone's fields into another form's phone.
template <class To, class From>
void CopyPhone(To& to, const From& from) {
    // The list copies are separate allocations, so either record can be freed first. Fields that
    // only the triphone form has are not touched here; TriToTri adds them.
    to.aLength = from.aLength;
    to.bLength = from.bLength;
    memcpy(to.values, from.values, sizeof to.values);
    to.word = from.word;
    to.aList = DBDup(from.aList, from.aLength);
    to.bList = DBDup(from.bList, from.bLength);
}

// Shared by all four conversions and copies: the record's own fields are the same in both forms,
// and only the phones differ, which copyPhone handles one at a time.
template <class To, class From>
To* CopyNames(const From* from, void (*copyPhone)(typename std::remove_pointer<decltype(To::phones)>::type&,
                                                  const typename std::remove_pointer<decltype(From::phones)>::type&)) {
    To* to = static_cast<To*>(DBCalloc(sizeof(To)));
    to->phoneCount = from->phoneCount;
    to->mapCount = from->mapCount;
    // With null phones the count is still carried over, so a record can have a positive phoneCount
    // and no array. That is why the loops over phones in this code test the pointer too.
    if (from->phoneCount > 0 && from->phones != nullptr) {
        to->phones = static_cast<decltype(to->phones)>(DBCalloc(from->phoneCount * sizeof(*to->phones)));
        for (int i = 0; i < from->phoneCount; ++i) copyPhone(to->phones[i], from->phones[i]);
    }
    to->maps = DBDup(from->maps, from->mapCount);
    to->byteCount = from->byteCount;
    to->bytes = DBDup(from->bytes, from->byteCount);
    to->value6 = from->value6;
    to->nameCount = from->nameCount;
    to->nameOffsets = DBDup(from->nameOffsets, from->nameCount);
    to->textLength = from->textLength;
    to->text = DBDup(from->text, from->textLength);
    to->tiedCount = from->tiedCount;
    to->tiedTable = DBDup(from->tiedTable, from->tiedCount);
    to->firstTiedId = from->firstTiedId;
    to->extraCount = from->extraCount;
    return to;
}

void PhoneToPhone(NamesPhone& to, const NamesPhone& from) { CopyPhone(to, from); }
void TriToTri(NamesTriphone& to, const NamesTriphone& from) {
    CopyPhone(to, from);
    to.stateKind = from.stateKind;
    to.cLength = from.cLength;
    to.cList = DBDup(from.cList, from.cLength);
}
void PhoneToTri(NamesTriphone& to, const NamesPhone& from) { CopyPhone(to, from); }
// Drops stateKind and cList, which the older form cannot hold; namesDowngrade therefore turns away
// phones with a nonzero stateKind first.
void TriToPhone(NamesPhone& to, const NamesTriphone& from) { CopyPhone(to, from); }

// The per-phone lists must go before the phone array that holds their pointers. freeExtra releases
// what only one form owns, and may be null.
template <class Names>
void FreeNames(Names* n, void (*freeExtra)(typename std::remove_pointer<decltype(Names::phones)>::type&)) {
    if (n == nullptr) return;
    for (int i = 0; i < n->phoneCount && n->phones != nullptr; ++i) {
        DBFree(n->phones[i].aList);
        DBFree(n->phones[i].bList);
        if (freeExtra != nullptr) freeExtra(n->phones[i]);
    }
    DBFree(n->phones);
    DBFree(n->maps);
    DBFree(n->bytes);
    DBFree(n->nameOffsets);
    DBFree(n->text);
    DBFree(n->tiedTable);
    DBFree(n);
}

void FreeCList(NamesTriphone& p) { DBFree(p.cList); }

template <class Body, class R>
R Guard(Body&& body, R onPanic) {
    return DBCatchPanic(body, onPanic);
}

}  // namespace

uint32_t NamesChecksum(const Names3* n) {
    uint32_t crc = CrcHead(n, n->mapCount);
    for (int i = 0; i < n->phoneCount && n->phones != nullptr; ++i) {
        const NamesTriphone& p = n->phones[i];
        // An empty cList adds nothing, so a record upgraded from the older form gets the same
        // checksum here as from namesChecksumOld, provided all of its maps are counted there.
        crc = CrcList(CrcPhone(crc, p), p.cList, p.cLength);
    }
    for (int i = 0; i < n->mapCount && n->maps != nullptr; ++i) crc = CrcMap(crc, n->maps[i]);
    return crc;
}

uint32_t namesChecksumOld(const Names2* n) {
    // A map takes part only when both its second and third values are nonzero: {5, 0, 3} is
    // skipped, {5, 1, 3} is not. The same test must drive the count and the loop below, or the
    // header would disagree with the maps that follow it.
    auto counted = [](const NamesMap& m) { return m.values[1] != 0 && m.values[2] != 0; };
    int16_t used = 0;
    for (int i = 0; i < n->mapCount && n->maps != nullptr; ++i) used = static_cast<int16_t>(used + counted(n->maps[i]));
    uint32_t crc = CrcHead(n, used);
    for (int i = 0; i < n->phoneCount && n->phones != nullptr; ++i) crc = CrcPhone(crc, n->phones[i]);
    for (int i = 0; i < n->mapCount && n->maps != nullptr; ++i)
        if (counted(n->maps[i])) crc = CrcMap(crc, n->maps[i]);
    return crc;
}

Names3* namesUpgrade(const Names2* n) {
    if (n == nullptr) return nullptr;
    return Guard([n] { return CopyNames<Names3>(n, PhoneToTri); }, static_cast<Names3*>(nullptr));
}

Names2* namesDowngrade(const Names3* n) {
    if (n == nullptr) return nullptr;
    // All phones are examined before anything is allocated, so a refusal has nothing to undo.
    // Running namesCollapseSeparable beforehand can turn some phones of kind 3 into kind 0, which
    // do pass.
    for (int i = 0; i < n->phoneCount && n->phones != nullptr; ++i) {
        if (n->phones[i].stateKind != 0) {
            fputs("Error: conversion from new states to old states ", stderr);
            fputs("is not yet implemented.\n", stderr);
            return nullptr;
        }
    }
    return Guard([n] { return CopyNames<Names2>(n, TriToPhone); }, static_cast<Names2*>(nullptr));
}

Names3* namesCopy(const Names3* n) {
    if (n == nullptr) return nullptr;
    return Guard([n] { return CopyNames<Names3>(n, TriToTri); }, static_cast<Names3*>(nullptr));
}

Names2* namesCopyOld(const Names2* n) {
    if (n == nullptr) return nullptr;
    return Guard([n] { return CopyNames<Names2>(n, PhoneToPhone); }, static_cast<Names2*>(nullptr));
}

void namesFree(Names3* n) { FreeNames(n, FreeCList); }
void namesFreeOld(Names2* n) { FreeNames<Names2>(n, nullptr); }

// Rewrites in place each phone of kind 3 whose three N x N tables carry no more information than
// two lists of N and one value, and returns how many were rewritten. NamesChecksum reads the
// fields changed here, so a checksum taken earlier need not match afterwards.
int namesCollapseSeparable(Names3* n) {
    const int N = n->phoneCount;
    const int64_t square = int64_t(N) * N;
    int collapsed = 0;
    for (int i = 0; i < N && n->phones != nullptr; ++i) {
        NamesTriphone& p = n->phones[i];
        // cList holds the three tables one after another. A different length means that the
        // offsets below would not fit, so the phone is left alone.
        if (p.stateKind != 3 || p.cList == nullptr || p.cLength != 3 * square) continue;
        const int16_t* t0 = p.cList;
        const int16_t* t1 = p.cList + square;
        const int16_t* t2 = p.cList + 2 * square;
        bool separable = true;
        // The middle table must be one constant, the first must depend on the row alone and the
        // third on the column alone. With N = 2, {5,5,7,7}, {9,9,9,9} and {1,2,1,2} pass and
        // become aList {5,7}, values[0] 9 and bList {1,2}.
        for (int64_t k = 0; k < square && separable; ++k) separable = t1[k] == t1[0];
        for (int r = 0; r < N && separable; ++r)
            for (int c = 0; c < N && separable; ++c) separable = t0[r * N + c] == t0[r * N];
        for (int r = 0; r < N && separable; ++r)
            for (int c = 0; c < N && separable; ++c) separable = t2[r * N + c] == t2[c];
        if (!separable) continue;
        bool done = Guard(
            [&] {
                // Both lists are allocated before the phone is changed, so a panic here leaves it
                // in its old form and uncounted.
                auto* a = static_cast<int16_t*>(DBMalloc(N * sizeof(int16_t)));
                auto* b = static_cast<int16_t*>(DBMalloc(N * sizeof(int16_t)));
                for (int k = 0; k < N; ++k) a[k] = t0[k * N], b[k] = t2[k];
                // t0, t1 and t2 point into cList, so this value, like the two lists above, has to
                // be taken before cList is freed.
                p.values[0] = t1[0];
                DBFree(p.aList);
                DBFree(p.bList);
                DBFree(p.cList);
                p.aList = a, p.bList = b;
                p.aLength = p.bLength = static_cast<int16_t>(N);
                p.stateKind = 0, p.cLength = 0, p.cList = nullptr;
                return true;
            },
            false);
        collapsed += done;
    }
    return collapsed;
}

void namesMarkNeeded(int id, const Names3* n, uint8_t* marks, size_t count) {
    auto valid = [count](int v) { return v >= 0 && static_cast<size_t>(v) < count; };
    // An id outside the array is ignored, and one already marked is not expanded again.
    if (!valid(id) || marks[id] != 0) return;
    marks[id] = 1;
    const int T = n->firstTiedId, K = n->tiedCount, X = n->extraCount, N = n->phoneCount;
    auto markTied = [&](int v) {
        // Ids from T up to T + K stand for other ids through tiedTable. With T = 100 and K = 10,
        // id 103 also marks tiedTable[3]; the target is checked against the array size before it
        // is used.
        if (v >= T && v < T + K && n->tiedTable != nullptr && valid(n->tiedTable[v - T])) marks[n->tiedTable[v - T]] = 1;
    };
    markTied(id);
    // Only ids past the tied and extra ranges can name a whole list. With T = 100, K = 10 and X =
    // 5, the search through the phones starts at id 115.
    if (id < T + K + X) return;
    for (int i = 0; i < N && n->phones != nullptr; ++i) {
        const NamesTriphone& p = n->phones[i];
        for (int which = 0; which < 2; ++which) {
            const int16_t* list = which == 0 ? p.aList : p.bList;
            const int length = which == 0 ? p.aLength : p.bLength;
            // A list longer than N carries its own id at position N, after its N entries. The
            // length test has to precede that read. The search goes on after a match, so every
            // list that carries the id has its entries marked.
            if (list == nullptr || length <= N || list[N] != id) continue;
            for (int k = 0; k < N; ++k) {
                if (valid(list[k])) marks[list[k]] = 1;
                markTied(list[k]);
            }
        }
    }
}

namespace {

// Returns an index, not a pointer, because growing the table may move it; any CtxNode pointer or
// reference taken before the call must be taken again. The capacity starts at 16 and doubles.
uint32_t NewNode(CtxTree* t, uint16_t label) {
    if (t->nodeCount == t->capacity) {
        t->capacity = t->capacity == 0 ? 16 : t->capacity * 2;
        t->nodes = static_cast<CtxNode*>(DBRealloc(t->nodes, t->capacity * sizeof(CtxNode)));
    }
    t->nodes[t->nodeCount] = CtxNode{label, CTX_UNSET, CTX_UNSET, 0, nullptr};
    return t->nodeCount++;
}

// The position of the first child whose label is not below `label`.
uint32_t ChildPosition(const CtxTree* t, const CtxNode& node, uint16_t label) {
    // A binary search, which relies on children being kept in ascending label order. For labels 2,
    // 5 and 9 it gives 1 for 5, 2 for 6 and 3 for 10, so the caller must check both the range and
    // the label to know whether it found a match.
    uint32_t lo = 0, hi = node.childCount;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (t->nodes[node.children[mid]].label < label) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// Beyond rejecting empty paths, this keeps path[0] below units, without which the root index
// computed by insert and lookup could fall on another node.
bool LabelsValid(const CtxTree* t, const uint16_t* path, int length) {
    if (path == nullptr || length < 1) return false;
    for (int i = 0; i < length; ++i)
        if (path[i] >= t->units) return false;
    return true;
}

}  // namespace

CtxTree* ctxTreeCreate(const Names3* names) {
    if (names == nullptr || names->nameCount < 0) return nullptr;
    return Guard(
        [names] {
            auto* t = static_cast<CtxTree*>(DBCalloc(sizeof(CtxTree)));
            t->checksum = NamesChecksum(names);
            t->units = static_cast<uint16_t>(names->nameCount);
            // Makes two sets of roots before any other node, so that a root's index follows from
            // its label: u in the first set, units + u in the second. With 40 units, label 3 has
            // roots 3 and 43.
            for (int set = 0; set < 2; ++set)
                for (uint16_t u = 0; u < t->units; ++u) NewNode(t, u);
            return t;
        },
        static_cast<CtxTree*>(nullptr));
}

int ctxTreeInsert(int second, const uint16_t* path, int length, uint16_t a, uint16_t b, CtxTree* t) {
    if (t == nullptr || !LabelsValid(t, path, length)) return 0;
    return Guard(
        [&] {
            // Walks down from the root, creating what is missing. Nodes passed on the way keep
            // their own a and b, unset if new, until ctxTreeFill. Inserting the same path again
            // replaces the values at its end.
            uint32_t at = path[0] + (second ? t->units : 0);
            for (int i = 1; i < length; ++i) {
                uint32_t pos = ChildPosition(t, t->nodes[at], path[i]);
                CtxNode* node = &t->nodes[at];
                if (pos < node->childCount && t->nodes[node->children[pos]].label == path[i]) {
                    at = node->children[pos];
                    continue;
                }
                if (node->childCount == UINT16_MAX) return 0;
                uint32_t child = NewNode(t, path[i]);
                node = &t->nodes[at];  // the node table may have moved
                node->children = static_cast<uint32_t*>(DBRealloc(node->children, (node->childCount + 1) * sizeof(uint32_t)));
                // Opens a gap at pos to keep the order that ChildPosition needs: adding 5 between
                // children 2 and 9 moves one entry. The ranges overlap, hence memmove.
                memmove(node->children + pos + 1, node->children + pos, (node->childCount - pos) * sizeof(uint32_t));
                node->children[pos] = child;
                node->childCount++;
                at = child;
            }
            t->nodes[at].a = a;
            t->nodes[at].b = b;
            return 1;
        },
        0);
}

// Returns the index of the node, not its values; 0 is a valid result and -1 means absent. Indexes
// stay good across later inserts, since nodes are only appended.
int32_t ctxTreeLookup(int second, const uint16_t* path, int length, const CtxTree* t) {
    if (t == nullptr || !LabelsValid(t, path, length)) return -1;
    uint32_t at = path[0] + (second ? t->units : 0);
    for (int i = 1; i < length; ++i) {
        const CtxNode& node = t->nodes[at];
        uint32_t pos = ChildPosition(t, node, path[i]);
        if (pos >= node.childCount || t->nodes[node.children[pos]].label != path[i]) return -1;
        at = node.children[pos];
    }
    return static_cast<int32_t>(at);
}

void ctxTreeFill(CtxTree* t) {
    if (t == nullptr) return;
    // Depth first without recursion: paths may be as long as the caller made them.
    std::vector<std::pair<uint32_t, uint32_t>> stack;  // node, next child to visit
    for (uint32_t root = 0; root < 2u * t->units; ++root) {
        stack.push_back({root, 0});
        while (!stack.empty()) {
            auto& [index, next] = stack.back();
            CtxNode& node = t->nodes[index];
            if (next < node.childCount) {
                // The increment takes effect before push_back can move the stack. Afterwards index
                // and next may dangle, so the loop goes round and binds them again.
                stack.push_back({node.children[next++], 0});
                continue;
            }
            // Reached once all children are done, so their values are final. Only a node with both
            // values unset is averaged, and averages from an earlier call count as set, so paths
            // should be inserted before filling. A root without children stays unset.
            if (node.childCount > 0 && node.a == CTX_UNSET && node.b == CTX_UNSET) {
                uint64_t sumA = 0, sumB = 0;
                for (uint32_t c = 0; c < node.childCount; ++c) {
                    sumA += t->nodes[node.children[c]].a;
                    sumB += t->nodes[node.children[c]].b;
                }
                // The mean is truncated: children with 10 and 13 give 11. Children count equally,
                // however many nodes lie below them.
                node.a = static_cast<uint16_t>(sumA / node.childCount);
                node.b = static_cast<uint16_t>(sumB / node.childCount);
            }
            stack.pop_back();
        }
    }
}

void ctxTreeFree(CtxTree* t) {
    if (t == nullptr) return;
    // Goes through the node table, not the tree, so no traversal is needed and the child arrays
    // are gone before the table that points to them.
    for (uint32_t i = 0; i < t->nodeCount; ++i) DBFree(t->nodes[i].children);
    DBFree(t->nodes);
    DBFree(t);
}
