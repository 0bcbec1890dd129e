// The phone tables of the eleven unit voices as the voices name their phones; the
// code-to-index maps are computed from the symbol texts so they cannot disagree.
#include "phone_tables.h"

#include <cstring>

namespace nven::unitsel {
namespace {

// Codes that no symbol uses keep kUnknownPhone, so the fill has to come before the symbols are
// entered.
constexpr PhoneMap Invert(const char* sym) {
    PhoneMap m{};
    for (auto& v : m) v = kUnknownPhone;
    // The cast and the mask keep the subscript within 0..127 even where char is signed. In the US
    // text '#' maps to 0, 'g' to 1 and the final 'w' to 39. Symbols must be distinct, since a
    // repeated one would keep only its last index.
    for (int i = 0; sym[i] != '\0'; ++i) m[static_cast<unsigned char>(sym[i]) & 127] = static_cast<uint8_t>(i);
    return m;
}

}  // namespace

// The texts are linked by position: character i of each belongs to symbol i of SYM. A phone that
// is added, removed or moved must change at the same place in all six.
#define TABLES(L, SYM, GR, UV, CT, CH, CON)          \
    const char qz_sym_##L[] = SYM;                   \
    const PhoneMap ptbl_##L = Invert(SYM);           \
    const char DP_GR_##L[] = GR;                     \
    const char qz_UV_##L[] = UV;                     \
    const char qz_CT_##L[] = CT;                     \
    const char qz_CH_##L[] = CH;                     \
    const char CON_CH_##L[] = CON;

#define US_TABLES "#gdbvDktphJzZsSCTfmnQrlaceEiIOuUYqARyWjw", "0111112223344444445556677777777777777788", \
    "0111110002200000001111111111111111111111", "0020120100001011200011000010110122222210",              \
    "0333333333333333334444411111111111111122", "0111110001111111112222233333333333333333"
#define FR_TABLES "#gdbvktpKTPsSflmnNzZraeJocIWCiuYjwyAEOU", "011112223334445555666777777777778889999", \
    "011110000000001111222111111111111111111", "000010000000101000001002020120011000000",              \
    "033333335553334444334111111111112226666", "011110000001112222112333333333333333333"
#define UK_TABLES "#gdbvDktphJzZsSCTfmnQrlaceEiIoOuUYqARyWjw", "01111122233444444455566777777777777777788", \
    "01111100022000000011111111111111111111111", "00001100000010110000110000101010122222200",              \
    "03333333333333333344444111111111111111122", "01111100011111111122222333333333333333333"
// Also expanded for MEX below, so an edit here changes both Spanish voices.
#define SPN_TABLES "#gdbktpxJsSCTfmnQNrlRLaeioujyw", "011122233444445555666677777888", \
    "011100000000001111111111111111", "000000010000110001001100000000",              \
    "033333333333334444444411111222", "022200011111112222222233333333"
#define GER_TABLES "#gdbvktpPhzZxXsSCfTmnQrlaAeEiIoOuUcqGDBRVWYNjw",                                   \
    "0111122223334444444555667777777777777777777788", "0111100002220000000111111111111111111111111111", \
    "0000100010010000001001100101010101001222222200", "0333333333333333333444441111111111111111111122", \
    "0111100001111111111222223333333333333333333333"
#define ITA_TABLES "#gdbvDBVktpTPjJsShHzZcCfFmnQMNqrlRLGaeiouEy", "0111111122222334444444444555555666667777778", \
    "0111111100000220000000000111111111111111111", "0000011100011010110000101000112001120000010",                 \
    "0333333333333333333333333444444444441111112", "0111111100000111111111111222222222223333333"
// The order of these symbols is fixed by the literal indices in KoreanActor0Classes. Unlike in the
// other sets, '#' is not at index 0 but at 37.
#define KOR_TABLES "gndrlmbsQjcktphGDBSJaAvVoOuUfieEwyWYI#KTPLMNCFRXq",                                      \
    "0101110272000020002244444444444444444855566633334", "2121112012000020000011111111111111111000011111111", \
    "2021102071000021110134343434333455553877767700003", "0000000020000000000011111111111111111322222200001", \
    "1213221131000010001133333333333333333000022233330"
// Also expanded for BRA below, so an edit here changes both Portuguese voices.
#define POR_TABLES "#gdbvktpzhZxsSfmnQNrlWLacqeBioCuAEIOUjw", "011112223344444555566667777777777777788", \
    "011110002200000111111111111111111111111", "000010001011010000100010110100102222200",              \
    "033333333333333444444441111111111111122", "022220001111111222222223333333333333333"
#define RUS_TABLES "#gdbvGDBVktpKTPhHzZjJcCfFsSxXmnMNrRlLaeiouAEIOUYy",                                      \
    "0111111112222223333334444444455556666777777777778", "0111111110000002222220000000011111111111111111111", \
    "0000011110001110101010101010100110101000001111110", "0333333333333333333333333333344444444111111111112", \
    "0222222220000001111111111111122222222333333333333"

// Expands the table macros, which hold commas, as arguments.
#define TABLES_OF(L, T) TABLES_X(L, T)
// The extra step lets the set's name expand first, so that its commas separate six arguments.
// Given US_TABLES directly, TABLES would see one argument where it needs six.
#define TABLES_X(L, ...) TABLES(L, __VA_ARGS__)

TABLES_OF(US, US_TABLES)
TABLES_OF(FR, FR_TABLES)
TABLES_OF(UK, UK_TABLES)
TABLES_OF(SPN, SPN_TABLES)
TABLES_OF(GER, GER_TABLES)
TABLES_OF(ITA, ITA_TABLES)
TABLES_OF(KOR, KOR_TABLES)
TABLES_OF(MEX, SPN_TABLES)  // Mexican Spanish keeps its own copy of the Spanish tables
TABLES_OF(POR, POR_TABLES)
TABLES_OF(BRA, POR_TABLES)  // Brazilian Portuguese keeps its own copy of the Portuguese
TABLES_OF(RUS, RUS_TABLES)

namespace {

// Used as a subscript of kTables, so it must equal Korean's position in UNIT_LANGUAGES.
constexpr int TTS_KOREAN = 6;  // engine language code of Korean
// sizeof counts the text's terminating zero, hence the minus one: the US text gives 40 phones.
// This works only while qz_sym_ is an array and not a pointer.
#define PHONE_TABLES_ROW(L) \
    {static_cast<int>(sizeof qz_sym_##L - 1), qz_sym_##L, &ptbl_##L, DP_GR_##L, qz_UV_##L, qz_CT_##L, qz_CH_##L, CON_CH_##L},
// Rows follow the order of UNIT_LANGUAGES, and TablesOf uses the language code as the subscript,
// so that order must be the order of the codes.
const PhoneTables kTables[] = {UNIT_LANGUAGES(PHONE_TABLES_ROW)};

}  // namespace

// Null for a negative code or one past the last row; callers must test for it, as ClassCountOf
// does.
const PhoneTables* TablesOf(int language) {
    return language >= 0 && language < static_cast<int>(std::size(kTables)) ? &kTables[language] : nullptr;
}

// Starts from the plain indices of both phones, then the first matching exception replaces one of
// them. The numbers are positions in the Korean symbol text: 38 is K, 12 t, 22 v, 11 k, 3 r, 26 u,
// 5 m and 28 f.
void KoreanActor0Classes(int left, int right, int bnd_left, uint8_t* l, uint8_t* r) {
    *l = kTables[TTS_KOREAN].Index(left);
    *r = kTables[TTS_KOREAN].Index(right);
    // Code 0 is refused because strchr would find it at the end of any set.
    auto is = [](int code, const char* set) { return code > 0 && std::strchr(set, code) != nullptr; };
    // T+r thus keeps the index of r on the right but takes that of K on the left. Two of the
    // exceptions also depend on bnd_left: W+O needs it above zero, U+u needs it to be zero.
    if (is(left, "TP") && right == 'r') *l = 38;
    else if (left == 'Y' && right == 'k') *r = 12;
    else if (left == 'W' && right == 'O' && bnd_left > 0) *l = 22;
    else if (left == 'W' && right == 'p') *r = 11;
    else if (left == 'R' && right == 'u') *l = 3;
    else if (left == 'U' && right == 'u' && bnd_left == 0) *l = 26;
    else if (left == 'F' && is(right, "wf")) *l = 5;
    else if (left == 'v' && right == 'I') *r = 28;
}

// The number of ordered phone pairs: 40 US phones give 1600, 49 Korean ones 2401. A language
// without tables gives 0.
int ClassCountOf(int language) {
    const PhoneTables* t = TablesOf(language);
    return t ? t->count * t->count : 0;
}

}  // namespace nven::unitsel
