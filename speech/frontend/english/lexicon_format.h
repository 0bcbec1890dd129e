// The byte layout of the lexicon files (us_dic.dat, uk_dic.dat and the French fr_dic.dat)
// and each language's perfect-hash constants. Read by the lexicon lookups of both
// front-ends and by the fixture writer in tools/.
//
//   offset                     size        meaning
//   0                          4           content start (absolute), int32 LE
//   4                          4           hash start (absolute), int32 LE
//   8                          4           key start (absolute), int32 LE
//   hash start + 8 x h         4 + 4       slot h: key offset (from key start), content
//                                          offset (from content start), int32 LE each
//   key start + key offset     <= 40       converted key, NUL-terminated
//   content start + offset     <= 80       entry text, NUL-terminated
//   key start + tables at      1,024       scramble table: 256 int32 LE
//   that + 1,024               tab size    tab table: one scramble index per byte
//
// The distance from the key start to the scramble table is a constant of the reader, not
// recorded in the file. The three areas may lie in any order.
#pragma once

#include <cstdint>

namespace nven::lex {

struct LexiconParams {
    uint32_t slots;        // slot count; hash values 0..slots-1
    uint32_t initval;      // lookup2 initial value
    uint32_t tabMask;      // tab size - 1
    uint32_t shift;        // right shift of the lookup2 value XORed into the slot
    int32_t tablesAt;      // key start + tablesAt: the scramble table
};

inline constexpr LexiconParams kUS{21190, 0xE3779B90u, 8192 - 1, 19, 119067};
inline constexpr LexiconParams kUK{19713, 0xCEF4DD95u, 8192 - 1, 20, 107873};
inline constexpr LexiconParams kFrench{38277, 0x30BD63DCu, 16384 - 1, 19, 242001};

inline constexpr int kHeadSize = 12;
inline constexpr int kSlotSize = 8;
inline constexpr int kScrambleCount = 256;
inline constexpr int kScrambleBytes = kScrambleCount * 4;
inline constexpr int kMaxTabSize = 16384;
inline constexpr int kKeyField = 40;     // 39 bytes and the NUL
inline constexpr int kEntryField = 80;   // 79 bytes and the NUL
inline constexpr int kMaxKeyWord = 60;   // characters of a word that make its key
inline constexpr int kPairRows = 127;    // pair row k packs into the byte 0x81 + k
inline constexpr unsigned kPairBase = 0x81;

}  // namespace nven::lex
