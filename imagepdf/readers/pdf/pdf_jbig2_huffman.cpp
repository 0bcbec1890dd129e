// Huffman decoding of the JBIG2 decoder: the standard tables, canonical code assignment,
// table segments and the bit reader.
#include "pdf_jbig2_internal.h"

#include <klcommon/kl_heap.h>
#include <klimage/kl_error.h>

#include <cstring>

namespace {

// These markers stand in the range-length field in place of a bit count. Decode reads 32 bits and
// subtracts them for L, and returns without a value for O. E ends a row list: Standard counts rows
// up to it, and Build refuses it among the rows it is given. The fourth field of a row is the
// code, left 0 here because Build fills it in on its own copy.
constexpr int32_t L = kPDFJBIG2LineLower, O = kPDFJBIG2LineOOB, E = kPDFJBIG2LineEnd;

// {low, prefix length, range length}; lower range lines carry the value below which
// they count, upper range lines are ordinary lines of 32 bits.
const PDFJBIG2HuffmanLine kB1[] = {{0, 1, 4, 0}, {16, 2, 8, 0}, {272, 3, 16, 0}, {65808, 3, 32, 0}, {0, 0, E, 0}};
const PDFJBIG2HuffmanLine kB2[] = {{0, 1, 0, 0}, {1, 2, 0, 0},   {2, 3, 0, 0}, {3, 4, 3, 0},
                                   {11, 5, 6, 0}, {75, 6, 32, 0}, {0, 6, O, 0}, {0, 0, E, 0}};
// Row order decides the codes of rows that share a prefix length. Here the -256 row precedes the L
// row at length 8, so they get 11111110 and 11111111; swapping them would swap their meanings.
const PDFJBIG2HuffmanLine kB3[] = {{-256, 8, 8, 0}, {0, 1, 0, 0},    {1, 2, 0, 0},  {2, 3, 0, 0},
                                   {3, 4, 3, 0},    {11, 5, 6, 0},   {-257, 8, L, 0}, {75, 7, 32, 0},
                                   {0, 6, O, 0},    {0, 0, E, 0}};
const PDFJBIG2HuffmanLine kB4[] = {{1, 1, 0, 0},  {2, 2, 0, 0},   {3, 3, 0, 0}, {4, 4, 3, 0},
                                   {12, 5, 6, 0}, {76, 5, 32, 0}, {0, 0, E, 0}};
const PDFJBIG2HuffmanLine kB5[] = {{-255, 7, 8, 0}, {1, 1, 0, 0},  {2, 2, 0, 0},     {3, 3, 0, 0}, {4, 4, 3, 0},
                                   {12, 5, 6, 0},   {-256, 7, L, 0}, {76, 6, 32, 0}, {0, 0, E, 0}};
const PDFJBIG2HuffmanLine kB6[] = {{-2048, 5, 10, 0}, {-1024, 4, 9, 0}, {-512, 4, 8, 0}, {-256, 4, 7, 0},
                                   {-128, 5, 6, 0},   {-64, 5, 5, 0},   {-32, 4, 5, 0},  {0, 2, 7, 0},
                                   {128, 3, 7, 0},    {256, 3, 8, 0},   {512, 4, 9, 0},  {1024, 4, 10, 0},
                                   {-2049, 6, L, 0},  {2048, 6, 32, 0}, {0, 0, E, 0}};
const PDFJBIG2HuffmanLine kB7[] = {{-1024, 4, 9, 0}, {-512, 3, 8, 0}, {-256, 4, 7, 0}, {-128, 5, 6, 0},
                                   {-64, 5, 5, 0},   {-32, 4, 5, 0},  {0, 4, 5, 0},    {32, 5, 5, 0},
                                   {64, 5, 6, 0},    {128, 4, 7, 0},  {256, 3, 8, 0},  {512, 3, 9, 0},
                                   {1024, 3, 10, 0}, {-1025, 5, L, 0}, {2048, 5, 32, 0}, {0, 0, E, 0}};
// The O row shares prefix length 2 with the row for 0 and 1. It comes later in the list, so that
// row gets code 00 and the O row gets 01.
const PDFJBIG2HuffmanLine kB8[] = {{-15, 8, 3, 0},  {-7, 9, 1, 0},   {-5, 8, 1, 0},   {-3, 9, 0, 0},
                                   {-2, 7, 0, 0},   {-1, 4, 0, 0},   {0, 2, 1, 0},    {2, 5, 0, 0},
                                   {3, 6, 0, 0},    {4, 3, 4, 0},    {20, 6, 1, 0},   {22, 4, 4, 0},
                                   {38, 4, 5, 0},   {70, 5, 6, 0},   {134, 5, 7, 0},  {262, 6, 7, 0},
                                   {390, 7, 8, 0},  {646, 6, 10, 0}, {-16, 9, L, 0},  {1670, 9, 32, 0},
                                   {0, 2, O, 0},    {0, 0, E, 0}};
const PDFJBIG2HuffmanLine kB9[] = {{-31, 8, 4, 0},   {-15, 9, 2, 0},  {-11, 8, 2, 0},  {-7, 9, 1, 0},
                                   {-5, 7, 1, 0},    {-3, 4, 1, 0},   {-1, 3, 1, 0},   {1, 3, 1, 0},
                                   {3, 5, 1, 0},     {5, 6, 1, 0},    {7, 3, 5, 0},    {39, 6, 2, 0},
                                   {43, 4, 5, 0},    {75, 4, 6, 0},   {139, 5, 7, 0},  {267, 5, 8, 0},
                                   {523, 6, 8, 0},   {779, 7, 9, 0},  {1291, 6, 11, 0}, {-32, 9, L, 0},
                                   {3339, 9, 32, 0}, {0, 2, O, 0},    {0, 0, E, 0}};
const PDFJBIG2HuffmanLine kB10[] = {{-21, 7, 4, 0},   {-5, 8, 0, 0},    {-4, 7, 0, 0},    {-3, 5, 0, 0},
                                    {-2, 2, 2, 0},    {2, 5, 0, 0},     {3, 6, 0, 0},     {4, 7, 0, 0},
                                    {5, 8, 0, 0},     {6, 2, 6, 0},     {70, 5, 5, 0},    {102, 6, 5, 0},
                                    {134, 6, 6, 0},   {198, 6, 7, 0},   {326, 6, 8, 0},   {582, 6, 9, 0},
                                    {1094, 6, 10, 0}, {2118, 7, 11, 0}, {-22, 8, L, 0},   {4166, 8, 32, 0},
                                    {0, 2, O, 0},     {0, 0, E, 0}};
const PDFJBIG2HuffmanLine kB11[] = {{1, 1, 0, 0},  {2, 2, 1, 0},  {4, 4, 0, 0},  {5, 4, 1, 0},   {7, 5, 1, 0},
                                    {9, 5, 2, 0},  {13, 6, 2, 0}, {17, 7, 2, 0}, {21, 7, 3, 0},  {29, 7, 4, 0},
                                    {45, 7, 5, 0}, {77, 7, 6, 0}, {141, 7, 32, 0}, {0, 0, E, 0}};
const PDFJBIG2HuffmanLine kB12[] = {{1, 1, 0, 0},  {2, 2, 0, 0},  {3, 3, 1, 0},  {5, 5, 0, 0},  {6, 5, 1, 0},
                                    {8, 6, 1, 0},  {10, 7, 0, 0}, {11, 7, 1, 0}, {13, 7, 2, 0}, {17, 7, 3, 0},
                                    {25, 7, 4, 0}, {41, 8, 5, 0}, {73, 8, 32, 0}, {0, 0, E, 0}};
const PDFJBIG2HuffmanLine kB13[] = {{1, 1, 0, 0},  {2, 3, 0, 0},  {3, 4, 0, 0},  {4, 5, 0, 0},  {5, 4, 1, 0},
                                    {7, 3, 3, 0},  {15, 6, 1, 0}, {17, 6, 2, 0}, {21, 6, 3, 0}, {29, 6, 4, 0},
                                    {45, 6, 5, 0}, {77, 7, 6, 0}, {141, 7, 32, 0}, {0, 0, E, 0}};
// With no L row and no 32-bit row, this table yields just -2 to 2, with no bits after the prefix:
// 0 is coded 0, and -2, -1, 1 and 2 are 100, 101, 110 and 111.
const PDFJBIG2HuffmanLine kB14[] = {{-2, 3, 0, 0}, {-1, 3, 0, 0}, {0, 1, 0, 0}, {1, 3, 0, 0}, {2, 3, 0, 0},
                                    {0, 0, E, 0}};
const PDFJBIG2HuffmanLine kB15[] = {{-24, 7, 4, 0}, {-8, 6, 2, 0},  {-4, 5, 1, 0},  {-2, 4, 0, 0},
                                    {-1, 3, 0, 0},  {0, 1, 0, 0},   {1, 3, 0, 0},   {2, 4, 0, 0},
                                    {3, 5, 1, 0},   {5, 6, 2, 0},   {9, 7, 4, 0},   {-25, 7, L, 0},
                                    {25, 7, 32, 0}, {0, 0, E, 0}};

// Slot 0 is null so that a table's number is its index.
const PDFJBIG2HuffmanLine* const kTables[16] = {nullptr, kB1,  kB2,  kB3,  kB4,  kB5,  kB6,  kB7,
                                                kB8,     kB9,  kB10, kB11, kB12, kB13, kB14, kB15};

}  // namespace

const PDFJBIG2HuffmanLine* PDFJBIG2StandardTable(int n) { return n >= 1 && n <= 15 ? kTables[n] : nullptr; }

// Takes bits from the high end of each byte: with 0xA0 at the start of a byte, reading 3 gives
// binary 101, which is 5. A read that would pass the end fails before the position or *value
// changes. Reading 0 bits succeeds and gives 0, which Decode relies on for rows with no range
// bits.
bool PDFJBIG2Bits::Read(int n, uint32_t* value) {
    if (n < 0 || n > 32 || bit + n > static_cast<uint64_t>(length) * 8) return false;
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit) v = v << 1 | (data[bit >> 3] >> (7 - (bit & 7)) & 1);
    *value = v;
    return true;
}

PDFJBIG2CodeTable::~PDFJBIG2CodeTable() {
    PDFFree(lines_);
    PDFFree(order_);
}

// Makes the table's own copy of the rows, checks them, then assigns codes. The caller keeps
// ownership of its array, and count leaves out the end row. A previous build is freed first. After
// a failure count_ stays 0, and both callers here delete the table.
bool PDFJBIG2CodeTable::Build(const PDFJBIG2HuffmanLine* lines, int32_t count) {
    PDFFree(lines_);
    PDFFree(order_);
    // The extra element holds the end row written once the codes are assigned.
    lines_ = static_cast<PDFJBIG2HuffmanLine*>(PDFMallocN(count + 1, sizeof(PDFJBIG2HuffmanLine)));
    order_ = static_cast<int32_t*>(PDFMallocN(count + 1, sizeof(int32_t)));
    count_ = 0;
    if (!lines_ || !order_) {
        KlSetLastError(kKlErrorMemory);
        return false;
    }
    memcpy(lines_, lines, static_cast<size_t>(count) * sizeof(PDFJBIG2HuffmanLine));
    memset(per_length_, 0, sizeof(per_length_));
    for (int32_t i = 0; i < count; ++i) {
        const PDFJBIG2HuffmanLine& l = lines_[i];
        if (l.prefix_length < 0 || l.prefix_length > kMaxPrefix || l.range_length < kPDFJBIG2LineLower ||
            l.range_length == kPDFJBIG2LineEnd || l.range_length > 32)
            return false;
        ++per_length_[l.prefix_length];
    }
    // Canonical codes: each length's first code follows the previous length's last, and
    // lines of one length take consecutive codes in their order.
    uint32_t code = 0;
    int32_t index = 0;
    // Prefix length 0 marks a row that has no code. Were such rows still counted, two of them
    // would make the first code of length 1 equal (0 + 2) << 1 = 4, which does not fit in one bit.
    per_length_[0] = 0;
    for (int len = 1; len <= kMaxPrefix; ++len) {
        // For kB1, with lengths 1, 2, 3 and 3, the first codes come out as 0, then (0 + 1) << 1 =
        // 2, then (2 + 1) << 1 = 6, so the rows read as 0, 10, 110 and 111.
        code = (code + static_cast<uint32_t>(per_length_[len - 1])) << 1;
        first_code_[len] = code;
        first_index_[len] = index;
        uint32_t c = code;
        for (int32_t i = 0; i < count; ++i)
            if (lines_[i].prefix_length == len) {
                lines_[i].code = c++;
                // order_ lists row numbers grouped by prefix length, and first_index_ tells where
                // each group starts. Decode can then go from a code to its row without searching.
                order_[index++] = i;
            }
        // A damaged table may ask for more codes than the length holds: those lines can
        // never be read, and the search below stays within the lines there are.
    }
    count_ = count;
    lines_[count] = {0, 0, kPDFJBIG2LineEnd, 0};
    return true;
}

// Returns 1 with *value set, 0 for an out-of-band row, and -1 when the bits run out, no code
// matches or the result does not fit 32 bits. *value is written only for 1. Bits already taken are
// not given back on failure.
int PDFJBIG2CodeTable::Decode(PDFJBIG2Bits* bits, int32_t* value) const {
    uint32_t code = 0;
    for (int len = 1; len <= kMaxPrefix; ++len) {
        uint32_t b;
        if (!bits->Read(1, &b)) return -1;
        code = code << 1 | b;
        // The test against the first code must precede the subtraction, which is unsigned and
        // would wrap for a smaller code.
        if (per_length_[len] == 0 || code < first_code_[len] ||
            code - first_code_[len] >= static_cast<uint32_t>(per_length_[len]))
            continue;
        const PDFJBIG2HuffmanLine& l = lines_[order_[first_index_[len] + static_cast<int32_t>(code - first_code_[len])]];
        if (l.range_length == kPDFJBIG2LineOOB) return 0;
        int range = l.range_length == kPDFJBIG2LineLower ? 32 : l.range_length;
        uint32_t offset = 0;
        if (!bits->Read(range, &offset)) return -1;
        // With kB1, prefix 10 followed by 00000101 gives 16 + 5 = 21. With the L row of kB3, an
        // offset of 3 gives -257 - 3 = -260.
        int64_t v = l.range_length == kPDFJBIG2LineLower ? static_cast<int64_t>(l.low) - offset
                                                          : static_cast<int64_t>(l.low) + offset;
        // A 32-bit offset can carry the sum past the int32_t range, so it is formed in 64 bits and
        // checked before narrowing.
        if (v < INT32_MIN || v > INT32_MAX) return -1;
        *value = static_cast<int32_t>(v);
        return 1;
    }
    return -1;
}

// Builds a standard table on first use and keeps it in standard_, so later calls return the same
// object and callers must not delete it. A failed build leaves the slot empty, and the next call
// tries again.
const PDFJBIG2CodeTable* PDFJBIG2Decoder::Standard(int n) {
    if (n < 1 || n > 15) return nullptr;
    if (!standard_[n]) {
        auto* t = PDFNew<PDFJBIG2CodeTable>(0u);
        if (!t) {
            KlSetLastError(kKlErrorMemory);
            return nullptr;
        }
        const PDFJBIG2HuffmanLine* lines = PDFJBIG2StandardTable(n);
        int32_t count = 0;
        while (lines[count].range_length != kPDFJBIG2LineEnd) ++count;
        if (!t->Build(lines, count)) {
            PDFDelete(t);
            return nullptr;
        }
        standard_[n] = t;
    }
    return standard_[n];
}

// A table selection of a region or dictionary: a standard table, or (the selection 3, or 1
// for the one-bit fields) the next code-table segment among those the segment refers to.
const PDFJBIG2CodeTable* PDFJBIG2Decoder::PickTable(const Header& h, int selection, const int* standard,
                                                    int* custom_index) {
    if (standard[selection] > 0) return Standard(standard[selection]);
    if (standard[selection] < 0) return nullptr;
    int seen = 0;
    for (uint32_t i = 0; i < h.ref_count; ++i) {
        PDFJBIG2Segment* s = Find(h.Ref(i));
        // seen advances only on code-table segments, because the type test comes first; other
        // referred segments do not shift the numbering.
        if (s && s->type_ == kPDFJBIG2CodeTable && seen++ == *custom_index) {
            ++*custom_index;
            return static_cast<PDFJBIG2CodeTable*>(s);
        }
    }
    return nullptr;
}

// Turns a code-table segment into rows and registers the built table under the segment's number.
// Bad or truncated data adds nothing, so a later PickTable does not find this table.
void PDFJBIG2Decoder::ReadCodeTable(const Header& h, const uint8_t* data, uint32_t length) {
    if (length < 9) return;
    int flags = data[0];
    bool oob = flags & 1;
    // Both widths are stored less one: flags of 0x42 give 2 prefix bits, 5 range bits and no
    // out-of-band row.
    int prefix_bits = (flags >> 1 & 7) + 1, range_bits = (flags >> 4 & 7) + 1;
    auto low = static_cast<int32_t>(PDFJBIG2Be32(data + 1)), high = static_cast<int32_t>(PDFJBIG2Be32(data + 5));
    if (low >= high) return;
    PDFJBIG2Bits bits{data + 9, length - 9, 0};
    // Every line takes at least prefix_bits + range_bits bits, so the segment's length
    // bounds the table before anything is allocated.
    uint64_t most = static_cast<uint64_t>(bits.length) * 8 / static_cast<uint64_t>(prefix_bits + range_bits) + 3;
    if (most > 1u << 20) return;
    auto* lines = static_cast<PDFJBIG2HuffmanLine*>(PDFMallocN(static_cast<int>(most), sizeof(PDFJBIG2HuffmanLine)));
    if (!lines) {
        KlSetLastError(kKlErrorMemory);
        return;
    }
    int32_t n = 0;
    bool ok = true;
    // Kept in 64 bits because a row may span up to 2^32 values, which would overflow int32_t
    // before the loop test sees it.
    int64_t current = low;
    while (ok && current < high) {
        uint32_t p, r;
        ok = bits.Read(prefix_bits, &p) && bits.Read(range_bits, &r) && r <= 32 && static_cast<uint64_t>(n) < most - 3;
        if (!ok) break;
        lines[n++] = {static_cast<int32_t>(current), static_cast<int32_t>(p), static_cast<int32_t>(r), 0};
        // Rows store no start value; each begins where the one before ended. From 0, a range
        // length of 4 covers 0 to 15 and the next row starts at 16.
        current += static_cast<int64_t>(1) << r;
    }
    uint32_t p;
    // The lower row starts at low - 1 since Decode subtracts from it and an offset of 0 must give
    // the first value below the table. At INT32_MIN the subtraction would overflow, so low itself
    // is used.
    if (ok && (ok = bits.Read(prefix_bits, &p))) lines[n++] = {low == INT32_MIN ? low : low - 1, static_cast<int32_t>(p), kPDFJBIG2LineLower, 0};
    if (ok && (ok = bits.Read(prefix_bits, &p))) lines[n++] = {high, static_cast<int32_t>(p), 32, 0};
    // These closing prefixes must be read in this order, lower, upper, then out-of-band, since
    // they have no labels in the stream.
    if (ok && oob && (ok = bits.Read(prefix_bits, &p))) lines[n++] = {0, static_cast<int32_t>(p), kPDFJBIG2LineOOB, 0};
    if (ok) {
        auto* table = PDFNew<PDFJBIG2CodeTable>(h.number);
        if (!table) KlSetLastError(kKlErrorMemory);
        else if (!table->Build(lines, n)) PDFDelete(table);
        else Add(current_, table);
    }
    // Build copied the rows, so this scratch array is freed whether or not a table was added.
    PDFFree(lines);
}
