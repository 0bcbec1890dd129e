// One tile: its tile-components, resolution levels, sub-bands, precincts and code-blocks;
// the packets in the progression order (tier 2: inclusion and zero-bit-plane tag trees,
// pass counts, segment lengths), then each code-block's passes, dequantisation, the
// inverse wavelet, the inverse component transform and clamping into the planes.
#include "pdf_jpx_internal.h"
#include "pdfreader/pdf_jpx_format.h"

#include <klcommon/kl_heap.h>
#include <klimage/kl_error.h>
#include <klcommon/kl_engine.h>
#include <klcommon/kl_task.h>
#include <klcommon/kl_try.h>
#include <pdf4/pdf_object.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The value of a tag-tree node whose bits have not settled it yet. Being the largest int32, it is
// below no threshold, so an unsettled leaf reads as "not below".
constexpr int32_t kUnknown = INT32_MAX;

// Packet header bits: after a 0xFF byte the next byte gives only 7 bits.
struct HeaderBits {
    const uint8_t* data;
    size_t end, pos;
    // The byte being handed out, top bit first; left counts its bits not yet given.
    uint32_t byte = 0;
    int left = 0;
    bool after_ff = false;
    // Set when a bit is asked for past end. Bit then returns 0, so callers must look at over
    // before they trust a decoded value.
    bool over = false;
    int Bit() {
        if (left == 0) {
            if (pos >= end) {
                over = true;
                return 0;
            }
            byte = data[pos++];
            // The stuffed top bit after 0xFF is skipped by starting at bit 6: the bytes FF 7F give
            // fifteen 1 bits.
            left = after_ff ? 7 : 8;
            after_ff = byte == 0xFF;
        }
        --left;
        return static_cast<int>(byte >> left & 1);
    }
    uint32_t Bits(int n) {
        uint32_t v = 0;
        while (n-- > 0) v = v << 1 | static_cast<uint32_t>(Bit());
        return v;
    }
    // Ends a packet header: the unread bits of the last byte are dropped. If that byte was 0xFF, a
    // stuffed byte follows it and is stepped over too, without a check against end, so pos may
    // come out one past it.
    void Align() {
        left = 0;
        if (after_ff) ++pos;
        after_ff = false;
    }
};

// A quad tree in which each node holds the minimum of its children, sent a few bits at a time.
// What earlier calls learned stays in value and low, so one tree must live across all packets of
// its precinct-band.
struct TagTree {
    int32_t levels;
    int32_t width[kJPXMaxLevels + 2];
    int32_t offset[kJPXMaxLevels + 2];
    // The settled value of each node, or kUnknown. Level 0, the leaves, comes first and the root
    // last.
    int32_t* value;
    // The lower bound proved so far for each node, in the same order as value.
    int32_t* low;

    // Lays out the levels over w x h leaves; the node count.
    int64_t Shape(int32_t w, int32_t h) {
        int64_t nodes = 0;
        levels = 0;
        for (;;) {
            width[levels] = w;
            offset[levels] = static_cast<int32_t>(nodes);
            nodes += static_cast<int64_t>(w) * h;
            ++levels;
            if ((w == 1 && h == 1) || levels > kJPXMaxLevels) break;
            w = (w + 1) / 2;
            h = (h + 1) / 2;
        }
        return nodes;
    }
    // Int32 words a tree over w x h leaves takes.
    static int64_t Words(int32_t w, int32_t h) {
        TagTree t;
        // Two words a node, one for value and one for low: 54 words for 6 x 3 leaves.
        return 2 * t.Shape(w, h);
    }
    // The tree over storage (Words(w, h) words).
    void Init(int32_t w, int32_t h, int32_t* storage) {
        const int64_t nodes = Shape(w, h);
        value = storage;
        low = value + nodes;
        for (int64_t i = 0; i < nodes; ++i) value[i] = kUnknown, low[i] = 0;
    }
    // 1 when the leaf's value is below threshold, 0 when not (as far as the bits tell).
    int Decode(HeaderBits* bits, int32_t x, int32_t y, int32_t threshold) {
        int32_t lowest = 0;
        for (int l = levels - 1; l >= 0; --l) {
            int32_t n = offset[l] + (y >> l) * width[l] + (x >> l);
            // A child cannot be less than its parent, so the bound found above is carried down;
            // where the child already knows a higher one, that one is carried on instead.
            if (lowest > low[n]) low[n] = lowest;
            else lowest = low[n];
            while (lowest < threshold && lowest < value[n]) {
                // A 1 bit says the value equals the current bound, a 0 bit says it is larger.
                if (bits->Bit()) value[n] = lowest;
                else ++lowest;
                if (bits->over) return 0;
            }
            // Kept so that the next call goes on after the bits already consumed rather than
            // reading them again.
            low[n] = lowest;
        }
        return value[offset[0] + y * width[0] + x] < threshold;
    }
};

// One code-block as it gathers bytes and passes over the layers. Its bounds are in band
// coordinates.
struct CodeBlock {
    int32_t x0, y0, x1, y1;
    bool included;
    // Magnitude bit-planes, counted from the top, that are missing from the block; known once
    // included is set.
    int32_t zero_planes;
    // The base number of bits in a segment length. It starts at 3 and only grows, from packet to
    // packet.
    int32_t lblock;
    int32_t passes;
    // The block's bytes: where they lie in the tile's data while they are one run there,
    // else in a copy of the block's own (copy, capacity bytes).
    const uint8_t* data;
    uint8_t* copy;
    int32_t length, capacity;
    JPXSegment* segments;
    int32_t segment_count, segment_capacity;
};

// The part of one precinct that lies in one band. Where the two do not meet it stays all zero, so
// loops over cw x ch blocks do nothing.
struct PrecinctBand {
    int32_t cw, ch;
    CodeBlock* blocks;
    TagTree inclusion, zero;
};

struct Band {
    int32_t x0, y0, x1, y1;
    int32_t orientation;
    int32_t bit_planes;   // Mb
    // The size of one quantiser step, applied to the decoded magnitudes in DecodeComponent.
    float step;
    // Where the band's top left coefficient lies in the tile-component's buffer.
    int32_t buffer_x, buffer_y;
};

struct Resolution {
    int32_t x0, y0, x1, y1;
    int32_t ppx, ppy;
    int32_t px0, py0;   // index of the first precinct across and down
    int32_t pw, ph;
    // Base-2 logarithms of the code-block size, already limited to the precinct's size within a
    // band.
    int32_t cbw, cbh;
    int32_t bands;
    Band band[3];
    PrecinctBand* precincts;   // pw x ph x bands
    void* storage;             // the precinct-bands' code-blocks, then their tag trees
};

struct TileComp {
    int32_t x0, y0, x1, y1;
    const JPXComponentStyle* cs;
    const JPXQuant* q;
    Resolution* res;   // levels + 1, only for a tile-component with samples
    int32_t* buffer;   // float for irreversible components
};

// A contribution announced by a packet header. The bodies follow only after the whole header, so
// ReadPacket collects these first and then hands out the bytes in the same order.
struct Piece {
    CodeBlock* cb;
    int32_t passes;
    int32_t length;
};

// One precinct of one resolution of one component, with the reference grid point that the
// position-based progressions sort by.
struct PacketPos {
    int32_t c, r, p;
    int64_t ty, tx;
};

// The number of passes that codeword segment index holds when full. With bypass the first takes
// 10, then segments of 2 (raw passes) and 1 (cleanup pass) alternate; with termination on every
// pass it is 1, whatever bypass says. Otherwise the limit is far above any real pass count, so the
// block stays in one segment.
int32_t SegmentPasses(int32_t index, int32_t style) {
    if (style & kJPXTermAll) return 1;
    if (style & kJPXBypass) return index == 0 ? 10 : (index & 1) ? 2 : 1;
    return 1 << 20;
}

// The position of the highest set bit: 1 gives 0, 10 gives 3, and 0 gives -1.
int FloorLog2(uint32_t v) {
    int n = -1;
    while (v) v >>= 1, ++n;
    return n;
}

// Build, ReadPackets and Decode must run in that order, each only if the one before returned true.
// The image and the style are held by reference and must outlive the tile.
class Tile {
public:
    Tile(const JPXImage& im, const JPXStyle& st, int32_t index) : im_(im), st_(st), index_(index) {}
    ~Tile() { Free(); }
    bool Build();
    // False only when memory runs out; packets that cannot be read end the tile's data. The
    // code-blocks keep pointing into data, which must outlive Decode.
    bool ReadPackets(const uint8_t* data, size_t length);
    bool Decode(const JPXPlanes& out);

private:
    void Free();
    bool BuildResolution(TileComp* tc, int c, int r);
    bool ReadPacket(HeaderBits* bits, const uint8_t* data, size_t length, size_t* pos, int c, int r, int p, int l);
    bool AddPiece(CodeBlock* cb, int32_t passes, int32_t length);
    bool DecodeComponent(int c);
    bool Store(int c, const JPXPlanes& out);

    const JPXImage& im_;
    const JPXStyle& st_;
    int32_t index_;
    // The tile's bounds on the reference grid, clipped to the image area.
    int64_t tx0_ = 0, ty0_ = 0, tx1_ = 0, ty1_ = 0;
    TileComp* comps_ = nullptr;
    // Contributions of the packet being read; the array is reused from packet to packet.
    Piece* pieces_ = nullptr;
    int32_t piece_count_ = 0, piece_capacity_ = 0;
    // Scratch for a single code-block, overwritten by each JPXDecodeBlock call, so its values must
    // be moved to the buffer before the next block.
    uint32_t* block_out_ = nullptr;
    uint32_t* block_words_ = nullptr;
};

void Tile::Free() {
    if (comps_) {
        for (int c = 0; c < im_.components; ++c) {
            TileComp& tc = comps_[c];
            for (int r = 0; tc.res && r <= tc.cs->levels; ++r) {
                Resolution& res = tc.res[r];
                if (!res.precincts) continue;
                // A block's copy and segment list are allocations of its own, so they go first;
                // the blocks themselves and the tag trees live in storage and go with it.
                for (int64_t i = 0; i < static_cast<int64_t>(res.pw) * res.ph * res.bands; ++i) {
                    PrecinctBand& pb = res.precincts[i];
                    for (int64_t k = 0; pb.blocks && k < static_cast<int64_t>(pb.cw) * pb.ch; ++k) {
                        PDFFree(pb.blocks[k].copy);
                        PDFFree(pb.blocks[k].segments);
                    }
                }
                PDFFree(res.storage);
                PDFFree(res.precincts);
            }
            PDFFree(tc.res);
            PDFFree(tc.buffer);
        }
        PDFFree(comps_);
        comps_ = nullptr;
    }
    PDFFree(pieces_);
    pieces_ = nullptr;
    PDFFree(block_out_);
    block_out_ = nullptr;
    PDFFree(block_words_);
    block_words_ = nullptr;
}

bool Tile::Build() {
    // Tiles are numbered row by row: with 4 tiles across, index 6 is column 2 of row 1.
    const int64_t p = index_ % im_.tiles_x, q = index_ / im_.tiles_x;
    tx0_ = std::max<int64_t>(im_.tile_x0 + p * im_.tile_w, im_.x0);
    ty0_ = std::max<int64_t>(im_.tile_y0 + q * im_.tile_h, im_.y0);
    tx1_ = std::min<int64_t>(im_.tile_x0 + (p + 1) * im_.tile_w, im_.x1);
    ty1_ = std::min<int64_t>(im_.tile_y0 + (q + 1) * im_.tile_h, im_.y1);
    comps_ = static_cast<TileComp*>(JPXAlloc(im_.components, sizeof(TileComp)));
    block_out_ = static_cast<uint32_t*>(JPXAlloc(4096, sizeof(uint32_t)));
    block_words_ = static_cast<uint32_t*>(JPXAlloc(kJPXBlockWords, sizeof(uint32_t)));
    if (!comps_ || !block_out_ || !block_words_) return false;
    memset(comps_, 0, sizeof(TileComp) * static_cast<size_t>(im_.components));
    const int64_t heap = KlHeapGetSize();
    for (int c = 0; c < im_.components; ++c) {
        TileComp& tc = comps_[c];
        tc.cs = &st_.comp[c];
        tc.q = &st_.quant[c];
        // Rounding both edges up gives each sample to exactly one tile: with a subsampling of 2, a
        // tile ending at 101 stops at sample 51 and its right neighbour starts there.
        tc.x0 = static_cast<int32_t>(JPXCeilDiv(tx0_, im_.dx[c]));
        tc.y0 = static_cast<int32_t>(JPXCeilDiv(ty0_, im_.dy[c]));
        tc.x1 = static_cast<int32_t>(JPXCeilDiv(tx1_, im_.dx[c]));
        tc.y1 = static_cast<int32_t>(JPXCeilDiv(ty1_, im_.dy[c]));
        const int64_t area = static_cast<int64_t>(tc.x1 - tc.x0) * (tc.y1 - tc.y0);
        // With strong subsampling a small tile may hold no sample of a component. Its buffer and
        // res then stay null, and the later steps skip it by testing buffer.
        if (area <= 0) continue;
        // Rejects sizes the heap could not hold before asking for them; the second test keeps the
        // byte count within int32.
        if (area * 4 > heap || area > INT32_MAX / 4) return false;
        const int levels = tc.cs->levels;
        // Style 1 derives all steps from a single one. The others need one for the lowest band and
        // three for each further resolution, 16 for 5 levels.
        if (tc.q->style != 1 && tc.q->count < 3 * levels + 1) return false;
        tc.res = static_cast<Resolution*>(JPXAlloc(levels + 1, sizeof(Resolution)));
        tc.buffer = static_cast<int32_t*>(JPXAlloc(static_cast<int>(area), sizeof(int32_t)));
        if (!tc.res || !tc.buffer) return false;
        memset(tc.res, 0, sizeof(Resolution) * static_cast<size_t>(levels + 1));
        memset(tc.buffer, 0, static_cast<size_t>(area) * sizeof(int32_t));
        // Lowest resolution first, because the bands of r are placed by the size of r - 1.
        for (int r = 0; r <= levels; ++r)
            if (!BuildResolution(&tc, c, r)) return false;
    }
    return true;
}

bool Tile::BuildResolution(TileComp* tc, int c, int r) {
    const JPXComponentStyle& cs = *tc->cs;
    const int levels = cs.levels;
    Resolution& res = tc->res[r];
    // Resolution r is the tile-component halved n times, rounding up; the highest one has its full
    // size.
    const int n = levels - r;
    res.x0 = static_cast<int32_t>(JPXCeilShift(tc->x0, n));
    res.y0 = static_cast<int32_t>(JPXCeilShift(tc->y0, n));
    res.x1 = static_cast<int32_t>(JPXCeilShift(tc->x1, n));
    res.y1 = static_cast<int32_t>(JPXCeilShift(tc->y1, n));
    res.ppx = cs.ppx[r];
    res.ppy = cs.ppy[r];
    res.px0 = res.x0 >> res.ppx;
    res.py0 = res.y0 >> res.ppy;
    // Precincts lie on a grid anchored at 0, not at the tile, so the first and last may be cut.
    // For x from 100 to 300 and ppx 7, px0 is 0 and pw is 3.
    res.pw = res.x1 > res.x0 ? static_cast<int32_t>(JPXCeilShift(res.x1, res.ppx)) - res.px0 : 0;
    res.ph = res.y1 > res.y0 ? static_cast<int32_t>(JPXCeilShift(res.y1, res.ppy)) - res.py0 : 0;
    // Above the lowest resolution a band has half the resolution's sampling, so a precinct covers
    // half as much of it each way.
    const int band_ppx = r ? res.ppx - 1 : res.ppx, band_ppy = r ? res.ppy - 1 : res.ppy;
    res.cbw = std::min<int32_t>(cs.cb_width, band_ppx);
    res.cbh = std::min<int32_t>(cs.cb_height, band_ppy);
    res.bands = r ? 3 : 1;
    const JPXQuant& q = *tc->q;
    for (int b = 0; b < res.bands; ++b) {
        Band& band = res.band[b];
        // Bit 0 marks a horizontal high-pass band, bit 1 a vertical one; 0 is the low-pass band,
        // found only at r = 0.
        band.orientation = r ? b + 1 : 0;
        const int xo = band.orientation & 1, yo = band.orientation >> 1;
        const int nb = r ? levels - r + 1 : levels;
        // High-pass samples sit half a period off, hence the subtraction of half of 2^nb before
        // dividing. For a component 13 wide at its highest resolution, the low-pass side has 7
        // columns and the high-pass side (13 - 1) / 2 = 6, together 13 again.
        band.x0 = static_cast<int32_t>(JPXCeilShift(tc->x0 - (static_cast<int64_t>(xo) << nb >> 1), nb));
        band.y0 = static_cast<int32_t>(JPXCeilShift(tc->y0 - (static_cast<int64_t>(yo) << nb >> 1), nb));
        band.x1 = static_cast<int32_t>(JPXCeilShift(tc->x1 - (static_cast<int64_t>(xo) << nb >> 1), nb));
        band.y1 = static_cast<int32_t>(JPXCeilShift(tc->y1 - (static_cast<int64_t>(yo) << nb >> 1), nb));
        const Resolution* lower = r ? &tc->res[r - 1] : nullptr;
        // The bands are laid out side by side as the inverse wavelet takes them: the lower
        // resolution at the top left, horizontal high-pass to its right and vertical high-pass
        // below it.
        band.buffer_x = xo ? lower->x1 - lower->x0 : 0;
        band.buffer_y = yo ? lower->y1 - lower->y0 : 0;
        // The steps are stored with the lowest band first, then three a resolution: r = 2, b = 1
        // is entry 5.
        const int index = r ? 3 * (r - 1) + 1 + b : 0;
        int32_t exponent, mantissa;
        if (q.style == 1) {
            // The exponent falls by one with each higher resolution from 1 on. With 5 levels, r =
            // 1 has nb = 5 and keeps the stored exponent, while r = 5 has nb = 1 and gets it less
            // 4.
            exponent = (q.steps[0] >> 11) - levels + nb;
            mantissa = q.steps[0] & 0x7FF;
        } else {
            exponent = q.steps[index] >> 11;
            mantissa = q.steps[index] & 0x7FF;
        }
        band.bit_planes = q.guard + exponent - 1;
        if (band.bit_planes > kJPXMaxBitPlanes) return false;
        // The extra range of the band: one bit for each direction that is high-pass.
        const int gain = band.orientation == 3 ? 2 : band.orientation ? 1 : 0;
        band.step = std::ldexp(1.0f + mantissa / 2048.0f, im_.depth[c] + gain - exponent);
    }
    const int64_t count = static_cast<int64_t>(res.pw) * res.ph * res.bands;
    if (count == 0) return true;
    if (count > INT32_MAX / static_cast<int64_t>(sizeof(PrecinctBand)) || count * 64 > KlHeapGetSize()) return false;
    res.precincts = static_cast<PrecinctBand*>(JPXAlloc(static_cast<int>(count), sizeof(PrecinctBand)));
    if (!res.precincts) return false;
    memset(res.precincts, 0, sizeof(PrecinctBand) * static_cast<size_t>(count));
    // Calls visit(precinct-band, its part of the band in band coordinates) for each
    // precinct-band that has one.
    auto each = [&](auto visit) {
        for (int32_t j = 0; j < res.ph; ++j) {
            for (int32_t i = 0; i < res.pw; ++i) {
                for (int b = 0; b < res.bands; ++b) {
                    const Band& band = res.band[b];
                    int64_t px0 = static_cast<int64_t>(res.px0 + i) << band_ppx, py0 = static_cast<int64_t>(res.py0 + j) << band_ppy;
                    int64_t px1 = px0 + (int64_t(1) << band_ppx), py1 = py0 + (int64_t(1) << band_ppy);
                    px0 = std::max<int64_t>(px0, band.x0), py0 = std::max<int64_t>(py0, band.y0);
                    px1 = std::min<int64_t>(px1, band.x1), py1 = std::min<int64_t>(py1, band.y1);
                    if (px1 > px0 && py1 > py0)
                        visit(res.precincts[(static_cast<int64_t>(j) * res.pw + i) * res.bands + b], px0, py0, px1, py1);
                }
            }
        }
    };
    // The code-block grids first, so that all their blocks and trees take one allocation
    // (a tile of small precincts would otherwise make three per precinct-band).
    int64_t blocks = 0, words = 0, bytes = 0;
    each([&](PrecinctBand& pb, int64_t px0, int64_t py0, int64_t px1, int64_t py1) {
        // The block grid is anchored at 0 as well: for px0 = 60, px1 = 130 and blocks 64 wide
        // there are 3 across, covering 60 to 64, 64 to 128 and 128 to 130.
        pb.cw = static_cast<int32_t>(JPXCeilShift(px1, res.cbw) - (px0 >> res.cbw));
        pb.ch = static_cast<int32_t>(JPXCeilShift(py1, res.cbh) - (py0 >> res.cbh));
        // Past the heap the sum stops growing (it fails below), so it cannot overflow.
        if (bytes > KlHeapGetSize()) return;
        blocks += static_cast<int64_t>(pb.cw) * pb.ch;
        // Two trees for each precinct-band, inclusion and zero.
        words += 2 * TagTree::Words(pb.cw, pb.ch);
        bytes = blocks * static_cast<int64_t>(sizeof(CodeBlock)) + words * 4;
    });
    if (bytes == 0) return true;
    if (bytes > KlHeapGetSize() || bytes > INT32_MAX) return false;
    res.storage = JPXAlloc(static_cast<int>(bytes), 1);
    if (!res.storage) return false;
    // Only the blocks need clearing; Init sets every word of the trees.
    memset(res.storage, 0, static_cast<size_t>(blocks) * sizeof(CodeBlock));
    CodeBlock* next_block = static_cast<CodeBlock*>(res.storage);
    // The words come after the blocks, which have the stricter alignment because they hold
    // pointers.
    int32_t* next_word = reinterpret_cast<int32_t*>(next_block + blocks);
    // This second walk must visit the same precinct-bands with the same cw and ch as the counting
    // walk, or the two cursors would run past the allocation.
    each([&](PrecinctBand& pb, int64_t px0, int64_t py0, int64_t px1, int64_t py1) {
        const int64_t cx0 = px0 >> res.cbw, cy0 = py0 >> res.cbh;
        pb.blocks = next_block;
        next_block += static_cast<int64_t>(pb.cw) * pb.ch;
        pb.inclusion.Init(pb.cw, pb.ch, next_word);
        next_word += TagTree::Words(pb.cw, pb.ch);
        pb.zero.Init(pb.cw, pb.ch, next_word);
        next_word += TagTree::Words(pb.cw, pb.ch);
        for (int32_t y = 0; y < pb.ch; ++y) {
            for (int32_t x = 0; x < pb.cw; ++x) {
                CodeBlock& cb = pb.blocks[y * pb.cw + x];
                cb.x0 = static_cast<int32_t>(std::max<int64_t>(px0, (cx0 + x) << res.cbw));
                cb.y0 = static_cast<int32_t>(std::max<int64_t>(py0, (cy0 + y) << res.cbh));
                cb.x1 = static_cast<int32_t>(std::min<int64_t>(px1, (cx0 + x + 1) << res.cbw));
                cb.y1 = static_cast<int32_t>(std::min<int64_t>(py1, (cy0 + y + 1) << res.cbh));
                cb.lblock = 3;
            }
        }
    });
    return true;
}

bool Tile::AddPiece(CodeBlock* cb, int32_t passes, int32_t length) {
    if (piece_count_ == piece_capacity_) {
        // The array doubles from 256 entries. pieces_ changes only once the larger array exists,
        // so Free always has a pointer to release.
        int32_t grown = piece_capacity_ ? piece_capacity_ * 2 : 256;
        auto* bigger = static_cast<Piece*>(JPXRealloc(pieces_, grown, sizeof(Piece)));
        if (!bigger) return false;
        pieces_ = bigger;
        piece_capacity_ = grown;
    }
    pieces_[piece_count_++] = {cb, passes, length};
    return true;
}

// Reads the packet for layer l of precinct p: first the whole header, then the bodies. False means
// that reading cannot go on. Block state may already have changed by then, and pos is of no
// further use to the caller.
bool Tile::ReadPacket(HeaderBits* bits, const uint8_t* data, size_t length, size_t* pos, int c, int r, int p, int l) {
    TileComp& tc = comps_[c];
    Resolution& res = tc.res[r];
    const int32_t cb_style = tc.cs->cb_style;
    // The start-of-packet marker segment is optional even when the style allows it, so it is
    // skipped only where its two marker bytes are found; it is 6 bytes long.
    if ((st_.scod & kJPXScodSop) && *pos + 6 <= length && data[*pos] == 0xFF && data[*pos + 1] == (kJPXSOP & 0xFF))
        *pos += 6;
    bits->data = data;
    bits->end = length;
    bits->pos = *pos;
    bits->left = 0;
    bits->after_ff = false;
    bits->over = false;
    piece_count_ = 0;
    // A first bit of 0 is an empty packet: it holds no block data, but its header is still aligned
    // and may be followed by an end marker.
    if (bits->Bit()) {
        for (int b = 0; b < res.bands; ++b) {
            PrecinctBand& pb = res.precincts[static_cast<int64_t>(p) * res.bands + b];
            const int32_t planes = res.band[b].bit_planes;
            for (int32_t y = 0; y < pb.ch; ++y) {
                for (int32_t x = 0; x < pb.cw; ++x) {
                    CodeBlock* cb = &pb.blocks[y * pb.cw + x];
                    bool first = !cb->included;
                    // A block not yet seen is announced through the tree, which tells whether its
                    // first layer is l or earlier; from then on one plain bit for each layer is
                    // enough.
                    int in = first ? pb.inclusion.Decode(bits, x, y, l + 1) : bits->Bit();
                    if (bits->over) return false;
                    if (!in) continue;
                    if (first) {
                        int32_t t = 1;
                        // Raises the threshold until the leaf falls below it: a value of 2 fails
                        // for t = 1 and 2 and is settled at t = 3. The limit on t ends the loop on
                        // values beyond the band's bit-planes.
                        while (!pb.zero.Decode(bits, x, y, t)) {
                            if (bits->over || t > planes) return false;
                            ++t;
                        }
                        cb->zero_planes = pb.zero.value[pb.zero.offset[0] + y * pb.zero.width[0] + x];
                        if (cb->zero_planes > planes) return false;
                        cb->included = true;
                    }
                    // The pass count is a prefix code: 0 is 1 pass, 10 is 2, 11 with two bits
                    // gives 3 to 5, and when those bits are all ones five more give 6 to 36, then
                    // seven more 37 to 164.
                    int32_t n = 1;
                    if (bits->Bit()) {
                        n = 2;
                        if (bits->Bit()) {
                            n = 3 + static_cast<int32_t>(bits->Bits(2));
                            if (n == 6) {
                                n = 6 + static_cast<int32_t>(bits->Bits(5));
                                if (n == 37) n = 37 + static_cast<int32_t>(bits->Bits(7));
                            }
                        }
                    }
                    while (bits->Bit()) {
                        if (++cb->lblock > 32 || bits->over) return false;
                    }
                    // The first coded plane has only a cleanup pass and each later one has three:
                    // 10 planes with 3 of them missing allow 3 * 7 - 2 = 19 passes.
                    const int32_t max_passes = 3 * (planes - cb->zero_planes) - 2;
                    if (cb->passes + n > max_passes) return false;
                    // Split the new passes at the codeword segment ends, one length each.
                    int32_t seg = cb->segment_count - 1, used = 0;
                    // The segment list still describes the state before this packet. That is
                    // enough, since a block occurs only once in a packet.
                    if (seg >= 0) used = cb->segments[seg].passes;
                    if (seg < 0 || used >= SegmentPasses(seg, cb_style)) ++seg, used = 0;
                    while (n > 0) {
                        // A new block with 13 passes under bypass is cut into 10, 2 and 1, each
                        // with its own length.
                        int32_t take = std::min(n, SegmentPasses(seg, cb_style) - used);
                        // The length field widens with the passes it covers: lblock 3 and 10
                        // passes give 3 + 3 = 6 bits.
                        int32_t len = static_cast<int32_t>(bits->Bits(cb->lblock + FloorLog2(static_cast<uint32_t>(take))));
                        if (bits->over || !AddPiece(cb, take, len)) return false;
                        n -= take;
                        ++seg;
                        used = 0;
                    }
                }
            }
        }
    }
    if (bits->over) return false;
    bits->Align();
    *pos = bits->pos;
    if ((st_.scod & kJPXScodEph) && *pos + 2 <= length && data[*pos] == 0xFF && data[*pos + 1] == (kJPXEPH & 0xFF))
        *pos += 2;
    bool whole = true;
    for (int32_t k = 0; k < piece_count_; ++k) {
        const Piece& piece = pieces_[k];
        // The position may already lie past the end after Align, so the plain difference could
        // wrap around.
        size_t left = length > *pos ? length - *pos : 0;
        // A body cut off by the end of the data still gives the bytes that are there. Its passes
        // are counted, and whole then stops the reading after this packet.
        int32_t got = static_cast<size_t>(piece.length) <= left ? piece.length : static_cast<int32_t>(left);
        CodeBlock* cb = piece.cb;
        if (cb->length > INT32_MAX - got) return false;
        // No bytes to place, but the passes below are still recorded.
        if (got == 0) {
        } else if (cb->length == 0 || (!cb->copy && cb->data + cb->length == data + *pos)) {
            // The bytes follow on from the block's in the tile's data: they stay there.
            if (cb->length == 0) cb->data = data + *pos;
        } else {
            // The block's bytes are no longer one run. The first time, what it had is copied out
            // of the tile's data; from then on all its bytes go to the copy.
            if (cb->length + got > cb->capacity) {
                int32_t grown = std::max(cb->capacity * 2, cb->length + got);
                auto* bigger = static_cast<uint8_t*>(JPXRealloc(cb->copy, grown, 1));
                if (!bigger) return false;
                if (!cb->copy) memcpy(bigger, cb->data, static_cast<size_t>(cb->length));
                cb->copy = bigger;
                cb->data = bigger;
                cb->capacity = grown;
            }
            memcpy(cb->copy + cb->length, data + *pos, static_cast<size_t>(got));
        }
        cb->length += got;
        *pos += static_cast<size_t>(got);
        // Extend the open segment or start the next one.
        JPXSegment* last = cb->segment_count ? &cb->segments[cb->segment_count - 1] : nullptr;
        // The same rule as in the header, where pieces were cut at segment ends, so a piece never
        // has to be split here.
        if (last && last->passes < SegmentPasses(cb->segment_count - 1, cb_style)) {
            last->passes += piece.passes;
            last->length += got;
        } else {
            if (cb->segment_count == cb->segment_capacity) {
                int32_t grown = cb->segment_capacity ? cb->segment_capacity * 2 : 4;
                auto* bigger = static_cast<JPXSegment*>(JPXRealloc(cb->segments, grown, sizeof(JPXSegment)));
                if (!bigger) return false;
                cb->segments = bigger;
                cb->segment_capacity = grown;
            }
            cb->segments[cb->segment_count++] = {piece.passes, got};
        }
        cb->passes += piece.passes;
        if (got < piece.length) whole = false;
    }
    return whole;
}

// Lists every precinct once, sorts the list for the progression and reads one packet for each
// precinct and layer. Damaged or short data is not an error here: what arrived before it is still
// decoded.
bool Tile::ReadPackets(const uint8_t* data, size_t length) {
    int32_t max_levels = 0;
    int64_t positions = 0;
    for (int c = 0; c < im_.components; ++c) {
        if (!comps_[c].buffer) continue;
        max_levels = std::max(max_levels, comps_[c].cs->levels);
        for (int r = 0; r <= comps_[c].cs->levels; ++r)
            positions += static_cast<int64_t>(comps_[c].res[r].pw) * comps_[c].res[r].ph;
    }
    if (positions == 0) return true;
    if (positions > INT32_MAX / static_cast<int64_t>(sizeof(PacketPos))) return false;
    auto* order = static_cast<PacketPos*>(JPXAlloc(static_cast<int>(positions), sizeof(PacketPos)));
    if (!order) return false;
    int32_t n = 0;
    for (int c = 0; c < im_.components; ++c) {
        if (!comps_[c].buffer) continue;
        for (int r = 0; r <= comps_[c].cs->levels; ++r) {
            const Resolution& res = comps_[c].res[r];
            const int levels_down = comps_[c].cs->levels - r;
            for (int32_t j = 0; j < res.ph; ++j) {
                for (int32_t i = 0; i < res.pw; ++i) {
                    // The reference grid point at which the position progressions reach it.
                    int64_t tx = (i == 0 && (res.x0 & ((1 << res.ppx) - 1)))
                                     ? tx0_
                                     : (static_cast<int64_t>(res.px0 + i) << (res.ppx + levels_down)) * im_.dx[c];
                    int64_t ty = (j == 0 && (res.y0 & ((1 << res.ppy) - 1)))
                                     ? ty0_
                                     : (static_cast<int64_t>(res.py0 + j) << (res.ppy + levels_down)) * im_.dy[c];
                    order[n++] = {c, r, j * res.pw + i, ty, tx};
                }
            }
        }
    }
    auto key = [this](const PacketPos& a, const PacketPos& b) {
        // 2 is resolution, position, component; 3 is position, component, resolution; 4 is
        // component, position, resolution. In these three the layers run innermost, in the loop
        // over the sorted list.
        switch (st_.progression) {
        case 2:
            if (a.r != b.r) return a.r < b.r;
            if (a.ty != b.ty) return a.ty < b.ty;
            if (a.tx != b.tx) return a.tx < b.tx;
            return a.c < b.c;
        case 3:
            if (a.ty != b.ty) return a.ty < b.ty;
            if (a.tx != b.tx) return a.tx < b.tx;
            if (a.c != b.c) return a.c < b.c;
            return a.r < b.r;
        case 4:
            if (a.c != b.c) return a.c < b.c;
            if (a.ty != b.ty) return a.ty < b.ty;
            if (a.tx != b.tx) return a.tx < b.tx;
            return a.r < b.r;
        default:   // layer-resolution and resolution-layer: resolution, component, precinct
            if (a.r != b.r) return a.r < b.r;
            if (a.c != b.c) return a.c < b.c;
            return a.p < b.p;
        }
    };
    std::sort(order, order + n, key);
    HeaderBits bits{data, length, 0};
    size_t pos = 0;
    const int32_t layers = st_.layers;
    bool going = true;
    if (st_.progression <= 1) {
        // Layer outermost (LRCP) or inside the resolution (RLCP).
        const int outer = st_.progression == 0 ? layers : max_levels + 1;
        const int inner = st_.progression == 0 ? max_levels + 1 : layers;
        for (int a = 0; a < outer && going; ++a) {
            for (int b = 0; b < inner && going; ++b) {
                const int l = st_.progression == 0 ? a : b, r = st_.progression == 0 ? b : a;
                for (int32_t k = 0; k < n && going; ++k) {
                    // A component with fewer levels has no entries at the higher resolutions and
                    // simply drops out of them.
                    if (order[k].r != r) continue;
                    // A packet's start is known only from the end of the one before, so the first
                    // failure ends all reading.
                    going = pos < length && ReadPacket(&bits, data, length, &pos, order[k].c, r, order[k].p, l);
                }
            }
        }
    } else {
        for (int32_t k = 0; k < n && going; ++k)
            for (int l = 0; l < layers && going; ++l)
                going = pos < length && ReadPacket(&bits, data, length, &pos, order[k].c, order[k].r, order[k].p, l);
    }
    PDFFree(order);
    return true;
}

// Decodes the component's blocks into its buffer, band by band in the wavelet layout, then runs
// the inverse wavelet there in place. Samples stay in the buffer for the component transform and
// Store.
bool Tile::DecodeComponent(int c) {
    TileComp& tc = comps_[c];
    const int32_t stride = tc.x1 - tc.x0;
    const bool reversible = tc.cs->reversible != 0;
    // The same memory seen as floats; which view is valid depends on reversible.
    float* fbuffer = reinterpret_cast<float*>(tc.buffer);
    bool coded = false;
    for (int r = 0; r <= tc.cs->levels; ++r) {
        Resolution& res = tc.res[r];
        for (int64_t i = 0; res.precincts && i < static_cast<int64_t>(res.pw) * res.ph * res.bands; ++i) {
            PrecinctBand& pb = res.precincts[i];
            const Band& band = res.band[i % res.bands];
            for (int64_t k = 0; k < static_cast<int64_t>(pb.cw) * pb.ch; ++k) {
                CodeBlock& cb = pb.blocks[k];
                // A block that no packet included leaves its zeros in the buffer.
                if (!cb.passes) continue;
                coded = true;
                JPXBlockInput in;
                in.width = cb.x1 - cb.x0;
                in.height = cb.y1 - cb.y0;
                in.orientation = band.orientation;
                in.cb_style = tc.cs->cb_style;
                in.planes = band.bit_planes - cb.zero_planes;
                in.data = cb.data;
                in.segments = cb.segments;
                in.segment_count = cb.segment_count;
                JPXDecodeBlock(in, block_out_, block_words_);
                PDFFree(cb.copy);
                // Cleared before the yield below, because a cancel there leads to Free, which
                // would otherwise release the copy a second time.
                cb.copy = nullptr;
                // A cancel may land after each row of code-blocks (JPXDecodeTile frees the tile).
                if (k % pb.cw == pb.cw - 1) KlTaskYield();
                // By stripes of four rows, as the block's values lie: each column's four at once.
                const size_t first = static_cast<size_t>(band.buffer_y + cb.y0 - band.y0) * stride +
                                     static_cast<size_t>(band.buffer_x + cb.x0 - band.x0);
                const float step = band.step;
                for (int32_t y0 = 0; y0 < in.height; y0 += 4) {
                    const int rows = in.height - y0 < 4 ? in.height - y0 : 4;
                    const uint32_t* from = block_out_ + static_cast<size_t>(y0) * in.width;
                    const size_t at = first + static_cast<size_t>(y0) * stride;
                    // The block's values are a sign bit over the magnitude; the buffer
                    // starts at zero, which insignificant values leave.
                    auto each = [&](auto put) __attribute__((always_inline)) {
                        if (rows == 4)
                            for (int32_t x = 0; x < in.width; ++x)
                                for (int r = 0; r < 4; ++r) put(at + r * static_cast<size_t>(stride) + x, from[4 * x + r]);
                        else
                            for (int32_t x = 0; x < in.width; ++x)
                                for (int r = 0; r < rows; ++r) put(at + r * static_cast<size_t>(stride) + x, from[4 * x + r]);
                    };
                    if (reversible && tc.q->style == 0) {
                        each([&](size_t i, uint32_t v) __attribute__((always_inline)) {
                            const uint32_t neg = v >> 31;
                            // The lowest magnitude bit is a half, dropped here. The xor and add
                            // negate without a branch: 0x8000000B has magnitude 11, halved to 5,
                            // and becomes -5.
                            tc.buffer[i] = static_cast<int32_t>((((v & 0x7FFFFFFF) >> 1) ^ (0u - neg)) + neg);
                        });
                    } else if (reversible) {
                        each([&](size_t i, uint32_t v) __attribute__((always_inline)) {
                            if (v == 0) return;
                            // Reversible wavelet with real step sizes: the result is rounded to an
                            // integer, since the 5/3 transform works on integers. Magnitude 11
                            // with step 1.25 is 6.875, stored as 7.
                            const int32_t q = static_cast<int32_t>(std::lround(static_cast<int32_t>(v & 0x7FFFFFFF) * 0.5f * step));
                            tc.buffer[i] = v >> 31 ? -q : q;
                        });
                    } else {
                        each([&](size_t i, uint32_t v) __attribute__((always_inline)) {
                            const float f = static_cast<float>(static_cast<int32_t>(v & 0x7FFFFFFF)) * 0.5f * step;
                            // The product is never negative, so the sign can be set by moving the
                            // bit across.
                            fbuffer[i] = std::bit_cast<float>(std::bit_cast<uint32_t>(f) | (v & 0x80000000u));
                        });
                    }
                }
            }
        }
    }
    // Nothing coded (a tile the stream leaves out): the coefficients are zeros, which the
    // inverse wavelets leave zeros.
    if (!coded) return true;
    JPXResolutionBounds bounds[kJPXMaxLevels + 1];
    for (int r = 0; r <= tc.cs->levels; ++r) bounds[r] = {tc.res[r].x0, tc.res[r].y0, tc.res[r].x1, tc.res[r].y1};
    return reversible ? JPXInverse53(tc.buffer, stride, bounds, tc.cs->levels)
                      : JPXInverse97(fbuffer, stride, bounds, tc.cs->levels);
}

// Rounds, shifts and clamps the component's samples into its output plane, creating the plane if
// this is the first tile to reach it. It may give the buffer away, so nothing may read the
// component's samples afterwards.
bool Tile::Store(int c, const JPXPlanes& out) {
    const TileComp& tc = comps_[c];
    const int depth = im_.depth[c];
    const bool is_signed = im_.is_signed[c] != 0;
    // For 8 bits, unsigned samples are raised by 128 and held to 0 to 255; signed ones are held to
    // -128 to 127 without a shift.
    const int32_t lo = is_signed ? -(1 << (depth - 1)) : 0;
    const int32_t hi = is_signed ? (1 << (depth - 1)) - 1 : (1 << depth) - 1;
    const int32_t shift = is_signed ? 0 : 1 << (depth - 1);
    const uint32_t mask = (1u << depth) - 1;
    const int32_t w = tc.x1 - tc.x0;
    const float* f = reinterpret_cast<const float*>(tc.buffer);
    const bool reversible = tc.cs->reversible != 0;
    auto sample = [&](size_t i) __attribute__((always_inline)) {
        int64_t v = reversible ? tc.buffer[i] : static_cast<int64_t>(std::floor(f[i] + 0.5f));
        v += shift;
        v = v < lo ? lo : v > hi ? hi : v;
        // A signed sample keeps its two's complement form in the low depth bits: -1 at 8 bits is
        // stored as 0xFF.
        return static_cast<uint16_t>(static_cast<uint32_t>(v) & mask);
    };
    if (!out.planes[c]) {
        const size_t n = static_cast<size_t>(w) * static_cast<size_t>(tc.y1 - tc.y0);
        if (tc.x0 == out.origin_x[c] && tc.y0 == out.origin_y[c] && w == out.width[c] && tc.y1 - tc.y0 == out.height[c]) {
            // The tile is the whole plane: its samples go into the first half of its own
            // buffer, front to back (each write lands on values already read), and the
            // buffer becomes the plane, so that the image is never held twice.
            using Sample16 = uint16_t __attribute__((may_alias));
            auto* to = reinterpret_cast<Sample16*>(tc.buffer);
            for (size_t i = 0; i < n; ++i) to[i] = sample(i);
            void* shrunk = JPXRealloc(tc.buffer, static_cast<int>(n), sizeof(uint16_t));
            // If shrinking fails the larger buffer serves as the plane. Either way it now belongs
            // to out, and clearing the pointer below keeps Free from releasing it.
            out.planes[c] = static_cast<uint16_t*>(shrunk ? shrunk : tc.buffer);
            comps_[c].buffer = nullptr;
            return true;
        }
        const int64_t bytes = int64_t{out.width[c]} * out.height[c] * 2;
        if (bytes > INT32_MAX || !(out.planes[c] = static_cast<uint16_t*>(JPXAlloc(static_cast<int>(bytes), 1)))) return false;
        // Areas that no tile fills stay 0.
        memset(out.planes[c], 0, static_cast<size_t>(bytes));
    }
    // The columns of the tile-component that fall inside the output plane.
    const int64_t xa = std::max<int64_t>(tc.x0, out.origin_x[c]);
    const int64_t xb = std::min<int64_t>(tc.x1, int64_t{out.origin_x[c]} + out.width[c]);
    for (int32_t y = tc.y0; y < tc.y1 && xa < xb; ++y) {
        const int64_t py = y - out.origin_y[c];
        if (py < 0 || py >= out.height[c]) continue;
        uint16_t* row = out.planes[c] + py * out.width[c];
        const size_t base = static_cast<size_t>(y - tc.y0) * w;
        for (int64_t x = xa; x < xb; ++x) row[x - out.origin_x[c]] = sample(base + static_cast<size_t>(x - tc.x0));
    }
    return true;
}

bool Tile::Decode(const JPXPlanes& out) {
    // All components are decoded before any is stored, because the component transform needs the
    // first three together.
    for (int c = 0; c < im_.components; ++c)
        if (comps_[c].buffer && !DecodeComponent(c)) return false;
    if (st_.mct && im_.components >= 3) {
        const TileComp* t = comps_;
        // The transform combines samples by index, so the three must cover the same area and use
        // the same kind of wavelet; otherwise one buffer would be too short or hold the wrong
        // number type.
        for (int c = 1; c < 3; ++c)
            if (t[c].x0 != t[0].x0 || t[c].x1 != t[0].x1 || t[c].y0 != t[0].y0 || t[c].y1 != t[0].y1 ||
                t[c].cs->reversible != t[0].cs->reversible)
                return false;
        // With equal bounds the three buffers are either all there or all missing.
        if (t[0].buffer) {
            const size_t n = static_cast<size_t>(t[0].x1 - t[0].x0) * (t[0].y1 - t[0].y0);
            if (t[0].cs->reversible) JPXInverseRCT(t[0].buffer, t[1].buffer, t[2].buffer, n);
            else
                JPXInverseICT(reinterpret_cast<float*>(t[0].buffer), reinterpret_cast<float*>(t[1].buffer),
                              reinterpret_cast<float*>(t[2].buffer), n);
        }
    } else if (st_.mct) {
        // The transform is asked for but there are fewer than three components to apply it to.
        return false;
    }
    for (int c = 0; c < im_.components; ++c)
        if (comps_[c].buffer && !Store(c, out)) return false;
    return true;
}

}  // namespace

// Takes over data, which is released with PDFFree on success, on failure and on a cancel; the
// caller must not use it again. The planes in out belong to the caller, and may be partly filled
// when the result is false.
bool JPXDecodeTile(const JPXImage& image, const JPXStyle& style, int32_t tile, uint8_t* data, size_t length,
                   const JPXPlanes& out) {
    Tile* t = PDFNew<Tile>(image, style, tile);
    if (!t) {
        KlSetLastError(kKlErrorMemory);
        PDFFree(data);
        return false;
    }
    // Decoding yields: a cancel there leaves through this scope, which frees the tile.
    uint8_t* volatile pending = data;
    volatile bool ok = false;
    KlTryFrame frame;
    bib_try(frame) {
        ok = t->Build();
        if (ok) ok = t->ReadPackets(data, length);
        if (ok) ok = t->Decode(out);
        // Only now, since the code-blocks point into data until Decode is done. A failed step also
        // comes through here.
        PDFFree(data);
        pending = nullptr;
    }
    bib_catch(frame) {
        PDFFree(pending);
        PDFDelete(t);
        // The cancel is passed on once the data and the tile are released.
        KlRethrow(frame.owner);
    }
    KlTryEnd(&frame);
    PDFDelete(t);
    return ok;
}
