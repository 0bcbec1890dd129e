// The readers of effect resources: ReadAlf fills a sticker or frame effect (sprite sheets
// cut into frame pictures), DecodeExternEffect summarises a resource for its caller, and
// SaveAlfToClip attaches a resource read from a content file to the effects naming it.
// Every field is read through the bounded reader and checked against what it indexes.
#include <content/krv_lib.h>

#include "content_io.h"

#include <krv/krv_error.h>
#include <krv/krv_util.h>
#include <krv/krv_zip.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace {

// The array holds untyped pointers, so T must be the type that was added: the cast decides which
// destructor runs. The list is emptied afterwards so that it keeps no dangling pointers.
template <typename T>
void DeleteAll(CKrvPtrArray& list) {
    for (int i = 0; i < list.GetSize(); ++i) delete static_cast<T*>(list[i]);
    list.RemoveAll();
}

// A str4 tag that must begin with want (compared over want's length).
bool Tag4(krv::Reader& in, const char* want) {
    int n = in.I32();
    int w = static_cast<int>(std::strlen(want));
    // A length below want's, negative ones included, is refused before any tag bytes are taken, so
    // memcmp has w bytes to look at. A longer tag passes: with length 8 and want "@KTSE" all 8
    // bytes are consumed and the first 5 compared.
    const unsigned char* tag = in.Failed() || n < w ? nullptr : in.Bytes(n);
    return tag != nullptr && std::memcmp(tag, want, w) == 0;
}

// Copies the bytes out of the reader, so the image does not depend on the input buffer. A null
// result stands for short input or for lack of memory; callers tell the two apart with
// in.Failed(), which is why they check for a negative length themselves first.
CStickerImage* ReadImage(krv::Reader& in, int frames, int length) {
    if (length < 0) return nullptr;
    const unsigned char* bytes = in.Bytes(length);
    if (bytes == nullptr) return nullptr;
    auto* image = new CStickerImage();
    image->m_nFrameCount = frames;
    image->m_nLength = length;
    // malloc(0) may return null, so one byte is asked for instead and null here means only that
    // memory ran out.
    image->m_pData = static_cast<unsigned char*>(std::malloc(length > 0 ? length : 1));
    if (image->m_pData == nullptr) {
        delete image;
        return nullptr;
    }
    if (length > 0) std::memcpy(image->m_pData, bytes, length);
    return image;
}

// ReadSticker and DecodeExternEffect share one parser but differ in strictness and in the code
// they report; this carries those differences.
struct AlfCodes {
    bool checkSize;        // the total size field must equal the size
    int wrongKind;         // code for a fifth field other than "@KTSE"
    // A length stored as 40000 reads as -25536 when signed and is refused; read as unsigned it is
    // taken.
    bool unsignedLengths;  // lengths of images 2 … N read as unsigned
};

// Header and images of a "$ALF" resource up to "$ITEMINFO" (not included).
int ReadAlfImages(krv::Reader& in, const AlfCodes& codes, char* name, int nameSize, int* width, int* height,
                  CKrvPtrArray* images) {
    // Images are appended as they are read, so an error return can leave some in the list. They
    // belong to the caller either way.
    if (!in.Tag("$ALF")) return KRV_ERR_STICKER_PARTS;
    // An absolute position: the total size sits in bytes 10 to 13, whatever lies between it and
    // the tag.
    in.Seek(10);
    int total = in.I32();
    if (codes.checkSize && total != in.Size()) return KRV_ERR_STICKER_SIZE;
    if (name != nullptr) {
        int result = in.String(4, name, nameSize);
        if (result != 0) return result;
    } else if (!in.SkipString(4)) {
        return KRV_ERR_NEGATIVE_LENGTH;
    }
    in.SkipString(4);  // id
    in.SkipString(4);  // version, not checked
    in.U16();
    if (in.Failed()) return KRV_ERR_NEGATIVE_LENGTH;
    // A tag cut off by the end of input is a length error; a tag that is there but differs gets
    // the caller's own code.
    if (!Tag4(in, "@KTSE")) return in.Failed() ? KRV_ERR_NEGATIVE_LENGTH : codes.wrongKind;
    *width = in.I32();
    *height = in.I32();
    in.Skip(8);
    int frames = in.U16();
    in.U16();
    // The first image has a 32-bit length, the later ones 16 bits, so the unsignedLengths choice
    // does not touch this one.
    int length = in.I32();
    if (in.Failed() || length < 0) return KRV_ERR_NEGATIVE_LENGTH;
    CStickerImage* first = ReadImage(in, frames, length);
    if (first == nullptr) return in.Failed() ? KRV_ERR_NEGATIVE_LENGTH : KRV_ERR_MEMORY;
    // The list owns the image only once Add has succeeded; until then it must be deleted here.
    if (images->Add(first) < 0) {
        delete first;
        return KRV_ERR_MEMORY;
    }
    in.Skip(12);
    // A 16-bit count followed by that many 4-byte entries, then the same with 2-byte entries. A
    // count of 3 skips 12 bytes, and the largest, 65535 * 4, still fits an int.
    in.Skip(in.U16() * 4);
    in.Skip(in.U16() * 2);
    if (in.Failed()) return KRV_ERR_NEGATIVE_LENGTH;
    if (!in.Tag("$STKIMG")) return KRV_ERR_STICKER_PARTS;
    int count = in.U16();
    // The count includes the first image, already read above: 3 means two more, 0 or 1 means none.
    // Success therefore leaves at least one image in a list that began empty, which the callers
    // rely on when they size arrays.
    for (int i = 1; i < count; ++i) {
        frames = in.U16();
        length = codes.unsignedLengths ? in.U16() : in.I16();
        if (in.Failed() || length < 0) return KRV_ERR_NEGATIVE_LENGTH;
        CStickerImage* image = ReadImage(in, frames, length);
        if (image == nullptr) return in.Failed() ? KRV_ERR_NEGATIVE_LENGTH : KRV_ERR_MEMORY;
        if (images->Add(image) < 0) {
            delete image;
            return KRV_ERR_MEMORY;
        }
    }
    return 0;
}

// "$ITEMINFO" and the inflated canvas data into canvases. frames[i] is the number of
// frames sheet i holds; a canvas naming another sheet or an item naming another frame is
// refused, since the renderer indexes with them.
int ReadCanvasData(krv::Reader& in, const int* frames, int imageCount, CKrvPtrArray* canvases) {
    if (!in.Tag("$ITEMINFO")) return KRV_ERR_STICKER_PARTS;
    // Both lengths are 16-bit, so a resource can make this function allocate at most 65535 bytes
    // for the inflated data.
    uLongf plainLength = in.U16();
    int packedLength = in.U16();
    const unsigned char* packed = in.Bytes(packedLength);
    if (packed == nullptr) return KRV_ERR_NEGATIVE_LENGTH;
    auto* plain = static_cast<unsigned char*>(std::malloc(plainLength > 0 ? plainLength : 1));
    if (plain == nullptr) return KRV_ERR_MEMORY;
    uLongf expected = plainLength;
    // uncompress takes the buffer size in plainLength and overwrites it with the bytes produced,
    // hence the copy in expected. Data declared as 500 bytes that inflates to 480 returns Z_OK but
    // is still refused.
    if (uncompress(plain, &plainLength, packed, packedLength) != Z_OK || plainLength != expected) {
        std::free(plain);
        return KRV_ERR_NEGATIVE_LENGTH;
    }
    krv::Reader data(plain, static_cast<int>(plainLength));
    int result = 0;
    int count = data.I16();
    if (count < 0) result = KRV_ERR_NEGATIVE_LENGTH;
    // From here on errors are kept in result rather than returned, so that every path reaches the
    // free of plain at the end. A count of 0 is accepted and adds no canvas.
    for (int c = 0; c < count && result == 0; ++c) {
        auto* canvas = new CStickerCanvas();
        data.SkipString(2);
        canvas->m_nImageIndex = data.I16();
        data.Skip(kStickerCanvasGap);
        // This must be settled before the items are read, since the index picks the entry of
        // frames that their frame numbers are checked against.
        if (canvas->m_nImageIndex < 0 || canvas->m_nImageIndex >= imageCount) result = KRV_ERR_STICKER_PARTS;
        const char* tags[] = {"$AUTOPATH", "$USERPATH"};
        // The position in these two arrays is also the path type stored below: 0 for the automatic
        // path, 1 for the user's.
        CKrvPtrArray* paths[] = {&canvas->m_AutoPath, &canvas->m_UserPath};
        for (int p = 0; p < 2 && result == 0; ++p) {
            if (!data.Tag(tags[p])) {
                result = data.Failed() ? KRV_ERR_NEGATIVE_LENGTH : KRV_ERR_STICKER_PARTS;
                break;
            }
            int points = data.I16();
            // Each point takes two 16-bit values. Checking the count against the remaining bytes
            // first means that 100 points with 399 bytes left are refused before a single one is
            // allocated.
            if (points < 0 || points * 4 > data.Remaining()) result = KRV_ERR_NEGATIVE_LENGTH;
            for (int i = 0; i < points && result == 0; ++i) {
                int x = data.I16();
                int y = data.I16();
                paths[p]->Add(new _ST_KRV_POINT{x, y});
                // Set per point, so an empty path leaves the type alone, and with both paths
                // filled the user path, read second, wins.
                canvas->m_nPathType = p;
            }
        }
        if (result == 0 && !data.Tag("$PLAYITEM")) result = data.Failed() ? KRV_ERR_NEGATIVE_LENGTH : KRV_ERR_STICKER_PARTS;
        int items = result == 0 ? data.I16() : 0;
        // An item takes 24 bytes: eight 16-bit fields and the 8 bytes skipped after them.
        if (result == 0 && (items < 0 || items * 24 > data.Remaining())) result = KRV_ERR_NEGATIVE_LENGTH;
        if (result == 0 && items > kStickerMaxItems) result = KRV_ERR_CANVAS_FULL;
        for (int i = 0; i < items && result == 0; ++i) {
            auto* item = new _ST_PLAYITEM;
            item->frame = data.I16();
            item->time = data.I16();
            item->opacity = data.I16();
            item->angle = data.I16();
            item->scaleX = data.I16();
            item->scaleY = data.I16();
            item->x = data.I16();
            item->y = data.I16();
            data.Skip(8);
            canvas->m_Items.Add(item);
            int sheetFrames = frames[canvas->m_nImageIndex];
            // A sheet of 2 frames allows the numbers 0 and 1; 2 is refused.
            if (item->frame < 0 || item->frame >= sheetFrames) result = KRV_ERR_STICKER_PARTS;
        }
        // Catches a short read in the fields that have no check of their own, before the canvas is
        // handed on.
        if (result == 0 && data.Failed()) result = KRV_ERR_NEGATIVE_LENGTH;
        // The canvas goes either into the list or away. Canvases added in earlier rounds stay in
        // the list after an error and are the caller's to delete. If result is still 0 inside the
        // branch, it was Add that failed.
        if (result != 0 || canvases->Add(canvas) < 0) {
            delete canvas;
            if (result == 0) result = KRV_ERR_MEMORY;
        }
    }
    std::free(plain);
    return result;
}

// Frames a sheet offers: its count, at least 1.
int SheetFrames(const CStickerImage* image) { return image->m_nFrameCount < 1 ? 1 : image->m_nFrameCount; }

}  // namespace

// Effects of other types have nothing to parse; they report success and stay as they are.
int CKrvEffect::ReadAlf(const unsigned char* bytes, int size) {
    if (m_nType == KRV_EFFECT_TYPE_STICKER) return ReadSticker(bytes, size);
    if (m_nType == KRV_EFFECT_TYPE_FRAME) return ReadFrame(bytes, size);
    return 0;
}

// The order matters: the sheets are read, then cut, and only then are the canvases read, because
// their frame numbers are checked against the pictures really cut. After an error, what was read
// so far stays in the effect's arrays.
int CKrvEffect::ReadSticker(const unsigned char* bytes, int size) {
    if (bytes == nullptr) return KRV_ERR_MEMORY;
    krv::Reader in(bytes, size);
    const AlfCodes codes = {false, KRV_ERR_STICKER_PARTS, false};
    int result = ReadAlfImages(in, codes, nullptr, 0, &m_nResWidth, &m_nResHeight, &m_Images);
    if (result != 0) return result;
    int count = m_Images.GetSize();
    int* frames = static_cast<int*>(std::malloc(sizeof(int) * count));
    if (frames == nullptr) return KRV_ERR_MEMORY;
    for (int i = 0; i < count && result == 0; ++i) {
        result = DivideSticker(Image(i));
        // Taken from the cut pictures rather than the stored count, so a sheet stored with 0
        // frames, which DivideSticker treats as 1, counts as one here too.
        frames[i] = Image(i)->m_Frames.GetSize();
    }
    if (result == 0) result = ReadCanvasData(in, frames, count, &m_Canvases);
    std::free(frames);
    return result;
}

// The outer part holds a tag, a string and a compressed block; the picture lies inside the
// inflated block behind three strings and four bytes. Each layer gets a reader of its own, so
// inner lengths are checked against the block and not the resource.
int CKrvEffect::ReadFrame(const unsigned char* bytes, int size) {
    if (bytes == nullptr) return KRV_ERR_MEMORY;
    krv::Reader in(bytes, size);
    int tagLength = in.I16();
    // At least two bytes are needed for the comparison below. A longer tag passes if it begins
    // with "@6".
    const unsigned char* tag = tagLength >= 2 ? in.Bytes(tagLength) : nullptr;
    if (tag == nullptr || std::memcmp(tag, "@6", 2) != 0) return KRV_ERR_FRAME_TAG;
    if (!in.SkipString(2)) return KRV_ERR_NEGATIVE_LENGTH;
    int length = -1, occupied = -1;
    unsigned char* block = Krv_ZipUncompressBufToBuf(in.Here(), in.Remaining(), &length, &occupied);
    // Both lengths started at -1, so one that is still negative means the block's header was not
    // usable; otherwise a null block is put down to memory.
    if (block == nullptr) return length < 0 || occupied < 0 ? KRV_ERR_NEGATIVE_LENGTH : KRV_ERR_MEMORY;
    krv::Reader data(block, length);
    data.SkipString(2);
    data.Skip(4);
    data.SkipString(2);
    data.SkipString(2);
    int pictureLength = data.I32();
    const unsigned char* picture = pictureLength >= 0 ? data.Bytes(pictureLength) : nullptr;
    int result = picture == nullptr ? KRV_ERR_NEGATIVE_LENGTH : 0;
    if (result == 0) {
        auto* frame = new CKrvGrpBitmap();
        result = frame->Decode(const_cast<unsigned char*>(picture), pictureLength, nullptr);
        if (result < 0) {
            delete frame;
        } else {
            // The old picture goes only after the new one has decoded, so a bad resource leaves
            // the effect with the frame it had.
            delete m_pFrame;
            m_pFrame = frame;
        }
    }
    // picture points into block, so the block has to outlive the Decode call above.
    std::free(block);
    return result;
}

// Cuts the decoded sheet into equal strips from left to right, one picture per frame. Frames added
// before an error stay in m_Frames.
int CKrvEffect::DivideSticker(CStickerImage* image) {
    if (image == nullptr) return KRV_ERR_MEMORY;
    CKrvGrpBitmap sheet;
    int result = sheet.Decode(image->m_pData, image->m_nLength, nullptr);
    if (result < 0) return result;
    if (image->m_nFrameCount < 1) image->m_nFrameCount = 1;
    int width = sheet.GetWidth();
    int height = sheet.GetHeight();
    // Every frame needs one column of its own; more frames than columns would make
    // empty pictures the renderer cannot scale.
    if (image->m_nFrameCount > width) return KRV_ERR_STICKER_PARTS;
    // Integer division drops surplus columns on the right: 101 columns in 2 frames give strips of
    // 50 starting at 0 and 50, and column 100 is not used.
    int fw = width / image->m_nFrameCount;
    // Sides are rounded up to even numbers. A sheet of 15 by 7 with 3 frames has strips 5 wide in
    // pictures of 6 by 8; the copy below fills only the 5 by 7 part.
    int frameWidth = fw + (fw & 1);
    int frameHeight = height + (height & 1);
    for (int f = 0; f < image->m_nFrameCount; ++f) {
        auto* frame = new CKrvGrpBitmap();
        result = frame->Create(frameWidth, frameHeight, 32);
        if (result < 0) {
            delete frame;
            return result;
        }
        for (int row = 0; row < height; ++row)
            std::memcpy(frame->GetBuffer(0, row), sheet.GetBuffer(f * fw, row), sizeof(unsigned int) * fw);
        if (image->m_Frames.Add(frame) < 0) {
            delete frame;
            return KRV_ERR_MEMORY;
        }
    }
    return result;
}

// The first 16 bits choose the form. A frame resource yields only its name and type; a sticker is
// parsed into temporary arrays and then moved or copied into info. The sheets are not decoded
// here, so a result of 0 does not promise that their pictures can be. Name, width and height may
// already be written when a later step fails.
int CKrvLib::DecodeExternEffect(const unsigned char* bytes, int size, _KRV_EFFECT_TYPE* type, char* name,
                                int nameSize, int* width, int* height, _ST_KRV_STICKER_INFO* info) {
    if (info != nullptr) *info = {};  // cleared first: a failed call leaves nothing to release
    if (bytes == nullptr || type == nullptr || name == nullptr || width == nullptr || height == nullptr ||
        info == nullptr)
        return KRV_ERR_MEMORY;
    krv::Reader in(bytes, size);
    int kind = in.I16();
    // Read as a little-endian number, 0x4124 is the characters "$A", the start of "$ALF"; 2 is the
    // length in front of "@6".
    if (in.Failed() || (kind != 2 && kind != 0x4124)) return KRV_ERR_TYPE;
    if (kind == 2) {
        if (!in.Tag("@6")) return KRV_ERR_FRAME_TAG;
        int result = in.String(2, name, nameSize);
        if (result != 0) return result;
        *width = *height = -1;
        *type = KRV_EFFECT_TYPE_FRAME;
        return 0;
    }
    // The two bytes just examined are part of the "$ALF" tag, so reading starts over.
    in.Seek(0);
    CKrvPtrArray images, canvases;
    const AlfCodes codes = {true, KRV_ERR_TYPE, true};
    int result = ReadAlfImages(in, codes, name, nameSize, width, height, &images);
    int count = images.GetSize();
    // After a failed read the list can be empty, and a request for 0 bytes could return null
    // without any shortage.
    int* frames = static_cast<int*>(std::malloc(sizeof(int) * (count > 0 ? count : 1)));
    if (result == 0 && frames == nullptr) result = KRV_ERR_MEMORY;
    for (int i = 0; result == 0 && i < count; ++i) frames[i] = SheetFrames(static_cast<CStickerImage*>(images[i]));
    if (result == 0) result = ReadCanvasData(in, frames, count, &canvases);
    std::free(frames);
    if (result == 0) {
        *type = KRV_EFFECT_TYPE_STICKER;
        // Zeroed memory keeps the pointers in slots not yet filled null, so info can be released
        // at any stage of the filling.
        info->images = static_cast<_ST_KRV_STICKER_IMAGE_INFO*>(std::calloc(count, sizeof *info->images));
        info->canvases = static_cast<_ST_KRV_STICKER_CANVAS_INFO*>(
            std::calloc(canvases.GetSize() > 0 ? canvases.GetSize() : 1, sizeof *info->canvases));
        if (info->images == nullptr || info->canvases == nullptr) result = KRV_ERR_MEMORY;
    }
    for (int i = 0; result == 0 && i < count; ++i) {
        auto* image = static_cast<CStickerImage*>(images[i]);
        _ST_KRV_STICKER_IMAGE_INFO& out = info->images[i];
        out.bytes = image->m_pData;  // handed over
        // The buffer now belongs to info; cleared here so that deleting the image below cannot
        // take it along.
        image->m_pData = nullptr;
        out.length = image->m_nLength;
        out.mediaType = Util_CheckMediaType(out.bytes, out.length);
        // An image whose type is not recognised as a picture is still handed out, only without a
        // media type.
        if (out.mediaType != nullptr && std::strncmp(out.mediaType, "image/", 6) != 0) out.mediaType = nullptr;
        out.frameCount = image->m_nFrameCount;
        info->imageCount = i + 1;
    }
    for (int c = 0; result == 0 && c < canvases.GetSize(); ++c) {
        auto* canvas = static_cast<CStickerCanvas*>(canvases[c]);
        _ST_KRV_STICKER_CANVAS_INFO& out = info->canvases[c];
        // Counted before the allocations: if points succeeds and items fails, the release below
        // still covers this canvas.
        info->canvasCount = c + 1;
        out.imageIndex = canvas->m_nImageIndex;
        const CKrvPtrArray& path = canvas->m_UserPath.IsEmpty() ? canvas->m_AutoPath : canvas->m_UserPath;
        // The user path has priority over the automatic one. With both empty the type is 1 and the
        // point count 0.
        out.pathType = canvas->m_UserPath.IsEmpty() ? (canvas->m_AutoPath.IsEmpty() ? 1 : 0) : 1;
        out.pointCount = path.GetSize();
        // One element more than needed, so an empty path does not ask for 0 bytes and null means
        // only failure.
        out.points = static_cast<_ST_KRV_POINT*>(std::malloc(sizeof(_ST_KRV_POINT) * (path.GetSize() + 1)));
        out.itemCount = canvas->m_Items.GetSize();
        out.items = static_cast<_ST_PLAYITEM*>(std::malloc(sizeof(_ST_PLAYITEM) * (out.itemCount + 1)));
        if (out.points == nullptr || out.items == nullptr) {
            result = KRV_ERR_MEMORY;
            break;
        }
        for (int i = 0; i < out.pointCount; ++i) out.points[i] = *static_cast<_ST_KRV_POINT*>(path[i]);
        for (int i = 0; i < out.itemCount; ++i) out.items[i] = *canvas->Item(i);
    }
    // Reached after success and failure alike, as the errors above set result instead of
    // returning.
    DeleteAll<CStickerImage>(images);
    DeleteAll<CStickerCanvas>(canvases);
    if (result != 0) KrvFreeStickerInfo(info);
    return result;
}

int CKrvCore::SaveAlfToClip(const unsigned char* bytes, int size, _KRV_EFFECT_TYPE type) {
    if (type == KRV_EFFECT_TYPE_NONE || bytes == nullptr) return KRV_ERR_TYPE;
    krv::Reader in(bytes, size);
    const unsigned char* name = nullptr;
    int nameLength = 0;
    if (type == KRV_EFFECT_TYPE_FRAME) {
        int tagLength = in.I16();
        const unsigned char* tag = tagLength >= 2 ? in.Bytes(tagLength) : nullptr;
        if (tag == nullptr || std::memcmp(tag, "@6", 2) != 0) return KRV_ERR_TYPE;
        nameLength = in.U16();
        name = in.Bytes(nameLength);
    } else if (type == KRV_EFFECT_TYPE_STICKER) {
        if (!in.Tag("$ALF")) return KRV_ERR_TYPE;
        in.Seek(10);
        if (in.I32() <= 0) return 0;  // a resource without a size names nothing
        nameLength = in.I32();
        // The sticker's name length is a signed 32-bit value and may be negative, unlike the
        // frame's unsigned 16-bit one.
        name = nameLength >= 0 ? in.Bytes(nameLength) : nullptr;
    } else {
        return KRV_ERR_TYPE;
    }
    if (name == nullptr) return KRV_ERR_NEGATIVE_LENGTH;
    // Slot 0 is passed over, so an effect there gets no resource by this route.
    for (int c = 1; c < m_Clips.GetSize(); ++c) {
        CClip* clip = Clip(c);
        for (int e = 0; e < clip->m_Effects.GetSize(); ++e) {
            CEffect* effect = clip->Effect(e);
            if (effect->m_nType != type) continue;
            // Bounded by the array, so a key that fills it without a terminator is still measured
            // correctly.
            int keyLength = static_cast<int>(strnlen(effect->m_szKey, sizeof effect->m_szKey));
            // The key needs to be only the beginning of the resource's name: "star" matches
            // "star-sticker", the reverse does not, and an empty key matches any name. The name
            // has no terminator, so the lengths are compared before the bytes.
            if (keyLength > nameLength || std::memcmp(effect->m_szKey, name, keyLength) != 0) continue;
            // Every matching effect gets the resource. A failure stops the search, and effects
            // served before it keep theirs.
            if (!effect->SetResource(bytes, size, false)) return KRV_ERR_MEMORY;
        }
    }
    return 0;
}
