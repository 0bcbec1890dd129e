// The JBIG2Decode filter: the embedded JBIG2 stream of one page (and the segments of its
// JBIG2Globals stream) decoded into a 1-bit page bitmap whose rows are delivered inverted,
// black as 0. Damaged or short data never raises: a segment that cannot be decoded is
// abandoned and the page holds what was decoded before it.
#pragma once

#include "pdfreader/pdf_mq.h"
#include "pdfreader/pdf_stream.h"

#include <cstdint>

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

class PDFJBIG2Decoder final : public PDFFilterStream {
public:
    // Keeps its own copy of globals (a stream object or null).
    PDFJBIG2Decoder(PDFStream* source, PDFObject* globals);
    ~PDFJBIG2Decoder() override;
    int Kind() override { return kPDFJBIG2Stream; }
    void Reset() override;
    void Close() override;
    int NextByte() override;
    int PeekByte() override;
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
    PDFJBIG2Bitmap* DecodeGeneric(int32_t width, int32_t height, int templ, bool tpgdon, const int8_t* at,
                                  const uint8_t* data, uint32_t length);
    void ReadRefinementRegion(const Header& h, const uint8_t* data, uint32_t length);
    PDFJBIG2Bitmap* DecodeRefinement(int32_t width, int32_t height, int templ, bool tpgron, const int8_t* at,
                                     const PDFJBIG2Bitmap* reference, const uint8_t* data, uint32_t length);
    PDFJBIG2Bitmap* DecodeMmr(int32_t width, int32_t height, const uint8_t* data, uint32_t length);
    void PlaceRegion(const Header& h, PDFJBIG2Bitmap* region, int32_t x, int32_t y, int op);

    PDFObject globals_;
    SegmentList global_segments_;
    SegmentList page_segments_;
    SegmentList* current_ = nullptr;
    PDFJBIG2Bitmap* page_ = nullptr;
    uint32_t page_height_ = 0;   // as given: 0xFFFFFFFF for a striped page that grows
    int default_pixel_ = 0;
    int default_op_ = 0;
    PDFMQDecoder mq_;
    uint8_t* generic_contexts_ = nullptr;   // 2^16, the most any template needs
    long read_ = 0;
    long end_ = 0;
};
