// The MQ adaptive binary arithmetic decoder shared by the JBIG2 and JPX decoders. A
// context is one byte: probability-state index in bits 1-7, most probable symbol in bit 0.
// Past the end of its data the decoder is fed 0xFF bytes, so a short segment decodes to
// its end without ever reading beyond the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// The probability estimation table, shared with the encoders of the test writers.
struct PDFMQState {
    uint16_t qe;
    uint8_t next_mps;
    uint8_t next_lps;
    uint8_t switch_mps;
};
extern const PDFMQState kPDFMQStates[47];

class PDFMQDecoder {
public:
    // Starts decoding data[0..length); the bytes are borrowed, not copied.
    void Start(const uint8_t* data, size_t length);
    // The more probable symbol without renormalisation is the common case, kept inline.
    int Decode(uint8_t* context) {
        int index = *context >> 1;
        if (index > 46) index = 46;   // a damaged context byte cannot index past the table
        const uint32_t qe = kPDFMQStates[index].qe;
        a_ -= qe;
        if ((c_ >> 16) >= qe) {
            c_ -= qe << 16;
            if (a_ & 0x8000) return *context & 1;
            return Upper(context, index);
        }
        return Lower(context, index);
    }
    // Bytes consumed so far (the position of the next unread byte).
    size_t Position() const { return position_; }
    // True once the decoder has been fed well past its data (or a marker): what it decodes
    // from then on carries no information, so a region can stop there.
    bool Exhausted() const { return fed_past_end_ > 16; }

private:
    int Upper(uint8_t* context, int index);
    int Lower(uint8_t* context, int index);
    int Renormalise(uint8_t* context, int index, int mps, int d);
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

