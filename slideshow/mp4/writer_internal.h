// What the writer's header, sample and copy modules share: checked writes that remember a
// failure in the output record, and tables that grow without a reallocation per entry.
#pragma once

#include <mp4/mp4_writer.h>

#include <cstdlib>

namespace mp4 {

// Writes through the output's stream; the first failed write marks the record so that
// the file is never reported good afterwards.
class Out {
public:
    Out(MP4FileInfo* info, int direct) : info_(info), bs_(&info->stream), direct_(direct) {}
    void U8(uint32_t v) { Check(write_u8(bs_, v, direct_)); }
    void U16(uint32_t v) { U8(v >> 8), U8(v); }
    void U24(uint32_t v) { U8(v >> 16), U16(v); }
    void U32(uint32_t v) { U16(v >> 16), U16(v); }
    void Zeros(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) U8(0);
    }
    void Bytes(const unsigned char* p, uint32_t n) {
        if (n) Check(p && write_data(bs_, p, n, direct_) == n);
    }

private:
    void Check(bool ok) {
        if (!ok) info_->writeFailed = 1;
    }
    MP4FileInfo* info_;
    BSFile* bs_;
    int direct_;
};

// Makes room for entry count (the table holds count entries). Capacity doubles at each
// power of two, so a long recording does not copy its tables once per sample. false when
// memory runs out or the count is beyond what a 32-bit box can describe; the table is
// then unchanged.
template <class T>
bool GrowTable(T** table, uint32_t count) {
    if (count >= (1u << 28)) return false;
    if (count != 0 && (count & (count - 1)) != 0) return true;
    size_t capacity = count ? static_cast<size_t>(count) * 2 : 1;
    void* grown = std::realloc(*table, capacity * sizeof(T));
    if (!grown) return false;
    *table = static_cast<T*>(grown);
    return true;
}

// A table of exactly count entries laid out for GrowTable to go on from.
template <class T>
T* NewTable(uint32_t count) {
    size_t capacity = 1;
    while (capacity < count) capacity *= 2;
    return static_cast<T*>(std::calloc(capacity, sizeof(T)));
}

// The output's write position: direct writes and memory streams both count from the file's
// start in bufferOffset.
inline uint32_t WritePos(const MP4FileInfo* info) { return info->stream.bufferOffset; }

// True when the output is open and no write has failed.
inline bool Writable(const MP4FileInfo* info) {
    return info && info->boxRecord && info->stream.mode && !info->writeFailed;
}

// Rewrites a 32-bit value at an earlier position and comes back to the end.
void RewriteU32(MP4FileInfo* info, uint32_t position, uint32_t value);

}  // namespace mp4
