// The 2D engine's routines over whole pictures held as flat pixel arrays.
#include <krv/krv_2dengine.h>
#include <krv/krv_error.h>

namespace {

template <class Pixel>
int BlendImage(Pixel* a, Pixel* b, Pixel* out, int width, int height, int level) {
    if (a == nullptr || b == nullptr || out == nullptr) return KRV_ERR_NO_PICTURE;
    if (width <= 0 || height <= 0) return 0;
    long n = static_cast<long>(width) * height;
    for (long i = 0; i < n; ++i) out[i] = Krv_2DEngineBlendColor(a[i], b[i], level);
    return 0;
}

}  // namespace

int Krv_2DEngineBlendImage(unsigned int* a, unsigned int* b, unsigned int* out, int width, int height, int level) {
    return BlendImage(a, b, out, width, height, level);
}

int Krv_2DEngineBlendImage(unsigned short* a, unsigned short* b, unsigned short* out, int width, int height,
                           int level) {
    return BlendImage(a, b, out, width, height, level);
}
