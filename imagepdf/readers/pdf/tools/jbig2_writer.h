// A writer of embedded JBIG2 streams for the decoder's tests and fuzz seeds: its own MQ
// encoder, arithmetic generic regions and the segment framing, from bilevel images held
// as packed rows (bit 7 leftmost, 1 black).
#pragma once

#include <pdfreader/pdf_jbig2.h>   // the line layout and the standard tables

#include <cstdint>
#include <optional>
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
    // Bytes written so far (the last ones may still change).
    size_t Written() const { return out_.size() - 1; }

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
// Generic coding into a running code stream; pixels set in skip are not coded.
void EncodeGeneric(MQEncoder& mq, std::vector<uint8_t>& contexts, const Image& image, int templ, bool tpgdon,
                   const std::vector<int8_t>& at, const Image* skip);
// Refinement coding against reference, whose pixel for (x, y) is reference (x - dx, y - dy).
void EncodeRefinement(MQEncoder& mq, std::vector<uint8_t>& contexts, const Image& image, const Image& reference,
                      int dx, int dy, int templ, bool tpgron, const std::vector<int8_t>& at);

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
// A blank image.
Image Blank(int width, int height);
// Draws src into dst at (x, y) with OR.
void Draw(Image* dst, const Image& src, int x, int y);

// A Huffman table for the writer, with its canonical codes.
struct Table {
    std::vector<PDFJBIG2HuffmanLine> lines;
    std::string segment;   // code-table segment data (custom tables only)
};
// Standard table B.n.
const Table& StandardTable(int n);
// A custom table: lines of (prefix length, range length) from low up to high, then the
// prefix lengths of the lower range, upper range and (when oob) out-of-band lines.
Table CustomTable(int32_t low, int32_t high, const std::vector<std::pair<int, int>>& lines, int lower_prefix,
                  int upper_prefix, std::optional<int> oob_prefix);

// A symbol instance of a text region: symbol id, top-left corner; refined, when set, is
// the bitmap drawn there, coded as a refinement of the symbol.
struct Instance {
    uint32_t symbol = 0;
    int x = 0, y = 0;
    const Image* refined = nullptr;
};

struct TextOptions {
    bool huffman = false;
    bool refine = false;
    int log_strips = 0;
    int corner = 1;   // 0 bottom left, 1 top left, 2 bottom right, 3 top right
    bool transposed = false;
    int op = 0;   // operator for the instances
    int default_pixel = 0;
    int ds_offset = 0;
    int rtemplate = 0;
    std::vector<int8_t> rat = {-1, -1, -1, -1};
    const Table* custom_ds = nullptr;   // Huffman: a custom table for the S deltas
};
// The data of a text region segment over symbols (the referred dictionaries' exports in order).
std::string TextRegion(int width, int height, int x, int y, int combination, const std::vector<Image>& symbols,
                       const std::vector<Instance>& instances, const TextOptions& options);

// A new symbol of a dictionary: its image, or a refinement of one earlier symbol (by id over
// inputs and new symbols), or an aggregate of instances of earlier symbols.
struct NewSymbol {
    Image image;
    int refine_from = -1;
    int rdx = 0, rdy = 0;
    std::vector<Instance> parts;
};
struct SymbolDictOptions {
    bool huffman = false;
    int templ = 0;
    std::vector<int8_t> at;   // empty: nominal
    bool refagg = false;
    int rtemplate = 0;
    std::vector<int8_t> rat = {-1, -1, -1, -1};
    bool retain = false;   // keep the bitmap contexts for a later dictionary
    bool reuse = false;    // start from the contexts the last referred dictionary kept
    std::vector<uint8_t>* kept = nullptr;   // where retain leaves the contexts and reuse takes them
    const Table* custom_dw = nullptr;   // Huffman: a custom table for the width deltas
    bool mmr_classes = false;           // Huffman: height classes MMR-coded (t6 per class)
    std::vector<std::string> class_t6;
};
// The data of a symbol dictionary segment: inputs are the referred dictionaries' symbols
// (not exported again); every new symbol is exported, in order.
std::string SymbolDict(const std::vector<Image>& inputs, const std::vector<NewSymbol>& symbols,
                       const SymbolDictOptions& options);

// Pattern dictionary of equal-sized patterns (arithmetic, template 0..3).
std::string PatternDict(const std::vector<Image>& patterns, int templ);
struct HalftoneOptions {
    int templ = 0;
    bool skip = false;
    int pattern_op = 0;
    int default_pixel = 0;
    int32_t gx = 0, gy = 0;
    uint16_t vx = 0, vy = 0;   // grid vector, 1/256 pixel
};
// Halftone region: gray values (gw x gh, row by row) pick patterns of the referred dictionary.
std::string HalftoneRegion(int width, int height, int x, int y, int combination, int gw, int gh,
                           const std::vector<uint32_t>& gray, int pattern_count, int pw, int ph,
                           const HalftoneOptions& options);

// The Gray-coded bit planes of gray values, most significant first.
std::vector<Image> HalftonePlanes(int gw, int gh, const std::vector<uint32_t>& gray, int pattern_count);
// Halftone region with MMR-coded planes: each plane's ready group 4 data (from tiffcp -c g4,
// which ends it with an end-of-block code), back to back.
std::string MmrHalftoneRegion(int width, int height, int x, int y, int combination, int gw, int gh,
                              const std::vector<std::string>& planes_t6, const HalftoneOptions& options);

}  // namespace jbig2w
