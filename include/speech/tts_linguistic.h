// Helpers every pass to synthesis shares over the linguistic records of the engine
// state: boundary strengths, position classes, phrase grouping, play-sync word spans,
// the break-index feature record and the tree value reader. The front-ends' analysis
// and passes call them; unit selection and the label builder read what they leave.
#pragma once

#include <cstdint>

#include "speech/tts_state.h"

extern "C" {

// Break marks: the boundary after a word.
enum {
    TTS_BND_QUESTION = '^',   // end of a question sentence
    TTS_BND_PHRASE = 'Z',     // end of a phrase or of another sentence
    TTS_BND_IP = '[',         // intonation-phrase break
    TTS_BND_MINOR = '_',      // minor break
    TTS_BND_WORD = '\\',      // plain word boundary
    TTS_BND_GRAVE = '`',
    TTS_BND_CHUNK = ']',
    TTS_BND_JOINED = 'd',
};

int get_st_Bnd(int mark);                 // 4 '^', 3 'Z' '[', 2 '_', 1 otherwise
int get_syll_loc_phrase(int i, int n);    // three-way position class
int get_syll_loc_word(int i, int n);      // the same
int get_flag_boundary_syll(int i, int n); // 1 when i is the last of n
int isLastPhomanCode(int i, int n);       // the same
int get_syll_loc_phrase_6(int i, int n);  // six-way position class

// Groups the sentence's words into phrase records by their break marks; returns 1.
int Build_PhraseStructure(stTTSVar* state);

// Records words first .. first + count - 1 in the play-sync ring from its current slot
// and advances the slot; returns 1. The first argument is not used.
int Get_IP_Info_French(void* unused, int first, int count);

// Starts the per-phone arrays of a sentence for a pass to synthesis: no entries, every
// array cleared, then the two leading pauses (code 0, strength 3) owned by the sentence's
// first play-sync slot, which it returns. The pass writes its phones from entry 2.
int TTS_StartPhoneArrays(void);

// Writes one entry of the per-phone arrays, and a pause pair (code 0) at p and p + 1,
// returning the entry after it.
void TTS_PhoneEntry(int p, int code, int strength, int word);
int TTS_PausePair(int p, int strength, int word);

// Cuts the per-phone arrays (g_nPhones entries, letters already mapped) to what unit
// selection takes: at 289 when entries 288 and 289 are a pause pair, else at 290 with
// entries 289 and 290 made pauses of strength 3 (and entry 288 given strength 3 too when
// close_before). Returns how many of the sentence's words, whose first play-sync slot is
// first_slot, come before the cut: all words when nothing is cut.
int TTS_CutToSpoken(int first_slot, int words, int close_before);

// A language's three prosody trees: pitch, left and right duration.
struct TTSProsodyTrees {
    void (*pitch)(const int8_t* features, int8_t* out);
    void (*left)(const int8_t* features, int8_t* out);
    void (*right)(const int8_t* features, int8_t* out);
};

// Asks the trees for the pitch and duration targets of every phone laid out (n entries)
// for the first `words` words: phrase by phrase, word by word, syllable by syllable, each
// phrase followed by its pause pair, up to entry 970.
void TTS_PhoneTargets(const stTTSVar* sentence, int n, int words, const TTSProsodyTrees* trees);

// Replaces the phone codes of entries 0 .. min(n, 971) - 1 by their letters (a code past
// the count gets none; letters null keeps the codes) and brings the play-sync word
// indices of those entries back into the ring.
void TTS_PhoneLetters(int n, const uint8_t* letters, int count);

// The break-index feature record of the boundary after word i: twelve values.
enum { TTS_BI_FEATURES = 12 };
void GetBIFeature_French(const stTTSVar* sentence, int value, int32_t* syllables,
                         int32_t* words, int i, int32_t out[TTS_BI_FEATURES]);
void GetBIFeature_UK(const stTTSVar* sentence, int value, int32_t* syllables, int32_t* words,
                     int i, int32_t out[TTS_BI_FEATURES]);
void GetBIFeature_US2(const stTTSVar* sentence, int value, int32_t* syllables, int32_t* words,
                      int i, int32_t out[TTS_BI_FEATURES]);

// The unsigned value of 1, 2 or (any other width) 4 bytes at src, byte-swapped when swap
// is nonzero (the bytes are otherwise taken in host order).
uint32_t ltstree_read_value(int width, const unsigned char* src, int swap);

}  // extern "C"
