// The decode filters: ASCIIHex, ASCII85, LZW, RunLength, Flate (with the TIFF and PNG
// predictors), DCT through libjpeg and CCITT fax. Each one gives its decoded bytes, then
// -1 at its end until reset; bad data ends the data, it is never reported as an error.
#pragma once

#include "pdfreader/pdf_stream.h"

#include <cstdint>

// Undoes a PNG or TIFF predictor over the raw bytes of its decoder.
class PDFPredictor {
public:
    PDFPredictor(PDFStream* decoder, int predictor, int width, int components, int bits);
    ~PDFPredictor();
    bool IsOk() const { return ok_; }
    void Reset() { read_ = row_bytes_; }
    int NextByte();
    int PeekByte();
    int Predictor() const { return predictor_; }

private:
    bool NextRow();

    PDFStream* decoder_;
    int predictor_;
    int width_;
    int components_;
    int bits_;
    int pixel_bytes_ = 0;
    int row_bytes_ = 0;
    uint8_t* row_ = nullptr;
    int read_ = 0;
    int end_ = 0;
    bool ok_ = false;
};

// Shared by LZW and Flate: a predictor made from the parameters, dropped when invalid.
class PDFPredictedDecoder : public PDFFilterStream {
public:
    explicit PDFPredictedDecoder(PDFStream* source) : PDFFilterStream(source) {}
    ~PDFPredictedDecoder() override;
    int NextByte() override { return predictor_ ? predictor_->NextByte() : NextRawByte(); }
    int PeekByte() override { return predictor_ ? predictor_->PeekByte() : PeekRawByte(); }
    // False when memory runs out (last error -1).
    bool SetPredictor(int predictor, int columns, int colours, int bits);

protected:
    virtual int PeekRawByte() = 0;
    PDFPredictor* predictor_ = nullptr;
};

class PDFASCIIHexDecoder final : public PDFFilterStream {
public:
    using PDFFilterStream::PDFFilterStream;
    int Kind() override { return kPDFHexStream; }
    void Reset() override;
    int NextByte() override;
    int PeekByte() override;
    bool IsBinary(bool) override { return source_->IsBinary(false); }
    PDFString* PSFilterText(int level, const char* indent) override;

private:
    int buffered_ = -1;
    bool end_ = false;
};

class PDFASCII85Decoder final : public PDFFilterStream {
public:
    using PDFFilterStream::PDFFilterStream;
    int Kind() override { return kPDFA85Stream; }
    void Reset() override;
    int NextByte() override;
    int PeekByte() override;
    bool IsBinary(bool) override { return source_->IsBinary(false); }
    PDFString* PSFilterText(int level, const char* indent) override;

private:
    bool Fill();
    uint8_t out_[4] = {};
    int count_ = 0;
    int index_ = 0;
    bool end_ = false;
};

class PDFLZWDecoder final : public PDFPredictedDecoder {
public:
    PDFLZWDecoder(PDFStream* source, int early_change);
    int Kind() override { return kPDFLZWStream; }
    void Reset() override;
    int NextRawByte() override;
    PDFString* PSFilterText(int level, const char* indent) override;

private:
    int PeekRawByte() override;
    bool NextSequence();
    int ReadCode();
    void ClearTable();

    struct Entry {
        int16_t length;
        int16_t prefix;
        uint8_t last;
    };
    int early_change_;
    uint32_t bit_buffer_ = 0;
    int bit_count_ = 0;
    Entry table_[4097];
    int next_code_ = 258;
    int code_width_ = 9;
    uint8_t sequence_[4097];
    int sequence_length_ = 0;
    int sequence_index_ = 0;
    bool first_ = true;
    int previous_code_ = 0;
    int previous_first_ = 0;
    bool end_ = false;
};

class PDFRunLengthDecoder final : public PDFFilterStream {
public:
    using PDFFilterStream::PDFFilterStream;
    int Kind() override { return kPDFRunLengthStream; }
    void Reset() override;
    int NextByte() override;
    int PeekByte() override;
    PDFString* PSFilterText(int level, const char* indent) override;

private:
    bool Fill();
    uint8_t buffer_[128];
    int read_ = 0;
    int end_ = 0;
    bool done_ = false;
};

struct z_stream_s;

class PDFFlateDecoder final : public PDFPredictedDecoder {
public:
    static constexpr int kBlockSize = 16384;
    explicit PDFFlateDecoder(PDFStream* source);
    ~PDFFlateDecoder() override;
    int Kind() override { return kPDFFlateStream; }
    void Reset() override;
    int NextRawByte() override;
    PDFString* PSFilterText(int level, const char* indent) override;

private:
    int PeekRawByte() override;
    bool Refill();

    z_stream_s* zstream_ = nullptr;
    bool inflating_ = false;
    int status_ = 0;
    uint8_t input_ = 0;
    uint8_t* block_ = nullptr;
    int filled_ = 0;
    int index_ = 0;
};

struct PDFJpegState;

class PDFDCTDecoder final : public PDFFilterStream {
public:
    explicit PDFDCTDecoder(PDFStream* source) : PDFFilterStream(source) {}
    ~PDFDCTDecoder() override;
    int Kind() override { return kPDFDCTStream; }
    void Reset() override;
    int NextByte() override;
    int PeekByte() override;
    PDFString* PSFilterText(int level, const char* indent) override;

    // Called by the libjpeg source manager: the next input bytes, or false at the end.
    bool FillInput(const uint8_t** bytes, int* n);

private:
    void Destroy();
    bool NextRow();

    PDFJpegState* jpeg_ = nullptr;
    uint8_t input_[1024];
    int step_ = 0;
    uint8_t* row_ = nullptr;
    int row_read_ = 0;
    int row_end_ = 0;
    bool error_ = false;
};

struct PDFCCITTParams {
    int32_t k = 0;
    bool end_of_line = false;
    bool byte_align = false;
    int32_t columns = 1728;
    int32_t rows = 0;
    bool end_of_block = true;
    bool black_is_1 = false;
};

class PDFCCITTFaxDecoder final : public PDFFilterStream {
public:
    PDFCCITTFaxDecoder(PDFStream* source, const PDFCCITTParams& params);
    ~PDFCCITTFaxDecoder() override;
    int Kind() override { return kPDFCCITTStream; }
    void Reset() override;
    int NextByte() override;
    int PeekByte() override;
    PDFString* PSFilterText(int level, const char* indent) override;
    // Data that follows this coding in the same block (JBIG2 halftone planes) starts at
    // the byte after the last one taken: an end-of-block code there is taken too.
    long BytesTaken();

private:
    int LookBits(int n);
    void EatBits(int n);
    bool AtEnd();
    int ReadCode(int table);
    int ReadRun(int colour);
    bool Append(int32_t position);
    int DecodeRow(bool two_d);
    void SkipFill();
    bool NextRow();
    void Render();

    PDFCCITTParams p_;
    int32_t* coding_ = nullptr;     // changing elements of the row being decoded
    int32_t* reference_ = nullptr;  // ... of the row above
    int32_t coding_count_ = 0;
    int32_t reference_count_ = 0;
    bool next_2d_ = false;
    int32_t row_ = 0;
    long source_start_ = 0;
    uint32_t input_ = 0;
    int input_bits_ = 0;
    uint8_t* row_out_ = nullptr;    // the decoded row's bytes
    int row_bytes_ = 0;
    int row_read_ = 0;
    int row_end_ = 0;
    bool end_ = false;
    bool error_ = false;
    bool source_end_ = false;
};
