// The compact tree object: its record layout, reading with every offset and count checked
// against the node block, writing, and the byte swap of node fields between byte orders.
#include <mvtp/ccart.h>

#include "ccart_layout.h"

#include <cstring>
#include <initializer_list>

namespace {

// MVTP_ccart_write lists these values in the order MVTP_ccart_read_limit takes them out, so the
// two must change together.
constexpr int kHeaderInts = 8;  // tree count, width, five field widths, data length

bool GoodWidth(int w) { return w == 1 || w == 2 || w == 4; }

// The node block holds every tree's nodes, and the scores when its length says so.
bool Consistent(MVTP_ccart *c) {
    if (c->ntrees < 0 || c->width < 0 || c->datalen < 0) return false;
    // Widths are checked before they are summed, so an inner node is 4 to 16 bytes and the
    // products below stay within 64 bits.
    for (int w : {c->qwidth, c->vwidth, c->ywidth, c->nwidth, c->lwidth})
        if (!GoodWidth(w)) return false;
    c->innersize = c->qwidth + c->vwidth + c->ywidth + c->nwidth;
    int64_t nodes = 0;
    for (int i = 0; i < c->ntrees; ++i) {
        const MVTP_ccart_tree &t = c->trees[i];
        if (t.offset < 0 || t.nleaves < 0 || t.ninner < 0) return false;
        int64_t bytes = static_cast<int64_t>(t.nleaves) * c->lwidth + static_cast<int64_t>(t.ninner) * c->innersize;
        if (t.offset + bytes > c->datalen) return false;
        nodes += bytes;
    }
    // No header field announces scores: they exist when exactly four bytes per tree are left over.
    // Two trees of 11 node bytes each with a datalen of 30 (22 + 8) get the array, while a datalen
    // of 22 leaves scores null.
    if (nodes + 4LL * c->ntrees == c->datalen && c->ntrees > 0)
        c->scores = static_cast<int32_t *>(MVTP_calloc(static_cast<size_t>(c->ntrees), sizeof(int32_t)));
    return true;
}

// Steps p through the leaves and then the inner nodes, in the field order ReadInner uses. Swapping
// twice restores the bytes, so the same routine serves reading and writing.
void SwapTree(const MVTP_ccart *c, unsigned char *p, const MVTP_ccart_tree &t) {
    for (int i = 0; i < t.nleaves; ++i, p += c->lwidth) MVTP_swap_bytes(p, c->lwidth);
    for (int i = 0; i < t.ninner; ++i)
        for (int w : {c->qwidth, c->vwidth, c->ywidth, c->nwidth}) {
            MVTP_swap_bytes(p, w);
            p += w;
        }
}

}  // namespace

namespace ccart_layout {

int32_t NodeBytes(const MVTP_ccart *c) {
    int64_t n = 0;
    for (int i = 0; i < c->ntrees; ++i)
        n += static_cast<int64_t>(c->trees[i].nleaves) * c->lwidth +
             static_cast<int64_t>(c->trees[i].ninner) * c->innersize;
    return static_cast<int32_t>(n);
}

// The scores sit after the last tree's nodes, little-endian.
void StoreScores(MVTP_ccart *c) {
    if (!c->scores) return;
    char *p = reinterpret_cast<char *>(c->data) + NodeBytes(c);
    for (int i = 0; i < c->ntrees; ++i) p = MVTP_write_bytes(p, static_cast<uint32_t>(c->scores[i]), 4);
}

void LoadScores(MVTP_ccart *c) {
    if (!c->scores) return;
    const char *p = reinterpret_cast<const char *>(c->data) + NodeBytes(c);
    for (int i = 0; i < c->ntrees; ++i, p += 4) c->scores[i] = static_cast<int32_t>(MVTP_read_bytes(p, 4));
}

MVTP_ccart *New() {
    // Zeroed memory lets MVTP_ccart_delete run on a half-filled object, which is how failed reads
    // and builds clean up.
    auto *c = static_cast<MVTP_ccart *>(MVTP_calloc(1, sizeof(MVTP_ccart)));
    if (!c) return nullptr;
    c->padded = MVTP_dystr_new("", 0);
    c->out = MVTP_dystr_new("", 0);
    if (!c->padded || !c->out) {
        MVTP_ccart_delete(c);
        return nullptr;
    }
    return c;
}

}  // namespace ccart_layout

void MVTP_ccart_delete(MVTP_ccart *c) {
    if (!c) return;
    MVTP_free(c->trees);
    MVTP_free(c->data);
    if (c->letters) MVTP_dict_delete(c->letters);
    if (c->values) MVTP_dict_delete(c->values);
    if (c->leaves) MVTP_strarray_delete(c->leaves);
    if (c->questions) MVTP_strarray_delete(c->questions);
    MVTP_dystr_delete(c->padded);
    MVTP_dystr_delete(c->out);
    MVTP_free(c->scores);
    MVTP_free(c);
}

// Returns the number of items read, or 0 with *out null on failure. Items are the 8 header ints, 3
// per tree, 1 per table and the data bytes: two trees with a datalen of 30 give 8 + 6 + 4 + 30 =
// 48. A negative limit bounds the object by what remains of the file.
int MVTP_ccart_read_limit(FILE *file, MVTP_ccart **out, int swap, long limit) {
    if (out) *out = nullptr;
    if (!file || !out) return 0;
    long left = limit >= 0 ? limit : MVTP_fremaining(file);
    int32_t head[kHeaderInts];
    if ((left >= 0 && left < 4 * kHeaderInts) || MVTP_int_read(file, head, kHeaderInts, swap) != kHeaderInts)
        return 0;
    if (left >= 0) left -= 4 * kHeaderInts;
    MVTP_ccart *c = ccart_layout::New();
    if (!c) return 0;
    c->ntrees = head[0];
    c->width = head[1];
    c->qwidth = head[2];
    c->vwidth = head[3];
    c->ywidth = head[4];
    c->nwidth = head[5];
    c->lwidth = head[6];
    c->datalen = head[7];
    int items = kHeaderInts;
    // Twelve bytes per tree must still be available before the table is allocated, so a huge count
    // in a short file stops here. A negative left means the size is unknown and skips the test.
    bool ok = c->ntrees >= 0 && c->datalen >= 0 && (left < 0 || 12LL * c->ntrees <= left);
    if (ok && c->ntrees > 0) {
        c->trees = static_cast<MVTP_ccart_tree *>(MVTP_calloc(static_cast<size_t>(c->ntrees), sizeof(MVTP_ccart_tree)));
        // One read fills the whole array, which needs MVTP_ccart_tree to be three int32 fields,
        // offset first, with no padding.
        ok = c->trees && MVTP_int_read(file, &c->trees[0].offset, 3 * c->ntrees, swap) == 3 * c->ntrees;
        items += 3 * c->ntrees;
    }
    if (left >= 0) left -= 12L * c->ntrees;
    // Each table must end inside the object.
    auto fits = [&left, limit](int got) {
        if (got <= 0) return false;
        if (limit >= 0) left -= got;
        return limit < 0 || left >= 0;
    };
    ok = ok && fits(MVTP_dict_read(file, &c->letters, swap, nullptr));
    ok = ok && fits(MVTP_dict_read(file, &c->values, swap, nullptr));
    ok = ok && fits(MVTP_strarray_read(file, &c->leaves, swap));
    ok = ok && fits(MVTP_strarray_read(file, &c->questions, swap));
    if (ok) {
        items += 4;
        // Without a limit, fits does not lower left, so the file is asked again for what remains
        // after the tables.
        long rest = limit >= 0 ? left : MVTP_fremaining(file);
        // Consistent needs only the header and tree table. It also sets innersize and allocates
        // scores, which the swap and LoadScores below depend on.
        ok = (rest < 0 || c->datalen <= rest) && Consistent(c);
    }
    if (ok) {
        // The spare byte keeps the request non-zero when datalen is 0.
        c->data = static_cast<unsigned char *>(MVTP_calloc(static_cast<size_t>(c->datalen) + 1, 1));
        ok = c->data && MVTP_fread(c->data, 1, c->datalen, file) == c->datalen;
        items += c->datalen;
    }
    if (!ok) {
        MVTP_ccart_delete(c);
        return 0;
    }
    // The swap has to precede LoadScores, which reads the score bytes as little-endian.
    if (swap) MVTP_ccart_byteswap_data(c, c->data);
    ccart_layout::LoadScores(c);
    *out = c;
    return items;
}

int MVTP_ccart_read(FILE *file, MVTP_ccart **out, int swap) { return MVTP_ccart_read_limit(file, out, swap, -1); }

MVTP_ccart *MVTPPy_ccart_load(const char *path) {
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return nullptr;
    MVTP_ccart *c = nullptr;
    MVTP_ccart_read(f, &c, 0);
    std::fclose(f);
    return c;
}

// Takes the layout from c but swaps data, which may be a copy such as the one MVTP_ccart_write
// makes. Returns the byte past the furthest tree or score, or data itself when there are no trees.
unsigned char *MVTP_ccart_byteswap_data(const MVTP_ccart *c, unsigned char *data) {
    if (!c || !data) return data;
    unsigned char *end = data;
    for (int i = 0; i < c->ntrees; ++i) {
        const MVTP_ccart_tree &t = c->trees[i];
        SwapTree(c, data + t.offset, t);
        unsigned char *after = data + t.offset + t.nleaves * c->lwidth + t.ninner * c->innersize;
        if (after > end) end = after;
    }
    if (c->scores) {
        unsigned char *p = data + ccart_layout::NodeBytes(c);
        for (int i = 0; i < c->ntrees; ++i, p += 4) MVTP_swap_bytes(p, 4);
        if (p > end) end = p;
    }
    return end;
}

// Must stay in step with MVTP_ccart_write. Two trees and a datalen of 30 give 32 + 24 + 30 = 86
// bytes plus the four tables.
int MVTP_ccart_write_sz(const MVTP_ccart *c) {
    if (!c) return 0;
    return 4 * kHeaderInts + 12 * c->ntrees + MVTP_dict_write_sz(c->letters) + MVTP_dict_write_sz(c->values) +
           MVTP_strarray_write_sz(c->leaves) + MVTP_strarray_write_sz(c->questions) + c->datalen;
}

// The caller provides at least MVTP_ccart_write_sz(c) bytes. Returns the position after the
// object, or null when a table fails, with part of the buffer already filled.
char *MVTP_ccart_write(const MVTP_ccart *c, char *buffer, const void *swap) {
    if (!c || !buffer) return nullptr;
    int32_t head[kHeaderInts] = {c->ntrees, c->width, c->qwidth, c->vwidth, c->ywidth, c->nwidth, c->lwidth, c->datalen};
    char *p = MVTP_int_write(head, buffer, kHeaderInts, swap);
    if (c->ntrees > 0) p = MVTP_int_write(&c->trees[0].offset, p, 3 * c->ntrees, swap);
    if (!(p = MVTP_dict_write(c->letters, p, swap)) || !(p = MVTP_dict_write(c->values, p, swap))) return nullptr;
    if (!(p = MVTP_strarray_write(c->leaves, p, swap)) || !(p = MVTP_strarray_write(c->questions, p, swap)))
        return nullptr;
    // Scores travel inside the data block, so a change made only in c->scores is not written until
    // StoreScores copies it there.
    if (c->datalen > 0) std::memcpy(p, c->data, static_cast<size_t>(c->datalen));
    if (swap) MVTP_ccart_byteswap_data(c, reinterpret_cast<unsigned char *>(p));
    return p + c->datalen;
}

// A null out asks for the size needed. Otherwise 0 means written, and -1 means no tree, too small
// a buffer or a failed table.
int MVTPPy_ccart_write(const MVTP_ccart *c, MVTP_fixedbuf *out) {
    int need = MVTP_ccart_write_sz(c);
    if (!out) return need;
    if (!c || out->size < need) return -1;
    return MVTP_ccart_write(c, out->buf, nullptr) ? 0 : -1;
}
