// The tile-flip transitions: the picture is cut into a grid of tiles and each tile flips
// over its horizontal centre line in turn, shrinking to a line while it lightens, then
// opening again on the incoming picture. They differ in the grid and in the order the
// tiles start.
#include "effect_classes.h"
#include "transition.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Pixel = CTransition::Pixel;

int Lightened(int channel, int add) {
    int v = channel + add;
    return v >= 254 ? 253 : v;
}

// One tile of a x b pixels at phase f (0 … 100): full at 0 and 100, nothing left at 50.
// Lines are buffer lines of the tile. The buffer forms (trimmed) leave the last pixel of
// every line from the fifth drawn on at the cleared value; the bitmap form keeps alpha.
void FlipTile(Pixel* out, const Pixel* in, int a, int b, int f, Pixel cleared, bool keepAlpha, bool trimmed) {
    f = std::clamp(f, 0, 100);
    size_t n = static_cast<size_t>(a) * b;
    int v = f < 50 ? b * 2 * (50 - f) : b * (f * 100 - 5000) / 50;  // hundredths of a line
    if (v == b * 100) {
        std::memcpy(out, in, n * sizeof(Pixel));
        return;
    }
    std::fill(out, out + n, cleared);
    int lines = v / 100;
    int first = b - lines < 2 ? 0 : (b - lines) / 2 - 1;
    int light = f < 50 ? (50 - f) * 192 / 50 : (100 - f) * 192 / 50;
    int step = v != 0 ? b * 10000 / v : 1;
    for (int k = 0, acc = 0; k < lines; ++k, acc += step) {
        const Pixel* src = in + static_cast<size_t>(acc / 100) * a;
        Pixel* dst = out + static_cast<size_t>(first + k) * a;
        int count = trimmed && k >= 4 ? a - 1 : a;
        for (int x = 0; x < count; ++x) {
            Pixel s = src[x];
            Pixel alpha = keepAlpha ? s & 0xFF000000u : 0xFF000000u;
            dst[x] = alpha | static_cast<Pixel>(Lightened(s >> 16 & 0xFF, light + light / 5)) << 16 |
                     static_cast<Pixel>(Lightened(s >> 8 & 0xFF, light)) << 8 |
                     static_cast<Pixel>(Lightened(s & 0xFF, light + light / 10));
        }
    }
}

// TJJ0000010: a grid of 16 x 12 tiles that flip at random moments; the delays are drawn
// afresh at every start of a run. Only 16 (w / 16) x 12 (h / 12) pixels are tiles.
class CRandomTiles : public CTransition {
    using CTransition::CTransition;
    static ClassGenerator s_random;
    unsigned char m_Delays[192] = {};
    CKrvGrpBitmap m_Tile, m_Flipped;

    void Restart() override {
        for (unsigned char& d : m_Delays) d = static_cast<unsigned char>(s_random.Draw(50) + 1);
    }
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int w, int h) override {
        int tw = w / 16, th = h / 12;
        if (tw == 0 || th == 0) return;
        if (m_Tile.GetWidth() != tw || m_Tile.GetHeight() != th || m_Tile.GetBuffer() == nullptr) {
            if (m_Tile.Create(tw, th, 32) != 0 || m_Flipped.Create(tw, th, 32) != 0) {
                m_Tile.Create(0, 0, 32);  // made again at the next frame
                return;
            }
        }
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 16; ++c) {
                int delay = m_Delays[16 * r + c];
                int f = p < delay ? 0 : (p - delay) * 100 / (delay >= 50 ? 100 - delay : 50);
                CKrvGrpBitmap* source = p < delay || f < 50 ? from : to;
                if (source->CropBitmap(&m_Tile, c * tw, r * th) != 0) continue;
                FlipTile(m_Flipped.GetBuffer(), m_Tile.GetBuffer(), tw, th, f, 0xFF000000u, true, false);
                m_Flipped.DrawBitmap(to, c * tw, r * th);
            }
    }
};
ClassGenerator CRandomTiles::s_random;

// The grid and the flipping of the buffer forms: tiles of tw x th, cut from one turned
// picture and pasted into another at the same place, clipped to the picture.
class CGridFlip : public CTransition {
protected:
    using CTransition::CTransition;
    std::vector<Pixel> m_Tile, m_Flipped;
    CKrvGrpBitmap m_Turned;  // the outgoing picture turned

    // Cuts the tile at (x, row) of src, flips it at phase f and pastes it into dst.
    void FlipAt(CKrvGrpBitmap* src, CKrvGrpBitmap* dst, int x, int row, int tw, int th, int f) {
        int w = dst->GetWidth(), h = dst->GetHeight();
        int cw = std::min(tw, w - x), ch = std::min(th, h - row);
        if (cw <= 0 || ch <= 0) return;
        if (src == dst && (f <= 0 || f >= 100)) return;  // an unchanged tile of the picture itself
        size_t n = static_cast<size_t>(cw) * ch;
        if (m_Tile.size() < n) m_Tile.resize(n), m_Flipped.resize(n);
        for (int i = 0; i < ch; ++i) std::memcpy(&m_Tile[static_cast<size_t>(i) * cw], Row(src, row + i) + x, cw * 4u);
        FlipTile(m_Flipped.data(), m_Tile.data(), cw, ch, f, 0x00000000u, false, true);
        for (int i = 0; i < ch; ++i) std::memcpy(Row(dst, row + i) + x, &m_Flipped[static_cast<size_t>(i) * cw], cw * 4u);
    }
    bool HaveTurned(int w, int h) {
        if (m_Turned.GetWidth() == w && m_Turned.GetHeight() == h && m_Turned.GetBuffer() != nullptr) return true;
        return m_Turned.Create(w, h, 32) == 0;
    }
};

// TJJ0000020 and TJJ0000060: rows of tiles flip from the top like falling dominoes, every
// second column a row lag later; both pictures are turned by 180 degrees so tile row 0
// is the top and tile column 0 the right edge.
template <int kAcross>
class CDominoes : public CGridFlip {
    using CGridFlip::CGridFlip;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        if (!HaveTurned(w, h)) return;
        int tw = w / kAcross + 1, th = h / 14 + 1;
        int cols = (w + tw - 1) / tw, rows = (h + th - 1) / th;
        int lag = rows * 2 + rows * 2 / 3;
        int q = 100 - h / 10 - lag;
        from->Rotate180(&m_Turned);
        to->Rotate180(work);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                int start = c % 2 == 0 ? 2 * r : lag + 2 * r;
                // Without room for the flip (q = 0) a tile turns at once when its start
                // is reached; on taller pictures (q < 0) the tiles keep the outgoing picture.
                int f = q > 0 ? (p - start) * 100 / q : q == 0 && p >= start ? 100 : 0;
                FlipAt(f < 50 ? &m_Turned : work, work, c * tw, r * th, tw, th, f);
            }
        work->Rotate180(to);
    }
};

// T000000490: tiles flip row after row from the top, each row sweeping across; the
// pictures are turned upside down so that tile row 0 is the top.
class CTileBlinds : public CGridFlip {
    using CGridFlip::CGridFlip;
    void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        if (!HaveTurned(w, h)) return;
        int tw = w / 12 + 1, th = h / 10 + 1;
        int cols = (w + tw - 1) / tw, rows = (h + th - 1) / th;
        from->RotateTurn(&m_Turned);
        to->RotateTurn(work);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) {
                int f = 2 * (p - 5 * i - 2 * j);
                FlipAt(f < 50 ? &m_Turned : work, work, j * tw, i * th, tw, th, f);
            }
        work->RotateTurn(to);
    }
};

const TransitionEntry kEntries[] = {
    {"TJJ0000010", MakeTransition<CRandomTiles>},
    {"TJJ0000020", MakeTransition<CDominoes<17>>},
    {"TJJ0000060", MakeTransition<CDominoes<12>>},
    {"T000000490", MakeTransition<CTileBlinds>},
};

}  // namespace

CKrvEffectProtoType* CreateTileFlipTransition(const char* id, const char* name) {
    return CreateFromTable(kEntries, id, name);
}
