// Sticker resources ("$ALF"): the builder CSticker behind the flat interface's sticker
// calls and its writer, and the records the readers fill (sprite sheets cut into frame
// pictures, canvases with paths and play items) for the frame renderer.
//
// "$ALF" file (little-endian; "str4" = int32 length + bytes, no NUL):
//   0    4   magic "$ALF"
//   4    6   zero
//   10   4   total file size (written last)
//   14   …   str4 name, str4 id, str4 version "002.000.001", u16 1, str4 "@KTSE",
//            int32 width, int32 height, int32 0, int32 0,
//            first image: u16 frame count, u16 0xFFFF, int32 length L, L bytes,
//            six u16 1 1 0 0 0 1, u16 A (0) + A x 4 bytes, u16 B (1) + B x u16 (0),
//            "$STKIMG", u16 image count N, images 2 … N: u16 frames, u16 length
//            (< 32768), bytes, "$ITEMINFO", u16 U, u16 C (both < 32768), C bytes of zlib
//            holding the canvas data.
// Canvas data ("str2" = int16 length + bytes; counts int16): canvas count; per canvas:
//   str2 sticker name, int16 image index, 44 zero bytes, "$AUTOPATH" count (x, y)…,
//   "$USERPATH" count (x, y)…, "$PLAYITEM" count × 24 bytes: int16 frame, time,
//   opacity, angle, x scale, y scale, x, y, int32 0, int32 0 (frame before time).
// "@6" frame resource (read only): u16 2, "@6", u16 n, n name bytes, a packed block
//   holding str2, 4 bytes, str2, str2, int32 P, P bytes of JPEG or PNG.
#pragma once

#include <krv/krv_grp_bitmap.h>
#include <krv/krv_ptr_array.h>

#include <cstdint>
#include <cstdio>

constexpr int kStickerMaxItems = 100;
constexpr int kStickerBlockLimit = 32768;  // later images and canvas data stay below it
constexpr int kStickerCanvasGap = 44;      // zero bytes between image index and "$AUTOPATH"

struct _ST_PLAYITEM {
    int32_t time;     // percent of the effect's duration, 0 … 99
    int32_t frame;    // frame of the canvas's sprite sheet
    int32_t opacity;  // percent
    int32_t angle;    // degrees
    int32_t scaleX;   // percent
    int32_t scaleY;   // percent
    int32_t x, y;     // centre, in the resource's width x height space
};

struct _ST_KRV_POINT {
    int32_t x, y;
};

class CStickerImage {
public:
    CStickerImage();
    ~CStickerImage();
    CStickerImage(const CStickerImage&) = delete;
    CStickerImage& operator=(const CStickerImage&) = delete;
    CKrvGrpBitmap* Frame(int i) const { return static_cast<CKrvGrpBitmap*>(m_Frames.GetAt(i)); }

    int m_nFrameCount;       // frames side by side in the sheet; default 1
    int m_nLength;
    unsigned char* m_pData;  // owned JPEG or PNG bytes
    CKrvPtrArray m_Frames;   // owned CKrvGrpBitmap, one per frame (DivideSticker)
    char m_szPath[1024];     // builder only
};

class CStickerCanvas {
public:
    CStickerCanvas();
    ~CStickerCanvas();
    CStickerCanvas(const CStickerCanvas&) = delete;
    CStickerCanvas& operator=(const CStickerCanvas&) = delete;
    _ST_PLAYITEM* Item(int i) const { return static_cast<_ST_PLAYITEM*>(m_Items.GetAt(i)); }
    _ST_KRV_POINT* AutoPoint(int i) const { return static_cast<_ST_KRV_POINT*>(m_AutoPath.GetAt(i)); }
    _ST_KRV_POINT* UserPoint(int i) const { return static_cast<_ST_KRV_POINT*>(m_UserPath.GetAt(i)); }

    int m_nImageIndex;       // the canvas's sprite sheet in the image list
    CKrvPtrArray m_AutoPath; // owned _ST_KRV_POINT
    CKrvPtrArray m_UserPath; // owned _ST_KRV_POINT
    CKrvPtrArray m_Items;    // owned _ST_PLAYITEM, at most 100
    CKrvPtrArray m_Prepared; // owned CKrvGrpBitmap, made by the frame renderer
    int m_nPathType;         // 0 automatic, 1 user (default)
};

class CSticker {
public:
    CSticker();
    ~CSticker();
    CSticker(const CSticker&) = delete;
    CSticker& operator=(const CSticker&) = delete;

    // The canvas handle (its address), or -7000. Handles are what the builder gave.
    intptr_t SetCanvas();
    int SetCanvasTypeAuto(intptr_t canvas, int x, int y);  // index of the new point
    int SetCanvasTypeUser(intptr_t canvas);                // 0
    // The image handle; -7000 without a canvas, -1001 cannot open, -7001 no size.
    intptr_t SetImage(intptr_t canvas, const char* path, int frames);
    int SetItem(intptr_t canvas, const _ST_PLAYITEM* item);  // new item count, or -4506
    // Writes the "$ALF" file (replaced only by a complete one). 0; -4503 no canvas,
    // -4504 no image, -7001 a canvas path type neither 0 nor 1 or a later image or the
    // canvas data of 32768 bytes or more, -1001 the file cannot be written. The
    // directory is kept for the interface; nothing is written there.
    int Encode(const char* path, const char* directory);
    // The two halves of the layout into an open file: 0 or a code.
    int WriteImage(FILE* file);
    int WriteCanvas(FILE* file);
    // The whole resource as a new block (release with free()), or null with *code.
    unsigned char* EncodeToBuffer(int* length, int* code);

    char m_szName[256];
    char m_szID[30];
    int m_nWidth, m_nHeight;  // coordinate space of the play items
    CKrvPtrArray m_Images;    // owned CStickerImage
    CKrvPtrArray m_Canvases;  // owned CStickerCanvas

private:
    CStickerCanvas* FindCanvas(intptr_t handle) const;
};

// The summary of a resource handed to the caller of KRV_DecodeEffectResource.
struct _ST_KRV_STICKER_IMAGE_INFO {
    unsigned char* bytes;    // owned copy
    int32_t length;
    const char* mediaType;   // "image/jpeg", "image/png" or null
    int32_t frameCount;
};

struct _ST_KRV_STICKER_CANVAS_INFO {
    int32_t pathType;
    int32_t pointCount;
    _ST_KRV_POINT* points;   // owned
    int32_t imageIndex;
    int32_t itemCount;
    _ST_PLAYITEM* items;     // owned
};

struct _ST_KRV_STICKER_INFO {
    int32_t imageCount;
    _ST_KRV_STICKER_IMAGE_INFO* images;    // owned
    int32_t canvasCount;
    _ST_KRV_STICKER_CANVAS_INFO* canvases; // owned
};

// Releases what DecodeExternEffect put into info and clears it.
void KrvFreeStickerInfo(_ST_KRV_STICKER_INFO* info);
