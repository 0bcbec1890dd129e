// CN_HT, CN_HH and CN_VLA. Deleting only clears a node's active flag; nodes stay in their
// chain until the table is freed, and new nodes go to the head of their chain.
#include <dialogue/chat_containers.h>

#include <dialogue/ne_strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Longest piece fgets delivers to load_file2hash in one call; the buffer has one more byte for the
// terminator.
constexpr int kLineBytes = 1022;

// Walks one chain and passes over deleted nodes. A key that was deleted and put again has its old
// node further down the chain, and the active test keeps that one from being found.
template <class Node>
Node* LookupIn(Node* const* buckets, const char* key) {
    for (Node* n = buckets[CN_HT_hash(key)]; n != nullptr; n = n->next)
        if (n->active && std::strcmp(n->key, key) == 0) return n;
    return nullptr;
}

// The iteration protocol both tables share: bucket by bucket, newest node first.
template <class Node>
Node* Next(int32_t* cursor, Node* previous, Node* const* buckets) {
    // A walk starts with previous null, which resets the cursor; after that the caller hands back
    // the node it last received. The cursor holds the current bucket number and must be left alone
    // between calls.
    if (cursor == nullptr) return nullptr;
    if (previous == nullptr) {
        *cursor = 0;
    } else {
        // Deleting the node just returned does not disturb the walk, because a deleted node keeps
        // its next link.
        for (Node* n = previous->next; n != nullptr; n = n->next)
            if (n->active) return n;
        ++*cursor;
    }
    // The lower bound guards the array index against a negative cursor. Once the last bucket is
    // passed the result is null, which ends the walk.
    for (; *cursor >= 0 && *cursor < CN_BUCKETS; ++*cursor)
        for (Node* n = buckets[*cursor]; n != nullptr; n = n->next)
            if (n->active) return n;
    return nullptr;
}

}  // namespace

extern "C" {

// Each byte is mixed in after a shift of seven bits: "ab" gives 97, then (97 << 7) ^ 98 = 12514,
// before the mask. Both tables choose their buckets with it, so lookup and insertion have to use
// the same function.
unsigned CN_HT_hash(const char* key) {
    unsigned h = 0;
    // Bytes are read as unsigned so that characters above 127 do not bring sign bits into the
    // hash.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p != 0; ++p) h = (h << 7) ^ *p;
    // The mask equals a remainder only when CN_BUCKETS is a power of two; another size would leave
    // some buckets unreachable.
    return h & (CN_BUCKETS - 1);
}

// The copy belongs to the caller and is released with free. Null in gives null out, the same
// answer as a failed allocation.
char* CN_HT_strdup(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy != nullptr) std::memcpy(copy, text, n);
    return copy;
}

// An empty part is refused just like a null one, so a null result does not have to mean that
// memory ran out.
char* CN_HT_strdupcat(const char* a, const char* b) {
    if (a == nullptr || b == nullptr || a[0] == '\0' || b[0] == '\0') return nullptr;
    const size_t na = std::strlen(a), nb = std::strlen(b);
    char* s = static_cast<char*>(std::malloc(na + nb + 1));
    if (s == nullptr) return nullptr;
    std::memcpy(s, a, na);
    // The extra byte brings the terminator of b along.
    std::memcpy(s + na, b, nb + 1);
    return s;
}

CN_HT* CN_HT_init(void) {
    auto* t = static_cast<CN_HT*>(std::calloc(1, sizeof(CN_HT)));
    if (t == nullptr) std::fprintf(stderr, "memory allocation error\n");
    return t;
}

CN_HTnode* CN_HT_lookup(const char* key, CN_HT* table) {
    return table != nullptr && key != nullptr ? LookupIn(table->buckets, key) : nullptr;
}

// The pointer still belongs to the table. It becomes invalid when the same key is put again or the
// table is cleaned up; do not free it.
char* CN_HT_get(const char* key, CN_HT* table) {
    CN_HTnode* n = CN_HT_lookup(key, table);
    return n != nullptr ? n->value : nullptr;
}

// A missing key, a stored "0" and a text that does not start with a number give the same 0.
int CN_HT_get_int(const char* key, CN_HT* table) {
    const char* v = CN_HT_get(key, table);
    return v != nullptr ? std::atoi(v) : 0;
}

// Key and value are both copied, so the caller keeps its own. An active key has its value replaced
// in place; otherwise a new node is made, even if a deleted node with that key is still in the
// chain.
int CN_HT_put(const char* key, const char* value, CN_HT* table) {
    if (table == nullptr || key == nullptr || value == nullptr) return -1;
    if (CN_HTnode* n = CN_HT_lookup(key, table)) {
        // The new copy is made before the old value goes, so a failure keeps the old value and
        // value may be the very pointer CN_HT_get returned.
        char* copy = CN_HT_strdup(value);
        if (copy == nullptr) return -3;
        std::free(n->value);
        n->value = copy;
        return 0;
    }
    auto* n = static_cast<CN_HTnode*>(std::calloc(1, sizeof(CN_HTnode)));
    if (n == nullptr) return -1;
    n->key = CN_HT_strdup(key);
    if (n->key == nullptr) {
        std::free(n);
        return -2;
    }
    n->value = CN_HT_strdup(value);
    if (n->value == nullptr) {
        std::free(n->key);
        std::free(n);
        return -3;
    }
    // The node is linked only when it is complete, so none of the failures above leaves a trace in
    // the table.
    n->active = 1;
    CN_HTnode*& head = table->buckets[CN_HT_hash(key)];
    n->next = head;
    head = n;
    return 0;
}

// Adds n to the number stored as text, counting a missing key as 0: "5" with n = 3 becomes "8",
// and a new key becomes "3". Null arguments fall through to CN_HT_put, which refuses them.
int CN_HT_put_valuep(const char* key, int n, CN_HT* table) {
    char text[16];
    const CN_HTnode* node = CN_HT_lookup(key, table);
    const long sum = (node != nullptr ? long(std::atoi(node->value)) : 0) + n;
    std::snprintf(text, sizeof text, "%ld", sum);
    return CN_HT_put(key, text, table);
}

// The memory stays in use until CN_HT_cleanup, so pointers to the node and its strings remain
// readable. A second delete of the same key finds no active node and gives -1.
int CN_HT_del(const char* key, CN_HT* table) {
    CN_HTnode* n = CN_HT_lookup(key, table);
    if (n == nullptr) return -1;
    n->active = 0;
    return 0;
}

int CN_HT_maxValue(CN_HT* table) {
    if (table == nullptr) return -1;
    // Starting from 0 means that an empty table, or one with only negative numbers, reports 0.
    int best = 0;
    for (CN_HTnode* b : table->buckets)
        for (CN_HTnode* n = b; n != nullptr; n = n->next)
            if (n->active && n->value != nullptr && std::atoi(n->value) > best) best = std::atoi(n->value);
    return best;
}

// Makes a list element for CN_HT_topnValue. It owns its copy of the value but only borrows the
// node, which is why dropSmallest frees the text and the element and leaves the node alone.
CN_HTtopn* get_HT_node(const CN_HTnode* node, const char* value) {
    if (value == nullptr || value[0] == '\0') return nullptr;
    auto* e = static_cast<CN_HTtopn*>(std::calloc(1, sizeof(CN_HTtopn)));
    if (e == nullptr) return nullptr;
    e->node = node;
    e->value = CN_HT_strdup(value);
    if (e->value == nullptr) {
        std::free(e);
        return nullptr;
    }
    return e;
}

// Keeps a sorted list of at most n elements while it scans the whole table. With n = 2 and the
// values 5, 9, 7 the list grows to 5, 9, then to 5, 7, 9, and dropping the 5 leaves 7, 9; out
// receives the nodes of 9 and 7.
int CN_HT_topnValue(CN_HT* table, const CN_HTnode** out, int n) {
    if (table == nullptr || out == nullptr || n < 1) return -1;
    CN_HTtopn* list = nullptr;  // smallest first
    int count = 0;
    // Needs a list that is not empty; both uses make sure of that.
    auto dropSmallest = [&] {
        CN_HTtopn* first = list;
        list = first->next;
        std::free(first->value);
        std::free(first);
        --count;
    };
    for (CN_HTnode* b : table->buckets) {
        for (CN_HTnode* node = b; node != nullptr; node = node->next) {
            if (!node->active || node->value == nullptr) continue;
            const int v = std::atoi(node->value);
            // Walking with a pointer to the link lets an element go in at the front, in the middle
            // or at the end with the same two assignments. Equal values are passed, so a later
            // node ends up above an earlier one with the same number.
            CN_HTtopn** at = &list;
            while (*at != nullptr && std::atoi((*at)->value) <= v) at = &(*at)->next;
            if (at == &list && list != nullptr && count >= n) continue;  // not above the smallest of a full list
            CN_HTtopn* e = get_HT_node(node, node->value);
            if (e == nullptr) break;  // the rest of this chain is skipped
            e->next = *at;
            *at = e;
            // The list may hold n + 1 elements for a moment; removing the first one restores the
            // limit.
            if (++count > n) dropSmallest();
        }
    }
    // The list runs upwards and out is to run downwards, so it is filled from the back. With fewer
    // than n nodes the remaining slots keep whatever the caller had in them.
    int i = count - 1;
    for (CN_HTtopn* e = list; e != nullptr; e = e->next) out[i--] = e->node;
    while (list != nullptr) dropSmallest();
    return 0;
}

// Pass null as previous to start and the last result to go on; see Next for what may change during
// the walk.
CN_HTnode* CN_HT_foreach(int32_t* cursor, CN_HTnode* previous, CN_HT* table) {
    return table != nullptr ? Next(cursor, previous, table->buckets) : nullptr;
}

void CN_HT_display(CN_HT* table) {
    if (table == nullptr) return;
    for (int i = 0; i < CN_BUCKETS; ++i) {
        if (table->buckets[i] == nullptr) {
            std::fprintf(stderr, "Bucket Start:%d ()\n", i);
            continue;
        }
        std::fprintf(stderr, "Bucket Start:%d (\n", i);
        int size = 0;
        // The size counts deleted nodes too, so it can exceed the number of pairs printed.
        for (CN_HTnode* n = table->buckets[i]; n != nullptr; n = n->next, ++size)
            if (n->active) std::fprintf(stderr, "\t(%s => %s)\n", n->key, n->value);
        std::fprintf(stderr, ") Bucket(size=%d) End\n\n", size);
    }
}

void CN_HT_cleanup(CN_HT* table) {
    if (table == nullptr) return;
    // The loop variable is a copy of the bucket head, so the array keeps stale pointers until the
    // table itself is freed. Deleted nodes are released here as well.
    for (CN_HTnode* b : table->buckets)
        while (b != nullptr) {
            CN_HTnode* next = b->next;
            std::free(b->key);
            std::free(b->value);
            std::free(b);
            b = next;
        }
    std::free(table);
}

// Reads one pair per line, split at the first tab; any later tabs belong to the value. When a key
// appears twice the later line wins, because CN_HT_put replaces.
CN_HT* load_file2hash(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        std::fprintf(stderr, "wrong input parameter\n");
        return nullptr;
    }
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr) {
        std::fprintf(stderr, "file open error(%s)\n", path);
        return nullptr;
    }
    CN_HT* t = CN_HT_init();
    char line[kLineBytes + 1];
    // When the table could not be made the loop is skipped, the file is still closed and null is
    // returned.
    while (t != nullptr && std::fgets(line, sizeof line, f) != nullptr) {
        size_t n = std::strlen(line);
        if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
        char* tab = std::strchr(line, '\t');
        // The line end is already gone, so a tab followed by nothing means an empty value, and
        // such a line is ignored.
        if (n == 0 || tab == nullptr || tab[1] == '\0') continue;
        *tab = '\0';
        CN_HT_put(line, tab + 1, t);
    }
    std::fclose(f);
    return t;
}

// Collects several values under one key, separated by commas: attaching "a" and then "b" stores
// "a,b".
int attach_value_HT(CN_HT* table, char* key, const char* value) {
    std::fprintf(stderr, "IN ATTACH FUNC, %s, %s\n", key != nullptr ? key : "", value != nullptr ? value : "");
    if (table == nullptr || key == nullptr || key[0] == '\0' || value == nullptr || value[0] == '\0') {
        std::fprintf(stderr, "wrong input parameter\n");
        return -1;
    }
    // The key is edited in place, so it must be writable memory and not a string literal.
    cleanWhite(key);
    if (const char* old = CN_HT_get(key, table)) {
        // Joined in two steps, since CN_HT_strdupcat takes two parts. The result is a separate
        // block because old still lives in the table.
        char* withComma = CN_HT_strdupcat(old, ",");
        char* joined = withComma != nullptr ? CN_HT_strdupcat(withComma, value) : nullptr;
        std::free(withComma);
        if (joined == nullptr) {
            std::fprintf(stderr, "HT attach error\n");
            return -3;
        }
        // Printed before the put, which frees the text old points to.
        std::fprintf(stderr, "attached %s => %s\n", old, joined);
        const int e = CN_HT_put(key, joined, table);
        std::free(joined);
        return e == 0 ? 0 : -3;
    }
    std::fprintf(stderr, "inserted ' ' => %s\n", value);
    if (CN_HT_put(key, value, table) != 0) {
        std::fprintf(stderr, "HT insertion error\n");
        return -2;
    }
    return 0;
}

// Gives each distinct text a number, counter holding the last one used. With counter at 7 a new
// text is stored as "8" and 8 is returned; the same text later gives 8 again and leaves counter
// alone.
int push_newUtt_HT(CN_HT* table, char* text, int* counter) {
    // Cleaned before the checks, so a text that has nothing left afterwards is refused. The
    // caller's buffer is changed.
    if (text != nullptr) cleanWhite(text);
    if (table == nullptr || text == nullptr || text[0] == '\0' || counter == nullptr || *counter < 0) {
        std::fprintf(stderr, "push_newUtt_HT: wrong input parameter(%s,%d)\n", text != nullptr ? text : "",
                     counter != nullptr ? *counter : -1);
        return -1;
    }
    if (const CN_HTnode* n = CN_HT_lookup(text, table)) return std::atoi(n->value);
    char number[16];
    std::snprintf(number, sizeof number, "%d", *counter + 1);
    if (CN_HT_put(text, number, table) != 0) {
        std::fprintf(stderr, "HT insertion error\n");
        return -2;
    }
    // Moved on only after the put has succeeded, so a failure uses up no number.
    return ++*counter;
}

CN_HH* CN_HH_init(void) {
    auto* t = static_cast<CN_HH*>(std::calloc(1, sizeof(CN_HH)));
    if (t == nullptr) std::fprintf(stderr, "memory allocation error\n");
    return t;
}

CN_HHnode* CN_HH_lookup(const char* key, CN_HH* table) {
    return table != nullptr && key != nullptr ? LookupIn(table->buckets, key) : nullptr;
}

// An outer key that is missing and an inner key that is missing both give null. The returned text
// belongs to the inner table.
char* CN_HH_get(const char* outer, const char* inner, CN_HH* table) {
    CN_HHnode* n = CN_HH_lookup(outer, table);
    return n != nullptr ? CN_HT_get(inner, n->inner) : nullptr;
}

namespace {

// The active outer node of the key, made when missing (*made says so); null with *error.
CN_HHnode* OuterNode(const char* outer, CN_HH* table, bool* made, int* error) {
    *made = false;
    if (CN_HHnode* n = CN_HH_lookup(outer, table)) return n;
    auto* n = static_cast<CN_HHnode*>(std::calloc(1, sizeof(CN_HHnode)));
    if (n == nullptr) return *error = -1, nullptr;
    n->key = CN_HT_strdup(outer);
    if (n->key == nullptr) return std::free(n), *error = -2, nullptr;
    n->inner = CN_HT_init();
    if (n->inner == nullptr) return std::free(n->key), std::free(n), *error = -4, nullptr;
    // Key and inner table exist before the node is marked and linked, so lookups never meet a
    // half-built one.
    n->active = 1;
    CN_HHnode*& head = table->buckets[CN_HT_hash(outer)];
    n->next = head;
    head = n;
    *made = true;
    return n;
}

// A newly made outer node whose first put failed is taken out again.
int FinishPut(CN_HH* table, CN_HHnode* n, bool made, int innerResult) {
    if (innerResult == 0) return 0;
    if (made) {
        // This works because the new node is still the head of its bucket: OuterNode put it there
        // and the inner put touches only the inner table. Anything inserted in the outer table
        // between the two would be lost from the chain.
        table->buckets[CN_HT_hash(n->key)] = n->next;
        CN_HT_cleanup(n->inner);
        std::free(n->key);
        std::free(n);
    }
    // The inner table's own error code is folded into this one; an outer node that already existed
    // stays with its contents.
    return -5;
}

}  // namespace

// Makes the outer entry on demand, then stores the pair in its inner table. A null inner key or
// value is caught by the inner put and reported as -5.
int CN_HH_put(const char* outer, const char* inner, const char* value, CN_HH* table) {
    if (table == nullptr || outer == nullptr) return -1;
    bool made = false;
    int error = 0;
    CN_HHnode* n = OuterNode(outer, table, &made, &error);
    if (n == nullptr) return error;
    return FinishPut(table, n, made, CN_HT_put(inner, value, n->inner));
}

// Works like CN_HH_put but adds to the stored number, so the first call for a pair stores value
// itself.
int CN_HH_put_valuep(const char* outer, const char* inner, int value, CN_HH* table) {
    if (table == nullptr || outer == nullptr) return -1;
    bool made = false;
    int error = 0;
    CN_HHnode* n = OuterNode(outer, table, &made, &error);
    if (n == nullptr) return error;
    return FinishPut(table, n, made, CN_HT_put_valuep(inner, value, n->inner));
}

// Gives -1 for an unknown outer key and -2 for an unknown inner one. The outer entry stays active
// even when its last pair goes.
int CN_HH_del_val(const char* outer, const char* inner, CN_HH* table) {
    CN_HHnode* n = CN_HH_lookup(outer, table);
    if (n == nullptr) return -1;
    return CN_HT_del(inner, n->inner) == 0 ? 0 : -2;
}

int CN_HH_del(const char* outer, CN_HH* table) {
    CN_HHnode* n = CN_HH_lookup(outer, table);
    if (n == nullptr) return -1;
    // The inner table stays attached to the deleted node until cleanup. Putting the same outer key
    // again makes a new node with an empty inner table, so old pairs do not come back.
    n->active = 0;
    return 0;
}

CN_HHnode* CN_HH_foreach(int32_t* cursor, CN_HHnode* previous, CN_HH* table) {
    return table != nullptr ? Next(cursor, previous, table->buckets) : nullptr;
}

void CN_HH_cleanup(CN_HH* table) {
    if (table == nullptr) return;
    for (CN_HHnode* b : table->buckets)
        while (b != nullptr) {
            CN_HHnode* next = b->next;
            // The inner table goes first, while the node that points to it is still there.
            CN_HT_cleanup(b->inner);
            std::free(b->key);
            std::free(b);
            b = next;
        }
    std::free(table);
}

CN_VLA* CN_VLA_init(void) {
    auto* a = static_cast<CN_VLA*>(std::calloc(1, sizeof(CN_VLA)));
    if (a != nullptr) a->items = static_cast<int32_t*>(std::calloc(CN_BUCKETS, sizeof(int32_t)));
    if (a == nullptr || a->items == nullptr) {
        std::free(a);
        std::fprintf(stderr, "memory allocation error\n");
        return nullptr;
    }
    // The live items run from head to tail, and nodesize is tail - head + 1. With head zeroed by
    // calloc, -1 makes the new array empty.
    a->tail = -1;
    a->allocsize = CN_BUCKETS;
    return a;
}

int CN_VLA_push(int32_t value, CN_VLA* a) {
    if (a == nullptr || a->items == nullptr) return -1;
    // Room is judged by tail alone, so slots freed by CN_VLA_shift at the front are not used
    // again.
    if (a->tail + 1 >= a->allocsize) {
        // Stops before doubling allocsize would overflow a 32-bit integer.
        if (a->allocsize > INT32_MAX / 2) {
            std::fprintf(stderr, "Memory allocation error.\n");
            return -1;
        }
        // The result goes to a separate pointer, so the old items survive a failed realloc.
        // Indices stay valid, but pointers into items may not.
        auto* grown = static_cast<int32_t*>(std::realloc(a->items, sizeof(int32_t) * size_t(a->allocsize) * 2));
        if (grown == nullptr) {
            std::fprintf(stderr, "Memory allocation error.\n");
            return -1;
        }
        a->items = grown;
        a->allocsize *= 2;
    }
    a->items[++a->tail] = value;
    ++a->nodesize;
    return 0;
}

namespace {
bool BadVla(const CN_VLA* a, const int32_t* out) {
    if (a == nullptr || a->items == nullptr || out == nullptr) {
        std::fprintf(stderr, "Error parameters for vla\n");
        return true;
    }
    return false;
}
}  // namespace

// Takes the newest item, while CN_VLA_shift takes the oldest. After pushing 4, 5, 6, a shift gives
// 4 and a pop gives 6, leaving 5 as the only item. An empty array gives -1 and leaves value
// untouched.
int CN_VLA_pop(int32_t* value, CN_VLA* a) {
    if (BadVla(a, value)) return -1;
    if (a->nodesize <= 0) return -1;
    *value = a->items[a->tail--];
    --a->nodesize;
    return 0;
}

int CN_VLA_shift(int32_t* value, CN_VLA* a) {
    if (BadVla(a, value)) return -1;
    // nodesize decides emptiness here. Once all is taken out head is tail + 1, exactly the slot
    // the next push writes.
    if (a->nodesize <= 0) return -1;
    *value = a->items[a->head++];
    --a->nodesize;
    return 0;
}

// The index counts from the oldest live item, not from the start of the storage: after one shift,
// index 0 reads items[1]. An index past the end fails without a message, a negative one is logged.
int CN_VLA_get(int i, int32_t* value, CN_VLA* a) {
    if (BadVla(a, value)) return -1;
    if (i < 0) {
        std::fprintf(stderr, "Error parameters for vla\n");
        return -1;
    }
    if (i >= a->nodesize) return -1;
    *value = a->items[a->head + i];
    return 0;
}

int CN_VLA_display(CN_VLA* a) {
    if (a == nullptr || a->items == nullptr) return -1;
    std::fprintf(stderr, "head(%d), tail(%d), nodesize(%d), allocsize(%d)\n", a->head, a->tail, a->nodesize,
                 a->allocsize);
    for (int i = 0; i < a->nodesize; ++i) std::fprintf(stderr, "\t%d", a->items[a->head + i]);
    std::fprintf(stderr, "\n");
    return 0;
}

void CN_VLA_cleanup(CN_VLA* a) {
    if (a == nullptr) return;
    std::free(a->items);
    std::free(a);
}

}  // extern "C"
