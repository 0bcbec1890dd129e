// What the Korean front-end's modules share inside the component: the fixed work sizes,
// small byte helpers and the normaliser's built-in tables. Every source of the component
// is compiled with EUC-KR as its execution character set, so Korean literals are EUC-KR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "speech/frontend_korean.h"

namespace kor {

constexpr size_t kLetterWork = 512;   // Johab work string of the letter conversions
constexpr int kCopyLimit = 250;       // output bound of the copying passes
constexpr int kInPlaceLimit = 190;    // sentence-end and connective passes stop above it
constexpr int kReplaceLimit = 200;    // user-dictionary rewriting stops before it
constexpr int kDigitRunMax = 40;      // longest digit run

inline unsigned char U(char c) { return static_cast<unsigned char>(c); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsLatin(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
inline bool IsHigh(char c) { return U(c) >= 0x80; }
inline bool IsSpaceByte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// The two bytes at p equal the two-byte character s.
inline bool Is2(const char* p, const char* s) { return p[0] == s[0] && p[0] && p[1] == s[1]; }
// The text at p begins with s (s is not empty).
inline bool StartsWith(const char* p, const char* s) { return std::strncmp(p, s, std::strlen(s)) == 0; }
// The two bytes at p are one of the syllables.
inline bool In(const char* p, std::initializer_list<const char*> syllables) {
    for (const char* s : syllables)
        if (Is2(p, s)) return true;
    return false;
}

// A table row of a key and its reading, with their lengths.
struct Reading {
    const char* key;
    const char* reading;
};

// Built-in tables of the normaliser (normalise_tables.cpp).
extern const Reading kUserDictionary[];
extern const int kUserDictionaryRows;
extern const Reading kOneSpecialNum[];
extern const int kOneSpecialNumRows;
extern const Reading kTwoSpecialNum[];
extern const int kTwoSpecialNumRows;
extern const Reading kSpecial[];
extern const int kSpecialRows;
extern const Reading kSingleHan2[];
extern const int kSingleHan2Rows;
extern const Reading kSingleHan3[];
extern const int kSingleHan3Rows;
extern const Reading kEng2Han[];
extern const int kEng2HanRows;
extern const char* const kEndChar[8];
extern const char* const kEbookText[34];
// The number readers' tables.
extern const Reading kCardinal[110];
extern const Reading kOrdinal[99];
extern const char* const kWithOrdi[];
extern const int kWithOrdiRows;
extern const Reading kClock[34];

// Appends s at out[n] when it fits below limit; the new length, or -1 when it does not.
inline int Append(char* out, int n, const char* s, int limit) {
    int len = static_cast<int>(std::strlen(s));
    if (n + len > limit) return -1;
    std::memcpy(out + n, s, len);
    return n + len;
}

// A tag bigram of the tagged corpus and how often it was seen (generated with the
// widened morpheme list, tools/build_korean_lexicon.py); the transition scores are
// trained from them at build time (tools/kr_tranprob_writer.cpp) into kTrainedTranProb,
// which InitTranProb copies.
struct TagBigram {
    const char* left;
    const char* right;
    int32_t count;
};
extern const TagBigram kTagBigrams[];
extern const int kTagBigramCount;
extern const int32_t kTrainedTranProb[KOR_TAGS][KOR_TAGS];

}  // namespace kor
