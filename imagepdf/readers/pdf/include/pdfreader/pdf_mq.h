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
// The same by whole context byte: Qe (in the upper half, as the decoder's registers hold
// it) and the context byte after each symbol. A byte past the table's states (a damaged
// context) acts as the last state.
struct PDFMQByteState {
    uint32_t qe;
    uint8_t mps, lps;
};
struct PDFMQByteStates {
    PDFMQByteState s[256];
};
extern const PDFMQByteStates kPDFMQByteStates;

// A context as a word, for decoders whose hot loops decide many symbols in a row: the
// context byte in bits 0-7 beside its Qe in the upper half, so a decision needs no look-up
// before its comparison (the next words come from the table only on renormalisation).
struct PDFMQWordState {
    uint32_t after[2];   // the context word after the more (0) and the less (1) probable symbol
};
struct PDFMQWordStates {
    PDFMQWordState s[256];
};
extern const PDFMQWordStates kPDFMQWordStates;
// The context word of a context byte.
inline uint32_t PDFMQWord(uint8_t context) { return kPDFMQByteStates.s[context].qe | context; }

// True where the processor counts leading zeros in one instruction (LZCNT): every
// decision ends in such a count on the path the next decision waits for, and BSR with its
// correction takes several cycles more, so hot decoders may be built for it as well.
bool PDFMQHasLzcnt();

class PDFMQDecoder {
public:
    // Starts decoding data[0..length); the bytes are borrowed, not copied.
    void Start(const uint8_t* data, size_t length);
    // The more probable symbol without renormalisation is the common case, kept inline.
    int Decode(uint8_t* context) { return DecodeWith<false>(context); }
    // The whole decision inline, renormalisation included, for hot loops that work on a
    // local copy of the decoder: with no call taking its address the registers stay in
    // machine registers, and stores through the loop's pointers cannot alias them.
    [[gnu::always_inline]] int DecodeInline(uint8_t* context) { return DecodeWith<true>(context); }
    // The same on a context word (see PDFMQWord).
    [[gnu::always_inline]] int DecodeInline(uint32_t* context) {
        const uint32_t word = *context, qe = word & 0xFFFF0000u;
        a_ -= qe;
        if (c_ >= qe) {
            c_ -= qe;
            if (a_ & kTop) return word & 1;
            const bool lps = a_ < qe;
            *context = kPDFMQWordStates.s[word & 0xFF].after[lps];
            Renormalise();
            return (word & 1) ^ lps;
        }
        const bool lps = a_ >= qe;
        *context = kPDFMQWordStates.s[word & 0xFF].after[lps];
        a_ = qe;
        Renormalise();
        return (word & 1) ^ lps;
    }
    // The same with no branch on the symbol, for symbols a branch would often mispredict
    // (refinement bits and signs, near even odds; significance in busy blocks), where that
    // costs more than the arithmetic. The context word is the caller's, so that a few
    // contexts can stay in machine registers.
    [[gnu::always_inline]] int DecodeFlat(uint32_t& word) {
        const uint32_t w = word, qe = w & 0xFFFF0000u;
        const uint32_t a = a_ - qe;
        // Masks rather than conditions, which the compiler may turn back into branches.
        // Upper: the less probable symbol when the upper sub-interval is the smaller one;
        // lower: when it is not. Only a renormalisation moves the context on.
        const uint32_t lps = static_cast<uint32_t>(c_ >= qe) ^ static_cast<uint32_t>(a >= qe);
        TakeSubInterval(qe, a);
        const uint32_t keep = 0u - (a_ >> 31);
        const uint32_t next = kPDFMQWordStates.s[w & 0xFF].after[lps];
        word = next ^ ((next ^ w) & keep);
        const int n = __builtin_clz(a_);
        if (ct_ < n) [[unlikely]] {
            // Topped up to 9-16 bits at once: half as many refills as one byte at a time
            // (the register's low half has room for two; it reads ahead by a byte, which
            // only Position and Exhausted could see, and their users do not decide flat).
            while (ct_ <= 8) ByteIn();
            if (ct_ < n) {
                Renormalise();
                return static_cast<int>((w & 1) ^ lps);
            }
        }
        a_ <<= n;
        c_ <<= n;
        ct_ -= n;
        return static_cast<int>((w & 1) ^ lps);
    }
    // The same on a context byte, reading its input exactly as Decode does (no read-ahead,
    // so Position and Exhausted see what they would after Decode): for runs of near-even
    // decisions such as symbol IDs and the magnitude bits of integers.
    [[gnu::always_inline]] int DecodeFlat(uint8_t* context) {
        const uint8_t cx = *context;
        const PDFMQByteState& s = kPDFMQByteStates.s[cx];
        const uint32_t qe = s.qe, a = a_ - qe;
        const uint32_t upper = 0u - static_cast<uint32_t>(c_ >= qe);
        c_ -= qe & upper;
        const uint32_t lps = (upper & 1) ^ static_cast<uint32_t>(a >= qe);
        a_ = qe ^ ((a ^ qe) & upper);
        // Only a renormalisation moves the context on; the lower sub-interval always has one.
        const uint32_t lps_mask = 0u - lps, keep = 0u - (a_ >> 31);
        const uint32_t next = s.mps ^ ((s.mps ^ s.lps) & lps_mask);
        *context = static_cast<uint8_t>(next ^ ((next ^ cx) & keep));
        const int n = __builtin_clz(a_);
        if (ct_ >= n) {
            a_ <<= n;
            c_ <<= n;
            ct_ -= n;
        } else {
            Renormalise();
        }
        return static_cast<int>((cx & 1) ^ lps);
    }
    // The same on a context whose word (PDFMQWord of its byte) the caller has loaded, for
    // decoders whose next context is known only from this symbol: they load both
    // candidates' words while this decision is made, and the next decision then waits on
    // this one through a select rather than through loads of its context and its Qe.
    [[gnu::always_inline]] int DecodeFlatWord(uint8_t* context, uint32_t word) {
        const uint32_t qe = word & 0xFFFF0000u;
        const uint32_t a = a_ - qe;
        const uint32_t lps = static_cast<uint32_t>(c_ >= qe) ^ static_cast<uint32_t>(a >= qe);
        TakeSubInterval(qe, a);
        const uint32_t keep = 0u - (a_ >> 31);
        const uint32_t next = kPDFMQWordStates.s[word & 0xFF].after[lps];
        *context = static_cast<uint8_t>(next ^ ((next ^ word) & keep));
        int n = __builtin_clz(a_);
        // Near-even symbols renormalise nearly every time and use up the register's bits
        // every few decisions: the shifts are taken in at most three pieces, a byte read
        // between them exactly where one at a time would read it (when the bits run out
        // and more shifts remain), rather than bit by bit.
        while (ct_ < n) [[unlikely]] {
            a_ <<= ct_;
            c_ <<= ct_;
            n -= ct_;
            ct_ = 0;
            ByteIn();
        }
        a_ <<= n;
        c_ <<= n;
        ct_ -= n;
        return static_cast<int>((word & 1) ^ lps);
    }
    // n decisions in a row on one context that stays as it is: when the registers show
    // that each would take the upper sub-interval with no renormalisation (so each gives
    // the context's more probable symbol), all n are taken at once, the registers moving
    // as the n decisions would move them, and the result is true; false changes nothing.
    [[gnu::always_inline]] bool DecodeMpsRun(uint8_t context, int n) {
        const uint64_t run = static_cast<uint64_t>(kPDFMQByteStates.s[context].qe) * static_cast<uint64_t>(n);
        if (c_ < run || a_ < run + kTop) return false;
        a_ -= static_cast<uint32_t>(run);
        c_ -= static_cast<uint32_t>(run);
        return true;
    }
    // Bytes consumed so far (the position of the next unread byte).
    size_t Position() const { return static_cast<size_t>(next_ - data_); }
    // True once the decoder has been fed well past its data (or a marker): what it decodes
    // from then on carries no information, so a region can stop there.
    bool Exhausted() const { return fed_past_end_ > 16; }

private:
    // The registers on the sub-interval the code register falls in, a = interval - qe being
    // the upper one's size: two conditional moves on one comparison, the shortest way to
    // what the next decision waits on (GCC makes masks or branches of any C++ form).
    [[gnu::always_inline]] void TakeSubInterval(uint32_t qe, uint32_t a) {
#if defined(__x86_64__) || defined(__i386__)
        uint32_t interval = qe, code = c_;
        const uint32_t reduced = c_ - qe;
        asm("cmpl %[qe], %[c]\n\tcmovael %[a], %[interval]\n\tcmovael %[reduced], %[code]"
            : [interval] "+r"(interval), [code] "+r"(code)
            : [qe] "r"(qe), [c] "r"(c_), [a] "r"(a), [reduced] "r"(reduced)
            : "cc");
        a_ = interval;
        c_ = code;
#else
        const uint32_t upper = 0u - static_cast<uint32_t>(c_ >= qe);
        c_ -= qe & upper;
        a_ = qe ^ ((a ^ qe) & upper);
#endif
    }
    template <bool kInline>
    [[gnu::always_inline]] int DecodeWith(uint8_t* context) {
        const uint32_t qe = kPDFMQByteStates.s[*context].qe;
        a_ -= qe;
        if (c_ >= qe) {
            c_ -= qe;
            if (a_ & kTop) return *context & 1;
            if constexpr (kInline) return Exchange(context, true);
            else return Upper(context);
        }
        if constexpr (kInline) return Exchange(context, false);
        else return Lower(context);
    }
    int Upper(uint8_t* context);
    int Lower(uint8_t* context);
    // The interval and code register have been reduced by Qe; this finishes the exchange on
    // the upper (code at or above Qe) or lower sub-interval and renormalises. The less
    // probable symbol is decoded when the upper sub-interval is the smaller one, or the
    // lower is not.
    [[gnu::always_inline]] int Exchange(uint8_t* context, bool upper) {
        const uint8_t cx = *context;
        const PDFMQByteState& s = kPDFMQByteStates.s[cx];
        const bool lps = (a_ < s.qe) == upper;
        *context = lps ? s.lps : s.mps;
        if (!upper) a_ = s.qe;
        Renormalise();
        return (cx & 1) ^ lps;
    }
    [[gnu::always_inline]] void Renormalise() {
        // All the shifts at once while the code register holds the bits they need (the
        // interval is never 0 here).
        const int n = __builtin_clz(a_);
        if (ct_ >= n) {
            a_ <<= n;
            c_ <<= n;
            ct_ -= n;
            return;
        }
        do {
            if (ct_ == 0) ByteIn();
            a_ <<= 1;
            c_ <<= 1;
            --ct_;
        } while (!(a_ & kTop));
    }
    // The next byte's bits go right below the ct_ bits the register holds (at most 8).
    [[gnu::always_inline]] void ByteIn() {
        const int at = 8 - ct_;
        if (ByteAt(next_) == 0xFF) {
            // A marker (or the end of the data) stops the input: 1 bits are fed from then on.
            if (ByteAfter(next_) > 0x8F) {
                c_ += 0xFFu << at;
                ct_ += 8;
                if (fed_past_end_ <= 16) ++fed_past_end_;
            } else {
                ++next_;
                c_ += static_cast<uint32_t>(ByteAt(next_)) << (at + 1);
                ct_ += 7;
            }
        } else {
            ++next_;
            c_ += static_cast<uint32_t>(ByteAt(next_)) << at;
            ct_ += 8;
        }
    }
    // The input never moves past its end, where it reads as 0xFF.
    uint8_t ByteAt(const uint8_t* p) const { return p < end_ ? *p : 0xFF; }
    // The byte after p, by distance: p may be the end (or null, for empty data), where
    // p + 1 would point nowhere.
    uint8_t ByteAfter(const uint8_t* p) const { return end_ - p > 1 ? p[1] : 0xFF; }

    static constexpr uint32_t kTop = 0x80000000u;   // the interval's bit 0x8000

    const uint8_t* data_ = nullptr;
    const uint8_t* end_ = nullptr;
    const uint8_t* next_ = nullptr;   // the byte last read into the code register
    uint32_t c_ = 0;   // the code register: its upper half is compared with the interval
    uint32_t a_ = 0;   // the interval, in the upper half
    int ct_ = 0;
    int fed_past_end_ = 0;
};

