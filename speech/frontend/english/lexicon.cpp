// The English lexicon: lookup2, the per-language perfect hash, key conversion, the loaders
// of the head offsets and hash tables, and the bounded fetch of a word's entry from the
// lexicon file open in g_iorec_TagDict. Feeds the tokeniser, normaliser and tagger with
// entry texts and the French lexicon with its hash and fetch.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "english/eng_lexicon.h"
#include "english/eng_workspace.h"
#include "speech/tts_file.h"
#if defined(ENG_TAGGING_ONLY)
#include "english/eng_tagging_file.h"
#endif
#include "speech/tts_state.h"

extern "C" {
stDicItem aDicKey;
stDicItem aDicData;
stDicItem aWordDictData;
char keystr[61];
int32_t StartPosition_Cont;
int32_t StartPosition_Hash;
int32_t StartPosition_Key;
uint32_t* nven_scramble;
uint8_t* nven_tab;
int32_t db_fetch_hash_data[2];
char db_fetch_tmpbuff[80];
char db_featch_encbuff[80];
uint32_t db_fetch_hashval, phash_val, phash_rsl;
uint32_t db_lookup_a, db_lookup_b, db_lookup_c, db_lookup_len;
}

namespace nven::lex {
namespace {

HashTables s_tables;

// Rows stand for the bytes 0x81 + row; sorted for the bisection.
const char kConvertKeyTable[kPairRows][3] = {
    "ab", "ac", "ad", "ag", "ai", "al", "am", "an", "ap", "ar", "as", "at", "ba", "be", "bi",
    "bl", "bo", "ca", "ce", "ch", "ci", "ck", "co", "cr", "ct", "da", "de", "di", "ea", "ec",
    "ed", "ee", "el", "em", "en", "er", "es", "et", "fi", "ga", "ge", "gi", "gr", "ha", "he",
    "hi", "ho", "ia", "ic", "id", "ie", "ig", "il", "im", "in", "io", "ir", "is", "it", "iv",
    "ke", "la", "le", "li", "ll", "lo", "ly", "ma", "me", "mi", "mo", "na", "nc", "nd", "ne",
    "ng", "ni", "no", "ns", "nt", "oc", "og", "ol", "om", "on", "oo", "op", "or", "os", "ot",
    "ou", "pa", "pe", "ph", "pi", "po", "pr", "ra", "re", "ri", "ro", "rs", "rt", "sa", "sc",
    "se", "sh", "si", "so", "sp", "ss", "st", "su", "ta", "te", "th", "ti", "to", "tr", "ts",
    "ul", "un", "ur", "us", "ut", "ve", "wa",
};

uint32_t ReadLE32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The component's one reader of the lexicon file: n bytes at an absolute offset, refused
// when the offset lies outside the file. Returns the bytes actually read.
size_t ReadAt(int64_t offset, void* buffer, size_t n) {
    stIORec* rec = &g_iorec_TagDict;
#if defined(ENG_TAGGING_ONLY)
    // The tagging file layer never measures the file, so its size is asked here: a
    // damaged hash cell or offset then misses instead of reading past the end.
    const int64_t size = enpos_FileSize(rec);
    if (rec->fp == nullptr || offset < 0 || offset >= size) return 0;
    size_t room = static_cast<size_t>(size - offset);
    return enpos_fseek_fread(rec, static_cast<long>(offset), SEEK_SET, buffer, 1,
                             std::min(n, room)) ? std::min(n, room) : 0;
#else
    if (rec->fp == nullptr || offset < 0 || offset >= rec->nSize) return 0;
    size_t room = static_cast<size_t>(rec->nSize - offset);
    return nVen_TTS_fseek_fread(rec, static_cast<long>(offset), SEEK_SET, buffer, 1,
                                std::min(n, room));
#endif
}

bool ReadInt32At(int64_t offset, int32_t* value) {
    unsigned char b[4];
    if (ReadAt(offset, b, 4) != 4) return false;
    *value = static_cast<int32_t>(ReadLE32(b));
    return true;
}

// A NUL-terminated field of at most `field` bytes at an absolute offset into out; false
// when the read is short of its terminator.
bool ReadField(int64_t offset, char* out, size_t field) {
    size_t got = ReadAt(offset, out, field);
    if (std::memchr(out, '\0', got) == nullptr) {
        out[0] = '\0';
        return false;
    }
    return true;
}

#define LOOKUP2_MIX(a, b, c)                 \
    do {                                     \
        a -= b; a -= c; a ^= (c >> 13);      \
        b -= c; b -= a; b ^= (a << 8);       \
        c -= a; c -= b; c ^= (b >> 13);      \
        a -= b; a -= c; a ^= (c >> 12);      \
        b -= c; b -= a; b ^= (a << 16);      \
        c -= a; c -= b; c ^= (b >> 5);       \
        a -= b; a -= c; a ^= (c >> 3);       \
        b -= c; b -= a; b ^= (a << 10);      \
        c -= a; c -= b; c ^= (b >> 15);      \
    } while (0)

#define CHECKSUM_MIX(a, b, c, d, e, f, g, h) \
    do {                                     \
        a ^= b << 11; d += a; b += c;        \
        b ^= c >> 2;  e += b; c += d;        \
        c ^= d << 8;  f += c; d += e;        \
        d ^= e >> 16; g += d; e += f;        \
        e ^= f << 10; h += e; f += g;        \
        f ^= g >> 4;  a += f; g += h;        \
        g ^= h << 8;  b += g; h += a;        \
        h ^= a >> 9;  c += h; a += b;        \
    } while (0)

// Byte i of k shifted into place, for the tails of both hashes.
uint32_t At(const unsigned char* k, size_t i, int shift) {
    return static_cast<uint32_t>(k[i]) << shift;
}

}  // namespace

HashTables& Tables() { return s_tables; }

int LoadHashParams(const LexiconParams& params) {
    s_tables.loaded = nullptr;
    int32_t head[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        if (!ReadInt32At(4 * i, &head[i])) return 0;
    StartPosition_Cont = head[0];
    StartPosition_Hash = head[1];
    StartPosition_Key = head[2];
    int64_t tables = static_cast<int64_t>(StartPosition_Key) + params.tablesAt;
    unsigned char raw[kScrambleBytes];
    if (ReadAt(tables, raw, sizeof raw) != sizeof raw) return 0;
    for (int i = 0; i < kScrambleCount; ++i) s_tables.scramble[i] = ReadLE32(raw + 4 * i);
    size_t tabSize = params.tabMask + 1u;
    size_t got = ReadAt(tables + kScrambleBytes, s_tables.tab, tabSize);
    if (got != tabSize) return 0;
    s_tables.loaded = &params;
    return static_cast<int>(got);
}

uint32_t PerfectHash(const LexiconParams& params, const char* key, uint32_t length,
                     const uint32_t* scramble, const uint8_t* tab) {
    uint32_t v = nVen_db_lookup(key, length, params.initval);
    return scramble[tab[v & params.tabMask]] ^ (v >> params.shift);
}

void PackPairs(const unsigned char* text, size_t n, const char (*pairs)[3], char* out) {
    size_t o = 0, j = 0;
    while (j + 1 < n) {
        const char (*row)[3] = std::lower_bound(
            pairs, pairs + kPairRows, text + j, [](const char* r, const unsigned char* t) {
                unsigned char r0 = static_cast<unsigned char>(r[0]);
                unsigned char r1 = static_cast<unsigned char>(r[1]);
                return r0 < t[0] || (r0 == t[0] && r1 < t[1]);
            });
        if (row != pairs + kPairRows && static_cast<unsigned char>((*row)[0]) == text[j] &&
            static_cast<unsigned char>((*row)[1]) == text[j + 1]) {
            out[o++] = static_cast<char>(kPairBase + (row - pairs));
            j += 2;
        } else {
            out[o++] = static_cast<char>(text[j++]);
        }
    }
    if (j < n) out[o++] = static_cast<char>(text[j]);
    out[o] = '\0';
}

uint32_t KeyTextLength(const stDicItem* key) {
    return static_cast<uint32_t>(std::clamp<int32_t>(key->nSize - 1, 0, DIC_ITEM_TEXT - 1));
}

int FetchEntry(const LexiconParams& params, const char* hashText, uint32_t hashLength,
               const char* converted, stDicItem* out) {
    out->szText[0] = '\0';
    out->nSize = 1;
    // A word that is not in the dictionary: the tagging build reports the slot count as
    // its result length, the speech engine's build an empty text of length 1.
    const auto missing = [&params, out] {
#if defined(ENG_TAGGING_ONLY)
        out->nSize = static_cast<int32_t>(params.slots);
#else
        (void)params;
        (void)out;
#endif
        return -1;
    };
    if (s_tables.loaded != &params) return missing();
    uint32_t slot = PerfectHash(params, hashText, hashLength, s_tables.scramble, s_tables.tab);
    db_fetch_hashval = slot;
    if (slot >= params.slots) return missing();
    int64_t at = static_cast<int64_t>(StartPosition_Hash) + static_cast<int64_t>(kSlotSize) * slot;
    if (!ReadInt32At(at, &db_fetch_hash_data[0]) || !ReadInt32At(at + 4, &db_fetch_hash_data[1]))
        return missing();
    if (!ReadField(static_cast<int64_t>(StartPosition_Key) + db_fetch_hash_data[0],
                   db_fetch_tmpbuff, kKeyField))
        return missing();
    if (std::strcmp(converted, db_fetch_tmpbuff) != 0) return missing();
    if (!ReadField(static_cast<int64_t>(StartPosition_Cont) + db_fetch_hash_data[1],
                   db_fetch_tmpbuff, kEntryField))
        return -1;
    size_t len = std::strlen(db_fetch_tmpbuff);
    std::memcpy(out->szText, db_fetch_tmpbuff, len + 1);
    out->nSize = static_cast<int32_t>(len + 1);
    return 1;
}

}  // namespace nven::lex

using namespace nven::lex;

namespace {

int FetchEnglish(const LexiconParams& params, stDicItem* key, stDicItem* out) {
    g_gcRuleBuffer = static_cast<unsigned char*>(gTI_pVariable->pScratchLex);
    nven_scramble = Tables().scramble;
    nven_tab = Tables().tab;
    nVen_ConvertKeyWord(key->szText, db_featch_encbuff);
    return FetchEntry(params, key->szText, KeyTextLength(key), db_featch_encbuff, out);
}

uint32_t PhashEnglish(const LexiconParams& params, const char* key, int length) {
    nven_scramble = Tables().scramble;
    nven_tab = Tables().tab;
    uint32_t len = length < 0 ? 0u : static_cast<uint32_t>(length);
    phash_val = nVen_db_lookup(key, len, params.initval);
    phash_rsl = PerfectHash(params, key, len, nven_scramble, nven_tab);
    return phash_rsl;
}

}  // namespace

int nVen_loadHashParam(void) { return LoadHashParams(kUS); }
int nVen_loadHashParam_UK(void) { return LoadHashParams(kUK); }

uint32_t nVen_db_lookup(const char* key, uint32_t length, uint32_t initval) {
    const unsigned char* k = reinterpret_cast<const unsigned char*>(key);
    uint32_t a = 0x9E3779B9u, b = 0x9E3779B9u, c = initval;
    uint32_t len = length;
    while (len >= 12) {
        a += At(k, 0, 0) + At(k, 1, 8) + At(k, 2, 16) + At(k, 3, 24);
        b += At(k, 4, 0) + At(k, 5, 8) + At(k, 6, 16) + At(k, 7, 24);
        c += At(k, 8, 0) + At(k, 9, 8) + At(k, 10, 16) + At(k, 11, 24);
        LOOKUP2_MIX(a, b, c);
        k += 12;
        len -= 12;
    }
    c += length;
    switch (len) {  // every case falls through
    case 11: c += At(k, 10, 24); [[fallthrough]];
    case 10: c += At(k, 9, 16); [[fallthrough]];
    case 9: c += At(k, 8, 8); [[fallthrough]];
    case 8: b += At(k, 7, 24); [[fallthrough]];
    case 7: b += At(k, 6, 16); [[fallthrough]];
    case 6: b += At(k, 5, 8); [[fallthrough]];
    case 5: b += At(k, 4, 0); [[fallthrough]];
    case 4: a += At(k, 3, 24); [[fallthrough]];
    case 3: a += At(k, 2, 16); [[fallthrough]];
    case 2: a += At(k, 1, 8); [[fallthrough]];
    case 1: a += At(k, 0, 0); break;
    default: break;
    }
    LOOKUP2_MIX(a, b, c);
    db_lookup_a = a;
    db_lookup_b = b;
    db_lookup_c = c;
    db_lookup_len = len;
    return c;
}

uint32_t nVen_phash(const char* key, int length) { return PhashEnglish(kUS, key, length); }
uint32_t nVen_phash_UK(const char* key, int length) { return PhashEnglish(kUK, key, length); }

int nVen_db_fetch(stDicItem* key, stDicItem* out) { return FetchEnglish(kUS, key, out); }
int nVen_db_fetch_UK(stDicItem* key, stDicItem* out) { return FetchEnglish(kUK, key, out); }

int nVen_MakeLowerCase(char* out, const char* word) {
    size_t n = word ? strnlen(word, kMaxKeyWord) : 0;
    for (size_t i = 0; i < n; ++i) {
        char ch = word[i];
        out[i] = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    out[n] = '\0';
    return 0;
}

void nVen_ConvertKeyWord(const char* word, char* out) {
    char lower[kMaxKeyWord + 1];
    nVen_MakeLowerCase(lower, word);
    PackPairs(reinterpret_cast<const unsigned char*>(lower), std::strlen(lower),
              kConvertKeyTable, out);
}

int nVen_SearchTaggerDic(const char* word, stDicItem* out, int flag) {
    if (flag != 0)
        nVen_MakeLowerCase(keystr, word);
    else
        nVen_ConvertKeyWord(word, keystr);
    size_t len = std::strlen(keystr);
    std::memcpy(aDicKey.szText, keystr, len + 1);
    aDicKey.nSize = static_cast<int32_t>(len + 1);
    if (gTI_pVariable->cLanguage == TTS_LANG_UK_ENGLISH) return nVen_db_fetch_UK(&aDicKey, out);
    return nVen_db_fetch(&aDicKey, out);
}

void nVen_db_checksum(const char* key, uint32_t length, uint32_t* state) {
    const unsigned char* k = reinterpret_cast<const unsigned char*>(key);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    uint32_t len = length;
    auto word = [&](size_t i) { return At(k, i, 0) + At(k, i + 1, 8) + At(k, i + 2, 16) + At(k, i + 3, 24); };
    while (len >= 32) {
        a += word(0); b += word(4); c += word(8); d += word(12);
        e += word(16); f += word(20); g += word(24); h += word(28);
        for (int round = 0; round < 4; ++round) CHECKSUM_MIX(a, b, c, d, e, f, g, h);
        k += 32;
        len -= 32;
    }
    h += length;
    uint32_t* words[8] = {&a, &b, &c, &d, &e, &f, &g, &h};
    // The tail fills the words from a on; h's low byte already carries the length.
    for (uint32_t i = 0; i < len; ++i) {
        uint32_t w = i / 4, shift = 8 * (i % 4);
        *words[w] += At(k, i, static_cast<int>(w == 7 ? shift + 8 : shift));
    }
    for (int round = 0; round < 4; ++round) CHECKSUM_MIX(a, b, c, d, e, f, g, h);
    state[0] = a; state[1] = b; state[2] = c; state[3] = d;
    state[4] = e; state[5] = f; state[6] = g; state[7] = h;
}
