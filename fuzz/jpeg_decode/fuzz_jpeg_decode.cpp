// Fuzz target: the JPEG path over a memory stream: information, then a decode at a small
// page size and at the stored size (libjpeg errors must come back as failures).
#include "../imagepdf_heap.h"

#include <klimage/kl_image.h>
#include <klimage/kl_jpeg.h>
#include <klimage/kl_stream.h>

#include <cstdint>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEngineHeap();
    if (size > (1 << 20)) return 0;
    KlImageInfo info{};
    KlJpegInfoFromMemory(data, static_cast<int>(size), &info);
    // Keep pictures small enough to decode quickly.
    if (info.width > 2048 || info.height > 2048) return 0;
    KlImageEffects none;
    for (int target : {0, 64}) {
        KlMemoryInputStream s;
        if (!s.Init(data, 0, static_cast<long>(size))) return 0;
        KlBitmap* mask = nullptr;
        KlBitmap* b = KlJpegDecode(&s, target, target, &none, 0, &mask);
        if (b) {
            int n = 0;
            uint8_t* jpeg = KlJpegEncodeToMemory(b, &n);
            KlHeapFree(jpeg);
        }
        KlBitmapFree(b, false);
        KlBitmapFree(mask, false);
    }
    return 0;
}
