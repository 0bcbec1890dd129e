// The dictionary in its editable (hash table) and compact (one packed block) forms, and
// the compact form's serialisation. Fed by database builders and database reads; feeds
// rule sets, taggers, lexicons and string maps with key numbers.
#include <mvtp/dict.h>
#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include <algorithm>
#include <cstring>

#include "reader.h"

namespace {

constexpr int kKeyGrowth = 100;
constexpr int kMaxKeyLength = 254;

struct Layout {
    int32_t bszdat, bszlkp, bctsz, datasz, sum;
};

// Sizes of the compact form of an editable dictionary; false when a key is too long.
bool Measure(const MVTP_dict *d, Layout *lay) {
    lay->bszdat = MVTP_nobytes(static_cast<uint32_t>(d->count));
    int64_t sum = 0;
    for (int b = 0; b < d->hash->nbuckets; ++b) {
        for (const MVTP_hashentry *e = d->hash->buckets[b]; e != nullptr; e = e->next) {
            if (e->len > kMaxKeyLength) return false;
            sum += 1 + e->len + 1 + lay->bszdat;
        }
        sum += 1;
    }
    lay->bszlkp = MVTP_nobytes(static_cast<uint32_t>(sum));
    int64_t datasz = static_cast<int64_t>(d->count) * lay->bszlkp + static_cast<int64_t>(d->hash->nbuckets) * lay->bszlkp + sum;
    if (datasz > INT32_MAX) return false;
    lay->bctsz = d->hash->nbuckets;
    lay->datasz = static_cast<int32_t>(datasz);
    lay->sum = static_cast<int32_t>(sum);
    return true;
}

void Attach(MVTP_cdict *c) {
    c->lookup = c->block;
    c->buckets = c->block + static_cast<int64_t>(c->size) * c->bszlkp;
    c->entries = c->buckets + static_cast<int64_t>(c->bctsz) * c->bszbct;
}

char *Num(unsigned char *p) { return reinterpret_cast<char *>(p); }

// Byte-reverses every multi-byte number of a block whose tables and entry area are
// already known to be well formed.
void SwapBlock(MVTP_cdict *c) {
    for (int k = 0; k < c->size; ++k) MVTP_swap_bytes(c->lookup + k * c->bszlkp, c->bszlkp);
    for (int b = 0; b < c->bctsz; ++b) MVTP_swap_bytes(c->buckets + b * c->bszbct, c->bszbct);
    unsigned char *p = c->entries;
    for (int b = 0; b < c->bctsz; ++b) {
        while (*p != 0) {
            MVTP_swap_bytes(p + 1 + *p + 1, c->bszdat);
            p += 1 + *p + 1 + c->bszdat;
        }
        ++p;
    }
}

bool ValidWidth(int w) { return w == 1 || w == 2 || w == 4; }

// A number of W bytes in the host's (little-endian) order or, swapped, the other.
template <int W, bool Swap>
uint32_t ReadWidth(const unsigned char *p) {
    uint32_t v = 0;
    std::memcpy(&v, p, W);
    if constexpr (Swap) v = __builtin_bswap32(v) >> (32 - 8 * W);
    return v;
}

// The bucket table against the entry area: bucket b starts where bucket b - 1 ended,
// every entry and its terminator lie inside the area, and the last bucket ends it. Each
// bucket's walk starts from its own offset, checked equal to where the walk before
// ended, so that the walks of neighbouring buckets do not wait on one another: this check
// reads every byte of a database's dictionaries in every process that loads them.
template <int W, bool Swap>
bool BucketsAreSound(const MVTP_cdict *c, int64_t area) {
    const unsigned char *e = c->entries;
    const int64_t step = 2 + c->bszdat;
    int64_t p = 0;
    for (int b = 0; b < c->bctsz; ++b) {
        int64_t q = ReadWidth<W, Swap>(c->buckets + static_cast<int64_t>(b) * W);
        if (q != p || q >= area) return false;
        // An entry that ends at the area's end leaves no byte for its bucket's terminator.
        for (;;) {
            int len = e[q];
            if (len == 0) break;
            int64_t next = q + len + step;
            if (next >= area || e[q + 1 + len] != 0) return false;
            q = next;
        }
        p = q + 1;
    }
    return p == area;
}

// Every lookup offset points into the entry area; the largest is compared once.
template <int W, bool Swap>
bool LookupsAreSound(const MVTP_cdict *c, int64_t area) {
    uint32_t most = 0;
    for (int k = 0; k < c->size; ++k) most = std::max(most, ReadWidth<W, Swap>(c->lookup + static_cast<int64_t>(k) * W));
    return c->size == 0 || most < area;
}

template <bool Swap>
bool TablesAreSound(const MVTP_cdict *c, int64_t area) {
    bool buckets = c->bszbct == 1   ? BucketsAreSound<1, Swap>(c, area)
                   : c->bszbct == 2 ? BucketsAreSound<2, Swap>(c, area)
                                    : BucketsAreSound<4, Swap>(c, area);
    if (!buckets) return false;
    return c->bszlkp == 1   ? LookupsAreSound<1, Swap>(c, area)
           : c->bszlkp == 2 ? LookupsAreSound<2, Swap>(c, area)
                            : LookupsAreSound<4, Swap>(c, area);
}

// Checks a block read from outside before anything indexes it: every bucket offset is the
// start of its bucket in the entry area, every entry and its terminator lie inside it, and
// every lookup offset points into it. Numbers are read in the given byte order; the
// widths are known valid.
bool BlockIsSound(const MVTP_cdict *c, int swap) {
    int64_t tables = static_cast<int64_t>(c->size) * c->bszlkp + static_cast<int64_t>(c->bctsz) * c->bszbct;
    if (tables > c->datasz) return false;
    const int64_t area = c->datasz - tables;
    return swap ? TablesAreSound<true>(c, area) : TablesAreSound<false>(c, area);
}

MVTP_cdict *EnsureCompact(const MVTP_dict *d, bool *made) {
    *made = false;
    if (d == nullptr) return nullptr;
    if (d->mode == 0) return d->compact;
    *made = true;
    return MVTP_cdict_new(d);
}

}  // namespace

// ---- Compact dictionary --------------------------------------------------------------

MVTP_cdict *MVTP_cdict_new(const MVTP_dict *d) {
    if (d == nullptr || d->mode != 1) return nullptr;
    Layout lay{};
    if (!Measure(d, &lay)) return nullptr;
    auto *c = static_cast<MVTP_cdict *>(MVTP_malloc(sizeof(MVTP_cdict)));
    if (c == nullptr) return nullptr;
    c->block = static_cast<unsigned char *>(MVTP_malloc(static_cast<size_t>(lay.datasz) + 1));
    if (c->block == nullptr) {
        MVTP_free(c);
        return nullptr;
    }
    c->size = d->count;
    c->bszdat = lay.bszdat;
    c->bszbct = lay.bszlkp;
    c->bszlkp = lay.bszlkp;
    c->bctsz = lay.bctsz;
    c->datasz = lay.datasz;
    Attach(c);
    int32_t off = 0;
    for (int b = 0; b < d->hash->nbuckets; ++b) {
        MVTP_write_bytes(Num(c->buckets + b * c->bszbct), static_cast<uint32_t>(off), c->bszbct);
        for (const MVTP_hashentry *e = d->hash->buckets[b]; e != nullptr; e = e->next) {
            unsigned char *p = c->entries + off;
            p[0] = static_cast<unsigned char>(e->len);
            std::memcpy(p + 1, e->key, static_cast<size_t>(e->len));
            p[1 + e->len] = 0;
            MVTP_write_bytes(Num(p + 2 + e->len), static_cast<uint32_t>(e->value), c->bszdat);
            MVTP_write_bytes(Num(c->lookup + static_cast<int64_t>(e->value - 1) * c->bszlkp),
                             static_cast<uint32_t>(off + 1), c->bszlkp);
            off += 2 + e->len + c->bszdat;
        }
        c->entries[off++] = 0;
    }
    return c;
}

int MVTP_cdict_word(const MVTP_cdict *c, const char *key, int len) {
    if (c == nullptr || key == nullptr || len <= 0 || c->bctsz <= 0) return 0;
    uint32_t b = MVTP_hash_key(key, len) & static_cast<uint32_t>(c->bctsz - 1);
    const unsigned char *p = c->entries + MVTP_read_bytes(Num(c->buckets + b * c->bszbct), c->bszbct);
    while (*p != 0) {
        if (*p == len && std::memcmp(p + 1, key, static_cast<size_t>(len)) == 0) {
            return static_cast<int>(MVTP_read_bytes(reinterpret_cast<const char *>(p + 2 + len), c->bszdat));
        }
        p += 2 + *p + c->bszdat;
    }
    return 0;
}

const char *MVTP_cdict_idx(const MVTP_cdict *c, int k) {
    if (c == nullptr || k < 1 || k > c->size) return MVTP_EMPTY_STRING;
    return reinterpret_cast<const char *>(c->entries) +
           MVTP_read_bytes(Num(c->lookup + static_cast<int64_t>(k - 1) * c->bszlkp), c->bszlkp);
}

int MVTP_cdict_sz(const MVTP_cdict *c) { return c ? c->size : 0; }

void MVTP_cdict_delete(MVTP_cdict *c) {
    if (c == nullptr) return;
    if (c->stored.bytes != nullptr)
        MVTP_fview_release(&c->stored);
    else
        MVTP_free(c->block);
    MVTP_free(c);
}

int MVTP_cdict_write_sz(const MVTP_cdict *c) { return c ? c->datasz + 24 : 0; }

char *MVTP_cdict_write(const MVTP_cdict *c, char *dst, const void *swap) {
    if (c == nullptr || dst == nullptr) return nullptr;
    int32_t header[6] = {c->size, c->bszdat, c->bszbct, c->bszlkp, c->bctsz, c->datasz};
    dst = MVTP_int_write(header, dst, 6, swap);
    std::memcpy(dst, c->block, static_cast<size_t>(c->datasz));
    if (swap != nullptr) {
        MVTP_cdict copy = *c;
        copy.block = reinterpret_cast<unsigned char *>(dst);
        Attach(&copy);
        SwapBlock(&copy);
    }
    return dst + c->datasz;
}

int MVTP_cdict_read(FILE *file, MVTP_cdict **out, int swap) {
    if (out != nullptr) *out = nullptr;
    mvtp::Reader in(file, swap);
    int32_t h[6];
    for (int32_t &v : h) v = in.Int();
    if (!in.ok() || h[0] < 0 || !ValidWidth(h[1]) || !ValidWidth(h[2]) || !ValidWidth(h[3]) || h[4] < 1 ||
        (h[4] & (h[4] - 1)) != 0 || !in.Fits(h[5])) {
        return 0;
    }
    auto *c = static_cast<MVTP_cdict *>(MVTP_malloc(sizeof(MVTP_cdict)));
    if (c == nullptr) return 0;
    c->size = h[0];
    c->bszdat = h[1];
    c->bszbct = h[2];
    c->bszlkp = h[3];
    c->bctsz = h[4];
    c->datasz = h[5];
    int64_t tables = static_cast<int64_t>(c->size) * c->bszlkp + static_cast<int64_t>(c->bctsz) * c->bszbct;
    // A block in the host's byte order is used as the file holds it; a swapped one is
    // rewritten in place, so it is read into a copy.
    bool read = false;
    if (tables <= c->datasz && !swap) {
        read = MVTP_fview_take(file, c->datasz, &c->stored) == 1;
        if (read) in.Consumed(c->datasz);
        c->block = const_cast<unsigned char *>(c->stored.bytes);
    } else if (tables <= c->datasz) {
        c->block = static_cast<unsigned char *>(MVTP_malloc(static_cast<size_t>(c->datasz) + 1));
        read = c->block != nullptr && in.Bytes(c->block, c->datasz);
    }
    if (!read) {
        MVTP_cdict_delete(c);
        return 0;
    }
    Attach(c);
    if (!BlockIsSound(c, swap)) {
        MVTP_cdict_delete(c);
        return 0;
    }
    if (swap) SwapBlock(c);
    if (out != nullptr) {
        *out = c;
    } else {
        MVTP_cdict_delete(c);
    }
    return static_cast<int>(in.read());
}

MVTP_cdict *MVTPPy_cdict_load(const char *path) {
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr) return nullptr;
    MVTP_cdict *c = nullptr;
    MVTP_cdict_read(f, &c, 0);
    std::fclose(f);
    return c;
}

int MVTPPy_cdict_write(const MVTP_cdict *c, MVTP_fixedbuf *out) {
    int need = MVTP_cdict_write_sz(c);
    if (out == nullptr) return need;
    if (c == nullptr || out->size < need) return -1;
    MVTP_cdict_write(c, out->buf, nullptr);
    return 0;
}

void TEMP_cdict_print(const MVTP_cdict *c) {
    if (c == nullptr) return;
    std::printf("size: %d bctsz: %d datasz: %d\n", c->size, c->bctsz, c->datasz);
    std::printf("bszlkp: %d bszbct: %d bszdat: %d\n", c->bszlkp, c->bszbct, c->bszdat);
    std::printf("LOOKUP\n");
    for (int k = 1; k <= c->size; ++k) std::printf("%s %d\n", MVTP_cdict_idx(c, k), k);
    std::printf("BUCKET OFFSETS\n");
    for (int b = 0; b < c->bctsz; ++b) {
        std::printf("%d %d\n", b + 1, static_cast<int>(MVTP_read_bytes(Num(c->buckets + b * c->bszbct), c->bszbct)));
    }
    std::printf("BUCKET CONTENTS\n");
    for (int b = 0; b < c->bctsz; ++b) {
        std::printf("BUCKET %d", b + 1);
        const unsigned char *p = c->entries + MVTP_read_bytes(Num(c->buckets + b * c->bszbct), c->bszbct);
        while (*p != 0) {
            std::printf(" %s:%d", reinterpret_cast<const char *>(p + 1),
                        static_cast<int>(MVTP_read_bytes(reinterpret_cast<const char *>(p + 2 + *p), c->bszdat)));
            p += 2 + *p + c->bszdat;
        }
        std::printf("\n");
    }
}

// ---- Dictionary ------------------------------------------------------------------------

MVTP_dict *MVTP_dict_new_empty(int n) {
    if (n <= 0) n = kKeyGrowth;
    auto *d = static_cast<MVTP_dict *>(MVTP_malloc(sizeof(MVTP_dict)));
    if (d == nullptr) return nullptr;
    d->hash = MVTP_hash_new(n, 1);
    d->keys = static_cast<char **>(MVTP_calloc(static_cast<size_t>(n), sizeof(char *)));
    if (d->hash == nullptr || d->keys == nullptr) {
        MVTP_hash_delete(d->hash);
        MVTP_free(d->keys);
        MVTP_free(d);
        return nullptr;
    }
    d->mode = 1;
    d->keycap = n;
    return d;
}

namespace {

int AddEntry(MVTP_dict *d, const char *key, int len, bool copy) {
    if (d == nullptr || d->mode != 1 || key == nullptr || len <= 0) return 0;
    int scale = d->stride != 0 ? d->stride : 1;
    // Room for one more key first, so that a key the table takes always gets its place.
    if (d->count >= d->keycap) {
        char **keys = static_cast<char **>(MVTP_calloc(static_cast<size_t>(d->keycap) + kKeyGrowth, sizeof(char *)));
        if (keys == nullptr) return 0;
        std::memcpy(keys, d->keys, static_cast<size_t>(d->keycap) * sizeof(char *));
        MVTP_free(d->keys);
        d->keys = keys;
        d->keycap += kKeyGrowth;
    }
    int added = 0;
    const MVTP_hashentry *e = copy ? MVTP_hash_find_or_insert(d->hash, key, len, d->count + 1, &added)
                                   : MVTP_hash_find_or_insert_kept(d->hash, key, len, d->count + 1, &added);
    if (e == nullptr) return 0;
    if (!added) return e->value * scale;
    d->keys[d->count++] = e->key;
    d->keybytes += len + 1;
    return d->count * scale;
}

}  // namespace

int MVTP_dict_add_entry(MVTP_dict *d, const char *key, int len) { return AddEntry(d, key, len, true); }
int MVTP_dict_add_kept(MVTP_dict *d, const char *key, int len) { return AddEntry(d, key, len, false); }

int MVTP_dict_lookup_word(const MVTP_dict *d, const char *key, int len) {
    if (d == nullptr || key == nullptr || len <= 0) return 0;
    int k;
    if (d->mode == 1) {
        const MVTP_hashentry *e = MVTP_hash_match(d->hash, key, len);
        k = e ? e->value : 0;
    } else {
        k = MVTP_cdict_word(d->compact, key, len);
    }
    return d->stride != 0 ? k * d->stride : k;
}

const char *MVTP_dict_lookup_index(const MVTP_dict *d, int k) {
    if (d == nullptr) return MVTP_EMPTY_STRING;
    if (d->mode == 0) return MVTP_cdict_idx(d->compact, k);
    int64_t at = d->stride != 0 ? static_cast<int64_t>(k) * d->stride : k;
    if (at < 1 || at > d->count) return MVTP_EMPTY_STRING;
    return d->keys[at - 1];
}

int MVTP_dict_size(const MVTP_dict *d) {
    if (d == nullptr) return 0;
    return d->mode == 1 ? d->count : MVTP_cdict_sz(d->compact);
}

int MVTP_dict_set_loc(MVTP_dict *d, int stride) {
    if (d == nullptr) return 0;
    d->stride = stride;
    return 1;
}

int MVTP_dict_delete(MVTP_dict *d) {
    if (d == nullptr) return 1;
    MVTP_hash_delete(d->hash);
    MVTP_free(d->keys);
    MVTP_cdict_delete(d->compact);
    MVTP_free(d);
    return 1;
}

int MVTP_dict_write_sz(const MVTP_dict *d) {
    bool made = false;
    MVTP_cdict *c = EnsureCompact(d, &made);
    int size = MVTP_cdict_write_sz(c);
    if (made) MVTP_cdict_delete(c);
    return size;
}

char *MVTP_dict_write(const MVTP_dict *d, char *dst, const void *swap) {
    bool made = false;
    MVTP_cdict *c = EnsureCompact(d, &made);
    char *end = MVTP_cdict_write(c, dst, swap);
    if (made) MVTP_cdict_delete(c);
    return end;
}

int MVTP_dict_read(FILE *file, MVTP_dict **out, int swap, void *) {
    if (out != nullptr) *out = nullptr;
    MVTP_cdict *c = nullptr;
    int bytes = MVTP_cdict_read(file, &c, swap);
    if (c == nullptr) return 0;
    auto *d = static_cast<MVTP_dict *>(MVTP_malloc(sizeof(MVTP_dict)));
    if (d == nullptr) {
        MVTP_cdict_delete(c);
        return 0;
    }
    d->mode = 0;
    d->compact = c;
    d->count = c->size;
    if (out != nullptr) {
        *out = d;
    } else {
        MVTP_dict_delete(d);
    }
    return bytes;
}
