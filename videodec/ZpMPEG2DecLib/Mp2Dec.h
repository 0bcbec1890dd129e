// The decoder's state and the functions its modules share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ZpMPEG2VideoDecAPI.h"

namespace mp2 {

// Big-endian bit reader over one buffer. Past the end it yields zero bits, so a
// truncated picture ends in a start-code-like run of zeros instead of an overread.
struct BitReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;  // in bits
};

void BitInit(BitReader& br, const uint8_t* data, size_t size);
// The reads sit in every coefficient's path, so they are inline. n <= 32.
inline uint32_t BitPeek(const BitReader& br, int n) {
    size_t byte = br.pos >> 3;
    uint64_t word = 0;
    if (byte + 8 <= br.size) {
        // One load: the same 40 bits, with three more bytes below them that fall away.
        std::memcpy(&word, br.data + byte, 8);
        word = __builtin_bswap64(word) << (br.pos & 7);
        return n == 0 ? 0 : uint32_t(word >> (64 - n));
    }
    if (byte + 5 <= br.size) {
        const uint8_t* p = br.data + byte;
        word = (uint64_t(p[0]) << 32) | (uint64_t(p[1]) << 24) | (uint64_t(p[2]) << 16) | (uint64_t(p[3]) << 8) | p[4];
    } else {
        for (int i = 0; i < 5; ++i) {
            word <<= 8;
            if (byte + i < br.size) word |= br.data[byte + i];
        }
    }
    word <<= 24 + (br.pos & 7);
    return n == 0 ? 0 : uint32_t(word >> (64 - n));
}

inline void BitSkip(BitReader& br, int n) {
    br.pos += n;
    if (br.pos > br.size * 8 + 64) br.pos = br.size * 8 + 64;
}

inline uint32_t BitGet(BitReader& br, int n) {
    uint32_t v = BitPeek(br, n);
    BitSkip(br, n);
    return v;
}

inline bool BitAtEnd(const BitReader& br) { return br.pos >= br.size * 8; }

void BitAlign(BitReader& br);
// Aligns and advances to the next start code and consumes it; its last byte, or -1 at
// the end of the buffer.
int NextStartCode(BitReader& br);
// True when the next bits (after alignment) begin a start code: the end of a slice.
bool StartCodeNext(const BitReader& br);

// Tables.
enum { MB_QUANT = 1, MB_FORWARD = 2, MB_BACKWARD = 4, MB_PATTERN = 8, MB_INTRA = 16 };
extern const uint8_t kZigZag[64];
extern const uint8_t kAlternate[64];
extern const uint8_t kDefaultIntra[64];
extern const uint8_t kNonLinearScale[32];
extern const int kFrameRates[16][2];

struct VlcCode {
    const char* bits;  // null ends a list
    int value;
};
extern const VlcCode kMbIncrementCodes[], kMbTypeI[], kMbTypeP[], kMbTypeB[], kCbpCodes[],
    kMotionCodes[], kDcLumaCodes[], kDcChromaCodes[], kDctCodesZero[], kDctCodesOne[];

struct VlcEntry {
    int16_t value;  // -1 marks an invalid code
    uint8_t len;
};
struct DctEntry {
    uint8_t run;    // 64 end of block, 65 escape
    uint8_t level;  // 0 marks an invalid code
    uint8_t len;    // length without the sign bit
};
enum { kRunEob = 64, kRunEscape = 65 };

int VlcMbIncrement(BitReader& br);  // 1..33, 34 escape (+33), 0 stuffing, -1 invalid
int VlcMbType(BitReader& br, int pictureType);
int VlcCbp(BitReader& br);
int VlcMotionCode(BitReader& br, bool* ok);
int VlcDmv(BitReader& br);
int VlcDcSize(BitReader& br, bool chroma);
// The coefficient tables of one VLC table, which a block looks up once: head is indexed
// by the next kDctHeadBits bits and sends longer codes (len kDctLonger) on to full,
// indexed by the next 16.
enum { kDctHeadBits = 10, kDctLonger = 255 };
struct DctTable {
    const DctEntry* head;
    const DctEntry* full;
};
DctTable VlcDctTable(bool tableOne);

inline const DctEntry& VlcDct(const BitReader& br, const DctTable& t) {
    const DctEntry& e = t.head[BitPeek(br, kDctHeadBits)];
    return e.len != kDctLonger ? e : t.full[BitPeek(br, 16)];
}

enum { PIC_TOP = 1, PIC_BOTTOM = 2, PIC_FRAME = 3 };
enum { MC_FIELD = 1, MC_FRAME = 2, MC_16X8 = 2, MC_DMV = 3 };

struct Sequence {
    int width = 0, height = 0;
    int aspect = 0, frameRateCode = 0;
    int bitRate = 0, vbv = 0;
    uint8_t intraMatrix[64];
    uint8_t nonIntraMatrix[64];
    bool mpeg2 = false;
    bool progressive = true;
    int chroma = 1;
    int mbCols = 0, mbRows = 0;
};

struct PictureParams {
    int temporalRef = 0;
    int type = 0;
    int fcode[2][2] = {{1, 1}, {1, 1}};
    bool fullPel[2] = {false, false};
    int dcPrecision = 0;
    int structure = PIC_FRAME;
    bool topFirst = true;
    bool framePredFrameDct = true;
    bool concealment = false;
    bool qScaleType = false;
    bool intraVlc = false;
    bool alternateScan = false;
    bool progressiveFrame = true;
};

}  // namespace mp2

struct Mpeg2Decoder {
    mp2::BitReader br;
    mp2::Sequence seq;
    bool haveSequence = false;
    mp2::PictureParams pic;

    uint8_t* buffers[4] = {nullptr, nullptr, nullptr, nullptr};
    int bufferType[4] = {0, 0, 0, 0};
    int bufferWidth[4] = {0, 0, 0, 0}, bufferHeight[4] = {0, 0, 0, 0};  // of the picture each holds
    int pitch = 0;       // luma
    int paddedRows = 0;  // luma rows of a buffer with the margins
    int bufferCols = 0, bufferRows = 0;  // the macroblock grid the buffers were made for
    // Buffers of the previous sequence size, kept while a picture from them is handed out.
    uint8_t* retired[4] = {nullptr, nullptr, nullptr, nullptr};
    // The picture due for display and the geometry it was decoded at.
    struct Output {
        uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
        int width = 0, height = 0, pitch = 0, type = 0;
    } shown, handedOut;
    int current = -1, forward = -1, backward = -1;
    bool backwardShown = false;
    int anchors = 0;
    uint32_t decoded = 0;
    bool secondField = false;

    // Per-slice state.
    int quantCode = 1;
    int dcPred[3] = {0, 0, 0};
    int pmv[2][2][2] = {};
    int fieldSelect[2][2] = {};
    int lastMbType = 0;
    int lastMotionType = 0;
    int16_t block[64];
    uint8_t* covered = nullptr;  // one flag per macroblock of the picture being decoded
};

namespace mp2 {

int ParseSequenceHeader(Mpeg2Decoder& d);
int ParseExtensions(Mpeg2Decoder& d, bool afterSequence, int* nextCode);
int ParsePictureHeader(Mpeg2Decoder& d);
void DefaultMpeg1(Mpeg2Decoder& d);

uint8_t* LumaOrigin(const Mpeg2Decoder& d, int buffer);
uint8_t* ChromaOrigin(const Mpeg2Decoder& d, int buffer, int plane);
void ExtendEdges(Mpeg2Decoder& d, int buffer);

// Decodes the slices of one picture (frame or field) after its header; *nextCode is
// the start code that ended it.
int DecodeSlices(Mpeg2Decoder& d, int firstCode, int* nextCode);

int QuantiserScale(const Mpeg2Decoder& d);
int DecodeBlock(Mpeg2Decoder& d, int component, bool intra, int16_t* blk);

void ResetSlice(Mpeg2Decoder& d);
void ConcealMacroblock(Mpeg2Decoder& d, int mbx, int mby);
int SkippedMacroblock(Mpeg2Decoder& d, int mbx, int mby);
int DecodeMacroblock(Mpeg2Decoder& d, int mbx, int mby);

// The integer inverse DCT, in place.
void InverseDct(int16_t* block);
// The plain passes, which the vector ones must equal for any 16-bit input.
void InverseDctScalar(int16_t* block);
void PutBlock(const int16_t* block, uint8_t* dst, int stride);
void AddBlock(const int16_t* block, uint8_t* dst, int stride);

// Half-sample prediction of a w x h block at (x, y) of a plane with the given stride
// (rows counted in that stride) into dst; average with dst when avg.
void PredictBlock(const uint8_t* plane, int stride, int planeW, int planeH, int marginX, int marginY, uint8_t* dst,
                  int dstStride, int w, int h, int x, int y, int dx, int dy, bool avg);

}  // namespace mp2
