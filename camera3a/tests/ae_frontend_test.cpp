// The AE front-end's face-window resampler: rectangle to block window, size limits, and
// the bilinear resampling against scipy.ndimage.
#include <camera3a/AlAeCfi.h>
#include <gtest/gtest.h>

#include <vector>

#include "reference_runner.h"

namespace {

using reference::Reference;

TEST(AeCfiFaceWindow, RectangleScaledToTheGridAndTheTableResampled) {
    std::vector<uint16_t> table(5 * 4);
    for (int i = 0; i < 20; ++i) table[i] = static_cast<uint16_t>(100 + 37 * (i % 5) + 250 * (i / 5) + (i * i) % 7);
    AlAeCfiRSW rsw;
    ASSERT_EQ(AlAeCfiRSWInit(&rsw, table.data(), 5, 4, 16, 12), 0u);
    struct Case { int32_t l, t, r, b, src; uint32_t w, h; int32_t x, y; };
    const Case cases[] = {
        // 16 x 16 source units onto 16 x 12 blocks: x one to one, y at 3/4.
        {4 * 256, 2 * 256, 8 * 256, 12 * 256, 16, 4, 8, 6, 5},
        {5 * 256, 5 * 256, 5 * 256 + 100, 5 * 256 + 100, 16, 3, 3, 5, 3},  // small: held at 3
        {0, 0, 16 * 256, 16 * 256, 16, 8, 8, 8, 6},                            // large: held at 8
        {2 * 256, 2 * 256, 4 * 256, 6 * 256, 8, 4, 6, 6, 6},                   // an 8-unit source: twice
    };
    for (const Case& c : cases) {
        ASSERT_EQ(AlAeCfiRSWSetSrcSiz(&rsw, c.src << 16, c.src << 16), 0u);
        ASSERT_EQ(AlAeCfiRSWSetFacFrm(&rsw, c.l, c.t, c.r, c.b), 0u);
        ASSERT_EQ(AlAeCfiRSWCalFacWei(&rsw), 1u);
        SCOPED_TRACE(testing::Message() << c.l << "," << c.t << " - " << c.r << "," << c.b);
        EXPECT_EQ(rsw.ulW, c.w);
        EXPECT_EQ(rsw.ulH, c.h);
        EXPECT_EQ(rsw.lX, c.x);
        EXPECT_EQ(rsw.lY, c.y);
        std::vector<double> in = {5, 4, double(rsw.ulW), double(rsw.ulH)};
        in.insert(in.end(), table.begin(), table.end());
        std::vector<double> ref = Reference("face_resample", in);
        ASSERT_EQ(ref.size(), size_t(rsw.ulW * rsw.ulH));
        for (size_t k = 0; k < ref.size(); ++k) EXPECT_NEAR(rsw.ausWei[k], ref[k], 0.5 + 1e-9) << k;
    }
    // No face, and what the resampler refuses.
    AlAeCfiRSWSetFacFrm(&rsw, 100, 100, 100, 300);
    EXPECT_EQ(AlAeCfiRSWCalFacWei(&rsw), 0u);
    EXPECT_EQ(AlAeCfiRSWSetSrcSiz(&rsw, 0, 16 << 16), 1u);
    EXPECT_EQ(AlAeCfiRSWInit(&rsw, table.data(), 1, 4, 16, 12), 1u);
    EXPECT_EQ(AlAeCfiRSWInit(&rsw, table.data(), 5, 4, 17, 12), 1u);
    EXPECT_EQ(AlAeCfiRSWInit(&rsw, nullptr, 5, 4, 16, 12), 1u);
}

}  // namespace
