// The conversions from each language database's phone codes to the engine's phone
// indices, and from the engine's indices to the unit voices' phone letters. The tables
// are written as the code ranges that map, so each one reads as the phone set's layout.
// The service build carries no Japanese table.
#include "speech/mvtp_engine.h"

#include <cstring>

namespace {

// Both ends are inclusive and the target rises in step with the code: {7, 9, 2} sends 7 to 2, 8 to
// 3 and 9 to 4. A code that breaks the run needs a range of its own, which is why many ranges hold
// one code. No range here targets 0.
struct Range {
    int first, last, to;  // codes first..last map to to, to + 1, ...
};

// N is the number of codes the database can use, R the number of ranges. R has to equal the length
// of the range array exactly, so adding or removing a range also means changing the count where
// its table is declared, or the build stops.
template <int N, int R>
struct Table {
    // Zeroed first, so a code that falls between ranges reads 0, which no mapped code yields.
    int16_t entries[N] = {};
    // Runs at compile time for the constexpr tables below, so a range reaching past N is a compile
    // error and not a stray write.
    constexpr explicit Table(const Range (&ranges)[R]) {
        for (const Range& r : ranges)
            for (int c = r.first; c <= r.last; ++c) entries[c] = static_cast<int16_t>(r.to + c - r.first);
    }
};

// The word casa has codes 20, 2, 29, 2. Code 20 lies in {18, 25, 8} and gives 10, code 2 gives 1,
// code 29 lies in {27, 33, 16} and gives 18: the phones 10 1 18 1, whose letters are k a s a.
constexpr Range kSpanish[] = {{2, 2, 1},   {7, 9, 2},   {11, 11, 5},  {14, 15, 6},
                              {18, 25, 8}, {27, 33, 16}, {36, 37, 23}, {40, 44, 25}};
// Neighbouring codes can swap order, as 25 to 17 and 26 to 16 do, so those two cannot be merged
// into one range. Code 49 fills index 21, which the ranges around it skip.
constexpr Range kPortuguese[] = {{1, 3, 1},   {7, 7, 4},   {9, 9, 5},    {11, 11, 6},  {14, 15, 8},
                                 {16, 16, 7}, {18, 18, 10}, {20, 24, 11}, {25, 25, 17}, {26, 26, 16},
                                 {27, 29, 18}, {30, 31, 22}, {33, 35, 24}, {37, 48, 27}, {49, 49, 21}};
// One to one: indices 1 to 48 are each reached by a single code, in an order unlike the
// database's.
constexpr Range kRussian[] = {{1, 2, 1},    {3, 3, 6},    {6, 6, 8},    {7, 7, 13},   {8, 8, 27},
                              {9, 9, 14},   {14, 15, 15}, {18, 18, 3},  {20, 23, 17}, {25, 25, 4},
                              {27, 29, 21}, {30, 30, 31}, {31, 31, 24}, {34, 34, 5},  {35, 35, 25},
                              {37, 37, 7},  {38, 39, 29}, {40, 43, 9},  {44, 51, 32}, {53, 58, 40},
                              {59, 59, 26}, {60, 60, 46}, {61, 61, 28}, {62, 63, 47}};
// Several codes may share one phone, so this table cannot be inverted: 4 and 25 both give 2, and
// 39, 103 and 104 all give 25.
constexpr Range kItalian[] = {{1, 1, 1},     {4, 4, 2},     {7, 9, 3},     {11, 11, 6},   {13, 15, 7},
                              {18, 18, 10},  {19, 19, 27},  {20, 24, 12},  {25, 25, 2},   {27, 28, 17},
                              {29, 29, 23},  {30, 31, 19},  {34, 35, 21},  {36, 36, 21},  {38, 39, 24},
                              {100, 102, 31}, {103, 103, 25}, {104, 104, 25}, {105, 105, 34}, {106, 106, 9},
                              {107, 107, 28}, {108, 109, 28}, {110, 110, 29}, {111, 112, 11}, {113, 116, 35},
                              {117, 117, 40}, {118, 118, 39}, {119, 119, 19}, {120, 120, 41}, {121, 121, 26},
                              {122, 122, 26}, {123, 123, 42}, {124, 124, 30}};
// Many to one as well: 9, 10 and 32 all give 25. Codes 13 and 212 have no range because each
// becomes two phones (3 5 and 3 33), which a table of single entries cannot express; the
// adjustment of the word records expands them.
constexpr Range kGerman[] = {{1, 1, 2},     {2, 2, 12},    {3, 3, 1},     {4, 4, 7},     {5, 6, 14},
                             {7, 9, 23},    {10, 10, 25},  {11, 11, 3},   {12, 12, 16},  {14, 16, 26},
                             {17, 18, 5},   {20, 24, 29},  {25, 25, 8},   {26, 26, 17},  {27, 31, 34},
                             {32, 32, 25},  {33, 34, 9},   {35, 35, 39},  {36, 36, 22},  {37, 37, 21},
                             {38, 39, 40},  {200, 200, 11}, {201, 201, 13}, {202, 202, 4},  {203, 203, 18},
                             {204, 205, 18}, {206, 206, 19}, {207, 207, 41}, {208, 208, 35}, {209, 209, 35},
                             {210, 211, 42}, {213, 213, 20}, {216, 217, 44}};
// Codes and indices rise together here and in the Cantonese ranges; the mapping only closes the
// gaps between used codes.
constexpr Range kMandarin[] = {{1, 1, 1},   {4, 4, 2},    {6, 9, 3},    {11, 16, 7}, {18, 25, 13},
                               {27, 27, 21}, {29, 31, 22}, {34, 34, 25}, {36, 36, 26}, {38, 56, 27}};
constexpr Range kCantonese[] = {{1, 1, 1},    {4, 7, 2},    {9, 9, 6},    {11, 11, 7},  {13, 18, 8},
                                {20, 27, 14}, {29, 29, 22}, {31, 31, 23}, {33, 33, 24}, {36, 38, 25},
                                {40, 50, 28}};
#if MVTP_BRIDGE_JAPANESE
// The highest index reached is 30 (code 48), which leaves 31 and up to the Japanese context rules.
// Codes 24 and 40 share index 22.
constexpr Range kJapanese[] = {{1, 1, 1},    {7, 7, 14},   {8, 8, 13},   {9, 9, 15},   {11, 11, 2},
                               {14, 14, 9},  {15, 15, 16}, {16, 16, 12}, {17, 17, 3},  {20, 20, 8},
                               {22, 23, 19}, {24, 24, 22}, {25, 25, 4},  {27, 27, 6},  {29, 30, 10},
                               {31, 31, 7},  {33, 33, 5},  {36, 36, 21}, {38, 39, 17}, {40, 48, 22}};
#endif

constexpr Table<MVTP_PHONES_SPANISH, 8> kSpanishTable(kSpanish);
constexpr Table<MVTP_PHONES_PORTUGUESE, 15> kPortugueseTable(kPortuguese);
constexpr Table<MVTP_PHONES_RUSSIAN, 24> kRussianTable(kRussian);
constexpr Table<MVTP_PHONES_ITALIAN, 33> kItalianTable(kItalian);
constexpr Table<MVTP_PHONES_GERMAN, 33> kGermanTable(kGerman);
constexpr Table<MVTP_PHONES_MANDARIN, 10> kMandarinTable(kMandarin);
constexpr Table<MVTP_PHONES_CANTONESE, 11> kCantoneseTable(kCantonese);
#if MVTP_BRIDGE_JAPANESE
constexpr Table<MVTP_PHONES_JAPANESE, 20> kJapaneseTable(kJapanese);
#endif

// N is deduced from both arguments, so an array and a table of different sizes do not compile.
template <int N, int R>
void Fill(int16_t (&out)[N], const Table<N, R>& table) {
    // The array is taken by reference, so sizeof covers all its entries and not just a pointer.
    std::memcpy(out, table.entries, sizeof out);
}

}  // namespace

extern "C" {

// Writable arrays with C linkage, zero until the constructor below copies the tables in.
int16_t Phoneme_mvtp2qz_Spanish[MVTP_PHONES_SPANISH];
int16_t Phoneme_mvtp2qz_Mexican[MVTP_PHONES_SPANISH];
int16_t Phoneme_mvtp2qz_Portuguese[MVTP_PHONES_PORTUGUESE];
int16_t Phoneme_mvtp2qz_Brazilian[MVTP_PHONES_PORTUGUESE];
int16_t Phoneme_mvtp2qz_Russian[MVTP_PHONES_RUSSIAN];
int16_t Phoneme_mvtp2qz_Italian[MVTP_PHONES_ITALIAN];
int16_t Phoneme_mvtp2qz_German[MVTP_PHONES_GERMAN];
int16_t Phoneme_mvtp2qz_Mandarin[MVTP_PHONES_MANDARIN];
int16_t Phoneme_mvtp2qz_Cantonese[MVTP_PHONES_CANTONESE];
#if MVTP_BRIDGE_JAPANESE
int16_t Phoneme_mvtp2qz_Japanese[MVTP_PHONES_JAPANESE];
#endif

// A phone index is the position of its letter: 1 is a, 10 is k. The length must stay one more than
// the highest index of the language's ranges, here 30 letters for indices 0 to 29. Inserting or
// moving a letter shifts the phones after it, so the ranges must change with it.
const char ptbl_NLP_Spanish[] = "#abCdefgiJklmnQoprsStTuwyxNRjL";
// Equal to the Spanish letters because both languages are filled from the same ranges; a change to
// those ranges touches both strings.
const char ptbl_NLP_Mexican[] = "#abCdefgiJklmnQoprsStTuwyxNRjL";
const char ptbl_NLP_German[] = "#aAeEiIoOuUcqGDBRVWYNjwbCdfghklmnQprsStvzZXxTP";
const char ptbl_NLP_Italian[] = "#aobcdeEfgiyklmnQprhtuvsHzZjGqBCDJFLMNPSRTV";
const char ptbl_NLP_Portuguese[] = "#acqbdBefgiklmnQCoprsZStwuvjzxAEOIUWNhL";
const char ptbl_NLP_Brazilian[] = "#acqbdBefgiklmnQCoprsZStwuvjzxAEOIUWNhL";
const char ptbl_NLP_Russian[] = "#aeiouOyAUIYEbdfgklmnprstvhcCzjxBVGDZKLMNPRSTFHJX";

}  // extern "C"

namespace {

// The tables are filled once, before anything can read them, from the constant ranges.
struct Filled {
    // Spanish and Portuguese ranges each fill two arrays, the second for the Mexican and Brazilian
    // variant. A new language needs its Fill here as well as its case in the lookup, or its phones
    // all read 0.
    Filled() {
        Fill(Phoneme_mvtp2qz_Spanish, kSpanishTable);
        Fill(Phoneme_mvtp2qz_Mexican, kSpanishTable);
        Fill(Phoneme_mvtp2qz_Portuguese, kPortugueseTable);
        Fill(Phoneme_mvtp2qz_Brazilian, kPortugueseTable);
        Fill(Phoneme_mvtp2qz_Russian, kRussianTable);
        Fill(Phoneme_mvtp2qz_Italian, kItalianTable);
        Fill(Phoneme_mvtp2qz_German, kGermanTable);
        Fill(Phoneme_mvtp2qz_Mandarin, kMandarinTable);
        Fill(Phoneme_mvtp2qz_Cantonese, kCantoneseTable);
#if MVTP_BRIDGE_JAPANESE
        Fill(Phoneme_mvtp2qz_Japanese, kJapaneseTable);
#endif
    }
} s_filled;

}  // namespace

extern "C" {

// Gives the table together with its entry count, since the sizes differ by language and the caller
// needs the count to bound a code before indexing. The pointer is to static storage and is not to
// be freed.
const int16_t* MVTP_PhoneTable(int language, int* entries) {
    int n = 0;
    const int16_t* t = nullptr;
    switch (language) {
    case TTS_LANG_SPANISH: t = Phoneme_mvtp2qz_Spanish, n = MVTP_PHONES_SPANISH; break;
    case TTS_LANG_MEXICAN_SPANISH: t = Phoneme_mvtp2qz_Mexican, n = MVTP_PHONES_SPANISH; break;
    case TTS_LANG_PORTUGUESE: t = Phoneme_mvtp2qz_Portuguese, n = MVTP_PHONES_PORTUGUESE; break;
    case TTS_LANG_BRAZILIAN_PORTUGUESE: t = Phoneme_mvtp2qz_Brazilian, n = MVTP_PHONES_PORTUGUESE; break;
    case TTS_LANG_RUSSIAN: t = Phoneme_mvtp2qz_Russian, n = MVTP_PHONES_RUSSIAN; break;
    case TTS_LANG_ITALIAN: t = Phoneme_mvtp2qz_Italian, n = MVTP_PHONES_ITALIAN; break;
    case TTS_LANG_GERMAN: t = Phoneme_mvtp2qz_German, n = MVTP_PHONES_GERMAN; break;
    case TTS_LANG_MANDARIN: t = Phoneme_mvtp2qz_Mandarin, n = MVTP_PHONES_MANDARIN; break;
    case TTS_LANG_CANTONESE: t = Phoneme_mvtp2qz_Cantonese, n = MVTP_PHONES_CANTONESE; break;
#if MVTP_BRIDGE_JAPANESE
    case TTS_LANG_JAPANESE: t = Phoneme_mvtp2qz_Japanese, n = MVTP_PHONES_JAPANESE; break;
#endif
    // A language without a table, Japanese too when its table is not built in, gives a null
    // pointer and a count of 0.
    default: break;
    }
    // The count is optional; a caller that wants only the table may pass null.
    if (entries) *entries = n;
    return t;
}

// Covers fewer languages than the code tables: Mandarin, Cantonese and Japanese have no letters
// here.
const char* MVTP_PhoneLetters(int language) {
    switch (language) {
    case TTS_LANG_SPANISH: return ptbl_NLP_Spanish;
    case TTS_LANG_MEXICAN_SPANISH: return ptbl_NLP_Mexican;
    case TTS_LANG_GERMAN: return ptbl_NLP_German;
    case TTS_LANG_ITALIAN: return ptbl_NLP_Italian;
    case TTS_LANG_PORTUGUESE: return ptbl_NLP_Portuguese;
    case TTS_LANG_BRAZILIAN_PORTUGUESE: return ptbl_NLP_Brazilian;
    case TTS_LANG_RUSSIAN: return ptbl_NLP_Russian;
    // Callers must check for null before measuring the string, as Pass_To_Synthesis_MVTP does by
    // passing a length of 0 instead.
    default: return nullptr;
    }
}

}  // extern "C"
