// Language games over a word's syllabified pronunciation ("spron": phones joined by "_",
// "+" before coda phones, "|" ending a syllable): pig latin, ubbi dubbi and gibberish, in
// the vowels and suffixes of the database's accent. The syllabify module calls it for each
// word after writing the word's "spron"; it rewrites "spron" and "phonemes" of the "lex" tag.
#pragma once

#include <mvtp/tox.h>

constexpr int MVRN_SPRON_SYLLABLES = 16;
constexpr int MVRN_SPRON_PHONES = 64;

struct MVRN_spron {
    const char *text;                        // the parsed text (the caller's)
    int nsyl;                                // syllables
    int sylstart[MVRN_SPRON_SYLLABLES];      // byte offsets into text
    int syllen[MVRN_SPRON_SYLLABLES];
    int nphone;                              // phones
    int phstart[MVRN_SPRON_PHONES];          // byte offsets into text
    int phlen[MVRN_SPRON_PHONES];            // up to the phone's separator, stress digits included
};

MVRN_spron *MVRN_spron_new(void);
void MVRN_spron_delete(MVRN_spron *r);
// 1, or 0 when the text has more syllables or phones than the record holds.
int MVRN_spron_fill(MVRN_spron *r, const char *text);

// accent: the database's "ACCENT" value; slang: the syllabify setting, else the token's
// "voice" tag's "slang". 1 when the token's pronunciation was rewritten, else 0.
int MVTP_slang(const char *accent, const char *slang, MVTP_toxtoken *token);
