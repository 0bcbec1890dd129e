// The WBMP decoder (see kl_pcx.h): type 0 only, one bit a pixel, 1 white; the header is
// valid only when the file holds exactly its rows, up to kKlWbmpMaxSide on each side. Fed by the
// image object's WBMP entries; feeds bitmaps.
#include "klimage/kl_pcx.h"

#include "klimage/kl_codec.h"
#include "klimage/kl_error.h"
#include "klimage/kl_image.h"
#include "klimage/kl_image_type.h"
#include "klimage/kl_stream.h"

#include <cstring>

namespace {

bool ReadHeader(KlInputStream* s, uint32_t* w, uint32_t* h) {
    int type = s->ReadByte();
    s->ReadByte();
    if (type != 0) return false;
    *w = KlWbmpReadInt(s);
    *h = KlWbmpReadInt(s);
    if (*w == 0 || *h == 0 || *w > kKlWbmpMaxSide || *h > kKlWbmpMaxSide) return false;
    int64_t expected = static_cast<int64_t>(*h) * ((*w + 7) / 8) + 6;
    return s->GetSize() + (*w < 128) + (*h < 128) == expected;
}

}  // namespace

int KlWbmpReadInfo(KlInputStream* stream, KlImageInfo* info) {
    uint32_t w = 0, h = 0;
    if (!ReadHeader(stream, &w, &h)) return 0;
    info->type = 7;
    info->width = static_cast<int32_t>(w);
    info->height = static_cast<int32_t>(h);
    info->transparent = -1;
    info->bits_per_pixel = 1;
    return 1;
}

int KlWbmpInfoFromFile(KlFile* file, int length, KlImageInfo* info) {
    return KlCodecInfoFromFile(file, length, info, KlWbmpReadInfo);
}
int KlWbmpInfoFromMemory(const uint8_t* data, int length, KlImageInfo* info) {
    return KlCodecInfoFromMemory(data, length, info, KlWbmpReadInfo);
}
int KlWbmpInfoFromStorage(CompoundStream* stream, int length, int start, KlImageInfo* info) {
    return KlCodecInfoFromStorage(stream, length, start, info, KlWbmpReadInfo);
}

KlBitmap* KlWbmpDecode(KlInputStream* stream) {
    uint32_t w = 0, h = 0;
    if (!stream || !ReadHeader(stream, &w, &h)) {
        KlSetLastError(kKlErrorInvalid);
        return nullptr;
    }
    KlBitmap* b = KlCodecBitmap(static_cast<int>(w), static_cast<int>(h), 1);
    if (!b) {
        KlSetLastError(kKlErrorMemory);
        return nullptr;
    }
    uint8_t* pal = KlBitmapPalette(b);
    memset(pal, 0, 8);
    memset(pal + 4, 255, 3);
    int row = static_cast<int>((w + 7) / 8);
    for (uint32_t y = 0; y < h; ++y) stream->Read(KlBitmapPixels(b) + static_cast<size_t>(y) * row, row);
    return b;
}
