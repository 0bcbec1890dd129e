// The animated sticker, particle and film effects' own cases: the stars' three frames and
// their opacities, the fireworks' solid colour and their last two frames, figures that
// come in invisible at p = 0, and the aged film turning grey with light grey pits.
#include <effects/krv_effect_mgr.h>
#include <krv/krv_2dengine.h>
#include <krv/krv_grp_bitmap.h>

#include "pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

namespace {

using effecttest::EffectRun;
using effecttest::Filled;
using effecttest::Pixels;
using effecttest::RenderScreen;
using effecttest::ScreenFrame;

constexpr unsigned int kGrey = 0xFF808080u;

// Every frame of one run of the effect over fresh grey pictures, as levels of the
// colours allowed: each changed pixel must be one of `allowed`; returns which of them
// were seen.
std::set<unsigned int> ChangedPixels(const char* id, int w, int h, const std::set<unsigned int>& allowed) {
    EffectRun run(id, w, h);
    std::set<unsigned int> seen;
    if (run.effect == nullptr) return seen;
    for (int p = 0; p < 100; ++p) {
        for (unsigned int v : run.Frame(p, Filled(w, h, kGrey))) {
            if (v == kGrey) continue;
            EXPECT_TRUE(allowed.count(v)) << id << " p " << p << ": " << std::hex << v;
            seen.insert(v);
        }
    }
    return seen;
}

TEST(StickerAnim, StarsShowThreeFramesAtFallingOpacity) {
    // Stars a hundred columns apart never overlap; each is tinted towards its whole colour
    // (opaque, red included) at 150, 100 and 50.
    std::set<unsigned int> allowed;
    for (unsigned int colour : {0xFFFAFA8Cu, 0xFFFAF500u, 0xFFFAB900u})
        for (int level : {150, 100, 50}) allowed.insert(Krv_2DEngineBlendColor(kGrey, colour, level));
    std::set<unsigned int> seen = ChangedPixels("ES00000003", 1500, 200, allowed);
    std::set<int> levels;
    for (unsigned int colour : {0xFFFAFA8Cu, 0xFFFAF500u, 0xFFFAB900u})
        for (int level : {150, 100, 50})
            if (seen.count(Krv_2DEngineBlendColor(kGrey, colour, level))) levels.insert(level);
    EXPECT_EQ(levels, (std::set<int>{150, 100, 50}));
    for (unsigned int v : seen) EXPECT_EQ(v >> 24, 0xFFu);
}

TEST(StickerAnim, BurstsAreSolidThenLetThePictureThroughAt85And170) {
    const unsigned int colours[] = {0xFF2613FCu, 0xFF0072FCu, 0xFF00F5FCu, 0xFF00FC58u,
                                    0xFFFCFC00u, 0xFFFC5500u, 0xFFF700FCu};
    std::set<unsigned int> allowed;
    for (unsigned int c : colours)
        for (int level : {0, 85, 170}) allowed.insert(Krv_2DEngineBlendColor(c, kGrey, level));
    std::set<unsigned int> seen = ChangedPixels("ES00000004", 640, 480, allowed);
    std::set<int> levels;
    for (unsigned int c : colours)
        for (int level : {0, 85, 170})
            if (seen.count(Krv_2DEngineBlendColor(c, kGrey, level))) levels.insert(level);
    EXPECT_EQ(levels, (std::set<int>{0, 85, 170}));
}

TEST(StickerAnim, BurstsLightTheUpperHalf) {
    EffectRun run("ES00000004", 640, 480);
    ASSERT_NE(run.effect, nullptr);
    long upper = 0, lower = 0;
    for (int p = 0; p < 100; ++p) {
        std::vector<unsigned int> frame = run.Frame(p, Filled(640, 480, kGrey));
        for (size_t i = 0; i < frame.size(); ++i)
            if (frame[i] != kGrey) (i / 640 >= 240 ? upper : lower) += 1;  // buffer rows from the bottom
    }
    // Only bursts that start low in their band reach below the middle.
    EXPECT_GT(upper, 10 * lower);
}

TEST(StickerAnim, FiguresComeInInvisibleAtProgressZero) {
    for (const char* id : {"ES00000005", "ES00000008"}) {
        CKrvGrpBitmap picture = effecttest::Patterned(320, 240);
        std::vector<unsigned int> before = Pixels(picture);
        EXPECT_EQ(ScreenFrame(id, 0, picture), before) << id;
        EXPECT_NE(ScreenFrame(id, 50, picture), before) << id;
    }
}

TEST(StickerAnim, SmallFramesKeepBalloonsAndKissesInsideThePicture) {
    // Places and paths are pixels of a full-size frame; on small frames what falls outside
    // is skipped (the sanitizers watch every write).
    for (const char* id : {"ES00000002", "ES00000006", "ES00000007", "ES00000005"})
        for (auto [w, h] : {std::pair{100, 80}, std::pair{40, 30}, std::pair{209, 165}}) {
            CKrvEffectMgr mgr;
            CKrvEffectProtoType* e = mgr.GetEffect(KRV_EFFECT_SCREEN, id);
            ASSERT_NE(e, nullptr) << id;
            for (int p = 0; p < 100; ++p) {
                CKrvGrpBitmap frame = Filled(w, h, kGrey);
                RenderScreen(e, &frame, p * 100);
                ASSERT_EQ(frame.GetWidth(), w);
            }
        }
}

TEST(ParticleFilm, AgedFilmIsGreyFromThirtyWithLightGreyPits) {
    EffectRun run("EKPJ000190", 320, 240);
    ASSERT_NE(run.effect, nullptr);
    long pits = 0;
    for (int p = 0; p < 100; ++p) {
        std::vector<unsigned int> frame = run.Frame(p, effecttest::Patterned(320, 240));
        if (p < 30) continue;
        for (unsigned int v : frame) {
            int r = v >> 16 & 0xFF, g = v >> 8 & 0xFF, b = v & 0xFF;
            // Grey, but for the scratches' brightening, which keeps blue's lowest bit.
            ASSERT_LE(std::abs(r - g) + std::abs(g - b), 2) << "p " << p << ": " << std::hex << v;
            pits += v == 0xFFC0C0C0u;
        }
    }
    EXPECT_GT(pits, 0);
}

TEST(ParticleFilm, PlasmaFlowsFromFrameToFrame) {
    EffectRun run("EKPJ000110", 64, 48);
    ASSERT_NE(run.effect, nullptr);
    std::vector<unsigned int> previous;
    for (int p = 0; p < 5; ++p) {
        std::vector<unsigned int> now = run.Frame(p, Filled(64, 48, kGrey));
        std::set<unsigned int> colours(now.begin(), now.end());
        EXPECT_GT(colours.size(), 20u) << p;
        // The palette has no blue: every pixel keeps the weighted half of grey's blue.
        for (unsigned int v : now) ASSERT_EQ(v & 0xFF, Krv_2DEngineBlendColor(kGrey, 0xFF000000u, 50) & 0xFF);
        EXPECT_NE(now, previous);
        previous = now;
    }
}

}  // namespace
