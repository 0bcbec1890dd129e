// Circular doubly linked list with a sentinel head, exported for the camera layer.
#include <camera3a/AlUtil.h>

namespace {

// The sentinel closes the ring, so no link is ever null, and its ulKey holds the number of nodes.
AlPrmLnkNode* Sentinel(AlPrmLnkHead* head) { return &head->tSentinel; }

}  // namespace

extern "C" {

void AlPrmLnkOpen(AlPrmLnkHead* head) {
    head->tSentinel.pNext = Sentinel(head);
    head->tSentinel.pPrev = Sentinel(head);
    head->tSentinel.ulKey = 0;
}

// Inserts behind the given element. The new node's links are set first because prev->pNext is
// still needed to reach the old successor.
void AlPrmLnkAdd(AlPrmLnkHead* head, void* after, AlPrmLnkNode* node) {
    auto* prev = static_cast<AlPrmLnkNode*>(after);
    node->pNext = prev->pNext;
    node->pPrev = prev;
    prev->pNext->pPrev = node;
    prev->pNext = node;
    ++head->tSentinel.ulKey;
}

void AlPrmLnkDel(AlPrmLnkHead* head, AlPrmLnkNode* node) {
    // Guards the counter against wrapping below 0.
    if (head->tSentinel.ulKey == 0) return;
    node->pPrev->pNext = node->pNext;
    node->pNext->pPrev = node->pPrev;
    --head->tSentinel.ulKey;
}

AlPrmLnkNode* AlPrmLnkGetNext(AlPrmLnkHead* head, void* node) {
    AlPrmLnkNode* next = static_cast<AlPrmLnkNode*>(node)->pNext;
    return next == Sentinel(head) ? nullptr : next;
}

AlPrmLnkNode* AlPrmLnkGetPrev(AlPrmLnkHead* head, void* node) {
    AlPrmLnkNode* prev = static_cast<AlPrmLnkNode*>(node)->pPrev;
    return prev == Sentinel(head) ? nullptr : prev;
}

// Searches to the end, so among duplicate keys the last one in list order wins. The sentinel is
// not compared, so its count cannot pass for a key.
AlPrmLnkNode* AlPrmLnkFndList(AlPrmLnkHead* head, uintptr_t key) {
    AlPrmLnkNode* found = nullptr;
    for (AlPrmLnkNode* n = head->tSentinel.pNext; n != Sentinel(head); n = n->pNext)
        if (n->ulKey == key) found = n;
    return found;
}

}  // extern "C"
