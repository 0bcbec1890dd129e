// Progressive pictures: scans are recorded while the markers are read, and at EOI the
// picture is produced one MCU row at a time. For each row every scan resumes from its
// saved stream position and entropy state, refines that row's coefficients in the
// one-row store, and saves its state again; the row is then transformed and written.
#include "jdinternal.h"

#include <cstring>

namespace zpjpeg {

namespace {

// The predictor is kept unscaled and only the stored value is scaled: prediction 5 with al 1
// stores 10.
int DecodeDcFirst(ZpJPEGDecContext* c, int16_t* block, int* pred, const HuffTable* dc, int al) {
    int s = DecodeHuffman(c, dc);
    if (s < 0) return c->error;
    if (s > 16) return Fail(c, ZPJPEG_ERR_HUFFMAN_CODE);
    *pred = static_cast<int16_t>(*pred + Extend(GetBits(c, s), s));
    block[0] = static_cast<int16_t>(*pred * (1 << al));
    return 0;
}

int DecodeDcRefine(ZpJPEGDecContext* c, int16_t* block, int al) {
    // Setting the bit also works for negative values in two's complement: -4 with al 1 becomes -2.
    // No predictor or Huffman code is involved.
    if (GetBits(c, 1)) block[0] = static_cast<int16_t>(block[0] | (1 << al));
    return 0;
}

int DecodeAcFirst(ZpJPEGDecContext* c, int16_t* block, const ScanInfo& scan, const HuffTable* ac) {
    EntropyState& e = c->es;
    // An earlier block's end-of-band run covers this block, which therefore has no bits of its own
    // in this scan.
    if (e.eobRun > 0) {
        e.eobRun--;
        return 0;
    }
    for (int k = scan.ss; k <= scan.se; ++k) {
        int rs = DecodeHuffman(c, ac);
        if (rs < 0) return c->error;
        int r = rs >> 4, s = rs & 15;
        if (s != 0) {
            k += r;
            // A run can carry k past the block; this stops the store below from leaving it.
            if (k > 63) break;
            block[k] = static_cast<int16_t>(Extend(GetBits(c, s), s) * (1 << scan.al));
        } else if (r == 15) {
            k += 15;
        } else {
            // The run counts this block too: r of 3 with extra bits 5 gives 13, and 12 are left
            // for the blocks that follow.
            e.eobRun = 1u << r;
            if (r != 0) e.eobRun += GetBits(c, r);
            e.eobRun--;
            break;
        }
    }
    return 0;
}

inline void RefineNonZero(ZpJPEGDecContext* c, int16_t* coef, int p1) {
    // The bit must be read first, since it is in the stream whatever the coefficient holds. The
    // magnitude grows away from zero: -4 with p1 of 2 becomes -6.
    if (GetBits(c, 1) && (*coef & p1) == 0) {
        *coef = static_cast<int16_t>(*coef >= 0 ? *coef + p1 : *coef - p1);
    }
}

// Refines a band that earlier scans have begun. New coefficients enter at plus or minus p1, and
// each nonzero one passed takes a correction bit. k lives outside the loop so that the end-of-band
// tail goes on where the codes stopped.
int DecodeAcRefine(ZpJPEGDecContext* c, int16_t* block, const ScanInfo& scan, const HuffTable* ac) {
    EntropyState& e = c->es;
    const int p1 = 1 << scan.al;
    int k = scan.ss;
    if (e.eobRun == 0) {
        for (; k <= scan.se; ++k) {
            int rs = DecodeHuffman(c, ac);
            if (rs < 0) return c->error;
            int r = rs >> 4, s = rs & 15;
            int value = 0;
            if (s != 0) {
                // The sign comes before the correction bits in the stream, so it is read now and
                // stored only after the walk.
                value = GetBits(c, 1) ? p1 : -p1;
            } else if (r != 15) {
                // Unlike in DecodeAcFirst, the current block stays in the count, because its
                // remaining nonzero coefficients still need correction below.
                e.eobRun = 1u << r;
                if (r != 0) e.eobRun += GetBits(c, r);
                break;
            }
            // Skip r zero coefficients, refining the non-zero ones passed on the way.
            while (k <= scan.se) {
                int16_t* coef = &block[k];
                if (*coef != 0) {
                    // Nonzero coefficients do not use up the run. With r of 2 and the values 0, 7,
                    // 0, 0, the walk stops at the fourth, where the new value goes.
                    RefineNonZero(c, coef, p1);
                } else if (--r < 0) {
                    break;
                }
                ++k;
            }
            if (value != 0 && k <= 63) block[k] = static_cast<int16_t>(value);
        }
    }
    if (e.eobRun > 0) {
        for (; k <= scan.se; ++k) {
            if (block[k] != 0) RefineNonZero(c, &block[k], p1);
        }
        e.eobRun--;
    }
    return 0;
}

int DecodeOneBlock(ZpJPEGDecContext* c, int16_t* block, const ScanInfo& scan, int i) {
    if (scan.ss == 0) {
        return scan.ah == 0 ? DecodeDcFirst(c, block, &c->es.dcPred[i], &c->tables->dc[scan.dcTable[i]], scan.al)
                            : DecodeDcRefine(c, block, scan.al);
    }
    const HuffTable* ac = &c->tables->ac[scan.acTable[i]];
    return scan.ah == 0 ? DecodeAcFirst(c, block, scan, ac) : DecodeAcRefine(c, block, scan, ac);
}

inline int RestartCheck(ZpJPEGDecContext* c, const ScanInfo& scan) {
    if (scan.restartInterval == 0) return 0;
    if (c->es.restartsLeft == 0 && ProcessRestart(c, scan.restartInterval) != 0) return c->error;
    c->es.restartsLeft--;
    return 0;
}

// by is relative to the current MCU row, the only one the store holds. With coefRowBlocks 14,
// block row 1 and column 3 start 17 * 64 = 1088 coefficients after the component's offset.
inline int16_t* StoreBlock(ZpJPEGDecContext* c, int k, int by, int bx) {
    const Component& comp = c->comp[k];
    return c->coefStore + comp.coefOffset + (static_cast<size_t>(by) * comp.coefRowBlocks + bx) * 64;
}

// Decodes the blocks of MCU row mr that scan codes.
int DecodeScanRow(ZpJPEGDecContext* c, const ScanInfo& scan, int mr) {
    if (scan.count > 1) {
        for (int mc = 0; mc < c->mcuCols; ++mc) {
            if (RestartCheck(c, scan) != 0) return c->error;
            for (int i = 0; i < scan.count; ++i) {
                const int k = scan.comp[i];
                const Component& comp = c->comp[k];
                for (int by = 0; by < comp.v; ++by) {
                    for (int bx = 0; bx < comp.h; ++bx) {
                        if (DecodeOneBlock(c, StoreBlock(c, k, by, mc * comp.h + bx), scan, i) != 0) return c->error;
                    }
                }
            }
        }
        return 0;
    }
    // A scan of one component codes only blocks that hold samples, without the padding of
    // interleaved MCUs, and counts restarts in blocks.
    const int k = scan.comp[0];
    const Component& comp = c->comp[k];
    for (int j = 0; j < comp.v; ++j) {
        if (mr * comp.v + j >= comp.blocksHigh) break;
        for (int bx = 0; bx < comp.blocksWide; ++bx) {
            if (RestartCheck(c, scan) != 0) return c->error;
            if (DecodeOneBlock(c, StoreBlock(c, k, j, bx), scan, 0) != 0) return c->error;
        }
    }
    return 0;
}

// Copies the blocks of one MCU from the store into the block buffer.
void GatherMcu(ZpJPEGDecContext* c, int mc) {
    int b = 0;
    for (int k = 0; k < c->compCount; ++k) {
        const Component& comp = c->comp[k];
        for (int by = 0; by < comp.v; ++by) {
            for (int bx = 0; bx < comp.h; ++bx, ++b) {
                const int16_t* block = StoreBlock(c, k, by, mc * comp.h + bx);
                std::memcpy(c->mcuCoef[b], block, sizeof(c->mcuCoef[b]));
                // Found by searching back, as any scan may have set the highest coefficient. A
                // block with only DC gives 0.
                int last = 63;
                while (last > 0 && block[last] == 0) --last;
                c->mcuLast[b] = last;
            }
        }
    }
}

}  // namespace

// Scans must run in recorded order within a row, since refinement builds on what earlier ones
// stored. Rows above the area are decoded as well, to move each scan's saved state forward.
int DecodeProgressive(ZpJPEGDecContext* c) {
    for (int mr = 0; mr < c->areaRow1; ++mr) {
        std::memset(c->coefStore, 0, sizeof(int16_t) * c->coefNeed);
        int nextSegment = 0;
        for (int s = 0; s < c->scanCount; ++s) {
            // The tables in force when this scan appeared.
            while (nextSegment < c->huffSegmentCount && c->huffSegments[nextSegment].scansBefore <= s) {
                // Tables are parsed again for every MCU row, because later segments may have
                // replaced those that the first scans need.
                if (WindowSeek(c, c->huffSegments[nextSegment].position) != 0) return c->error;
                if (ParseHuffmanSegment(c) != 0) return c->error;
                ++nextSegment;
            }
            ScanInfo& scan = c->scans[s];
            c->es = scan.state;
            // Must follow the table parsing, which moves the window.
            if (WindowSeek(c, scan.state.position) != 0) return c->error;
            if (DecodeScanRow(c, scan, mr) != 0) return c->error;
            scan.state = c->es;
            // Written after the state copy, which would otherwise overwrite it with the old
            // position.
            scan.state.position = WindowPosition(c);
        }
        if (mr < c->areaRow0) continue;
        for (int mc = c->areaCol0; mc < c->areaCol1; ++mc) {
            GatherMcu(c, mc);
            if (TransformMcuIntoPlanes(c, c->mcuCoef, mc, mr)) continue;
            TransformMcu(c, c->mcuCoef);
            OutputMcu(c, mc, mr);
        }
    }
    return 0;
}

}  // namespace zpjpeg
