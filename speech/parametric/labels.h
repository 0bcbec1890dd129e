// Full-context labels as the context-tree search reads them: the per-label play-sync
// word entries and the phone names of the label tables.
#pragma once

#include <cstdint>

#include "hts_engine.h"

extern "C" {

extern int32_t WordIndex_of_HTS_phone[HTS_MAX_LABELS];
extern int32_t lang_hts_label;

// The Korean phone names; the Korean pass to synthesis maps its phone letters through them.
extern const char HTS_PhoneTable_KR[49][5];
const char* HTS_PhonemeString(int id);  // "pau" for 255, "xx" outside the tables
int HTS_PhonemeID(int code);
int HTS_POSClass(int code);
int HTS_IsContentWord(int code);

}  // extern "C"
