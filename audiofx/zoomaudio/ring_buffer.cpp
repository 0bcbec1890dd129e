// Sample ring buffer (see ring_buffer.h): the frame queue keeps four, for waiting
// input and for processed output.
#include "ring_buffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kxutil {

// Queues 16-bit samples in a fixed vector with a read and a write position that follow each other
// round it. Write fills free slots, Take serves both Read and Flush, and Stuff moves the read
// position back. The wrapped_ flag is set while the write position has passed the end and the read
// position has not, which tells a full buffer from an empty one when the two are equal.
RingBuffer::RingBuffer(int capacity) : capacity_(capacity) {
    if (capacity < 1) throw std::invalid_argument("ring buffer capacity must be positive");
    storage_.assign(static_cast<size_t>(capacity), 0);
}

// With capacity 8, read_ 6, write_ 2 and wrapped_ set, 2 - 6 + 8 = 4 samples wait, in slots 6, 7,
// 0 and 1.
int RingBuffer::Size() const { return write_ - read_ + (wrapped_ ? capacity_ : 0); }

int RingBuffer::Write(const short* src, int n) {
    if (n < 0 || n > capacity_) return -1;
    int copied = 0;
    if (!wrapped_) {
        if (capacity_ - write_ >= n) {
            std::memcpy(&storage_[write_], src, sizeof(short) * static_cast<size_t>(n));
            write_ += n;
            return n;
        }
        copied = capacity_ - write_;
        std::memcpy(&storage_[write_], src, sizeof(short) * static_cast<size_t>(copied));
        wrapped_ = true;
        write_ = 0;
    }
    // After a wrap the free slots end at read_, so a write that does not fit is cut short and the
    // smaller count returned.
    const int more = std::min(n - copied, read_ - write_);
    if (more > 0) {
        std::memcpy(&storage_[write_], src + copied, sizeof(short) * static_cast<size_t>(more));
        write_ += more;
        copied += more;
    }
    return copied;
}

int RingBuffer::Take(short* dst, int n) {
    if (n <= 0 || n > capacity_) return -1;
    int taken = 0;
    if (wrapped_) {
        const int tail = capacity_ - read_;
        if (tail >= n) {
            if (dst) std::memcpy(dst, &storage_[read_], sizeof(short) * static_cast<size_t>(n));
            read_ += n;
            return n;
        }
        if (dst) std::memcpy(dst, &storage_[read_], sizeof(short) * static_cast<size_t>(tail));
        taken = tail;
        wrapped_ = false;
        read_ = 0;
    }
    const int more = std::min(n - taken, write_ - read_);
    if (more > 0) {
        if (dst)
            std::memcpy(dst + taken, &storage_[read_], sizeof(short) * static_cast<size_t>(more));
        read_ += more;
        taken += more;
    }
    return taken;
}

int RingBuffer::Read(short* dst, int n) {
    // Null is refused here because Take would treat it as a request to discard.
    if (dst == nullptr) return -1;
    return Take(dst, n);
}

int RingBuffer::Flush(int n) { return Take(nullptr, n); }

int RingBuffer::Stuff(int n) {
    if (n <= 0 || n > capacity_) return -1;
    // The read position moves back over free slots only, so written samples stay unread.
    const int count = std::min(n, capacity_ - Size());
    if (count <= 0) return 0;
    // Stepping back past slot 0 sets the wrap: with capacity 8, read_ 2, write_ 5 and count 4,
    // read_ becomes 8 - (4 - 2) = 6 and Size() grows from 3 to 7.
    if (!wrapped_ && read_ < count) {
        read_ = capacity_ - (count - read_);
        wrapped_ = true;
    } else {
        read_ -= count;
    }
    return count;
}

}  // namespace kxutil
