// Ring buffer bounds and wrap-around, and the frame queue's one-frame latency for
// buffers of any length.
#include "audio_queue.h"
#include "ring_buffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using kxutil::AudioQueue;
using kxutil::RingBuffer;

// Checks a bounded ring of samples and a queue that turns buffers of varying length into frames of
// 256. PushWaitedQueue works in place: it returns 0 while a frame is still filling, or 1 with the
// whole frame in the caller's buffers. After a 1 the caller processes all 256 samples and hands
// the buffers to PushProcessedQueue with the same count, which leaves the next output samples at
// their start. Rising ramps make a lost, repeated or swapped sample visible.
std::vector<short> Ramp(int n, short first) {
    std::vector<short> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), first);
    return v;
}

TEST(RingBuffer, RefusesCountsOutsideTheCapacity) {
    RingBuffer ring(8);
    std::vector<short> buf(16, 7);
    EXPECT_EQ(ring.Write(buf.data(), 10), -1);
    EXPECT_EQ(ring.Write(buf.data(), -1), -1);
    EXPECT_EQ(ring.Write(buf.data(), 0), 0);
    // Zero is a valid count for Write, which returns 0, but Read and Stuff refuse it with -1.
    EXPECT_EQ(ring.Read(buf.data(), 0), -1);
    EXPECT_EQ(ring.Read(buf.data(), 9), -1);
    EXPECT_EQ(ring.Stuff(0), -1);
    EXPECT_EQ(ring.Stuff(9), -1);
    EXPECT_EQ(ring.Flush(-3), -1);
    EXPECT_EQ(ring.Size(), 0);
}

TEST(RingBuffer, NeverOverwritesUnreadOrReadsPastWritten) {
    RingBuffer ring(8);
    std::vector<short> in = Ramp(8, 1), out(8, -1);
    EXPECT_EQ(ring.Write(in.data(), 8), 8);
    // A full ring returns 0 and not -1: the count is valid, there is just no room.
    EXPECT_EQ(ring.Write(in.data(), 1), 0);  // full
    EXPECT_EQ(ring.Read(out.data(), 5), 5);
    EXPECT_EQ(ring.Write(in.data(), 6), 5);  // wraps, stops at the read position
    EXPECT_EQ(ring.Size(), 8);
    std::vector<short> all(8, -1);
    EXPECT_EQ(ring.Read(all.data(), 8), 8);
    EXPECT_EQ(all, (std::vector<short>{6, 7, 8, 1, 2, 3, 4, 5}));

    // Three unread samples and a request for five: dst[3] and dst[4] stay as they were.
    ring.Write(in.data(), 3);
    std::vector<short> dst(5, -9);
    EXPECT_EQ(ring.Read(dst.data(), 5), 3);
    EXPECT_EQ(dst, (std::vector<short>{1, 2, 3, -9, -9}));
    EXPECT_EQ(ring.Read(dst.data(), 1), 0);
}

TEST(RingBuffer, StuffMakesReadSamplesUnreadWithoutPassingTheWriter) {
    {
        RingBuffer ring(768);
        // On a new ring, Stuff moves the read position back over zeroed slots, which makes 256
        // samples of silence readable.
        EXPECT_EQ(ring.Stuff(256), 256);
        EXPECT_EQ(ring.Size(), 256);
    }
    {
        RingBuffer ring(4);
        EXPECT_EQ(ring.Stuff(1), 1);  // one zero readable
        short s[2] = {5, 5};
        EXPECT_EQ(ring.Read(s, 2), 1);
        EXPECT_EQ(s[0], 0);
        EXPECT_EQ(s[1], 5);
    }
    {
        RingBuffer ring(8);
        std::vector<short> in = Ramp(6, 1), out(8);
        ring.Write(in.data(), 6);
        ring.Read(out.data(), 2);             // 2 read, 4 unread
        EXPECT_EQ(ring.Stuff(8), 4);          // only the 4 free slots
        EXPECT_EQ(ring.Size(), 8);
        EXPECT_EQ(ring.Read(out.data(), 8), 8);
        // Stuff took the read position back from slot 2 to slot 6, so reading runs through slots
        // 6, 7, 0, 1 and on to 5. Slots 6 and 7 were never written, so the comparison starts after
        // them.
        EXPECT_EQ(std::vector<short>(out.begin() + 2, out.end()),
                  (std::vector<short>{1, 2, 3, 4, 5, 6}));
    }
}

TEST(RingBuffer, FlushDiscardsAcrossTheWrap) {
    RingBuffer ring(5);
    std::vector<short> in = Ramp(5, 10), out(5);
    ring.Write(in.data(), 4);
    ring.Read(out.data(), 3);
    ring.Write(in.data(), 4);  // 1 + 4 unread, wrapped
    // The unread samples are 13, 10, 11, 12, 13, oldest first; dropping three leaves 12 and 13.
    EXPECT_EQ(ring.Flush(3), 3);
    EXPECT_EQ(ring.Size(), 2);
    EXPECT_EQ(ring.Read(out.data(), 5), 2);
    EXPECT_EQ(out[0], 12);
    EXPECT_EQ(out[1], 13);
}

TEST(AudioQueue, HandsBackZerosUntilAFrameIsCompleteThenTheFrame) {
    AudioQueue queue(256, 2);
    std::vector<short> left = Ramp(256, 1), right = Ramp(256, -300);
    // The queue overwrites the buffers it is given, so left and right keep the originals for
    // comparison.
    std::vector<short> l = left, r = right;
    short* ch[2] = {l.data(), r.data()};
    EXPECT_EQ(queue.PushWaitedQueue(ch, 100), 0);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(l[i], 0);
        ASSERT_EQ(r[i], 0);
    }
    std::copy(left.begin() + 100, left.end(), l.begin());
    std::copy(right.begin() + 100, right.end(), r.begin());
    // 100 + 156 completes the frame, and all 256 samples come back although only 156 were passed
    // in.
    EXPECT_EQ(queue.PushWaitedQueue(ch, 156), 1);
    EXPECT_EQ(l, left);
    EXPECT_EQ(r, right);
}

// Whatever the chunk sizes, the output is the processed stream 256 samples late.
TEST(AudioQueue, OutputLagsByOneFrameForAnyChunking) {
    for (const std::vector<int>& sizes : std::vector<std::vector<int>>{
             {256}, {1}, {100, 156}, {255, 1, 256, 3}, {17, 200, 256, 39, 128}}) {
        AudioQueue queue(256, 2);
        std::vector<short> in, out;
        short next = 1;
        size_t turn = 0;
        while (in.size() < 3000) {
            const int n = sizes[turn++ % sizes.size()];
            // Sized for a full frame whatever n is, because a completed frame is written back
            // whole.
            std::vector<short> l(256), r(256);
            for (int i = 0; i < n; ++i) {
                l[i] = next;
                // The right channel goes in negated and the processing step negates it again, so l
                // and r match only if each frame was processed exactly once and both channels
                // stayed aligned.
                r[i] = static_cast<short>(-next);
                in.push_back(next++);
            }
            short* ch[2] = {l.data(), r.data()};
            if (queue.PushWaitedQueue(ch, n) == 1) {
                for (int i = 0; i < 256; ++i) r[i] = static_cast<short>(-r[i]);  // "process"
                // Called only after a 1, with the count of the push that completed the frame, so
                // that n finished samples replace the n that came in.
                queue.PushProcessedQueue(ch, n);
            }
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(l[i], r[i]) << "channels stay paired";
                out.push_back(l[i]);
            }
        }
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], i < 256 ? 0 : in[i - 256]) << "sample " << i;
    }
}

}  // namespace
