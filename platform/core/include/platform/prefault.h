// First writes to a large block, made present ahead of them. A page first written costs a
// fault of its own; asking the kernel for a run of pages at once costs about half as much
// a page. The block's contents never change: this only decides when its pages are mapped.
#pragma once

#include <cstddef>

namespace platform {

// Keeps the pages of a block present a step ahead of the end its owner has reached.
class WriteAhead {
public:
    // Pages are asked for this many bytes at a time.
    static constexpr size_t kStep = size_t{64} << 10;

    // Before [0, end) of the block of size bytes at base is written: when end passes what
    // is already present, makes present up to end rounded up to a step (never past the
    // block). Where the kernel cannot, the pages fault in one by one as before.
    void Reach(void* base, size_t size, size_t end) {
        if (end > ready_) Extend(base, size, end);
    }
    // A new block (or none): nothing of it is known to be present.
    void Forget() { ready_ = 0; }

private:
    void Extend(void* base, size_t size, size_t end);

    size_t ready_ = 0;
};

}  // namespace platform
