// The weather screen effects: snow, lightning strikes, a storm with rain, fire along the
// bottom and drifting clouds, drawn from small particle records and generated textures.
#include "effect_classes.h"
#include "screen_effect.h"
#include "screen_shared.h"
#include "transition.h"  // the class table and class generators

#include <krv/krv_2dengine.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "art/effect_art.inc"

namespace {

using Pixel = CScreenEffect::Pixel;

// The snowflake: 13 x 13 cells by column offset (line) and row offset.
constexpr unsigned char kFlake[13][13] = {
    {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0},
    {0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
    {0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0},
    {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1}, {0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0},
    {0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0}, {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
    {0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0},
    {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0},
};

// Rand with a negative bound returns the whole new state; the cast back to unsigned keeps the
// remainders callers take from it from being negative.
unsigned Step(ClassGenerator& g) { return static_cast<unsigned>(g.Rand(-1)); }

// E000000200: large snowflakes fall and drift. The flakes are made once per object and
// carry on from run to run.
class CSnow : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    static ClassGenerator s_random;
    // x and y are the buffer column and row of the flake's lowest left cell. Row 0 is the bottom
    // line, so a falling flake's y goes down.
    struct Flake {
        int x, y, px, py;
        int16_t speed;
        int active;
    } m_Flakes[40] = {};
    int m_bInitialised = 0;

    // Runs its body once per object: each flake takes two draws, column then speed, and waits
    // inactive on the top row. Later runs return at once, so flakes in the air keep their places.
    void Restart(CKrvGrpBitmap* to) override {
        if (m_bInitialised) return;
        m_bInitialised = 1;
        int w = to->GetWidth(), h = to->GetHeight();
        for (Flake& f : m_Flakes) {
            f.x = f.px = s_random.Rand(w);
            f.y = f.py = h - 1;
            // 1 to 3; Draw adds 2, so a flake falls 3 to 5 rows a frame.
            f.speed = static_cast<int16_t>(Step(s_random) % 3 + 1);
            f.active = 0;
        }
    }

public:
    // Reads the picture below from src and writes to dst. Where two flakes overlap, the later one
    // is blended with the plain frame, not with the earlier flake.
    void DrawSnow(CKrvGrpBitmap* src, CKrvGrpBitmap* dst, int w, int h, const Flake& f) {
        for (int i = 0; i < 13; ++i)
            for (int j = 0; j < 13; ++j) {
                if (kFlake[i][j] == 0) continue;
                // Widened to 64 bits before the cell offset is added, so the sum can't overflow
                // ahead of the clipping test.
                int64_t x = static_cast<int64_t>(f.x) + i, row = static_cast<int64_t>(f.y) + j;
                if (x < 0 || x >= w || row < 0 || row >= h) continue;
                // The distance from the corner cells lowers the opacity. Cell (0, 3) gives v = 765
                // and opacity 255 - 63 = 192; cell (6, 5), next to the centre, gives 2805 and 22.
                // The centre's 3060 would take the result below 0, hence the cut at 3059.
                int v = (std::min(i, 12 - i) + std::min(j, 12 - j)) * 255;
                auto opacity = static_cast<unsigned char>(v > 3059 ? 0 : 255 - v / 12);
                Row(dst, static_cast<int>(row))[x] = CKrvGrpBitmap::BlendPixel(0xFFFFFFFFu, Row(src, static_cast<int>(row))[x], opacity);
            }
    }

private:
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int, int w, int h) override {
        *work = *to;
        for (Flake& f : m_Flakes) {
            if (!f.active) {
                // An idle flake takes one draw per frame and starts on one remainder in 40. It
                // first moves and shows on the following frame.
                if (Step(s_random) % 40 == 10) f.active = 1;
                continue;
            }
            unsigned s = Step(s_random);
            // Sideways drift of -1, 0 or 1 column.
            f.x += static_cast<int>(s % 3) - 1;
            f.y -= f.speed + 2;
            // A flake that has left goes back to the top row and idles until its starting draw
            // comes up again; its speed is kept. Left of column 0 it goes on falling, with
            // DrawSnow clipping its cells.
            if (f.x > w || f.y < 0) {
                f.active = 0;
                f.y = h - 1;
                continue;
            }
            DrawSnow(to, work, w, h, f);
            f.px = f.x;
            f.py = f.y;
        }
        *to = *work;
    }
};
ClassGenerator CSnow::s_random;

// The lightning both storms share: a strike darkens the scene on its first frame, shows
// the bolt and the flash on the next and fades over two more. Between strikes the frame
// is laid over the work picture with weight 50, a fading trail.
struct Storm {
    // counter counts the Strike calls of the current strike, strike is 1 while one is in progress,
    // and bolt is 1 until its bolt has been drawn.
    int counter = 0, brightness = 0, strike = 0, bolt = 1;

    // Leaves strike alone: a strike in progress counts from 0 again and shows a bolt on its second
    // frame from here.
    void Start() {
        counter = 0;
        bolt = 1;
    }
    // The strike test and the trail; false when no strike is in progress afterwards.
    bool Begin(unsigned draw, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int w, int h) {
        // A strike can't begin inside another. The frame that begins one skips the blend, so what
        // gets darkened is the work picture left by the previous frame; work therefore has to
        // survive between frames.
        bool fresh = strike == 0 && draw % 3 == 1;
        if (!fresh) Krv_2DEngineBlendImage(work->GetBuffer(), to->GetBuffer(), work->GetBuffer(), w, h, 50);
        if (fresh) {
            work->SetAttribute(-100);
            bolt = 1;
            strike = 1;
            counter = 0;
        }
        return strike != 0;
    }
    // Called once per frame of a strike, the first included. The counter goes 0 to 1 (dark scene
    // only), 1 to 2 (bolt and flash), 2 to 3, then 3 to 4, which ends the strike.
    void Strike(CKrvGrpBitmap* work, int w, int h) {
        if (counter++ == 1 && bolt) {
            brightness = Krv_2DEngineRand(50);
            int bx = Krv_2DEngineRand(w), by = Krv_2DEngineRand(h / 8);
            // Drawn before the brightening below, so the flash lifts the bolt along with the
            // scene.
            Krv_2DEnginelightning(work->GetBuffer(), w, h, bx, by, h - brightness);
            bolt = 0;
            work->SetAttribute(brightness);
        }
        if (counter > 3) strike = 0;
    }
};

// EKPJ000120: a stormy sky: the scene blurs into a trail, lightning strikes now and then.
// A strike in progress carries on across a restart.
class CLightningStrike : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    Storm m_Storm;

    void Restart(CKrvGrpBitmap*) override { m_Storm.Start(); }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int, int w, int h) override {
        // The engine's shared generator is stepped here only between strikes. The 0 passed during
        // one can't start another, since 0 % 3 is not 1.
        unsigned draw = m_Storm.strike == 0 ? static_cast<unsigned>(Krv_2DEngineRand(-1)) : 0;
        if (m_Storm.Begin(draw, to, work, w, h)) m_Storm.Strike(work, w, h);
        *to = *work;
    }
};

// EKPJ000121: the same storm with falling rain.
class CRainStorm : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    // Serves the drops and the strike test; the bolt's place and brightness still come from the
    // engine's generator in Storm::Strike.
    static ClassGenerator s_random;
    Storm m_Storm;

public:
    // Unlike a snowflake's, a drop's y counts from the top and grows as it falls; DrawRain turns
    // it into a buffer row with h - y.
    struct _RainItem {
        int x, y, length, opacity;
        int16_t speed;
        int active;
    };

    // A streak slants one column right for every two lines down, the same slope as the drop's
    // motion. With h = 60, a drop at (10, 20) of length 5 covers columns 10, 10, 11, 11, 12 on
    // rows 40 down to 36.
    void DrawRain(unsigned* pixels, int w, int h, _RainItem* drop) {
        if (drop->x < 0 || drop->x > w || drop->y < 0 || drop->y > h || drop->length <= 0) return;
        for (int i = 0; i < drop->length; ++i) {
            Krv_2DEngineSetPixelBlend(pixels, w, h, drop->x + i / 2, h - drop->y - i, 0xFFFFFFu, drop->opacity);
            // Pictures over 100 pixels both ways get streaks two pixels wide.
            if (w > 100 && h > 100)
                Krv_2DEngineSetPixelBlend(pixels, w, h, drop->x + i / 2 + 1, h - drop->y - i, 0xFFFFFFu, drop->opacity);
        }
    }

private:
    _RainItem m_Drops[100] = {};

    void Restart(CKrvGrpBitmap* to) override {
        // At least 1, because both are divisors below.
        int w = std::max(to->GetWidth(), 1), h = std::max(to->GetHeight(), 1);
        for (_RainItem& d : m_Drops) {
            // Six draws per drop in this fixed order; reordering them changes the whole rain. They
            // give length and speed 2 to 6 and opacity 50 to 149.
            unsigned s1 = Step(s_random), s2 = Step(s_random), s3 = Step(s_random), s4 = Step(s_random),
                     s5 = Step(s_random), s6 = Step(s_random);
            d.x = static_cast<int>(s1 % 65535 % w);
            d.y = static_cast<int>(s2 % 65535 % h);
            d.length = static_cast<int>(s3 % 65535 % 5 + 2);
            d.speed = static_cast<int16_t>(s4 % 65535 % 5 + 2);
            d.active = static_cast<int>(s5 % 65535 & 1);
            d.opacity = static_cast<int>(s6 % 65535 % 100 + 50);
        }
        m_Storm.Start();
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int, int w, int h) override {
        unsigned draw = m_Storm.strike == 0 ? Step(s_random) : 0;
        if (m_Storm.Begin(draw, to, work, w, h)) m_Storm.Strike(work, w, h);
        for (_RainItem& d : m_Drops) {
            // Only Restart clears active, so a drop that starts idle sits out one frame and then
            // falls for the rest of the run.
            if (!d.active) {
                d.active = 1;
                continue;
            }
            // Adding the length puts each streak below the end of the last one. Speed 3 and length
            // 5 move a drop 8 lines down and 4 columns right.
            int step = d.speed + d.length;
            d.x += step / 2;
            d.y += step;
            // A drop that has left reappears anywhere in the picture, not just at the top, and is
            // drawn in this same frame.
            if (d.x > w || d.y > h) {
                d.x = static_cast<int>(Step(s_random) % 65535 % static_cast<unsigned>(w));
                d.y = static_cast<int>(Step(s_random) % 65535 % static_cast<unsigned>(h));
            }
            // Rain goes into the work picture, so the next frame's blend makes old streaks fade
            // with the trail.
            DrawRain(work->GetBuffer(), w, h, &d);
        }
        *to = *work;
    }
};
ClassGenerator CRainStorm::s_random;

// EKPJ000150: fire burns along the bottom of the picture: flame frames of the built-in
// strip, each flickering back and forth through the ten.
class CFire : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    static ClassGenerator s_random;
    CKrvGrpBitmap m_Strip;
    int m_nFrameWidth = 0, m_nFrameHeight = 0, m_nCount = 0, m_nItemsWidth = -1;
    struct Item {
        int frame, direction;
    };
    std::vector<Item> m_Items;

    // Makes the row of flames for width w. Flames stand a third of their width apart: with frames
    // 30 wide and w = 100 there are 12, at x = -15, -5 … 95. A picture narrower than one frame
    // gets none.
    void Items(int w) {
        m_nCount = m_nFrameWidth > 0 ? 4 * (w / m_nFrameWidth) : 0;
        m_Items.assign(m_nCount, Item{0, 1});
        for (int i = 0; i < m_nCount; ++i) {
            unsigned s = Step(s_random);
            int frame = static_cast<int>(s % 10);
            // One more try when the left neighbour has the same frame; the second draw is taken
            // even if it matches again.
            if (i > 0 && frame == m_Items[i - 1].frame) {
                s = Step(s_random);
                frame = static_cast<int>(s % 10);
            }
            // S and S % 10 have the same parity, so even frames start upwards and odd ones
            // downwards. Frame 0 thus never starts towards -1, nor frame 9 towards 10.
            m_Items[i] = {frame, s % 2 == 0 ? 1 : -1};
        }
        if (m_nCount > 0) Step(s_random);
        m_nItemsWidth = w;
    }
    void Restart(CKrvGrpBitmap* to) override {
        // The strip is decoded once per object, and the flames carry on from run to run.
        if (m_Strip.GetBuffer() != nullptr) return;
        if (m_Strip.Decode(const_cast<unsigned char*>(kFireStripPng), static_cast<int>(sizeof kFireStripPng),
                           const_cast<char*>("image/png")) != 0)
            return;
        // The strip holds its ten frames side by side.
        m_nFrameWidth = m_Strip.GetWidth() / 10;
        m_nFrameHeight = m_Strip.GetHeight();
        Items(to->GetWidth());
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap*, int, int w, int h) override {
        if (m_Strip.GetBuffer() == nullptr) return;
        // The row of flames follows the frame's width.
        if (m_nItemsWidth != w) Items(w);
        int fw = m_nFrameWidth, x = -fw / 2;
        // Flames starting beyond the right edge are neither drawn nor stepped.
        for (int i = 0; i < m_nCount && (i == 0 || x < w); ++i) {
            Item& item = m_Items[i];
            Krv_2DEngineDrawStickerContrast(to->GetBuffer(), to->GetBuffer(), &m_Strip, w, h, x, 0, fw, m_nFrameHeight, 10,
                                            item.frame, 10);
            // Stepped first, then turned at the ends, so the frame stays within 0 to 9: 8, 9, 8 …
            // 1, 0, 1.
            item.frame += item.direction;
            if (item.frame <= 0) item.direction = 1;
            if (item.frame >= 9) item.direction = -1;
            x += fw / 3;
        }
    }
};
ClassGenerator CFire::s_random;

// EKPJ000170: clouds drift over the upper half, thinning towards the middle: three
// generated cloud maps moving at three speeds.
class CClouds : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    static ClassGenerator s_random;
    std::vector<int> m_Maps[3];  // w x c each, index row x w + column
    // m_nOffsets holds a column and a row offset for each map in turn.
    int m_nOffsets[6] = {}, m_nSpeedX = 0, m_nSpeedY = 1, m_nRoughness = 8, m_nRows = 0, m_nMapWidth = 0;

    // The roughness has to be set before GeneratePlasma, which scales its random range by it.
    void Build(int w, int c) {
        m_nSpeedX = w / 10;
        m_nSpeedY = 1;
        m_nRoughness = 8;
        std::fill(std::begin(m_nOffsets), std::end(m_nOffsets), 0);
        for (auto& map : m_Maps) {
            map.assign(static_cast<size_t>(w) * c, 0);
            GeneratePlasma(map.data(), w, c);
        }
        m_nMapWidth = w;
        m_nRows = c;
    }
    void Restart(CKrvGrpBitmap* to) override {
        int w = to->GetWidth(), c = to->GetHeight() / 2;
        if (m_Maps[0].empty() && w > 0 && c > 0) Build(w, c);
    }

public:
    // Moves v by -range / 2 up to just under range / 2 and clamps it to a byte. With range 512 and
    // a remainder of 750, v = 100 becomes 100 + 384 - 256 = 228.
    int GetRandomValue(int v, int range) {
        unsigned s = Step(s_random);
        return std::clamp(v + (range * static_cast<int>(s % 1000)) / 1000 - range / 2, 0, 255);
    }
    // Midpoint displacement on a 64 x 64 grid: each pass halves the cell and the random range,
    // from 512 down to 16. Indices wrap at 64, so the far edges are the near ones and the map
    // joins up with itself as it drifts.
    void GeneratePlasma(int* map, int w, int c) {
        int G[64][64] = {};
        for (int a = 64; a >= 2; a /= 2) {
            int half = a / 2, range = m_nRoughness * a;
            for (int r = 0; r < 64; r += a)
                for (int k = 0; k < 64; k += a) {
                    int ra = (r + a) % 64, ka = (k + a) % 64;
                    int f = G[r][k], g = G[ra][k], hh = G[r][ka], l = G[ra][ka];
                    G[r + half][k + half] = GetRandomValue((f + g + hh + l) / 4, range);
                    // Only the first row and column set their near edges; other cells find theirs
                    // already set as the far edge of the cell before.
                    if (r == 0) G[half][k] = GetRandomValue((f + g) / 2, range);
                    if (k == 0) G[r][half] = GetRandomValue((f + hh) / 2, range);
                    G[r + half][ka] = GetRandomValue((hh + l) / 2, range);
                    G[ra][k + half] = GetRandomValue((g + l) / 2, range);
                }
        }
        // Stretches the grid in hundredths of a cell. For w = 50 a pixel is 128 hundredths, so x =
        // 49 reads cell 62; rounding down keeps the index below 64.
        for (int row = 0; row < c; ++row)
            for (int x = 0; x < w; ++x) map[static_cast<size_t>(row) * w + x] = G[(x * (6400 / w)) / 100][(row * (6400 / c)) / 100];
    }
    // Needs maps built for this width and half height, both above 0: they are divisors and bounds
    // here.
    void UpdateCloudImage(CKrvGrpBitmap* to) {
        int w = m_nMapWidth, c = m_nRows, h = to->GetHeight();
        int* o = m_nOffsets;
        int sx = m_nSpeedX, sy = m_nSpeedY;
        // With w = 50 the maps move 5, 2 and 1 columns a frame. The vertical speed of 1 halves and
        // thirds to 0, so only the first map also moves by rows.
        o[0] = (w + o[0] + sx) % w, o[1] = (c + o[1] + sy) % c;
        o[2] = (w + o[2] + sx / 2) % w, o[3] = (c + o[3] + sy / 2) % c;
        o[4] = (w + o[4] + sx / 3) % w, o[5] = (c + o[5] + sy / 3) % c;
        auto at = [&](int m, int x, int row) { return m_Maps[m][static_cast<size_t>(row) * w + x]; };
        for (int i = 0; i < c; ++i) {
            Pixel* line = Row(to, h - 1 - i);
            // i counts from the top line: with c = 20 the weight runs from 255 down to 13 on the
            // last clouded line.
            int weight = 255 - (255 * i) / c;
            for (int x = 0; x < w; ++x) {
                // The mean of three bytes is the cloud's grey: 0 gives pure blue, 255 white.
                int v = ((at(1, (x + o[2]) % w, (o[3] + i) % c) + at(0, (x + o[0]) % w, (o[1] + i) % c) +
                          at(2, (x + o[4]) % w, (o[5] + i) % c)) / 3) & 0xFF;
                line[x] = Krv_2DEngineBlendColor(line[x], 0xFF0000FFu | static_cast<Pixel>(v) << 16 | static_cast<Pixel>(v) << 8,
                                                 weight);
            }
        }
    }

private:
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap*, int, int w, int h) override {
        int c = h / 2;
        if (c <= 0) return;  // a single line has no upper half to cloud
        // Maps of another frame size are made again for this one.
        if (m_Maps[0].empty() || m_nMapWidth != w || m_nRows != c) Build(w, c);
        UpdateCloudImage(to);
    }
};
ClassGenerator CClouds::s_random;

const TransitionEntry kEntries[] = {
    {"E000000200", MakeTransition<CSnow>},       {"EKPJ000120", MakeTransition<CLightningStrike>},
    {"EKPJ000121", MakeTransition<CRainStorm>},  {"EKPJ000150", MakeTransition<CFire>},
    {"EKPJ000170", MakeTransition<CClouds>},
};

}  // namespace

// Returns a new object, or null when the id is not one of the five above.
CKrvEffectProtoType* CreateWeatherEffect(const char* id, const char* name) {
    return CreateFromTable(kEntries, id, name);
}
