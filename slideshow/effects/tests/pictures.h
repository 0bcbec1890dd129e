// Pictures the effect tests draw from.
#pragma once

#include <effects/krv_effect_mgr.h>
#include <krv/krv_grp_bitmap.h>

#include <gtest/gtest.h>

#include <vector>

namespace effecttest {

// A w x h picture of one colour.
inline CKrvGrpBitmap Filled(int w, int h, unsigned int colour) {
    CKrvGrpBitmap b;
    b.Create(w, h, 32);
    b.Clear(colour);
    return b;
}

// Frame p of the transition id drawn alone from the two pictures, in buffer order.
inline std::vector<unsigned int> TransitionFrame(const char* id, int p, CKrvGrpBitmap from, CKrvGrpBitmap to) {
    CKrvEffectMgr mgr;
    CKrvEffectProtoType* e = mgr.GetEffect(KRV_EFFECT_TRANSITION, id);
    EXPECT_NE(e, nullptr) << id;
    CKrvGrpBitmap work = Filled(to.GetWidth(), to.GetHeight(), 0xFF000000u);
    if (e != nullptr) e->Render(&from, &to, &work, p * 100, 10000);
    return std::vector<unsigned int>(to.GetBuffer(), to.GetBuffer() + to.GetWidth() * to.GetHeight());
}

// A w x h picture whose every pixel differs (opaque).
inline CKrvGrpBitmap Patterned(int w, int h) {
    CKrvGrpBitmap b = Filled(w, h, 0);
    for (int i = 0; i < w * h; ++i) b.SetPixel(i, 0xFF000000u | static_cast<unsigned>(i * 2654435761u >> 8 & 0xFFFFFF));
    return b;
}

inline std::vector<unsigned int> Pixels(CKrvGrpBitmap& b) {
    return std::vector<unsigned int>(b.GetBuffer(), b.GetBuffer() + b.GetWidth() * b.GetHeight());
}

// Renders the screen effect e onto the picture (in place) at time t of a span.
inline void RenderScreen(CKrvEffectProtoType* e, CKrvGrpBitmap* picture, int t, int duration = 10000) {
    CKrvGrpBitmap work = Filled(picture->GetWidth(), picture->GetHeight(), 0xFF000000u);
    e->Render(nullptr, picture, &work, t, duration);
}

// Frame p of the screen effect id drawn alone (a fresh object) on the picture.
inline std::vector<unsigned int> ScreenFrame(const char* id, int p, CKrvGrpBitmap picture) {
    CKrvEffectMgr mgr;
    CKrvEffectProtoType* e = mgr.GetEffect(KRV_EFFECT_SCREEN, id);
    EXPECT_NE(e, nullptr) << id;
    if (e != nullptr) RenderScreen(e, &picture, p * 100);
    return Pixels(picture);
}

// One screen effect object driven frame by frame with a work picture kept between frames,
// as the renderer does.
struct EffectRun {
    CKrvEffectMgr mgr;
    CKrvEffectProtoType* effect;
    CKrvGrpBitmap work;
    EffectRun(const char* id, int w, int h) : effect(mgr.GetEffect(KRV_EFFECT_SCREEN, id)), work(Filled(w, h, 0xFF000000u)) {
        EXPECT_NE(effect, nullptr) << id;
    }
    // Frame p drawn on the picture, returned as its pixels.
    std::vector<unsigned int> Frame(int p, CKrvGrpBitmap picture) {
        if (effect != nullptr) effect->Render(nullptr, &picture, &work, p * 100, 10000);
        return Pixels(picture);
    }
};

}  // namespace effecttest
