// The frame and light screen effects: a wandering camera viewfinder that flashes, a
// signboard of light bulbs, a diamond of coloured corner triangles and a windscreen
// wiper that clears a tinted picture.
#include "effect_classes.h"
#include "screen_effect.h"
#include "transition.h"  // the class table and class generators

#include <krv/krv_2dengine.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "art/effect_art.inc"

namespace {

using Pixel = CScreenEffect::Pixel;

// The cast to unsigned keeps the % and & results below from being negative, so they can serve as
// array indexes.
unsigned Step(ClassGenerator& g) { return static_cast<unsigned>(g.Rand(-1)); }

// E000000210: a camera viewfinder wanders over the dimmed picture; the scene in its
// window flashes twice. Its steps come from the C library's unseeded generator; its place
// and directions start at 0.
class CCameraFocus : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    // Restart leaves these alone, so a new span goes on from where the last one left the
    // viewfinder.
    int m_nX = 0, m_nY = 0, m_nDirX = 0, m_nDirY = 0;
    CKrvGrpBitmap m_Viewfinder;

    void Restart(CKrvGrpBitmap*) override {
        // Decoded once per object and kept. If decoding leaves no buffer, Draw returns with the
        // picture untouched.
        if (m_Viewfinder.GetBuffer() == nullptr)
            m_Viewfinder.Decode(const_cast<unsigned char*>(kViewfinderPng), static_cast<int>(sizeof kViewfinderPng), nullptr);
    }
    // Inside the window with its rounded corners.
    bool InWindow(int i, int c, int sw, int sh) const {
        if (i < m_nY || i >= m_nY + sh || c < m_nX || c >= m_nX + sw) return false;
        // d counts rows from the window's first row and a counts columns from its left edge, both
        // from 0, while b is 1 in the last column. That is why the limits for a and b differ: the
        // rows d = 0, 1, 2, 3 and 4 lose 5, 3, 2, 1 and 1 pixels at either end, and the rows at
        // the other edge mirror them.
        int d = i - m_nY, a = c - m_nX, b = m_nX + sw - c;
        if (d == 0 || d == sh - 1) return a > 4 && b > 5;
        if (d == 1 || d == sh - 2) return a > 2 && b > 3;
        if (d == 2 || d == sh - 3) return a >= 2 && b > 2;
        if (d == 3 || d == 4 || d == sh - 4 || d == sh - 5) return a != 0 && b != 1;
        return true;
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        if (m_Viewfinder.GetBuffer() == nullptr) return;
        int sw = m_Viewfinder.GetWidth(), sh = m_Viewfinder.GetHeight();
        // The outer max pins a viewfinder larger than the frame to 0. It also repairs the -1 that
        // move leaves behind when the viewfinder exactly fills a side.
        m_nX = std::max(0, std::min(m_nX, w - sw));
        m_nY = std::max(0, std::min(m_nY, h - sh));
        bool flash = (p >= 36 && p <= 44) || (p >= 76 && p <= 84);
        for (int i = 0; i < h; ++i) {
            // i runs against Row's numbering: i = 0 is row h - 1.
            Pixel* line = Row(to, h - 1 - i);
            for (int c = 0; c < w; ++c)
                line[c] = InWindow(i, c, sw, sh) ? (flash ? CKrvGrpBitmap::SetBrightness(line[c], 128) : line[c])
                                                 : CKrvGrpBitmap::BlendPixel(line[c], 0xFF404040u, 128);
        }
        // During a flash the step stays 0, so the window stands still. Otherwise it is 3 to 10
        // pixels, shared by both axes. Of the four numbers drawn only the second counts, but
        // lrand48 has one sequence for the whole process, so dropping the others would change
        // every later step.
        int step = 0;
        if (!flash) {
            lrand48();
            step = static_cast<int>(lrand48() % 8) + 3;
            lrand48();
            lrand48();
        }
        // Drawn before the move, so that it lies on the window just lit; the new place takes
        // effect in the next frame.
        m_Viewfinder.BlendBitmap(to, m_nX + sw / 2, m_nY + sh / 2, 255);
        // Direction 1 adds and 0 subtracts. With limit 100, 97 + 5 is set back to 99 and turns
        // round. From the initial place 0 and direction 0, the first step goes below 0, which sets
        // direction 1 and leaves the place at 0.
        auto move = [step](int& v, int& dir, int limit) {
            v += dir == 1 ? step : -step;
            if (v < 0) {
                dir = 1;
                v = 0;
            }
            if (v >= limit) {
                dir = 0;
                v = limit - 1;
            }
        };
        move(m_nX, m_nDirX, w - sw);
        move(m_nY, m_nDirY, h - sh);
    }
};

// EJJ0000030: a signboard: bulbs of changing colours around the border, with a running
// bright bulb on each side.
class CSignboard : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    // Shared by all signboards, so each one's draws affect the colours of the others.
    static ClassGenerator s_random;
    unsigned m_Colours[4] = {};
    std::vector<unsigned char> m_Mask, m_Scratch;
    int m_nAcross = 10, m_nBulbWidth = 0, m_nRows = 1, m_nBulbHeight = 0;

    void Restart(CKrvGrpBitmap* to) override {
        if (m_Mask.empty()) m_Mask.assign(kBulbMask, kBulbMask + sizeof kBulbMask);
        Size(to->GetWidth(), to->GetHeight());
        const unsigned colours[4] = {0xFF03FEFFu, 0xFF01FF65u, 0xFFCC15FFu, 0xFFFDFF00u};
        std::copy(colours, colours + 4, m_Colours);
    }
    // Frames more than ten times wider than high still get one row of bulbs.
    void Size(int w, int h) {
        m_nAcross = 10;
        m_nBulbWidth = w / 10;
        // Chooses the row count that makes the cells roughly square: 800 x 600 gives bulbs 80
        // wide, 600 * 10 / 800 = 7 rows and a height of 85. The minimum of 1 also protects the
        // division below and the remainders in Draw.
        m_nRows = w > 0 ? std::max(static_cast<int>(static_cast<int64_t>(h) * 10 / w), 1) : 1;
        m_nBulbHeight = h / m_nRows;
    }
    // The remainder is 0 to 254 and its low two bits pick the colour.
    unsigned Colour() { return m_Colours[(Step(s_random) % 255) & 3]; }

public:
    // Paints three concentric copies of the bulb mask, each about 3/4 the side of the one before
    // and rounded down to even so that it centres exactly. Cells of 80 x 85 give sides 80, 60 and
    // 44, inset by 0, 10 and 18. The & 0xFF wraps negative opacities: level 64 gives 255, 241 and
    // 191, level 196 gives 159, 109 and 59.
    void TurnOnLight(CKrvGrpBitmap* frame, int x, int y, int level, unsigned colour) {
        int w = frame->GetWidth(), h = frame->GetHeight();
        int s = std::min(m_nBulbWidth, m_nBulbHeight) & ~1;
        if (s <= 0 || m_Mask.empty()) return;
        int s2 = (s * 3 / 4) & ~1, s3 = (s2 * 3 / 4) & ~1;
        struct Layer {
            int side, opacity;
        } layers[3] = {{s, level <= 100 ? 255 : (99 - level) & 0xFF},
                       {s2, level <= 50 ? 255 : (49 - level) & 0xFF},
                       {s3, (255 - level) & 0xFF}};
        Pixel* px = frame->GetBuffer();
        int64_t n = static_cast<int64_t>(w) * h;
        for (const Layer& layer : layers) {
            if (layer.side <= 0) continue;
            m_Scratch.resize(static_cast<size_t>(layer.side) * layer.side);
            Krv_2DEngineResample(m_Scratch.data(), m_Mask.data(), kBulbSide, kBulbSide, layer.side, layer.side);
            int in = (s - layer.side) / 2;
            for (int r = 0; r < layer.side; ++r)
                for (int c = 0; c < layer.side; ++c) {
                    if (m_Scratch[static_cast<size_t>(r) * layer.side + c] != 1) continue;
                    int64_t column = static_cast<int64_t>(x) + in + c, row = static_cast<int64_t>(y) + in + r;
                    int64_t idx = column + w * row;
                    // Without the column test a pixel past the right edge would land at the start
                    // of the next row. That can happen: at width 800 the last bulb starts at 1 + 9
                    // * 80 = 721 and is 80 wide.
                    if (column >= w || idx <= 0 || idx >= n) continue;
                    px[idx] = CKrvGrpBitmap::BlendPixel(px[idx], colour, static_cast<unsigned char>(layer.opacity));
                }
        }
    }

private:
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        if (m_Mask.empty()) m_Mask.assign(kBulbMask, kBulbMask + sizeof kBulbMask);
        Size(w, h);  // the bulbs follow the frame
        int n = m_nAcross, bw = m_nBulbWidth, nr = m_nRows, bh = m_nBulbHeight;
        Step(s_random);  // a draw the sign makes and never uses
        // The bright bulb moves one place every 3 percent, in opposite directions on facing sides.
        // At p = 12, e is 4: with ten bulbs across, number 4 is lit on one edge and 6 on the
        // other.
        int e = p / 3;
        for (int i = 0; i < n; ++i) {
            int u = w % n < i ? 1 : 0;
            unsigned a = Colour();
            TurnOnLight(to, u + i * bw, 0, 64, a);
            if (i == e % n) TurnOnLight(to, u + (e % n) * bw, 0, 196, a);
            unsigned b = Colour();
            TurnOnLight(to, u + i * bw, h - bh, 64, b);
            if (i == n - e % n) TurnOnLight(to, u + (n - e % n) * bw, h - bh, 196, b);
        }
        for (int i = 0; i < nr; ++i) {
            int v = h % nr < i ? 1 : 0;
            unsigned c = Colour();
            TurnOnLight(to, 0, i * bh + v, 64, c);
            if (i == nr - e % nr) TurnOnLight(to, 0, i * bh + v, 196, c);
            unsigned d = Colour();
            TurnOnLight(to, w - bw, i * bh + v, 64, d);
            if (i == e % nr) TurnOnLight(to, w - bw, (e % nr) * bh + v, 196, d);
        }
    }
};
ClassGenerator CSignboard::s_random;

// EJJ0000060: coloured triangles close in from the four corners to a diamond and open
// again, changing colour half way, never to the same colour.
class CDiamondFrame : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    static ClassGenerator s_random;
    static constexpr unsigned kColours[6] = {0xFF03FEFFu, 0xFF01FF65u, 0xFFCC15FFu,
                                             0xFFFDFF00u, 0xFF2613FFu, 0xFFFD5500u};
    int m_nCx = 0, m_nCy = 0, m_nSide = 1, m_nIndex = 0;
    unsigned m_nColour = 0;

    void Restart(CKrvGrpBitmap* to) override {
        m_nCx = (to->GetWidth() + 1) / 2;
        m_nCy = (to->GetHeight() + 1) / 2;
        // Starting at 1 makes a first frame with p below 50 count as a change of half, so Draw
        // picks a new colour at once and the one chosen here is merely the one to avoid. A span
        // entered at 50 or later keeps it.
        m_nSide = 1;
        m_nIndex = static_cast<int>(Step(s_random) % 6);
        m_nColour = kColours[m_nIndex];
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        m_nCx = (w + 1) / 2;
        m_nCy = (h + 1) / 2;
        int k = p % 25, side = p <= 49 ? 0 : 1;
        // e climbs 0 to 24, then falls 25 to 1, twice per span. The colour therefore changes at p
        // = 50, where e is 0 and the triangles are smallest.
        int e = p <= 24 || (p >= 50 && p <= 74) ? k : 25 - k;
        if (side != m_nSide) {
            m_nSide = side;
            int index;
            do index = static_cast<int>(Step(s_random) % 6);
            while (index == m_nIndex);
            m_nIndex = index;
            m_nColour = kColours[index];
        }
        int cx = m_nCx, cy = m_nCy;
        int f = cy * e / 25;
        for (int i = 0;; ++i) {
            // The row length shrinks linearly from the edge inwards. For 800 x 600 and e = 10, f
            // is 120: row 0 has count 160 and row 120 has count 1.
            int count = i == 0 ? e * cx / 25 : static_cast<int>(static_cast<int64_t>(f - i + 1) * cx / cy);
            Pixel* low = Row(to, i);
            Pixel* high = Row(to, h - 1 - i);
            for (int j = 0; j <= count && j <= w / 2; ++j)
                for (Pixel* line : {low, high}) {
                    line[j] = CKrvGrpBitmap::BlendPixel(line[j], m_nColour, 128);
                    line[w - 1 - j] = CKrvGrpBitmap::BlendPixel(line[w - 1 - j], m_nColour, 128);
                }
            // Tested after drawing, so even f = 0 paints the corners. The second condition stops
            // low and high from crossing: at height 600 the last pair is rows 299 and 300.
            if (i == f || i + 1 >= h / 2) break;
        }
    }
};
ClassGenerator CDiamondFrame::s_random;
// Before C++17, a static constexpr array indexed at run time needs this definition outside the
// class to link.
constexpr unsigned CDiamondFrame::kColours[6];

// EKPJ000220: the picture is tinted to a coloured negative and a yellow wiper arm clears
// it as it sweeps up from the bottom and back.
class CWiper : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    static ClassGenerator s_random;
    int m_nLength = 0, m_nBlue = 0, m_nGreen = 0, m_nRed = 0;

    void Restart(CKrvGrpBitmap* to) override {
        m_nBlue = static_cast<int>(Step(s_random) & 0xFF);
        m_nGreen = static_cast<int>(Step(s_random) & 0xFF);
        m_nRed = static_cast<int>(Step(s_random) & 0xFF);
        m_nLength = std::max(to->GetWidth(), to->GetHeight());
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        m_nLength = std::max(w, h);
        *work = *to;
        int a = p * 180 / 100;
        // Folds the sweep back: p = 50 gives 90 degrees, p = 75 gives 135, which becomes 45.
        if (a > 90) a = 180 - a;
        Pixel* px = to->GetBuffer();
        // The picture can be tinted in place because work already holds an untouched copy, on
        // which DrawHoleCircle is called below.
        for (long i = 0, n = Count(w, h); i < n; ++i) px[i] = CKrvGrpBitmap::SetNegative(px[i], m_nBlue, m_nGreen, m_nRed);
        int64_t L = m_nLength;
        // The arm turns about (w, 0), and its tip is at w - L cos a, L sin a. The engine's sine
        // and cosine are scaled by 10000, hence the division. With w = L = 800 the tip goes from
        // (0, 0) at a = 0 to (800, 800) at 90.
        int tx = static_cast<int>(w - Krv_2DEngineSin10k(90 - a) * L / 10000);
        int ty = static_cast<int>(Krv_2DEngineCos10k(90 - a) * L / 10000);
        work->DrawHoleCircle(to, tx, ty, w, 0, m_nLength);
        to->DrawLine(0xFFFFFF00u, tx, ty, w, 0);
        // A second line one pixel along makes the arm thicker.
        to->DrawLine(0xFFFFFF00u, tx + 1, ty, w + 1, 0);
    }
};
ClassGenerator CWiper::s_random;

const TransitionEntry kEntries[] = {
    {"E000000210", MakeTransition<CCameraFocus>},  {"EJJ0000030", MakeTransition<CSignboard>},
    {"EJJ0000060", MakeTransition<CDiamondFrame>}, {"EKPJ000220", MakeTransition<CWiper>},
};

}  // namespace

// CreateScreenEffect tries this family after five others, so an id that an earlier one also knows
// would never get here.
CKrvEffectProtoType* CreateFrameLightEffect(const char* id, const char* name) {
    return CreateFromTable(kEntries, id, name);
}
