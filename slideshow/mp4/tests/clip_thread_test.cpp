// Two clips opened and played on two threads at once, as two content engines in one
// process do: each sees its own pictures, the same as when played alone.
#include <mp4/krv_mp4.h>

#include <gtest/gtest.h>

#include <thread>

#include "clips.h"

namespace {

using mp4test::Bytes;

std::vector<std::vector<unsigned int>> PlayAll(const Bytes& bytes) {
    std::vector<std::vector<unsigned int>> pictures;
    std::vector<unsigned char> copy(bytes.begin(), bytes.end());
    int rate = 0, count = 0, width = 0, height = 0;
    int handle = Krv_ImportMp4Init(copy.data(), int(copy.size()), &rate, &count, &width, &height);
    if (handle <= 0) return pictures;
    CKrvGrpBitmap bmp;
    for (int n = 0; n < count; ++n) {
        if (Krv_ImportMp4Decode(handle, copy.data(), int(copy.size()), 0, &bmp) != kClipOk) break;
        pictures.emplace_back(bmp.GetBuffer(), bmp.GetBuffer() + size_t(width) * height);
    }
    Krv_Mp4DestroyDecode(handle);
    return pictures;
}

TEST(ClipThreadTest, TwoClipsOnTwoThreadsEachSeeTheirOwnPictures) {
    Bytes a = mp4test::Clip("xvid.mp4"), b = mp4test::Clip("mpeg4_bf.mp4");
    auto aloneA = PlayAll(a), aloneB = PlayAll(b);
    ASSERT_FALSE(aloneA.empty());
    ASSERT_FALSE(aloneB.empty());
    std::vector<std::vector<unsigned int>> onA, onB;
    std::thread first([&] { onA = PlayAll(a); });
    std::thread second([&] { onB = PlayAll(b); });
    first.join();
    second.join();
    EXPECT_TRUE(onA == aloneA);
    EXPECT_TRUE(onB == aloneB);
}

}  // namespace
