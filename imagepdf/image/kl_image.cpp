// The image object and its loading front-end (see kl_image.h): type detection of a file,
// the codec table, the current decode file, adoption of bitmaps and masks, blank pages,
// the encode dispatch, the decode options and the codec state base. Fed by the
// image-to-PDF job; feeds the codecs and the PDF writer.
#include "klimage/kl_image.h"

#include "klimage/kl_bmp.h"
#include "klimage/kl_error.h"
#include "klimage/kl_gif.h"
#include "klimage/kl_jpeg.h"
#include "klimage/kl_pcx.h"
#include "klimage/kl_png.h"
#include "klimage/kl_tiff.h"
#include "klimage/kl_stream.h"
#include "klimage/kl_image_ops.h"

#include <compound/compound_storage.h>

#include <bmvinterface2/bmv_port.h>
#include <klcommon/kl_engine.h>
#include <klcommon/kl_file.h>
#include <klcommon/kl_heap.h>
#include <klcommon/kl_rect.h>
#include <klcommon/kl_task.h>
#include <klcommon/kl_try.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kHeadBytes = 256;

// One slot, so one file decode at a time. DecodeAs fills it, the inflating BMP pass reads it
// through KlImageDecodeFile, and RunCodec empties it on both the normal and the exception path.
KlFile* g_decode_file = nullptr;   // the file of the decode in progress

// What a codec decode returns to the front-end.
struct DecodeResult {
    KlBitmap* bitmap = nullptr;
    KlBitmap* mask = nullptr;
    // Starts as a failure, so a decode whose stream could not be set up, and whose codec therefore
    // never runs, still reports no picture.
    uint32_t status = kKlStatusNoPicture;
};

// Built by position as {w, h, scale, effects}, so the field order matters. effects may be null.
struct DecodeRequest {
    int width, height, scale;
    const KlImageEffects* effects;
};

// One entry per image type that has a codec; types without an entry decode to status 2
// and give no information.
struct CodecEntry {
    int32_t type;
    int (*info)(KlFile* file, int size, KlImageInfo* info);
    void (*decode)(KlInputStream* stream, const DecodeRequest& request, DecodeResult* result);
    bool reads_offset;   // false: the codec reads the whole file from its first byte
};

// The adapters give every codec the one signature the table needs. The codecs here take effects
// before scale, the reverse of the order in DecodeRequest.
void JpegDecode(KlInputStream* stream, const DecodeRequest& r, DecodeResult* out) {
    out->bitmap = KlJpegDecode(stream, r.width, r.height, r.effects, r.scale, &out->mask);
    out->status = out->bitmap ? kKlStatusOk : kKlStatusNoPicture;
}

void PngDecode(KlInputStream* stream, const DecodeRequest& r, DecodeResult* out) {
    out->bitmap = KlPngDecode(stream, r.width, r.height, r.effects, r.scale, &out->mask);
    out->status = out->bitmap ? kKlStatusOk : kKlStatusNoPicture;
}

// BMP and DIB: a plain read first, then the same over the inflated source when that
// gives nothing; the zlib-wrapped types go straight to the inflated source.
void BmpDecodeAs(KlInputStream* stream, const DecodeRequest& r, DecodeResult* out, bool wrapped, bool top_first) {
    // For a wrapped type the bitmap is still null from DecodeResult, so control falls through to
    // the inflating pass below.
    if (!wrapped) out->bitmap = KlBmpDecode(stream, r.width, r.height, r.effects, r.scale, top_first, &out->mask);
    if (out->bitmap) {
        out->status = kKlStatusOk;
        return;
    }
    // The second pass inflates the same bytes, from the file or from memory.
    int kind = stream->GetKind();
    // Declared outside the try scope so that both ways out can destroy them. At most one is made,
    // chosen by the kind of the source.
    KlFrameObject<KlInflateFileInputStream> zf;
    KlFrameObject<KlInflateMemoryInputStream> zm;
    KlFrameObject<KlInflateStorageInputStream> zs;
    KlTryFrame frame;
    bib_try(frame) {
        KlInputStream* z = nullptr;
        if (kind == kKlStreamMemory) {
            // start and end count from the base pointer, so start is taken off the data pointer
            // before the same range is handed on.
            if (zm.Make()->Init(stream->GetData() - stream->start, stream->start, stream->end, false)) z = zm.get();
        } else if (kind == kKlStreamStorage) {
            // The cast rests on the kind tested just above. The plain pass may have moved the
            // entry, so it is put back to the start of the range.
            CompoundStream* entry = static_cast<KlStorageInputStream*>(stream)->Storage();
            entry->Seek(stream->start);
            if (zs.Make()->Init(entry, stream->start, stream->end, true)) z = zs.get();
        } else if (zf.Make()->Init(KlImageDecodeFile(), stream->start, stream->end, true)) {
            z = zf.get();
        }
        // When no inflating stream could be set up the bitmap stays null, which becomes the
        // no-picture status at the end.
        if (z) out->bitmap = KlBmpDecode(z, r.width, r.height, r.effects, r.scale, top_first, &out->mask);
    }
    // A long jump runs no destructors, so the streams are destroyed by hand before the exception
    // goes on to the frame in RunCodec.
    bib_catch(frame) {
        zf.Destroy();
        zm.Destroy();
        zs.Destroy();
        KlRethrow(frame.owner);
    }
    KlTryEnd(&frame);
    zf.Destroy();
    zm.Destroy();
    zs.Destroy();
    out->status = out->bitmap ? kKlStatusOk : kKlStatusNoPicture;
}
// BmpDecode serves both BMP and DIB. Only the zlib-wrapped DIB asks for top_first.
void BmpDecode(KlInputStream* s, const DecodeRequest& r, DecodeResult* o) { BmpDecodeAs(s, r, o, false, false); }
void ZBmpDecode(KlInputStream* s, const DecodeRequest& r, DecodeResult* o) { BmpDecodeAs(s, r, o, true, false); }
void ZDibDecode(KlInputStream* s, const DecodeRequest& r, DecodeResult* o) { BmpDecodeAs(s, r, o, true, true); }

void GifDecode(KlInputStream* stream, const DecodeRequest& r, DecodeResult* out) {
    out->bitmap = KlGifDecode(stream, r.width, r.height, r.effects, r.scale, &out->mask);
    out->status = out->bitmap ? kKlStatusOk : kKlStatusNoPicture;
}

// Size, scale and effects of the request are not passed on and no mask is delivered; RunCodec
// applies the effects to the finished bitmap afterwards.
void PcxDecode(KlInputStream* stream, const DecodeRequest&, DecodeResult* out) {
    out->bitmap = KlPcxDecode(stream);
    out->status = out->bitmap ? kKlStatusOk : kKlStatusNoPicture;
}

void WbmpDecode(KlInputStream* stream, const DecodeRequest&, DecodeResult* out) {
    out->bitmap = KlWbmpDecode(stream);
    out->status = out->bitmap ? kKlStatusOk : kKlStatusNoPicture;
}

// Takes the size and scale but neither effects nor a mask, so the effects are left to RunCodec
// here too.
void TiffDecode(KlInputStream* stream, const DecodeRequest& r, DecodeResult* out) {
    out->bitmap = KlTiffDecode(stream, r.width, r.height, r.scale);
    out->status = out->bitmap ? kKlStatusOk : kKlStatusNoPicture;
}

const CodecEntry kCodecs[] = {
    {kKlTypeJpeg, KlJpegInfoFromFile, JpegDecode, true},
    {kKlTypePng, KlPngInfoFromFile, PngDecode, true},
    {kKlTypeGif, KlGifInfoFromFile, GifDecode, true},
    {kKlTypeBmp, KlBmpInfoFromFile, BmpDecode, true},
    {kKlTypePcx, KlPcxInfoFromFile, PcxDecode, true},
    {kKlTypeWbmp, KlWbmpInfoFromFile, WbmpDecode, true},
    {kKlTypeTiff, KlTiffInfoFromFile, TiffDecode, true},
    {kKlTypeDib, KlBmpInfoFromFile, BmpDecode, true},
    {kKlTypeZBmp, KlBmpInfoFromFile, ZBmpDecode, true},
    {kKlTypeZDib, KlBmpInfoFromFile, ZDibDecode, true},
};

// Kept out of line: inlined into DecodeAs, its loop would live across that scope's setjmp.
[[gnu::noinline]] const CodecEntry* FindCodec(int32_t type) {
    // A linear search over a handful of rows. A null result is normal: the metafile types, for
    // one, have no row, and each caller turns null into a failure.
    for (const CodecEntry& c : kCodecs)
        if (c.type == type) return &c;
    return nullptr;
}

// Leaves the file at its first byte, so a caller that wants another position must seek after this
// call, as DecodeAtOffset does.
long FileSize(KlFile* file) {
    KlFileSeek(file, 0, 2);
    long size = KlFileTell(file);
    KlFileSeek(file, 0, 0);
    return size;
}

// Detection over the 256 bytes at the file's current position (zeros past its end).
int32_t DetectOpenFile(KlFile* file, long total, const char* path) {
    // Also the answer when the head block cannot be allocated, in which case the extension
    // decides.
    int32_t type = kKlTypeUnknown;
    uint8_t* head = static_cast<uint8_t*>(KlHeapAlloc(kHeadBytes));
    if (head) {
        memset(head, 0, kHeadBytes);
        KlFileRead(file, head, kHeadBytes);
        // The length given is always 256, so the real size travels separately: a 40-byte file
        // yields 40 bytes, 216 zeros and a total of 40.
        type = KlImageTypeFromData(head, kHeadBytes, total);
        KlHeapFree(head);
    }
    // The name is asked only when the bytes say nothing, so a wrong extension does not override
    // recognised content.
    if (type == kKlTypeUnknown) type = KlImageTypeFromExtension(path);
    return type;
}

// Opens a source for reading. What is not a regular file (a directory, a FIFO, a
// device) is refused before anything reads it: a directory reports a size of LONG_MAX
// and a FIFO would block the job.
KlFile* OpenSource(const char* path) {
    // The tests run left to right: a null or empty path is never looked up, and a path that is not
    // a regular file is never opened.
    KlFile* file = path && *path && KlFileIsRegular(path) ? KlFileOpen(path, "rb", 0) : nullptr;
    if (!file) KlSetLastError(kKlErrorInvalid);
    return file;
}

void CloseDecodeFile() {
    KlFileClose(g_decode_file);
    // Cleared so that KlImageDecodeFile does not hand out a closed file between decodes.
    g_decode_file = nullptr;
}

}  // namespace

KlFile* KlImageDecodeFile() { return g_decode_file; }

namespace {
bool RunCodec(KlImage* image, const CodecEntry* codec, KlInputStream* stream, const DecodeRequest& request);
}  // namespace

// ---------------------------------------------------------------- KlImageEffects

void KlImageEffects::SetTransparentColour(int32_t c) {
    transparent_colour = c;
    // -1 is the value for off, which leaves 0 usable as a colour. The other setters below follow
    // the same pattern: store the value, then raise or drop its flag.
    flags = c == -1 ? flags & ~kKlEffectTransparent : flags | kKlEffectTransparent;
}
bool KlImageEffects::GetTransparentColour(int32_t* c) const {
    // Like the getters below, writes the output only when the effect is on; otherwise the caller's
    // variable keeps its old value, so the result must be tested first.
    if (flags & kKlEffectTransparent) *c = transparent_colour;
    return flags & kKlEffectTransparent;
}
void KlImageEffects::SetUnreadValue(int16_t v) {
    unread_value = v;
    flags = v == 0 ? flags & ~kKlEffectUnread : flags | kKlEffectUnread;
}
bool KlImageEffects::GetUnreadValue(int16_t* v) const {
    if (flags & kKlEffectUnread) *v = unread_value;
    return flags & kKlEffectUnread;
}
void KlImageEffects::SetCrop(double l, double t, double r, double b) {
    crop[0] = l; crop[1] = t; crop[2] = r; crop[3] = b;
    // Only four zeros switch the crop off. A crop of 0.1 on the left and 0 elsewhere keeps the
    // flag raised.
    bool none = l == 0 && t == 0 && r == 0 && b == 0;
    flags = none ? flags & ~kKlEffectCrop : flags | kKlEffectCrop;
}
bool KlImageEffects::GetCrop(double out[4]) const {
    if (flags & kKlEffectCrop) memcpy(out, crop, sizeof crop);
    return flags & kKlEffectCrop;
}
void KlImageEffects::SetContrast(int16_t v) {
    contrast = v;
    // Contrast, brightness, blur and shadow have their bits in flags2, the others in flags, so a
    // test for any effect has to look at both words.
    flags2 = v == 0 ? flags2 & ~kKlEffect2Contrast : flags2 | kKlEffect2Contrast;
}
bool KlImageEffects::GetContrast(int16_t* v) const {
    if (flags2 & kKlEffect2Contrast) *v = contrast;
    return flags2 & kKlEffect2Contrast;
}
void KlImageEffects::SetBrightness(int16_t v) {
    brightness = v;
    flags2 = v == 0 ? flags2 & ~kKlEffect2Brightness : flags2 | kKlEffect2Brightness;
}
bool KlImageEffects::GetBrightness(int16_t* v) const {
    if (flags2 & kKlEffect2Brightness) *v = brightness;
    return flags2 & kKlEffect2Brightness;
}
void KlImageEffects::SetBlur(int16_t v) {
    blur_radius = v;
    flags2 = v == 0 ? flags2 & ~kKlEffect2Blur : flags2 | kKlEffect2Blur;
}
bool KlImageEffects::GetBlur(int16_t* v) const {
    if (flags2 & kKlEffect2Blur) *v = blur_radius;
    return flags2 & kKlEffect2Blur;
}
void KlImageEffects::SetOpacity(uint16_t percent) {
    // 250 is stored as 100. 0 switches the effect off rather than making the picture invisible.
    opacity = percent > 100 ? 100 : percent;
    flags = opacity == 0 ? flags & ~kKlEffectOpacity : flags | kKlEffectOpacity;
}
bool KlImageEffects::GetOpacity(uint16_t* percent) const {
    if (flags & kKlEffectOpacity) *percent = opacity;
    return flags & kKlEffectOpacity;
}
void KlImageEffects::SetShadow(int32_t colour, int16_t transparency, int16_t size, int16_t angle,
                               int16_t distance) {
    shadow_colour = colour;
    shadow_transparency = transparency;
    shadow_size = size;
    shadow_angle = angle;
    shadow_distance = distance;
    // The colour alone decides whether there is a shadow; the other four values are stored even
    // when -1 switches it off.
    flags2 = colour == -1 ? flags2 & ~kKlEffect2Shadow : flags2 | kKlEffect2Shadow;
}
bool KlImageEffects::GetShadow(int32_t* colour) const {
    if (flags2 & kKlEffect2Shadow) *colour = shadow_colour;
    return flags2 & kKlEffect2Shadow;
}
// The two tints are tested by value, because they are not covered by the flag words.
bool KlImageEffects::AllOff() const { return flags == 0 && flags2 == 0 && tint == 0 && inverse_tint == 0; }

// ---------------------------------------------------------------- sources and contexts

void KlImageSource::Release() {
    // Bit 0 of flags marks data that belongs to someone else: the pointer is forgotten but the
    // block is not freed.
    if (!(flags & 1)) KlHeapFree(data);
    data = nullptr;
    length = 0;
    tag = -1;
}

void KlDecoderContext::Release() {
    // Taken by reference, so the null is written back into the array and a second Release does not
    // free a buffer twice.
    for (void*& b : buffers) {
        KlHeapFree(b);
        b = nullptr;
    }
    // The stream is closed but not deleted here.
    if (stream) stream->Close();
    stream = nullptr;
    status = 0;
}

// ---------------------------------------------------------------- KlImage

KlImage::KlImage() = default;
// Reduced to 0 or 1. CreateBitmap uses it to choose the heap and records it beside the bitmap, so
// that the bitmap is freed to the same heap.
KlImage::KlImage(int system) : system_heap(system ? 1 : 0) {}

KlImage::~KlImage() {
    Clear(true);
    delete source;
    source = nullptr;
}

bool KlImage::GetInfo(const char* path, KlImageInfo* info) {
    // Saved before the file is touched. A probe that succeeds puts the old error back, while a
    // failed one leaves its own error for the caller.
    int32_t remembered = KlLastError;
    info->type = 0;
    KlFile* file = OpenSource(path);
    if (!file) return false;
    long size = FileSize(file);
    int32_t type = DetectOpenFile(file, size, path);
    // Detection has moved the position past the head, and the codec's probe is to start from the
    // first byte.
    KlFileSeek(file, 0, 0);
    // Defaults set before the codec runs, which may overwrite them. The type is filled in even
    // when the call then fails for want of a codec.
    info->type = type;
    info->page_count = 1;
    info->x_dpi = info->y_dpi = 96;
    const CodecEntry* codec = FindCodec(type);
    if (!codec || !codec->info) {
        KlFileClose(file);
        return false;
    }
    int ok = codec->info(file, static_cast<int>(size), info);
    KlFileClose(file);
    if (ok && KlLastError != remembered) KlLastError = remembered;
    return ok != 0;
}

bool KlImage::Decode(const char* path, int32_t offset, int w, int h, int scale,
                     const KlImageEffects* effects, const void* rect) {
    KlTask* task = KlCurrentTask();
    // The task's may_yield is held at 0 for the length of the decode and raised again only if it
    // was set on entry.
    uint8_t was = task ? task->may_yield : 0;
    if (task) task->may_yield = 0;
    bool ok = DecodeAtOffset(path, offset, w, h, scale, effects, rect);
    if (task && was) task->may_yield = 1;
    return ok;
}

bool KlImage::DecodeAtOffset(const char* path, int32_t offset, int w, int h, int scale,
                             const KlImageEffects* effects, const void* rect) {
    KlFile* file = OpenSource(path);
    if (!file) {
        status = kKlStatusNoPicture;
        return false;
    }
    long size = FileSize(file);
    // An offset equal to the size is accepted. Detection then sees only zeros, so the type may
    // have to come from the extension.
    if (offset < 0 || offset > size) {
        KlFileClose(file);
        status = kKlStatusNoPicture;
        return false;
    }
    // Has to follow FileSize, which rewinds; detection reads from the current position.
    KlFileSeek(file, offset, 0);
    int32_t type = DetectOpenFile(file, size, path);
    KlFileClose(file);
    return DecodeAs(path, offset, type, w, h, scale, effects, rect);
}

bool KlImage::DecodeAs(const char* path, int32_t offset, int32_t type, int w, int h, int scale,
                       const KlImageEffects* effects, const void* rect) {
    // The rectangle counts only when a side is missing, and then replaces both: w 0 and h 50 do
    // not keep the 50.
    if (rect && (w == 0 || h == 0)) {
        KlRect r;
        // The KlRect lies four bytes into the block and is copied out, so the block needs no
        // particular alignment. Edges may come in either order: left 10, right 110, top 50, bottom
        // 20 give 100 by 30.
        memcpy(&r, static_cast<const uint8_t*>(rect) + 4, sizeof r);
        w = abs(r.right - r.left);
        h = abs(r.bottom - r.top);
    }
    // Read after the decode's scope, which a long jump may leave.
    const CodecEntry* volatile codec = FindCodec(type);
    if (!codec) {
        status = kKlStatusNoPicture;
        return false;
    }
    // From here on RunCodec is what closes the file, so a new early return between here and that
    // call would have to call CloseDecodeFile itself.
    g_decode_file = OpenSource(path);
    if (!g_decode_file) {
        status = kKlStatusNoPicture;
        return false;
    }
    long size = FileSize(g_decode_file);
    long start = codec->reads_offset ? offset : 0;
    KlFrameObject<KlFileInputStream> stream;
    stream.Make();
    // If this fails RunCodec gets a null stream, skips the codec, reports no picture and still
    // closes the file.
    bool ready = stream->Init(g_decode_file, start, size);
    return RunCodec(this, codec, ready ? stream.get() : nullptr, DecodeRequest{w, h, scale, effects});
}

bool KlImage::DecodeMemory(const uint8_t* bytes, int length, int32_t type, int w, int h, int scale,
                           const KlImageEffects* effects) {
    if (!bytes || length <= 0) {
        status = kKlStatusNoPicture;
        return false;
    }
    // A type given by the caller is used as it is; only an unknown one is worked out from the
    // bytes.
    if (type == kKlTypeUnknown) type = KlImageTypeFromData(bytes, length, length);
    const CodecEntry* codec = FindCodec(type);
    if (!codec) {
        status = kKlStatusNoPicture;
        return false;
    }
    KlFrameObject<KlMemoryInputStream> stream;
    stream.Make();
    bool ready = stream->Init(bytes, 0, length);
    return RunCodec(this, codec, ready ? stream.get() : nullptr, DecodeRequest{w, h, scale, effects});
}

bool KlImage::GetInfoFromMemory(const uint8_t* bytes, int length, KlImageInfo* info) {
    info->type = 0;
    if (!bytes || length <= 0) return false;
    int32_t remembered = KlLastError;
    int32_t type = KlImageTypeFromData(bytes, length, length);
    info->type = type;
    info->page_count = 1;
    info->x_dpi = info->y_dpi = 96;
    int ok = 0;
    // All four bitmap kinds share one probe, as in the codec table. For a type without a case ok
    // stays 0, but info->type still tells what was found.
    switch (type) {
    case kKlTypeJpeg: ok = KlJpegInfoFromMemory(bytes, length, info); break;
    case kKlTypePng: ok = KlPngInfoFromMemory(bytes, length, info); break;
    case kKlTypeGif: ok = KlGifInfoFromMemory(bytes, length, info); break;
    case kKlTypeBmp: case kKlTypeDib: case kKlTypeZBmp: case kKlTypeZDib:
        ok = KlBmpInfoFromMemory(bytes, length, info); break;
    case kKlTypePcx: ok = KlPcxInfoFromMemory(bytes, length, info); break;
    case kKlTypeWbmp: ok = KlWbmpInfoFromMemory(bytes, length, info); break;
    case kKlTypeTiff: ok = KlTiffInfoFromMemory(bytes, length, info); break;
    default: break;
    }
    if (ok && KlLastError != remembered) KlLastError = remembered;
    return ok != 0;
}

bool KlImage::GetInfoFromSource(KlImageInfo* info) {
    if (!source || !source->data) {
        info->type = 0;
        return false;
    }
    return GetInfoFromMemory(source->data, source->length, info);
}

namespace {
// The storage's own picture kinds beside the image type codes.
int32_t FromStorageKind(int32_t type) {
    // A value outside these four is taken to be an image type code already and passes through
    // unchanged.
    switch (type) {
    case 1130: return kKlTypeJpeg;
    case 1760: return kKlTypePng;
    case 1764: return kKlTypeTiff;
    case 1960: return kKlTypeBmp;
    default: return type;
    }
}

// The type of the entry's bytes from its position on (which is kept), or the given one.
int32_t StorageType(CompoundStream* entry, int32_t type) {
    // With a known type the entry is not read at all.
    if (type != kKlTypeUnknown) return FromStorageKind(type);
    uint32_t at = entry->Tell();
    uint8_t head[108] = {};
    int n = entry->Read(head, sizeof head);
    entry->Seek(at);
    // The total is what remains from the position: an entry of 1000 bytes read at 200 gives 800.
    // The subtraction is done in 64 signed bits, so a position past the end cannot wrap to a huge
    // size.
    return KlImageTypeFromData(head, n, static_cast<int64_t>(entry->Size()) - at);
}
}  // namespace

bool KlImage::GetInfoFromStorage(CompoundStream* entry, int32_t type, KlImageInfo* info) {
    info->type = 0;
    if (!entry) return false;
    int32_t remembered = KlLastError;
    uint32_t at = entry->Tell();
    type = StorageType(entry, type);
    info->type = type;
    info->page_count = 1;
    info->x_dpi = info->y_dpi = 96;
    // Both values are unsigned, so the position is capped first: size 100 at position 120 gives
    // 100 - 100 = 0 instead of a wrapped length.
    int length = static_cast<int>(entry->Size() - std::min(at, entry->Size()));
    int start = static_cast<int>(at);
    int ok = 0;
    // GIF, WBMP and the zlib-wrapped types have no case here. DecodeStorageEntry depends on this
    // probe and so refuses them, although DecodeStorage on its own finds a codec for them.
    switch (type) {
    case kKlTypeJpeg: ok = KlJpegInfoFromStorage(entry, length, start, info); break;
    case kKlTypePng: ok = KlPngInfoFromStorage(entry, length, start, info); break;
    case kKlTypeBmp: case kKlTypeDib: ok = KlBmpInfoFromStorage(entry, length, start, info); break;
    case kKlTypePcx: ok = KlPcxInfoFromStorage(entry, length, start, info); break;
    case kKlTypeTiff: ok = KlTiffInfoFromStorage(entry, length, start, info); break;
    default: break;
    }
    // Puts the entry back where the caller had it, whether or not the probe succeeded.
    entry->Seek(at);
    if (ok && KlLastError != remembered) KlLastError = remembered;
    return ok != 0;
}

bool KlImage::DecodeStorage(CompoundStream* entry, int32_t type, int w, int h, int scale,
                            const KlImageEffects* effects) {
    if (!entry) {
        status = kKlStatusNoPicture;
        return false;
    }
    uint32_t at = entry->Tell();
    const CodecEntry* codec = FindCodec(StorageType(entry, type));
    if (!codec || at >= entry->Size()) {
        status = kKlStatusNoPicture;
        return false;
    }
    entry->Seek(at);
    KlFrameObject<KlStorageInputStream> stream;
    stream.Make();
    // The range is given as absolute positions, start and end, whereas the storage probes take a
    // length and a start.
    bool ready = stream->Init(entry, at, entry->Size());
    return RunCodec(this, codec, ready ? stream.get() : nullptr, DecodeRequest{w, h, scale, effects});
}

bool KlImage::DecodeStorageEntry(CompoundStream* entry, int32_t type, bool two_screens, int64_t reserve,
                                 const KlImageEffects* effects, KlStorageResult* result) {
    if (result) *result = KlStorageResult{};
    // Set in advance so that the early returns below need not set it; only the failed allocation
    // reports something else.
    status = kKlStatusNoPicture;
    if (!entry) return false;
    uint32_t at = entry->Tell();
    type = StorageType(entry, type);
    if (type == kKlTypeWmf || type == kKlTypeEmf || type == kKlTypeZWmf || type == kKlTypeZEmf) {
        // Pictures this library does not draw: their bytes go to the caller.
        int64_t n = static_cast<int64_t>(entry->Size()) - at;
        // The bytes can only be handed over through result, and their count has to fit the int
        // length used there.
        if (!result || n <= 0 || n > INT_MAX) return false;
        auto* copy = static_cast<uint8_t*>(KlHeapAlloc(static_cast<int>(n)));
        if (!copy) {
            status = kKlStatusNoMemory;
            return false;
        }
        // A short read counts as failure: the block is freed and the position restored, so the
        // caller sees an untouched entry.
        if (entry->Read(copy, static_cast<int>(n)) != n) {
            KlHeapFree(copy);
            entry->Seek(at);
            return false;
        }
        entry->Seek(at);
        *result = KlStorageResult{copy, static_cast<int>(n), type};
        // True here means that result holds the bytes, which are now the caller's to free. No
        // bitmap was made and status still says no picture.
        return true;
    }
    KlImageInfo info{};
    if (!GetInfoFromStorage(entry, type, &info) || info.width <= 0 || info.height <= 0) return false;
    int64_t w = info.width, h = info.height;
    // The limit is 1.5 screens each way, or 2 for two screens: a 1920 by 1080 screen gives a box
    // of 2880 by 1620.
    double f = two_screens ? 2.0 : 1.5;
    KlSizeFit fit;
    KlFitSize(&fit, static_cast<int>(w), static_cast<int>(h), static_cast<int>(f * KlGetScreenWidth()),
              static_cast<int>(f * KlGetScreenHeight()));
    // Used only when it shrinks both sides, so a picture is never enlarged to fill the box.
    if (fit.width < w && fit.height < h && fit.width > 0 && fit.height > 0) {
        w = fit.width;
        h = fit.height;
    }
    if (effects && (effects->flags & kKlEffectCrop)) {
        auto positive = [](double v) { return v > 0 ? v : 0; };
        // Left plus right against top plus bottom, negative edges counted as 0. The smaller sum is
        // used for both sides, which keeps the proportions.
        double cut = std::min(positive(effects->crop[0]) + positive(effects->crop[2]),
                              positive(effects->crop[1]) + positive(effects->crop[3]));
        // Enlarges the decode so that the part left after cropping keeps its detail: 0.25 on every
        // edge makes cut 0.5 and turns a width of 800 into 1600. A cut of 1 or more would divide
        // by zero or turn the size negative.
        if (cut < 1) {
            w = static_cast<int64_t>(w / (1 - cut));
            h = static_cast<int64_t>(h / (1 - cut));
        }
    }
    // The first divisor whose bitmap (and the reserve and a tenth of the heap) could be
    // had; the trial block is sized in 64 bits and given back at once.
    int bytes_per_pixel = std::max(info.bits_per_pixel, 16) / 8;
    // Stays 10 when no trial succeeds; the decode is then still attempted at a tenth of the size.
    int divisor = 10;
    for (int i = 1; i <= 10; ++i) {
        // For 4000 by 3000 at 3 bytes, divisor 1 needs 45,000,000 bytes and divisor 2 needs
        // 11,250,000, each plus the reserve and a tenth of the heap.
        int64_t need = static_cast<int64_t>((w / i) * (h / i) * bytes_per_pixel * 1.25) + reserve + KlHeapGetSize() / 10;
        if (need <= 0 || need > INT_MAX) continue;
        void* trial = KlHeapAlloc(static_cast<int>(need));
        if (!trial) continue;
        KlHeapFree(trial);
        divisor = i;
        break;
    }
    entry->Seek(at);
    // A side of 6 divided by 10 would become 0, so each side is kept at 1 or more.
    bool ok = DecodeStorage(entry, type, static_cast<int>(std::max<int64_t>(w / divisor, 1)),
                            static_cast<int>(std::max<int64_t>(h / divisor, 1)), 0, effects);
    entry->Seek(at);
    // For a decoded picture result carries just the type; the bitmap itself is on this image.
    if (result && ok) result->type = type;
    return ok;
}

// Runs the codec over a ready stream (null: it could not be set up), adopts what it
// delivers and applies the effects. A file this decode opened is closed before an
// exception travels on.
namespace {
bool RunCodec(KlImage* image, const CodecEntry* codec, KlInputStream* stream, const DecodeRequest& request) {
    DecodeResult result;
    if (stream) {
        KlTryFrame frame;
        bib_try(frame) { codec->decode(stream, request, &result); }
        bib_catch(frame) {
            // The stream was built by hand in its caller's frame, so it is destroyed by hand. This
            // comes before the file is closed, since the stream reads from that file.
            stream->~KlInputStream();
            CloseDecodeFile();
            KlRethrow(frame.owner);
        }
        KlTryEnd(&frame);
    }
    if (result.bitmap) {
        // SetBitmap drops the mask the image holds, so the new mask must be set after it. Without
        // a new bitmap neither call is made and the image keeps its former picture.
        image->SetBitmap(result.bitmap);
        image->SetMask(result.mask);
    } else if (result.status == kKlStatusOk) {
        // A codec that reports success without delivering a bitmap is turned into a failure.
        result.status = kKlStatusNoPicture;
    }
    image->status = result.status;
    if (stream) stream->~KlInputStream();
    CloseDecodeFile();
    if (request.effects) image->ApplyEffects(request.effects, false);
    // Read after the effects have run, so the status they leave behind is the one that counts.
    return image->status == kKlStatusOk;
}
}  // namespace

bool KlImage::SetBitmap(KlBitmap* b) {
    // Bit 0 of flags marks a borrowed bitmap, which is not freed. The old bitmap goes before the
    // new one is taken, so b has to be a different one.
    if (bitmap && !(flags & 1)) KlBitmapFree(bitmap, bitmap_on_system);
    bitmap = b;
    // An adopted bitmap is later freed as one from the ordinary heap, so it must have been
    // allocated there.
    bitmap_on_system = 0;
    flags = 0;
    reshape_width = reshape_height = 0;
    width = b ? static_cast<int16_t>(b->width) : 0;
    height = b ? static_cast<int16_t>(b->height) : 0;
    SetMask(nullptr);
    return true;
}

bool KlImage::SetMask(KlBitmap* m) {
    // The bit of value 4 marks a borrowed mask. Masks are always freed to the ordinary heap,
    // whichever heap the bitmap uses.
    if (mask && !(flags & 4)) KlBitmapFree(mask, false);
    mask = m;
    return true;
}

void KlImage::Clear(bool free_bitmap) {
    // With free_bitmap false the bitmap pointer stays, while the mask, status, flags and size are
    // reset all the same.
    if (free_bitmap && bitmap) {
        if (!(flags & 1)) KlBitmapFree(bitmap, bitmap_on_system);
        bitmap = nullptr;
        bitmap_on_system = 0;
    }
    if (mask && !(flags & 4)) KlBitmapFree(mask, false);
    mask = nullptr;
    status = 0;
    flags = 0;
    width = height = 0;
}

bool KlImage::CreateBitmap(int bits, int w, int h, bool with_mask) {
    Clear(true);
    bitmap = KlBitmapCreate(w, h, bits, system_heap != 0);
    bitmap_on_system = system_heap;
    if (!bitmap) {
        status = kKlStatusNoMemory;
        return false;
    }
    if (with_mask) {
        mask = KlMaskCreate(w, h, true);
        // The bitmap made above stays on the image; the next Clear or the destructor frees it.
        if (!mask) {
            status = kKlStatusNoMemory;
            return false;
        }
    }
    return status == kKlStatusOk;
}

// The order of the arguments differs: bits come last here and first in CreateBitmap.
bool KlImage::CreateBlank(int w, int h, int bits) { return CreateBitmap(bits, w, h, false); }

void KlImage::Fill(uint32_t colour, int opacity) {
    if (!bitmap || bitmap->bit_count != 16) return;
    // In 16-bit pixels black is 0x0000 and white 0xFFFF, both made of two equal bytes, so a
    // byte-wise memset can fill the whole block. Other colours, or an opacity below 255, go
    // through KlBitmapFill.
    if (opacity >= 255 && (colour == 0 || colour == 0xFFFFFF)) {
        size_t bytes = static_cast<size_t>(KlBitmapRowBytes(bitmap, 8)) * bitmap->height;
        memset(KlBitmapPixels(bitmap), colour ? 255 : 0, bytes);
        return;
    }
    KlBitmapFill(bitmap, colour, opacity);
}

uint8_t* KlImage::EncodeToMemory(int32_t type, int* size) {
    // Zeroed first, so that a null return for a missing bitmap or an unsupported type comes with a
    // size of 0.
    if (size) *size = 0;
    if (!bitmap) return nullptr;
    // JPEG and PNG receive the mask as well; BMP and DIB are written from the bitmap alone.
    switch (type) {
    case kKlTypeJpeg: return KlJpegEncodeToMemory(bitmap, size, mask);
    case kKlTypePng: return KlPngEncodeToMemory(bitmap, -1, size, mask);
    case kKlTypeBmp: return KlBmpEncodeToMemory(bitmap, size);
    case kKlTypeDib: return KlDibEncodeToMemory(bitmap, size);
    default: return nullptr;
    }
}
