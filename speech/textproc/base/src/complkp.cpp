// The compact lookup: key/value text pairs coded with byte pairs and two Huffman trees,
// grouped in blocks found through an index dictionary. Fed by database reads (or a
// builder through the setters); feeds the lexicon manager its compressed lexicons.
#include <mvtp/dict.h>
#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "reader.h"

namespace {

constexpr int kMaxLiterals = 255;
constexpr int kMaxNodes = 65536;
constexpr int kMaxKeyLength = 255;      // a key's length is one byte
constexpr int kMaxValueLength = 65535;  // bounds the caller's lookup buffer
constexpr int kHeaderBytes = 36;        // the nine leading int32
constexpr int kStackDepth = 512;        // pair expansion: 256 codes deep at most, when sound

enum { kMatch = 1, kNoMatch = 0, kCorrupt = -1, kSortsBefore = -2 };

bool CountsAreSound(int64_t datalen, int klit, int vlit, int knodes, int vnodes, int maxkey, int maxval, int spec,
                    int nidx) {
    return datalen >= 0 && klit >= 0 && klit <= kMaxLiterals && vlit >= 0 && vlit <= kMaxLiterals && knodes >= 0 &&
           knodes <= kMaxNodes && vnodes >= 0 && vnodes <= kMaxNodes && maxkey >= 0 && maxkey <= kMaxKeyLength &&
           maxval >= 0 && maxval <= kMaxValueLength && spec >= 0 && nidx >= 0;
}

bool AllocateParts(MVTP_complkp *c) {
    c->ktree = static_cast<MVTP_complkp_node *>(MVTP_calloc(static_cast<size_t>(c->knodes) + 1, sizeof(MVTP_complkp_node)));
    c->vtree = static_cast<MVTP_complkp_node *>(MVTP_calloc(static_cast<size_t>(c->vnodes) + 1, sizeof(MVTP_complkp_node)));
    c->offsets = static_cast<int32_t *>(MVTP_calloc(static_cast<size_t>(c->nidx) + 1, sizeof(int32_t)));
    return c->ktree && c->vtree && c->offsets;
}

}  // namespace

// Shortcuts of a lookup read from a source, whose trees and pair tables no longer change:
// the walk of each tree over every next 8 bits, and the expansion of every symbol that
// expands to a few bytes. Entries no shortcut covers (fewer than 8 bits left, a longer
// expansion) take the bit-by-bit walk and the stack, with the same results.
struct MVTP_complkp_tables {
    struct Step {
        int32_t node;   // the symbol of a leaf, else the node the walk stands at
        int8_t bits;    // bits consumed
        int8_t kind;    // kLeaf, kInside or kBroken
    };
    static constexpr int kExpanded = 32;
    struct Expansion {
        uint8_t len;  // 0: none kept
        unsigned char bytes[kExpanded];
    };
    Step ksteps[256], vsteps[256];
    Expansion kexp[256], vexp[256];
};

namespace {

using Tables = MVTP_complkp_tables;
enum { kLeaf = 0, kInside = 1, kBroken = 2 };

// The whole expansion of a symbol through pair tables, into out; its length, or -1 when
// the stack or cap bytes would be passed. Both decoding paths expand with it.
int ExpandInto(int symbol, int literals, const unsigned char *left, const unsigned char *right, unsigned char *out,
               int cap) {
    unsigned char stack[kStackDepth];
    int top = 0, n = 0;
    stack[top++] = static_cast<unsigned char>(symbol);
    while (top > 0) {
        int s = stack[--top];
        if (s < literals) {
            if (n + 1 > cap) return -1;
            out[n++] = left[s];
        } else {
            if (top + 2 > kStackDepth) return -1;
            stack[top++] = right[s];
            stack[top++] = left[s];
        }
    }
    return n;
}

void BuildSteps(const MVTP_complkp_node *tree, int nodes, Tables::Step *steps) {
    for (int pattern = 0; pattern < 256; ++pattern) {
        Tables::Step &st = steps[pattern];
        st = {0, 0, kBroken};
        if (nodes <= 0) continue;
        int node = 0, bits = 0;
        bool broken = false;
        while (tree[node].right != 0 && bits < 8) {
            int b = (pattern >> (7 - bits)) & 1;
            ++bits;
            node = b ? tree[node].right : tree[node].left;
            if (node < 0 || node >= nodes) {
                broken = true;
                break;
            }
        }
        if (broken) continue;
        st.bits = static_cast<int8_t>(bits);
        if (tree[node].right != 0) {
            st = {node, static_cast<int8_t>(bits), kInside};
        } else if (tree[node].symbol >= 0 && tree[node].symbol <= 255) {
            st = {tree[node].symbol, static_cast<int8_t>(bits), kLeaf};
        }
    }
}

void BuildExpansions(int literals, const unsigned char *left, const unsigned char *right, Tables::Expansion *exp) {
    for (int s = 0; s < 256; ++s) {
        int n = ExpandInto(s, literals, left, right, exp[s].bytes, Tables::kExpanded);
        exp[s].len = static_cast<uint8_t>(n > 0 ? n : 0);
    }
}

Tables *BuildTables(const MVTP_complkp *c) {
    auto *t = static_cast<Tables *>(MVTP_malloc(sizeof(Tables)));
    if (t == nullptr) return nullptr;
    BuildSteps(c->ktree, c->knodes, t->ksteps);
    BuildSteps(c->vtree, c->vnodes, t->vsteps);
    BuildExpansions(c->klit, c->kleft, c->kright, t->kexp);
    BuildExpansions(c->vlit, c->vleft, c->vright, t->vexp);
    return t;
}

// Decoding state of one entry: the bits it holds and the bytes produced so far.
struct Decoder {
    const MVTP_complkp *c;
    int64_t bit, bitend;  // bit positions in the entry area
    char *out;
    int written = 0;      // key and value bytes, without the key's NUL
    int w = 0;            // write position in out

    // One symbol from a tree, or -1 when the entry or the tree is corrupt.
    int Symbol(const MVTP_complkp_node *tree, int nodes, const Tables::Step *steps) {
        if (nodes <= 0) return -1;
        int node = 0;
        // With 8 bits left in the entry the next 8 are read at once; when the bit
        // position is byte-aligned they lie in one byte, which keeps the read inside
        // the entry.
        if (steps != nullptr && bitend - bit >= 8) {
            const int64_t at = bit >> 3;
            const int shift = static_cast<int>(bit & 7);
            const unsigned next = shift == 0 ? c->data[at] : ((c->data[at] << 8 | c->data[at + 1]) >> (8 - shift)) & 0xffu;
            const Tables::Step &st = steps[next];
            if (st.kind == kBroken) return -1;
            bit += st.bits;
            if (st.kind == kLeaf) return st.node;
            node = st.node;
        }
        while (tree[node].right != 0) {
            if (bit >= bitend) return -1;
            int b = (c->data[bit >> 3] >> (7 - (bit & 7))) & 1;
            ++bit;
            node = b ? tree[node].right : tree[node].left;
            if (node < 0 || node >= nodes) return -1;
        }
        int s = tree[node].symbol;
        return s >= 0 && s <= 255 ? s : -1;
    }

    // Appends a symbol's expansion; the last byte, or -1 when it is corrupt.
    int Expand(int symbol, int literals, const unsigned char *left, const unsigned char *right,
               const Tables::Expansion *exp) {
        const int room = c->maxkey + c->maxval + 1 - written;
        int n = 0;
        auto *to = reinterpret_cast<unsigned char *>(out + w);
        if (exp != nullptr && exp[symbol].len > 0 && exp[symbol].len <= room) {
            n = exp[symbol].len;
            std::memcpy(to, exp[symbol].bytes, static_cast<size_t>(n));
        } else {
            n = ExpandInto(symbol, literals, left, right, to, room > 0 ? room : 0);
        }
        if (n < 0) return -1;
        written += n;
        w += n;
        return n > 0 ? to[n - 1] : -1;
    }
};

// Decodes the entry at offset off of the entry area. With key_only, a keyed decode whose
// key equals the entry's stops there with kMatch, its value left undecoded.
int DecodeAt(const MVTP_complkp *c, int64_t off, const char *key, int len, char *out, char **value,
             bool key_only = false) {
    out[0] = '\0';
    if (value) *value = out;
    if (off < 0 || off + 2 > c->datalen) return kCorrupt;
    int64_t end = off + 1 + c->data[off];
    int klen = c->data[off + 1];
    bool keyed = key != nullptr && len != 0 && key[0] != '\0';
    if (keyed) {
        if (len < 0) len = static_cast<int>(std::strlen(key));
        if (klen != len) return kNoMatch;
    }
    if (end > c->datalen || c->data[off] < 1 || klen == 0) return kCorrupt;
    Decoder d{c, (off + 2) * 8, end * 8, out};
    const Tables *t = c->tables;
    // A keyed lookup passes over most entries of a block: each is left at its first byte
    // that differs from the key, with the order strncmp would give.
    int same = 0;  // leading bytes known equal to the key's
    while (d.written < klen) {
        int s = d.Symbol(c->ktree, c->knodes, t ? t->ksteps : nullptr);
        if (s < 0 || d.Expand(s, c->klit, c->kleft, c->kright, t ? t->kexp : nullptr) < 0) return kCorrupt;
        if (!keyed) continue;
        const int known = d.w < klen ? d.w : klen;
        while (same < known && out[same] == key[same]) ++same;
        if (same < known) {
            const bool ended = std::memchr(key, '\0', static_cast<size_t>(same)) != nullptr;
            const int order = ended ? 0 : static_cast<unsigned char>(key[same]) - static_cast<unsigned char>(out[same]);
            out[0] = '\0';
            return order < 0 ? kSortsBefore : kNoMatch;
        }
    }
    if (d.written > klen) return kCorrupt;
    out[d.w++] = '\0';
    if (value) *value = out + d.w;
    if (key_only && keyed) return kMatch;
    for (;;) {
        int s = d.Symbol(c->vtree, c->vnodes, t ? t->vsteps : nullptr);
        int last = s < 0 ? -1 : d.Expand(s, c->vlit, c->vleft, c->vright, t ? t->vexp : nullptr);
        if (last < 0) return kCorrupt;
        if (last == 0) return kMatch;
    }
}

int64_t NextEntry(const MVTP_complkp *c, int64_t off) { return off + 1 + c->data[off]; }

// n serialised nodes, three int32 each in field order, into tree.
bool ReadNodes(FILE *file, mvtp::Reader &in, MVTP_complkp_node *tree, int n) {
    static_assert(sizeof(MVTP_complkp_node) == 3 * sizeof(int32_t), "a node is its three fields");
    if (n == 0) return true;
    if (!in.Fits(12LL * n)) return false;
    if (MVTP_int_read(file, &tree[0].left, 3 * n, in.swap()) != 3 * n) return in.Fail();
    in.Consumed(12LL * n);
    return true;
}

int SetRow(unsigned char *left, unsigned char *right, int symbol, int l, int r) {
    if (symbol < 0 || symbol > 255 || l < 0 || l > 255 || r < 0 || r > 255) return 0;
    left[symbol] = static_cast<unsigned char>(l);
    right[symbol] = static_cast<unsigned char>(r);
    return 1;
}

int SetNode(MVTP_complkp_node *tree, int nodes, int node, int l, int r, int symbol) {
    if (tree == nullptr || node < 0 || node >= nodes) return 0;
    tree[node] = {l, r, symbol};
    return 1;
}

int64_t WrittenLength(const MVTP_complkp *c) {
    int dict = MVTP_dict_write_sz(c->index);
    if (dict <= 0) return -1;
    return kHeaderBytes + dict + 4LL * c->nidx + 4 * 256 + 12LL * (c->knodes + c->vnodes) + c->datalen;
}

}  // namespace

// The entries of one block of a read lookup, grouped by their stored key length: the
// prefixes of a Japanese word share their first character's block, of some 600 entries,
// and each search passed over all those of other lengths.
namespace {
struct MemoBlock {
    uint64_t serial;     // the lookup whose block it is, 0 for none
    int64_t from, to;    // the block's span
    int32_t n, cap;      // entries, and room for them
    int32_t *order;      // the entries' offsets, by key length and then as they lie
    int32_t start[258];  // key length k's entries at order[start[k]] .. order[start[k + 1]]
    bool last_other[256];  // whether the block's last entry is of another length than k
    int64_t undecided;   // an entry at the area's last byte (no length byte), or -1
    uint64_t used;       // the memo's clock when it was last searched
};
}  // namespace

// The blocks a caller's keyed searches walked last. A Japanese word search moves through
// a sentence a few characters ahead and back again, so that one block kept was walked
// again some six times over. A memo belongs to its caller's lookup state, so the shared
// lookup is never written.
struct MVTP_complkp_memo {
    static constexpr int kBlocks = 32;
    MemoBlock blocks[kBlocks];
    uint64_t clock;
};

namespace {

// Walks the block once into m; false (m left empty) when it cannot hold it.
bool Remember(const MVTP_complkp *c, int64_t from, int64_t to, MemoBlock *m) {
    m->serial = 0;
    int32_t count[257] = {};
    int n = 0, last = -1;
    m->undecided = -1;
    for (int64_t off = from; off < to; off = NextEntry(c, off)) {
        if (off + 2 > c->datalen) {
            m->undecided = off;
            last = -1;
            continue;
        }
        last = c->data[off + 1];
        ++count[last];
        ++n;
    }
    if (n > m->cap) {
        auto *order = static_cast<int32_t *>(MVTP_malloc(sizeof(int32_t) * static_cast<size_t>(n)));
        if (order == nullptr) return false;
        MVTP_free(m->order);
        m->order = order;
        m->cap = n;
    }
    m->start[0] = 0;
    for (int k = 0; k < 257; ++k) m->start[k + 1] = m->start[k] + count[k];
    int32_t at[257];
    std::memcpy(at, m->start, sizeof at);
    for (int64_t off = from; off < to; off = NextEntry(c, off))
        if (off + 2 <= c->datalen) m->order[at[c->data[off + 1]]++] = static_cast<int32_t>(off);
    for (int k = 0; k < 256; ++k) m->last_other[k] = last >= 0 && last != k;
    m->n = n;
    m->from = from;
    m->to = to;
    m->serial = c->serial;
    return true;
}

// The caller's memo of the block, walked now in place of the longest unsearched one when
// it is not kept; null when no memo can hold it.
const MemoBlock *Remembered(const MVTP_complkp *c, int64_t from, int64_t to, MVTP_complkp_lkp *l) {
    if (l->memo == nullptr) l->memo = static_cast<MVTP_complkp_memo *>(MVTP_calloc(1, sizeof(MVTP_complkp_memo)));
    MVTP_complkp_memo *memo = l->memo;
    if (memo == nullptr) return nullptr;
    MemoBlock *oldest = &memo->blocks[0];
    for (MemoBlock &b : memo->blocks) {
        if (b.serial == c->serial && b.from == from && b.to == to) {
            b.used = ++memo->clock;
            return &b;
        }
        if (b.used < oldest->used) oldest = &b;
    }
    if (!Remember(c, from, to, oldest)) return nullptr;
    oldest->used = ++memo->clock;
    return oldest;
}

// A keyed search of a remembered block. The entries of one key length lie in key order,
// so the first that does not sort before the key is found by halving, comparing keys only,
// and only that entry's value is decoded: the answer the scan in order gives on a sound
// block. A miss leaves the buffer empty, as the scan's last decode does. Whatever the scan
// treats entry by entry (a corrupt entry met, a key holding a NUL, which compares as ended,
// the block's undecidable last byte) is left to it: kCorrupt asks for the scan.
int HalvingSearch(const MVTP_complkp *c, const MemoBlock *m, const char *key, int len, MVTP_complkp_lkp *l) {
    const int32_t end = m->start[len + 1];
    int32_t lo = m->start[len], hi = end;
    if (lo == hi || m->undecided >= 0 || std::memchr(key, '\0', static_cast<size_t>(len)) != nullptr) return kCorrupt;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const int r = DecodeAt(c, m->order[mid], key, len, l->buf, nullptr, true);
        if (r == kCorrupt) return kCorrupt;
        if (r == kNoMatch)
            lo = mid + 1;  // the entry sorts before the key
        else
            hi = mid;
    }
    if (lo < end) {
        const int r = DecodeAt(c, m->order[lo], key, len, l->buf, &l->value);
        if (r == kMatch) l->pos = static_cast<int32_t>(NextEntry(c, m->order[lo]));
        if (r == kMatch || r == kSortsBefore) return r;
        return kCorrupt;
    }
    l->buf[0] = '\0';
    l->value = l->buf;
    return kNoMatch;
}

}  // namespace

MVTP_complkp *MVTP_complkp_new(void) {
    static std::atomic<uint64_t> made{0};
    auto *c = static_cast<MVTP_complkp *>(MVTP_malloc(sizeof(MVTP_complkp)));
    if (c != nullptr) c->serial = made.fetch_add(1, std::memory_order_relaxed) + 1;
    return c;
}

void MVTP_complkp_delete(MVTP_complkp *c) {
    if (c == nullptr) return;
    if (c->stored.bytes != nullptr)
        MVTP_fview_release(&c->stored);
    else
        MVTP_free(c->data);
    MVTP_dict_delete(c->index);
    MVTP_free(c->tables);
    MVTP_free(c->offsets);
    MVTP_free(c->ktree);
    MVTP_free(c->vtree);
    MVTP_free(c);
}

MVTP_complkp *MVTP_complkp_read_check(FILE *file, int swap, void *, int limit) {
    if (static_cast<uint32_t>(limit) <= 35) return nullptr;
    mvtp::Reader in(file, swap);
    int32_t h[9];
    for (int32_t &v : h) v = in.Int();
    if (!in.ok() || static_cast<uint32_t>(h[0]) > static_cast<uint32_t>(limit) ||
        !CountsAreSound(h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8])) {
        return nullptr;
    }
    MVTP_complkp *c = MVTP_complkp_new();
    if (c == nullptr) return nullptr;
    c->datalen = h[0];
    c->klit = h[1];
    c->vlit = h[2];
    c->knodes = h[3];
    c->vnodes = h[4];
    c->maxkey = h[5];
    c->maxval = h[6];
    c->idxspec = h[7];
    c->nidx = h[8];
    c->nset = c->nidx;
    MVTP_dict *index = nullptr;
    int dict_bytes = MVTP_dict_read(file, &index, swap, nullptr);
    c->index = index;
    in.Consumed(dict_bytes);
    int64_t rest = 4LL * c->nidx + 4 * 256 + 12LL * (c->knodes + c->vnodes) + c->datalen;
    bool sound = index != nullptr && in.ok() && in.Fits(rest) &&
                 (limit < 0 || kHeaderBytes + dict_bytes + rest <= limit) && AllocateParts(c);
    if (sound && c->nidx > 0) sound = MVTP_int_read(file, c->offsets, c->nidx, swap) == c->nidx;
    if (sound) in.Consumed(4LL * c->nidx);
    for (int i = 0; sound && i < c->nidx; ++i) sound = c->offsets[i] >= 0 && c->offsets[i] <= c->datalen;
    sound = sound && in.Bytes(c->kleft, 256) && in.Bytes(c->kright, 256) && in.Bytes(c->vleft, 256) &&
            in.Bytes(c->vright, 256);
    // Each tree in one read: through the engine's record every read is a seek and a read.
    sound = sound && ReadNodes(file, in, c->ktree, c->knodes) && ReadNodes(file, in, c->vtree, c->vnodes);
    // The entry area is most of a lexicon and a sentence reads a few of its blocks: it is
    // kept as stored.
    sound = sound && in.ok() && in.Fits(c->datalen) && MVTP_fview_take(file, c->datalen, &c->stored);
    if (sound) {
        in.Consumed(c->datalen);
        c->data = const_cast<unsigned char *>(c->stored.bytes);
    }
    if (sound) sound = (c->tables = BuildTables(c)) != nullptr;
    if (!sound) {
        MVTP_complkp_delete(c);
        return nullptr;
    }
    return c;
}

MVTP_complkp *MVTP_complkp_read(FILE *file, int swap, void *extra) { return MVTP_complkp_read_check(file, swap, extra, -1); }

MVTP_complkp *MVTPPy_complkp_load(const char *path) {
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr) return nullptr;
    long size = MVTP_filesize(f);
    MVTP_complkp *c = size > INT32_MAX ? nullptr : MVTP_complkp_read_check(f, 0, nullptr, static_cast<int>(size));
    std::fclose(f);
    return c;
}

MVTP_complkp_lkp *MVTP_complkp_lkp_new(int size) {
    if (size <= 0) return nullptr;
    auto *l = static_cast<MVTP_complkp_lkp *>(MVTP_calloc(1, sizeof(MVTP_complkp_lkp)));
    if (l == nullptr) return nullptr;
    l->buf = static_cast<char *>(MVTP_malloc(static_cast<size_t>(size)));
    if (l->buf == nullptr) {
        MVTP_free(l);
        return nullptr;
    }
    l->size = size;
    l->key = l->buf;
    l->value = l->buf;
    l->pos = -1;
    return l;
}

void MVTP_complkp_lkp_delete(MVTP_complkp_lkp *l) {
    if (l == nullptr) return;
    if (l->memo)
        for (MemoBlock &b : l->memo->blocks) MVTP_free(b.order);
    MVTP_free(l->memo);
    MVTP_free(l->buf);
    MVTP_free(l->word);
    MVTP_free(l);
}

int MVTP_complkp_bufsz(const MVTP_complkp *c) { return c ? c->maxkey + c->maxval + 2 : 0; }

int MVTP_complkp_decode(const MVTP_complkp *c, const unsigned char *entry, const char *key, int len, char *out,
                        char **value) {
    if (c == nullptr || entry == nullptr || out == nullptr || c->data == nullptr || entry < c->data ||
        entry >= c->data + c->datalen) {
        if (out) out[0] = '\0';
        return kCorrupt;
    }
    return DecodeAt(c, entry - c->data, key, len, out, value);
}

int MVTP_complkp_lookup(const MVTP_complkp *c, const char *key, int len, MVTP_complkp_lkp *l) {
    if (c == nullptr || l == nullptr || l->size < MVTP_complkp_bufsz(c) || c->data == nullptr) return 0;
    l->key = l->buf;
    bool keyed = key != nullptr && len != 0 && key[0] != '\0';
    if (keyed && len < 0) len = static_cast<int>(std::strlen(key));
    if (keyed && l->pos < 0) {
        char ik[4];
        const char *idxkey = key;
        int iklen = len < c->idxspec ? len : c->idxspec;
        if (c->idxspec > 256) {
            int bits = c->idxspec - 256 < 32 ? c->idxspec - 256 : 32;
            MVTP_hash_function(key, len, reinterpret_cast<unsigned char *>(ik), bits);
            idxkey = ik;
            iklen = (bits + 7) / 8;
        }
        int block = MVTP_dict_lookup_word(c->index, idxkey, iklen) - 1;
        if (block < 0 || block >= c->nidx) return 0;
        int64_t off = c->offsets[block];
        int64_t end = block + 1 < c->nidx ? c->offsets[block + 1] : c->datalen;
        if (end > c->datalen) end = c->datalen;
        // A read lookup's block is taken from the caller's memo of it, where only the
        // entries of the key's length are visited, in the order they lie.
        const MemoBlock *m = c->tables != nullptr && len < 256 ? Remembered(c, off, end, l) : nullptr;
        if (m != nullptr) {
            const int halved = HalvingSearch(c, m, key, len, l);
            if (halved != kCorrupt) return halved == kMatch;
            for (int32_t i = m->start[len]; i < m->start[len + 1]; ++i) {
                int r = DecodeAt(c, m->order[i], key, len, l->buf, &l->value);
                if (r == kMatch) {
                    l->pos = static_cast<int32_t>(NextEntry(c, m->order[i]));
                    return 1;
                }
                if (r == kSortsBefore) return 0;
            }
            if (m->undecided >= 0) {
                // Always the block's last entry; the decoder finds it corrupt.
                DecodeAt(c, m->undecided, key, len, l->buf, &l->value);
            } else if (m->last_other[len]) {
                l->buf[0] = '\0';
                l->value = l->buf;
            }
            return 0;
        }
        // A block can hold hundreds of entries (a Japanese lexicon's blocks do): those of
        // another key length are passed over here, leaving the buffer as the decoder
        // would.
        bool passed_last = false;
        for (; off < end; off = NextEntry(c, off)) {
            passed_last = off + 2 <= c->datalen && c->data[off + 1] != len;
            if (passed_last) continue;
            int r = DecodeAt(c, off, key, len, l->buf, &l->value);
            if (r == kMatch) {
                // Kept at the end of the data (not -1) so that the next keyed call
                // reports no further entry instead of starting over.
                l->pos = static_cast<int32_t>(NextEntry(c, off));
                return 1;
            }
            if (r == kSortsBefore) return 0;
        }
        if (passed_last) {
            l->buf[0] = '\0';
            l->value = l->buf;
        }
        return 0;
    }
    if (!keyed && l->pos < 0) l->pos = 0;
    if (l->pos >= c->datalen) {
        l->pos = -1;
        return 0;
    }
    int64_t off = l->pos;
    int r = DecodeAt(c, off, keyed ? key : nullptr, keyed ? len : 0, l->buf, &l->value);
    int64_t next = NextEntry(c, off);
    l->pos = next < c->datalen || (keyed && r == kMatch) ? static_cast<int32_t>(next) : -1;
    return r == kMatch ? 1 : 0;
}

int MVTP_complkp_writetxt(const MVTP_complkp *c, const char *path) {
    FILE *f = path ? std::fopen(path, "w") : nullptr;
    if (f == nullptr) return 0;
    MVTP_complkp_lkp *l = MVTP_complkp_lkp_new(MVTP_complkp_bufsz(c));
    if (l != nullptr && c != nullptr && c->datalen > 0) {
        l->pos = 0;
        do {
            if (MVTP_complkp_lookup(c, nullptr, 0, l)) std::fprintf(f, "%s\t%s\n", l->key, l->value);
        } while (l->pos > 0);
    }
    MVTP_complkp_lkp_delete(l);
    return std::fclose(f) == 0 ? 1 : 0;
}

int MVTP_tpobj_complkp_write(const MVTP_complkp *c, char *dst, const void *swap) {
    if (c == nullptr) return 0;
    int64_t written = WrittenLength(c);
    if (written < 0 || written + 8 > INT32_MAX) return 0;
    if (dst == nullptr) return static_cast<int>(written + 8);
    int32_t h[9] = {c->datalen, c->klit, c->vlit, c->knodes, c->vnodes, c->maxkey, c->maxval, c->idxspec, c->nidx};
    dst = MVTP_int_write(h, dst, 9, swap);
    dst = MVTP_dict_write(c->index, dst, swap);
    if (dst == nullptr) return 0;
    dst = MVTP_int_write(c->offsets, dst, c->nidx, swap);
    for (const unsigned char *table : {c->kleft, c->kright, c->vleft, c->vright}) {
        std::memcpy(dst, table, 256);
        dst += 256;
    }
    for (int i = 0; i < c->knodes; ++i) dst = MVTP_int_write(&c->ktree[i].left, dst, 3, swap);
    for (int i = 0; i < c->vnodes; ++i) dst = MVTP_int_write(&c->vtree[i].left, dst, 3, swap);
    if (c->datalen > 0) std::memcpy(dst, c->data, static_cast<size_t>(c->datalen));
    return 1;
}

int MVTPPy_complkp_write(const MVTP_complkp *c, MVTP_fixedbuf *out) {
    int need = MVTP_tpobj_complkp_write(c, nullptr, nullptr);
    if (out == nullptr) return need;
    if (need <= 0 || out->size < need) return -1;
    return MVTP_tpobj_complkp_write(c, out->buf, nullptr) ? 0 : -1;
}

int MVTP_complkp_init(MVTP_complkp *c, unsigned char *data, int len, int klit, int vlit, int knodes, int vnodes,
                      int maxkey, int maxval, int nidx, int copy) {
    if (c == nullptr || (data == nullptr && len > 0) ||
        !CountsAreSound(len, klit, vlit, knodes, vnodes, maxkey, maxval, 0, nidx)) {
        return 0;
    }
    c->datalen = len;
    c->klit = klit;
    c->vlit = vlit;
    c->knodes = knodes;
    c->vnodes = vnodes;
    c->maxkey = maxkey;
    c->maxval = maxval;
    c->nidx = nidx;
    c->nset = 0;
    if (copy) {
        c->data = static_cast<unsigned char *>(MVTP_malloc(static_cast<size_t>(len) + 1));
        if (c->data == nullptr) return 0;
        if (len > 0) std::memcpy(c->data, data, static_cast<size_t>(len));
    } else {
        c->data = data;
    }
    c->index = MVTP_dict_new_empty(nidx);
    return c->index != nullptr && AllocateParts(c) ? 1 : 0;
}

int MVTP_complkp_setbpdeck(MVTP_complkp *c, int symbol, int left, int right) {
    return c ? SetRow(c->kleft, c->kright, symbol, left, right) : 0;
}
int MVTP_complkp_setbpdecv(MVTP_complkp *c, int symbol, int left, int right) {
    return c ? SetRow(c->vleft, c->vright, symbol, left, right) : 0;
}
int MVTP_complkp_sethdeck(MVTP_complkp *c, int node, int left, int right, int symbol) {
    return c ? SetNode(c->ktree, c->knodes, node, left, right, symbol) : 0;
}
int MVTP_complkp_sethdecv(MVTP_complkp *c, int node, int left, int right, int symbol) {
    return c ? SetNode(c->vtree, c->vnodes, node, left, right, symbol) : 0;
}

int MVTP_complkp_setidx(MVTP_complkp *c, const char *idxkey, int spec, int offset) {
    if (c == nullptr || idxkey == nullptr || c->nset >= c->nidx || offset < 0 || offset > c->datalen) return 0;
    if (spec > c->idxspec) c->idxspec = spec;
    int n = spec <= 256 ? MVTP_strnlen(idxkey, spec) : (spec - 256 + 7) / 8;
    if (n > 4 && spec > 256) n = 4;
    c->offsets[c->nset++] = offset;
    return MVTP_dict_add_entry(c->index, idxkey, n) != 0 ? 1 : 0;
}
