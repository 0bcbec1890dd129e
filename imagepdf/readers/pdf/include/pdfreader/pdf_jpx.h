// The JPXDecode filter: a JPEG 2000 image, a JP2 file or a bare codestream, decoded whole
// at reset and delivered as packed samples in image order (pixel by pixel, the components
// of a pixel in order, each with its own bit depth, most significant bit first). A bad
// header value, a bad box or memory running out leaves the stream with no data; data that
// ends early decodes what arrived. sYCC images come out as RGB.
#pragma once

#include "pdfreader/pdf_stream.h"

#include <cstdint>

struct PDFJPXTile;

// The colour method and its values as the colr boxes gave them (method 0: none was read).
struct PDFJPXColour {
    int32_t method = 0;
    int32_t precedence = 0;
    int32_t approximation = 0;
    int32_t space = -1;   // enumerated colour space
    // CIELab: range and offset of L, a and b, then the illuminant.
    uint32_t lab[7] = {};
};

struct PDFJPXPalette {
    int32_t entries = 0;
    int32_t columns = 0;
    uint8_t* depth = nullptr;    // per column, bit 7 signed
    int32_t* values = nullptr;   // entries x columns
};

struct PDFJPXChannelMap {
    int32_t count = 0;
    uint16_t* component = nullptr;
    uint8_t* type = nullptr;
    uint8_t* column = nullptr;
};

struct PDFJPXChannelDefs {
    int32_t count = 0;
    uint16_t* values = nullptr;   // channel, type, association per entry
};

class PDFJPXDecoder final : public PDFFilterStream {
public:
    explicit PDFJPXDecoder(PDFStream* source) : PDFFilterStream(source) {}
    ~PDFJPXDecoder() override;
    int Kind() override { return kPDFJPXStream; }
    void Reset() override;
    void Close() override;
    int NextByte() override;
    int PeekByte() override;
    long Tell() override { return out_bytes_; }
    PDFString* PSFilterText(int, const char*) override { return nullptr; }
    // Colour space modes: 1 gray, 2 RGB, 3 CMYK; an out value is left alone when unknown.
    void ImageParams(int32_t* bits, int32_t* colour_space) override;

    // What the boxes held, for the renderer (and the tests).
    const PDFJPXColour& Colour() const { return colour_; }
    const PDFJPXPalette& Palette() const { return palette_; }
    const PDFJPXChannelMap& ChannelMap() const { return cmap_; }
    const PDFJPXChannelDefs& ChannelDefs() const { return cdef_; }
    bool HasPalette() const { return has_pclr_; }
    bool HasChannelMap() const { return has_cmap_; }
    bool HasChannelDefs() const { return has_cdef_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Components() const { return components_; }

private:
    void FreeAll();
    // depth: superboxes around these boxes (0 for the file itself).
    bool ReadBoxes(const uint8_t* data, long length, bool params_only, int32_t* bits, int32_t* mode, int depth);
    bool ReadCodestream(const uint8_t* data, long length);
    int Sample(int32_t c, int32_t x, int32_t y) const;
    void SyccToRgb();
    void Advance();   // the cursor to the next sample
    bool Refill();

    uint8_t* input_ = nullptr;   // the gathered stream while its headers are read

    // JP2 header values.
    bool has_ihdr_ = false;
    int32_t header_components_ = 0;
    uint8_t* header_depths_ = nullptr;
    PDFJPXColour colour_;
    PDFJPXPalette palette_;
    PDFJPXChannelMap cmap_;
    PDFJPXChannelDefs cdef_;
    bool has_pclr_ = false, has_cmap_ = false, has_cdef_ = false;

    // Decoded image: one plane per component at the component's resolution.
    int32_t width_ = 0, height_ = 0, components_ = 0;
    uint16_t** planes_ = nullptr;
    int32_t* plane_width_ = nullptr;
    int32_t* plane_height_ = nullptr;
    int32_t* sub_x_ = nullptr;
    int32_t* sub_y_ = nullptr;
    int32_t* origin_x_ = nullptr;   // each plane's first sample on the component's grid
    int32_t* origin_y_ = nullptr;
    uint32_t image_x0_ = 0, image_y0_ = 0;   // the image offset on the reference grid
    uint8_t* depth_ = nullptr;

    // Output cursor.
    int32_t x_ = 0, y_ = 0, c_ = 0;
    bool sycc_ = false;      // the first three components are sYCC, delivered as RGB
    int32_t rgb_[3] = {};    // the pixel in hand, converted
    uint32_t bit_buffer_ = 0;
    int bit_count_ = 0;
    int next_ = -1;   // the byte PeekByte saw
    uint8_t ahead_[256];   // bytes made ahead of the reader, [ahead_at_, ahead_end_) unread
    int ahead_at_ = 0, ahead_end_ = 0;
    bool done_ = true;
    long out_bytes_ = 0;
};
