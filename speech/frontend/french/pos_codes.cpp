// The 34 French part-of-speech codes by name and the class predicates over them.
#include "pos_codes.h"

extern "C" {

// Gives each part-of-speech code its name and its classes: both tables are indexed by the code, so
// their rows must keep the enum's order, and the range predicates depend on how the enum numbers
// neighbouring codes.
const char tag_upper_tagset[FR_TAG_COUNT][5] = {
    "NULL", "AD", "AI", "AN", "AP", "AQS", "AQP", "AT", "AV", "ATC", "ATD", "ATI", "AX", "CJC", "CJS",
    "IT", "NP", "PPS", "PPR", "PRE", "RD", "RI", "RT", "RN", "RPS", "RPC", "RPO", "RR", "NNS", "NNP",
    "SYM", "VB", "VFP", "VFS",
};
const char tag_lower_tagset[FR_TAG_COUNT][5] = {
    "null", "ad", "ai", "an", "ap", "aqs", "aqp", "at", "av", "atc", "atd", "ati", "ax", "cjc", "cjs",
    "it", "np", "pps", "ppr", "pre", "rd", "ri", "rt", "rn", "rps", "rpc", "rpo", "rr", "nns", "nnp",
    "sym", "vb", "vfp", "vfs",
};

int IsVerb_fr(int code) {
    int c = code & 0xFF;
    return c >= FR_VB && c <= FR_VFS;
}

int IsDT_fr(int code) {
    switch (code & 0xFF) {
    case FR_AD: case FR_AI: case FR_AN: case FR_AP: case FR_AT: case FR_ATD: case FR_ATI: return 1;
    default: return 0;
    }
}

int IsNoun_fr(int code) {
    int c = code & 0xFF;
    return c == FR_NP || c == FR_NNS || c == FR_NNP;
}

// The range 1 to 7 takes in FR_AD, FR_AI, FR_AN, FR_AP and FR_AT, for which IsDT_fr answers 1 as
// well.
int IsAdjective_fr(int code) {
    int c = code & 0xFF;
    return c >= FR_AD && c <= FR_AT;
}

}  // extern "C"
