// The writer's symbol dictionaries, text regions, pattern dictionaries and halftone
// regions, arithmetic (its own integer and symbol-ID encoders) or Huffman-coded (its own
// canonical codes over the standard or a custom table).
#include "jbig2_writer.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>

namespace jbig2w {

// The width must be set before RowBytes is asked for. The cast makes the product a size_t, so
// large pictures do not overflow int.
Image Blank(int width, int height) {
    Image im;
    im.width = width;
    im.height = height;
    im.rows.assign(static_cast<size_t>(im.RowBytes()) * height, 0);
    return im;
}

// Copies just the black pixels, so white ones in src leave dst as it was. Parts outside dst are
// clipped, and x and y may be negative.
void Draw(Image* dst, const Image& src, int x, int y) {
    for (int sy = 0; sy < src.height; ++sy)
        for (int sx = 0; sx < src.width; ++sx) {
            int dx = x + sx, dy = y + sy;
            if (dx >= 0 && dy >= 0 && dx < dst->width && dy < dst->height && src.Get(sx, sy)) dst->Set(dx, dy, 1);
        }
}

namespace {

// Gives canonical codes: shorter lengths first, and within one length in table order, so the order
// of the lines matters. Lengths 1, 2, 3, 3 give 0, 10, 110, 111: at length 3 the code starts at (2
// + 1) << 1 = 6. Lines of length 0 get no code.
void AssignCodes(std::vector<PDFJBIG2HuffmanLine>& lines) {
    uint32_t code = 0, previous_count = 0;
    for (int len = 1; len <= 32; ++len) {
        code = (code + previous_count) << 1;
        previous_count = 0;
        for (auto& l : lines)
            if (l.prefix_length == len) {
                l.code = code + previous_count++;
            }
    }
}

// The smallest number of bits that tells count values apart: 5 gives 3, 8 gives 3, and both 0 and
// 1 give 0.
int CodeLength(uint64_t count) {
    int n = 0;
    while ((static_cast<uint64_t>(1) << n) < count) ++n;
    return n;
}

// Packs bits from the top of each byte down. used == 8 means there is no room in the last byte,
// which also covers the empty string, so the next Put opens a new byte.
struct BitWriter {
    std::string out;
    int used = 8;   // bits used in the last byte
    void Put(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (used == 8) {
                out += '\0';
                used = 0;
            }
            if (v >> i & 1) out.back() = static_cast<char>(out.back() | (0x80 >> used));
            ++used;
        }
    }
    // Only marks the current byte as full. No byte is added, so aligning twice or at a byte
    // boundary changes nothing.
    void Align() { used = 8; }
    void Bytes(const std::vector<uint8_t>& b) {
        Align();
        out.append(b.begin(), b.end());
    }
};

// Writes the prefix code of the first line that can hold v, followed by the offset within that
// line. No value stands for out-of-band. It throws when no line fits, for instance for out-of-band
// with a table that has no such line.
void PutValue(BitWriter& w, const Table& t, std::optional<int64_t> v) {
    for (const auto& l : t.lines) {
        if (l.prefix_length == 0) continue;
        uint64_t offset;
        int range;
        if (!v) {
            if (l.range_length != kPDFJBIG2LineOOB) continue;
            w.Put(l.code, l.prefix_length);
            return;
        }
        if (l.range_length == kPDFJBIG2LineOOB) continue;
        // The lower range counts downwards from its low value: with low = -1, the value -4 is
        // written as offset 3 in 32 bits.
        if (l.range_length == kPDFJBIG2LineLower) {
            if (*v > l.low) continue;
            offset = static_cast<uint64_t>(l.low - *v);
            range = 32;
        } else {
            // A line covers 1 << range_length values from low on: low 20 with length 3 holds 20 to
            // 27, and 25 is written as 101. A 32-bit line has no upper limit here, and the 64-bit
            // sum keeps the others from overflowing.
            if (*v < l.low || (l.range_length < 32 && *v >= l.low + (int64_t{1} << l.range_length))) continue;
            offset = static_cast<uint64_t>(*v - l.low);
            range = l.range_length;
        }
        w.Put(l.code, l.prefix_length);
        w.Put(static_cast<uint32_t>(offset), range);
        return;
    }
    throw std::runtime_error("value outside the Huffman table");
}

// The integer decoders' order, as the decoder keeps its contexts.
enum { IADH, IADW, IAEX, IAAI, IADT, IAFS, IADS, IAIT, IARI, IARDW, IARDH, IARDX, IARDY };

// One coder over a segment's data: the MQ encoder with its contexts, or Huffman bits.
struct Coder {
    bool huffman = false;
    MQEncoder mq;
    // Thirteen integer procedures with 512 contexts each, indexed by the enum above. They stay
    // separate so that the statistics of one kind of number do not disturb another.
    std::vector<uint8_t> ints = std::vector<uint8_t>(13 * 512, 0);
    std::vector<uint8_t> ids;
    int id_bits = 0;
    // One context per value of the 16-pixel neighbourhood of generic template 0, the largest.
    // SymbolDict relies on this size when it splits kept contexts.
    std::vector<uint8_t> generic = std::vector<uint8_t>(1 << 16, 0);
    std::vector<uint8_t> refinement = std::vector<uint8_t>(1 << 13, 0);
    BitWriter bits;

    // Has to run before ArithId. The contexts form a binary tree over the id bits with its root at
    // index 1, which 2 << n entries hold with room to spare.
    void SetIdBits(int n) {
        id_bits = n;
        ids.assign(size_t{2} << n, 0);
    }
    // Codes a sign, a unary range prefix and the offset in that range, each bit in the context of
    // those before it. For -7 the bits are 1 (sign), 1 0 (range from 4) and 0011 (7 - 4 = 3).
    void ArithInt(int which, std::optional<int64_t> value) {
        uint8_t* cx = &ints[static_cast<size_t>(which) * 512];
        uint32_t prev = 1;
        auto bit = [&](int b) {
            mq.Encode(&cx[prev], b);
            // prev is a leading 1 followed by the bits so far. From 256 on it keeps that leading 1
            // and the latest eight bits, so the index stays below 512.
            prev = prev < 256 ? (prev << 1 | b) : (((prev << 1 | b) & 511) | 256);
        };
        // Out-of-band is coded as minus zero: sign 1, prefix 0, two zero bits. A real zero has
        // sign 0, so the two never collide.
        if (!value) {
            bit(1);
            bit(0);
            bit(0);
            bit(0);
            return;
        }
        int64_t v = *value;
        bit(v < 0);
        uint64_t a = v < 0 ? -v : v;
        static const struct { uint64_t below; int prefix; int n; uint64_t offset; } kRanges[] = {
            {4, 0, 2, 0}, {20, 1, 4, 4}, {84, 2, 6, 20}, {340, 3, 8, 84}, {4436, 4, 12, 340}, {~0ull, 5, 32, 4436}};
        for (const auto& r : kRanges) {
            if (a >= r.below) continue;
            for (int i = 0; i < r.prefix; ++i) bit(1);
            // Five ones already name the last range, so it has no closing zero.
            if (r.prefix < 5) bit(0);
            uint64_t rest = a - r.offset;
            for (int i = r.n - 1; i >= 0; --i) bit(static_cast<int>(rest >> i & 1));
            return;
        }
    }
    // The one place where the two codings part for plain numbers. Arithmetic coding ignores the
    // table, which may then be null; Huffman coding ignores which and needs the table.
    void Int(int which, const Table* t, std::optional<int64_t> v) {
        if (huffman) PutValue(bits, *t, v);
        else ArithInt(which, v);
    }
    // Walks the context tree from the root, top bit first. With three bits, id 5 (101) uses
    // contexts 1, 3 and 6. With zero id bits nothing is coded.
    void ArithId(uint32_t id) {
        uint32_t prev = 1;
        for (int i = id_bits - 1; i >= 0; --i) {
            int b = id >> i & 1;
            mq.Encode(&ids[prev], b);
            prev = prev << 1 | b;
        }
    }
};

struct TextTables {
    const Table *fs, *ds, *dt, *rdw, *rdh, *rdx, *rdy, *rsize;
    const Table* ids = nullptr;   // null: fixed-length IDs of id_length bits
    int id_length = 0;
};

// The instances of a text region (or an aggregate symbol) in strips.
void EncodeText(Coder& c, const std::vector<const Image*>& symbols, const std::vector<Instance>& instances,
                const TextOptions& o, const TextTables& t) {
    // s runs along the strip and t across it. strip is t rounded down to a multiple of the strip
    // size, and end is the last s the instance covers, inclusive.
    struct Placed {
        int64_t strip, s, t, end;
        const Instance* in;
    };
    const int64_t strips = 1 << o.log_strips;
    std::vector<Placed> placed;
    for (const Instance& in : instances) {
        // The corner and the extent come from the bitmap that is finally drawn, so a refined
        // instance is measured by its refined size and not by that of its symbol.
        const Image& im = in.refined ? *in.refined : *symbols.at(in.symbol);
        bool right = o.corner == 2 || o.corner == 3, bottom = o.corner == 0 || o.corner == 2;
        Placed p{};
        p.in = &in;
        if (!o.transposed) {
            p.s = in.x;
            p.end = in.x + im.width - 1;
            p.t = bottom ? in.y + im.height - 1 : in.y;
        } else {
            p.s = in.y;
            p.end = in.y + im.height - 1;
            p.t = right ? in.x + im.width - 1 : in.x;
        }
        // Rounds towards minus infinity, where plain division would round towards zero. With
        // strips of 8, t = -3 gives strip -8 and an offset of 5, so the offset within a strip
        // stays in 0..strips - 1.
        p.strip = (p.t >= 0 ? p.t / strips : -((-p.t + strips - 1) / strips)) * strips;
        placed.push_back(p);
    }
    // Strips must come together for the loop below, and s ascends within each. Instances are
    // therefore coded in this order and not in the caller's; those with equal strip and s keep
    // their given order.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return std::tie(a.strip, a.s) < std::tie(b.strip, b.s); });
    // The first strip delta is 1 since the Huffman tables for it start there.
    c.Int(IADT, t.dt, 1);
    // Matches the delta of 1 just written, which puts the start one strip above zero. With strips
    // of 4, a first strip at 8 is then coded as (8 + 4) / 4 = 3.
    int64_t strip_t = -strips, first_s = 0;
    for (size_t i = 0; i < placed.size();) {
        int64_t strip = placed[i].strip;
        c.Int(IADT, t.dt, (strip - strip_t) / strips);
        strip_t = strip;
        int64_t end = 0;
        for (bool first = true; i < placed.size() && placed[i].strip == strip; ++i, first = false) {
            const Placed& p = placed[i];
            if (first) {
                // The first instance is placed relative to the first instance of the strip before,
                // not to its last one.
                c.Int(IAFS, t.fs, p.s - first_s);
                first_s = p.s;
            } else {
                // Measured from the inclusive end of the previous instance: after an 8-wide one at
                // 0 the end is 7, so a neighbour at 8 gives 1. Overlapping instances give zero or
                // negative deltas.
                c.Int(IADS, t.ds, p.s - end - o.ds_offset);
            }
            // With strips one pixel high the offset can only be 0, so it is left out of the
            // stream.
            if (strips > 1) {
                if (c.huffman) c.bits.Put(static_cast<uint32_t>(p.t - strip), o.log_strips);
                else c.ArithInt(IAIT, p.t - strip);
            }
            if (!c.huffman) c.ArithId(p.in->symbol);
            else if (t.ids) PutValue(c.bits, *t.ids, p.in->symbol);
            else c.bits.Put(p.in->symbol, t.id_length);
            const Image& sym = *symbols.at(p.in->symbol);
            // The flag is written for each instance once refinement is on, refined or not. An
            // instance with refined set needs o.refine, since otherwise nothing announces its
            // data.
            if (o.refine) {
                if (c.huffman) c.bits.Put(p.in->refined ? 1 : 0, 1);
                else c.ArithInt(IARI, p.in->refined ? 1 : 0);
            }
            if (p.in->refined) {
                const Image& target = *p.in->refined;
                int rdw = target.width - sym.width, rdh = target.height - sym.height;
                c.Int(IARDW, t.rdw, rdw);
                c.Int(IARDH, t.rdh, rdh);
                c.Int(IARDX, t.rdx, 0);
                c.Int(IARDY, t.rdy, 0);
                // The decoder adds half the size difference to the coded offsets, which are 0
                // here, so the encoder has to use the same shift. It rounds down: a difference of
                // -3 gives -2.
                int dx = rdw >> 1, dy = rdh >> 1;
                if (c.huffman) {
                    // Under Huffman coding each refinement is a code stream of its own,
                    // byte-aligned and preceded by its byte count. The contexts in c.refinement
                    // still carry over from one to the next.
                    MQEncoder own;
                    EncodeRefinement(own, c.refinement, target, sym, dx, dy, o.rtemplate, false, o.rat);
                    std::vector<uint8_t> bytes = own.Finish();
                    PutValue(c.bits, *t.rsize, static_cast<int64_t>(bytes.size()));
                    c.bits.Bytes(bytes);
                } else {
                    EncodeRefinement(c.mq, c.refinement, target, sym, dx, dy, o.rtemplate, false, o.rat);
                }
            }
            end = p.end;
        }
        // Out-of-band in place of an S delta ends the strip. The number of instances is not
        // written here; the callers put it ahead of this data.
        c.Int(IADS, t.ds, std::nullopt);
    }
}

std::string Be16(uint16_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; }

}  // namespace

// Builds each table on first use and keeps it. References stay valid while other tables are added,
// because std::map does not move its elements; callers hold several at once.
const Table& StandardTable(int n) {
    static std::map<int, Table> tables;
    auto it = tables.find(n);
    if (it != tables.end()) return it->second;
    Table t;
    for (const PDFJBIG2HuffmanLine* l = PDFJBIG2StandardTable(n); l->range_length != kPDFJBIG2LineEnd; ++l)
        t.lines.push_back(*l);
    AssignCodes(t.lines);
    return tables[n] = t;
}

// Builds the lines for encoding and the matching segment data side by side. Order counts: the
// ordinary lines, then lower, upper and out-of-band, since codes of equal length are handed out in
// that order.
Table CustomTable(int32_t low, int32_t high, const std::vector<std::pair<int, int>>& lines, int lower_prefix,
                  int upper_prefix, std::optional<int> oob_prefix) {
    Table t;
    int prefix_bits = 1, range_bits = 1;
    // The field widths come first because each line is written with them. They are the fewest bits
    // that hold the largest entry: a longest prefix of 5 takes 3 bits.
    for (auto [p, r] : lines) {
        while ((1 << prefix_bits) <= p) ++prefix_bits;
        while ((1 << range_bits) <= r) ++range_bits;
    }
    for (int p : {lower_prefix, upper_prefix, oob_prefix.value_or(0)})
        while ((1 << prefix_bits) <= p) ++prefix_bits;
    BitWriter w;
    int64_t current = low;
    for (auto [p, r] : lines) {
        t.lines.push_back({static_cast<int32_t>(current), p, r, 0});
        w.Put(p, prefix_bits);
        w.Put(r, range_bits);
        // Lines are contiguous: each starts where the last one ended, so the segment stores just
        // lengths and no start values.
        current += int64_t{1} << r;
    }
    if (current < high) throw std::runtime_error("custom table lines stop short of high");
    // Open downwards from low - 1, so the value just below the table has offset 0.
    t.lines.push_back({low - 1, lower_prefix, kPDFJBIG2LineLower, 0});
    t.lines.push_back({high, upper_prefix, 32, 0});
    w.Put(lower_prefix, prefix_bits);
    w.Put(upper_prefix, prefix_bits);
    if (oob_prefix) {
        t.lines.push_back({0, *oob_prefix, kPDFJBIG2LineOOB, 0});
        w.Put(*oob_prefix, prefix_bits);
    }
    AssignCodes(t.lines);
    // Bit 0 tells of an out-of-band line, and the two field widths follow, each less one, in three
    // bits. Widths 3 and 2 without out-of-band give 2 << 1 | 1 << 4 = 0x14.
    t.segment = std::string(1, static_cast<char>((oob_prefix ? 1 : 0) | (prefix_bits - 1) << 1 | (range_bits - 1) << 4)) +
                Be32(static_cast<uint32_t>(low)) + Be32(static_cast<uint32_t>(high)) + w.out;
    return t;
}

// Writes the region information, flags, optional Huffman flags and adaptive pixels, and the
// instance count, then lets EncodeText produce the body. The fields must stay in this order, as a
// reader takes each one's presence from the flags.
std::string TextRegion(int width, int height, int x, int y, int combination, const std::vector<Image>& symbols,
                       const std::vector<Instance>& instances, const TextOptions& o) {
    std::string d = Be32(width) + Be32(height) + Be32(x) + Be32(y) + static_cast<char>(combination);
    // The S offset is kept as five bits in two's complement, so -2 becomes 30. It has to lie in
    // -16..15 to agree with the deltas EncodeText computes from the full value.
    int flags = (o.huffman ? 1 : 0) | (o.refine ? 2 : 0) | o.log_strips << 2 | o.corner << 4 | (o.transposed ? 64 : 0) |
                o.op << 7 | o.default_pixel << 9 | (o.ds_offset & 0x1F) << 10 | o.rtemplate << 15;
    d += Be16(static_cast<uint16_t>(flags));
    if (o.huffman) {
        // FS B.6, DS B.8 or custom, DT B.11, refinement deltas B.15, sizes B.1.
        int hflags = (o.custom_ds ? 3 : 0) << 2 | 1 << 6 | 1 << 8 | 1 << 10 | 1 << 12;
        d += Be16(static_cast<uint16_t>(hflags));
    }
    if (o.refine && o.rtemplate == 0)
        for (int8_t v : o.rat) d += static_cast<char>(v);
    d += Be32(static_cast<uint32_t>(instances.size()));
    std::vector<const Image*> syms;
    for (const Image& s : symbols) syms.push_back(&s);
    Coder c;
    c.huffman = o.huffman;
    // The table pointers stay null for arithmetic coding, where Coder::Int does not look at them.
    TextTables t{};
    Table ids;
    if (o.huffman) {
        t = {&StandardTable(6), o.custom_ds ? o.custom_ds : &StandardTable(8), &StandardTable(11), &StandardTable(15),
             &StandardTable(15), &StandardTable(15), &StandardTable(15), &StandardTable(1)};
        // Every symbol gets a code of one length: 35 run codes of 6 bits, then that length
        // for each symbol.
        int length = std::max(1, CodeLength(symbols.size()));
        Table runs;
        // Each run code gets length 6, written in four bits. With equal lengths the canonical code
        // of run code i is simply i.
        for (int i = 0; i < 35; ++i) {
            runs.lines.push_back({i, 6, 0, 0});
            c.bits.Put(6, 4);
        }
        AssignCodes(runs.lines);
        for (size_t i = 0; i < symbols.size(); ++i) PutValue(c.bits, runs, length);
        c.bits.Align();
        // Equal lengths make a symbol's code its index: of five symbols, number 4 is written as
        // 100. A single symbol still takes one bit, since length 0 would mean that it has no code.
        for (size_t i = 0; i < symbols.size(); ++i) ids.lines.push_back({static_cast<int32_t>(i), length, 0, 0});
        AssignCodes(ids.lines);
        // Points at a local table, which has to live until EncodeText returns.
        t.ids = &ids;
    } else {
        c.SetIdBits(CodeLength(symbols.size()));
    }
    EncodeText(c, syms, instances, o, t);
    if (o.huffman) return d + c.bits.out;
    std::vector<uint8_t> bytes = c.mq.Finish();
    return d + std::string(bytes.begin(), bytes.end());
}

std::string SymbolDict(const std::vector<Image>& inputs, const std::vector<NewSymbol>& symbols,
                       const SymbolDictOptions& o) {
    // Heights or widths that fall between symbols take the tables with negative values.
    bool falls_h = false, falls_w = false;
    // Compares neighbours, because deltas run from one symbol to the next. A width counts only
    // against one of the same height, as the width starts again from 0 in each height class.
    for (size_t i = 1; i < symbols.size(); ++i) {
        const Image &a = symbols[i - 1].image, &b = symbols[i].image;
        falls_h |= b.height < a.height;
        falls_w |= b.height == a.height && b.width < a.width;
    }
    falls_h &= o.huffman;
    falls_w &= o.huffman;
    // Selectors for the tables chosen below: height 0 is B.4 and 1 is B.5; width 0 is B.2, 1 is
    // B.3 and 3 a custom table. The two choices have to change together.
    int dh_sel = falls_h ? 1 : 0, dw_sel = o.custom_dw ? 3 : falls_w ? 1 : 0;
    int flags = (o.huffman ? 1 : 0) | (o.refagg ? 2 : 0) | dh_sel << 2 | dw_sel << 4 | (o.reuse ? 1 : 0) << 8 |
                (o.retain ? 1 : 0) << 9 | o.templ << 10 | o.rtemplate << 12;
    std::string d = Be16(static_cast<uint16_t>(flags));
    if (!o.huffman) {
        // The header has to spell out the nominal adaptive pixels, although EncodeGeneric is given
        // the empty list as it is. Huffman dictionaries carry none.
        std::vector<int8_t> at = o.at;
        if (at.empty()) at = o.templ == 0 ? std::vector<int8_t>{3, -1, -3, -1, 2, -2, -2, -2}
                                          : std::vector<int8_t>{static_cast<int8_t>(o.templ == 1 ? 3 : 2), -1};
        for (int8_t v : at) d += static_cast<char>(v);
    }
    if (o.refagg && o.rtemplate == 0)
        for (int8_t v : o.rat) d += static_cast<char>(v);
    // The exported count and the new count are equal, since each new symbol is exported and no
    // input is.
    d += Be32(static_cast<uint32_t>(symbols.size())) + Be32(static_cast<uint32_t>(symbols.size()));
    Coder c;
    c.huffman = o.huffman;
    // Covers the inputs and all new symbols from the start, so ids keep one width while the list
    // of usable symbols is still growing.
    const int code_length = CodeLength(inputs.size() + symbols.size());
    c.SetIdBits(code_length);
    // Symbols by id: the inputs first, then each new symbol once it is coded. Referring to a later
    // symbol or to itself makes at() throw.
    std::vector<const Image*> all;
    for (const Image& s : inputs) all.push_back(&s);
    const Table& dh = StandardTable(falls_h ? 5 : 4);
    const Table& dw = o.custom_dw ? *o.custom_dw : StandardTable(falls_w ? 3 : 2);
    if (o.kept && o.reuse) {
        // The kept contexts are one array, generic part first and then refinement, as stored at
        // the end of this function. They must come from an earlier call with retain set.
        std::copy(o.kept->begin(), o.kept->begin() + (1 << 16), c.generic.begin());
        std::copy(o.kept->begin() + (1 << 16), o.kept->end(), c.refinement.begin());
    }
    int height = 0;
    size_t class_index = 0;
    // A height class is a run of neighbouring symbols of equal height; nothing is sorted, as the
    // order fixes the ids. Heights 8, 8, 12 make two classes with deltas 8 and 4.
    for (size_t i = 0; i < symbols.size();) {
        int h = symbols[i].image.height;
        c.Int(IADH, &dh, h - height);
        height = h;
        int width = 0;
        size_t first = i;
        for (; i < symbols.size() && symbols[i].image.height == h; ++i) {
            const NewSymbol& s = symbols[i];
            c.Int(IADW, &dw, s.image.width - width);
            width = s.image.width;
            // Here the widths alone go into the stream now; the pixels follow as one bitmap after
            // the class has ended.
            if (o.huffman && !o.refagg) {
                all.push_back(&s.image);
                continue;
            }
            if (!o.refagg) {
                EncodeGeneric(c.mq, c.generic, s.image, o.templ, false, o.at, nullptr);
            } else if (s.parts.empty()) {
                // An instance count of 1 announces the short form: symbol id and offsets, with no
                // strips or positions. The size is that of the new symbol, already given by the
                // class height and the width.
                c.Int(IAAI, &StandardTable(1), 1);
                if (o.huffman) {
                    c.bits.Put(static_cast<uint32_t>(s.refine_from), code_length);
                    PutValue(c.bits, StandardTable(15), s.rdx);
                    PutValue(c.bits, StandardTable(15), s.rdy);
                    MQEncoder own;
                    EncodeRefinement(own, c.refinement, s.image, *all.at(s.refine_from), s.rdx, s.rdy, o.rtemplate,
                                     false, o.rat);
                    std::vector<uint8_t> bytes = own.Finish();
                    PutValue(c.bits, StandardTable(1), static_cast<int64_t>(bytes.size()));
                    c.bits.Bytes(bytes);
                } else {
                    c.ArithId(static_cast<uint32_t>(s.refine_from));
                    c.ArithInt(IARDX, s.rdx);
                    c.ArithInt(IARDY, s.rdy);
                    EncodeRefinement(c.mq, c.refinement, s.image, *all.at(s.refine_from), s.rdx, s.rdy, o.rtemplate,
                                     false, o.rat);
                }
            } else {
                c.Int(IAAI, &StandardTable(1), static_cast<int64_t>(s.parts.size()));
                // The other options keep their defaults: strips of one pixel, top left corner, OR.
                // With refine on, each part carries a flag saying whether it is refined.
                TextOptions to;
                to.huffman = o.huffman;
                to.refine = true;
                to.rtemplate = o.rtemplate;
                to.rat = o.rat;
                TextTables t{&StandardTable(6), &StandardTable(8),  &StandardTable(11), &StandardTable(15),
                             &StandardTable(15), &StandardTable(15), &StandardTable(15), &StandardTable(1)};
                // ids stays null, so EncodeText writes fixed-length ids, unlike a text region with
                // its own code table.
                t.id_length = code_length;
                EncodeText(c, all, s.parts, to, t);
            }
            all.push_back(&s.image);
        }
        // Out-of-band in place of a width ends the height class, so the number of symbols in it is
        // never written.
        c.Int(IADW, &dw, std::nullopt);
        if (o.huffman && !o.refagg) {
            // The height class as one bitmap, stored or MMR-coded.
            int total = 0;
            for (size_t k = first; k < i; ++k) total += symbols[k].image.width;
            if (o.mmr_classes) {
                // One entry per height class, in class order; at() throws when there are too few.
                const std::string& t6 = o.class_t6.at(class_index);
                PutValue(c.bits, StandardTable(1), static_cast<int64_t>(t6.size()));
                c.bits.Bytes(std::vector<uint8_t>(t6.begin(), t6.end()));
            } else {
                Image collective = Blank(total, h);
                int x = 0;
                for (size_t k = first; k < i; ++k) {
                    Draw(&collective, symbols[k].image, x, 0);
                    x += symbols[k].image.width;
                }
                // Size 0 says that the bitmap is stored uncompressed. Its length then follows from
                // the total width and the height, with rows padded to whole bytes.
                PutValue(c.bits, StandardTable(1), 0);
                c.bits.Bytes(collective.rows);
            }
        }
        ++class_index;
    }
    // Taken after the last symbol, so a later dictionary starts from the statistics as they stand
    // now.
    if (o.kept && o.retain) {
        o.kept->assign(c.generic.begin(), c.generic.end());
        o.kept->insert(o.kept->end(), c.refinement.begin(), c.refinement.end());
    }
    // Skip the inputs, export the new symbols.
    c.Int(IAEX, &StandardTable(1), static_cast<int64_t>(inputs.size()));
    c.Int(IAEX, &StandardTable(1), static_cast<int64_t>(symbols.size()));
    if (o.huffman) return d + c.bits.out;
    std::vector<uint8_t> bytes = c.mq.Finish();
    return d + std::string(bytes.begin(), bytes.end());
}

// Codes the patterns side by side as a single generic bitmap. The list must not be empty (at(0)
// throws), the patterns must share the size of the first, and width and height have one byte each.
std::string PatternDict(const std::vector<Image>& patterns, int templ) {
    int pw = patterns.at(0).width, ph = patterns[0].height;
    std::string d(1, static_cast<char>(templ << 1));
    d += static_cast<char>(pw);
    d += static_cast<char>(ph);
    // Stores the largest gray value and not the count: 16 patterns give 15.
    d += Be32(static_cast<uint32_t>(patterns.size() - 1));
    Image all = Blank(pw * static_cast<int>(patterns.size()), ph);
    for (size_t i = 0; i < patterns.size(); ++i) Draw(&all, patterns[i], static_cast<int>(i) * pw, 0);
    // The first adaptive pixel looks one pattern width to the left, at the same spot in the
    // previous pattern, which tends to be alike. As an int8_t it can reach back 128 pixels at
    // most. The other three pairs belong to template 0 alone.
    std::vector<int8_t> at = {static_cast<int8_t>(-pw), 0, -3, -1, 2, -2, -2, -2};
    if (templ != 0) at.resize(2);
    std::vector<uint8_t> bits = GenericBits(all, {templ, false, at});
    return d + std::string(bits.begin(), bits.end());
}

namespace {

std::string HalftoneHeader(int width, int height, int x, int y, int combination, int gw, int gh, bool mmr,
                           const HalftoneOptions& o) {
    std::string d = Be32(width) + Be32(height) + Be32(x) + Be32(y) + static_cast<char>(combination);
    // Bit 0 is MMR, bits 1 and 2 the template, bit 3 skipping, bits 4 to 6 the operator for the
    // patterns and bit 7 the default pixel.
    d += static_cast<char>((mmr ? 1 : 0) | o.templ << 1 | (o.skip ? 8 : 0) | o.pattern_op << 4 |
                           o.default_pixel << 7);
    return d + Be32(gw) + Be32(gh) + Be32(static_cast<uint32_t>(o.gx)) + Be32(static_cast<uint32_t>(o.gy)) +
           Be16(o.vx) + Be16(o.vy);
}

}  // namespace

std::vector<Image> HalftonePlanes(int gw, int gh, const std::vector<uint32_t>& gray, int pattern_count) {
    std::vector<Image> planes;
    // As many planes as a pattern index has bits, top bit first: 5 patterns need 3 planes, and a
    // single pattern needs none.
    for (int j = CodeLength(static_cast<uint64_t>(pattern_count)) - 1; j >= 0; --j) {
        Image plane = Blank(gw, gh);
        for (int m = 0; m < gh; ++m)
            for (int n = 0; n < gw; ++n) {
                uint32_t g = gray[static_cast<size_t>(m) * gw + n];
                // Gray code, in which neighbouring values differ in one plane. The value 6 (110)
                // becomes 110 ^ 011 = 101, so its pixels are 1, 0, 1 from the first plane to the
                // last.
                plane.Set(n, m, static_cast<int>((g ^ (g >> 1)) >> j & 1));
            }
        planes.push_back(plane);
    }
    return planes;
}

std::string MmrHalftoneRegion(int width, int height, int x, int y, int combination, int gw, int gh,
                              const std::vector<std::string>& planes_t6, const HalftoneOptions& options) {
    std::string d = HalftoneHeader(width, height, x, y, combination, gw, gh, true, options);
    // The planes must come in the order HalftonePlanes gives them. No lengths are written, so the
    // end-of-block code in each is what separates them.
    for (const std::string& t6 : planes_t6) d += t6;
    return d;
}

std::string HalftoneRegion(int width, int height, int x, int y, int combination, int gw, int gh,
                           const std::vector<uint32_t>& gray_in, int pattern_count, int pw, int ph,
                           const HalftoneOptions& o) {
    std::string d = HalftoneHeader(width, height, x, y, combination, gw, gh, false, o);
    // A copy, because the values of skipped cells are cleared below.
    std::vector<uint32_t> gray = gray_in;
    Image skip = Blank(gw, gh);
    if (o.skip)
        for (int m = 0; m < gh; ++m)
            for (int n = 0; n < gw; ++n) {
                // The grid is in 1/256 pixel and the shift rounds down, also for negative
                // positions. With vx = 2048, vy = 0 and no offset, cell n = 3 lies at 6144 >> 8 =
                // 24.
                int64_t px = (o.gx + int64_t{m} * o.vy + int64_t{n} * o.vx) >> 8;
                int64_t py = (o.gy + int64_t{m} * o.vx - int64_t{n} * o.vy) >> 8;
                if (px + pw <= 0 || px >= width || py + ph <= 0 || py >= height) {
                    skip.Set(n, m, 1);
                    // Skipped pixels are not coded and a decoder takes them as 0. Clearing the
                    // value makes them 0 in each plane here too; otherwise the contexts of
                    // neighbouring pixels would differ on the two sides.
                    gray[static_cast<size_t>(m) * gw + n] = 0;
                }
            }
    MQEncoder mq;
    std::vector<uint8_t> contexts(1 << 16, 0);
    std::vector<int8_t> at = {static_cast<int8_t>(o.templ <= 1 ? 3 : 2), -1, -3, -1, 2, -2, -2, -2};
    if (o.templ != 0) at.resize(2);
    // One code stream and one set of contexts run through all planes, so what is learnt on one
    // plane carries over to the next. Finish comes after the last plane.
    for (const Image& plane : HalftonePlanes(gw, gh, gray, pattern_count))
        EncodeGeneric(mq, contexts, plane, o.templ, false, at, o.skip ? &skip : nullptr);
    std::vector<uint8_t> bits = mq.Finish();
    return d + std::string(bits.begin(), bits.end());
}

}  // namespace jbig2w
