// The PDF reader's streams: every byte of a document is read through this reference-
// counted family. Base streams give the raw bytes of an engine file, a memory block or a
// window of another stream; filter streams decode the stream beneath them (they own it);
// PDFMakeFilters builds the chain a stream dictionary names. Everything lives on the
// engine heap (PDFNew / PDFStreamRelease) and runs on engine tasks.
#pragma once

#include "pdfreader/pdf_out_stream.h"

#include <pdf4/pdf_object.h>

#include <cstdint>

struct KlFile;
class PDFBaseStream;

// Stream kinds, as Kind gives them.
enum PDFStreamKind : int32_t {
    kPDFFileStream = 0, kPDFHexStream = 1, kPDFA85Stream = 2, kPDFLZWStream = 3, kPDFRunLengthStream = 4,
    kPDFCCITTStream = 5, kPDFDCTStream = 6, kPDFFlateStream = 7, kPDFJBIG2Stream = 8, kPDFJPXStream = 9,
    kPDFBufferStream = 10, kPDFOtherStream = 11,
};

class PDFStream {
public:
    PDFStream() = default;
    PDFStream(const PDFStream&) = delete;
    PDFStream& operator=(const PDFStream&) = delete;
    virtual ~PDFStream();
    virtual int Kind() = 0;
    virtual void Reset() = 0;
    virtual void Close() {}
    virtual int NextByte() = 0;
    virtual int PeekByte() = 0;
    virtual int NextRawByte() { return -1; }
    virtual int NextSourceByte() = 0;
    virtual void ResetSource() = 0;
    // Up to size - 1 bytes and a NUL; the line ends after LF, CR or CR LF. Null at the end.
    virtual char* ReadLine(char* buffer, int size);
    virtual long Tell() = 0;
    // direction < 0: position counts back from the end.
    virtual void Seek(long position, int direction) = 0;
    // The PostScript text that decodes this chain at a language level; null when none can.
    virtual PDFString* PSFilterText(int level, const char* indent);
    virtual bool IsBinary(bool last) = 0;
    virtual PDFBaseStream* BaseStream() = 0;
    virtual PDFStream* UndecodedStream() = 0;
    virtual PDFDict* Dict() = 0;
    virtual bool IsEncoder() { return false; }
    virtual void ImageParams(int32_t* bits, int32_t* colour_space) { (void)bits; (void)colour_space; }
    virtual PDFStream* NextStream() { return nullptr; }

    int32_t refs_ = 1;
};

// The most filters one stream dictionary may stack. Every read goes down the whole chain
// on the task's stack, and a real file never needs more than a handful: a longer Filter
// array gives a stream without data and sets the last error to kKlErrorInvalid.
constexpr int kPDFMaxFilters = 16;

// Drops one reference; the last one destroys the stream. Null is ignored.
void PDFStreamRelease(PDFStream* stream);
// Every byte a stream gives from where it stands, on the engine heap; null (length 0)
// when there is none or memory runs out (last error -1).
uint8_t* PDFGatherBytes(PDFStream* stream, long* length);

class PDFBaseStream : public PDFStream {
public:
    // Takes over dict (kind none when there is none).
    PDFBaseStream(PDFObject* dict, long length);
    ~PDFBaseStream() override;
    int NextSourceByte() override { return NextByte(); }
    void ResetSource() override { Reset(); }
    bool IsBinary(bool last) override { return last; }
    PDFBaseStream* BaseStream() override { return this; }
    PDFStream* UndecodedStream() override { return this; }
    PDFDict* Dict() override { return dict_.IsDict() ? dict_.GetDict() : nullptr; }
    // A new base stream of the same class over a window (takes over dict); null when the
    // class cannot make one or memory runs out.
    virtual PDFBaseStream* SubStream(long start, bool limited, long length, PDFObject* dict) = 0;
    virtual const char* FileName() { return nullptr; }
    virtual long Length() { return length_; }
    virtual long Start() = 0;
    virtual void MoveStart(long delta) = 0;

    PDFObject dict_;
    long length_;
};

class PDFFileStream final : public PDFBaseStream {
public:
    static constexpr int kBufferSize = 1024;
    PDFFileStream(KlFile* file, long start, bool limited, long length, PDFObject* dict);
    int Kind() override { return kPDFFileStream; }
    void Reset() override;
    void Close() override;
    int NextByte() override;
    int PeekByte() override;
    long Tell() override { return buffer_offset_ + read_; }
    void Seek(long position, int direction) override;
    PDFBaseStream* SubStream(long start, bool limited, long length, PDFObject* dict) override;
    long Start() override { return start_; }
    void MoveStart(long delta) override;
    // The unread part of the buffer and its length.
    const uint8_t* Buffer(int* filled);
    // Up to n bytes; the count, or -1 when nothing came.
    int ReadBlock(uint8_t* to, int n);

private:
    bool Fill();

    KlFile* file_;
    long start_;
    bool limited_;
    uint8_t buffer_[kBufferSize];
    int read_ = 0;
    int end_ = 0;
    long buffer_offset_;
    long saved_position_ = 0;
    bool saved_ = false;
};

class PDFMemoryStream final : public PDFBaseStream {
public:
    PDFMemoryStream(const uint8_t* block, long start, long length, PDFObject* dict);
    ~PDFMemoryStream() override;
    int Kind() override { return kPDFOtherStream; }
    void Reset() override { read_ = start_; }
    int NextByte() override { return read_ < end_ ? block_[read_++] : -1; }
    int PeekByte() override { return read_ < end_ ? block_[read_] : -1; }
    long Tell() override { return read_; }
    void Seek(long position, int direction) override;
    PDFBaseStream* SubStream(long start, bool limited, long length, PDFObject* dict) override;
    long Start() override { return start_; }
    void MoveStart(long delta) override;
    // The block is freed with the stream (PDFFree) when set.
    void SetOwnsBlock(bool owns) { owns_ = owns; }
    const uint8_t* Block(long* length) {
        *length = end_ - start_;
        return block_ + start_;
    }
    // Up to n bytes; the count, or -1 when nothing came.
    int ReadBlock(uint8_t* to, int n);

private:
    const uint8_t* block_;
    long start_;
    long end_;
    long read_;
    bool owns_ = false;
};

// A window on another stream from its current position; the source is not owned.
class PDFEmbeddedStream final : public PDFBaseStream {
public:
    PDFEmbeddedStream(PDFStream* source, bool limited, long length, PDFObject* dict);
    int Kind() override { return source_->Kind(); }
    void Reset() override {}
    int NextByte() override;
    int PeekByte() override;
    long Tell() override { return source_->Tell(); }
    void Seek(long, int) override {}
    PDFBaseStream* SubStream(long, bool, long, PDFObject* dict) override;
    long Start() override { return 0; }
    void MoveStart(long) override {}

private:
    PDFStream* source_;
    bool limited_;
    long left_;
};

// Bytes gathered in memory under an identifier; the optional source is owned.
class PDFBufferStream final : public PDFBaseStream {
public:
    PDFBufferStream(int32_t id, PDFStream* source);
    ~PDFBufferStream() override;
    int Kind() override { return kPDFBufferStream; }
    void Reset() override { position_ = 0; }
    void Close() override;
    int NextByte() override { return position_ < size_ ? block_[position_++] : -1; }
    int PeekByte() override { return position_ < size_ ? block_[position_] : -1; }
    long Tell() override { return position_; }
    void Seek(long position, int direction) override;
    PDFBaseStream* SubStream(long, bool, long, PDFObject* dict) override;
    long Start() override { return 0; }
    void MoveStart(long) override {}
    // False when the block cannot grow (block, size and identifier cleared, last error -1).
    bool Append(const uint8_t* bytes, int n);
    int32_t Id() const { return id_; }

    uint8_t* block_ = nullptr;
    int32_t size_ = 0;
    int32_t position_ = 0;
    int32_t id_;
    bool shared_ = false;   // a view on another buffer stream's block
    PDFStream* source_;
};

class PDFBufferStreamSet {
public:
    PDFBufferStreamSet() = default;
    PDFBufferStreamSet(const PDFBufferStreamSet&) = delete;
    PDFBufferStreamSet& operator=(const PDFBufferStreamSet&) = delete;
    ~PDFBufferStreamSet();
    // A new empty buffer stream kept by the set; null when memory runs out.
    PDFBufferStream* Add(int32_t id);
    // A new stream over the bytes of the buffer with the id (position 0), which the caller
    // releases; null when no buffer has the id.
    PDFBufferStream* Open(int32_t id);

private:
    PDFBufferStream** streams_ = nullptr;
    int32_t count_ = 0;
};

// A decoding stream over a source it owns.
class PDFFilterStream : public PDFStream {
public:
    explicit PDFFilterStream(PDFStream* source) : source_(source) {}
    ~PDFFilterStream() override;
    void Close() override { source_->Close(); }
    int NextSourceByte() override { return source_->NextSourceByte(); }
    void ResetSource() override { source_->ResetSource(); }
    long Tell() override { return source_->Tell(); }
    void Seek(long, int) override {}
    bool IsBinary(bool) override { return source_->IsBinary(true); }
    PDFBaseStream* BaseStream() override { return source_->BaseStream(); }
    PDFStream* UndecodedStream() override { return source_->UndecodedStream(); }
    PDFDict* Dict() override { return source_->Dict(); }

    PDFStream* source_;

protected:
    // The source's text plus the indent and text, or null when the source gives none.
    PDFString* ChainText(int level, const char* indent, const char* text);
};

// Stands where a filter cannot be made: no data.
class PDFEndStream final : public PDFFilterStream {
public:
    explicit PDFEndStream(PDFStream* source) : PDFFilterStream(source) {}
    int Kind() override { return kPDFOtherStream; }
    void Reset() override {}
    int NextByte() override { return -1; }
    int PeekByte() override { return -1; }
    PDFString* PSFilterText(int, const char*) override { return nullptr; }
};

// The filter chain of a stream dictionary over source, which the chain takes over. Null
// only when memory runs out (what was built is then released and last error is -1).
PDFStream* PDFMakeFilters(PDFStream* source, PDFDict* dict);
// One filter by name over source (which it takes over); null when memory runs out (the
// source is then released).
PDFStream* PDFMakeFilter(const char* name, PDFStream* source, PDFObject* params);

// Encoders: they read a source and give encoded bytes; a source that is itself an
// encoder is owned, any other is not.
class PDFEncoderStream : public PDFFilterStream {
public:
    explicit PDFEncoderStream(PDFStream* source) : PDFFilterStream(source) {}
    ~PDFEncoderStream() override;
    int Kind() override { return kPDFOtherStream; }
    void Reset() override;
    int NextByte() override;
    int PeekByte() override;
    bool IsEncoder() override { return true; }
    PDFString* PSFilterText(int, const char*) override { return nullptr; }

protected:
    // Fills out_ with the next encoded bytes; false at the end.
    virtual bool Refill() = 0;
    virtual void ResetState() {}
    uint8_t out_[160];
    int out_read_ = 0;
    int out_end_ = 0;
    bool end_ = false;
};

class PDFASCIIHexEncoder final : public PDFEncoderStream {
public:
    using PDFEncoderStream::PDFEncoderStream;
    bool IsBinary(bool) override { return false; }

private:
    bool Refill() override;
    void ResetState() override { line_ = 0; }
    int line_ = 0;
};

class PDFASCII85Encoder final : public PDFEncoderStream {
public:
    using PDFEncoderStream::PDFEncoderStream;
    bool IsBinary(bool) override { return false; }

private:
    bool Refill() override;
    void ResetState() override { line_ = 0; }
    int line_ = 0;
};

class PDFRunLengthEncoder final : public PDFEncoderStream {
public:
    using PDFEncoderStream::PDFEncoderStream;
    bool IsBinary(bool) override { return true; }

private:
    bool Refill() override;
};

// Passes its source through; after limit bytes (limit >= 0) it gives -1.
class PDFLengthLimitStream final : public PDFEncoderStream {
public:
    PDFLengthLimitStream(PDFStream* source, long limit) : PDFEncoderStream(source), limit_(limit) {}
    void Reset() override;
    int NextByte() override;
    int PeekByte() override;
    bool IsBinary(bool) override { return source_->IsBinary(true); }

private:
    bool Refill() override { return false; }
    long limit_;
    long count_ = 0;
};

// Image samples of a stream: width x components values a line.
class PDFImageSampler {
public:
    // Null (last error -1) when width x components overflows 31 bits or memory runs out.
    static PDFImageSampler* Make(PDFStream* source, int width, int components, int bits);
    ~PDFImageSampler();
    void Reset();
    // The values of the next line (width x components of them).
    const uint8_t* NextLine();
    // The components of the next pixel; always true.
    bool NextPixel(uint8_t* pixel);
    void SkipLine();

    PDFImageSampler() = default;

private:
    PDFStream* source_ = nullptr;
    int width_ = 0;
    int components_ = 0;
    int bits_ = 0;
    int values_ = 0;
    uint8_t* line_ = nullptr;
    int next_ = 0;
};
