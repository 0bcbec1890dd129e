// The JBIG2 decoder: segment reading for the globals and the page, page information with
// growth of striped pages, and generic regions (templates 0 to 3, typical prediction,
// adaptive pixels). The whole stream is gathered first so that every segment is decoded
// from a bounded buffer; a segment whose data runs short is decoded from what is there.
#include "pdfreader/pdf_jbig2.h"

#include "pdf_jbig2_internal.h"

#include "pdfreader/pdf_decoders.h"

#include <klcommon/kl_engine.h>
#include <klcommon/kl_heap.h>
#include <klimage/kl_error.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

constexpr uint32_t kUnknownLength = 0xFFFFFFFF;

uint32_t Be32(const uint8_t* p) { return PDFJBIG2Be32(p); }

bool IsRegion(int type) {
    switch (type) {
    case 4: case 6: case 7: case 20: case 22: case 23: case 36: case 38: case 39: case 40: case 41: case 42: case 43:
        return true;
    default:
        return false;
    }
}

// How many pixels from (px, py) on, a whole byte of ref at a time, have a 3 x 3
// neighbourhood in ref that is all 0: under typical prediction they are copied 0s and cost
// no decision, so a region wider or taller than what it refines (its padding) is passed at
// the speed of its memory. 0 when px is not at a byte's start or the byte is not empty.
int64_t EmptyReferenceRun(const PDFJBIG2Bitmap* ref, int64_t px, int64_t py) {
    if (px < 8 || (px & 7) != 0) return 0;
    const uint8_t* rows[3];
    int n = 0;
    for (int64_t y = py - 1; y <= py + 1; ++y)
        if (y >= 0 && y < ref->height_) rows[n++] = ref->data_ + y * ref->line_;
    const int64_t line = ref->line_, j = px >> 3;
    if (j > line) return INT64_MAX;
    for (int i = 0; i < n; ++i)
        if (rows[i][j - 1] & 1) return 0;
    if (j == line) return INT64_MAX;
    // The first byte from j on with a pixel set in any of the rows, a word at a time first.
    int64_t m = j;
    for (; m + 8 <= line; m += 8) {
        uint64_t any = 0;
        for (int i = 0; i < n; ++i) {
            uint64_t w;
            memcpy(&w, rows[i] + m, 8);
            any |= w;
        }
        if (any) break;
    }
    uint32_t top = 0;
    for (; m < line; ++m) {
        uint32_t any = 0;
        for (int i = 0; i < n; ++i) any |= rows[i][m];
        if (any) {
            top = any & 0x80;
            break;
        }
    }
    // Past the reference's last byte every neighbourhood lies outside it.
    if (m >= line) return INT64_MAX;
    // The byte before m is empty around too unless m's first pixel is set.
    const int64_t bytes = m - j - (top ? 1 : 0);
    return bytes > 0 ? bytes << 3 : 0;
}

}  // namespace

// ---- bitmap ----

PDFJBIG2Bitmap* PDFJBIG2NewBitmap(int32_t width, int32_t height) {
    auto* b = PDFNew<PDFJBIG2Bitmap>(0u, width, height);
    if (!b) {
        KlSetLastError(kKlErrorMemory);
        return nullptr;
    }
    if (!b->HasData()) {
        PDFDelete(b);
        return nullptr;
    }
    b->Clear();
    return b;
}

PDFJBIG2Bitmap::PDFJBIG2Bitmap(uint32_t number, int32_t width, int32_t height)
    : PDFJBIG2Segment(number, kPDFJBIG2Bitmap),
      width_(width),
      height_(height),
      // In 64 bits: the width is checked only below, and 0x7FFFFFFF + 7 passes an int.
      line_(static_cast<int32_t>((int64_t{width} + 7) / 8)) {
    if (width < 1 || width > 2147483640 || height < 1 || height >= 2147483646 / line_) return;
    data_ = static_cast<uint8_t*>(PDFMalloc(height * line_ + 1));
    if (!data_) {
        KlSetLastError(kKlErrorMemory);
        return;
    }
    data_[height * line_] = 0;
}

PDFJBIG2Bitmap::~PDFJBIG2Bitmap() { PDFFree(data_); }

void PDFJBIG2Bitmap::Clear() {
    if (!data_) KlSetLastError(16);
    else memset(data_, 0, static_cast<size_t>(height_) * line_);
}

void PDFJBIG2Bitmap::Fill() {
    if (!data_) KlSetLastError(16);
    else memset(data_, 0xFF, static_cast<size_t>(height_) * line_);
}

// Byte by byte: the source's bits are gathered to each destination byte's columns and
// merged under the mask of the columns the source covers there.
namespace {

template <int kOp>
inline void CombineByte(uint8_t& d, uint8_t v, uint8_t mask) {
    switch (kOp) {
    case 0: d = static_cast<uint8_t>(d | (v & mask)); break;
    case 1: d = static_cast<uint8_t>(d & (v | ~mask)); break;
    case 2: d = static_cast<uint8_t>(d ^ (v & mask)); break;
    case 3: d = static_cast<uint8_t>(d ^ (~v & mask)); break;
    default: d = static_cast<uint8_t>((d & ~mask) | (v & mask)); break;
    }
}

// One destination row's bytes first_byte..last_byte from a source row placed at column x;
// the operator is fixed per instance so a page-sized region does not test it per byte.
template <int kOp>
void CombineRow(uint8_t* row, const uint8_t* src, int64_t x, int64_t first, int64_t last) {
    const int64_t first_byte = first >> 3, last_byte = last >> 3;
    const uint8_t first_mask = static_cast<uint8_t>(0xFF >> (first & 7));
    const uint8_t last_mask = static_cast<uint8_t>(0xFF << (7 - (last & 7)));
    // Source column of a byte's first bit; outside the source reads 0 (masked).
    auto source = [src, x](int64_t db) -> uint8_t {
        int64_t s = db * 8 - x;
        if (s < 0) return static_cast<uint8_t>(src[0] >> -s);
        int64_t i = s >> 3;
        int shift = static_cast<int>(s & 7);
        // The byte after a row's last is the next row's or the trailing zero byte.
        return static_cast<uint8_t>(src[i] << shift | (shift ? src[i + 1] >> (8 - shift) : 0));
    };
    if (first_byte == last_byte) {
        CombineByte<kOp>(row[first_byte], source(first_byte), first_mask & last_mask);
        return;
    }
    CombineByte<kOp>(row[first_byte], source(first_byte), first_mask);
    if ((x & 7) == 0) {
        // Whole source bytes over whole destination bytes (a page-sized region at 0, 0 or a
        // glyph on a byte boundary): a plain loop the compiler vectorises.
        uint8_t* __restrict d = row + first_byte + 1;
        const uint8_t* __restrict v = src + (first_byte + 1 - (x >> 3));
        for (int64_t i = 0, n = last_byte - first_byte - 1; i < n; ++i) CombineByte<kOp>(d[i], v[i], 0xFF);
    } else {
        for (int64_t db = first_byte + 1; db < last_byte; ++db) CombineByte<kOp>(row[db], source(db), 0xFF);
    }
    CombineByte<kOp>(row[last_byte], source(last_byte), last_mask);
}

template <int kOp>
inline uint64_t CombineWord(uint64_t d, uint64_t v, uint64_t mask) {
    switch (kOp) {
    case 0: return d | (v & mask);
    case 1: return d & (v | ~mask);
    case 2: return d ^ (v & mask);
    case 3: return d ^ (~v & mask);
    default: return (d & ~mask) | (v & mask);
    }
}

// The most source columns CombineNarrow takes: with the shift to a destination byte's
// bit they still fit one 64-bit word.
constexpr int64_t kNarrowColumns = 57;

// A source at most kNarrowColumns pixels wide (a glyph, a halftone pattern): each of its
// rows is read as one big-endian word, shifted to its destination column and merged into
// the eight destination bytes from the first it touches with one load and one store. The
// bytes the columns x0..x1-1 do not cover are merged under a 0 mask, which every operator
// leaves as they were. A row whose eight bytes would start left of the destination or run
// past either bitmap's allocation is merged byte by byte instead.
template <int kOp>
void CombineNarrow(PDFJBIG2Bitmap* dst, const PDFJBIG2Bitmap* src, int64_t x, int64_t y, int64_t x0, int64_t x1,
                   int64_t y0, int64_t y1) {
    const uint64_t columns = (~0ull >> x0) & ~(~0ull >> x1);
    const int64_t first_byte = x >> 3;   // may be negative: those bytes are masked off
    const int shift = static_cast<int>(x & 7);
    const int64_t line = src->line_, dst_line = dst->line_;
    const uint64_t mask = columns >> shift;
    const int64_t src_size = static_cast<int64_t>(src->height_) * line + 1;
    const int64_t dst_size = static_cast<int64_t>(dst->height_) * dst_line + 1;
    // The destination bytes the columns touch: i_first..i_last of the eight.
    int i_first = 0, i_last = 7;
    while (!static_cast<uint8_t>(mask >> (56 - 8 * i_first))) ++i_first;
    while (!static_cast<uint8_t>(mask >> (56 - 8 * i_last))) --i_last;
    // Locals, so that the stores cannot be taken to change them.
    const uint8_t* const sdata = src->data_;
    uint8_t* const ddata = dst->data_;
    const int64_t s_last = src_size - 8, d_last = dst_size - 8;
    int64_t s_at = y0 * line, d_at = (y + y0) * dst_line + first_byte;
    for (int64_t sy = y0; sy < y1; ++sy, s_at += line, d_at += dst_line) {
        uint64_t bits;
        if (s_at <= s_last) {
            bits = PDFJBIG2Load64(sdata + s_at);
        } else if (s_at + line >= 8) {
            // A last row: the eight bytes that end with it, its bytes moved to the top.
            bits = PDFJBIG2Load64(sdata + s_at + line - 8) << (64 - 8 * line);
        } else {
            bits = 0;
            for (int64_t k = 0; k < line; ++k) bits |= static_cast<uint64_t>(sdata[s_at + k]) << (56 - 8 * k);
        }
        const uint64_t v = bits >> shift;
        if (d_at >= 0 && d_at <= d_last) {
            uint8_t* d = ddata + d_at;
            PDFJBIG2Store64(d, CombineWord<kOp>(PDFJBIG2Load64(d), v, mask));
        } else {
            uint8_t* row = ddata + (y + sy) * dst_line;
            for (int i = i_first; i <= i_last; ++i)
                CombineByte<kOp>(row[first_byte + i], static_cast<uint8_t>(v >> (56 - 8 * i)),
                                 static_cast<uint8_t>(mask >> (56 - 8 * i)));
        }
    }
}

}  // namespace

void PDFJBIG2Bitmap::Combine(const PDFJBIG2Bitmap* other, int32_t x, int32_t y, int op) {
    if (!data_ || !other->data_) return;
    const int64_t x0 = x < 0 ? -static_cast<int64_t>(x) : 0, y0 = y < 0 ? -static_cast<int64_t>(y) : 0;
    int64_t x1 = other->width_, y1 = other->height_;
    if (static_cast<int64_t>(x) + x1 > width_) x1 = static_cast<int64_t>(width_) - x;
    if (static_cast<int64_t>(y) + y1 > height_) y1 = static_cast<int64_t>(height_) - y;
    if (x0 >= x1 || y0 >= y1) return;
    if (other->width_ <= kNarrowColumns) {
        auto* narrow = op == 0 ? CombineNarrow<0> : op == 1 ? CombineNarrow<1> : op == 2 ? CombineNarrow<2>
                                                  : op == 3 ? CombineNarrow<3> : CombineNarrow<4>;
        narrow(this, other, x, y, x0, x1, y0, y1);
        return;
    }
    const int64_t first = x + x0, last = x + x1 - 1;   // destination columns
    auto* combine_row = op == 0 ? CombineRow<0> : op == 1 ? CombineRow<1> : op == 2 ? CombineRow<2>
                                                : op == 3 ? CombineRow<3> : CombineRow<4>;
    for (int64_t sy = y0; sy < y1; ++sy)
        combine_row(Row(static_cast<int32_t>(y + sy)), other->data_ + sy * other->line_, x, first, last);
}

bool PDFJBIG2Bitmap::Expand(int32_t new_height, int pixel) {
    if (!data_ || new_height <= height_) return data_ != nullptr;
    if (new_height >= 2147483646 / line_) return false;
    auto* grown = static_cast<uint8_t*>(PDFRealloc(data_, new_height * line_ + 1));
    if (!grown) {
        KlSetLastError(kKlErrorMemory);
        return false;
    }
    data_ = grown;
    memset(data_ + static_cast<long>(height_) * line_, pixel ? 0xFF : 0,
           static_cast<size_t>(new_height - height_) * line_);
    data_[static_cast<long>(new_height) * line_] = 0;
    height_ = new_height;
    return true;
}

// ---- decoder ----


PDFJBIG2Decoder::PDFJBIG2Decoder(PDFStream* source, PDFObject* globals) : PDFFilterStream(source) {
    if (globals) globals->Copy(&globals_);
    else globals_.InitNull();
}

PDFJBIG2Decoder::~PDFJBIG2Decoder() {
    FreePage();
    FreeSegments(&global_segments_);
    FreeSegments(&page_segments_);
    PDFFree(generic_contexts_);
    PDFFree(refinement_contexts_);
    PDFFree(int_contexts_);
    PDFFree(id_contexts_);
    for (PDFJBIG2CodeTable* t : standard_) PDFDelete(t);
    globals_.Free();
}

void PDFJBIG2Decoder::FreeSegments(SegmentList* list) {
    for (int32_t i = 0; i < list->count; ++i) PDFDelete(list->items[i]);
    PDFFree(list->items);
    *list = SegmentList();
}

void PDFJBIG2Decoder::FreePage() {
    PDFDelete(page_);
    page_ = nullptr;
    next_ = stop_ = kNoPage;
}

bool PDFJBIG2Decoder::Add(SegmentList* list, PDFJBIG2Segment* segment) {
    if (list->count == list->capacity) {
        int32_t grown = list->capacity ? list->capacity * 2 : 16;
        auto* items = static_cast<PDFJBIG2Segment**>(PDFReallocN(list->items, grown, sizeof(PDFJBIG2Segment*)));
        if (!items) {
            KlSetLastError(kKlErrorMemory);
            PDFDelete(segment);
            return false;
        }
        list->items = items;
        list->capacity = grown;
    }
    list->items[list->count++] = segment;
    return true;
}

PDFJBIG2Segment* PDFJBIG2Decoder::Find(uint32_t number) {
    for (SegmentList* list : {&global_segments_, &page_segments_})
        for (int32_t i = 0; i < list->count; ++i)
            if (list->items[i]->number_ == number) return list->items[i];
    return nullptr;
}

void PDFJBIG2Decoder::Reset() {
    FreePage();
    failed_ = false;
    FreeSegments(&global_segments_);
    FreeSegments(&page_segments_);
    for (auto [block, size] : {std::pair{&generic_contexts_, 1 << 16}, std::pair{&refinement_contexts_, 1 << 13},
                               std::pair{&int_contexts_, 13 * 512}}) {
        if (*block) continue;
        *block = static_cast<uint8_t*>(PDFMalloc(size));
        if (!*block) KlSetLastError(kKlErrorMemory);
    }
    if (globals_.IsStream()) {
        PDFStream* g = globals_.GetStream();
        g->Reset();
        ReadSegments(g, &global_segments_);
        g->Close();
    }
    source_->Reset();
    ReadSegments(source_, &page_segments_);
    if (failed_) FreePage();
    next_ = stop_ = kNoPage;
    if (page_ && page_->HasData()) {
        next_ = page_->data_;
        stop_ = page_->data_ + static_cast<long>(page_->height_) * page_->line_;
    }
}

void PDFJBIG2Decoder::Close() {
    FreePage();
    FreeSegments(&global_segments_);
    FreeSegments(&page_segments_);
    source_->Close();
}

long PDFJBIG2Decoder::Tell() { return next_ != kNoPage ? next_ - page_->data_ : 0; }

void PDFJBIG2Decoder::ReadSegments(PDFStream* stream, SegmentList* list) {
    long size;
    uint8_t* bytes = PDFGatherBytes(stream, &size);
    if (!bytes) return;
    current_ = list;
    long pos = 0;
    for (;;) {
        // Header: number, flags, referred-to count and segments, page association, length.
        if (size - pos < 6) break;
        Header h;
        h.number = Be32(bytes + pos);
        int flags = bytes[pos + 4];
        h.type = flags & 0x3F;
        pos += 5;
        h.ref_count = bytes[pos] >> 5;
        if (h.ref_count == 7) {
            if (size - pos < 4) break;
            h.ref_count = Be32(bytes + pos) & 0x1FFFFFFF;
            pos += 4;
            long retain = (static_cast<long>(h.ref_count) + 8) / 8;
            if (size - pos < retain) break;
            pos += retain;
        } else {
            pos += 1;
        }
        h.ref_size = h.number <= 256 ? 1 : h.number <= 65536 ? 2 : 4;
        if ((size - pos) / h.ref_size < static_cast<long>(h.ref_count)) break;
        h.refs = bytes + pos;
        pos += static_cast<long>(h.ref_count) * h.ref_size;
        int page_size = flags & 0x40 ? 4 : 1;
        if (size - pos < page_size + 4) break;
        h.page = page_size == 4 ? Be32(bytes + pos) : bytes[pos];
        pos += page_size;
        h.length = Be32(bytes + pos);
        pos += 4;

        if (IsRegion(h.type) && !page_) break;
        long available = size - pos;
        if (h.length != kUnknownLength && h.length < available) available = h.length;
        // Segments refer only backwards; one that names itself, a later or a missing
        // segment is abandoned.
        bool refs_ok = true;
        for (uint32_t i = 0; i < h.ref_count && refs_ok; ++i) {
            uint32_t r = h.Ref(i);
            refs_ok = r < h.number && Find(r);
        }
        const uint8_t* data = bytes + pos;
        uint32_t length = static_cast<uint32_t>(available);
        if (h.length == kUnknownLength) {
            // Only an immediate generic region may leave its length open: it ends with
            // the end marker and a row count.
            if (h.type != 38) break;
            long end = -1;
            for (long i = 18; i + 1 < available; ++i)
                if (data[i] == 0xFF && data[i + 1] == 0xAC) {
                    end = i + 2;
                    break;
                }
            if (end < 0 || available - end < 4) break;
            length = static_cast<uint32_t>(end + 4);
            h.length = length;
        }
        if (refs_ok) {
            switch (h.type) {
            case 0: ReadSymbolDict(h, data, length); break;
            case 4: case 6: case 7: ReadTextRegion(h, data, length); break;
            case 16: ReadPatternDict(h, data, length); break;
            case 20: case 22: case 23: ReadHalftoneRegion(h, data, length); break;
            case 36: case 38: case 39: ReadGenericRegion(h, data, length); break;
            case 53: ReadCodeTable(h, data, length); break;
            case 40: case 42: case 43: ReadRefinementRegion(h, data, length); break;
            case 48: ReadPageInfo(data, length); break;
            default: break;   // end of stripe, profiles, extensions and the rest are skipped
            }
        }
        if (size - pos < static_cast<long>(h.length)) break;
        pos += h.length;
    }
    current_ = nullptr;
    PDFFree(bytes);
}

void PDFJBIG2Decoder::ReadPageInfo(const uint8_t* data, uint32_t length) {
    if (page_ || length < 19) return;
    uint32_t width = Be32(data), height = Be32(data + 4);
    int flags = data[16];
    int striping = data[17] << 8 | data[18];
    page_height_ = height;
    if (height == kUnknownLength) height = static_cast<uint32_t>(striping & 0x7FFF);
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) return;
    default_pixel_ = flags >> 2 & 1;
    default_op_ = flags >> 3 & 3;
    auto* page = PDFNew<PDFJBIG2Bitmap>(0u, static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (!page) {
        KlSetLastError(kKlErrorMemory);
        return;
    }
    if (!page->HasData() && height == 0 && width > 0 && width <= 2147483640 && page_height_ == kUnknownLength) {
        // A striped page may start empty and grow with its first stripe.
        page->height_ = 0;
        page->data_ = static_cast<uint8_t*>(PDFMalloc(1));
        if (page->data_) page->data_[0] = 0;
    }
    if (!page->HasData()) {
        PDFDelete(page);
        return;
    }
    if (default_pixel_) page->Fill();
    else page->Clear();
    page_ = page;
    page_blank_ = true;
}

PDFJBIG2Bitmap* PDFJBIG2Decoder::PageAsRegion(const Header& h, int32_t x, int32_t y, uint32_t width,
                                              uint32_t height, int op, int region_pixel) {
    // A region that covers a blank page exactly, starts from the page's own default pixel
    // and is combined by an operator that gives it back over that pixel (REPLACE; OR and
    // XOR over 0; AND and XNOR over 1) leaves the page as its own bitmap would be: decoded
    // in place, it needs no page-sized copy and no combining pass.
    if (!page_ || !page_blank_ || h.type == 36 || h.type == 4 || h.type == 20 || h.type == 40) return nullptr;
    if (x != 0 || y != 0 || width != static_cast<uint32_t>(page_->width_) ||
        height != static_cast<uint32_t>(page_->height_) || region_pixel != default_pixel_)
        return nullptr;
    const bool gives_back = op >= 4 || (default_pixel_ ? op == 1 || op == 3 : op == 0 || op == 2);
    if (!gives_back) return nullptr;
    page_blank_ = false;
    return page_;
}

void PDFJBIG2Decoder::PlaceRegion(const Header& h, PDFJBIG2Bitmap* region, int32_t x, int32_t y, int op) {
    if (region == page_) return;   // decoded in place (PageAsRegion)
    page_blank_ = false;
    if (h.type == 36 || h.type == 4 || h.type == 20 || h.type == 40) {
        // Intermediate: kept for a later refinement.
        region->number_ = h.number;
        Add(current_, region);
        return;
    }
    if (page_ && page_height_ == kUnknownLength) {
        int64_t bottom = static_cast<int64_t>(y) + region->height_;
        if (bottom > page_->height_) {
            if (bottom > 0x7FFFFFFF || bottom >= 2147483646 / page_->line_) {
                FreePage();   // growth past 31 bits: the page is lost, not overrun
            } else if (!page_->Expand(static_cast<int32_t>(bottom), default_pixel_)) {
                PDFDelete(region);
                return;
            }
        }
    }
    if (page_) page_->Combine(region, x, y, op);
    PDFDelete(region);
}

void PDFJBIG2Decoder::ReadGenericRegion(const Header& h, const uint8_t* data, uint32_t length) {
    if (length < 18 || !generic_contexts_) return;
    uint32_t w = Be32(data), ht = Be32(data + 4);
    auto x = static_cast<int32_t>(Be32(data + 8)), y = static_cast<int32_t>(Be32(data + 12));
    int op = data[16] & 7;
    int flags = data[17];
    bool mmr = flags & 1;
    int templ = flags >> 1 & 3;
    bool tpgdon = flags & 8;
    uint32_t pos = 18;
    if (mmr) {
        if (w == 0 || ht == 0 || w > 0x7FFFFFFF || ht > 0x7FFFFFFF) return;
        PDFJBIG2Bitmap* region = DecodeMmr(static_cast<int32_t>(w), static_cast<int32_t>(ht), data + pos, length - pos);
        if (region) PlaceRegion(h, region, x, y, op);
        return;
    }
    int at[8] = {};
    uint32_t at_bytes = templ == 0 ? 8 : 2;
    if (length - pos < at_bytes) return;
    for (uint32_t i = 0; i < at_bytes; ++i) at[i] = static_cast<int8_t>(data[pos + i]);
    pos += at_bytes;
    uint32_t coded = length - pos;
    if (h.length != kUnknownLength || h.type != 38) {
        // nothing more to take off
    } else {
        // An open-length region: its true height follows the end marker.
        coded -= 4;
        ht = Be32(data + length - 4);
    }
    if (w == 0 || ht == 0 || w > 0x7FFFFFFF || ht > 0x7FFFFFFF) return;
    PDFJBIG2Bitmap* region = DecodeGeneric(static_cast<int32_t>(w), static_cast<int32_t>(ht), templ, tpgdon, at,
                                           data + pos, coded, PageAsRegion(h, x, y, w, ht, op, 0));
    if (region) PlaceRegion(h, region, x, y, op);
}

PDFJBIG2Bitmap* PDFJBIG2Bitmap::Slice(int32_t x, int32_t y, int32_t w, int32_t h) const {
    PDFJBIG2Bitmap* b = PDFJBIG2NewBitmap(w, h);
    if (!b) return nullptr;
    // The slice's cleared pixels take ours from -x, -y; what lies outside this bitmap stays 0.
    if (x != INT32_MIN && y != INT32_MIN) b->Combine(this, -x, -y, 4);
    return b;
}

// A refinement region codes its bitmap against a reference: the intermediate region it
// refers to or, when it refers to none, the page under it.
void PDFJBIG2Decoder::ReadRefinementRegion(const Header& h, const uint8_t* data, uint32_t length) {
    if (length < 18 || !generic_contexts_ || h.ref_count > 1) return;
    uint32_t w = Be32(data), ht = Be32(data + 4);
    auto x = static_cast<int32_t>(Be32(data + 8)), y = static_cast<int32_t>(Be32(data + 12));
    int op = data[16] & 7;
    int templ = data[17] & 1;
    bool tpgron = data[17] & 2;
    uint32_t pos = 18;
    int at[4] = {-1, -1, -1, -1};
    if (templ == 0) {
        if (length - pos < 4) return;
        for (int i = 0; i < 4; ++i) at[i] = static_cast<int8_t>(data[pos + i]);
        pos += 4;
    }
    if (w == 0 || ht == 0 || w > 0x7FFFFFFF || ht > 0x7FFFFFFF) return;
    PDFJBIG2Bitmap* reference;
    if (h.ref_count == 1) {
        PDFJBIG2Segment* s = Find(h.Ref(0));
        if (!s || s->type_ != kPDFJBIG2Bitmap) return;
        reference = static_cast<PDFJBIG2Bitmap*>(s)->Slice(0, 0, static_cast<int32_t>(w), static_cast<int32_t>(ht));
    } else {
        if (!page_) return;
        reference = page_->Slice(x, y, static_cast<int32_t>(w), static_cast<int32_t>(ht));
    }
    if (!reference) return;
    PDFJBIG2Bitmap* region =
        DecodeRefinement(static_cast<int32_t>(w), static_cast<int32_t>(ht), templ, tpgron, at, reference, data + pos,
                         length - pos);
    PDFDelete(reference);
    if (region) PlaceRegion(h, region, x, y, op);
}

// The reference is the same size as the region and lies under it (no offset).
PDFJBIG2Bitmap* PDFJBIG2Decoder::DecodeRefinement(int32_t width, int32_t height, int templ, bool tpgron,
                                                  const int* at, const PDFJBIG2Bitmap* ref, const uint8_t* data,
                                                  uint32_t length) {
    PDFJBIG2Bitmap* b = PDFJBIG2NewBitmap(width, height);
    if (!b) return nullptr;
    memset(refinement_contexts_, 0, static_cast<size_t>(1) << (templ == 0 ? 13 : 10));
    mq_.Start(data, length);
    RefinementBits(b, templ, tpgron, at, ref, 0, 0);
    return b;
}

// The reference pixel of (x, y) is ref's (x - dx, y - dy); outside ref it reads 0.
void PDFJBIG2Decoder::RefinementBits(PDFJBIG2Bitmap* b, int templ, bool tpgron, const int* at,
                                     const PDFJBIG2Bitmap* ref, int32_t dx, int32_t dy) {
    uint8_t* cx = refinement_contexts_;
    bool typical = false;
    const int32_t width = b->width_, height = b->height_;
    for (int32_t y = 0; y < height && !mq_.Exhausted(); ++y) {
        // The row flag shares its statistics with one pixel context: for template 1 that is
        // 0x0040, as the streams of other encoders have it.
        if (tpgron) typical ^= mq_.Decode(&cx[templ == 0 ? 0x0100 : 0x0040]) != 0;
        for (int32_t x = 0; x < width; ++x) {
            if ((x & 4095) == 4095 && mq_.Exhausted()) break;
            auto C = [&](int ox, int oy) { return static_cast<uint32_t>(b->Pixel(x + ox, y + oy)); };
            const int64_t rx = static_cast<int64_t>(x) - dx, ry = static_cast<int64_t>(y) - dy;
            auto R = [&](int ox, int oy) {
                int64_t px = rx + ox, py = ry + oy;
                if (px < 0 || py < 0 || px >= ref->width_ || py >= ref->height_) return 0u;
                return static_cast<uint32_t>(ref->Pixel(static_cast<int32_t>(px), static_cast<int32_t>(py)));
            };
            if (typical) {
                if (const int64_t run = EmptyReferenceRun(ref, rx, ry); run > 0) {
                    x = run >= width - x ? width - 1 : static_cast<int32_t>(x + run - 1);
                    continue;
                }
                uint32_t v = R(0, 0), same = 1;
                for (int oy = -1; oy <= 1 && same; ++oy)
                    for (int ox = -1; ox <= 1 && same; ++ox) same = R(ox, oy) == v;
                if (same) {
                    if (v) b->SetPixel(x, y);
                    continue;
                }
            }
            uint32_t c;
            if (templ == 0) {
                c = C(-1, 0) | C(1, -1) << 1 | C(0, -1) << 2 | C(at[0], at[1]) << 3 | R(1, 1) << 4 | R(0, 1) << 5 |
                    R(-1, 1) << 6 | R(1, 0) << 7 | R(0, 0) << 8 | R(-1, 0) << 9 | R(1, -1) << 10 | R(0, -1) << 11 |
                    R(at[2], at[3]) << 12;
            } else {
                c = C(-1, 0) | C(1, -1) << 1 | C(0, -1) << 2 | C(-1, -1) << 3 | R(1, 1) << 4 | R(0, 1) << 5 |
                    R(1, 0) << 6 | R(0, 0) << 7 | R(-1, 0) << 8 | R(0, -1) << 9;
            }
            if (mq_.Decode(&cx[c])) b->SetPixel(x, y);
        }
    }
}

// MMR data is two-dimensional group 4 fax coding of the rows, so the fax decoder does the
// work over a memory stream of the region's data (black as 1, no end-of-block needed).
PDFJBIG2Bitmap* PDFJBIG2Decoder::DecodeMmr(int32_t width, int32_t height, const uint8_t* data, uint32_t length,
                                           uint32_t* taken) {
    PDFJBIG2Bitmap* b = PDFJBIG2NewBitmap(width, height);
    if (!b) return nullptr;
    PDFObject none;
    none.InitNull();
    auto* source = PDFNew<PDFMemoryStream>(data, 0, static_cast<long>(length), &none);
    PDFCCITTParams p;
    p.k = -1;
    p.columns = width;
    p.rows = height;
    p.black_is_1 = true;
    // Coding ends with the last row, not at an end-of-block code the data may not hold.
    p.end_of_block = false;
    auto* fax = source ? PDFNew<PDFCCITTFaxDecoder>(source, p) : nullptr;
    if (!fax) {
        KlSetLastError(kKlErrorMemory);
        PDFStreamRelease(source);
        PDFDelete(b);
        return nullptr;
    }
    fax->Reset();
    uint8_t last_mask = static_cast<uint8_t>(0xFF << ((8 - width % 8) % 8));
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = b->Row(y);
        int32_t i = 0;
        for (; i < b->line_; ++i) {
            int c = fax->NextByte();
            if (c < 0) break;
            row[i] = static_cast<uint8_t>(c);
        }
        row[b->line_ - 1] &= last_mask;
        if (i < b->line_) break;   // the data ran out: the rows so far stand
    }
    if (taken) *taken = static_cast<uint32_t>(fax->BytesTaken());
    fax->Close();
    PDFStreamRelease(fax);
    return b;
}

PDFJBIG2Bitmap* PDFJBIG2Decoder::DecodeGeneric(int32_t width, int32_t height, int templ, bool tpgdon,
                                               const int* at, const uint8_t* data, uint32_t length,
                                               PDFJBIG2Bitmap* into) {
    PDFJBIG2Bitmap* b = into ? into : PDFJBIG2NewBitmap(width, height);
    if (!b) return nullptr;
    static const int kBits[4] = {16, 13, 10, 10};
    memset(generic_contexts_, 0, static_cast<size_t>(1) << kBits[templ]);
    mq_.Start(data, length);
    GenericBits(b, templ, tpgdon, at, nullptr);
    return b;
}

namespace {

// What one row's decoding needs besides the decoder and its contexts.
struct GenericRow {
    PDFJBIG2Bitmap* b;
    const PDFJBIG2Bitmap* skip;
    int32_t y;
    const int* at;
    const int* at_window;
    const int* at_shift;
    int n_at;
};

// One row of generic coding, made once per template and case so that the per-pixel work
// carries no test of which template, which adaptive pixels or whether a skip map is there.
// The context is kept in three sliding windows over the rows y-2, y-1 and y: bit 0 of the
// upper two is the pixel 4 to the right, bit 0 of the current one the pixel just decoded;
// adaptive pixels inside the windows are read from them, others from the bitmap. The row
// is decoded a byte of pixels at a time on a copy of the decoder: the byte is stored once
// when whole, and no store of the row can alias the decoder's registers.
template <int kTempl, bool kNominal, bool kSkip>
void DecodeGenericRow(PDFMQDecoder& decoder, uint8_t* cx, const GenericRow& r) {
    PDFMQDecoder mq = decoder;
    PDFJBIG2Bitmap* b = r.b;
    const int32_t y = r.y, width = b->width_;
    const uint8_t* up1 = y >= 1 ? b->Row(y - 1) : nullptr;
    const uint8_t* up2 = y >= 2 ? b->Row(y - 2) : nullptr;
    uint8_t* row = b->Row(y);
    // Padding bits past the width are 0, so only the row's end needs a check.
    const int32_t line = b->line_;
    auto byte_of = [line](const uint8_t* from, int64_t i) -> uint32_t { return from && i < line ? from[i] : 0; };
    uint32_t w1 = 0, w2 = 0, w0 = 0;   // rows y-1, y-2, y
    for (int c = 0; c <= 4; ++c) {
        w1 = w1 << 1 | (byte_of(up1, c >> 3) >> (7 - c) & 1);
        w2 = w2 << 1 | (byte_of(up2, c >> 3) >> (7 - c) & 1);
    }
    // The bytes of the rows above that hold column x + 5, the next to enter the windows.
    uint32_t n1 = byte_of(up1, 0), n2 = byte_of(up2, 0);
    uint32_t r1 = byte_of(up1, 0) << 8 | byte_of(up1, 1), r2 = byte_of(up2, 0) << 8 | byte_of(up2, 1);
    // Pixel x = x0 + k, the k-th of its byte; false when the decoder ran dry and the row stops.
    auto step = [&](int32_t x0, int k, uint32_t& out) __attribute__((always_inline)) {
        const int32_t x = x0 + k;
        if (k == 7 && (x0 & 4095) == 4088 && mq.Exhausted()) return false;
        uint32_t c;
        if (kNominal) {
            // With the nominal adaptive pixels each row's part of the context is one run of
            // columns, in the order the context's bits take them: x + 3 (row y-1) and x + 2
            // (row y-2) in the lowest bit of their run, then leftwards.
            const uint32_t a1 = r1 >> (12 - k), a2 = r2 >> (13 - k);
            if (kTempl == 0)
                c = (w0 & 0xF) | (a1 & 0x7F) << 4 | (a2 & 0x1F) << 11;
            else if (kTempl == 1)
                c = (w0 & 7) | (a1 & 0x3F) << 3 | (a2 & 0xF) << 9;
            else if (kTempl == 2)
                c = (w0 & 3) | (a1 >> 1 & 0x1F) << 2 | (a2 >> 1 & 7) << 7;
            else
                c = (w0 & 0xF) | (a1 >> 1 & 0x3F) << 4;
        } else {
            const uint32_t w[3] = {w0, w1, w2};
            uint32_t a[4] = {};
            for (int j = 0; j < r.n_at; ++j)
                a[j] = r.at_window[j] >= 0 ? w[r.at_window[j]] >> r.at_shift[j] & 1
                                           : static_cast<uint32_t>(b->Pixel(x + r.at[2 * j], y + r.at[2 * j + 1]));
            if (kTempl == 0)
                c = (w0 & 0xF) | a[0] << 4 | (w1 >> 2 & 0x1F) << 5 | a[1] << 10 | a[2] << 11 | (w2 >> 3 & 7) << 12 |
                    a[3] << 15;
            else if (kTempl == 1)
                c = (w0 & 7) | a[0] << 3 | (w1 >> 2 & 0x1F) << 4 | (w2 >> 2 & 0xF) << 9;
            else if (kTempl == 2)
                c = (w0 & 3) | a[0] << 2 | (w1 >> 3 & 0xF) << 3 | (w2 >> 3 & 7) << 7;
            else
                c = (w0 & 0xF) | a[0] << 4 | (w1 >> 3 & 0x1F) << 5;
        }
        uint32_t v = 0;
        if (!kSkip || !r.skip->Pixel(x, y)) v = static_cast<uint32_t>(mq.Decode(&cx[c]));
        out |= v << (7 - k);
        w0 = w0 << 1 | v;
        if (!kNominal) {
            // Column x + 5 is bit (k + 5) & 7 of its byte; at k == 3 that byte is the next one.
            if (k == 3) {
                n1 = byte_of(up1, (x0 >> 3) + 1);
                n2 = byte_of(up2, (x0 >> 3) + 1);
            }
            const int shift = 7 - ((k + 5) & 7);
            w1 = w1 << 1 | (n1 >> shift & 1);
            w2 = w2 << 1 | (n2 >> shift & 1);
        }
        return true;
    };
    // The nominal contexts read the rows above from 24-bit runs of the bytes before, at
    // and after the byte being decoded: column x0 + j is bit 15 - j.
    auto next_runs = [&](int32_t x0) {
        r1 = (r1 << 8 | byte_of(up1, (x0 >> 3) + 2)) & 0xFFFFFF;
        r2 = (r2 << 8 | byte_of(up2, (x0 >> 3) + 2)) & 0xFFFFFF;
    };
    // A byte whose eight contexts are all 0 while its pixels decode as 0 (the current row's
    // last pixels and the runs above it are white) and whose context 0 has 0 as its more
    // probable symbol: when the decoder can take the eight decisions with no
    // renormalisation, they are taken at once and the byte stays 0. The bits of the runs
    // that any of the byte's eight nominal contexts read:
    constexpr uint32_t kRow0 = kTempl == 2 ? 3 : kTempl == 1 ? 7 : 0xF;
    constexpr uint32_t kRow1 = kTempl == 0 ? 0x3FFFu << 5 : kTempl == 1 ? 0x1FFFu << 5 : kTempl == 2 ? 0xFFFu << 6
                                                                                                : 0x1FFFu << 6;
    constexpr uint32_t kRow2 = kTempl == 0 ? 0xFFFu << 6 : kTempl == 1 ? 0x7FFu << 6 : kTempl == 2 ? 0x3FFu << 7 : 0;
    const int32_t whole = width & ~7;
    for (int32_t x0 = 0; x0 < whole; x0 += 8) {
        if constexpr (kNominal && !kSkip) {
            if ((w0 & kRow0) == 0 && (r1 & kRow1) == 0 && (r2 & kRow2) == 0 && (cx[0] & 1) == 0 &&
                !((x0 & 4095) == 4088 && mq.Exhausted()) && mq.DecodeMpsRun(cx[0], 8)) {
                w0 <<= 8;
                next_runs(x0);
                continue;
            }
        }
        uint32_t out = 0;
        bool more = step(x0, 0, out) && step(x0, 1, out) && step(x0, 2, out) && step(x0, 3, out) &&
                    step(x0, 4, out) && step(x0, 5, out) && step(x0, 6, out) && step(x0, 7, out);
        row[x0 >> 3] = static_cast<uint8_t>(row[x0 >> 3] | out);
        if (!more) {
            decoder = mq;
            return;
        }
        next_runs(x0);
    }
    if (whole < width) {
        uint32_t out = 0;
        for (int k = 0; k < width - whole; ++k)
            if (!step(whole, k, out)) break;
        row[whole >> 3] = static_cast<uint8_t>(row[whole >> 3] | out);
    }
    decoder = mq;
}

using GenericRowDecoder = void (*)(PDFMQDecoder&, uint8_t*, const GenericRow&);

template <int kTempl>
GenericRowDecoder PickGenericRow(bool nominal, bool skip) {
    if (nominal) return skip ? DecodeGenericRow<kTempl, true, true> : DecodeGenericRow<kTempl, true, false>;
    return skip ? DecodeGenericRow<kTempl, false, true> : DecodeGenericRow<kTempl, false, false>;
}

}  // namespace

// Pixels set in skip (same size as b) are left 0 and not decoded.
void PDFJBIG2Decoder::GenericBits(PDFJBIG2Bitmap* b, int templ, bool tpgdon, const int* at,
                                  const PDFJBIG2Bitmap* skip) {
    static const uint16_t kTypical[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
    uint8_t* cx = generic_contexts_;
    bool typical = false;
    const int n_at = templ == 0 ? 4 : 1;
    int at_window[4], at_shift[4];
    for (int k = 0; k < n_at; ++k) {
        int dx = at[2 * k], dy = at[2 * k + 1];
        at_window[k] = -1;
        at_shift[k] = 0;
        if (dy == 0 && dx < 0 && dx >= -32) at_window[k] = 0, at_shift[k] = -dx - 1;
        else if ((dy == -1 || dy == -2) && dx <= 4 && dx >= -27) at_window[k] = -dy, at_shift[k] = 4 - dx;
    }
    static const int kNominal[4][8] = {{3, -1, -3, -1, 2, -2, -2, -2}, {3, -1}, {2, -1}, {2, -1}};
    const bool nominal = memcmp(at, kNominal[templ], sizeof(int) * 2 * n_at) == 0;
    GenericRowDecoder decode_row = templ == 0   ? PickGenericRow<0>(nominal, skip)
                                   : templ == 1 ? PickGenericRow<1>(nominal, skip)
                                   : templ == 2 ? PickGenericRow<2>(nominal, skip)
                                                : PickGenericRow<3>(nominal, skip);
    GenericRow r{b, skip, 0, at, at_window, at_shift, n_at};
    for (int32_t y = 0; y < b->height_ && !mq_.Exhausted(); ++y) {
        if (tpgdon) {
            typical ^= mq_.Decode(&cx[kTypical[templ]]) != 0;
            if (typical) {
                if (y > 0) memcpy(b->Row(y), b->Row(y - 1), static_cast<size_t>(b->line_));
                continue;
            }
        }
        r.y = y;
        decode_row(mq_, cx, r);
    }
}
