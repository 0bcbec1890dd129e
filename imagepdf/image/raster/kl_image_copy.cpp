// Copying, sharing, drawing and reshaping of image objects (see kl_image.h), and the
// kept source's accessors. Ownership travels through the image flags: bit 0 bitmap not
// owned, bit 2 mask not owned, bit 3 take the other image's mask along. Built on the
// bitmap-level operations and the resamplers beside this file.
#include "klimage/kl_bitmap_ops.h"
#include "klimage/kl_image.h"
#include "klimage/kl_picture_type.h"
#include "klimage/kl_resample.h"

#include <klcommon/kl_heap.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Tells whether b can be copied over a without a new block. Equal header bytes mean the palette
// fits as well, and a must hold its own rows because CopyInto writes into them; b may keep its
// pixels elsewhere.
bool SameShape(const KlBitmap* a, const KlBitmap* b) {
    return a && b && a->bit_count == b->bit_count && a->width == b->width && KlBitmapRows(a) == KlBitmapRows(b) &&
           KlBitmapHeaderBytes(a) == KlBitmapHeaderBytes(b) && !KlBitmapExternalPixels(a);
}

// Header, palette and rows of src over dst of the same shape.
void CopyInto(KlBitmap* dst, const KlBitmap* src) {
    // The header copy overwrites this field. For a source whose pixels lie outside its block the
    // old value is put back, since dst holds its rows itself.
    uint32_t keep = dst->colours_important;
    memcpy(dst, src, static_cast<size_t>(KlBitmapHeaderBytes(src)));
    dst->colours_important = KlBitmapExternalPixels(src) ? keep : src->colours_important;
    memcpy(KlBitmapPixels(dst), KlBitmapPixels(src), static_cast<size_t>(KlBitmapImageBytes(src, 8)));
}

}  // namespace

// The caller owns the copy. A null block gives null without touching status, while a failed
// allocation also sets kKlStatusNoMemory, so the two can be told apart.
KlBitmap* KlImage::DuplicateBlock(const KlBitmap* block) {
    if (!block) return nullptr;
    KlBitmap* copy = KlBitmapCreateEngine(block->width, KlBitmapRows(block), block->bit_count);
    if (!copy || KlBitmapHeaderBytes(copy) != KlBitmapHeaderBytes(block)) {
        KlHeapFree(copy);
        status = kKlStatusNoMemory;
        return nullptr;
    }
    CopyInto(copy, block);
    // CopyInto brought the source's height field along; it is replaced by the plain row count.
    copy->height = KlBitmapRows(block);
    return copy;
}

// Existing blocks are overwritten in place when the shape matches and this image owns them.
// Otherwise a duplicate is put in their place, so that pixels borrowed from another image are not
// changed through this one. The bitmap is done first: if duplicating the mask fails, false is
// returned with the new bitmap already stored.
bool KlImage::CopyFrom(const KlImage& other, bool keep_source) {
    if (!other.bitmap || &other == this) return false;
    if (SameShape(bitmap, other.bitmap) && !(flags & 1)) {
        CopyInto(bitmap, other.bitmap);
    } else {
        KlBitmap* copy = DuplicateBlock(other.bitmap);
        if (!copy) return false;
        SetBitmap(copy);
    }
    if (!other.mask) {
        SetMask(nullptr);
    } else if (SameShape(mask, other.mask) && !(flags & 4)) {
        CopyInto(mask, other.mask);
    } else {
        KlBitmap* m = DuplicateBlock(other.mask);
        if (!m) return false;
        SetMask(m);
        // The duplicate belongs to this image, so the "mask not owned" bit left from a borrowed
        // mask must go, or the new block would not be freed.
        flags &= static_cast<uint8_t>(~4);
    }
    if (keep_source && other.HasSource()) {
        // A view of the other image's bytes; flag 1 marks them as not owned, so this temporary has
        // no claim on them.
        KlImageSource kept;
        kept.data = other.source->data;
        kept.length = other.source->length;
        kept.tag = other.source->tag;
        kept.flags = 1;
        if (!source) source = new KlImageSource();
        source->Release();
        auto* own = static_cast<uint8_t*>(KlHeapAlloc(kept.length));
        // If the heap has no room, the source stays released and the call still succeeds, because
        // the picture itself has been copied.
        if (own) {
            memcpy(own, kept.data, static_cast<size_t>(kept.length));
            source->data = own;
            source->length = kept.length;
            source->tag = kept.tag;
            source->flags = 0;
        }
    }
    return true;
}

// Ownership moves here while both images go on using the same blocks. If other had flags 0, this
// image gets 0 and other gets 5; if other was itself a borrower with 5, both end with 5. After the
// call other depends on this image keeping the blocks alive.
bool KlImage::ShareFrom(KlImage& other) {
    if (&other == this) return false;
    Clear(true);
    bitmap = other.bitmap;
    mask = other.mask;
    bitmap_on_system = other.bitmap_on_system;
    flags = other.flags & 5;   // what the other did not own, this does not own either
    width = other.width;
    height = other.height;
    other.flags |= 5;
    if (other.source && other.source->data) {
        if (!source) source = new KlImageSource();
        source->Release();
        source->data = other.source->data;
        source->length = other.source->length;
        source->tag = other.source->tag;
        // The same handover for the kept source: this side inherits the owned or borrowed state,
        // then the other side is marked as a borrower.
        source->flags = other.source->flags & 1;
        other.source->flags |= 1;
    }
    return bitmap != nullptr;
}

// Unlike ShareFrom this leaves other untouched as the owner and takes no kept source. The blocks
// must outlive this image's use of them, so other may not replace or free them meanwhile.
bool KlImage::Borrow(const KlImage& other) {
    if (&other == this) return false;
    Clear(true);
    bitmap = other.bitmap;
    mask = other.mask;
    bitmap_on_system = other.bitmap_on_system;
    width = other.width;
    height = other.height;
    flags = 5;
    return bitmap != nullptr;
}

// The flag is set after SetBitmap because it describes the new block; set earlier, it would speak
// for the block being replaced.
bool KlImage::AdoptBitmap(KlBitmap* block, bool borrowed) {
    SetBitmap(block);
    if (borrowed) flags |= 1;
    return block != nullptr;
}

// Moves the bitmap together with its owned or borrowed state; the masks of both images stay where
// they are. The other image lets go of the pointer before it is adopted here, so the block has one
// holder at a time.
bool KlImage::TakeBitmap(KlImage& other) {
    if (!other.bitmap || &other == this) return false;
    bool borrowed = other.flags & 1;
    uint8_t on_system = other.bitmap_on_system;
    KlBitmap* b = other.bitmap;
    other.bitmap = nullptr;
    other.flags &= static_cast<uint8_t>(~1);
    other.width = other.height = 0;
    AdoptBitmap(b, borrowed);
    bitmap_on_system = on_system;
    return true;
}

// Hands the block to the caller, who must free it. A borrowed bitmap is refused, since this image
// has no right to give it away. The mask is kept.
KlBitmap* KlImage::ReleaseBitmap() {
    if (!bitmap || (flags & 1)) return nullptr;
    KlBitmap* b = bitmap;
    bitmap = nullptr;
    bitmap_on_system = 0;
    width = height = 0;
    return b;
}

// Lays a header into memory the caller supplies and keeps owning, so the block must have room for
// header and rows and must outlive its use here. Sides stop at 0x7FFF because the image stores
// them as int16_t.
bool KlImage::AttachExternal(KlBitmap* block, int w, int h, int depth) {
    if (!block || w <= 0 || h <= 0 || w > 0x7FFF || h > 0x7FFF) return false;
    KlBitmapHeaderInit(block, w, h, depth);
    // At 16 bits the 12 bytes behind the 40-byte header are cleared too, so the caller's block has
    // to cover them.
    if (block->bit_count == 16) memset(reinterpret_cast<uint8_t*>(block) + 40, 0, 12);
    return AdoptBitmap(block, true);
}

// Gives the same block new sides without scaling or moving pixels. A 16-bit bitmap of 100 x 50 has
// 10000 bytes: 60 x 80 needs 9600 and fits, 101 x 50 needs 10100 and is refused.
bool KlImage::Reshape(int w, int h) {
    if (!bitmap || w <= 0 || h <= 0 || w > 0x7FFF || h > 0x7FFF || KlBitmapExternalPixels(bitmap)) return false;
    // After a first reshape the room is still measured by the remembered original sides. Taking
    // the current ones would shrink the limit with each smaller shape and bar the way back.
    int ow = reshape_width ? reshape_width : bitmap->width, oh = reshape_width ? reshape_height : bitmap->height;
    int64_t capacity = (int64_t{bitmap->bit_count} * ow + 7) / 8 * oh;
    int64_t need = (int64_t{bitmap->bit_count} * w + 7) / 8 * h;
    if (need > capacity) return false;
    if (!reshape_width) {
        reshape_width = static_cast<int16_t>(ow);
        reshape_height = static_cast<int16_t>(oh);
    }
    // Back at the original size nothing needs remembering; zero in reshape_width means "not
    // reshaped".
    if (w == reshape_width && h == reshape_height) reshape_width = reshape_height = 0;
    bitmap->width = w;
    bitmap->height = h;
    bitmap->image_size = static_cast<uint32_t>(need);
    width = static_cast<int16_t>(w);
    height = static_cast<int16_t>(h);
    return true;
}

// The mask is scaled along with the bitmap. Without one m stays null, and SetMask then drops
// whatever mask the target had. On failure the target keeps its picture and receives the status.
bool KlImage::ScaledCopy(int w, int h, KlImage* target) const {
    if (!bitmap || !target || target == this) return false;
    KlBitmap* m = nullptr;
    KlBitmap* b = KlScaleBitmapRegion(bitmap, w, h, 0, 0, 0, 0, mask, &m);
    if (!b) {
        target->status = kKlStatusNoMemory;
        return false;
    }
    target->SetBitmap(b);
    target->SetMask(m);
    return true;
}

void KlImage::DrawImage(const KlImage& other, int x, int y, bool with_mask) {
    if (!bitmap || !other.bitmap) return;
    KlBitmapBlendMasked(bitmap, x, y, other.bitmap, 0, 0, other.bitmap->width, KlBitmapRows(other.bitmap),
                        with_mask ? other.mask : nullptr, 255);
    // With bit 3 set the other mask is also written into this image's own mask, whether or not
    // with_mask used it for the drawing.
    if ((flags & 8) && other.mask && mask) KlMaskCopyRect(mask, x, y, other.mask);
}

void KlImage::StretchImage(const KlImage& other, const KlRect& to, bool with_mask) {
    if (!bitmap || !other.bitmap) return;
    KlRect from{0, 0, other.bitmap->width, KlBitmapRows(other.bitmap)};
    KlBitmapStretchCopy(bitmap, to, other.bitmap, from, with_mask ? other.mask : nullptr);
}

// Cuts the picture's rectangle by one or two clips, right and bottom exclusive, then shifts the
// source origin by what was cut. A picture 30 wide at x = -10 with a clip from 0 to 15 gives l =
// 0, r = 15, source column 10 and width 15.
void KlImage::DrawImageClipped(const KlImage& other, int x, int y, const KlRect& clip, const KlRect* clip2,
                               bool with_mask) {
    if (!bitmap || !other.bitmap) return;
    // The edges are 64-bit because x plus the width can pass the range of int.
    int64_t l = std::max<int64_t>(x, clip.left), t = std::max<int64_t>(y, clip.top);
    int64_t r = std::min<int64_t>(int64_t{x} + other.bitmap->width, clip.right);
    int64_t b = std::min<int64_t>(int64_t{y} + KlBitmapRows(other.bitmap), clip.bottom);
    if (clip2) {
        l = std::max<int64_t>(l, clip2->left);
        t = std::max<int64_t>(t, clip2->top);
        r = std::min<int64_t>(r, clip2->right);
        b = std::min<int64_t>(b, clip2->bottom);
    }
    if (r <= l || b <= t) return;
    KlBitmapBlendMasked(bitmap, static_cast<int>(l), static_cast<int>(t), other.bitmap, static_cast<int>(l - x),
                        static_cast<int>(t - y), static_cast<int>(r - l), static_cast<int>(b - t),
                        with_mask ? other.mask : nullptr, 255);
}

// Moves the pixels and reports the distance after limiting. The uncovered strip keeps its old
// content, so the caller has to repaint it, using moved_x and moved_y. Depths below 8 are refused
// because their pixels share bytes.
void KlImage::Scroll(int dx, int dy, int* moved_x, int* moved_y) {
    if (moved_x) *moved_x = 0;
    if (moved_y) *moved_y = 0;
    if (!bitmap || bitmap->bit_count < 8) return;
    int w = bitmap->width, h = KlBitmapRows(bitmap), n = bitmap->bit_count / 8;
    // Without the limit h - dy or w - |dx| could turn negative and become a huge size in memmove.
    dx = std::clamp(dx, -w, w);
    dy = std::clamp(dy, -h, h);
    int stride = KlBitmapRowBytes(bitmap, 8);
    uint8_t* p = KlBitmapPixels(bitmap);
    // Source and destination rows overlap, so memmove is required; memcpy could overwrite rows
    // before they are read.
    if (dy > 0) memmove(p + static_cast<size_t>(dy) * stride, p, static_cast<size_t>(h - dy) * stride);
    else if (dy < 0) memmove(p, p + static_cast<size_t>(-dy) * stride, static_cast<size_t>(h + dy) * stride);
    if (dx != 0) {
        size_t keep = static_cast<size_t>(w - std::abs(dx)) * n;
        for (int y = 0; y < h; ++y) {
            uint8_t* row = p + static_cast<size_t>(y) * stride;
            if (dx > 0) memmove(row + static_cast<size_t>(dx) * n, row, keep);
            else memmove(row, row + static_cast<size_t>(-dx) * n, keep);
        }
    }
    if (moved_x) *moved_x = dx;
    if (moved_y) *moved_y = dy;
}

// Colours carry red in the low byte, while palette entries store blue first. In a palette the
// first matching entry is changed and the search ends. At 16 bits both colours are reduced to 565
// first, so a pixel matches whenever its reduced value does.
bool KlImage::ReplaceColour(uint32_t old_colour, uint32_t new_colour) {
    if (!bitmap) return false;
    bool any = false;
    if (bitmap->bit_count <= 8) {
        uint8_t* e = KlBitmapPalette(bitmap);
        for (int i = 0, n = KlBitmapPaletteCount(bitmap); i < n; ++i, e += 4) {
            if (e[2] != (old_colour & 0xFF) || e[1] != ((old_colour >> 8) & 0xFF) || e[0] != ((old_colour >> 16) & 0xFF))
                continue;
            e[2] = new_colour & 0xFF;
            e[1] = (new_colour >> 8) & 0xFF;
            e[0] = (new_colour >> 16) & 0xFF;
            return true;
        }
        return false;
    }
    if (bitmap->bit_count != 16) return false;
    uint16_t from = KlColourTo565(old_colour), to = KlColourTo565(new_colour);
    for (int y = 0, h = KlBitmapRows(bitmap); y < h; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(KlBitmapPixels(bitmap) + static_cast<size_t>(y) * RowBytes());
        for (int x = 0; x < bitmap->width; ++x)
            if (row[x] == from) {
                row[x] = to;
                any = true;
            }
    }
    return any;
}

// The rectangle is cut to the bitmap, and the same cut is applied to the mask so that both stay
// aligned. If the mask cannot be cropped nothing is written, rather than a picture that lost its
// transparency.
bool KlImage::EncodeRectToFile(const char* path, int32_t type, const KlRect& rect) {
    if (!bitmap) return false;
    int l = std::max(rect.left, 0), t = std::max(rect.top, 0);
    int r = std::min(rect.right, bitmap->width), b = std::min(rect.bottom, KlBitmapRows(bitmap));
    KlImage part;
    part.SetBitmap(KlBitmapCrop(bitmap, l, t, r, b));
    if (!part.bitmap) return false;
    if (mask) {
        part.SetMask(KlBitmapCrop(mask, l, t, r, b));
        if (!part.mask) return false;
    }
    return part.EncodeToFile(path, type);
}

// The input must hold image_size bytes with rows laid out as in the new bitmap, since they are
// copied in one piece. No palette is filled in here.
bool KlImage::CreateFromPixels(int w, int h, const uint8_t* pixels, int depth) {
    if (!pixels || !CreateBitmap(depth, w, h, false)) return false;
    memcpy(KlBitmapPixels(bitmap), pixels, bitmap->image_size);
    width = static_cast<int16_t>(w);
    height = static_cast<int16_t>(h);
    return true;
}

// A mask of another size is scaled to the bitmap, so the stored one matches it pixel for pixel.
// The new mask is owned, hence bit 2 is cleared.
bool KlImage::CopyMaskFrom(const KlImage& other) {
    if (!bitmap || !other.mask) return false;
    KlBitmap* m = other.mask->width == bitmap->width && KlBitmapRows(other.mask) == KlBitmapRows(bitmap)
                      ? DuplicateBlock(other.mask)
                      : KlScaleMask(other.mask, bitmap->width, KlBitmapRows(bitmap));
    if (!m) return false;
    SetMask(m);
    flags &= static_cast<uint8_t>(~4);
    return true;
}

// With clear false, bitmap and source point at the same memory and the bitmap becomes a borrower
// through bit 0. Releasing the source then also ends the life of the bitmap.
bool KlImage::KeepBitmapAsSource(int32_t tag, bool clear) {
    // The source takes over the block so that it is freed once; a borrowed or
    // system-heap block cannot be handed over.
    if (!bitmap || (flags & 1) || bitmap_on_system || KlBitmapExternalPixels(bitmap)) return false;
    if (!source) source = new KlImageSource();
    source->Release();
    source->data = reinterpret_cast<uint8_t*>(bitmap);
    source->length = KlBitmapTotalBytes(bitmap, 8);
    source->tag = tag;
    source->flags = 0;
    flags |= 1;
    if (clear) {
        bitmap = nullptr;
        width = height = 0;
    }
    return true;
}

// The image's own source is refused because AttachSourceData clears and releases it before it
// reads the bytes.
bool KlImage::AttachSource(const KlImageSource& other, bool copy) {
    if (&other == source) return false;
    return AttachSourceData(other.data, other.length, other.tag, copy);
}

// Detection is limited to the first 256 bytes, or to the whole source if that is shorter.
int32_t KlImage::SourceType() const {
    if (!HasSource()) return kKlTypeUnknown;
    return KlPictureTypeFromData(source->data, source->length, std::min(source->length, 256));
}

// Requires a bitmap to be present; this method makes no test of its own.
uint8_t* KlImage::FirstRow(int* row_bytes) const {
    if (row_bytes) *row_bytes = KlBitmapRowBytes(bitmap, 8);
    return KlBitmapPixels(bitmap);
}

// The pointer still belongs to the image, and it stays valid no longer than the kept source does.
const uint8_t* KlImage::SourceData(int* length) const {
    if (length) *length = HasSource() ? source->length : 0;
    return HasSource() ? source->data : nullptr;
}
