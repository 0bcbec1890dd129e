// The zoom, roll and shake screen effects: the whole picture is tiled, magnified,
// reduced, wrapped around or shaken, some along the spiral centre path.
#include "effect_classes.h"
#include "screen_data.h"
#include "screen_effect.h"
#include "transition.h"  // the class table and class generators

#include <krv/krv_2dengine.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Pixel = CScreenEffect::Pixel;
constexpr Pixel kBlack = 0xFF000000u;

int Sqrt(int n) { return Krv_2DEngineSqrt(n); }

// The bounce curve of the camera zooms: four arcs of a circle, one per stretch of the span.
// sign is +1 for the zoom in, -1 for the zoom out.
int Bounce(int p, int sign) {
    if (p < 40) return 100 + sign * Sqrt(1600 - (40 - p) * (40 - p));
    if (p < 70) return 100 + sign * (40 - Sqrt(900 - (70 - p) * (70 - p)));
    if (p < 80) return 100 + sign * (10 + Sqrt(100 - (80 - p) * (80 - p)));
    return 100 + sign * (20 - Sqrt(100 - (100 - p) * (100 - p)));
}

// The spiral path as offsets from the centre of a w x h frame, made for that size.
class CSpiralPath {
public:
    bool Empty() const { return m_Points.empty(); }
    void Release() { m_Points.clear(); }
    void Build(int w, int h) {
        m_Points.resize(kZoomPathPoints);
        // Products in 64 bits: the design space is scaled to frames of any width.
        int64_t sx = static_cast<int64_t>(w) * 100 / 240, sy = static_cast<int64_t>(h) * 100 / 196;
        for (int i = 0; i < kZoomPathPoints; ++i)
            m_Points[i] = {static_cast<int>(w / 2 - sx * kZoomPath[i][0] / 100),
                           static_cast<int>(h / 2 - sy * kZoomPath[i][1] / 100)};
        m_nWidth = w;
        m_nHeight = h;
    }
    // The path for w x h: built again when it was made for another size.
    void Fit(int w, int h) {
        if (Empty() || m_nWidth != w || m_nHeight != h) Build(w, h);
    }
    int X(int i) const { return m_Points[i].first; }
    int Y(int i) const { return m_Points[i].second; }

private:
    std::vector<std::pair<int, int>> m_Points;
    int m_nWidth = 0, m_nHeight = 0;
};

// E000000030: the picture shrinks into a grid of small copies and grows back.
class CMultiScreen : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int, int) override {
        int q = (p < 50 ? 50 - p : p - 50) * 16 / 10 + 20;
        if (to->MultiImage(work, q, q) == 0) *to = *work;
    }
};

// E000000040: the picture shakes by a few pixels, then rests for the last frames.
class CShake : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    static ClassGenerator s_random;
    int m_Offsets[50][2] = {};
    int m_nIndex = 0;

    void Restart(CKrvGrpBitmap*) override {
        for (auto& offset : m_Offsets)
            for (int& d : offset) {
                bool left = s_random.Draw(10) % 3 != 0;
                d = s_random.Draw(5) * (left ? -1 : 1);
            }
        m_nIndex = 0;
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        if (p < 96) {
            *work = *to;
            to->BitBlt(work, m_Offsets[m_nIndex][0], m_Offsets[m_nIndex][1], w, h, 0, 0);
            *to = *work;
        }
        m_nIndex = m_nIndex == 49 ? 0 : m_nIndex + 1;
    }
};
ClassGenerator CShake::s_random;

// E000000050: the picture rolls vertically, wrapping around.
class CVerticalRoll : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int shift = static_cast<int>(static_cast<int64_t>(p) * h / 100);
        for (int r = 0; r < h; ++r) std::memcpy(Row(work, r), Row(to, (shift + r) % h), static_cast<size_t>(w) * sizeof(Pixel));
        *to = *work;
    }
};

// The columns shift of the horizontal rolls at p.
int RollShift(int p, int w) { return static_cast<int>(static_cast<int64_t>(p) * w / 100 % w); }

// E000000051 and E000000250: the picture rolls to the left, wrapping around.
class CLeftRoll : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int s = RollShift(p, w);
        for (int r = 0; r < h; ++r) {
            const Pixel* in = Row(to, r);
            Pixel* out = Row(work, r);
            for (int x = 0; x < w; ++x) out[x] = in[(x + s) % w];
        }
        *to = *work;
    }
};

// E000000251: the picture rolls to the right, wrapping around.
class CRightRoll : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        *work = *to;
        int s = RollShift(p, w);
        for (int r = 0; r < h; ++r) {
            const Pixel* in = Row(work, r);
            Pixel* out = Row(to, r);
            for (int x = 0; x < w; ++x) out[(x + s) % w] = in[x];
        }
    }
};

// E000000060: a camera zoom in with a soft bounce.
class CCameraZoomIn : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int, int) override {
        int z = Bounce(p, 1);
        if (to->MultiImage(work, z, z) == 0) *to = *work;
    }
};

// EKPJ000070: a camera zoom out onto a dimmed copy of the picture, with a bounce.
class CCameraZoomOut : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        work->Clear(kBlack);
        to->BlendBitmap(work, w / 2, h / 2, 128);
        int z = Bounce(p, -1);
        to->Affine(work, 0, z, z, 0, 0, 0, work);
        *to = *work;
    }
};

// E000000070: zoom in while the centre circles along the spiral, with a ghost of the
// unzoomed picture over it. The path is kept from run to run.
class CSpiralZoomIn : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    CSpiralPath m_Path;

    void Restart(CKrvGrpBitmap* to) override {
        if (m_Path.Empty()) m_Path.Build(to->GetWidth(), to->GetHeight());
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        m_Path.Fit(w, h);
        int z = p < 50 ? p * 150 / 100 + 100 : 200 - p;
        int i = p * kZoomPathPoints / 100;
        *work = *to;
        to->Affine(work, 0, z, z, m_Path.X(i), m_Path.Y(i), 100, nullptr);
        *to = *work;
    }
};

// EKPJ000080: the picture shrinks onto black circling the spiral backwards, then grows back.
class CSpiralZoomOut : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    CSpiralPath m_Path;

    void Restart(CKrvGrpBitmap* to) override {
        m_Path.Release();
        m_Path.Build(to->GetWidth(), to->GetHeight());
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int e = p < 50 ? 100 - p : p;
        if (e >= 96) return;
        m_Path.Fit(w, h);
        work->Clear(kBlack);
        int i = kZoomPathPoints - p * kZoomPathPoints / 100;
        to->Affine(work, 0, e, e, m_Path.X(i), m_Path.Y(i), 0, nullptr);
        *to = *work;
    }
};

// EJJ0000100: zoom in and tour the four quarters of the picture.
class CEnlargedTour : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int X = static_cast<int>(static_cast<int64_t>(w) * 30 / 100), Y = static_cast<int>(static_cast<int64_t>(h) * 30 / 100);
        int z = 160, ox, oy;
        if (p < 20) {
            z = 3 * p + 100;
            ox = static_cast<int>(static_cast<int64_t>(p) * w * 3 / 200);
            oy = static_cast<int>(static_cast<int64_t>(3 * p) * h / 200);
        } else if (p < 40) {
            ox = X - static_cast<int>(2 * (p - 20) * static_cast<int64_t>(X) / 20);
            oy = Y;
        } else if (p < 60) {
            ox = -X;
            oy = Y - static_cast<int>(2 * (p - 40) * static_cast<int64_t>(Y) / 20);
        } else if (p < 80) {
            ox = static_cast<int>(2 * (p - 60) * static_cast<int64_t>(X) / 20) - X;
            oy = -Y;
        } else {
            ox = X;
            oy = -Y + static_cast<int>(2 * (p - 80) * static_cast<int64_t>(Y) / 20);
        }
        *work = *to;
        work->Affine(to, 0, z, z, ox, oy, 0, nullptr);
    }
};

// EKPJ000010: the picture zooms away while a small whole copy grows in the middle.
class CSquareZoom : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int z = p * p / 30 + 100;
        to->MultiImage(work, z, z);
        int iw = static_cast<int>(static_cast<int64_t>(p) * w / 100), ih = static_cast<int>(static_cast<int64_t>(p) * h / 100);
        int cw = std::max(iw, 1), ch = std::max(ih, 1);
        int64_t stepX = static_cast<int64_t>(w) * 100 / cw, stepY = static_cast<int64_t>(h) * 100 / ch;
        int left = (w - iw) / 2, bottom = (h - ih) / 2;
        for (int i = 0; i < ch; ++i) {
            const Pixel* in = Row(to, static_cast<int>(i * stepY / 100));
            Pixel* out = Row(work, bottom + i) + left;
            for (int n = 0; n < cw; ++n) out[n] = in[n * stepX / 100];
        }
        *to = *work;
    }
};

// EKPJ000020: a grid of small copies fades in and grows to one picture.
class CTransparentMultiZoom : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int q = std::max(p, 2);
        if (to->MultiImage(work, q, q) == 0) work->BlendBitmap(to, w / 2, h / 2, static_cast<unsigned char>(p * 255 / 100));
    }
};

// EKPJ000100: the picture squashes and springs vertically in front of a tinted copy of
// the span's first frame. The tint comes from the C library's unseeded generator.
class CBouncySquash : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    CKrvGrpBitmap m_Background;
    Pixel m_nTint = kBlack;

    // The background at the frame's size: the tint with the frame laid over it.
    void Lay(CKrvGrpBitmap* to) {
        int w = to->GetWidth(), h = to->GetHeight();
        if (!Sized(m_Background, w, h) && m_Background.Create(w, h, 32) != 0) return;
        m_Background.Clear(m_nTint);
        to->BlendBitmap(&m_Background, w / 2, h / 2, 170);
    }
    void Restart(CKrvGrpBitmap* to) override {
        long d1 = lrand48(), d2 = lrand48(), d3 = lrand48();
        m_nTint = kBlack | static_cast<Pixel>(d3 % 255 + 1) << 16 | static_cast<Pixel>(d2 % 255 + 1) << 8 |
                  static_cast<Pixel>(d1 % 255 + 1);
        Lay(to);
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        if (p <= 10 || p >= 90) return;
        // A frame of another size than the background's gets a background of its own.
        if (!Sized(m_Background, w, h)) Lay(to);
        int d = p > 50 ? p + 10 : 110 - p;
        int e = std::abs(Krv_2DEngineSin10k(8 * d) / 100);
        if (to->Affine(work, 0, d * d / 100, std::max(e, 1), 0, 0, 0, &m_Background) == 0) *to = *work;
    }
};

const TransitionEntry kEntries[] = {
    {"E000000030", MakeTransition<CMultiScreen>},    {"E000000040", MakeTransition<CShake>},
    {"E000000050", MakeTransition<CVerticalRoll>},   {"E000000051", MakeTransition<CLeftRoll>},
    {"E000000250", MakeTransition<CLeftRoll>},       {"E000000251", MakeTransition<CRightRoll>},
    {"E000000060", MakeTransition<CCameraZoomIn>},   {"EKPJ000070", MakeTransition<CCameraZoomOut>},
    {"E000000070", MakeTransition<CSpiralZoomIn>},   {"EKPJ000080", MakeTransition<CSpiralZoomOut>},
    {"EJJ0000100", MakeTransition<CEnlargedTour>},   {"EKPJ000010", MakeTransition<CSquareZoom>},
    {"EKPJ000020", MakeTransition<CTransparentMultiZoom>}, {"EKPJ000100", MakeTransition<CBouncySquash>},
};

}  // namespace

CKrvEffectProtoType* CreateZoomRollEffect(const char* id, const char* name) {
    return CreateFromTable(kEntries, id, name);
}
