// The chained hash table keyed by byte strings and the library's string hash. Fed by the
// dictionaries and string maps; the hash also places keys in compact dictionaries and
// forms the hashed index keys of compact lookups.
#include <mvtp/array.h>
#include <mvtp/io.h>

#include <cstring>

namespace {

constexpr uint32_t kMultiplier = 0x01051333u;
constexpr int kMaxBuckets = 1 << 30;

// The link that holds the key's entry, or the null link at its chain's end: one hash and
// one walk serve both the lookup and the insertion.
MVTP_hashentry **Find(const MVTP_hash *h, const char *key, int len) {
    MVTP_hashentry **link = &h->buckets[MVTP_hash_key(key, len) & static_cast<uint32_t>(h->nbuckets - 1)];
    while (*link != nullptr && !((*link)->len == len && std::memcmp((*link)->key, key, static_cast<size_t>(len)) == 0))
        link = &(*link)->next;
    return link;
}

constexpr size_t kFirstBlock = 512;
constexpr size_t kLargestBlock = 256 * 1024;

// Room for an entry and its key copy (none for len -1) from the table's blocks; a lexicon
// makes hundreds of thousands, and an allocation each cost more to make and free than the
// rest of its load.
MVTP_hashentry *NewEntry(MVTP_hash *h, int len) {
    const size_t align = alignof(MVTP_hashentry);
    const size_t key = len < 0 ? 0 : static_cast<size_t>(len) + 1;
    const size_t bytes = (sizeof(MVTP_hashentry) + key + align - 1) & ~(align - 1);
    if (bytes > h->room) {
        const size_t head = (sizeof(void *) + align - 1) & ~(align - 1);
        // About as much again as the entries so far take, so a table of n entries has
        // log n blocks.
        size_t size = static_cast<size_t>(h->count) * (sizeof(MVTP_hashentry) + 16);
        size = size < kFirstBlock ? kFirstBlock : size > kLargestBlock ? kLargestBlock : size;
        if (size < head + bytes) size = head + bytes;
        auto *block = static_cast<char *>(MVTP_malloc(size));
        if (block == nullptr) return nullptr;
        std::memcpy(block, &h->blocks, sizeof(void *));
        h->blocks = block;
        h->next = block + head;
        h->room = size - head;
    }
    auto *e = reinterpret_cast<MVTP_hashentry *>(h->next);
    h->next += bytes;
    h->room -= bytes;
    return e;
}

}  // namespace

uint32_t MVTP_hash_key(const char *key, int len) {
    if (key == nullptr) return 0;
    if (len <= 0) len = static_cast<int>(std::strlen(key));
    if (len == 0) return 0;
    uint32_t h = 0;
    for (int i = 0; i < len; i += 2) {
        // Bytes count as signed 8-bit values.
        uint32_t b0 = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(key[i])));
        uint32_t b1 = i + 1 < len ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(key[i + 1]))) : 0;
        h = (h + b1 + b0 * 256u) * kMultiplier;
    }
    return (static_cast<uint32_t>(len) + h) * kMultiplier;
}

uint32_t MVTP_hash_function(const char *key, int len, unsigned char *out, int bits) {
    if (bits <= 0) return 0;
    uint32_t h = MVTP_hash_key(key, len);
    uint64_t sum = 0;
    for (int k = 0; 8 * k < bits; ++k) {
        uint32_t byte = 8 * k < 32 ? (h >> (8 * k)) & 0xFF : 0;
        if (bits - 8 * k < 8) byte &= (1u << (bits - 8 * k)) - 1;
        if (byte == 0) byte = 1;
        out[k] = static_cast<unsigned char>(byte);
        if (8 * k < 64) sum += static_cast<uint64_t>(byte) << (8 * k);
    }
    return static_cast<uint32_t>(sum);
}

MVTP_hash *MVTP_hash_new(int hint, int owns) {
    if (hint > kMaxBuckets) return nullptr;
    int n = 2;
    while (n < hint) n <<= 1;
    auto *h = static_cast<MVTP_hash *>(MVTP_malloc(sizeof(MVTP_hash)));
    if (h == nullptr) return nullptr;
    h->buckets = static_cast<MVTP_hashentry **>(MVTP_calloc(static_cast<size_t>(n), sizeof(MVTP_hashentry *)));
    if (h->buckets == nullptr) {
        MVTP_free(h);
        return nullptr;
    }
    h->owns = owns ? 1 : 0;
    h->nbuckets = n;
    return h;
}

MVTP_hashentry *MVTP_hash_match(const MVTP_hash *h, const char *key, int len) {
    if (h == nullptr || key == nullptr || len < 0) return nullptr;
    return *Find(h, key, len);
}

namespace {

MVTP_hashentry *FindOrInsert(MVTP_hash *h, const char *key, int len, int value, int *added, bool copy) {
    if (added != nullptr) *added = 0;
    if (h == nullptr || key == nullptr || len < 0) return nullptr;
    MVTP_hashentry **link = Find(h, key, len);
    if (*link != nullptr) return *link;
    if (!h->owns) return nullptr;
    MVTP_hashentry *e = NewEntry(h, copy ? len : -1);
    if (e == nullptr) return nullptr;
    if (copy) {
        char *own = reinterpret_cast<char *>(e + 1);
        MVTP_memcpy(own, key, static_cast<size_t>(len));
        own[len] = '\0';
        e->key = own;
    } else {
        e->key = const_cast<char *>(key);
    }
    e->next = nullptr;
    e->len = len;
    e->value = value;
    *link = e;
    h->count++;
    if (added != nullptr) *added = 1;
    return e;
}

}  // namespace

MVTP_hashentry *MVTP_hash_find_or_insert(MVTP_hash *h, const char *key, int len, int value, int *added) {
    return FindOrInsert(h, key, len, value, added, true);
}

MVTP_hashentry *MVTP_hash_find_or_insert_kept(MVTP_hash *h, const char *key, int len, int value, int *added) {
    return FindOrInsert(h, key, len, value, added, false);
}

char *MVTP_hash_insert_uniq(MVTP_hash *h, const char *key, int len, int value) {
    if (h == nullptr || !h->owns) return nullptr;
    int added = 0;
    MVTP_hashentry *e = MVTP_hash_find_or_insert(h, key, len, value, &added);
    return added ? e->key : nullptr;
}

int MVTP_hash_insert_uniq_const(MVTP_hash *h, MVTP_hashentry *entry) {
    if (h == nullptr || h->owns || entry == nullptr) return 0;
    MVTP_hashentry **link = Find(h, entry->key, entry->len);
    if (*link != nullptr) return 0;
    entry->next = nullptr;
    *link = entry;
    h->count++;
    return 1;
}

void MVTP_hash_delete(MVTP_hash *h) {
    if (h == nullptr) return;
    for (void *block = h->blocks; block != nullptr;) {
        void *before = nullptr;
        std::memcpy(&before, block, sizeof(void *));
        MVTP_free(block);  // its entries and their key copies with it
        block = before;
    }
    MVTP_free(h->buckets);
    MVTP_free(h);
}
