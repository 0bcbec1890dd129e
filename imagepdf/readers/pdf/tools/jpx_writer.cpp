// The JPX writer. Every step follows the coding procedures directly (lifting with
// mirrored edges, stripe-ordered passes, the position loops of the progression orders) so
// that its streams test the decoder rather than repeat it.
#include "jpx_writer.h"

#include "jbig2_writer.h"

#include <pdfreader/pdf_jpx_format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace jpxw {
namespace {

// Callers need no error path, because this prints the message and ends the process.
[[noreturn]] void Fail(const char* what) {
    fprintf(stderr, "jpx writer: %s\n", what);
    abort();
}

// Rounds up through truncating division, so it needs a nonnegative a and a positive b: 7 over 2
// gives 8 / 2 = 4.
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }
// Ceiling of a / 2^s. The right shift rounds down, and negating before and after turns that into
// rounding up: for 5 and 1, -5 >> 1 is -3, giving 3. Negative a works too, which the band bounds
// need when an offset is taken from a tile edge at 0.
int64_t CeilPow(int64_t a, int s) { return -((-a) >> s); }

// Big-endian. Bits above the low 16 are dropped by the casts.
std::string U16(uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string U32(uint32_t v) { return U16(v >> 16) + U16(v & 0xFFFF); }
// The length field counts its own two bytes but not the marker code, so a 10-byte body is
// announced as 12. The body must stay within 65533 bytes for the field to hold it.
std::string Marker(uint32_t m, const std::string& body) { return U16(m) + U16(static_cast<uint32_t>(body.size() + 2)) + body; }

// ---- wavelets (forward), on a signal of n samples starting at coordinate i0 ----

template <typename T>
T At(const std::vector<T>& x, int j) {
    // Mirrors an index about the first or last sample without repeating that sample: with n = 5,
    // index -1 reads 1 and index 5 reads 3. It reflects once at either end and needs n of at least
    // 2, which is why the lifting functions treat a single sample apart.
    const int n = static_cast<int>(x.size());
    if (j < 0) j = -j;
    if (j >= n) j = 2 * (n - 1) - j;
    return x[j];
}

// Reversible lifting in place. The odd coordinates become high-pass first, then the even ones are
// corrected from those new values, so the two loops can't be swapped. {10, 20} at i0 = 0 becomes
// {10, 10} and then {15, 10}, as floor(22 / 4) is 5.
void Forward53(std::vector<int32_t>& x, int i0) {
    const int n = static_cast<int>(x.size());
    // A lone sample has no neighbour to mirror. It passes unchanged at an even coordinate and is
    // doubled at an odd one, where it counts as high-pass.
    if (n == 1) {
        if (i0 & 1) x[0] *= 2;
        return;
    }
    // Updating in place is sound because the samples read have the other parity from those
    // written. The floor of a real quotient matters for negative sums: -3 / 2 must give -2, where
    // integer division would give -1.
    for (int j = 0; j < n; ++j)
        if ((i0 + j) & 1) x[j] -= static_cast<int32_t>(std::floor((At(x, j - 1) + At(x, j + 1)) / 2.0));
    for (int j = 0; j < n; ++j)
        if (!((i0 + j) & 1)) x[j] += static_cast<int32_t>(std::floor((At(x, j - 1) + At(x, j + 1) + 2) / 4.0));
}

// Irreversible lifting: four steps alternate between odd and even coordinates, followed by a
// scaling. A constant signal of 1 comes out as 1 in the low-pass samples and about 0 in the
// high-pass ones.
void Forward97(std::vector<double>& x, int i0) {
    const int n = static_cast<int>(x.size());
    if (n == 1) {
        if (i0 & 1) x[0] *= 2;
        return;
    }
    const double steps[4] = {-1.586134342059924, -0.052980118572961, 0.882911075530934, 0.443506852043971};
    const double k = 1.230174104914001;
    for (int s = 0; s < 4; ++s) {
        // Used as a parity value: 1 in steps 0 and 2, 0 in steps 1 and 3.
        const int odd = s % 2 == 0;   // alpha and gamma update the odd (high-pass) samples
        std::vector<double> y = x;
        for (int j = 0; j < n; ++j)
            if (((i0 + j) & 1) == odd) x[j] = y[j] + steps[s] * (At(y, j - 1) + At(y, j + 1));
    }
    // The scaling gives the low-pass half unit gain for a constant signal. It must come after the
    // last step, since the steps work on unscaled values.
    for (int j = 0; j < n; ++j) x[j] = ((i0 + j) & 1) ? x[j] * k : x[j] / k;
}

// Low-pass samples first, then high-pass.
template <typename T>
void Split(std::vector<T>& x, int i0) {
    std::vector<T> low, high;
    // Parity comes from the coordinate, not the index: {a, b, c} starting at coordinate 1 splits
    // into low {b} and high {a, c}. The low count therefore matches the width or height of the
    // next lower resolution.
    for (size_t j = 0; j < x.size(); ++j) (((i0 + static_cast<int>(j)) & 1) ? high : low).push_back(x[j]);
    low.insert(low.end(), high.begin(), high.end());
    x = low;
}

// Half-open rectangle: x1 and y1 lie just outside it.
struct Bounds {
    int64_t x0, y0, x1, y1;
};

template <typename T, typename F>
void Forward2D(std::vector<T>& d, int64_t stride, const std::vector<Bounds>& res, F lift) {
    // Runs from the finest resolution down. Each round transforms the top-left w x h corner and
    // leaves its low-pass quarter in the corner that the next round takes, while the stride stays
    // that of the whole tile component. Resolution 0 is what remains, so it gets no round.
    for (int r = static_cast<int>(res.size()) - 1; r >= 1; --r) {
        const Bounds& b = res[r];
        const int w = static_cast<int>(b.x1 - b.x0), h = static_cast<int>(b.y1 - b.y0);
        if (w <= 0 || h <= 0) continue;
        // Columns go before rows. The reversible transform rounds in every step, so the inverse
        // restores the exact values only by undoing rows first and columns second.
        for (int x = 0; x < w; ++x) {
            std::vector<T> col(h);
            for (int y = 0; y < h; ++y) col[y] = d[y * stride + x];
            // The origin of the resolution is passed on because it decides which samples are
            // low-pass.
            lift(col, static_cast<int>(b.y0));
            Split(col, static_cast<int>(b.y0));
            for (int y = 0; y < h; ++y) d[y * stride + x] = col[y];
        }
        for (int y = 0; y < h; ++y) {
            std::vector<T> row(d.begin() + y * stride, d.begin() + y * stride + w);
            lift(row, static_cast<int>(b.x0));
            Split(row, static_cast<int>(b.x0));
            std::copy(row.begin(), row.end(), d.begin() + y * stride);
        }
    }
}

// ---- bits of packet headers ----

struct BitOut {
    std::string bytes;
    int acc = 0, n = 0;
    bool stuffed_next = false;
    // Bits enter from the right, so the first bit put ends up highest in its byte.
    void Put(int bit) {
        acc = acc << 1 | bit;
        // After a 0xFF byte the next one takes seven bits, which leaves its top bit 0. The header
        // then can't contain a pair of bytes that reads as a marker.
        if (++n == (stuffed_next ? 7 : 8)) Emit();
    }
    // Writes the low `bits` bits of v, highest first.
    void Put(uint32_t v, int bits) {
        for (int i = bits - 1; i >= 0; --i) Put(static_cast<int>(v >> i & 1));
    }
    void Emit() {
        bytes.push_back(static_cast<char>(acc));
        stuffed_next = (acc & 0xFF) == 0xFF;
        acc = n = 0;
    }
    // Pads the last partial byte with zeros on the right: the bits 101 become 0xA0. A final 0xFF
    // is followed by a zero byte, so that it can't join the next byte of the stream into a marker.
    std::string Flush() {
        if (n) {
            acc <<= (stuffed_next ? 7 : 8) - n;
            Emit();
        }
        if (!bytes.empty() && static_cast<uint8_t>(bytes.back()) == 0xFF) bytes.push_back(0);
        return bytes;
    }
};

// Quadtree of minima, sent piecemeal. The nodes keep what has already been written, so one tree
// must serve a precinct band through all its layers.
struct TagTreeOut {
    struct Node {
        // low is the lower bound the reader can already derive from the bits sent, and value is
        // the true minimum below this node.
        int value, low = 0, parent;
        // Set once the 1 bit that confirms value is out, so that it isn't sent twice.
        bool known = false;
    };
    std::vector<Node> nodes;
    int w0 = 0;
    TagTreeOut(int w, int h, const std::vector<int>& leaves) : w0(w) {
        std::vector<std::pair<int, int>> dims;
        // Sizes halve, rounding up, until one node is left: 5x3, 3x2, 2x1, 1x1. Both sizes must be
        // at least 1, or the loop wouldn't end; the caller skips empty precinct bands before
        // building a tree.
        int lw = w, lh = h;
        for (;;) {
            dims.push_back({lw, lh});
            if (lw == 1 && lh == 1) break;
            lw = (lw + 1) / 2;
            lh = (lh + 1) / 2;
        }
        // Levels lie one after another with the leaves first, so leaf i is node i. For 5x3 they
        // start at 0, 15, 21 and 23.
        std::vector<int> start;
        int total = 0;
        for (auto& d : dims) start.push_back(total), total += d.first * d.second;
        // The huge start value lets the first child win the minimum.
        nodes.assign(total, Node{1 << 30, 0, -1, false});
        for (size_t l = 0; l < dims.size(); ++l)
            for (int y = 0; y < dims[l].second; ++y)
                for (int x = 0; x < dims[l].first; ++x) {
                    Node& nd = nodes[start[l] + y * dims[l].first + x];
                    if (l == 0) nd.value = leaves[y * w + x];
                    if (l + 1 < dims.size()) {
                        nd.parent = start[l + 1] + (y / 2) * dims[l + 1].first + x / 2;
                    }
                }
        // Children come before their parents in the array, so a single pass in index order carries
        // the minima up to the root.
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].parent >= 0) nodes[nodes[i].parent].value = std::min(nodes[nodes[i].parent].value, nodes[i].value);
    }
    // Writes just enough bits to tell whether the leaf's value is below threshold. For a single
    // node of value 2, threshold 1 writes 0; a later threshold of 3 continues from there and
    // writes 01.
    void Encode(BitOut& out, int leaf, int threshold) {
        std::vector<int> path;
        for (int n = leaf; n >= 0; n = nodes[n].parent) path.push_back(n);
        int low = 0;
        // Goes from root to leaf. No child is below its parent's minimum, so the bound reached in
        // the parent is handed down and those bits aren't repeated.
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            Node& nd = nodes[*it];
            if (low > nd.low) nd.low = low;
            else low = nd.low;
            while (low < threshold) {
                if (low >= nd.value) {
                    if (!nd.known) {
                        out.Put(1);
                        nd.known = true;
                    }
                    // low stays at the node's value here, and the child starts from it.
                    break;
                }
                out.Put(0);
                ++low;
            }
            nd.low = low;
        }
    }
};

// ---- code-block coding ----

struct Segment {
    // A run of passes that share one terminated stretch of coded bytes.
    int passes = 0;
    std::string bytes;
    std::vector<size_t> rates;   // bytes written at the end of each pass (the last: all)
};

// Context 0 to 8 from the counts of significant neighbours: h and v run from 0 to 2, d from 0 to
// 4. Orient is 0 for the low-pass band, 1 for horizontally high-pass, 2 for vertically high-pass
// and 3 for both.
int ZeroContext(int orient, int h, int v, int d) {
    if (orient == 3) {
        const int hv = h + v;
        if (d >= 3) return 8;
        if (d == 2) return hv >= 1 ? 7 : 6;
        if (d == 1) return hv >= 2 ? 5 : hv == 1 ? 4 : 3;
        return hv >= 2 ? 2 : hv == 1 ? 1 : 0;
    }
    // The horizontally high-pass band swaps the roles of h and v. With h = 1, v = 0, d = 2 the
    // result is 6 for orient 0 but 3 for orient 1.
    if (orient == 1) std::swap(h, v);
    if (h == 2) return 8;
    if (h == 1) return v >= 1 ? 7 : (d >= 1 ? 6 : 5);
    if (v == 2) return 4;
    if (v == 1) return 3;
    return d >= 2 ? 2 : d == 1 ? 1 : 0;
}

class BlockCoder {
public:
    // q is kept by reference, so the caller's vector must outlive the coder. The state array has a
    // border one sample wide on each side.
    BlockCoder(const std::vector<int32_t>& q, int w, int h, int orient, int style)
        : q_(q), w_(w), h_(h), orient_(orient), style_(style), st_((w + 2) * (h + 2), 0) {}

    // Needs planes of at least 1. The top plane has just a cleanup pass and each lower one has
    // three, hence 3 * planes - 2: four planes make ten passes.
    std::vector<Segment> Code(int planes) {
        Reset();
        std::vector<Segment> segs;
        const int total = 3 * planes - 2;
        int plane = planes - 1;
        for (int pass = 0; pass < total; ++pass) {
            // Types are 0 for significance, 1 for refinement and 2 for cleanup. Pass 0 is the
            // cleanup, then the order 0, 1, 2 repeats.
            const int type = pass == 0 ? 2 : (pass - 1) % 3;
            // With style bit 1, significance and refinement bypass the arithmetic coder from pass
            // 10 on, that is after the first four planes. Cleanup stays arithmetic coded.
            const bool raw = (style_ & 1) && pass >= 10 && type != 2;
            // Style bit 4 ends the segment after every pass. With style bit 1 alone a segment ends
            // where the coding mode changes, so the passes group as 0-9, 10-11, 12, 13-14, 15 and
            // so on; a raw refinement pass continues the segment of its significance pass.
            bool start = segs.empty() || (style_ & 4) || ((style_ & 1) && (pass == 10 || (pass > 10 && (type == 0 || type == 2))));
            if (start) {
                if (!segs.empty()) End(segs.back());
                segs.push_back({});
                // A new segment restarts the coder but not the contexts, whose adaptation carries
                // over unless style bit 2 resets them before each pass.
                mq_ = jbig2w::MQEncoder();
                raw_ = raw;
                rbits_ = rcount_ = 0;
                rbytes_.clear();
            }
            if (pass > 0 && (style_ & 2)) Reset();
            if (type == 0) Significance(plane);
            else if (type == 1) Refinement(plane);
            else Cleanup(plane);
            // Cleanup is the last pass of a plane.
            if (type == 2) --plane;
            segs.back().passes++;
            // Provisional count: End later caps it at the final length of the segment.
            segs.back().rates.push_back(raw_ ? rbytes_.size() : mq_.Written());
        }
        End(segs.back());
        return segs;
    }

private:
    // Starting states, held as a state index shifted left by one. Context 0 starts at state 4, the
    // run-length context 17 at 3, the uniform context 18 at 46 and the others at 0.
    void Reset() {
        std::fill(std::begin(ctx_), std::end(ctx_), 0);
        ctx_[0] = 4 << 1;
        ctx_[17] = 3 << 1;
        ctx_[18] = 46 << 1;
    }
    void End(Segment& s) {
        if (raw_) {
            // The last raw byte is filled up with zero bits on the right.
            if (rcount_) {
                rbits_ <<= (last_ff_ ? 7 : 8) - rcount_;
                rbytes_.push_back(static_cast<char>(rbits_));
            }
            s.bytes = rbytes_;
        } else {
            std::vector<uint8_t> b = mq_.Finish();
            b.resize(b.size() - 2);   // the end marker: the decoder feeds 1 bits past the data
            s.bytes.assign(b.begin(), b.end());
        }
        // A count taken while coding may exceed the finished data, so it is capped. The last pass
        // then takes whatever is left, and the layers together carry all bytes of the segment.
        for (auto& r : s.rates) r = std::min(r, s.bytes.size());
        s.rates.back() = s.bytes.size();
    }
    // In raw mode the context is ignored, so the passes can make the same call in either mode.
    void Bit(int ctx, int bit) {
        if (!raw_) {
            mq_.Encode(&ctx_[ctx], bit);
            return;
        }
        rbits_ = rbits_ << 1 | bit;
        // As in the packet headers, a byte after 0xFF carries seven bits.
        if (++rcount_ == (last_ff_ ? 7 : 8)) {
            rbytes_.push_back(static_cast<char>(rbits_));
            last_ff_ = (rbits_ & 0xFF) == 0xFF;
            rbits_ = rcount_ = 0;
        }
    }
    uint8_t& S(int x, int y) { return st_[(y + 1) * (w_ + 2) + x + 1]; }
    // (x, y) is the neighbour asked about, cy the row of the sample being coded. With style bit 8,
    // a sample in the last row of a stripe sees the next stripe as insignificant: for cy = 3, row
    // 4 counts as 0.
    bool Sig(int x, int y, int cy) {
        if (x < 0 || x >= w_ || y < 0 || y >= h_) return false;
        if ((style_ & 8) && y == cy + 1 && (cy & 3) == 3) return false;
        return S(x, y) & 1;
    }
    // Gives 0 for an insignificant neighbour, otherwise 1 or -1 by its sign.
    int Sgn(int x, int y, int cy) { return Sig(x, y, cy) ? ((S(x, y) & 2) ? -1 : 1) : 0; }
    void Neighbours(int x, int y, int* h, int* v, int* d) {
        *h = Sig(x - 1, y, y) + Sig(x + 1, y, y);
        *v = Sig(x, y - 1, y) + Sig(x, y + 1, y);
        *d = Sig(x - 1, y - 1, y) + Sig(x + 1, y - 1, y) + Sig(x - 1, y + 1, y) + Sig(x + 1, y + 1, y);
    }
    int Mag(int x, int y) { return std::abs(q_[y * w_ + x]); }
    // Codes the sign and marks the sample significant at once, so samples visited later in the
    // same pass already see it as a neighbour.
    void CodeSign(int x, int y) {
        // Indexed by [hc + 1][vc + 1]. Opposite neighbourhoods share a context, and the second
        // table flips the bit for one of them. Two negative horizontal neighbours alone give hc =
        // -1, vc = 0: context 12 with a flip, so a negative sample is coded as 0.
        static const int kCtx[3][3] = {{13, 12, 11}, {10, 9, 10}, {11, 12, 13}};
        static const int kXor[3][3] = {{1, 1, 1}, {1, 0, 0}, {0, 0, 0}};
        int hc = std::clamp(Sgn(x - 1, y, y) + Sgn(x + 1, y, y), -1, 1);
        int vc = std::clamp(Sgn(x, y - 1, y) + Sgn(x, y + 1, y), -1, 1);
        const int neg = q_[y * w_ + x] < 0;
        if (raw_) Bit(0, neg);
        else Bit(kCtx[hc + 1][vc + 1], neg ^ kXor[hc + 1][vc + 1]);
        S(x, y) |= static_cast<uint8_t>(1 | (neg ? 2 : 0));
    }
    void Significance(int p) {
        // Scan order of the three passes: stripes of four rows, column by column, top to bottom
        // within a column. The contexts depend on what was visited before, so the order is part of
        // the format.
        for (int y0 = 0; y0 < h_; y0 += 4)
            for (int x = 0; x < w_; ++x)
                for (int y = y0; y < std::min(y0 + 4, h_); ++y) {
                    if (S(x, y) & 1) continue;
                    int h, v, d;
                    Neighbours(x, y, &h, &v, &d);
                    // Samples without a significant neighbour are left to the cleanup pass.
                    if (h + v + d == 0) continue;
                    const int bit = Mag(x, y) >> p & 1;
                    Bit(ZeroContext(orient_, h, v, d), bit);
                    if (bit) CodeSign(x, y);
                    // Set even when the bit was 0: it means that this plane is done for the
                    // sample, and both later passes skip it.
                    S(x, y) |= 4;
                }
    }
    void Refinement(int p) {
        for (int y0 = 0; y0 < h_; y0 += 4)
            for (int x = 0; x < w_; ++x)
                for (int y = y0; y < std::min(y0 + 4, h_); ++y) {
                    // Accepts samples that became significant in an earlier plane. One that did so
                    // in this plane's significance pass carries flag 4 as well and is skipped.
                    if ((S(x, y) & 5) != 1) continue;
                    // Context 16 is for later refinements. The first one uses 14 or 15, depending
                    // on whether a neighbour is significant.
                    int ctx = 16;
                    if (!(S(x, y) & 8)) {
                        int h, v, d;
                        Neighbours(x, y, &h, &v, &d);
                        ctx = h + v + d ? 15 : 14;
                    }
                    Bit(ctx, Mag(x, y) >> p & 1);
                    S(x, y) |= 8;
                }
    }
    void Cleanup(int p) {
        for (int y0 = 0; y0 < h_; y0 += 4)
            for (int x = 0; x < w_; ++x) {
                int y = y0;
                // Run mode needs a full stripe of four rows; a shorter last stripe goes sample by
                // sample.
                if (y0 + 4 <= h_) {
                    bool run = true;
                    for (int k = 0; k < 4; ++k) {
                        int h, v, d;
                        Neighbours(x, y0 + k, &h, &v, &d);
                        // The run also needs four samples that are insignificant, uncoded in this
                        // plane and without significant neighbours.
                        run = run && !(S(x, y0 + k) & 5) && h + v + d == 0;
                    }
                    if (run) {
                        int first = 4;
                        for (int k = 0; k < 4 && first == 4; ++k)
                            if (Mag(x, y0 + k) >> p & 1) first = k;
                        // A 0 covers all four samples. Otherwise a 1 is followed by the row of the
                        // first set bit in two bits: row 2 gives 1, then 1 and 0.
                        Bit(17, first < 4);
                        if (first == 4) continue;
                        Bit(18, first >> 1);
                        Bit(18, first & 1);
                        // The sample's own bit is implied by the run position, so just its sign
                        // follows, and coding resumes in the row below.
                        CodeSign(x, y0 + first);
                        y = y0 + first + 1;
                    }
                }
                for (; y < std::min(y0 + 4, h_); ++y) {
                    if (S(x, y) & 5) continue;
                    int h, v, d;
                    Neighbours(x, y, &h, &v, &d);
                    const int bit = Mag(x, y) >> p & 1;
                    Bit(ZeroContext(orient_, h, v, d), bit);
                    if (bit) CodeSign(x, y);
                }
            }
        // Flag 4 belongs to one plane and has to be gone before the next one begins.
        for (auto& s : st_) s &= static_cast<uint8_t>(~4);
        // Style bit 32 closes each cleanup pass with the symbols 1, 0, 1, 0, by which a decoder
        // can notice damaged data.
        if (style_ & 32)
            for (int b : {1, 0, 1, 0}) Bit(18, b);
    }

    const std::vector<int32_t>& q_;
    int w_, h_, orient_, style_;
    // Bit 1: significant. Bit 2: negative. Bit 4: coded in the current plane's significance pass.
    // Bit 8: refined before.
    std::vector<uint8_t> st_;
    uint8_t ctx_[19];
    jbig2w::MQEncoder mq_;
    bool raw_ = false, last_ff_ = false;
    int rbits_ = 0, rcount_ = 0;
    std::string rbytes_;
};

// ---- tile structure ----

struct Block {
    // Bounds in the coordinates of the band, not of the tile.
    int64_t x0, y0, x1, y1;
    int zero_planes = 0;
    std::vector<Segment> segs;
    int total_passes = 0;
    // Stays beyond any layer number for a block without passes, so the inclusion tree keeps
    // reporting it as absent.
    int first_layer = 1 << 20;
    // Running length parameter of the packet headers. It grows but doesn't shrink, and carries
    // over from layer to layer.
    int lblock = 3;
    bool included = false;
    // Per layer: pieces of (passes, bytes) in segment order.
    std::vector<std::vector<std::pair<int, std::string>>> layer_pieces;
};

struct PrecBand {
    // Size of the code-block grid; blocks holds it row by row, in the same order as the leaves of
    // the trees.
    int cw = 0, ch = 0;
    std::vector<Block> blocks;
    // Both trees stay null when the precinct has no area in this band. Otherwise they are owned
    // here by convention and deleted at the end of the tile.
    TagTreeOut* incl = nullptr;
    TagTreeOut* zero = nullptr;
};

struct Res {
    Bounds b;
    // ppx and ppy are exponents of the precinct size. pw and ph stay 0 for an empty resolution,
    // which then yields no packets.
    int ppx, ppy, pw = 0, ph = 0;
    std::vector<PrecBand> prec;   // pw x ph x bands
    int bands;
};

struct Comp {
    Bounds tc;
    std::vector<Res> res;
};

// Extra bits of range: one for each direction in which the band is high-pass.
int Gain(int orient) { return orient == 3 ? 2 : orient ? 1 : 0; }

struct QuantOut {
    int guard;
    std::vector<std::pair<int, int>> steps;   // exponent, mantissa per band
};

// Step sizes per band, used both for the quantisation markers and for the coding itself, so the
// two can't drift apart.
QuantOut Quantisation(const Options& o, int depth, int levels) {
    QuantOut q;
    q.guard = o.reversible ? 2 : 3;
    // Band order: the low-pass band first, then three bands per level from coarse to fine.
    for (int i = 0; i < 3 * levels + 1; ++i) {
        const int orient = i == 0 ? 0 : (i - 1) % 3 + 1;
        const int rb = depth + Gain(orient);
        if (o.reversible) {
            q.steps.push_back({rb, 0});
        } else {
            // Splits the step into 2^e * (1 + mant / 2048), which needs a positive step. For 0.75,
            // e is -1 and mant is 1024; at depth 8 the low-pass exponent becomes 9, and Codestream
            // gets 1.5 * 2^(8 - 9) = 0.75 back.
            int e = static_cast<int>(std::floor(std::log2(o.step)));
            int mant = static_cast<int>(std::lround((o.step / std::ldexp(1.0, e) - 1) * 2048));
            // Rounding can reach 2048, which doesn't fit the 11-bit field.
            if (mant > 2047) mant = 2047;
            // Derived: every band's exponent follows from the LL band's by its level.
            const int nb = i == 0 ? levels : levels - ((i - 1) / 3 + 1) + 1;
            q.steps.push_back({o.derived_steps ? depth - e - levels + nb : rb - e, mant});
        }
    }
    return q;
}

}  // namespace

int Image::CompWidth(int c) const {
    // Counts the multiples of dx inside the image area. With x0 = 1, width = 4 and dx = 2 these
    // are 2 and 4, and the formula gives 3 - 1 = 2.
    return static_cast<int>(CeilDiv(x0 + width, comps[c].dx) - CeilDiv(x0, comps[c].dx));
}
int Image::CompHeight(int c) const {
    return static_cast<int>(CeilDiv(y0 + height, comps[c].dy) - CeilDiv(y0, comps[c].dy));
}

// Writes the main header, then for each tile transforms, quantises and codes the blocks, orders
// them into packets and wraps these in one or two tile-parts. The header and the coding read the
// same options through the same helpers, so a change to one side must hold for the other.
std::string Codestream(const Image& im, const Options& o) {
    const int nc = static_cast<int>(im.comps.size());
    // Components beyond the end of comp_levels use the common level count.
    auto L = [&](int c) { return static_cast<size_t>(c) < o.comp_levels.size() ? o.comp_levels[c] : o.levels; };
    const uint32_t X1 = im.x0 + im.width, Y1 = im.y0 + im.height;
    // A tile size of 0 means one tile that reaches the far edge of the image.
    const uint32_t tw = o.tile_w ? o.tile_w : X1 - o.tile_x0, th = o.tile_h ? o.tile_h : Y1 - o.tile_y0;
    const int tiles_x = static_cast<int>(CeilDiv(X1 - o.tile_x0, tw)), tiles_y = static_cast<int>(CeilDiv(Y1 - o.tile_y0, th));
    // The component transform needs three components of one size.
    const bool mct = o.mct && nc >= 3 && im.comps[1].dx == im.comps[0].dx && im.comps[2].dx == im.comps[0].dx &&
                     im.comps[1].dy == im.comps[0].dy && im.comps[2].dy == im.comps[0].dy;
    // Precinct exponents for resolution r. The last entry repeats for higher resolutions, and
    // without a list the size is the maximum, 2^15.
    auto pp = [&](int r) {
        if (o.precincts.empty()) return std::pair<int, int>{15, 15};
        return o.precincts[std::min<size_t>(r, o.precincts.size() - 1)];
    };

    std::string out = U16(kJPXSOC);
    std::string siz = U16(0) + U32(X1) + U32(Y1) + U32(im.x0) + U32(im.y0) + U32(tw) + U32(th) + U32(o.tile_x0) +
                      U32(o.tile_y0) + U16(nc);
    // Depth is stored minus one, with the top bit marking signed samples.
    for (const Component& c : im.comps)
        siz += std::string{static_cast<char>((c.depth - 1) | (c.is_signed ? 0x80 : 0)), static_cast<char>(c.dx),
                           static_cast<char>(c.dy)};
    out += Marker(kJPXSIZ, siz);
    const int scod = (o.precincts.empty() ? 0 : kJPXScodPrecincts) | (o.sop ? kJPXScodSop : 0) | (o.eph ? kJPXScodEph : 0);
    // cb_width and cb_height are exponents stored minus 2: blocks 64 wide have cb_width 6 and are
    // written as 4.
    std::string cod = std::string{static_cast<char>(scod), static_cast<char>(o.progression)} + U16(o.layers) +
                      std::string{static_cast<char>(mct), static_cast<char>(o.levels), static_cast<char>(o.cb_width - 2),
                                  static_cast<char>(o.cb_height - 2), static_cast<char>(o.cb_style),
                                  static_cast<char>(o.reversible ? 1 : 0)};
    // One byte per resolution, height exponent in the upper half. It is written only when
    // precincts are given, matching the flag in scod.
    for (int r = 0; r <= o.levels && !o.precincts.empty(); ++r) cod.push_back(static_cast<char>(pp(r).second << 4 | pp(r).first));
    out += Marker(kJPXCOD, cod);
    auto spec = [&](int levels) {
        std::string b{static_cast<char>(levels), static_cast<char>(o.cb_width - 2), static_cast<char>(o.cb_height - 2),
                      static_cast<char>(o.cb_style), static_cast<char>(o.reversible ? 1 : 0)};
        for (int r = 0; r <= levels && !o.precincts.empty(); ++r) b.push_back(static_cast<char>(pp(r).second << 4 | pp(r).first));
        return b;
    };
    // Component numbers take two bytes once there are more than 256 components.
    auto component = [&](int c) { return nc > 256 ? U16(c) : std::string(1, static_cast<char>(c)); };
    // Only the precinct flag is passed on, as the other bits of scod apply to the whole tile.
    for (int c = 0; c < nc; ++c)
        if (L(c) != o.levels) out += Marker(kJPXCOC, component(c) + std::string(1, static_cast<char>(scod & 1)) + spec(L(c)));
    auto qbody = [&](int depth, int levels) {
        QuantOut q = Quantisation(o, depth, levels);
        // Guard bits in the upper three bits, style below: 0 without quantisation, 1 for derived
        // steps, 2 for a step per band.
        std::string b(1, static_cast<char>(q.guard << 5 | (o.reversible ? 0 : o.derived_steps ? 1 : 2)));
        for (auto& s : q.steps) {
            // The exponent takes five bits: alone at the top of a byte when reversible, otherwise
            // above an 11-bit mantissa.
            b += o.reversible ? std::string(1, static_cast<char>(s.first << 3)) : U16(s.first << 11 | s.second);
            if (o.derived_steps) break;
        }
        return b;
    };
    out += Marker(kJPXQCD, qbody(im.comps[0].depth, o.levels));
    // Depth and level count both enter the step list, so a component that differs in either needs
    // its own.
    for (int c = 0; c < nc; ++c)
        if (im.comps[c].depth != im.comps[0].depth || L(c) != o.levels)
            out += Marker(kJPXQCC, component(c) + qbody(im.comps[c].depth, L(c)));

    for (int t = 0; t < tiles_x * tiles_y; ++t) {
        const int64_t p = t % tiles_x, q = t / tiles_x;
        // The outer tiles are clipped to the image area.
        const int64_t tx0 = std::max<int64_t>(o.tile_x0 + p * tw, im.x0), ty0 = std::max<int64_t>(o.tile_y0 + q * th, im.y0);
        const int64_t tx1 = std::min<int64_t>(o.tile_x0 + (p + 1) * tw, X1), ty1 = std::min<int64_t>(o.tile_y0 + (q + 1) * th, Y1);
        std::vector<Comp> comps(nc);
        std::vector<std::vector<double>> fdata(nc);
        std::vector<std::vector<int32_t>> idata(nc);
        for (int c = 0; c < nc; ++c) {
            const Component& ic = im.comps[c];
            // Both edges round up, so neighbouring tiles meet without gap or overlap in a
            // subsampled component.
            Bounds tc{CeilDiv(tx0, ic.dx), CeilDiv(ty0, ic.dy), CeilDiv(tx1, ic.dx), CeilDiv(ty1, ic.dy)};
            comps[c].tc = tc;
            const int64_t w = tc.x1 - tc.x0, h = tc.y1 - tc.y0;
            const int64_t ox = CeilDiv(im.x0, ic.dx), oy = CeilDiv(im.y0, ic.dy);
            idata[c].resize(w * h);
            // Tile coordinates are turned into offsets from the component's first sample. Unsigned
            // samples are shifted to centre on zero: at depth 8, 0 to 255 becomes -128 to 127.
            for (int64_t y = 0; y < h; ++y)
                for (int64_t x = 0; x < w; ++x)
                    idata[c][y * w + x] = ic.samples[(tc.y0 + y - oy) * im.CompWidth(c) + (tc.x0 + x - ox)] -
                                          (ic.is_signed ? 0 : 1 << (ic.depth - 1));
        }
        if (mct) {
            for (size_t i = 0; i < idata[0].size(); ++i) {
                const int32_t r = idata[0][i], g = idata[1][i], b = idata[2][i];
                if (o.reversible) {
                    // Exactly invertible in integers: r, g, b = 10, 20, 31 gives 20, 11, -10, and
                    // g returns as 20 - floor((11 - 10) / 4) = 20.
                    idata[0][i] = static_cast<int32_t>(std::floor((r + 2 * g + b) / 4.0));
                    idata[1][i] = b - g;
                    idata[2][i] = r - g;
                } else {
                    fdata[0].push_back(0.299 * r + 0.587 * g + 0.114 * b);
                    fdata[1].push_back(-0.16875 * r - 0.33126 * g + 0.5 * b);
                    fdata[2].push_back(0.5 * r - 0.41869 * g - 0.08131 * b);
                }
            }
        }
        for (int c = 0; c < nc; ++c) {
            // The transformed components are already in fdata; the others are copied there as they
            // are.
            if (!o.reversible && !(mct && c < 3)) fdata[c].assign(idata[c].begin(), idata[c].end());
            Comp& cp = comps[c];
            const Bounds& tc = cp.tc;
            const int64_t stride = tc.x1 - tc.x0;
            // Resolution r is the tile component reduced by L(c) - r halvings, so r = L(c) is full
            // size.
            for (int r = 0; r <= L(c); ++r) {
                const int n = L(c) - r;
                cp.res.push_back({{CeilPow(tc.x0, n), CeilPow(tc.y0, n), CeilPow(tc.x1, n), CeilPow(tc.y1, n)},
                                  pp(r).first, pp(r).second, 0, 0, {}, r ? 3 : 1});
            }
            std::vector<Bounds> rb;
            for (auto& rs : cp.res) rb.push_back(rs.b);
            if (stride > 0 && tc.y1 > tc.y0) {
                if (o.reversible) Forward2D(idata[c], stride, rb, Forward53);
                else Forward2D(fdata[c], stride, rb, Forward97);
            }
            const QuantOut quant = Quantisation(o, im.comps[c].depth, L(c));
            for (int r = 0; r <= L(c); ++r) {
                Res& rs = cp.res[r];
                if (rs.b.x1 <= rs.b.x0 || rs.b.y1 <= rs.b.y0) continue;
                // The precinct grid is anchored at coordinate 0, not at the tile. A resolution
                // from 100 to 300 with ppx = 7 starts in precinct 0 and has ceil(300 / 128) = 3 of
                // them.
                const int64_t px0 = rs.b.x0 >> rs.ppx, py0 = rs.b.y0 >> rs.ppy;
                rs.pw = static_cast<int>(CeilPow(rs.b.x1, rs.ppx) - px0);
                rs.ph = static_cast<int>(CeilPow(rs.b.y1, rs.ppy) - py0);
                // Above resolution 0 the bands have half the sampling, so a precinct covers half
                // its size there; ppx and ppy must be at least 1 in that case.
                const int bpx = r ? rs.ppx - 1 : rs.ppx, bpy = r ? rs.ppy - 1 : rs.ppy;
                // A code block can't be larger than its precinct's part of the band.
                const int cbw = std::min(o.cb_width, bpx), cbh = std::min(o.cb_height, bpy);
                rs.prec.resize(static_cast<size_t>(rs.pw) * rs.ph * rs.bands);
                for (int b = 0; b < rs.bands; ++b) {
                    const int orient = r ? b + 1 : 0, xo = orient & 1, yo = orient >> 1;
                    const int nb = r ? L(c) - r + 1 : L(c);
                    // High-pass samples sit half a period further on. For a tile from 0 to 5 with
                    // nb = 1, the low-pass band has 3 columns and the high-pass band ceil((5 - 1)
                    // / 2) = 2.
                    const int64_t off = nb ? (int64_t(1) << (nb - 1)) : 0;
                    Bounds bb{CeilPow(tc.x0 - xo * off, nb), CeilPow(tc.y0 - yo * off, nb), CeilPow(tc.x1 - xo * off, nb),
                              CeilPow(tc.y1 - yo * off, nb)};
                    // Split left the high-pass samples behind the low-pass ones, so a band starts
                    // where the next lower resolution ends.
                    const int64_t bx = xo ? cp.res[r - 1].b.x1 - cp.res[r - 1].b.x0 : 0;
                    const int64_t by = yo ? cp.res[r - 1].b.y1 - cp.res[r - 1].b.y0 : 0;
                    const int index = r ? 3 * (r - 1) + 1 + b : 0;
                    // Bit planes the decoder assumes for the band. Reversible at depth 8, this is
                    // 2 + 8 - 1 = 9 for the low-pass band and 11 for orient 3.
                    const int mb = quant.guard + quant.steps[index].first - 1;
                    const double delta = std::ldexp(1.0 + quant.steps[index].second / 2048.0,
                                                    im.comps[c].depth + Gain(orient) - quant.steps[index].first);
                    for (int j = 0; j < rs.ph; ++j)
                        for (int i = 0; i < rs.pw; ++i) {
                            PrecBand& pb = rs.prec[(static_cast<size_t>(j) * rs.pw + i) * rs.bands + b];
                            int64_t qx0 = std::max<int64_t>((px0 + i) << bpx, bb.x0), qy0 = std::max<int64_t>((py0 + j) << bpy, bb.y0);
                            int64_t qx1 = std::min<int64_t>((px0 + i + 1) << bpx, bb.x1), qy1 = std::min<int64_t>((py0 + j + 1) << bpy, bb.y1);
                            if (qx1 <= qx0 || qy1 <= qy0) continue;
                            // Code blocks too are aligned to coordinate 0, so the first and last
                            // in a row may be cut by the precinct or band.
                            const int64_t cx0 = qx0 >> cbw, cy0 = qy0 >> cbh;
                            pb.cw = static_cast<int>(CeilPow(qx1, cbw) - cx0);
                            pb.ch = static_cast<int>(CeilPow(qy1, cbh) - cy0);
                            for (int y = 0; y < pb.ch; ++y)
                                for (int x = 0; x < pb.cw; ++x) {
                                    Block blk;
                                    blk.x0 = std::max<int64_t>(qx0, (cx0 + x) << cbw);
                                    blk.y0 = std::max<int64_t>(qy0, (cy0 + y) << cbh);
                                    blk.x1 = std::min<int64_t>(qx1, (cx0 + x + 1) << cbw);
                                    blk.y1 = std::min<int64_t>(qy1, (cy0 + y + 1) << cbh);
                                    const int w = static_cast<int>(blk.x1 - blk.x0), h = static_cast<int>(blk.y1 - blk.y0);
                                    std::vector<int32_t> qv(w * h);
                                    int32_t top = 0;
                                    for (int yy = 0; yy < h; ++yy)
                                        for (int xx = 0; xx < w; ++xx) {
                                            // Moves from band coordinates to the tile's array,
                                            // where all bands share one stride.
                                            const int64_t at = (by + blk.y0 - bb.y0 + yy) * stride + bx + blk.x0 - bb.x0 + xx;
                                            // The magnitude is cut toward zero and then gets its
                                            // sign back: -7.9 with a step of 2 becomes -3.
                                            int32_t v = o.reversible ? idata[c][at]
                                                                     : static_cast<int32_t>(std::fabs(fdata[c][at]) / delta) *
                                                                           (fdata[c][at] < 0 ? -1 : 1);
                                            qv[yy * w + xx] = v;
                                            top = std::max(top, std::abs(v));
                                        }
                                    int planes = 0;
                                    while (top >> planes) ++planes;
                                    // The count of missing planes sent in the header can't be
                                    // negative, so such a block can't be expressed.
                                    if (planes > mb) Fail("magnitude beyond the band's bit planes");
                                    blk.zero_planes = mb - planes;
                                    // A block of zeros has no segments and no layer pieces.
                                    if (planes) blk.segs = BlockCoder(qv, w, h, orient, o.cb_style).Code(planes);
                                    blk.total_passes = planes ? 3 * planes - 2 : 0;
                                    // Passes spread evenly over the layers; each layer's bytes are
                                    // the segments' bytes up to its last pass.
                                    blk.layer_pieces.resize(o.layers);
                                    int pass = 0;
                                    size_t seg = 0, used = 0, seg_pass = 0;
                                    for (int l = 0; l < o.layers && planes; ++l) {
                                        // Cumulative share of the passes: 10 passes over 3 layers
                                        // end at 3, 6 and 10. A layer may get none when there are
                                        // more layers than passes.
                                        const int end = static_cast<int>(int64_t(blk.total_passes) * (l + 1) / o.layers);
                                        // A layer that crosses a segment boundary gets one piece
                                        // per segment, because the packet header needs a length
                                        // for each.
                                        while (pass < end) {
                                            const Segment& s = blk.segs[seg];
                                            const int take = std::min<int>(end - pass, s.passes - static_cast<int>(seg_pass));
                                            const size_t upto = s.rates[seg_pass + take - 1];
                                            // Keeps the length from going negative if a later pass
                                            // reports fewer bytes than were already handed out.
                                            const size_t from = std::min(used, upto);
                                            blk.layer_pieces[l].push_back({take, s.bytes.substr(from, upto - from)});
                                            used = std::max(used, upto);
                                            pass += take;
                                            seg_pass += take;
                                            // seg_pass and used count within one segment, so both
                                            // restart with the next.
                                            if (static_cast<int>(seg_pass) == s.passes) ++seg, seg_pass = 0, used = 0;
                                        }
                                        if (!blk.layer_pieces[l].empty() && blk.first_layer > l) blk.first_layer = l;
                                    }
                                    pb.blocks.push_back(std::move(blk));
                                }
                            std::vector<int> incl, zero;
                            for (auto& blk : pb.blocks) incl.push_back(blk.first_layer), zero.push_back(blk.zero_planes);
                            pb.incl = new TagTreeOut(pb.cw, pb.ch, incl);
                            pb.zero = new TagTreeOut(pb.cw, pb.ch, zero);
                        }
                }
            }
        }

        // Packets.
        std::vector<std::string> packets;
        int sop_count = 0;
        // Writes layer l of precinct k. It changes the trees, included and lblock, so the layers
        // of a precinct must come in rising order, which every progression below respects.
        auto packet = [&](int c, int r, int k, int l) {
            Res& rs = comps[c].res[r];
            BitOut head;
            std::string body;
            bool any = false;
            for (int b = 0; b < rs.bands; ++b)
                for (auto& blk : rs.prec[static_cast<size_t>(k) * rs.bands + b].blocks)
                    any = any || (!blk.layer_pieces.empty() && !blk.layer_pieces[l].empty());
            // A single 0 bit makes up the header of an empty packet.
            head.Put(any ? 1 : 0);
            for (int b = 0; any && b < rs.bands; ++b) {
                PrecBand& pb = rs.prec[static_cast<size_t>(k) * rs.bands + b];
                for (size_t i = 0; i < pb.blocks.size(); ++i) {
                    Block& blk = pb.blocks[i];
                    const bool now = !blk.layer_pieces.empty() && !blk.layer_pieces[l].empty();
                    // Until its first inclusion a block is announced through the tree, later by
                    // one plain bit.
                    if (!blk.included) pb.incl->Encode(head, static_cast<int>(i), l + 1);
                    else head.Put(now ? 1 : 0);
                    if (!now) continue;
                    if (!blk.included) {
                        // A threshold one above the value forces the exact number of zero planes
                        // out.
                        pb.zero->Encode(head, static_cast<int>(i), blk.zero_planes + 1);
                        blk.included = true;
                    }
                    int n = 0;
                    for (auto& pc : blk.layer_pieces[l]) n += pc.first;
                    // Prefix code for the number of passes, with short codes for small counts.
                    // Seven passes become 0x1E0 | 1, that is 111100001.
                    if (n == 1) head.Put(0, 1);
                    else if (n == 2) head.Put(2, 2);
                    else if (n <= 5) head.Put(0xC | (n - 3), 4);
                    else if (n <= 36) head.Put(0x1E0 | (n - 6), 9);
                    else head.Put(0xFF80 | (n - 37), 16);
                    int need = blk.lblock;
                    for (auto& pc : blk.layer_pieces[l]) {
                        int lg = 0;
                        while ((pc.first >> (lg + 1)) > 0) ++lg;
                        int bits = 0;
                        while ((pc.second.size() >> bits) > 0) ++bits;
                        // A length is written in lblock + floor(log2(passes)) bits. For 300 bytes
                        // in 4 passes, 9 bits are needed and 2 come from the passes, so lblock
                        // must be 7; starting from 3, four 1 bits and a 0 announce it.
                        need = std::max(need, bits - lg);
                    }
                    for (; blk.lblock < need; ++blk.lblock) head.Put(1);
                    head.Put(0);
                    for (auto& pc : blk.layer_pieces[l]) {
                        int lg = 0;
                        while ((pc.first >> (lg + 1)) > 0) ++lg;
                        head.Put(static_cast<uint32_t>(pc.second.size()), blk.lblock + lg);
                        // Bodies follow the order of the lengths, as the reader has nothing else
                        // to tell them apart.
                        body += pc.second;
                    }
                }
            }
            std::string pk;
            // The packet number restarts in each tile and wraps at 65536.
            if (o.sop) pk += U16(kJPXSOP) + U16(4) + U16(sop_count++ & 0xFFFF);
            pk += head.Flush();
            if (o.eph) pk += U16(kJPXEPH);
            packets.push_back(pk + body);
        };
        int max_levels = 0;
        for (int c = 0; c < nc; ++c) max_levels = std::max(max_levels, L(c));
        // The loops run to the deepest component's level count; components with fewer resolutions
        // drop out here.
        auto has = [&](int c, int r) { return r <= L(c); };
        // Tells whether a precinct of component c, resolution r begins at grid position (x, y),
        // and gives its index in k. On false, k is left unset.
        auto precinct_at = [&](int c, int r, int64_t x, int64_t y, int* k) {
            if (!has(c, r)) return false;
            const Component& ic = im.comps[c];
            const Res& rs = comps[c].res[r];
            if (rs.pw == 0 || rs.ph == 0) return false;
            const int n = L(c) - r;
            // A precinct begins at a multiple of its pitch on the reference grid, such as 512 for
            // dx = 1, ppx = 7, n = 2. One that is cut by the tile edge begins at that edge
            // instead.
            const bool xs = x % (int64_t(ic.dx) << (rs.ppx + n)) == 0 || (x == tx0 && ((rs.b.x0 << n) % (int64_t(1) << (rs.ppx + n))) != 0);
            const bool ys = y % (int64_t(ic.dy) << (rs.ppy + n)) == 0 || (y == ty0 && ((rs.b.y0 << n) % (int64_t(1) << (rs.ppy + n))) != 0);
            if (!xs || !ys) return false;
            const int64_t pi = (CeilDiv(x, int64_t(ic.dx) << n) >> rs.ppx) - (rs.b.x0 >> rs.ppx);
            const int64_t pj = (CeilDiv(y, int64_t(ic.dy) << n) >> rs.ppy) - (rs.b.y0 >> rs.ppy);
            *k = static_cast<int>(pi + rs.pw * pj);
            return true;
        };
        // Smallest precinct pitch over the components and resolutions, used as the stride of the
        // position loops.
        int64_t dx = INT64_MAX, dy = INT64_MAX;
        for (int c = 0; c < nc; ++c)
            for (int r = 0; r <= L(c); ++r) {
                dx = std::min(dx, int64_t(im.comps[c].dx) << (comps[c].res[r].ppx + L(c) - r));
                dy = std::min(dy, int64_t(im.comps[c].dy) << (comps[c].res[r].ppy + L(c) - r));
            }
        auto positions = [&](auto&& visit) {
            // Steps to the next multiple of the pitch, so a tile starting at 100 with pitch 64
            // goes on to 128 and is aligned from there.
            for (int64_t y = ty0; y < ty1; y += dy - (y % dy))
                for (int64_t x = tx0; x < tx1; x += dx - (x % dx)) visit(x, y);
        };
        switch (o.progression) {
        // Layer, resolution, component, position. The cases after it nest the same four
        // differently; the last branch also takes any value above 3.
        case 0:
            for (int l = 0; l < o.layers; ++l)
                for (int r = 0; r <= max_levels; ++r)
                    for (int c = 0; c < nc; ++c)
                        for (int k = 0; has(c, r) && k < comps[c].res[r].pw * comps[c].res[r].ph; ++k) packet(c, r, k, l);
            break;
        case 1:
            for (int r = 0; r <= max_levels; ++r)
                for (int l = 0; l < o.layers; ++l)
                    for (int c = 0; c < nc; ++c)
                        for (int k = 0; has(c, r) && k < comps[c].res[r].pw * comps[c].res[r].ph; ++k) packet(c, r, k, l);
            break;
        case 2:
            for (int r = 0; r <= max_levels; ++r)
                positions([&](int64_t x, int64_t y) {
                    for (int c = 0; c < nc; ++c) {
                        int k;
                        if (precinct_at(c, r, x, y, &k))
                            for (int l = 0; l < o.layers; ++l) packet(c, r, k, l);
                    }
                });
            break;
        case 3:
            positions([&](int64_t x, int64_t y) {
                for (int c = 0; c < nc; ++c)
                    for (int r = 0; r <= max_levels; ++r) {
                        int k;
                        if (precinct_at(c, r, x, y, &k))
                            for (int l = 0; l < o.layers; ++l) packet(c, r, k, l);
                    }
            });
            break;
        default:
            for (int c = 0; c < nc; ++c)
                positions([&](int64_t x, int64_t y) {
                    for (int r = 0; r <= max_levels; ++r) {
                        int k;
                        if (precinct_at(c, r, x, y, &k))
                            for (int l = 0; l < o.layers; ++l) packet(c, r, k, l);
                    }
                });
        }
        // The trees are needed until the last packet of the tile is written.
        for (auto& cp : comps)
            for (auto& rs : cp.res)
                for (auto& pb : rs.prec) delete pb.incl, delete pb.zero;

        // Tile-parts.
        const size_t split = o.two_tile_parts ? packets.size() / 2 : packets.size();
        std::string parts[2];
        // Whole packets are shared out in order: five packets over two parts give two and three.
        for (size_t i = 0; i < packets.size(); ++i) parts[i < split ? 0 : 1] += packets[i];
        const int count = o.two_tile_parts ? 2 : 1;
        for (int part = 0; part < count; ++part) {
            // The length covers the tile-part from its first marker on: 12 bytes for this marker
            // segment and 2 for the start-of-data marker make the 14.
            std::string sot = U16(t) + U32(static_cast<uint32_t>(14 + parts[part].size())) +
                              std::string{static_cast<char>(part), static_cast<char>(count)};
            out += Marker(kJPXSOT, sot) + U16(kJPXSOD) + parts[part];
        }
    }
    return out + U16(kJPXEOC);
}

std::string Box(const char* type, const std::string& payload) {
    // The size includes the 8 bytes of size and type, and type must have four characters.
    return U32(static_cast<uint32_t>(payload.size() + 8)) + type + payload;
}

std::string HeaderBox(const Image& im, int space, const std::string& extra) {
    const int nc = static_cast<int>(im.comps.size());
    // Height comes before width here. The depth written is that of the first component, so at
    // least one must exist.
    const std::string ihdr = U32(im.height) + U32(im.width) + U16(nc) +
                             std::string{static_cast<char>(im.comps[0].depth - 1), 7, 0, 0};
    // The leading 1 selects a colour space given by number, which follows as a 32-bit value.
    const std::string colr = std::string{1, 0, 0} + U32(static_cast<uint32_t>(space));
    return Box("jp2h", Box("ihdr", ihdr) + Box("colr", colr) + extra);
}

// header must be a complete box, such as HeaderBox returns. The signature and file type come
// first, since readers identify the file by them.
std::string Jp2(const std::string& header, const std::string& codestream) {
    return Box("jP  ", U32(0x0D0A870A)) + Box("ftyp", std::string("jp2 ") + U32(0) + "jp2 ") + header +
           Box("jp2c", codestream);
}

// Returns false for an unreadable header, another format or too little pixel data. In the last
// case im has already been resized, so its contents don't count then.
bool ReadPnm(const std::string& path, Image* im) {
    std::ifstream f(path, std::ios::binary);
    // Header fields, skipping the comment lines some writers add between them.
    auto field = [&f](auto& v) {
        for (f >> std::ws; f.peek() == '#'; f >> std::ws) f.ignore(1 << 20, '\n');
        return static_cast<bool>(f >> v);
    };
    std::string magic;
    int w, h, maxval;
    if (!field(magic) || !field(w) || !field(h) || !field(maxval) || (magic != "P5" && magic != "P6")) return false;
    // Takes just the one whitespace byte that ends the header. Skipping more could eat pixel bytes
    // that happen to look like whitespace.
    f.get();
    const int nc = magic == "P5" ? 1 : 3, bytes = maxval > 255 ? 2 : 1;
    // Smallest depth that holds maxval: 255 gives 8 and 1000 gives 10.
    int depth = 0;
    while ((1 << depth) - 1 < maxval) ++depth;
    im->width = static_cast<uint32_t>(w);
    im->height = static_cast<uint32_t>(h);
    im->comps.assign(nc, Component{});
    for (auto& c : im->comps) c.depth = depth, c.samples.resize(static_cast<size_t>(w) * h);
    std::vector<uint8_t> raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (raw.size() < static_cast<size_t>(w) * h * nc * bytes) return false;
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
        for (int c = 0; c < nc; ++c) {
            const uint8_t* p = raw.data() + (i * nc + c) * bytes;
            // Two-byte samples have their high byte first.
            im->comps[c].samples[i] = bytes == 2 ? p[0] << 8 | p[1] : p[0];
        }
    return true;
}

// Interleaves the components pixel by pixel, highest bit first. Rows aren't padded; just the end
// of the image is.
std::string Packed(const Image& im) {
    std::string out;
    uint32_t acc = 0;
    int n = 0;
    for (uint32_t y = 0; y < im.height; ++y)
        for (uint32_t x = 0; x < im.width; ++x)
            for (size_t c = 0; c < im.comps.size(); ++c) {
                // A subsampled component repeats its sample over several pixels. The clamp covers
                // pixels before the first sample: with x0 = 1 and dx = 2, pixel 0 computes 0 - 1 =
                // -1 and uses sample 0.
                const Component& k = im.comps[c];
                const int cw = im.CompWidth(static_cast<int>(c)), ch = im.CompHeight(static_cast<int>(c));
                // The sample at or before the pixel on the reference grid.
                const int px = std::clamp<int>(static_cast<int>((im.x0 + x) / k.dx - CeilDiv(im.x0, k.dx)), 0, cw - 1);
                const int py = std::clamp<int>(static_cast<int>((im.y0 + y) / k.dy - CeilDiv(im.y0, k.dy)), 0, ch - 1);
                // The mask cuts the sign extension, so negative samples go out in two's complement
                // of their own depth.
                acc = acc << k.depth | (static_cast<uint32_t>(k.samples[static_cast<size_t>(py) * cw + px]) & ((1u << k.depth) - 1));
                n += k.depth;
                while (n >= 8) {
                    out.push_back(static_cast<char>(acc >> (n - 8)));
                    n -= 8;
                    // Keeps just the bits not yet written: a 10-bit sample into an empty buffer
                    // emits 8 and leaves 2.
                    acc &= (1u << n) - 1;
                }
            }
    // Zero bits fill the last byte.
    if (n) out.push_back(static_cast<char>(acc << (8 - n)));
    return out;
}

}  // namespace jpxw
