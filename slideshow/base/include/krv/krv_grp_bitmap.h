// CKrvGrpBitmap: the content engine's picture, one owned block of 32-bit 0xAARRGGBB pixels
// stored bottom-up (row 0 is the picture's bottom line, as in a BMP file with positive
// height). Clip pictures, movie frames, stickers, the renderer's output and every effect's
// work pictures are these; effects draw through the operations below.
// CKrvGrpBitmapBuffer: the 2D engine's typed pixel holder (RGB888 or 8-bit alpha).
//
// Coordinates: (x, row) is storage order; picture coordinates (x, y) count y from the
// top, row = height - 1 - y. Operations writing into a destination expect it created at
// the size they write (Rotate creates its own); a destination of another size is refused
// with -5005 and left untouched.
#pragma once

#include <cstdint>

enum _KRV_INTERPOLATION_METHOD {
    KRV_INTERPOLATION_NEAREST = 1,
    KRV_INTERPOLATION_BILINEAR = 2,
};

enum _KRV_GRP_MODE {
    KRV_GRP_MODE_RGB888 = 0,
    KRV_GRP_MODE_ALPHA = 1,
};

class CKrvGrpBitmap {
public:
    CKrvGrpBitmap();
    CKrvGrpBitmap(const CKrvGrpBitmap& other);
    CKrvGrpBitmap& operator=(const CKrvGrpBitmap& other);
    virtual ~CKrvGrpBitmap();

    // Discards the old pixels; the new block is cleared to 0x00000000. -7001 for a negative
    // size, -7000 for a picture too large to hold or out of memory (the bitmap is then empty).
    int Create(int width, int height, int bitsPerPixel);
    int Clear(unsigned int colour);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetBpl() const { return m_nBpl; }
    int GetBufferLength() const { return m_nLength; }
    int GetBitsPerPixel() const { return m_nBitsPerPixel; }

    unsigned int* GetBuffer();              // null unless 32 bits per pixel
    unsigned int* GetBuffer(int index);     // no bounds test
    unsigned int* GetBuffer(int x, int row);  // null outside
    bool IsInside(int x, int row) const;
    unsigned int GetPixel(int index);       // no bounds test; 0xFF000000 unless 32 bits
    unsigned int GetPixel(int x, int row);  // no bounds test
    unsigned int GetPixelWithOverflow(int x, int row, unsigned int fill);
    unsigned int GetPixelInterpolated(float x, float y, unsigned int fill);
    int SetPixel(int x, int row, unsigned int value);  // -5005 outside
    int SetPixel(int index, unsigned int value);       // no bounds test

    // Decodes JPEG or PNG bytes (type sniffed when mediaType is null): 0, -5006 for another
    // type, or the import's code.
    int Decode(unsigned char* bytes, int size, char* mediaType);
    // Writes a BMP file, replacing an old one: 0; -1001 when it cannot be written in full,
    // -5002 when the bitmap holds no 32-bit block.
    int SaveFile(char* path);

    // Pixel arithmetic.
    static unsigned int BlendPixel(unsigned int over, unsigned int base, unsigned char opacity);
    static unsigned int MixPixel(unsigned int a, unsigned int b);
    static unsigned int MixPixel2(unsigned int a, unsigned int b);
    static unsigned int SetBrightness(unsigned int pixel, int delta);
    static unsigned int SetNegative(unsigned int pixel, int blue, int green, int red);
    static unsigned int SetNegative(unsigned int pixel, int level);

    // Whole-bitmap operations; this bitmap is the source.
    int SetAttribute(int delta);
    int GrayScale(CKrvGrpBitmap* dst, int startIndex, int startRow, int level);
    int DrawGrayLine(unsigned int* src, unsigned int* dst, int level, int count);
    int Rotate180(CKrvGrpBitmap* dst);
    int RotateTurn(CKrvGrpBitmap* dst);
    int ReverseVertical(CKrvGrpBitmap* dst);
    int ReverseHorizontal(CKrvGrpBitmap* dst);
    int RotateLeft(CKrvGrpBitmap* dst);
    int RotateRight(CKrvGrpBitmap* dst);
    int Rotate(CKrvGrpBitmap* dst, float angle, unsigned int fill, int mode);
    int Resample(CKrvGrpBitmap* dst, _KRV_INTERPOLATION_METHOD method);
    int Affine(CKrvGrpBitmap* dst, int angle, int scaleX, int scaleY, int offsetX, int offsetY,
               int opacity, CKrvGrpBitmap* background);
    int MultiImage(CKrvGrpBitmap* dst, int percentX, int percentY);
    int CropBitmap(CKrvGrpBitmap* dst, int x, int y);
    int DrawBitmap(CKrvGrpBitmap* dst, int x, int y);
    int DrawBitmap(CKrvGrpBitmap* dst, int x, int y, int brightness);
    int BitBlt(CKrvGrpBitmap* dst, int x, int row, int width, int height, int srcX, int srcRow);
    int DrawSticker(CKrvGrpBitmap* dst, int x, int row, int frameWidth, int frameHeight, int frame,
                    int opacity);
    int BlendBitmap(CKrvGrpBitmap* dst, int centreX, int centreY, unsigned char opacity);
    int BlendBitmap(CKrvGrpBitmap* mask, CKrvGrpBitmap* dst, int centreX, int centreY);
    int DrawLine(CKrvGrpBitmap* dst, int x1, int y1, int x2, int y2);
    int DrawLine(unsigned int colour, int x1, int row1, int x2, int row2);
    int DrawCircle(CKrvGrpBitmap* dst, int centreX, int centreRow, int radius, int colour,
                   int opacity, int flag);
    int PlotCirclePOINTs(CKrvGrpBitmap* dst, int centreX, int centreRow, int x, int y, int colour,
                         int opacity);
    int DrawCircle(CKrvGrpBitmap* dst, int centreX, int centreRow, int radius, int mode);
    int PlotHoleCirclePOINTs(CKrvGrpBitmap* dst, int centreX, int centreRow, int x, int y);
    int DrawHoleCircle(CKrvGrpBitmap* dst, int refX, int refY, int limitX, int limitY, int radius);
    int PlotHoleCirclePOINTs(CKrvGrpBitmap* dst, int width, int height, int dstWidth, int dstHeight,
                             int x, int y, int refX, int refY, int limitX, int limitY);
    int DrawPaperLeft2(CKrvGrpBitmap* dst, int clipX, int endX, int startX, int startRow,
                       int curlWidth);
    int DrawPaperRight2(CKrvGrpBitmap* dst, int firstX, int clipX, int curlX, int startRow,
                        int curlWidth);

private:
    void Release();
    bool SameSize(const CKrvGrpBitmap* other) const;
    bool Holds32() const { return m_nBitsPerPixel == 32 && m_pBuffer != nullptr; }
    void CopyColumn(CKrvGrpBitmap* dst, int toX, int fromX, int startRow, int brightness,
                    bool bright);
    void CopyFrom(const CKrvGrpBitmap& other);

    int m_nWidth;          // pixels per row
    int m_nHeight;         // rows
    int m_nBitsPerPixel;   // 32 for every bitmap the engine makes
    int m_nBpl;            // bytes per row: width x bits / 8
    int m_nLength;         // bytes in the block: height x bytes per row
    unsigned int* m_pBuffer;  // owned pixel block (malloc), null when empty
};

class CKrvGrpBitmapBuffer {
public:
    CKrvGrpBitmapBuffer();
    CKrvGrpBitmapBuffer(const CKrvGrpBitmapBuffer& other);
    CKrvGrpBitmapBuffer& operator=(const CKrvGrpBitmapBuffer& other);
    virtual ~CKrvGrpBitmapBuffer();

    // 0; -5007 a mode other than 0 and 1, -7001 a size that does not fit, -7000 no memory.
    int CreateBuffer(int width, int height, int bitsPerPixel, _KRV_GRP_MODE mode);

    int m_nWidth;
    int m_nHeight;
    int m_nBpl;             // mode 0: 3 x width; mode 1: width
    int m_nBitsPerPixel;
    int m_nPixelLength;     // bytes of the pixel and RGB888 blocks
    unsigned char* m_pPixel;   // 8/16/32-bit pixels (only copies carry one), owned
    unsigned char* m_pRGB888;  // blue green red per pixel, owned
    int m_nAlphaLength;     // bytes of the alpha block
    unsigned char* m_pAlpha;   // one byte per pixel, owned
    _KRV_GRP_MODE m_eMode;

private:
    void Release();
    void CopyFrom(const CKrvGrpBitmapBuffer& other);
};
