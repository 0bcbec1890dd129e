// Symbol dictionaries and text regions of the JBIG2 decoder, with the integer and
// symbol-ID arithmetic decoders they share. A symbol dictionary's aggregate symbols are
// small text regions over the symbols decoded before them.
#include "pdf_jbig2_internal.h"

#include <klcommon/kl_heap.h>
#include <klimage/kl_error.h>

#include <cstring>

namespace {

// Bits of a symbol ID: the smallest n with 2^n >= count.
int CodeLength(uint64_t count) {
    // Counts of 0 and 1 both give 0, so a lone symbol's ID takes no bits; 5 symbols give 3, since
    // 4 < 5 <= 8.
    int n = 0;
    while ((static_cast<uint64_t>(1) << n) < count) ++n;
    return n;
}

// A growing array of symbol pointers on the engine heap.
struct SymbolArray {
    // There is no destructor: whoever fills the array frees items and decides which of the bitmaps
    // are its own to delete.
    PDFJBIG2Bitmap** items = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    bool Push(PDFJBIG2Bitmap* b) {
        if (count == capacity) {
            // The capacity goes 64, 128, 256 and so on up to 2^27; the next doubling would be
            // 2^28, which the limit refuses, so the cast to int below stays in range.
            uint32_t grown = capacity ? capacity * 2 : 64;
            if (grown > 0x0FFFFFFF) return false;
            auto* bigger = static_cast<PDFJBIG2Bitmap**>(PDFReallocN(items, static_cast<int>(grown), sizeof(*items)));
            if (!bigger) {
                KlSetLastError(kKlErrorMemory);
                return false;
            }
            items = bigger;
            capacity = grown;
        }
        // The array holds b only from here on. After a false return the bitmap is still the
        // caller's to delete.
        items[count++] = b;
        return true;
    }
};

}  // namespace

// The list owns its bitmaps as well as the array. Only the first count_ slots are looked at, so
// count_ may rise only as a slot is filled.
PDFJBIG2BitmapList::~PDFJBIG2BitmapList() {
    for (uint32_t i = 0; i < count_; ++i) PDFDelete(items_[i]);
    PDFFree(items_);
}

// ReadSymbolDict fills these when the dictionary retains its contexts, so that a later dictionary
// can start from them.
PDFJBIG2SymbolDict::~PDFJBIG2SymbolDict() {
    PDFFree(generic_contexts_);
    PDFFree(refinement_contexts_);
}

// What DecodeText needs to know about a region. ReadTextRegion fills it from a segment's flags;
// ReadSymbolDict fills it for an aggregate symbol and leaves the layout fields at the defaults
// given here.
struct PDFJBIG2Decoder::TextParams {
    bool huffman = false;
    bool refine = false;
    int32_t width = 0, height = 0;
    uint32_t instances = 0;
    // Log2 of the strip height: 0 to 3 for strips of 1, 2, 4 or 8 rows.
    int log_strips = 0;
    int corner = 1;   // 0 bottom left, 1 top left, 2 bottom right, 3 top right
    bool transposed = false;
    int op = 0;
    int default_pixel = 0;
    // Added to the coded gap between neighbouring instances of a strip; a segment gives -16 to 15.
    int ds_offset = 0;
    int rtemplate = 0;
    // Signed offsets of the refinement's adaptive pixels, present in the data only for refinement
    // template 0.
    int rat[4] = {};
    // The Huffman tables, null in arithmetic coding. DecodeText only borrows them; ids in
    // particular is made and deleted by ReadTextRegion.
    const PDFJBIG2CodeTable *fs = nullptr, *ds = nullptr, *dt = nullptr, *rdw = nullptr, *rdh = nullptr,
                            *rdx = nullptr, *rdy = nullptr, *rsize = nullptr, *ids = nullptr;
    int id_code_length = 0;   // Huffman symbol IDs of fixed length when ids is null
};

namespace {

// The decisions of an integer or symbol-ID decoder: each is made on the context of a node
// that the symbols so far name (from node 1, node k goes on to 2k + the symbol; an integer
// decoder's nodes past 256 keep only their last eight symbols, kWrap). Both children's
// context words are loaded while a decision is made, so that the next one waits on it only
// through a select (its symbols are near-random, so a branch would mispredict).
template <bool kWrap>
class ContextWalk {
public:
    // contexts[0] is never used as a node: the walk starts at 1, whose word is loaded here for the
    // first Step.
    [[gnu::always_inline]] ContextWalk(PDFMQDecoder& mq, uint8_t* contexts)
        : mq_(mq), cx_(contexts), word_(PDFMQWord(contexts[1])) {}
    // Decodes one symbol and moves to the child it names. With kWrap, node 200 has children 400
    // and 401, while node 300 has 600 & 511 = 88 with bit 8 set, so 344 and 345.
    [[gnu::always_inline]] uint32_t Step() {
        // The children are 2k and 2k + 1 (past 256, kept to nine bits with bit 8 set).
        const uint32_t n0 = kWrap ? ((2 * node_) & 511) | (node_ & 256) : 2 * node_;
        const uint32_t w0 = PDFMQWord(cx_[n0]), w1 = PDFMQWord(cx_[n0 + 1]);
        // Uses the word loaded by the step before, so word_ has to match the context of node_
        // whenever Step is entered.
        const uint32_t d = static_cast<uint32_t>(mq_.DecodeFlatWord(&cx_[node_], word_));
        const uint32_t next = n0 + d;
        // 0u - d is all zeros for d = 0, which leaves w0, and all ones for d = 1, which turns w0
        // into w1. This holds only while d is 0 or 1.
        word_ = w0 ^ ((w0 ^ w1) & (0u - d));
        // Past 256 a node can be its own child (all 0s or all 1s): its word was loaded
        // before this decision moved its context on.
        if (kWrap && next == node_) [[unlikely]] word_ = PDFMQWord(cx_[next]);
        // node_ changes last because the self-child test above compares next with the old node.
        node_ = next;
        return d;
    }
    // A leading 1 followed by the symbols decoded, as long as the walk does not wrap.
    uint32_t Node() const { return node_; }

private:
    // A reference, so the walk advances the caller's decoder; IntValue and IdValue pass their
    // local copy and write it back afterwards.
    PDFMQDecoder& mq_;
    uint8_t* const cx_;
    uint32_t node_ = 1;
    uint32_t word_;
};

// An integer from its decoder's 512 contexts; false for out of band (and for values that
// do not fit 32 bits). Both decode on a local copy of the decoder, whose registers then stay
// in machine registers: a text page decodes an integer or two and an ID per symbol instance.
[[gnu::always_inline]] inline bool IntValue(PDFMQDecoder* state, uint8_t* contexts, int32_t* value) {
    PDFMQDecoder mq = *state;
    ContextWalk<true> walk(mq, contexts);
    // The sign is coded ahead of the prefix and the magnitude, and is applied only at the end.
    const uint32_t sign = walk.Step();
    int n;
    // Each offset is the one before plus the number of values the shorter form covers: 0 + 4 = 4,
    // 4 + 16 = 20, 20 + 64 = 84, 84 + 256 = 340, 340 + 4096 = 4436. So prefix 1, 0 and bits 0110
    // give 6 + 4 = 10, or -10 with the sign set.
    uint32_t offset;
    // The prefix's symbols decide the control flow; a region's values tend to keep to a few
    // lengths, so these branches predict well where the decisions' own would not.
    if (!walk.Step()) n = 2, offset = 0;
    else if (!walk.Step()) n = 4, offset = 4;
    else if (!walk.Step()) n = 6, offset = 20;
    else if (!walk.Step()) n = 8, offset = 84;
    else if (!walk.Step()) n = 12, offset = 340;
    else n = 32, offset = 4436;
    uint32_t v = 0;
    // Most significant bit first. The longest form has 32 bits, which just fills v.
    for (int i = 0; i < n; ++i) v = v << 1 | walk.Step();
    *state = mq;
    // Summed in 64 bits, as a 32-bit v plus 4436 can pass UINT32_MAX. The decoder state is already
    // written back, so a value refused below still counts as read.
    int64_t r = static_cast<int64_t>(v) + offset;
    if (sign) {
        // Minus zero has no use as a number and is the code for out of band.
        if (r == 0) return false;
        r = -r;
    }
    // The caller gets the same false as for out of band and cannot tell the two apart.
    if (r < INT32_MIN || r > INT32_MAX) return false;
    *value = static_cast<int32_t>(r);
    return true;
}

// A symbol ID of bits bits; the contexts hold 2 << bits nodes, the children of every node
// decided.
[[gnu::always_inline]] inline uint32_t IdValue(PDFMQDecoder* state, uint8_t* contexts, int bits) {
    PDFMQDecoder mq = *state;
    ContextWalk<false> walk(mq, contexts);
    // With no bits the loop does not run and the ID is 0, without touching the coded data.
    for (int i = 0; i < bits; ++i) walk.Step();
    *state = mq;
    // Takes the leading 1 off the node. For three bits 1, 0, 1 the walk goes 1, 3, 6, 13, and 13 -
    // 8 = 5.
    return walk.Node() - (1u << bits);
}

// Every decision ends in a count of leading zeros that the next decision waits for, so
// both are also built for processors with LZCNT (PDFMQHasLzcnt); the results are the same.
bool IntPortable(PDFMQDecoder* state, uint8_t* contexts, int32_t* value) { return IntValue(state, contexts, value); }
uint32_t IdPortable(PDFMQDecoder* state, uint8_t* contexts, int bits) { return IdValue(state, contexts, bits); }
#if defined(__x86_64__) || defined(__i386__)
// The force-inlined body is compiled under this wrapper's target. It may be called only after
// PDFMQHasLzcnt says yes: an older processor runs the LZCNT encoding as BSR, which yields a
// different number rather than a fault.
[[gnu::target("lzcnt")]] bool IntLzcnt(PDFMQDecoder* state, uint8_t* contexts, int32_t* value) {
    return IntValue(state, contexts, value);
}
[[gnu::target("lzcnt")]] uint32_t IdLzcnt(PDFMQDecoder* state, uint8_t* contexts, int bits) {
    return IdValue(state, contexts, bits);
}
#endif

}  // namespace

// which is a PDFJBIG2IntDecoder value and picks one of 13 tables of 512 bytes laid end to end, so
// the enum's order and the 13 * 512 cleared for each segment must stay in step.
bool PDFJBIG2Decoder::DecodeInt(int which, int32_t* value) {
    uint8_t* contexts = int_contexts_ + which * 512;
#if defined(__x86_64__) || defined(__i386__)
    if (PDFMQHasLzcnt()) return IntLzcnt(&mq_, contexts, value);
#endif
    return IntPortable(&mq_, contexts, value);
}

// Needs ResetIdContexts first, for the table and the bit count. The result can be any number of
// id_bits_ bits, so callers still have to compare it with the symbol count.
uint32_t PDFJBIG2Decoder::DecodeId() {
#if defined(__x86_64__) || defined(__i386__)
    if (PDFMQHasLzcnt()) return IdLzcnt(&mq_, id_contexts_, id_bits_);
#endif
    return IdPortable(&mq_, id_contexts_, id_bits_);
}

bool PDFJBIG2Decoder::ResetIdContexts(int code_length) {
    // 2 << 28 is the largest size used here that fits an int. The symbol counts, kept below
    // 0x0FFFFFFF, need at most 28 bits.
    if (code_length > 28) return false;
    PDFFree(id_contexts_);
    id_contexts_ = static_cast<uint8_t*>(PDFMalloc(2 << code_length));
    // Set along with the table: DecodeId walks id_bits_ levels deep and would run off a table made
    // for fewer.
    id_bits_ = code_length;
    if (!id_contexts_) {
        KlSetLastError(kKlErrorMemory);
        return false;
    }
    memset(id_contexts_, 0, static_cast<size_t>(2) << code_length);
    return true;
}

// The symbols of every symbol dictionary the segment refers to, in order. UINT32_MAX
// when they pass 32 bits or memory runs out; *symbols then is null.
uint32_t PDFJBIG2Decoder::CollectSymbols(const Header& h, PDFJBIG2Bitmap*** symbols) {
    *symbols = nullptr;
    // 64 bits wide, so that the sum of many 32-bit counts cannot wrap before it is checked.
    uint64_t total = 0;
    for (uint32_t i = 0; i < h.ref_count; ++i) {
        PDFJBIG2Segment* s = Find(h.Ref(i));
        // References to other kinds of segment are passed over, and a dictionary referred to twice
        // counts twice. The filling loop below must apply the same test, or it would write past
        // the array.
        if (s && s->type_ == kPDFJBIG2SymbolDict) total += static_cast<PDFJBIG2SymbolDict*>(s)->count_;
    }
    if (total >= 0x0FFFFFFF) return UINT32_MAX;
    // The extra slot keeps the request above zero bytes when there are no symbols, so null can
    // only mean failure.
    auto* all = static_cast<PDFJBIG2Bitmap**>(PDFMallocN(static_cast<int>(total) + 1, sizeof(PDFJBIG2Bitmap*)));
    if (!all) {
        KlSetLastError(kKlErrorMemory);
        return UINT32_MAX;
    }
    uint32_t n = 0;
    for (uint32_t i = 0; i < h.ref_count; ++i) {
        PDFJBIG2Segment* s = Find(h.Ref(i));
        if (!s || s->type_ != kPDFJBIG2SymbolDict) continue;
        auto* d = static_cast<PDFJBIG2SymbolDict*>(s);
        // Only pointers are gathered: the caller frees the array, the dictionaries keep the
        // bitmaps. The order sets the IDs: after a first dictionary of 10 symbols, the second
        // one's start at 10.
        for (uint32_t k = 0; k < d->count_; ++k) all[n++] = d->items_[k];
    }
    *symbols = all;
    return n;
}

// Symbol instances laid into a new region; a damaged instance ends the region, which keeps
// the instances before it.
PDFJBIG2Bitmap* PDFJBIG2Decoder::DecodeText(const TextParams& p, PDFJBIG2Bitmap* const* symbols, uint32_t count,
                                            PDFJBIG2Bitmap* into) {
    // Null is returned only when no bitmap can be made. Every later failure returns the region as
    // it stands.
    PDFJBIG2Bitmap* region = into ? into : PDFJBIG2NewBitmap(p.width, p.height);
    if (!region) return nullptr;
    // A bitmap passed in is not filled, since it may already hold pixels.
    if (p.default_pixel && !into) region->Fill();
    const int64_t strips = 1 << p.log_strips;
    // 1 with a value, 0 out of band, -1 when the data fails.
    auto decode = [&](int which, const PDFJBIG2CodeTable* table, int32_t* v) -> int {
        // Arithmetic coding never gives -1 here, so the loops below ask mq_.Exhausted() themselves
        // to notice the end of the data.
        if (!p.huffman) return DecodeInt(which, v) ? 1 : 0;
        return table ? table->Decode(&bits_, v) : -1;
    };
    int32_t dt;
    if (decode(kIADT, p.dt, &dt) != 1) return region;
    // The first value is negated, the strips' own values are then added. With strips of 4, an
    // initial 2 gives -8, and a first strip value of 3 moves that to -8 + 12 = 4.
    int64_t strip_t = -static_cast<int64_t>(dt) * strips, first_s = 0;
    uint32_t n = 0;
    // Each strip that does not fail lays at least its first instance, so n grows on every pass.
    while (n < p.instances) {
        if (!p.huffman && mq_.Exhausted()) break;
        if (decode(kIADT, p.dt, &dt) != 1) break;
        strip_t += static_cast<int64_t>(dt) * strips;
        int64_t cur_s = 0;
        // One strip: a first instance placed by kIAFS, then more placed by kIADS until out of
        // band.
        for (bool first = true;; first = false) {
            int32_t d;
            if (first) {
                if (decode(kIAFS, p.fs, &d) != 1) return region;
                // Counted from the start of the strip before, not from its end: values 10 and 5
                // start two strips at 10 and 15.
                first_s += d;
                cur_s = first_s;
            } else {
                int r = decode(kIADS, p.ds, &d);
                if (r == 0) break;
                // The out-of-band code is expected after the last instance as well, so the count
                // is checked only once another value has actually been read.
                if (r < 0 || n >= p.instances) return region;
                cur_s += static_cast<int64_t>(d) + p.ds_offset;
            }
            if (!p.huffman && mq_.Exhausted()) return region;
            // Strips one row high have no offset within the strip in the data, so nothing is read
            // for them.
            int32_t cur_t = 0;
            if (strips > 1) {
                uint32_t t;
                if (p.huffman) {
                    if (!bits_.Read(p.log_strips, &t)) return region;
                    cur_t = static_cast<int32_t>(t);
                } else if (!DecodeInt(kIAIT, &cur_t)) {
                    return region;
                }
            }
            int64_t t = strip_t + cur_t;
            uint32_t id;
            if (!p.huffman) {
                id = DecodeId();
            } else if (p.ids) {
                int32_t v;
                if (p.ids->Decode(&bits_, &v) != 1) return region;
                id = static_cast<uint32_t>(v);
            } else if (!bits_.Read(p.id_code_length, &id)) {
                return region;
            }
            // An ID's bits reach past the count unless it is a power of two: 5 symbols have 3-bit
            // IDs, in which 5 to 7 name nothing.
            if (id >= count || !symbols[id]) return region;
            int32_t ri = 0;
            if (p.refine) {
                uint32_t bit;
                if (p.huffman) {
                    if (!bits_.Read(1, &bit)) return region;
                    ri = static_cast<int32_t>(bit);
                } else if (!DecodeInt(kIARI, &ri)) {
                    return region;
                }
            }
            PDFJBIG2Bitmap* ib = symbols[id];
            PDFJBIG2Bitmap* refined = nullptr;
            // Instead of the symbol itself, a refined copy with its own size is drawn. The
            // dictionary's bitmap is only the reference and is not changed.
            if (ri) {
                int32_t rdw, rdh, rdx, rdy, rsize = 0;
                if (decode(kIARDW, p.rdw, &rdw) != 1 || decode(kIARDH, p.rdh, &rdh) != 1 ||
                    decode(kIARDX, p.rdx, &rdx) != 1 || decode(kIARDY, p.rdy, &rdy) != 1)
                    return region;
                if (p.huffman) {
                    // Under Huffman coding the refinement's byte count comes next, and its data
                    // starts on a byte boundary.
                    if (!p.rsize || p.rsize->Decode(&bits_, &rsize) != 1 || rsize < 0) return region;
                    bits_.Align();
                }
                // Widened first, so that a size near INT32_MAX plus a delta cannot overflow before
                // the range check.
                int64_t w = static_cast<int64_t>(ib->width_) + rdw, h = static_cast<int64_t>(ib->height_) + rdh;
                if (w < 1 || h < 1 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return region;
                refined = PDFJBIG2NewBitmap(static_cast<int32_t>(w), static_cast<int32_t>(h));
                if (!refined) return region;
                // Half the growth goes on each side, rounded down by the shift: rdw = 3 and rdx =
                // 1 give 1 + 1 = 2, while rdw = -3 and rdx = 1 give -2 + 1 = -1.
                int32_t dx = (rdw >> 1) + rdx, dy = (rdh >> 1) + rdy;
                if (p.huffman) {
                    uint32_t size = static_cast<uint32_t>(rsize) < bits_.Remaining() ? static_cast<uint32_t>(rsize)
                                                                                      : bits_.Remaining();
                    // Refinement pixels are arithmetic-coded even in a Huffman region, so the
                    // decoder is started anew on just these bytes. The refinement contexts are not
                    // cleared and carry on from one instance to the next.
                    mq_.Start(bits_.data + bits_.BytePosition(), size);
                    RefinementBits(refined, p.rtemplate, false, p.rat, ib, dx, dy);
                    // Moves on by the stated size, clipped to the data, however many bytes the
                    // arithmetic decoder took.
                    bits_.bit += static_cast<uint64_t>(size) * 8;
                } else {
                    RefinementBits(refined, p.rtemplate, false, p.rat, ib, dx, dy);
                }
                ib = refined;
            }
            const int64_t wi = ib->width_, hi = ib->height_;
            // cur_s always ends on the symbol's last column (row when transposed). For corners on
            // the far side it moves there before placing, for the others after. A symbol 8 wide at
            // 20 covers 20 to 27 either way, and cur_s ends at 27.
            if (!p.transposed && (p.corner == 2 || p.corner == 3)) cur_s += wi - 1;
            else if (p.transposed && (p.corner == 0 || p.corner == 2)) cur_s += hi - 1;
            int64_t x, y;
            bool right = p.corner == 2 || p.corner == 3, bottom = p.corner == 0 || p.corner == 2;
            if (!p.transposed) {
                // From the reference corner to the top left pixel that Combine takes: a right
                // corner at 27 and a width of 8 give 27 - 8 + 1 = 20.
                x = right ? cur_s - wi + 1 : cur_s;
                y = bottom ? t - hi + 1 : t;
            } else {
                x = right ? t - wi + 1 : t;
                y = bottom ? cur_s - hi + 1 : cur_s;
            }
            // An instance too far out for 32-bit coordinates is not drawn, but it still counts and
            // still moves cur_s.
            if (x > INT32_MIN && x < INT32_MAX && y > INT32_MIN && y < INT32_MAX)
                region->Combine(ib, static_cast<int32_t>(x), static_cast<int32_t>(y), p.op);
            if (!p.transposed && (p.corner == 0 || p.corner == 1)) cur_s += wi - 1;
            else if (p.transposed && (p.corner == 1 || p.corner == 3)) cur_s += hi - 1;
            // No return lies between the making of refined and this line; one added there would
            // have to delete it.
            PDFDelete(refined);
            ++n;
        }
    }
    return region;
}

void PDFJBIG2Decoder::ReadTextRegion(const Header& h, const uint8_t* data, uint32_t length) {
    // The least a region has: four 32-bit words of size and position, a byte of combination flags
    // and two bytes of text flags, 19 in all.
    if (length < 19 || !int_contexts_ || !refinement_contexts_) return;
    uint32_t w = PDFJBIG2Be32(data), ht = PDFJBIG2Be32(data + 4);
    auto rx = static_cast<int32_t>(PDFJBIG2Be32(data + 8)), ry = static_cast<int32_t>(PDFJBIG2Be32(data + 12));
    // How the finished region is combined with the page; p.op below is how instances are combined
    // inside the region.
    int op = data[16] & 7;
    int flags = PDFJBIG2Be16(data + 17);
    uint32_t pos = 19;
    TextParams p;
    p.huffman = flags & 1;
    p.refine = flags >> 1 & 1;
    p.log_strips = flags >> 2 & 3;
    p.corner = flags >> 4 & 3;
    p.transposed = flags >> 6 & 1;
    p.op = flags >> 7 & 3;
    p.default_pixel = flags >> 9 & 1;
    p.ds_offset = flags >> 10 & 0x1F;
    // Sign extension of a five-bit field: 31 becomes -1 and 16 becomes -16.
    if (p.ds_offset > 15) p.ds_offset -= 32;
    p.rtemplate = flags >> 15 & 1;
    int hflags = 0;
    if (p.huffman) {
        // pos never passes length, as each advance follows a check like this one; otherwise the
        // unsigned difference would wrap to a huge number.
        if (length - pos < 2) return;
        hflags = PDFJBIG2Be16(data + pos);
        pos += 2;
    }
    if (p.refine && p.rtemplate == 0) {
        if (length - pos < 4) return;
        for (int i = 0; i < 4; ++i) p.rat[i] = static_cast<int8_t>(data[pos + i]);
        pos += 4;
    }
    if (length - pos < 4 || w == 0 || ht == 0 || w > 0x7FFFFFFF || ht > 0x7FFFFFFF) return;
    p.width = static_cast<int32_t>(w);
    p.height = static_cast<int32_t>(ht);
    p.instances = PDFJBIG2Be32(data + pos);
    pos += 4;
    // Tested before any symbols are gathered. 10 bytes of data allow at most 10 * 128 + 16 = 1296
    // instances.
    if (!PDFJBIG2CountFits(p.instances, length - pos)) return;
    PDFJBIG2Bitmap** symbols;
    uint32_t count = CollectSymbols(h, &symbols);
    // The array is null in this case. Past this point the function has no early return, so that
    // the cleanup at its end is reached.
    if (count == UINT32_MAX) return;
    PDFJBIG2CodeTable* id_table = nullptr;
    bool ok = true;
    if (p.huffman) {
        // Indexed by the selector fields: a positive entry is the number of a standard table, 0
        // stands for a custom table, -1 for a selector value the standard leaves unused.
        static const int kFs[4] = {6, 7, -1, 0}, kDs[4] = {8, 9, 10, 0}, kDt[4] = {11, 12, 13, 0},
                         kRd[4] = {14, 15, -1, 0}, kRsize[2] = {1, 0};
        // One counter runs through the calls below. The standard hands out custom tables in the
        // order of these fields, so the order of the calls matters.
        int custom = 0;
        p.fs = PickTable(h, hflags & 3, kFs, &custom);
        p.ds = PickTable(h, hflags >> 2 & 3, kDs, &custom);
        p.dt = PickTable(h, hflags >> 4 & 3, kDt, &custom);
        p.rdw = PickTable(h, hflags >> 6 & 3, kRd, &custom);
        p.rdh = PickTable(h, hflags >> 8 & 3, kRd, &custom);
        p.rdx = PickTable(h, hflags >> 10 & 3, kRd, &custom);
        p.rdy = PickTable(h, hflags >> 12 & 3, kRd, &custom);
        p.rsize = PickTable(h, hflags >> 14 & 1, kRsize, &custom);
        // The refinement tables are required only if the region refines.
        ok = p.fs && p.ds && p.dt && (!p.refine || (p.rdw && p.rdh && p.rdx && p.rdy && p.rsize));
        bits_ = {data + pos, length - pos, 0};
        // The symbol ID codes: 35 run-code lengths, then the symbols' code lengths coded
        // with them (runs of a repeated length or of zeros), then byte alignment.
        PDFJBIG2HuffmanLine runs[35];
        for (int i = 0; ok && i < 35; ++i) {
            uint32_t v;
            ok = bits_.Read(4, &v);
            // The line's value is its own index, so decoding with the built table gives the run
            // code directly; a length of 0 means the code does not occur.
            runs[i] = {i, static_cast<int32_t>(v), 0, 0};
        }
        auto* run_table = ok ? PDFNew<PDFJBIG2CodeTable>(0u) : nullptr;
        ok = run_table && run_table->Build(runs, 35);
        auto* lines = ok ? static_cast<PDFJBIG2HuffmanLine*>(PDFMallocN(static_cast<int>(count) + 1, sizeof(PDFJBIG2HuffmanLine)))
                         : nullptr;
        ok = ok && lines;
        uint32_t i = 0;
        int32_t previous = 0;
        while (ok && i < count) {
            int32_t code;
            ok = run_table->Decode(&bits_, &code) == 1;
            if (!ok) break;
            uint32_t repeat = 1, v = 0;
            int32_t len = code;
            // Codes 0 to 31 are lengths themselves. 32 repeats the previous length 3 to 6 times,
            // 33 gives 3 to 10 zeros and 34 gives 11 to 138 zeros: 34 followed by the bits for 5
            // covers 16 symbols.
            if (code == 32) ok = bits_.Read(2, &v), repeat = 3 + v, len = previous;
            else if (code == 33) ok = bits_.Read(3, &v), repeat = 3 + v, len = 0;
            else if (code == 34) ok = bits_.Read(7, &v), repeat = 11 + v, len = 0;
            // A run may not pass the last symbol, which keeps the writes inside lines, and a
            // repeat needs a length before it.
            ok = ok && repeat <= count - i && !(code == 32 && i == 0);
            for (uint32_t k = 0; ok && k < repeat; ++k, ++i) lines[i] = {static_cast<int32_t>(i), len, 0, 0};
            // Zero runs count as well: a 32 after a 33 repeats the length 0.
            previous = len;
        }
        bits_.Align();
        if (ok) {
            id_table = PDFNew<PDFJBIG2CodeTable>(0u);
            ok = id_table && id_table->Build(lines, static_cast<int32_t>(count));
        }
        PDFFree(lines);
        PDFDelete(run_table);
        // Borrowed by DecodeText, so id_table is deleted only after that call.
        p.ids = id_table;
    } else {
        ok = ResetIdContexts(CodeLength(count));
        // Adaptation does not carry over from an earlier segment: all 13 integer decoders start
        // from zero.
        memset(int_contexts_, 0, 13 * 512);
        mq_.Start(data + pos, length - pos);
    }
    // Cleared for Huffman regions too, whose refinements use these contexts.
    memset(refinement_contexts_, 0, 1 << 13);
    // PageAsRegion can supply a bitmap to draw into; with null, DecodeText makes its own of the
    // region's size.
    PDFJBIG2Bitmap* region = ok ? DecodeText(p, symbols, count, PageAsRegion(h, rx, ry, w, ht, op, p.default_pixel))
                                : nullptr;
    PDFDelete(id_table);
    PDFFree(symbols);
    if (region) PlaceRegion(h, region, rx, ry, op);
}

void PDFJBIG2Decoder::ReadSymbolDict(const Header& h, const uint8_t* data, uint32_t length) {
    // Reads the header, decodes the new symbols one height class at a time behind the referred
    // ones, then picks the exported symbols. Unlike a text region, a damaged dictionary is dropped
    // whole.
    if (length < 2 || !int_contexts_ || !refinement_contexts_ || !generic_contexts_) return;
    int flags = PDFJBIG2Be16(data);
    uint32_t pos = 2;
    bool huffman = flags & 1, refagg = flags >> 1 & 1;
    int dh_sel = flags >> 2 & 3, dw_sel = flags >> 4 & 3, bm_sel = flags >> 6 & 1, agg_sel = flags >> 7 & 1;
    bool context_used = flags >> 8 & 1, context_retained = flags >> 9 & 1;
    int templ = flags >> 10 & 3, rtempl = flags >> 12 & 1;
    int at[8] = {}, rat[4] = {};
    if (!huffman) {
        // Generic template 0 has four adaptive pixels of two bytes each, the other templates have
        // one.
        uint32_t n = templ == 0 ? 8 : 2;
        if (length - pos < n) return;
        for (uint32_t i = 0; i < n; ++i) at[i] = static_cast<int8_t>(data[pos + i]);
        pos += n;
    }
    if (refagg && rtempl == 0) {
        if (length - pos < 4) return;
        for (int i = 0; i < 4; ++i) rat[i] = static_cast<int8_t>(data[pos + i]);
        pos += 4;
    }
    if (length - pos < 8) return;
    uint32_t exported = PDFJBIG2Be32(data + pos), fresh = PDFJBIG2Be32(data + pos + 4);
    pos += 8;
    if (!PDFJBIG2CountFits(fresh, length - pos)) return;
    PDFJBIG2Bitmap** inputs;
    uint32_t nin = CollectSymbols(h, &inputs);
    if (nin == UINT32_MAX) return;
    // The first test also protects the second: once it has passed, nin + fresh cannot wrap in 32
    // bits.
    if (static_cast<uint64_t>(nin) + fresh >= 0x0FFFFFFF || exported > nin + fresh) {
        PDFFree(inputs);
        return;
    }
    PDFJBIG2SymbolDict* last = nullptr;
    for (uint32_t i = 0; i < h.ref_count; ++i) {
        PDFJBIG2Segment* s = Find(h.Ref(i));
        // Overwritten on each match, so the last dictionary referred to is the one whose contexts
        // can be taken over.
        if (s && s->type_ == kPDFJBIG2SymbolDict) last = static_cast<PDFJBIG2SymbolDict*>(s);
    }
    const PDFJBIG2CodeTable *dh = nullptr, *dw = nullptr, *bmsize = nullptr, *agginst = nullptr;
    bool ok = true;
    if (huffman) {
        static const int kDh[4] = {4, 5, -1, 0}, kDw[4] = {2, 3, -1, 0}, kOne[2] = {1, 0};
        int custom = 0;
        dh = PickTable(h, dh_sel, kDh, &custom);
        dw = PickTable(h, dw_sel, kDw, &custom);
        bmsize = PickTable(h, bm_sel, kOne, &custom);
        agginst = PickTable(h, agg_sel, kOne, &custom);
        // All four are required, used or not, which lets the decode lambda below call a table
        // without a null check.
        ok = dh && dw && bmsize && agginst;
        bits_ = {data + pos, length - pos, 0};
    } else {
        memset(int_contexts_, 0, 13 * 512);
        mq_.Start(data + pos, length - pos);
    }
    // A retaining dictionary is kept only with both context arrays, so testing one of them is
    // enough.
    if (context_used && last && last->generic_contexts_) {
        memcpy(generic_contexts_, last->generic_contexts_, 1 << 16);
        memcpy(refinement_contexts_, last->refinement_contexts_, 1 << 13);
    } else {
        memset(generic_contexts_, 0, 1 << 16);
        memset(refinement_contexts_, 0, 1 << 13);
    }
    // Sized for the inputs and all the new symbols from the start, so the ID width stays fixed
    // while symbols are added: 5 inputs and 4 new ones make 9, hence 4 bits.
    const int code_length = CodeLength(static_cast<uint64_t>(nin) + fresh);
    if (refagg && !huffman) ok = ok && ResetIdContexts(code_length);

    // The inputs come first, the new symbols follow as they are decoded (the inputs are
    // borrowed from their dictionaries).
    SymbolArray all;
    for (uint32_t i = 0; ok && i < nin; ++i) ok = all.Push(inputs[i]);
    // Only the pointer array goes; the bitmaps belong to the referred dictionaries.
    PDFFree(inputs);
    int32_t* widths = nullptr;   // the current height class, when it is coded as one bitmap
    uint32_t widths_capacity = 0;
    auto decode = [&](int which, const PDFJBIG2CodeTable* table, int32_t* v) -> int {
        if (!huffman) return DecodeInt(which, v) ? 1 : 0;
        return table->Decode(&bits_, v);
    };
    uint32_t decoded = 0;
    int64_t height = 0;
    while (ok && decoded < fresh) {
        int32_t dh_value;
        ok = decode(kIADH, dh, &dh_value) == 1;
        // Heights are coded as differences from the class before, so a class can be neither placed
        // nor skipped without the earlier ones.
        height += dh_value;
        ok = ok && height > 0 && height <= 0x7FFFFFFF;
        int64_t width = 0, total_width = 0;
        uint32_t class_first = decoded;
        // One height class. Widths are differences from the symbol before, starting from 0: values
        // 10, 2, -1 give widths 10, 12, 11 and a total of 33.
        while (ok) {
            if (!huffman && mq_.Exhausted()) {
                ok = false;
                break;
            }
            int32_t dw_value;
            int r = decode(kIADW, dw, &dw_value);
            if (r == 0) break;
            // Out of band has to close the class once the last new symbol is in; a further width
            // there is a failure.
            ok = r == 1 && decoded < fresh;
            width += dw_value;
            total_width += width;
            ok = ok && width >= 0 && width <= 0x7FFFFFFF && total_width <= 0x7FFFFFFF;
            if (!ok) break;
            auto w32 = static_cast<int32_t>(width), h32 = static_cast<int32_t>(height);
            if (huffman && !refagg) {
                // Coded later with the whole height class.
                if (decoded - class_first == widths_capacity) {
                    uint32_t grown = widths_capacity ? widths_capacity * 2 : 64;
                    auto* bigger = static_cast<int32_t*>(PDFReallocN(widths, static_cast<int>(grown), sizeof(int32_t)));
                    if (!bigger) {
                        KlSetLastError(kKlErrorMemory);
                        ok = false;
                        break;
                    }
                    widths = bigger;
                    widths_capacity = grown;
                }
                widths[decoded - class_first] = w32;
                // decoded runs ahead of all.count here: the bitmaps are added only once the
                // class's shared bitmap has been read.
                ++decoded;
                continue;
            }
            PDFJBIG2Bitmap* symbol = nullptr;
            if (!refagg) {
                symbol = PDFJBIG2NewBitmap(w32, h32);
                if (symbol) GenericBits(symbol, templ, false, at, nullptr);
            } else {
                int32_t instances;
                // A count of 1 has a shorter form of its own; anything above is decoded as a text
                // region.
                ok = decode(kIAAI, agginst, &instances) == 1 && instances >= 1 &&
                     PDFJBIG2CountFits(static_cast<uint32_t>(instances), length - pos);
                if (!ok) break;
                if (instances == 1) {
                    // One symbol refined into this one.
                    uint32_t id;
                    int32_t rdx, rdy, size = 0;
                    if (huffman) {
                        // Only an ID and an offset are coded, as the new symbol's size is already
                        // known from its class.
                        ok = bits_.Read(code_length, &id) && Standard(15) && Standard(15)->Decode(&bits_, &rdx) == 1 &&
                             Standard(15)->Decode(&bits_, &rdy) == 1 && Standard(1) &&
                             Standard(1)->Decode(&bits_, &size) == 1;
                        bits_.Align();
                    } else {
                        id = DecodeId();
                        ok = DecodeInt(kIARDX, &rdx) && DecodeInt(kIARDY, &rdy);
                    }
                    // The ID width allows for symbols not decoded yet, so an ID must be below the
                    // number present now.
                    ok = ok && id < all.count;
                    if (!ok) break;
                    symbol = PDFJBIG2NewBitmap(w32, h32);
                    if (symbol && huffman) {
                        uint32_t n = static_cast<uint32_t>(size) < bits_.Remaining() ? static_cast<uint32_t>(size)
                                                                                      : bits_.Remaining();
                        // As in DecodeText, the arithmetic decoder gets just this symbol's bytes,
                        // and the bit position then jumps past them.
                        mq_.Start(bits_.data + bits_.BytePosition(), n);
                        RefinementBits(symbol, rtempl, false, rat, all.items[id], rdx, rdy);
                        bits_.bit += static_cast<uint64_t>(n) * 8;
                    } else if (symbol) {
                        RefinementBits(symbol, rtempl, false, rat, all.items[id], rdx, rdy);
                    }
                } else {
                    // An aggregate: a small text region over the symbols so far.
                    TextParams p;
                    p.huffman = huffman;
                    p.refine = true;
                    p.width = w32;
                    p.height = h32;
                    p.instances = static_cast<uint32_t>(instances);
                    p.rtemplate = rtempl;
                    memcpy(p.rat, rat, sizeof(rat));
                    if (huffman) {
                        p.fs = Standard(6), p.ds = Standard(8), p.dt = Standard(11), p.rsize = Standard(1);
                        p.rdw = p.rdh = p.rdx = p.rdy = Standard(15);
                        // ids stays null, which makes DecodeText read plain IDs of this many bits.
                        p.id_code_length = code_length;
                    }
                    // Uses the dictionary's own decoders and contexts, which keep adapting from
                    // one aggregate to the next.
                    symbol = DecodeText(p, all.items, all.count);
                }
            }
            // From a successful Push on, the cleanup at the end takes care of the symbol; before
            // that, it is deleted here.
            ok = symbol && all.Push(symbol);
            if (!ok) PDFDelete(symbol);
            else ++decoded;
        }
        if (ok && huffman && !refagg && decoded > class_first) {
            // The height class as one bitmap: stored as it is, or MMR-coded.
            int32_t size;
            ok = bmsize->Decode(&bits_, &size) == 1 && size >= 0;
            bits_.Align();
            if (!ok) break;
            auto tw = static_cast<int32_t>(total_width), h32 = static_cast<int32_t>(height);
            uint32_t at_byte = bits_.BytePosition(), left = bits_.Remaining();
            PDFJBIG2Bitmap* collective = nullptr;
            uint64_t used;
            if (size == 0) {
                // Rows are padded to whole bytes: a total width of 33 takes 5 bytes a row, so 10
                // rows take 50.
                int64_t line = (total_width + 7) / 8;
                used = static_cast<uint64_t>(line) * h32;
                ok = tw > 0 && used <= left;
                if (ok && (collective = PDFJBIG2NewBitmap(tw, h32)) != nullptr)
                    for (int32_t y = 0; y < h32; ++y)
                        memcpy(collective->Row(y), bits_.data + at_byte + static_cast<uint64_t>(y) * line,
                               static_cast<size_t>(line));
            } else {
                // A stated size beyond the data is cut to what is left.
                used = static_cast<uint32_t>(size) < left ? static_cast<uint32_t>(size) : left;
                if (tw > 0) collective = DecodeMmr(tw, h32, bits_.data + at_byte, static_cast<uint32_t>(used));
            }
            ok = ok && collective;
            bits_.bit += used * 8;
            int32_t x = 0;
            for (uint32_t k = class_first; ok && k < decoded; ++k) {
                int32_t sw = widths[k - class_first];
                // The symbols lie side by side in decoding order, so the sum of the earlier widths
                // is the left edge: widths 10, 12, 11 start at 0, 10 and 22.
                PDFJBIG2Bitmap* symbol = collective->Slice(x, 0, sw, h32);
                x += sw;
                ok = symbol && all.Push(symbol);
                if (!ok) PDFDelete(symbol);
            }
            PDFDelete(collective);
        }
    }
    PDFFree(widths);

    // Which of the inputs and new symbols the dictionary exports: alternate runs of
    // skipped and exported symbols.
    PDFJBIG2SymbolDict* dict = ok ? PDFNew<PDFJBIG2SymbolDict>(h.number) : nullptr;
    if (ok && !dict) KlSetLastError(kKlErrorMemory);
    // Also false if decoding failed earlier, in which case dict is null and the export steps are
    // passed over.
    ok = dict != nullptr;
    if (ok && exported) {
        dict->items_ = static_cast<PDFJBIG2Bitmap**>(PDFMallocN(static_cast<int>(exported), sizeof(PDFJBIG2Bitmap*)));
        if (!dict->items_) KlSetLastError(kKlErrorMemory);
        ok = dict->items_ != nullptr;
    }
    uint32_t index = 0;
    // The first run is one of skipped symbols. With 3 inputs and 2 new symbols, runs 3 and 2
    // export just the new ones; to export from symbol 0 on, the first run is 0.
    bool take = false;
    while (ok && index < all.count) {
        int32_t run;
        ok = (huffman ? Standard(1) && Standard(1)->Decode(&bits_, &run) == 1 : DecodeInt(kIAEX, &run)) && run >= 0 &&
             static_cast<uint32_t>(run) <= all.count - index;
        if (!ok) break;
        if (take) {
            // items_ has room for exported pointers, so a run that would pass that number fails
            // before anything of it is stored.
            ok = dict->count_ + static_cast<uint32_t>(run) <= exported;
            for (int32_t k = 0; ok && k < run; ++k) {
                PDFJBIG2Bitmap*& s = all.items[index + k];
                if (index + k < nin) {
                    // An input stays with its own dictionary: this one keeps a copy.
                    PDFJBIG2Bitmap* copy = s->Slice(0, 0, s->width_, s->height_);
                    ok = copy != nullptr;
                    // count_ rises with each stored pointer, so that a dictionary dropped halfway
                    // deletes exactly what it holds.
                    if (ok) dict->items_[dict->count_++] = copy;
                } else {
                    dict->items_[dict->count_++] = s;
                    // Ownership passes to the dictionary. s refers to the slot in all, and
                    // clearing it keeps the cleanup below from deleting the exported bitmap.
                    s = nullptr;
                }
            }
        }
        index += static_cast<uint32_t>(run);
        take = !take;
    }
    // Runs after failures too. It starts at nin because the inputs are borrowed, and deletes the
    // new symbols that were not exported.
    for (uint32_t i = nin; i < all.count; ++i) PDFDelete(all.items[i]);
    PDFFree(all.items);
    if (ok && context_retained) {
        // Copied once decoding is over, so the copy holds the contexts as the last symbol left
        // them.
        dict->generic_contexts_ = static_cast<uint8_t*>(PDFMalloc(1 << 16));
        dict->refinement_contexts_ = static_cast<uint8_t*>(PDFMalloc(1 << 13));
        ok = dict->generic_contexts_ && dict->refinement_contexts_;
        if (!ok) KlSetLastError(kKlErrorMemory);
        else {
            memcpy(dict->generic_contexts_, generic_contexts_, 1 << 16);
            memcpy(dict->refinement_contexts_, refinement_contexts_, 1 << 13);
        }
    }
    // The dictionary becomes available to later segments only when complete; otherwise deleting it
    // also frees the symbols and contexts it already took.
    if (ok) Add(current_, dict);
    else PDFDelete(dict);
}
