// The JPX decoder's stream face: the JP2 boxes (or a bare codestream), the main and
// tile-part headers, each tile decoded into per-component planes, and the packed output.
#include "pdfreader/pdf_jpx.h"

#include "pdf_jpx_internal.h"
#include "pdfreader/pdf_jpx_format.h"

#include <klcommon/kl_heap.h>
#include <klcommon/kl_task.h>
#include <klcommon/kl_try.h>
#include <klimage/kl_error.h>

#include <algorithm>
#include <cstring>

namespace {

// Reads two bytes high byte first, with no bounds check: each caller must already know that p[0]
// and p[1] exist. Be32 needs four.
uint32_t Be16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }
// Being constexpr, it lets a box type serve as a case label. The parameter is four characters plus
// the terminator, so a literal of any other length does not compile.
constexpr uint32_t Box(const char (&t)[5]) {
    return static_cast<uint32_t>(t[0]) << 24 | static_cast<uint32_t>(t[1]) << 16 | static_cast<uint32_t>(t[2]) << 8 |
           static_cast<uint32_t>(t[3]);
}

// The enumerated colour spaces ReadBoxes accepts. A number outside this list fails the whole read
// rather than being passed over.
bool KnownSpace(uint32_t s) {
    switch (s) {
    case 0: case 1: case 3: case 4: case 9: case 11: case 12: case 13: case 14: case 16: case 17: case 18:
    case 20: case 21: case 22: case 23: case 24:
        return true;
    default:
        return false;
    }
}

// Zero means the space says nothing about the mode, and ReadBoxes then leaves the mode alone.
// Space 14, for one, is known to KnownSpace yet gives 0 here.
int ModeOfSpace(uint32_t s) {
    switch (s) {
    case 0: case 17: return 1;
    case 12: return 3;
    case 16: case 18: case 20: case 21: return 2;   // sYCC (18) comes out as RGB
    default: return 0;
    }
}

// A guess from the component count alone, used only when no colour box has been taken. Two
// components, or more than four, give 0, which callers read as no answer.
int ModeOfComponents(uint32_t n) { return n == 1 ? 1 : n == 3 ? 2 : n == 4 ? 3 : 0; }

// The bits and mode a codestream's SIZ gives; false when there is no SIZ at its start.
bool SizParams(const uint8_t* cs, long length, int32_t* bits, int32_t* mode) {
    // 45 bytes reach the end of the first component's entry: SOC, the SIZ marker and its length
    // take 6, the fixed fields 36, and depth and the two subsampling bytes 3. That puts the
    // component count at 40 and the first depth at 42, the places ReadSiz finds at p + 34 and p +
    // 36.
    if (length < 45 || Be16(cs) != kJPXSOC || Be16(cs + 2) != kJPXSIZ) return false;
    *bits = (cs[42] & 0x7F) + 1;
    *mode = ModeOfComponents(Be16(cs + 40));
    return true;
}


// One entry per tile of the grid. An all-zero entry is a tile that no tile-part has touched. The
// data buffer belongs to the Codestream until DecodeInto passes it on.
struct TileData {
    uint8_t* data;
    int32_t length, capacity;
    JPXStyle* style;   // the tile's own markers; null: the main header's
};

// The codestream reader: main header, tile-parts and their headers.
class Codestream {
public:
    // Zero accepts whatever count SIZ gives; otherwise SIZ must match the count from the ihdr box.
    explicit Codestream(int32_t expected_components) : expected_(expected_components) {}
    ~Codestream();
    // Must have returned true before DecodeInto is called. Packet data is copied into the tiles
    // and header values into fields, so the caller's buffer may go once this returns.
    bool Read(const uint8_t* data, long length);
    bool DecodeInto(const JPXPlanes& out);
    // image.components stays 0 until ReadSiz has its arrays, and the other header readers test it
    // to learn whether SIZ has come.
    JPXImage image;

private:
    bool ReadSiz(const uint8_t* p, uint32_t n);
    bool ReadCod(JPXStyle* st, const uint8_t* p, uint32_t n);
    bool ReadCoc(JPXStyle* st, const uint8_t* p, uint32_t n);
    bool ReadQuant(JPXStyle* st, const uint8_t* p, uint32_t n, bool per_component);
    bool ReadSpec(JPXComponentStyle* cs, int scod, const uint8_t* p, uint32_t n);
    JPXStyle* NewStyle(const JPXStyle* from);
    void FreeStyle(JPXStyle* st);
    bool Append(TileData* t, const uint8_t* p, long n);

    int32_t expected_;
    // Set by the first valid SOT. It decides whether data that ends without an EOC marker counts
    // as a short but usable image or as a failure.
    bool saw_tile_ = false;
    // Coding and quantisation settings of the main header. Tiles with no markers of their own
    // decode straight from it.
    JPXStyle main_;
    TileData* tiles_ = nullptr;
};

Codestream::~Codestream() {
    if (tiles_) {
        for (int32_t t = 0; t < image.tiles_x * image.tiles_y; ++t) {
            PDFFree(tiles_[t].data);
            if (tiles_[t].style) FreeStyle(tiles_[t].style);
        }
        PDFFree(tiles_);
    }
    PDFFree(main_.comp);
    PDFFree(main_.quant);
    // is_signed, dx and dy point into this same block, so this one call releases all four arrays.
    PDFFree(image.depth);
}

// Makes a tile's private copy of a style, so that markers in its header change that tile alone.
// The structure copy leaves comp and quant pointing at the source's arrays for a moment; both are
// replaced before the null test, so FreeStyle on the failure path does not touch the source's
// arrays.
JPXStyle* Codestream::NewStyle(const JPXStyle* from) {
    auto* st = static_cast<JPXStyle*>(PDFMalloc(sizeof(JPXStyle)));
    if (!st) return nullptr;
    *st = *from;
    st->comp = static_cast<JPXComponentStyle*>(PDFMallocN(image.components, sizeof(JPXComponentStyle)));
    st->quant = static_cast<JPXQuant*>(PDFMallocN(image.components, sizeof(JPXQuant)));
    if (!st->comp || !st->quant) {
        FreeStyle(st);
        return nullptr;
    }
    memcpy(st->comp, from->comp, sizeof(JPXComponentStyle) * static_cast<size_t>(image.components));
    memcpy(st->quant, from->quant, sizeof(JPXQuant) * static_cast<size_t>(image.components));
    // A tile's COD and QCD stand above the main header's COC and QCC.
    for (int32_t c = 0; c < image.components; ++c) st->comp[c].from_coc = false, st->quant[c].from_qcc = false;
    return st;
}

void Codestream::FreeStyle(JPXStyle* st) {
    PDFFree(st->comp);
    PDFFree(st->quant);
    PDFFree(st);
}

// p stands just past the segment length. A second SIZ is refused, since the arrays allocated below
// would be replaced while tiles may already hold data.
bool Codestream::ReadSiz(const uint8_t* p, uint32_t n) {
    if (n < 38 || image.components) return false;
    image.x1 = Be32(p + 2), image.y1 = Be32(p + 6), image.x0 = Be32(p + 10), image.y0 = Be32(p + 14);
    image.tile_w = Be32(p + 18), image.tile_h = Be32(p + 22), image.tile_x0 = Be32(p + 26), image.tile_y0 = Be32(p + 30);
    const uint32_t count = Be16(p + 34);
    if (count < 1 || count > static_cast<uint32_t>(kJPXMaxComponents) || n < 36 + 3 * count) return false;
    if (expected_ && static_cast<int32_t>(count) != expected_) return false;
    // The image area must not be empty, the tile grid must start at or before it, and the first
    // tile must reach into it. The sums are made in 64 bits because an offset plus a tile size can
    // pass 32 bits and wrap to a small number.
    if (image.x1 <= image.x0 || image.y1 <= image.y0 || !image.tile_w || !image.tile_h ||
        image.tile_x0 > image.x0 || image.tile_y0 > image.y0 ||
        static_cast<uint64_t>(image.tile_x0) + image.tile_w <= image.x0 ||
        static_cast<uint64_t>(image.tile_y0) + image.tile_h <= image.y0)
        return false;
    // Rounded up so that a partial last tile counts: with x1 = 1000, a grid offset of 0 and tiles
    // 256 wide, there are 4 across, the last one 232 wide.
    const int64_t across = JPXCeilDiv(static_cast<int64_t>(image.x1) - image.tile_x0, image.tile_w);
    const int64_t down = JPXCeilDiv(static_cast<int64_t>(image.y1) - image.tile_y0, image.tile_h);
    // Tile indexes are 16-bit, the last value kept for none; every tile walks every
    // component, so their product is bounded too.
    if (across < 1 || down < 1 || across * down > 65535 || across * down * count > (1 << 24)) return false;
    image.tiles_x = static_cast<int32_t>(across);
    image.tiles_y = static_cast<int32_t>(down);
    image.depth = static_cast<uint8_t*>(PDFMallocN(static_cast<int>(count), 4));
    main_.comp = static_cast<JPXComponentStyle*>(PDFMallocN(static_cast<int>(count), sizeof(JPXComponentStyle)));
    main_.quant = static_cast<JPXQuant*>(PDFMallocN(static_cast<int>(count), sizeof(JPXQuant)));
    tiles_ = static_cast<TileData*>(PDFMallocN(image.tiles_x * image.tiles_y, sizeof(TileData)));
    if (!image.depth || !main_.comp || !main_.quant || !tiles_) {
        KlSetLastError(kKlErrorMemory);
        return false;
    }
    memset(tiles_, 0, sizeof(TileData) * static_cast<size_t>(image.tiles_x * image.tiles_y));
    // Set only after every allocation has succeeded, since a non-zero count tells the other
    // readers that the per-component arrays exist.
    image.components = static_cast<int32_t>(count);
    // The four byte arrays share one block. With 3 components, depth is at 0, is_signed at 3, dx
    // at 6 and dy at 9.
    image.is_signed = image.depth + count;
    image.dx = image.depth + 2 * count;
    image.dy = image.depth + 3 * count;
    for (uint32_t c = 0; c < count; ++c) {
        const uint8_t* q = p + 36 + 3 * c;
        // The low seven bits hold the depth less one and the top bit the sign: 0x07 is 8 bits
        // unsigned, 0x87 is 8 bits signed.
        image.depth[c] = static_cast<uint8_t>((q[0] & 0x7F) + 1);
        image.is_signed[c] = q[0] >> 7;
        image.dx[c] = q[1];
        image.dy[c] = q[2];
        // The subsampling steps are divisors later, for the plane sizes and in Sample, so a zero
        // has to stop here.
        if (image.depth[c] > kJPXMaxDepth || !q[1] || !q[2]) return false;
        // The arrays come from a plain allocation, so each element gets its default values before
        // ReadCod and ReadQuant look at from_coc and from_qcc.
        main_.comp[c] = JPXComponentStyle();
        main_.quant[c] = JPXQuant();
    }
    return true;
}

// Reads the part COD and COC have in common, starting at the count of decomposition levels. Only
// the precinct bit of scod matters here. ReadCod and ReadCoc pass a temporary, so a refused
// segment leaves the style's component entries as they were.
bool Codestream::ReadSpec(JPXComponentStyle* cs, int scod, const uint8_t* p, uint32_t n) {
    if (n < 5) return false;
    // Code-block sides are stored as exponents less two. Bytes 4 and 4 give 6 and 6, a 64 by 64
    // block; 8 and 0 give 10 and 2, or 1024 by 4, which just meets the sum limit of 12; 8 and 1
    // are refused.
    const int levels = p[0], w = p[1] + 2, h = p[2] + 2;
    if (levels > kJPXMaxLevels || w > 10 || h > 10 || w + h > 12 || p[4] > 1) return false;
    cs->levels = levels;
    cs->cb_width = w;
    cs->cb_height = h;
    cs->cb_style = p[3];
    cs->reversible = p[4];
    // There is one more resolution than there are levels, r = 0 being the smallest, so five levels
    // need six precinct entries.
    for (int r = 0; r <= levels; ++r) {
        if (scod & kJPXScodPrecincts) {
            if (n < 5u + static_cast<uint32_t>(r) + 1) return false;
            // Width exponent in the low nibble, height in the high one: 0x78 means precincts 256
            // wide and 128 high.
            cs->ppx[r] = p[5 + r] & 0xF;
            cs->ppy[r] = p[5 + r] >> 4;
            // Above the lowest resolution a precinct is split among subbands of half its size, so
            // an exponent of zero would leave nothing to halve.
            if (r > 0 && (!cs->ppx[r] || !cs->ppy[r])) return false;
        } else {
            // With no precincts given, the exponent is the largest a nibble can hold, 15, that is
            // 32768 samples a side.
            cs->ppx[r] = cs->ppy[r] = 15;
        }
    }
    return true;
}

// Sets the values shared by all components, then spreads the component part over them. It needs
// SIZ first, because st->comp has no size before that.
bool Codestream::ReadCod(JPXStyle* st, const uint8_t* p, uint32_t n) {
    if (n < 5 || !image.components) return false;
    st->scod = p[0];
    st->progression = p[1];
    st->layers = static_cast<int32_t>(Be16(p + 2));
    st->mct = p[4];
    if (st->progression > 4 || st->layers < 1 || st->mct > 1) return false;
    JPXComponentStyle spec;
    if (!ReadSpec(&spec, st->scod, p + 5, n - 5)) return false;
    // Components with their own COC keep it, so COD and COC may come in either order within one
    // header.
    for (int32_t c = 0; c < image.components; ++c)
        if (!st->comp[c].from_coc) st->comp[c] = spec;
    st->cod_set = true;
    return true;
}

// The component index takes one byte for up to 256 components and two beyond that. The style byte
// after it is used only for its precinct bit.
bool Codestream::ReadCoc(JPXStyle* st, const uint8_t* p, uint32_t n) {
    if (!image.components) return false;
    const uint32_t wide = image.components > 256 ? 2 : 1;
    if (n < wide + 1) return false;
    const uint32_t c = wide == 2 ? Be16(p) : p[0];
    if (c >= static_cast<uint32_t>(image.components)) return false;
    JPXComponentStyle spec;
    if (!ReadSpec(&spec, p[wide], p + wide + 1, n - wide - 1)) return false;
    // Marks the entry so that a later COD in the same header does not overwrite it.
    spec.from_coc = true;
    st->comp[c] = spec;
    return true;
}

// Serves both QCD and QCC; QCC only adds a component index in front. The length test guarantees
// that the style byte exists after the index has been stepped over.
bool Codestream::ReadQuant(JPXStyle* st, const uint8_t* p, uint32_t n, bool per_component) {
    if (!image.components) return false;
    uint32_t c = 0;
    const uint32_t wide = per_component ? (image.components > 256 ? 2 : 1) : 0;
    if (n < wide + 1) return false;
    if (per_component) {
        c = wide == 2 ? Be16(p) : p[0];
        if (c >= static_cast<uint32_t>(image.components)) return false;
    }
    p += wide;
    n -= wide;
    JPXQuant q;
    q.style = p[0] & 0x1F;
    q.guard = p[0] >> 5;
    if (q.style > 2) return false;
    // Style 0 stores one byte per band, the others two. Style 1 carries a single step whatever the
    // segment length, so the size test below is what catches a style 1 segment too short for it.
    const uint32_t size = q.style == 0 ? 1 : 2;
    const uint32_t count = q.style == 1 ? 1 : (n - 1) / size;
    if (count < 1 || count > static_cast<uint32_t>(kJPXMaxBands) || n < 1 + count * size) return false;
    // A one-byte entry holds its exponent in the top five bits. It is moved to the top five bits
    // of a 16-bit step, with the rest zero, so both forms read alike later: 0x48 has exponent 9
    // and becomes 0x4800.
    for (uint32_t i = 0; i < count; ++i)
        q.steps[i] = static_cast<uint16_t>(q.style == 0 ? (p[1 + i] >> 3) << 11 : Be16(p + 1 + 2 * i));
    q.count = static_cast<int32_t>(count);
    q.set = true;
    if (per_component) {
        q.from_qcc = true;
        st->quant[c] = q;
    } else {
        for (int32_t k = 0; k < image.components; ++k)
            if (!st->quant[k].from_qcc) st->quant[k] = q;
    }
    return true;
}

// Adds one tile-part's bytes to its tile, growing the buffer when needed. An empty part succeeds
// without allocating. On failure the entry keeps its old data and length.
bool Codestream::Append(TileData* t, const uint8_t* p, long n) {
    if (n <= 0) return true;
    // Lengths are 32-bit, so the sum is tested by subtraction before it is formed.
    if (n > 0x7FFFFFFF - t->length) return false;
    const int32_t need = t->length + static_cast<int32_t>(n);
    if (need > t->capacity) {
        // Doubles when that is enough and otherwise takes the exact need, so a tile in one part
        // wastes nothing while one in many small parts is not copied each time. Capacity 1000 and
        // need 1100 give 2000; capacity 1000 and need 5000 give 5000.
        int32_t grown = t->capacity > need / 2 ? (t->capacity > 0x3FFFFFFF ? 0x7FFFFFFF : t->capacity * 2) : need;
        auto* bigger = static_cast<uint8_t*>(PDFRealloc(t->data, grown));
        if (!bigger) {
            KlSetLastError(kKlErrorMemory);
            return false;
        }
        t->data = bigger;
        t->capacity = grown;
    }
    memcpy(t->data + t->length, p, static_cast<size_t>(n));
    t->length = need;
    return true;
}

// Walks the markers once, switching between the main header, a tile-part header (tile >= 0) and
// the space between tile-parts (tile back at -1). SOT opens a tile-part, SOD copies its data and
// closes it. Nothing is decoded here, so parts of different tiles may be interleaved.
bool Codestream::Read(const uint8_t* data, long length) {
    if (length < 2 || Be16(data) != kJPXSOC) return false;
    long pos = 2;
    int32_t tile = -1;   // in a tile-part header when >= 0
    long part_end = 0;
    for (;;) {
        // Find the next marker: fill 0xFF bytes are skipped, as is a 0x00 after 0xFF.
        while (pos < length && data[pos] != 0xFF) ++pos;
        while (pos + 1 < length && data[pos + 1] == 0xFF) ++pos;
        // Running out of data without an EOC is accepted once a tile has been seen.
        if (pos + 1 >= length) return saw_tile_;
        const uint32_t marker = 0xFF00u | data[pos + 1];
        pos += 2;
        if (marker == 0xFF00) continue;
        if (marker == kJPXEOC) return saw_tile_;
        if (marker == kJPXSOD) {   // the tile-part's data up to its end
            // Data with no SOT before it belongs to no tile.
            if (tile < 0) return false;
            if (!Append(&tiles_[tile], data + pos, part_end - pos)) return false;
            // Jumps over the packet data, so its bytes are not searched for markers.
            pos = part_end;
            tile = -1;
            continue;
        }
        // These markers stand alone with no length field; reading one would take the bytes that
        // follow for a segment size.
        if ((marker >= 0xFF30 && marker <= 0xFF3F) || marker == kJPXEPH) continue;
        // A marker whose length field is cut off ends the stream quietly only between tile-parts.
        // Inside a tile-part header the tile's settings would be incomplete.
        if (pos + 2 > length) return saw_tile_ && tile < 0;
        const uint32_t seg = Be16(data + pos);
        if (seg < 2) return false;
        if (pos + static_cast<long>(seg) > length) {
            // A header cut short: what came before it stands.
            return saw_tile_ && tile < 0 && marker == kJPXSOT;
        }
        // The segment length counts its own two bytes but not the marker, hence n = seg - 2.
        const uint8_t* p = data + pos + 2;
        const uint32_t n = seg - 2;
        JPXStyle* st = &main_;
        if (tile >= 0) {
            // The copy is made at the first marker that needs it, so tiles without overrides cost
            // no memory. It is kept for the tile's later tile-parts.
            if (!tiles_[tile].style && (marker == kJPXCOD || marker == kJPXCOC || marker == kJPXQCD || marker == kJPXQCC)) {
                tiles_[tile].style = NewStyle(&main_);
                if (!tiles_[tile].style) {
                    KlSetLastError(kKlErrorMemory);
                    return false;
                }
            }
            if (tiles_[tile].style) st = tiles_[tile].style;
        }
        bool ok = true;
        switch (marker) {
        // The image size belongs to the main header only.
        case kJPXSIZ: ok = tile < 0 && ReadSiz(p, n); break;
        case kJPXCOD: ok = ReadCod(st, p, n); break;
        case kJPXCOC: ok = ReadCoc(st, p, n); break;
        case kJPXQCD: ok = ReadQuant(st, p, n, false); break;
        case kJPXQCC: ok = ReadQuant(st, p, n, true); break;
        case kJPXSOT: {
            // Needs SIZ, which allocates tiles_, and the main COD. Quantisation is not demanded
            // yet, since the tile's own header may still supply it; DecodeInto checks that.
            if (n < 8 || !tiles_ || !main_.cod_set) return false;
            const uint32_t index = Be16(p), psot = Be32(p + 2);
            if (index >= static_cast<uint32_t>(image.tiles_x * image.tiles_y)) return false;
            // The tile-part length is counted from the first byte of the SOT marker, and pos
            // already stands past it.
            const long start = pos - 2;
            // The shortest possible tile-part is the 12-byte SOT segment and the 2-byte SOD
            // marker. Zero is the special value for running to the end.
            if (psot != 0 && psot < 14) return false;
            // A tile-part that claims more than there is ends with the data.
            part_end = psot == 0 || static_cast<long>(psot) > length - start ? length : start + static_cast<long>(psot);
            // An open-ended part must not swallow the closing EOC as packet data: with 5000 bytes
            // ending in EOC, part_end is 4998.
            if (psot == 0 && length >= 2 && Be16(data + length - 2) == kJPXEOC) part_end = length - 2;
            tile = static_cast<int32_t>(index);
            saw_tile_ = true;
            break;
        }
        case kJPXRGN: case kJPXPOC: case kJPXPPM: case kJPXPPT:
            // They change what the packets mean: decoded without them, the samples would
            // be wrong with nothing to say so.
            KlSetLastError(kKlErrorInvalid);
            return false;
        default: break;   // markers that change nothing decoded here, skipped by their length
        }
        if (!ok) return false;
        // pos is still at the length field, and the length includes that field, so this lands on
        // the next marker.
        pos += static_cast<long>(seg);
    }
}

// Decodes the tiles in index order with the settings Read collected. The yield before each tile is
// a point where a cancel can leave this function without returning.
bool Codestream::DecodeInto(const JPXPlanes& out) {
    for (int32_t t = 0; t < image.tiles_x * image.tiles_y; ++t) {
        KlTaskYield();
        const JPXStyle* st = tiles_[t].style ? tiles_[t].style : &main_;
        // Steps may have come from the main header or from the tile's own, so only here, with the
        // style chosen, can a component without any be detected.
        for (int32_t c = 0; c < image.components; ++c)
            if (!st->quant[c].set) return false;
        uint8_t* data = tiles_[t].data;
        // Cleared before the call, so the destructor will not free a buffer that has been handed
        // to JPXDecodeTile, even if the call is left early. A tile with no tile-part passes null
        // and length 0.
        tiles_[t].data = nullptr;
        if (!JPXDecodeTile(image, *st, t, data, static_cast<size_t>(tiles_[t].length), out)) return false;
    }
    return true;
}

}  // namespace

// Allocates through PDFMallocN and records the memory error, so callers need only pass the null
// on.
void* JPXAlloc(int count, int size) {
    void* p = PDFMallocN(count, size);
    if (!p) KlSetLastError(kKlErrorMemory);
    return p;
}

void* JPXRealloc(void* block, int count, int size) {
    void* p = PDFReallocN(block, count, size);
    if (!p) KlSetLastError(kKlErrorMemory);
    return p;
}

PDFJPXDecoder::~PDFJPXDecoder() { FreeAll(); }

// Brings the decoder back to empty. With done_ set, next_ at -1 and no bits or bytes waiting,
// PeekByte answers -1. input_ is not released here; Reset and ReadCodestream look after it.
void PDFJPXDecoder::FreeAll() {
    for (int32_t c = 0; planes_ && c < components_; ++c) PDFFree(planes_[c]);
    PDFFree(planes_);
    planes_ = nullptr;
    PDFFree(plane_width_);
    // The six per-component arrays are slices of the plane_width_ block, so only that pointer is
    // freed and the rest are just cleared.
    plane_width_ = plane_height_ = sub_x_ = sub_y_ = origin_x_ = origin_y_ = nullptr;
    PDFFree(depth_);
    depth_ = nullptr;
    PDFFree(header_depths_);
    header_depths_ = nullptr;
    PDFFree(palette_.depth);
    PDFFree(palette_.values);
    palette_ = PDFJPXPalette();
    // The type and column arrays lie in this block as well.
    PDFFree(cmap_.component);
    cmap_ = PDFJPXChannelMap();
    PDFFree(cdef_.values);
    cdef_ = PDFJPXChannelDefs();
    colour_ = PDFJPXColour();
    has_ihdr_ = has_pclr_ = has_cmap_ = has_cdef_ = false;
    header_components_ = 0;
    width_ = height_ = components_ = 0;
    done_ = true;
    next_ = -1;
    ahead_at_ = ahead_end_ = 0;
    bit_count_ = 0;
    bit_buffer_ = 0;
    out_bytes_ = 0;
}

// Walks one level of boxes and calls itself for the header superbox. With params_only it only
// fills bits, mode and the few fields ImageParams saves; otherwise it keeps the header boxes'
// contents and hands the codestream to ReadCodestream. Boxes of unknown type are skipped.
bool PDFJPXDecoder::ReadBoxes(const uint8_t* data, long length, bool params_only, int32_t* bits, int32_t* mode,
                              int depth) {
    if (depth > kJPXMaxBoxNesting) {
        KlSetLastError(kKlErrorInvalid);
        return false;
    }
    long pos = 0;
    // Fewer than 8 bytes cannot hold a box header, so a short tail is ignored.
    while (length - pos >= 8) {
        uint64_t size = Be32(data + pos);
        const uint32_t type = Be32(data + pos + 4);
        long head = 8;
        if (size == 1) {
            // A size of 1 means a 64-bit size follows. Its upper half must be zero, so boxes of 4
            // GB or more are refused.
            if (length - pos < 16 || Be32(data + pos + 8) != 0) return false;
            size = Be32(data + pos + 12);
            head = 16;
        } else if (size == 0) {
            // A size of zero means the box runs to the end of the data at this level.
            size = static_cast<uint64_t>(length - pos);
        }
        // A size below its own header would make the content length negative. This catches 2 to 7,
        // and anything under 16 in the extended form.
        if (size < static_cast<uint64_t>(head)) return false;
        if (size > static_cast<uint64_t>(length - pos)) {
            // Only a codestream may be cut short: its start still decodes.
            if (type != Box("jp2c")) return false;
            size = static_cast<uint64_t>(length - pos);
        }
        const uint8_t* p = data + pos + head;
        const long n = static_cast<long>(size) - head;
        // Advanced before the switch, so every break below goes on to the next box.
        pos += static_cast<long>(size);
        switch (type) {
        case Box("jp2h"):
            if (!ReadBoxes(p, n, params_only, bits, mode, depth + 1)) return false;
            break;
        case Box("ihdr"): {
            // Byte 11 is the compression type, which is 7 for JPEG 2000. The height and width
            // before the count are not read, since the size comes from SIZ.
            if (n < 14 || p[11] != 7) return false;
            const uint32_t count = Be16(p + 8);
            if (count < 1 || count > static_cast<uint32_t>(kJPXMaxComponents)) return false;
            has_ihdr_ = true;
            header_components_ = static_cast<int32_t>(count);
            if (params_only) {
                *bits = (p[10] & 0x7F) + 1;
                break;
            }
            PDFFree(header_depths_);
            header_depths_ = static_cast<uint8_t*>(PDFMalloc(static_cast<int>(count)));
            if (!header_depths_) {
                KlSetLastError(kKlErrorMemory);
                return false;
            }
            // Gives every component the same depth byte; a bpcc box may replace them one by one.
            memset(header_depths_, p[10], count);
            break;
        }
        case Box("bpcc"):
            if (params_only) break;
            // One byte per component exactly, so the count from ihdr must be known first.
            if (!has_ihdr_ || n != header_components_) return false;
            if (header_depths_) memcpy(header_depths_, p, static_cast<size_t>(n));
            break;
        case Box("colr"): {
            if (n < 3) return false;
            PDFJPXColour col;
            col.method = p[0];
            col.precedence = static_cast<int8_t>(p[1]);
            col.approximation = p[2];
            if (col.method != 1) break;   // profiles are not read
            if (n < 7) return false;
            col.space = static_cast<int32_t>(Be32(p + 3));
            // Unlike a profile, which is skipped, an enumerated space that is not known fails the
            // read.
            if (!KnownSpace(static_cast<uint32_t>(col.space))) return false;
            // This space carries seven 32-bit parameters: 7 bytes plus 28 make 35. A box of just 7
            // bytes takes the defaults, and any other length is refused.
            if (col.space == 14) {
                static const uint32_t kDefaults[7] = {100, 0, 255, 128, 255, 96, 0x443530};
                if (n == 35) {
                    for (int i = 0; i < 7; ++i) col.lab[i] = Be32(p + 7 + 4 * i);
                } else if (n == 7) {
                    memcpy(col.lab, kDefaults, sizeof kDefaults);
                } else {
                    return false;
                }
            }
            // Several colour boxes may come; method 0 means none has been taken yet. The
            // inspection keeps the highest approximation, decoding the highest precedence, and on
            // a tie the earlier box stays.
            if (params_only) {
                if (colour_.method == 0 || col.approximation > colour_.approximation) colour_ = col;
            } else if (colour_.method == 0 || col.precedence > colour_.precedence) {
                colour_ = col;
            }
            break;
        }
        case Box("pclr"): {
            if (params_only) break;
            if (n < 3 || has_pclr_) return false;
            const int32_t entries = static_cast<int32_t>(Be16(p)), columns = p[2];
            if (entries < 1 || columns < 1 || n < 3 + columns) return false;
            // Adds up the whole box before allocating: 256 entries of three 8-bit columns need 3 +
            // 3 + 768 = 774 bytes. Once this passes, the copying loop below needs no bounds
            // checks.
            long need = 3 + columns;
            for (int32_t k = 0; k < columns; ++k) {
                const int b = (p[3 + k] & 0x7F) + 1;
                if (b > 32) return false;
                need += static_cast<long>(entries) * ((b + 7) / 8);
            }
            if (need > n) return false;
            palette_.depth = static_cast<uint8_t*>(PDFMalloc(columns));
            palette_.values = static_cast<int32_t*>(PDFMallocN(entries * columns, sizeof(int32_t)));
            if (!palette_.depth || !palette_.values) {
                KlSetLastError(kKlErrorMemory);
                return false;
            }
            palette_.entries = entries;
            palette_.columns = columns;
            memcpy(palette_.depth, p + 3, static_cast<size_t>(columns));
            const uint8_t* v = p + 3 + columns;
            for (int32_t e = 0; e < entries; ++e) {
                for (int32_t k = 0; k < columns; ++k) {
                    const int b = (palette_.depth[k] & 0x7F) + 1, bytes = (b + 7) / 8;
                    uint32_t x = 0;
                    for (int i = 0; i < bytes; ++i) x = x << 8 | *v++;
                    // A 32-bit column needs no mask, and shifting by 32 would be undefined.
                    if (b < 32) x &= (1u << b) - 1;
                    // Extends the sign when the column's top bit marks it signed: in an 8-bit
                    // column 0xF0 becomes 0xFFFFFFF0, which is -16.
                    if ((palette_.depth[k] & 0x80) && b < 32 && (x >> (b - 1) & 1)) x |= ~((1u << b) - 1);
                    palette_.values[e * columns + k] = static_cast<int32_t>(x);
                }
            }
            has_pclr_ = true;
            break;
        }
        case Box("cmap"): {
            if (params_only) break;
            const int32_t count = static_cast<int32_t>(n / 4);
            if (count < 1 || has_cmap_) return false;
            // One block of 4 bytes per channel: the 16-bit components first, so they are aligned,
            // then the types and the columns. With 3 channels the types start at byte 6 and the
            // columns at byte 9.
            cmap_.component = static_cast<uint16_t*>(PDFMallocN(count, 4));
            if (!cmap_.component) {
                KlSetLastError(kKlErrorMemory);
                return false;
            }
            cmap_.type = reinterpret_cast<uint8_t*>(cmap_.component + count);
            cmap_.column = cmap_.type + count;
            for (int32_t i = 0; i < count; ++i) {
                cmap_.component[i] = static_cast<uint16_t>(Be16(p + 4 * i));
                cmap_.type[i] = p[4 * i + 2];
                cmap_.column[i] = p[4 * i + 3];
            }
            cmap_.count = count;
            has_cmap_ = true;
            break;
        }
        case Box("cdef"): {
            if (params_only) break;
            if (n < 2 || has_cdef_) return false;
            const int32_t count = static_cast<int32_t>(Be16(p));
            // Each definition is three 16-bit values, kept one after another in cdef_.values.
            if (count < 1 || n < 2 + 6L * count) return false;
            cdef_.values = static_cast<uint16_t*>(PDFMallocN(count, 6));
            if (!cdef_.values) {
                KlSetLastError(kKlErrorMemory);
                return false;
            }
            for (int32_t i = 0; i < 3 * count; ++i) cdef_.values[i] = static_cast<uint16_t>(Be16(p + 2 + 2 * i));
            cdef_.count = count;
            has_cdef_ = true;
            break;
        }
        case Box("jp2c"):
            if (params_only) {
                int32_t b = 0, m = 0;
                // The codestream is asked only for what the boxes left open: ihdr wins for the
                // bits and a colour box for the mode.
                if ((!has_ihdr_ || colour_.method == 0) && SizParams(p, n, &b, &m)) {
                    if (!has_ihdr_) *bits = b;
                    if (colour_.method == 0 && m) *mode = m;
                }
                if (colour_.method == 1 && ModeOfSpace(static_cast<uint32_t>(colour_.space)))
                    *mode = ModeOfSpace(static_cast<uint32_t>(colour_.space));
                return true;
            }
            // The first codestream ends the walk, so header boxes must stand before it.
            // ReadCodestream also frees the buffer this data lies in, so nothing here may touch it
            // afterwards.
            return ReadCodestream(p, n);
        default: break;
        }
    }
    // A header superbox may simply end, and an inspection makes do with what it found, but a full
    // read that meets no codestream has failed.
    return depth > 0 || params_only;
}

// Parses the codestream, drops the input, sizes and allocates the planes, then decodes the tiles
// into them. On a plain failure it returns false and leaves whatever planes exist for Reset to
// free.
bool PDFJPXDecoder::ReadCodestream(const uint8_t* data, long length) {
    Codestream* cs = PDFNew<Codestream>(has_ihdr_ ? header_components_ : 0);
    if (!cs) {
        KlSetLastError(kKlErrorMemory);
        return false;
    }
    // Decoding yields; a cancel there leaves through this scope, which frees the
    // codestream and its tiles (the planes go with the reset's handler).
    volatile bool ok = false;
    KlTryFrame frame;
    bib_try(frame) {
        ok = cs->Read(data, length);
        // The tiles hold their own copies now: the whole file need not stay beside them.
        PDFFree(input_);
        input_ = nullptr;
        const JPXImage& im = cs->image;
        if (ok) {
            components_ = im.components;
            width_ = static_cast<int32_t>(im.x1 - im.x0);
            height_ = static_cast<int32_t>(im.y1 - im.y0);
            planes_ = static_cast<uint16_t**>(PDFMallocN(components_, sizeof(uint16_t*)));
            // Six int32 arrays in one block. With 3 components the widths are at 0 to 2, the
            // heights at 3 to 5, and so on through the subsampling steps and origins.
            plane_width_ = static_cast<int32_t*>(PDFMallocN(components_, 6 * sizeof(int32_t)));
            depth_ = static_cast<uint8_t*>(PDFMalloc(components_));
            ok = planes_ && plane_width_ && depth_;
            if (!ok) KlSetLastError(kKlErrorMemory);
        }
        if (ok) {
            memset(planes_, 0, sizeof(uint16_t*) * static_cast<size_t>(components_));
            plane_height_ = plane_width_ + components_;
            sub_x_ = plane_width_ + 2 * components_;
            sub_y_ = plane_width_ + 3 * components_;
            int32_t* origin_x = origin_x_ = plane_width_ + 4 * components_;
            int32_t* origin_y = origin_y_ = plane_width_ + 5 * components_;
            image_x0_ = im.x0;
            image_y0_ = im.y0;
            int64_t total = 0;
            for (int32_t c = 0; c < components_; ++c) {
                origin_x[c] = static_cast<int32_t>(JPXCeilDiv(im.x0, im.dx[c]));
                origin_y[c] = static_cast<int32_t>(JPXCeilDiv(im.y0, im.dy[c]));
                // A plane holds the grid points that are multiples of its step within the image.
                // For x0 = 1, x1 = 10 and a step of 2 these are 2, 4, 6 and 8: 5 less an origin of
                // 1 gives a width of 4.
                plane_width_[c] = static_cast<int32_t>(JPXCeilDiv(im.x1, im.dx[c])) - origin_x[c];
                plane_height_[c] = static_cast<int32_t>(JPXCeilDiv(im.y1, im.dy[c])) - origin_y[c];
                sub_x_[c] = im.dx[c];
                sub_y_[c] = im.dy[c];
                depth_[c] = im.depth[c];
                // Samples are held in 16 bits whatever their depth, so three full planes of 4000
                // by 3000 come to 72,000,000 bytes.
                total += 2 * static_cast<int64_t>(plane_width_[c]) * plane_height_[c];
            }
            // The planes must leave the heap room for a tile's coefficients.
            ok = total <= KlHeapGetSize() / 2;
            // Zero-filled planes where there are none yet.
            auto make_planes = [this]() {
                // Planes that exist are left alone, so the call after decoding changes nothing for
                // an image of several tiles.
                for (int32_t c = 0; c < components_; ++c) {
                    if (planes_[c]) continue;
                    const int64_t bytes = 2 * static_cast<int64_t>(plane_width_[c]) * plane_height_[c];
                    if (bytes >= 0x7FFFFFFF || !(planes_[c] = static_cast<uint16_t*>(PDFMalloc(static_cast<int>(bytes))))) {
                        KlSetLastError(kKlErrorMemory);
                        return false;
                    }
                    memset(planes_[c], 0, static_cast<size_t>(bytes));
                }
                return true;
            };
            // A single tile hands its decoded buffers over as the planes (see Tile::Store),
            // so that the image is not held twice; a plane it did not fill is made after it.
            if (ok && im.tiles_x * im.tiles_y > 1) ok = make_planes();
            JPXPlanes out{planes_, plane_width_, plane_height_, origin_x, origin_y};
            if (ok) ok = cs->DecodeInto(out);
            if (ok) ok = make_planes();
        }
    }
    bib_catch(frame) {
        PDFDelete(cs);
        KlRethrow(frame.owner);
    }
    KlTryEnd(&frame);
    PDFDelete(cs);
    return ok;
}

// Decodes the whole image at once; the byte calls afterwards only pack samples. There is no result
// to check: a failure leaves the decoder empty, and the first read gives -1.
void PDFJPXDecoder::Reset() {
    FreeAll();
    source_->Reset();
    long length = 0;
    // Held in a member rather than a local so that ReadCodestream can release it before the planes
    // are allocated.
    input_ = PDFGatherBytes(source_, &length);
    const uint8_t* data = input_;
    volatile bool ok = false;
    if (data && length >= 2) {
        // A cancel at one of decoding's yields: what the decoder holds goes back first.
        KlTryFrame frame;
        bib_try(frame) {
            int32_t unused_bits, unused_mode;
            // A bare codestream starts with the SOC marker, whose first byte is 0xFF; anything
            // else is read as boxes.
            ok = data[0] == 0xFF ? ReadCodestream(data, length)
                                 : ReadBoxes(data, length, false, &unused_bits, &unused_mode, 0);
        }
        bib_catch(frame) {
            PDFFree(input_);
            input_ = nullptr;
            FreeAll();
            KlRethrow(frame.owner);
        }
        KlTryEnd(&frame);
    }
    // Frees the input when the read failed before reaching ReadCodestream; otherwise the pointer
    // is already null.
    PDFFree(input_);
    input_ = nullptr;
    if (!ok || !planes_) {
        FreeAll();
        return;
    }
    x_ = y_ = c_ = 0;
    ahead_at_ = ahead_end_ = 0;
    done_ = false;
    // sYCC samples go out as RGB, as the colour space says they should be shown.
    sycc_ = colour_.method == 1 && colour_.space == 18 && components_ >= 3 && !has_pclr_;
}

void PDFJPXDecoder::Close() {
    FreeAll();
    source_->Close();
}

// Reads only the headers, and writes to the outputs only what it finds, so the caller's values
// stand for the rest. It rewinds and then closes the source; samples already decoded can still be
// read, as they no longer depend on it.
void PDFJPXDecoder::ImageParams(int32_t* bits, int32_t* colour_space) {
    // The inspection reads the boxes afresh; what a reset decoded stays as it was.
    const PDFJPXColour colour = colour_;
    // These three fields are the ones an inspection overwrites. Any further field that ReadBoxes
    // sets under params_only has to be saved and restored here too.
    const bool has_ihdr = has_ihdr_;
    const int32_t header_components = header_components_;
    colour_ = PDFJPXColour();
    has_ihdr_ = false;
    source_->Reset();
    long length = 0;
    uint8_t* data = PDFGatherBytes(source_, &length);
    if (data && length >= 2) {
        int32_t b = 0, m = 0;
        if (data[0] == 0xFF) {
            if (SizParams(data, length, &b, &m)) {
                *bits = b;
                if (m) *colour_space = m;
            }
        } else {
            b = -1;
            // The result is ignored on purpose of use: values found before a damaged box still
            // count. Starting b at -1 keeps *bits unchanged when no depth turned up.
            ReadBoxes(data, length, true, &b, &m, 0);
            if (b > 0) *bits = b;
            if (m) *colour_space = m;
        }
    }
    PDFFree(data);
    colour_ = colour;
    has_ihdr_ = has_ihdr;
    header_components_ = header_components;
    source_->Close();
}

int PDFJPXDecoder::Sample(int32_t c, int32_t x, int32_t y) const {
    // A pixel takes the sample that stands at or before it on the reference grid (the
    // first sample also covers the pixels before it when the offset is not a multiple of
    // the subsampling).
    if (sub_x_[c] == 1 && sub_y_[c] == 1 && x < plane_width_[c] && y < plane_height_[c])
        return planes_[c][int64_t{y} * plane_width_[c] + x];
    int64_t px = x, py = y;
    // With a step of 2, an image offset of 1 and an origin of 1, pixel 0 gives 0 - 1 = -1 and is
    // raised to sample 0, pixel 1 gives 0 and pixel 3 gives 1. Without subsampling the offset and
    // the origin cancel, so x serves as it is.
    if (sub_x_[c] != 1) px = (int64_t{image_x0_} + x) / sub_x_[c] - origin_x_[c];
    if (sub_y_[c] != 1) py = (int64_t{image_y0_} + y) / sub_y_[c] - origin_y_[c];
    if (px < 0) px = 0;
    if (py < 0) py = 0;
    if (px >= plane_width_[c]) px = plane_width_[c] - 1;
    if (py >= plane_height_[c]) py = plane_height_[c] - 1;
    return planes_[c][py * plane_width_[c] + px];
}

// The first three samples of a pixel from sYCC to RGB (IEC 61966-2-1 annex G, as
// OpenJPEG's decoder converts them), each clamped to its component's range.
void PDFJPXDecoder::SyccToRgb() {
    const int32_t y = Sample(0, x_, y_);
    // Chroma samples are stored unsigned around the middle of their range, so half of it is taken
    // off: 128 at 8 bits.
    const int32_t cb = Sample(1, x_, y_) - (1 << (depth_[1] - 1)), cr = Sample(2, x_, y_) - (1 << (depth_[2] - 1));
    // At 8 bits, samples 100, 128 and 228 give cb = 0 and cr = 100, hence red 100 + 140 = 240,
    // green 100 - 71 = 29 and blue 100.
    const int32_t rgb[3] = {y + static_cast<int32_t>(1.402f * static_cast<float>(cr)),
                            y - static_cast<int32_t>(0.344f * static_cast<float>(cb) + 0.714f * static_cast<float>(cr)),
                            y + static_cast<int32_t>(1.772f * static_cast<float>(cb))};
    for (int c = 0; c < 3; ++c) {
        const int32_t top = (1 << depth_[c]) - 1;
        // Kept in rgb_ because Refill takes the three values one at a time as c_ moves on.
        rgb_[c] = rgb[c] < 0 ? 0 : rgb[c] > top ? top : rgb[c];
    }
}

// Moves to the next sample in output order: components within a pixel, pixels within a row, then
// rows. Passing the last row sets done_, after which the position must not be used for a sample.
void PDFJPXDecoder::Advance() {
    if (++c_ == components_) {
        c_ = 0;
        if (++x_ == width_) {
            x_ = 0;
            if (++y_ == height_) done_ = true;
        }
    }
}

// Puts the next output byte in next_, or returns false at the end. It tries the bytes already made
// ahead, then a new run of 8-bit samples, then packing bit by bit.
bool PDFJPXDecoder::Refill() {
    if (ahead_at_ < ahead_end_) {
        next_ = ahead_[ahead_at_++];
        return true;
    }
    // Eight-bit samples with no conversion are bytes as they stand: a run of them at once,
    // whole pixels of the row straight from the planes when every component is eight bits
    // at full resolution over the whole row.
    if (bit_count_ == 0 && !sycc_ && !done_) {
        int n = 0;
        const int32_t k = components_;
        // The row copy works in whole pixels, so it must start at component 0 and ahead_ must have
        // room for at least one pixel.
        bool whole = c_ == 0 && k <= static_cast<int32_t>(sizeof ahead_);
        for (int32_t c = 0; c < k && whole; ++c)
            whole = depth_[c] == 8 && sub_x_[c] == 1 && sub_y_[c] == 1 && plane_width_[c] >= width_ &&
                    y_ < plane_height_[c];
        if (whole) {
            if (k == 3) {
                // In locals: the byte stores may alias the decoder's fields.
                const uint16_t* r0 = planes_[0] + int64_t{y_} * plane_width_[0];
                const uint16_t* r1 = planes_[1] + int64_t{y_} * plane_width_[1];
                const uint16_t* r2 = planes_[2] + int64_t{y_} * plane_width_[2];
                // Stops at the end of the row or at the last whole pixel that fits. After this the
                // general loop below adds nothing for three components.
                const int32_t stop = std::min<int32_t>(width_, x_ + static_cast<int32_t>(sizeof ahead_) / 3);
                uint8_t* to = ahead_;
                for (int32_t x = x_; x < stop; ++x, to += 3) {
                    to[0] = static_cast<uint8_t>(r0[x]);
                    to[1] = static_cast<uint8_t>(r1[x]);
                    to[2] = static_cast<uint8_t>(r2[x]);
                }
                n = static_cast<int>(to - ahead_);
                x_ = stop;
            }
            while (n + k <= static_cast<int>(sizeof ahead_) && x_ < width_) {
                for (int32_t c = 0; c < k; ++c)
                    ahead_[n++] = static_cast<uint8_t>(planes_[c][int64_t{y_} * plane_width_[c] + x_]);
                ++x_;
            }
            // A run stops at the row's end, so the next call tests the planes' heights again for
            // the new row.
            if (x_ == width_) {
                x_ = 0;
                if (++y_ == height_) done_ = true;
            }
        }
        // The slower run, for subsampled planes or mixed depths, stops at the first component that
        // is not 8 bits deep. With depths 8, 8, 8 and 16 it yields three bytes, and the fourth
        // component goes through the bit buffer.
        while (n < static_cast<int>(sizeof ahead_) && !done_ && depth_[c_] == 8 && !whole) {
            ahead_[n++] = static_cast<uint8_t>(Sample(c_, x_, y_));
            Advance();
        }
        if (n > 0) {
            ahead_end_ = n;
            // The first byte goes straight to next_, so reading ahead starts at the second.
            ahead_at_ = 1;
            next_ = ahead_[0];
            return true;
        }
    }
    // Adds samples at the low end until a byte is ready. Two 12-bit samples 0xABC and 0xDEF give
    // 0xAB with 4 bits left, then 0xCD with 8 left, then 0xEF without reading another sample.
    while (bit_count_ < 8 && !done_) {
        const int d = depth_[c_];
        // Converted once per pixel, at its first component; the next two take their values from
        // rgb_.
        if (sycc_ && c_ == 0) SyccToRgb();
        const int32_t sample = sycc_ && c_ < 3 ? rgb_[c_] : Sample(c_, x_, y_);
        bit_buffer_ = bit_buffer_ << d | static_cast<uint32_t>(sample);
        bit_count_ += d;
        Advance();
    }
    if (bit_count_ >= 8) {
        next_ = static_cast<int>(bit_buffer_ >> (bit_count_ - 8) & 0xFF);
        bit_count_ -= 8;
        // Clears the bits just sent, so that they do not shift up into later bytes.
        bit_buffer_ &= (1u << bit_count_) - 1;
    } else if (bit_count_ > 0) {
        // The last few bits are moved to the top of the byte and filled with zeros: four bits 1010
        // come out as 0xA0.
        next_ = static_cast<int>(bit_buffer_ << (8 - bit_count_) & 0xFF);
        bit_count_ = 0;
        bit_buffer_ = 0;
    } else {
        return false;
    }
    return true;
}

// Leaves the byte in next_, so repeated calls give the same one until NextByte takes it. At the
// end it returns -1.
int PDFJPXDecoder::PeekByte() {
    if (next_ < 0 && !Refill()) return -1;
    return next_;
}

int PDFJPXDecoder::NextByte() {
    // Most bytes were made ahead, with none peeked: no call for them.
    if (next_ < 0 && ahead_at_ < ahead_end_) {
        ++out_bytes_;
        return ahead_[ahead_at_++];
    }
    int b = PeekByte();
    if (b >= 0) {
        // Marks the peeked byte as taken. out_bytes_ counts only bytes handed out here and above,
        // not those peeked or made ahead.
        next_ = -1;
        ++out_bytes_;
    }
    return b;
}
