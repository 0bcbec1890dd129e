// The distortion and paint screen effects: pixels displaced locally or painted over: a
// mosaic, a wandering lens, flood-fill painting, a glare over glass, a vertical wave, a
// lake reflection, raindrops on water and stains through which the picture shows.
#include "effect_classes.h"
#include "screen_effect.h"
#include "transition.h"  // the class table and class generators

#include <krv/krv_2dengine.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Pixel = CScreenEffect::Pixel;
constexpr Pixel kBlack = 0xFF000000u;

int Ch(Pixel v, int shift) { return static_cast<int>(v >> shift & 0xFF); }

// E000000080: the picture breaks into square blocks that grow to the middle of the span
// and shrink again; each block shows the corner pixel of its lower-right neighbour.
class CMosaic : public CScreenEffect {
    using CScreenEffect::CScreenEffect;

public:
    void Pixelate(CKrvGrpBitmap* src, CKrvGrpBitmap* dst, int w, int h, int b) {
        for (int i = 0; i < h; ++i) {
            int line = i + b - i % b;
            const Pixel* in = Row(src, line < h ? h - 1 - line : 0);
            Pixel* out = Row(dst, h - 1 - i);
            for (int x = 0; x < w; ++x) {
                int64_t column = static_cast<int64_t>(x) + b - x % b;
                out[x] = in[column < w ? column : w - 1];
            }
        }
    }

private:
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int b = p >= 50 ? 100 - p : p;
        if (b <= 0) return;
        Pixelate(to, work, w, h, b);
        *to = *work;
    }
};

// E000000090: a round magnifying lens wanders over the picture, bouncing off the edges.
// Its place and direction carry on from run to run.
class CLens : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    static ClassGenerator s_random;
    int m_nX = 0, m_nY = 0, m_nDx = 8, m_nDy = 8, m_nSize = 0, m_nDepth = 0;
    std::vector<int> m_Table;  // L x L index offsets
    int m_nTableWidth = 0, m_nTableHeight = 0;

    void BuildTable(int w, int h) {
        m_nSize = std::min(w, h) / 2;
        m_nDepth = std::min(w, h) / 10;
        int L = m_nSize, R = L / 2, depth = m_nDepth;
        m_Table.assign(static_cast<size_t>(L) * L, 0);
        for (int a = 0; a < R; ++a)
            for (int b = 0; b < R; ++b) {
                if (a * a + b * b >= R * R) continue;
                int r = Krv_2DEngineSqrt(depth * depth + R * R - a * a - b * b);
                if (r <= 0) continue;
                int dxb = (b * depth) / r - b, dya = (a * depth) / r - a;
                for (int sa : {1, -1})
                    for (int sb : {1, -1})
                        m_Table[static_cast<size_t>(R + sa * a) * L + R + sb * b] = sb * dxb + sa * dya * w;
            }
        m_nTableWidth = w;
        m_nTableHeight = h;
    }
    void Restart(CKrvGrpBitmap* to) override {
        if (!m_Table.empty()) return;
        int w = to->GetWidth(), h = to->GetHeight();
        m_nDx = m_nDy = 8;
        BuildTable(w, h);
        int L = m_nSize;
        m_nX = s_random.Within(w - L - 5);
        m_nY = s_random.Within(h - L - 5);
        if (m_nX < L - 4) m_nX = L - 15;
        if (m_nY < L - 4) m_nY = L - 15;
    }

public:
    void apply_lens(int x, int y, unsigned* src, unsigned* dst, int w, int h) {
        int L = m_nSize;
        int64_t n = static_cast<int64_t>(w) * h;
        for (int i = 0; i < L; ++i) {
            int64_t row = static_cast<int64_t>(y) + i;
            if (row < 0 || row >= h) continue;
            for (int j = 0; j < L; ++j) {
                int64_t col = static_cast<int64_t>(x) + j;
                if (col < 0 || col >= w) continue;
                int64_t k = row * w + col, s = k + m_Table[static_cast<size_t>(i) * L + j];
                if (s >= 0 && s < n) dst[k] = src[s];
            }
        }
    }

private:
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int, int w, int h) override {
        // The table holds offsets of whole rows: another frame size needs its own.
        if (m_Table.empty() || m_nTableWidth != w || m_nTableHeight != h) BuildTable(w, h);
        *work = *to;
        apply_lens(m_nX, m_nY, to->GetBuffer(), work->GetBuffer(), w, h);
        int L = m_nSize;
        m_nX += m_nDx;
        m_nY += m_nDy;
        if (m_nX >= w - L - 5 || m_nX <= 5) m_nDx = -m_nDx;
        if (m_nY >= h - L - 5 || m_nY <= 5) m_nDy = -m_nDy;
        *to = *work;
    }
};
ClassGenerator CLens::s_random;

// E000000150: regions of similar colour are painted one by one in random colours. The
// painting continues on the previous frame's result within a run.
class CIllustration : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    static ClassGenerator s_random;
    std::vector<int32_t> m_Visited;  // (w + 1) x (h + 1), index x + w x row
    int m_nMapWidth = 0, m_nMapHeight = 0;
    bool m_bRestarted = false;

    struct Span {
        int left, right, row, column, stage;
    };
    std::vector<Span> m_Stack;

    void Restart(CKrvGrpBitmap* to) override {
        m_nMapWidth = to->GetWidth();
        m_nMapHeight = to->GetHeight();
        m_Visited.assign(static_cast<size_t>(m_nMapWidth + 1) * (m_nMapHeight + 1), 0);
        m_bRestarted = true;
    }

public:
    // Each of red, green and blue, cut to its top five bits, within 32 of the other's.
    static bool CheckPixel(unsigned a, unsigned b) {
        for (int s = 0; s <= 16; s += 8)
            if (std::abs((Ch(a, s) & 0xF8) - (Ch(b, s) & 0xF8)) > 32) return false;
        return true;
    }

    // Fills the span through (x, row) and every matching unmarked span it touches, in
    // the order of the scan-line recursion (the line below before the line above, column
    // by column) but on a stack of our own, so no picture exhausts the call stack.
    void LinearFloodFill4(CKrvGrpBitmap* to, int w, int h, int x, int row, unsigned seed, unsigned colour) {
        Pixel* px = to->GetBuffer();
        auto at = [&](int c, int r) { return static_cast<long>(r) * w + c; };
        auto paint = [&](int c, int r) {
            px[at(c, r)] = CKrvGrpBitmap::BlendPixel(colour, px[at(c, r)], 100);
            m_Visited[at(c, r)] = 1;
        };
        auto open = [&](int c, int r) { return m_Visited[at(c, r)] == 0 && CheckPixel(px[at(c, r)], seed); };
        auto fill = [&](int c, int r) {
            paint(c, r);
            int left = c;
            while (left - 1 >= 1 && open(left - 1, r)) paint(--left, r);
            paint(c, r);
            int right = c;
            while (right + 1 < w && open(right + 1, r)) paint(++right, r);
            m_Stack.push_back({left, right, r, left, 0});
        };
        m_Stack.clear();
        fill(x, row);
        while (!m_Stack.empty()) {
            Span& s = m_Stack.back();
            if (s.column > s.right) {
                m_Stack.pop_back();
                continue;
            }
            int c = s.column, r = s.row;
            if (s.stage == 0) {
                s.stage = 1;
                if (r > 0 && open(c, r - 1)) fill(c, r - 1);
                continue;
            }
            s.stage = 0;
            ++s.column;
            if (r < h - 1 && open(c, r + 1)) fill(c, r + 1);
        }
    }

private:
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int, int w, int h) override {
        // A frame of another size than the run's map starts a canvas of its own.
        if (m_nMapWidth != w || m_nMapHeight != h) Restart(to);
        if (!m_bRestarted) *to = *work;
        m_bRestarted = false;
        unsigned s1 = static_cast<unsigned>(s_random.Rand(-1)), s2 = static_cast<unsigned>(s_random.Rand(-1)),
                 s3 = static_cast<unsigned>(s_random.Rand(-1));
        unsigned colour = kBlack | (s3 % 255) << 16 | (s2 % 255) << 8 | (s1 % 255);
        int x = s_random.Rand(w), y = s_random.Rand(h), row = h - y - 1;
        LinearFloodFill4(to, w, h, x, row, to->GetPixel(x, row), colour);
        *work = *to;
    }
};
ClassGenerator CIllustration::s_random;

// E000000170: a slanted glare sweeps twice across the picture while the whole picture
// brightens and dims.
class CGlassGlare : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    std::vector<unsigned char> m_Profile;
    int m_nLen = 0;

    void Restart(CKrvGrpBitmap* to) override {
        if (m_Profile.empty()) Size(to->GetWidth());
    }
    void Size(int w) {
        m_nLen = w >= 160 ? w / 80 : 1;
        m_Profile.assign(static_cast<size_t>(8) * m_nLen, 128);
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        if (m_Profile.empty() || m_nLen != (w >= 160 ? w / 80 : 1)) Size(w);
        int len = m_nLen, N = 8 * len;
        int e = p > 50 ? 2 * p - 100 : 2 * p;
        int fill = (e <= 50 ? e * 92 : 9200 - e * 92) / 50;
        std::fill(m_Profile.begin(), m_Profile.end(), 128);
        std::fill(m_Profile.begin() + 6 * len, m_Profile.begin() + 7 * len, static_cast<unsigned char>(fill));
        int64_t g = static_cast<int64_t>(e) * (w + w / 2) / 100;
        for (int i = 0; i < h; ++i) {
            Pixel* line = Row(to, h - 1 - i);
            int64_t first = std::max<int64_t>(g, 0);
            for (int x = 0; x < w; ++x) {
                if (x >= g && x < g + N) {
                    if (x == first) line[x] = CKrvGrpBitmap::SetBrightness(line[x], fill);
                    line[x] = CKrvGrpBitmap::SetBrightness(line[x], m_Profile[x - g]);
                } else {
                    line[x] = CKrvGrpBitmap::SetBrightness(line[x], fill);
                }
            }
            if (i % 3 == 0) --g;
        }
    }
};

// E000000180: the picture waves vertically, column by column; rows no column reaches are
// transparent black.
class CWave : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    int m_nPhase = 0;

    void Restart(CKrvGrpBitmap*) override { m_nPhase = 0; }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        work->Clear(0u);
        int q = m_nPhase % w;
        for (int x = 0; x < w; ++x) {
            q = (q + p / 50 + 1) % w;
            int off = Krv_2DEngineCos10k(static_cast<int>(static_cast<int64_t>(q) * 360 / w)) / 1250;
            for (int r = std::max(0, -off); r < h && r + off < h; ++r) Row(work, r + off)[x] = Row(to, r)[x];
        }
        *to = *work;
        m_nPhase += p / 2;
        if (m_nPhase == 0) m_nPhase = 1;
        m_nPhase %= w;
    }
};

// E000000260: the lower third becomes a rippling reflection of the middle third, fading in.
class CLake : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    std::vector<int> m_Sine;  // c entries
    int m_nRows = 0, m_nPhase = 0;

    void Table(int c) {
        m_Sine.resize(c);
        for (int i = 0; i < c; ++i) m_Sine[i] = Krv_2DEngineSin10k(static_cast<int>(static_cast<int64_t>(i) * 360 / c)) / 2500;
        m_nPhase = 0;
    }
    void Restart(CKrvGrpBitmap* to) override {
        m_nRows = 2 * to->GetHeight() / 3;
        if (m_Sine.empty()) Table(m_nRows);
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        // The ripple table follows the frame: a taller frame would read past a shorter one's.
        int c = 2 * h / 3;
        m_nRows = c;
        if (c <= 0) return;
        if (static_cast<int>(m_Sine.size()) != c) Table(c);
        int q = m_nPhase % c;
        *work = *to;
        auto o = static_cast<unsigned char>(std::min(p * 255 / 60, 255));
        for (int j = c; j < h; ++j) {
            q = (q + 16) % c;
            int s = m_Sine[q];
            int dst = h - j, src = j + h - 2 * c;
            if (src < 0 || src >= h) continue;
            const Pixel* under = Row(to, dst);
            const Pixel* over = Row(to, src);
            Pixel* out = Row(work, dst);
            for (int k = std::max(0, -s); k < w && k + s < w; ++k)
                out[k + s] = CKrvGrpBitmap::BlendPixel(over[k], under[k + s], o);
        }
        *to = *work;
        m_nPhase += 4;
        if (m_nPhase > c) m_nPhase = 0;
    }
};

// EKPJ000210: raindrops fall on the picture as on water, rippling and refracting it. A
// run started again starts from still water.
class CRaindrops : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    static ClassGenerator s_random;
    std::vector<int32_t> m_Height[2];
    int m_nMapWidth = 0, m_nMapHeight = 0;
    int m_nPage = 0, m_nMode = 0x4000, m_nDensity = 8, m_nDropHeight = 500, m_nCalc = 1, m_nLight = 1;

    void Still(int w, int h) {
        for (auto& map : m_Height) map.assign(static_cast<size_t>(w) * h, 0);
        m_nMapWidth = w;
        m_nMapHeight = h;
    }
    void Restart(CKrvGrpBitmap* to) override {
        Still(to->GetWidth(), to->GetHeight());
        m_nPage = 0;
        m_nMode = 0x4002;
        m_nDensity = 8;
        m_nDropHeight = 500;
        m_nCalc = 1;
        m_nLight = 1;
    }

public:
    void CalcWater(int page, int density) {
        int w = m_nMapWidth, h = m_nMapHeight;
        int32_t* N = m_Height[page].data();
        const int32_t* O = m_Height[page ^ 1].data();
        int shift = std::min(density, 31);
        for (int r = 1; r < h - 1; ++r)
            for (int x = 1; x < w - 1; ++x) {
                long i = static_cast<long>(r) * w + x;
                int64_t v = ((static_cast<int64_t>(O[i - w]) + O[i + w] + O[i + 1] + O[i - 1] + O[i - w - 1] +
                              O[i - w + 1] + O[i + w - 1] + O[i + w + 1]) >> 2) - N[i];
                N[i] = static_cast<int32_t>(v - (v >> shift));
            }
    }
    void DrawWaterWithLight(CKrvGrpBitmap* src, CKrvGrpBitmap* dst, int page, int light) {
        int w = m_nMapWidth, h = m_nMapHeight;
        const int32_t* H = m_Height[page].data();
        const Pixel* in = src->GetBuffer();
        Pixel* out = dst->GetBuffer();
        int64_t n = static_cast<int64_t>(w) * h;
        int shift = std::clamp(light, 0, 31);
        for (int r = 1; r < h - 1; ++r)
            // Columns go in pairs from 1, so an odd width takes its last column too.
            for (int x = 1; x < w - 1; x += 2)
                for (int k = x; k <= x + 1 && k < w; ++k) {
                    long i = static_cast<long>(r) * w + k;
                    int dx = H[i] - H[i + 1], dy = H[i] - H[i + w];
                    int64_t s = i + (dx >> 3) + static_cast<int64_t>(w) * (dy >> 3);
                    if (s < 0 || s >= n) continue;
                    Pixel v = in[s];
                    int d = dx >> shift;
                    out[i] = (v & 0xFF000000u) | static_cast<Pixel>(std::clamp(Ch(v, 16) - d, 0, 255)) << 16 |
                             static_cast<Pixel>(std::clamp(Ch(v, 8) - d, 0, 255)) << 8 |
                             static_cast<Pixel>(std::clamp(Ch(v, 0) - d, 0, 255));
                }
    }

private:
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        if (m_nMapWidth != w || m_nMapHeight != h) Still(w, h);
        *work = *to;
        if (p % 2 == 0 && (m_nMode & 2) != 0) {
            int x = s_random.Within(w - 2) + 1, y = s_random.Within(h - 2) + 1;
            int drop = s_random.Rand(4 * m_nDropHeight);
            if (x < w && y < h) m_Height[m_nPage][static_cast<size_t>(y) * w + x] = drop;
        }
        if (m_nLight != 0) DrawWaterWithLight(work, to, m_nPage, m_nLight - 1);
        if (m_nCalc != 0) CalcWater(m_nPage ^ 1, m_nDensity);
        m_nPage ^= 1;
    }
};
ClassGenerator CRaindrops::s_random;

// EJJ0000020: the picture shows through soft round stains on black, then in full. The
// canvas in the work picture keeps every stain of the run.
class CStains : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    static ClassGenerator s_random;
    // Opacity steps in twentieths from the rim inwards; 26 copies the picture.
    static constexpr unsigned char kProfile[41] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                                   14, 15, 16, 17, 18, 19, 20, 26, 26, 26, 26, 26, 26, 26,
                                                   26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26};
    struct Stain {
        int radius, x, y;
    } m_Stains[4] = {};
    unsigned char m_Area[1024] = {};  // the profile resampled to one stain's radius
    bool m_bCanvas = false;
    int m_nCanvasWidth = 0, m_nCanvasHeight = 0;

    void Restart(CKrvGrpBitmap*) override { m_bCanvas = false; }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        if (!m_bCanvas || m_nCanvasWidth != w || m_nCanvasHeight != h) {
            work->Clear(kBlack);
            m_bCanvas = true;
            m_nCanvasWidth = w;
            m_nCanvasHeight = h;
        }
        if (p >= 85) {
            work->BlendBitmap(to, w / 2, h / 2, static_cast<unsigned char>(1000 - 10 * p));
            return;
        }
        const Pixel* in = to->GetBuffer();
        Pixel* out = work->GetBuffer();
        int64_t n = static_cast<int64_t>(w) * h;
        for (Stain& st : m_Stains) {
            int g = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(w) * (p + 10) / 100, w / 4));
            st.radius = 0;
            if (g == 0) continue;
            int r = s_random.Rand(g);
            if (r <= 9) continue;
            if (p < 60) {
                st.x = s_random.Rand(w / 4 + w / 2) + w / 12;
                st.y = s_random.Rand(h / 4 + h / 2) + h / 12;
            } else {
                st.x = w / 2 + s_random.Rand(w / 2) - w / 4;
                st.y = h / 2 + s_random.Rand(h / 2) - h / 4;
            }
            // Only as wide a stain as the profile area holds.
            r = std::min(r, static_cast<int>(sizeof m_Area));
            st.radius = r;
            for (int k = 0; k < r; ++k) m_Area[k] = kProfile[(k * (4100 / r)) / 100];
            for (int i = 0; i < 2 * r; ++i)
                for (int j = 0; j < 2 * r; ++j) {
                    int64_t idx = st.x + (static_cast<int64_t>(st.y) - r / 2 + i) * w + j - r / 2;
                    if (idx < 0 || idx >= n) break;
                    int l = Krv_2DEngineSqrt((i - r) * (i - r) + (j - r) * (j - r));
                    if (l >= r) continue;
                    int m = m_Area[std::min(r - l, r - 1)];
                    out[idx] = m == 26 ? in[idx] : CKrvGrpBitmap::BlendPixel(in[idx], out[idx], static_cast<unsigned char>(m * 255 / 20));
                }
        }
        *to = *work;
    }
};
ClassGenerator CStains::s_random;
constexpr unsigned char CStains::kProfile[41];

const TransitionEntry kEntries[] = {
    {"E000000080", MakeTransition<CMosaic>},     {"E000000090", MakeTransition<CLens>},
    {"E000000150", MakeTransition<CIllustration>}, {"E000000170", MakeTransition<CGlassGlare>},
    {"E000000180", MakeTransition<CWave>},       {"E000000260", MakeTransition<CLake>},
    {"EKPJ000210", MakeTransition<CRaindrops>},  {"EJJ0000020", MakeTransition<CStains>},
};

}  // namespace

CKrvEffectProtoType* CreateDistortPaintEffect(const char* id, const char* name) {
    return CreateFromTable(kEntries, id, name);
}
