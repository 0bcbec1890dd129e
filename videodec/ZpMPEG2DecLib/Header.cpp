// Sequence, extension and picture headers.
#include <cstring>

#include "Mp2Dec.h"

namespace mp2 {
namespace {

void LoadMatrix(BitReader& br, uint8_t* matrix) {
    for (int i = 0; i < 64; ++i) matrix[kZigZag[i]] = uint8_t(BitGet(br, 8));
}

bool Marker(BitReader& br) { return BitGet(br, 1) == 1; }

int SequenceExtension(Mpeg2Decoder& d) {
    BitReader& br = d.br;
    BitSkip(br, 8);  // profile and level
    d.seq.progressive = BitGet(br, 1);
    d.seq.chroma = int(BitGet(br, 2));
    int hExt = int(BitGet(br, 2)), vExt = int(BitGet(br, 2));
    int rateExt = int(BitGet(br, 12));
    if (!Marker(br)) return MP2DEC_ERR_SEQUENCE;
    BitSkip(br, 8 + 1);  // VBV size extension, low delay
    int n = int(BitGet(br, 2)), dd = int(BitGet(br, 5));
    (void)n;
    (void)dd;
    (void)rateExt;
    // Buffers are 4:2:0 and sizes at most 4095.
    if (hExt || vExt || d.seq.chroma != 1) return MP2DEC_ERR_UNSUPPORTED;
    d.seq.mpeg2 = true;
    return MP2DEC_OK;
}

int DisplayExtension(BitReader& br) {
    BitSkip(br, 3);
    if (BitGet(br, 1)) BitSkip(br, 24);
    BitSkip(br, 14);
    if (!Marker(br)) return MP2DEC_ERR_SEQUENCE;
    BitSkip(br, 14);
    return MP2DEC_OK;
}

int QuantMatrixExtension(Mpeg2Decoder& d) {
    BitReader& br = d.br;
    if (BitGet(br, 1)) LoadMatrix(br, d.seq.intraMatrix);
    if (BitGet(br, 1)) LoadMatrix(br, d.seq.nonIntraMatrix);
    // Separate chroma matrices exist only for 4:2:2 and 4:4:4.
    if (BitGet(br, 1) || BitGet(br, 1)) return MP2DEC_ERR_UNSUPPORTED;
    return MP2DEC_OK;
}

int PictureCodingExtension(Mpeg2Decoder& d) {
    BitReader& br = d.br;
    PictureParams& p = d.pic;
    for (int s = 0; s < 2; ++s)
        for (int t = 0; t < 2; ++t) p.fcode[s][t] = int(BitGet(br, 4));
    p.dcPrecision = int(BitGet(br, 2));
    p.structure = int(BitGet(br, 2));
    p.topFirst = BitGet(br, 1);
    p.framePredFrameDct = BitGet(br, 1);
    p.concealment = BitGet(br, 1);
    p.qScaleType = BitGet(br, 1);
    p.intraVlc = BitGet(br, 1);
    p.alternateScan = BitGet(br, 1);
    BitSkip(br, 2);  // repeat first field, chroma 4:2:0 type
    p.progressiveFrame = BitGet(br, 1);
    if (p.structure == 0) return MP2DEC_ERR_PICTURE;
    if (p.structure != PIC_FRAME) p.framePredFrameDct = true;
    return MP2DEC_OK;
}

}  // namespace

int ParseSequenceHeader(Mpeg2Decoder& d) {
    BitReader& br = d.br;
    Sequence s = d.seq;
    s.width = int(BitGet(br, 12));
    s.height = int(BitGet(br, 12));
    s.aspect = int(BitGet(br, 4));
    s.frameRateCode = int(BitGet(br, 4));
    s.bitRate = int(BitGet(br, 18));
    if (!Marker(br)) return MP2DEC_ERR_SEQUENCE;
    s.vbv = int(BitGet(br, 10));
    BitSkip(br, 1);
    memcpy(s.intraMatrix, kDefaultIntra, 64);
    memset(s.nonIntraMatrix, 16, 64);
    if (BitGet(br, 1)) LoadMatrix(br, s.intraMatrix);
    if (BitGet(br, 1)) LoadMatrix(br, s.nonIntraMatrix);
    if (s.width == 0 || s.height == 0) return MP2DEC_ERR_SEQUENCE;
    s.mpeg2 = false;
    s.progressive = true;
    s.chroma = 1;
    d.seq = s;
    d.haveSequence = true;
    return MP2DEC_OK;
}

void DefaultMpeg1(Mpeg2Decoder& d) {
    PictureParams& p = d.pic;
    p.dcPrecision = 0;
    p.structure = PIC_FRAME;
    p.topFirst = true;
    p.framePredFrameDct = true;
    p.concealment = false;
    p.qScaleType = false;
    p.intraVlc = false;
    p.alternateScan = false;
    p.progressiveFrame = true;
}

int ParseExtensions(Mpeg2Decoder& d, bool afterSequence, int* nextCode) {
    BitReader& br = d.br;
    int code = NextStartCode(br);
    bool sawSequenceExtension = false;
    while (code == 0xB5 || code == 0xB2) {
        if (code == 0xB5) {
            int id = int(BitGet(br, 4));
            int rc = MP2DEC_OK;
            if (id == 1 && afterSequence) {
                rc = SequenceExtension(d);
                sawSequenceExtension = true;
            } else if (id == 2) {
                rc = DisplayExtension(br);
            } else if (id == 3) {
                rc = QuantMatrixExtension(d);
            } else if (id == 8 && !afterSequence) {
                rc = PictureCodingExtension(d);
            }
            if (rc != MP2DEC_OK) return rc;
        }
        code = NextStartCode(br);
    }
    if (afterSequence) {
        d.seq.mbCols = (d.seq.width + 15) / 16;
        d.seq.mbRows = d.seq.progressive ? (d.seq.height + 15) / 16 : 2 * ((d.seq.height + 31) / 32);
        if (!sawSequenceExtension) d.seq.mpeg2 = false;
    }
    *nextCode = code;
    return MP2DEC_OK;
}

int ParsePictureHeader(Mpeg2Decoder& d) {
    BitReader& br = d.br;
    PictureParams& p = d.pic;
    p.temporalRef = int(BitGet(br, 10));
    p.type = int(BitGet(br, 3));
    BitSkip(br, 16);
    p.fcode[0][0] = p.fcode[0][1] = p.fcode[1][0] = p.fcode[1][1] = 15;
    if (p.type == 2 || p.type == 3) {
        p.fullPel[0] = BitGet(br, 1);
        p.fcode[0][0] = p.fcode[0][1] = int(BitGet(br, 3));
    }
    if (p.type == 3) {
        p.fullPel[1] = BitGet(br, 1);
        p.fcode[1][0] = p.fcode[1][1] = int(BitGet(br, 3));
    }
    while (BitGet(br, 1)) {
        BitSkip(br, 8);
        if (BitAtEnd(br)) return MP2DEC_ERR_PICTURE;
    }
    if (p.type < 1 || p.type > 3) return MP2DEC_ERR_PICTURE;
    if (!d.seq.mpeg2) DefaultMpeg1(d);
    return MP2DEC_OK;
}

}  // namespace mp2
