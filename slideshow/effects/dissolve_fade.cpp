// The dissolve and fade transitions: cross-fades, fades through black or white, dissolves
// by brightness, random dots and blocks, a horizontal wind blur, a centre opening and a
// tiled zoom, worked out pixel by pixel on colour.
#include "effect_classes.h"
#include "transition.h"

#include <krv/krv_2dengine.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Pixel = CTransition::Pixel;

int Blue(Pixel v) { return static_cast<int>(v & 0xFF); }
int Green(Pixel v) { return static_cast<int>(v >> 8 & 0xFF); }
int Red(Pixel v) { return static_cast<int>(v >> 16 & 0xFF); }
long Count(int w, int h) { return static_cast<long>(w) * h; }

// T000000220: cross-fade; the outgoing picture is drawn over the incoming one, weaker
// at every step.
class CCrossFade : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        from->BlendBitmap(to, w / 2, h / 2, static_cast<unsigned char>((p * 255 / 100) ^ 255));
    }
};

// T000000200 and T000000201: the outgoing picture fades to the colour, then the incoming
// one fades in from it. The colour is opaque (a blend takes its alpha), so every frame of
// the fade is too.
template <Pixel kThrough>
class CFadeThrough : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        const Pixel* src = p < 50 ? from->GetBuffer() : to->GetBuffer();
        int level = p < 50 ? p * 255 / 50 : (100 - p) * 255 / 50;
        Pixel* out = work->GetBuffer();
        for (long i = 0, n = Count(w, h); i < n; ++i) out[i] = Krv_2DEngineBlendColor(src[i], kThrough, level);
        *to = *work;
    }
};

// T000000210 and T000000211: the incoming picture comes in dark pixels first (or bright
// first), judged by the blue byte alone.
template <bool kBrightFirst>
class CDrawIn : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        int a = p * 255 / 100;
        const Pixel* in = to->GetBuffer();
        Pixel* out = from->GetBuffer();
        for (long i = 0, n = Count(w, h); i < n; ++i)
            if (kBrightFirst ? Blue(in[i]) >= 255 - a : Blue(in[i]) <= a) out[i] = in[i];
        *to = *from;
    }
};

// T000000410 and T000000411: the outgoing picture is erased dark pixels first (or bright
// first); a pixel stays while all three colour bytes are beyond the threshold.
template <bool kBrightFirst>
class CErase : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int a = kBrightFirst ? 255 - p * 255 / 100 : p * 255 / 100;
        const Pixel* f = from->GetBuffer();
        const Pixel* t = to->GetBuffer();
        Pixel* out = work->GetBuffer();
        for (long i = 0, n = Count(w, h); i < n; ++i) {
            Pixel v = f[i];
            bool stays = kBrightFirst ? Red(v) < a && Green(v) < a && Blue(v) < a
                                      : Red(v) > a && Green(v) > a && Blue(v) > a;
            out[i] = stays ? v : t[i];
        }
        *to = *work;
    }
};

// T000000400: the incoming picture opens from the centre; the side strips show it pushed
// outward, fading in over the outgoing picture.
class COpen : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int f = w / 2 - static_cast<int>(int64_t{w} * p / 200);
        int a = p * 255 / 100;
        for (int y = 0; y < h; ++y) {
            const Pixel* fr = Row(from, y);
            const Pixel* tr = Row(to, y);
            Pixel* out = Row(work, y);
            for (int x = 0; x < w; ++x) {
                if (f < x && x < w - f) out[x] = tr[x];
                else if (x < w - f && x <= f) out[x] = Krv_2DEngineBlendColor(fr[x], tr[x + f], a);
                else out[x] = Krv_2DEngineBlendColor(fr[x], tr[x - f], a);
            }
        }
        *to = *work;
    }
};

// TKPJ000020: a sparkle of random dots of the incoming picture over the fresh outgoing
// one (the C library's unseeded generator), then a cross-fade over the second half.
class CSparkle : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        if (Count(w, h) >= 20) {
            for (long i = 0, n = Count(w, h) / 20; i < n; ++i) {
                long first = lrand48();
                long second = lrand48();
                int x = static_cast<int>(first % 65535 % w), y = static_cast<int>(second % 65535 % h);
                Row(from, y)[x] = Row(to, y)[x];
            }
        }
        if (p > 50) to->BlendBitmap(from, w / 2, h / 2, static_cast<unsigned char>((p * 255 - 12750) / 50));
        *to = *from;
    }
};

// T000000390: five random blocks a frame raise a level map (0 … 4) that weighs the
// incoming picture in; blocks run on past the right edge into the next line. The
// generator belongs to the class and continues across runs and contents.
class CBlocks : public CTransition {
    using CTransition::CTransition;
    static ClassGenerator s_random;
    std::vector<unsigned char> m_Levels;  // one per pixel, cleared at every restart

    static int Random(int n) { return s_random.Draw(n); }
    void Restart() override {
        m_Levels.assign(static_cast<size_t>(Count(m_nWidth, m_nHeight)), 0);
    }
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        long n = Count(w, h);
        if (m_Levels.size() != static_cast<size_t>(n)) Restart();
        for (int block = 0; block < 5; ++block) {
            int x0 = Random(w) - 10;
            int y0 = Random(h) - 10;
            int bw = w / 2 > 0 ? Random(w / 2) : 0;
            int bh = h / 2 > 0 ? Random(h / 2) : 0;
            bool ended = false;
            for (int i = 0; i < bh && !ended; ++i)
                for (int j = 0; j < bw; ++j) {
                    long at = std::max(x0, 0) + static_cast<long>(y0 >= 0 ? i + y0 : i) * w + j;
                    if (at >= n) {
                        ended = true;
                        break;
                    }
                    if (m_Levels[at] < 4) ++m_Levels[at];
                }
        }
        const Pixel* f = from->GetBuffer();
        Pixel* t = to->GetBuffer();
        int floor = p >= 70 ? p * 255 / 100 : 0;
        for (long i = 0; i < n; ++i) {
            int level = m_Levels[i];
            int e = std::max(level < 4 ? level * 64 : 253, floor);
            t[i] = CKrvGrpBitmap::BlendPixel(t[i], f[i], static_cast<unsigned char>(e));
        }
    }
};
ClassGenerator CBlocks::s_random;

// T000000560: the outgoing picture blows away in a horizontal blur, and the incoming one
// settles out of it: each line becomes the running average of a window that wraps round
// the line, as wide as the progress.
class CWind : public CTransition {
    using CTransition::CTransition;
    std::vector<unsigned char> m_Blue, m_Green, m_Red;  // the line being blurred
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        if (p == 0) {
            *to = *from;
            return;
        }
        int d = p < 50 ? 2 * p : 2 * (100 - p);
        int n = std::min(w * d / 200, w / 2);
        if (n <= 0) return;
        m_Blue.resize(w);
        m_Green.resize(w);
        m_Red.resize(w);
        auto settle = [](int sum, int count) { return std::min(sum / count, 253); };
        for (int y = 0; y < h; ++y) {
            const Pixel* src = Row(p < 50 ? from : to, y);
            for (int x = 0; x < w; ++x) {
                m_Blue[x] = static_cast<unsigned char>(Blue(src[x]));
                m_Green[x] = static_cast<unsigned char>(Green(src[x]));
                m_Red[x] = static_cast<unsigned char>(Red(src[x]));
            }
            int b = 0, g = 0, r = 0;
            for (int k = 0; k < n; ++k) b += m_Blue[k], g += m_Green[k], r += m_Red[k];
            Pixel* out = Row(to, y);
            for (int x = 0; x < w; ++x) {
                out[x] = 0xFF000000u | static_cast<Pixel>(settle(r, n)) << 16 | static_cast<Pixel>(settle(g, n)) << 8 |
                         static_cast<Pixel>(settle(b, n));
                int enter = (x + n) % w;  // the window moves on by one pixel
                b += m_Blue[enter] - m_Blue[x];
                g += m_Green[enter] - m_Green[x];
                r += m_Red[enter] - m_Red[x];
            }
        }
    }
};

// T000000230: a tiling of the incoming picture, its tiles growing with the progress,
// fades in over the outgoing picture.
class CTiledZoom : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int q = std::max(p, 2);
        // The tiling covers the even part of the picture; the odd last line and column
        // show the incoming picture rather than what an earlier effect left in work.
        *work = *to;
        if (to->MultiImage(work, q, q) != 0) return;
        Krv_2DEngineBlendImage(from->GetBuffer(), work->GetBuffer(), work->GetBuffer(), w, h, p * 255 / 100);
        *to = *work;
    }
};

const TransitionEntry kEntries[] = {
    {"T000000220", MakeTransition<CCrossFade>},
    {"T000000200", MakeTransition<CFadeThrough<0xFF000000u>>},
    {"T000000201", MakeTransition<CFadeThrough<0xFFFFFFFFu>>},
    {"T000000210", MakeTransition<CDrawIn<false>>},
    {"T000000211", MakeTransition<CDrawIn<true>>},
    {"T000000410", MakeTransition<CErase<false>>},
    {"T000000411", MakeTransition<CErase<true>>},
    {"T000000400", MakeTransition<COpen>},
    {"TKPJ000020", MakeTransition<CSparkle>},
    {"T000000390", MakeTransition<CBlocks>},
    {"T000000560", MakeTransition<CWind>},
    {"T000000230", MakeTransition<CTiledZoom>},
};

}  // namespace

CKrvEffectProtoType* CreateDissolveFadeTransition(const char* id, const char* name) {
    return CreateFromTable(kEntries, id, name);
}
