// The frame bookkeeping every transition shares: progress from the prototype, the class's
// own per-run reset when time goes back, then the class's drawing on pictures that all
// have the frame's size. Rows are buffer rows (row 0 is the bottom line as shown); all
// arithmetic is 32-bit integer, left to right.
#pragma once

#include <effects/krv_effect_prototype.h>
#include <krv/krv_grp_bitmap.h>

#include <cstdint>
#include <cstring>

class CTransition : public CKrvEffectProtoType {
public:
    using CKrvEffectProtoType::CKrvEffectProtoType;
    using Pixel = unsigned int;

    int Render(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int t, int duration) override {
        CKrvEffectProtoType::Start(to, t, duration);
        if (m_nLastTime == -1 || t < m_nLastTime) Restart();
        int w = m_nWidth, h = m_nHeight;
        // Pictures of another size than the frame are not drawn on: nothing is read or
        // written outside a picture.
        bool fits = from != nullptr && work != nullptr && w > 0 && h > 0 && to->GetBuffer() != nullptr &&
                    from->GetWidth() == w && from->GetHeight() == h && from->GetBuffer() != nullptr;
        if (fits && (work->GetWidth() != w || work->GetHeight() != h || work->GetBuffer() == nullptr))
            fits = work->Create(w, h, 32) == 0;
        m_bKeepNoTime = false;
        if (fits) Draw(from, to, work, m_nProgress, w, h);
        if (!m_bKeepNoTime) CKrvEffectProtoType::Stop(t);
        return 0;
    }

protected:
    // Set by a drawing that, as its class does, leaves the last time as it was.
    bool m_bKeepNoTime = false;

    virtual void Restart() {}
    virtual void Draw(CKrvGrpBitmap* from, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) = 0;

    static Pixel* Row(CKrvGrpBitmap* b, int y) { return b->GetBuffer() + static_cast<long>(y) * b->GetWidth(); }
    // Copies n pixels of row sy of src starting at column sx to row dy of dst at column dx.
    static void Span(CKrvGrpBitmap* dst, int dx, int dy, CKrvGrpBitmap* src, int sx, int sy, int n) {
        if (n > 0) std::memmove(Row(dst, dy) + dx, Row(src, sy) + sx, static_cast<size_t>(n) * sizeof(Pixel));
    }
};

// The private generator a random transition class owns: one state word for the class,
// starting at 10 when the library is loaded and never reset, so its sequence continues
// across runs and contents.
struct ClassGenerator {
    uint32_t state = 10;
    // The next state modulo n (n > 0), taken as unsigned.
    int Draw(int n) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>(state % static_cast<uint32_t>(n));
    }
    // The drawing engine's rule on this state: 0 and no step for n = 0, the new state as
    // a signed value for n < 0, else the new state modulo n.
    int Rand(int n) {
        if (n == 0) return 0;
        if (n > 0) return Draw(n);
        state = state * 1103515245u + 12345u;
        return static_cast<int32_t>(state);
    }
    // A draw bounded by a size that may be too small: the draw is made as Rand(n) would,
    // but a bound of 0 or less gives 0, so a position never lands outside the picture.
    int Within(int n) {
        int v = Rand(n);
        return n > 0 ? v : 0;
    }
};

// The table a family's file keeps of the classes it draws.
struct TransitionEntry {
    const char* id;
    CKrvEffectProtoType* (*make)(const char* name, const char* id);
};

template <class T>
CKrvEffectProtoType* MakeTransition(const char* name, const char* id) {
    return new T(name, id);
}

// The class of the entry named id, or null.
template <size_t N>
CKrvEffectProtoType* CreateFromTable(const TransitionEntry (&entries)[N], const char* id, const char* name) {
    for (const TransitionEntry& e : entries)
        if (std::strcmp(e.id, id) == 0) return e.make(name, id);
    return nullptr;
}
