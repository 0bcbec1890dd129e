// Pattern dictionaries and halftone regions of the JBIG2 decoder: the patterns are cut
// from one generic bitmap; a halftone region's gray values come as Gray-coded bit planes
// and pick the pattern drawn at each grid point.
#include "pdf_jbig2_internal.h"

#include <klcommon/kl_heap.h>
#include <klimage/kl_error.h>

#include <cstring>

void PDFJBIG2Decoder::ReadPatternDict(const Header& h, const uint8_t* data, uint32_t length) {
    if (length < 7 || !generic_contexts_) return;
    int flags = data[0];
    bool mmr = flags & 1;
    int templ = flags >> 1 & 3;
    int pw = data[1], ph = data[2];
    uint64_t count = static_cast<uint64_t>(PDFJBIG2Be32(data + 3)) + 1;
    if (pw == 0 || ph == 0 || count * pw > 0x7FFFFFFF || !PDFJBIG2CountFits(count, length - 7)) return;
    const int at[8] = {-pw, 0, -3, -1, 2, -2, -2, -2};
    auto width = static_cast<int32_t>(count * pw);
    PDFJBIG2Bitmap* all = mmr ? DecodeMmr(width, ph, data + 7, length - 7)
                              : DecodeGeneric(width, ph, templ, false, at, data + 7, length - 7);
    if (!all) return;
    auto* dict = PDFNew<PDFJBIG2PatternDict>(h.number);
    bool ok = dict != nullptr;
    if (ok) {
        dict->items_ = static_cast<PDFJBIG2Bitmap**>(PDFMallocN(static_cast<int>(count), sizeof(PDFJBIG2Bitmap*)));
        ok = dict->items_ != nullptr;
    }
    if (!ok) KlSetLastError(kKlErrorMemory);
    for (uint32_t i = 0; ok && i < count; ++i) {
        PDFJBIG2Bitmap* p = all->Slice(static_cast<int32_t>(i) * pw, 0, pw, ph);
        ok = p != nullptr;
        if (ok) dict->items_[dict->count_++] = p;
    }
    PDFDelete(all);
    if (ok) Add(current_, dict);
    else PDFDelete(dict);
}

void PDFJBIG2Decoder::ReadHalftoneRegion(const Header& h, const uint8_t* data, uint32_t length) {
    if (length < 38 || h.ref_count != 1 || !generic_contexts_) return;
    PDFJBIG2Segment* s = Find(h.Ref(0));
    if (!s || s->type_ != kPDFJBIG2PatternDict) return;
    const auto* dict = static_cast<PDFJBIG2PatternDict*>(s);
    uint32_t w = PDFJBIG2Be32(data), ht = PDFJBIG2Be32(data + 4);
    auto rx = static_cast<int32_t>(PDFJBIG2Be32(data + 8)), ry = static_cast<int32_t>(PDFJBIG2Be32(data + 12));
    int op = data[16] & 7;
    int flags = data[17];
    bool mmr = flags & 1, use_skip = flags >> 3 & 1;
    int templ = flags >> 1 & 3, pattern_op = flags >> 4 & 7, default_pixel = flags >> 7 & 1;
    uint32_t gw = PDFJBIG2Be32(data + 18), gh = PDFJBIG2Be32(data + 22);
    auto gx = static_cast<int32_t>(PDFJBIG2Be32(data + 26)), gy = static_cast<int32_t>(PDFJBIG2Be32(data + 30));
    int vx = PDFJBIG2Be16(data + 34), vy = PDFJBIG2Be16(data + 36);
    uint64_t cells = static_cast<uint64_t>(gw) * gh;
    if (w == 0 || ht == 0 || w > 0x7FFFFFFF || ht > 0x7FFFFFFF || gw == 0 || gh == 0 || cells > 0x7FFFFFFF ||
        dict->count_ == 0)
        return;
    const int32_t pw = dict->items_[0]->width_, ph = dict->items_[0]->height_;
    int bpp = 0;
    while ((static_cast<uint64_t>(1) << bpp) < dict->count_) ++bpp;
    // The gray values, one word a cell, must fit the engine heap: a grid they cannot fit
    // fails before its cells are walked (one past the work bound fails as such below).
    if (cells <= kPDFJBIG2MaxRegionWork && cells * sizeof(uint32_t) > static_cast<uint64_t>(KlHeapGetSize())) {
        KlSetLastError(kKlErrorMemory);
        failed_ = true;
        return;
    }
    auto grid_x = [&](int64_t m, int64_t n) { return (gx + m * vy + n * vx) >> 8; };
    auto grid_y = [&](int64_t m, int64_t n) { return (gy + m * vx - n * vy) >> 8; };
    // The region's real work: every cell is visited, a cell whose pattern lands inside
    // is coded in each plane (all cells when nothing is skipped) and draws the rows of
    // its pattern that fall inside. Counted before anything is decoded or allocated.
    uint64_t work = cells;
    const uint64_t pattern_step = (static_cast<uint64_t>(pw) + 7) / 8 + 1;
    for (uint64_t m = 0; m < gh && work <= kPDFJBIG2MaxRegionWork; ++m)
        for (uint64_t n = 0; n < gw; ++n) {
            const int64_t x = grid_x(static_cast<int64_t>(m), static_cast<int64_t>(n));
            const int64_t y = grid_y(static_cast<int64_t>(m), static_cast<int64_t>(n));
            const bool inside = !(x + pw <= 0 || x >= w || y + ph <= 0 || y >= ht);
            if (inside || !use_skip || mmr) work += static_cast<uint64_t>(bpp);
            if (inside) {
                const int64_t rows = (y + ph < static_cast<int64_t>(ht) ? y + ph : static_cast<int64_t>(ht)) -
                                     (y > 0 ? y : 0);
                work += static_cast<uint64_t>(rows) * pattern_step;
            }
        }
    if (work > kPDFJBIG2MaxRegionWork) {
        KlSetLastError(kKlErrorInvalid);
        failed_ = true;
        return;
    }
    PDFJBIG2Bitmap* into = PageAsRegion(h, rx, ry, w, ht, op, default_pixel);
    PDFJBIG2Bitmap* region = into ? into : PDFJBIG2NewBitmap(static_cast<int32_t>(w), static_cast<int32_t>(ht));
    if (!region) {
        KlSetLastError(kKlErrorMemory);
        failed_ = true;
        return;
    }
    if (default_pixel && !into) region->Fill();
    const auto gw32 = static_cast<int32_t>(gw), gh32 = static_cast<int32_t>(gh);
    PDFJBIG2Bitmap* skip = nullptr;
    bool ok = true;
    // MMR planes code every grid point.
    if (use_skip && !mmr) {
        // Grid points whose pattern falls wholly outside the region are not coded.
        skip = PDFJBIG2NewBitmap(gw32, gh32);
        ok = skip != nullptr;
        for (int32_t m = 0; ok && m < gh32; ++m)
            for (int32_t n = 0; n < gw32; ++n) {
                int64_t x = grid_x(m, n), y = grid_y(m, n);
                if (x + pw <= 0 || x >= w || y + ph <= 0 || y >= ht) skip->SetPixel(n, m);
            }
    }
    auto* gray = ok ? static_cast<uint32_t*>(PDFMallocN(static_cast<int>(cells), sizeof(uint32_t))) : nullptr;
    if (ok && !gray) KlSetLastError(kKlErrorMemory);
    ok = gray != nullptr;
    if (ok) {
        memset(gray, 0, cells * sizeof(uint32_t));
        memset(generic_contexts_, 0, 1 << 16);
        mq_.Start(data + 38, length - 38);
        const int at[8] = {templ <= 1 ? 3 : 2, -1, -3, -1, 2, -2, -2, -2};
        // MMR planes follow each other with no stated lengths: each starts at the byte
        // after the last one the plane before took.
        uint32_t at_byte = 38;
        PDFJBIG2Bitmap* previous = nullptr;
        for (int j = bpp - 1; ok && j >= 0; --j) {
            PDFJBIG2Bitmap* plane = nullptr;
            if (mmr) {
                uint32_t taken = 0;
                plane = DecodeMmr(gw32, gh32, data + at_byte, length - at_byte, &taken);
                at_byte += taken < length - at_byte ? taken : length - at_byte;
            } else {
                plane = PDFJBIG2NewBitmap(gw32, gh32);
                if (plane) GenericBits(plane, templ, false, at, skip);
            }
            ok = plane != nullptr;
            if (!ok) break;
            if (previous) plane->Combine(previous, 0, 0, 2);
            for (int32_t m = 0; m < gh32; ++m) {
                const uint8_t* bits = plane->Row(m);
                uint32_t* values = gray + static_cast<size_t>(m) * gw;
                for (int32_t n = 0; n < gw32; ++n)
                    values[n] |= static_cast<uint32_t>(bits[n >> 3] >> (7 - (n & 7)) & 1) << j;
            }
            PDFDelete(previous);
            previous = plane;
        }
        PDFDelete(previous);
    }
    // A grid whose step is one pattern width across and nothing down (the common upright
    // grid) tiles each grid row with patterns that do not overlap: its patterns are laid
    // side by side into one strip, a word at a time, and the strip is combined as one
    // bitmap, which gives what combining them cell by cell gives. Each pattern row is
    // looked up as a ready word.
    PDFJBIG2Bitmap* strip = nullptr;
    uint64_t* pattern_rows = nullptr;
    const uint64_t table = static_cast<uint64_t>(dict->count_) * static_cast<uint64_t>(ph);
    if (ok && vy == 0 && vx == pw * 256 && pw <= 57 && table <= 65536 && gw * static_cast<uint64_t>(pw) <= 0x7FFFFFF0u) {
        strip = PDFJBIG2NewBitmap(gw32 * pw, ph);
        pattern_rows = strip ? static_cast<uint64_t*>(PDFMallocN(static_cast<int>(table), sizeof(uint64_t))) : nullptr;
        for (uint32_t g = 0; pattern_rows && g < dict->count_; ++g) {
            const PDFJBIG2Bitmap* p = dict->items_[g];
            for (int32_t r = 0; r < ph; ++r) {
                uint64_t bits = 0;
                for (int32_t k = 0; k < p->line_; ++k) bits |= static_cast<uint64_t>(p->data_[r * p->line_ + k]) << (56 - 8 * k);
                pattern_rows[static_cast<size_t>(g) * ph + r] = bits;
            }
        }
    }
    const uint32_t last_pattern = dict->count_ - 1;
    for (int32_t m = 0; ok && m < gh32; ++m) {
        const uint32_t* grays = gray + static_cast<size_t>(m) * gw;
        const int64_t x0 = grid_x(m, 0), y0 = grid_y(m, 0), x_last = x0 + static_cast<int64_t>(gw32 - 1) * pw;
        if (pattern_rows && x0 > INT32_MIN && x_last < INT32_MAX && y0 > INT32_MIN && y0 < INT32_MAX) {
            for (int32_t r = 0; r < ph; ++r) {
                uint8_t* out = strip->Row(r);
                uint64_t acc = 0;
                int filled = 0;
                for (int32_t n = 0; n < gw32; ++n) {
                    const uint32_t g = grays[n] < last_pattern ? grays[n] : last_pattern;
                    const uint64_t bits = pattern_rows[static_cast<size_t>(g) * ph + r];
                    acc |= bits >> filled;
                    filled += pw;
                    if (filled >= 64) {
                        PDFJBIG2Store64(out, acc);
                        out += 8;
                        filled -= 64;
                        acc = filled ? bits << (pw - filled) : 0;
                    }
                }
                for (int k = 0; k < filled; k += 8) *out++ = static_cast<uint8_t>(acc >> (56 - k));
            }
            region->Combine(strip, static_cast<int32_t>(x0), static_cast<int32_t>(y0), pattern_op);
            continue;
        }
        for (int32_t n = 0; n < gw32; ++n) {
            int64_t x = grid_x(m, n), y = grid_y(m, n);
            if (x <= INT32_MIN || x >= INT32_MAX || y <= INT32_MIN || y >= INT32_MAX) continue;
            uint32_t g = grays[n];
            if (g >= dict->count_) g = dict->count_ - 1;
            region->Combine(dict->items_[g], static_cast<int32_t>(x), static_cast<int32_t>(y), pattern_op);
        }
    }
    PDFFree(pattern_rows);
    PDFDelete(strip);
    PDFFree(gray);
    PDFDelete(skip);
    if (ok) {
        PlaceRegion(h, region, rx, ry, op);
    } else {
        if (region != page_) PDFDelete(region);
        KlSetLastError(kKlErrorMemory);
        failed_ = true;
    }
}
