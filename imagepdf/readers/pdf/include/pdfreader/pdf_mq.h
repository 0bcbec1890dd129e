// The MQ adaptive binary arithmetic decoder shared by the JBIG2 and JPX decoders. A
// context is one byte: probability-state index in bits 1-7, most probable symbol in bit 0.
// Past the end of its data the decoder is fed 0xFF bytes, so a short segment decodes to
// its end without ever reading beyond the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

class PDFMQDecoder {
public:
    // Starts decoding data[0..length); the bytes are borrowed, not copied.
    void Start(const uint8_t* data, size_t length);
    int Decode(uint8_t* context);
    // Bytes consumed so far (the position of the next unread byte).
    size_t Position() const { return position_; }
    // True once the decoder has been fed well past its data (or a marker): what it decodes
    // from then on carries no information, so a region can stop there.
    bool Exhausted() const { return fed_past_end_ > 16; }

private:
    void ByteIn();
    uint8_t ByteAt(size_t i) const { return i < length_ ? data_[i] : 0xFF; }

    const uint8_t* data_ = nullptr;
    size_t length_ = 0;
    size_t position_ = 0;
    uint32_t c_ = 0;
    uint32_t a_ = 0;
    int ct_ = 0;
    int fed_past_end_ = 0;
};

// The probability estimation table, shared with the encoders of the test writers.
struct PDFMQState {
    uint16_t qe;
    uint8_t next_mps;
    uint8_t next_lps;
    uint8_t switch_mps;
};
extern const PDFMQState kPDFMQStates[47];
