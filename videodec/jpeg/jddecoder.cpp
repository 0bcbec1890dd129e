// The picture driver behind getHeader and decode: opens the stream window, loads the
// built-in Huffman tables when needed, reads EXIF, then runs the marker loop, computes
// the output geometry from the frame header and checks it against the caller's planes.
#include "jdinternal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace zpjpeg {

namespace {

// The left edge alone carries the marker value; when it is set, the other three edges are ignored.
bool WantsRegion(const ZpJPEGDecParam* p) { return p->regionLeft != ZPJPEG_WHOLE_PICTURE; }

int ErrorForMarker(int m) {
    switch (m) {
        case SOF3: return 27;
        case SOF5: return 28;
        case SOF6: return 29;
        case SOF7: return 30;
        case JPG: return 31;
        case SOF9: return 32;
        case SOF10: return 33;
        case SOF11: return 34;
        case DAC: return 38;
        case SOF13: return 35;
        case SOF14: return 36;
        case SOF15: return 37;
        case DHP: return 41;
        case EXP: return 42;
        case TEM: return 57;
        default: break;
    }
    // JPG0 to JPG13 map to the run 43 to 56, just below the code for TEM.
    if (m >= JPG0 && m <= JPG13) return 43 + (m - JPG0);
    return ZPJPEG_ERR_UNKNOWN_MARKER;
}

// Output geometry of the frame for the options in p (fills p's decoder fields).
int SetupGeometry(ZpJPEGDecContext* c, ZpJPEGDecParam* p) {
    // Needs the frame header parsed first, since the size, MCU dimensions and colour format come
    // from it. The caller's options are checked before the geometry is derived from them.
    const int scale = p->scale;
    if (scale != 1 && scale != 2 && scale != 4 && scale != 8) return Fail(c, ZPJPEG_ERR_OPTIONS);
    if (p->orientation > 7) return Fail(c, ZPJPEG_ERR_OPTIONS);
    if (c->colourFormat == ZPJPEG_CF_RGB) {
        if (p->outputFormat != ZPJPEG_OUT_YUV420) return Fail(c, ZPJPEG_ERR_COLOUR_FORMAT);
        if (scale != 1 || p->orientation != 0 || WantsRegion(p) || p->mask) return Fail(c, ZPJPEG_ERR_OPTIONS);
    }
    if (p->mask) {
        if (scale != 1) return Fail(c, ZPJPEG_ERR_MASK_SCALE);
        if (WantsRegion(p)) return Fail(c, ZPJPEG_ERR_MASK_REGION);
    }
    // Turns the divisor into a shift: scale 4 gives shift 2, and an 8x8 block then yields 2x2
    // samples.
    c->shift = scale == 1 ? 0 : scale == 2 ? 1 : scale == 4 ? 2 : 3;
    c->blockSize = 8 >> c->shift;
    c->coefLimit = c->shift == 3 ? 1 : (c->shift == 2 ? 6 : 64);
    c->idct = SelectIdct(c->shift);
    c->orientation = p->orientation;
    // The bits combine, so orientation 5 means transpose and then mirror. Flip and mirror
    // therefore act on the plane after rows and columns have been swapped.
    c->transposed = (p->orientation & 4) != 0;
    c->flipV = (p->orientation & 2) != 0;
    c->mirror = (p->orientation & 1) != 0;
    c->outputFormat = p->outputFormat;

    int left = 0, top = 0, right = c->width, bottom = c->height;
    if (WantsRegion(p)) {
        left = p->regionLeft;
        top = p->regionTop;
        right = p->regionRight;
        bottom = p->regionBottom;
        // When both edges are odd the region moves by one pixel, keeping its size and starting on
        // a chroma sample: [5, 21) becomes [4, 20). With just one odd edge it stays where it is.
        // The bounds are tested after this shift.
        if ((left & 1) && (right & 1)) { --left; --right; }
        if ((top & 1) && (bottom & 1)) { --top; --bottom; }
        if (left >= right || top >= bottom || right > c->width || bottom > c->height) {
            return Fail(c, ZPJPEG_ERR_OPTIONS);
        }
    }
    // Decoding works in whole MCUs, so the region grows outward to MCU borders. With 16-pixel
    // MCUs, columns 20 to 50 cover MCUs 1 to 3, giving an area 48 samples wide at full scale and
    // 24 at half scale.
    c->areaCol0 = left / c->mcuWidth;
    c->areaCol1 = (right + c->mcuWidth - 1) / c->mcuWidth;
    c->areaRow0 = top / c->mcuHeight;
    c->areaRow1 = (bottom + c->mcuHeight - 1) / c->mcuHeight;
    c->areaW = (c->areaCol1 - c->areaCol0) * (c->mcuWidth >> c->shift);
    c->areaH = (c->areaRow1 - c->areaRow0) * (c->mcuHeight >> c->shift);
    // A transposed picture swaps the area's sides before strides are derived, so everything below
    // is in output coordinates.
    c->planeW = c->transposed ? c->areaH : c->areaW;
    c->planeH = c->transposed ? c->areaW : c->areaH;
    // Rounded up to even so that the chroma stride is exactly half. An odd width can arise at 1/8
    // scale, where an 8-pixel MCU shrinks to one sample.
    c->yStride = (c->planeW + 1) & ~1;
    c->yRows = (c->planeH + 1) & ~1;
    // The record stores strides in 16 bits; a larger one would be cut off there.
    if (c->yStride > 0xFFFF) return Fail(c, ZPJPEG_ERR_Y_CAPACITY);
    c->cStride = c->yStride / 2;
    c->cRows = c->outputFormat == ZPJPEG_OUT_YUV422 ? c->yRows : (c->yRows + 1) / 2;

    // The region at scale, relative to the decoded area, and where it lands.
    const int ax = c->areaCol0 * c->mcuWidth, ay = c->areaRow0 * c->mcuHeight;
    // The start rounds down and the end rounds up, so partly covered samples are kept. For columns
    // 20 to 50 in an area starting at 16, full scale gives 4 to 34, and half scale gives 2 to 17.
    const int x0 = (left - ax) >> c->shift, x1 = (right - ax + scale - 1) >> c->shift;
    const int y0 = (top - ay) >> c->shift, y1 = (bottom - ay + scale - 1) >> c->shift;
    int tx = c->transposed ? y0 : x0, ty = c->transposed ? x0 : y0;
    int tw = c->transposed ? y1 - y0 : x1 - x0, th = c->transposed ? x1 - x0 : y1 - y0;
    // Flipping measures the offset from the opposite edge: in a plane 48 wide, a region at 4 with
    // width 30 lands at 48 - 4 - 30 = 14. The plane size is used here rather than the even-rounded
    // stride, because the padding is not part of the flipped picture.
    if (c->flipV) ty = c->planeH - ty - th;
    if (c->mirror) tx = c->planeW - tx - tw;
    // Chroma rows are halved for 4:2:0 output only, so the vertical chroma offset divides by 2
    // there and by 1 for 4:2:2.
    const int fy = c->outputFormat == ZPJPEG_OUT_YUV420 ? 2 : 1;

    p->colourFormat = static_cast<uint8_t>(c->colourFormat);
    p->imageWidth = static_cast<uint16_t>(c->width);
    p->imageHeight = static_cast<uint16_t>(c->height);
    p->outputWidth = static_cast<uint16_t>(tw);
    p->outputHeight = static_cast<uint16_t>(th);
    p->yStride = static_cast<uint16_t>(c->yStride);
    p->chromaStride = static_cast<uint16_t>(c->cStride);
    // Planes past 4 GB cannot be addressed by the record's sizes.
    const uint64_t yPlaneSize = uint64_t(c->yStride) * uint64_t(c->yRows);
    // The descriptive fields above are already filled at this point, even though the call fails.
    if (yPlaneSize > UINT32_MAX) return Fail(c, ZPJPEG_ERR_Y_CAPACITY);
    p->lumaOffset = static_cast<uint32_t>(uint64_t(ty) * uint64_t(c->yStride) + uint64_t(tx));
    p->chromaOffset = static_cast<uint32_t>(uint64_t(ty / fy) * uint64_t(c->cStride) + uint64_t(tx / 2));
    p->yPlaneSize = static_cast<uint32_t>(yPlaneSize);
    p->chromaPlaneSize = static_cast<uint32_t>(uint64_t(c->cStride) * uint64_t(c->cRows));

    uint32_t need = 0;
    // Progressive scans refine the same coefficients repeatedly, so one MCU row of them has to be
    // stored. Components follow one another: with 40 MCU columns and 4:2:0 sampling, Y takes 64 *
    // 4 * 40 = 10240, the chroma parts start at 10240 and 12800, and the need is 15360. All MCU
    // columns count, even when a region is set.
    if (c->process == Process::kProgressive) {
        for (int k = 0; k < c->compCount; ++k) {
            Component& comp = c->comp[k];
            comp.coefRowBlocks = c->mcuCols * comp.h;
            comp.coefOffset = static_cast<int>(need);
            need += 64u * comp.h * comp.v * c->mcuCols;
        }
    }
    c->coefNeed = need;
    p->coefNeed = need;
    return 0;
}

// Places the planes (and the coefficient store) and checks their capacities.
int SetupPlanes(ZpJPEGDecContext* c, ZpJPEGDecParam* p) {
    // Relies on SetupGeometry having just filled the plane sizes and the coefficient need. Sums
    // are 64-bit so that large planes cannot wrap round and pass the capacity checks.
    const uint64_t ySize = p->yPlaneSize, cSize = p->chromaPlaneSize;
    const uint64_t coefBytes = uint64_t{c->coefNeed} * sizeof(int16_t);
    if (p->chromaSize == 0) {
        // Single-buffer mode lays out Y, U, V and then the coefficients at the next multiple of
        // 16: with 100 + 2 * 25 bytes of planes they start at 160. The padding counts towards the
        // total only when coefficients are needed.
        uint64_t coefAt = (ySize + 2 * cSize + 15) & ~uint64_t{15};
        uint64_t total = c->coefNeed ? coefAt + coefBytes : ySize + 2 * cSize;
        if (total > p->ySize) return Fail(c, ZPJPEG_ERR_Y_CAPACITY);
        // Writing the pointers back tells the caller where chroma lies. As chromaSize stays 0, a
        // later call lays the buffer out afresh.
        p->uPlane = p->yPlane + ySize;
        p->vPlane = p->uPlane + cSize;
        if (c->coefNeed) {
            p->coefStore = reinterpret_cast<int16_t*>(p->yPlane + coefAt);
            p->coefSize = c->coefNeed;
        }
    } else {
        if (ySize > p->ySize) return Fail(c, ZPJPEG_ERR_Y_CAPACITY);
        if (cSize > p->chromaSize) return Fail(c, ZPJPEG_ERR_C_CAPACITY);
        // In separate-buffer mode the caller supplies the store, and its size is counted in
        // coefficients, not bytes.
        if (c->coefNeed && (p->coefStore == nullptr || p->coefSize < c->coefNeed)) {
            return Fail(c, ZPJPEG_ERR_Y_CAPACITY);
        }
    }
    // One mask bit per luma sample: a stride of 352 samples needs at least 44 bytes per mask row.
    if (p->mask && (p->maskData == nullptr || uint64_t{p->maskStride} * 8 < static_cast<uint64_t>(c->yStride))) {
        return Fail(c, ZPJPEG_ERR_OPTIONS);
    }
    c->yPlane = p->yPlane;
    c->uPlane = p->uPlane;
    c->vPlane = p->vPlane;
    c->coefStore = p->coefStore;
    c->mask = p->mask ? p->maskData : nullptr;
    c->maskStride = p->maskStride;
    return 0;
}

// Clears what belongs to one picture so that a context can decode many. Quantiser tables become
// undefined, so a stream must bring its own; Huffman tables are left alone, and
// builtinTablesLoaded tells RunDecoder whether to reload them.
void ResetPicture(ZpJPEGDecContext* c) {
    c->error = 0;
    c->process = Process::kNone;
    c->frameSeen = false;
    c->compCount = 0;
    c->restartInterval = 0;
    c->scanCount = 0;
    c->huffSegmentCount = 0;
    c->coefNeed = 0;
    c->mask = nullptr;
    for (QuantTable& q : c->tables->quant) q.defined = false;
}

// After SOI: the marker loop of one picture.
int MarkerLoop(ZpJPEGDecContext* c, ZpJPEGDecParam* p, bool decode) {
    // A decode call without usable planes turns into a header read. In single-buffer mode yPlane
    // is enough, since the chroma pointers are derived later.
    bool decodeMode = decode && p->yPlane != nullptr &&
                      (p->chromaSize == 0 || (p->uPlane != nullptr && p->vPlane != nullptr));
    bool sequentialDone = false;
    for (;;) {
        int m = NextMarker(c);
        if (m < 0) return c->error;
        switch (m) {
            case SOF0:
            case SOF1:
            case SOF2:
                // The order matters: geometry is computed from the frame header, and SetupPlanes
                // checks capacities against that geometry.
                if (ParseFrameHeader(c, m) != 0 || SetupGeometry(c, p) != 0) return c->error;
                if (!decodeMode) return 0;
                if (SetupPlanes(c, p) != 0) return c->error;
                break;
            case DHT: {
                // The stream's tables are about to overwrite the built-in ones, so the flag drops
                // and the next picture loads them again. This comes before parsing because even a
                // segment that fails may have changed a table.
                c->builtinTablesLoaded = false;
                if (c->huffSegmentCount >= kMaxHuffmanSegments) return Fail(c, ZPJPEG_ERR_DHT_LENGTH);
                // Notes where the segment starts and how many scans came before it, so a table
                // sent between the first and second scan is recorded with scan count 1.
                c->huffSegments[c->huffSegmentCount++] = HuffSegment{WindowPosition(c), c->scanCount};
                if (ParseHuffmanSegment(c) != 0) return c->error;
                break;
            }
            case DQT:
                if (ParseQuantSegment(c) != 0) return c->error;
                break;
            case DRI:
                if (ParseRestartSegment(c) != 0) return c->error;
                break;
            case SOS: {
                ScanInfo scan{};
                if (ParseScanHeader(c, &scan) != 0) return c->error;
                // Progressive scans are only noted here, with the position of their entropy-coded
                // data; decoding waits for EOI, when the whole list is known.
                if (c->process == Process::kProgressive) {
                    if (c->scanCount >= kMaxProgressiveScans) return Fail(c, ZPJPEG_ERR_TOO_MANY_SCANS);
                    scan.state.position = WindowPosition(c);
                    scan.state.restartsLeft = scan.restartInterval;
                    c->scans[c->scanCount++] = scan;
                    break;  // the next marker search skips the entropy-coded data
                }
                // A sequential picture must hold all its components in a single scan; a second
                // scan is refused.
                if (sequentialDone) return Fail(c, ZPJPEG_ERR_SCAN_LAYOUT);
                sequentialDone = true;
                int rc = DecodeSequential(c, scan);
                // Baseline ends right after its scan and does not need an EOI, so a stream cut off
                // just behind the data still succeeds. Other sequential pictures go on to the EOI
                // check.
                if (rc != 0 || c->process == Process::kBaseline) return rc;
                break;
            }
            case EOI:
                // A picture that ends before its frame header or its scan has nothing to
                // decode: success would hand out planes that were never written.
                if (!c->frameSeen) return Fail(c, ZPJPEG_ERR_STREAM);
                if (c->process == Process::kProgressive) {
                    if (c->scanCount == 0) return Fail(c, ZPJPEG_ERR_SCAN_LAYOUT);
                    return DecodeProgressive(c);
                }
                if (!sequentialDone) return Fail(c, ZPJPEG_ERR_SCAN_LAYOUT);
                return 0;
            case SOI:
                return Fail(c, ZPJPEG_ERR_SOI_AGAIN);
            case DNL:
            case COM:
                if (SkipSegment(c) != 0) return c->error;
                break;
            default:
                // A restart marker met between segments has no length field, so it is passed over
                // rather than skipped as a segment.
                if (m >= RST0 && m <= RST7) break;
                if (m >= APP0 && m <= APP15) {
                    if (SkipSegment(c) != 0) return c->error;
                    break;
                }
                return Fail(c, ErrorForMarker(m));
        }
    }
}

int RequireSoi(ZpJPEGDecContext* c) {
    int a = WindowByte(c);
    int b = WindowByte(c);
    // Past the end the window yields zeros, so an empty stream ends as a missing SOI, while a
    // failed read is reported as a stream error.
    if (WindowExhausted(c) && c->win.failed) return Fail(c, ZPJPEG_ERR_STREAM_START);
    if (a != 0xFF || b != SOI) return Fail(c, ZPJPEG_ERR_NO_SOI);
    return 0;
}

// EXIF and the thumbnail: SOI, then APPn and COM segments up to APP1.
int ReadExif(ZpJPEGDecContext* c, const ZpJPEGDecStream* s, uint8_t* window, int64_t base,
             ZpJPEGDecExif* exif, ZpJPEGDecParam* thumbnail) {
    // The context may still hold the error of an earlier call, and Fail would keep that one
    // instead of recording a new one.
    c->error = 0;
    if (WindowOpen(c, s, window, base) != 0 || RequireSoi(c) != 0) return c->error;
    for (;;) {
        int m = NextMarker(c);
        if (m < 0) return c->error;
        // The first APP1 segment settles the result, and no later one is looked at. Any marker
        // other than APPn or COM also ends the search, without an error.
        if (m == APP1) return ParseExif(c, exif, thumbnail);
        if ((m >= APP0 && m <= APP15) || m == COM) {
            if (SkipSegment(c) != 0) return c->error;
            continue;
        }
        return 0;  // no EXIF
    }
}

}  // namespace

int Fail(ZpJPEGDecContext* c, int code) {
    // The first error wins: when a failed read has already stored 95, a later complaint about a
    // missing SOI does not replace it. Callers must therefore reset the error before starting new
    // work.
    if (c->error == 0) c->error = code;
    return c->error;
}

int RunDecoder(ZpJPEGDecStream* stream, ZpJPEGDecParam* param, ZpJPEGDecExif* exif,
               ZpJPEGDecParam* thumbnail, bool decode, int64_t base) {
    // A main record without a context is an error, but a thumbnail record without one is dropped
    // and the picture is still decoded.
    if (param != nullptr && param->context == nullptr) return param->result = ZPJPEG_ERR_NO_MEMORY;
    if (thumbnail != nullptr && thumbnail->context == nullptr) thumbnail = nullptr;
    if (stream == nullptr) {
        if (param != nullptr) return param->result = ZPJPEG_ERR_STREAM_START;
        return ZPJPEG_ERR_STREAM_START;
    }
    // The owner lends its context and window to the EXIF pass. The main record is preferred, and
    // the thumbnail stands in when there is none.
    ZpJPEGDecParam* owner = param != nullptr ? param : thumbnail;
    // The window is allocated on first use and kept in the record, so decoding a series of
    // pictures does not allocate it again.
    if (owner != nullptr && owner->windowBuffer == nullptr) {
        owner->windowBuffer = static_cast<uint8_t*>(memalign(64, kWindowBytes));
        if (owner->windowBuffer == nullptr) return owner->result = ZPJPEG_ERR_NO_WINDOW;
        owner->windowSize = kWindowBytes;
    }

    // EXIF is read in a pass of its own before the picture. Its outcome goes to the EXIF record
    // and does not stop the main decode, which clears the error and opens the stream again from
    // base.
    if (exif != nullptr || thumbnail != nullptr) {
        int rc;
        if (owner != nullptr) {
            rc = ReadExif(owner->context, stream, owner->windowBuffer, base, exif, thumbnail);
        } else {
            // EXIF alone: a scratch context for the window reader; no tables are needed.
            auto* scratch = static_cast<ZpJPEGDecContext*>(memalign(64, sizeof(ZpJPEGDecContext)));
            alignas(64) uint8_t window[kWindowBytes];
            if (scratch != nullptr) std::memset(static_cast<void*>(scratch), 0, sizeof(ZpJPEGDecContext));
            // The thumbnail is null here by necessity: if it were usable, it would have been the
            // owner.
            rc = scratch ? ReadExif(scratch, stream, window, base, exif, nullptr) : ZPJPEG_ERR_NO_MEMORY;
            std::free(scratch);
        }
        if (exif != nullptr) exif->result = rc;
        if (param == nullptr) return rc;
    }
    if (param == nullptr) return 0;

    ZpJPEGDecContext* c = param->context;
    ResetPicture(c);
    if (param->outputFormat != ZPJPEG_OUT_YUV420 && param->outputFormat != ZPJPEG_OUT_YUV422) {
        return param->result = ZPJPEG_ERR_OUTPUT_FORMAT;
    }
    // Motion JPEG streams often leave out their Huffman tables, so the built-in set is in place
    // before the markers are read. It is reloaded only after a picture that brought its own.
    if (!c->builtinTablesLoaded && LoadBuiltinTables(c) != 0) return param->result = c->error;
    if (WindowOpen(c, stream, param->windowBuffer, base) == 0 && RequireSoi(c) == 0) {
        // The return value is not needed, because the outcome is read from the context's error
        // below, as it is when opening the stream or finding SOI fails.
        MarkerLoop(c, param, decode);
    }
    return param->result = c->error;
}

}  // namespace zpjpeg
