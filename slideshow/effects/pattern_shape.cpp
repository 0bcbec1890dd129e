// The pattern and shape transitions: the incoming picture shows through a growing mask
// of grid cells in a fixed order, triangles, circles, a heart, a turning or rolling disc,
// a checkerboard, random squares, random lines, spray blots and footprints. Lines i count
// from the top (buffer row h - 1 - i).
#include <krv/krv_limits.h>

#include "effect_classes.h"
#include "transition.h"

#include "art/effect_art.inc"

#include <algorithm>
#include <vector>

namespace {

using Pixel = CTransition::Pixel;
using Order = unsigned char[10][10];

struct OrderTable {
    Order cells;
};
// Snake order: left to right on even rows, right to left on odd ones.
constexpr OrderTable SnakeOrder() {
    OrderTable t{};
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) t.cells[r][c] = static_cast<unsigned char>(r % 2 == 0 ? 10 * r + c + 1 : 10 * r + 10 - c);
    return t;
}
// Whole tables, not their cell arrays, are the template arguments: clang takes no
// pointer to a subobject there.
constexpr OrderTable kSnake = SnakeOrder();
const OrderTable kSpiral = {{
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},        {36, 37, 38, 39, 40, 41, 42, 43, 44, 11},
    {35, 64, 65, 66, 67, 68, 69, 70, 45, 12}, {34, 63, 84, 85, 86, 87, 88, 71, 46, 13},
    {33, 62, 83, 96, 97, 98, 89, 72, 47, 14}, {32, 61, 82, 95, 100, 99, 90, 73, 48, 15},
    {31, 60, 81, 94, 93, 92, 91, 74, 49, 16}, {30, 59, 80, 79, 78, 77, 76, 75, 50, 17},
    {29, 58, 57, 56, 55, 54, 53, 52, 51, 18}, {28, 27, 26, 25, 24, 23, 22, 21, 20, 19},
}};
const Order kStairs = {
    {1, 2, 6, 7, 15, 16, 28, 29, 45, 46},     {3, 5, 8, 14, 17, 27, 30, 44, 47, 64},
    {4, 9, 13, 18, 26, 31, 43, 48, 63, 65},   {10, 12, 19, 25, 32, 42, 49, 62, 66, 79},
    {11, 20, 24, 33, 41, 50, 61, 67, 78, 80}, {21, 23, 34, 40, 51, 60, 68, 77, 81, 90},
    {22, 35, 39, 52, 59, 69, 76, 82, 89, 91}, {36, 38, 53, 58, 70, 75, 83, 88, 92, 97},
    {37, 54, 57, 71, 74, 84, 87, 93, 96, 98}, {55, 56, 72, 73, 85, 86, 94, 95, 99, 100},
};

int RoundedUp(int a, int b) { return (a + b - 1) / b; }

// T000000360 and T000000380: 10 x 10 cells turn one by one in the table's order; lines
// and columns past the tenth cell keep the outgoing picture. A cell size of 0 (fewer
// than ten lines or columns) makes the picture one cell that way.
template <const OrderTable* kOrder>
class COrderedCells : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        int cw = w / 10 > 0 ? w / 10 : w, ch = h / 10 > 0 ? h / 10 : h;
        for (int i = 0; i < h; ++i) {
            int r = i / ch;
            if (r > 9) break;
            Pixel* f = Row(from, h - 1 - i);
            const Pixel* t = Row(to, h - 1 - i);
            for (int x = 0; x < w; ++x) {
                int c = x / cw;
                if (c > 9) break;
                if (p >= kOrder->cells[r][c]) f[x] = t[x];
            }
        }
        *to = *from;
    }
};

// T000000370: cells rounded up, so ten cover the picture, turn in diagonal zigzag order.
class CStairs : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        int cw = RoundedUp(w, 10), ch = RoundedUp(h, 10);
        for (int i = 0; i < h; ++i) {
            Pixel* f = Row(from, h - 1 - i);
            const Pixel* t = Row(to, h - 1 - i);
            for (int x = 0; x < w; ++x)
                if (p >= kStairs[i / ch][x / cw]) f[x] = t[x];
        }
        *to = *from;
    }
};

// T000000430: a triangle grows from each cell's upper left corner; a cell size of 0 makes
// the picture one cell that way.
class CTriangles : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        int cw = (w * 100 + 50) / 1200, ch = (h * 100 + 50) / 900;
        if (cw == 0) cw = w;
        if (ch == 0) ch = h;
        for (int i = 0; i < h; ++i) {
            Pixel* f = Row(from, h - 1 - i);
            const Pixel* t = Row(to, h - 1 - i);
            for (int x = 0; x < w; ++x)
                if (cw * p / 50 - i % ch >= x % cw) f[x] = t[x];
        }
        *to = *from;
    }
};

// T000000440: a 15 x 15 grid of growing discs of the incoming picture.
class CCircles : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        int longer = w > h ? w : h;
        int e = longer / 15 > 2 ? longer / 15 + 1 : 4;
        int r = p * 15 * e / 2000;
        for (int a = 0; a < 15; ++a)
            for (int b = 0; b < 15; ++b) to->DrawCircle(from, e / 2 + a * e, e / 2 + b * e, r, 2);
        *to = *from;
    }
};

// T000000540: a growing heart of the incoming picture.
class CHeart : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        int r = KrvPercentOf(p, w);
        for (int i = 0; i < h; ++i) {
            int y = h - h * 2 / 5 - i;
            const Pixel* f = Row(from, h - 1 - i);
            Pixel* t = Row(to, h - 1 - i);
            for (int x = 0; x < w; ++x) {
                int X = x - w / 2;
                int T = X * y * 3 / 2, Q = (X * X * 3) >> 1;
                int outside = X >= 0 ? y * y - r * r - T + Q : y * y - r * r + T + Q;
                if (outside > 0) t[x] = f[x];
            }
        }
    }
};

// T000000240: the outgoing picture turns once inside a shrinking disc.
class CSpinOut : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        work->Clear(0x00000000u);
        from->Affine(work, 360 - 360 * p / 100, 100, 100, 0, 0, 0, nullptr);
        work->DrawCircle(to, (w * 100 + 50) / 200, (h * 100 + 50) / 200, w * 15000 / 20000 - w * p * 150 / 20000, 2);
    }
};

// T000000250: a disc holding the turning incoming picture rolls in from the right to the
// centre, rests there, then grows.
class CRollingDisc : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int radius = std::min(w, h) / 3, half = w / 2, run = radius + half;
        if (p <= 54) {
            int g = std::max(w + radius - p * run / 50, half);
            // A picture one pixel wide has no run to roll over: the disc does not turn.
            int a = run > 0 ? std::min(p * run / 50 * 360 / run, 360) : 0;
            *work = *from;
            to->Affine(from, a, 100, 100, g - half, 0, 0, nullptr);
            from->DrawCircle(work, g, h / 2, radius, 2);
            *to = *work;
        } else {
            to->DrawCircle(from, (w * 100 + 50) / 200, (h * 100 + 50) / 200, w * 300 * (p - 50) / 20000 + radius, 2);
            *to = *from;
        }
    }
};

// T000000150: a checkerboard fills from the bottom, first one colour, then the other;
// worked on both pictures turned by 180 degrees.
class CChecker : public CTransition {
    using CTransition::CTransition;
    CKrvGrpBitmap m_Turned;  // the outgoing picture turned
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        if ((m_Turned.GetWidth() != w || m_Turned.GetHeight() != h || m_Turned.GetBuffer() == nullptr) &&
            m_Turned.Create(w, h, 32) != 0)
            return;
        int n = p * 40 / 100, cw = (w + 6) / 10, ch = (h + 6) / 10;
        from->Rotate180(&m_Turned);
        to->Rotate180(work);
        auto cell = [&](int x0, int j) {
            int y0 = ch * (10 - j);
            if (y0 >= 0) work->BitBlt(&m_Turned, x0, y0, cw, ch, x0, y0);
        };
        for (int k = 0; k < 10; k += 2)
            for (int j = 0; j < std::min(n, 20); ++j) cell(cw * (k + j % 2), j);
        if (n > 20)
            for (int k = 0; k < 10; k += 2)
                for (int j = 0; j <= n - 21; ++j) cell(cw * (k + 1 - j % 2), j);
        m_Turned.Rotate180(to);
    }
};

// T000000270: squares of a 30 x 20 grid appear at random, as many as the progress asks.
class CRandomSquares : public CTransition {
    using CTransition::CTransition;
    static ClassGenerator s_random;
    unsigned char m_Marks[600] = {};
    int m_nFilled = 0;
    void Restart() override {
        std::fill(std::begin(m_Marks), std::end(m_Marks), 0);
        m_nFilled = 0;
    }
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        *work = *from;
        for (int target = 600 * p / 100; m_nFilled < target; ++m_nFilled) {
            int start = s_random.Draw(600), k = start;
            while (k < 600 && m_Marks[k] != 0) ++k;
            if (k == 600)
                for (k = 0; m_Marks[k] != 0; ++k) {
                }
            m_Marks[k] = 1;
        }
        int cw = RoundedUp(w, 30), ch = RoundedUp(h, 20);
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 30; ++j) {
                if (m_Marks[j + 30 * i] == 0) continue;
                int x0 = j * cw, n = std::min(cw, w - x0);
                for (int row = i * ch; row < std::min((i + 1) * ch, h); ++row) Span(work, x0, row, to, x0, row, n);
            }
        *to = *work;
    }
};
ClassGenerator CRandomSquares::s_random;

// The accumulating members keep their growing picture in work between frames and start
// it afresh when a run starts.
class CAccumulating : public CTransition {
protected:
    using CTransition::CTransition;
    bool m_bFresh = true;  // the next frame starts a run
    void Restart() override { m_bFresh = true; }
    bool TakeFresh() {
        bool fresh = m_bFresh;
        m_bFresh = false;
        return fresh;
    }
};

// T000000460: random lines of the incoming picture pile up, then it fades in.
class CRandomLines : public CAccumulating {
    using CAccumulating::CAccumulating;
    static ClassGenerator s_random;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        if (TakeFresh()) *work = *from;
        for (int line = 0; line < 18; ++line) {
            int r1 = s_random.Draw(w), r2 = s_random.Draw(h), r3 = s_random.Draw(w), r4 = s_random.Draw(h);
            switch (s_random.Draw(6)) {
                case 0: to->DrawLine(work, 0, r2, r3, 0); break;
                case 1: to->DrawLine(work, r1, 0, r3, h); break;
                case 2: to->DrawLine(work, r1, 0, w, r4); break;
                case 3: to->DrawLine(work, 0, r2, w, r4); break;
                case 4: to->DrawLine(work, 0, r2, r3, h); break;
                default: to->DrawLine(work, r1, h, w, r4); break;
            }
        }
        if (p > 50) to->BlendBitmap(work, w / 2, h / 2, static_cast<unsigned char>((p * 255 - 12750) / 50));
        *to = *work;
    }
};
ClassGenerator CRandomLines::s_random;

// T000000480: blots of the incoming picture sprayed along a path, then it fades in. The
// sprite and the path are made at the first run and keep that run's picture size.
class CSpray : public CAccumulating {
    using CAccumulating::CAccumulating;
    static constexpr int kPath[105][2] = {
        {8, 45},    {8, 45},    {14, 39},   {23, 33},   {36, 27},   {59, 19},   {59, 19},   {55, 22},   {43, 40},
        {27, 59},   {21, 69},   {13, 85},   {13, 87},   {16, 83},   {32, 70},   {61, 50},   {81, 35},   {95, 28},
        {100, 24},  {112, 18},  {114, 16},  {114, 18},  {105, 26},  {94, 45},   {85, 59},   {77, 71},   {66, 88},
        {51, 110},  {42, 123},  {40, 125},  {40, 125},  {42, 122},  {52, 113},  {82, 92},   {109, 77},  {127, 64},
        {147, 53},  {165, 42},  {174, 36},  {175, 36},  {175, 36},  {172, 38},  {158, 55},  {145, 73},  {128, 89},
        {118, 100}, {109, 110}, {95, 126},  {87, 136},  {84, 144},  {82, 145},  {82, 146},  {82, 146},  {91, 139},
        {118, 119}, {141, 105}, {161, 92},  {180, 82},  {196, 69},  {202, 66},  {202, 66},  {202, 66},  {202, 67},
        {196, 74},  {185, 92},  {177, 105}, {165, 118}, {151, 136}, {141, 150}, {131, 167}, {128, 170}, {128, 170},
        {131, 166}, {147, 157}, {164, 145}, {176, 138}, {189, 129}, {203, 120}, {213, 115}, {215, 113}, {215, 113},
        {209, 121}, {201, 133}, {191, 149}, {181, 166}, {178, 181}, {178, 184}, {178, 184}, {181, 180}, {193, 173},
        {208, 162}, {216, 155}, {217, 155}, {217, 156}, {211, 164}, {207, 173}, {205, 179}, {205, 182}, {205, 182},
        {211, 176}, {214, 176}, {214, 176}, {214, 176}, {214, 176}, {214, 176},
    };
    CKrvGrpBitmap m_Sprite;
    std::vector<int> m_Points;  // x, y pairs in the picture

    bool Prepare() {
        if (m_Points.empty()) {
            for (const int* pt : kPath) {
                m_Points.push_back(m_nWidth * 100 / 240 * pt[0] / 100);
                m_Points.push_back(m_nHeight * 100 / 196 * pt[1] / 100);
            }
        }
        if (m_Sprite.GetBuffer() == nullptr) {
            std::vector<unsigned char> png(std::begin(kSprayBlotPng), std::end(kSprayBlotPng));
            CKrvGrpBitmap blot;
            char type[] = "image/png";
            if (blot.Decode(png.data(), static_cast<int>(png.size()), type) != 0 || m_Sprite.Create(120, 120, 32) != 0 ||
                blot.Resample(&m_Sprite, KRV_INTERPOLATION_NEAREST) != 0) {
                m_Sprite.Create(0, 0, 32);
                return false;
            }
        }
        return true;
    }
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        if (!TakeFresh()) *from = *work;
        if (!Prepare()) return;
        if (p < 80) {
            int k = p * 105 / 100;
            to->BlendBitmap(&m_Sprite, from, m_Points[2 * k], m_Points[2 * k + 1]);
            *to = *from;
            *work = *to;
        } else {
            to->BlendBitmap(from, w / 2, h / 2, static_cast<unsigned char>((p * 255 - 20400) / 20));
            *to = *from;
        }
    }
};

// TS00000001: footprints of the incoming picture appear at random, then it fades in.
class CFootprints : public CAccumulating {
    using CAccumulating::CAccumulating;
    static ClassGenerator s_random;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        if (!TakeFresh()) *from = *work;
        if (p <= 80) {
            for (int step = 0; step < 5; ++step) {
                int x0 = s_random.Draw(w), y0 = s_random.Draw(h);
                for (int m = 0; m < kFootprintRows && y0 + m < h; ++m) {
                    int row = h - 1 - (y0 + m);
                    Pixel* f = Row(from, row);
                    const Pixel* t = Row(to, row);
                    for (int c = 0; c < kFootprintColumns && x0 + c < w; ++c)
                        if (kFootprintMask[m * kFootprintColumns + c] != 0) f[x0 + c] = t[x0 + c];
                }
            }
            *to = *from;
        } else {
            from->BlendBitmap(to, w / 2, h / 2, static_cast<unsigned char>(255 - (p * 255 - 20400) / 20));
        }
        *work = *to;
    }
};
ClassGenerator CFootprints::s_random;

const TransitionEntry kEntries[] = {
    {"T000000360", MakeTransition<COrderedCells<&kSnake>>},
    {"T000000380", MakeTransition<COrderedCells<&kSpiral>>},
    {"T000000370", MakeTransition<CStairs>},
    {"T000000430", MakeTransition<CTriangles>},
    {"T000000440", MakeTransition<CCircles>},
    {"T000000540", MakeTransition<CHeart>},
    {"T000000240", MakeTransition<CSpinOut>},
    {"T000000250", MakeTransition<CRollingDisc>},
    {"T000000150", MakeTransition<CChecker>},
    {"T000000270", MakeTransition<CRandomSquares>},
    {"T000000460", MakeTransition<CRandomLines>},
    {"T000000480", MakeTransition<CSpray>},
    {"TS00000001", MakeTransition<CFootprints>},
};

}  // namespace

CKrvEffectProtoType* CreatePatternShapeTransition(const char* id, const char* name) {
    return CreateFromTable(kEntries, id, name);
}
