// The frame bookkeeping every screen effect shares: progress from the prototype, the
// class's own start when the span starts again (given the frame), then the class's body on
// the frame and a work picture of its size. Screen effects never read the outgoing
// picture. Rows are buffer rows (row 0 is the bottom line as shown); all arithmetic is
// 32-bit integer, left to right.
#pragma once

#include <effects/krv_effect_prototype.h>
#include <krv/krv_grp_bitmap.h>

class CScreenEffect : public CKrvEffectProtoType {
public:
    using CKrvEffectProtoType::CKrvEffectProtoType;
    using Pixel = unsigned int;

    int Render(CKrvGrpBitmap*, CKrvGrpBitmap* to, CKrvGrpBitmap* work, int t, int duration) override {
        if (to == nullptr) return 0;
        CKrvEffectProtoType::Start(to, t, duration);
        if (m_nLastTime == -1 || t < m_nLastTime) Restart(to);
        int w = m_nWidth, h = m_nHeight;
        bool fits = work != nullptr && w > 0 && h > 0 && to->GetBuffer() != nullptr;
        if (fits && (work->GetWidth() != w || work->GetHeight() != h || work->GetBuffer() == nullptr))
            fits = work->Create(w, h, 32) == 0;
        m_bKeepNoTime = false;
        if (fits) Draw(to, work, m_nProgress, w, h);
        if (!m_bKeepNoTime) CKrvEffectProtoType::Stop(t);
        return 0;
    }

protected:
    // Set by a body that, as its class does, leaves the last time as it was.
    bool m_bKeepNoTime = false;

    virtual void Restart(CKrvGrpBitmap*) {}
    virtual void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) = 0;

    static Pixel* Row(CKrvGrpBitmap* b, int y) { return b->GetBuffer() + static_cast<long>(y) * b->GetWidth(); }
    static long Count(int w, int h) { return static_cast<long>(w) * h; }
    // True when b holds a 32-bit block of w x h.
    static bool Sized(CKrvGrpBitmap& b, int w, int h) {
        return b.GetWidth() == w && b.GetHeight() == h && b.GetBuffer() != nullptr;
    }
};
