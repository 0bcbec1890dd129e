// The access-unit queue: units handed in by exchanging buffers come out as they went in,
// and the buffers go round instead of being made anew for each unit.
#include "access_unit_queue.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

dmb::ByteBuffer Unit(size_t size, uint8_t seed) {
    dmb::ByteBuffer b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

TEST(AccessUnitQueue, UnitsHandedInByExchangeComeOutWholeAndTheBuffersGoRound) {
    dmb::AccessUnitQueue q(2);
    dmb::ByteBuffer pes = Unit(1000, 1);
    const uint8_t* first = pes.data();
    EXPECT_EQ(q.push(pes, 1001, 0, 5, 1), -1);  // outside the buffer
    EXPECT_EQ(q.push(pes, 10, 991, 5, 1), -1);
    ASSERT_EQ(q.push(pes, 10, 990, 40, 5), 0);
    EXPECT_TRUE(pes.empty());  // the queue's own, unused buffer
    pes = Unit(500, 2);
    ASSERT_EQ(q.push(pes, 0, 500, 80, 1), 0);
    dmb::ByteBuffer full = Unit(300, 3);
    EXPECT_EQ(q.push(full, 0, 300, 120, 1), -3);
    EXPECT_EQ(full, Unit(300, 3));  // a refused unit leaves the buffer alone

    const dmb::ByteBuffer want = Unit(1000, 1);
    uint8_t out[1000];
    uint32_t size = 0, time = 0, type = 0;
    ASSERT_EQ(q.pop(out, &size, &time, &type, sizeof out), 0);
    EXPECT_EQ(size, 990u);
    EXPECT_EQ(time, 40u);
    EXPECT_EQ(type, 5u);
    EXPECT_TRUE(std::equal(out, out + 990, want.begin() + 10));
    // The slot keeps the buffer it was given, and hands it back for the next unit.
    ASSERT_EQ(q.push(full, 0, 300, 120, 1), 0);
    EXPECT_EQ(full.data(), first);
    ASSERT_EQ(q.pop(out, &size, &time, &type, 500), 0);  // the 500-byte unit
    EXPECT_EQ(size, 500u);
    EXPECT_EQ(time, 80u);
    EXPECT_EQ(out[499], Unit(500, 2)[499]);
    ASSERT_EQ(q.pop(out, &size, &time, &type, 200), 0);  // past the limit: consumed, time 0
    EXPECT_EQ(size, 300u);
    EXPECT_EQ(time, 0u);
    EXPECT_EQ(q.pop(out, &size, &time, &type, 200), -2);
}

}  // namespace
