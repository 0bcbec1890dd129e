// Pronounceability of a letter-to-sound phone string: the string is parsed into
// syllables around its vowels, onsets and codas taken as far as they form permitted word
// onsets and codas; a phone left outside every syllable makes it unpronounceable, and the
// rules then refuse the word (it is spelled instead).
#include <cstring>

#include "english/eng_pron.h"

extern "C" {

// Symbols in byte order (entry 0 is never searched): the 39 phones, further phones and
// marks that the rules never produce, the frame symbols "$##" and "##$", and "#", the
// boundary between words inside one string. Classes: bit 0 vowel, bit 1 boundary,
// bit 2 not a segment, bit 3 consonant class.
const char const_phon1ax_pcd[63][5] = {
    "", "#", "##$", "$##", "%", "+", "-", ".", "aa", "ae", "ah", "ao", "aw", "ax", "axr", "ay", "b", "ch", "d", "dh", "dx", "eh", "el", "em", "en", "eng", "er", "ey", "f", "g", "hh", "hv", "ih", "ix", "iy", "jh", "k", "kv", "l", "m", "n", "ng", "nx", "ow", "oy", "p", "pau", "pv", "q", "r", "s", "sh", "t", "th", "tq", "uh", "uw", "ux", "v", "w", "y", "z", "zh"
};
const uint8_t const_phon1ax_pcd_ext[63] = {4, 6, 6, 6, 4, 4, 4, 4, 1, 1, 1, 1, 1, 1, 1, 1, 8, 8, 8, 8, 8, 1, 8, 8, 8, 8, 1, 1, 8, 8, 8, 8, 1, 1, 1, 8, 8, 8, 8, 8, 8, 8, 8, 1, 1, 8, 6, 8, 8, 8, 8, 8, 8, 8, 8, 1, 1, 1, 8, 0, 0, 8, 8};
// Onsets: 23 single consonants (decided by rule, never looked up), then the clusters;
// the last cluster's first consonant never comes out of the rules.
const uint8_t CC_init[84][4] = {
    {1, 16, 0, 0},  // b
    {1, 17, 0, 0},  // ch
    {1, 18, 0, 0},  // d
    {1, 19, 0, 0},  // dh
    {1, 28, 0, 0},  // f
    {1, 29, 0, 0},  // g
    {1, 30, 0, 0},  // hh
    {1, 35, 0, 0},  // jh
    {1, 36, 0, 0},  // k
    {1, 38, 0, 0},  // l
    {1, 39, 0, 0},  // m
    {1, 40, 0, 0},  // n
    {1, 45, 0, 0},  // p
    {1, 49, 0, 0},  // r
    {1, 50, 0, 0},  // s
    {1, 51, 0, 0},  // sh
    {1, 52, 0, 0},  // t
    {1, 53, 0, 0},  // th
    {1, 58, 0, 0},  // v
    {1, 59, 0, 0},  // w
    {1, 60, 0, 0},  // y
    {1, 61, 0, 0},  // z
    {1, 62, 0, 0},  // zh
    {2, 16, 38, 0},  // b l
    {2, 16, 49, 0},  // b r
    {2, 16, 60, 0},  // b y
    {2, 18, 49, 0},  // d r
    {2, 18, 59, 0},  // d w
    {2, 18, 60, 0},  // d y
    {2, 28, 38, 0},  // f l
    {2, 28, 49, 0},  // f r
    {2, 28, 60, 0},  // f y
    {2, 29, 38, 0},  // g l
    {2, 29, 49, 0},  // g r
    {2, 29, 59, 0},  // g w
    {2, 29, 60, 0},  // g y
    {2, 30, 59, 0},  // hh w
    {2, 30, 60, 0},  // hh y
    {2, 36, 38, 0},  // k l
    {2, 36, 49, 0},  // k r
    {2, 36, 59, 0},  // k w
    {2, 36, 60, 0},  // k y
    {2, 39, 60, 0},  // m y
    {2, 40, 60, 0},  // n y
    {2, 45, 38, 0},  // p l
    {2, 45, 49, 0},  // p r
    {2, 45, 60, 0},  // p y
    {2, 45, 59, 0},  // p w
    {2, 50, 28, 0},  // s f
    {3, 50, 28, 49},  // s f r
    {2, 50, 36, 0},  // s k
    {3, 50, 36, 38},  // s k l
    {3, 50, 36, 49},  // s k r
    {3, 50, 36, 59},  // s k w
    {3, 50, 36, 60},  // s k y
    {2, 50, 38, 0},  // s l
    {2, 50, 39, 0},  // s m
    {3, 50, 39, 60},  // s m y
    {2, 50, 40, 0},  // s n
    {2, 50, 45, 0},  // s p
    {3, 50, 45, 38},  // s p l
    {3, 50, 45, 49},  // s p r
    {3, 50, 45, 60},  // s p y
    {2, 50, 52, 0},  // s t
    {3, 50, 52, 49},  // s t r
    {3, 50, 52, 60},  // s t y
    {2, 50, 58, 0},  // s v
    {2, 50, 59, 0},  // s w
    {2, 50, 60, 0},  // s y
    {2, 51, 38, 0},  // sh l
    {2, 51, 39, 0},  // sh m
    {2, 51, 40, 0},  // sh n
    {2, 51, 49, 0},  // sh r
    {2, 51, 59, 0},  // sh w
    {2, 52, 49, 0},  // t r
    {2, 52, 59, 0},  // t w
    {2, 52, 60, 0},  // t y
    {2, 53, 49, 0},  // th r
    {2, 53, 59, 0},  // th w
    {2, 53, 60, 0},  // th y
    {2, 58, 60, 0},  // v y
    {2, 59, 60, 0},  // w y
    {2, 31, 60, 0},  // hv y
    {0, 0, 0, 0}};
const uint8_t CC_final[208][6] = {
    {2, 16, 18, 0, 0, 0},  // b d
    {2, 16, 61, 0, 0, 0},  // b z
    {2, 17, 52, 0, 0, 0},  // ch t
    {3, 18, 50, 52, 0, 0},  // d s t
    {2, 18, 53, 0, 0, 0},  // d th
    {3, 18, 53, 50, 0, 0},  // d th s
    {2, 18, 61, 0, 0, 0},  // d z
    {3, 18, 61, 18, 0, 0},  // d z d
    {2, 18, 62, 0, 0, 0},  // d zh
    {3, 18, 62, 18, 0, 0},  // d zh d
    {2, 19, 18, 0, 0, 0},  // dh d
    {2, 19, 61, 0, 0, 0},  // dh z
    {2, 28, 50, 0, 0, 0},  // f s
    {2, 28, 52, 0, 0, 0},  // f t
    {3, 28, 52, 50, 0, 0},  // f t s
    {2, 28, 53, 0, 0, 0},  // f th
    {3, 28, 53, 50, 0, 0},  // f th s
    {2, 29, 18, 0, 0, 0},  // g d
    {2, 29, 61, 0, 0, 0},  // g z
    {2, 35, 18, 0, 0, 0},  // jh d
    {2, 36, 50, 0, 0, 0},  // k s
    {3, 36, 50, 52, 0, 0},  // k s t
    {4, 36, 50, 52, 50, 0},  // k s t s
    {3, 36, 50, 53, 0, 0},  // k s th
    {4, 36, 50, 53, 50, 0},  // k s th s
    {2, 36, 52, 0, 0, 0},  // k t
    {3, 36, 52, 50, 0, 0},  // k t s
    {2, 38, 16, 0, 0, 0},  // l b
    {3, 38, 16, 18, 0, 0},  // l b d
    {3, 38, 16, 61, 0, 0},  // l b z
    {2, 38, 17, 0, 0, 0},  // l ch
    {3, 38, 17, 52, 0, 0},  // l ch t
    {2, 38, 18, 0, 0, 0},  // l d
    {3, 38, 18, 61, 0, 0},  // l d z
    {3, 38, 18, 62, 0, 0},  // l d zh
    {2, 38, 28, 0, 0, 0},  // l f
    {3, 38, 28, 50, 0, 0},  // l f s
    {3, 38, 28, 52, 0, 0},  // l f t
    {3, 38, 28, 53, 0, 0},  // l f th
    {4, 38, 28, 53, 50, 0},  // l f th s
    {2, 38, 35, 0, 0, 0},  // l jh
    {3, 38, 35, 18, 0, 0},  // l jh d
    {2, 38, 36, 0, 0, 0},  // l k
    {3, 38, 36, 50, 0, 0},  // l k s
    {3, 38, 36, 52, 0, 0},  // l k t
    {4, 38, 36, 52, 50, 0},  // l k t s
    {2, 38, 39, 0, 0, 0},  // l m
    {3, 38, 39, 18, 0, 0},  // l m d
    {3, 38, 39, 61, 0, 0},  // l m z
    {2, 38, 40, 0, 0, 0},  // l n
    {3, 38, 40, 18, 0, 0},  // l n d
    {3, 38, 40, 61, 0, 0},  // l n z
    {2, 38, 45, 0, 0, 0},  // l p
    {3, 38, 45, 50, 0, 0},  // l p s
    {3, 38, 45, 52, 0, 0},  // l p t
    {2, 38, 50, 0, 0, 0},  // l s
    {3, 38, 50, 52, 0, 0},  // l s t
    {2, 38, 51, 0, 0, 0},  // l sh
    {3, 38, 51, 52, 0, 0},  // l sh t
    {2, 38, 52, 0, 0, 0},  // l t
    {3, 38, 52, 50, 0, 0},  // l t s
    {4, 38, 52, 50, 52, 0},  // l t s t
    {3, 38, 52, 51, 0, 0},  // l t sh
    {4, 38, 52, 51, 52, 0},  // l t sh t
    {2, 38, 53, 0, 0, 0},  // l th
    {3, 38, 53, 50, 0, 0},  // l th s
    {2, 38, 58, 0, 0, 0},  // l v
    {3, 38, 58, 18, 0, 0},  // l v d
    {3, 38, 58, 61, 0, 0},  // l v z
    {2, 38, 61, 0, 0, 0},  // l z
    {2, 39, 18, 0, 0, 0},  // m d
    {2, 39, 28, 0, 0, 0},  // m f
    {3, 39, 28, 50, 0, 0},  // m f s
    {4, 39, 28, 50, 52, 0},  // m f s t
    {3, 39, 28, 52, 0, 0},  // m f t
    {2, 39, 45, 0, 0, 0},  // m p
    {3, 39, 45, 28, 0, 0},  // m p f
    {4, 39, 45, 28, 50, 0},  // m p f s
    {5, 39, 45, 28, 50, 52},  // m p f s t
    {4, 39, 45, 28, 52, 0},  // m p f t
    {3, 39, 45, 50, 0, 0},  // m p s
    {4, 39, 45, 50, 52, 0},  // m p s t
    {3, 39, 45, 52, 0, 0},  // m p t
    {4, 39, 45, 52, 50, 0},  // m p t s
    {2, 39, 50, 0, 0, 0},  // m s
    {3, 39, 50, 52, 0, 0},  // m s t
    {2, 39, 52, 0, 0, 0},  // m t
    {3, 39, 52, 50, 0, 0},  // m t s
    {2, 39, 53, 0, 0, 0},  // m th
    {2, 39, 61, 0, 0, 0},  // m z
    {2, 40, 17, 0, 0, 0},  // n ch
    {3, 40, 17, 52, 0, 0},  // n ch t
    {2, 40, 18, 0, 0, 0},  // n d
    {3, 40, 18, 53, 0, 0},  // n d th
    {4, 40, 18, 53, 50, 0},  // n d th s
    {3, 40, 18, 61, 0, 0},  // n d z
    {3, 40, 18, 62, 0, 0},  // n d zh
    {2, 40, 35, 0, 0, 0},  // n jh
    {3, 40, 35, 18, 0, 0},  // n jh d
    {2, 40, 50, 0, 0, 0},  // n s
    {3, 40, 50, 52, 0, 0},  // n s t
    {2, 40, 52, 0, 0, 0},  // n t
    {3, 40, 52, 50, 0, 0},  // n t s
    {4, 40, 52, 50, 52, 0},  // n t s t
    {3, 40, 52, 51, 0, 0},  // n t sh
    {4, 40, 52, 51, 52, 0},  // n t sh t
    {3, 40, 52, 53, 0, 0},  // n t th
    {4, 40, 52, 53, 50, 0},  // n t th s
    {2, 40, 53, 0, 0, 0},  // n th
    {3, 40, 53, 50, 0, 0},  // n th s
    {2, 40, 61, 0, 0, 0},  // n z
    {3, 40, 61, 18, 0, 0},  // n z d
    {2, 41, 18, 0, 0, 0},  // ng d
    {2, 41, 36, 0, 0, 0},  // ng k
    {3, 41, 36, 50, 0, 0},  // ng k s
    {4, 41, 36, 50, 52, 0},  // ng k s t
    {3, 41, 36, 52, 0, 0},  // ng k t
    {4, 41, 36, 52, 50, 0},  // ng k t s
    {3, 41, 36, 53, 0, 0},  // ng k th
    {4, 41, 36, 53, 50, 0},  // ng k th s
    {2, 41, 52, 0, 0, 0},  // ng t
    {3, 41, 52, 50, 0, 0},  // ng t s
    {3, 41, 53, 50, 0, 0},  // ng th s
    {2, 41, 53, 0, 0, 0},  // ng th
    {2, 41, 61, 0, 0, 0},  // ng z
    {2, 45, 50, 0, 0, 0},  // p s
    {3, 45, 50, 52, 0, 0},  // p s t
    {2, 45, 52, 0, 0, 0},  // p t
    {3, 45, 52, 50, 0, 0},  // p t s
    {2, 45, 53, 0, 0, 0},  // p th
    {3, 45, 53, 50, 0, 0},  // p th s
    {2, 49, 16, 0, 0, 0},  // r b
    {3, 49, 16, 18, 0, 0},  // r b d
    {3, 49, 16, 61, 0, 0},  // r b z
    {2, 49, 17, 0, 0, 0},  // r ch
    {3, 49, 17, 52, 0, 0},  // r ch t
    {2, 49, 18, 0, 0, 0},  // r d
    {3, 49, 18, 61, 0, 0},  // r d z
    {3, 49, 18, 62, 0, 0},  // r d zh
    {3, 49, 18, 53, 0, 0},  // r d th
    {4, 49, 18, 53, 50, 0},  // r d th s
    {2, 49, 28, 0, 0, 0},  // r f
    {3, 49, 28, 50, 0, 0},  // r f s
    {3, 49, 28, 52, 0, 0},  // r f t
    {2, 49, 29, 0, 0, 0},  // r g
    {3, 49, 29, 61, 0, 0},  // r g z
    {2, 49, 35, 0, 0, 0},  // r jh
    {3, 49, 35, 18, 0, 0},  // r jh d
    {2, 49, 36, 0, 0, 0},  // r k
    {3, 49, 36, 50, 0, 0},  // r k s
    {3, 49, 36, 52, 0, 0},  // r k t
    {4, 49, 36, 52, 50, 0},  // r k t s
    {2, 49, 38, 0, 0, 0},  // r l
    {3, 49, 38, 18, 0, 0},  // r l d
    {4, 49, 38, 18, 61, 0},  // r l d z
    {3, 49, 38, 61, 0, 0},  // r l z
    {2, 49, 39, 0, 0, 0},  // r m
    {3, 49, 39, 18, 0, 0},  // r m d
    {4, 49, 39, 45, 53, 0},  // r m p th
    {3, 49, 39, 53, 0, 0},  // r m th
    {3, 49, 39, 61, 0, 0},  // r m z
    {2, 49, 40, 0, 0, 0},  // r n
    {3, 49, 40, 18, 0, 0},  // r n d
    {3, 49, 40, 52, 0, 0},  // r n t
    {3, 49, 40, 61, 0, 0},  // r n z
    {2, 49, 45, 0, 0, 0},  // r p
    {3, 49, 45, 50, 0, 0},  // r p s
    {3, 49, 45, 52, 0, 0},  // r p t
    {4, 49, 45, 52, 50, 0},  // r p t s
    {2, 49, 50, 0, 0, 0},  // r s
    {3, 49, 50, 36, 0, 0},  // r s k
    {3, 49, 50, 52, 0, 0},  // r s t
    {4, 49, 50, 52, 50, 0},  // r s t s
    {2, 49, 51, 0, 0, 0},  // r sh
    {2, 49, 52, 0, 0, 0},  // r t
    {3, 49, 52, 50, 0, 0},  // r t s
    {4, 49, 52, 50, 52, 0},  // r t s t
    {3, 49, 52, 51, 0, 0},  // r t sh
    {4, 49, 52, 51, 52, 0},  // r t sh t
    {2, 49, 53, 0, 0, 0},  // r th
    {3, 49, 53, 50, 0, 0},  // r th s
    {2, 49, 58, 0, 0, 0},  // r v
    {3, 49, 58, 18, 0, 0},  // r v d
    {3, 49, 58, 61, 0, 0},  // r v z
    {2, 49, 61, 0, 0, 0},  // r z
    {2, 50, 36, 0, 0, 0},  // s k
    {3, 50, 36, 50, 0, 0},  // s k s
    {3, 50, 36, 52, 0, 0},  // s k t
    {2, 50, 45, 0, 0, 0},  // s p
    {3, 50, 45, 50, 0, 0},  // s p s
    {3, 50, 45, 52, 0, 0},  // s p t
    {2, 50, 52, 0, 0, 0},  // s t
    {3, 50, 52, 50, 0, 0},  // s t s
    {2, 51, 52, 0, 0, 0},  // sh t
    {2, 52, 50, 0, 0, 0},  // t s
    {3, 52, 50, 52, 0, 0},  // t s t
    {2, 52, 51, 0, 0, 0},  // t sh
    {3, 52, 51, 52, 0, 0},  // t sh t
    {2, 52, 53, 0, 0, 0},  // t th
    {3, 52, 53, 50, 0, 0},  // t th s
    {2, 53, 50, 0, 0, 0},  // th s
    {2, 53, 52, 0, 0, 0},  // th t
    {2, 58, 18, 0, 0, 0},  // v d
    {3, 58, 18, 61, 0, 0},  // v d z
    {2, 58, 61, 0, 0, 0},  // v z
    {2, 61, 18, 0, 0, 0},  // z d
    {2, 62, 18, 0, 0, 0},  // zh d
    {0, 0, 0, 0, 0, 0}};
const int n_CC_inits = 83;
const int n_CC_final = 207;

}  // extern "C"

namespace {

constexpr int kMaxCodes = 127;
constexpr int kMaxSyllables = 24;
constexpr uint8_t kVowel = 1, kBoundary = 2, kNotSegment = 4;

char s_framed[256];
int8_t s_codes[1 + kMaxCodes];

// The parse of one word; position 0 of the segment arrays holds the count.
struct Parse {
    uint8_t segment[1 + kMaxCodes];
    uint8_t boundary[1 + kMaxCodes];
    uint8_t owner[1 + kMaxCodes];
    int32_t syllable[kMaxSyllables][3];  // nucleus, first, last
    int32_t count;
} s_parse;

int WordBoundary() {
    static const int code = nVen_get_phon1ax_pcd_index("#");
    return code;
}
int Ng() {
    static const int code = nVen_get_phon1ax_pcd_index("ng");
    return code;
}

bool IsVowelCode(int code) { return const_phon1ax_pcd_ext[code] & kVowel; }

int OkInit(const uint8_t* seg, int first, int last) {
    if (first < 1 || last < 1 || static_cast<unsigned>(last - first) > 2) return 0;
    if (first == last) return !IsVowelCode(seg[first]) && seg[first] != Ng();
    int n = last - first + 1;
    for (int r = 0; r < n_CC_inits; ++r) {
        if (CC_init[r][0] != n) continue;
        bool same = true;
        for (int k = 0; k < n && same; ++k) same = CC_init[r][1 + k] == seg[first + k];
        if (same) return 1;
    }
    return 0;
}

int OkFinal(const uint8_t* seg, int first, int last) {
    int m = seg[0];
    if (m < first || m < last || first > last || first < 1) return 0;
    if (first == last) return !IsVowelCode(seg[first]);
    int n = last - first + 1;
    if (n > 5) return 0;
    for (int r = 0; r < n_CC_final; ++r) {
        if (CC_final[r][0] != n) continue;
        bool same = true;
        for (int k = 0; k < n && same; ++k) same = CC_final[r][1 + k] == seg[first + k];
        if (same) return 1;
    }
    return 0;
}

// None of the segments low + 1 .. high + 1 follows a word boundary.
int NoWordBoundLeft(const uint8_t* boundaries, int low, int high) {
    for (int j = low + 1; j <= high + 1; ++j)
        if (j >= 1 && j <= kMaxCodes && boundaries[j] == WordBoundary()) return 0;
    return 1;
}
int NoWordBoundRight(const uint8_t* boundaries, int from, int to) {
    for (int j = from; j <= to; ++j)
        if (j >= 1 && j <= kMaxCodes && boundaries[j] == WordBoundary()) return 0;
    return 1;
}

}  // namespace

extern "C" {

int nVen_get_phon1ax_pcd_index(const char* name) {
    int low = 1, high = 62;
    while (low <= high) {
        int mid = (low + high) / 2;
        int c = std::strcmp(name, const_phon1ax_pcd[mid]);
        if (c == 0) return mid;
        if (c > 0) low = mid + 1;
        else high = mid - 1;
    }
    return -1;
}

int nVen_getPhonArray(const char* text, int8_t* codes) {
    int n = 0;
    const char* p = text;
    for (;;) {
        while (*p != '\0' && static_cast<signed char>(*p) <= 32) ++p;
        if (*p == '\0') break;
        const char* start = p;
        while (*p != '\0' && static_cast<signed char>(*p) > 32) ++p;
        size_t len = static_cast<size_t>(p - start);
        char name[5];
        if (len >= sizeof name) continue;  // longer than any symbol
        std::memcpy(name, start, len);
        name[len] = '\0';
        int c = nVen_get_phon1ax_pcd_index(name);
        if (c < 0) continue;
        // The count is one signed byte: a longer string is refused by the caller.
        if (n == kMaxCodes) {
            codes[0] = -1;
            return -1;
        }
        codes[1 + n++] = static_cast<int8_t>(c);
    }
    codes[0] = static_cast<int8_t>(n);
    return n;
}

int nVen_ok_init_cluster2(const uint8_t* segments, int first, int last) { return OkInit(segments, first, last); }
int nVen_ok_final_cluster2(const uint8_t* segments, int first, int last) { return OkFinal(segments, first, last); }
int nVen_no_word_boundl(const uint8_t* boundaries, int low, int high) { return NoWordBoundLeft(boundaries, low, high); }
int nVen_no_word_boundr(const uint8_t* boundaries, int from, int to) { return NoWordBoundRight(boundaries, from, to); }

int nVen_stranded_segment(const void* record) {
    const Parse* p = static_cast<const Parse*>(record);
    for (int j = 1; j <= p->segment[0]; ++j)
        if (p->owner[j] == 0) return 1;
    return 0;
}

int nVen_isPronounceablePhon_1(const int8_t* codes) {
    Parse& p = s_parse;
    std::memset(&p, 0, sizeof p);
    if (codes[0] < 0) return 0;
    int m = 0, current = 0;
    for (int i = 1; i <= codes[0]; ++i) {
        int c = codes[i];
        if (c < 0 || c >= 63) continue;
        if (const_phon1ax_pcd_ext[c] & kNotSegment) {
            if (const_phon1ax_pcd_ext[c] & kBoundary) current = c;
            continue;
        }
        ++m;
        p.segment[m] = static_cast<uint8_t>(c);
        p.boundary[m] = static_cast<uint8_t>(current);
    }
    p.segment[0] = static_cast<uint8_t>(m);
    int n = 0;
    for (int j = 1; j <= m && n < kMaxSyllables; ++j) {
        if (!IsVowelCode(p.segment[j])) continue;
        p.syllable[n][0] = j;
        p.owner[j] = static_cast<uint8_t>(n + 1);
        ++n;
    }
    p.count = n;
    for (int s = 0; s < n; ++s) {
        int N = p.syllable[s][0];
        int i = N - 1;
        while (OkInit(p.segment, i, N - 1) && NoWordBoundLeft(p.boundary, i, N - 1)) --i;
        for (int j = i + 1; j < N; ++j) p.owner[j] = static_cast<uint8_t>(s + 1);
        p.syllable[s][1] = i + 1;
    }
    for (int s = 0; s < n; ++s) {
        int N = p.syllable[s][0];
        int e = N;
        for (int j = N + 1; j <= m && p.owner[j] == 0 && NoWordBoundRight(p.boundary, N + 1, j); ++j) e = j;
        while (e >= N + 1 && !OkFinal(p.segment, N + 1, e)) --e;
        if (e >= N + 1) {
            for (int j = N + 1; j <= e; ++j) p.owner[j] = static_cast<uint8_t>(s + 1);
            p.syllable[s][2] = e;
        } else {
            p.syllable[s][2] = N;
        }
    }
    return nVen_stranded_segment(&p) ? 0 : 1;
}

int nVen_isPronounceablePhon(const char* phones) {
    // A string that cannot be framed in the buffer is longer than any the rules let
    // through: refused.
    size_t len = std::strlen(phones);
    if (len + 8 >= sizeof s_framed) return 0;
    std::memcpy(s_framed, "$## ", 4);
    std::memcpy(s_framed + 4, phones, len);
    std::memcpy(s_framed + 4 + len, " ##$", 5);
    if (nVen_getPhonArray(s_framed, s_codes) < 0) return 0;
    return nVen_isPronounceablePhon_1(s_codes);
}

}  // extern "C"
