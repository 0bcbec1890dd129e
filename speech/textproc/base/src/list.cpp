// The singly linked list whose head node is the list. Fed by modules that queue heap
// values (string lists, serialisation queues); feeds them back in order.
#include <mvtp/array.h>
#include <mvtp/io.h>

// Keeps heap values in chained nodes, where a null value in the head stands for an empty list.
// Append and push fill such a head before they allocate a node. Push and pop can return a
// different head, which the caller must use from then on. Clear and delete free the values along
// with the nodes, so a value must suit MVTP_free.
MVTP_list *MVTP_list_new(void) { return static_cast<MVTP_list *>(MVTP_malloc(sizeof(MVTP_list))); }

int MVTP_list_append(MVTP_list *l, void *v) {
    if (l == nullptr) return 0;
    if (l->val == nullptr) {
        l->val = v;
        return 1;
    }
    MVTP_list *node = MVTP_list_new();
    if (node == nullptr) return 0;
    node->val = v;
    MVTP_list_last(l)->next = node;
    return 1;
}

// A null return leaves the list as it was and v with the caller.
MVTP_list *MVTP_list_push(MVTP_list *l, void *v) {
    if (l == nullptr) return nullptr;
    if (l->val == nullptr) {
        l->val = v;
        return l;
    }
    MVTP_list *node = MVTP_list_new();
    if (node == nullptr) return nullptr;
    node->val = v;
    node->next = l;
    return node;
}

MVTP_list *MVTP_list_pop(MVTP_list *l, MVTP_list **node) {
    if (l == nullptr) return nullptr;
    MVTP_list *rest = l->next;
    l->next = nullptr;
    if (node != nullptr) *node = l;
    // Popping the only node yields a new empty head, or null if that allocation fails; the popped
    // node is already detached with its value.
    return rest != nullptr ? rest : MVTP_list_new();
}

MVTP_list *MVTP_list_last(MVTP_list *l) {
    if (l == nullptr) return nullptr;
    while (l->next != nullptr) l = l->next;
    return l;
}

void *MVTP_list_val(const MVTP_list *node) { return node ? node->val : nullptr; }

int MVTP_list_sz(const MVTP_list *l) {
    if (l == nullptr || l->val == nullptr) return 0;
    int n = 0;
    for (; l != nullptr; l = l->next) ++n;
    return n;
}

void *MVTP_list_idx(const MVTP_list *l, int i) {
    if (i < 0 || MVTP_list_sz(l) == 0) return nullptr;
    for (; l != nullptr && i > 0; --i) l = l->next;
    return l ? l->val : nullptr;
}

void MVTP_list_clear(MVTP_list *l) {
    if (l == nullptr) return;
    MVTP_list_delete(l->next);
    MVTP_free(l->val);
    l->val = nullptr;
    l->next = nullptr;
}

void MVTP_list_delete(MVTP_list *l) {
    while (l != nullptr) {
        // Read first, because the node is freed below.
        MVTP_list *next = l->next;
        MVTP_free(l->val);
        MVTP_free(l);
        l = next;
    }
}
