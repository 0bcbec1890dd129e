// MCU loop of sequential pictures: one interleaved scan, each MCU entropy-decoded into
// the context's block buffer, checked for restart markers between intervals, then
// transformed and written when it lies in the decoded area.
#include "jdinternal.h"

#include <cstring>

namespace zpjpeg {

// Decodes one block into the caller's buffer in zig-zag order and reports in last the highest
// position stored. Only the first coefLimit entries are cleared and written; later ones keep their
// old contents, so nobody may read them. Codes beyond the limit are still consumed, because the
// next block starts right after them.
int DecodeBlockSequential(ZpJPEGDecContext* c, int16_t* block, int* pred, const HuffTable* dc,
                          const HuffTable* ac, int* last) {
    const int limit = c->coefLimit;
    std::memset(block, 0, sizeof(int16_t) * limit);
    int s = DecodeHuffman(c, dc);
    if (s < 0) return c->error;
    if (s > 16) return Fail(c, ZPJPEG_ERR_HUFFMAN_CODE);
    *pred = static_cast<int16_t>(*pred + Extend(GetBits(c, s), s));
    block[0] = static_cast<int16_t>(*pred);
    int highest = 0;
    for (int k = 1; k < 64; ++k) {
        // The top eight of the 16 peeked bits index the table. An entry packs total bits, zero run
        // and value: 0x0527 skips 7 bits, moves k on by 2 and stores 5. Zero means the slow path
        // must decode the code.
        const int fast = ac->fastAc[PeekBits(c, 16) >> 8];
        if (fast != 0) {
            // The same code and value bits as below, in one look-up.
            SkipBits(c, fast & 15);
            k += (fast >> 4) & 15;
            if (k < limit) {
                block[k] = static_cast<int16_t>(fast >> 8);
                highest = k;
            }
            continue;
        }
        int rs = DecodeHuffman(c, ac);
        if (rs < 0) return c->error;
        int r = rs >> 4;
        s = rs & 15;
        if (s != 0) {
            k += r;
            int v = Extend(GetBits(c, s), s);
            if (k < limit) {
                block[k] = static_cast<int16_t>(v);
                highest = k;
            }
        } else {
            // Run 15 with size 0 stands for sixteen zeros: 15 here and one from the loop's own
            // increment. Other runs with size 0 end the block.
            if (r != 15) break;
            k += 15;
        }
    }
    *last = highest;
    return 0;
}

int DecodeSequential(ZpJPEGDecContext* c, const ScanInfo& scan) {
    if (scan.count != c->compCount) return Fail(c, ZPJPEG_ERR_SCAN_LAYOUT);
    // Block buffer positions follow the frame's component order.
    int firstBlock[kMaxComponents];
    int b = 0;
    // With 2x2 luma and 1x1 chroma the starts are 0, 4 and 5.
    for (int k = 0; k < c->compCount; ++k) {
        firstBlock[k] = b;
        b += c->comp[k].h * c->comp[k].v;
    }
    c->es = EntropyState{};
    c->es.restartsLeft = scan.restartInterval;
    BitsReset(c);
    const int rows = c->areaRow1;  // nothing below the area is needed
    for (int mr = 0; mr < rows; ++mr) {
        const bool rowInArea = mr >= c->areaRow0;
        for (int mc = 0; mc < c->mcuCols; ++mc) {
            if (scan.restartInterval != 0) {
                // Tested before an MCU, so no marker is expected after the picture's last one.
                if (c->es.restartsLeft == 0 && ProcessRestart(c, scan.restartInterval) != 0) return c->error;
                c->es.restartsLeft--;
            }
            for (int i = 0; i < scan.count; ++i) {
                const int k = scan.comp[i];
                const Component& comp = c->comp[k];
                const HuffTable* dc = &c->tables->dc[scan.dcTable[i]];
                const HuffTable* ac = &c->tables->ac[scan.acTable[i]];
                const int n = comp.h * comp.v;
                for (int j = 0; j < n; ++j) {
                    const int b = firstBlock[k] + j;
                    // Predictors go by position in the scan, block buffers by position in the
                    // frame. MCUs outside the area are decoded too, since later ones depend on
                    // their bits and predictors.
                    if (DecodeBlockSequential(c, c->mcuCoef[b], &c->es.dcPred[i], dc, ac, &c->mcuLast[b]) != 0) {
                        return c->error;
                    }
                }
            }
            // The area tests come first, so the direct path runs only for wanted MCUs; when it
            // returns false, the two-step path does the work.
            if (rowInArea && mc >= c->areaCol0 && mc < c->areaCol1 && !TransformMcuIntoPlanes(c, c->mcuCoef, mc, mr)) {
                TransformMcu(c, c->mcuCoef);
                OutputMcu(c, mc, mr);
            }
        }
    }
    return 0;
}

}  // namespace zpjpeg
