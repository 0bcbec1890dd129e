// The UK English letter-to-sound model: the tree file "uk_lts.dat" read with the
// text-processing library's tree readers, the run of its trees over a word, and the
// model global that the UK voice data's open fills and its close empties.
#pragma once

#include <mvtp/lts.h>

extern "C" {

extern MVTP_lts* g_strcLts;  // null while no UK model is loaded

// Trees in a file of at most this many (more leave no model).
enum { UK_LTS_MAX_TREES = 2000 };

MVTP_lts* UK_LTS_MVTP_cartlts_load(const char* path, int swap);
// The trees' phone texts for the word, separated by single spaces; owned by the model.
const char* UK_LTS_MVTP_runlts(MVTP_lts* model, const char* word, int unused);
void UK_LTS_MVTP_lts_delete(MVTP_lts* model);

// Field k (from 0) of the first length bytes of text, fields being runs of
// non-white-space; its length goes to *outlen. Null when there are fewer fields.
const char* LTS_MVRN_strfield_del(const char* text, void* unused, int length, int k, int* outlen);
// 1 when the dictionary is of kind 2, else 0.
int LTS_MVRN_dict_error(const MVTP_dict* dict);

}  // extern "C"
