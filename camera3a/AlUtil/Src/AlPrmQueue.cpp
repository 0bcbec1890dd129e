// A queue over a caller's ring of nodes: the ring holds count - 1 entries, and a
// notification tells the owner when the queue turns non-empty or moves on.
#include <camera3a/AlUtil.h>

extern "C" {

void AlPrmOpenQueue(AlPrmQueue* queue, AlPrmQueNode* nodes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) nodes[i].pNext = &nodes[(i + 1) % count];
    queue->pWrite = count ? nodes : nullptr;
    queue->pRead = queue->pWrite;
}

AlPrmQueNode* AlPrmGetNextEnq(AlPrmQueue* queue) {
    return queue->pWrite->pNext != queue->pRead ? queue->pWrite : nullptr;
}

int32_t AlPrmEnQueue(AlPrmQueue* queue) {
    bool was_empty = AlPrmIsEmptyQueue(queue);
    AlPrmQueNode* old_write = queue->pWrite;
    queue->pWrite = old_write->pNext;
    if (was_empty && queue->pfnNotify != nullptr)
        queue->pfnNotify(old_write, queue->pWrite, queue->pRead);
    return 0;
}

int32_t AlPrmDeQueue(AlPrmQueue* queue) {
    if (AlPrmIsEmptyQueue(queue)) return -1;
    AlPrmQueNode* old_read = queue->pRead;
    queue->pRead = old_read->pNext;
    if (!AlPrmIsEmptyQueue(queue) && queue->pfnNotify != nullptr)
        queue->pfnNotify(queue->pRead, old_read, queue->pWrite);
    return 0;
}

uint32_t AlPrmIsEmptyQueue(const AlPrmQueue* queue) { return queue->pWrite == queue->pRead ? 1 : 0; }

}  // extern "C"
