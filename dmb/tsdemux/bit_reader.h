// The one bounded reader of the demultiplexer: most-significant-bit-first reads over a
// byte range that knows where it ends. Fed by every header and table parser; a read past
// the end yields zero bits and sets a sticky error that the parser turns into its code.
#ifndef DMB_TSDEMUX_BIT_READER_H
#define DMB_TSDEMUX_BIT_READER_H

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
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 1) | bit();
        return v;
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
    uint32_t bit() {
        if (pos_ >= bits_) {
            failed_ = true;
            return 0;
        }
        uint32_t b = (data_[pos_ / 8] >> (7 - pos_ % 8)) & 1u;
        ++pos_;
        return b;
    }

    const uint8_t* data_;
    size_t bits_;
    size_t pos_;
    bool failed_ = false;
};

}  // namespace dmb

#endif
