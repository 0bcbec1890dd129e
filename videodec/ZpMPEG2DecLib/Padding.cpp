// Edge extension of a finished anchor into its margins, so prediction reads need no
// per-sample bounds checks.
#include <cstring>

#include "Mp2Dec.h"

namespace mp2 {
namespace {

// Copies the border pixels of a finished picture's three planes outward into the margins around
// them. The sides are filled before the rows above and below, because those rows are copied
// together with their margins and so carry the corner pixels into the corners.
void ExtendPlane(uint8_t* origin, int stride, int w, int h, int margin) {
    for (int y = 0; y < h; ++y) {
        uint8_t* row = origin + y * stride;
        memset(row - margin, row[0], size_t(margin));
        memset(row + w, row[w - 1], size_t(margin));
    }
    for (int y = 1; y <= margin; ++y) {
        memcpy(origin - y * stride - margin, origin - margin, size_t(w + 2 * margin));
        memcpy(origin + (h - 1 + y) * stride - margin, origin + (h - 1) * stride - margin, size_t(w + 2 * margin));
    }
}

}  // namespace

uint8_t* LumaOrigin(const Mpeg2Decoder& d, int buffer) { return d.buffers[buffer] + 16 * d.pitch + 16; }

uint8_t* ChromaOrigin(const Mpeg2Decoder& d, int buffer, int plane) {
    const size_t lumaSize = size_t(d.pitch) * d.paddedRows;
    const size_t chromaSize = size_t(d.pitch / 2) * (d.paddedRows / 2);
    // Both chroma planes follow the luma plane, with half its pitch and half its rows; at a pitch
    // of 752 the origin lies 8 * 376 + 8 = 3016 bytes into its plane.
    return d.buffers[buffer] + lumaSize + (plane - 1) * chromaSize + 8 * (d.pitch / 2) + 8;
}

void ExtendEdges(Mpeg2Decoder& d, int buffer) {
    const int w = d.seq.mbCols * 16, h = d.seq.mbRows * 16;
    ExtendPlane(LumaOrigin(d, buffer), d.pitch, w, h, 16);
    ExtendPlane(ChromaOrigin(d, buffer, 1), d.pitch / 2, w / 2, h / 2, 8);
    ExtendPlane(ChromaOrigin(d, buffer, 2), d.pitch / 2, w / 2, h / 2, 8);
}

}  // namespace mp2
