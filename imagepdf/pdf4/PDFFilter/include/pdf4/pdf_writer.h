// The PDF writer: a PDF 1.6 file whose pages each show one JPEG image. Object numbers
// of the page tree are handed out at Begin; each page's image and content stream are
// written as the page is added; the other objects, the cross-reference table and the
// trailer at Close. Fed by the image-to-PDF driver through PDFExport; writes an engine
// file through PDFOutputStream.
#pragma once

#include "pdf4/pdf_object.h"

#include <pdfreader/pdf_out_stream.h>

#include <cstdint>

struct KlFile;
class KlImage;

// The bytes of the file; every write is checked, and a failed one is remembered.
class PDFOutputStream : public PDFOutStream {
public:
    explicit PDFOutputStream(KlFile* file, int32_t option);
    ~PDFOutputStream() override;
    void close() override {}
    long getPos() override;
    void put(char c) override;
    void printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void write(const void* data, int length) override;
    bool failed() const { return failed_ != 0; }

    KlFile* file_;
    int32_t option_;
    void* buffer_ = nullptr;
    uint8_t failed_ = 0;
};

class PDFEncoder {
public:
    virtual ~PDFEncoder() = default;
    virtual int begin() = 0;
    virtual int encode(uint8_t* destination, int* destination_size, const uint8_t* source, int length) = 0;
    int32_t refs_ = 1;
};

// One zlib pass over the whole source; 0, or the deflate error (-5 when it stopped short).
class PDFFlateEncoder final : public PDFEncoder {
public:
    int begin() override { return 0; }
    int encode(uint8_t* destination, int* destination_size, const uint8_t* source, int length) override;
};

enum PDFFilterKind : int32_t { kPDFFilterFlate = 1, kPDFFilterDCT = 2 };

class PDFWriteStream {
public:
    explicit PDFWriteStream(int32_t filter);
    ~PDFWriteStream();
    void SetData(const uint8_t* data, int length);   // not copied; sets /Length
    bool AppendOwn(const char* text, int length);    // into the stream's own buffer

    PDFObject dict_;
    const uint8_t* data_ = nullptr;
    int32_t length_ = 0;
    int32_t filter_;
    uint8_t* own_ = nullptr;
    int32_t own_used_ = 0;
    int32_t own_capacity_ = 0;
};

struct PDFJpegInfo {
    int32_t width;
    int32_t height;
    int32_t components;
    int32_t colour;     // 0 RGB, 1 grey, 2 CMYK
    const uint8_t* data;
    int32_t length;
};

struct PDFRawImage {
    int32_t width;
    int32_t height;
    int32_t components;
    const uint8_t* pixels;   // width x components x height bytes, rows top first
};

// 1 for data starting FF D8 FF, 0 for "BM", the largest int otherwise (also for 5
// bytes or fewer).
int PDFDataType(const uint8_t* data, int length);

struct PDFRectF {
    float left, top, right, bottom;
};

// One entry of the writer's own cross-reference table.
struct PDFWriterEntry {
    int32_t offset;
    int32_t generation;
    int32_t in_use;
};

enum PDFWriterCode : int {
    kPDFOk = 0, kPDFNoFile = 1, kPDFNoPage = 2, kPDFBadArgument = 3, kPDFBadPage = 9,
    kPDFNoMemory = 11, kPDFCompressFailed = 13, kPDFNotJpeg = 14,
};

class PDFWriter {
public:
    PDFWriter() = default;
    ~PDFWriter();
    // path ending in "XXXXXX": a new file is made from it (name filled in place).
    int Begin(int pages, const PDFRectF& box, char* path);
    int AddObject(void* object);
    int CreatePage(int index);
    int SetPageBoxes(int index, const PDFRectF& box);
    int AddJpegImage(int index, const PDFJpegInfo* info, const PDFRectF& image_box);
    int FinishPage(int index);
    int AddRawImage(int index, const PDFRawImage* raw, const PDFRectF& image_box);
    int AddJpegData(int index, const uint8_t* data, int length, const PDFRectF& image_box);
    // Registers a Helvetica font dictionary; its object number, or 0.
    int NewFont();
    // True when everything reached the file and the file closed cleanly.
    bool Close(int complete);

    uint8_t finished_ = 0;
    int32_t page_count_ = 0;
    int32_t* page_numbers_ = nullptr;
    PDFWriterEntry* xref_ = nullptr;
    void** objects_ = nullptr;
    uint8_t* stream_flags_ = nullptr;
    uint8_t* written_ = nullptr;
    int32_t capacity_ = 0;
    int32_t last_number_ = 0;
    int32_t root_number_ = 1;
    int32_t root_generation_ = 0;
    int32_t pages_number_ = 0;
    float version_ = 1.6f;
    PDFEncoder* unused_encoder_ = nullptr;
    PDFFlateEncoder* flate_ = nullptr;
    uint8_t* compress_buffer_ = nullptr;
    int32_t compress_size_ = 0;
    PDFOutputStream* out_ = nullptr;
    KlFile* file_ = nullptr;
    int32_t image_names_ = 0;
    int32_t fonts_ = 0;
    int32_t info_number_ = 0;

private:
    PDFObject* Object(int number) const { return static_cast<PDFObject*>(objects_[number]); }
    int PlaceImage(int index, int image_number, const PDFRectF& q);
    void WriteValue(const PDFObject& value);
    long WritePlain(int number, const PDFObject& value);
    long WriteStream(int number, const PDFWriteStream& stream);
    void WriteXRefAndTrailer(long startxref);
};

class PDFExport {
public:
    ~PDFExport();
    // 0 without a rectangle or writer; 1 otherwise, even when Begin failed (the holder is
    // then empty and the first page fails).
    int Open(char* path, const int32_t* rect, int pages);
    bool AddImagePage(int page, const int32_t* page_rect, KlImage* image, const int32_t* image_rect);
    // False when the writer was missing or the file could not be finished.
    bool Close(int complete);

    PDFWriter* writer_ = nullptr;
};
