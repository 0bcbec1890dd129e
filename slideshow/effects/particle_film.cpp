// The particle, glow and film screen effects: colour rings, a scanner bar, a plasma
// glow, an aged film, a star field and falling glyphs.
#include "effect_classes.h"
#include "screen_effect.h"
#include "screen_shared.h"
#include "transition.h"  // the class table and class generators

#include <krv/krv_2dengine.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "art/effect_art.inc"

namespace {

using Pixel = CScreenEffect::Pixel;

// The cast to unsigned keeps the masks and remainders that callers take of a draw from going
// negative.
unsigned Step(ClassGenerator& g) { return static_cast<unsigned>(g.Rand(-1)); }

// Three draws, blue first, make an opaque colour.
unsigned DrawnColour(ClassGenerator& g) {
    // The three draws stay separate initialisers because these run left to right. Inside one
    // expression their order would be unspecified and the same sequence could give other colours.
    unsigned blue = Step(g) & 0xFF, green = Step(g) & 0xFF, red = Step(g) & 0xFF;
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

// E000000010: coloured rings pop up at random places and grow until they pass a fifth
// of the width.
class CRings : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    // One generator serves all objects of the class and Restart does not reset it, so a new run
    // continues the sequence.
    static ClassGenerator s_random;
    struct Ring {
        int x = 0, y = 0, radius = 0, prevX = 0, prevY = 0, prevRadius = 0;
        int16_t growth = 0;
        int active = 0;
        unsigned colour = 0;
    } m_Rings[30];
    int m_nMinRadius = 0, m_nMaxRadius = 0, m_nChance = 60;

    // Place, growth and colour are drawn once per run; a ring that ends keeps them and later grows
    // again from the same spot. At a width of 640 the radius starts at 12 and may reach 128,
    // growing 1 to 5 a frame.
    void Restart(CKrvGrpBitmap* to) override {
        int w = to->GetWidth(), h = to->GetHeight();
        m_nMinRadius = w / 50;
        m_nMaxRadius = w / 5;
        m_nChance = 60;
        for (Ring& r : m_Rings) {
            r.x = s_random.Rand(w);
            r.y = s_random.Rand(h);
            r.radius = r.prevRadius = w / 50;
            r.prevX = r.x;
            r.prevY = r.y;
            r.growth = static_cast<int16_t>(Step(s_random) % 5 + 1);
            r.active = 0;
            r.colour = DrawnColour(s_random);
        }
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int, int, int) override {
        *work = *to;
        for (Ring& r : m_Rings) {
            if (!r.active) {
                // An idle ring costs one draw a frame, and the frame that wakes it already draws
                // it, one growth step above the smallest radius.
                if (s_random.Rand(m_nChance) != 10) continue;
                r.active = 1;
            }
            r.radius += r.growth;
            // The frame that passes the limit draws nothing for this ring. With a width of 640 and
            // a growth of 5, the ring is last drawn at 127; the next step, 132, puts it back to
            // idle at 12.
            if (r.radius > m_nMaxRadius) {
                r.active = 0;
                r.radius = m_nMinRadius;
                continue;
            }
            // Two circles one pixel apart in radius give the ring its thickness.
            to->DrawCircle(work, r.x, r.y, r.radius - 1, static_cast<int>(r.colour), 100, 0);
            to->DrawCircle(work, r.x, r.y, r.radius, static_cast<int>(r.colour), 100, 0);
            r.prevX = r.x;
            r.prevY = r.y;
            r.prevRadius = r.radius;
        }
        *to = *work;
    }
};
ClassGenerator CRings::s_random;

// E000000020: a bright bar with a fading trail sweeps twice across a dark screen; its
// last band is the brightest.
class CScanner : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    int m_nBand = 2, m_nBands = 1, m_nTrail = 0;

    void Restart(CKrvGrpBitmap* to) override {
        int w = to->GetWidth();
        // A width of 640 gives bands of 33 pixels, 20 bands and a trail of 14. The minimum of 2
        // keeps the next line from dividing by zero on narrow pictures.
        m_nBand = w / 20 < 2 ? 2 : w / 20 + 1;
        m_nBands = w / m_nBand + 1;
        m_nTrail = m_nBands * 7 / 10;
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        // The bar has no colour of its own: each band blends the picture's pixels onto this black,
        // so the picture shows only where the bar passes.
        work->Clear(0xFF000000u);
        int n = m_nBands, trail = m_nTrail, band = m_nBand;
        for (int row = 0; row < h; ++row) {
            Pixel *src = Row(to, row), *dst = Row(work, row);
            for (int j = 0; j < trail; ++j) {
                // p % 50 makes the second half of the run repeat the first. With 20 bands and a
                // trail of 14, p = 0 gives m from -13 to 0, which abs folds back into the picture;
                // p = 25 gives 7 to 20.
                int m = (((p % 50) * n) / 25 - trail + 1) % 24 + j;
                int o = std::abs(m);
                // Folds a band past the right edge back without repeating the last one: of 20
                // bands, 20 becomes 18.
                if (o >= n) o = 2 * n - o - 2;
                int x0 = band * o;
                // The last band can also start exactly at the width: 380 pixels make bands of 20,
                // and band 19 would begin at 380.
                if (x0 < 0 || x0 >= w) continue;  // a reflection past the left edge draws nothing
                // The level rises along the trail from 0 at j = 0; with a trail of 14 the leading
                // band, j = 13, gets 236.
                auto level = static_cast<unsigned char>((255 * j / trail) & 0xFF);
                for (int x = x0, end = std::min(x0 + band, w); x < end; ++x)
                    dst[x] = CKrvGrpBitmap::BlendPixel(src[x], dst[x], level);
            }
        }
        *to = *work;
    }
};

// EKPJ000110: an orange plasma glow flows over the picture. Its phases start at 0 and
// are never reset; a sum of sines beyond the palette takes its nearest entry.
class CPlasma : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    int m_nA1 = 0, m_nB1 = 0, m_nA2 = 0, m_nB2 = 0;
    int m_Index[4] = {};
    int m_Sine[512] = {};
    int m_Palette[256][5] = {};

    void Restart(CKrvGrpBitmap*) override {
        // 512 steps make a full turn, so an index can wrap with & 511. Step 128 is 90 degrees,
        // where a sine of 10000 becomes 1024.
        for (int k = 0; k < 512; ++k) m_Sine[k] = Krv_2DEngineSin10k((k * 360) >> 9) * 1024 / 10000;
        std::memset(m_Palette, 0, sizeof m_Palette);
        // Columns 0, 1 and 2 are red, green and blue as Draw packs them, and blue stays 0 from the
        // memset. The four quarters run from green to red, from red to yellow, from yellow down to
        // near black and up to yellow again.
        for (int i = 0; i < 64; ++i) {
            m_Palette[i][0] = 4 * i, m_Palette[i][1] = 254 - 4 * i;
            m_Palette[64 + i][0] = 255, m_Palette[64 + i][1] = 4 * i + 1;
            m_Palette[128 + i][0] = 254 - 4 * i, m_Palette[128 + i][1] = 254 - 4 * i;
            m_Palette[192 + i][0] = 4 * i + 1, m_Palette[192 + i][1] = 4 * i + 1;
        }
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap*, int, int w, int h) override {
        for (int r = 0; r < h; ++r) {
            Pixel* line = Row(to, r);
            // The two row terms do not depend on x, so they are summed once per line.
            int rows = m_Sine[(m_nB2 + 5 * r) & 511] + m_Sine[(m_nA2 + 3 * r) & 511];
            for (int x = 0; x < w; ++x) {
                int sum = rows + m_Sine[(m_nB1 + 3 + 5 * x) & 511] + m_Sine[(m_nA1 + 5 + 7 * x) & 511];
                // Four sines of up to 1024 each sum to -4096 to 4096, which the shift and offset
                // turn into -128 to 384. The clamp is what keeps the index inside the 256 entries.
                const int* e = m_Palette[std::min(std::max((sum >> 4) + 128, 0), 255)];
                unsigned colour = 0xFF000000u | static_cast<unsigned>(e[0]) << 16 | static_cast<unsigned>(e[1]) << 8 |
                                  static_cast<unsigned>(e[2]);
                line[x] = Krv_2DEngineBlendColor(line[x], colour, 50);
            }
        }
        // The phases move after the frame is drawn, by different steps, so the row and column
        // waves drift apart. They may grow past 511 because each lookup masks the index.
        m_nA2 += 18;
        m_nA1 += 19;
    }
};

// The aged film's noise level, shared by every run.
int g_noiseLevel = 24;

// EKPJ000190: the picture turns into an old grey film with noise, scratches and dust.
// Every draw comes from the film's own generator.
class CAgedFilm : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    // A slot with life 0 is idle; otherwise life counts the frames still to draw. startRow matters
    // for the first drawn frame only.
    struct Scratch {
        int life = 0, x = 0, dx = 0, startRow = 0;  // x in 8.8 fixed point
    } m_Scratches[7];
    int m_nScratches = 7, m_nAreaScale = 1;

public:
    void aging_mode_switch() {
        m_nScratches = 7;
        // 640 x 480 gives 10. The minimum of 1 keeps the divisor pn in pits from being 0, and the
        // product is taken in 64 bits so that it cannot overflow an int.
        m_nAreaScale = std::max(static_cast<int>(static_cast<int64_t>(m_nWidth) * m_nHeight / 30720), 1);
    }
    void noise(unsigned* px) {
        int w = m_nWidth, h = m_nHeight;
        int f = static_cast<int32_t>(fastrand());
        // The signed top four bits move the level by at most 8 a frame, so the grain's brightness
        // wanders instead of jumping.
        g_noiseLevel = std::min(std::max(g_noiseLevel - (f >> 28), 0), 24);
        unsigned level = static_cast<unsigned>(g_noiseLevel);
        unsigned add = level << 16 | level << 8 | level;
        for (long i = 0, n = Count(w, h); i < n; ++i) {
            unsigned c = px[i];
            // Each channel loses a quarter and gains the level plus 0 or 16: 200 becomes 200 - 50
            // + 24 + 16 = 190 at most. Even 255 ends no higher than 232, so no channel carries
            // into the next. The 0x3F masks drop bits shifted in from the neighbouring channel.
            px[i] = c + add + ((fastrand() >> 8) & 0x101010u) - ((c >> 2) & 0x3F3F3Fu);
        }
    }
    void scratching(unsigned* px) {
        int w = m_nWidth, h = m_nHeight;
        for (int k = 0; k < m_nScratches; ++k) {
            Scratch& s = m_Scratches[k];
            if (s.life > 0) {
                s.x += s.dx;
                if (s.x < 0 || s.x > w * 256) {
                    s.life = 0;
                    return;
                }
                int start = s.startRow;
                s.startRow = 0;
                s.life -= 1;
                // The frame that brings life to 0 is still drawn, but only up to a random row. On
                // the first frame start shortens the run instead: 480 rows with a start of 100
                // draw rows 0 to 379.
                int end = s.life == 0 ? static_cast<int>(fastrand() % static_cast<unsigned>(h)) : h;
                int column = s.x >> 8;
                if (column >= w) continue;  // the right edge itself is past the last column
                for (int row = 0, rows = std::min(end - start, h); row < rows; ++row) {
                    unsigned& p = px[static_cast<long>(row) * w + column];
                    // Adds 32 to all three colour channels at once, stopping at 255. Clearing the
                    // low bits of green and red leaves room for the carries. Blue 0xF0 becomes
                    // 0x110; its carry gives 0x100 - 0x01 = 0xFF, which the OR sets in blue.
                    unsigned a = (p & 0xFEFEFFu) + 0x202020u;
                    p = a | ((a & 0x1010100u) - ((a & 0x1010100u) >> 8));
                }
            } else {
                // An idle slot starts a scratch only when the draw's top four bits are all 0. The
                // new scratch is first drawn on the next frame.
                if (fastrand() > 0x0FFFFFFFu) continue;
                // Life is 2 to 33, so the first and the last drawn frame are never the same one.
                s.life = static_cast<int>(fastrand() >> 27) + 2;
                s.x = static_cast<int>(fastrand() % static_cast<unsigned>(w * 256));
                // The drift is -256 to 255 in 1/256 pixel, at most one column a frame.
                s.dx = static_cast<int32_t>(fastrand()) >> 23;
                unsigned r = fastrand();
                // The test avoids a remainder by 0 on a one-line picture; r is drawn before it, so
                // the number of draws does not depend on the height.
                s.startRow = h > 1 ? static_cast<int>(r % static_cast<unsigned>(h - 1)) + 1 : 0;
            }
        }
    }
    void pits(unsigned* px) {
        int w = m_nWidth, h = m_nHeight;
        // A reference, so the countdown written here lasts until the next frame.
        int32_t& interval = *_pits_interval();
        unsigned pn = static_cast<unsigned>(2 * m_nAreaScale), count;
        if (interval != 0) {
            // While the countdown runs, dust is dense: 640 x 480 gives pn = 20 and 20 to 39 specks
            // a frame, against 0 to 19 otherwise. A quiet frame may start a dense spell of 20 to
            // 35 frames.
            count = pn + fastrand() % pn;
            --interval;
        } else {
            count = fastrand() % pn;
            if (fastrand() <= 0x07FFFFFFu) interval = static_cast<int32_t>(fastrand() >> 28) + 20;
        }
        for (unsigned k = 0; k < count; ++k) {
            unsigned rx = fastrand(), ry = fastrand();
            int x = w > 1 ? static_cast<int>(rx % static_cast<unsigned>(w - 1)) : 0;
            int y = h > 1 ? static_cast<int>(ry % static_cast<unsigned>(h - 1)) : 0;
            int size = static_cast<int>(fastrand() >> 28);
            // A speck is a random walk of up to 15 steps, each moving by -1, 0 or 1 on both axes.
            // It ends at the picture's edge, and a size of 0 paints nothing.
            for (int step = 0; step < size; ++step) {
                unsigned fx = fastrand(), fy = fastrand();
                x += static_cast<int>(fx % 3) - 1;
                if (x < 0 || x >= w) break;
                y += static_cast<int>(fy % 3) - 1;
                if (y < 0 || y >= h) break;
                px[static_cast<long>(y) * w + x] = 0xFFC0C0C0u;
            }
        }
    }

private:
    // Scratches under way and the noise level are not reset, so they carry over into the next run.
    void Restart(CKrvGrpBitmap*) override { aging_mode_switch(); }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int, int) override {
        noise(to->GetBuffer());
        // Greying follows the noise because the noise changes each channel separately and would
        // otherwise leave coloured grain. Its strength rises to 32 at p = 30; p = 15 gives 16.
        // Scratches and dust go on top afterwards.
        to->GrayScale(to, 0, 0, p < 30 ? p * 32 / 30 : 32);
        scratching(to->GetBuffer());
        pits(to->GetBuffer());
    }
};

// The star field's star: rows of 13 cells, 0 no pixel, 1 … 4 the opacity's divisor.
constexpr int kStarMaskWidth = 13, kStarMaskHeight = 11;
constexpr unsigned char kStarMask[kStarMaskHeight][kStarMaskWidth] = {
    {0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 4, 2, 1, 2, 4, 0, 0, 0, 0}, {0, 0, 0, 3, 0, 2, 1, 2, 0, 3, 0, 0, 0},
    {0, 0, 0, 4, 2, 1, 1, 1, 2, 4, 0, 0, 0}, {4, 3, 2, 1, 1, 1, 1, 1, 1, 1, 2, 3, 4},
    {0, 0, 0, 4, 2, 1, 1, 1, 2, 4, 0, 0, 0}, {0, 0, 0, 3, 0, 2, 1, 2, 0, 3, 0, 0, 0},
    {0, 0, 0, 0, 4, 2, 1, 2, 4, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}};

// EKPJ000200: stars fly towards the viewer and start again on the far plane.
class CStarField : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    static ClassGenerator s_random;
    struct Star {
        int x = 0, y = 0, z = 0;
        unsigned colour = 0;
    } m_Stars[50];
    int m_nSpeed = 30, m_nMaskWidth = kStarMaskWidth, m_nMaskHeight = kStarMaskHeight;
    std::vector<unsigned char> m_Mask;

public:
    // Needs the mask that Restart fills. Each star moves nearer by the speed, is projected from
    // the picture's centre and is stamped through the mask.
    void DoStars(unsigned* under, unsigned* out, int w, int h) {
        (void)under;
        for (Star& s : m_Stars) {
            s.z -= m_nSpeed;
            int depth;
            if (s.z >= 256) {
                s.z = -255;
                depth = 1;
            } else if (s.z > -256) {
                // In all three branches depth is z + 256, from 1 to 511, so the divisions below
                // never meet 0. A star at -230 steps to -260 and goes back to 255, depth 511, with
                // the same x, y and colour.
                depth = s.z + 256;
            } else {
                s.z = 255;
                depth = 511;
            }
            // A depth of 100 maps x one to one. x = 300 lies 58 pixels from the centre at depth
            // 511 and 5000 at depth 6, which makes stars rush outwards. The product is taken in 64
            // bits to avoid overflow.
            int sx = static_cast<int>(static_cast<int64_t>(s.x) * 100 / depth);
            int sy = static_cast<int>(static_cast<int64_t>(s.y) * 100 / depth);
            for (int j = 0; j < m_nMaskHeight; ++j)
                for (int i = 0; i < m_nMaskWidth; ++i) {
                    int m = m_Mask[static_cast<size_t>(j) * m_nMaskWidth + i];
                    // The test skips empty cells and also guards the division by m. Opacity grows
                    // as z falls: a star at 255 has 0, and at z = 0 a cell of 1 gets 170 and a
                    // cell of 2 gets 85.
                    if (m != 0)
                        Krv_2DEngineSetPixelBlend(out, w, h, w / 2 + sx + i, h / 2 + sy + j, s.colour,
                                                  ((255 - s.z) * 2 / 3) / m);
                }
        }
    }

private:
    void Restart(CKrvGrpBitmap* to) override {
        int w = to->GetWidth(), h = to->GetHeight();
        int spanX = w + 2 * w / 3, spanY = h + 2 * h / 3;
        for (Star& s : m_Stars) {
            s.x = s_random.Rand(spanX) - spanX / 2;
            s.y = s_random.Rand(spanY) - spanY / 2;
            // The range is -256 to 255. A start at -256 does no harm to the projection, since
            // DoStars subtracts the speed and wraps z before it divides.
            s.z = static_cast<int>(Step(s_random) & 0x1FF) - 256;
            s.colour = DrawnColour(s_random);
        }
        m_nSpeed = 30;
        m_nMaskWidth = kStarMaskWidth;
        m_nMaskHeight = kStarMaskHeight;
        m_Mask.assign(&kStarMask[0][0], &kStarMask[0][0] + sizeof kStarMask);
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap*, int, int w, int h) override {
        DoStars(to->GetBuffer(), to->GetBuffer(), w, h);
    }
};
ClassGenerator CStarField::s_random;

// EKPJ000230: columns of glyphs fall over a darkened picture that keeps their trails in
// the work picture; each column's leading glyph is drawn bright. The columns are built
// once per object and carry on from run to run.
class CGlyphRain : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    static ClassGenerator s_random;
    struct Column {
        int x = 0, y = 0, glyph = 0, limit = 1, spare = 0;
    } m_Columns[50];
    CKrvGrpBitmap m_Strip;
    int m_nGlyphWidth = 8, m_nGlyphHeight = 8;
    bool m_bRestarted = false;

    // A draw whose remainder by the size is a multiple of step.
    int Aligned(int size, int step) {
        // Ends because 0 always qualifies; a size of 640 and a step of 8 give 0, 8, … 632. The
        // size must be at least 1, which the caller ensures.
        for (;;) {
            int v = static_cast<int>((Step(s_random) % 65535) % static_cast<unsigned>(size));
            if (step <= 0 || v % step == 0) return v;
        }
    }
    void NewRun(Column& c) {
        c.limit = static_cast<int>(Step(s_random) % 26) + 1;
        c.glyph = static_cast<int>(Step(s_random) % static_cast<unsigned>(c.limit));
        // When this applies, glyph is already past the new limit, so the column takes another run
        // on the next frame: limit 20 with glyph 10 becomes limit 6.
        if (c.glyph + c.limit > 26) c.limit = 26 - c.limit;
    }
    void Restart(CKrvGrpBitmap* to) override {
        // Set before the early return, so that every run copies its own picture into work even
        // though strip and columns are kept.
        m_bRestarted = true;
        if (m_Strip.GetBuffer() != nullptr) return;
        m_Strip.Decode(const_cast<unsigned char*>(kGlyphStripPng), static_cast<int>(sizeof kGlyphStripPng), nullptr);
        // Without a strip Draw leaves the picture as it is, and the next Restart tries to decode
        // again.
        if (m_Strip.GetBuffer() == nullptr) return;
        m_Strip.SetAttribute(-90);
        // The strip holds 26 glyphs of equal width side by side.
        m_nGlyphWidth = m_Strip.GetWidth() / 26;
        m_nGlyphHeight = m_Strip.GetHeight();
        int w = std::max(to->GetWidth(), 1), h = std::max(to->GetHeight(), 1);
        for (Column& c : m_Columns) {
            c.spare = 0;
            c.x = Aligned(w, m_nGlyphWidth);
            c.y = Aligned(h, m_nGlyphHeight);
            NewRun(c);
        }
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int, int, int h) override {
        if (m_Strip.GetBuffer() == nullptr) return;
        if (m_bRestarted) {
            *work = *to;
            // Done once per run, not per frame, since work also holds the trails and would be
            // changed again each time.
            work->SetAttribute(-40);
            m_bRestarted = false;
        }
        int gw = m_nGlyphWidth, gh = m_nGlyphHeight;
        for (Column& c : m_Columns) {
            // A column moves only when its count reaches the limit, so glyph 4 with limit 10 rests
            // for 6 frames. In between only its leading glyph changes.
            if (c.glyph >= c.limit) {
                NewRun(c);
                m_Strip.DrawSticker(work, c.x, c.y, gw, gh, c.glyph, 255);
                c.y -= gh;
                if (c.y < 0) c.y = h;
            }
            ++c.glyph;
        }
        *to = *work;
        // The leading glyphs go onto the output after the copy, so they never enter the trails in
        // work. The attribute is put back to -90 because the next frame's trail glyphs come from
        // the same strip.
        for (Column& c : m_Columns) {
            m_Strip.SetAttribute(90);
            m_Strip.DrawSticker(to, c.x, c.y, gw, gh, c.glyph, 255);
            m_Strip.SetAttribute(-90);
        }
    }
};
ClassGenerator CGlyphRain::s_random;

const TransitionEntry kEntries[] = {
    {"E000000010", MakeTransition<CRings>},    {"E000000020", MakeTransition<CScanner>},
    {"EKPJ000110", MakeTransition<CPlasma>},   {"EKPJ000190", MakeTransition<CAgedFilm>},
    {"EKPJ000200", MakeTransition<CStarField>}, {"EKPJ000230", MakeTransition<CGlyphRain>},
};

}  // namespace

CKrvEffectProtoType* CreateParticleFilmEffect(const char* id, const char* name) {
    return CreateFromTable(kEntries, id, name);
}
