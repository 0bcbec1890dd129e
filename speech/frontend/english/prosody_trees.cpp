// English duration and pitch prediction over the analysed sentence: feature records per
// phone and per syllable, the trees chosen by phone class or syllable position, and the
// smoothing that joins the contours of neighbouring syllables inside a phrase. Exported by
// both speech deliverables for hosts; nothing in the engine calls them.
#include "english/prosody_trees.h"

#include <cstring>

#include "english/phone_inventory.h"

namespace nven::eng {
namespace placeholder {
#include "english/tables/prosody_placeholder_trees.inc"
}  // namespace placeholder

// The weak definition gives way at link time to a strong kProsodyTrees in another object. The
// extern is needed because a namespace-scope const would otherwise have internal linkage and could
// not be replaced.
[[gnu::weak]] extern const ProsodyTreeSet kProsodyTrees = NVEN_PROSODY_TREE_SET(placeholder::);

namespace {

const ProsodyTreeSet& Trees() { return kProsodyTrees; }

// Twelve-point contours that Get_Send_pitch_VTree picks by tone; no tree is walked for them.
const int16_t kEndContours[4][12] = {{87, 91, 94, 97, 99, 101, 101, 100, 99, 100, 98, 97},
                                     {91, 88, 87, 85, 84, 82, 81, 80, 80, 79, 77, 75},
                                     {71, 73, 75, 79, 83, 88, 93, 96, 99, 101, 98, 95},
                                     {80, 75, 71, 69, 69, 73, 81, 91, 100, 104, 102, 95}};

constexpr int kMedianLimit = 21;
constexpr int32_t kOne = 16384;  // 14 fraction bits

bool MajorAfter(char mark) { return mark == '^' || mark == 'Z' || mark == '['; }

int Base(const stTTSSyllable& s, int p) { return pcPhoneEng[s.pcPhone[p]]; }

// Syllable s of a word.
const stTTSSyllable* Syl(const stTTSWord& w, int s) { return w.ptSyllable + s; }

// The walk treats the record as nine consecutive int16_t values from nPhone on, so the feature
// numbers in the trees depend on the order of the record's fields.
int16_t Duration(const ProsodyNode* tree, const stEngDurFeature* f) {
    return WalkProsodyTree(tree, &f->nPhone, 9);
}

void Copy(const int16_t (&contour)[12], int16_t* out) { std::memcpy(out, contour, sizeof contour); }

}  // namespace

// Each inner node holds a 64-bit set of values: the walk goes to yes when the bit numbered by the
// field's value is set. With values 10 (bits 1 and 3), a field of 3 goes to yes and a field of 2
// to no. Values outside 0 to 63 go to no, and a feature number at or beyond count reads as 0. A
// negative feature marks a leaf.
int16_t WalkProsodyTree(const ProsodyNode* nodes, const int16_t* fields, int count) {
    int n = 0;
    while (nodes[n].feature >= 0) {
        int16_t v = nodes[n].feature < count ? fields[nodes[n].feature] : 0;
        bool yes = v >= 0 && v < 64 && (nodes[n].values >> v & 1);
        n = yes ? nodes[n].yes : nodes[n].no;
    }
    return nodes[n].leaf;
}

// Gives 1 for a phrase's first syllable, 3 for its last and 2 for the others. The start is tested
// first, so a phrase of a single syllable gives 1.
int PhrasePosition(const stTTSWord* words, int word, int syllable) {
    if (syllable == 0 && (word == 0 || words[word - 1].cBreak == '[')) return 1;
    if (syllable == words[word].nSylCount - 1 && MajorAfter(words[word].cBreak)) return 3;
    return 2;
}

// Vowels choose their tree by length class and consonants by type, types 4 and 5 sharing one. A
// class without a tree gets a fixed duration.
int16_t PhoneDuration(const stEngDurFeature& f) {
    const stEngPhoneSetEntry& e = EnglishPhoneSet[f.nPhone];
    if (e.vowel == 1) {
        switch (e.length) {
            case 1: return Get_Vshort_Tree(&f);
            case 2: return Get_Vlong_Tree(&f);
            case 3: return Get_Vdiphthong_Tree(&f);
            case 4: return Get_Vschwa_Tree(&f);
            default: return 1600;
        }
    }
    switch (e.consonantType) {
        case 1: return Get_Cstop_Tree(&f);
        case 2: return Get_Cfricative_Tree(&f);
        case 3: return Get_Caffricate_Tree(&f);
        case 4:
        case 5: return Get_Cnasallateral_Tree(&f);
        case 6: return Get_Capproximant_Tree(&f);
        default: return 500;
    }
}

}  // namespace nven::eng

using namespace nven::eng;

extern "C" {

int16_t Get_Vshort_Tree(const stEngDurFeature* f) { return Duration(Trees().vshort, f); }
int16_t Get_Vlong_Tree(const stEngDurFeature* f) { return Duration(Trees().vlong, f); }
int16_t Get_Vdiphthong_Tree(const stEngDurFeature* f) { return Duration(Trees().vdiphthong, f); }
int16_t Get_Vschwa_Tree(const stEngDurFeature* f) { return Duration(Trees().vschwa, f); }
int16_t Get_Cstop_Tree(const stEngDurFeature* f) { return Duration(Trees().cstop, f); }
int16_t Get_Cfricative_Tree(const stEngDurFeature* f) { return Duration(Trees().cfricative, f); }
int16_t Get_Caffricate_Tree(const stEngDurFeature* f) { return Duration(Trees().caffricate, f); }
int16_t Get_Cnasallateral_Tree(const stEngDurFeature* f) { return Duration(Trees().cnasallateral, f); }
int16_t Get_Capproximant_Tree(const stEngDurFeature* f) { return Duration(Trees().capproximant, f); }

// Fills the record for one phone. Neighbours are looked up inside the word only; past its edges a
// boundary code stands in, major or plain depending on the break mark there.
int GetDurationFeature(stEngDurFeature* f, const stTTSWord* records, int word, int syllable, int phone) {
    const stTTSWord& w = records[word];
    const stTTSSyllable& s = *Syl(w, syllable);
    f->nPhone = static_cast<int16_t>(Base(s, phone));
    if (phone > 0) {
        f->nPrevPhone = static_cast<int16_t>(Base(s, phone - 1));
    } else {
        // Syllables without phones are skipped, so the neighbour is the nearest real phone of the
        // word.
        int k = syllable - 1;
        while (k >= 0 && Syl(w, k)->nPhoneNum <= 0) --k;
        if (k >= 0) f->nPrevPhone = static_cast<int16_t>(Base(*Syl(w, k), Syl(w, k)->nPhoneNum - 1));
        else f->nPrevPhone = word == 0 || records[word - 1].cBreak == '[' ? ENG_MAJOR_BOUNDARY : ENG_WORD_BOUNDARY;
    }
    if (phone + 1 < s.nPhoneNum) {
        f->nNextPhone = static_cast<int16_t>(Base(s, phone + 1));
    } else {
        int k = syllable + 1;
        while (k < w.nSylCount && Syl(w, k)->nPhoneNum <= 0) ++k;
        if (k < w.nSylCount) f->nNextPhone = static_cast<int16_t>(Base(*Syl(w, k), 0));
        else f->nNextPhone = MajorAfter(w.cBreak) ? ENG_MAJOR_BOUNDARY : ENG_WORD_BOUNDARY;
    }
    f->nStress = s.cStress;
    f->nSylType = s.cSylType;
    f->nSylPos = s.cSylPos;
    f->nPhrasePos = static_cast<int16_t>(PhrasePosition(records, word, syllable));
    f->nWordSylCount = w.nSylCount;
    f->nPhoneRole = s.pcPhoneType[phone];
    return 1;
}

int nVen_Predict_Duration(void) {
    stTTSVar* v = gTI_pVariable;
    for (int w = 0; w < v->nWordCnt; ++w) {
        stTTSWord& word = v->astWord[w];
        int k = 0;
        for (int s = 0; s < word.nSylCount; ++s) {
            const stTTSSyllable& syl = word.ptSyllable[s];
            // k runs on over the syllables, so anPhoneDur is indexed by the phone's place in the
            // word. Phones past TTS_WORD_PHONES get no duration.
            for (int p = 0; p < syl.nPhoneNum && k < TTS_WORD_PHONES; ++p) {
                stEngDurFeature f;
                GetDurationFeature(&f, v->astWord, w, s, p);
                const int16_t d = PhoneDuration(f);
                word.anPhoneDur[k++] = d;
            }
        }
    }
    return 1;
}

// The tone trees may read eleven fields and the pitch trees twelve: the tone is an input to the
// pitch walk, and nVen_Predict_Pitch stores it in the record between the two.
int Get_IP_tone_Tree(const stEngPitchFeature* f) { return WalkProsodyTree(Trees().ipTone, &f->nOnsetType, 11); }
int Get_Send_tone_Tree(const stEngPitchFeature* f) { return WalkProsodyTree(Trees().sendTone, &f->nOnsetType, 11); }
// The constant tone 1 makes Get_Qend_pitch_VTree end up with the second row of kEndContours.
int Get_Qend_tone_Tree(const stEngPitchFeature*) { return 1; }
int Get_Nonboundary_tone_Tree(const stEngPitchFeature* f) {
    return WalkProsodyTree(Trees().nonboundaryTone, &f->nOnsetType, 11);
}

void Get_IP_pitch_VTree(const stEngPitchFeature* f, int16_t* out) {
    // The leaf is a row number in the contour table, not a pitch; out must have room for twelve
    // points.
    Copy(Trees().ipContours[WalkProsodyTree(Trees().ipPitch, &f->nOnsetType, 12)], out);
}
void Get_Send_pitch_VTree(const stEngPitchFeature* f, int16_t* out) {
    int t = f->nTone;
    // Tone 0 takes the first row, 1 and 4 the second, 2 the third, and other tones the last.
    Copy(kEndContours[t == 0 ? 0 : t == 1 || t == 4 ? 1 : t == 2 ? 2 : 3], out);
}
void Get_Qend_pitch_VTree(const stEngPitchFeature* f, int16_t* out) { Get_Send_pitch_VTree(f, out); }
void Get_Nonboundary_pitch_VTree(const stEngPitchFeature* f, int16_t* out) {
    Copy(Trees().nonboundaryContours[WalkProsodyTree(Trees().nonboundaryPitch, &f->nOnsetType, 12)], out);
}

int GetPitchFeature(stEngPitchFeature* f, const stTTSWord* records, int word, int syllable) {
    const stTTSWord& w = records[word];
    const stTTSSyllable& s = *Syl(w, syllable);
    // A syllable without phones (a word without phones) reads as the silence phone.
    f->nOnsetType = 0;
    f->nNucleus = 0;
    if (s.nPhoneNum > 0) {
        f->nOnsetType = EnglishPhoneSet[Base(s, 0)].consonantType;
        // The last phone serves as nucleus unless the loop finds a phone of type 2, the first of
        // which wins.
        f->nNucleus = static_cast<int16_t>(Base(s, s.nPhoneNum - 1));
        for (int p = 0; p < s.nPhoneNum; ++p)
            if (s.pcPhoneType[p] == 2) {
                f->nNucleus = static_cast<int16_t>(Base(s, p));
                break;
            }
    }
    bool first = syllable == 0, last = syllable == w.nSylCount - 1;
    f->nStress = s.cStress;
    f->nPrevStress = first ? 3 : Syl(w, syllable - 1)->cStress;
    f->nNextStress = last ? 3 : Syl(w, syllable + 1)->cStress;
    f->nSylPos = s.cSylPos;
    f->nPrevSylPos = first ? 0 : Syl(w, syllable - 1)->cSylPos;
    f->nNextSylPos = last ? 4 : Syl(w, syllable + 1)->cSylPos;
    f->nPhrasePos = static_cast<int16_t>(PhrasePosition(records, word, syllable));
    f->nSylType = s.cSylType;
    f->nWordSylCount = w.nSylCount;
    return 1;
}

// Picks a tone and then a contour for each syllable. Only a word's last syllable can use the trees
// for a break mark; the others take the nonboundary pair.
int nVen_Predict_Pitch(void) {
    stTTSVar* v = gTI_pVariable;
    for (int w = 0; w < v->nWordCnt; ++w) {
        stTTSWord& word = v->astWord[w];
        for (int s = 0; s < word.nSylCount; ++s) {
            stTTSSyllable& syl = word.ptSyllable[s];
            stEngPitchFeature f{};
            GetPitchFeature(&f, v->astWord, w, s);
            bool last = s == word.nSylCount - 1;
            int tone;
            void (*pitch)(const stEngPitchFeature*, int16_t*);
            if (last && word.cBreak == '^') {
                tone = Get_Qend_tone_Tree(&f);
                pitch = Get_Qend_pitch_VTree;
            } else if (last && word.cBreak == 'Z') {
                tone = Get_Send_tone_Tree(&f);
                pitch = Get_Send_pitch_VTree;
            } else if (last && word.cBreak == '[') {
                tone = Get_IP_tone_Tree(&f);
                pitch = Get_IP_pitch_VTree;
            } else {
                tone = Get_Nonboundary_tone_Tree(&f);
                pitch = Get_Nonboundary_pitch_VTree;
            }
            syl.cTone = static_cast<char>(tone);
            f.nTone = static_cast<int8_t>(syl.cTone);
            pitch(&f, syl.anPitch);
        }
    }
    // Smoothing has to wait until the contours are all written, since each join changes two
    // neighbouring syllables.
    for (int p = 0; p < v->nPhraseCnt; ++p) tmp_smooth_F0(p);
    return 1;
}

// Newton's iteration from a rough first guess, stopping once a step changes the value by at most
// 1. The result can therefore be one above the true floor: 100 goes 6, 11, 10 and gives 10, but 8
// goes 1, 4, 3 and gives 3.
int isqrt_Eng(int x) {
    if (x <= 0) return 0;
    int g = x >= 16777216 ? x >> 16 : x >= 65536 ? x >> 12 : x > 255 ? x >> 8 : x >> 4;
    // Values below 16 shift down to 0, which would divide by zero in the loop.
    if (g == 0) g = 1;
    for (;;) {
        int n = (g + x / g) / 2;
        if (n - g > 1 || g - n > 1) g = n;
        else return n;
    }
}

int int_subfunction(int32_t* a, int32_t* b) {
    int32_t t = *a;
    *a = *b;
    *b = t;
    return 1;
}

// Sorts a copy in descending order, so the caller's values stay as they are. An even count gives
// the lower of the two middle values, an empty list gives 0, and only the first kMedianLimit
// values count.
int32_t int_median_point(const int32_t* values, int n) {
    if (n <= 1) return n == 1 ? values[0] : 0;
    int32_t work[kMedianLimit];
    if (n > kMedianLimit) n = kMedianLimit;
    std::memcpy(work, values, static_cast<size_t>(n) * sizeof(int32_t));
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (work[j] > work[i]) int_subfunction(&work[i], &work[j]);
    return work[n / 2];
}

// The two contours being joined and their level samples, kept between calls.
static int32_t s_anLeft[12], s_anRight[12], s_anLeftLevel[7], s_anRightLevel[7];

// Joins each syllable of the phrase to the next, left to right. Results are written back after
// each pair, so a middle syllable enters its second join already changed by the first. The
// phrase's syllables must lie consecutively in memory from ptFirstSyllable.
int tmp_smooth_F0(int phrase) {
    const stTTSPhrase& ph = gTI_pVariable->astPhrase[phrase];
    int n = ph.nSylNum;
    if (n <= 1) return 1;
    for (int k = 0; k + 1 < n; ++k) {
        int16_t* a16 = ph.ptFirstSyllable[k].anPitch;
        int16_t* b16 = ph.ptFirstSyllable[k + 1].anPitch;
        int32_t* A = s_anLeft;
        int32_t* B = s_anRight;
        for (int j = 0; j < 12; ++j) {
            A[j] = a16[j];
            B[j] = b16[j];
        }
        for (int m = 0; m < 7; ++m) {
            // Levels come from the left contour's last seven points and the right one's first
            // seven. A point of 100 gives about 9050, that is 100 times the root of 8192. The
            // product fits 32 bits only for points up to 362 in size.
            s_anLeftLevel[m] = isqrt_Eng((A[5 + m] * A[5 + m] * kOne) >> 1);
            s_anRightLevel[m] = isqrt_Eng((B[m] * B[m] * kOne) >> 1);
        }
        int32_t a = int_median_point(s_anLeftLevel, 7), b = int_median_point(s_anRightLevel, 7);
        int32_t gA = kOne, gB = kOne;
        // Levels of 0 come only from points of 0 or less, which no tree gives: such a
        // join keeps its gains of 1 rather than divide by zero.
        if (a != b && a > 0 && b > 0) {
            // Each gain is the square root of the mean level over the side's own level, in 14
            // fraction bits. Levels of 9050 and 7240 give about 0.95 and 1.06, which moves the two
            // sides towards each other.
            int32_t s = isqrt_Eng((a + b) * 64) * kOne;
            gA = s / isqrt_Eng(a * 128);
            gB = s / isqrt_Eng(b * 128);
        }
        for (int j = 0; j < 12; ++j) {
            // 180224 is 11 times kOne, so the left gain slides from 1 at the first point to gA at
            // the last, while the right slides from gB back to 1. The outer ends keep their pitch,
            // and the points now carry 14 fraction bits.
            A[j] = A[j] * (180224 + j * (gA - kOne)) / 11;
            B[j] = B[j] * (11 * gB + j * (kOne - gB)) / 11;
        }
        // Both anchors are saved before the loop, which overwrites the points they come from.
        int32_t p = A[5], q = B[6];
        for (int m = 0; m < 7; ++m) {
            // Replaces the fourteen points around the join by one straight line from p to q in
            // steps of a thirteenth. Leaving out the scaling, p = 113 and q = 100 put the left
            // contour's last point at 107 and the right one's first at 106.
            A[5 + m] = (13 * q + (m - 13) * (q - p)) / 13;
            B[m] = (13 * q + (m - 6) * (q - p)) / 13;
        }
        for (int j = 0; j < 12; ++j) {
            // Adding 8192, half of kOne, rounds to the nearest whole number as the fraction bits
            // are dropped.
            a16[j] = static_cast<int16_t>((A[j] + 8192) >> 14);
            b16[j] = static_cast<int16_t>((B[j] + 8192) >> 14);
        }
    }
    return 1;
}

}  // extern "C"
