// Phone arrays: one fixed-size record per phone of the pronunciations being worked on, so
// that syllabification can mark boundaries and roles in place. Pronunciation texts come in
// as phone symbols with stress digits separated by " ", "." or "+", and go out joined by
// "_" with syllables ended by "|".
#pragma once

#include <mvtp/array.h>
#include <mvtp/dystr.h>

#include <cstdint>

struct MVTP_phone {
    char symbol[3];    // NUL-padded, longer symbols cut to 3
    char stress;       // '0'..'6', or 0
    uint8_t sylend;    // 1: a syllable boundary follows
    uint8_t tokend;    // 1: last phone of a pronunciation added by MVTP_phone_add_pron
    uint8_t wordend;   // 1: last phone of a pronunciation that did not end in "+"
    uint8_t rolemark;  // printed as "+"; set by syllabification
    int32_t role;      // 2 onset, 1 nucleus, 0 coda or unassigned (syllabification)
};
static_assert(sizeof(MVTP_phone) == 12, "a phone record is 12 bytes");

typedef MVTP_array MVTP_phonearray;

MVTP_array *MVTP_phonearray_new(void);  // room for 1,024 phones, growth 8, threshold 1,024
int MVTP_phonearray_add(MVTP_array *a, const MVTP_phone *phone);
MVTP_phone *MVTP_phonearray_idx(const MVTP_array *a, int i);
int MVTP_phonearray_sz(const MVTP_array *a);
int MVTP_phonearray_clear(MVTP_array *a);
int MVTP_phonearray_delete(MVTP_array *a);

int MVTP_phone_add_pron(MVTP_array *a, const char *text);
// The pronunciation starting at phone i into out; the index after its last phone, or -1
// when that is the end of the array.
int MVTP_phone_get_pron(const MVTP_array *a, int i, MVTP_dystr *out);
