// The writer's MQ encoder follows the encoder procedures of the arithmetic coder (code,
// renormalise, byte out with carry and bit stuffing, flush); the generic region coder
// forms each pixel's context from a list of neighbour offsets, one list per template, so
// that it shares no code with the decoder it checks.
#include "jbig2_writer.h"

#include <pdfreader/pdf_mq.h>

namespace jbig2w {

// Pixels outside the image read as 0, so the coders below can ask for neighbours beyond an edge
// without checks of their own. Rows are packed with the leftmost pixel in the high bit: x = 10 is
// bit 5 of the row's second byte.
int Image::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return rows[static_cast<size_t>(y) * RowBytes() + x / 8] >> (7 - x % 8) & 1;
}

// Unlike Get, this does no range check; x and y must lie inside the image.
void Image::Set(int x, int y, int v) {
    uint8_t& b = rows[static_cast<size_t>(y) * RowBytes() + x / 8];
    uint8_t m = static_cast<uint8_t>(0x80 >> (x % 8));
    b = v ? (b | m) : (b & ~m);
}

// The single 0 is a placeholder that lets ByteOut look at a previous byte before any has been
// written. Finish drops it.
MQEncoder::MQEncoder() : out_(1, 0) {}

// The next byte sits in bits 19 to 26 of c_, with a carry in bit 27. After a 0xFF only seven new
// bits go out, so the top bit of the following byte is left for a carry and a 0xFF already written
// never has to change.
void MQEncoder::ByteOut() {
    auto emit = [&](int shift, uint32_t mask, int ct) {
        out_.push_back(static_cast<uint8_t>(c_ >> shift));
        c_ &= mask;
        ct_ = ct;
    };
    if (out_.back() == 0xFF) {
        emit(20, 0xFFFFF, 7);
    } else if (c_ < 0x8000000) {
        emit(19, 0x7FFFF, 8);
    } else {
        // The carry goes into the previous byte: with 0x12 before and c_ = 0x8000000, that byte
        // becomes 0x13 and the new one is 0x00.
        ++out_.back();
        if (out_.back() == 0xFF) {
            // The carry has just been added to the previous byte. Left in place, bit 27 would land
            // in the top bit of the stuffed byte and count twice.
            c_ &= 0x7FFFFFF;
            emit(20, 0xFFFFF, 7);
        } else {
            emit(19, 0x7FFFF, 8);
        }
    }
}

// Encode calls this only with a_ below 0x8000, so at least one shift is always due.
void MQEncoder::Renormalise() {
    do {
        a_ <<= 1;
        c_ <<= 1;
        if (--ct_ == 0) ByteOut();
    } while (!(a_ & 0x8000));
}

// A context byte holds the state index in its upper seven bits and the more probable bit value in
// bit 0. Both change only when the interval is renormalised.
void MQEncoder::Encode(uint8_t* context, int bit) {
    int index = *context >> 1, mps = *context & 1;
    const PDFMQState& s = kPDFMQStates[index];
    a_ -= s.qe;
    if (bit == mps) {
        if (a_ & 0x8000) {
            c_ += s.qe;
            return;
        }
        // The more probable value takes the larger part. With a_ = 0x8000 and qe = 0x5601, 0x29FF
        // is left, so it takes the 0x5601 part at c_ and the other value gets 0x29FF above it. The
        // branch for the less probable value must mirror this choice.
        if (a_ < s.qe) a_ = s.qe;
        else c_ += s.qe;
        index = s.next_mps;
    } else {
        if (a_ < s.qe) c_ += s.qe;
        else a_ = s.qe;
        if (s.switch_mps) mps = 1 - mps;
        index = s.next_lps;
    }
    *context = static_cast<uint8_t>(index << 1 | mps);
    Renormalise();
}

// Ends the stream; c_ and out_ are used up, so nothing more may be encoded afterwards.
std::vector<uint8_t> MQEncoder::Finish() {
    uint32_t top = c_ + a_;
    // Picks a value in the final interval with as many low one bits as possible. For c_ = 0x12000
    // and a_ = 0x9000, top is 0x1B000; 0x1FFFF is too high, so 0x17FFF is used.
    c_ |= 0xFFFF;
    if (c_ >= top) c_ -= 0x8000;
    c_ <<= ct_;
    ByteOut();
    // ct_ was reset to 7 or 8 by the ByteOut just before, so this shift can differ from the first.
    c_ <<= ct_;
    ByteOut();
    std::vector<uint8_t> bytes(out_.begin() + 1, out_.end());
    // The data ends in the marker 0xFF 0xAC; a final 0xFF already written serves as its first
    // half.
    if (bytes.empty() || bytes.back() != 0xFF) bytes.push_back(0xFF);
    bytes.push_back(0xAC);
    return bytes;
}

namespace {

struct Offset {
    int dx, dy;
};

// Context neighbours from bit 0 upwards; index -1..-4 marks adaptive pixel 1..4.
const std::vector<std::vector<Offset>>& Templates() {
    // A dx of 99 is a placeholder whose dy is the number of the adaptive pixel, counted from 1.
    // The lists have 16, 13, 10 and 10 entries, which sets how many contexts each template can
    // reach.
    static const std::vector<std::vector<Offset>> t = {
        {{-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}, {99, 1}, {2, -1}, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {99, 2},
         {99, 3}, {1, -2}, {0, -2}, {-1, -2}, {99, 4}},
        {{-1, 0}, {-2, 0}, {-3, 0}, {99, 1}, {2, -1}, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {2, -2}, {1, -2},
         {0, -2}, {-1, -2}},
        {{-1, 0}, {-2, 0}, {99, 1}, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {1, -2}, {0, -2}, {-1, -2}},
        {{-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}, {99, 1}, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {-3, -1}},
    };
    return t;
}

// Values are x, y pairs, four for template 0 and one for the others.
std::vector<int8_t> NominalAt(int templ) {
    if (templ == 0) return {3, -1, -3, -1, 2, -2, -2, -2};
    if (templ == 1) return {3, -1};
    return {2, -1};
}

// Indexed by template. These slots lie in the same array as the pixel contexts, so the row flag
// and pixels with that neighbourhood adapt one shared state.
const uint16_t kTypicalContext[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};

}  // namespace

// Codes image into mq with the contexts as they stand; pixels set in skip are not coded.
void EncodeGeneric(MQEncoder& mq, std::vector<uint8_t>& contexts, const Image& image, int templ, bool tpgdon,
                   const std::vector<int8_t>& at_given, const Image* skip) {
    const std::vector<Offset>& offsets = Templates()[templ];
    std::vector<int8_t> at = at_given.empty() ? NominalAt(templ) : at_given;
    bool typical = false;
    for (int y = 0; y < image.height; ++y) {
        if (tpgdon) {
            // The row above row 0 reads as 0, so a blank first row counts as a repeat.
            bool same = true;
            for (int x = 0; x < image.width && same; ++x) same = image.Get(x, y) == image.Get(x, y - 1);
            // What is coded is whether the flag changed, not the flag itself: repeat, repeat,
            // differ gives 1, 0, 1.
            mq.Encode(&contexts[kTypicalContext[templ]], same != typical);
            typical = same;
            if (typical) continue;
        }
        for (int x = 0; x < image.width; ++x) {
            // A skipped pixel codes nothing, but its value in image still enters the contexts of
            // its neighbours.
            if (skip && skip->Get(x, y)) continue;
            uint32_t cx = 0;
            for (size_t bit = 0; bit < offsets.size(); ++bit) {
                Offset o = offsets[bit];
                // Adaptive pixel 2, for example, takes its offset from at[2] and at[3], which is
                // (-3, -1) by default in template 0.
                if (o.dx == 99) o = {at[2 * (o.dy - 1)], at[2 * (o.dy - 1) + 1]};
                cx |= static_cast<uint32_t>(image.Get(x + o.dx, y + o.dy)) << bit;
            }
            mq.Encode(&contexts[cx], image.Get(x, y));
        }
    }
}

std::vector<uint8_t> GenericBits(const Image& image, const GenericOptions& options) {
    // Template 0 needs all 65536 contexts; the others use only the low part.
    std::vector<uint8_t> contexts(1u << 16, 0);
    MQEncoder mq;
    EncodeGeneric(mq, contexts, image, options.templ, options.tpgdon, options.at, nullptr);
    return mq.Finish();
}

std::string Be32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (24 - 8 * i));
    return s;
}

std::string RegionInfo(const Image& image, int x, int y, int combination) {
    return Be32(image.width) + Be32(image.height) + Be32(x) + Be32(y) + static_cast<char>(combination);
}

std::string GenericRegion(const Image& image, int x, int y, int combination, const GenericOptions& options) {
    std::string d = RegionInfo(image, x, y, combination);
    // Template 2 with tpgdon gives 4 | 8 = 12. Bit 0 stays clear, which tells this form from the
    // one MmrRegion writes.
    d += static_cast<char>(options.templ << 1 | (options.tpgdon ? 8 : 0));
    // GenericBits receives options.at unresolved and falls back to the same defaults, so the
    // offsets written here match those used for coding.
    std::vector<int8_t> at = options.at.empty() ? NominalAt(options.templ) : options.at;
    for (int8_t v : at) d += static_cast<char>(v);
    std::vector<uint8_t> bits = GenericBits(image, options);
    d.append(bits.begin(), bits.end());
    return d;
}

namespace {

// Refinement neighbours: from the image being coded (false) or the reference (true).
struct RefOffset {
    bool reference;
    int dx, dy;
};

const std::vector<std::vector<RefOffset>>& RefinementTemplates() {
    // Here too dx 99 is a placeholder: number 1 is looked up in the image, number 2 in the
    // reference. Template 1 has none and ignores the at values.
    static const std::vector<std::vector<RefOffset>> t = {
        {{false, -1, 0}, {false, 1, -1}, {false, 0, -1}, {false, 99, 1}, {true, 1, 1}, {true, 0, 1}, {true, -1, 1},
         {true, 1, 0}, {true, 0, 0}, {true, -1, 0}, {true, 1, -1}, {true, 0, -1}, {true, 99, 2}},
        {{false, -1, 0}, {false, 1, -1}, {false, 0, -1}, {false, -1, -1}, {true, 1, 1}, {true, 0, 1}, {true, 1, 0},
         {true, 0, 0}, {true, -1, 0}, {true, 0, -1}},
    };
    return t;
}

}  // namespace

// Codes image against reference, whose pixel for (x, y) is reference (x - dx, y - dy).
void EncodeRefinement(MQEncoder& mq, std::vector<uint8_t>& contexts, const Image& image, const Image& reference,
                      int dx, int dy, int templ, bool tpgron, const std::vector<int8_t>& at_given) {
    std::vector<int8_t> at = at_given.empty() ? std::vector<int8_t>{-1, -1, -1, -1} : at_given;
    auto R = [&](int x, int y) { return reference.Get(x - dx, y - dy); };
    // True when the 3 by 3 block of reference pixels around (x, y) has one value. Outside the
    // reference counts as 0, so a black pixel on its border is never uniform.
    auto uniform = [&](int x, int y) {
        int v = R(x, y);
        for (int oy = -1; oy <= 1; ++oy)
            for (int ox = -1; ox <= 1; ++ox)
                if (R(x + ox, y + oy) != v) return false;
        return true;
    };
    const std::vector<RefOffset>& offsets = RefinementTemplates()[templ];
    bool typical = false;
    for (int py = 0; py < image.height; ++py) {
        if (tpgron) {
            // A row is typical if each pixel with a uniform reference block equals the reference;
            // the other pixels have no say.
            bool row_typical = true;
            for (int px = 0; px < image.width && row_typical; ++px)
                if (uniform(px, py)) row_typical = image.Get(px, py) == R(px, py);
            mq.Encode(&contexts[templ == 0 ? 0x0100 : 0x0040], row_typical != typical);
            typical = row_typical;
        }
        for (int px = 0; px < image.width; ++px) {
            // Unlike in EncodeGeneric, a typical row is not dropped whole: only pixels that can be
            // copied from the reference are left out, and the rest are coded as usual.
            if (typical && uniform(px, py)) continue;
            uint32_t cx = 0;
            for (size_t bit = 0; bit < offsets.size(); ++bit) {
                RefOffset o = offsets[bit];
                if (o.dx == 99) o = {o.reference, at[2 * (o.dy - 1)], at[2 * (o.dy - 1) + 1]};
                int v = o.reference ? R(px + o.dx, py + o.dy) : image.Get(px + o.dx, py + o.dy);
                cx |= static_cast<uint32_t>(v) << bit;
            }
            mq.Encode(&contexts[cx], image.Get(px, py));
        }
    }
}

std::string RefinementRegion(const Image& image, const Image& reference, int x, int y, int combination,
                             const RefinementOptions& options) {
    std::string d = RegionInfo(image, x, y, combination);
    d += static_cast<char>(options.templ | (options.tpgron ? 2 : 0));
    std::vector<int8_t> at = options.at.empty() ? std::vector<int8_t>{-1, -1, -1, -1} : options.at;
    // Only template 0 has adaptive pixels, so only it stores the four offset bytes.
    if (options.templ == 0)
        for (int8_t v : at) d += static_cast<char>(v);
    std::vector<uint8_t> contexts(1u << 13, 0);
    MQEncoder mq;
    EncodeRefinement(mq, contexts, image, reference, 0, 0, options.templ, options.tpgron, at);
    std::vector<uint8_t> bits = mq.Finish();
    d.append(bits.begin(), bits.end());
    return d;
}

// t6 must already hold the coded data, as it is appended unchanged; image supplies only the width
// and height.
std::string MmrRegion(const Image& image, int x, int y, int combination, const std::string& t6) {
    std::string d = RegionInfo(image, x, y, combination);
    d += '\x01';
    return d + t6;
}

std::string Segment(uint32_t number, int type, const std::vector<uint32_t>& refers, uint32_t page,
                    const std::string& data, bool unknown_length) {
    std::string s = Be32(number);
    bool long_page = page > 255;
    s += static_cast<char>(type | (long_page ? 0x40 : 0));
    if (refers.size() <= 4) {
        // The count fills the top three bits, so three references give 0x60.
        s += static_cast<char>(refers.size() << 5);
    } else {
        s += Be32(0xE0000000u | static_cast<uint32_t>(refers.size()));
        // One bit for each reference plus one for the segment itself, rounded up to bytes: 7
        // references take 1 byte, 8 take 2.
        s += std::string((refers.size() + 8) / 8, '\0');
    }
    for (uint32_t r : refers) {
        // The width of each reference depends on this segment's own number, not on the number
        // referred to; numbers up to 256 use one byte.
        if (number <= 256) s += static_cast<char>(r);
        else if (number <= 65536) s += Be32(r).substr(2);
        else s += Be32(r);
    }
    // Must agree with the 0x40 flag set above, which announces a four-byte page number.
    s += long_page ? Be32(page) : std::string(1, static_cast<char>(page));
    s += Be32(unknown_length ? 0xFFFFFFFFu : static_cast<uint32_t>(data.size()));
    return s + data;
}

std::string PageInfo(uint32_t width, uint32_t height, int flags, uint16_t striping) {
    std::string d = Be32(width) + Be32(height) + Be32(0) + Be32(0);
    d += static_cast<char>(flags);
    d += static_cast<char>(striping >> 8);
    d += static_cast<char>(striping);
    return d;
}

// Depends only on its arguments, so a test can rebuild the same image. It mixes a disc, horizontal
// lines on the right, a diagonal band eight pixels wide and small blocks on the left, giving both
// varied and repeating rows.
Image Pattern(int width, int height, int seed) {
    Image im;
    im.width = width;
    im.height = height;
    im.rows.assign(static_cast<size_t>(im.RowBytes()) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int cx = width / 3 + seed, cy = height / 2;
            bool black = ((x - cx) * (x - cx) + (y - cy) * (y - cy) < width * height / 12) ||
                         (y % 11 == seed % 11 && x > width / 2) || (x > y + seed && x < y + seed + 9) ||
                         ((x / 7 + y / 5 + seed) % 9 == 0 && x < width / 4);
            if (black) im.Set(x, y, 1);
        }
    return im;
}

}  // namespace jbig2w
