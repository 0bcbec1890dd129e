// Compiling a byte trie into the BBT arrays, the BBT file, and its search. A loaded file
// is checked whole before any search: every index points forward in pre-order or is
// -1 (so no walk can loop), and every key with the byte after it lies inside the pool.
#include <dialogue/byte_trie.h>

#include <android/log.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// Flattens a linked byte trie into three index arrays and one byte pool, writes that form to disk,
// reads it back and looks text up in it. A build runs cntForStore, initBBT, makeBT2BBT, storeBBT
// and finishBBT in that order, because the counts and the write position pass between steps
// through globals. So only one build can be under way at a time. The reading side (initloadBBT,
// loadBBT, searchBBT, freeloadBBT) uses none of that shared state.
int bbt_node_count = 0;
int bbt_key_bytes = 0;
int bbt_value_bytes = 0;

namespace {

// Index of the last node written, -1 before the first. Only finishBBT sets it back, so a second
// build without that call would go on numbering where the first stopped.
int bbt_index = -1;
unsigned char* kvp = nullptr;

// Once *ok is false the && skips the write, so a caller can issue a long run of these and test the
// flag once at the end.
void PutLe32(std::FILE* f, int32_t v, bool* ok) {
    const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)};
    *ok = *ok && std::fwrite(b, 1, 4, f) == 4;
}

// Built from single bytes, so the host's byte order does not matter. The top byte is widened as
// unsigned because 128 or more shifted left by 24 would overflow a signed int; FF FF FF FF gives
// -1.
int32_t Le32(const unsigned char* p) { return int32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

}  // namespace

extern "C" {

// searchBBT returns this address when the text is used up on a path that holds no value. Its zero
// byte sets it apart from a stored value, which the search accepts only if its first byte is not
// zero.
const unsigned char BBT_PREFIX_ONLY[1] = {0};

// Adds to the global counts without clearing them, so they must be zero before the outermost call.
void cntForStore(const ByteTrieNode* trie, int value_len) {
    for (const ByteTrieNode* n = trie; n != nullptr; n = n->sibling) {
        ++bbt_node_count;
        // A plain node needs its byte and a NUL, hence 2. With value_len 4, a node labelled "abc"
        // that has a value counts 4 key bytes and 5 value bytes; makeBT2BBT fills only 4 of those
        // 5, so the total is an upper bound.
        bbt_key_bytes += n->label_len > 0 ? n->label_len + 1 : 2;
        bbt_value_bytes += n->value != nullptr ? value_len + 1 : 1;
        cntForStore(n->child, value_len);
    }
}

int initBBT(BBT** out) {
    auto* b = static_cast<BBT*>(std::calloc(1, sizeof(BBT)));
    if (b == nullptr) return 1;
    const size_t n = size_t(bbt_node_count);
    b->node_count = bbt_node_count;
    b->pool_size = bbt_key_bytes + bbt_value_bytes + 1;
    b->sibling = static_cast<int*>(std::calloc(n ? n : 1, sizeof(int)));
    b->child = static_cast<int*>(std::calloc(n ? n : 1, sizeof(int)));
    b->key_offset = static_cast<int*>(std::calloc(n ? n : 1, sizeof(int)));
    b->pool = static_cast<unsigned char*>(std::calloc(size_t(b->pool_size), 1));
    if (!b->sibling || !b->child || !b->key_offset || !b->pool) {
        // Some of the arrays may be null here, which free accepts. This also clears the counts, so
        // a retry has to start again from cntForStore.
        finishBBT(b);
        return 1;
    }
    kvp = b->pool;
    std::printf("totalnodesu( %d ), totalkenlen( %d ), totalvaluelen( %d )\n", bbt_node_count, bbt_key_bytes,
                bbt_value_bytes);
    *out = b;
    return 0;
}

void makeBT2BBT(const ByteTrieNode* node, BBT* bbt, int value_len) {
    if (node == nullptr) return;
    // The number is taken before either recursion, so a node always comes before its siblings and
    // children; loadBBT relies on this when it checks links.
    const int index = ++bbt_index;
    bbt->key_offset[index] = int(kvp - bbt->pool);
    if (node->label_len > 0) {
        std::memcpy(kvp, node->label, size_t(node->label_len));
        kvp += node->label_len;
    } else {
        *kvp++ = node->byte;
    }
    *kvp++ = 0;
    if (node->value != nullptr) {
        std::memcpy(kvp, node->value, size_t(value_len));
        kvp += value_len;
    } else {
        *kvp++ = 0;
    }
    if (node->sibling != nullptr) {
        // The next node to be written is the sibling, so its index is known before the call. For a
        // node a with sibling b and child c, a is 0, b is 1 and c is 2.
        bbt->sibling[index] = bbt_index + 1;
        makeBT2BBT(node->sibling, bbt, value_len);
    } else {
        bbt->sibling[index] = -1;
    }
    if (node->child != nullptr) {
        // The sibling call above has moved bbt_index past everything it wrote, so this must be
        // worked out after it and not together with the sibling link.
        bbt->child[index] = bbt_index + 1;
        makeBT2BBT(node->child, bbt, value_len);
    } else {
        bbt->child[index] = -1;
    }
}

int storeBBT(const BBT* bbt, const char* path) {
    std::FILE* f = bbt != nullptr && path != nullptr ? std::fopen(path, "wb") : nullptr;
    if (f == nullptr) {
        std::printf("Cannot write %s file\n", path != nullptr ? path : "");
        return -1;
    }
    bool ok = true;
    PutLe32(f, bbt->node_count, &ok);
    PutLe32(f, bbt->pool_size, &ok);
    // This order of arrays is the file format: loadBBT slices them out by position. Two nodes and
    // a pool of 10 bytes make 8 + 24 + 10 = 42 bytes.
    for (const int* array : {bbt->sibling, bbt->child, bbt->key_offset})
        for (int i = 0; i < bbt->node_count; ++i) PutLe32(f, array[i], &ok);
    ok = ok && std::fwrite(bbt->pool, 1, size_t(bbt->pool_size), f) == size_t(bbt->pool_size);
    // Buffered data may fail only when it is flushed, so the result of fclose counts too. It
    // stands first so that the file is closed even when a write has failed.
    if (std::fclose(f) != 0 || !ok) {
        std::printf("Cannot write %s file\n", path);
        return -1;
    }
    return 0;
}

// For a BBT from initBBT, whose arrays are separate allocations. A loaded one keeps them inside a
// single block and goes to freeloadBBT instead.
void finishBBT(BBT* bbt) {
    if (bbt != nullptr) {
        std::free(bbt->sibling);
        std::free(bbt->child);
        std::free(bbt->key_offset);
        std::free(bbt->pool);
        std::free(bbt);
    }
    bbt_node_count = bbt_key_bytes = bbt_value_bytes = 0;
    bbt_index = -1;
    kvp = nullptr;
}

void prtBByteTrie(const BBT* bbt, int index, char* key, int key_len) {
    for (int i = index; i >= 0 && i < bbt->node_count; i = bbt->sibling[i]) {
        const char* k = reinterpret_cast<const char*>(bbt->pool + bbt->key_offset[i]);
        const int n = int(std::strlen(k));
        // The key buffer is shared by the whole walk: each sibling overwrites from key_len on. It
        // must have room for the longest key and its NUL.
        std::memcpy(key + key_len, k, size_t(n) + 1);
        if (bbt->child[i] < 0) {
            __android_log_print(ANDROID_LOG_DEBUG, "QZDialog", "%s\t%s\n", key,
                                reinterpret_cast<const char*>(bbt->pool + bbt->key_offset[i] + n + 1));
        } else {
            prtBByteTrie(bbt, bbt->child[i], key, key_len + n);
        }
    }
}

int initloadBBT(BBT** slot) {
    if (slot == nullptr) return 1;
    *slot = static_cast<BBT*>(std::calloc(1, sizeof(BBT)));
    return *slot != nullptr ? 0 : 1;
}

int loadBBT(BBT* bbt, const char* path) {
    if (bbt == nullptr || path == nullptr) return 1;
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return 1;
    unsigned char header[8];
    struct stat st {};
    if (std::fread(header, 1, 8, f) != 8 || fstat(fileno(f), &st) != 0) {
        std::fclose(f);
        return 1;
    }
    const int32_t n = Le32(header), p = Le32(header + 4);
    const int64_t rest = int64_t(st.st_size) - 8;
    // The arrays and the pool must be what the file holds, no more.
    if (n < 1 || p < 1 || rest <= 0 || int64_t(n) * 12 + p != rest) {
        std::fclose(f);
        return 1;
    }
    // One allocation holds the arrays and the pool, so a single free releases them all.
    auto* block = static_cast<unsigned char*>(std::malloc(size_t(rest) + 8));
    if (block == nullptr || std::fread(block, 1, size_t(rest), f) != size_t(rest)) {
        std::free(block);
        std::fclose(f);
        return 1;
    }
    std::fclose(f);
    int32_t* words = reinterpret_cast<int32_t*>(block);
    // Converts in place: Le32 has read all four bytes of a word before the assignment overwrites
    // them.
    for (int64_t i = 0; i < int64_t(n) * 3; ++i) words[i] = Le32(block + 4 * i);
    int* sibling = words;
    int* child = words + n;
    int* offset = words + 2 * n;
    unsigned char* pool = block + 12 * int64_t(n);
    for (int32_t i = 0; i < n; ++i) {
        const bool linksForward = (sibling[i] == -1 || (sibling[i] > i && sibling[i] < n)) &&
                                  (child[i] == -1 || (child[i] > i && child[i] < n));
        // The key, its NUL and the first value byte lie inside the pool.
        const bool keyInside = offset[i] >= 0 && offset[i] < p &&
                               std::memchr(pool + offset[i], 0, size_t(p - offset[i] - 1)) != nullptr;
        if (!linksForward || !keyInside || offset[i] >= p - 1) {
            std::free(block);
            return 1;
        }
    }
    // Reached only after every check has passed, so a failed load leaves the earlier contents of
    // bbt usable. On the first load block is null, from the calloc in initloadBBT.
    std::free(bbt->block);
    bbt->block = block;
    bbt->sibling = sibling;
    bbt->child = child;
    bbt->key_offset = offset;
    bbt->pool = pool;
    bbt->node_count = n;
    bbt->pool_size = p;
    return 0;
}

void freeloadBBT(BBT* bbt) {
    if (bbt == nullptr) return;
    std::free(bbt->block);
    std::free(bbt);
}

const unsigned char* searchBBT(const BBT* bbt, const char* text, int mode, int* matched, int* cursor) {
    if (bbt == nullptr || text == nullptr || bbt->node_count <= 0) return nullptr;
    const char* position = text;
    const unsigned char* best = nullptr;
    const char* bestEnd = nullptr;
    // A cursor lets a caller feed a key in pieces: it names the level to start at, 0 for the root.
    // A cursor of -1, left by a node without children, makes the next call return null.
    int level = cursor != nullptr ? *cursor : 0;
    while (true) {
        int found = -1;
        size_t keyLength = 0;
        for (int i = level; i >= 0 && i < bbt->node_count; i = bbt->sibling[i]) {
            const char* key = reinterpret_cast<const char*>(bbt->pool + bbt->key_offset[i]);
            keyLength = std::strlen(key);
            // The whole label must match, so text that ends inside a label does not match that
            // node.
            if (keyLength > 0 && std::strncmp(position, key, keyLength) == 0) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            // Mode 1 falls back to the longest prefix that had a value. With "ab" and "abcd"
            // stored, "abx" gives the value of "ab" and sets matched to 2; in other modes it gives
            // null.
            if (mode == 1 && best != nullptr) {
                if (matched != nullptr) *matched = int(bestEnd - text);
                return best;
            }
            return nullptr;
        }
        position += keyLength;
        const unsigned char* value = bbt->pool + bbt->key_offset[found] + keyLength + 1;
        if (value[0] != 0) {
            best = value;
            bestEnd = position;
        }
        // With the text used up, best may still come from a shorter prefix, in any mode; matched
        // tells the caller how many bytes it covers.
        if (*position == '\0') {
            if (cursor != nullptr) *cursor = bbt->child[found];
            if (best == nullptr) return BBT_PREFIX_ONLY;
            if (matched != nullptr) *matched = int(bestEnd - text);
            return best;
        }
        level = bbt->child[found];
        if (level < 0) {
            if (mode == 1 && best != nullptr) {
                if (matched != nullptr) *matched = int(bestEnd - text);
                return best;
            }
            return nullptr;
        }
    }
}

}  // extern "C"
