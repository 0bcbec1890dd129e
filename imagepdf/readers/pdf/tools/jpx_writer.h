// A writer of JPEG 2000 codestreams and JP2 files for the JPX decoder's tests, benchmark
// and fuzz seeds: forward 5-3 and 9-7 wavelets, RCT and ICT, code-block coding with the
// JBIG2 writer's MQ encoder (and raw bypass passes), tag-tree packet headers in all five
// progression orders, layers, precincts, tiles and subsampled components.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace jpxw {

struct Component {
    int depth = 8;
    bool is_signed = false;
    int dx = 1, dy = 1;
    std::vector<int32_t> samples;   // ceil-divided component area, row by row
};

struct Image {
    uint32_t width = 0, height = 0;   // image area on the reference grid
    uint32_t x0 = 0, y0 = 0;          // image offset
    std::vector<Component> comps;
    int CompWidth(int c) const;
    int CompHeight(int c) const;
};

struct Options {
    bool reversible = true;
    int levels = 3;
    std::vector<int> comp_levels;      // per component, written as COC; empty: levels for all
    int cb_width = 6, cb_height = 6;   // exponents
    int cb_style = 0;                  // 1 bypass, 2 reset, 4 termall, 8 causal, 32 segmentation
    int progression = 0;               // LRCP, RLCP, RPCL, PCRL, CPRL
    int layers = 1;
    bool mct = true;                   // used with three or more components
    bool sop = false, eph = false;
    std::vector<std::pair<int, int>> precincts;   // (x, y) exponents from resolution 0; last repeats
    uint32_t tile_w = 0, tile_h = 0;   // 0: one tile
    uint32_t tile_x0 = 0, tile_y0 = 0;
    bool two_tile_parts = false;
    double step = 1.0 / 16;            // irreversible quantisation step
    bool derived_steps = false;        // irreversible: only the LL band's step is written
};

// A bare codestream.
std::string Codestream(const Image& image, const Options& options);
// A box of the type with the payload.
std::string Box(const char* type, const std::string& payload);
// ihdr (compression 7) and colr (method 1, enumerated space) for an image.
std::string HeaderBox(const Image& image, int enumerated_space, const std::string& extra = "");
// Signature, file type, the header and the codestream.
std::string Jp2(const std::string& header, const std::string& codestream);

// PGM or PPM (8 or 16 bit) read into an image of one or three components.
bool ReadPnm(const std::string& path, Image* image);
// The packed bytes the decoder gives: pixel by pixel, components in order, each with its
// depth, most significant bit first; subsampled components repeat to cover their pixels.
std::string Packed(const Image& image);

}  // namespace jpxw
