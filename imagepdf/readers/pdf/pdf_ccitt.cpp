// The CCITT fax decoder (T.4 one- and two-dimensional codes, T.6). A row is kept as its
// changing elements, the positions where the colour changes, starting with white; the
// row above is the reference for the two-dimensional modes. Positions are 32-bit, so any
// Columns value the heap can hold decodes.
#include "pdfreader/pdf_decoders.h"

#include <klcommon/kl_engine.h>
#include <klcommon/kl_try.h>
#include <klimage/kl_error.h>

#include <cstring>

namespace {

struct Code {
    const char* bits;
    int16_t value;
};

// Terminating (0..63) and make-up codes of T.4.
const Code kWhite[] = {
    {"00110101", 0}, {"000111", 1}, {"0111", 2}, {"1000", 3}, {"1011", 4}, {"1100", 5}, {"1110", 6},
    {"1111", 7}, {"10011", 8}, {"10100", 9}, {"00111", 10}, {"01000", 11}, {"001000", 12},
    {"000011", 13}, {"110100", 14}, {"110101", 15}, {"101010", 16}, {"101011", 17}, {"0100111", 18},
    {"0001100", 19}, {"0001000", 20}, {"0010111", 21}, {"0000011", 22}, {"0000100", 23},
    {"0101000", 24}, {"0101011", 25}, {"0010011", 26}, {"0100100", 27}, {"0011000", 28},
    {"00000010", 29}, {"00000011", 30}, {"00011010", 31}, {"00011011", 32}, {"00010010", 33},
    {"00010011", 34}, {"00010100", 35}, {"00010101", 36}, {"00010110", 37}, {"00010111", 38},
    {"00101000", 39}, {"00101001", 40}, {"00101010", 41}, {"00101011", 42}, {"00101100", 43},
    {"00101101", 44}, {"00000100", 45}, {"00000101", 46}, {"00001010", 47}, {"00001011", 48},
    {"01010010", 49}, {"01010011", 50}, {"01010100", 51}, {"01010101", 52}, {"00100100", 53},
    {"00100101", 54}, {"01011000", 55}, {"01011001", 56}, {"01011010", 57}, {"01011011", 58},
    {"01001010", 59}, {"01001011", 60}, {"00110010", 61}, {"00110011", 62}, {"00110100", 63},
    {"11011", 64}, {"10010", 128}, {"010111", 192}, {"0110111", 256}, {"00110110", 320},
    {"00110111", 384}, {"01100100", 448}, {"01100101", 512}, {"01101000", 576}, {"01100111", 640},
    {"011001100", 704}, {"011001101", 768}, {"011010010", 832}, {"011010011", 896},
    {"011010100", 960}, {"011010101", 1024}, {"011010110", 1088}, {"011010111", 1152},
    {"011011000", 1216}, {"011011001", 1280}, {"011011010", 1344}, {"011011011", 1408},
    {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600}, {"011000", 1664},
    {"010011011", 1728},
};

const Code kBlack[] = {
    {"0000110111", 0}, {"010", 1}, {"11", 2}, {"10", 3}, {"011", 4}, {"0011", 5}, {"0010", 6},
    {"00011", 7}, {"000101", 8}, {"000100", 9}, {"0000100", 10}, {"0000101", 11}, {"0000111", 12},
    {"00000100", 13}, {"00000111", 14}, {"000011000", 15}, {"0000010111", 16}, {"0000011000", 17},
    {"0000001000", 18}, {"00001100111", 19}, {"00001101000", 20}, {"00001101100", 21},
    {"00000110111", 22}, {"00000101000", 23}, {"00000010111", 24}, {"00000011000", 25},
    {"000011001010", 26}, {"000011001011", 27}, {"000011001100", 28}, {"000011001101", 29},
    {"000001101000", 30}, {"000001101001", 31}, {"000001101010", 32}, {"000001101011", 33},
    {"000011010010", 34}, {"000011010011", 35}, {"000011010100", 36}, {"000011010101", 37},
    {"000011010110", 38}, {"000011010111", 39}, {"000001101100", 40}, {"000001101101", 41},
    {"000011011010", 42}, {"000011011011", 43}, {"000001010100", 44}, {"000001010101", 45},
    {"000001010110", 46}, {"000001010111", 47}, {"000001100100", 48}, {"000001100101", 49},
    {"000001010010", 50}, {"000001010011", 51}, {"000000100100", 52}, {"000000110111", 53},
    {"000000111000", 54}, {"000000100111", 55}, {"000000101000", 56}, {"000001011000", 57},
    {"000001011001", 58}, {"000000101011", 59}, {"000000101100", 60}, {"000001011010", 61},
    {"000001100110", 62}, {"000001100111", 63},
    {"0000001111", 64}, {"000011001000", 128}, {"000011001001", 192}, {"000001011011", 256},
    {"000000110011", 320}, {"000000110100", 384}, {"000000110101", 448}, {"0000001101100", 512},
    {"0000001101101", 576}, {"0000001001010", 640}, {"0000001001011", 704}, {"0000001001100", 768},
    {"0000001001101", 832}, {"0000001110010", 896}, {"0000001110011", 960}, {"0000001110100", 1024},
    {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216},
    {"0000001010010", 1280}, {"0000001010011", 1344}, {"0000001010100", 1408},
    {"0000001010101", 1472}, {"0000001011010", 1536}, {"0000001011011", 1600},
    {"0000001100100", 1664}, {"0000001100101", 1728},
};

// Make-up codes that both colours share.
const Code kExtended[] = {
    {"00000001000", 1792}, {"00000001100", 1856}, {"00000001101", 1920}, {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

enum Mode : int16_t { kPass = 100, kHorizontal = 101, kVertical0 = 110 };   // vertical: 110 + offset
const Code kModes[] = {
    {"0001", kPass}, {"001", kHorizontal}, {"1", kVertical0}, {"011", kVertical0 + 1},
    {"000011", kVertical0 + 2}, {"0000011", kVertical0 + 3}, {"010", kVertical0 - 1},
    {"000010", kVertical0 - 2}, {"0000010", kVertical0 - 3},
};

constexpr int kLookBits = 13;

struct Slot {
    int8_t length;   // 0: no code starts with these bits
    int16_t value;
};

struct Tables {
    Slot white[1 << kLookBits];
    Slot black[1 << kLookBits];
    Slot modes[1 << kLookBits];
};

template <size_t N>
void Fill(Slot* table, const Code (&codes)[N]) {
    for (const Code& c : codes) {
        int length = static_cast<int>(strlen(c.bits));
        int value = 0;
        for (int i = 0; i < length; ++i) value = value * 2 + (c.bits[i] - '0');
        int base = value << (kLookBits - length);
        for (int i = 0; i < (1 << (kLookBits - length)); ++i) table[base + i] = {static_cast<int8_t>(length), c.value};
    }
}

const Tables& GetTables() {
    static const Tables* tables = [] {
        static Tables t{};
        Fill(t.white, kWhite);
        Fill(t.white, kExtended);
        Fill(t.black, kBlack);
        Fill(t.black, kExtended);
        Fill(t.modes, kModes);
        return &t;
    }();
    return *tables;
}

constexpr int kEOL = 1;   // the twelve bits 000000000001

}  // namespace

PDFCCITTFaxDecoder::PDFCCITTFaxDecoder(PDFStream* source, const PDFCCITTParams& params)
    : PDFFilterStream(source), p_(params) {
    if (p_.columns < 1) p_.columns = 1;
    if (p_.rows < 0) p_.rows = 0;
    GetTables();
    int64_t entries = int64_t{p_.columns} + 4;
    int64_t row_bytes = (int64_t{p_.columns} + 7) / 8;
    if (entries < 0x1fffffff) {
        coding_ = static_cast<int32_t*>(PDFMallocN(static_cast<int>(entries), sizeof(int32_t)));
        reference_ = static_cast<int32_t*>(PDFMallocN(static_cast<int>(entries), sizeof(int32_t)));
        row_bytes_ = static_cast<int>(row_bytes);
        row_out_ = static_cast<uint8_t*>(PDFMalloc(row_bytes_));
    }
    if (!coding_ || !reference_ || !row_out_) {
        PDFFree(coding_);
        PDFFree(reference_);
        PDFFree(row_out_);
        coding_ = reference_ = nullptr;
        row_out_ = nullptr;
        KlSetLastError(-1);
    }
}

PDFCCITTFaxDecoder::~PDFCCITTFaxDecoder() {
    PDFFree(coding_);
    PDFFree(reference_);
    PDFFree(row_out_);
}

int PDFCCITTFaxDecoder::LookBits(int n) {
    while (input_bits_ < n && !source_end_) {
        int c = source_->NextByte();
        if (c < 0) {
            source_end_ = true;
            break;
        }
        input_ = (input_ << 8) | static_cast<uint32_t>(c);
        input_bits_ += 8;
    }
    uint32_t mask = (1u << n) - 1;
    if (input_bits_ >= n) return static_cast<int>((input_ >> (input_bits_ - n)) & mask);
    return static_cast<int>((input_ << (n - input_bits_)) & mask);
}

void PDFCCITTFaxDecoder::EatBits(int n) { input_bits_ = n > input_bits_ ? 0 : input_bits_ - n; }

bool PDFCCITTFaxDecoder::AtEnd() {
    LookBits(1);
    return input_bits_ == 0;
}

// The value of the next code of a table; -1 for no code, -2 when the data ends inside it.
int PDFCCITTFaxDecoder::ReadCode(int table) {
    const Tables& t = GetTables();
    const Slot* slots = table == 0 ? t.white : table == 1 ? t.black : t.modes;
    int bits = LookBits(kLookBits);
    const Slot& s = slots[bits];
    if (s.length == 0) return input_bits_ == 0 ? -2 : -1;
    if (s.length > input_bits_) return -2;
    EatBits(s.length);
    return s.value;
}

// A whole run of a colour: make-up codes, then a terminating code.
int PDFCCITTFaxDecoder::ReadRun(int colour) {
    int64_t run = 0;
    for (;;) {
        int v = ReadCode(colour);
        if (v < 0) return v;
        run += v;
        if (run > 0x7fffffff) return -1;
        if (v < 64) return static_cast<int>(run);
    }
}

bool PDFCCITTFaxDecoder::Append(int32_t position) {
    // The changing elements never go back and never pass the line's end.
    if (position > p_.columns) position = p_.columns;
    if (coding_count_ > 0 && position < coding_[coding_count_ - 1]) position = coding_[coding_count_ - 1];
    if (position < 0) position = 0;
    if (coding_count_ >= p_.columns + 1) return false;
    coding_[coding_count_++] = position;
    return true;
}

// 0: a row; 1: the data ended inside it; -1: a bad code.
int PDFCCITTFaxDecoder::DecodeRow(bool two_d) {
    coding_count_ = 0;
    const int32_t columns = p_.columns;
    int32_t a0 = -1;
    int colour = 0;   // 0 white, 1 black
    if (!two_d) {
        a0 = 0;
        while (a0 < columns) {
            int run = ReadRun(colour);
            if (run == -2) return 1;
            if (run < 0) return -1;
            a0 = static_cast<int32_t>(int64_t{a0} + run > columns ? columns : a0 + run);
            if (!Append(a0)) return -1;
            colour ^= 1;
        }
        return 0;
    }
    int b = 0;   // index into the reference line
    while (a0 < columns) {
        // b1: the first change of the reference line right of a0 to the other colour
        // (even indexes turn to black, odd ones to white).
        while (b > 0 && reference_[b - 1] > a0) --b;
        while (b < reference_count_ && (reference_[b] <= a0 || (b & 1) != colour)) ++b;
        int32_t b1 = b < reference_count_ ? reference_[b] : columns;
        int32_t b2 = b + 1 < reference_count_ ? reference_[b + 1] : columns;
        int mode = ReadCode(2);
        if (mode == -2) return 1;
        if (mode < 0) return -1;
        if (mode == kPass) {
            if (b2 <= a0) return -1;
            a0 = b2;
        } else if (mode == kHorizontal) {
            int32_t start = a0 < 0 ? 0 : a0;
            int r1 = ReadRun(colour);
            if (r1 == -2) return 1;
            if (r1 < 0) return -1;
            int r2 = ReadRun(colour ^ 1);
            if (r2 == -2) return 1;
            if (r2 < 0) return -1;
            int64_t a1 = int64_t{start} + r1, a2 = a1 + r2;
            if (a1 > columns) a1 = columns;
            if (a2 > columns) a2 = columns;
            if (!Append(static_cast<int32_t>(a1)) || !Append(static_cast<int32_t>(a2))) return -1;
            if (a2 <= a0) return -1;   // no progress
            a0 = static_cast<int32_t>(a2);
        } else {
            int32_t a1 = b1 + (mode - kVertical0);
            if (a1 < 0 || a1 > columns || (a0 >= 0 && a1 < a0)) return -1;
            if (!Append(a1)) return -1;
            a0 = a1;
            colour ^= 1;
        }
    }
    return 0;
}

void PDFCCITTFaxDecoder::SkipFill() {
    while (!AtEnd() && LookBits(12) == 0) EatBits(1);
}

void PDFCCITTFaxDecoder::Reset() {
    source_->Reset();
    source_start_ = source_->Tell();
    input_ = 0;
    input_bits_ = 0;
    source_end_ = false;
    row_ = 0;
    end_ = !coding_;
    error_ = false;
    row_read_ = row_end_ = 0;
    reference_count_ = 0;
    if (end_) return;
    SkipFill();
    if (LookBits(12) == kEOL) EatBits(12);
    next_2d_ = p_.k < 0;
    if (p_.k > 0) {
        next_2d_ = LookBits(1) == 0;
        EatBits(1);
    }
}

bool PDFCCITTFaxDecoder::NextRow() {
    if (end_) return false;
    if (AtEnd()) {
        end_ = true;
        return false;
    }
    int r = DecodeRow(next_2d_);
    if (r == 1) {
        end_ = true;
        return false;
    }
    if (r < 0) {
        error_ = true;
        if (p_.end_of_line) {
            // Go on at the next end-of-line code.
            while (!AtEnd() && LookBits(12) != kEOL) EatBits(1);
            if (AtEnd()) end_ = true;
        }
    }
    // A bad row is closed at the line width.
    if (coding_count_ == 0 || coding_[coding_count_ - 1] < p_.columns) {
        if (coding_count_ >= p_.columns + 1) coding_count_ = p_.columns;
        coding_[coding_count_++] = p_.columns;
    }
    if (r < 0 && !p_.end_of_line) end_ = true;
    Render();
    // The new row is the next one's reference.
    int32_t* t = reference_;
    reference_ = coding_;
    coding_ = t;
    reference_count_ = coding_count_;
    ++row_;
    if (p_.byte_align && p_.k < 0) EatBits(input_bits_ % 8);
    if (!p_.end_of_block && p_.rows > 0 && row_ >= p_.rows) {
        end_ = true;
        return true;
    }
    SkipFill();
    if (LookBits(12) == kEOL) {
        EatBits(12);
        if (p_.k > 0 && LookBits(12) != kEOL) {
            next_2d_ = LookBits(1) == 0;
            EatBits(1);
        }
        SkipFill();
        if (p_.end_of_block && LookBits(12) == kEOL) {
            // Return to control: the data ends here.
            for (int i = 0; i < 5 && LookBits(12) == kEOL; ++i) {
                EatBits(12);
                if (p_.k > 0) EatBits(1);
            }
            end_ = true;
        }
    } else if (p_.k > 0) {
        next_2d_ = LookBits(1) == 0;
        EatBits(1);
    }
    if (p_.rows > 0 && row_ >= p_.rows && !p_.end_of_block) end_ = true;
    return true;
}

void PDFCCITTFaxDecoder::Render() {
    // White pixels are 1 bits.
    memset(row_out_, 0xFF, static_cast<size_t>(row_bytes_));
    for (int i = 0; i + 1 <= coding_count_; i += 2) {
        int32_t from = coding_[i];
        int32_t to = i + 1 < coding_count_ ? coding_[i + 1] : p_.columns;
        for (int32_t x = from; x < to; ++x) row_out_[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
    }
    if (p_.black_is_1)
        for (int i = 0; i < row_bytes_; ++i) row_out_[i] = static_cast<uint8_t>(~row_out_[i]);
    row_read_ = 0;
    row_end_ = row_bytes_;
}

long PDFCCITTFaxDecoder::BytesTaken() {
    if (LookBits(24) == (kEOL << 12 | kEOL)) EatBits(24);
    // Bits still buffered are unread, save those of a byte partly taken.
    return source_->Tell() - source_start_ - input_bits_ / 8;
}

int PDFCCITTFaxDecoder::NextByte() {
    if (row_read_ >= row_end_ && !NextRow()) return -1;
    return row_out_[row_read_++];
}

int PDFCCITTFaxDecoder::PeekByte() {
    if (row_read_ >= row_end_ && !NextRow()) return -1;
    return row_out_[row_read_];
}

PDFString* PDFCCITTFaxDecoder::PSFilterText(int level, const char* indent) {
    if (level < 2) return nullptr;
    PDFString* s = source_->PSFilterText(level, indent);
    if (!s) return nullptr;
    bool ok = s->Append(indent) && s->Append("<< ");
    if (p_.k != 0) ok = ok && s->Format("/K {0:d} ", p_.k);
    if (p_.end_of_line) ok = ok && s->Append("/EndOfLine true ");
    if (p_.byte_align) ok = ok && s->Append("/EncodedByteAlign true ");
    ok = ok && s->Format("/Columns {0:d} ", p_.columns);
    if (p_.rows != 0) ok = ok && s->Format("/Rows {0:d} ", p_.rows);
    if (!p_.end_of_block) ok = ok && s->Append("/EndOfBlock false ");
    if (p_.black_is_1) ok = ok && s->Append("/BlackIs1 true ");
    ok = ok && s->Append(">> /CCITTFaxDecode filter\n");
    if (!ok) {
        PDFDelete(s);
        return nullptr;
    }
    return s;
}
