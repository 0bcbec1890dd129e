// French liaison word lists, mute-e deletion and liaison on sentences laid out in the
// engine state: which schwas and latent consonants stay, the readings of the number
// words, "tous" and "plus", unreleased plosives and the spans longer than the table.
#include <string>
#include <vector>

#include "../phrasing.h"
#include "../pos_codes.h"
#include "phrasing_fixture.h"

namespace {

using frtest::Lay;
using frtest::Phones;
using frtest::W;

std::string AllPhones(const stTTSVar* v) {
    std::string out;
    for (int i = 0; i < v->nWordCnt; ++i) out += (i ? " / " : "") + Phones(v->astWord[i]);
    return out;
}

TEST(FrenchLiaisonLists, PrefixAndWholeWordSearches) {
    EXPECT_EQ(aspire_h("haricot"), 1);
    EXPECT_EQ(aspire_h("hauteur"), 1);
    EXPECT_EQ(aspire_h("homme"), 0);
    EXPECT_EQ(fw_y("yaourts"), 1);
    EXPECT_EQ(fw_y("yeux"), 0);
    EXPECT_EQ(liaisonImp("alors"), 1);
    EXPECT_EQ(liaisonImp("alorsque"), 0);
    EXPECT_EQ(liaisonImp("a-very-long-word-beyond-rows"), 0);
    const struct {
        const char (*rows)[FR_LIST_ROW];
        int count;
    } lists[] = {{fw_y_list, 45}, {aspire_h_list, 68}, {liaison_imp_list, 29}};
    for (const auto& list : lists) {
        for (int k = 0; k < list.count; ++k) {
            if (k > 0) EXPECT_LT(std::strcmp(list.rows[k - 1], list.rows[k]), 0) << list.rows[k];
            EXPECT_EQ(Bin_Search_Compare(list.rows[k], 0, list.count - 1, list.rows), k);
        }
    }
    EXPECT_EQ(Bin_Search_Ncompare("hache", 3, 2, aspire_h_list), -1);
}

TEST(FrenchSchwa, KeptOrDroppedByItsPlaceInTheSpan) {
    const struct {
        std::vector<W> words;
        const char* phones;
    } cases[] = {
        {{{"le", 0, "L E", 'Z'}}, "L E"},                                      // first vowel, last phone
        {{{"porte", 0, "P O R T E", 'Z'}}, "P O R T"},                         // span end
        {{{"arme", 0, "A R M E", 'Z'}}, "A R M E"},                            // R then M before it
        {{{"menace", 0, "M E N A S E", 'Z'}}, "M E N A S E"},                 // a listed word
        {{{"porte", 0, "P O R T E", '\\'}}, "P O R T E"},                      // sentence ends in "\"
        {{{"pie", 0, "P I E", 'Z'}}, "P I E"},                                 // right after a full vowel
        {{{"le", 0, "L E"}, {"ami", 0, "A M I", 'Z'}}, "L / A M I"},          // vowel rule
        {{{"le", 0, "L E"}, {"haricot", 0, "A R I K O", 'Z'}}, "L E / A R I K O"},   // aspirated h
        {{{"le", 0, "L E"}, {"AndrE", FR_NP, "AN D R EH", 'Z'}}, "L E / AN D R EH"},  // a name
        {{{"une", 0, "UY N E"}, {"hache", 0, "A SH", 'Z'}}, "UY N / A SH"},   // "une" drops it anyway
        {{{"il", 0, "I L"}, {"e", 0, "E"}, {"ami", 0, "A M I", 'Z'}}, "I L / E / A M I"},  // comes back
        {{{"ame", 0, "A M E"}, {"na", 0, "N A", 'Z'}}, "A M / N A"},          // word-final: M N
        {{{"amena", 0, "A M E N A", 'Z'}}, "A M E N A"},                       // inside: similar pair
        {{{"ate", 0, "A T E"}, {"ta", 0, "T A", 'Z'}}, "A T / T A"},           // same plosive
        {{{"ase", 0, "A S E"}, {"sa", 0, "S A", 'Z'}}, "A S E / S A"},        // same fricative
        {{{"je", 0, "ZH E"}, {"le", 0, "L E"}, {"vois", 0, "V W A", 'Z'}}, "ZH E / L E / V W A"},
        {{{"elle", 0, "EH L E"}, {"prend", 0, "P R AN", 'Z'}}, "EH L / P R AN"},   // even before P R
    };
    for (const auto& c : cases) {
        stTTSVar* v = Lay(c.words);
        EXPECT_EQ(Remove_PhonemeE(), 1);
        EXPECT_EQ(AllPhones(v), c.phones);
    }
    stTTSVar* v = Lay({});
    EXPECT_EQ(Remove_PhonemeE(), 1);
    EXPECT_EQ(find_next_vowel_position(0), -1);
}

TEST(FrenchSchwa, ASpanLongerThanTheTableIsCutBeforeAWord) {
    // Fifty joined words of 60 phones: 39 fit the table, the rest stand as they are.
    std::string phones;
    for (int k = 0; k < 29; ++k) phones += "T A ";
    phones += "T E";
    std::vector<W> words(TTS_MAX_WORDS, W{"tata", 0, phones});
    words.back().mark = 'Z';
    stTTSVar* v = Lay(words);
    Remove_PhonemeE();
    EXPECT_EQ(v->astWord[0].nPhoneCount, 59);
    EXPECT_EQ(v->astWord[38].nPhoneCount, 59);
    for (int i = 39; i < TTS_MAX_WORDS; ++i) EXPECT_EQ(v->astWord[i].nPhoneCount, 60) << i;
}

TEST(FrenchLiaison, LatentConsonantsSoundedOrDropped) {
    const struct {
        std::vector<W> words;
        const char* phones;
    } cases[] = {
        // A final T across a plain boundary: kept before a vowel, dropped before a consonant.
        {{{"petit", FR_AQS, "P EH T I T", '\\', 0, 0, 1}, {"ami", FR_NNS, "A M I", 'Z'}}, "P EH T I T / A M I"},
        {{{"petit", FR_AQS, "P EH T I T", '\\', 0, 0, 1}, {"chat", FR_NNS, "SH A", 'Z'}}, "P EH T I / SH A"},
        // Sentence ends, minor breaks and punctuation drop it.
        {{{"il", FR_RPS, "I L"}, {"part", FR_VB, "P A R T", 'Z', 0, 0, 1}}, "I L / P A R"},
        {{{"petit", FR_AQS, "P EH T I T", '_', 0, 0, 1}, {"ami", FR_NNS, "A M I", 'Z'}}, "P EH T I / A M I"},
        {{{"petit", FR_AQS, "P EH T I T", '[', 1, 0, 1}, {"ami", FR_NNS, "A M I", 'Z'}}, "P EH T I / A M I"},
        // Number words.
        {{{"neuf", FR_AN, "N OE F"}, {"ans", FR_NNS, "AN Z", 'Z', 0, 0, 1}}, "N OE V / AN"},
        {{{"neuf", FR_AN, "N OE F"}, {"chats", FR_NNS, "SH A", 'Z'}}, "N OE F / SH A"},
        {{{"six", FR_AN, "S I S"}, {"amis", FR_NNS, "A M I", 'Z'}}, "S I Z / A M I"},
        {{{"six", FR_AN, "S I S"}, {"chats", FR_NNS, "SH A", 'Z'}}, "S I / SH A"},
        {{{"six", FR_AN, "S I S"}, {"vont", FR_VB, "V ON", 'Z'}}, "S I S / V ON"},
        {{{"six", FR_AN, "S I S", '[', 1}, {"amis", FR_NNS, "A M I", 'Z'}}, "S I S / A M I"},
        {{{"six", FR_AN, "S I S", '_'}, {"chats", FR_NNS, "SH A", 'Z'}}, "S I S / SH A"},
        // "tous" and "plus".
        {{{"tous", FR_RI, "T U Z", '\\', 0, 0, 1}, {"partent", FR_VB, "P A R", 'Z'}}, "T U S / P A R"},
        {{{"tous", FR_AI, "T U Z", '\\', 0, 0, 1}, {"les", FR_ATD, "L EH Z", '\\', 0, 0, 1},
          {"amis", FR_NNS, "A M I", 'Z'}},
         "T U / L EH Z / A M I"},
        {{{"plus", FR_AV, "P L UY Z", '\\', 0, 0, 1}, {"que", FR_CJS, "K E"}, {"toi", FR_RPS, "T W A", 'Z'}},
         "P L UY S / K E / T W A"},
        // Vowel changes before a vowel.
        {{{"bon", FR_AQS, "B ON N", '\\', 0, 0, 1}, {"ami", FR_NNS, "A M I", 'Z'}}, "B O N / A M I"},
        {{{"ancien", FR_AQS, "AN S Y EN N", '\\', 0, 0, 1}, {"ami", FR_NNS, "A M I", 'Z'}},
         "AN S Y AE N / A M I"},
        {{{"bien", FR_AV, "B Y EN N", '\\', 0, 0, 1}, {"aimE", FR_VB, "EH M EH", 'Z'}}, "B Y EN N / EH M EH"},
        // Words and lists that forbid it.
        {{{"et", FR_CJC, "EH T", '\\', 0, 0, 1}, {"il", FR_RPS, "I L", 'Z'}}, "EH / I L"},
        {{{"alors", FR_AV, "A L O R Z", '\\', 0, 0, 1}, {"il", FR_RPS, "I L", 'Z'}}, "A L O R / I L"},
        {{{"les", FR_ATD, "L EH Z", '\\', 0, 0, 1}, {"haricots", FR_NNS, "A R I K O", 'Z'}}, "L EH / A R I K O"},
        {{{"les", FR_ATD, "L EH Z", '\\', 0, 0, 1}, {"hauteurs", FR_NNS, "O T OE R", 'Z'}}, "L EH / O T OE R"},
        {{{"les", FR_ATD, "L EH Z", '\\', 0, 0, 1}, {"amis", FR_NNS, "A M I", 'Z'}}, "L EH Z / A M I"},
        // Unreleased plosives: before L stays, before a pause converts.
        {{{"atlas", FR_NNS, "A T L A S"}, {"lac", FR_NNS, "L A K", 'Z'}}, "A T L A S / L A KC"},
        {{{"a", FR_VB, "A", '\\', 0, 0, 1}, {"lac", FR_NNS, "L A K", 'Z'}}, "A / L A KC"},
    };
    for (const auto& c : cases) {
        stTTSVar* v = Lay(c.words);
        EXPECT_EQ(nVfr_Liaison(), 1);
        EXPECT_EQ(AllPhones(v), c.phones) << c.words[0].text << ' ' << c.words[1].text;
    }
}

TEST(FrenchLiaison, FinishesSyllablesAndPhrases) {
    stTTSVar* v = Lay({{"le", FR_ATD, "L E"}, {"petit", FR_AQS, "P EH T I T", '\\', 0, 0, 1},
                       {"ami", FR_NNS, "A M I", '['}, {"part", FR_VB, "P A R T", 'Z', 0, 0, 1}});
    nVfr_Liaison();
    EXPECT_EQ(v->nPhraseCnt, 2);
    EXPECT_EQ(v->astPhrase[0].nWordNum, 3);
    EXPECT_EQ(v->astPhrase[1].nFirstWord, 3);
    EXPECT_EQ(v->nSylTotal, 1 + 2 + 2 + 1);
    EXPECT_EQ(v->astWord[1].ptSyllable, v->astSyllable + 1);
}

}  // namespace
