// What the writer's header, sample and copy modules share: checked writes that remember a
// failure in the output record.
#pragma once

#include <mp4/mp4_writer.h>

#include "internal.h"

namespace mp4 {

// Writes through the output's stream; the first failed write marks the record so that
// the file is never reported good afterwards.
class Out {
public:
    Out(MP4FileInfo* info, int direct) : info_(info), bs_(&info->stream), direct_(direct) {}
    void U8(uint32_t v) { Put(v, 1); }
    void U16(uint32_t v) { Put(v, 2); }
    void U24(uint32_t v) { Put(v, 3); }
    void U32(uint32_t v) { Put(v, 4); }
    void Zeros(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) U8(0);
    }
    void Bytes(const unsigned char* p, uint32_t n) {
        if (n) Check(p && write_data(bs_, p, n, direct_) == n);
    }

private:
    // Big-endian, in one write: a direct write costs a seek check, so a box header of
    // a sample is one call rather than eight.
    void Put(uint32_t v, int n) {
        unsigned char bytes[4];
        for (int i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * (n - 1 - i)));
        Bytes(bytes, static_cast<uint32_t>(n));
    }
    void Check(bool ok) {
        if (!ok) info_->writeFailed = 1;
    }
    MP4FileInfo* info_;
    BSFile* bs_;
    int direct_;
};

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
