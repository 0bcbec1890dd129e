// The English part-of-speech tagger: its tag model, the word analysis that decides where
// each word's candidates come from, slot filling (plain and by derivation from a base
// form), the fixed-point Viterbi search and its best path, the pronunciation fixes along
// that path and the copy into the engine's word records. Runs in the engine's second
// phase on the sentence workspace; the French tagger shares the logarithm and back-trace.
#pragma once

#include <cstdint>

#include "english/eng_workspace.h"

extern "C" {

enum {
    ENG_TAG_COUNT = 50,       // tag names; the model covers the first 48
    ENG_MODEL_TAGS = 48,
    ENG_TAG_SOURCE = 200,     // bytes of the candidate-source string
    ENG_PRON_CODES = ENG_PRON_TEXT - 1,  // phone codes a candidate pronunciation holds
    ENG_MAX_CAND = ENG_MAX_CANDIDATES - 1, // candidates a slot holds before its 255
};

// Tag numbers the rules name.
enum {
    TAG_HASH = 0, TAG_DOLLAR = 1, TAG_CLOSE_QUOTE = 2, TAG_LPAREN = 3, TAG_RPAREN = 4,
    TAG_COMMA = 5, TAG_PERIOD = 6, TAG_COLON = 7, TAG_CD = 9, TAG_DT = 10, TAG_IN = 13, TAG_MD = 18,
    TAG_JJ = 14, TAG_JJS = 16, TAG_NN = 19, TAG_NNP = 20, TAG_NNPS = 21, TAG_NNS = 22,
    TAG_NULL = 23, TAG_RB = 28, TAG_SBEGIN = 32, TAG_SEND = 33, TAG_VB = 37, TAG_VBD = 38,
    TAG_VBG = 39, TAG_VBN = 40, TAG_VBP = 41, TAG_VBZ = 42, TAG_OPEN_QUOTE = 47,
    TAG_SUBJECT = 48, TAG_CS = 49,
};

extern const char VWTAGSET[ENG_TAG_COUNT][7];
extern const int32_t TagFreq[ENG_MODEL_TAGS];
extern const int32_t TranProb[ENG_MODEL_TAGS][ENG_MODEL_TAGS];
extern const int16_t TaggerTablog[33];

// ---- Lattice and best path -----------------------------------------------------------
extern int nPronNull[20];
extern int nNodeIdx, nProcIdx, nProcIdx2;
int nVen_Log_2(int32_t value, int32_t* exponent, int32_t* mantissa);
int32_t nVen_LogE_(int32_t value);
int nven_strcasecmp(const char* a, const char* b);
int nVen_strcasecmp(const char* a, const char* b);
void nVen_InsertWordNode(int slot, int unknown, int mark);
void nVen_CompDelta_Begin(int slot);
void nVen_CompDelta(int slot, int previous);
int nVen_BackTracking(int count);
int nVen_GetBestPath(int count, int first);
int nVen_Eng_TagAnal_Text(int count);

// ---- Derived-word candidates ------------------------------------------------------------
void nVen_InsertBaseWordNode(int slot, int unknown, int type);
void nVen_InsertBaseWordNode_UK(int slot, int unknown, int type);

// ---- Word analysis ---------------------------------------------------------------------------
extern char szPureWord[60];
extern char szBaseWord[60];
extern char szTmpWord[61];
extern char szTagSets[ENG_TAG_SOURCE];
extern int nTagProcIdx;
extern char szWordTagSet[ENG_TAG_SOURCE];
extern int nPronNodeIdx, nPronProcIdx;
int nVen_Eng_MorphAnal_Text(int count);
int nVen_Eng_MorphAnal_Text_UK(int count);
int nVen_FindBaseWord(const char* word, char* base);
int nVen_FindBaseWord_UK(const char* word, char* base);
int nVen_HandleUnk(const char* word);
int nVen_TagIdx(const char* name);
int nVen_DicDataHasTag(int tag);
int nVen_Eng_Tagger_GetPron(const char* word, char* pron);
int nVen_IsAllUpperCase(const char* text);
int nVen_IsSpellOutTarget(const stEngTaggedWord* word);
int nVen_GetWordType(const char* text);

// ---- Pronunciation fixes on the best path ------------------------------------------------
int nVen_PronPostprocess(int i, int count);

// ---- Tags into word records ------------------------------------------------------------------
extern const char SubConjunctionList[18][15];
int nVen_GetPOSTagFromTP(void);
int nVen_Is_POS_SubordinatingConjunction(const char* text);
int nVen_IsAllCapitalString(const char* text);
int nVen_IsFirstCapital(const char* text);
int nVen_IsAllCapitalSentence(void);

}  // extern "C"

namespace nven::eng {

// The fixed-point natural logarithm of the tagger, usable where the model is built.
constexpr int16_t kTablog[33] = {0,     1455,  2866,  4236,  5568,  6863,  8124,  9352,  10549,
                                 11716, 12855, 13967, 15054, 16117, 17156, 18172, 19167, 20142,
                                 21097, 22033, 22951, 23852, 24735, 25603, 26455, 27291, 28113,
                                 28922, 29716, 30497, 31266, 32023, 32767};
constexpr int32_t Log2Mantissa(int32_t a, int32_t* exponent) {
    if (a < 1) {
        *exponent = 0;
        return 0;
    }
    uint32_t v = static_cast<uint32_t>(a);
    int shifts = 0;
    while ((v & 0x40000000u) == 0) {
        v <<= 1;
        ++shifts;
    }
    *exponent = 30 - shifts;
    int i = static_cast<int>(v >> 25) - 32;
    int32_t f = static_cast<int32_t>((v >> 10) & 0x7FFF);
    return (kTablog[i] * 32768 - f * (kTablog[i] - kTablog[i + 1])) >> 15;
}
constexpr int32_t LogE(int32_t a) {
    int32_t exponent = 0;
    int32_t mantissa = a < 1 ? 0 : Log2Mantissa(a, &exponent);
    return ((mantissa + (exponent - 15) * 32768) >> 3) * 22713 >> 8;
}

// The English phone codes of a space-separated list of names under the selected phone
// table, NUL-terminated into out (cap bytes); false when a name is unknown or it overflows.
bool PhoneCodes(const char* names, char* out, int cap);

}  // namespace nven::eng

namespace nven::eng {

// What distinguishes the plain slot filling from filling by derivation: which candidate a
// tag segment adds, which pronunciation segments serve a candidate first, and how a
// pronunciation is made from the segment's.
struct SlotRules {
    virtual ~SlotRules() = default;
    // The candidate tag a tag segment adds, or -1 for none.
    virtual int CandidateTag(int tagByte) const = 0;
    // Whether the segment's tag byte serves the candidate before the default rule.
    virtual bool ServesFirst(int tagByte, int candidateTag, bool empty) const = 0;
    // Writes the candidate's pronunciation from the segment's (n codes); false leaves it
    // empty.
    virtual bool Pronounce(const char* pron, int n, char* out) const = 0;
    bool usePronunciations = true;
};
// Walks szTagSets into the slot under the rules; the unknown flag goes into the slot.
void FillSlot(int slot, int unknown, const SlotRules& rules);
// The tag a pronunciation segment's byte names for a candidate: its own, or VB for VBP.
inline bool TagByteNames(int tagByte, int candidateTag) {
    return candidateTag == tagByte - 1 || (candidateTag == TAG_VBP && tagByte == TAG_VB + 1);
}

}  // namespace nven::eng
