// Fuzz target: the raster operations of the image library with the sizes, fractions,
// angles and levels a caller may pass: a small picture of any depth made from the input,
// then the effects record, rotations, resampling, blurs and drawing. Nothing may be read
// or written out of bounds, and refused sizes must come back as failures.
#include "../imagepdf_heap.h"

#include <klimage/kl_bitmap_ops.h>
#include <klimage/kl_effects.h>
#include <klimage/kl_gauss.h>
#include <klimage/kl_image.h>
#include <klimage/kl_resample.h>
#include <klimage/kl_rotate.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

// Reads parameters from the front of the input; zeros once it runs out.
struct Params {
    const uint8_t* p;
    size_t n, at = 0;
    // Past the end this returns 0 without moving on, so Signed and Word give 0 as well and a short
    // input still sets every parameter.
    int Byte() { return at < n ? p[at++] : 0; }
    int Signed() { return static_cast<int8_t>(Byte()); }
    int Word() { return static_cast<int16_t>(Byte() | Byte() << 8); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEngineHeap();
    if (size < 8 || size > 4096) return 0;
    Params in{data, size};
    const int depths[4] = {1, 4, 8, 16};
    // The declarators run in order, so bytes 47, 48 and 2 give a width of 48, a height of 1 and 8
    // bits.
    int w = 1 + in.Byte() % 48, h = 1 + in.Byte() % 48, bits = depths[in.Byte() % 4];
    KlImage image;
    if (!image.CreateBlank(w, h, bits)) return 0;
    uint8_t* block = reinterpret_cast<uint8_t*>(image.bitmap);
    // The first 40 bytes stay as CreateBlank left them. The fill draws on the same input as the
    // settings below, so a large picture can use it up and leave them zero. From then on each byte
    // is just its offset's low eight bits: offset 300 gets 44.
    for (int i = 40, total = image.TotalBytes(); i < total; ++i) block[i] = static_cast<uint8_t>(in.Byte() ^ i);
    if (in.Byte() & 1) {
        image.SetMask(KlMaskCreate(w, h, true));
        if (image.mask) memset(KlBitmapPixels(image.mask), in.Byte(), static_cast<size_t>(w) * h);
    }

    KlImageEffects e;
    e.flags = static_cast<uint8_t>(in.Byte());
    e.flags2 = static_cast<uint8_t>(in.Byte());
    // Runs from -3.2 to 3.175, so crops can be negative or greater than 1.
    for (double& c : e.crop) c = in.Signed() / 40.0;
    e.transparent_colour = in.Word() << 8 | in.Byte();
    e.contrast = static_cast<int16_t>(in.Signed());
    e.brightness = static_cast<int16_t>(in.Signed());
    // The remainder keeps the sign, giving -399 to 399.
    e.blur_radius = static_cast<int16_t>(in.Word() % 400);
    e.opacity = static_cast<uint16_t>(in.Byte());
    e.tint = in.Word() << 8;
    e.shadow_colour = in.Word();
    e.shadow_transparency = static_cast<int16_t>(in.Signed());
    e.shadow_size = static_cast<int16_t>(in.Byte() % 64);
    e.shadow_angle = static_cast<int16_t>(in.Word());
    e.shadow_distance = static_cast<int16_t>(in.Byte() % 64);
    image.ApplyEffects(&e, false);
    // The effects can leave the image without a bitmap, and the steps below need one.
    if (!image.bitmap) return 0;

    int angle = in.Word();
    // Up to 719 degrees either way: -1000 becomes -280.
    image.Rotate(angle % 720);
    // Rotation may drop or enlarge the bitmap, so it is tested again; the area limit keeps the
    // scaling and drawing quick.
    if (image.bitmap && image.bitmap->width * image.bitmap->height < 20000) {
        int tw = 1 + in.Byte() % 80, th = 1 + in.Byte() % 80;
        KlBitmap* m = nullptr;
        // The last four numbers ignore the bitmap's size, so they can exceed it.
        KlBitmap* s = KlScaleBitmapRegion(image.bitmap, tw, th, in.Byte() % 8, in.Byte() % 8, in.Byte() % 64,
                                          in.Byte() % 64, image.mask, &m);
        KlBitmap* a = KlAreaScaleRegion(image.bitmap, tw, th, in.Byte() % 8, in.Byte() % 8, 0, 0);
        KlBitmap* q = KlQuarterTurnNew(image.bitmap, 90 * (in.Byte() % 4));
        if (s && s->bit_count == 16) {
            KlDrawRotated3Masked(s, in.Signed(), in.Signed(), image.bitmap, in.Word(), in.Word(), in.Word(), image.mask,
                                 in.Byte() & 1, in.Byte() & 2);
            KlDrawRotatedMasked(s, in.Signed(), in.Signed(), image.bitmap, in.Word(), image.mask, false, true);
            KlBitmapBlurLevel(s, in.Byte());
            KlBitmapSharpenLevel(s, in.Byte());
            // Source and destination are the same bitmap, and extents up to 16 can exceed it, as
            // tw and th may be 1.
            KlStretchBlend(s, 0, 0, 1 + in.Byte() % 16, 1 + in.Byte() % 16, s, 0, 0, 1 + in.Byte() % 16,
                           1 + in.Byte() % 16, nullptr);
        }
        KlBitmap* r = nullptr;
        KlBitmap* rm = nullptr;
        if (KlRotateToNewBitmap(&r, &rm, image.bitmap, in.Signed(), in.Signed(), in.Word(), image.mask, false, false)) {
            KlBitmapFree(r, false);
            KlBitmapFree(rm, false);
        }
        // s was the drawing target until here. Some of these may still be null, such as m when no
        // mask was made.
        for (KlBitmap* b : {m, s, a, q}) KlBitmapFree(b, false);
    }
    image.Resize(1 + in.Byte() % 64, 1 + in.Byte() % 64);
    return 0;
}
