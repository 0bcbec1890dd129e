// The MQ decoder's start and its out-of-line exchanges (the common case stays inline).
#include "pdfreader/pdf_mq.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

// Prepares what arithmetic decoding runs on: the table of probability states, two tables unrolled
// from it at compile time, and the decoder's registers. ByteStates answers for a whole context
// byte, with the state index above and the likelier symbol in bit 0, and WordStates folds in the
// state that follows. Start sets the registers and has to run before any decoding.
constexpr PDFMQState kPDFMQStates[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
    {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
    {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
    {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
    {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
    {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
    {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
    {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

// A context byte runs to 255 but there are 47 states, so an index over 46 reads as 46. For cx 0
// the entry gets qe 0x56010000, mps 2 (state 1, symbol 0) and lps 3 (state 1, symbol flipped by
// switch_mps).
constexpr PDFMQByteStates ByteStates() {
    PDFMQByteStates b{};
    for (int cx = 0; cx < 256; ++cx) {
        const int index = cx >> 1 > 46 ? 46 : cx >> 1, mps = cx & 1;
        const PDFMQState& t = kPDFMQStates[index];
        b.s[cx].qe = static_cast<uint32_t>(t.qe) << 16;
        b.s[cx].mps = static_cast<uint8_t>(t.next_mps << 1 | mps);
        b.s[cx].lps = static_cast<uint8_t>(t.next_lps << 1 | (mps ^ t.switch_mps));
    }
    return b;
}
constexpr PDFMQByteStates kPDFMQByteStates = ByteStates();

constexpr PDFMQWordStates WordStates() {
    PDFMQWordStates w{};
    for (int cx = 0; cx < 256; ++cx) {
        const PDFMQByteState& b = kPDFMQByteStates.s[cx];
        // qe has its low 16 bits clear, so the next context byte fits there in the same word.
        w.s[cx].after[0] = kPDFMQByteStates.s[b.mps].qe | b.mps;
        w.s[cx].after[1] = kPDFMQByteStates.s[b.lps].qe | b.lps;
    }
    return w;
}
constexpr PDFMQWordStates kPDFMQWordStates = WordStates();

void PDFMQDecoder::Start(const uint8_t* data, size_t length) {
    data_ = data;
    end_ = data + length;
    next_ = data;
    fed_past_end_ = 0;
    ct_ = 0;
    c_ = static_cast<uint32_t>(ByteAt(next_)) << 16;
    ByteIn();
    c_ <<= 7;
    // Accounts for the 7 bits c_ was just shifted by, keeping the two in step.
    ct_ -= 7;
    a_ = kTop;
}

int PDFMQDecoder::Upper(uint8_t* context) { return Exchange(context, true); }

int PDFMQDecoder::Lower(uint8_t* context) { return Exchange(context, false); }

bool PDFMQHasLzcnt() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = [] {
        unsigned a, b, c, d;
        // __get_cpuid returns 0 where the leaf is not supported, and c is then not read.
        return __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & bit_LZCNT) != 0;
    }();
    return has;
#else
    return false;
#endif
}
