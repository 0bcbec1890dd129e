// Marker segments: frame header, quantisation tables, restart interval, scan header and
// skipped segments. Every length, count and table index is checked against the segment
// and the frame before it is used.
#include "jdinternal.h"

namespace zpjpeg {

namespace {

// Sampling combinations after dividing out common factors of two.
int ColourFormatOf(int yh, int yv, int ch, int cv) {
    // Luma 4x2 with chroma 2x1 halves horizontally to 2x2 with 1x1, which is 4:2:0. Both factors
    // must be nonzero, or a loop would never end; ParseFrameHeader rejects zeros before calling.
    while (yh % 2 == 0 && ch % 2 == 0) { yh /= 2; ch /= 2; }
    while (yv % 2 == 0 && cv % 2 == 0) { yv /= 2; cv /= 2; }
    // Only halving is tried, so 3x1 luma with 3x1 chroma stays as it is and is refused, although
    // the ratio is 1.
    if (ch != 1 || cv != 1) return -1;
    if (yh == 2 && yv == 2) return ZPJPEG_CF_420;
    if (yh == 2 && yv == 1) return ZPJPEG_CF_422;
    if (yh == 1 && yv == 1) return ZPJPEG_CF_444;
    if (yh == 4 && yv == 1) return ZPJPEG_CF_411;
    if (yh == 1 && yv == 2) return ZPJPEG_CF_440;
    return -1;
}

}  // namespace

// Returns the next marker code, or -1 with the error set when the data ends. The bytes 12 FF 00 FF
// FF C4 give C4: the stuffed FF 00 is passed over and the repeated FF is fill.
int NextMarker(ZpJPEGDecContext* c) {
    for (;;) {
        int b = WindowByte(c);
        if (WindowExhausted(c)) {
            Fail(c, ZPJPEG_ERR_STREAM);
            return -1;
        }
        if (b != 0xFF) continue;
        do {
            b = WindowByte(c);
        } while (b == 0xFF && !WindowExhausted(c));
        if (WindowExhausted(c)) {
            Fail(c, ZPJPEG_ERR_STREAM);
            return -1;
        }
        if (b != 0) return b;
    }
}

// The length word counts its own two bytes, so a value below 2 would turn the skip negative.
int SkipSegment(ZpJPEGDecContext* c) {
    int length = WindowWord(c);
    if (WindowExhausted(c)) return Fail(c, ZPJPEG_ERR_STREAM);
    if (length < 2) return Fail(c, ZPJPEG_ERR_STREAM);
    return WindowSkip(c, length - 2);
}

// Reads the frame header and derives the MCU grid and block counts that the scan decoders rely on.
// The fixed fields are read in one go and tested once for the end of the data before their values
// are judged.
int ParseFrameHeader(ZpJPEGDecContext* c, int marker) {
    if (c->frameSeen) return Fail(c, ZPJPEG_ERR_SECOND_FRAME);
    // Whatever is neither SOF0 nor SOF1 is taken as progressive, so the caller must filter out
    // other frame types.
    c->process = marker == SOF0 ? Process::kBaseline
               : marker == SOF1 ? Process::kExtended : Process::kProgressive;
    int length = WindowWord(c);
    int precision = WindowByte(c);
    int height = WindowWord(c);
    int width = WindowWord(c);
    int count = WindowByte(c);
    if (WindowExhausted(c)) return Fail(c, ZPJPEG_ERR_STREAM);
    if (precision != 8) {
        return Fail(c, (precision == 12 && c->process != Process::kBaseline) ? ZPJPEG_ERR_PRECISION_12BIT
                                                                            : ZPJPEG_ERR_PRECISION);
    }
    if (height == 0) return Fail(c, ZPJPEG_ERR_HEIGHT_ZERO);
    if (width == 0) return Fail(c, ZPJPEG_ERR_WIDTH_ZERO);
    if (count != 1 && count != 3) return Fail(c, ZPJPEG_ERR_COMPONENT_COUNT);
    // Eight fixed bytes plus three per component: 17 for a colour picture.
    if (length != 8 + 3 * count) return Fail(c, ZPJPEG_ERR_FRAME_LENGTH);
    for (int i = 0; i < count; ++i) {
        Component& k = c->comp[i];
        k.id = static_cast<uint8_t>(WindowByte(c));
        int hv = WindowByte(c);
        k.h = static_cast<uint8_t>(hv >> 4);
        k.v = static_cast<uint8_t>(hv & 15);
        k.tq = static_cast<uint8_t>(WindowByte(c));
        if (k.h == 0 || k.h > 4) return Fail(c, ZPJPEG_ERR_SAMPLING_H);
        if (k.v == 0 || k.v > 4) return Fail(c, ZPJPEG_ERR_SAMPLING_V);
        // Only the index range is checked here. Whether the table exists is tested in
        // ParseScanHeader, as it may be defined after the frame header.
        if (k.tq > 3) return Fail(c, ZPJPEG_ERR_FRAME_QUANT);
    }
    if (WindowExhausted(c)) return Fail(c, ZPJPEG_ERR_STREAM);
    c->width = width;
    c->height = height;
    c->compCount = count;
    c->frameSeen = true;
    // Sampling factors have no effect with a single component; keeping 2x2, for example, would
    // make the MCU 16 pixels wide and upset the grid below.
    if (count == 1) {
        // A single component is never interleaved: its MCU is one block.
        c->comp[0].h = c->comp[0].v = 1;
        c->colourFormat = ZPJPEG_CF_GREY;
    } else {
        const Component &y = c->comp[0], &cb = c->comp[1], &cr = c->comp[2];
        if (cb.h != cr.h || cb.v != cr.v) return Fail(c, ZPJPEG_ERR_CHROMA_SAMPLING);
        if (y.h > 4 || cb.h > 4) return Fail(c, ZPJPEG_ERR_SAMPLING_LARGE);
        if (y.h * y.v > 8 || cb.h * cb.v > 8) return Fail(c, ZPJPEG_ERR_SAMPLING_PRODUCT);
        // RGB is recognised by the component ids alone and must have equal sampling in all three
        // components.
        if (y.id == 'R' && cb.id == 'G' && cr.id == 'B') {
            if (y.h != cb.h || y.v != cb.v) return Fail(c, ZPJPEG_ERR_COLOUR_FORMAT);
            c->colourFormat = ZPJPEG_CF_RGB;
        } else {
            int cf = ColourFormatOf(y.h, y.v, cb.h, cb.v);
            if (cf < 0) return Fail(c, ZPJPEG_ERR_COLOUR_FORMAT);
            c->colourFormat = cf;
        }
    }
    // The first component has the largest factors: the accepted formats reduce chroma to 1x1, and
    // RGB has equal ones.
    c->maxH = c->comp[0].h;
    c->maxV = c->comp[0].v;
    c->mcuWidth = 8 * c->maxH;
    c->mcuHeight = 8 * c->maxV;
    c->mcuCols = (width + c->mcuWidth - 1) / c->mcuWidth;
    c->mcuRows = (height + c->mcuHeight - 1) / c->mcuHeight;
    for (int i = 0; i < count; ++i) {
        Component& k = c->comp[i];
        // Both steps round up. At width 100 with 2x1 luma, mcuCols is 7, so an interleaved scan
        // codes 14 luma blocks per row, yet blocksWide is 13. Single-component progressive scans
        // use the smaller count.
        int samplesW = (width * k.h + c->maxH - 1) / c->maxH;
        int samplesH = (height * k.v + c->maxV - 1) / c->maxV;
        k.blocksWide = (samplesW + 7) / 8;
        k.blocksHigh = (samplesH + 7) / 8;
    }
    return 0;
}

// One segment may hold several tables of 65 bytes each: a length word of 132 leaves 130, thus two
// tables. A length word below 2 goes negative, skips the loop and fails the final test.
int ParseQuantSegment(ZpJPEGDecContext* c) {
    int length = WindowWord(c) - 2;
    if (WindowExhausted(c)) return Fail(c, ZPJPEG_ERR_STREAM);
    while (length > 0) {
        int pqtq = WindowByte(c);
        length -= 1;
        if ((pqtq >> 4) == 1) return Fail(c, ZPJPEG_ERR_DQT_PRECISION);
        if ((pqtq >> 4) != 0) return Fail(c, ZPJPEG_ERR_DQT_BYTE);
        if ((pqtq & 15) > 3) return Fail(c, ZPJPEG_ERR_DQT_INDEX);
        if (length < 64) return Fail(c, ZPJPEG_ERR_DQT_LENGTH);
        QuantTable& q = c->tables->quant[pqtq & 15];
        for (int i = 0; i < 64; ++i) {
            // Entries stay in zig-zag order, the order in which the dequantisation indexes them.
            q.q[i] = static_cast<uint16_t>(WindowByte(c));
            // A zero read past the end must not count as a bad quantiser; the test after the loop
            // reports it as a stream error.
            if (q.q[i] == 0 && !WindowExhausted(c)) return Fail(c, ZPJPEG_ERR_DQT_ZERO);
        }
        if (WindowExhausted(c)) return Fail(c, ZPJPEG_ERR_STREAM);
        // Set only after all 64 entries have arrived, because ParseScanHeader accepts a table on
        // this flag.
        q.defined = true;
        length -= 64;
    }
    if (length != 0) return Fail(c, ZPJPEG_ERR_DQT_LENGTH);
    return 0;
}

int ParseRestartSegment(ZpJPEGDecContext* c) {
    int length = WindowWord(c);
    int interval = WindowWord(c);
    if (WindowExhausted(c)) return Fail(c, ZPJPEG_ERR_STREAM);
    if (length != 4) return Fail(c, ZPJPEG_ERR_DRI_LENGTH);
    c->restartInterval = static_cast<uint32_t>(interval);
    return 0;
}

// Fills scan from the header and checks it against the frame, so that the decoders can use its
// component and table indices directly.
int ParseScanHeader(ZpJPEGDecContext* c, ScanInfo* scan) {
    if (!c->frameSeen) return Fail(c, ZPJPEG_ERR_SCAN_BEFORE_FRAME);
    int length = WindowWord(c);
    int count = WindowByte(c);
    if (WindowExhausted(c)) return Fail(c, ZPJPEG_ERR_STREAM);
    if (count != 1 && count != c->compCount) return Fail(c, ZPJPEG_ERR_SCAN_COUNT);
    if (length != 6 + 2 * count) return Fail(c, ZPJPEG_ERR_SCAN_LENGTH);
    const bool progressive = c->process == Process::kProgressive;
    const int maxTable = c->process == Process::kBaseline ? 1 : 3;
    scan->count = count;
    for (int i = 0; i < count; ++i) {
        int id = WindowByte(c);
        int tables = WindowByte(c);
        int index = -1;
        for (int k = 0; k < c->compCount; ++k) {
            // If two components share an id, the last one wins; the loop below then refuses a scan
            // that names it twice.
            if (c->comp[k].id == id) index = k;
        }
        if (index < 0) return Fail(c, ZPJPEG_ERR_SCAN_COMPONENT);
        for (int j = 0; j < i; ++j) {
            if (scan->comp[j] == index) return Fail(c, ZPJPEG_ERR_SCAN_COMPONENT);
        }
        if ((tables >> 4) > maxTable) return Fail(c, ZPJPEG_ERR_DC_TABLE);
        if ((tables & 15) > maxTable) return Fail(c, ZPJPEG_ERR_AC_TABLE);
        if (!c->tables->quant[c->comp[index].tq].defined) return Fail(c, ZPJPEG_ERR_SCAN_QUANT);
        scan->comp[i] = index;
        scan->dcTable[i] = tables >> 4;
        scan->acTable[i] = tables & 15;
    }
    scan->ss = WindowByte(c);
    scan->se = WindowByte(c);
    int a = WindowByte(c);
    scan->ah = a >> 4;
    scan->al = a & 15;
    if (WindowExhausted(c)) return Fail(c, ZPJPEG_ERR_STREAM);
    // Sequential scans must cover 0 to 63. A progressive scan holds either DC alone, with both
    // ends 0, or a band that starts above 0 and ends no later than 63.
    if (progressive ? scan->ss > 63 : scan->ss != 0) return Fail(c, ZPJPEG_ERR_SPECTRAL_START);
    if (!progressive) {
        if (scan->se != 63) return Fail(c, ZPJPEG_ERR_SPECTRAL_END);
    } else if (scan->ss == 0 ? scan->se != 0 : (scan->se < scan->ss || scan->se > 63)) {
        return Fail(c, ZPJPEG_ERR_SPECTRAL_END);
    }
    if (progressive) {
        // With al at most 13, the decoders' 1 << al stays a positive 16-bit value.
        if (scan->ah >= 14) return Fail(c, ZPJPEG_ERR_APPROX_HIGH);
        if (scan->al >= 14) return Fail(c, ZPJPEG_ERR_APPROX_LOW);
        // Spectral bands beyond DC are coded one component at a time.
        if (scan->ss > 0 && count != 1) return Fail(c, ZPJPEG_ERR_SCAN_COUNT);
    }
    // Copied per scan, so a later restart segment does not change scans already recorded.
    scan->restartInterval = c->restartInterval;
    return 0;
}

}  // namespace zpjpeg
