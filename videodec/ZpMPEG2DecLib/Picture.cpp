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

// [*first, *last] are the macroblocks the slice has covered so far (first -1: none).
int DecodeSlice(Mpeg2Decoder& d, int code, int mbCount, int* first, int* last) {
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
    auto cover = [&](int a) {
        d.covered[a] = 1;
        if (*first < 0) *first = a;
        *last = a;
    };
    for (;;) {
        int rc = DecodeMacroblock(d, addr % cols, addr / cols);
        if (rc != MP2DEC_OK) return rc;
        cover(addr);
        if (StartCodeNext(br)) return MP2DEC_OK;
        inc = AddressIncrement(br);
        if (inc == 0 || addr + inc >= mbCount) return MP2DEC_ERR_PICTURE;
        for (int i = 1; i < inc; ++i) {
            ++addr;
            rc = SkippedMacroblock(d, addr % cols, addr / cols);
            if (rc != MP2DEC_OK) return rc;
            cover(addr);
        }
        ++addr;
    }
}

}  // namespace

int DecodeSlices(Mpeg2Decoder& d, int code, int* nextCode) {
    const int mbCount = d.seq.mbCols * d.seq.mbRows / (d.pic.structure == PIC_FRAME ? 1 : 2);
    memset(d.covered, 0, size_t(mbCount));
    // A broken slice costs only itself: what it decoded is concealed with the slices that
    // never came, and decoding goes on at the next slice start code. A picture of which
    // no slice decodes fails.
    int whole = 0;
    for (;;) {
        if (code >= 0x01 && code <= 0xAF) {
            int first = -1, last = -1;
            if (DecodeSlice(d, code, mbCount, &first, &last) == MP2DEC_OK) {
                ++whole;
            } else if (first >= 0) {
                memset(d.covered + first, 0, size_t(last - first + 1));
            }
        } else if (code != 0xB2) {
            break;
        }
        code = NextStartCode(d.br);
    }
    if (whole == 0) return MP2DEC_ERR_PICTURE;
    for (int a = 0; a < mbCount; ++a)
        if (!d.covered[a]) ConcealMacroblock(d, a % d.seq.mbCols, a / d.seq.mbCols);
    *nextCode = code;
    return MP2DEC_OK;
}

}  // namespace mp2
