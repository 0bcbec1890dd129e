// The JBIG2Decode filter: the embedded JBIG2 stream of one page (and the segments of its
// JBIG2Globals stream) decoded into a 1-bit page bitmap whose rows are delivered inverted,
// black as 0. Damaged or short data never raises: a segment that cannot be decoded is
// abandoned and the page holds what was decoded before it. A halftone region whose work
// passes kPDFJBIG2MaxRegionWork, or whose memory the engine heap refuses, fails the whole
// stream instead (no page, last error kKlErrorInvalid or -1): its page would come out
// without it, short or blank where it stood.
#pragma once

#include "pdfreader/pdf_mq.h"
#include "pdfreader/pdf_stream.h"

#include <cstdint>

// Steps a halftone region may take: a step per grid cell, per coded cell of each gray
// plane and per byte row of a pattern drawn inside the region. Cells skipped or drawn
// wholly outside cost next to nothing; a 1,200 dpi page-sized grid of 4 x 4 patterns in
// eight planes takes under a third of it.
constexpr uint64_t kPDFJBIG2MaxRegionWork = uint64_t{1} << 28;

// Segment type codes of the objects a decoder keeps.
enum PDFJBIG2SegmentType : int32_t {
    kPDFJBIG2Bitmap = 0, kPDFJBIG2SymbolDict = 1, kPDFJBIG2PatternDict = 2, kPDFJBIG2CodeTable = 3,
};

class PDFJBIG2Segment {
public:
    PDFJBIG2Segment(uint32_t number, int32_t type) : number_(number), type_(type) {}
    virtual ~PDFJBIG2Segment() = default;
    uint32_t number_;
    int32_t type_;
};

// 1-bit pixels, bit 7 of a byte leftmost, 1 black; one zero byte trails the rows.
class PDFJBIG2Bitmap final : public PDFJBIG2Segment {
public:
    // Without data when the size is out of range or memory runs out (last error -1).
    PDFJBIG2Bitmap(uint32_t number, int32_t width, int32_t height);
    ~PDFJBIG2Bitmap() override;
    bool HasData() const { return data_ != nullptr; }
    void Clear();
    void Fill();
    int Pixel(int32_t x, int32_t y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
        return data_[static_cast<long>(y) * line_ + (x >> 3)] >> (7 - (x & 7)) & 1;
    }
    void SetPixel(int32_t x, int32_t y) { data_[static_cast<long>(y) * line_ + (x >> 3)] |= 0x80 >> (x & 7); }
    // Operator 0 OR, 1 AND, 2 XOR, 3 XNOR, 4 REPLACE; clipped to this bitmap.
    void Combine(const PDFJBIG2Bitmap* other, int32_t x, int32_t y, int op);
    // False (bitmap unchanged) when the new byte count passes 31 bits or memory runs out.
    bool Expand(int32_t new_height, int pixel);
    // A new bitmap of (x, y, w, h); pixels outside this one are 0. Null when it cannot be made.
    PDFJBIG2Bitmap* Slice(int32_t x, int32_t y, int32_t w, int32_t h) const;
    uint8_t* Row(int32_t y) { return data_ + static_cast<long>(y) * line_; }

    int32_t width_;
    int32_t height_;
    int32_t line_;
    uint8_t* data_ = nullptr;
};

// One line of a Huffman code table. range_length -1 ends a table, -2 marks the
// out-of-band line and -3 the lower range line (values below low, counted downwards);
// a prefix length of 0 means the line has no code.
struct PDFJBIG2HuffmanLine {
    int32_t low;
    int32_t prefix_length;
    int32_t range_length;
    uint32_t code;
};
constexpr int32_t kPDFJBIG2LineEnd = -1, kPDFJBIG2LineOOB = -2, kPDFJBIG2LineLower = -3;
// The standard tables B.1 to B.15 (n = 1..15), each ending with its end line; codes are
// assigned by PDFJBIG2CodeTable. Null for any other n.
const PDFJBIG2HuffmanLine* PDFJBIG2StandardTable(int n);

// Bits of a segment's data, most significant first. Reads past the end fail.
struct PDFJBIG2Bits {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    uint64_t bit = 0;
    bool Read(int n, uint32_t* value);
    void Align() { bit = (bit + 7) & ~static_cast<uint64_t>(7); }
    uint32_t BytePosition() const { return static_cast<uint32_t>((bit + 7) >> 3); }
    uint32_t Remaining() const { return length > BytePosition() ? length - BytePosition() : 0; }
};

// A Huffman table with canonical prefix codes (segment type 53, or a standard table).
class PDFJBIG2CodeTable final : public PDFJBIG2Segment {
public:
    static constexpr int kMaxPrefix = 32;
    explicit PDFJBIG2CodeTable(uint32_t number) : PDFJBIG2Segment(number, kPDFJBIG2CodeTable) {}
    ~PDFJBIG2CodeTable() override;
    // Takes count lines (without the end line), assigns their codes; false when memory runs
    // out or a prefix or range length is out of range.
    bool Build(const PDFJBIG2HuffmanLine* lines, int32_t count);
    // 1 with the value, 0 for the out-of-band line, -1 when the bits run out or the value
    // does not fit 32 bits.
    int Decode(PDFJBIG2Bits* bits, int32_t* value) const;

private:
    PDFJBIG2HuffmanLine* lines_ = nullptr;
    int32_t count_ = 0;
    int32_t* order_ = nullptr;   // line indexes by prefix length, then code
    uint32_t first_code_[kMaxPrefix + 1] = {};
    int32_t first_index_[kMaxPrefix + 1] = {};
    int32_t per_length_[kMaxPrefix + 1] = {};
};

// The bitmaps a dictionary segment keeps (and frees).
class PDFJBIG2BitmapList : public PDFJBIG2Segment {
public:
    PDFJBIG2BitmapList(uint32_t number, int32_t type) : PDFJBIG2Segment(number, type) {}
    ~PDFJBIG2BitmapList() override;
    uint32_t count_ = 0;
    PDFJBIG2Bitmap** items_ = nullptr;
};

// Exported symbols of a symbol dictionary, with the bitmap contexts it retains.
class PDFJBIG2SymbolDict final : public PDFJBIG2BitmapList {
public:
    explicit PDFJBIG2SymbolDict(uint32_t number) : PDFJBIG2BitmapList(number, kPDFJBIG2SymbolDict) {}
    ~PDFJBIG2SymbolDict() override;
    uint8_t* generic_contexts_ = nullptr;      // 2^16 bytes when retained
    uint8_t* refinement_contexts_ = nullptr;   // 2^13 bytes when retained
};

// The patterns of a pattern dictionary (the list's items), all of one size.
class PDFJBIG2PatternDict final : public PDFJBIG2BitmapList {
public:
    explicit PDFJBIG2PatternDict(uint32_t number) : PDFJBIG2BitmapList(number, kPDFJBIG2PatternDict) {}
};

class PDFJBIG2Decoder final : public PDFFilterStream {
public:
    // Keeps its own copy of globals (a stream object or null).
    PDFJBIG2Decoder(PDFStream* source, PDFObject* globals);
    ~PDFJBIG2Decoder() override;
    int Kind() override { return kPDFJBIG2Stream; }
    void Reset() override;
    void Close() override;
    // Called once per byte of the page. Inline, so that a host holding the decoder as its
    // own type reads the page without a call a byte; through PDFStream the call stays
    // virtual, and that copy is aligned to lie in one fetch block (one straddling two cost a
    // third more per byte). The step is stored before the end is tested, and taken back at
    // the end, so that a host's loop may keep the position in a register and store it once
    // when it leaves; the end may be stepped past because a bitmap has a trailing byte and
    // kNoPage is a byte of its own.
    [[gnu::aligned(64)]] int NextByte() override {
        const uint8_t* at = next_;
        next_ = at + 1;
        if (at >= stop_) {
            next_ = at;
            return -1;
        }
        return *at ^ 0xFF;
    }
    int PeekByte() override { return next_ < stop_ ? *next_ ^ 0xFF : -1; }
    long Tell() override;
    PDFString* PSFilterText(int, const char*) override { return nullptr; }

private:
    struct SegmentList {
        PDFJBIG2Segment** items = nullptr;
        int32_t count = 0;
        int32_t capacity = 0;
    };
    struct Header;

    void FreeSegments(SegmentList* list);
    void FreePage();
    bool Add(SegmentList* list, PDFJBIG2Segment* segment);
    PDFJBIG2Segment* Find(uint32_t number);
    void ReadSegments(PDFStream* stream, SegmentList* list);
    void ReadPageInfo(const uint8_t* data, uint32_t length);
    void ReadGenericRegion(const Header& h, const uint8_t* data, uint32_t length);
    // Into a new bitmap, or into the page when it is given (see PageAsRegion).
    PDFJBIG2Bitmap* DecodeGeneric(int32_t width, int32_t height, int templ, bool tpgdon, const int* at,
                                  const uint8_t* data, uint32_t length, PDFJBIG2Bitmap* into = nullptr);
    void ReadRefinementRegion(const Header& h, const uint8_t* data, uint32_t length);
    PDFJBIG2Bitmap* DecodeRefinement(int32_t width, int32_t height, int templ, bool tpgron, const int* at,
                                     const PDFJBIG2Bitmap* reference, const uint8_t* data, uint32_t length);
    PDFJBIG2Bitmap* DecodeMmr(int32_t width, int32_t height, const uint8_t* data, uint32_t length,
                              uint32_t* taken = nullptr);
    void PlaceRegion(const Header& h, PDFJBIG2Bitmap* region, int32_t x, int32_t y, int op);
    // The page itself, to decode a region straight into, when placing the region would
    // only replace the page by it; null when the region needs a bitmap of its own.
    PDFJBIG2Bitmap* PageAsRegion(const Header& h, int32_t x, int32_t y, uint32_t width, uint32_t height, int op,
                                 int region_pixel);
    // Generic and refinement coding into b with the MQ decoder and contexts as they stand.
    void GenericBits(PDFJBIG2Bitmap* b, int templ, bool tpgdon, const int* at, const PDFJBIG2Bitmap* skip);
    void RefinementBits(PDFJBIG2Bitmap* b, int templ, bool tpgron, const int* at, const PDFJBIG2Bitmap* ref,
                        int32_t dx, int32_t dy);
    bool DecodeInt(int which, int32_t* value);
    uint32_t DecodeId();
    bool ResetIdContexts(int code_length);
    const PDFJBIG2CodeTable* Standard(int n);
    const PDFJBIG2CodeTable* PickTable(const Header& h, int selection, const int* standard, int* custom_index);
    struct TextParams;
    PDFJBIG2Bitmap* DecodeText(const TextParams& p, PDFJBIG2Bitmap* const* symbols, uint32_t count,
                               PDFJBIG2Bitmap* into = nullptr);
    uint32_t CollectSymbols(const Header& h, PDFJBIG2Bitmap*** symbols);
    void ReadSymbolDict(const Header& h, const uint8_t* data, uint32_t length);
    void ReadTextRegion(const Header& h, const uint8_t* data, uint32_t length);
    void ReadCodeTable(const Header& h, const uint8_t* data, uint32_t length);
    void ReadPatternDict(const Header& h, const uint8_t* data, uint32_t length);
    void ReadHalftoneRegion(const Header& h, const uint8_t* data, uint32_t length);

    PDFObject globals_;
    SegmentList global_segments_;
    SegmentList page_segments_;
    SegmentList* current_ = nullptr;
    PDFJBIG2Bitmap* page_ = nullptr;
    uint32_t page_height_ = 0;   // as given: 0xFFFFFFFF for a striped page that grows
    bool failed_ = false;        // a region was refused: the stream gives no page
    bool page_blank_ = false;    // the page holds only its default pixel: no region placed yet
    int default_pixel_ = 0;
    int default_op_ = 0;
    PDFMQDecoder mq_;
    uint8_t* generic_contexts_ = nullptr;   // 2^16, the most any template needs
    uint8_t* refinement_contexts_ = nullptr;   // 2^13
    uint8_t* int_contexts_ = nullptr;   // thirteen integer decoders of 512 each
    uint8_t* id_contexts_ = nullptr;    // the symbol-ID decoder, 2^(code length + 1)
    int id_bits_ = 0;
    PDFJBIG2CodeTable* standard_[16] = {};
    PDFJBIG2Bits bits_;   // the Huffman-coded data of the segment in hand
    // The page's bytes still to deliver: a pointer pair, so that a byte costs one load, one
    // compare and one store of the position (the page is read a byte per call). Without a
    // page both stand at kNoPage.
    static constexpr uint8_t kNoPage[1] = {0};
    const uint8_t* next_ = kNoPage;
    const uint8_t* stop_ = kNoPage;
};
