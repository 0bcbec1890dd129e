// Japanese phone context rules: after the pipeline has given each word its phone indices,
// the bridge's adjustment rewrites the phones at each neighbouring pair (pauses, a
// syllabic nasal or a geminate before a consonant) into the variants the voice knows.
// The label builder asks the same phone classes.
#include "speech/mvtp_japanese.h"

namespace {

// Indices 31..43 come from these rules, not from the database's phone map.
const int32_t kConsonant[JPN_PHONES] = {
    0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0,
    1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1,
};
const int32_t kEndPhone[JPN_PHONES] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0,
};

// The closure a consonant leaves on the phone before it (also before a pause).
void CloseBefore(uint8_t* p) {
    switch (*p) {
    case 6: *p = 33; break;
    case 7: case 13: case 23: *p = 32; break;
    case 8: *p = 31; break;
    case 19: *p = 34; break;
    case 20: *p = 35; break;
    default: break;
    }
}

}  // namespace

extern "C" {

int isJpnConsonant(int index) { return index >= 0 && index < JPN_PHONES ? kConsonant[index] : 0; }
int isJpnEndConst(int index) { return index >= 0 && index < JPN_PHONES ? kEndPhone[index] : 0; }

int cngPhnJpn(uint8_t* p, uint8_t* c, int mode) {
    if (mode == 'Z' || mode == '[') {
        if (c) {
            if (*c == 6) *c = 40;
            else if (*c == 7) *c = 38;
            else if (*c == 8) *c = 39;
        }
        if (p) CloseBefore(p);
        return 1;
    }
    if (p && c) {
        if (*p == 28) {
            switch (*c) {
            case 8: case 16: *p = 36; break;
            case 6: case 14: case 19: *p = 34; break;
            case 7: case 15: case 17: case 18: case 20: case 22: case 23: *p = 35; break;
            default: break;
            }
        } else if (isJpnConsonant(*c)) {
            CloseBefore(p);
        }
    }
    if (!c) return 1;
    int q = p ? *p : -1;
    bool closed = q == 31 || q == 32 || q == 33;
    if (closed && *c == 6) *c = 43;
    else if (closed && *c == 7) *c = 41;
    else if (closed && *c == 8) *c = 42;
    else if ((closed || isJpnEndConst(q)) && *c == 10) *c = 37;
    else if (*c == 9) *c = 12;
    else if (*c == 29) *c = 3;
    else if (*c == 30) *c = 5;
    return 1;
}

int doChangePhoneInfoJP(stTTSVar* v) {
    int words = v->nWordCnt < int{TTS_MAX_WORDS} ? v->nWordCnt : int{TTS_MAX_WORDS};
    uint8_t* last = nullptr;  // the last phone seen so far
    int mode = 'Z';           // the boundary before the next word's first phone
    for (int w = 0; w < words; ++w) {
        stTTSWord& word = v->astWord[w];
        int n = word.nPhoneCount < int{TTS_WORD_PHONES} ? word.nPhoneCount : int{TTS_WORD_PHONES};
        if (n <= 0) continue;
        cngPhnJpn(last, &word.acPhone[0], mode);
        for (int k = 1; k < n; ++k) cngPhnJpn(&word.acPhone[k - 1], &word.acPhone[k], 0);
        last = &word.acPhone[n - 1];
        mode = static_cast<unsigned char>(word.cBreak);
    }
    if (last) cngPhnJpn(last, nullptr, 'Z');
    return 1;
}

}  // extern "C"
