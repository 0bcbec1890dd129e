// Huffman tables and the entropy bit reader: table segments become an 8-bit look-ahead
// table plus per-length maximum codes; the reader drops stuffed zero bytes, stops at a
// marker and then feeds zeros, and checks restart markers between intervals.
#include "jdinternal.h"

#include <cstring>

namespace zpjpeg {

namespace {

// Builds t from 16 counts and their values; 0 or an error code.
int BuildTable(HuffTable* t, const uint8_t counts[16], const uint8_t* values, int total) {
    // A zero length marks prefixes with no code of 8 bits or fewer, so entries of the table that
    // was here before must go.
    std::memset(t->lookLength, 0, sizeof(t->lookLength));
    std::memcpy(t->values, values, total);
    int code = 0;
    int k = 0;
    for (int len = 1; len <= 16; ++len) {
        int n = counts[len - 1];
        if (n == 0) {
            t->maxCode[len] = -1;
            t->valueOffset[len] = 0;
        } else {
            // With one 2-bit code and five 3-bit codes, the 3-bit codes start at code 2 and k 1,
            // so the offset is -1 and codes 2 to 6 find values[1] to values[5].
            t->valueOffset[len] = k - code;
            for (int i = 0; i < n; ++i, ++k, ++code) {
                if (len <= 8) {
                    // Each prefix that starts with the code gets its value: the 3-bit code 2 fills
                    // entries 64 to 95.
                    int first = code << (8 - len);
                    int span = 1 << (8 - len);
                    // Must come before the writes, as the check on the whole length runs only
                    // after this loop. A third 1-bit code would start at 256, past the table.
                    if (first + span > 256) return ZPJPEG_ERR_DHT_OVERFLOW;
                    for (int j = 0; j < span; ++j) {
                        t->lookLength[first + j] = static_cast<uint8_t>(len);
                        t->lookValue[first + j] = values[k];
                    }
                }
            }
            t->maxCode[len] = code - 1;
            // Codes of one length must fit in that many bits.
            if (code > (1 << len)) return ZPJPEG_ERR_DHT_OVERFLOW;
        }
        code <<= 1;
    }
    t->maxCode[17] = 0x7FFFFFFF;
    t->valueOffset[17] = 0;
    for (int p = 0; p < 256; ++p) {
        const int len = t->lookLength[p], size = t->lookValue[p] & 15, run = t->lookValue[p] >> 4;
        t->fastAc[p] = 0;
        // Size 0 carries no value bits and is left to the normal path. Since size is at most 7
        // here, the value stays within 127 either way and the packed entry fits 16 bits.
        if (len == 0 || size == 0 || len + size > 8) continue;
        const uint32_t bits = (static_cast<uint32_t>(p) >> (8 - len - size)) & ((1u << size) - 1);
        // For the 4-bit code 1100 with value 0x11, prefix 0xC8 has value bit 1 and gives 256 + 16
        // + 5 = 277. The low byte is never 0, so 0 can mean no entry.
        t->fastAc[p] = static_cast<int16_t>(Extend(bits, size) * 256 + run * 16 + len + size);
    }
    return 0;
}

}  // namespace

// Drops buffered bits only; the predictors, eobRun and the restart counters keep their values.
void BitsReset(ZpJPEGDecContext* c) {
    c->es.bitBuffer = 0;
    c->es.bitCount = 0;
    c->es.markerHit = false;
}

// Tops the buffer up to at least 57 bits, adding each byte just below the valid ones: with 10 bits
// held, the next byte is shifted left by 46.
void FillBits(ZpJPEGDecContext* c) {
    EntropyState& e = c->es;
    // Bytes other than 0xFF already in the window need none of the checks below.
    const Window& w = c->win;
    while (e.bitCount <= 56 && !e.markerHit && !w.atEnd && !w.failed && w.pos < w.len && w.buf[w.pos] != 0xFF) {
        e.bitBuffer |= static_cast<uint64_t>(w.buf[c->win.pos++]) << (56 - e.bitCount);
        e.bitCount += 8;
    }
    while (e.bitCount <= 56) {
        int b = 0;
        if (!e.markerHit) {
            b = WindowByte(c);
            if (b == 0xFF) {
                int next = WindowByte(c);
                while (next == 0xFF) next = WindowByte(c);
                // 0xFF followed by 0 is a data byte of 0xFF, and b already holds it.
                if (next != 0) {
                    // A marker: leave it for the marker reader, feed zeros from here.
                    WindowStepBack(c);
                    // Two steps put the window back on the last 0xFF, also after fill bytes. The
                    // bytes kept across a refill make this possible at a buffer boundary.
                    WindowStepBack(c);
                    e.markerHit = true;
                    b = 0;
                }
            } else if (WindowExhausted(c)) {
                e.markerHit = true;
            }
        }
        e.bitBuffer |= static_cast<uint64_t>(b) << (56 - e.bitCount);
        e.bitCount += 8;
    }
}

// Codes of one length are consecutive, so a prefix above maxCode belongs to a longer code. With
// maxCode[9] at 505, look 0xFD00 gives 506 and moves on to 1012, the first 10-bit code. Unused
// lengths hold -1 and cannot match.
int DecodeLongHuffman(ZpJPEGDecContext* c, const HuffTable* t, uint32_t look) {
    for (int len = 9; len <= 16; ++len) {
        int32_t code = static_cast<int32_t>(look >> (16 - len));
        if (code <= t->maxCode[len]) {
            SkipBits(c, len);
            int index = code + t->valueOffset[len];
            return t->values[index & 0xFF];
        }
    }
    Fail(c, ZPJPEG_ERR_HUFFMAN_CODE);
    return -1;
}

int ParseHuffmanSegment(ZpJPEGDecContext* c) {
    int length = WindowWord(c) - 2;
    if (WindowExhausted(c)) return Fail(c, ZPJPEG_ERR_STREAM);
    while (length > 0) {
        // One segment may hold several tables, each a class and index byte, 16 counts and the
        // values.
        if (length < 17) return Fail(c, ZPJPEG_ERR_DHT_LENGTH);
        int tc = WindowByte(c);
        uint8_t counts[16];
        int total = 0;
        for (int i = 0; i < 16; ++i) {
            counts[i] = static_cast<uint8_t>(WindowByte(c));
            total += counts[i];
        }
        length -= 17;
        // The counts can add up to 4080, so this must precede filling the 256-byte array.
        if (total > 256 || total > length) return Fail(c, ZPJPEG_ERR_DHT_LENGTH);
        uint8_t values[256];
        for (int i = 0; i < total; ++i) values[i] = static_cast<uint8_t>(WindowByte(c));
        length -= total;
        if (WindowExhausted(c)) return Fail(c, ZPJPEG_ERR_STREAM);
        if ((tc >> 4) > 1) return Fail(c, ZPJPEG_ERR_DHT_CLASS);
        if ((tc & 15) > 3) return Fail(c, ZPJPEG_ERR_DHT_INDEX);
        HuffTable* t = (tc >> 4) ? &c->tables->ac[tc & 15] : &c->tables->dc[tc & 15];
        int rc = BuildTable(t, counts, values, total);
        if (rc != 0) return Fail(c, rc);
    }
    // Reached with a negative length only when the length field was 0 or 1; a field of 2 is an
    // empty segment and passes.
    if (length < 0) return Fail(c, ZPJPEG_ERR_DHT_LENGTH);
    return 0;
}

// Walks records of 17 + total bytes, laid out as in a segment but with no length field in front.
int LoadBuiltinTables(ZpJPEGDecContext* c) {
    const uint8_t* p = kAnnexKTables;
    const uint8_t* end = p + kAnnexKTablesLength;
    while (p < end) {
        int tc = p[0];
        int total = 0;
        for (int i = 0; i < 16; ++i) total += p[1 + i];
        HuffTable* t = (tc >> 4) ? &c->tables->ac[tc & 15] : &c->tables->dc[tc & 15];
        int rc = BuildTable(t, p + 1, p + 17, total);
        if (rc != 0) return Fail(c, rc);
        p += 17 + total;
    }
    c->builtinTablesLoaded = true;
    return 0;
}

int ProcessRestart(ZpJPEGDecContext* c, uint32_t interval) {
    EntropyState& e = c->es;
    // The bits left are padding; the stream stands at or before the marker.
    e.bitBuffer = 0;
    e.bitCount = 0;
    int marker = NextMarker(c);
    if (marker < 0) return c->error;
    if (marker != RST0 + e.nextRestart) return Fail(c, ZPJPEG_ERR_RESTART);
    // Cleared only once the marker has been consumed; until then FillBits must go on feeding
    // zeros.
    e.markerHit = false;
    // Restart numbers run from 0 to 7 and start again.
    e.nextRestart = (e.nextRestart + 1) & 7;
    for (int& p : e.dcPred) p = 0;
    e.eobRun = 0;
    e.restartsLeft = interval;
    return 0;
}

}  // namespace zpjpeg
