// The slices of one frame or field picture. Each slice is placed by its start code's
// vertical position and its first address increment.
#include <cstring>

#include "Mp2Dec.h"

namespace mp2 {
namespace {

// The macroblock address increment with its escapes; 0 on a broken code.
int AddressIncrement(BitReader& br) {
    int total = 0;
    for (;;) {
        int v = VlcMbIncrement(br);
        if (v < 0) return 0;
        if (v == 0) continue;  // stuffing
        if (v == 34) {
            total += 33;
            if (total > 4096) return 0;
            continue;
        }
        return total + v;
    }
}

int DecodeSlice(Mpeg2Decoder& d, int code, int mbCount) {
    BitReader& br = d.br;
    const int cols = d.seq.mbCols;
    int row = code - 1;
    if (d.seq.height > 2800) row += int(BitGet(br, 3)) << 7;
    if (row >= mbCount / cols) return MP2DEC_ERR_PICTURE;
    d.quantCode = int(BitGet(br, 5));
    if (d.quantCode == 0) return MP2DEC_ERR_PICTURE;
    while (BitGet(br, 1)) {
        BitSkip(br, 8);
        if (BitAtEnd(br)) return MP2DEC_ERR_PICTURE;
    }
    ResetSlice(d);
    int inc = AddressIncrement(br);
    if (inc == 0 || inc > cols) return MP2DEC_ERR_PICTURE;
    int addr = row * cols + inc - 1;
    for (;;) {
        int rc = DecodeMacroblock(d, addr % cols, addr / cols);
        if (rc != MP2DEC_OK) return rc;
        d.covered[addr] = 1;
        if (StartCodeNext(br)) return MP2DEC_OK;
        inc = AddressIncrement(br);
        if (inc == 0 || addr + inc >= mbCount) return MP2DEC_ERR_PICTURE;
        for (int i = 1; i < inc; ++i) {
            ++addr;
            rc = SkippedMacroblock(d, addr % cols, addr / cols);
            if (rc != MP2DEC_OK) return rc;
            d.covered[addr] = 1;
        }
        ++addr;
    }
}

}  // namespace

int DecodeSlices(Mpeg2Decoder& d, int code, int* nextCode) {
    const int mbCount = d.seq.mbCols * d.seq.mbRows / (d.pic.structure == PIC_FRAME ? 1 : 2);
    memset(d.covered, 0, size_t(mbCount));
    for (;;) {
        if (code >= 0x01 && code <= 0xAF) {
            int rc = DecodeSlice(d, code, mbCount);
            if (rc != MP2DEC_OK) return rc;
        } else if (code != 0xB2) {
            break;
        }
        code = NextStartCode(d.br);
    }
    for (int a = 0; a < mbCount; ++a)
        if (!d.covered[a]) ConcealMacroblock(d, a % d.seq.mbCols, a / d.seq.mbCols);
    *nextCode = code;
    return MP2DEC_OK;
}

}  // namespace mp2
