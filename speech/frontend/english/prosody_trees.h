// The English duration, tone and pitch predictors that a host may call after the front-end
// has analysed a sentence: per-phone and per-syllable feature records, the regression
// trees they are handed to, and the smoothing of the pitch contours across syllables.
#pragma once

#include <cstdint>

#include "speech/tts_state.h"

extern "C" {

struct stEngDurFeature {
    int16_t nPhone, nPrevPhone, nNextPhone, nStress, nSylType, nSylPos, nPhrasePos, nWordSylCount, nPhoneRole;
};

struct stEngPitchFeature {
    int16_t nOnsetType, nNucleus, nStress, nPrevStress, nNextStress, nSylPos, nPrevSylPos, nNextSylPos,
        nPhrasePos, nSylType, nWordSylCount, nTone;
};

enum { ENG_MAJOR_BOUNDARY = 41, ENG_WORD_BOUNDARY = 43 };

// Exported by both speech deliverables for hosts.
#pragma GCC visibility push(default)
int nVen_Predict_Duration(void);
int nVen_Predict_Pitch(void);
#pragma GCC visibility pop

int GetDurationFeature(stEngDurFeature* feature, const stTTSWord* records, int word, int syllable, int phone);
int16_t Get_Vshort_Tree(const stEngDurFeature* f);
int16_t Get_Vlong_Tree(const stEngDurFeature* f);
int16_t Get_Vdiphthong_Tree(const stEngDurFeature* f);
int16_t Get_Vschwa_Tree(const stEngDurFeature* f);
int16_t Get_Cstop_Tree(const stEngDurFeature* f);
int16_t Get_Cfricative_Tree(const stEngDurFeature* f);
int16_t Get_Caffricate_Tree(const stEngDurFeature* f);
int16_t Get_Cnasallateral_Tree(const stEngDurFeature* f);
int16_t Get_Capproximant_Tree(const stEngDurFeature* f);

int GetPitchFeature(stEngPitchFeature* feature, const stTTSWord* records, int word, int syllable);
int Get_IP_tone_Tree(const stEngPitchFeature* f);
int Get_Send_tone_Tree(const stEngPitchFeature* f);
int Get_Qend_tone_Tree(const stEngPitchFeature* f);
int Get_Nonboundary_tone_Tree(const stEngPitchFeature* f);
void Get_IP_pitch_VTree(const stEngPitchFeature* f, int16_t* out);
void Get_Send_pitch_VTree(const stEngPitchFeature* f, int16_t* out);
void Get_Qend_pitch_VTree(const stEngPitchFeature* f, int16_t* out);
void Get_Nonboundary_pitch_VTree(const stEngPitchFeature* f, int16_t* out);
int tmp_smooth_F0(int phrase);
int32_t int_median_point(const int32_t* values, int n);
int isqrt_Eng(int x);
int int_subfunction(int32_t* a, int32_t* b);

}  // extern "C"

namespace nven::eng {

// A question-and-leaf tree as a node table: node 0 is the root; a question node asks
// whether field `feature` of the record (0-based) is one of the values in its mask (bit v
// for value v, values 0 to 63) and goes to `yes` or `no`; a leaf (feature -1) holds `leaf`,
// a value or the number of a contour.
struct ProsodyNode {
    int8_t feature;
    uint64_t values;
    int16_t yes, no;
    int16_t leaf;
};

// The trees the predictors walk, by the names their tables carry.
struct ProsodyTreeSet {
    const ProsodyNode *vshort, *vlong, *vdiphthong, *vschwa, *cstop, *cfricative, *caffricate, *cnasallateral,
        *capproximant;
    const ProsodyNode *ipTone, *sendTone, *nonboundaryTone, *ipPitch, *nonboundaryPitch;
    const int16_t (*ipContours)[12];
    const int16_t (*nonboundaryContours)[12];
};
#define NVEN_PROSODY_TREE_SET(ns)                                                                          \
    {ns kVshortTree,    ns kVlongTree,         ns kVdiphthongTree,       ns kVschwaTree,                     \
     ns kCstopTree,     ns kCfricativeTree,    ns kCaffricateTree,       ns kCnasallateralTree,              \
     ns kCapproximantTree, ns kIPToneTree,     ns kSendToneTree,         ns kNonboundaryToneTree,            \
     ns kIPPitchTree,   ns kNonboundaryPitchTree, ns kIPContours,        ns kNonboundaryContours}

// The placeholder trees, bound weakly: a deliverable that links the trees trained on
// the voice's recordings walks those instead; the tools that make the recordings run
// before any training.
extern const ProsodyTreeSet kProsodyTrees;

// The leaf a record of `count` int16 fields reaches.
int16_t WalkProsodyTree(const ProsodyNode* nodes, const int16_t* fields, int count);

// The duration of a phone from the tree of its class (nPhone its base phone index).
int16_t PhoneDuration(const stEngDurFeature& f);

// 1 when the syllable is the word's first and the word opens the sentence or follows a
// major break; else 3 when it is the word's last before "^", "Z" or "["; else 2.
int PhrasePosition(const stTTSWord* words, int word, int syllable);

}  // namespace nven::eng
