// The JPEG 2000 byte format as the JPX decoder and the test writer share it: codestream
// marker codes, the coding-style flags and the JP2 box layout.
#pragma once

#include <cstdint>

// Markers are 0xFF then a code. SOC, SOD, EOC, EPH and 0xFF30..0xFF3F stand alone; every
// other marker is followed by a 16-bit big-endian length that counts itself.
enum PDFJPXMarker : uint32_t {
    kJPXSOC = 0xFF4F,   // start of codestream
    kJPXSIZ = 0xFF51,   // image and tile size
    kJPXCOD = 0xFF52,   // coding style default
    kJPXCOC = 0xFF53,   // coding style of one component
    kJPXQCD = 0xFF5C,   // quantisation default
    kJPXQCC = 0xFF5D,   // quantisation of one component
    kJPXRGN = 0xFF5E,   // region of interest
    kJPXPOC = 0xFF5F,   // progression order change
    kJPXPPM = 0xFF60,   // packed packet headers, main header
    kJPXPPT = 0xFF61,   // packed packet headers, tile-part header
    kJPXSOT = 0xFF90,   // start of tile-part: Isot 2, Psot 4 (from the marker), TPsot 1, TNsot 1
    kJPXSOP = 0xFF91,   // start of packet: length 4, Nsop 2
    kJPXEPH = 0xFF92,   // end of packet header
    kJPXSOD = 0xFF93,   // start of data
    kJPXEOC = 0xFFD9,   // end of codestream
};

// SIZ after its length: Rsiz 2; Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz 4
// each; Csiz 2; per component Ssiz (bit 7 signed, depth - 1), XRsiz, YRsiz 1 each.
// COD after its length: Scod 1 (bit 0 precincts given, bit 1 SOP, bit 2 EPH); progression
// 1; layers 2; multiple component transform 1; then levels, code-block width and height
// exponents - 2, code-block style, wavelet (1 reversible 5-3, 0 irreversible 9-7) 1 each;
// with bit 0, one precinct byte per resolution (PPy in the high nibble, PPx in the low).
constexpr int kJPXScodPrecincts = 1, kJPXScodSop = 2, kJPXScodEph = 4;

// JP2 boxes: a 32-bit length (1: a 64-bit length follows the type; 0: to the end of the
// file) and a 32-bit type. ihdr: height 4, width 4, components 2, bits per component - 1,
// compression (7), colour space unknown, IPR, 1 each. colr: method, precedence,
// approximation 1 each; method 1 then an enumerated colour space 4 (CIELab may add 28
// bytes of ranges, offsets and illuminant).
