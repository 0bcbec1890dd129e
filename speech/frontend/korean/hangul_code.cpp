// Hangul code forms: the EUC-KR/CP949 text, the Johab codes (bit fields of initial,
// vowel and final) and the analyser's letter strings, one ASCII letter per jamo. The
// KS X 1001 and CP949 tables follow from the Unicode order of the 11,172 syllables, in
// which both code sets list theirs; which syllables KS X 1001 has and the readings of its
// Hanja are generated data (hangul_code_data.inc).
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "korean_internal.h"
#include "speech/frontend_korean.h"

namespace {

#include "hangul_code_data.inc"

// Indexed by the Unicode vowel number 0 to 20. The Johab vowel codes have gaps (8, 9, 16, 17, 24
// and 25 are not used), so they are looked up and not computed. The same codes index Jungs.
constexpr int kJohabVowel[21] = {3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15,
                                 18, 19, 20, 21, 22, 23, 26, 27, 28, 29};

// Johab of the Unicode syllable with index i (0..11171).
constexpr uint16_t JohabOfSyllable(int i) {
    // A block of 588 syllables (21 vowels of 28 finals) shares one initial, and the initial codes
    // start at 2.
    int initial = i / 588 + 2;
    int vowel = kJohabVowel[i % 588 / 28];
    int final = i % 28;
    // Code 1 means no final and code 18 is skipped, so finals 1 to 16 move up by one and 17 to 27
    // by two.
    final = final == 0 ? 1 : final <= 16 ? final + 1 : final + 2;
    // Index 0 gives 2, 3 and 1, packed as 0x8861; index 11171 gives 20, 29 and 29, packed as
    // 0xD3BD. Bit 15 is set in every code, which is how the readers below tell a two-byte code
    // from ASCII.
    return static_cast<uint16_t>(0x8000 | initial << 10 | vowel << 5 | final);
}

// One bit per syllable, lowest bit first: syllable 10 is bit 2 of byte 1.
constexpr bool InKs(int i) { return kKsSyllableBits[i >> 3] >> (i & 7) & 1; }

// Collects the Johab codes of the syllables inside (Ks true) or outside KS X 1001. All three Johab
// fields grow with the Unicode index, so the result is strictly ascending, which the binary
// searches rely on. N must equal the number of matches: a larger count would index past the array
// and fail to compile, a smaller one would leave zeros at the end.
template <bool Ks, size_t N>
constexpr std::array<uint16_t, N> SyllableTable() {
    std::array<uint16_t, N> t{};
    size_t n = 0;
    for (int i = 0; i < 11172; ++i)
        if (InKs(i) == Ks) t[n++] = JohabOfSyllable(i);
    return t;
}

// The compatibility jamo in KS X 1001 order: consonants by their initial code (0 when
// they are only a compound final) and final code, then the vowels.
constexpr std::array<int32_t, KOR_SINGLE_JAMO> JamoTable() {
    // Each pair is initial code, then final code; the final code is read only when the initial is
    // 0.
    constexpr int kConsonant[30][2] = {
        {2, 0}, {3, 0}, {0, 4}, {4, 0}, {0, 6}, {0, 7}, {5, 0}, {6, 0}, {7, 0}, {0, 10},
        {0, 11}, {0, 12}, {0, 13}, {0, 14}, {0, 15}, {0, 16}, {8, 0}, {9, 0}, {10, 0}, {0, 20},
        {11, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 0}, {18, 0}, {19, 0}, {20, 0}};
    std::array<int32_t, KOR_SINGLE_JAMO> t{};
    // 0x41 is vowel 2 (none) with final 1 (none), so {2, 0} becomes 0x8841. A compound final takes
    // initial 1 and vowel 2 instead: {0, 4} becomes 0x8444.
    for (int i = 0; i < 30; ++i)
        t[i] = kConsonant[i][0] ? 0x8000 | kConsonant[i][0] << 10 | 0x41 : 0x8440 | kConsonant[i][1];
    // A lone vowel has initial 1 and final 1; the first one, vowel code 3, is 0x8461.
    for (int i = 0; i < 21; ++i) t[30 + i] = 0x8401 | kJohabVowel[i] << 5;
    return t;
}

template <typename To, typename From, size_t N>
constexpr std::array<To, N> Widen(const std::array<From, N>& from) {
    std::array<To, N> t{};
    for (size_t i = 0; i < N; ++i) t[i] = static_cast<To>(from[i]);
    return t;
}

// Shared source of the two exported syllable tables and of PtdTable, so their indexes agree.
constexpr std::array<uint16_t, KOR_KS_SYLLABLES> kKs = SyllableTable<true, KOR_KS_SYLLABLES>();

// Builds a flat table from KS code to Johab bytes, two bytes per cell with the high byte first.
// Hanja cells hold the Johab code of their reading, so conversion_New needs no separate path for
// them.
constexpr std::array<uint8_t, KOR_PTD_ROWS * KOR_PTD_COLUMNS * 2> PtdTable() {
    std::array<uint8_t, KOR_PTD_ROWS * KOR_PTD_COLUMNS * 2> t{};
    for (int row = 0; row < KOR_PTD_ROWS; ++row) {
        for (int column = 0; column < KOR_PTD_COLUMNS; ++column) {
            // Columns count from 0xA0, one before the first valid trail, so column 0 stays blank
            // and a trail's column is simply trail - 0xA0.
            int lead = 0xB0 + row, trail = 0xA0 + column;
            int code = 0x2020;  // two spaces: the unused columns and row 0xC9
            if (trail >= 0xA1 && trail <= 0xFE) {
                int index = trail - 0xA1;
                // Leads 0xB0 to 0xC8 are the syllable rows, 94 to a row. From 0xCA on,
                // kHanjaReading gives an index into kKs, not a code.
                if (lead <= 0xC8) code = kKs[(lead - 0xB0) * 94 + index];
                else if (lead >= 0xCA) code = kKs[kHanjaReading[(lead - 0xCA) * 94 + index]];
            }
            t[(row * KOR_PTD_COLUMNS + column) * 2] = static_cast<uint8_t>(code >> 8);
            t[(row * KOR_PTD_COLUMNS + column) * 2 + 1] = static_cast<uint8_t>(code);
        }
    }
    return t;
}

// Shift 10 takes the initial, 5 the vowel and 0 the final. The result is 0 to 31, so it can index
// the 32-entry letter tables without a check.
int Field(int code, int shift) { return code >> shift & 0x1F; }

// High byte first, so the byte with the top bit set leads the pair in the text.
void Put16(char* dst, int code) {
    dst[0] = static_cast<char>(code >> 8);
    dst[1] = static_cast<char>(code);
}

// Plain char may be signed; without the cast a lead such as 0xB0 would be negative and fail every
// range test.
unsigned char Byte(const char* s, size_t i) { return static_cast<unsigned char>(s[i]); }

// The index found is the Johab field value. A one-letter entry is matched by passing '\0' as
// second, and empty entries are skipped. FindLetters(Jungs, 'w', 'a') gives 14.
int FindLetters(const char (*table)[3], char first, char second) {
    for (int i = 0; i < 32; ++i)
        if (table[i][0] && table[i][0] == first && table[i][1] == second) return i;
    return -1;
}

}  // namespace

extern "C" {

// The index is (lead - 0xB0) * 94 + trail - 0xA1. Ksc2Combi_tts and Combi2Ksc use this table;
// Binary and KS2TG use the 32-bit one with the same order.
const std::array<uint16_t, KOR_KS_SYLLABLES> g_asKsTbl = kKs;
const std::array<int32_t, KOR_KS_SYLLABLES> KStbl = Widen<int32_t>(kKs);
// Ordered by KS X 1001 position and not by value (0x8841, 0x8C41, 0x8444, ...), so lookups by
// Johab code go through it linearly.
const std::array<int32_t, KOR_SINGLE_JAMO> SingleTable = JamoTable();
const std::array<int32_t, KOR_SINGLE_JAMO> SGtbl = JamoTable();
// The syllables KS X 1001 lacks, in the order ExtendedIndex counts them.
const std::array<uint16_t, KOR_EXT_SYLLABLES> g_asExtKsTbl = SyllableTable<false, KOR_EXT_SYLLABLES>();
const std::array<uint8_t, KOR_PTD_ROWS * KOR_PTD_COLUMNS * 2> PTD = PtdTable();

// Indexed by the Johab initial field. Entry 13 is the silent initial and is empty like the unused
// codes, so it writes no letter.
const char Chos[32][3] = {"", "", "g", "q", "n", "d", "f", "l", "m", "b", "r",
                          "s", "v", "", "j", "z", "c", "k", "t", "p", "h"};
const char Jungs[32][3] = {"", "", "", "a", "8", "ya", "y8", "e", "", "", "9",
                           "ye", "y9", "o", "wa", "w8", "", "", "wi", "yo", "u", "we",
                           "w9", "wu", "", "", "yu", "_", "yi", "i"};
// Finals are upper case where initials are lower case; that is how a letter string shows where a
// syllable ends. Compound finals take two letters.
const char Jongs[32][3] = {"", "", "G", "Q", "GS", "N", "NJ", "NH", "D", "L", "LG",
                           "LM", "LB", "LS", "LT", "LP", "LH", "M", "", "B", "BS", "S",
                           "V", "*", "J", "C", "K", "T", "P", "H"};
// Six position units per letter.
const uint8_t lenCho[32] = {0, 0, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 0, 6, 6, 6, 6, 6, 6, 6};
// Parallel to Jungs: 6 for a one-letter vowel, 12 for a two-letter one, 0 for an unused code.
const uint8_t lenJung[32] = {0, 0, 0, 6, 6, 12, 12, 6, 0, 0, 6, 12, 12, 6, 12, 12, 0, 0,
                             12, 12, 6, 12, 12, 12, 0, 0, 12, 6, 12, 6};
const uint8_t lenJong[32] = {0, 0, 6, 6, 12, 6, 12, 12, 6, 6, 12, 12, 12, 12, 12, 12, 12,
                             6, 0, 6, 12, 6, 6, 6, 6, 6, 6, 6, 6, 6};
const char Is_cho[] = "ghqndlmbrsvfjzcktp";
const char Is_half[] = "wy";
const char Is_jung[] = "aeoui_89";
const char Is_jong[] = "NDLMBSJG*CPHQVTK";
const char Is_head[] = "NLBM";
// The row is the whattype of the current letter and the column that of the next one; the digit is
// the action KimmoToJohab takes. A '0' refuses the text, as when an initial is not followed by a
// vowel.
const char act_tbl[5][6] = {"05500", "13311", "88818", "99949", "66666"};

int inputCode = 0;
int outputCode = 0;
// The converters in use start out matching code 0. They are process-wide, so a change through
// InputHanCode or OutputHanCode is seen by every caller.
int (*han2kimmo)(const char*, char*) = ks2kimmo;
int (*kimmo2han)(const char*, char*) = kimmo2ks;

// Gives the row or column of act_tbl: 0 initial, 1 half vowel, 2 vowel, 3 final, 4 anything else.
// The terminator is tested first because strchr would find it at the end of any set.
int whattype(char letter) {
    if (letter == '\0') return 4;
    if (std::strchr(Is_jung, letter)) return 2;
    if (std::strchr(Is_cho, letter)) return 0;
    if (std::strchr(Is_half, letter)) return 1;
    if (std::strchr(Is_jong, letter)) return 3;
    return 4;
}

// Row 0xA4 holds the jamo; other codes are taken as syllables. A result of 0 means no code, which
// cannot clash with a Johab code since those have bit 15 set.
int Ksc2Combi_tts(int code) {
    int lead = code >> 8 & 0xFF, trail = code & 0xFF;
    if (lead == 0xA4) {
        int index = trail - 0xA1;
        return index >= 0 && index < KOR_SINGLE_JAMO ? SingleTable[index] : 0;
    }
    // 0x4141 is 0xB0 * 94 + 0xA1, so 0xB0A1 gives index 0 and 0xB1A2 gives 95.
    int index = lead * 94 + trail - 0x4141;
    return index >= 0 && index < KOR_KS_SYLLABLES ? g_asKsTbl[index] : 0;
}

// The table must be ascending and hold KOR_KS_SYLLABLES entries; -1 means the code is absent.
int binsearch(const uint16_t* table, int code) {
    int low = 0, high = KOR_KS_SYLLABLES - 1;
    while (low <= high) {
        int middle = low + (high - low) / 2;
        if (table[middle] == code) return middle;
        if (table[middle] < code) low = middle + 1;
        else high = middle - 1;
    }
    return -1;
}

// Inverse of Ksc2Combi_tts: syllables first, then jamo, and 0 when the Johab code has no KS
// counterpart.
int Combi2Ksc(int code) {
    int i = binsearch(g_asKsTbl.data(), code);
    if (i >= 0) return (0xB0 + i / 94) * 256 + 0xA1 + i % 94;
    for (int j = 0; j < KOR_SINGLE_JAMO; ++j)
        if (SingleTable[j] == code) return 0xA4A1 + j;
    return 0;
}

// Direction 1 is KS to Johab; any other value goes back.
int syllable(int code, int direction) { return direction == 1 ? Ksc2Combi_tts(code) : Combi2Ksc(code); }

// Searches the first count entries of KStbl. A miss returns count, not -1, so callers test the
// result against the count they passed.
int Binary(int code, int count) {
    int low = 0, high = (count < KOR_KS_SYLLABLES ? count : KOR_KS_SYLLABLES) - 1;
    while (low <= high) {
        int middle = low + (high - low) / 2;
        if (KStbl[middle] == code) return middle;
        if (KStbl[middle] < code) low = middle + 1;
        else high = middle - 1;
    }
    return count;
}

// Both directions map two bytes to two bytes, so dst needs strlen(src) + 1 bytes. On a return of 0
// dst holds a partial result without a terminator and must not be read as a string.
int ks(const char* src, char* dst, int direction) {
    size_t i = 0;
    while (src[i]) {
        if (Byte(src, i) < 0x80 || !src[i + 1]) {
            // A lead byte without its trail has nothing to pair with: it ends the text.
            if (Byte(src, i) >= 0x80) return 0;
            *dst++ = src[i++];
            continue;
        }
        int code = syllable(Byte(src, i) << 8 | Byte(src, i + 1), direction);
        if (code == 0) return 0;
        Put16(dst, code);
        dst += 2;
        i += 2;
    }
    *dst = '\0';
    return 1;
}

// Writes up to five letters per two-byte code (one initial, two vowel, two final), and dst carries
// no size, so the caller must provide that much plus the terminator. 0xD065 has fields 20, 3 and 5
// and becomes "haN".
int jh2kimmo(const char* src, char* dst) {
    for (size_t i = 0; src[i];) {
        if (Byte(src, i) < 0x80) {
            *dst++ = src[i++];
            continue;
        }
        if (!src[i + 1]) break;  // a lead byte at the very end has no code to give
        int code = Byte(src, i) << 8 | Byte(src, i + 1);
        i += 2;
        int initial = Field(code, 10), vowel = Field(code, 5), final = Field(code, 0);
        if (vowel == 2 && final == 1) {
            // A lone consonant is written as a final letter; the silent initial has none
            // and adds nothing, so the rest of the word carries on.
            if (Chos[initial][0]) *dst++ = static_cast<char>(std::toupper(static_cast<unsigned char>(Chos[initial][0])));
            continue;
        }
        // Unused fields are empty strings and add nothing: the lone vowel 0x8461 gives "a" and the
        // compound final 0x8444 gives "GS".
        for (const char* part : {Chos[initial], Jungs[vowel], Jongs[final]})
            for (const char* p = part; *p; ++p) *dst++ = *p;
    }
    *dst = '\0';
    return 1;
}

int ks2kimmo(const char* src, char* dst) {
    char johab[kor::kLetterWork];
    // ks keeps the length, so this one test bounds the work string, terminator included.
    if (std::strlen(src) >= sizeof johab) return 0;
    if (!ks(src, johab, 1)) return 0;
    return jh2kimmo(johab, dst);
}

// Builds one Johab code from collected letters, '\0' standing for an absent one. Letters that
// match no table entry become the empty field value: 1 for the initial, 2 for the vowel, 1 for the
// final.
int make2c(char initial, char vowel1, char vowel2, char final1, char final2) {
    int vowel = vowel1 ? FindLetters(Jungs, vowel1, vowel2) : -1;
    int final = final1 ? FindLetters(Jongs, final1, final2) : -1;
    if (final < 0) final = 1;
    if (initial) {
        int code = FindLetters(Chos, initial, '\0');
        return 0x8000 | (code < 0 ? 1 : code) << 10 | (vowel < 0 ? 2 : vowel) << 5 | final;
    }
    // A vowel without an initial gets the silent initial 13, so "a" becomes the syllable 0xB461
    // and not the lone vowel 0x8461.
    if (vowel1) return 0x8000 | 13 << 10 | (vowel < 0 ? 2 : vowel) << 5 | final;
    // A final on its own is a lone consonant, and its Johab form uses the initial field: "N" is
    // looked up as 'n' and gives 0x9041. With no such initial the result is 0x8041, which is in
    // neither KS table, so kimmo2ks refuses it.
    int code = FindLetters(Chos, static_cast<char>(std::tolower(static_cast<unsigned char>(final1))), '\0');
    return code < 0 ? 0x8041 : 0x8000 | code << 10 | 0x41;
}

namespace {

// Letters to Johab into at most capacity bytes with the terminator; 0 when the letters
// do not convert or the result would not fit.
int KimmoToJohab(const char* src, char* dst, size_t capacity) {
    size_t room = capacity - 1;  // bytes left before the terminator
    char initial = 0, vowel1 = 0, vowel2 = 0, final1 = 0, final2 = 0;
    auto clear = [&] { initial = vowel1 = vowel2 = final1 = final2 = 0; };
    // A lambda cannot return from the enclosing function, so emit sets this flag and the loop
    // checks it after each letter.
    bool full = false;
    auto emit = [&] {
        if (room < 2) {
            full = true;
            return;
        }
        room -= 2;
        Put16(dst, make2c(initial, vowel1, vowel2, final1, final2));
        dst += 2;
        // The next syllable must start empty, or a leftover letter would be joined to it.
        clear();
    };
    // Returns true when the letter became the second vowel letter.
    auto vowel = [&](char c) {
        if (!vowel1) {
            vowel1 = c;
            return false;
        }
        vowel2 = c;
        return true;
    };
    auto final = [&](char c) {
        if (!final1) {
            final1 = c;
            return false;
        }
        final2 = c;
        return true;
    };
    for (size_t i = 0; src[i]; ++i) {
        char c = src[i];
        // At the last letter src[i + 1] is the terminator, type 4, which closes the pending
        // syllable. For "haN" the actions are '5' (keep h), '1' (keep a) and '9' (add N and emit),
        // giving 0xD065.
        switch (act_tbl[whattype(c)][whattype(src[i + 1])]) {
        case '5': initial = c; break;
        case '1': vowel(c); break;
        // A half vowel such as 'w' waits for its partner, so it emits only if it already is the
        // second vowel letter.
        case '3': if (vowel(c)) emit(); break;
        case '8': vowel(c); emit(); break;
        // Another final follows, so the first one waits for it: "NJ" is gathered into one code.
        // After two letters the syllable is full and is emitted.
        case '4': if (final(c)) emit(); break;
        case '9': final(c); emit(); break;
        case '6':
            if (room == 0) return 0;
            --room;
            *dst++ = c;
            clear();
            break;
        default: return 0;
        }
        if (full) return 0;
    }
    *dst = '\0';
    return 1;
}

}  // namespace

// The capacity passed is no real limit, so dst must have room for up to two bytes per letter plus
// the terminator.
int kimmo2jh(const char* src, char* dst) { return KimmoToJohab(src, dst, SIZE_MAX / 2); }

int kimmo2ks(const char* src, char* dst) {
    char johab[kor::kLetterWork];
    // A Johab string longer than the work string is refused, never written past it.
    if (!KimmoToJohab(src, johab, sizeof johab)) return 0;
    // The length is kept, so dst needs at most kor::kLetterWork bytes. This fails for a syllable
    // outside KS X 1001.
    return ks(johab, dst, 0);
}

// Code 0 selects KS text and 1 Johab text. Another value is recorded in inputCode but leaves the
// converter as it was; the result is 1 in every case.
int InputHanCode(int code) {
    inputCode = code;
    if (code == 1) han2kimmo = jh2kimmo;
    else if (code == 0) han2kimmo = ks2kimmo;
    return 1;
}

int OutputHanCode(int code) {
    outputCode = code;
    if (code == 1) kimmo2han = kimmo2jh;
    else if (code == 0) kimmo2han = kimmo2ks;
    return 1;
}

namespace {

// Blank insertion shared by both Johab converters: a blank every 28 bytes and whenever
// 28 bytes of Hangul were written since the last one.
bool InsertBlank(int i, stTTSVar* state) {
    // i is the offset in the source, while nKorEojeolLen counts Hangul bytes written and carries
    // over between calls. 28 bytes are 14 syllables.
    if (i > 0 && i % 28 == 0) return true;
    return state->nKorEojeolLen >= 28;
}

// Each blank makes the output one byte longer than the source, which the size of the caller's
// buffer must allow for.
void WriteBlank(char*& out, stTTSVar* state) {
    *out++ = ' ';
    state->nKorEojeolCnt += 1;
    state->nKorEojeolLen = 0;
}

// Position of a CP949 extension code in g_asExtKsTbl. Leads outside 0x81 to 0xC6 fall back to
// entry 0.
int ExtendedIndex(int lead, int trail) {
    // Trails come in three runs, and the offsets close the gaps between them: 0x41 gives 0, 0x61
    // gives 26 and 0x81 gives 52. A trail outside the runs gives the last entry.
    auto within = [&](int base, int row, int high_trail) {
        if (trail >= 0x41 && trail <= 0x5A) return base + row + trail - 0x41;
        if (trail >= 0x61 && trail <= 0x7A) return base + row + trail - 0x47;
        if (trail >= 0x81 && trail <= high_trail) return base + row + trail - 0x4D;
        return KOR_EXT_SYLLABLES - 1;
    };
    // Rows up to 0xA0 hold 26 + 26 + 126 = 178 syllables, 5,696 over 32 rows. Later rows stop at
    // trail 0xA0 and hold 84, so the last, short row starts at 5696 + 37 * 84 = 8804, which is
    // 8739 + 0x41.
    if (lead >= 0x81 && lead <= 0xA0) return within(0, (lead - 0x81) * 178, 0xFE);
    if (lead >= 0xA1 && lead <= 0xC5) return within(5696, (lead - 0xA1) * 84, 0xA0);
    if (lead == 0xC6 && trail >= 0x41 && trail <= 0x52) return 8739 + trail;
    return 0;
}

}  // namespace

// Converts up to length bytes or to a NUL, whichever comes first, and returns the bytes written
// without the terminator. dst needs room for the source, the inserted blanks and the terminator.
int KorTPP_Wan2Johab(const char* src, char* dst, int length, stTTSVar* state) {
    char* out = dst;
    for (int i = 0; i < length;) {
        if (InsertBlank(i, state)) WriteBlank(out, state);
        unsigned char lead = Byte(src, i);
        // A lead byte at the end of the range gets trail 0 and is then copied as a single byte.
        unsigned char trail = i + 1 < length ? Byte(src, i + 1) : 0;
        if (lead >= 0x80 && trail) {
            int code;
            if (lead >= 0xB0 && lead <= 0xC8 && trail >= 0xA1 && trail <= 0xFE)
                code = g_asKsTbl[(lead - 0xB0) * 94 + trail - 0xA1];
            else
                code = g_asExtKsTbl[ExtendedIndex(lead, trail)];
            Put16(out, code);
            out += 2;
            state->nKorEojeolLen += 2;
            i += 2;
            continue;
        }
        if (!lead) break;
        *out++ = static_cast<char>(lead);
        // A blank in the text starts a new count, so forced blanks appear only in long unbroken
        // Hangul. Other single bytes neither add to the count nor reset it.
        if (lead == ' ') state->nKorEojeolLen = 0;
        ++i;
    }
    *out = '\0';
    return static_cast<int>(out - dst);
}

// Reads strictly in pairs: pairs outside the table are dropped and an odd last byte is ignored. No
// terminator is written, so the caller must use the returned length.
int conversion_New(const char* src, char* dst, int length, stTTSVar* state) {
    char* out = dst;
    for (int i = 0; i + 1 < length; i += 2) {
        if (InsertBlank(i, state)) WriteBlank(out, state);
        int lead = Byte(src, i), trail = Byte(src, i + 1);
        if (lead >= 0xB0 && lead <= 0xFD && trail >= 0xA1 && trail <= 0xFE) {
            size_t at = ((lead - 0xB0) * KOR_PTD_COLUMNS + trail - 0xA0) * 2;
            *out++ = static_cast<char>(PTD[at]);
            *out++ = static_cast<char>(PTD[at + 1]);
            state->nKorEojeolLen += 2;
        }
    }
    return static_cast<int>(out - dst);
}

// Converts one Johab pair to KS in place. On failure the pair becomes two spaces and the result is
// 0.
int TG2KS(unsigned char* hi, unsigned char* lo) {
    int code = Binary(*hi << 8 | *lo, KOR_KS_SYLLABLES);
    if (code < KOR_KS_SYLLABLES) {
        *hi = static_cast<unsigned char>(0xB0 + code / 94);
        *lo = static_cast<unsigned char>(0xA1 + code % 94);
        return 1;
    }
    // Saved before the bytes are blanked, because the jamo search still needs the code.
    int johab = *hi << 8 | *lo;
    *hi = *lo = ' ';
    for (int i = 0; i < KOR_SINGLE_JAMO; ++i) {
        if (SGtbl[i] == johab) {
            *hi = 0xA4;
            *lo = static_cast<unsigned char>(0xA1 + i);
            return 1;
        }
    }
    return 0;
}

// Reverse of TG2KS for syllables only. Anything else, jamo included, becomes two spaces, and the
// result is still 1.
int KS2TG(unsigned char* hi, unsigned char* lo) {
    if (*hi >= 0xB0 && *hi <= 0xC8 && *lo >= 0xA1 && *lo <= 0xFE) {
        int code = KStbl[(*hi - 0xB0) * 94 + *lo - 0xA1];
        *hi = static_cast<unsigned char>(code >> 8);
        *lo = static_cast<unsigned char>(code);
        return 1;
    }
    *hi = *lo = ' ';
    return 1;
}

// Only direction 0, Johab to KS, is supported. The work is done on a copy, so dst is untouched on
// failure and may be the same buffer as src.
int HangulCodeConvert(int direction, const char* src, char* dst, int* position) {
    if (direction != 0) return 0;
    unsigned char work[256];
    size_t n = strnlen(src, sizeof work - 1);
    if (src[n]) return 0;  // longer than the work string: refused, never cut
    std::memcpy(work, src, n + 1);
    for (size_t i = 0; i < n; ++i) {
        if (work[i] < 0x80) continue;
        if (i + 1 >= n || !TG2KS(&work[i], &work[i + 1])) {
            // In text made only of two-byte codes this is the code's number counted from 1: offset
            // 4 gives 3.
            if (position) *position = static_cast<int>((i + 2) / 2);
            return 0;
        }
        ++i;
    }
    std::memcpy(dst, work, n + 1);
    return 1;
}

// The three fields of a syllable must already be in their Johab bit positions, as they are simply
// combined with OR. At most 127 syllables fit, 254 bytes and the terminator; on failure position
// tells which syllable did not convert.
int JohabToWansung(const stKorSyllable* syllables, char* dst, int count, int* position) {
    char johab[256];
    if (count < 0 || 2 * count >= static_cast<int>(sizeof johab)) return 0;
    for (int i = 0; i < count; ++i)
        Put16(johab + 2 * i, syllables[i].usCho | syllables[i].usJung | syllables[i].usJong);
    johab[2 * count] = '\0';
    return HangulCodeConvert(0, johab, dst, position) ? 1 : 0;
}

}  // extern "C"
