// A writer of embedded JBIG2 streams for the decoder's tests and fuzz seeds: its own MQ
// encoder, arithmetic generic regions and the segment framing, from bilevel images held
// as packed rows (bit 7 leftmost, 1 black).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jbig2w {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rows;   // height x ((width + 7) / 8) bytes
    int RowBytes() const { return (width + 7) / 8; }
    int Get(int x, int y) const;
    void Set(int x, int y, int v);
};

class MQEncoder {
public:
    MQEncoder();
    void Encode(uint8_t* context, int bit);
    // Ends the code stream (with the 0xFF 0xAC end marker) and gives the bytes.
    std::vector<uint8_t> Finish();

private:
    void ByteOut();
    void Renormalise();
    std::vector<uint8_t> out_;   // out_[0] stands before the first byte and is dropped
    uint32_t a_ = 0x8000, c_ = 0;
    int ct_ = 12;
};

struct GenericOptions {
    int templ = 0;
    bool tpgdon = false;
    // Adaptive pixels as (x, y) pairs; four for template 0, one otherwise. Empty: nominal.
    std::vector<int8_t> at;
};

// Region segment information: size, position and combination operator.
std::string RegionInfo(const Image& image, int x, int y, int combination);
// The data of a generic region segment (region information and generic header included).
std::string GenericRegion(const Image& image, int x, int y, int combination, const GenericOptions& options);
// An MMR generic region around ready group 4 data of the image (from tiffcp -c g4).
std::string MmrRegion(const Image& image, int x, int y, int combination, const std::string& t6);
// The arithmetic-coded bitmap alone.
std::vector<uint8_t> GenericBits(const Image& image, const GenericOptions& options);

struct RefinementOptions {
    int templ = 0;
    bool tpgron = false;
    std::vector<int8_t> at;   // template 0: (x, y) of the adaptive pixel, then of the reference one
};
// The data of a refinement region segment coding image against reference, both at (x, y).
std::string RefinementRegion(const Image& image, const Image& reference, int x, int y, int combination,
                             const RefinementOptions& options);

// A segment: header (with referred-to segments and page association) and data.
std::string Segment(uint32_t number, int type, const std::vector<uint32_t>& refers, uint32_t page,
                    const std::string& data, bool unknown_length = false);
// Page information data: default pixel and combination operator go in the flags byte.
std::string PageInfo(uint32_t width, uint32_t height, int flags, uint16_t striping = 0);
std::string Be32(uint32_t v);

// A test picture with shapes, lines and long runs.
Image Pattern(int width, int height, int seed = 0);

}  // namespace jbig2w
