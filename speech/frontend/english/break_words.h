// What the phrasing's tests, break rules and trees read of a sentence's word records: the
// tag numbers they name, the word's text, first and second part-of-speech codes and break
// mark, each safe outside the sentence (an empty text, code -1, mark 0), and the break
// marks the English prediction writes.
#pragma once

#include <cstring>
#include <initializer_list>

#include "english/eng_phrase.h"
#include "english/eng_tagger.h"
#include "speech/tts_linguistic.h"
#include "speech/tts_state.h"

namespace nven::eng::brk {

// Tag numbers of the tag set, with the phrasing's own subject-pronoun and "of" codes.
enum Tag : int {
    HASH = 0, CC = 8, CD = 9, DT = 10, EX = 11, FW = 12, IN = 13, JJ = 14, JJR = 15, JJS = 16,
    MD = 18, NN = 19, NNP = 20, NNPS = 21, NNS = 22, PDT = 24, POS = 25, PRP = 26, PRP_S = 27,
    RB = 28, RBR = 29, RBS = 30, RP = 31, SBEGIN = 32, SEND = 33, TO = 35, VB = 37, VBD = 38,
    VBG = 39, VBN = 40, VBP = 41, VBZ = 42, WDT = 43, WP = 44, WP_S = 45, WRB = 46,
    PRPS = 48, CS = 49, OF = 50,
};

// Break marks of the English prediction.
enum BreakMark : char {
    kPlain = TTS_BND_WORD,      // no break
    kJoined = TTS_BND_JOINED,   // bound to the next word while the prediction runs
    kIP = TTS_BND_IP,           // intonation-phrase break
    kWeakIP = 'a',              // an intonation break the spacing limits may take back
    kMinor = TTS_BND_MINOR,
    kApostrophe = TTS_BND_CHUNK,  // before "'s", "n't": joined into one record where it fits
    kQuestion = TTS_BND_QUESTION,
    kFinal = TTS_BND_PHRASE,
};

inline bool In(int code, std::initializer_list<int> set) {
    for (int c : set)
        if (c == code) return true;
    return false;
}

inline int Count(const stTTSVar* v) {
    return v->nWordCnt < 0 ? 0 : v->nWordCnt < TTS_MAX_WORDS ? v->nWordCnt : int{TTS_MAX_WORDS};
}
inline bool Inside(const stTTSVar* v, int k) { return k >= 0 && k < Count(v); }

// The text of word k, NUL-terminated; empty outside the sentence.
struct Text {
    char s[TTS_WORD_TEXT + 1] = {};
    Text(const stTTSVar* v, int k) {
        if (!Inside(v, k)) return;
        std::memcpy(s, v->astWord[k].szWord, strnlen(v->astWord[k].szWord, sizeof v->astWord[k].szWord));
    }
};

inline bool Is(const char* text, const char* word) { return nven_strcasecmp(text, word) == 0; }
inline bool IsAny(const char* text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (Is(text, w)) return true;
    return false;
}
inline bool WordIs(const stTTSVar* v, int k, const char* word) { return Is(Text(v, k).s, word); }
inline int Pos(const stTTSVar* v, int k) { return Inside(v, k) ? TTS_WordPosCode(&v->astWord[k]) : -1; }
// The second reading's code, which the tagger keeps in the record's third code byte.
inline int SecondPos(const stTTSVar* v, int k) { return Inside(v, k) ? v->astWord[k].acPos[2] : -1; }
inline char MarkOf(const stTTSVar* v, int k) { return Inside(v, k) ? v->astWord[k].cBreak : 0; }
inline bool PlainOrJoined(char mark) { return mark == kPlain || mark == kJoined; }

// A full intonation break after word t where the spacing allows one (t becomes the last
// break), else a weak one that keeps the rule's request for the pending-breaks step.
inline void PlaceIntonationBreak(stTTSVar* v, int t, bool full, int code, int* last) {
    if (full) {
        v->astWord[t].cBreak = kIP;
        *last = t;
    } else {
        v->astWord[t].cBreak = kWeakIP;
        IP2_Order_Num[t] = static_cast<int16_t>(code);
    }
}

}  // namespace nven::eng::brk
