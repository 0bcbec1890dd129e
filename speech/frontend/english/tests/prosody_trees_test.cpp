// The English duration and pitch predictors on sentences laid out in the engine state:
// feature records at word and phrase edges, the tree each phone or syllable goes to,
// every leaf within its range, and the contour smoothing with its integer helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "english/phone_inventory.h"
#include "english/prosody_trees.h"

namespace nven::eng::placeholder {
#include "english/tables/prosody_placeholder_trees.inc"
}

namespace {

using nven::eng::PhoneCodeOfName;

// A sentence of words, each a list of syllables, each a list of phone names with a stress
// on the syllable and a role per phone (vowels nuclei, consonants before them onsets).
struct Syl {
    std::vector<std::string> phones;
    int stress;
};
// The mark is copied into the word's cBreak: ' ' stands for a plain boundary, while '[', 'Z' and
// '^' are the stronger ones the tests put after a word.
struct WordSpec {
    std::vector<Syl> syls;
    char mark;
};

// Builds the sentence straight into the shared state behind gTI_pVariable, so each call replaces
// the sentence before it. Words and syllables are zeroed first because nPhoneNum is counted up
// from zero below. Syllables lie in one flat array across words, which is why the tests can
// address them by a running number, and each word points to its first.
void Lay(const std::vector<WordSpec>& words, int language = 0) {
    nVen_SetTTS_Variable_UK(language);
    stTTSVar* v = gTI_pVariable;
    std::memset(v->astWord, 0, sizeof v->astWord);
    std::memset(v->astSyllable, 0, sizeof v->astSyllable);
    int syl = 0;
    for (size_t w = 0; w < words.size(); ++w) {
        stTTSWord& word = v->astWord[w];
        word.ptSyllable = &v->astSyllable[syl];
        word.nSylCount = static_cast<int16_t>(words[w].syls.size());
        word.cBreak = words[w].mark;
        int k = 0;
        for (size_t s = 0; s < words[w].syls.size(); ++s) {
            stTTSSyllable& rec = v->astSyllable[syl++];
            // A syllable holds no phones of its own: it points into the word's arrays at the
            // running index k, which is not reset between syllables. A later write to acPhone is
            // therefore seen through the syllable too.
            rec.pcPhone = &word.acPhone[k];
            rec.pcPhoneType = &word.acPhoneType[k];
            rec.cStress = static_cast<char>(words[w].syls[s].stress);
            // The first-syllable test comes before the last-syllable one, so the only syllable of
            // a word gets 1 and not 3. Three syllables get 1, 2, 3.
            rec.cSylPos = static_cast<char>(s == 0 ? 1 : s + 1 == words[w].syls.size() ? 3 : 2);
            bool nucleus = false;
            for (const std::string& p : words[w].syls[s].phones) {
                int code = PhoneCodeOfName(p.c_str());
                EXPECT_GE(code, 0) << p;
                word.acPhone[k] = static_cast<uint8_t>(code);
                bool vowel = pcPhoneVowelEng[code];
                // A consonant is 1 until the syllable has had a vowel and 3 afterwards, so K AE1 T
                // gets 1, 2, 3. The flag starts afresh with each syllable.
                word.acPhoneType[k++] = vowel ? 2 : nucleus ? 3 : 1;
                nucleus = nucleus || vowel;
                ++rec.nPhoneNum;
            }
        }
        word.nPhoneCount = static_cast<int16_t>(k);
    }
    v->nWordCnt = static_cast<int16_t>(words.size());
    // The whole sentence is laid as one phrase, whatever marks the words carry; the smoothing test
    // narrows or moves this phrase by hand.
    v->astPhrase[0].nSylNum = static_cast<int16_t>(syl);
    v->astPhrase[0].ptFirstSyllable = v->astSyllable;
    v->nPhraseCnt = 1;
}

// The phone is counted within its syllable, not within its word.
stEngDurFeature Dur(int word, int syl, int phone) {
    stEngDurFeature f;
    GetDurationFeature(&f, gTI_pVariable->astWord, word, syl, phone);
    return f;
}

TEST(DurationTrees, EdgesOfWordsAndSentencesGiveBoundaryPhones) {
    // "the cat [ sat Z on mats ^"
    Lay({{{{{"DH", "AX0"}, 0}}, ' '},
         {{{{"K", "AE1", "T"}, 1}}, '['},
         {{{{"S", "AE1", "T"}, 1}}, 'Z'},
         {{{{"AA1", "N"}, 1}}, ' '},
         {{{{"M", "AE1"}, 1}, {{"T", "S"}, 0}}, '^'}}, 2);
    // Z is not symmetrical: the phone before it sees a major boundary, but the phone after it only
    // a word boundary, whereas '[' is major on both sides.
    EXPECT_EQ(Dur(0, 0, 0).nPrevPhone, ENG_MAJOR_BOUNDARY);  // the sentence's first phone
    EXPECT_EQ(Dur(0, 0, 1).nNextPhone, ENG_WORD_BOUNDARY);
    EXPECT_EQ(Dur(1, 0, 2).nNextPhone, ENG_MAJOR_BOUNDARY);  // before "["
    EXPECT_EQ(Dur(2, 0, 0).nPrevPhone, ENG_MAJOR_BOUNDARY);  // after "["
    EXPECT_EQ(Dur(2, 0, 2).nNextPhone, ENG_MAJOR_BOUNDARY);  // before "Z"
    EXPECT_EQ(Dur(3, 0, 0).nPrevPhone, ENG_WORD_BOUNDARY);   // after "Z" a plain boundary
    EXPECT_EQ(Dur(4, 0, 1).nNextPhone, pcPhoneEng[PhoneCodeOfName("T")]);  // across syllables
    EXPECT_EQ(Dur(4, 1, 0).nPrevPhone, pcPhoneEng[PhoneCodeOfName("AE1")]);
    EXPECT_EQ(Dur(4, 1, 1).nNextPhone, ENG_MAJOR_BOUNDARY);  // before "^"
    // Both syllables are in the last word, yet only the final one reads 3; the one before it reads
    // 2. The syllable after '[' reads 1 although two words precede it.
    EXPECT_EQ(Dur(4, 1, 0).nPhrasePos, 3);
    EXPECT_EQ(Dur(4, 0, 0).nPhrasePos, 2);
    EXPECT_EQ(Dur(2, 0, 0).nPhrasePos, 1);
    EXPECT_EQ(Dur(1, 0, 2).nPhoneRole, 3);
    EXPECT_EQ(Dur(4, 1, 0).nWordSylCount, 2);
    // A one-syllable first word before "^" is still first.
    Lay({{{{{"AA1", "N"}, 1}}, '^'}});
    EXPECT_EQ(Dur(0, 0, 0).nPhrasePos, 1);
}

TEST(DurationTrees, PhonesGoToTheTreeOfTheirClass) {
    // Durations are stored by position in the word: ER1 is 0, L 1, AX0 2, CH 3, IH0 4 and R 5. So
    // the phone at syllable 2, place 2 is compared with anPhoneDur[5].
    Lay({{{{{"ER1"}, 1}, {{"L", "AX0"}, 0}, {{"CH", "IH0", "R"}, 0}}, 'Z'}}, 2);
    stTTSWord& w = gTI_pVariable->astWord[0];
    ASSERT_EQ(nVen_Predict_Duration(), 1);
    stEngDurFeature er = Dur(0, 0, 0), l = Dur(0, 1, 0), ax = Dur(0, 1, 1), ch = Dur(0, 2, 0), r = Dur(0, 2, 2);
    EXPECT_EQ(w.anPhoneDur[0], Get_Vschwa_Tree(&er));
    // The unequal checks give the equal ones their force: if both trees gave the same duration for
    // this record, a phone sent to the wrong tree would go unnoticed.
    EXPECT_NE(w.anPhoneDur[0], Get_Capproximant_Tree(&er));
    EXPECT_EQ(w.anPhoneDur[1], Get_Cnasallateral_Tree(&l));
    EXPECT_NE(w.anPhoneDur[1], Get_Capproximant_Tree(&l));
    EXPECT_EQ(w.anPhoneDur[2], Get_Vdiphthong_Tree(&ax));  // UK's AX
    EXPECT_EQ(w.anPhoneDur[3], Get_Caffricate_Tree(&ch));
    EXPECT_EQ(w.anPhoneDur[5], Get_Capproximant_Tree(&r));
    std::vector<int16_t> first(w.anPhoneDur, w.anPhoneDur + 6);
    // A second run must replace the durations rather than build on those already stored.
    nVen_Predict_Duration();
    EXPECT_EQ(std::vector<int16_t>(w.anPhoneDur, w.anPhoneDur + 6), first);
    // The silence phone, base 0, takes no tree.
    w.acPhone[0] = 0;
    nVen_Predict_Duration();
    EXPECT_EQ(w.anPhoneDur[0], 500);
}

// N is deduced from the array, so the child checks follow the table's size. Nodes with a feature
// of 0 or more branch, and their yes and no are indices into the same array; a negative feature
// marks a leaf. The scan is linear, so nodes are checked whether or not a path leads to them. Both
// limits are inclusive.
template <size_t N>
void LeavesWithin(const nven::eng::ProsodyNode (&tree)[N], int lo, int hi, const char* name) {
    for (const auto& n : tree) {
        if (n.feature >= 0) {
            EXPECT_LT(n.yes, static_cast<int>(N)) << name;
            EXPECT_LT(n.no, static_cast<int>(N)) << name;
            continue;
        }
        EXPECT_GE(n.leaf, lo) << name;
        EXPECT_LE(n.leaf, hi) << name;
    }
}

TEST(ProsodyTrees, EveryLeafIsWithinItsRange) {
    using namespace nven::eng::placeholder;
    LeavesWithin(kVshortTree, 239, 6080, "short");
    LeavesWithin(kVlongTree, 480, 6516, "long");
    LeavesWithin(kVdiphthongTree, 477, 5568, "diphthong");
    LeavesWithin(kVschwaTree, 477, 5325, "schwa");
    LeavesWithin(kCstopTree, 113, 3450, "stop");
    LeavesWithin(kCfricativeTree, 120, 2561, "fricative");
    LeavesWithin(kCaffricateTree, 941, 2507, "affricate");
    LeavesWithin(kCnasallateralTree, 320, 7040, "nasal");
    LeavesWithin(kCapproximantTree, 168, 3618, "approximant");
    LeavesWithin(kIPToneTree, 0, 4, "ip tone");
    LeavesWithin(kSendToneTree, 0, 4, "send tone");
    LeavesWithin(kNonboundaryToneTree, 0, 1, "nonboundary tone");
    // These leaves are row numbers of a contour table, so the upper limit is the number of rows
    // less one.
    LeavesWithin(kIPPitchTree, 0, static_cast<int>(std::size(kIPContours)) - 1, "ip pitch");
    LeavesWithin(kNonboundaryPitchTree, 0, static_cast<int>(std::size(kNonboundaryContours)) - 1, "nb pitch");
    for (const auto& c : kIPContours)
        for (int16_t p : c) EXPECT_TRUE(p >= 55 && p <= 107);
    for (const auto& c : kNonboundaryContours)
        for (int16_t p : c) EXPECT_TRUE(p >= 51 && p <= 100);
}

// Returns a copy, so points taken before another smoothing run can still be compared after it.
std::vector<int16_t> Points(int syl) {
    const int16_t* p = gTI_pVariable->astSyllable[syl].anPitch;
    return std::vector<int16_t>(p, p + 12);
}

TEST(PitchTrees, SyllablesTakeTheTreesOfTheirPosition) {
    // "to morrow ^": inner syllables stay non-boundary; the last takes the question end.
    Lay({{{{{"T", "UW1"}, 1}}, ' '}, {{{{"M", "AO1"}, 1}, {{"R", "OW0"}, 0}}, '^'}});
    gTI_pVariable->nPhraseCnt = 0;  // contours before smoothing
    ASSERT_EQ(nVen_Predict_Pitch(), 1);
    const stTTSSyllable* s = gTI_pVariable->astSyllable;
    EXPECT_EQ(s[0].cTone, 0);  // a one-syllable word before a plain boundary
    EXPECT_EQ(s[2].cTone, 1);
    EXPECT_EQ(Points(2), (std::vector<int16_t>{91, 88, 87, 85, 84, 82, 81, 80, 80, 79, 77, 75}));
    stEngPitchFeature f{};
    GetPitchFeature(&f, gTI_pVariable->astWord, 1, 0);
    int16_t nb[12];
    // The tone is put into the record after GetPitchFeature has filled it, so the tree is asked
    // with the tone the prediction stored for this syllable.
    f.nTone = s[1].cTone;
    Get_Nonboundary_pitch_VTree(&f, nb);
    EXPECT_EQ(Points(1), std::vector<int16_t>(nb, nb + 12));
    // The values are not simply those laid: the syllable before has stress 1 and position 1 but is
    // expected to read 3 and 0, while the one after has 0 and 3 and reads the same.
    EXPECT_EQ(f.nPrevStress, 3);
    EXPECT_EQ(f.nNextStress, 0);
    EXPECT_EQ(f.nPrevSylPos, 0);
    EXPECT_EQ(f.nNextSylPos, 3);
    EXPECT_EQ(f.nOnsetType, 4);
    EXPECT_EQ(f.nNucleus, pcPhoneEng[PhoneCodeOfName("AO1")]);
    // A syllable without phones reads as the silence phone.
    gTI_pVariable->astSyllable[0].nPhoneNum = 0;
    // Only the count was cleared; the syllable still points at its T and UW1. The zeros thus show
    // that the count decides, not the pointer.
    GetPitchFeature(&f, gTI_pVariable->astWord, 0, 0);
    EXPECT_EQ(f.nOnsetType, 0);
    EXPECT_EQ(f.nNucleus, 0);
}

TEST(PitchTrees, SmoothingJoinsNeighbouringContours) {
    Lay({{{{{"AA1"}, 1}, {{"AA0"}, 0}, {{"AA0"}, 0}}, ' '}});
    stTTSSyllable* s = gTI_pVariable->astSyllable;
    auto fill = [&](int k, int16_t v) { std::fill(s[k].anPitch, s[k].anPitch + 12, v); };
    gTI_pVariable->astPhrase[0].nSylNum = 1;
    fill(0, 80);
    fill(1, 100);
    EXPECT_EQ(tmp_smooth_F0(0), 1);
    EXPECT_EQ(Points(0), std::vector<int16_t>(12, 80));  // one syllable: unsmoothed
    gTI_pVariable->astPhrase[0].nSylNum = 2;
    // Two flat contours at the same height have no step to spread and must come through unchanged.
    fill(0, 100);
    tmp_smooth_F0(0);
    EXPECT_EQ(Points(0), std::vector<int16_t>(12, 100));
    EXPECT_EQ(Points(1), std::vector<int16_t>(12, 100));
    // Syllable 1 still holds 100 from the run above, so the join now has a step of 20. It is
    // spread over all 24 points, with the outer ends kept at 80 and 100 and no two neighbours more
    // than 2 apart.
    fill(0, 80);
    tmp_smooth_F0(0);
    EXPECT_EQ(Points(0), (std::vector<int16_t>{80, 80, 81, 81, 82, 82, 83, 85, 86, 87, 88, 89}));
    EXPECT_EQ(Points(1), (std::vector<int16_t>{91, 92, 93, 94, 95, 96, 98, 98, 99, 99, 100, 100}));
    // Three syllables: the middle one is joined on its left first, then on its right
    // with the values that join gave it.
    gTI_pVariable->astPhrase[0].nSylNum = 3;
    fill(0, 80);
    fill(1, 100);
    fill(2, 80);
    tmp_smooth_F0(0);
    std::vector<int16_t> three = Points(1);
    // The three-syllable result is rebuilt from two joins of two syllables. Syllable 1 must not be
    // refilled between them, since the second join has to start from what the first left; syllable
    // 2 is refilled because the run over three has changed it.
    gTI_pVariable->astPhrase[0].nSylNum = 2;
    fill(0, 80);
    fill(1, 100);
    tmp_smooth_F0(0);
    gTI_pVariable->astPhrase[0].ptFirstSyllable = &s[1];
    fill(2, 80);
    tmp_smooth_F0(0);
    EXPECT_EQ(Points(1), three);
}

TEST(PitchTrees, MedianAndSquareRoot) {
    const int32_t four[] = {4, 1, 3, 2}, seven[] = {5, 9, 1, 7, 3, 9, 2};
    // An even count takes the lower of the two middle values: 1, 2, 3, 4 gives 2, not 3. With a
    // count of 1 only the first element is looked at.
    EXPECT_EQ(int_median_point(four, 4), 2);
    EXPECT_EQ(int_median_point(seven, 7), 5);
    EXPECT_EQ(int_median_point(seven, 1), 5);
    struct {
        int x, root;
    } roots[] = {{0, 0},     {-5, 0},   {3, 2},          {8, 3},    {99, 10},        {100, 10},
                 {255, 16},  {65535, 256}, {16777216, 4096}, {52428800, 7240}, {81920000, 9050}};
    // Negative input gives 0. Small roots go to the nearest integer, as 8 gives 3 and 99 gives 10,
    // but the largest do not: the root of 52428800 is about 7240.8 and 7240 is expected.
    for (const auto& r : roots) EXPECT_EQ(isqrt_Eng(r.x), r.root) << r.x;
}

}  // namespace
