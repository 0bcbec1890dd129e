// The label tables of the 14 languages: the phone name of every label phone id and the
// part-of-speech class of every tagger code; the lookups choose by the sentence's
// language. The context trees of the voice models are written against these ids, so
// the tables are a contract with the model files.
#include <cstring>

#include "labels.h"
#include "speech/tts_state.h"

extern "C" {
// Turns label phone ids into names and tagger codes into small word classes, by way of tables
// chosen with lang_hts_label. That global is the row number in both kPhones and kPos, so it must
// be set before a lookup, and the order of the rows is the numbering of the languages. Unknown
// languages, ids and codes fall back to "xx" or class 0 instead of failing. WordIndex_of_HTS_phone
// is only stored here: Make_HTS_Feature fills it with one play-sync entry number per label.
int32_t WordIndex_of_HTS_phone[HTS_MAX_LABELS];
int32_t lang_hts_label;
// The name for id 255, which lies beyond the rows of all the phone tables, so it cannot clash with
// a phone.
const char HTS_PhoneString_PAUSE[4] = "pau";
// A phone's id is its row, so inserting or reordering rows would rename the ids after it. Row 0 is
// "xx" in each language.
const char HTS_PhoneTable_US[40][5] = {"xx", "aa", "ae", "ah", "ao", "aw", "ay", "b", "ch", "d", "dh", "eh", "er", "ey", "f", "g", "hh", "ih", "iy", "jh", "k", "l", "m", "n", "ng", "ow", "oy", "p", "r", "s", "sh", "t", "th", "uh", "uw", "v", "w", "y", "z", "zh"};
// Rows are 4 bytes wide here and 5 in the other tables, which is why PhoneTable carries a width.
const char HTS_PhoneTable_FR[42][4] = {"xx", "a", "aa", "ae", "an", "ao", "b", "d", "e", "eh", "en", "f", "g", "gn", "h", "i", "k", "l", "m", "n", "ng", "o", "oa", "oe", "on", "p", "r", "s", "sh", "t", "u", "un", "uy", "v", "w", "y", "yi", "z", "zh", "kc", "tc", "pc"};
// Rows 0 to 39 match the US table; "ax" is added at the end as 40, so the shared ids agree.
const char HTS_PhoneTable_UK[41][5] = {"xx", "aa", "ae", "ah", "ao", "aw", "ay", "b", "ch", "d", "dh", "eh", "er", "ey", "f", "g", "hh", "ih", "iy", "jh", "k", "l", "m", "n", "ng", "ow", "oy", "p", "r", "s", "sh", "t", "th", "uh", "uw", "v", "w", "y", "z", "zh", "ax"};
const char HTS_PhoneTable_SP[30][5] = {"xx", "aa", "b", "ch", "d", "eh", "f", "g", "ih", "jh", "k", "l", "m", "n", "ng", "ao", "p", "r", "s", "sh", "t", "th", "uh", "w", "y", "xz", "ny", "rr", "j", "ll"};
const char HTS_PhoneTable_DE[46][5] = {"xx", "aa", "aa:", "eh", "eh:", "ih", "iy", "ao", "ao:", "uh", "uw", "ah", "ae", "ae:", "aw", "ay", "er", "oy", "oe", "ue", "aan", "y", "w", "b", "ch", "d", "f", "g", "hh", "k", "l", "m", "n", "ng", "p", "r", "s", "sh", "t", "v", "z", "zh", "xh", "xz", "ts", "pf"};
const char HTS_PhoneTable_IT[43][5] = {"xx", "aa", "ao", "b", "ch", "d", "eh", "ae", "f", "g", "ih", "y", "k", "l", "m", "n", "ng", "p", "r", "sh", "t", "uh", "v", "s", "sz", "dz", "tz", "jh", "gl", "gn", "bb", "chh", "dd", "jhh", "ff", "ll", "mm", "nn", "pp", "ss", "rr", "tt", "vv"};
// Case matters: "g" is 1 and "G" is 16, "e" is 31 and "E" is 32. Make_HTS_Feature tests and writes
// these row numbers directly for Korean, so they must not move.
const char HTS_PhoneTable_KR[49][5] = {"xx", "g", "n", "d", "r", "l", "m", "b", "s", "Q", "j", "c", "k", "t", "p", "h", "G", "D", "B", "S", "J", "a", "A", "v", "V", "o", "O", "u", "U", "f", "i", "e", "E", "w", "y", "W", "Y", "I", "K", "T", "P", "L", "M", "N", "C", "F", "R", "Xz", "q"};
const char HTS_PhoneTable_PT[39][5] = {"xx", "a", "aa", "ah", "b", "d", "e", "ee", "f", "g", "i", "k", "l", "m", "n", "ng", "o", "oo", "p", "r", "s", "ss", "sh", "t", "w", "u", "v", "j", "z", "xz", "an", "en", "on", "in", "un", "ll", "ny", "rr", "lh"};
const char HTS_PhoneTable_RU[49][5] = {"xx", "a", "ae", "i", "o", "u", "ah", "j", "aj", "iy", "ie", "iye", "ij", "b", "d", "f", "g", "k", "l", "m", "n", "p", "r", "s", "t", "v", "xz", "ch", "ts", "z", "zh", "sh", "bj", "vj", "gj", "dj", "zj", "kj", "lj", "mj", "nj", "pj", "rj", "sj", "tj", "fj", "xj", "zhj", "shj"};
const char HTS_PhoneTable_MD[46][5] = {"xx", "a", "ao", "ai", "b", "ch", "d", "e", "er", "ei", "f", "g", "h", "i", "zh", "k", "l", "m", "n", "ng", "ou", "p", "s", "sh", "t", "u", "w", "z", "r", "c", "ia", "iao", "ie", "io", "iu", "o", "q", "ua", "uai", "ue", "uee", "ui", "uo", "xz", "y", "j"};
const char HTS_PhoneTable_CT[39][5] = {"xx", "a", "o", "au", "aai", "b", "d", "e", "ei", "f", "g", "h", "y", "i", "k", "l", "m", "n", "ng", "ou", "oi", "p", "s", "t", "u", "w", "j", "z", "aa", "ai", "aau", "c", "eo", "eoi", "gw", "iu", "kw", "oe", "ui"};
const char HTS_PhoneTable_JP[44][5] = {"xx", "a", "e", "i", "o", "u", "p", "t", "k", "f", "s", "sh", "h", "ch", "b", "d", "g", "z", "j", "m", "n", "w", "r", "ts", "ya", "ye", "yo", "yu", "jx", "vi", "vu", "kc", "tc", "pc", "mc", "nc", "ng", "sd", "tu", "ku", "pu", "td", "kd", "pd"};
// Serves both English variants. Class 1 is the one that HTS_IsContentWord accepts, here and in the
// tables below.
const int32_t HTS_POS_CLASS_US[50] = {0, 0, 0, 0, 0, 0, 0, 0, 3, 1, 2, 1, 1, 4, 1, 1, 1, 5, 6, 1, 1, 1, 1, 0, 2, 7, 7, 7, 1, 1, 1, 4, 0, 0, 1, 8, 1, 1, 1, 1, 1, 1, 1, 9, 9, 9, 9, 9, 7, 3};
const int32_t HTS_POS_CLASS_FR[35] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 3, 3, 1, 1, 1, 1, 4, 9, 9, 9, 9, 7, 7, 7, 7, 1, 1, 5, 1, 1, 1, 0};
const int32_t HTS_POS_CLASS_SP[59] = {1, 1, 1, 1, 2, 1, 3, 3, 3, 0, 0, 3, 3, 3, 3, 7, 0, 7, 1, 1, 1, 1, 1, 1, 0, 0, 1, 7, 7, 7, 4, 2, 7, 4, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 6, 6, 6, 6, 1, 1, 1, 1};
// The previous table moved up by one code with a 0 in front: the class 2 found at code 4 there is
// at code 5 here. The two cannot be swapped.
const int32_t HTS_POS_CLASS_MX[60] = {0, 1, 1, 1, 1, 2, 1, 3, 3, 3, 0, 0, 3, 3, 3, 3, 7, 0, 7, 1, 1, 1, 1, 1, 1, 0, 0, 1, 7, 7, 7, 4, 2, 7, 4, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 6, 6, 6, 6, 1, 1, 1, 1};
const int32_t HTS_POS_CLASS_DE[54] = {0, 0, 0, 0, 1, 1, 1, 1, 4, 4, 4, 4, 2, 1, 0, 0, 3, 3, 3, 3, 1, 1, 6, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 9, 9, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const int32_t HTS_POS_CLASS_IT[37] = {0, 1, 1, 1, 3, 2, 2, 0, 1, 1, 1, 1, 0, 4, 4, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const int32_t HTS_POS_CLASS_KR[119] = {0, 8, 8, 8, 8, 8, 8, 5, 5, 5, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 1, 5, 5, 5, 1, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 7, 7, 7, 9, 7, 7, 7, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const int32_t HTS_POS_CLASS_PT[32] = {0, 1, 1, 1, 1, 1, 3, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 4, 8, 8, 8, 8, 1, 0, 0, 1, 1, 1, 1, 1, 0, 1};
const int32_t HTS_POS_CLASS_RU[14] = {0, 0, 0, 1, 3, 1, 1, 1, 1, 1, 1, 4, 0, 1};
}  // extern "C"

namespace {

// A view of a two-dimensional name table with its row size dropped from the type, so tables of
// different shapes fit in one array.
struct PhoneTable {
    const char* names;  // rows of width bytes
    int width;
    int count;
};
// Row count and width are deduced from the array type, so they cannot drift from the table when
// rows are added.
template <int N, int W>
constexpr PhoneTable Table(const char (&t)[N][W]) { return {&t[0][0], W, N}; }

// Indexed by language number. Languages 3 and 7 share one table, as do 8 and 9.
const PhoneTable kPhones[14] = {
    Table(HTS_PhoneTable_US), Table(HTS_PhoneTable_FR), Table(HTS_PhoneTable_UK), Table(HTS_PhoneTable_SP),
    Table(HTS_PhoneTable_DE), Table(HTS_PhoneTable_IT), Table(HTS_PhoneTable_KR), Table(HTS_PhoneTable_SP),
    Table(HTS_PhoneTable_PT), Table(HTS_PhoneTable_PT), Table(HTS_PhoneTable_RU), Table(HTS_PhoneTable_MD),
    Table(HTS_PhoneTable_CT), Table(HTS_PhoneTable_JP),
};

struct PosTable {
    const int32_t* classes;
    int count;
};
template <int N>
constexpr PosTable Pos(const int32_t (&t)[N]) { return {t, N}; }

// Same order as kPhones but only 11 rows, as languages 11 to 13 have no word classes. Languages 3
// and 7 share phones but not classes.
const PosTable kPos[11] = {
    Pos(HTS_POS_CLASS_US), Pos(HTS_POS_CLASS_FR), Pos(HTS_POS_CLASS_US), Pos(HTS_POS_CLASS_SP),
    Pos(HTS_POS_CLASS_DE), Pos(HTS_POS_CLASS_IT), Pos(HTS_POS_CLASS_KR), Pos(HTS_POS_CLASS_MX),
    Pos(HTS_POS_CLASS_PT), Pos(HTS_POS_CLASS_PT), Pos(HTS_POS_CLASS_RU),
};

}  // namespace

extern "C" {

// The pause is answered before the language is checked, so it has a name even when the language is
// invalid. The result points into constant tables and must not be freed.
const char* HTS_PhonemeString(int id) {
    if (id == 255) return HTS_PhoneString_PAUSE;
    if (lang_hts_label < 0 || lang_hts_label > 13) return "xx";
    const PhoneTable& t = kPhones[lang_hts_label];
    // An id past the table is no phone of the language: read as silence, never past it.
    if (id < 0 || id >= t.count) return "xx";
    // Rows lie back to back, so the offset is id times width: French id 8 starts at byte 32, which
    // is "e".
    return t.names + id * t.width;
}

// Codes outside the table give class 0, and so does every code of languages 11 to 13.
int HTS_POSClass(int code) {
    if (lang_hts_label < 0 || lang_hts_label > 10) return 0;
    const PosTable& t = kPos[lang_hts_label];
    if (code < 0 || code >= t.count) return 0;
    // The classes listed are at most 9, so the mask changes nothing in them and the result fits
    // the single label byte it is stored in.
    return t.classes[code] & 0xFF;
}

// For languages without a class table this is 0 for any word, so the content-word counts and
// distances in their labels stay 0.
int HTS_IsContentWord(int code) { return HTS_POSClass(code) == 1; }

}  // extern "C"
