// Entry points and records of the JPEG decoder: a caller describes a stream (memory or
// read/seek callbacks) and the planes to fill; the decoder writes planar YUV 4:2:0 or
// 4:2:2 at 1/1..1/8 scale in one of eight orientations. Used by the MJPEG codec body.
#pragma once

#include <cstdint>

extern "C" {

// Read in the shape of fread (buffer, 1, count, user) -> bytes read, negative on failure.
typedef int32_t (*ZpJPEGDecReadFn)(void* buffer, int32_t size, int32_t count, void* user);
// Seek in the shape of fseek (user, offset, whence 0/1/2) -> 0 on success.
typedef int32_t (*ZpJPEGDecSeekFn)(void* user, int32_t offset, int32_t whence);

// The caller's stream. With both callbacks null, user and length are a memory buffer
// holding the whole stream. The decoder never modifies the descriptor.
struct ZpJPEGDecStream {
    ZpJPEGDecReadFn read;
    ZpJPEGDecSeekFn seek;
    void* user;
    int32_t length;
};

struct ZpJPEGDecContext;

// One record per picture to decode (the main picture, and optionally the thumbnail).
struct ZpJPEGDecParam {
    uint8_t outputFormat;      // caller: 1 planar 4:2:0, 2 planar 4:2:2 (else error 97)
    uint8_t colourFormat;      // decoder: source colour format code (ZPJPEG_CF_*)
    uint8_t scale;             // caller: 1, 2, 4 or 8
    uint8_t orientation;       // caller: 0..7; bit 2 transpose, then bit 1 flip, bit 0 mirror
    uint16_t regionLeft;       // caller: pixel rectangle [left, right) x [top, bottom);
    uint16_t regionTop;        //   left = ZPJPEG_WHOLE_PICTURE decodes everything
    uint16_t regionRight;
    uint16_t regionBottom;
    uint32_t mask;             // caller: non-zero selects the mask mode
    const uint8_t* maskData;   // caller: one bit per Y-plane pixel, MSB leftmost; bit 1 keeps
    uint32_t maskStride;       // caller: bytes per mask row (covers one Y-plane row)
    uint8_t* windowBuffer;     // decoder: the stream window, kept until release
    uint32_t windowSize;       // decoder: its size in bytes
    uint8_t* yPlane;           // caller (single-buffer mode: the whole buffer)
    uint32_t ySize;            // caller: capacity of yPlane in bytes
    uint8_t* uPlane;           // caller, or decoder in single-buffer mode
    uint8_t* vPlane;
    uint32_t chromaSize;       // caller: capacity of each chroma plane; 0 = single-buffer mode
    int16_t* coefStore;        // caller (two-buffer mode), decoder (single): one MCU row
    uint32_t coefSize;         // its capacity in coefficients
    int32_t result;            // decoder: error of the last call, 0 = success
    uint16_t outputWidth;      // decoder: decoded picture size after region, scale, orientation
    uint16_t outputHeight;
    uint16_t yStride;          // decoder: bytes per plane row
    uint16_t chromaStride;
    uint32_t lumaOffset;       // decoder: offset of the region's first pixel in the Y plane
    uint32_t chromaOffset;     // decoder: the same in each chroma plane
    uint16_t imageWidth;       // decoder: frame header X and Y
    uint16_t imageHeight;
    uint32_t yPlaneSize;       // decoder: yStride x Y rows
    uint32_t chromaPlaneSize;  // decoder: chromaStride x chroma rows
    uint32_t coefNeed;         // decoder: coefficients of one MCU row (progressive only)
    ZpJPEGDecContext* context; // decoder: created by ZpJPEGDec_initParam
};

// Optional EXIF output. Text values are copied into the caller's text buffer, each
// terminated by a zero byte; a value that does not fit is left null.
struct ZpJPEGDecExif {
    int32_t result;
    char* textBuffer;
    uint32_t textSize;
    const char* imageDescription;   // tag 270
    const char* make;               // 271
    const char* model;              // 272
    const char* dateTime;           // 306
    const char* dateTimeOriginal;   // 36867
    const char* dateTimeDigitized;  // 36868
    uint16_t userCommentLength;     // 37510, bytes
    const uint8_t* userComment;     // in the text buffer
    char gpsLatitudeRef;
    uint32_t gpsLatitude[6];        // three rationals: numerator, denominator
    char gpsLongitudeRef;
    uint32_t gpsLongitude[6];
    const char* gpsMapDatum;
    uint8_t gpsValid;               // latitude and longitude with both references present
};

enum {
    ZPJPEG_WHOLE_PICTURE = 10000,
    ZPJPEG_OUT_YUV420 = 1,
    ZPJPEG_OUT_YUV422 = 2,
};

// Source colour formats.
enum {
    ZPJPEG_CF_GREY = 0,
    ZPJPEG_CF_420 = 1,
    ZPJPEG_CF_422 = 2,
    ZPJPEG_CF_444 = 3,
    ZPJPEG_CF_411 = 4,
    ZPJPEG_CF_440 = 5,
    ZPJPEG_CF_RGB = 7,
};

// Error codes (0 = success). Marker codes 27..58 name the refused marker.
enum {
    ZPJPEG_OK = 0,
    ZPJPEG_ERR_SECOND_FRAME = 1,
    ZPJPEG_ERR_PRECISION = 2,
    ZPJPEG_ERR_PRECISION_12BIT = 3,
    ZPJPEG_ERR_HEIGHT_ZERO = 4,
    ZPJPEG_ERR_WIDTH_ZERO = 6,
    ZPJPEG_ERR_SOI_AGAIN = 8,
    ZPJPEG_ERR_COMPONENT_COUNT = 9,
    ZPJPEG_ERR_FRAME_LENGTH = 10,
    ZPJPEG_ERR_SAMPLING_H = 11,
    ZPJPEG_ERR_SAMPLING_V = 12,
    ZPJPEG_ERR_FRAME_QUANT = 13,
    ZPJPEG_ERR_COLOUR_FORMAT = 14,
    ZPJPEG_ERR_SCAN_BEFORE_FRAME = 15,
    ZPJPEG_ERR_SCAN_COUNT = 16,
    ZPJPEG_ERR_SCAN_LENGTH = 17,
    ZPJPEG_ERR_SPECTRAL_START = 18,
    ZPJPEG_ERR_SPECTRAL_END = 19,
    ZPJPEG_ERR_APPROX_HIGH = 20,
    ZPJPEG_ERR_APPROX_LOW = 21,
    ZPJPEG_ERR_DQT_BYTE = 22,
    ZPJPEG_ERR_DQT_INDEX = 23,
    ZPJPEG_ERR_DQT_ZERO = 24,
    ZPJPEG_ERR_DQT_LENGTH = 25,
    ZPJPEG_ERR_DRI_LENGTH = 26,
    ZPJPEG_ERR_SOF3 = 27,           // lossless
    ZPJPEG_ERR_SOF9 = 32,           // arithmetic coding
    ZPJPEG_ERR_DAC = 38,
    ZPJPEG_ERR_UNKNOWN_MARKER = 58,
    ZPJPEG_ERR_DC_TABLE = 60,
    ZPJPEG_ERR_AC_TABLE = 61,
    ZPJPEG_ERR_DHT_CLASS = 62,
    ZPJPEG_ERR_DHT_LENGTH = 63,     // also: more than 20 Huffman-table segments
    ZPJPEG_ERR_DHT_INDEX = 65,
    ZPJPEG_ERR_SCAN_COMPONENT = 67,
    ZPJPEG_ERR_NO_SOI = 68,
    ZPJPEG_ERR_HUFFMAN_CODE = 69,
    ZPJPEG_ERR_SCAN_LAYOUT = 70,
    ZPJPEG_ERR_RESTART = 82,
    ZPJPEG_ERR_DQT_PRECISION = 84,
    ZPJPEG_ERR_SCAN_QUANT = 86,
    ZPJPEG_ERR_EXIF_BYTE_ORDER = 87,
    ZPJPEG_ERR_EXIF_MAGIC = 88,
    ZPJPEG_ERR_EXIF_HEADER = 90,
    ZPJPEG_ERR_STREAM = 94,
    ZPJPEG_ERR_STREAM_START = 95,
    ZPJPEG_ERR_OUTPUT_FORMAT = 97,
    ZPJPEG_ERR_DHT_OVERFLOW = 98,
    ZPJPEG_ERR_MASK_SCALE = 120,
    ZPJPEG_ERR_MASK_REGION = 121,
    ZPJPEG_ERR_Y_CAPACITY = 124,    // also: the coefficient store does not fit
    ZPJPEG_ERR_C_CAPACITY = 125,
    ZPJPEG_ERR_TOO_MANY_SCANS = 127,
    ZPJPEG_ERR_SAMPLING_PRODUCT = 128,
    ZPJPEG_ERR_SAMPLING_LARGE = 129,
    ZPJPEG_ERR_CHROMA_SAMPLING = 130,
    ZPJPEG_ERR_OPTIONS = 134,       // RGB with scale/orientation/region/mask; bad region
    ZPJPEG_ERR_NO_MEMORY = 135,
    ZPJPEG_ERR_NO_WINDOW = 136,
};

// Creates the decoder context of param and sets its defaults; 0 or 135.
int32_t ZpJPEGDec_initParam(ZpJPEGDecParam* param);
// Parses up to the frame header and fills the decoder-set fields; any record may be null.
int32_t ZpJPEGDec_getHeader(ZpJPEGDecStream* stream, ZpJPEGDecParam* param, ZpJPEGDecExif* exif,
                            ZpJPEGDecParam* thumbnail);
// Decodes the picture into param's planes (and the EXIF thumbnail into its record).
int32_t ZpJPEGDec_decode(ZpJPEGDecStream* stream, ZpJPEGDecParam* param, ZpJPEGDecExif* exif,
                         ZpJPEGDecParam* thumbnail);
// Frees the window, the pool and the context; param may be reused after initParam.
void ZpJPEGDec_release(ZpJPEGDecParam* param);

}
