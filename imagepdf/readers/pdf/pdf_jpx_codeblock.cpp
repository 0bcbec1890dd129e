// Code-block decoding: the significance propagation, magnitude refinement and cleanup
// passes over stripes of four rows, with the MQ decoder (or raw bits in bypass passes).
// Each coefficient's flag word carries its neighbours' significance and signs, updated as
// coefficients become significant, so a context is one table look-up.
#include "pdf_jpx_internal.h"

#include "pdfreader/pdf_mq.h"

#include <cstring>
#include <type_traits>

namespace {

// Flag word: bits 0-7 the significance of the neighbours N, S, W, E, NW, NE, SW, SE; bits
// 8-11 the signs (1 negative) of N, S, W, E; then the coefficient's own state.
constexpr uint16_t kN = 1, kS = 2, kW = 4, kE = 8, kNW = 16, kNE = 32, kSW = 64, kSE = 128;
constexpr uint16_t kNegN = 1 << 8, kNegS = 1 << 9, kNegW = 1 << 10, kNegE = 1 << 11;
constexpr uint16_t kSig = 1 << 12, kNeg = 1 << 13, kVisited = 1 << 14, kRefined = 1 << 15;
constexpr uint16_t kNeighbours = 0xFF;
constexpr int kRunContext = 17, kUniformContext = 18, kContexts = 19;

int Bits(int v) { return (v & 1) + (v >> 1 & 1) + (v >> 2 & 1) + (v >> 3 & 1); }

// Zero-coding context by orientation and neighbour significance; sign context (bit 7: the
// sign is flipped) by the four direct neighbours' significance and signs.
struct ContextTables {
    uint8_t zero[4][256];
    uint8_t sign[256];
    ContextTables() {
        for (int o = 0; o < 4; ++o)
            for (int f = 0; f < 256; ++f) {
                const int h = Bits(f & (kW | kE)), v = Bits(f & (kN | kS)), d = Bits(f >> 4);
                zero[o][f] = static_cast<uint8_t>(Zero(o, h, v, d));
            }
        for (int i = 0; i < 256; ++i) {
            // i: significance of N, S, W, E in bits 0-3, their signs in bits 4-7.
            auto part = [i](int bit) { return (i >> bit & 1) ? ((i >> (bit + 4) & 1) ? -1 : 1) : 0; };
            int hc = part(2) + part(3), vc = part(0) + part(1);
            hc = hc < -1 ? -1 : hc > 1 ? 1 : hc;
            vc = vc < -1 ? -1 : vc > 1 ? 1 : vc;
            int flip = 0;
            if (hc < 0 || (hc == 0 && vc < 0)) {
                flip = 1;
                hc = -hc;
                vc = -vc;
            }
            const int ctx = hc == 0 ? 9 + (vc != 0) : 12 + vc;
            sign[i] = static_cast<uint8_t>(ctx | flip << 7);
        }
    }
    static int Zero(int o, int h, int v, int d) {
        if (o == 3) {
            int hv = h + v;
            if (d >= 3) return 8;
            if (d == 2) return hv >= 1 ? 7 : 6;
            if (d == 1) return hv >= 2 ? 5 : hv == 1 ? 4 : 3;
            return hv >= 2 ? 2 : hv;
        }
        if (o == 1) {   // horizontally high-pass: vertical neighbours lead
            int t = h;
            h = v;
            v = t;
        }
        if (h == 2) return 8;
        if (h == 1) return v >= 1 ? 7 : d >= 1 ? 6 : 5;
        if (v == 2) return 4;
        if (v == 1) return 3;
        return d >= 2 ? 2 : d;
    }
};
const ContextTables kTables;

// In its kSig bit: a coefficient the cleanup has nothing to code for (significant or
// visited).
static_assert(kVisited >> 2 == kSig);
int Done(uint16_t f) { return f | f >> 2; }

class RawBits {
public:
    void Start(const uint8_t* data, size_t length) {
        data_ = data;
        length_ = length;
        position_ = 0;
        c_ = 0;
        ct_ = 0;
    }
    int Bit() {
        if (ct_ == 0) {
            int next = position_ < length_ ? data_[position_] : 0xFF;
            if (c_ == 0xFF) {
                if (next > 0x8F) {
                    c_ = 0xFF;
                    ct_ = 8;
                } else {
                    c_ = static_cast<uint32_t>(next);
                    ++position_;
                    ct_ = 7;
                }
            } else {
                c_ = static_cast<uint32_t>(next);
                if (position_ < length_) ++position_;
                ct_ = 8;
            }
        }
        --ct_;
        return c_ >> ct_ & 1;
    }

private:
    const uint8_t* data_ = nullptr;
    size_t length_ = 0, position_ = 0;
    uint32_t c_ = 0;
    int ct_ = 0;
};

// Each pass works on local copies of the decoder (MQ or raw) and writes them back at its
// end, so their registers stay in machine registers across the stores to the flags and
// magnitudes. The scans go a stripe column (four flag words) at a time and skip a column
// whose words rule out any work in the pass.
class MQBits {
public:
    MQBits(const PDFMQDecoder& mq, const uint8_t* ctx) : mq_(mq) { memcpy(ctx_, ctx, sizeof ctx_); }
    [[gnu::always_inline]] int Bit(int ctx) { return mq_.DecodeInline(&ctx_[ctx]); }
    void Keep(PDFMQDecoder* mq, uint8_t* ctx) const {
        *mq = mq_;
        memcpy(ctx, ctx_, sizeof ctx_);
    }

private:
    PDFMQDecoder mq_;
    uint8_t ctx_[kContexts];
};

class RawInPass {
public:
    explicit RawInPass(const RawBits& raw) : raw_(raw) {}
    [[gnu::always_inline]] int Bit(int) { return raw_.Bit(); }
    const RawBits& Decoder() const { return raw_; }

private:
    RawBits raw_;
};

class Block {
public:
    Block(const JPXBlockInput& in, int32_t* out, uint16_t* flags)
        : w_(in.width), h_(in.height), stride_(in.width + 2), zero_(kTables.zero[in.orientation]),
          causal_((in.cb_style & kJPXCausal) != 0), out_(out), flags_(flags) {}

    void ResetContexts() {
        memset(ctx_, 0, sizeof ctx_);
        ctx_[0] = 4 << 1;
        ctx_[kRunContext] = 3 << 1;
        ctx_[kUniformContext] = 46 << 1;
    }
    void StartMQ(const uint8_t* data, size_t length) { mq_.Start(data, length), raw_mode_ = false; }
    void StartRaw(const uint8_t* data, size_t length) { raw_.Start(data, length), raw_mode_ = true; }

    void Significance(int plane) {
        if (raw_mode_) PassOf<RawInPass>(&Block::Significance, plane);
        else PassOf<MQBits>(&Block::Significance, plane);
    }
    void Refinement(int plane) {
        if (raw_mode_) PassOf<RawInPass>(&Block::Refinement, plane);
        else PassOf<MQBits>(&Block::Refinement, plane);
    }
    void Cleanup(int plane, bool segmentation);

private:
    // Runs a pass on a local copy of the decoder in use and keeps where it ended.
    template <typename Coder>
    void PassOf(void (Block::*pass)(int, Coder&), int plane) {
        Coder coder = Start<Coder>();
        (this->*pass)(plane, coder);
        Keep(coder);
    }
    template <typename Coder>
    Coder Start() {
        if constexpr (std::is_same_v<Coder, RawInPass>) return RawInPass(raw_);
        else return MQBits(mq_, ctx_);
    }
    void Keep(const RawInPass& coder) { raw_ = coder.Decoder(); }
    void Keep(const MQBits& coder) { coder.Keep(&mq_, ctx_); }
    template <typename Coder>
    void Significance(int plane, Coder& state);
    template <typename Coder>
    void Refinement(int plane, Coder& state);
    template <typename Visit>
    void Columns(Visit visit);
    uint16_t* F(int x, int y) { return flags_ + (y + 1) * stride_ + x + 1; }
    // Decodes the sign of a coefficient that became significant and tells its neighbours.
    // In vertically causal mode a stripe's last row does not see the row below, so the
    // first row of a stripe leaves the row above untold.
    // The magnitude starts at the middle of its first plane's interval (one and a half).
    template <typename Coder>
    [[gnu::always_inline]] void Significant(Coder& coder, uint16_t* f, int32_t* out, bool first_row, int32_t mid) {
        const int i = (*f & 0xF) | (*f >> 4 & 0xF0);
        const uint8_t sc = kTables.sign[i];
        const int neg = coder.Bit(sc & 0x7F) ^ (std::is_same_v<Coder, RawInPass> ? 0 : sc >> 7);
        *f |= static_cast<uint16_t>(kSig | (neg ? kNeg : 0));
        *out = neg ? -mid : mid;
        const int s = stride_;
        f[-1] |= static_cast<uint16_t>(kE | (neg ? kNegE : 0));
        f[1] |= static_cast<uint16_t>(kW | (neg ? kNegW : 0));
        f[s] |= static_cast<uint16_t>(kN | (neg ? kNegN : 0));
        f[s - 1] |= kNE;
        f[s + 1] |= kNW;
        if (!(causal_ && first_row)) {
            f[-s] |= static_cast<uint16_t>(kS | (neg ? kNegS : 0));
            f[-s - 1] |= kSE;
            f[-s + 1] |= kSW;
        }
    }

    int w_, h_, stride_;
    const uint8_t* zero_;   // zero-coding contexts of the block's orientation
    bool causal_;
    int32_t* out_;
    uint16_t* flags_;
    uint8_t ctx_[kContexts];
    PDFMQDecoder mq_;
    RawBits raw_;
    bool raw_mode_ = false;
};

// The scan of every pass: stripes of four rows (fewer in the last), column by column;
// visit gets the column's top flag word and magnitude and the stripe's row count (a
// constant in full stripes, so their four rows unroll).
template <typename Visit>
[[gnu::always_inline]] inline void Block::Columns(Visit visit) {
    for (int y0 = 0; y0 < h_; y0 += 4) {
        const int rows = h_ - y0 < 4 ? h_ - y0 : 4;
        uint16_t* f = F(0, y0);
        int32_t* o = out_ + static_cast<size_t>(y0) * w_;
        if (rows == 4)
            for (int x = 0; x < w_; ++x, ++f, ++o) visit(f, o, std::integral_constant<int, 4>());
        else
            for (int x = 0; x < w_; ++x, ++f, ++o) visit(f, o, rows);
    }
}

template <typename Coder>
void Block::Significance(int plane, Coder& state) {
    Coder coder = state;
    const int32_t one = int32_t(1) << (plane + 1), mid = one | one >> 1;
    const int s = stride_, w = w_;
    Columns([&](uint16_t* f, int32_t* o, auto rows) __attribute__((always_inline)) {
        // Only an insignificant coefficient with a significant neighbour is coded, so a
        // column with no significant neighbour, or significant throughout, is passed.
        if (rows == 4 && (!((f[0] | f[s] | f[2 * s] | f[3 * s]) & kNeighbours) || (f[0] & f[s] & f[2 * s] & f[3 * s] & kSig)))
            return;
        for (int r = 0; r < rows; ++r) {
            uint16_t* g = f + r * s;
            if ((*g & kSig) || !(*g & kNeighbours)) continue;
            if (coder.Bit(zero_[*g & kNeighbours])) Significant(coder, g, o + r * w, r == 0, mid);
            *g |= kVisited;
        }
    });
    state = coder;
}

// A refined magnitude moves from the middle of the plane above to the middle of the
// half this plane's bit chooses, so a block cut mid-plane leaves each coefficient at the
// middle of the last interval it was told.
template <typename Coder>
void Block::Refinement(int plane, Coder& state) {
    Coder coder = state;
    const int32_t quarter = int32_t(1) << plane;
    const int s = stride_, w = w_;
    Columns([&](uint16_t* f, int32_t* o, auto rows) __attribute__((always_inline)) {
        if (rows == 4 && !((f[0] | f[s] | f[2 * s] | f[3 * s]) & kSig)) return;
        for (int r = 0; r < rows; ++r) {
            uint16_t* g = f + r * s;
            if ((*g & (kSig | kVisited)) != kSig) continue;
            const int ctx = (*g & kRefined) ? 16 : (*g & kNeighbours) ? 15 : 14;
            int32_t& m = o[r * w];
            const int32_t step = coder.Bit(ctx) ? quarter : -quarter;
            m = m < 0 ? m - step : m + step;
            *g |= kRefined;
        }
    });
    state = coder;
}

// The cleanup codes what the significance pass left, and clears the visits it marked as
// it goes.
void Block::Cleanup(int plane, bool segmentation) {
    const int32_t one = int32_t(1) << (plane + 1), mid = one | one >> 1;
    const int s = stride_, w = w_;
    MQBits coder = Start<MQBits>();
    Columns([&](uint16_t* f, int32_t* o, auto rows) __attribute__((always_inline)) {
        int r = 0;
        if (rows == 4) {
            constexpr uint16_t kBusy = kSig | kVisited | kNeighbours;
            if (!((f[0] | f[s] | f[2 * s] | f[3 * s]) & kBusy)) {
                if (!coder.Bit(kRunContext)) return;
                r = coder.Bit(kUniformContext) << 1;
                r |= coder.Bit(kUniformContext);
                Significant(coder, f + r * s, o + r * w, r == 0, mid);
                ++r;
            } else if (Done(f[0]) & Done(f[s]) & Done(f[2 * s]) & Done(f[3 * s]) & kSig) {
                for (int k = 0; k < 4; ++k) f[k * s] &= static_cast<uint16_t>(~kVisited);
                return;
            }
        }
        for (; r < rows; ++r) {
            uint16_t* g = f + r * s;
            if (*g & (kSig | kVisited)) {
                *g &= static_cast<uint16_t>(~kVisited);
                continue;
            }
            if (coder.Bit(zero_[*g & kNeighbours])) Significant(coder, g, o + r * w, r == 0, mid);
        }
    });
    if (segmentation)
        for (int k = 0; k < 4; ++k) coder.Bit(kUniformContext);
    Keep(coder);
}

}  // namespace

void JPXDecodeBlock(const JPXBlockInput& in, int32_t* out, uint16_t* scratch) {
    memset(out, 0, sizeof(int32_t) * static_cast<size_t>(in.width) * in.height);
    memset(scratch, 0, sizeof(uint16_t) * static_cast<size_t>(in.width + 2) * (in.height + 2));
    if (in.planes <= 0) return;
    Block b(in, out, scratch);
    b.ResetContexts();
    const int max_passes = 3 * in.planes - 2;
    const bool bypass = (in.cb_style & kJPXBypass) != 0;
    int pass = 0, plane = in.planes - 1;
    size_t offset = 0;
    for (int s = 0; s < in.segment_count && pass < max_passes; ++s) {
        const JPXSegment& seg = in.segments[s];
        const int type = pass == 0 ? 2 : (pass - 1) % 3;   // 0 significance, 1 refinement, 2 cleanup
        if (bypass && pass >= 10 && type != 2) b.StartRaw(in.data + offset, static_cast<size_t>(seg.length));
        else b.StartMQ(in.data + offset, static_cast<size_t>(seg.length));
        offset += static_cast<size_t>(seg.length);
        for (int k = 0; k < seg.passes && pass < max_passes; ++k, ++pass) {
            const int t = pass == 0 ? 2 : (pass - 1) % 3;
            if (pass > 0 && (in.cb_style & kJPXReset)) b.ResetContexts();
            if (t == 0) b.Significance(plane);
            else if (t == 1) b.Refinement(plane);
            else b.Cleanup(plane, (in.cb_style & kJPXSegmentation) != 0);
            if (t == 2) --plane;
        }
    }
}
