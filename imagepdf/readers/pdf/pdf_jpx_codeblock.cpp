// Code-block decoding: the significance propagation, magnitude refinement and cleanup
// passes over stripes of four rows, with the MQ decoder (or raw bits in bypass passes).
// Each coefficient's flag word carries its neighbours' significance and signs, updated as
// coefficients become significant, so a context is one table look-up.
#include "pdf_jpx_internal.h"

#include "pdfreader/pdf_mq.h"

#include <cstring>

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

class Block {
public:
    Block(const JPXBlockInput& in, int32_t* out, uint16_t* flags)
        : w_(in.width), h_(in.height), stride_(in.width + 2), orientation_(in.orientation),
          causal_((in.cb_style & kJPXCausal) != 0), out_(out), flags_(flags) {}

    void ResetContexts() {
        memset(ctx_, 0, sizeof ctx_);
        ctx_[0] = 4 << 1;
        ctx_[kRunContext] = 3 << 1;
        ctx_[kUniformContext] = 46 << 1;
    }
    void StartMQ(const uint8_t* data, size_t length) { mq_.Start(data, length), raw_mode_ = false; }
    void StartRaw(const uint8_t* data, size_t length) { raw_.Start(data, length), raw_mode_ = true; }

    void Significance(int plane);
    void Refinement(int plane);
    void Cleanup(int plane, bool segmentation);

private:
    template <typename Visit>
    void Stripes(Visit visit);
    uint16_t* F(int x, int y) { return flags_ + (y + 1) * stride_ + x + 1; }
    int Bit(int ctx) { return raw_mode_ ? raw_.Bit() : mq_.Decode(&ctx_[ctx]); }
    int ZeroContext(uint16_t f) const { return kTables.zero[orientation_][f & kNeighbours]; }
    // Decodes the sign of a coefficient that became significant and tells its neighbours.
    // In vertically causal mode a stripe's last row does not see the row below, so the
    // first row of a stripe leaves the row above untold.
    // The magnitude starts at the middle of its first plane's interval (one and a half).
    void Significant(uint16_t* f, int x, int y, int32_t one) {
        int neg;
        if (raw_mode_) {
            neg = raw_.Bit();
        } else {
            const int i = (*f & 0xF) | (*f >> 4 & 0xF0);
            const uint8_t sc = kTables.sign[i];
            neg = mq_.Decode(&ctx_[sc & 0x7F]) ^ (sc >> 7);
        }
        *f |= static_cast<uint16_t>(kSig | (neg ? kNeg : 0));
        const int32_t mid = one | one >> 1;
        out_[y * w_ + x] = neg ? -mid : mid;
        const int s = stride_;
        f[-1] |= static_cast<uint16_t>(kE | (neg ? kNegE : 0));
        f[1] |= static_cast<uint16_t>(kW | (neg ? kNegW : 0));
        f[s] |= static_cast<uint16_t>(kN | (neg ? kNegN : 0));
        f[s - 1] |= kNE;
        f[s + 1] |= kNW;
        if (!(causal_ && (y & 3) == 0)) {
            f[-s] |= static_cast<uint16_t>(kS | (neg ? kNegS : 0));
            f[-s - 1] |= kSE;
            f[-s + 1] |= kSW;
        }
    }

    int w_, h_, stride_, orientation_;
    bool causal_;
    int32_t* out_;
    uint16_t* flags_;
    uint8_t ctx_[kContexts];
    PDFMQDecoder mq_;
    RawBits raw_;
    bool raw_mode_ = false;
};

// The stripe scan of the significance and refinement passes: columns of four rows.
template <typename Visit>
void Block::Stripes(Visit visit) {
    for (int y0 = 0; y0 < h_; y0 += 4) {
        const int y1 = y0 + 4 < h_ ? y0 + 4 : h_;
        for (int x = 0; x < w_; ++x)
            for (int y = y0; y < y1; ++y) visit(x, y, F(x, y));
    }
}

void Block::Significance(int plane) {
    const int32_t one = int32_t(1) << (plane + 1);
    Stripes([&](int x, int y, uint16_t* f) {
        if ((*f & kSig) || !(*f & kNeighbours)) return;
        if (Bit(ZeroContext(*f))) Significant(f, x, y, one);
        *f |= kVisited;
    });
}

// A refined magnitude moves from the middle of the plane above to the middle of the
// half this plane's bit chooses, so a block cut mid-plane leaves each coefficient at the
// middle of the last interval it was told.
void Block::Refinement(int plane) {
    const int32_t quarter = int32_t(1) << plane;
    Stripes([&](int x, int y, uint16_t* f) {
        if ((*f & (kSig | kVisited)) != kSig) return;
        const int ctx = (*f & kRefined) ? 16 : (*f & kNeighbours) ? 15 : 14;
        int32_t& m = out_[y * w_ + x];
        const int32_t step = Bit(ctx) ? quarter : -quarter;
        m = m < 0 ? m - step : m + step;
        *f |= kRefined;
    });
}

void Block::Cleanup(int plane, bool segmentation) {
    const int32_t one = int32_t(1) << (plane + 1);
    for (int y0 = 0; y0 < h_; y0 += 4) {
        const int y1 = y0 + 4 < h_ ? y0 + 4 : h_;
        for (int x = 0; x < w_; ++x) {
            int y = y0;
            if (y1 - y0 == 4) {
                constexpr uint16_t kBusy = kSig | kVisited | kNeighbours;
                const int s = stride_;
                const uint16_t* f = F(x, y0);
                if (!((f[0] | f[s] | f[2 * s] | f[3 * s]) & kBusy)) {
                    if (!mq_.Decode(&ctx_[kRunContext])) continue;
                    int r = mq_.Decode(&ctx_[kUniformContext]) << 1;
                    r |= mq_.Decode(&ctx_[kUniformContext]);
                    y = y0 + r;
                    Significant(F(x, y), x, y, one);
                    ++y;
                }
            }
            for (; y < y1; ++y) {
                uint16_t* f = F(x, y);
                if (*f & (kSig | kVisited)) continue;
                if (mq_.Decode(&ctx_[ZeroContext(*f)])) Significant(f, x, y, one);
            }
        }
    }
    for (int y = 0; y < h_; ++y) {
        uint16_t* f = F(0, y);
        for (int x = 0; x < w_; ++x) f[x] &= static_cast<uint16_t>(~kVisited);
    }
    if (segmentation)
        for (int k = 0; k < 4; ++k) mq_.Decode(&ctx_[kUniformContext]);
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
