// DCT coefficients of one block and their inverse quantisation with mismatch control.
#include <cstring>

#include "Mp2Dec.h"

namespace mp2 {

int QuantiserScale(const Mpeg2Decoder& d) {
    if (d.seq.mpeg2 && d.pic.qScaleType) return kNonLinearScale[d.quantCode];
    return d.quantCode * 2;
}

namespace {

// The coefficients after the intra DC (or all of a non-intra block), each code and its
// sign read from one 32-bit look. kIntra and kMpeg2 take the choices out of the loop.
template <bool kIntra, bool kMpeg2>
int Coefficients(BitReader& br, const DctTable& table, const uint8_t* scan, const uint8_t* matrix, int qs, int i,
                 int* sum, int16_t* blk) {
    bool first = !kIntra;
    for (;;) {
        int run, level;
        const uint32_t bits = BitPeek(br, 32);
        if (!kIntra && first && (bits >> 31)) {
            // The short code of the first coefficient: run 0, level 1.
            BitSkip(br, 2);
            run = 0;
            level = ((bits >> 30) & 1) ? -1 : 1;
        } else {
            const DctEntry* e = &table.head[bits >> (32 - kDctHeadBits)];
            if (e->len == kDctLonger) e = &table.full[bits >> 16];
            if (e->level == 0) return MP2DEC_ERR_PICTURE;
            if (e->run == kRunEob) {
                BitSkip(br, e->len);
                break;
            }
            if (e->run == kRunEscape) {
                BitSkip(br, e->len);
                run = int(BitGet(br, 6));
                if (kMpeg2) {
                    level = int(BitGet(br, 12));
                    if (level == 0 || level == 2048) return MP2DEC_ERR_PICTURE;
                    if (level > 2048) level -= 4096;
                } else {
                    level = int(BitGet(br, 8));
                    if (level == 128) level = int(BitGet(br, 8)) - 256;
                    else if (level == 0) level = int(BitGet(br, 8));
                    else if (level > 128) level -= 256;
                    if (level == 0) return MP2DEC_ERR_PICTURE;
                }
            } else {
                run = e->run;
                level = ((bits >> (31 - e->len)) & 1) ? -e->level : e->level;
                BitSkip(br, e->len + 1);
            }
        }
        first = false;
        i += run + 1;
        // A run escape can point past the block's last coefficient.
        if (i > 63) return MP2DEC_ERR_PICTURE;
        int j = scan[i];
        int a = level < 0 ? -level : level;
        int v = kIntra ? (a * qs * matrix[j]) >> 4 : ((2 * a + 1) * qs * matrix[j]) >> 5;
        if (!kMpeg2 && v != 0 && (v & 1) == 0) v -= 1;
        if (level < 0) v = -v;
        if (v > 2047) v = 2047;
        if (v < -2048) v = -2048;
        blk[j] = int16_t(v);
        *sum += v;
        if (BitAtEnd(br)) return MP2DEC_ERR_PICTURE;
    }
    return MP2DEC_OK;
}

}  // namespace

// component: 0 luma, 1 Cb, 2 Cr. The block is left in natural order, ready for the IDCT.
int DecodeBlock(Mpeg2Decoder& d, int component, bool intra, int16_t* blk) {
    BitReader& br = d.br;
    memset(blk, 0, 64 * sizeof(int16_t));
    const uint8_t* scan = d.pic.alternateScan ? kAlternate : kZigZag;
    const int qs = QuantiserScale(d);
    const bool mpeg2 = d.seq.mpeg2;
    const uint8_t* matrix;
    bool tableOne = false;
    int i, sum = 0;
    if (intra) {
        int size = VlcDcSize(br, component > 0);
        if (size < 0) return MP2DEC_ERR_PICTURE;
        int diff = 0;
        if (size) {
            diff = int(BitGet(br, size));
            if (diff < (1 << (size - 1))) diff -= (1 << size) - 1;
        }
        d.dcPred[component] += diff;
        int dc = d.dcPred[component] * (8 >> d.pic.dcPrecision);
        if (dc < -2048 || dc > 2047) return MP2DEC_ERR_PICTURE;
        blk[0] = int16_t(dc);
        sum = dc;
        i = 0;
        matrix = d.seq.intraMatrix;
        tableOne = mpeg2 && d.pic.intraVlc;
    } else {
        i = -1;
        matrix = d.seq.nonIntraMatrix;
    }
    const DctTable table = VlcDctTable(tableOne);
    int rc;
    if (intra) rc = mpeg2 ? Coefficients<true, true>(br, table, scan, matrix, qs, i, &sum, blk)
                          : Coefficients<true, false>(br, table, scan, matrix, qs, i, &sum, blk);
    else rc = mpeg2 ? Coefficients<false, true>(br, table, scan, matrix, qs, i, &sum, blk)
                    : Coefficients<false, false>(br, table, scan, matrix, qs, i, &sum, blk);
    if (rc != MP2DEC_OK) return rc;
    if (mpeg2 && (sum & 1) == 0) blk[63] ^= 1;
    return MP2DEC_OK;
}

}  // namespace mp2
