// The byte-oriented decoders and the predictors (see pdf_decoders.h).
#include "pdfreader/pdf_decoders.h"

#include <klcommon/kl_engine.h>
#include <klcommon/kl_try.h>
#include <klimage/kl_error.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace {

int HexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsPDFSpace(int c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// A value of bits width at value index j of a row (most significant bit first).
uint32_t GetValue(const uint8_t* row, int64_t j, int bits) {
    if (bits == 8) return row[j];
    if (bits == 16) return (uint32_t{row[2 * j]} << 8) | row[2 * j + 1];
    uint32_t v = 0;
    int64_t bit = j * bits;
    for (int i = 0; i < bits; ++i, ++bit) v = (v << 1) | ((row[bit >> 3] >> (7 - (bit & 7))) & 1);
    return v;
}

void SetValue(uint8_t* row, int64_t j, int bits, uint32_t v) {
    if (bits == 8) {
        row[j] = static_cast<uint8_t>(v);
        return;
    }
    if (bits == 16) {
        row[2 * j] = static_cast<uint8_t>(v >> 8);
        row[2 * j + 1] = static_cast<uint8_t>(v);
        return;
    }
    int64_t bit = j * bits + bits - 1;
    for (int i = 0; i < bits; ++i, --bit) {
        uint8_t mask = static_cast<uint8_t>(0x80 >> (bit & 7));
        if (v & 1) row[bit >> 3] |= mask;
        else row[bit >> 3] &= static_cast<uint8_t>(~mask);
        v >>= 1;
    }
}

}  // namespace

// ---- predictor ----

PDFPredictor::PDFPredictor(PDFStream* decoder, int predictor, int width, int components, int bits)
    : decoder_(decoder), predictor_(predictor), width_(width), components_(components), bits_(bits) {
    if (width <= 0 || components < 1 || components > 32 || bits < 1 || bits > 16) return;
    int64_t values = int64_t{width} * components;
    if (values >= 0x7fffffff || values * bits > 0x7fffffff) return;
    pixel_bytes_ = (components * bits + 7) / 8;
    int64_t row = (values * bits + 7) / 8 + pixel_bytes_;
    if (row > 0x3fffffff) return;
    row_bytes_ = static_cast<int>(row);
    // The row and, behind it, the previous row (PNG filters look at both).
    row_ = static_cast<uint8_t*>(PDFMallocN(2, row_bytes_));
    if (!row_) {
        KlSetLastError(-1);
        return;
    }
    memset(row_, 0, static_cast<size_t>(row_bytes_) * 2);
    read_ = end_ = row_bytes_;
    ok_ = true;
}

PDFPredictor::~PDFPredictor() { PDFFree(row_); }

bool PDFPredictor::NextRow() {
    uint8_t* prev = row_ + row_bytes_;
    const int pb = pixel_bytes_;
    if (predictor_ >= 10) {
        int type = decoder_->NextRawByte();
        if (type < 0) return false;
        memcpy(prev, row_, static_cast<size_t>(row_bytes_));
        int i = pb;
        for (; i < row_bytes_; ++i) {
            int c = decoder_->NextRawByte();
            if (c < 0) break;
            int left = row_[i - pb], up = prev[i], up_left = prev[i - pb];
            int v;
            switch (type) {
            case 1: v = c + left; break;
            case 2: v = c + up; break;
            case 3: v = c + ((left + up) >> 1); break;
            case 4: {
                int p = left + up - up_left;
                int pa = abs(p - left), pbb = abs(p - up), pc = abs(p - up_left);
                v = c + (pa <= pbb && pa <= pc ? left : pbb <= pc ? up : up_left);
                break;
            }
            default: v = c; break;
            }
            row_[i] = static_cast<uint8_t>(v);
        }
        if (i == pb) return false;
        end_ = i;
    } else {
        int i = pb;
        for (; i < row_bytes_; ++i) {
            int c = decoder_->NextRawByte();
            if (c < 0) break;
            row_[i] = static_cast<uint8_t>(c);
        }
        if (i == pb) return false;
        end_ = i;
        if (predictor_ == 2) {
            if (bits_ == 8) {
                for (int j = pb; j < end_; ++j) row_[j] = static_cast<uint8_t>(row_[j] + row_[j - pb]);
            } else {
                // Component values modulo 2^bits against the same component one pixel left;
                // for one bit this is the exclusive or.
                uint8_t* data = row_ + pb;
                int64_t values = int64_t{width_} * components_;
                int64_t whole = (int64_t{end_ - pb} * 8) / bits_;
                if (whole < values) values = whole;
                uint32_t mask = bits_ >= 32 ? 0xffffffffu : (1u << bits_) - 1;
                for (int64_t j = components_; j < values; ++j)
                    SetValue(data, j, bits_, (GetValue(data, j, bits_) + GetValue(data, j - components_, bits_)) & mask);
            }
        }
    }
    read_ = pb;
    return true;
}

int PDFPredictor::NextByte() {
    if (read_ >= end_ && !NextRow()) return -1;
    return row_[read_++];
}

int PDFPredictor::PeekByte() {
    if (read_ >= end_ && !NextRow()) return -1;
    return row_[read_];
}

PDFPredictedDecoder::~PDFPredictedDecoder() { PDFDelete(predictor_); }

bool PDFPredictedDecoder::SetPredictor(int predictor, int columns, int colours, int bits) {
    if (predictor == 1) return true;
    PDFPredictor* p = PDFNew<PDFPredictor>(this, predictor, columns, colours, bits);
    if (!p) {
        KlSetLastError(-1);
        return false;
    }
    if (!p->IsOk()) {
        // Invalid parameters: the data passes as it is.
        PDFDelete(p);
        return true;
    }
    predictor_ = p;
    return true;
}

// ---- ASCIIHex ----

void PDFASCIIHexDecoder::Reset() {
    source_->Reset();
    buffered_ = -1;
    end_ = false;
}

int PDFASCIIHexDecoder::PeekByte() {
    if (buffered_ >= 0) return buffered_;
    if (end_) return -1;
    auto next_digit = [this]() {
        int c;
        do c = source_->NextByte();
        while (c == ' ' || (c >= 9 && c <= 13));
        return c;
    };
    int c1 = next_digit();
    if (c1 == '>') {
        end_ = true;
        return -1;
    }
    if (c1 < 0) {
        end_ = true;
        buffered_ = 0;
        return buffered_;
    }
    int c2 = next_digit();
    int high = HexValue(c1), low;
    if (c2 == '>' || c2 < 0) {
        end_ = true;
        low = 0;
    } else {
        low = HexValue(c2);
    }
    buffered_ = ((high < 0 ? 0 : high) << 4) | (low < 0 ? 0 : low);
    return buffered_;
}

int PDFASCIIHexDecoder::NextByte() {
    int c = PeekByte();
    buffered_ = -1;
    return c;
}

PDFString* PDFASCIIHexDecoder::PSFilterText(int level, const char* indent) {
    return level < 2 ? nullptr : ChainText(level, indent, "/ASCIIHexDecode filter\n");
}

// ---- ASCII85 ----

void PDFASCII85Decoder::Reset() {
    source_->Reset();
    count_ = index_ = 0;
    end_ = false;
}

bool PDFASCII85Decoder::Fill() {
    if (end_) return false;
    int c;
    do c = source_->NextByte();
    while (IsPDFSpace(c));
    if (c == '~' || c < 0) {
        end_ = true;
        return false;
    }
    index_ = 0;
    if (c == 'z') {
        memset(out_, 0, 4);
        count_ = 4;
        return true;
    }
    int digits[5];
    int n = 0;
    digits[n++] = c;
    while (n < 5) {
        do c = source_->NextByte();
        while (IsPDFSpace(c));
        if (c == '~' || c < 0) {
            end_ = true;
            break;
        }
        digits[n++] = c;
    }
    if (n < 2) {
        end_ = true;
        return false;
    }
    int got = n;
    while (n < 5) digits[n++] = 'u';
    uint32_t value = 0;
    for (int i = 0; i < 5; ++i) value = value * 85 + static_cast<uint32_t>(digits[i] - 33);
    for (int i = 3; i >= 0; --i) {
        out_[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
    count_ = got - 1;
    return true;
}

int PDFASCII85Decoder::PeekByte() {
    if (index_ >= count_ && !Fill()) return -1;
    return out_[index_];
}

int PDFASCII85Decoder::NextByte() {
    if (index_ >= count_ && !Fill()) return -1;
    return out_[index_++];
}

PDFString* PDFASCII85Decoder::PSFilterText(int level, const char* indent) {
    return level < 2 ? nullptr : ChainText(level, indent, "/ASCII85Decode filter\n");
}

// ---- LZW ----

PDFLZWDecoder::PDFLZWDecoder(PDFStream* source, int early_change)
    : PDFPredictedDecoder(source), early_change_(early_change) {
    for (int i = 0; i < 256; ++i) table_[i] = {1, -1, static_cast<uint8_t>(i)};
    ClearTable();
}

void PDFLZWDecoder::ClearTable() {
    next_code_ = 258;
    code_width_ = 9;
    first_ = true;
}

void PDFLZWDecoder::Reset() {
    source_->Reset();
    ClearTable();
    bit_buffer_ = 0;
    bit_count_ = 0;
    sequence_length_ = sequence_index_ = 0;
    end_ = false;
    if (predictor_) predictor_->Reset();
}

int PDFLZWDecoder::ReadCode() {
    while (bit_count_ < code_width_) {
        int c = source_->NextByte();
        if (c < 0) return -1;
        bit_buffer_ = (bit_buffer_ << 8) | static_cast<uint32_t>(c);
        bit_count_ += 8;
    }
    int code = static_cast<int>((bit_buffer_ >> (bit_count_ - code_width_)) & ((1u << code_width_) - 1));
    bit_count_ -= code_width_;
    return code;
}

bool PDFLZWDecoder::NextSequence() {
    for (;;) {
        if (end_) return false;
        int code = ReadCode();
        if (code < 0 || code == 257) {
            end_ = true;
            return false;
        }
        if (code == 256) {
            ClearTable();
            continue;
        }
        // A table that never clears keeps going from a fresh one.
        if (next_code_ > 4096) ClearTable();
        int length;
        if (code < next_code_ && (code < 256 || code >= 258)) {
            length = table_[code].length;
            int c = code;
            for (int i = length - 1; i >= 0; --i) {
                sequence_[i] = table_[c].last;
                c = table_[c].prefix;
            }
        } else if (code == next_code_ && !first_) {
            length = table_[previous_code_].length + 1;
            int c = previous_code_;
            for (int i = length - 2; i >= 0; --i) {
                sequence_[i] = table_[c].last;
                c = table_[c].prefix;
            }
            sequence_[length - 1] = static_cast<uint8_t>(previous_first_);
        } else {
            end_ = true;
            return false;
        }
        if (!first_) {
            table_[next_code_] = {static_cast<int16_t>(table_[previous_code_].length + 1),
                                  static_cast<int16_t>(previous_code_), sequence_[0]};
            ++next_code_;
            int n = next_code_ + early_change_;
            if (n == 512) code_width_ = 10;
            else if (n == 1024) code_width_ = 11;
            else if (n == 2048) code_width_ = 12;
        }
        previous_code_ = code;
        previous_first_ = sequence_[0];
        first_ = false;
        sequence_length_ = length;
        sequence_index_ = 0;
        return true;
    }
}

int PDFLZWDecoder::NextRawByte() {
    if (sequence_index_ >= sequence_length_ && !NextSequence()) return -1;
    return sequence_[sequence_index_++];
}

int PDFLZWDecoder::PeekRawByte() {
    if (sequence_index_ >= sequence_length_ && !NextSequence()) return -1;
    return sequence_[sequence_index_];
}

PDFString* PDFLZWDecoder::PSFilterText(int level, const char* indent) {
    if (level < 2 || predictor_) return nullptr;
    return ChainText(level, indent, early_change_ == 0 ? "<< /EarlyChange 0 >> /LZWDecode filter\n"
                                                       : "<< >> /LZWDecode filter\n");
}

// ---- RunLength ----

void PDFRunLengthDecoder::Reset() {
    source_->Reset();
    read_ = end_ = 0;
    done_ = false;
}

bool PDFRunLengthDecoder::Fill() {
    if (done_) return false;
    int c = source_->NextByte();
    if (c == 128 || c < 0) {
        done_ = true;
        return false;
    }
    read_ = end_ = 0;
    if (c < 128) {
        for (int i = 0; i <= c; ++i) {
            int b = source_->NextByte();
            if (b < 0) {
                done_ = true;
                break;
            }
            buffer_[end_++] = static_cast<uint8_t>(b);
        }
    } else {
        int b = source_->NextByte();
        if (b < 0) {
            done_ = true;
            return false;
        }
        end_ = 257 - c;
        memset(buffer_, b, static_cast<size_t>(end_));
    }
    return end_ > 0;
}

int PDFRunLengthDecoder::NextByte() {
    if (read_ >= end_ && !Fill()) return -1;
    return buffer_[read_++];
}

int PDFRunLengthDecoder::PeekByte() {
    if (read_ >= end_ && !Fill()) return -1;
    return buffer_[read_];
}

PDFString* PDFRunLengthDecoder::PSFilterText(int level, const char* indent) {
    return level < 2 ? nullptr : ChainText(level, indent, "/RunLengthDecode filter\n");
}

// ---- Flate ----

PDFFlateDecoder::PDFFlateDecoder(PDFStream* source) : PDFPredictedDecoder(source) {
    zstream_ = static_cast<z_stream*>(PDFMalloc(sizeof(z_stream)));
    block_ = static_cast<uint8_t*>(PDFMalloc(kBlockSize));
    if (!zstream_ || !block_) KlSetLastError(-1);
    if (zstream_) memset(zstream_, 0, sizeof(z_stream));
}

PDFFlateDecoder::~PDFFlateDecoder() {
    if (inflating_) inflateEnd(zstream_);
    PDFFree(zstream_);
    PDFFree(block_);
}

void PDFFlateDecoder::Reset() {
    source_->Reset();
    filled_ = index_ = 0;
    status_ = Z_STREAM_END;
    if (predictor_) predictor_->Reset();
    if (!zstream_ || !block_) return;
    if (inflating_) inflateEnd(zstream_);
    memset(zstream_, 0, sizeof(z_stream));
    inflating_ = inflateInit(zstream_) == Z_OK;
    if (inflating_) status_ = Z_OK;
}

bool PDFFlateDecoder::Refill() {
    filled_ = index_ = 0;
    if (status_ == Z_STREAM_END || status_ == Z_NEED_DICT || !inflating_) return false;
    zstream_->next_out = block_;
    zstream_->avail_out = kBlockSize;
    while (zstream_->avail_out > 0) {
        if (zstream_->avail_in == 0) {
            int c = source_->NextByte();
            if (c < 0) break;
            input_ = static_cast<uint8_t>(c);
            zstream_->next_in = &input_;
            zstream_->avail_in = 1;
        }
        status_ = inflate(zstream_, Z_SYNC_FLUSH);
        if (status_ != Z_OK && status_ != Z_BUF_ERROR) break;
    }
    filled_ = kBlockSize - static_cast<int>(zstream_->avail_out);
    if (status_ == Z_NEED_DICT) return false;
    return filled_ > 0;
}

int PDFFlateDecoder::NextRawByte() {
    if (index_ >= filled_ && !Refill()) return -1;
    return block_[index_++];
}

int PDFFlateDecoder::PeekRawByte() {
    if (index_ >= filled_ && !Refill()) return -1;
    return block_[index_];
}

PDFString* PDFFlateDecoder::PSFilterText(int level, const char* indent) {
    if (level < 3 || predictor_) return nullptr;
    return ChainText(level, indent, "<< >> /FlateDecode filter\n");
}
