// The byte trie: insertion with its collision rule, path compression and the tools'
// helpers. Compilation and the BBT form are in bbt.cpp.
#include <dialogue/byte_trie.h>

#include <android/log.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Builds a trie of linked nodes, one byte per node, and can then squeeze single-child runs into
// labels. addByteTrie looks for the deepest node that matches a key and hangs the rest below it as
// a new chain. optimizeBT should run after the last insertion, because insertion never splits a
// label. The trie owns its value copies and labels, and freeByteTrie releases them with the nodes.
int StepOf(const ByteTrieNode* n) { return n->label_len > 0 ? n->label_len : 1; }

ByteTrieNode* NewNode(unsigned char byte) {
    auto* n = static_cast<ByteTrieNode*>(std::calloc(1, sizeof(ByteTrieNode)));
    if (n != nullptr) n->byte = byte;
    return n;
}

}  // namespace

extern "C" {

// Links one node per byte through child and puts the value on the last. The value is attached only
// once the chain is complete, so on failure the caller still owns it. An empty key gives null.
ByteTrieNode* mkStr2Lst(const char* key, unsigned char* value) {
    ByteTrieNode* head = nullptr;
    ByteTrieNode* last = nullptr;
    for (const char* p = key; *p != '\0'; ++p) {
        ByteTrieNode* n = NewNode(static_cast<unsigned char>(*p));
        if (n == nullptr) {
            freeByteTrie(&head);
            return nullptr;
        }
        if (last != nullptr) last->child = n;
        else head = n;
        last = n;
    }
    if (last != nullptr) last->value = value;
    return head;
}

// A plain node compares one byte, a labelled one its whole label, so the same lookup works before
// and after optimizeBT.
ByteTrieNode* searchSiblingBT(ByteTrieNode* level, const char* key) {
    for (ByteTrieNode* n = level; n != nullptr; n = n->sibling) {
        if (n->label_len == 0 && n->byte == static_cast<unsigned char>(key[0])) return n;
        if (n->label_len > 0 && std::strncmp(key, n->label, size_t(n->label_len)) == 0) return n;
    }
    return nullptr;
}

// Null has two meanings that result->present tells apart: the key was found with a value, or not
// even its first step matched. Otherwise the deepest matching node comes back, and *matched, which
// the caller must start at 0, has grown by the bytes down to that node.
ByteTrieNode* searchByteTrie(ByteTrieNode* level, const char* key, ByteTrieResult* result, int* matched) {
    result->present = 0;
    ByteTrieNode* node = level != nullptr && key[0] != '\0' ? searchSiblingBT(level, key) : nullptr;
    if (node == nullptr) return nullptr;
    const int step = StepOf(node);
    *matched += step;
    if (key[step] == '\0') {
        if (node->value != nullptr) {
            result->value = node->value;
            result->present = 1;
            return nullptr;
        }
        result->value = nullptr;
        // The key ends on a node without a value; addByteTrie sees key[matched] == 0 and stores
        // the value right here.
        return node;
    }
    ByteTrieNode* below = searchByteTrie(node->child, key + step, result, matched);
    if (result->present) return nullptr;
    // Nothing matched further down, so this node is the deepest. The failed call below did not
    // touch *matched, so the count still fits.
    return below != nullptr ? below : node;
}

// Negative when the new value is the larger one, the reverse of memcmp(new_value, stored). Bytes
// compare as unsigned, first difference deciding.
int compare_trie_value(const unsigned char* new_value, const unsigned char* stored, int value_len) {
    for (int i = 0; i < value_len; ++i)
        if (new_value[i] != stored[i]) return stored[i] < new_value[i] ? -1 : 1;
    return 0;
}

// Returns 0 only when a key gained a value; a key already present gives 1, as do bad arguments and
// failed allocations. Use one value_len for the whole trie, since a collision overwrites the
// stored buffer in place.
int addByteTrie(ByteTrieNode** trie, const char* key, const unsigned char* value, int value_len) {
    if (trie == nullptr || key == nullptr || key[0] == '\0' || value == nullptr || value_len <= 0) return 1;
    auto* copy = static_cast<unsigned char*>(std::malloc(size_t(value_len)));
    if (copy == nullptr) return 1;
    std::memcpy(copy, value, size_t(value_len));
    if (*trie == nullptr) {
        *trie = mkStr2Lst(key, copy);
        if (*trie == nullptr) {
            std::free(copy);
            return 1;
        }
        return 0;
    }
    ByteTrieResult found{};
    int matched = 0;
    ByteTrieNode* at = searchByteTrie(*trie, key, &found, &matched);
    if (found.present) {
        const int order = compare_trie_value(copy, found.value, value_len);
        if (order != 0) std::printf("Key collision : (%s)\t", key);
        // On a collision the larger value wins.
        if (order < 0) std::memcpy(found.value, copy, size_t(value_len));
        std::free(copy);
        return 1;
    }
    if (at == nullptr) matched = 0;
    if (key[matched] != '\0') {
        ByteTrieNode* chain = mkStr2Lst(key + matched, copy);
        if (chain == nullptr) {
            std::free(copy);
            return 1;
        }
        // The new chain goes to the front of the level. Adding "ac" to a trie holding "ab" matches
        // "a", so matched is 1, and "c" becomes the child of "a" with "b" as its sibling.
        ByteTrieNode** level = at != nullptr ? &at->child : trie;
        chain->sibling = *level;
        *level = chain;
        return 0;
    }
    at->value = copy;
    return 0;
}

// Appends only child->byte, so the child must not be labelled yet; optimizeBT ensures that by
// working from the top down. "ab" with child c becomes "abc", length 3.
void optimizeBTNode(ByteTrieNode* node, ByteTrieNode* child) {
    const int length = node->label_len > 0 ? node->label_len + 1 : 2;
    auto* label = static_cast<char*>(std::malloc(size_t(length) + 1));
    if (label == nullptr) return;
    if (node->label_len > 0) std::memcpy(label, node->label, size_t(node->label_len));
    else label[0] = char(node->byte);
    label[length - 1] = char(child->byte);
    label[length] = '\0';
    std::free(node->label);
    node->label = label;
    node->label_len = length;
    node->child = child->child;
    // The value pointer moves to the merged node, so only the child's label and struct are freed
    // below. The caller has made sure node had no value of its own to lose.
    if (child->value != nullptr) node->value = child->value;
    std::free(child->label);
    std::free(child);
}

void optimizeBT(ByteTrieNode* trie) {
    // Iterative over siblings, recursive over children: a long root level does not
    // deepen the stack.
    for (ByteTrieNode* n = trie; n != nullptr; n = n->sibling) {
        // A node with a value must stay a separate end point, and a fork cannot be merged. For
        // "abc" and "abd", a and b merge into "ab", which then keeps c and d as children.
        while (n->child != nullptr && n->child->sibling == nullptr && n->value == nullptr) {
            const ByteTrieNode* before = n->child;
            optimizeBTNode(n, n->child);
            if (n->child == before) break;  // the merge could not allocate its label
        }
        if (n->child != nullptr) optimizeBT(n->child);
    }
}

void freeByteTrie(ByteTrieNode** trie) {
    if (trie == nullptr) return;
    ByteTrieNode* n = *trie;
    while (n != nullptr) {
        // Read before the node is freed. Only child levels recurse, so a wide level does not
        // deepen the stack.
        ByteTrieNode* next = n->sibling;
        freeByteTrie(&n->child);
        std::free(n->value);
        std::free(n->label);
        std::free(n);
        n = next;
    }
    *trie = nullptr;
}

void prtByteTrie(const ByteTrieNode* trie, char* key, int key_len) {
    for (const ByteTrieNode* n = trie; n != nullptr; n = n->sibling) {
        // Starts again from the parent's length for each sibling, so their bytes overwrite each
        // other in the one shared buffer.
        int length = key_len;
        if (n->label_len > 0) {
            std::memcpy(key + length, n->label, size_t(n->label_len));
            length += n->label_len;
        } else {
            key[length++] = char(n->byte);
        }
        key[length] = '\0';
        if (n->value != nullptr) __android_log_print(ANDROID_LOG_DEBUG, "QZDialog", "%s\n", key);
        prtByteTrie(n->child, key, length);
    }
}

int KDsplit(const char* line, char** first, char** second, char separator) {
    const char* cut = line != nullptr ? std::strchr(line, separator) : nullptr;
    // A NUL separator is refused because strchr would find the terminator, and cut + 1 would then
    // point past the end of the line.
    if (cut == nullptr || separator == '\0') {
        std::printf("ERROR of data ( cannot found splitter )\n");
        return -1;
    }
    const size_t head = size_t(cut - line);
    char* a = static_cast<char*>(std::malloc(head + 1));
    // Enough for the worst case, as the copy below only ever drops bytes.
    char* b = static_cast<char*>(std::malloc(std::strlen(cut + 1) + 1));
    if (a == nullptr || b == nullptr) {
        std::free(a);
        std::free(b);
        return -1;
    }
    std::memcpy(a, line, head);
    a[head] = '\0';
    // Further separators are dropped; the byte right after any separator (the first one
    // included) is always copied, so a doubled separator leaves one.
    size_t n = 0;
    // With '|' as separator, "k|a||b" gives "k" and "a|b": the first bar of the pair is dropped
    // and the second is copied as the byte after it.
    bool copyNext = true;
    for (const char* p = cut + 1; *p != '\0'; ++p) {
        if (copyNext) {
            b[n++] = *p;
            copyNext = false;
        } else if (*p == separator) {
            copyNext = true;
        } else {
            b[n++] = *p;
        }
    }
    b[n] = '\0';
    *first = a;
    *second = b;
    return 0;
}

}  // extern "C"
