// The English lexicon lookup: lookup2 and the per-language perfect hash, key conversion,
// the hash-table loaders and the fetch from us_dic.dat or uk_dic.dat through the engine's
// g_iorec_TagDict. Called by the workspace layout (loaders), by the tokeniser, normaliser
// and tagger (nVen_SearchTaggerDic) and by the French lexicon (nVen_db_lookup).
#pragma once

#include <cstddef>
#include <cstdint>

#include "english/lexicon_format.h"

extern "C" {

enum { DIC_ITEM_TEXT = 200 };

struct stDicItem {
    char szText[DIC_ITEM_TEXT]; // NUL-terminated key or entry text
    int32_t nSize;              // text length plus 1
};

extern stDicItem aDicKey;       // the key being looked up
extern stDicItem aDicData;      // entry found for the tagger, tokeniser and normaliser
extern stDicItem aWordDictData; // entry found for a pronunciation request
extern char keystr[61];         // the last looked-up word, lower-cased

extern int32_t StartPosition_Cont; // area starts from the head of the loaded file
extern int32_t StartPosition_Hash;
extern int32_t StartPosition_Key;
extern uint32_t* nven_scramble;    // the loaded tables, pointed at before every hash
extern uint8_t* nven_tab;

// Last values of the lookup; nothing reads them.
extern int32_t db_fetch_hash_data[2];
extern char db_fetch_tmpbuff[80];
extern char db_featch_encbuff[80];
extern uint32_t db_fetch_hashval, phash_val, phash_rsl;
extern uint32_t db_lookup_a, db_lookup_b, db_lookup_c, db_lookup_len;

// Head offsets and both hash tables of the US or UK file. Returns the item count of the
// last read, or 0 when the head or a table comes back short (every lookup then misses).
int nVen_loadHashParam(void);
int nVen_loadHashParam_UK(void);

// Bob Jenkins' lookup2 hash of length bytes (taken unsigned).
uint32_t nVen_db_lookup(const char* key, uint32_t length, uint32_t initval);
// Slot of a key under the loaded tables.
uint32_t nVen_phash(const char* key, int length);
uint32_t nVen_phash_UK(const char* key, int length);
// 1 and the entry in out, or -1 and an empty out.
int nVen_db_fetch(stDicItem* key, stDicItem* out);
int nVen_db_fetch_UK(stDicItem* key, stDicItem* out);
// Converted key of word (at most 60 characters) into out (61 bytes or more).
void nVen_ConvertKeyWord(const char* word, char* out);
// ASCII lower-case copy of at most 60 characters, NUL-terminated; 0.
int nVen_MakeLowerCase(char* out, const char* word);
// The lookup the front-end calls: 1 found (entry in out), -1 not found (out empty).
int nVen_SearchTaggerDic(const char* word, stDicItem* out, int flag);
// Bob Jenkins' 256-bit checksum; state holds eight words.
void nVen_db_checksum(const char* key, uint32_t length, uint32_t* state);

}  // extern "C"

namespace nven::lex {

// The loaded hash tables. They live here rather than in the rule buffer: the workspace
// takes more of it on a 64-bit host than its 32-bit sizes suggest.
struct HashTables {
    uint32_t scramble[kScrambleCount];
    uint8_t tab[kMaxTabSize];
    const LexiconParams* loaded;  // the language whose tables are whole, or null
};
HashTables& Tables();

// Reads the head and the tables of a lexicon with these constants from g_iorec_TagDict.
int LoadHashParams(const LexiconParams& params);
// scramble[tab[v & mask]] XOR (v >> shift), v = lookup2 of the key.
uint32_t PerfectHash(const LexiconParams& params, const char* key, uint32_t length,
                     const uint32_t* scramble, const uint8_t* tab);
// Packs the pairs of a 127-row table greedily from the left; out gets n + 1 bytes at most.
void PackPairs(const unsigned char* text, size_t n, const char (*pairs)[3], char* out);
// The hashed length of a key record: its size field minus 1, kept inside its text.
uint32_t KeyTextLength(const stDicItem* key);
// The fetch of both front-ends: hashes hashText, then compares the stored key with
// converted. Every offset is checked against the file before it is read.
int FetchEntry(const LexiconParams& params, const char* hashText, uint32_t hashLength,
               const char* converted, stDicItem* out);

}  // namespace nven::lex
