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

}  // namespace effecttest
