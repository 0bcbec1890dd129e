// Ring buffer of 16-bit samples that never overwrites unread samples and never reads
// past written ones. The audio frame queue keeps four of them: input waiting for a full
// frame and processed output waiting to be handed back.
#ifndef AUDIOFX_ZOOMAUDIO_RING_BUFFER_H
#define AUDIOFX_ZOOMAUDIO_RING_BUFFER_H

#include <vector>

namespace kxutil {

class RingBuffer {
public:
    explicit RingBuffer(int capacity);  // zero-filled; throws std::invalid_argument if < 1
    virtual ~RingBuffer() = default;

    // Copies as many of the n samples as fit; -1 when n < 0 or n > capacity.
    int Write(const short* src, int n);
    // Copies up to n of the oldest unread samples to dst[0..]; dst beyond the count is
    // left as it was. -1 when n <= 0 or n > capacity.
    int Read(short* dst, int n);
    // Makes up to n already-read samples (zeros in a fresh buffer) unread again, never
    // past the write position. -1 when n <= 0 or n > capacity.
    int Stuff(int n);
    // Discards up to n unread samples. -1 when n <= 0 or n > capacity.
    int Flush(int n);
    int Size() const;

private:
    int Take(short* dst, int n);  // Read, or Flush when dst is null

    int read_ = 0;                // next sample to read
    int write_ = 0;               // next slot to write
    int capacity_;                // slots
    bool wrapped_ = false;        // unread = [read, capacity) + [0, write) when set
    std::vector<short> storage_;  // capacity samples
};

}  // namespace kxutil

#endif
