// Lookups built once from the code lists: each table is indexed by the next maxBits bits.
#include <cstring>
#include <vector>

#include "Mp2Dec.h"

namespace mp2 {
namespace {

// Expands the code lists into tables in which one peek at the coming bits gives both a value and
// its code length. Each table is built on first use and only read afterwards. Most readers go
// through Decode, which consumes the code it finds; coefficient lookups get table pointers
// instead, and VlcDct only peeks, so the bits must be skipped separately.
struct Lookup {
    int bits;
    std::vector<VlcEntry> entries;
};

void AddCode(Lookup& t, const char* code, int value) {
    int len = int(strlen(code));
    uint32_t prefix = 0;
    for (int i = 0; i < len; ++i) prefix = prefix * 2 + (code[i] == '1');
    // Every index that begins with the code gets its entry: 011 in an 11-bit table has prefix 3
    // and fills the 256 entries from 768 to 1023. A code must not be longer than t.bits, or the
    // shift count goes negative.
    uint32_t first = prefix << (t.bits - len);
    uint32_t count = 1u << (t.bits - len);
    for (uint32_t i = 0; i < count; ++i) t.entries[first + i] = {int16_t(value), uint8_t(len)};
}

Lookup Build(int bits, const VlcCode* codes) {
    Lookup t{bits, std::vector<VlcEntry>(size_t(1) << bits, VlcEntry{-1, 0})};
    for (; codes->bits; ++codes) AddCode(t, codes->bits, codes->value);
    return t;
}

int Decode(BitReader& br, const Lookup& t) {
    const VlcEntry& e = t.entries[BitPeek(br, t.bits)];
    // Length 0 means no code matched; nothing is consumed then.
    if (e.len == 0) return -1;
    BitSkip(br, e.len);
    return e.value;
}

// The full table is indexed by 16 bits and is too large to stay in the cache; codes of up
// to kDctHeadBits bits (nearly every coefficient) are found in the small head table first.
struct DctLookup {
    std::vector<DctEntry> entries;
    std::vector<DctEntry> head;
};

void BuildHead(DctLookup& d) {
    const int rest = 16 - kDctHeadBits;
    d.head.assign(size_t(1) << kDctHeadBits, DctEntry{0, 0, kDctLonger});
    for (size_t i = 0; i < d.head.size(); ++i) {
        // The first of the 64 full entries that share these 10 bits stands for them all if its
        // code has at most 10 bits. Invalid prefixes keep kDctLonger, so the full table reports
        // them.
        const DctEntry& e = d.entries[i << rest];
        if (e.level != 0 && e.len <= kDctHeadBits) d.head[i] = e;
    }
}

DctLookup BuildDct(const VlcCode* codes, const VlcCode* longCodes) {
    Lookup t = Build(16, codes);
    // Only codes of 14 bits or more are taken from the second list, added to those of the first.
    if (longCodes)
        for (; longCodes->bits; ++longCodes)
            if (strlen(longCodes->bits) >= 14) AddCode(t, longCodes->bits, longCodes->value);
    DctLookup d{std::vector<DctEntry>(t.entries.size(), DctEntry{0, 0, 0}), {}};
    for (size_t i = 0; i < t.entries.size(); ++i) {
        const VlcEntry& e = t.entries[i];
        if (e.len == 0) continue;
        // The run sits in the high byte and the level in the low one: 0x0203 is run 2, level 3.
        // End of block and escape get level 1, since level 0 marks an invalid code.
        int run = uint16_t(e.value) >> 8, level = e.value & 255;
        d.entries[i] = {uint8_t(run), uint8_t(run >= kRunEob ? 1 : level), e.len};
    }
    BuildHead(d);
    return d;
}

const Lookup& MbIncrement() { static const Lookup t = Build(11, kMbIncrementCodes); return t; }
const Lookup& MbTypeI() { static const Lookup t = Build(2, kMbTypeI); return t; }
const Lookup& MbTypeP() { static const Lookup t = Build(6, kMbTypeP); return t; }
const Lookup& MbTypeB() { static const Lookup t = Build(6, kMbTypeB); return t; }
const Lookup& Cbp() { static const Lookup t = Build(9, kCbpCodes); return t; }
const Lookup& Motion() { static const Lookup t = Build(10, kMotionCodes); return t; }
const Lookup& DcLuma() { static const Lookup t = Build(9, kDcLumaCodes); return t; }
const Lookup& DcChroma() { static const Lookup t = Build(10, kDcChromaCodes); return t; }
const DctLookup& DctZero() { static const DctLookup t = BuildDct(kDctCodesZero, nullptr); return t; }
const DctLookup& DctOne() { static const DctLookup t = BuildDct(kDctCodesOne, kDctCodesZero); return t; }

}  // namespace

int VlcMbIncrement(BitReader& br) { return Decode(br, MbIncrement()); }

int VlcMbType(BitReader& br, int pictureType) {
    return Decode(br, pictureType == 1 ? MbTypeI() : pictureType == 2 ? MbTypeP() : MbTypeB());
}

int VlcCbp(BitReader& br) { return Decode(br, Cbp()); }

int VlcMotionCode(BitReader& br, bool* ok) {
    int m = Decode(br, Motion());
    if (m < 0) {
        *ok = false;
        return 0;
    }
    // A sign bit follows nonzero magnitudes only. *ok is written only on failure, so the caller
    // sets it to true beforehand.
    if (m != 0 && BitGet(br, 1)) m = -m;
    return m;
}

int VlcDmv(BitReader& br) {
    // The bits 0, 10 and 11 give 0, 1 and -1.
    if (!BitGet(br, 1)) return 0;
    return BitGet(br, 1) ? -1 : 1;
}

int VlcDcSize(BitReader& br, bool chroma) { return Decode(br, chroma ? DcChroma() : DcLuma()); }

DctTable VlcDctTable(bool tableOne) {
    const DctLookup& t = tableOne ? DctOne() : DctZero();
    return {t.head.data(), t.entries.data()};
}

}  // namespace mp2
