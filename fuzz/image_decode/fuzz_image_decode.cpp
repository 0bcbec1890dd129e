// Fuzz target: every codec of the image library over a memory stream: its information
// reader, then a decode at its own size and at a small page size (malformed data must
// come back as a failure, and nothing may be read or written out of bounds).
#include "../imagepdf_heap.h"

#include <klimage/kl_bmp.h>
#include <klimage/kl_gif.h>
#include <klimage/kl_image.h>
#include <klimage/kl_pcx.h>
#include <klimage/kl_png.h>
#include <klimage/kl_stream.h>
#include <klimage/kl_tiff.h>

#include <cstdint>
#include <initializer_list>

namespace {

enum Codec { kPng, kBmp, kGif, kPcx, kWbmp, kTiff };

KlBitmap* DecodeWith(Codec codec, KlInputStream* s, int target, KlBitmap** mask) {
    KlImageEffects none;
    switch (codec) {
    case kPng: return KlPngDecode(s, target, target, &none, 0, mask);
    case kBmp: return KlBmpDecode(s, target, target, &none, 0, false, mask);
    case kGif: return KlGifDecode(s, target, target, &none, 0, mask);
    case kPcx: return KlPcxDecode(s);
    case kWbmp: return KlWbmpDecode(s);
    case kTiff: return KlTiffDecode(s, target, target, 0);
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEngineHeap();
    if (size == 0 || size > (1 << 20)) return 0;
    int n = static_cast<int>(size);
    using Info = int (*)(const uint8_t*, int, KlImageInfo*);
    const Info infos[] = {KlPngInfoFromMemory, KlBmpInfoFromMemory, KlGifInfoFromMemory,
                          KlPcxInfoFromMemory, KlWbmpInfoFromMemory, KlTiffInfoFromMemory};
    for (Codec codec : {kPng, kBmp, kGif, kPcx, kWbmp, kTiff}) {
        // Keep pictures small enough to decode quickly.
        KlImageInfo info{};
        if (infos[codec](data, n, &info) && (info.width > 2048 || info.height > 2048)) continue;
        for (int target : {0, 16}) {
            KlMemoryInputStream s;
            if (!s.Init(data, 0, n)) return 0;
            KlBitmap* mask = nullptr;
            KlBitmap* b = DecodeWith(codec, &s, target, &mask);
            if (b && codec == kBmp) {
                int out = 0;
                KlHeapFree(KlBmpEncodeToMemory(b, &out));
                KlHeapFree(KlPngEncodeToMemory(b, -1, &out, b->bit_count > 8 ? mask : nullptr));
            }
            KlBitmapFree(b, false);
            KlBitmapFree(mask, false);
        }
    }
    // The zlib-wrapped forms.
    KlBitmap* mask = nullptr;
    KlBitmapFree(KlBmpDecodeMemory(data, n, 0, 0, 0, nullptr, 0, true, &mask), false);
    KlBitmapFree(mask, false);
    return 0;
}
