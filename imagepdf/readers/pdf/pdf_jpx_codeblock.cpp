// Code-block decoding: the significance propagation, magnitude refinement and cleanup
// passes over stripes of four rows, with the MQ decoder (or raw bits in bypass passes).
#include "pdf_jpx_internal.h"

#include "pdfreader/pdf_mq.h"

#include <cstring>

namespace {

constexpr uint8_t kSig = 1, kNeg = 2, kVisited = 4, kRefined = 8;
constexpr int kRunContext = 17, kUniformContext = 18, kContexts = 19;

// Zero-coding context by orientation, horizontal, vertical and diagonal neighbour counts.
struct ZeroTable {
    uint8_t ctx[4][3][3][5];
    ZeroTable() {
        for (int o = 0; o < 4; ++o)
            for (int h = 0; h < 3; ++h)
                for (int v = 0; v < 3; ++v)
                    for (int d = 0; d < 5; ++d) ctx[o][h][v][d] = static_cast<uint8_t>(Context(o, h, v, d));
    }
    static int Context(int o, int h, int v, int d) {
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
const ZeroTable kZero;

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
    Block(const JPXBlockInput& in, int32_t* out, uint8_t* flags)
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
    uint8_t* F(int x, int y) { return flags_ + (y + 1) * stride_ + x + 1; }
    int Bit(int ctx) { return raw_mode_ ? raw_.Bit() : mq_.Decode(&ctx_[ctx]); }
    // The row below is left out on a stripe's last row in vertically causal mode.
    bool CutBelow(int y) const { return causal_ && (y & 3) == 3; }
    void Counts(const uint8_t* f, bool cut, int* h, int* v, int* d) const {
        const int s = stride_;
        *h = (f[-1] & kSig) + (f[1] & kSig);
        *v = (f[-s] & kSig) + (cut ? 0 : f[s] & kSig);
        *d = (f[-s - 1] & kSig) + (f[-s + 1] & kSig) + (cut ? 0 : (f[s - 1] & kSig) + (f[s + 1] & kSig));
    }
    int ZeroContext(const uint8_t* f, bool cut) const {
        int h, v, d;
        Counts(f, cut, &h, &v, &d);
        return kZero.ctx[orientation_][h][v][d];
    }
    static int Contribution(uint8_t f) { return (f & kSig) ? ((f & kNeg) ? -1 : 1) : 0; }
    void DecodeSign(uint8_t* f, bool cut, int x, int y, int32_t one) {
        const int s = stride_;
        int neg;
        if (raw_mode_) {
            neg = raw_.Bit();
        } else {
            int hc = Contribution(f[-1]) + Contribution(f[1]);
            int vc = Contribution(f[-s]) + (cut ? 0 : Contribution(f[s]));
            hc = hc < -1 ? -1 : hc > 1 ? 1 : hc;
            vc = vc < -1 ? -1 : vc > 1 ? 1 : vc;
            int flip = 0, ctx;
            if (hc < 0 || (hc == 0 && vc < 0)) {
                flip = 1;
                hc = -hc;
                vc = -vc;
            }
            ctx = hc == 0 ? 9 + (vc != 0) : 12 + vc;
            neg = mq_.Decode(&ctx_[ctx]) ^ flip;
        }
        *f |= static_cast<uint8_t>(kSig | (neg ? kNeg : 0));
        out_[y * w_ + x] = neg ? -one : one;
    }

    int w_, h_, stride_, orientation_;
    bool causal_;
    int32_t* out_;
    uint8_t* flags_;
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
    Stripes([&](int x, int y, uint8_t* f) {
        if (*f & kSig) return;
        const bool cut = CutBelow(y);
        int h, v, d;
        Counts(f, cut, &h, &v, &d);
        if (h + v + d == 0) return;
        if (Bit(kZero.ctx[orientation_][h][v][d])) DecodeSign(f, cut, x, y, one);
        *f |= kVisited;
    });
}

void Block::Refinement(int plane) {
    const int32_t one = int32_t(1) << (plane + 1);
    Stripes([&](int x, int y, uint8_t* f) {
        if ((*f & (kSig | kVisited)) != kSig) return;
        int ctx = 16;
        if (!(*f & kRefined)) {
            int h, v, d;
            Counts(f, CutBelow(y), &h, &v, &d);
            ctx = h + v + d ? 15 : 14;
        }
        int32_t& m = out_[y * w_ + x];
        if (Bit(ctx)) m = m < 0 ? m - one : m + one;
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
                bool run = true;
                for (int k = 0; k < 4 && run; ++k) {
                    const uint8_t* f = F(x, y0 + k);
                    run = !(*f & (kSig | kVisited)) && ZeroContext(f, CutBelow(y0 + k)) == 0;
                }
                if (run) {
                    if (!mq_.Decode(&ctx_[kRunContext])) continue;
                    int r = mq_.Decode(&ctx_[kUniformContext]) << 1;
                    r |= mq_.Decode(&ctx_[kUniformContext]);
                    y = y0 + r;
                    DecodeSign(F(x, y), CutBelow(y), x, y, one);
                    ++y;
                }
            }
            for (; y < y1; ++y) {
                uint8_t* f = F(x, y);
                if (*f & (kSig | kVisited)) continue;
                const bool cut = CutBelow(y);
                if (mq_.Decode(&ctx_[ZeroContext(f, cut)])) DecodeSign(f, cut, x, y, one);
            }
        }
    }
    for (int y = 0; y < h_; ++y) {
        uint8_t* f = F(0, y);
        for (int x = 0; x < w_; ++x) f[x] &= static_cast<uint8_t>(~kVisited);
    }
    if (segmentation)
        for (int k = 0; k < 4; ++k) mq_.Decode(&ctx_[kUniformContext]);
}

}  // namespace

int JPXDecodeBlock(const JPXBlockInput& in, int32_t* out, uint8_t* scratch) {
    memset(out, 0, sizeof(int32_t) * static_cast<size_t>(in.width) * in.height);
    memset(scratch, 0, static_cast<size_t>(in.width + 2) * (in.height + 2));
    if (in.planes <= 0) return 0;
    Block b(in, out, scratch);
    b.ResetContexts();
    const int max_passes = 3 * in.planes - 2;
    const bool bypass = (in.cb_style & kJPXBypass) != 0;
    int pass = 0, plane = in.planes - 1, lowest = in.planes;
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
            lowest = plane;
            if (t == 2) --plane;
        }
    }
    return lowest;
}
