// Frame renderer: clip choice across passes, the from-picture of transitions, movie clips
// advancing per drawing, background contents, and what it refuses before preparation.
#include <api/krv_api.h>
#include <content/krv_lib.h>
#include <krv/krv_error.h>
#include <krv/krv_grp_bitmap.h>

#include "../../effects/screen_data.h"
#include "clips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::ScratchDir;

// A one-colour picture made by ImageMagick.
std::string Picture(const ScratchDir& dir, const std::string& name, const std::string& colour, int w, int h) {
    std::string path = dir.Path(name);
    std::string cmd = "convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:" + colour + " " + path;
    EXPECT_EQ(testsupport::RunCommand(cmd), 0) << cmd;
    return path;
}

int AddClip(int content, int start, int duration, const std::string& path) {
    intptr_t clip[KRV_CLIP_WORDS] = {};
    clip[KRV_CLIP_START] = start;
    clip[KRV_CLIP_DURATION] = duration;
    clip[KRV_CLIP_NAME] = reinterpret_cast<intptr_t>(path.c_str());
    return KRV_SetClip(content, clip);
}

int AddEffect(int content, int clip, int kind, const char* key, int start, int duration,
              const char* resource = nullptr) {
    intptr_t e[KRV_EFFECT_WORDS] = {};
    e[KRV_EFFECT_RESOURCE] = reinterpret_cast<intptr_t>(resource);
    e[KRV_EFFECT_KIND] = kind;
    e[KRV_EFFECT_KEY] = reinterpret_cast<intptr_t>(key);
    e[KRV_EFFECT_START] = start;
    e[KRV_EFFECT_DURATION] = duration;
    return KRV_SetEffect(content, clip, e);
}

// The colour of the top-left pixel of a frame buffer (rows bottom-up behind 54 bytes).
uint32_t TopLeft(const Bytes& frame, int w, int h) {
    uint32_t v;
    std::memcpy(&v, frame.data() + 54 + static_cast<size_t>(h - 1) * w * 4, 4);
    return v;
}

// The pixel at picture coordinates (x, y from the top) of a w x h frame buffer.
uint32_t At(const Bytes& frame, int w, int h, int x, int y) {
    uint32_t v;
    std::memcpy(&v, frame.data() + 54 + (static_cast<size_t>(h - 1 - y) * w + x) * 4, 4);
    return v;
}

constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u, kGreen = 0xFF00FF00u;

// One white clip of 1000 ms at 32 x 24 with the given transitions over its whole span,
// encoded, decoded and prepared at the same size.
int WhiteClipWith(const ScratchDir& dir, std::initializer_list<const char*> transitions) {
    std::string white = Picture(dir, "white.png", "#FFFFFF", 32, 24);
    int built = KRV_SetContent(1, "white", 32, 24, nullptr);
    int clip = AddClip(built, 0, 1000, white);
    EXPECT_GT(clip, 0);
    for (const char* key : transitions) EXPECT_GT(AddEffect(built, clip, 1, key, 0, 1000), 0);
    int played = KRV_EncodeContent(built, nullptr);
    EXPECT_GT(played, 0);
    EXPECT_EQ(KRV_InitPlayer(played, 32, 24, 0), 0);
    return played;
}

TEST(Renderer, FirstClipOfTheFirstPassComesInOverOpaqueBlack) {
    // A slide-in at half way: the left 16 columns are the incoming clip, the right 16 the
    // from-picture; black on the first pass, the last clip (itself) on later passes.
    ScratchDir dir;
    int played = WhiteClipWith(dir, {"T000000050"});
    Bytes frame(54 + 32 * 24 * 4);
    struct Case { int t; uint32_t right; } cases[] = {{500, kBlack}, {1500, kWhite}, {10500, kWhite}};
    for (const Case& c : cases) {
        ASSERT_GE(KRV_GetFrame(played, c.t, 0, frame.data()), 0);
        for (int y : {0, 23}) {
            EXPECT_EQ(At(frame, 32, 24, 15, y), kWhite) << c.t;
            EXPECT_EQ(At(frame, 32, 24, 16, y), c.right) << c.t;
            EXPECT_EQ(At(frame, 32, 24, 31, y), c.right) << c.t;
        }
    }
    KRV_DestroyContent(played);
}

TEST(Renderer, OnlyTheFirstActiveTransitionIsDrawn) {
    // Slide-in from the left against come-down from the top, both active at p = 50: the
    // bottom-left and top-right corners tell which one drew.
    ScratchDir dir;
    struct Case { const char* first; const char* second; uint32_t bottomLeft, topRight; } cases[] = {
        {"T000000050", "TKPJ000040", kWhite, kBlack},
        {"TKPJ000040", "T000000050", kBlack, kWhite},
        {"no such effect", "T000000050", kWhite, kWhite},  // an unknown key draws nothing but is the first
    };
    for (const Case& c : cases) {
        int played = WhiteClipWith(dir, {c.first, c.second});
        Bytes frame(54 + 32 * 24 * 4);
        ASSERT_GE(KRV_GetFrame(played, 500, 0, frame.data()), 0);
        EXPECT_EQ(At(frame, 32, 24, 0, 23), c.bottomLeft) << c.first;
        EXPECT_EQ(At(frame, 32, 24, 31, 0), c.topRight) << c.first;
        KRV_DestroyContent(played);
    }
}

TEST(Renderer, StickerAndTransitionEachRunOnTheirOwnSpan) {
    // A transition at 1000 to 4000 ms and a sticker at 0 to 4000 ms; at clip time 1500 the
    // transition is 500 ms in (p = 16: 16 columns of the white clip over black) and the
    // sticker 1500 ms in (p = 37: item 37, a 2 x 2 green square centred at x = 37, y = 5).
    ScratchDir dir;
    std::string white = Picture(dir, "white.png", "#FFFFFF", 100, 10);
    Picture(dir, "green.png", "#00FF00", 2, 2);
    std::string alf = dir.Path("s.alf");
    ASSERT_EQ(testsupport::RunCommand(std::string(KRV_MAKE_STICKER) + " " + alf + " " + dir.Path("green.png") +
                                      " 100 10"),
              0);
    for (int mode : {0, 1}) {  // drawn per frame, and prepared ahead
        int built = KRV_SetContent(1, "sticker", 100, 10, nullptr);
        int clip = AddClip(built, 0, 5000, white);
        ASSERT_GT(AddEffect(built, clip, 1, "T000000050", 1000, 3000), 0);
        ASSERT_GT(AddEffect(built, clip, 4, "sticker", 0, 4000, alf.c_str()), 0);
        int played = KRV_EncodeContent(built, nullptr);
        ASSERT_GT(played, 0);
        ASSERT_EQ(KRV_InitPlayer(played, 100, 10, mode), 0);
        Bytes frame(54 + 100 * 10 * 4);
        ASSERT_GE(KRV_GetFrame(played, 1500, 0, frame.data()), 0);
        EXPECT_EQ(At(frame, 100, 10, 15, 0), kWhite) << mode;
        EXPECT_EQ(At(frame, 100, 10, 16, 0), kBlack) << mode;
        for (int x = 30; x < 45; ++x)
            for (int y : {4, 5})
                EXPECT_EQ(At(frame, 100, 10, x, y), x == 36 || x == 37 ? kGreen : kBlack) << mode << " " << x;
        EXPECT_EQ(At(frame, 100, 10, 36, 3), kBlack) << mode;
        EXPECT_EQ(At(frame, 100, 10, 36, 6), kBlack) << mode;
        KRV_DestroyContent(played);
    }
}

TEST(Renderer, BackgroundContentsPlaceTheClipAtTheScaledRectangle) {
    // A 100 x 80 content drawing its clips into the rectangle at (20, 10), 40 x 30, over a
    // blue background: at full size and at half size the clip lands at the scaled origin.
    ScratchDir dir;
    std::string blue = Picture(dir, "blue.png", "#0000FF", 100, 80);
    std::string red = Picture(dir, "red.png", "#FF0000", 64, 64);
    const int32_t rect[4] = {20, 10, 40, 30};
    int built = KRV_SetContent(2, "background", 100, 80, rect);
    ASSERT_GT(built, 0);
    ASSERT_EQ(KRV_SetBackgroundImage(built, blue.c_str()), 0);
    ASSERT_GT(AddClip(built, 0, 1000, red), 0);
    int played = KRV_EncodeContent(built, nullptr);
    ASSERT_GT(played, 0);
    struct Case { int w, h, left, top, cw, ch; } cases[] = {{100, 80, 20, 10, 40, 30}, {50, 40, 10, 5, 20, 15}};
    for (const Case& c : cases) {
        ASSERT_EQ(KRV_InitPlayer(played, c.w, c.h, 0), 0);
        Bytes frame(54 + static_cast<size_t>(c.w) * c.h * 4);
        ASSERT_GE(KRV_GetFrame(played, 500, 0, frame.data()), 0);
        auto colour = [&](int x, int y) { return At(frame, c.w, c.h, x, y) & 0xFFFFFF; };
        EXPECT_EQ(colour(c.left, c.top), 0xFF0000u) << c.w;
        EXPECT_EQ(colour(c.left + c.cw - 1, c.top + c.ch - 1), 0xFF0000u) << c.w;
        EXPECT_EQ(colour(c.left - 1, c.top), 0x0000FFu) << c.w;
        EXPECT_EQ(colour(c.left, c.top - 1), 0x0000FFu) << c.w;
        EXPECT_EQ(colour(c.left + c.cw, c.top + c.ch - 1), 0x0000FFu) << c.w;
        EXPECT_EQ(colour(c.left + c.cw - 1, c.top + c.ch), 0x0000FFu) << c.w;
        EXPECT_EQ(colour(0, 0), 0x0000FFu) << c.w;
        EXPECT_EQ(colour(c.w - 1, c.h - 1), 0x0000FFu) << c.w;
    }
    KRV_DestroyContent(played);
}

struct TwoClips : ::testing::Test {
    ScratchDir dir;
    int content = 0;
    void SetUp() override {
        std::string red = Picture(dir, "red.png", "#FF0000", 64, 48);
        std::string blue = Picture(dir, "blue.png", "#0000FF", 64, 48);
        int built = KRV_SetContent(1, "two", 64, 48, nullptr);
        ASSERT_GT(built, 0);
        int first = AddClip(built, 0, 3000, red);
        ASSERT_GT(first, 0);
        ASSERT_GT(AddClip(built, 3000, 3000, blue), 0);
        ASSERT_GT(AddEffect(built, first, 1, "T000000000", 0, 1000), 0);
        ASSERT_GT(AddEffect(built, first, 1, "T000000250", 0, 1000), 0);
        content = KRV_EncodeContent(built, nullptr);
        ASSERT_GT(content, 0);
        ASSERT_EQ(KRV_InitPlayer(content, 32, 24, 0), 0);
    }
    void TearDown() override { KRV_DestroyContent(content); }
};

TEST_F(TwoClips, ClipChoiceWrapsToTheLastClipOnLaterPasses) {
    CKrvLib* lib = krv::ContentOf(content);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(lib->GetRunTime(), 6000);
    CKrvClip* first = lib->Clip(1);
    CKrvClip* second = lib->Clip(2);
    struct Case { int t; CKrvClip* cur; CKrvClip* prev; } cases[] = {
        {500, first, nullptr},    // the first pass has no clip before the first
        {3500, second, first},
        {7000, first, second},    // t mod 6000 = 1000 on the second pass: wraps
        {9500, second, first},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lib->GetCurClip(c.t, 0), c.cur) << c.t;
        EXPECT_EQ(lib->GetPrevClip(c.t, 0), c.prev) << c.t;
    }
}

TEST_F(TwoClips, FramesCarryTheClipPictureBehindAHeader) {
    Bytes frame(54 + 32 * 24 * 4, 0xAB);
    ASSERT_GE(KRV_GetFrame(content, 1500, 0, frame.data()), 0);
    EXPECT_EQ(frame[0], 'B');
    EXPECT_EQ(frame[1], 'M');
    EXPECT_EQ(TopLeft(frame, 32, 24) & 0xFFFFFF, 0xFF0000u);
    ASSERT_GE(KRV_GetFrame(content, 4500, 0, frame.data()), 0);
    EXPECT_EQ(TopLeft(frame, 32, 24) & 0xFFFFFF, 0x0000FFu);
    // Backwards and far ahead: still the clip of t mod run time.
    ASSERT_GE(KRV_GetFrame(content, 600000 + 100, 0, frame.data()), 0);
    EXPECT_EQ(TopLeft(frame, 32, 24) & 0xFFFFFF, 0xFF0000u);
}

TEST(Renderer, RefusesWhatCannotPlay) {
    ScratchDir dir;
    std::string red = Picture(dir, "red.png", "red", 8, 8);
    int built = KRV_SetContent(1, "built", 8, 8, nullptr);
    ASSERT_GT(AddClip(built, 0, 1000, red), 0);
    Bytes frame(54 + 8 * 8 * 4, 0x5A);
    // Built but never read from a file: no pictures, nothing drawn.
    EXPECT_EQ(KRV_InitPlayer(built, 8, 8, 0), 0);
    EXPECT_EQ(KRV_GetFrame(built, 0, 0, frame.data()), KRV_ERR_NO_RUN_TIME);
    int played = KRV_EncodeContent(built, nullptr);
    ASSERT_GT(played, 0);
    // Drawing before preparation.
    EXPECT_EQ(KRV_GetFrame(played, 0, 0, frame.data()), KRV_ERR_NO_RUN_TIME);
    EXPECT_EQ(frame[0], 0x5A);
    // Output sizes no frame buffer can hold, and none at all.
    for (auto [w, h] : std::vector<std::pair<int, int>>{{0, 8}, {8, -1}, {1 << 16, 1 << 16}, {INT32_MAX, 1}})
        EXPECT_EQ(KRV_InitPlayer(played, w, h, 0), KRV_ERR_MEMORY) << w << "x" << h;
    ASSERT_EQ(KRV_InitPlayer(played, 8, 8, 0), 0);
    EXPECT_GE(KRV_GetFrame(played, 999, 0, frame.data()), 0);
    // A stale handle after re-encoding.
    EXPECT_EQ(KRV_GetFrame(built, 0, 0, frame.data()), KRV_ERR_HANDLE);
    KRV_DestroyContent(played);
}

TEST(Renderer, SmallerClipPicturesArePlacedAtTheOriginOfAFullFrame) {
    // A picture larger than the content: the frame still has exactly the output size.
    ScratchDir dir;
    std::string green = Picture(dir, "g.png", "#00FF00", 40, 40);
    int built = KRV_SetContent(1, "big", 20, 10, nullptr);
    ASSERT_GT(AddClip(built, 0, 1000, green), 0);
    int played = KRV_EncodeContent(built, nullptr);
    ASSERT_GT(played, 0);
    ASSERT_EQ(KRV_InitPlayer(played, 16, 8, 0), 0);
    Bytes frame(54 + 16 * 8 * 4 + 16, 0xEE);
    ASSERT_GE(KRV_GetFrame(played, 0, 0, frame.data()), 0);
    EXPECT_EQ(TopLeft(frame, 16, 8) & 0xFFFFFF, 0x00FF00u);
    for (size_t i = frame.size() - 16; i < frame.size(); ++i) EXPECT_EQ(frame[i], 0xEE) << i;
    KRV_DestroyContent(played);
}

TEST(Renderer, MovieClipsAdvanceOneFramePerDrawing) {
    ScratchDir dir;
    std::string clip = mp4test::ClipPath("xvid.mp4");
    int built = KRV_SetContent(1, "movie", 176, 144, nullptr);
    ASSERT_GT(AddClip(built, 0, 5000, clip), 0);
    int played = KRV_EncodeContent(built, nullptr);
    ASSERT_GT(played, 0);
    ASSERT_EQ(KRV_InitPlayer(played, 176, 144, 0), 0);
    Bytes a(54 + 176 * 144 * 4), b(a.size()), c(a.size());
    // The same time twice still gives the next picture: time does not seek.
    ASSERT_GE(KRV_GetFrame(played, 100, 0, a.data()), 0);
    ASSERT_GE(KRV_GetFrame(played, 100, 0, b.data()), 0);
    ASSERT_GE(KRV_GetFrame(played, 100, 0, c.data()), 0);
    EXPECT_TRUE(a != b || b != c);
    KRV_DestroyContent(played);
}

TEST(Renderer, ScreenEffectContinuesFromItsWorkPictureAndStartsAgainWithItsSpan) {
    // The sliding puzzle over a 30 x 30 picture of nine coloured blocks: each frame of
    // the puzzle is read back as the block shown in each cell (-1 for black). From p = 80
    // the picture is laid over whatever the previous frame left in the work picture.
    ScratchDir dir;
    const char* colours[9] = {"#FF0000", "#00FF00", "#0000FF", "#FFFF00", "#FF00FF",
                              "#00FFFF", "#800000", "#008000", "#000080"};
    std::string cmd = "convert -size 30x30 xc:black";
    for (int k = 0; k < 9; ++k) {
        // Block k: columns (k mod 3) x 10, lines counted from the bottom (k div 3) x 10.
        int x = k % 3 * 10, y = (2 - k / 3) * 10;
        cmd += std::string(" -fill '") + colours[k] + "' -draw 'rectangle " + std::to_string(x) + "," +
               std::to_string(y) + " " + std::to_string(x + 9) + "," + std::to_string(y + 9) + "'";
    }
    std::string path = dir.Path("blocks.png");
    ASSERT_EQ(testsupport::RunCommand(cmd + " " + path), 0);
    int built = KRV_SetContent(1, "puzzle", 30, 30, nullptr);
    int clip = AddClip(built, 0, 2000, path);
    ASSERT_GT(AddEffect(built, clip, 2, "EKPJ000160", 0, 1000), 0);
    int played = KRV_EncodeContent(built, nullptr);
    ASSERT_GT(played, 0);
    ASSERT_EQ(KRV_InitPlayer(played, 30, 30, 0), 0);
    Bytes frame(54 + 30 * 30 * 4);
    std::vector<uint32_t> blockColour(9);
    ASSERT_GE(KRV_GetFrame(played, 1500, 0, frame.data()), 0);  // after the span: the picture
    for (int k = 0; k < 9; ++k) blockColour[k] = At(frame, 30, 30, k % 3 * 10 + 5, (2 - k / 3) * 10 + 5);
    auto cells = [&](int t) {
        std::vector<int> shown(9, -2);
        EXPECT_GE(KRV_GetFrame(played, t, 0, frame.data()), 0);
        for (int i = 0; i < 9; ++i) {
            uint32_t v = At(frame, 30, 30, i % 3 * 10 + 5, (2 - i / 3) * 10 + 5);
            if (v == kBlack) shown[i] = -1;
            for (int k = 0; k < 9; ++k)
                if (v == blockColour[k]) shown[i] = k;
        }
        return shown;
    };
    auto step = [](int variant, int s) {
        return std::vector<int>(kPuzzleMoves[variant][s], kPuzzleMoves[variant][s] + kPuzzleCells);
    };
    // The variant of each run is the next draw of the class's own generator (from 10).
    uint32_t state = 10;
    auto nextVariant = [&state] { return static_cast<int>((state = state * 1103515245u + 12345u) % 5u); };
    int first = nextVariant();
    EXPECT_EQ(cells(0), step(first, 0));
    EXPECT_EQ(cells(400), step(first, 5));
    EXPECT_EQ(cells(790), step(first, 9));
    EXPECT_EQ(cells(800), step(first, 9));  // opacity 0 over the last state
    std::vector<int> blended = cells(990);
    for (int i = 0; i < 9; ++i) {
        if (step(first, 9)[i] >= 0) {
            EXPECT_EQ(blended[i], i) << i;  // blocks in place stay
        }
    }
    EXPECT_EQ(std::count(blended.begin(), blended.end(), -1), 0);  // the empty cell fills in
    // The span starts again: a new variant, and the work picture now holds its first
    // state, which p = 80 shows unchanged.
    int second = nextVariant();
    EXPECT_EQ(cells(0), step(second, 0));
    EXPECT_EQ(cells(800), step(second, 0));
    KRV_DestroyContent(played);
}

TEST(Renderer, ScreenEffectsKeepTheirWorkPictureBetweenFrames) {
    // A white clip of 200 x 60: the painting's later frames keep what its first painted,
    // the stains' canvas only ever gains colour until p = 85, the storm's trail grows, and
    // the glyphs' trails gather over the background darkened once at the start.
    ScratchDir dir;
    std::string white = Picture(dir, "white.png", "#FFFFFF", 200, 60);
    for (const char* key : {"E000000150", "EJJ0000020", "EKPJ000121", "EKPJ000230"}) {
        int built = KRV_SetContent(1, "canvas", 200, 60, nullptr);
        int clip = AddClip(built, 0, 2000, white);
        ASSERT_GT(AddEffect(built, clip, 2, key, 0, 1000), 0);
        int played = KRV_EncodeContent(built, nullptr);
        ASSERT_GT(played, 0);
        ASSERT_EQ(KRV_InitPlayer(played, 200, 60, 0), 0);
        std::vector<Bytes> frames;
        for (int t = 0; t < 850; t += 10) {
            frames.emplace_back(54 + 200 * 60 * 4);
            ASSERT_GE(KRV_GetFrame(played, t, 0, frames.back().data()), 0);
        }
        auto pixel = [](const Bytes& f, size_t i) {
            uint32_t v;
            std::memcpy(&v, f.data() + 54 + i * 4, 4);
            return v;
        };
        if (std::string(key) == "E000000150") {
            // Marked pixels are never painted again: at most the start point and column 0.
            size_t changed = 0;
            for (size_t i = 0; i < 200 * 60; ++i) changed += i % 200 != 0 && pixel(frames[1], i) != pixel(frames[0], i);
            EXPECT_LE(changed, 1u);
            EXPECT_NE(pixel(frames[1], 100), kWhite);
        } else if (std::string(key) == "EKPJ000230") {
            // Darkened only at the start: the once-darkened white stays wherever no glyph
            // has fallen yet (a fresh work picture would be black), and the glyph cells
            // left behind only ever grow in number.
            const uint32_t dark = CKrvGrpBitmap::SetBrightness(kWhite, -40);
            size_t trails = 0;
            for (const Bytes& f : frames) {
                size_t background = 0;
                for (size_t i = 0; i < 200 * 60; ++i) background += pixel(f, i) == dark;
                EXPECT_GT(background, 0u);
                EXPECT_GE(200 * 60 - background, trails);
                trails = 200 * 60 - background;
            }
            EXPECT_GT(trails, 0u);
        } else if (std::string(key) == "EKPJ000121") {
            // The storm's trail builds up towards the picture only over what the work
            // picture kept: one blend over black stays below a third of white.
            bool built = false;
            for (const Bytes& f : frames) {
                std::vector<uint32_t> greens;
                for (size_t i = 0; i < 200 * 60; ++i) greens.push_back(pixel(f, i) >> 8 & 0xFF);
                std::nth_element(greens.begin(), greens.begin() + greens.size() / 2, greens.end());
                built = built || greens[greens.size() / 2] > 0x80;
            }
            EXPECT_TRUE(built);
        } else {
            size_t lit = 0;
            for (const Bytes& f : frames) {
                size_t now = 0;
                for (size_t i = 0; i < 200 * 60; ++i) now += pixel(f, i) != kBlack;
                EXPECT_GE(now, lit);
                lit = now;
            }
            EXPECT_GT(lit, 0u);
        }
        KRV_DestroyContent(played);
    }
}

}  // namespace
