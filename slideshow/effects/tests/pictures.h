// Pictures the effect tests draw from.
#pragma once

#include <krv/krv_grp_bitmap.h>

namespace effecttest {

// A w x h picture of one colour.
inline CKrvGrpBitmap Filled(int w, int h, unsigned int colour) {
    CKrvGrpBitmap b;
    b.Create(w, h, 32);
    b.Clear(colour);
    return b;
}

}  // namespace effecttest
