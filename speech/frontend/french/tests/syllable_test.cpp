// French syllabification: nuclei, allowed onsets, codas and the records of whole words,
// including words without vowels, without phones and of the largest size.
#include <string>

#include "../phrasing.h"
#include "phrasing_fixture.h"

namespace {

using frtest::Lay;

// The word's syllables as "phones/shape/position" groups.
std::string Syllables(const stTTSWord& w) {
    std::string out;
    for (int s = 0; s < w.nSylCount; ++s) {
        const stTTSSyllable& y = w.ptSyllable[s];
        if (!out.empty()) out += " | ";
        for (int k = 0; k < y.nPhoneNum; ++k) {
            out += PhoneTableFre[y.pcPhone[k]].symbol;
            out += k + 1 < y.nPhoneNum ? " " : "";
        }
        out += "/" + std::to_string(y.cSylType) + "/" + std::to_string(y.cSylPos);
    }
    return out;
}

TEST(FrenchSyllables, OnsetsCodasAndShapes) {
    const struct {
        const char* phones;
        const char* syllables;
    } cases[] = {
        {"B ON", "B ON/1/3"},                      // one vowel
        {"A", "A/0/3"},
        {"B ON N", "B ON N/3/3"},
        {"A I", "A/0/1 | I/0/3"},                  // hiatus: empty onset
        {"A I R", "A/0/1 | I R/2/3"},
        {"A P R I", "A/0/1 | P R I/1/3"},          // an allowed pair opens the syllable
        {"A R P I", "A R/2/1 | P I/1/3"},          // R P does not
        {"A S T R I", "A S/2/1 | T R I/1/3"},      // at most two consonants
        {"PC S A", "PC S A/1/3"},                  // no allowed onset, still the first syllable
        {"P A R T I S I P E", "P A R/3/1 | T I/1/2 | S I/1/2 | P E/1/3"},   // the schwa is a nucleus
        {"S", "S/4/1"},                            // no vowel
    };
    for (const auto& c : cases) {
        stTTSVar* v = Lay({{"mot", 0, c.phones}});
        EXPECT_EQ(SentenceSyllableAnalysis_French(v), 1);
        EXPECT_EQ(Syllables(v->astWord[0]), c.syllables) << c.phones;
        EXPECT_EQ(v->nSylTotal, v->astWord[0].nSylCount);
    }
    stTTSVar* v = Lay({{"s", 0, "S T"}});
    SentenceSyllableAnalysis_French(v);
    EXPECT_EQ(v->astWord[0].acPhoneType[0], 1);
    EXPECT_EQ(v->astWord[0].acPhoneType[1], 1);
    v = Lay({{"a", 0, "A P R I S"}});
    SentenceSyllableAnalysis_French(v);
    const uint8_t types[] = {2, 1, 1, 2, 3};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(v->astWord[0].acPhoneType[k], types[k]) << k;
}

TEST(FrenchSyllables, AllowedOnsetsAreTheTwoPhonePairs) {
    int keys = 0;
    while (CC_onset_fr[keys] != nullptr) ++keys;
    EXPECT_EQ(keys, 66);
    int32_t phones[4] = {3, FRP_S, FRP_T, FRP_R};
    EXPECT_EQ(ok_init_cluster_French(phones, 1, 2), 1);
    EXPECT_EQ(ok_init_cluster_French(phones, 2, 3), 1);
    EXPECT_EQ(ok_init_cluster_French(phones, 1, 3), 0);   // no key of three phones
    EXPECT_EQ(ok_init_cluster_French(phones, 0, 1), 0);
    EXPECT_EQ(ok_init_cluster_French(phones, 3, 3), 1);
}

TEST(FrenchSyllables, WordsWithoutPhonesAndOfTheLargestSizeGetOneRecord) {
    std::string longest;
    for (int k = 0; k < TTS_WORD_PHONES; ++k) longest += k % 2 ? "A " : "T ";
    stTTSVar* v = Lay({{"ba", 0, "B A"}, {"", 0, ""}, {"long", 0, longest}, {"do", 0, "D O"}});
    SentenceSyllableAnalysis_French(v);
    EXPECT_EQ(v->astWord[1].nSylCount, 1);
    EXPECT_EQ(v->astWord[1].ptSyllable[0].nPhoneNum, 0);
    EXPECT_EQ(v->astWord[1].ptSyllable[0].cSylType, 4);
    // 120 phones are more than the structure takes: one record covers them all.
    EXPECT_EQ(v->astWord[2].nSylCount, 1);
    EXPECT_EQ(v->astWord[2].ptSyllable[0].nPhoneNum, TTS_WORD_PHONES);
    EXPECT_EQ(v->astWord[2].ptSyllable[0].cSylType, 4);
    EXPECT_EQ(v->astWord[3].ptSyllable, v->astWord[2].ptSyllable + 1);
    EXPECT_EQ(v->nSylTotal, 4);
    stFrPron out{};
    uint8_t phones[120] = {};
    char accents[120] = {};
    EXPECT_EQ(make_basic_pron3_French(&out, phones, accents, 120), 0);
    EXPECT_EQ(make_basic_pron3_French(&out, phones, accents, 119), 1);
}

}  // namespace
