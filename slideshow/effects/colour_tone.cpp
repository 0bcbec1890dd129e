// The colour, tone and light screen effects: the frame's colours change pixel by pixel,
// or it is blurred or relieved, without the picture moving.
#include "effect_classes.h"
#include "screen_effect.h"
#include "transition.h"  // the class table

#include <krv/krv_2dengine.h>
#include <krv/krv_limits.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Pixel = CScreenEffect::Pixel;

int Ch(Pixel v, int shift) { return static_cast<int>(v >> shift & 0xFF); }

// Every pixel of the frame through op, in place.
template <class Op>
void EachPixel(CKrvGrpBitmap* to, int w, int h, Op op) {
    Pixel* px = to->GetBuffer();
    for (long i = 0, n = static_cast<long>(w) * h; i < n; ++i) px[i] = op(px[i]);
}

// A flash: brightness 100 less twice (p - peak)^2 x 4 / 9, dark at its edges.
int Flash(int p, int peak) { return 100 - ((p - peak) * (p - peak) * 4 / 9) * 2; }
// A weaker flash: half of 300 less 3 (p - peak)^2, less 100.
int Glimmer(int p, int peak) { return ((300 - (p - peak) * (p - peak) * 3) >> 1) - 100; }

// E000000000: no effect.
class CNone : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap*, CKrvGrpBitmap*, int, int, int) override {}
};

// E000000100: the left-right mirror image fades in over the picture and out again.
class CMirrorBlend : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        auto o = static_cast<unsigned char>((p >= 50 ? (100 - p) * 2 : p * 2) * 255 / 100);
        for (int row = 0; row < h; ++row) {
            const Pixel* in = Row(to, row);
            Pixel* out = Row(work, row);
            for (int x = 0; x < w; ++x) out[x] = CKrvGrpBitmap::BlendPixel(in[w - 1 - x], in[x], o);
        }
        *to = *work;
    }
};

// E000000110: grey towards the middle of the span and back.
class CGrey : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int, int) override {
        to->GrayScale(to, 0, 0, (p > 50 ? 100 - p : p) * 32 / 50);
    }
};

// E000000120: the channels part into three shifted copies and come back together.
class CChannelShift : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int s = 100 - ((std::abs(p - 50) * 16) / 10 + 20);
        int gx = KrvPercentOf(s, w), gy = KrvPercentOf(s, h);
        work->Clear(0xFF000000u);
        for (int row = 0; row < h; ++row) {
            Pixel* out = Row(work, row);
            const Pixel* in = Row(to, row);
            for (int x = 0; x < w - gx; ++x) out[x] |= static_cast<Pixel>(Ch(in[x + gx], 0)) << 16;
            for (int x = gx; x < w; ++x) {
                if (row + gy < h) out[x] |= static_cast<Pixel>(Ch(Row(to, row + gy)[x - gx], 8));
                if (row >= gy) out[x] |= static_cast<Pixel>(Ch(Row(to, row - gy)[x - gx], 16)) << 8;
            }
        }
        *to = *work;
    }
};

// E000000130: grey, then the negative, then back.
class CGradedNegative : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        int level = p < 50 ? 2 * p : p == 50 ? 99 : (100 - p) * 2;
        EachPixel(to, w, h, [level](Pixel v) { return CKrvGrpBitmap::SetNegative(v, level); });
    }
};

// E000000160: a dark sky lit by three lightning flashes.
class CLightningSky : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        if (p < 20 || p >= 80) {
            auto o = static_cast<unsigned char>(p < 20 ? 192 : (p + 92) & 0xFF);
            EachPixel(to, w, h, [o](Pixel v) { return CKrvGrpBitmap::BlendPixel(v, 0xFF000000u, o); });
            return;
        }
        int delta = p < 50 ? Flash(p, 35) : p <= 65 ? Glimmer(p, 58) : Glimmer(p, 72);
        EachPixel(to, w, h, [delta](Pixel v) { return CKrvGrpBitmap::SetBrightness(v, delta); });
    }
};

// E000000220: flashes, then the picture ages to grey and at last tilts.
class CTimeMachine : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        if (p <= 9 || p == 60) return;
        if (p < 60) {
            int delta = p < 30 ? Flash(p, 20) : Glimmer(p, p < 50 ? 40 : 55);
            EachPixel(to, w, h, [delta](Pixel v) { return CKrvGrpBitmap::SetBrightness(v, delta); });
            return;
        }
        to->GrayScale(to, 0, 0, p < 92 ? p - 60 : 32);
        if (p > 90 && to->Rotate(work, static_cast<float>(450 - p), 0xFF000000u, 1) == 0) *to = *work;
    }
};

// EJJ0000010: the picture starts blurred and comes into focus. A window of five rows per
// channel (the row and the four below it) runs up the frame; below row 0 the window
// repeats row 0.
class CFocus : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    std::vector<unsigned char> m_Blue, m_Green, m_Red;  // 5 rows of w bytes each

    void GetLineRGB(const Pixel* row, int w, unsigned char* blue, unsigned char* green, unsigned char* red) {
        for (int x = 0; x < w; ++x) {
            blue[x] = static_cast<unsigned char>(Ch(row[x], 0));
            green[x] = static_cast<unsigned char>(Ch(row[x], 8));
            red[x] = static_cast<unsigned char>(Ch(row[x], 16));
        }
    }
    void BlurProc(Pixel* row, int w) {
        auto channel = [&](const std::vector<unsigned char>& window, int x) {
            int sum = 0;
            for (int k = 0; k < 5; ++k)
                for (int dx = -2; dx <= 2; ++dx) sum += window[static_cast<size_t>(k) * w + std::clamp(x + dx, 0, w - 1)];
            return sum < 6325 ? sum / 25 : 253;
        };
        for (int x = 0; x < w; ++x)
            row[x] = 0xFF000000u | static_cast<Pixel>(channel(m_Red, x)) << 16 |
                     static_cast<Pixel>(channel(m_Green, x)) << 8 | static_cast<Pixel>(channel(m_Blue, x));
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        size_t n = static_cast<size_t>(w) * 5;
        if (m_Blue.size() != n) {
            m_Blue.assign(n, 0);
            m_Green.assign(n, 0);
            m_Red.assign(n, 0);
        }
        *work = *to;
        for (int k = 0; k < 4; ++k) GetLineRGB(Row(to, 0), w, &m_Blue[k * w], &m_Green[k * w], &m_Red[k * w]);
        for (int r = 0; r < h; ++r) {
            GetLineRGB(Row(to, r), w, &m_Blue[4 * w], &m_Green[4 * w], &m_Red[4 * w]);
            BlurProc(Row(to, r), w);
            for (auto* window : {&m_Blue, &m_Green, &m_Red}) std::memmove(window->data(), window->data() + w, 4 * w);
        }
        if (p >= 20) work->BlendBitmap(to, w / 2, h / 2, static_cast<unsigned char>((p * 255 - 5100) / 80));
    }
};

// EJJ0000070: a relief of the span's first frame fades in over the picture and out again.
// The outermost lines and columns of the relief are 0.
class CRelief : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    std::vector<Pixel> m_Relief;

    void Restart(CKrvGrpBitmap* to) override {
        int w = to->GetWidth(), h = to->GetHeight();
        const Pixel* px = to->GetBuffer();
        m_Relief.assign(px != nullptr && w > 0 && h > 0 ? static_cast<size_t>(w) * h : 0, 0u);
        if (m_Relief.empty()) return;
        std::vector<unsigned char> g(m_Relief.size());
        long mean = 0;
        for (int row = 0; row < h; ++row) {
            long sum = 0;
            for (int x = 0; x < w; ++x) {
                Pixel v = px[static_cast<long>(row) * w + x];
                g[static_cast<size_t>(row) * w + x] = static_cast<unsigned char>((Ch(v, 16) + Ch(v, 0) + Ch(v, 8)) / 3);
                sum += g[static_cast<size_t>(row) * w + x];
            }
            mean += sum / w;
        }
        int a = static_cast<int>(mean / h);
        for (int row = 1; row <= h - 2; ++row)
            for (int x = 1; x <= w - 2; ++x) {
                int c = std::clamp(a + g[static_cast<size_t>(row + 1) * w + x - 1] - g[static_cast<size_t>(row - 1) * w + x + 1],
                                   0, 254);
                m_Relief[static_cast<size_t>(row) * w + x] = static_cast<Pixel>(c) * 257;
            }
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        // A frame of another size than the relief's starts the relief again.
        if (m_Relief.size() != static_cast<size_t>(w) * h) Restart(to);
        if (m_Relief.size() != static_cast<size_t>(w) * h) return;
        int e = p < 40 ? p * 250 / 40 : p < 60 ? 250 : (100 - p) * 250 / 40;
        Krv_2DEngineBlendImage(to->GetBuffer(), m_Relief.data(), work->GetBuffer(), w, h, e);
        *to = *work;
    }
};

// EKPJ000040: the four corners swap diagonally as growing transparent panes.
class CCornerExchange : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        work->Clear(0u);
        int k = p <= 50 ? 2 * p : (100 - p) * 2;
        int ch = KrvPercentOf(k, h), cw = KrvPercentOf(k, w);
        auto add = [&](int x, int row, Pixel v) {
            Pixel& d = Row(work, row)[x];
            d = CKrvGrpBitmap::MixPixel(d, v);
        };
        for (int i = 0; i < ch; ++i)
            for (int j = 0; j < cw; ++j) {
                add(j, i, Row(to, h - ch + i)[w - cw + j]);
                add(j, h - ch + i, Row(to, i)[w - cw + j]);
                add(w - cw + j, i, Row(to, h - ch + i)[j]);
                add(w - cw + j, h - ch + i, Row(to, i)[j]);
            }
        Pixel* out = work->GetBuffer();
        const Pixel* in = to->GetBuffer();
        auto o = static_cast<unsigned char>((127 - k) & 0xFF);
        for (long i = 0, n = Count(w, h); i < n; ++i)
            out[i] = out[i] < 0x01000000u ? in[i] : CKrvGrpBitmap::BlendPixel(in[i], out[i], o);
        *to = *work;
    }
};

const TransitionEntry kEntries[] = {
    {"E000000000", MakeTransition<CNone>},          {"E000000100", MakeTransition<CMirrorBlend>},
    {"E000000110", MakeTransition<CGrey>},          {"E000000120", MakeTransition<CChannelShift>},
    {"E000000130", MakeTransition<CGradedNegative>}, {"E000000160", MakeTransition<CLightningSky>},
    {"E000000220", MakeTransition<CTimeMachine>},   {"EJJ0000010", MakeTransition<CFocus>},
    {"EJJ0000070", MakeTransition<CRelief>},        {"EKPJ000040", MakeTransition<CCornerExchange>},
};

}  // namespace

CKrvEffectProtoType* CreateColourToneEffect(const char* id, const char* name) {
    return CreateFromTable(kEntries, id, name);
}
