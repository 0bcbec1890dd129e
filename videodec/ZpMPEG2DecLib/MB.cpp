// Macroblock modes, motion vectors, prediction and residual of one macroblock.
#include <cstring>

#include "Mp2Dec.h"

namespace mp2 {
namespace {

struct Dest {
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
    int stride;  // luma; chroma uses half
};

Dest Offset(Dest d, int lumaRows) {
    // Moves down lumaRows luma rows (lumaRows / 2 chroma rows) of this destination.
    return {d.y + lumaRows * d.stride, d.u + lumaRows / 2 * (d.stride / 2), d.v + lumaRows / 2 * (d.stride / 2),
            d.stride};
}

// Predicts a w x h luma block (and its chroma) at (x, y) of the reference buffer's
// frame (sfield < 0) or field sfield, in that plane's rows.
void Predict(Mpeg2Decoder& d, int ref, int sfield, const Dest& dst, int w, int h, int x, int y, int dx, int dy,
             bool avg) {
    const int P = d.pitch, Pc = P / 2;
    const int W = d.seq.mbCols * 16, H = d.seq.mbRows * 16;
    const uint8_t* ly = LumaOrigin(d, ref);
    const uint8_t* cu = ChromaOrigin(d, ref, 1);
    const uint8_t* cv = ChromaOrigin(d, ref, 2);
    int stride = P, cstride = Pc, rows = H, marginY = 16;
    if (sfield >= 0) {
        ly += sfield * P;
        cu += sfield * Pc;
        cv += sfield * Pc;
        stride = 2 * P;
        cstride = 2 * Pc;
        rows = H / 2;
        marginY = 8;
    }
    PredictBlock(ly, stride, W, rows, 16, marginY, dst.y, dst.stride, w, h, x, y, dx, dy, avg);
    int cdx = dx / 2, cdy = dy / 2;
    PredictBlock(cu, cstride, W / 2, rows / 2, 8, marginY / 2, dst.u, dst.stride / 2, w / 2, h / 2, x / 2, y / 2,
                 cdx, cdy, avg);
    PredictBlock(cv, cstride, W / 2, rows / 2, 8, marginY / 2, dst.v, dst.stride / 2, w / 2, h / 2, x / 2, y / 2,
                 cdx, cdy, avg);
}

void DualPrime(const Mpeg2Decoder& d, const int dmv[2], int mvx, int mvy, int out[2][2]) {
    auto half = [](int v) { return (v + (v > 0)) >> 1; };
    auto threeHalf = [](int v) { return (3 * v + (v > 0)) >> 1; };
    if (d.pic.structure == PIC_FRAME) {
        if (d.pic.topFirst) {
            out[0][0] = half(mvx) + dmv[0];
            out[0][1] = half(mvy) + dmv[1] - 1;
            out[1][0] = threeHalf(mvx) + dmv[0];
            out[1][1] = threeHalf(mvy) + dmv[1] + 1;
        } else {
            out[0][0] = threeHalf(mvx) + dmv[0];
            out[0][1] = threeHalf(mvy) + dmv[1] - 1;
            out[1][0] = half(mvx) + dmv[0];
            out[1][1] = half(mvy) + dmv[1] + 1;
        }
    } else {
        out[0][0] = half(mvx) + dmv[0];
        out[0][1] = half(mvy) + dmv[1] + (d.pic.structure == PIC_TOP ? -1 : 1);
    }
}

bool VectorComponent(Mpeg2Decoder& d, int* pmv, int fcode, bool fullPel, bool halve, int* dmv) {
    // f_code 0 is forbidden and 15 says the picture has no vectors of this kind: a vector
    // coded with either comes from damaged data, so the macroblock is refused.
    if (fcode < 1 || fcode > 14) return false;
    bool ok = true;
    int code = VlcMotionCode(d.br, &ok);
    if (!ok) return false;
    int rsize = fcode - 1;
    int residual = (rsize && code) ? int(BitGet(d.br, rsize)) : 0;
    if (dmv) *dmv = VlcDmv(d.br);
    int pred = halve ? (*pmv >> 1) : *pmv;
    int lim = 16 << rsize;
    int vec = fullPel ? (pred >> 1) : pred;
    if (code > 0) {
        vec += ((code - 1) << rsize) + residual + 1;
        if (vec >= lim) vec -= lim + lim;
    } else if (code < 0) {
        vec -= ((-code - 1) << rsize) + residual + 1;
        if (vec < -lim) vec += lim + lim;
    }
    pred = fullPel ? vec * 2 : vec;
    *pmv = halve ? pred * 2 : pred;
    return true;
}

struct Modes {
    int type = 0;
    int motion = 0;
    int dmv[2] = {0, 0};
};

bool MotionVectors(Mpeg2Decoder& d, int s, Modes& m) {
    const bool framePic = d.pic.structure == PIC_FRAME;
    const int count = framePic ? (m.motion == MC_FIELD ? 2 : 1) : (m.motion == MC_16X8 ? 2 : 1);
    const bool fieldFormat = framePic ? m.motion != MC_FRAME : true;
    const bool dmv = m.motion == MC_DMV;
    const bool halve = framePic && fieldFormat;
    const bool fullPel = !d.seq.mpeg2 && d.pic.fullPel[s];
    for (int r = 0; r < count; ++r) {
        if (count == 2 || (fieldFormat && !dmv)) d.fieldSelect[r][s] = int(BitGet(d.br, 1));
        if (!VectorComponent(d, &d.pmv[r][s][0], d.pic.fcode[s][0], fullPel, false, dmv ? &m.dmv[0] : nullptr))
            return false;
        if (!VectorComponent(d, &d.pmv[r][s][1], d.pic.fcode[s][1], fullPel, halve, dmv ? &m.dmv[1] : nullptr))
            return false;
    }
    if (count == 1) {
        d.pmv[1][s][0] = d.pmv[0][s][0];
        d.pmv[1][s][1] = d.pmv[0][s][1];
    }
    return true;
}

void FormPredictions(Mpeg2Decoder& d, const Modes& m, const Dest& dst, int mbx, int mby) {
    const bool framePic = d.pic.structure == PIC_FRAME;
    const int bx = mbx * 16;
    const int parity = d.pic.structure == PIC_BOTTOM ? 1 : 0;
    bool avg = false;
    for (int s = 0; s < 2; ++s) {
        if (!(m.type & (s == 0 ? MB_FORWARD : MB_BACKWARD))) continue;
        int ref = s == 0 ? d.forward : d.backward;
        // The second field of a P frame may predict from the first field of its own frame.
        auto fieldRef = [&](int select) {
            if (s == 0 && d.pic.type == 2 && d.secondField && (select != parity || d.forward < 0)) return d.current;
            return ref;
        };
        if (framePic) {
            const int by = mby * 16;
            const Dest top = {dst.y, dst.u, dst.v, dst.stride * 2};
            const Dest bottom = {dst.y + dst.stride, dst.u + dst.stride / 2, dst.v + dst.stride / 2, dst.stride * 2};
            if (m.motion == MC_FRAME) {
                Predict(d, ref, -1, dst, 16, 16, bx, by, d.pmv[0][s][0], d.pmv[0][s][1], avg);
            } else if (m.motion == MC_FIELD) {
                Predict(d, ref, d.fieldSelect[0][s], top, 16, 8, bx, by / 2, d.pmv[0][s][0], d.pmv[0][s][1] >> 1, avg);
                Predict(d, ref, d.fieldSelect[1][s], bottom, 16, 8, bx, by / 2, d.pmv[1][s][0], d.pmv[1][s][1] >> 1,
                        avg);
            } else {
                int mvx = d.pmv[0][s][0], mvy = d.pmv[0][s][1] >> 1;
                int dv[2][2];
                DualPrime(d, m.dmv, mvx, mvy, dv);
                Predict(d, ref, 0, top, 16, 8, bx, by / 2, mvx, mvy, false);
                Predict(d, ref, 1, top, 16, 8, bx, by / 2, dv[0][0], dv[0][1], true);
                Predict(d, ref, 1, bottom, 16, 8, bx, by / 2, mvx, mvy, false);
                Predict(d, ref, 0, bottom, 16, 8, bx, by / 2, dv[1][0], dv[1][1], true);
            }
        } else {
            const int by = mby * 16;
            if (m.motion == MC_FIELD) {
                int sel = d.fieldSelect[0][s];
                Predict(d, fieldRef(sel), sel, dst, 16, 16, bx, by, d.pmv[0][s][0], d.pmv[0][s][1], avg);
            } else if (m.motion == MC_16X8) {
                int sel0 = d.fieldSelect[0][s], sel1 = d.fieldSelect[1][s];
                Predict(d, fieldRef(sel0), sel0, dst, 16, 8, bx, by, d.pmv[0][s][0], d.pmv[0][s][1], avg);
                Predict(d, fieldRef(sel1), sel1, Offset(dst, 8), 16, 8, bx, by + 8, d.pmv[1][s][0], d.pmv[1][s][1],
                        avg);
            } else {
                int mvx = d.pmv[0][s][0], mvy = d.pmv[0][s][1];
                int dv[2][2];
                DualPrime(d, m.dmv, mvx, mvy, dv);
                int same = d.forward >= 0 ? d.forward : d.current;
                Predict(d, same, parity, dst, 16, 16, bx, by, mvx, mvy, false);
                Predict(d, d.secondField ? d.current : same, !parity, dst, 16, 16, bx, by, dv[0][0], dv[0][1], true);
            }
        }
        avg = true;
    }
}

void ResetDc(Mpeg2Decoder& d) {
    int v = 1 << (7 + d.pic.dcPrecision);
    d.dcPred[0] = d.dcPred[1] = d.dcPred[2] = v;
}

}  // namespace

// Where the macroblock's samples go in the current buffer.
static Dest MacroblockDest(const Mpeg2Decoder& d, int buffer, int mbx, int mby) {
    const int P = d.pitch;
    uint8_t* y = LumaOrigin(d, buffer);
    uint8_t* u = ChromaOrigin(d, buffer, 1);
    uint8_t* v = ChromaOrigin(d, buffer, 2);
    int stride = P;
    if (d.pic.structure != PIC_FRAME) {
        int parity = d.pic.structure == PIC_BOTTOM;
        y += parity * P;
        u += parity * (P / 2);
        v += parity * (P / 2);
        stride = 2 * P;
    }
    return {y + mby * 16 * stride + mbx * 16, u + mby * 8 * (stride / 2) + mbx * 8, v + mby * 8 * (stride / 2) + mbx * 8,
            stride};
}

void ResetSlice(Mpeg2Decoder& d) {
    ResetDc(d);
    memset(d.pmv, 0, sizeof d.pmv);
}

// A macroblock that no slice covered keeps the forward reference's samples (grey
// without one), so a lost slice leaves a hole instead of shifting the picture.
void ConcealMacroblock(Mpeg2Decoder& d, int mbx, int mby) {
    Dest dst = MacroblockDest(d, d.current, mbx, mby);
    int ref = d.pic.type == 1 ? -1 : d.forward;
    if (ref >= 0) {
        Dest src = MacroblockDest(d, ref, mbx, mby);
        for (int r = 0; r < 16; ++r) memcpy(dst.y + r * dst.stride, src.y + r * src.stride, 16);
        for (int r = 0; r < 8; ++r) {
            memcpy(dst.u + r * dst.stride / 2, src.u + r * src.stride / 2, 8);
            memcpy(dst.v + r * dst.stride / 2, src.v + r * src.stride / 2, 8);
        }
    } else {
        for (int r = 0; r < 16; ++r) memset(dst.y + r * dst.stride, 128, 16);
        for (int r = 0; r < 8; ++r) {
            memset(dst.u + r * dst.stride / 2, 128, 8);
            memset(dst.v + r * dst.stride / 2, 128, 8);
        }
    }
}

int SkippedMacroblock(Mpeg2Decoder& d, int mbx, int mby) {
    if (d.pic.type == 1) return MP2DEC_ERR_PICTURE;
    ResetDc(d);
    Modes m;
    if (d.pic.type == 2) {
        memset(d.pmv, 0, sizeof d.pmv);
        m.type = MB_FORWARD;
        m.motion = d.pic.structure == PIC_FRAME ? MC_FRAME : MC_FIELD;
        d.fieldSelect[0][0] = d.pic.structure == PIC_BOTTOM;
    } else {
        if (d.lastMbType & MB_INTRA) return MP2DEC_ERR_PICTURE;
        m.type = d.lastMbType & (MB_FORWARD | MB_BACKWARD);
        m.motion = d.lastMotionType;
        if (m.motion == MC_DMV || m.type == 0) return MP2DEC_ERR_PICTURE;
    }
    FormPredictions(d, m, MacroblockDest(d, d.current, mbx, mby), mbx, mby);
    return MP2DEC_OK;
}

int DecodeMacroblock(Mpeg2Decoder& d, int mbx, int mby) {
    BitReader& br = d.br;
    const bool framePic = d.pic.structure == PIC_FRAME;
    Modes m;
    m.type = VlcMbType(br, d.pic.type);
    if (m.type < 0) return MP2DEC_ERR_PICTURE;
    const bool intra = m.type & MB_INTRA;
    if (m.type & (MB_FORWARD | MB_BACKWARD)) {
        if (framePic) m.motion = d.pic.framePredFrameDct ? MC_FRAME : int(BitGet(br, 2));
        else m.motion = int(BitGet(br, 2));
        if (m.motion == 0) return MP2DEC_ERR_PICTURE;
    } else if (intra && d.pic.concealment) {
        m.motion = framePic ? MC_FRAME : MC_FIELD;
    }
    bool dctField = false;
    if (framePic && !d.pic.framePredFrameDct && (intra || (m.type & MB_PATTERN))) dctField = BitGet(br, 1);
    if (m.type & MB_QUANT) {
        d.quantCode = int(BitGet(br, 5));
        if (d.quantCode == 0) return MP2DEC_ERR_PICTURE;
    }
    if (intra && d.pic.concealment) {
        if (!MotionVectors(d, 0, m)) return MP2DEC_ERR_PICTURE;
        BitSkip(br, 1);
    }
    if ((m.type & MB_FORWARD) && !MotionVectors(d, 0, m)) return MP2DEC_ERR_PICTURE;
    if ((m.type & MB_BACKWARD) && !MotionVectors(d, 1, m)) return MP2DEC_ERR_PICTURE;
    int cbp = intra ? 63 : 0;
    if (m.type & MB_PATTERN) {
        cbp = VlcCbp(br);
        if (cbp < 0 || (cbp == 0 && !d.seq.mpeg2)) return MP2DEC_ERR_PICTURE;
    }
    Dest dst = MacroblockDest(d, d.current, mbx, mby);
    if (!intra) {
        ResetDc(d);
        if (d.pic.type == 2 && !(m.type & MB_FORWARD)) {
            // No motion vector in a P picture: zero-vector prediction from the forward reference.
            memset(d.pmv, 0, sizeof d.pmv);
            m.type |= MB_FORWARD;
            m.motion = framePic ? MC_FRAME : MC_FIELD;
            d.fieldSelect[0][0] = d.pic.structure == PIC_BOTTOM;
        }
        FormPredictions(d, m, dst, mbx, mby);
    } else if (!d.pic.concealment) {
        memset(d.pmv, 0, sizeof d.pmv);
    }
    const int S = dst.stride;
    const int blockStride = dctField ? 2 * S : S;
    const int lowerRows = dctField ? S : 8 * S;
    for (int b = 0; b < 6; ++b) {
        if (!(cbp & (32 >> b))) continue;
        int component = b < 4 ? 0 : b - 3;
        int rc = DecodeBlock(d, component, intra, d.block);
        if (rc != MP2DEC_OK) return rc;
        InverseDct(d.block);
        uint8_t* out;
        int stride;
        if (b < 4) {
            out = dst.y + (b & 1) * 8 + (b & 2 ? lowerRows : 0);
            stride = blockStride;
        } else {
            out = b == 4 ? dst.u : dst.v;
            stride = S / 2;
        }
        if (intra) PutBlock(d.block, out, stride);
        else AddBlock(d.block, out, stride);
    }
    d.lastMbType = m.type;
    d.lastMotionType = m.motion;
    return MP2DEC_OK;
}

}  // namespace mp2
