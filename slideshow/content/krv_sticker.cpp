// The sticker builder and its "$ALF" writer. The whole resource is built in memory (the
// canvas data compressed as one zlib stream) and written over the target in one step.
#include <content/krv_sticker.h>

#include "content_io.h"

#include <krv/krv_error.h>
#include <krv/krv_util.h>
#include <krv/krv_zip.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Deletes each element as a T and then empties the list. T must be the type that was added, since
// the list stores untyped pointers and nothing checks the cast.
template <typename T>
void DeleteAll(CKrvPtrArray& list) {
    for (int i = 0; i < list.GetSize(); ++i) delete static_cast<T*>(list[i]);
    list.RemoveAll();
}

void WriteZeros(FILE* file, int n) {
    static const unsigned char zeros[64] = {};
    Util_WriteMemory(file, zeros, n);
}

// Writes the tag, a 2-byte count and the points as pairs of 2-byte values. Null stands for an
// empty path: the tag and a zero count are still written, so the layout stays the same.
void WritePoints(FILE* file, const char* tag, const CKrvPtrArray* points) {
    Util_WriteString(file, tag, 0);
    int count = points == nullptr ? 0 : points->GetSize();
    Util_WriteNumber(file, count, 2);
    for (int i = 0; i < count; ++i) {
        auto* point = static_cast<_ST_KRV_POINT*>(points->GetAt(i));
        Util_WriteNumber(file, point->x, 2);
        Util_WriteNumber(file, point->y, 2);
    }
}

}  // namespace

CStickerImage::CStickerImage() : m_nFrameCount(1), m_nLength(0), m_pData(nullptr), m_szPath{} {}

CStickerImage::~CStickerImage() {
    std::free(m_pData);
    DeleteAll<CKrvGrpBitmap>(m_Frames);
}

CStickerCanvas::CStickerCanvas() : m_nImageIndex(0), m_nPathType(1) {}

CStickerCanvas::~CStickerCanvas() {
    DeleteAll<_ST_KRV_POINT>(m_AutoPath);
    DeleteAll<_ST_KRV_POINT>(m_UserPath);
    DeleteAll<_ST_PLAYITEM>(m_Items);
    DeleteAll<CKrvGrpBitmap>(m_Prepared);
}

CSticker::CSticker() : m_szName{}, m_szID{}, m_nWidth(0), m_nHeight(0) {}

CSticker::~CSticker() {
    DeleteAll<CStickerImage>(m_Images);
    DeleteAll<CStickerCanvas>(m_Canvases);
}

// A handle is the canvas's address. It is compared with the list and not dereferenced, so an
// unknown handle yields null.
CStickerCanvas* CSticker::FindCanvas(intptr_t handle) const {
    for (int i = 0; i < m_Canvases.GetSize(); ++i)
        if (reinterpret_cast<intptr_t>(m_Canvases[i]) == handle) return static_cast<CStickerCanvas*>(m_Canvases[i]);
    return nullptr;
}

// The sticker owns the canvas. An error code comes back through the same return type as a handle,
// so callers must check the result before using it.
intptr_t CSticker::SetCanvas() {
    auto* canvas = new CStickerCanvas();
    if (m_Canvases.Add(canvas) < 0) {
        delete canvas;
        return KRV_ERR_MEMORY;
    }
    return reinterpret_cast<intptr_t>(canvas);
}

// Switches the canvas to the automatic path and appends one point. The result is the point's
// index, 0 for the first one.
int CSticker::SetCanvasTypeAuto(intptr_t handle, int x, int y) {
    CStickerCanvas* canvas = FindCanvas(handle);
    if (canvas == nullptr) return KRV_ERR_MEMORY;
    canvas->m_nPathType = 0;
    auto* point = new _ST_KRV_POINT{x, y};
    int index = canvas->m_AutoPath.Add(point);
    if (index < 0) delete point;
    return index < 0 ? KRV_ERR_MEMORY : index;
}

// Points already in m_AutoPath are kept, but WriteCanvas writes that path as empty while the type
// is 1.
int CSticker::SetCanvasTypeUser(intptr_t handle) {
    CStickerCanvas* canvas = FindCanvas(handle);
    if (canvas == nullptr) return KRV_ERR_MEMORY;
    canvas->m_nPathType = 1;
    return 0;
}

// Gives the canvas a sheet, loading the file only if the sticker has no sheet with the same path
// yet. For a known path, frames is ignored and the sheet keeps its first frame count.
intptr_t CSticker::SetImage(intptr_t handle, const char* path, int frames) {
    CStickerCanvas* canvas = FindCanvas(handle);
    if (canvas == nullptr) return KRV_ERR_MEMORY;
    if (path == nullptr || std::strlen(path) >= sizeof(CStickerImage::m_szPath)) return KRV_ERR_NAME;
    // A sheet is shared only by canvases naming the same file; one path being a prefix of
    // another ("a.png", "a.png.bak") names two sheets.
    for (int i = 0; i < m_Images.GetSize(); ++i) {
        auto* image = static_cast<CStickerImage*>(m_Images[i]);
        if (std::strcmp(image->m_szPath, path) == 0) {
            canvas->m_nImageIndex = i;
            return reinterpret_cast<intptr_t>(image);
        }
    }
    int length = 0, code = 0;
    unsigned char* bytes = krv::ReadWholeFile(path, &length, &code);
    if (code != 0) return code == KRV_ERR_FILE_OPEN ? KRV_ERR_FILE_OPEN : KRV_ERR_NEGATIVE_LENGTH;
    auto* image = new CStickerImage();
    image->m_nFrameCount = frames;
    image->m_nLength = length;
    // The image takes over the block and frees it in its destructor.
    image->m_pData = bytes;
    std::strcpy(image->m_szPath, path);
    int index = m_Images.Add(image);
    if (index < 0) {
        delete image;
        return KRV_ERR_MEMORY;
    }
    canvas->m_nImageIndex = index;
    return reinterpret_cast<intptr_t>(image);
}

// Stores a copy, so the caller keeps its item. The result is the new number of items, not an
// index: the first item on a canvas returns 1.
int CSticker::SetItem(intptr_t handle, const _ST_PLAYITEM* item) {
    CStickerCanvas* canvas = FindCanvas(handle);
    if (canvas == nullptr || item == nullptr) return KRV_ERR_MEMORY;
    if (canvas->m_Items.GetSize() >= kStickerMaxItems) return KRV_ERR_CANVAS_FULL;
    auto* copy = new _ST_PLAYITEM(*item);
    if (canvas->m_Items.Add(copy) < 0) {
        delete copy;
        return KRV_ERR_MEMORY;
    }
    return canvas->m_Items.GetSize();
}

// Writes the header, the sheets and the fixed fields between them. Sheet 0 goes in the main part
// with a 4-byte length; the rest follow "$STKIMG" with 2-byte lengths.
int CSticker::WriteImage(FILE* file) {
    if (file == nullptr) return KRV_ERR_FILE_OPEN;
    if (m_Images.IsEmpty()) return KRV_ERR_STICKER_NO_IMAGE;
    Util_WriteMemory(file, "$ALF", 4);
    WriteZeros(file, 6);
    Util_WriteNumber(file, 0, 4);  // total size, patched once known
    Util_WriteString(file, m_szName, 4);
    Util_WriteString(file, m_szID, 4);
    Util_WriteString(file, "002.000.001", 4);
    Util_WriteNumber(file, 1, 2);
    Util_WriteString(file, "@KTSE", 4);
    Util_WriteNumber(file, m_nWidth, 4);
    Util_WriteNumber(file, m_nHeight, 4);
    Util_WriteNumber(file, 0, 4);
    Util_WriteNumber(file, 0, 4);
    auto* first = static_cast<CStickerImage*>(m_Images[0]);
    Util_WriteNumber(file, first->m_nFrameCount, 2);
    Util_WriteNumber(file, 0xFFFF, 2);
    Util_WriteNumber(file, first->m_nLength, 4);
    Util_WriteMemory(file, first->m_pData, first->m_nLength);
    for (int v : {1, 1, 0, 0, 0, 1}) Util_WriteNumber(file, v, 2);
    Util_WriteNumber(file, 0, 2);  // reserved list A: no entries
    Util_WriteNumber(file, 1, 2);  // reserved list B: one zero entry
    Util_WriteNumber(file, 0, 2);
    Util_WriteString(file, "$STKIMG", 0);
    // The count includes sheet 0, though its data is not repeated: with 3 sheets, 3 is written and
    // 2 records follow.
    Util_WriteNumber(file, m_Images.GetSize(), 2);
    for (int i = 1; i < m_Images.GetSize(); ++i) {
        auto* image = static_cast<CStickerImage*>(m_Images[i]);
        // The 16-bit length field (read as signed) cannot hold a longer sheet.
        if (image->m_nLength >= kStickerBlockLimit) return KRV_ERR_NEGATIVE_LENGTH;
        Util_WriteNumber(file, image->m_nFrameCount, 2);
        Util_WriteNumber(file, image->m_nLength, 2);
        Util_WriteMemory(file, image->m_pData, image->m_nLength);
    }
    return std::ferror(file) ? KRV_ERR_FILE_OPEN : 0;
}

// Writes the plain canvas block that EncodeToBuffer compresses. Both path tags appear for every
// canvas, with a count of 0 for the path not in use.
int CSticker::WriteCanvas(FILE* file) {
    if (file == nullptr) return KRV_ERR_FILE_OPEN;
    Util_WriteNumber(file, m_Canvases.GetSize(), 2);
    CKrvPtrArray positions;
    for (int c = 0; c < m_Canvases.GetSize(); ++c) {
        auto* canvas = static_cast<CStickerCanvas*>(m_Canvases[c]);
        if (canvas->m_nPathType != 0 && canvas->m_nPathType != 1) return KRV_ERR_CANVAS_PATH;
        Util_WriteString(file, m_szName, 2);
        Util_WriteNumber(file, canvas->m_nImageIndex, 2);
        WriteZeros(file, kStickerCanvasGap);
        if (canvas->m_nPathType == 0) {
            WritePoints(file, "$AUTOPATH", &canvas->m_AutoPath);
            WritePoints(file, "$USERPATH", nullptr);
        } else {
            WritePoints(file, "$AUTOPATH", nullptr);
            // The user path is taken from the x and y of the play items, so it has as many points
            // as there are items.
            Util_WriteString(file, "$USERPATH", 0);
            Util_WriteNumber(file, canvas->m_Items.GetSize(), 2);
            for (int i = 0; i < canvas->m_Items.GetSize(); ++i) {
                Util_WriteNumber(file, canvas->Item(i)->x, 2);
                Util_WriteNumber(file, canvas->Item(i)->y, 2);
            }
        }
        Util_WriteString(file, "$PLAYITEM", 0);
        Util_WriteNumber(file, canvas->m_Items.GetSize(), 2);
        for (int i = 0; i < canvas->m_Items.GetSize(); ++i) {
            const _ST_PLAYITEM* item = canvas->Item(i);
            // Eight 2-byte values and two 4-byte zeros make 24 bytes per item, so 10 items take
            // 240.
            for (int v : {item->frame, item->time, item->opacity, item->angle, item->scaleX, item->scaleY, item->x,
                          item->y})
                Util_WriteNumber(file, v, 2);
            Util_WriteNumber(file, 0, 4);
            Util_WriteNumber(file, 0, 4);
        }
    }
    return std::ferror(file) ? KRV_ERR_FILE_OPEN : 0;
}

// Builds the whole resource in a malloc block that the caller frees. On failure it returns null
// with the reason in code and a length of 0. result acts as a gate: once it is nonzero the later
// build steps are skipped, while the frees still run.
unsigned char* CSticker::EncodeToBuffer(int* length, int* code) {
    *length = 0;
    *code = 0;
    if (m_Canvases.IsEmpty()) return (*code = KRV_ERR_STICKER_NO_CANVAS), nullptr;
    if (m_Images.IsEmpty()) return (*code = KRV_ERR_STICKER_NO_IMAGE), nullptr;

    krv::MemFile canvasFile;
    if (canvasFile.File() == nullptr) return (*code = KRV_ERR_MEMORY), nullptr;
    int result = WriteCanvas(canvasFile.File());
    int plainLength = 0;
    unsigned char* plain = canvasFile.Take(&plainLength);
    // Both the plain and the packed length are stored in 2 bytes, so each must stay under the
    // limit. A bad path type is reported with the same code.
    if (result == KRV_ERR_CANVAS_PATH || (result == 0 && plainLength >= kStickerBlockLimit)) result = KRV_ERR_NEGATIVE_LENGTH;
    if (result == 0 && plain == nullptr) result = KRV_ERR_MEMORY;
    // compressBound gives the worst case, which is larger than the input; compress then replaces
    // packedLength with the real size.
    uLongf packedLength = compressBound(plainLength);
    unsigned char* packed = result == 0 ? static_cast<unsigned char*>(std::malloc(packedLength)) : nullptr;
    if (result == 0 && packed == nullptr) result = KRV_ERR_MEMORY;
    if (result == 0 && compress(packed, &packedLength, plain, plainLength) != Z_OK) result = KRV_ERR_MEMORY;
    // Checked again because data that does not compress can come out longer than it went in.
    if (result == 0 && packedLength >= static_cast<uLongf>(kStickerBlockLimit)) result = KRV_ERR_NEGATIVE_LENGTH;
    std::free(plain);

    krv::MemFile out;
    if (result == 0 && out.File() == nullptr) result = KRV_ERR_MEMORY;
    if (result == 0) result = WriteImage(out.File());
    if (result == 0) {
        Util_WriteString(out.File(), "$ITEMINFO", 0);
        Util_WriteNumber(out.File(), plainLength, 2);
        Util_WriteNumber(out.File(), static_cast<int>(packedLength), 2);
        Util_WriteMemory(out.File(), packed, static_cast<int>(packedLength));
    }
    std::free(packed);
    unsigned char* bytes = out.Take(length);
    if (result == 0 && bytes == nullptr) result = KRV_ERR_MEMORY;
    if (result != 0) {
        std::free(bytes);
        *length = 0;
        *code = result;
        return nullptr;
    }
    // The size field starts at offset 10, after the 4-byte tag and 6 zeros, low byte first: a
    // total of 1000 is stored as 232, 3, 0, 0.
    for (int i = 0; i < 4; ++i) bytes[10 + i] = static_cast<unsigned char>(*length >> (8 * i));
    return bytes;
}

// The second argument is ignored. ReplaceFile runs only once the full resource exists, so a failed
// build leaves the old file as it was.
int CSticker::Encode(const char* path, const char*) {
    int length = 0, code = 0;
    unsigned char* bytes = EncodeToBuffer(&length, &code);
    if (bytes == nullptr) return code;
    int result = krv::ReplaceFile(path, bytes, length);
    std::free(bytes);
    return result;
}

// Frees what the info points to, not the info itself. The null tests allow a partly filled info
// whose counts are already set, and clearing it at the end makes a second call do nothing.
void KrvFreeStickerInfo(_ST_KRV_STICKER_INFO* info) {
    if (info == nullptr) return;
    for (int i = 0; info->images != nullptr && i < info->imageCount; ++i) std::free(info->images[i].bytes);
    for (int i = 0; info->canvases != nullptr && i < info->canvasCount; ++i) {
        std::free(info->canvases[i].points);
        std::free(info->canvases[i].items);
    }
    std::free(info->images);
    std::free(info->canvases);
    *info = {};
}
