// Image type detection (see kl_image_type.h). The tests run in a fixed order because
// they overlap ("BM" also passes the plain-metafile test; compressed metafiles are told
// apart before compressed bitmaps). Fed by the image object; feeds its dispatch.
#include "klimage/kl_image_type.h"

#include "klimage/kl_stream.h"

#include <klcommon/kl_try.h>

#include <cstring>

namespace {

constexpr int kWorkArea = 108;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr uint32_t kEmfSignature = 0x464D4520u;   // " EMF" at offset 40

bool PlainMetafile(const uint8_t* w) {
    uint16_t type = U16(w), version = U16(w + 4);
    return (type == 1 || type == 2) && (version == 0x0100 || version == 0x0300) && U16(w + 2) == 9;
}

bool CoreDib(const uint8_t* w) {
    uint16_t bits = U16(w + 10);
    return U32(w) == 12 && U16(w + 8) == 1 && (bits == 1 || bits == 4 || bits == 8 || bits == 24);
}

int32_t TypeOfInflated(const uint8_t* w) {
    if (U32(w + 40) == kEmfSignature) return kKlTypeZEmf;
    if (U32(w) == kPlaceableKey || PlainMetafile(w)) return kKlTypeZWmf;
    if (U16(w) == 0x4D42) return kKlTypeZBmp;
    if (U32(w) == 40 || CoreDib(w)) return kKlTypeZDib;
    return kKlTypeUnknown;
}

int32_t CompressedType(const uint8_t* bytes, int count) {
    // The stream's window comes from the engine heap, whose fatal error may leave this
    // frame: the stream sits in a frame holder.
    KlFrameObject<KlInflateMemoryInputStream> z;
    z.Make();
    uint8_t w[kWorkArea];
    int32_t type = kKlTypeUnknown;
    if (z->Init(bytes, 0, count, true) && z->Read(w, kWorkArea) >= kWorkArea) type = TypeOfInflated(w);
    z.Destroy();
    return type;
}

}  // namespace

int32_t KlImageTypeFromData(const uint8_t* bytes, int count, int64_t total) {
    if (!bytes || count <= 0 || total < 4) return kKlTypeUnknown;
    if (count >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return kKlTypeJpeg;
    if (count >= 6 && (memcmp(bytes, "GIF87a", 6) == 0 || memcmp(bytes, "GIF89a", 6) == 0))
        return kKlTypeGif;
    uint8_t w[kWorkArea] = {};
    memcpy(w, bytes, count < kWorkArea ? count : kWorkArea);
    if (U16(w) == 0x4D42) return kKlTypeBmp;
    if (U32(w) == 40 || CoreDib(w)) return kKlTypeDib;
    if (count >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        return kKlTypePng;
    if (U32(w) == kPlaceableKey || (PlainMetafile(w) && U32(w + 6) != 0)) return kKlTypeWmf;
    if (U32(w + 40) == kEmfSignature) return kKlTypeEmf;
    if (U32(w) == 0x2A004D4Du || U32(w) == 0x002A4949u) return kKlTypeTiff;
    if (KlWbmpDetect(w, count < kWorkArea ? count : kWorkArea, total)) return kKlTypeWbmp;
    if (w[0] == 0x0A && (w[1] == 0 || (w[1] >= 2 && w[1] <= 5))) return kKlTypePcx;
    return CompressedType(bytes, count);
}

uint32_t KlWbmpReadInt(KlInputStream* stream) {
    uint32_t value = 0;
    // Five bytes carry 32 bits; a longer run is malformed and would only overflow.
    for (int i = 0; i < 5; ++i) {
        int b = stream->ReadByte();
        if (b < 0) break;
        value = value * 128 + (b & 0x7F);
        if (!(b & 0x80)) break;
    }
    return value;
}

bool KlWbmpDetect(const uint8_t* bytes, int count, int64_t total) {
    KlMemoryInputStream s;
    if (!s.Init(bytes, 0, count)) return false;
    int type = s.ReadByte();
    s.ReadByte();
    if (type != 0) return false;
    // A bound on the total keeps the sum below from overflowing for whatever size a
    // caller reports.
    if (total < 0 || total > kKlWbmpMaxSide * (kKlWbmpMaxSide / 8) + 6) return false;
    int64_t w = KlWbmpReadInt(&s), h = KlWbmpReadInt(&s);
    if (w > kKlWbmpMaxSide || h > kKlWbmpMaxSide) return false;
    return total + (w < 128) + (h < 128) == h * ((w + 7) / 8) + 6;
}

int32_t KlImageTypeFromExtension(const char* path) {
    if (!path) return kKlTypeUnknown;
    const char* dot = strrchr(path, '.');
    const char* from = dot ? dot : path;
    char ext[9] = {};
    for (int i = 0; i < 8 && from[i]; ++i) {
        char c = from[i];
        ext[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    struct Rule { const char* text; int32_t type; };
    static const Rule kRules[] = {
        {".jpg", kKlTypeJpeg}, {".jpeg", kKlTypeJpeg}, {".bmp", kKlTypeBmp}, {".gif", kKlTypeGif},
        {".png", kKlTypePng},  {".wmf", kKlTypeWmf},   {".emf", kKlTypeEmf}, {".tif", kKlTypeTiff},
        {".tiff", kKlTypeTiff}, {".wbmp", kKlTypeWbmp}, {".pcx", kKlTypePcx},
    };
    for (const Rule& r : kRules)
        if (strstr(ext, r.text)) return r.type;
    return kKlTypeUnknown;
}

int32_t KlImageTypeFromPath(const char* path) { return KlImageTypeFromExtension(path); }
