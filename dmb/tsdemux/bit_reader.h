// The one bounded reader of the demultiplexer: most-significant-bit-first reads over a
// byte range that knows where it ends. Fed by every header and table parser; a read past
// the end yields zero bits and sets a sticky error that the parser turns into its code.
#ifndef DMB_TSDEMUX_BIT_READER_H
#define DMB_TSDEMUX_BIT_READER_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace dmb {

class BitReader {
public:
    BitReader(const uint8_t* data, size_t size, size_t bitPos = 0)
        : data_(data), bits_(data ? size * 8 : 0), pos_(bitPos) {}

    // The last 32 bits of n (a longer field keeps its low bits); bits past the end read
    // as 0 and set the error.
    uint32_t bits(int n) {
        if (n > 32) {
            skipBits(static_cast<size_t>(n - 32));
            n = 32;
        }
        if (n <= 0) return 0;
        const size_t left = pos_ < bits_ ? bits_ - pos_ : 0;
        if (static_cast<size_t>(n) > left) {
            // What is there, then zeros.
            const int have = static_cast<int>(left);
            const uint64_t v = have > 0 ? chunk(have) : 0;
            failed_ = true;
            return static_cast<uint32_t>(v << (n - have));
        }
        return chunk(n);
    }
    // Up to 64 bits, read as 32 bits then the rest, the first part high.
    uint64_t wide(int n) {
        if (n > 64) {
            skipBits(static_cast<size_t>(n - 64));
            n = 64;
        }
        if (n <= 32) return bits(n);
        uint64_t high = bits(32);
        return (high << (n - 32)) | bits(n - 32);
    }
    uint32_t byte() { return bits(8); }
    void skipBits(size_t n) {
        if (n > bits_ - (pos_ < bits_ ? pos_ : bits_)) {
            pos_ = bits_;
            failed_ = true;
        } else {
            pos_ += n;
        }
    }
    void skipBytes(size_t n) { skipBits(n * 8); }

    size_t bitPos() const { return pos_; }
    size_t bytePos() const { return (pos_ + 7) / 8; }
    size_t bytesLeft() const { return pos_ >= bits_ ? 0 : (bits_ - pos_) / 8; }
    bool failed() const { return failed_; }
    // Pointer to the current byte (whole-byte positions only), or null at the end.
    const uint8_t* here() const { return bytesLeft() ? data_ + pos_ / 8 : nullptr; }

private:
    // n (1..32) bits that are all there: the (at most five) bytes they touch, joined.
    uint32_t chunk(int n) {
        const size_t first = pos_ / 8;
        const int offset = static_cast<int>(pos_ % 8);
        const int bytes = (offset + n + 7) / 8;
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v = (v << 8) | data_[first + static_cast<size_t>(i)];
        pos_ += static_cast<size_t>(n);
        return static_cast<uint32_t>((v >> (bytes * 8 - offset - n)) & ((uint64_t{1} << n) - 1));
    }

    const uint8_t* data_;
    size_t bits_;
    size_t pos_;
    bool failed_ = false;
};

}  // namespace dmb

#endif
