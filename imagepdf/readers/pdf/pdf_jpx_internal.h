// The JPX decoder's codestream model, shared by its header reader, tile decoder, code-block
// decoder and wavelet modules. All memory is the engine heap's.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kJPXMaxLevels = 32;
constexpr int kJPXMaxBands = 3 * kJPXMaxLevels + 1;
constexpr int kJPXMaxComponents = 16384;
// Superboxes inside each other: a real file has one level (jp2h); deeper nesting fails the
// image with kKlErrorInvalid before it can exhaust a task's stack.
constexpr int kJPXMaxBoxNesting = 4;
constexpr int kJPXMaxDepth = 16;       // what the packed output and the planes hold
constexpr int kJPXMaxBitPlanes = 30;   // magnitudes (with one fraction bit) stay in 31 bits

// Code-block style bits.
constexpr int kJPXBypass = 1, kJPXReset = 2, kJPXTermAll = 4, kJPXCausal = 8, kJPXPredictable = 16,
              kJPXSegmentation = 32;

// Per-component coding style (COD or COC).
struct JPXComponentStyle {
    int32_t levels = 0;
    int32_t cb_width = 6, cb_height = 6;   // exponents
    int32_t cb_style = 0;
    int32_t reversible = 0;
    uint8_t ppx[kJPXMaxLevels + 1];   // precinct exponents per resolution
    uint8_t ppy[kJPXMaxLevels + 1];
    bool from_coc = false;
};

// Quantisation (QCD or QCC): exponent in the upper 5 bits, mantissa in the lower 11.
struct JPXQuant {
    int32_t style = 0;
    int32_t guard = 0;
    int32_t count = 0;
    uint16_t steps[kJPXMaxBands];
    bool from_qcc = false;
    bool set = false;
};

// What the main header (or a tile's own markers) set for a tile.
struct JPXStyle {
    int32_t scod = 0;   // bit 1 SOP, bit 2 EPH
    int32_t progression = 0;
    int32_t layers = 1;
    int32_t mct = 0;
    bool cod_set = false;
    JPXComponentStyle* comp = nullptr;   // one per component
    JPXQuant* quant = nullptr;
};

struct JPXImage {
    uint32_t x1 = 0, y1 = 0, x0 = 0, y0 = 0;   // reference grid image area
    uint32_t tile_w = 0, tile_h = 0, tile_x0 = 0, tile_y0 = 0;
    int32_t tiles_x = 0, tiles_y = 0;
    int32_t components = 0;
    uint8_t* depth = nullptr;
    uint8_t* is_signed = nullptr;
    uint8_t* dx = nullptr;
    uint8_t* dy = nullptr;
};

// Where decoded samples go: per component a plane of the component's image area.
struct JPXPlanes {
    uint16_t** planes;
    const int32_t* width;
    const int32_t* height;
    const int32_t* origin_x;   // ceil(x0 / dx): the component coordinate of column 0
    const int32_t* origin_y;
};

// The engine heap's count x size blocks; a refusal sets the last error to -1.
void* JPXAlloc(int count, int size);
void* JPXRealloc(void* block, int count, int size);

inline int64_t JPXCeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }
inline int64_t JPXCeilShift(int64_t a, int s) { return (a + (int64_t(1) << s) - 1) >> s; }

// Decodes one tile's packet data (all its tile-parts, back to back) into the planes; it
// takes over data (engine heap, may be null) and frees it once the tile is decoded; the
// code-blocks read their bytes where they lie in it, so that a large image does not hold
// its coded bytes twice. False on a bad coding value or when memory runs out; data that
// ends early decodes what arrived.
bool JPXDecodeTile(const JPXImage& image, const JPXStyle& style, int32_t tile, uint8_t* data, size_t length,
                   const JPXPlanes& out);

// A code-block's codeword segments, decoded into magnitudes with one fraction bit (bit
// p + 1 holds bit plane p) and signs; each magnitude stands at the middle of the interval
// its decoded bits leave (see pdf_jpx_codeblock.cpp).
struct JPXSegment {
    int32_t passes;
    int32_t length;
};
struct JPXBlockInput {
    int32_t width, height;
    int32_t orientation;   // 0 LL, 1 HL, 2 LH, 3 HH
    int32_t cb_style;
    int32_t planes;        // magnitude bit planes present (Mb minus the zero planes)
    const uint8_t* data;   // the segments' bytes back to back
    const JPXSegment* segments;
    int32_t segment_count;
};
// out: the values by stripe of four rows, column by column (row y, column x at
// (y / 4 * width + x) * 4 + y % 4; a short last stripe still takes four), the sign in bit
// 31 (1 negative) and the magnitude as above below it (0 when insignificant); at most 4,096
// values, as the code-block size exponents add up to 12 at most. scratch: (width + 2) x
// (ceil(height / 4) + 2) state words, at most kJPXBlockWords (the widest block, 1024 x 4,
// has the most).
constexpr int kJPXBlockWords = (1024 + 2) * 3;
void JPXDecodeBlock(const JPXBlockInput& in, uint32_t* out, uint32_t* scratch);
// The same built for any processor of the target (JPXDecodeBlock may use newer instructions
// where the processor has them).
void JPXDecodeBlockPortable(const JPXBlockInput& in, uint32_t* out, uint32_t* scratch);

// Inverse wavelets over a tile-component held in band layout (see pdf_jpx_wavelet.cpp);
// x0/y0/x1/y1 give each resolution's bounds, resolution 0 first.
struct JPXResolutionBounds {
    int32_t x0, y0, x1, y1;
};
bool JPXInverse53(int32_t* data, int32_t stride, const JPXResolutionBounds* res, int levels);
bool JPXInverse97(float* data, int32_t stride, const JPXResolutionBounds* res, int levels);
// Inverse component transforms over n samples of three planes.
void JPXInverseRCT(int32_t* y, int32_t* u, int32_t* v, size_t n);
void JPXInverseICT(float* y, float* u, float* v, size_t n);
