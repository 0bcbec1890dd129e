// The fold, flip, band and tile screen effects: the picture cut into halves, bands or
// tiles, or turned in depth: transparent openings, twists in perspective, turning bands,
// card flips, a spiral of sparkling tiles and a sliding puzzle that solves itself.
#include "effect_classes.h"
#include "screen_data.h"
#include "screen_effect.h"
#include "screen_shared.h"
#include "transition.h"  // the class table and class generators

#include <krv/krv_2dengine.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

using Pixel = CScreenEffect::Pixel;
constexpr Pixel kBlack = 0xFF000000u;

// EKPJ000030: the picture's halves, shifted sideways, fade in over it and close together.
class COpenAcross : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        *work = *to;
        int f = w / 2 - static_cast<int>(static_cast<int64_t>(p) * w / 200);
        auto o = static_cast<unsigned char>(p * 255 / 100);
        for (int row = 0; row < h; ++row) {
            const Pixel* in = Row(to, row);
            Pixel* out = Row(work, row);
            for (int x = 0; x < w; ++x) {
                int source = x >= w - f ? x - f : x <= f ? x + f : -1;
                if (source >= 0) out[x] = CKrvGrpBitmap::BlendPixel(in[source], in[x], o);
            }
        }
        *to = *work;
    }
};

// EKPJ000031: the same with the upper and lower halves, shifted vertically.
class COpenUpDown : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        *work = *to;
        int n = h / 2 - static_cast<int>(static_cast<int64_t>(p) * h / 200);
        auto o = static_cast<unsigned char>(p * 255 / 100);
        for (int r = 0; r < h; ++r) {
            int source = r >= h - n ? r - n : r <= n ? r + n : -1;
            if (source < 0) continue;
            const Pixel* over = Row(to, source);
            const Pixel* base = Row(to, r);
            Pixel* out = Row(work, r);
            for (int x = 0; x < w; ++x) out[x] = CKrvGrpBitmap::BlendPixel(over[x], base[x], o);
        }
        *to = *work;
    }
};

// A twist frame: every pixel of work is taken from to where source(r, x, sin, cos, &sx,
// &sy) lands inside the frame, else black. The angle makes one turn over each half of the
// span; in the second half the source callback mirrors the picture.
template <class Source>
void Twist(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h, Source source) {
    int a = p <= 49 ? p * 360 / 100 : (p * 360 - 18000) / 100;
    int64_t s = Krv_2DEngineSin10k(a), c = Krv_2DEngineCos10k(a);
    const Pixel* in = to->GetBuffer();
    Pixel* out = work->GetBuffer();
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x, ++out) {
            int64_t sx, sy;
            source(r, x, s, c, &sx, &sy);
            *out = sx >= 0 && sx < w && sy >= 0 && sy < h ? in[sy * w + sx] : kBlack;
        }
    *to = *work;
}

// EKPJ000050: the picture twists twice about its vertical axis, in perspective. Depths
// and products are 64-bit so that no frame size overflows them.
class CTwistVertical : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int64_t depth = 3 * static_cast<int64_t>(w) / 2;
        Twist(to, work, p, w, h, [&](int r, int x, int64_t s, int64_t c, int64_t* sx, int64_t* sy) {
            int64_t D = (h / 2) * s + depth * c - r * s;
            if (D == 0) D = 1;
            *sx = w / 2 + (depth * 10000 * (x - w / 2)) / D;
            if (p > 49) *sx = w - *sx - 1;
            *sy = r + (s * (h / 2 - r) * (w / 2 - x)) / D;
        });
    }
};

// EKPJ000051: the picture twists twice about its horizontal axis, in perspective.
class CTwistHorizontal : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int64_t depth = 3 * static_cast<int64_t>(w) / 2;
        Twist(to, work, p, w, h, [&](int r, int x, int64_t s, int64_t c, int64_t* sx, int64_t* sy) {
            int64_t D = depth * c + s * (w / 2 - x);
            if (D == 0) D = 1;
            *sy = h / 2 + (depth * 10000 * (r - h / 2)) / D;
            if (p > 49) *sy = h - *sy - 1;
            *sx = x + (s * (h / 2 - r) * (w / 2 - x)) / D;
        });
    }
};

// EKPJ000060: ten horizontal bands turn over one after another, top band first. Rows
// above the last whole band stay black.
class CTurningBands : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    CKrvGrpBitmap m_Band;  // the turned band, rows packed at its new width
    int m_nBandHeight = 0;

    void Restart(CKrvGrpBitmap* to) override { m_nBandHeight = to->GetHeight() / 10; }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        if (!Sized(m_Band, w, h) && m_Band.Create(w, h, 32) != 0) return;
        m_nBandHeight = h / 10;  // a frame of another size than the span's first has its own bands
        int bh = m_nBandHeight;
        m_Band.Clear(kBlack);
        work->Clear(kBlack);
        for (int k = 0; k < 10; ++k) {
            int d = 9 - k;
            int nw = SetRotationBarH(w, bh, Row(to, d * bh), m_Band.GetBuffer(), 2 * (p - 5 * k));
            for (int i = 0; i < bh && nw > 0; ++i)
                std::memcpy(Row(work, d * bh + i) + (w - nw) / 2, m_Band.GetBuffer() + static_cast<long>(i) * nw,
                            static_cast<size_t>(nw) * sizeof(Pixel));
        }
        *to = *work;
    }
};

// The card flips' fold: the vertical (or horizontal) scale in percent and which side
// shows, for 20 <= p <= 80.
struct Fold {
    int scale;
    bool back;
};

Fold FoldAt(int p) {
    int e = (p * 100 - 2000) / 60;
    int f;
    bool back = e >= 25 && e <= 74;
    if (e <= 24) f = 4 * e;
    else if (e <= 49) f = (50 - e) * 4;
    else if (e <= 74) f = 4 * e - 200;
    else f = (100 - e) * 4;
    return {std::max(Krv_2DEngineCos10k(f * 90 / 100) / 100, 1), back};
}

// EKPJ000090: the picture flips over twice about its horizontal axis, like a card. Before
// p = 20 and after 80 the frame is left as it is and the time is not recorded.
class CFlipVertical : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int, int) override {
        if (p < 20 || p > 80) {
            m_bKeepNoTime = true;
            return;
        }
        Fold fold = FoldAt(p);
        work->Clear(kBlack);
        to->Affine(work, fold.back ? 180 : 0, 100, fold.scale, 0, 0, 0, nullptr);
        *to = *work;
    }
};

// EKPJ000091: the picture flips over twice about its vertical axis, showing its mirror
// image in between. The mirror is taken at every restart; as the early frames record no
// time, it is the last frame before p reaches 20.
class CFlipHorizontal : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    CKrvGrpBitmap m_Mirror;

    void Restart(CKrvGrpBitmap* to) override {
        m_Mirror.Create(to->GetWidth(), to->GetHeight(), 32);
        to->ReverseVertical(&m_Mirror);
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        if (p < 20 || p > 80) {
            m_bKeepNoTime = true;
            return;
        }
        if (!Sized(m_Mirror, w, h)) Restart(to);
        Fold fold = FoldAt(p);
        if (!fold.back) {
            work->Clear(kBlack);
            to->Affine(work, 0, fold.scale, 100, 0, 0, 0, nullptr);
            *to = *work;
        } else {
            to->Clear(kBlack);
            m_Mirror.Affine(to, 0, fold.scale, 100, 0, 0, 0, nullptr);
        }
    }
};

// E000000230: nine small copies appear one by one in a spiral, each flashing bright, then
// the middle one grows to fill the frame.
class CSparklingTiles : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    CKrvGrpBitmap m_Tile;
    int m_Points[9][2] = {};  // picture coordinates, y from the top
    int m_nColumns = 3, m_nRows = 3;

    void Restart(CKrvGrpBitmap* to) override {
        int a = to->GetWidth() / m_nColumns, d = to->GetHeight() / m_nRows;
        m_Tile.Create(a, d, 32);
        to->Resample(&m_Tile, KRV_INTERPOLATION_BILINEAR);
        // Clockwise from the top-left corner, ending in the middle.
        const int cells[9][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {1, 1}};
        for (int k = 0; k < 9; ++k) {
            m_Points[k][0] = cells[k][0] * a;
            m_Points[k][1] = cells[k][1] * d;
        }
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        // A frame of another size than the tiles were cut for gets its own tiles.
        if (m_Tile.GetWidth() != w / m_nColumns || m_Tile.GetHeight() != h / m_nRows) Restart(to);
        int a = w / m_nColumns, d = h / m_nRows;
        if (p > 70) *work = *to;
        int n = p / 8 - 1;
        for (int k = n, b = 192; k >= 0; --k, b -= 64)
            if (k <= 8) m_Tile.DrawBitmap(to, m_Points[k][0], m_Points[k][1], b);
        if (p > 70) {
            int tw = a + static_cast<int>(static_cast<int64_t>(w - a) * (p - 70) / 30);
            int th = d + static_cast<int>(static_cast<int64_t>(h - d) * (p - 70) / 30);
            CKrvGrpBitmap grown;
            if (grown.Create(tw, th, 32) == 0 && work->Resample(&grown, KRV_INTERPOLATION_NEAREST) == 0)
                grown.DrawBitmap(to, (w - tw) / 2, (h - th) / 2, 0);
        }
    }
};

// EKPJ000160: the picture as a 3 x 3 sliding puzzle that solves itself, then the whole
// picture fades in over the last puzzle state, which stays in the work picture from
// frame to frame. A side that is not a multiple of 3 leaves black outside the cells.
class CSlidingPuzzle : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    static ClassGenerator s_random;
    int m_nBlockWidth = 0, m_nBlockHeight = 0, m_nVariant = 0;

    void Restart(CKrvGrpBitmap* to) override {
        m_nBlockWidth = to->GetWidth() / 3;
        m_nBlockHeight = to->GetHeight() / 3;
        m_nVariant = s_random.Draw(kPuzzleVariants);
    }

public:
    // Copies the blocks of one puzzle state from src into the cells of dst (w x h each).
    void CopyBlockImage(unsigned* src, unsigned* dst, int w, int h, const int* cells) {
        int bw = m_nBlockWidth, bh = m_nBlockHeight;
        if (bw <= 0 || bh <= 0 || bw > w / 3 || bh > h / 3) return;
        for (int i = 0; i < kPuzzleCells; ++i) {
            int c = cells[i];
            if (c < 0 || c >= kPuzzleCells) continue;
            for (int r = 0; r < bh; ++r)
                std::memcpy(dst + static_cast<long>((i / 3) * bh + r) * w + (i % 3) * bw,
                            src + static_cast<long>((c / 3) * bh + r) * w + (c % 3) * bw,
                            static_cast<size_t>(bw) * sizeof(Pixel));
        }
    }

private:
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        // Blocks follow the frame when a run's frames have another size than its first.
        m_nBlockWidth = w / 3;
        m_nBlockHeight = h / 3;
        if (p < 80) {
            work->Clear(kBlack);
            CopyBlockImage(to->GetBuffer(), work->GetBuffer(), w, h, kPuzzleMoves[m_nVariant][p / 8]);
        } else {
            to->BlendBitmap(work, w / 2, h / 2, static_cast<unsigned char>((p * 255 - 20400) / 20));
        }
        *to = *work;
    }
};
ClassGenerator CSlidingPuzzle::s_random;

const TransitionEntry kEntries[] = {
    {"EKPJ000030", MakeTransition<COpenAcross>},      {"EKPJ000031", MakeTransition<COpenUpDown>},
    {"EKPJ000050", MakeTransition<CTwistVertical>},   {"EKPJ000051", MakeTransition<CTwistHorizontal>},
    {"EKPJ000060", MakeTransition<CTurningBands>},    {"EKPJ000090", MakeTransition<CFlipVertical>},
    {"EKPJ000091", MakeTransition<CFlipHorizontal>},  {"E000000230", MakeTransition<CSparklingTiles>},
    {"EKPJ000160", MakeTransition<CSlidingPuzzle>},
};

}  // namespace

CKrvEffectProtoType* CreateFoldFlipEffect(const char* id, const char* name) {
    return CreateFromTable(kEntries, id, name);
}
