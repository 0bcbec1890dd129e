// The output streams of the encoders (see kl_stream.h): an open engine file, or a heap
// buffer that grows geometrically up to steps of 64 KiB. Fed by the JPEG encoder; feeds
// the PDF writer (memory) and files.
#include "klimage/kl_stream.h"

#include <klcommon/kl_file.h>
#include <klcommon/kl_heap.h>

#include <algorithm>
#include <climits>
#include <cstring>

// A start of 0 means the place where the file already stands; any other start is sought first.
// Seek and Tell then count from start_.
bool KlFileOutputStream::Init(KlFile* file, long start) {
    if (!file) return false;
    file_ = file;
    if (start != 0) KlFileSeek(file, start, 0);
    else start = KlFileTell(file);
    start_ = start;
    return true;
}

// Origin 0 needs start_ added, and the result has it taken off again: with start_ at 100, Seek(10,
// 0) goes to byte 110 and returns 10.
long KlFileOutputStream::Seek(long offset, int origin) {
    if (KlFileSeek(file_, origin == 0 ? offset + start_ : offset, origin) != 0) return -1;
    return KlFileTell(file_) - start_;
}

int KlFileOutputStream::Write(const void* source, int n) { return KlFileWrite(file_, source, n); }
long KlFileOutputStream::Tell() { return KlFileTell(file_) - start_; }

KlMemoryOutputStream::~KlMemoryOutputStream() { KlHeapFree(buffer_); }

bool KlMemoryOutputStream::Init(int capacity, long start) {
    if (buffer_) return false;
    capacity_ = std::max(capacity, 4096);
    buffer_ = static_cast<uint8_t*>(KlHeapAlloc(capacity_));
    if (!buffer_) return false;
    start_ = position_ = start;
    extent_ = 0;
    return true;
}

long KlMemoryOutputStream::Seek(long offset, int origin) {
    // Origin 2 counts back from the capacity, not from the last byte written.
    long target = origin == 0 ? offset : origin == 1 ? position_ + offset : capacity_ + std::min(offset, 0L);
    position_ = std::clamp(target, 0L, static_cast<long>(capacity_));
    return position_;
}

int KlMemoryOutputStream::Write(const void* source, int n) {
    if (!buffer_ || n <= 0) return 0;
    // Summed in 64 bits, since position_ + n can pass INT_MAX.
    int64_t needed = static_cast<int64_t>(position_) + n;
    if (needed > INT_MAX) return 0;
    // A need of 70,000 from 4096 doubles up to 65,536, then takes one step to 131,072.
    int capacity = capacity_;
    while (needed > capacity) capacity = capacity > 65535 ? capacity + 65536 : capacity * 2;
    if (capacity != capacity_) {
        uint8_t* grown = static_cast<uint8_t*>(KlHeapRealloc(buffer_, capacity));
        if (!grown) return 0;
        buffer_ = grown;
        capacity_ = capacity;
    }
    memcpy(buffer_ + position_, source, n);
    position_ += n;
    // A high-water mark, so seeking back to overwrite earlier bytes does not shorten the result.
    extent_ = std::max(extent_, position_ - start_);
    return n;
}

// The caller takes over the buffer. The size includes start_: a start of 10 and 5 bytes written
// give 15. Later writes return 0 until Init runs again.
uint8_t* KlMemoryOutputStream::Detach(int* size) {
    uint8_t* b = buffer_;
    if (size) *size = static_cast<int>(start_ + extent_);
    buffer_ = nullptr;
    capacity_ = 0;
    return b;
}
