// The wipe and slide transitions: the incoming picture (to) moves in, or the outgoing one
// (from) moves out, by copying rows, columns and spans. Rows are buffer rows (row 0 is
// the bottom line as shown). All arithmetic is 32-bit integer, left to right, but for the
// percentages of a size (64-bit: a wide picture times 100 passes 32 bits).
#include "effect_classes.h"
#include "transition.h"

#include <krv/krv_grp_bitmap.h>
#include <krv/krv_limits.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Pixel = CTransition::Pixel;

// T000000000: no effect.
class CNone : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap*, CKrvGrpBitmap*, CKrvGrpBitmap*, int, int, int) override {}
};

// T000000050: the incoming picture slides in from the left over the outgoing one.
class CSlideIn : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int k = KrvPercentOf(p, w);
        for (int y = 0; y < h; ++y) {
            Span(work, 0, y, to, w - k, y, k);
            Span(work, k, y, from, k, y, w - k);
        }
        *to = *work;
    }
};

// T000000060: push; the incoming picture grows from the left, the outgoing one is squeezed.
class CPush : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        int k = KrvPercentOf(p, w);
        CKrvGrpBitmap a, b;
        bool haveA = w - k > 0 && a.Create(w - k, h, 32) == 0 && from->Resample(&a, KRV_INTERPOLATION_NEAREST) == 0;
        bool haveB = k > 0 && b.Create(k, h, 32) == 0 && to->Resample(&b, KRV_INTERPOLATION_NEAREST) == 0;
        if ((w - k > 0 && !haveA) || (k > 0 && !haveB)) return;  // leave the frame as it is
        for (int y = 0; y < h; ++y) {
            if (haveB) Span(to, 0, y, &b, 0, y, k);
            if (haveA) Span(to, k, y, &a, 0, y, w - k);
        }
    }
};

// T000000080: slide in from the left with bounces, by a table of pixel offsets.
class CBounceIn : public CTransition {
    using CTransition::CTransition;
    static constexpr int kOffsets[31] = {15,  40,  69,  103, 141, 125, 105, 89,  79,  69,  91,
                                         119, 146, 176, 162, 148, 133, 120, 111, 141, 170, 196,
                                         220, 206, 196, 186, 179, 175, 201, 220, 239};
    std::vector<int> m_Offsets;
    void Restart() override {
        m_Offsets.clear();
        for (int v : kOffsets) m_Offsets.push_back(m_nWidth > 0 ? v * (m_nWidth * 100 / m_nWidth) / 100 : v);
    }
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        if (m_Offsets.size() != 31) Restart();
        int d = m_Offsets[31 * p / 100];
        *work = *from;
        // Columns x < d whose source column w + x - d lies inside the picture; offsets
        // beyond the width leave the columns left of d - w as the outgoing picture.
        int x0 = std::max(0, d - w);
        int n = std::min(d, w) - x0;
        for (int y = 0; y < h; ++y) Span(work, x0, y, to, w + x0 - d, y, n);
        *to = *work;
    }
};

// T000000090: card shuffle; the pictures slide past each other.
class CShuffle : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int k = KrvPercentOf(p, w);
        for (int y = 0; y < h; ++y) {
            if (p < 50) {
                Span(work, k, y, from, 0, y, w - k);
                Span(work, 0, y, to, k, y, k);
            } else {
                // Where rounding puts the source start 2k - w left of the picture, those
                // columns keep the outgoing picture in place.
                int lead = std::max(0, w - 2 * k);
                Span(work, k, y, from, k, y, std::min(lead, w - k));
                Span(work, k + lead, y, from, 2 * k - w + lead, y, w - k - lead);
                Span(work, 0, y, to, w - k, y, k);
            }
        }
        *to = *work;
    }
};

// T000000170: pairs of lines wipe in alternately from the left and the right.
class CLinePairs : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        int k = KrvPercentOf(p, w);
        for (int y = 0; y < h; ++y) {
            if (y % 4 < 2) Span(from, 0, y, to, 0, y, k);
            else Span(from, w - k, y, to, w - k, y, k);
        }
        *to = *from;
    }
};

// T000000180: nine bands wipe in alternately from the left and the right.
class CBands : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int band = h / 9 + 1;
        int n = KrvPercentOf(p, w);
        int right = KrvPercentOf(100 - p, w);
        *work = *from;
        for (int y = 0; y < h; ++y) {
            if ((y / band) % 2 == 0) Span(work, 0, y, to, 0, y, n);
            else Span(work, right, y, to, right, y, std::min(n, w - right));
        }
        *to = *work;
    }
};

// T000000190: the left half drops in from the top, the right half rises from the bottom.
class CHalves : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int k = KrvPercentOf(p, h);
        int half = w / 2;
        *work = *from;
        for (int i = 0; i < k; ++i) {
            Span(work, 0, h - k + i, to, 0, i, half);
            Span(work, half, i, to, half, h - k + i, w - half);
        }
        *to = *work;
    }
};

// T000000330: bands push both pictures alternately to the left and to the right.
class CBandPush : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int k = KrvPercentOf(p, w);
        int band = h / 9 + 1;
        for (int y = 0; y < h; ++y) {
            if ((y / band) % 2 == 0) {
                Span(work, 0, y, from, k, y, w - k);
                Span(work, w - k, y, to, 0, y, k);
            } else {
                Span(work, 0, y, to, w - k, y, k);
                Span(work, k, y, from, 0, y, w - k);
            }
        }
        *to = *work;
    }
};

// TKPJ000040: the incoming picture comes down from the top.
class CComeDown : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int k = KrvPercentOf(p, h);
        *work = *from;
        for (int i = 0; i < k; ++i) Span(work, 0, h - k + i, to, 0, i, w);
        *to = *work;
    }
};

// T000000100: twelve vertical blinds open one after another.
class CBlinds : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        const int n = 12, m = w / 12 + 1;
        for (int b = 0; b < n; ++b) {
            int start = b * m;
            int width = (p - 2 * b) * m / 66;
            width = std::min(width, b < n - 1 ? m : w - (n - 1) * m);
            if (width <= 0 || start >= w) continue;
            width = std::min(width, w - start);
            for (int y = 0; y < h; ++y) Span(from, start, y, to, start, y, width);
        }
        *to = *from;
    }
};

// T000000010: the incoming picture falls from the top and bounces; the fall heights of
// the first run are kept for the object's life.
class CFall : public CTransition {
    using CTransition::CTransition;
    static constexpr int kFall[20] = {20, 59, 117, 196, 161, 136, 126, 134, 163, 196,
                                      170, 164, 156, 163, 177, 196, 177, 190, 185, 196};
    std::vector<int> m_Offsets;
    void Restart() override {
        if (!m_Offsets.empty()) return;
        for (int v : kFall) m_Offsets.push_back(m_nHeight * 100 / 196 * v / 100);
    }
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        if (m_Offsets.empty()) Restart();
        int e = std::clamp(m_Offsets[p * 20 / 100], 0, h);  // heights of an earlier, taller picture
        for (int i = 0; i < e; ++i) Span(from, 0, h - e + i, to, 0, i, w);
        *to = *from;
    }
};

// T000000140: a brush smears the incoming picture across from the left while fading it in.
class CBrush : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        int k = KrvPercentOf(p, w);
        unsigned char a = static_cast<unsigned char>(p * 255 / 100);
        for (int y = 0; y < h; ++y) {
            const Pixel* t = Row(to, y);
            Pixel* f = Row(from, y);
            for (int x = 0; x < w; ++x) f[x] = CKrvGrpBitmap::BlendPixel(x < k ? t[x] : t[k], f[x], a);
        }
        *to = *from;
    }
};

// T000000320: the incoming picture races in from the right, stops suddenly and sways.
// Rows r count from the top line (buffer row h - 1 - r); each row copies one span of the
// incoming picture over the outgoing one, offset by a lean that changes with the phase.
class CSkidStop : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int g = p < 80 ? 2 * w / 3 : 2 * w / 5;
        *work = *from;
        for (int r = 0; r < h; ++r) {
            int row = h - 1 - r, q = h - r;
            if (p < 20) {
                // work(x) = to(x - x0) for x0 <= x < w; a slant taller than the width puts
                // x0 left of the picture, and only columns inside both pictures are copied.
                int x0 = w - w * p / 20 + (w - r) * 2 / 3;
                int first = std::max(0, x0), last = std::min(w, w + x0);
                Span(work, first, row, to, first - x0, row, last - first);
            } else {
                int o;
                bool leansLeft = false;
                if (p < 40) o = q * (g - (p - 20) * g / 20) / h;
                else if (p < 65) o = q * (g - (65 - p) * g / 25) / h, leansLeft = true;
                else if (p < 80) o = q * (g - (p - 65) * g / 15) / h, leansLeft = true;
                else if (p < 90) o = q * (g - (90 - p) * g / 10) / h;
                else o = q * (g - (p - 90) * g / 10) / h;
                if (leansLeft) Span(work, 0, row, to, o, row, w - o);
                else Span(work, o, row, to, 0, row, w - o);
            }
        }
        *to = *work;
    }
};

// TJJ0000040: diagonal strips of both pictures slide diagonally. Four passes copy the
// cells of a diagonal checkerboard one cell wide: the outgoing picture's moving out by s,
// the incoming picture's moving in by s2; what no pass reaches stays transparent black.
class CDiagonalSlide : public CTransition {
    using CTransition::CTransition;
    // One pass over rows z … h - 1 and columns z … w - 1: calls copy(x, y) for every pixel
    // whose cell flag equals wanted.
    template <class Copy>
    static void Walk(int z, int w, int h, int c, bool inverted, bool wanted, Copy copy) {
        bool phase = ((z / c) % 2 != 0) != inverted;
        for (int y = z; y < h; ++y) {
            if (y > z && y % c == 0) phase = !phase;
            bool flag = phase;
            int counter = y % c;
            for (int x = z; x < w; ++x) {
                if (flag == wanted) copy(x, y);
                if (++counter == c) {
                    counter = 0;
                    flag = !flag;
                }
            }
        }
    }
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        int c = w / 8 + 1;
        int m = std::min(w, h);
        work->Clear(0x00000000u);
        Pixel* out = work->GetBuffer();
        auto at = [w](Pixel* b, int x, int y) -> Pixel& { return b[static_cast<long>(y) * w + x]; };
        int s = p < 90 ? p * m / 90 : m;
        if (s < h) {
            Pixel* src = from->GetBuffer();
            Walk(s, w, h, c, false, true, [&](int x, int y) { at(out, x, y - s) = at(src, x - s, y); });
            Walk(s, w, h, c, false, false, [&](int x, int y) { at(out, x - s, y) = at(src, x, y - s); });
        }
        int s2 = p > 10 ? (100 - p) * m / 90 : m;
        if (s2 < h) {
            Pixel* src = to->GetBuffer();
            Walk(s2, w, h, c, true, true, [&](int x, int y) { at(out, x, y - s2) = at(src, x - s2, y); });
            Walk(s2, w, h, c, true, false, [&](int x, int y) { at(out, x - s2, y) = at(src, x, y - s2); });
        }
        *to = *work;
    }
};

const TransitionEntry kEntries[] = {
    {"T000000000", MakeTransition<CNone>},
    {"T000000050", MakeTransition<CSlideIn>},
    {"T000000060", MakeTransition<CPush>},
    {"T000000080", MakeTransition<CBounceIn>},
    {"T000000090", MakeTransition<CShuffle>},
    {"T000000170", MakeTransition<CLinePairs>},
    {"T000000180", MakeTransition<CBands>},
    {"T000000190", MakeTransition<CHalves>},
    {"T000000330", MakeTransition<CBandPush>},
    {"TKPJ000040", MakeTransition<CComeDown>},
    {"T000000100", MakeTransition<CBlinds>},
    {"T000000010", MakeTransition<CFall>},
    {"T000000140", MakeTransition<CBrush>},
    {"T000000320", MakeTransition<CSkidStop>},
    {"TJJ0000040", MakeTransition<CDiagonalSlide>},
};

}  // namespace

CKrvEffectProtoType* CreateWipeSlideTransition(const char* id, const char* name) {
    return CreateFromTable(kEntries, id, name);
}
