// The French tagger dictionary fr_dic.dat: its loader, perfect hash, key compression and
// fetch, on the lexicon layout and the bounded reader that the English front-end shares.
// The workspace layout calls the loader for French sentences; the French tagger searches.
#pragma once

#include <cstdint>

#include "english/eng_lexicon.h"

extern "C" {

extern uint32_t* nvfr_scramble;  // the loaded tables, pointed at before every fetch
extern uint8_t* nvfr_tab;

// Head offsets and both hash tables of fr_dic.dat. Returns the item count of the last
// read (16,384), or 0 when the head or a table comes back short.
int nVen_loadHashParam_French(void);
// Slot of the first n bytes of key.
uint32_t nVen_phash_French(const char* key, int n);
// Compressed key of word (first 60 bytes, case kept) into key (61 bytes or more).
void nVen_ConvertKeyWord_French(const char* word, char* key);
// 1 and the content in out, or -1 and an empty out.
int nVen_db_fetch_French(stDicItem* keyrec, stDicItem* out);
// Looks a plain word of at most 59 bytes up through aDicKey.
int nVen_SearchTaggerDic_French(const char* word, stDicItem* out);

}  // extern "C"
