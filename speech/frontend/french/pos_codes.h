// French part-of-speech codes, their names and the class predicates the tagger, the
// pronunciation, break prediction and liaison test them by.
#pragma once

#include <cstdint>

extern "C" {

enum {
    FR_NULL = 0, FR_AD, FR_AI, FR_AN, FR_AP, FR_AQS, FR_AQP, FR_AT, FR_AV, FR_ATC, FR_ATD, FR_ATI,
    FR_AX, FR_CJC, FR_CJS, FR_IT, FR_NP, FR_PPS, FR_PPR, FR_PRE, FR_RD, FR_RI, FR_RT, FR_RN,
    FR_RPS, FR_RPC, FR_RPO, FR_RR, FR_NNS, FR_NNP, FR_SYM, FR_VB, FR_VFP, FR_VFS,
    FR_TAG_COUNT = 34,
};

extern const char tag_upper_tagset[FR_TAG_COUNT][5];
extern const char tag_lower_tagset[FR_TAG_COUNT][5];

// Each looks at the code's low byte only.
int IsVerb_fr(int code);
int IsDT_fr(int code);
int IsNoun_fr(int code);
int IsAdjective_fr(int code);

}  // extern "C"
