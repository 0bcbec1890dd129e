// The 2D drawing engine's foundation: pixel addressing in flat arrays, colour operations
// on RGB565 and 32-bit 0xAARRGGBB pixels, integer trigonometry scaled by 10,000, a float
// sine table, an integer square root and the engine's random generator. Effects and
// CKrvGrpBitmap call these for pixel-level work.
//
// RGB565 "widen": R8 = (p & 0xF800) >> 8, G8 = (p & 0x07C0) >> 3, B8 = (p & 0x1F) << 3;
// "pack": ((R8 & 0xF8) << 8) | ((G8 & 0xFC) << 3) | ((B8 & 0xF8) >> 3).
#pragma once

#include <cstdint>

class CKrvGrpBitmap;
class CKrvGrpBitmapBuffer;

// Pixel record of the buffer routines. From RGB565 the channels are R8, G8, B8; from
// RGB888 bytes red, green, blue; from a 32-bit word first = bits 0-7, second = 8-15,
// third = 16-23, alpha = 24-31.
struct _ST_PIXEL {
    int32_t first;   // 0 … 255
    int32_t second;  // 0 … 255
    int32_t third;   // 0 … 255
    int32_t alpha;   // 0 … 255
    int32_t valid;   // 1 when the record holds a pixel
};

// Addressing: (x, y) is element y * W + x; outside 0 … W-1 / 0 … H-1 nothing is stored
// and reads give 0 (pointers null).
unsigned short* Krv_2DEngineGetImagePtr(unsigned short* image, int width, int height, int x, int y);
unsigned int* Krv_2DEngineGetImagePtr(unsigned int* image, int width, int height, int x, int y);
void Krv_2DEngineSetPixelColor(unsigned short* image, int width, int height, int x, int y,
                               unsigned short value);
void Krv_2DEngineSetPixelColor(unsigned int* image, int width, int height, int x, int y,
                               unsigned int value);
unsigned short Krv_2DEngineGetPixelColor(unsigned short* image, int width, int height, int x, int y);
unsigned int Krv_2DEngineGetPixelColor(unsigned int* image, int width, int height, int x, int y);
// level >= 0 stores the blend of the element towards colour, level < 0 stores colour.
void Krv_2DEngineSetPixelBlend(unsigned short* image, int width, int height, int x, int y,
                               unsigned short colour, int level);
void Krv_2DEngineSetPixelBlend(unsigned int* image, int width, int height, int x, int y,
                               unsigned int colour, int level);
// The picture turned by 180 degrees: element W * H - 1 - x - W * y.
unsigned int* Krv_2DEngineGetReverseImagePtr(unsigned int* image, int width, int height, int x, int y);
void Krv_2DEngineSetReversePixelColor(unsigned int* image, int width, int height, int x, int y,
                                      unsigned int value);
unsigned int Krv_2DEngineGetReversePixelColor(unsigned int* image, int width, int height, int x, int y);

// Buffer routines (elements addressed y * width + x).
_ST_PIXEL Krv_2DEngineGetPixelColor(CKrvGrpBitmapBuffer* buffer, long x, long y);
// 0; -5002 no buffer or no RGB888 block (or no pixel block for 8/16/32 bits), -5005
// outside, -5000 pixel not valid.
int Krv_2DEngineSetPixelColor(CKrvGrpBitmapBuffer* buffer, long x, long y, _ST_PIXEL pixel);
unsigned short Krv_2DEngineGetPixelColor2(CKrvGrpBitmapBuffer* buffer, long x, long y);
// Clips a requested area to both buffers from (x, y); a negative request takes all that
// fits. Returns the first buffer's height (-5002 when a buffer is missing).
int Krv_2DEngineVerifyArea(CKrvGrpBitmapBuffer* first, CKrvGrpBitmapBuffer* second, long x, long y,
                           long width, long height, long& outWidth, long& outHeight);

// Colour operations.
unsigned int Krv_2DEngineBlendColor(unsigned int a, unsigned int b, int level);
unsigned short Krv_2DEngineBlendColor(unsigned short a, unsigned short b, int level);
long Krv_2DEngineBlendColor(long a, long b, int level);  // -5002 for a negative input
_ST_PIXEL Krv_2DEngineBlendColor(_ST_PIXEL* a, _ST_PIXEL* b, unsigned char level);
unsigned short Krv_2DEngineMixColor(unsigned short a, unsigned short b);
unsigned short Krv_2DEngineMixColor2(unsigned short a, unsigned short b);
unsigned short Krv_2DEngineSetBrightness(unsigned short pixel, int delta);
unsigned int Krv_2DEngineSetBrightness(unsigned int pixel, int delta);  // alpha becomes 255
unsigned short Krv_2DEngineGetNegativeRGB(unsigned short pixel, int red, int green, int blue);
unsigned short Krv_2DEngineGetNegativeRGB(unsigned short pixel, int level);
_ST_PIXEL Krv_2DEngineRGB16ToColor(unsigned short pixel);
_ST_PIXEL Krv_2DEngineRGB24ToColor(unsigned int pixel);
unsigned short Krv_2DEngineColorToRGB16(_ST_PIXEL pixel);
unsigned int Krv_2DEngineColorToRGB32(_ST_PIXEL pixel);
void Krv_2DEngineGrayLine(unsigned short* src, unsigned short* dst, int level, long count);
void Krv_2DEngineBrightness(unsigned short* image, int columns, int rows, int delta);
void Krv_2DEngineBrightness(unsigned int* image, int columns, int rows, int delta);
void Krv_2DEnginefade(unsigned short* image, int width, int height, int x, int y, int red, int green,
                      int blue);
// Works on the turned address (Krv_2DEngineGetReversePixelColor); alpha kept.
void Krv_2DEnginefade(unsigned int* image, int width, int height, int x, int y, int red, int green,
                      int blue);

// Whole pictures of W x H elements: out[i] = Krv_2DEngineBlendColor(a[i], b[i], level)
// (out may be a or b). 0; -5002 when an array is null.
int Krv_2DEngineBlendImage(unsigned int* a, unsigned int* b, unsigned int* out, int width, int height, int level);
int Krv_2DEngineBlendImage(unsigned short* a, unsigned short* b, unsigned short* out, int width, int height,
                           int level);

// ---- Picture routines over flat arrays (row x width + x, no row flip unless said) ----

// RGB565 picture with a transparent key colour; frames side by side (width / frames each).
struct _ST_RGB16IMAGE {
    unsigned short* pixels;  // owned
    int32_t frame;           // current frame index
    int32_t width;
    int32_t height;
    int32_t frames;          // at least 1
    uint16_t key;
};

// 32-bit picture record.
struct _ST_RGB24IMAGE {
    unsigned int* pixels;  // owned
    int32_t frame;
    int32_t width;
    int32_t height;
    int32_t frames;  // at least 1
};

// out[i] = the RGB565 blend of a[i] towards b[i] where b[i] != 0, else a[i]. 0; -5002
// when an array is null.
int Krv_2DEngineBlendImageEx(unsigned short* a, unsigned short* b, unsigned short* out, int width, int height,
                             int level);

// Nearest resampling of a srcW x srcH picture into dstW x dstH (rows packed at dstW);
// equal sizes copy. Nothing happens for a null array or a size below 1. dst may be src
// when the picture does not grow.
void Krv_2DEngineResample(unsigned int* dst, unsigned int* src, int srcWidth, int srcHeight, int dstWidth,
                          int dstHeight, int ignored);
void Krv_2DEngineResample(unsigned char* dst, unsigned char* src, int srcWidth, int srcHeight, int dstWidth,
                          int dstHeight);
// mode 0 nearest, otherwise bilinear in thousandths on widened channels.
void Krv_2DEngineResample(unsigned short* dst, unsigned short* src, int srcWidth, int srcHeight, int dstWidth,
                          int dstHeight, int mode);
// mode 0 nearest, otherwise bilinear on the colour bytes with alpha 255; equal sizes copy.
void Krv_2DEngineResample24(unsigned int* dst, unsigned int* src, int srcWidth, int srcHeight, int dstWidth,
                            int dstHeight, int mode);

// dst row i = src row H-1-i; in place through a one-row scratch block.
void Krv_2DEngineFlipX(unsigned short* src, unsigned short* dst, int width, int height);
void Krv_2DEngineFlipX(unsigned short* image, int width, int height);
// Each row reversed (dst may be src).
void Krv_2DEngineFlipY(unsigned short* src, unsigned short* dst, int width, int height);

// The picture squeezed horizontally as a bar turning about its vertical axis (the second
// source, mirrored, from level 50 on); rows of dst packed at the returned new width.
int Krv_2DEngineSetRotationBarH(int width, int height, unsigned short* src, unsigned short* second,
                                unsigned short* dst, int level);

// A reduced (or magnified) copy of src repeated over the whole W x H of dst, one whole
// tile in the middle.
void Krv_2DEngineMultiImage(unsigned short* src, unsigned short* dst, int width, int height, int percentX,
                            int percentY);

// Rotation by angle degrees and scaling by percent about the centre, shifted by the
// offsets, over the even part of the picture. Where the image does not reach, out gets
// the under pixel (keep != 0 and under given) or 0; with level > 0 and an under picture
// the image is blended over it. A scale <= 0 copies under.
int Krv_2DEngineAffine(unsigned int* under, unsigned int* image, unsigned int* out, int width, int height,
                       int angle, int scaleX, int scaleY, int offsetX, int offsetY, int keep, int level);
int Krv_2DEngineAffine(unsigned short* under, unsigned short* image, unsigned short* out, int width, int height,
                       int angle, int scaleX, int scaleY, int offsetX, int offsetY, int keep, int level);
// The RGB565 form with one alpha byte per pixel: outside the image the colour is the
// under pixel (keep) or 0xFFFF and the alpha 0.
int Krv_2DEngineAffine(unsigned short* under, unsigned short* image, unsigned short* out, int width, int height,
                       int angle, int scaleX, int scaleY, int offsetX, int offsetY, int keep, int level,
                       unsigned short alphaLevel, unsigned char* underAlpha, unsigned char* imageAlpha,
                       unsigned char* outAlpha);
int Krv_2DEngineAffine(CKrvGrpBitmap* under, CKrvGrpBitmap* image, CKrvGrpBitmap* out, int angle, int scaleX,
                       int scaleY, int offsetX, int offsetY, int keep, int level);  // does nothing

// a / b rounded half away from zero (0 for b = 0).
int Krv_2DEngineRound(int a, int b);

// Sprite stamps: frame `frame` of a sheet (frames side by side) used as a shape. Where the
// sheet pixel is not the key, out becomes under blended towards the colour (or, as each
// member says, towards the sheet pixel). Positions outside the sheet or the picture are
// skipped.
void Krv_2DEngineDrawSticker(unsigned int* sheet, unsigned int* under, unsigned int* out, int frame, int frameWidth,
                             int frameHeight, int sheetWidth, int sheetHeight, int width, int height, int centreX,
                             int centreY, int drawnWidth, int drawnHeight, unsigned short colour, int ignored,
                             int freePlacement, int level);
namespace krv {
// The 32-bit stamp with a colour as wide as its pixels (0xAARRGGBB): the effects tint with
// their full colours, which the 16-bit colour argument above would cut to its low half.
void DrawSticker32(unsigned int* sheet, unsigned int* under, unsigned int* out, int frame, int frameWidth,
                   int frameHeight, int sheetWidth, int sheetHeight, int width, int height, int centreX, int centreY,
                   int drawnWidth, int drawnHeight, unsigned int colour, int freePlacement, int level);
}  // namespace krv
void Krv_2DEngineDrawSticker(unsigned short* sheet, unsigned short* under, unsigned short* out, int frame,
                             int frameWidth, int frameHeight, int sheetWidth, int sheetHeight, int width, int height,
                             int centreX, int centreY, int drawnWidth, int drawnHeight, unsigned short colour,
                             unsigned short key, int freePlacement, int level);
// Frame and key from the record, placed at (x, y) as given; colour <= 0 blends towards
// the sheet pixel.
void Krv_2DEngineDrawSticker(unsigned short* sheet, unsigned short* under, unsigned short* out,
                             _ST_RGB16IMAGE* record, int width, int height, int x, int y, int drawnWidth,
                             int drawnHeight, int colour, int level);
void Krv_2DEngineDraw2(unsigned short* sheet, unsigned short* under, unsigned short* out, int frame, int frameWidth,
                       int frameHeight, int sheetWidth, int sheetHeight, int width, int height, int centreX,
                       int centreY, int drawnWidth, int drawnHeight, unsigned short key, int freePlacement,
                       int level);
// Inverted: where the sheet pixel is the key, out = under; centred without clamping.
void Krv_2DEngineDrawTranxSticker(unsigned short* sheet, unsigned short* ignored, unsigned short* under,
                                  unsigned short* out, int frame, int frameWidth, int frameHeight, int sheetWidth,
                                  int sheetHeight, int width, int height, int centreX, int centreY, int drawnWidth,
                                  int drawnHeight, unsigned short key);
// 1 once an unscaled inverted stamp copied a pixel (never reset).
int Krv_2DEngineTranxStickerCopied();

// Contrast stickers: the sheet's colours added to the under picture and stretched about
// 128 by contrast / 128. A drawn size or frame count below 1 draws nothing.
void Krv_2DEngineDrawStickerContrast(unsigned int* under, unsigned int* out, CKrvGrpBitmap* sheet, int width,
                                     int height, int x, int y, int drawnWidth, int drawnHeight, int contrast,
                                     int frame, int frames);
void Krv_2DEngineDrawStickerContrast(unsigned short* under, unsigned short* out, _ST_RGB16IMAGE* record, int width,
                                     int height, int x, int y, int drawnWidth, int drawnHeight, int contrast);

// A random lightning bolt of at most length steps from (x, y), with branches; it stops
// where it leaves the picture. The 32-bit form fades through the turned addressing.
void Krv_2DEnginelightning(unsigned int* image, int width, int height, int x, int y, int length);
void Krv_2DEnginelightning(unsigned short* image, int width, int height, int x, int y, int length);

// Four twinkle points (x -+ dx, y -+ dy) brightened by the colour at percent.
void Krv_2DEngineSetNightColor(CKrvGrpBitmap* bitmap, int width, int height, int x, int y, int dx, int dy,
                               unsigned int colour, int percent);
void Krv_2DEngineSetNightColor(unsigned short* image, int width, int height, int x, int y, int dx, int dy,
                               unsigned short colour, int percent);

void Krv_2DEngineDrawLine(unsigned short* image, unsigned short colour, int width, int height, int x1, int y1,
                          int x2, int y2);

// A disc of radius r about (cx, cy) where a blends towards b, cut to the sector between
// the reference point and the limit point. A limit row one below the reference draws
// nothing.
void Krv_2DEngineDrawHoleCircle(unsigned short* a, unsigned short* b, unsigned short* out, int width, int height,
                                int centreX, int centreY, int refX, int refY, int limitX, int limitY, int radius,
                                int level);
void Krv_2DEnginePlotHoleCirclePOINTs(unsigned short* a, unsigned short* b, unsigned short* out, int width,
                                      int height, int centreX, int centreY, int x, int y, int refX, int refY,
                                      int limitX, int limitY, int level);

// Image records from PNG bytes resampled to W x H; null when the PNG cannot be read or
// the size is refused.
_ST_RGB16IMAGE* Krv_2DEngineLoadImage(unsigned char* png, int size, int width, int height);
_ST_RGB24IMAGE* Krv_2DEngineLoad24Image(unsigned char* png, int size, int width, int height);
void Krv_2DEngineDestroyImage(_ST_RGB16IMAGE* image);
void Krv_2DEngineDestroyImage(_ST_RGB24IMAGE* image);

// Routines of the bitmap class's era that draw nothing: they return 0 at once.
int Krv_2DEngineMixGrpImage(CKrvGrpBitmap* a, CKrvGrpBitmap* b, long x, long y, long width, long height, long dx,
                            long dy);
int Krv_2DEngineMixGrpImage(CKrvGrpBitmap* a, CKrvGrpBitmap* b, int x, int y, int width, int height);
int Krv_2DEngineGrayScale(CKrvGrpBitmap* src, CKrvGrpBitmap* dst, long x, long y, long width, long height, int level);
int Krv_2DEngineHue(CKrvGrpBitmap* src, CKrvGrpBitmap* dst, long x, long y, long width, long height, int level);
int Krv_2DEngineBitBlt(CKrvGrpBitmap* dst, int x, int y, int width, int height, CKrvGrpBitmap* src, int srcX,
                       int srcY, unsigned long mode);

// Arithmetic: angles in whole degrees, results scaled by 10,000.
int Krv_2DEngineSin10k(int angle);
int Krv_2DEngineCos10k(int angle);
int Krv_2DEngineTan10k(int angle);  // 0 where the cosine is 0
float Krv_MathSin(float radians);    // 256-step table
float Krv_MathCos(float radians);
int Krv_2DEngineSqrt(int n);  // 0 for n < 0; may be one above the floor of the root
int Krv_2DEnginen_sqrt(int n);
int Krv_2DEnginen_sqrt_iter(int guess, int n);
int Krv_2DEnginen_guess(int* guess, int n);

// The engine's process-wide generator s' = s x 1103515245 + 12345 (mod 2^32), starting
// at 10 and never reseeded; returns the new state.
uint32_t Krv_2DEngineNextRandom();
