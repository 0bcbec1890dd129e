// Code-block decoding: the significance propagation, magnitude refinement and cleanup
// passes over stripes of four rows, with the MQ decoder (or raw bits in bypass passes).
// A stripe column's four coefficients share one state word that also carries their
// neighbours' significance, so a pass tests and updates a column at once and a context is
// a shift and one table look-up.
#include "pdf_jpx_internal.h"

#include "pdfreader/pdf_mq.h"

#include <cstring>
#include <type_traits>

namespace {

// A stripe column's word:
//   bits 0-17   significance of the 3 x 6 neighbourhood: the column and its west and
//               east neighbours, from the row above the stripe to the row below it, three
//               bits a row (west, the column, east), the row above first; the column's
//               own four coefficients are bits 4, 7, 10 and 13
//   bits 19-30  per row r, at 3r + 19, 3r + 20, 3r + 21: visited in this plane's
//               significance pass, refined once already, negative
//   bit 18      the sign of the coefficient above the stripe (1 negative), bit 31 that of
//               the one below it
// Shifted right by 3r, the word gives row r's 3 x 3 neighbourhood in bits 0-8 (the window
// below), its own states at 15, 16 and 17 places above its significance, and the signs of
// the rows above and below it at bits 18 and 24 (rows 0-2).
constexpr uint32_t kNeighbourhood = 0x3FFFF;
constexpr uint32_t kSigs = 0x2490;   // the four rows' significance
constexpr int kVisitedShift = 15, kRefinedShift = 16, kSignShift = 17;
constexpr uint32_t kVisits = kSigs << kVisitedShift;
// Row 0's window: NW, N, NE, W, the coefficient, E, SW, S, SE from bit 0 up.
constexpr uint32_t kNW = 1, kN = 2, kNE = 4, kW = 8, kCentre = 16, kE = 32, kSW = 64, kS = 128, kSE = 256;
constexpr uint32_t kWindow = 0x1FF, kAround = kWindow & ~kCentre;
constexpr int kRunContext = 17, kUniformContext = 18, kContexts = 19;

constexpr int Bits(uint32_t v) { return __builtin_popcount(v); }

// Zero-coding context by orientation and window; sign context (bit 7: the sign is flipped)
// by the four direct neighbours' significance and signs.
struct ContextTables {
    uint8_t zero[4][512];
    uint8_t sign[256];
    ContextTables() {
        for (int o = 0; o < 4; ++o)
            for (uint32_t f = 0; f < 512; ++f) {
                const int h = Bits(f & (kW | kE)), v = Bits(f & (kN | kS)), d = Bits(f & (kNW | kNE | kSW | kSE));
                zero[o][f] = static_cast<uint8_t>(Zero(o, h, v, d));
            }
        for (int i = 0; i < 256; ++i) {
            // i: pairs of (significant, negative) for N, W, E and S from bit 0 up.
            auto part = [i](int pair) { return (i >> 2 * pair & 1) ? ((i >> (2 * pair + 1) & 1) ? -1 : 1) : 0; };
            int hc = part(1) + part(2), vc = part(0) + part(3);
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

// Each pass works on local copies of the decoder (MQ or raw) and writes them back at its
// end, so their registers stay in machine registers across the stores to the words and
// magnitudes.
class MQBits {
public:
    static constexpr bool kRaw = false;
    MQBits(const PDFMQDecoder& mq, const uint32_t* ctx) : mq_(mq) { memcpy(ctx_, ctx, sizeof ctx_); }
    [[gnu::always_inline]] int Bit(int ctx) { return mq_.DecodeInline(&ctx_[ctx]); }
    // A symbol a branch would often mispredict (see PDFMQDecoder::DecodeFlat).
    [[gnu::always_inline]] int FlatBit(int ctx) { return mq_.DecodeFlat(ctx_[ctx]); }
    PDFMQDecoder& Decoder() { return mq_; }
    uint32_t& Context(int ctx) { return ctx_[ctx]; }
    void Keep(PDFMQDecoder* mq, uint32_t* ctx) const {
        *mq = mq_;
        memcpy(ctx, ctx_, sizeof ctx_);
    }

private:
    PDFMQDecoder mq_;
    uint32_t ctx_[kContexts];   // context words (see PDFMQWord)
};

class RawInPass {
public:
    static constexpr bool kRaw = true;
    explicit RawInPass(const RawBits& raw) : raw_(raw) {}
    [[gnu::always_inline]] int Bit(int) { return raw_.Bit(); }
    [[gnu::always_inline]] int FlatBit(int) { return raw_.Bit(); }
    const RawBits& Decoder() const { return raw_; }

private:
    RawBits raw_;
};

// The refinement pass's decisions, by whether the coefficient was refined before and
// whether a neighbour is significant (contexts 16, 15, 14). Refinement bits are close to
// even odds, so the MQ coder decides them without branches, its three contexts held in
// registers for the pass and chosen by selects.
template <typename Coder>
class Refiner;

template <>
class Refiner<MQBits> {
public:
    explicit Refiner(MQBits& coder)
        : mq_(coder.Decoder()), first_(coder.Context(14)), near_(coder.Context(15)), again_(coder.Context(16)) {}
    [[gnu::always_inline]] uint32_t Bit(bool refined, bool around) {
#if defined(__x86_64__) || defined(__i386__)
        // Conditional moves, which GCC makes of neither masks nor conditions here.
        const uint32_t r = refined, n = around;
        uint32_t cx = first_;
        asm("testl %[n], %[n]\n\tcmovnel %[near], %[cx]\n\ttestl %[r], %[r]\n\tcmovnel %[again], %[cx]"
            : [cx] "+r"(cx)
            : [n] "r"(n), [r] "r"(r), [near] "r"(near_), [again] "r"(again_)
            : "cc");
        const uint32_t bit = static_cast<uint32_t>(mq_.DecodeFlat(cx));
        // The context moved on is the one chosen: first when neither, near when only around.
        uint32_t first = cx, near = near_, again = again_;
        asm("testl %[n], %[n]\n\tcmovnel %[first0], %[first]\n\tcmovnel %[cx], %[near]\n\t"
            "testl %[r], %[r]\n\tcmovnel %[cx], %[again]\n\tcmovnel %[first0], %[first]\n\tcmovnel %[near0], %[near]"
            : [first] "+&r"(first), [near] "+&r"(near), [again] "+&r"(again)
            : [n] "r"(n), [r] "r"(r), [cx] "r"(cx), [first0] "r"(first_), [near0] "r"(near_)
            : "cc");
        first_ = first, near_ = near, again_ = again;
        return bit;
#else
        // Masks, which the compiler keeps as selects.
        const uint32_t is_again = 0u - static_cast<uint32_t>(refined);
        const uint32_t is_near = ~is_again & (0u - static_cast<uint32_t>(around));
        const uint32_t is_first = ~is_again & ~is_near;
        uint32_t cx = (again_ & is_again) | (near_ & is_near) | (first_ & is_first);
        const uint32_t bit = static_cast<uint32_t>(mq_.DecodeFlat(cx));
        again_ ^= (again_ ^ cx) & is_again;
        near_ ^= (near_ ^ cx) & is_near;
        first_ ^= (first_ ^ cx) & is_first;
        return bit;
#endif
    }
    void Keep(MQBits& coder) const {
        coder.Decoder() = mq_;
        coder.Context(14) = first_, coder.Context(15) = near_, coder.Context(16) = again_;
    }

private:
    PDFMQDecoder mq_;
    uint32_t first_, near_, again_;
};

template <>
class Refiner<RawInPass> {
public:
    explicit Refiner(RawInPass& coder) : coder_(coder) {}
    [[gnu::always_inline]] uint32_t Bit(bool, bool) { return static_cast<uint32_t>(coder_.Bit(0)); }
    void Keep(RawInPass&) const {}

private:
    RawInPass& coder_;
};

template <int N>
using Row = std::integral_constant<int, N>;

// Calls row(r) for each row of a stripe column: unrolled with constant rows in a full
// stripe, a loop in the last, shorter one.
template <typename Rows, typename F>
[[gnu::always_inline]] inline void EachRow(Rows rows, F row) {
    if constexpr (std::is_same_v<Rows, Row<4>>) {
        row(Row<0>());
        row(Row<1>());
        row(Row<2>());
        row(Row<3>());
    } else {
        for (int r = 0; r < rows; ++r) row(r);
    }
}

class Block {
public:
    Block(const JPXBlockInput& in, uint32_t* out, uint32_t* words)
        : w_(in.width), h_(in.height), ws_(in.width + 2), zero_(kTables.zero[in.orientation]),
          causal_((in.cb_style & kJPXCausal) != 0), out_(out), words_(words + in.width + 3) {}

    void ResetContexts() {
        for (uint32_t& c : ctx_) c = PDFMQWord(0);
        ctx_[0] = PDFMQWord(4 << 1);
        ctx_[kRunContext] = PDFMQWord(3 << 1);
        ctx_[kUniformContext] = PDFMQWord(46 << 1);
    }
    void StartMQ(const uint8_t* data, size_t length) { mq_.Start(data, length), raw_mode_ = false; }
    void StartRaw(const uint8_t* data, size_t length) { raw_.Start(data, length), raw_mode_ = true; }

    // The passes are inlined into the decoder's entry, which is built for more than one
    // instruction set (see JPXDecodeBlock).
    [[gnu::always_inline]] void Significance(int plane) {
        if (raw_mode_) PassOf<RawInPass>([&](RawInPass& c) __attribute__((always_inline)) { Significance(plane, c); });
        else PassOf<MQBits>([&](MQBits& c) __attribute__((always_inline)) { Significance(plane, c); });
    }
    [[gnu::always_inline]] void Refinement(int plane) {
        if (raw_mode_) PassOf<RawInPass>([&](RawInPass& c) __attribute__((always_inline)) { Refinement(plane, c); });
        else PassOf<MQBits>([&](MQBits& c) __attribute__((always_inline)) { Refinement(plane, c); });
    }
    [[gnu::always_inline]] inline void Cleanup(int plane, bool segmentation);

private:
    // Runs a pass on a local copy of the decoder in use and keeps where it ended.
    template <typename Coder, typename Pass>
    [[gnu::always_inline]] void PassOf(Pass pass) {
        Coder coder = Start<Coder>();
        pass(coder);
        Keep(coder);
    }
    template <typename Coder>
    Coder Start() {
        if constexpr (Coder::kRaw) return RawInPass(raw_);
        else return MQBits(mq_, ctx_);
    }
    void Keep(const RawInPass& coder) { raw_ = coder.Decoder(); }
    void Keep(const MQBits& coder) { coder.Keep(&mq_, ctx_); }
    template <typename Coder>
    [[gnu::always_inline]] inline void Significance(int plane, Coder& state);
    template <typename Coder>
    [[gnu::always_inline]] inline void Refinement(int plane, Coder& state);
    template <typename Visit>
    void Columns(Visit visit);

    // Decodes the sign of row r's coefficient, which became significant, and tells its
    // neighbours: the columns beside it in its own stripe's words, and the stripe above
    // or below when it is a stripe's first or last row. In vertically causal mode a
    // stripe's last row does not see the row below, so the first row leaves the stripe
    // above untold. The magnitude starts at the middle of its first plane's interval (one
    // and a half).
    template <typename Coder, typename R>
    [[gnu::always_inline]] void Significant(Coder& coder, uint32_t* p, uint32_t& word, R r, uint32_t* out,
                                            uint32_t mid) {
        const int s = 3 * r;
        const uint32_t win = word >> s;
        const uint32_t below = r == 3 ? word >> 31 : win >> 24 & 1;
        const uint32_t i = (win >> 1 & 0x55) | (win >> 17 & 2) | (p[-1] >> (s + 21) & 1) << 3 |
                           (p[1] >> (s + 21) & 1) << 5 | below << 7;
        const uint8_t sc = kTables.sign[i];
        const uint32_t neg = static_cast<uint32_t>(coder.FlatBit(sc & 0x7F)) ^ (Coder::kRaw ? 0u : sc >> 7u);
        word |= (kCentre | neg << (4 + kSignShift)) << s;
        *out = mid | neg << 31;
        p[-1] |= kE << s;
        p[1] |= kW << s;
        if (r == 0 && !causal_) {
            uint32_t* a = p - ws_;
            a[-1] |= kSE << 9;
            a[0] |= kS << 9 | neg << 31;
            a[1] |= kSW << 9;
        }
        if (r == 3) {
            uint32_t* b = p + ws_;
            b[-1] |= kNE;
            b[0] |= kN | neg << 18;
            b[1] |= kNW;
        }
    }

    // Coefficients a row, rows, words a stripe (with a column each side); wider than the
    // words so that their stores cannot alias them.
    ptrdiff_t w_, h_, ws_;
    const uint8_t* zero_;   // zero-coding contexts of the block's orientation
    bool causal_;
    uint32_t* out_;
    uint32_t* words_;       // stripe 0's first column (a stripe of words above it)
    uint32_t ctx_[kContexts];
    PDFMQDecoder mq_;
    RawBits raw_;
    bool raw_mode_ = false;
};

// The scan of every pass: stripes of four rows (fewer in the last), column by column;
// visit gets the column's word and its four values and the stripe's row count (a constant
// in full stripes, so their four rows unroll).
template <typename Visit>
[[gnu::always_inline]] inline void Block::Columns(Visit visit) {
    const ptrdiff_t w = w_, h = h_, ws = ws_;
    for (ptrdiff_t y0 = 0, k = 0; y0 < h; y0 += 4, ++k) {
        const int rows = h - y0 < 4 ? static_cast<int>(h - y0) : 4;
        uint32_t* p = words_ + k * ws;
        uint32_t* o = out_ + 4 * k * w;
        uint32_t* const end = p + w;
        if (rows == 4)
            for (; p < end; ++p, o += 4) visit(p, o, Row<4>());
        else
            for (; p < end; ++p, o += 4) visit(p, o, rows);
    }
}

// Only an insignificant coefficient with a significant neighbour is coded, so a column
// with no significant neighbour, or significant throughout, is passed.
template <typename Coder>
[[gnu::always_inline]] inline void Block::Significance(int plane, Coder& state) {
    Coder coder = state;
    const uint32_t one = uint32_t(1) << (plane + 1), mid = one | one >> 1;
    Columns([&](uint32_t* p, uint32_t* o, auto rows) __attribute__((always_inline)) {
        uint32_t word = *p;
        if (!(word & kNeighbourhood) || (word & kSigs) == kSigs) return;
        EachRow(rows, [&](auto r) __attribute__((always_inline)) {
            const uint32_t win = word >> 3 * r;
            if ((win & kCentre) || !(win & kAround)) return;
            if (coder.FlatBit(zero_[win & kWindow])) Significant(coder, p, word, r, o + r, mid);
            word |= kCentre << (3 * r + kVisitedShift);
        });
        *p = word;
    });
    state = coder;
}

// Refined are the coefficients significant before this plane's significance pass. A
// refined magnitude moves from the middle of the plane above to the middle of the half
// this plane's bit chooses, so a block cut mid-plane leaves each coefficient at the middle
// of the last interval it was told.
template <typename Coder>
[[gnu::always_inline]] inline void Block::Refinement(int plane, Coder& state) {
    Coder coder = state;
    Refiner<Coder> refiner(coder);
    const uint32_t one = uint32_t(1) << (plane + 1), quarter = one >> 1;
    Columns([&](uint32_t* p, uint32_t* o, auto) __attribute__((always_inline)) {
        uint32_t word = *p;
        const uint32_t todo = word & kSigs & ~(word >> kVisitedShift);
        // Row by row through the rows to refine (their significance bits), so that which
        // rows they are costs no branch of its own.
        for (uint32_t t = todo; t; t &= t - 1) {
            const int s = __builtin_ctz(t) - 4;   // 3 r
            const uint32_t win = word >> s;
            const uint32_t bit = refiner.Bit((win >> (4 + kRefinedShift) & 1) != 0, (win & kAround) != 0);
            // Up or down a quarter: the magnitude never borrows from the sign bit.
            o[(s * 11) >> 5] += (one & (0u - bit)) - quarter;   // o[s / 3]
            word |= kCentre << (s + kRefinedShift);
        }
        *p = word;
    });
    refiner.Keep(coder);
    state = coder;
}

// The cleanup codes what the significance pass left (neither significant nor visited),
// a full column with nothing significant around it by one run bit first, and clears the
// visits.
[[gnu::always_inline]] inline void Block::Cleanup(int plane, bool segmentation) {
    const uint32_t one = uint32_t(1) << (plane + 1), mid = one | one >> 1;
    MQBits coder = Start<MQBits>();
    Columns([&](uint32_t* p, uint32_t* o, auto rows) __attribute__((always_inline)) {
        uint32_t word = *p;
        uint32_t todo;
        if (rows == 4 && !(word & kNeighbourhood)) {
            if (!coder.Bit(kRunContext)) return;
            int r = coder.FlatBit(kUniformContext) << 1;
            r |= coder.FlatBit(kUniformContext);
            switch (r) {
            case 0: Significant(coder, p, word, Row<0>(), o, mid); break;
            case 1: Significant(coder, p, word, Row<1>(), o + 1, mid); break;
            case 2: Significant(coder, p, word, Row<2>(), o + 2, mid); break;
            default: Significant(coder, p, word, Row<3>(), o + 3, mid); break;
            }
            todo = kSigs << 3 * (r + 1) & kSigs;   // the rows below it
        } else {
            todo = kSigs & ~(word | word >> kVisitedShift);
        }
        if (todo)
            EachRow(rows, [&](auto r) __attribute__((always_inline)) {
                if (!(todo & kCentre << 3 * r)) return;
                if (coder.FlatBit(zero_[word >> 3 * r & kWindow])) Significant(coder, p, word, r, o + r, mid);
            });
        *p = word & ~kVisits;
    });
    if (segmentation)
        for (int k = 0; k < 4; ++k) coder.Bit(kUniformContext);
    Keep(coder);
}

[[gnu::always_inline]] inline void DecodeBlock(const JPXBlockInput& in, uint32_t* out, uint32_t* scratch) {
    memset(out, 0, sizeof(uint32_t) * static_cast<size_t>(in.width) * ((in.height + 3) & ~3));
    memset(scratch, 0, sizeof(uint32_t) * static_cast<size_t>(in.width + 2) * ((in.height + 3) / 4 + 2));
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

}  // namespace

// Every decision ends in a count of leading zeros, on the path each decision waits for: the
// LZCNT instruction takes one cycle where BSR and its correction take several, so the
// decoder is also built for processors that have it and chosen at run time. The result is
// the same (the interval is never zero).
void JPXDecodeBlockPortable(const JPXBlockInput& in, uint32_t* out, uint32_t* scratch) {
    DecodeBlock(in, out, scratch);
}

#if defined(__x86_64__) || defined(__i386__)
namespace {
[[gnu::target("lzcnt")]] void DecodeBlockLzcnt(const JPXBlockInput& in, uint32_t* out, uint32_t* scratch) {
    DecodeBlock(in, out, scratch);
}
}  // namespace

void JPXDecodeBlock(const JPXBlockInput& in, uint32_t* out, uint32_t* scratch) {
    if (PDFMQHasLzcnt()) DecodeBlockLzcnt(in, out, scratch);
    else DecodeBlock(in, out, scratch);
}
#else
void JPXDecodeBlock(const JPXBlockInput& in, uint32_t* out, uint32_t* scratch) { DecodeBlock(in, out, scratch); }
#endif
