// The one bounded reader of the library's serialised objects: reads through the source
// functions of io.cpp, knows how many bytes remain, and keeps a sticky error so that a
// reader checks once at the end. Counts and lengths are checked with Fits() before they
// size or index anything.
#pragma once

#include <mvtp/io.h>

#include <cstdint>

namespace mvtp {

class Reader {
public:
    Reader(FILE *file, int swap) : file_(file), swap_(swap), left_(MVTP_fremaining(file)) {}

    // True when n more bytes can be read (n below 0 never fits); a miss makes the reader bad.
    bool Fits(int64_t n) {
        if (n < 0 || n > left_) bad_ = true;
        return !bad_;
    }
    int32_t Int() {
        int32_t v = 0;
        if (!Fits(4) || MVTP_int_read(file_, &v, 1, swap_) != 1) bad_ = true;
        if (!bad_) left_ -= 4;
        return bad_ ? 0 : v;
    }
    bool Bytes(void *dst, int64_t n) {
        if (!Fits(n)) return false;
        if (n > 0 && MVTP_fread(dst, 1, static_cast<int>(n), file_) != n) bad_ = true;
        if (!bad_) left_ -= n;
        return !bad_;
    }
    // Bytes that a nested reader took from the same source.
    void Consumed(int64_t n) {
        if (n < 0 || n > left_) bad_ = true;
        if (!bad_) left_ -= n;
    }
    bool Fail() { bad_ = true; return false; }
    bool ok() const { return !bad_; }
    int64_t read() const { return read_base_ - left_; }
    int64_t left() const { return left_; }
    int swap() const { return swap_; }

private:
    FILE *file_;
    int swap_;
    int64_t left_;
    int64_t read_base_ = left_;
    bool bad_ = (file_ == nullptr);
};

// Serialised integers of the writer's byte order.
inline void SwapInt32(int32_t *v) { MVTP_swap_bytes(v, 4); }

}  // namespace mvtp
