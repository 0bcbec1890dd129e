// The US and UK phone inventories: the selection by language, the code rows and engine
// codes the front-end relies on, the agreement of every per-code table with the code
// table, and name searches bounded by the selection's highest code.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "english/phone_inventory.h"

namespace {

// One language's tables side by side, so the same checks can loop over US and UK. `set` and
// `engine` are indexed by base phone, while `codes`, `base`, `vowel`, `voiced` and `accent` are
// indexed by phone code.
struct Inventory {
    const stEngPhoneSetEntry* set;
    int bases;
    const stEngPhoneTableEntry* codes;
    // Inclusive: the loops over codes run with <= up to this value.
    int lastCode;
    const uint8_t *base, *vowel, *voiced, *accent;
    // `baseSize` bounds `base`, `vowel` and `voiced`; `accent` has its own bound because in the US
    // data it is shorter, 95 against 100.
    size_t baseSize, accentSize;
    const char* engine;
};
const Inventory kUS{USEnglishPhoneSet, 40, PhoneTableEng_US, 78, pcPhoneEng_US,
                    pcPhoneVowelEng_US, pcPhoneVoicedEng_US, pcPhoneAccentEng_US, 100, 95,
                    ptbl_NLP_US};
// One more base than US (AX, base 40) brings three more codes, one per stress: 79 to 81.
const Inventory kUK{UKEnglishPhoneSet, 41, PhoneTableEng_UK, 81, pcPhoneEng_UK,
                    pcPhoneVowelEng_UK, pcPhoneVoicedEng_UK, pcPhoneAccentEng_UK, 95, 95,
                    ptbl_NLP_UK};

// The selection is process-wide state that nothing here resets, so the first three checks hold
// only while no earlier test has selected a language. Keep this test first.
TEST(PhoneInventory, SelectionFollowsTheLanguageAndStaysForOthers) {
    EXPECT_EQ(PhoneTableEng, nullptr);
    EXPECT_EQ(EnglishPhoneSet, nullptr);
    EXPECT_EQ(nven::eng::PhoneCodeOfName("AA1"), -1);
    nVen_SetTTS_Variable_UK(2);
    EXPECT_EQ(EnglishPhoneSet, UKEnglishPhoneSet);
    EXPECT_EQ(pcIsVowel, pcIsVowel_UK);
    EXPECT_EQ(PhoneTableEng, PhoneTableEng_UK);
    EXPECT_EQ(pcPhoneEng, pcPhoneEng_UK);
    EXPECT_EQ(pcPhoneVowelEng, pcPhoneVowelEng_UK);
    EXPECT_EQ(pcPhoneVoicedEng, pcPhoneVoicedEng_UK);
    EXPECT_EQ(pcPhoneAccentEng, pcPhoneAccentEng_UK);
    EXPECT_EQ(nTTSNumStressPhone, 81);
    // Run while UK is selected, so a fallback to US for an unknown language would show in the
    // checks below.
    for (int other : {1, 3, 6, -1, 13}) nVen_SetTTS_Variable_UK(other);
    EXPECT_EQ(PhoneTableEng, PhoneTableEng_UK);
    EXPECT_EQ(nTTSNumStressPhone, 81);
    nVen_SetTTS_Variable_UK(0);
    EXPECT_EQ(EnglishPhoneSet, USEnglishPhoneSet);
    EXPECT_EQ(pcIsVowel, pcIsVowel_US);
    EXPECT_EQ(PhoneTableEng, PhoneTableEng_US);
    EXPECT_EQ(pcPhoneEng, pcPhoneEng_US);
    EXPECT_EQ(pcPhoneVowelEng, pcPhoneVowelEng_US);
    EXPECT_EQ(pcPhoneVoicedEng, pcPhoneVoicedEng_US);
    EXPECT_EQ(pcPhoneAccentEng, pcPhoneAccentEng_US);
    EXPECT_EQ(nTTSNumStressPhone, 78);
}

TEST(PhoneInventory, CodeRowsAndEngineCodes) {
    // The position in the string is the base phone: 'a' at 1 is AA, 'Z' at 39 is ZH. UK only
    // appends 'o' at 40.
    EXPECT_STREQ(ptbl_NLP_US, "#aEcOqYbCdDeRAfghiIJklmnQWyprsStTuUvwjzZ");
    EXPECT_STREQ(ptbl_NLP_UK, "#aEcOqYbCdDeRAfghiIJklmnQWyprsStTuUvwjzZo");
    struct Row {
        int code;
        const char* name;
        int base, stress;
        char engine;
        bool ukOnly;
    };
    // Each vowel takes three consecutive codes in stress order, so AY2, with base 6 and stress 2,
    // is 3 * 5 + 1 + 2 = 18. Codes 70 to 78 are further names for plain consonants and share their
    // base: KV has base 20, as K does.
    const Row rows[] = {
        {0, "", 0, 0, '#', false},     {1, "AA0", 1, 0, 'a', false},   {2, "AA1", 1, 1, 'a', false},
        {18, "AY2", 6, 2, 'Y', false}, {19, "B", 7, 0, 'b', false},    {27, "ER1", 12, 1, 'R', false},
        {43, "L", 21, 0, 'l', false},  {46, "NG", 24, 0, 'Q', false},  {64, "UW2", 34, 2, 'U', false},
        {69, "ZH", 39, 0, 'Z', false}, {70, "KV", 20, 0, 'k', false},  {71, "PV", 27, 0, 'p', false},
        {72, "TV", 31, 0, 't', false}, {73, "DN", 9, 0, 'd', false},   {74, "TN", 31, 0, 't', false},
        {75, "TQ", 31, 0, 't', false}, {76, "T1", 31, 0, 't', false},  {77, "TD", 31, 0, 't', false},
        {78, "DV", 9, 0, 'd', false},  {79, "AX0", 40, 0, 'o', true},  {81, "AX2", 40, 2, 'o', true},
    };
    for (const Inventory* inv : {&kUS, &kUK})
        for (const Row& r : rows) {
            if (r.ukOnly && inv == &kUS) continue;
            SCOPED_TRACE(r.code);
            const stEngPhoneTableEntry& e = inv->codes[r.code];
            // The length is capped at 4, so the comparison does not rely on a terminator inside
            // the field.
            EXPECT_EQ(std::string(e.name, strnlen(e.name, 4)), r.name);
            EXPECT_EQ(e.base, r.base);
            EXPECT_EQ(e.stress, r.stress);
            EXPECT_EQ(inv->engine[e.base], r.engine);
        }
    // Class rows the later stages branch on.
    EXPECT_EQ(USEnglishPhoneSet[12].length, 4);          // ER: schwa class ...
    EXPECT_EQ(USEnglishPhoneSet[12].consonantType, 6);   // ... and approximant type
    EXPECT_EQ(UKEnglishPhoneSet[40].length, 3);          // AX
    EXPECT_EQ(UKEnglishPhoneSet[40].rounding, 2);
    EXPECT_EQ(USEnglishPhoneSet[17].height, 1);          // IH
    EXPECT_EQ(USEnglishPhoneSet[16].place, 7);           // HH glottal
    EXPECT_EQ(USEnglishPhoneSet[39].voicing, 2);         // ZH
    EXPECT_EQ(std::memcmp(USEnglishPhoneSet[0].name, "\0\0\0", 3), 0);
}

TEST(PhoneInventory, PerCodeTablesAgreeWithTheCodeTable) {
    // These are phone codes, not bases: 43 is L, 46 is NG. The flag is narrower than voicing in
    // speech, since B (19) and ZH (69) are expected to have 0.
    const std::set<int> voicedConsonants = {43, 44, 45, 46, 54, 66, 67};
    for (const Inventory* inv : {&kUS, &kUK}) {
        SCOPED_TRACE(inv == &kUS ? "US" : "UK");
        int vowelCodes = 0;
        for (int c = 0; c <= inv->lastCode; ++c) {
            const stEngPhoneTableEntry& e = inv->codes[c];
            const stEngPhoneSetEntry& p = inv->set[e.base];
            EXPECT_LT(e.base, inv->bases);
            EXPECT_EQ(inv->base[c], e.base) << c;
            EXPECT_EQ(inv->vowel[c], p.vowel) << c;
            EXPECT_EQ(inv->accent[c], p.vowel ? e.stress : 0) << c;
            // The conditional applies to the whole "or", so a vowel or a listed consonant gives 1
            // and the rest 0.
            EXPECT_EQ(inv->voiced[c], p.vowel || voicedConsonants.count(c) ? 1 : 0) << c;
            // A vowel's name is its base name and stress digit; a consonant's stands alone.
            if (p.vowel && c > 0) {
                ++vowelCodes;
                EXPECT_EQ(std::string(e.name, 2), std::string(p.name, 2));
                EXPECT_EQ(e.name[2], '0' + e.stress);
            }
            // From code 70 on, names such as KV differ from their base's name, so lengths are
            // compared only below that.
            if (c < 70 && !p.vowel) {
                EXPECT_EQ(strnlen(e.name, 4), strnlen(p.name, 3)) << c;
            }
        }
        EXPECT_EQ(vowelCodes, inv == &kUS ? 15 * 3 : 16 * 3);
        // The unused tail, 79 to 99 for US, must be zero; the "or" is zero only if all three
        // tables are.
        for (size_t c = inv->lastCode + 1; c < inv->baseSize; ++c)
            EXPECT_EQ(inv->base[c] | inv->vowel[c] | inv->voiced[c], 0) << c;
        for (size_t c = inv->lastCode + 1; c < inv->accentSize; ++c) EXPECT_EQ(inv->accent[c], 0);
        for (int b = 0; b < inv->bases; ++b) {
            // Unlike the tables above, this one is indexed by base phone.
            EXPECT_EQ((inv == &kUS ? pcIsVowel_US : pcIsVowel_UK)[b], inv->set[b].vowel);
            // Base 40 has no US row to compare with.
            if (b < 40) {
                EXPECT_EQ(std::memcmp(&inv->set[b], &USEnglishPhoneSet[b], sizeof inv->set[b]), 0);
            }
        }
        // A code up to 78 thus means the same phone in both languages.
        for (int c = 0; c <= 78; ++c)
            EXPECT_EQ(std::memcmp(&inv->codes[c], &PhoneTableEng_US[c], sizeof inv->codes[c]), 0);
    }
}

// The code search wants the full name with its stress digit, the base search the bare one: "AA1"
// is code 2 and no base, "AA" is base 1 and no code. ZH carries no stress, so it is found by both.
TEST(PhoneInventory, NameSearchesStopAtTheSelectionsLastCode) {
    struct Case {
        int language;
        const char* name;
        int code, base;
    };
    // "AX2" is 81 under UK but a miss under US, whose codes end at 78. The empty name matches code
    // 0 but no base, and "AA1X" must not match on its first three letters.
    const Case cases[] = {
        {0, "DV", 78, -1},   {0, "AX2", -1, -1}, {0, "AX", -1, -1}, {0, "AA1", 2, -1},
        {0, "AA", -1, 1},    {0, "ZH", 69, 39},  {0, "TQ", 75, -1}, {0, "", 0, -1},
        {2, "AX2", 81, -1},  {2, "AX", -1, 40},  {2, "DV", 78, -1}, {2, "AA1X", -1, -1},
    };
    for (const Case& c : cases) {
        nVen_SetTTS_Variable_UK(c.language);
        EXPECT_EQ(nven::eng::PhoneCodeOfName(c.name), c.code) << c.language << c.name;
        EXPECT_EQ(nven::eng::BasePhoneOfName(c.name), c.base) << c.language << c.name;
    }
}

}  // namespace
