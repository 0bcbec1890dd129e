// The decoder context and the functions its modules share: stream window, bit reader,
// Huffman tables, marker parsers, MCU loops, IDCTs and plane writers. Included only by
// the decoder's own sources; ZpJPEGDecAPI.h is the outside face.
#pragma once

#include "ZpJPEGDecAPI.h"

#include <cstddef>
#include <cstdint>

namespace zpjpeg {

// Limits of one picture.
constexpr int kMaxComponents = 3;
constexpr int kMaxProgressiveScans = 14;
constexpr int kMaxHuffmanSegments = 20;
constexpr int kPoolBytes = 12000;
constexpr int kWindowKeep = 10;        // bytes kept from the last refill for stepping back
constexpr int kWindowRefill = 512;
constexpr int kWindowBytes = kWindowKeep + kWindowRefill;
constexpr int kMaxMcuBlocks = 24;      // 8 luma + 8 + 8 chroma blocks

// Marker codes (second byte after 0xFF).
enum Marker : uint8_t {
    SOF0 = 0xC0, SOF1 = 0xC1, SOF2 = 0xC2, SOF3 = 0xC3, DHT = 0xC4, SOF5 = 0xC5, SOF6 = 0xC6,
    SOF7 = 0xC7, JPG = 0xC8, SOF9 = 0xC9, SOF10 = 0xCA, SOF11 = 0xCB, DAC = 0xCC, SOF13 = 0xCD,
    SOF14 = 0xCE, SOF15 = 0xCF, RST0 = 0xD0, RST7 = 0xD7, SOI = 0xD8, EOI = 0xD9, SOS = 0xDA,
    DQT = 0xDB, DNL = 0xDC, DRI = 0xDD, DHP = 0xDE, EXP = 0xDF, APP0 = 0xE0, APP1 = 0xE1,
    APP15 = 0xEF, JPG0 = 0xF0, JPG13 = 0xFD, COM = 0xFE, TEM = 0x01,
};

// Natural (row-major) index of each zig-zag position, and the reverse; 16 extra entries
// keep a corrupt run from reading past the table.
extern const uint8_t kZigzagToNatural[64 + 16];
extern const uint8_t kNaturalToZigzag[64];
// T.81 Annex K.3 tables as one Huffman-table segment body.
extern const uint8_t kAnnexKTables[];
extern const int kAnnexKTablesLength;

struct HuffTable {
    uint8_t lookLength[256];  // code length of an 8-bit prefix, 0 when the code is longer
    uint8_t lookValue[256];   // its value
    int32_t maxCode[18];      // largest code of each length 1..16, -1 when none; [17] sentinel
    int32_t valueOffset[18];  // index of the first value of each length minus its first code
    uint8_t values[256];
    // An AC code and its value bits that fit in the 8-bit prefix together, decoded:
    // value << 8 | run << 4 | bits used; 0 when they do not fit (or the code is not one).
    int16_t fastAc[256];
};

struct QuantTable {
    uint16_t q[64];           // zig-zag order
    bool defined;
};

// Work tables carved from the context's pool.
struct PoolTables {
    HuffTable dc[4];
    HuffTable ac[4];
    QuantTable quant[4];
};
static_assert(sizeof(PoolTables) <= kPoolBytes, "work tables exceed the pool");

struct Component {
    uint8_t id;               // frame header identifier
    uint8_t h, v;             // sampling factors used for the MCU layout
    uint8_t tq;               // quantisation table 0..3
    int blocksWide;           // blocks covering the component's own samples
    int blocksHigh;
    int coefOffset;           // progressive: first coefficient of this component in the store
    int coefRowBlocks;        // progressive: blocks per block row in the store
};

// Entropy state that a progressive scan saves between MCU rows.
struct EntropyState {
    int64_t position;         // stream offset of the next unread byte
    uint64_t bitBuffer;       // left-aligned bits
    int bitCount;
    bool markerHit;           // the reader stopped at a marker and feeds zeros
    int dcPred[kMaxComponents];
    uint32_t eobRun;
    uint32_t restartsLeft;    // MCUs until the next restart marker
    int nextRestart;          // 0..7
};

struct ScanInfo {
    int count;                // components in the scan
    int comp[kMaxComponents]; // frame component indices
    int dcTable[kMaxComponents];
    int acTable[kMaxComponents];
    int ss, se, ah, al;
    uint32_t restartInterval;
    EntropyState state;       // progressive: saved between rows
};

struct HuffSegment {
    int64_t position;         // stream offset of the segment's length field
    int scansBefore;          // progressive scans recorded before it
};

// Reads the stream through the 522-byte window.
struct Window {
    const ZpJPEGDecStream* stream;
    int64_t base;             // stream offset where this view starts (thumbnails)
    int64_t windowStart;      // view offset of buf[0]
    uint8_t* buf;
    int pos, len;
    bool atEnd;               // no more data: reads give zeros
    bool failed;              // a read or seek failed
    int64_t memPos;           // memory streams: read position
    int64_t viewLength;       // memory streams: bytes in the view
};

enum class Process { kNone, kBaseline, kExtended, kProgressive };

// last: the highest zig-zag index that may be non-zero.
using IdctFn = void (*)(const int16_t* coef, const uint16_t* quant, int last, uint8_t* out, int stride);

}  // namespace zpjpeg

// One per parameter record; the outside face sees only its name.
struct ZpJPEGDecContext {
    using Process = zpjpeg::Process;
    using Component = zpjpeg::Component;
    using ScanInfo = zpjpeg::ScanInfo;
    using HuffSegment = zpjpeg::HuffSegment;
    using EntropyState = zpjpeg::EntropyState;
    using Window = zpjpeg::Window;
    using PoolTables = zpjpeg::PoolTables;
    using IdctFn = zpjpeg::IdctFn;
    static constexpr int kMaxComponents = zpjpeg::kMaxComponents;
    static constexpr int kMaxProgressiveScans = zpjpeg::kMaxProgressiveScans;
    static constexpr int kMaxHuffmanSegments = zpjpeg::kMaxHuffmanSegments;
    static constexpr int kMaxMcuBlocks = zpjpeg::kMaxMcuBlocks;

    uint8_t* pool;            // kPoolBytes, holds PoolTables
    PoolTables* tables;
    bool builtinTablesLoaded; // the Annex K tables are in dc[0..1], ac[0..1]
    Window win;
    int error;                // sticky error of the current call

    // Frame.
    Process process;
    bool frameSeen;
    int width, height;
    int compCount;
    Component comp[kMaxComponents];
    int colourFormat;
    int maxH, maxV;
    int mcuWidth, mcuHeight;  // pixels at full scale
    int mcuCols, mcuRows;
    uint32_t restartInterval;

    // Output geometry.
    int shift;                // log2 of the scale
    int blockSize;            // 8 >> shift
    int coefLimit;            // zig-zag coefficients kept per block
    int orientation;
    bool transposed, flipV, mirror;
    int outputFormat;
    int areaCol0, areaCol1, areaRow0, areaRow1;  // decoded MCUs
    int areaW, areaH;         // decoded area in scaled source pixels
    int planeW, planeH;       // the same, oriented
    int yStride, yRows, cStride, cRows;
    uint8_t *yPlane, *uPlane, *vPlane;
    const uint8_t* mask;
    uint32_t maskStride;
    IdctFn idct;

    // Scans.
    int scanCount;
    ScanInfo scans[kMaxProgressiveScans];
    int huffSegmentCount;
    HuffSegment huffSegments[kMaxHuffmanSegments];
    int16_t* coefStore;
    uint32_t coefNeed;

    // Bit reader of the scan being decoded.
    EntropyState es;

    // MCU work buffers.
    alignas(16) int16_t mcuCoef[kMaxMcuBlocks][64];
    int mcuLast[kMaxMcuBlocks];  // highest zig-zag index decoded into each block
    alignas(16) uint8_t lumaMcu[32 * 32];
    alignas(16) uint8_t cbMcu[32 * 32];
    alignas(16) uint8_t crMcu[32 * 32];
};

namespace zpjpeg {

// Records the first failure of a call; every corruption path goes through here.
int Fail(ZpJPEGDecContext* c, int code);

// jdbuffer: the stream window.
int WindowOpen(ZpJPEGDecContext* c, const ZpJPEGDecStream* s, uint8_t* buf, int64_t base);
int WindowSeek(ZpJPEGDecContext* c, int64_t offset);
int WindowRefill(ZpJPEGDecContext* c);
inline int WindowByte(ZpJPEGDecContext* c) {
    Window& w = c->win;
    if (w.pos < w.len) return w.buf[w.pos++];
    return WindowRefill(c);
}
inline int64_t WindowPosition(const ZpJPEGDecContext* c) { return c->win.windowStart + c->win.pos; }
inline void WindowStepBack(ZpJPEGDecContext* c) { if (c->win.pos > 0) c->win.pos--; }
// Big-endian 16-bit value; sets the stream error at the end of the data.
int WindowWord(ZpJPEGDecContext* c);
int WindowSkip(ZpJPEGDecContext* c, int64_t count);
bool WindowExhausted(const ZpJPEGDecContext* c);

// jdhuffman: tables and the bit reader.
void BitsReset(ZpJPEGDecContext* c);
int ParseHuffmanSegment(ZpJPEGDecContext* c);      // at the length field
int LoadBuiltinTables(ZpJPEGDecContext* c);
void FillBits(ZpJPEGDecContext* c);
inline uint32_t PeekBits(ZpJPEGDecContext* c, int n) {
    if (c->es.bitCount < n) FillBits(c);
    return static_cast<uint32_t>(c->es.bitBuffer >> (64 - n));
}
inline void SkipBits(ZpJPEGDecContext* c, int n) {
    c->es.bitBuffer <<= n;
    c->es.bitCount -= n;
}
inline uint32_t GetBits(ZpJPEGDecContext* c, int n) {
    if (n == 0) return 0;
    uint32_t v = PeekBits(c, n);
    SkipBits(c, n);
    return v;
}
// The value of a code longer than 8 bits at the front of look, or -1 after recording
// error 69.
int DecodeLongHuffman(ZpJPEGDecContext* c, const HuffTable* t, uint32_t look);
// The value of a Huffman code, or -1 after recording error 69. Most codes are found in
// the 8-bit table here, without a call.
inline int DecodeHuffman(ZpJPEGDecContext* c, const HuffTable* t) {
    const uint32_t look = PeekBits(c, 16);
    const int len = t->lookLength[look >> 8];
    if (len == 0) return DecodeLongHuffman(c, t, look);
    SkipBits(c, len);
    return t->lookValue[look >> 8];
}
inline int Extend(uint32_t v, int s) {
    return (s == 0) ? 0 : (v < (1u << (s - 1)) ? static_cast<int>(v) - (1 << s) + 1 : static_cast<int>(v));
}
// Consumes the expected RSTn at a restart boundary and resets the predictors.
int ProcessRestart(ZpJPEGDecContext* c, uint32_t interval);

// jdmarker: segments.
int NextMarker(ZpJPEGDecContext* c);                // the code after 0xFF, or -1
int ParseFrameHeader(ZpJPEGDecContext* c, int marker);
int ParseQuantSegment(ZpJPEGDecContext* c);
int ParseRestartSegment(ZpJPEGDecContext* c);
int ParseScanHeader(ZpJPEGDecContext* c, ScanInfo* scan);
int SkipSegment(ZpJPEGDecContext* c);

// jdloop and jdprogressive: MCU loops.
int DecodeSequential(ZpJPEGDecContext* c, const ScanInfo& scan);
int DecodeProgressive(ZpJPEGDecContext* c);
// Returns 0 and the highest zig-zag index written in *last, or the error.
int DecodeBlockSequential(ZpJPEGDecContext* c, int16_t* block, int* pred, const HuffTable* dc,
                          const HuffTable* ac, int* last);

// jdiqizidct: dequantisation with inverse DCT into an 8-bit block of 8 >> shift pixels.
IdctFn SelectIdct(int shift);
// The full-size transform in plain integer code; SelectIdct(0) gives a vector version
// where the machine has one, which must match it bit for bit.
void Idct8x8Portable(const int16_t* coef, const uint16_t* quant, int last, uint8_t* out, int stride);

// jduvoutput: writes a decoded MCU into the planes.
void OutputMcu(ZpJPEGDecContext* c, int mcuCol, int mcuRow);
void TransformMcu(ZpJPEGDecContext* c, int16_t (*blocks)[64]);
// TransformMcu and OutputMcu in one step where the MCU buffers would only be copied
// into the planes; false (nothing written) elsewhere.
bool TransformMcuIntoPlanes(ZpJPEGDecContext* c, int16_t (*blocks)[64], int mcuCol, int mcuRow);

// jdexif.
int ParseExif(ZpJPEGDecContext* c, ZpJPEGDecExif* exif, ZpJPEGDecParam* thumbnail);

// jddecoder: the picture driver (used for the thumbnail too).
int RunDecoder(ZpJPEGDecStream* stream, ZpJPEGDecParam* param, ZpJPEGDecExif* exif,
               ZpJPEGDecParam* thumbnail, bool decode, int64_t base);

}  // namespace zpjpeg
