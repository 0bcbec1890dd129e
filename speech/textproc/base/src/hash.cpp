// The chained hash table keyed by byte strings and the library's string hash. Fed by the
// dictionaries and string maps; the hash also places keys in compact dictionaries and
// forms the hashed index keys of compact lookups.
#include <mvtp/array.h>
#include <mvtp/io.h>

#include <cstring>

namespace {

constexpr uint32_t kMultiplier = 0x01051333u;
constexpr int kMaxBuckets = 1 << 30;

MVTP_hashentry **ChainEnd(MVTP_hash *h, const char *key, int len) {
    MVTP_hashentry **link = &h->buckets[MVTP_hash_key(key, len) & static_cast<uint32_t>(h->nbuckets - 1)];
    while (*link != nullptr) link = &(*link)->next;
    return link;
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
    MVTP_hashentry *e = h->buckets[MVTP_hash_key(key, len) & static_cast<uint32_t>(h->nbuckets - 1)];
    for (; e != nullptr; e = e->next) {
        if (e->len == len && std::memcmp(e->key, key, static_cast<size_t>(len)) == 0) return e;
    }
    return nullptr;
}

char *MVTP_hash_insert_uniq(MVTP_hash *h, const char *key, int len, int value) {
    if (h == nullptr || !h->owns || key == nullptr || len < 0) return nullptr;
    if (MVTP_hash_match(h, key, len) != nullptr) return nullptr;
    auto *e = static_cast<MVTP_hashentry *>(MVTP_malloc(sizeof(MVTP_hashentry)));
    char *copy = static_cast<char *>(MVTP_malloc(static_cast<size_t>(len) + 1));
    if (e == nullptr || copy == nullptr) {
        MVTP_free(e);
        MVTP_free(copy);
        return nullptr;
    }
    MVTP_memcpy(copy, key, static_cast<size_t>(len));
    e->key = copy;
    e->len = len;
    e->value = value;
    *ChainEnd(h, key, len) = e;
    h->count++;
    return copy;
}

int MVTP_hash_insert_uniq_const(MVTP_hash *h, MVTP_hashentry *entry) {
    if (h == nullptr || h->owns || entry == nullptr) return 0;
    if (MVTP_hash_match(h, entry->key, entry->len) != nullptr) return 0;
    entry->next = nullptr;
    *ChainEnd(h, entry->key, entry->len) = entry;
    h->count++;
    return 1;
}

void MVTP_hash_delete(MVTP_hash *h) {
    if (h == nullptr) return;
    if (h->owns) {
        for (int b = 0; b < h->nbuckets; ++b) {
            for (MVTP_hashentry *e = h->buckets[b]; e != nullptr;) {
                MVTP_hashentry *next = e->next;
                MVTP_free(e->key);
                MVTP_free(e);
                e = next;
            }
        }
    }
    MVTP_free(h->buckets);
    MVTP_free(h);
}
