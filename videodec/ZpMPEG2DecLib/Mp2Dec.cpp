// Picture sequencing: buffer choice, references, display order and the entry points.
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "Mp2Dec.h"

using namespace mp2;

namespace {

void* Aligned(size_t size) {
    void* p = memalign(64, size);
    if (p) memset(p, 0, size);
    return p;
}

int FreeBuffer(const Mpeg2Decoder& d) {
    for (int i = 0; i < 4; ++i)
        if (i != d.forward && i != d.backward) return i;
    return 0;  // not reached: at most two references
}

bool FcodesValid(const PictureParams& p) {
    int directions = p.type == 3 ? 2 : p.type == 2 ? 1 : 0;
    for (int s = 0; s < directions; ++s)
        for (int t = 0; t < 2; ++t)
            if (p.fcode[s][t] < 1 || p.fcode[s][t] > 9) return false;
    return true;
}

// The picture whose header was just read; *code receives the start code after it.
int DecodePicture(Mpeg2Decoder& d, int* code, bool* complete, bool* skipped) {
    if (!d.seq.mpeg2) d.pic.fcode[0][1] = d.pic.fcode[0][0], d.pic.fcode[1][1] = d.pic.fcode[1][0];
    int rc = ParseExtensions(d, false, code);
    if (rc != MP2DEC_OK) return rc;
    if (d.seq.mpeg2) d.pic.fullPel[0] = d.pic.fullPel[1] = false;
    if (!FcodesValid(d.pic)) return MP2DEC_ERR_PICTURE;
    const bool field = d.pic.structure != PIC_FRAME;
    if (!d.secondField) {
        if (d.pic.type == 3 && d.anchors < 2) {
            // A B picture without both references (a stream entered mid-GOP) is dropped.
            *skipped = true;
            *complete = true;
            return MP2DEC_OK;
        }
        d.current = FreeBuffer(d);
        d.bufferType[d.current] = d.pic.type;
        d.bufferWidth[d.current] = d.seq.width;
        d.bufferHeight[d.current] = d.seq.height;
        if (d.pic.type != 3) {
            // While an anchor decodes, its forward reference is the previous anchor.
            d.forward = d.backward;
            d.backward = -1;
        }
    }
    // Every reference the picture predicts from must exist; the second field of a P
    // frame may lean on its own first field alone.
    const bool needForward = d.pic.type != 1 && !(d.pic.type == 2 && d.secondField);
    if ((needForward && d.forward < 0) || (d.pic.type == 3 && d.backward < 0)) return MP2DEC_ERR_PICTURE;
    rc = DecodeSlices(d, *code, code);
    if (rc != MP2DEC_OK) return rc;
    if (field && !d.secondField) {
        d.secondField = true;
        *complete = false;
    } else {
        d.secondField = false;
        *complete = true;
    }
    return MP2DEC_OK;
}

void FreeRetired(Mpeg2Decoder& d) {
    for (uint8_t*& b : d.retired) {
        free(b);
        b = nullptr;
    }
}

// The four frame buffers and the macroblock flags for the sequence's macroblock grid.
int MakeBuffers(Mpeg2Decoder& d) {
    const Sequence& s = d.seq;
    if (s.mbCols < 1 || s.mbRows < 1 || s.width > 4095 || s.height > 4095) return MP2DEC_ERR_UNSUPPORTED;
    d.pitch = s.mbCols * 16 + 32;
    d.paddedRows = s.mbRows * 16 + 32;
    d.bufferCols = s.mbCols;
    d.bufferRows = s.mbRows;
    const size_t luma = size_t(d.pitch) * d.paddedRows;
    const size_t size = luma + 2 * (luma / 4) + 32;
    d.covered = static_cast<uint8_t*>(Aligned(size_t(s.mbCols) * s.mbRows));
    if (!d.covered) return MP2DEC_ERR_MEMORY;
    for (auto& b : d.buffers) {
        b = static_cast<uint8_t*>(Aligned(size));
        if (!b) return MP2DEC_ERR_MEMORY;
    }
    return MP2DEC_OK;
}

void Show(Mpeg2Decoder& d, int buffer) {
    d.shown.y = LumaOrigin(d, buffer);
    d.shown.u = ChromaOrigin(d, buffer, 1);
    d.shown.v = ChromaOrigin(d, buffer, 2);
    d.shown.width = d.bufferWidth[buffer];
    d.shown.height = d.bufferHeight[buffer];
    d.shown.pitch = d.pitch;
    d.shown.type = d.bufferType[buffer];
}

// A sequence header that changes the macroblock grid (a new size, or progressive and
// interlaced sequences whose row counts differ at the same height) starts over with
// buffers of the new grid. The anchor still held is shown from the old buffers, which
// stay until the next call.
int Resize(Mpeg2Decoder& d) {
    if (d.seq.mbCols == d.bufferCols && d.seq.mbRows == d.bufferRows) return MP2DEC_OK;
    if (d.backward >= 0 && !d.backwardShown) Show(d, d.backward);
    for (int i = 0; i < 4; ++i) {
        d.retired[i] = d.buffers[i];
        d.buffers[i] = nullptr;
    }
    free(d.covered);
    d.covered = nullptr;
    d.forward = d.backward = d.current = -1;
    d.backwardShown = false;
    d.anchors = 0;
    int rc = MakeBuffers(d);
    if (rc != MP2DEC_OK) {
        for (uint8_t*& b : d.buffers) {
            free(b);
            b = nullptr;
        }
        free(d.covered);
        d.covered = nullptr;
    }
    return rc;
}

}  // namespace

extern "C" {

Mpeg2Decoder* Mp2Dec_Create(void) {
    void* p = Aligned(sizeof(Mpeg2Decoder));
    if (!p) return nullptr;
    return new (p) Mpeg2Decoder();
}

void Mp2Dec_Destroy(Mpeg2Decoder* dec) {
    if (!dec) return;
    for (uint8_t* b : dec->buffers) free(b);
    FreeRetired(*dec);
    free(dec->covered);
    dec->~Mpeg2Decoder();
    free(dec);
}

int32_t Mp2Dec_ParseConfig(Mpeg2Decoder* dec, const uint8_t* data, size_t length) {
    if (!dec || !data) return MP2DEC_ERR_SEQUENCE;
    BitInit(dec->br, data, length);
    if (NextStartCode(dec->br) != 0xB3) return MP2DEC_ERR_SEQUENCE;
    int rc = ParseSequenceHeader(*dec);
    if (rc != MP2DEC_OK) return rc;
    int next;
    return ParseExtensions(*dec, true, &next);
}

int32_t Mp2Dec_AllocBuffers(Mpeg2Decoder* dec) {
    if (!dec || !dec->haveSequence) return MP2DEC_ERR_STATE;
    if (dec->buffers[0]) return MP2DEC_OK;
    return MakeBuffers(*dec);
}

int32_t Mp2Dec_Decode(Mpeg2Decoder* dec, const uint8_t* data, size_t length) {
    if (!dec || !dec->buffers[0]) return MP2DEC_ERR_STATE;
    Mpeg2Decoder& d = *dec;
    // The picture handed out by the last call is no longer in use.
    d.shown = {};
    FreeRetired(d);
    if (length == 0 || !data) {
        // End of stream: the anchor still held is due for display.
        if (d.backward >= 0 && !d.backwardShown) {
            Show(d, d.backward);
            d.backwardShown = true;
        }
        return MP2DEC_OK;
    }
    BitInit(d.br, data, length);
    const int savedForward = d.forward, savedBackward = d.backward;
    d.secondField = false;
    int code = NextStartCode(d.br);
    int firstType = 0;
    int rc = MP2DEC_OK;
    bool complete = false, skipped = false;
    while (code >= 0 && !complete) {
        if (code == 0xB3) {
            const Sequence before = d.seq;
            rc = ParseSequenceHeader(d);
            if (rc == MP2DEC_OK) rc = ParseExtensions(d, true, &code);
            if (rc == MP2DEC_OK) rc = Resize(d);
            if (rc != MP2DEC_OK) {
                if (d.buffers[0]) d.seq = before;
                break;
            }
            continue;
        }
        if (code == 0x00) {
            rc = ParsePictureHeader(d);
            if (rc != MP2DEC_OK) {
                // An unknown coding type: nothing of this picture is decoded.
                rc = MP2DEC_OK;
                code = NextStartCode(d.br);
                continue;
            }
            if (!d.secondField) firstType = d.pic.type;
            rc = DecodePicture(d, &code, &complete, &skipped);
            if (rc != MP2DEC_OK) break;
            continue;
        }
        code = NextStartCode(d.br);
    }
    if (rc == MP2DEC_OK && d.secondField) complete = true;  // a lone first field
    d.secondField = false;
    if (rc != MP2DEC_OK) {
        // The buffer goes back to the free ring; the references stay as they were.
        if (d.buffers[0]) {
            d.forward = savedForward;
            d.backward = savedBackward;
        }
        return rc;
    }
    if (!complete || skipped) return MP2DEC_OK;
    if (firstType == 3) {
        Show(d, d.current);
    } else {
        const bool show = d.forward >= 0 && !d.backwardShown;
        d.backward = d.current;
        if (show) Show(d, d.forward);
        d.backwardShown = false;
        ExtendEdges(d, d.current);
        if (d.anchors < 2) ++d.anchors;
    }
    ++d.decoded;
    return MP2DEC_OK;
}

bool Mp2Dec_GetPicture(Mpeg2Decoder* dec, uint8_t** y, uint8_t** u, uint8_t** v) {
    if (!dec || !dec->shown.y) return false;
    *y = dec->shown.y;
    *u = dec->shown.u;
    *v = dec->shown.v;
    dec->handedOut = dec->shown;
    dec->shown = {};
    return true;
}

// The geometry of the picture last handed out; before the first, the sequence's.
uint32_t Mp2Dec_Width(const Mpeg2Decoder* dec) {
    return dec ? uint32_t(dec->handedOut.y ? dec->handedOut.width : dec->seq.width) : 0;
}
uint32_t Mp2Dec_Height(const Mpeg2Decoder* dec) {
    return dec ? uint32_t(dec->handedOut.y ? dec->handedOut.height : dec->seq.height) : 0;
}
uint32_t Mp2Dec_Pitch(const Mpeg2Decoder* dec) {
    return dec ? uint32_t(dec->handedOut.y ? dec->handedOut.pitch : dec->pitch) : 0;
}
int32_t Mp2Dec_PictureType(const Mpeg2Decoder* dec) { return dec ? dec->handedOut.type : 0; }

}  // extern "C"
