// The paper-roll transitions: a picture rolls up like paper, or unrolls, along vertical
// strips, drawn with the page curl in its left and right forms; and one roll that takes
// the outgoing picture off along a diagonal from the lower left corner.
#include "effect_classes.h"
#include "transition.h"

#include <krv/krv_2dengine.h>
#include <krv/krv_limits.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

using Pixel = CTransition::Pixel;

// The curls on raw pixel blocks that three members carry: like the bitmap forms, but
// every pixel they write leaves opaque, and the right curl's back ends before the
// diameter. Rows are all of the picture; a source column outside it leaves the target.
struct RawCurl {
    const Pixel* src;
    Pixel* dst;
    int w, h;
    void Column(int to, int from, int delta) const {
        if (from < 0 || from >= w) return;
        for (int row = 0; row < h; ++row)
            dst[static_cast<long>(row) * w + to] = Krv_2DEngineSetBrightness(src[static_cast<long>(row) * w + from], delta);
    }
    // Rolls up toward the right from column x within [left, right).
    void Left(int left, int right, int x, int d) const {
        int r = d / 2;
        if (x >= right || r == 0) return;
        int e = static_cast<int>(static_cast<long long>(d) * 785398 / 1000000), f = x + r - 2 * e;
        for (int i = x; i < right && i < w; ++i) {
            if (i < left || i < 0) continue;
            int k = i - x;
            if (k < r) {
                int s = e * Krv_2DEngineTan10k((45 * r - 45 * k) / r) / 10000;
                if (f + s > left) Column(i, f + s, (10 * k - 10 * r) / r + 20);
                else if (x + r - s > 0) Column(i, x + r - s, (10 * r - 10 * k) / r * 20);
            } else if (k <= d) {
                int s = f - e * Krv_2DEngineTan10k((45 * k - 45 * r) / r) / 10000;
                if (s > left) Column(i, s, (10 * k - 10 * r) / r * 20);
                else Column(i, i, 0);
            } else {
                Column(i, i, 0);
            }
        }
    }
    // Unrolls toward the right: flat paper left of x, the roll from x on.
    void Right(int left, int right, int x, int d) const {
        int r = d / 2, c = x + r;
        int e = static_cast<int>(static_cast<long long>(d) * 785398 / 1000000);
        for (int i = std::max(left, 0); i < w; ++i) {
            int k = i - x;
            if (k < 0) {
                Column(i, i, 0);
            } else if (r == 0 || k >= d) {
                continue;
            } else if (k < r) {
                int t = Krv_2DEngineTan10k((c - i) * 45 / r);
                int l = c + 2 * e + e * t / 10000;
                if (l < right) Column(i, l, (c - i) * 10 / r * 20);
                else Column(i, i, 0);
            } else {
                int t = Krv_2DEngineTan10k((i - c) * 45 / r);
                int l = c + 2 * e - e * t / 10000, m = c + e * t / 10000;
                if (l < right) Column(i, l, 0);
                else if (m < w) Column(i, m, (i - c) * 10 / r * 30);
            }
        }
    }
};

RawCurl Curl(CKrvGrpBitmap* src, CKrvGrpBitmap* dst, int w, int h) { return {src->GetBuffer(), dst->GetBuffer(), w, h}; }

// TKPJ000100 and TKPJ000130: the outgoing picture rolls up toward the right, uncovering
// the incoming one. Like the strips below, they keep no last time.
class CRollUp : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int) override {
        m_bKeepNoTime = true;
        int d = (w / 4) * 2;
        if (d > 0) from->DrawPaperLeft2(to, 0, w + 1, p * (w + d) / 100 - d, 0, d);
    }
};

// TKPJ000542: four strips of the outgoing picture roll up together.
class CStripsUp : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int) override {
        m_bKeepNoTime = true;
        int s = w / 4 + 1, d = (s / 6) * 2;
        if (d <= 0) return;
        for (int j = 0; j < 4; ++j) from->DrawPaperLeft2(to, j * s, j * s + s, j * s + (s + d) * p / 100 - d, 0, d);
    }
};

// TKPJ000420: the outgoing picture rolls up over black, then the incoming one unrolls.
class CRollOverBlack : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        work->Clear(0x00000000u);
        int d = (w / 10) * 2;
        if (d == 0) return;
        int g = 2 * p;
        if (p <= 50) Curl(from, work, w, h).Left(0, w, (w + d) * g / 100 - d, d);
        else Curl(to, work, w, h).Left(0, w, (w + d) * (200 - g) / 100 - d, d);
        *to = *work;
    }
};

// TKPJ000702: four strips roll up over black, then four strips of the incoming picture
// unroll.
class CStripsOverBlack : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        work->Clear(0x00000000u);
        int s = w / 4 + 1, d = (s / 6) * 2;
        if (d == 0) return;
        int g = 2 * p;
        for (int j = 0; j < 4; ++j) {
            if (g <= 98) Curl(from, work, w, h).Left(j * s, j * s + s, (d + s) * g / 100 + j * s - d, d);
            else Curl(to, work, w, h).Left(j * s, j * s + s, (d + s) * (200 - g) / 100 + j * s - d, d);
        }
        *to = *work;
    }
};

// TKPJ000790: the incoming picture unrolls from both side edges toward the middle.
class CUnrollToMiddle : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int) override {
        int s = w / 2 + 1, d = (s / 6) * 2;
        if (d == 0) {
            m_bKeepNoTime = true;
            return;
        }
        to->DrawPaperRight2(from, 0, s, (d + s) * p / 100 - d, 0, d);
        to->DrawPaperLeft2(from, s, 2 * s, s + (d + s) * (100 - p) / 100 - d, 0, d);
        *to = *from;
    }
};

// TKPJ000800: the incoming picture unrolls from the middle toward both side edges.
class CUnrollFromMiddle : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int) override {
        m_bKeepNoTime = true;
        int s = w / 2 + 1, d = (s / 6) * 2;
        if (d == 0) return;
        to->DrawPaperLeft2(from, 0, s, (d + s) * (100 - p) / 100 - d, 0, d);
        to->DrawPaperRight2(from, s, 2 * s, (d + s) * p / 100 + s - d, 0, d);
        *to = *from;
    }
};

// TKPJ000860: both halves of the outgoing picture roll up toward the middle over black,
// then the incoming halves unroll from the middle.
class CHalvesOverBlack : public CTransition {
    using CTransition::CTransition;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        work->Clear(0x00000000u);
        int s = w / 2 + 1, d = (s / 6) * 2, run = d + s;
        if (d == 0) return;
        int g = 2 * p;
        if (g < 99) {
            RawCurl curl = Curl(from, work, w, h);
            curl.Left(0, s, run * g / 100 - d, d);
            curl.Right(s, 2 * s, s + (100 - g) * run / 100 - d, d);
        } else {
            g -= 100;
            RawCurl curl = Curl(to, work, w, h);
            curl.Left(0, s, (100 - g) * run / 100 - d, d);
            curl.Right(s, 2 * s, run * g / 100 + s - d, d);
        }
        *to = *work;
    }
};

// TKPJ001010: the outgoing picture rolls off along a diagonal that sweeps from the lower
// left. The curl tables are made at the first run and keep that run's picture size,
// while the radius and arc follow each run's.
class CDiagonalRoll : public CTransition {
    using CTransition::CTransition;
    int m_nRadius = 0, m_nArc = 0, m_nEntries = 0;
    int* m_pFront = nullptr;  // m_nEntries + 1 entries each, one owned block
    int* m_pBack = nullptr;

    void Restart() override {
        int w = m_nWidth, h = m_nHeight, c = (w + h) / 8;
        m_nRadius = c;
        m_nArc = static_cast<int>(static_cast<long long>(c) * 1570796 / 1000000);
        if (m_pFront != nullptr || w <= 0 || h <= 0) return;
        // Tall, narrow pictures ask for h x c / w entries: a table beyond what the codec
        // holds of a picture is not made, and without its tables the roll leaves the frame
        // as it is.
        int64_t entries = w < h ? static_cast<int64_t>(h) * c / w : c;
        if ((entries + 1) * 2 * static_cast<int64_t>(sizeof(int)) > kKrvMaxPictureBytes) return;
        auto* block = static_cast<int*>(std::malloc(static_cast<size_t>(entries + 1) * 2 * sizeof(int)));
        if (block == nullptr) return;
        m_nEntries = static_cast<int>(entries);
        m_pFront = block;
        m_pBack = block + m_nEntries + 1;
        int m = w < h ? 2 * c * 4 : 2 * c * 2;
        for (int k = 0; k <= m_nEntries; ++k) {
            // A radius of 0 (pictures of fewer than 8 pixels around) rolls nothing.
            m_pFront[k] = c > 0 ? Krv_2DEngineTan10k(static_cast<int>(45LL * k / c)) * m_nArc / 10000 : 0;
            m_pBack[k] = m > 0 ? Krv_2DEngineTan10k(static_cast<int>(45LL * k / m)) * m_nArc / 10000 : 0;
        }
    }

public:
    ~CDiagonalRoll() override { Stop(); }
    int Stop() {
        std::free(m_pFront);
        m_pFront = m_pBack = nullptr;
        m_nEntries = 0;
        return 0;
    }

private:
    // The table entry for q, negative for q < 1; false past the table (a picture larger
    // than the first run's).
    bool Entry(const int* table, int q, int* out) const {
        int k = q >= 1 ? q : -q;
        if (k > m_nEntries) return false;
        *out = q >= 1 ? table[k] : -table[k];
        return true;
    }
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        if (m_pFront == nullptr) Restart();
        if (m_pFront == nullptr) return;
        int c = m_nRadius, arc = m_nArc;
        int position = p * 2 * (c + w) / 100 - w - c;
        for (int i = 0; i < h; ++i) {
            int d = position + i * w / h;
            const Pixel* line = Row(from, h - 1 - i);
            Pixel* out = Row(to, h - 1 - i);
            auto source = [&](int x, int y) { return Row(from, h - 1 - y)[x]; };
            for (int j = std::max(0, d - c + 1); j < w; ++j) {
                if (j >= d + c) {
                    out[j] = line[j];
                    continue;
                }
                int q = w < h ? d - j : h * (d - j) / w;
                int a = 0, b = 0;
                if (!Entry(m_pFront, q, &a) || !Entry(m_pBack, q, &b)) continue;
                int sx = j + a - arc, sy = i + arc - a;
                if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
                    out[j] = j < d ? CKrvGrpBitmap::SetBrightness(source(sx, sy), 100 * (d - j) / c) : source(sx, sy);
                } else if (j < d) {
                    if (j - b >= 0 && j - b < w && i + b >= 0 && i + b < h)
                        out[j] = CKrvGrpBitmap::SetBrightness(source(j - b, i + b), 50 * (d - j) / c + 50);
                } else {
                    out[j] = CKrvGrpBitmap::SetBrightness(line[j], 50 * (d - j) / c + 50);
                }
            }
        }
    }
};

const TransitionEntry kEntries[] = {
    {"TKPJ000100", MakeTransition<CRollUp>},
    {"TKPJ000130", MakeTransition<CRollUp>},
    {"TKPJ000420", MakeTransition<CRollOverBlack>},
    {"TKPJ000542", MakeTransition<CStripsUp>},
    {"TKPJ000702", MakeTransition<CStripsOverBlack>},
    {"TKPJ000790", MakeTransition<CUnrollToMiddle>},
    {"TKPJ000800", MakeTransition<CUnrollFromMiddle>},
    {"TKPJ000860", MakeTransition<CHalvesOverBlack>},
    {"TKPJ001010", MakeTransition<CDiagonalRoll>},
};

}  // namespace

CKrvEffectProtoType* CreatePaperRollTransition(const char* id, const char* name) {
    return CreateFromTable(kEntries, id, name);
}
