// The base streams, the filter frame, the encoders and the image sampler (see
// pdf_stream.h).
#include "pdfreader/pdf_stream.h"

#include <klcommon/kl_file.h>
#include <klcommon/kl_try.h>
#include <klimage/kl_error.h>
#include <klcommon/kl_engine.h>

#include <cstring>
#include <type_traits>

// Bytes are pulled one at a time through NextByte and PeekByte, which give -1 at the end, so a
// filter can stand on a file, a block of memory or another filter. The base streams keep their own
// position, and file streams that share one file seek back to their place before a read. Encoders
// fill a small output buffer in Refill and hand it out byte by byte. PDFImageSampler unpacks rows
// of samples, and PDFGatherBytes drains a stream into one block. Streams are counted and let go
// through PDFStreamRelease; a dictionary given to a base stream is that stream's to free.
PDFStream::~PDFStream() = default;

// Drops one reference and destroys the stream when the count reaches 0. Null is accepted, so error
// paths can pass a stream that was never made.
void PDFStreamRelease(PDFStream* stream) {
    if (stream && --stream->refs_ == 0) PDFDelete(stream);
}

// The line end stays in the buffer, but of a CR LF pair only the CR is kept: "ab\r\n" comes back
// as "ab\r". A line longer than size - 1 bytes is handed out in pieces over several calls. Null
// means that no byte was left or that size is not positive.
char* PDFStream::ReadLine(char* buffer, int size) {
    if (size <= 0 || PeekByte() < 0) return nullptr;
    int n = 0;
    while (n < size - 1) {
        int c = NextByte();
        if (c < 0) break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
        if (c == '\r') {
            if (PeekByte() == '\n') NextByte();
            break;
        }
    }
    buffer[n] = '\0';
    return buffer;
}

// The end of the chain that ChainText walks: a stream with no filter text of its own gives an
// empty string, which the caller owns.
PDFString* PDFStream::PSFilterText(int, const char*) {
    PDFString* s = PDFNew<PDFString>();
    if (!s) KlSetLastError(-1);
    return s;
}

// ---- base streams ----

PDFBaseStream::PDFBaseStream(PDFObject* dict, long length) : length_(length) {
    // The object is taken over by a plain copy, so the caller must not free it afterwards; the
    // destructor does.
    if (dict) dict_ = *dict;
    else dict_.InitNone();
}
PDFBaseStream::~PDFBaseStream() { dict_.Free(); }

PDFFileStream::PDFFileStream(KlFile* file, long start, bool limited, long length, PDFObject* dict)
    : PDFBaseStream(dict, length), file_(file), start_(start), limited_(limited), buffer_offset_(start) {}

// buffer_offset_ is the file position of buffer_[0], so adding end_ moves it past the bytes
// already held. With start_ 100 and length_ 300, a buffer that held all 300 bytes puts it at 400,
// left is 0 and the stream ends. As end_ is then 0, calling again at the end moves nothing.
bool PDFFileStream::Fill() {
    buffer_offset_ += end_;
    read_ = end_ = 0;
    long n = kBufferSize;
    if (limited_) {
        long left = start_ + length_ - buffer_offset_;
        if (left <= 0) return false;
        if (left < n) n = left;
    }
    // Several streams share one file: each read starts where this stream stands.
    if (KlFileTell(file_) != buffer_offset_ && KlFileSeek(file_, buffer_offset_, 0) != 0) return false;
    int got = KlFileRead(file_, buffer_, static_cast<int>(n));
    if (got <= 0) return false;
    end_ = got;
    return true;
}

// The shared file's position is saved on the first Reset only, so several Resets before one Close
// still restore the place the file had before this stream used it.
void PDFFileStream::Reset() {
    if (!saved_) {
        saved_position_ = KlFileTell(file_);
        saved_ = true;
    }
    KlFileSeek(file_, start_, 0);
    buffer_offset_ = start_;
    read_ = end_ = 0;
}

void PDFFileStream::Close() {
    if (!saved_) return;
    KlFileSeek(file_, saved_position_, 0);
    saved_ = false;
}

int PDFFileStream::NextByte() {
    if (read_ >= end_ && !Fill()) return -1;
    return buffer_[read_++];
}

int PDFFileStream::PeekByte() {
    if (read_ >= end_ && !Fill()) return -1;
    return buffer_[read_];
}

void PDFFileStream::Seek(long position, int direction) {
    // Positions are counted from the start of the file, not from start_. A negative direction
    // counts back from the file's end and is clamped: Seek(1024, -1) on a file of 300 bytes lands
    // at 0.
    if (direction >= 0) {
        buffer_offset_ = position < 0 ? 0 : position;
    } else {
        KlFileSeek(file_, 0, 2);
        long size = KlFileTell(file_);
        if (position > size) position = size;
        if (position < 0) position = 0;
        buffer_offset_ = size - position;
    }
    KlFileSeek(file_, buffer_offset_, 0);
    // The buffer belongs to the old position; emptying it makes the next read fill from the new
    // one.
    read_ = end_ = 0;
}

// The new stream reads the same file through its own buffer. It owns dict from here on; when it
// can't be made, dict is freed here, so the caller gives it up either way.
PDFBaseStream* PDFFileStream::SubStream(long start, bool limited, long length, PDFObject* dict) {
    PDFFileStream* s = PDFNew<PDFFileStream>(file_, start, limited, length, dict);
    if (!s) {
        if (dict) dict->Free();
        KlSetLastError(-1);
    }
    return s;
}

void PDFFileStream::MoveStart(long delta) {
    start_ += delta;
    buffer_offset_ = start_;
    read_ = end_ = 0;
}

// Shows the unread part of the buffer without reading the file, so the count may be 0 while the
// stream still has data. The pointer holds until the next Fill overwrites the buffer.
const uint8_t* PDFFileStream::Buffer(int* filled) {
    *filled = end_ - read_;
    return buffer_ + read_;
}

// Goes on over as many fills as it takes, so a count below n means that the data ended. It never
// gives 0: with nothing copied the result is -1, which Gather takes as the end.
int PDFFileStream::ReadBlock(uint8_t* to, int n) {
    int copied = 0;
    while (copied < n) {
        if (read_ >= end_ && !Fill()) break;
        int take = end_ - read_;
        if (take > n - copied) take = n - copied;
        memcpy(to + copied, buffer_ + read_, static_cast<size_t>(take));
        read_ += take;
        copied += take;
    }
    return copied > 0 ? copied : -1;
}

PDFMemoryStream::PDFMemoryStream(const uint8_t* block, long start, long length, PDFObject* dict)
    : PDFBaseStream(dict, length), block_(block), start_(start), end_(start + length), read_(start) {}

// start_, end_ and read_ are all indexes into block_ itself, so read_ needs no start_ added to it.
int PDFMemoryStream::ReadBlock(uint8_t* to, int n) {
    const long take = end_ - read_ < n ? end_ - read_ : n;
    if (take <= 0) return -1;
    memcpy(to, block_ + read_, static_cast<size_t>(take));
    read_ += take;
    return static_cast<int>(take);
}

PDFMemoryStream::~PDFMemoryStream() {
    if (owns_) PDFFree(const_cast<uint8_t*>(block_));
}

void PDFMemoryStream::Seek(long position, int direction) {
    // Counted back from end_ when the direction is negative, then clamped to the window between
    // start_ and end_.
    long p = direction >= 0 ? position : end_ - position;
    if (p < start_) p = start_;
    if (p > end_) p = end_;
    read_ = p;
}

PDFBaseStream* PDFMemoryStream::SubStream(long start, bool limited, long length, PDFObject* dict) {
    // start is an index into the whole block, not into this stream's window. With end_ 500, a
    // start of 450 and a length of 100 are cut to 50 bytes. A negative length counts as no limit.
    // The new stream points into the same block, which must outlive it.
    if (start < 0) start = 0;
    if (start > end_) start = end_;
    long n = end_ - start;
    if (limited && length >= 0 && length < n) n = length;
    PDFMemoryStream* s = PDFNew<PDFMemoryStream>(block_, start, n, dict);
    if (!s) {
        if (dict) dict->Free();
        KlSetLastError(-1);
    }
    return s;
}

void PDFMemoryStream::MoveStart(long delta) {
    start_ += delta;
    if (start_ > end_) start_ = end_;
    if (start_ < 0) start_ = 0;
    // The end stays where it is, so the length has to follow the new start.
    length_ = end_ - start_;
    read_ = start_;
}

PDFEmbeddedStream::PDFEmbeddedStream(PDFStream* source, bool limited, long length, PDFObject* dict)
    : PDFBaseStream(dict, length), source_(source), limited_(limited), left_(length) {}

int PDFEmbeddedStream::NextByte() {
    if (limited_) {
        if (left_ <= 0) return -1;
        // Counts the byte before it is read, so the window runs out after length calls even if the
        // source ends earlier. Loops that drain the window rely on this.
        --left_;
    }
    return source_->NextByte();
}

int PDFEmbeddedStream::PeekByte() {
    if (limited_ && left_ <= 0) return -1;
    return source_->PeekByte();
}

PDFBaseStream* PDFEmbeddedStream::SubStream(long, bool, long, PDFObject* dict) {
    // No second stream can be opened over a borrowed source, but dict is still taken and freed, as
    // in the other SubStream methods.
    if (dict) dict->Free();
    return nullptr;
}

PDFBufferStream::PDFBufferStream(int32_t id, PDFStream* source) : PDFBaseStream(nullptr, 0), id_(id), source_(source) {}

PDFBufferStream::~PDFBufferStream() {
    // A shared block belongs to the stream it was opened from, so a view leaves it alone.
    if (!shared_) PDFFree(block_);
    PDFStreamRelease(source_);
}

void PDFBufferStream::Close() {
    if (source_) source_->Close();
}

void PDFBufferStream::Seek(long position, int direction) {
    long p = direction >= 0 ? position : size_ - position;
    if (p < 0) p = 0;
    if (p > size_) p = size_;
    position_ = static_cast<int32_t>(p);
}

PDFBaseStream* PDFBufferStream::SubStream(long, bool, long, PDFObject* dict) {
    if (dict) dict->Free();
    return nullptr;
}

bool PDFBufferStream::Append(const uint8_t* bytes, int n) {
    if (n <= 0) return true;
    // A shared block is not grown, since reallocating could move it under its owner. The second
    // test keeps size_ + n within 31 bits.
    if (shared_ || n > 0x7fffffff - size_) return false;
    auto* grown = static_cast<uint8_t*>(PDFRealloc(block_, size_ + n));
    if (!grown) {
        // A failed growth drops all that was gathered and clears the id, so that Open does not
        // find a truncated buffer under the old number.
        PDFFree(block_);
        block_ = nullptr;
        size_ = 0;
        id_ = 0;
        KlSetLastError(-1);
        return false;
    }
    block_ = grown;
    memcpy(block_ + size_, bytes, static_cast<size_t>(n));
    size_ += n;
    return true;
}

PDFBufferStreamSet::~PDFBufferStreamSet() {
    for (int i = 0; i < count_; ++i) PDFStreamRelease(streams_[i]);
    PDFFree(streams_);
}

// The set keeps the stream and releases it in its destructor; the pointer returned is only
// borrowed. count_ rises last, so a failed allocation leaves no empty slot in the list.
PDFBufferStream* PDFBufferStreamSet::Add(int32_t id) {
    auto* grown = static_cast<PDFBufferStream**>(PDFReallocN(streams_, count_ + 1, sizeof(PDFBufferStream*)));
    if (!grown) {
        KlSetLastError(-1);
        return nullptr;
    }
    streams_ = grown;
    PDFBufferStream* s = PDFNew<PDFBufferStream>(id, nullptr);
    if (!s) {
        KlSetLastError(-1);
        return nullptr;
    }
    streams_[count_++] = s;
    return s;
}

// Gives a new stream with its own read position over the block stored under id. It holds the
// pointer and size as they stand now, so the stored stream must outlive it and not be appended to
// meanwhile. The caller releases the view.
PDFBufferStream* PDFBufferStreamSet::Open(int32_t id) {
    for (int i = 0; i < count_; ++i) {
        if (streams_[i]->Id() != id) continue;
        PDFBufferStream* s = PDFNew<PDFBufferStream>(id, nullptr);
        if (!s) {
            KlSetLastError(-1);
            return nullptr;
        }
        s->block_ = streams_[i]->block_;
        s->size_ = streams_[i]->size_;
        s->shared_ = true;
        return s;
    }
    return nullptr;
}

// ---- filter frame ----

PDFFilterStream::~PDFFilterStream() { PDFStreamRelease(source_); }

// Asks the source first, so the text of the deepest stream comes first and each filter adds its
// line after it. The string passes up to the caller; on failure it is deleted here and null goes
// up instead.
PDFString* PDFFilterStream::ChainText(int level, const char* indent, const char* text) {
    PDFString* s = source_->PSFilterText(level, indent);
    if (!s) return nullptr;
    if (!s->Append(indent) || !s->Append(text)) {
        PDFDelete(s);
        return nullptr;
    }
    return s;
}

// ---- encoders ----

PDFEncoderStream::~PDFEncoderStream() {
    // Only an encoder below is this one's to destroy.
    if (!source_->IsEncoder()) source_ = nullptr;
}

void PDFEncoderStream::Reset() {
    source_->Reset();
    out_read_ = out_end_ = 0;
    end_ = false;
    ResetState();
}

// Refill gives false with its last bytes still in out_, such as an end mark. end_ therefore only
// stops further refills, and -1 comes once those bytes have been handed out.
int PDFEncoderStream::NextByte() {
    if (out_read_ >= out_end_) {
        if (end_) return -1;
        out_read_ = out_end_ = 0;
        if (!Refill()) end_ = true;
        if (out_read_ >= out_end_) return -1;
    }
    return out_[out_read_++];
}

int PDFEncoderStream::PeekByte() {
    int c = NextByte();
    // The byte just read is still in out_, because a refill happens before a read and never after
    // it, so stepping back one place is enough.
    if (c >= 0) --out_read_;
    return c;
}

// One source byte a call: 0x3f becomes "3f". A line breaks after 64 digits, which is 32 source
// bytes, and '>' closes the data.
bool PDFASCIIHexEncoder::Refill() {
    static const char kDigits[] = "0123456789abcdef";
    int c = source_->NextByte();
    if (c < 0) {
        out_[out_end_++] = '>';
        return false;
    }
    out_[out_end_++] = static_cast<uint8_t>(kDigits[c >> 4]);
    out_[out_end_++] = static_cast<uint8_t>(kDigits[c & 15]);
    line_ += 2;
    if (line_ >= 64) {
        out_[out_end_++] = '\n';
        line_ = 0;
    }
    return true;
}

bool PDFASCII85Encoder::Refill() {
    uint8_t group[4];
    int n = 0;
    while (n < 4) {
        int c = source_->NextByte();
        if (c < 0) break;
        group[n++] = static_cast<uint8_t>(c);
    }
    auto put = [&](uint8_t ch) {
        out_[out_end_++] = ch;
        if (++line_ == 65) {
            out_[out_end_++] = '\n';
            line_ = 0;
        }
    };
    // Only a full group of zeros is shortened to 'z'. A short last group has to show its length,
    // so it is written as digits.
    if (n == 4 && (group[0] | group[1] | group[2] | group[3]) == 0) {
        put('z');
        return true;
    }
    if (n > 0) {
        // A short group is padded with zeros and written as n + 1 digits, from which a decoder
        // knows its length. The single byte 77 gives 77 << 24 = 1291845632, whose first two base
        // 85 digits are 24 and 63, written as '9' and '`'.
        for (int i = n; i < 4; ++i) group[i] = 0;
        uint32_t value = (uint32_t{group[0]} << 24) | (uint32_t{group[1]} << 16) | (uint32_t{group[2]} << 8) | group[3];
        char digits[5];
        for (int i = 4; i >= 0; --i) {
            digits[i] = static_cast<char>('!' + value % 85);
            value /= 85;
        }
        for (int i = 0; i <= n; ++i) put(static_cast<uint8_t>(digits[i]));
    }
    if (n < 4) {
        out_[out_end_++] = '~';
        out_[out_end_++] = '>';
        return false;
    }
    return true;
}

// Each call writes one run, or one literal block with the run that may follow it. A run of n bytes
// is 257 - n and the byte; a literal block is n - 1 and its bytes. "ABBB" gives 0, 'A', 254, 'B'.
// The value 128 ends the data, and no block can produce it, as n stays between 1 and 128 for
// literals and between 2 and 128 for runs.
bool PDFRunLengthEncoder::Refill() {
    uint8_t block[128];
    int n = 0;
    int c = source_->NextByte();
    if (c < 0) {
        out_[out_end_++] = 128;
        return false;
    }
    block[n++] = static_cast<uint8_t>(c);
    int next = source_->PeekByte();
    if (next == c) {
        // A run of equal bytes.
        while (n < 128 && source_->PeekByte() == c) {
            source_->NextByte();
            ++n;
        }
        out_[out_end_++] = static_cast<uint8_t>(257 - n);
        out_[out_end_++] = static_cast<uint8_t>(c);
        return true;
    }
    // A literal block ends before a pair of equal bytes.
    while (n < 128) {
        int d = source_->PeekByte();
        if (d < 0) break;
        source_->NextByte();
        if (source_->PeekByte() == d) {
            // d starts a run: give it back by ending the block before it.
            out_[out_end_++] = static_cast<uint8_t>(n - 1);
            memcpy(out_ + out_end_, block, static_cast<size_t>(n));
            out_end_ += n;
            // The run of d follows at once.
            int run = 1;
            while (run < 128 && source_->PeekByte() == d) {
                source_->NextByte();
                ++run;
            }
            out_[out_end_++] = static_cast<uint8_t>(257 - run);
            out_[out_end_++] = static_cast<uint8_t>(d);
            return true;
        }
        block[n++] = static_cast<uint8_t>(d);
    }
    out_[out_end_++] = static_cast<uint8_t>(n - 1);
    memcpy(out_ + out_end_, block, static_cast<size_t>(n));
    out_end_ += n;
    return true;
}

void PDFLengthLimitStream::Reset() {
    source_->Reset();
    count_ = 0;
}

int PDFLengthLimitStream::NextByte() {
    // A negative limit_ means no limit. Only bytes really delivered are counted.
    if (limit_ >= 0 && count_ >= limit_) return -1;
    int c = source_->NextByte();
    if (c >= 0) ++count_;
    return c;
}

int PDFLengthLimitStream::PeekByte() {
    if (limit_ >= 0 && count_ >= limit_) return -1;
    return source_->PeekByte();
}

// ---- image sampler ----

PDFImageSampler* PDFImageSampler::Make(PDFStream* source, int width, int components, int bits) {
    // Rejects sizes whose later arithmetic would overflow: the 8 held back leave room for the
    // rounding of values + 7 below.
    if (width <= 0 || components <= 0 || bits <= 0 || bits > 16 ||
        static_cast<int64_t>(width) * components > 0x7fffffff - 8) {
        KlSetLastError(-1);
        return nullptr;
    }
    int values = width * components;
    // One-bit rows are unpacked eight samples at a time, so the line needs room for the whole last
    // byte: 10 values take 16 places.
    int size = bits == 1 ? (values + 7) / 8 * 8 : values;
    PDFImageSampler* s = PDFNew<PDFImageSampler>();
    uint8_t* line = s ? static_cast<uint8_t*>(PDFMalloc(size)) : nullptr;
    if (!line) {
        PDFDelete(s);
        KlSetLastError(-1);
        return nullptr;
    }
    s->source_ = source;
    s->width_ = width;
    s->components_ = components;
    s->bits_ = bits;
    s->values_ = values;
    s->line_ = line;
    // Standing at the end of a row makes the first NextPixel read a line.
    s->next_ = width;
    return s;
}

PDFImageSampler::~PDFImageSampler() { PDFFree(line_); }

void PDFImageSampler::Reset() {
    source_->Reset();
    next_ = width_;
}

const uint8_t* PDFImageSampler::NextLine() {
    // Each sample becomes one byte, unscaled, and each row starts on a new source byte. Missing
    // data reads as 0, so a short image still yields full rows.
    if (bits_ == 1) {
        for (int i = 0; i < values_; i += 8) {
            int c = source_->NextByte();
            if (c < 0) c = 0;
            for (int b = 0; b < 8; ++b) line_[i + b] = static_cast<uint8_t>((c >> (7 - b)) & 1);
        }
    } else if (bits_ == 8) {
        for (int i = 0; i < values_; ++i) {
            int c = source_->NextByte();
            line_[i] = static_cast<uint8_t>(c < 0 ? 0 : c);
        }
    } else if (bits_ == 16) {
        for (int i = 0; i < values_; ++i) {
            int c = source_->NextByte();
            // The high byte comes first and is kept; the low byte is read only to step over it.
            source_->NextByte();
            line_[i] = static_cast<uint8_t>(c < 0 ? 0 : c);
        }
    } else {
        // Bits enter from the right and are taken from the top of those held. With 4 bits a
        // sample, the byte 0x5C gives 5 and then 12. Both variables are local to the call, so
        // padding bits at the end of a row are dropped.
        uint32_t accumulator = 0;
        int held = 0;
        uint32_t mask = (1u << bits_) - 1;
        for (int i = 0; i < values_; ++i) {
            while (held < bits_) {
                int c = source_->NextByte();
                accumulator = (accumulator << 8) | static_cast<uint32_t>(c < 0 ? 0 : c);
                held += 8;
            }
            line_[i] = static_cast<uint8_t>((accumulator >> (held - bits_)) & mask);
            held -= bits_;
        }
    }
    return line_;
}

bool PDFImageSampler::NextPixel(uint8_t* pixel) {
    if (next_ >= width_) {
        NextLine();
        next_ = 0;
    }
    memcpy(pixel, line_ + next_ * components_, static_cast<size_t>(components_));
    ++next_;
    return true;
}

void PDFImageSampler::SkipLine() {
    // The same number of bytes that NextLine reads for a row: 30 values of 1 bit take 4 bytes. The
    // product is taken in 64 bits because values_ alone may come near the 31-bit limit.
    int64_t n = (static_cast<int64_t>(values_) * bits_ + 7) / 8;
    for (int64_t i = 0; i < n; ++i) source_->NextByte();
}

namespace {

// The bytes of a base stream that reads blocks (PeekByte and ReadBlock), a block at a time
// rather than a call a byte; otherwise one NextByte call a byte. The buffer grows only when
// another byte comes, by the same steps either way.
template <typename Stream>
uint8_t* Gather(Stream* stream, long* length) {
    int capacity = 0, n = 0;
    uint8_t* buffer = nullptr;
    for (;;) {
        if (n == capacity) {
            // Looking ahead before growing keeps a stream of exactly 4096 bytes in its first
            // block. Doubling from 4096 stops at 1073741824 bytes, before an int could overflow.
            if (stream->PeekByte() < 0 || capacity >= 0x7FFFFFFF / 2) break;
            int grown = capacity ? capacity * 2 : 4096;
            auto* bigger = static_cast<uint8_t*>(PDFRealloc(buffer, grown));
            if (!bigger) {
                KlSetLastError(kKlErrorMemory);
                // The loop ends with the bytes gathered so far, which stay valid in the old block.
                break;
            }
            buffer = bigger;
            capacity = grown;
        }
        if constexpr (std::is_same_v<Stream, PDFStream>) {
            const int c = stream->NextByte();
            if (c < 0) break;
            buffer[n++] = static_cast<uint8_t>(c);
        } else {
            const int got = stream->ReadBlock(buffer + n, capacity - n);
            if (got < 0) break;
            n += got;
        }
    }
    *length = n;
    return buffer;
}

}  // namespace

// Reads from where the stream stands, without a Reset. The caller owns the block; an empty stream
// gives null and a length of 0.
uint8_t* PDFGatherBytes(PDFStream* stream, long* length) {
    if (auto* memory = dynamic_cast<PDFMemoryStream*>(stream)) return Gather(memory, length);
    if (auto* file = dynamic_cast<PDFFileStream*>(stream)) return Gather(file, length);
    return Gather(stream, length);
}
