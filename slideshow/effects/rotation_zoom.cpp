// The rotation, zoom and 3-D transitions: whole pictures spun and scaled about the
// centre, swung about a corner, zoomed with a growing inset, squashed through a line,
// turned in perspective about a centre line, carried on a turning box or a book page.
// Products that outgrow 32 bits on large pictures are taken in 64 bits; below that the
// results are those of the 32-bit formulas.
#include "effect_classes.h"
#include "transition.h"

#include <krv/krv_2dengine.h>
#include <krv/krv_limits.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

using Pixel = CTransition::Pixel;
using Wide = int64_t;

// T000000030: the outgoing picture shrinks, turns once and drifts away while the incoming
// one grows and turns in from the other side. The drift is in pixels (44800 / w, 16800 / h),
// so it is smaller on larger pictures.
class CCrossSpin : public CTransition {
    using CTransition::CTransition;
    int m_nOutEndX = 0, m_nOutEndY = 0, m_nInStartX = 0, m_nInStartY = 0;

    void Restart() override {
        int w = std::max(m_nWidth, 1), h = std::max(m_nHeight, 1);
        m_nOutEndX = -(44800 / w);
        m_nOutEndY = -(16800 / h);
        m_nInStartX = 44800 / w;
        m_nInStartY = 16800 / h;
    }
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int, int) override {
        *work = *from;
        work->Affine(from, 360 * 1 * p / 100, 100 - p, 100 - p, p * (0 - m_nOutEndX) / -100,
                     p * (0 - m_nOutEndY) / -100, 0, nullptr);
        to->Affine(from, 1 * 360 * p / -100 + 360, p, p, m_nInStartX + p * m_nInStartX / -100,
                   m_nInStartY + p * m_nInStartY / -100, 0, nullptr);
        *to = *from;
    }
};

// T000000420: the incoming picture grows from the centre, spinning fast, and fades in;
// the last quarter stands still.
class CSpinIn : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int, int) override {
        int angle = p <= 72 ? (100 - p) * 1080 / 70 : 0;
        to->Affine(from, angle, p, p, 0, 0, (100 - p) * 255 / 100, nullptr);
        *to = *from;
    }
};

// TKPJ000030: the outgoing picture spins away towards a random place while the incoming
// one shrinks into place. Every frame moves on from the shifts the previous frame left, so
// the incoming picture shakes about its place.
class CMemoryLoss : public CTransition {
    using CTransition::CTransition;
    int m_nOutX = 0, m_nOutY = 0, m_nOutTargetX = 0, m_nOutTargetY = 0;
    int m_nInX = 0, m_nInY = 0, m_nTurns = 1, m_nAngle = 0;

    // The C library's generator modulo n; an empty picture draws 0 for its sides.
    static int Random(int n) {
        long v = lrand48();
        return n > 0 ? static_cast<int>(v % n) : 0;
    }
    void Restart() override {
        m_nOutX = m_nOutY = 0;
        m_nOutTargetX = Random(m_nWidth);
        m_nOutTargetY = Random(m_nHeight);
        m_nInX = Random(m_nWidth);
        m_nInY = Random(m_nHeight);
        m_nTurns = Random(2) + 1;
        m_nAngle = Random(361);
    }
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int, int) override {
        *work = *from;
        m_nInX = p * (0 - m_nInX) / 100;
        m_nInY = p * (0 - m_nInY) / 100;
        to->Affine(from, 0, 200 - p, 200 - p, m_nInX, m_nInY, 0, nullptr);
        m_nOutX = p * (m_nOutTargetX - m_nOutX) / 100;
        m_nOutY = p * (m_nOutTargetY - m_nOutY) / 100;
        work->Affine(from, p * m_nTurns * m_nAngle / 100, 100 - p, 100 - p, m_nOutX, m_nOutY, p * 255 / 100, nullptr);
        *to = *from;
    }
};

// T000000040: the incoming picture swings down about the top left corner from -90 degrees
// to -1 degree. Rows count from the top line (buffer row h - 1 - r).
class CSwingDown : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int theta = p * 90 / 100 + 270;
        Wide s = Krv_2DEngineSin10k(theta), c = Krv_2DEngineCos10k(theta);
        for (int r = 0; r < h; ++r) {
            Pixel* out = Row(work, h - 1 - r);
            const Pixel* standing = Row(from, h - 1 - r);
            for (int j = 0; j < w; ++j) {
                Wide row = (r * c - j * s) / 10000, col = (r * s + j * c) / 10000;
                out[j] = row >= 0 && row < h && col >= 0 && col < w ? Row(to, h - 1 - static_cast<int>(row))[col]
                                                                    : standing[j];
            }
        }
        *to = *work;
    }
};

// T000000310: the outgoing picture is magnified about its centre while the incoming one
// grows from the centre as an inset rectangle.
class CZoomInset : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        if (p == 0) {
            *to = *from;
            return;
        }
        int z = p * p / 30 + 100;
        // The magnified copy covers the even part; the odd last line and column keep the
        // outgoing picture rather than what an earlier effect left in work.
        *work = *from;
        from->MultiImage(work, z, z);
        int iw = std::max(KrvPercentOf(p, w), 1), ih = std::max(KrvPercentOf(p, h), 1);
        int x0 = (w - KrvPercentOf(p, w)) / 2, y0 = (h - KrvPercentOf(p, h)) / 2;
        int stepX = w * 100 / iw, stepY = h * 100 / ih;
        for (int i = 0, accY = 0; i < ih; ++i, accY += stepY) {
            const Pixel* src = Row(to, accY / 100);
            Pixel* out = Row(work, y0 + i) + x0;
            for (int j = 0, accX = 0; j < iw; ++j, accX += stepX) out[j] = src[accX / 100];
        }
        *to = *work;
    }
};

// T000000350: the outgoing picture squashes to its centre line, then the incoming one
// opens from it; around the squashed picture the frame is transparent black.
class CSquash : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        CKrvGrpBitmap* source = p < 50 ? from : to;
        int e = p < 50 ? (50 - p) * 2 : p > 50 ? (p - 50) * 2 : 2;
        work->Clear(0x00000000u);
        Krv_2DEngineAffine(nullptr, source->GetBuffer(), work->GetBuffer(), w, h, 0, 100, e, 0, 0, 0, 0);
        *to = *work;
    }
};

// T000000470 and T000000471: the picture turns in perspective about its vertical (or
// horizontal) centre line, its depth varying across the columns (or rows); past a quarter
// turn the back shows the incoming picture mirrored. Source row 0 is never used.
template <bool kAcrossRows>
class CTwist : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int theta = p * 180 / 100;
        Wide s = Krv_2DEngineSin10k(theta), c = Krv_2DEngineCos10k(theta);
        Wide u = w / 2, v = h / 2, W = w * 3 / 2;
        for (int i = 0; i < h; ++i) {
            Pixel* out = Row(work, i);
            for (int j = 0; j < w; ++j) {
                Wide b, x, y;
                if (kAcrossRows) {
                    b = s * v + c * W - i * s;
                    if (b == 0) b = 1;
                    x = u + W * 10000 * (j - u) / b;
                    y = i + s * (v - i) * (u - j) / b;
                } else {
                    b = W * c + u * s - j * s;
                    if (b == 0) b = 1;
                    x = j + s * (v - i) * (u - j) / b;
                    y = v + W * 10000 * (i - v) / b;
                }
                if (x < 0 || x >= w || y < 1 || y >= h) {
                    out[j] = 0x00000000u;
                } else if (b >= 1) {
                    out[j] = Row(from, static_cast<int>(y))[x];
                } else if (theta < 90) {
                    out[j] = Row(to, static_cast<int>(y))[x];
                } else if (kAcrossRows) {
                    // The mirror of column 0 would be column w, one past the line: it
                    // shows the last column.
                    out[j] = Row(to, static_cast<int>(y))[x == 0 ? w - 1 : w - x];
                } else {
                    out[j] = Row(to, static_cast<int>(h - y))[x];
                }
            }
        }
        *to = *work;
    }
};

// T000000520: a box turns: the outgoing face rotates away, brightening, as the incoming
// face rotates in; pixels neither face reaches stay opaque black.
class CBoxTurn : public CTransition {
    using CTransition::CTransition;

    struct Face {
        Wide s, c;       // sine and cosine in thousandths
        int last = -999;  // the previous column drawn, carried along rows
    };
    static Face FaceAt(int angle) {
        Face f;
        f.s = Krv_2DEngineRound(Krv_2DEngineSin10k(angle), 10);
        f.c = Krv_2DEngineRound(Krv_2DEngineCos10k(angle), 10);
        return f;
    }
    static Pixel Brightened(Pixel v, int b) {
        Pixel out = v & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            int c = static_cast<int>(v >> shift & 0xFF);
            c = std::clamp(c + (c * b + 500) / 1000, 0, 255);
            out |= static_cast<Pixel>(c) << shift;
        }
        return out;
    }

    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        work->Clear(0xFF000000u);
        int q = 100 - p;
        Wide d = static_cast<Wide>(w) * 4000 / 3, dr = (d + 500) / 1000;
        Wide u = Krv_2DEngineRound(w * 500, 1000), v = Krv_2DEngineRound(h * 500, 1000);
        Face out = FaceAt((q * 2880 + 848300) / 3140), in = FaceAt((q * 2880 + 500) / 3140);
        Wide k = q < 51 ? q * 10 + 1000 : (50 - q) * 10 + 1500;
        int b = (84 - p) * 3;
        // Where the face takes the pixel (j, i) of its picture; false outside the frame.
        auto place = [&](Face& f, int j, Wide ny, int& x, int& y) {
            Wide a = d + w * 500 - u * f.c - u * f.s + j * f.s;
            Wide z = (a < 0 ? (a - 500) / 1000 : (a + 500) / 1000) * k;  // rounded as Krv_2DEngineRound
            if (z == 0) z = 1;
            Wide t = j * f.c - u * f.c + u * f.s;
            Wide nx = dr * t - 500 + (t >= 1 ? 1000 : 0);
            Wide X = u + nx / z;
            if (X == f.last + 2) --X;
            f.last = static_cast<int>(X);
            Wide Y = ny / z + v;
            x = static_cast<int>(X);
            y = static_cast<int>(Y);
            return X >= 0 && X < w && Y >= 0 && Y < h;
        };
        for (int i = 0; i < h; ++i) {
            Wide ny = dr * 1000 * (i - v) - 500 + (i > v ? 1000 : 0);
            const Pixel* f = Row(from, i);
            const Pixel* t = Row(to, i);
            for (int j = 0; j < w; ++j) {
                int x, y;
                if (q > 16 && place(out, j, ny, x, y)) Row(work, y)[x] = Brightened(f[j], b);
                if (q < 81 && place(in, j, ny, x, y)) Row(work, y)[x] = t[j];
            }
        }
        *to = *work;
    }
};

// T000000260: a book page turns over the middle: the right half of the outgoing picture
// folds towards the middle, brightening, then the left half of the incoming one unfolds
// from it, darkened less and less.
class CBookPage : public CTransition {
    using CTransition::CTransition;
    Pixel* m_pPage = nullptr;  // one picture of pixels, cleared at every start of a run
    long m_nPageSize = 0;

    // The page buffer at the picture's size, or null when it cannot be had.
    Pixel* Page(long n, bool clear) {
        if (m_pPage == nullptr || m_nPageSize != n) {
            Stop();
            m_pPage = static_cast<Pixel*>(std::calloc(static_cast<size_t>(n), sizeof(Pixel)));
            if (m_pPage == nullptr) return nullptr;
            m_nPageSize = n;
        } else if (clear) {
            std::fill(m_pPage, m_pPage + n, 0u);
        }
        return m_pPage;
    }
    void Restart() override {
        if (m_nWidth > 0 && m_nHeight > 0) Page(static_cast<long>(m_nWidth) * m_nHeight, true);
    }
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        if (p == 0) {
            *to = *from;
            return;
        }
        // Without a page buffer the frame stays as it is.
        Pixel* page = Page(static_cast<long>(w) * h, false);
        if (page == nullptr) return;
        if (p < 50) {
            *work = *from;
            int pw = w * 2 * (50 - p) / 100, s = w * 2 * (50 - p) / 200;
            Krv_2DEngineResample(page, from->GetBuffer(), w, h, pw, h, 0);
            int add = 4 * p;
            for (int i = 0; i < h; ++i) {
                Pixel* line = page + static_cast<long>(i) * pw;
                for (int x = s; x < pw; ++x) {
                    Pixel v = line[x], lit = 0xFF000000u;
                    for (int shift = 0; shift < 24; shift += 8)
                        lit |= static_cast<Pixel>(std::min(static_cast<int>(v >> shift & 0xFF) + add, 255)) << shift;
                    line[x] = lit;
                }
                Span(work, w / 2, i, to, w / 2, i, w - w / 2);
                std::copy(line + s, line + 2 * s, Row(work, i) + w / 2);
            }
        } else {
            *work = *to;
            int pw = KrvPercentOf(2 * (p - 50), w), s = KrvPercentOf(p - 50, w);
            Krv_2DEngineResample(page, to->GetBuffer(), w, h, pw, h, 0);
            for (int i = 0; i < h; ++i) {
                Pixel* line = page + static_cast<long>(i) * pw;
                for (int x = 0; x < s; ++x) line[x] = Krv_2DEngineBlendColor(line[x], 0xFF000000u, (100 - p) * 2);
                Span(work, 0, i, from, 0, i, w / 2);
                std::copy(line, line + s, Row(work, i) + w / 2 - s);
            }
        }
        *to = *work;
    }

public:
    ~CBookPage() override { Stop(); }
    int Stop() {
        std::free(m_pPage);
        m_pPage = nullptr;
        m_nPageSize = 0;
        return 0;
    }
};

const TransitionEntry kEntries[] = {
    {"T000000030", MakeTransition<CCrossSpin>},   {"T000000420", MakeTransition<CSpinIn>},
    {"TKPJ000030", MakeTransition<CMemoryLoss>},  {"T000000040", MakeTransition<CSwingDown>},
    {"T000000310", MakeTransition<CZoomInset>},   {"T000000350", MakeTransition<CSquash>},
    {"T000000470", MakeTransition<CTwist<false>>}, {"T000000471", MakeTransition<CTwist<true>>},
    {"T000000520", MakeTransition<CBoxTurn>},     {"T000000260", MakeTransition<CBookPage>},
};

}  // namespace

CKrvEffectProtoType* CreateRotationZoomTransition(const char* id, const char* name) {
    return CreateFromTable(kEntries, id, name);
}
