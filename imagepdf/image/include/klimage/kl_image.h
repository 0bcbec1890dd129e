// KlImage, the one object through which the image-to-PDF job touches pictures: type and
// size of an image file, decoding at a page size, blank pages and JPEG encoding; with the
// information record, the decode options (KlImageEffects), the kept encoded source and
// the codec state base. Fed by the job; feeds the codecs and the PDF writer.
#pragma once

#include "klimage/kl_bitmap.h"
#include "klimage/kl_image_type.h"

#include <klcommon/kl_rect.h>

#include <cstdint>

struct KlFile;
class CompoundStream;
class KlInputStream;

// What DecodeStorageEntry hands back besides the picture.
struct KlStorageResult {
    uint8_t* data = nullptr;   // WMF and EMF bytes, engine heap, the caller's
    int32_t length = 0;
    int32_t type = 0;          // KlImageType of the entry
};

// Image status values.
enum KlImageStatus : uint32_t {
    kKlStatusOk = 0,
    kKlStatusNoPicture = 2,    // cannot open, or the codec gave no picture
    kKlStatusNoMemory = 3,
};

struct KlImageInfo {
    int32_t type;               // KlImageType, 0 unknown
    int32_t width;              // pixels
    int32_t height;
    int32_t transparent;        // transparent colour index, -1 none
    int32_t page_count;         // 1; TIFF: its pages
    int32_t x_dpi;              // 96 unless the file says otherwise
    int32_t y_dpi;
    int32_t bits_per_pixel;     // of the file
};

// flags of KlImageEffects
enum : uint8_t {
    kKlEffectInvert = 1 << 0,
    kKlEffectWashout = 1 << 1,
    kKlEffectBlackWhite = 1 << 2,
    kKlEffectGreyscale = 1 << 3,
    kKlEffectCrop = 1 << 4,
    kKlEffectTransparent = 1 << 5,
    kKlEffectUnread = 1 << 6,
    kKlEffectOpacity = 1 << 7,
};
// flags2 of KlImageEffects
enum : uint8_t {
    kKlEffect2Contrast = 1 << 0,
    kKlEffect2Brightness = 1 << 1,
    kKlEffect2Blur = 1 << 2,
    kKlEffect2Flip = 1 << 3,
    kKlEffect2Mirror = 1 << 4,
    kKlEffect2Sepia = 1 << 5,
    kKlEffect2Shadow = 1 << 6,
};

// The options a decode request carries; every effect is off after construction.
class KlImageEffects {
public:
    virtual ~KlImageEffects() = default;

    int32_t transparent_colour = -1;  // 0x00BBGGRR; negative other than -1: palette index
    int32_t second_value = -1;        // GIF background colour
    int32_t tint = 0;                 // 0 none
    int32_t inverse_tint = 0;         // 0 none
    double crop[4] = {0, 0, 0, 0};    // left, top, right, bottom shares cut away
    int16_t brightness = 0;
    int16_t contrast = 0;
    int16_t blur_radius = 0;
    int16_t unread_value = 0;
    uint16_t opacity = 0;             // transparency percent, at most 100
    int32_t shadow_colour = -1;       // -1: no shadow
    int16_t shadow_transparency = 0;
    int16_t shadow_size = 0;
    int16_t shadow_angle = 0;         // degrees
    int16_t shadow_distance = 0;
    uint8_t flags = 0;                // kKlEffect...
    uint8_t flags2 = 0;               // kKlEffect2...

    void SetTransparentColour(int32_t colour);
    bool GetTransparentColour(int32_t* colour) const;
    void SetUnreadValue(int16_t value);
    bool GetUnreadValue(int16_t* value) const;
    void SetCrop(double left, double top, double right, double bottom);
    bool GetCrop(double out[4]) const;
    void SetContrast(int16_t value);
    bool GetContrast(int16_t* value) const;
    void SetBrightness(int16_t value);
    bool GetBrightness(int16_t* value) const;
    void SetBlur(int16_t radius);
    bool GetBlur(int16_t* radius) const;
    void SetOpacity(uint16_t percent);
    bool GetOpacity(uint16_t* percent) const;
    void SetShadow(int32_t colour, int16_t transparency, int16_t size, int16_t angle, int16_t distance);
    bool GetShadow(int32_t* colour) const;
    // True when no effect is set.
    bool AllOff() const;
};

// An encoded image kept in memory beside the picture.
class KlImageSource {
public:
    virtual ~KlImageSource() { Release(); }
    void Release();

    uint8_t flags = 0;         // bit 0: data not owned
    uint8_t* data = nullptr;
    int32_t length = 0;
    int32_t tag = -1;
};

// The common base of the decoder states of the codecs.
class KlDecoderContext {
public:
    virtual ~KlDecoderContext() { Release(); }
    // Frees the four buffers, closes the attached stream, status 0.
    void Release();

    void* buffers[4] = {nullptr, nullptr, nullptr, nullptr};   // engine heap
    int32_t status = 0;
    KlInputStream* stream = nullptr;
    uint8_t flag[3] = {0, 0, 0};
};

class KlImage {
public:
    KlImage();
    explicit KlImage(int system_heap);
    virtual ~KlImage();
    KlImage(const KlImage&) = delete;
    KlImage& operator=(const KlImage&) = delete;

    // True when the file was recognised and its codec read the information.
    static bool GetInfo(const char* path, KlImageInfo* info);
    // True when the image now holds the decoded picture (status 0). width/height 0: the
    // picture's own size; scale 1..99 scales the target; rect (a 32-bit field, then a
    // KlRect) or null. Decode clears the task's may-yield flag for its length.
    bool Decode(const char* path, int32_t offset, int width, int height, int scale,
                const KlImageEffects* effects, const void* rect);
    bool DecodeAtOffset(const char* path, int32_t offset, int width, int height, int scale,
                        const KlImageEffects* effects, const void* rect);
    bool DecodeAs(const char* path, int32_t offset, int32_t type, int width, int height, int scale,
                  const KlImageEffects* effects, const void* rect);
    bool CreateBlank(int width, int height, int bits);
    bool CreateBitmap(int bits, int width, int height, bool with_mask);
    void Fill(uint32_t colour, int opacity);
    // A new engine-heap buffer holding the encoded image (the caller frees it), or null.
    uint8_t* EncodeToMemory(int32_t type, int* size);
    bool SetBitmap(KlBitmap* bitmap);
    bool SetMask(KlBitmap* mask);
    void Clear(bool free_bitmap);
    // Applies the effects the record switches on, in a fixed order: crop, opacity or
    // transparent colour, contrast and brightness, blur, one colour mode or tint, flips,
    // shadow. False when there is no bitmap.
    bool ApplyEffects(const KlImageEffects* effects, bool skip_crop);

    // Single effects. Crop takes the shares cut from each side (negative ones extend the
    // canvas with white, transparent in the mask); false with status 3 when the new
    // bitmap or mask cannot be had or would not fit 16-bit sides.
    bool Crop(double left, double right, double top, double bottom);
    // Transparency percent into the mask (made opaque first when there is none).
    bool SetOpacity(int percent);
    // Every pixel of the colour gets value in the mask; a colour that a palette does not
    // hold marks nothing.
    bool SetTransparentColour(int32_t colour, int value);
    void AdjustContrastBrightness(int contrast, int brightness);
    void Blur(int radius);   // Stack Blur, 16-bit bitmaps
    void Invert();
    void BlackAndWhite();
    void Greyscale();
    void Washout();
    void Tint(int red, int green, int blue);
    // Mask first, then bitmap; 8- and 16-bit bitmaps only.
    void Flip(bool top_to_bottom, bool left_to_right);

    // Further operations.
    // True when the buffer's type was recognised and its codec read the information.
    static bool GetInfoFromMemory(const uint8_t* bytes, int length, KlImageInfo* info);
    bool GetInfoFromSource(KlImageInfo* info);
    // Decodes a picture held in memory (type 0: detected); status 2 for no bytes.
    bool DecodeMemory(const uint8_t* bytes, int length, int32_t type, int width, int height, int scale,
                      const KlImageEffects* effects);
    // Pictures in a compound document's stream, read from the stream's position (kept).
    // type 0: detected; the storage's own kinds 1130 (JPEG), 1760 (PNG), 1764 (TIFF) and
    // 1960 (BMP) are accepted beside the image types.
    static bool GetInfoFromStorage(CompoundStream* entry, int32_t type, KlImageInfo* info);
    bool DecodeStorage(CompoundStream* entry, int32_t type, int width, int height, int scale,
                       const KlImageEffects* effects);
    // Decodes at a size that fits two (or one and a half) screens and the free memory
    // beside reserve bytes. WMF and EMF pictures are not decoded: a copy of their bytes
    // goes into result (the caller frees it on the engine heap) and true is returned.
    bool DecodeStorageEntry(CompoundStream* entry, int32_t type, bool two_screens, int64_t reserve,
                            const KlImageEffects* effects, KlStorageResult* result);
    // Keeps encoded bytes beside the picture (the image is cleared first).
    bool AttachSourceData(const uint8_t* bytes, int length, int32_t tag, bool copy);
    // Any angle: quarter turns exactly, the rest by three shears into a white canvas,
    // the mask turned alike (opaque where there was none). False with status 3 when
    // memory runs out; the picture is then unchanged.
    bool Rotate(int angle);
    // Bitmap and mask scaled to a new size; false (unchanged) when it cannot be made.
    bool Resize(int width, int height);
    // A new image of the same width and height percent of this one's height: the lower
    // part mirrored, blurred by radius, its mask fading from strength / 2 percent down
    // to 0. Null when it cannot be made.
    KlImage* Reflection(int strength, int height_percent, int blur_radius);
    // JPEG (quality 80), PNG (with the mask) or BMP into a file; false on failure (the
    // file is removed).
    bool EncodeToFile(const char* path, int32_t type);
    void SetResolution(int32_t x, int32_t y);
    void MarkNotOwned();

    // Copying, drawing and resizing (bitmaps of more than 8 bits unless said otherwise).
    // With flag bit 3 the other image's mask comes along, scaled when the sizes differ.
    bool CopyFrom(const KlImage& other, bool keep_source);
    // Takes the other's bitmap, mask and source without copying; the other keeps them
    // only as borrowed.
    bool ShareFrom(KlImage& other);
    // Uses the other's bitmap and mask, not owned.
    bool Borrow(const KlImage& other);
    bool AdoptBitmap(KlBitmap* block, bool borrowed);
    bool TakeBitmap(KlImage& other);
    // Hands the bitmap out (the caller frees it) and forgets it; null when none or borrowed.
    KlBitmap* ReleaseBitmap();
    // Writes a fresh header into the caller's block (which must hold the pixels) and
    // uses it as a borrowed bitmap.
    bool AttachExternal(KlBitmap* block, int width, int height, int depth);
    // Reads the same pixel bytes as another shape when they hold enough pixels; the first
    // reshape remembers the starting size, a reshape back to it forgets it.
    bool Reshape(int width, int height);
    // A scaled copy (and scaled mask) into target.
    bool ScaledCopy(int width, int height, KlImage* target) const;
    void DrawImage(const KlImage& other, int x, int y, bool with_mask);
    void StretchImage(const KlImage& other, const KlRect& to, bool with_mask);
    // Draws through clip (and clip2 when given): only the part inside both.
    void DrawImageClipped(const KlImage& other, int x, int y, const KlRect& clip, const KlRect* clip2,
                          bool with_mask);
    // Moves rows and columns by dx, dy inside the bitmap; what moved in *moved_x/_y.
    void Scroll(int dx, int dy, int* moved_x, int* moved_y);
    // One palette colour, or one RGB565 value of a 16-bit bitmap; false when none matched.
    bool ReplaceColour(uint32_t old_colour, uint32_t new_colour);
    bool EncodeRectToFile(const char* path, int32_t type, const KlRect& rect);
    bool CreateFromPixels(int width, int height, const uint8_t* pixels, int depth);
    // A copy of a bitmap block on the engine heap; null (status 3) when none.
    KlBitmap* DuplicateBlock(const KlBitmap* block);
    bool CopyMaskFrom(const KlImage& other);
    // The bitmap block becomes the source data (borrowed) and the bitmap is not owned.
    bool KeepBitmapAsSource(int32_t tag, bool clear);
    bool AttachSource(const KlImageSource& other, bool copy);
    // KlImageType of the attached source, zlib-wrapped kinds folded into plain ones.
    int32_t SourceType() const;

    // Accessors.
    int BitsPerPixel() const { return bitmap ? bitmap->bit_count : 0; }
    uint8_t* FirstRow(int* row_bytes) const;
    int ImageBytes() const { return KlBitmapImageBytes(bitmap, 8); }
    int RowBytes() const { return KlBitmapRowBytes(bitmap, 8); }
    int TotalBytes() const { return bitmap ? KlBitmapTotalBytes(bitmap, 8) : 0; }
    bool HasSource() const { return source && source->data; }
    const uint8_t* SourceData(int* length) const;
    int32_t SourceTag() const { return source ? source->tag : -1; }

    // A snapshot: bitmap and mask each zlib-compressed (level 1) behind a 12-byte header
    // of three 32-bit values: 12, compressed length, uncompressed length.
    struct Snapshot {
        uint8_t* bitmap = nullptr;   // engine heap
        uint8_t* mask = nullptr;     // null when none was taken
        ~Snapshot();
    };
    // Null when memory runs out. The caller deletes it.
    Snapshot* TakeSnapshot(bool without_mask);
    // Replaces bitmap and mask with the snapshot's; false (unchanged) on damage.
    bool RestoreSnapshot(const Snapshot* snapshot);
    // The bitmap block zlib-compressed (level 1) without the snapshot's header, on the
    // engine heap (the caller frees it); *length its size. Null without a bitmap.
    uint8_t* CompressedBitmap(int* length) const;
    // Kept for the callers of the old interface: they answer 1, 0 and their argument.
    int StubOne() const;
    int StubZero() const;
    int32_t StubPass(int32_t value) const;

    uint8_t flags = 0;            // bit 0 bitmap not owned, bit 2 mask not owned, bit 3 take mask
    int16_t width = 0;            // of the adopted bitmap
    int16_t height = 0;
    uint32_t status = 0;          // KlImageStatus of the last decode or allocation
    uint8_t system_heap = 0;      // bitmaps from BMalloc/BFree
    KlImageSource* source = nullptr;
    KlBitmap* bitmap = nullptr;
    KlBitmap* mask = nullptr;
    int16_t reshape_width = 0;    // starting size of a reshaped bitmap, 0 when none
    int16_t reshape_height = 0;
    // Where the held bitmap came from: a blank page of a system-heap image is on the
    // system heap, an adopted codec bitmap on the engine heap; each is freed where it lives.
    uint8_t bitmap_on_system = 0;
};

// The file of the decode in progress, null when none.
KlFile* KlImageDecodeFile();
