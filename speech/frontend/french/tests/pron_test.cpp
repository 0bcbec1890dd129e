// French word pronunciation: the phone set's tables, the letter rules on telling words,
// spelling by letter names, the exception tables inside sentences (one to four words and
// the euphonic t), and the sentence loop's order, verb endings, limits and refusals.
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "../exception_pron.h"
#include "../fr_tagger.h"
#include "../lts_rules.h"
#include "../phone_set.h"
#include "../pos_codes.h"
#include "../word_pron.h"
#include "english/eng_pron.h"
#include "lexicon_fixture.h"
#include "speech/frontend_french.h"

namespace {

// Codes as phone symbols, blank-separated.
std::string Symbols(const uint8_t* codes, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (!out.empty()) out += ' ';
        out += codes[i] < FR_PHONE_COUNT ? PhoneTableFre[codes[i]].symbol : "?";
    }
    return out;
}

TEST(FrenchPhoneSet, RuleSymbolsConvertToTheirCodes) {
    for (int code = 0; code < FR_PHONE_COUNT; ++code) EXPECT_EQ(PhoneTableFre[code].code, code);
    // Rule symbol index -> code; gz and ks have none, the last two entries are empty.
    const int expected[FR_RULE_SYMBOLS] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 0,
                                           14, 15, 16, 0,  39, 17, 18, 19, 21, 22, 23, 24, 25, 41, 26,
                                           27, 28, 29, 40, 30, 31, 32, 33, 34, 35, 36, 37, 38, 0,  0};
    for (int index = 0; index < FR_RULE_SYMBOLS; ++index) {
        char upper[8];
        std::strcpy(upper, const_sout_fr[index]);
        nVen_make_uppercase(upper);
        uint8_t codes[FR_CODE_BUF];
        int n = nVen_convert_string2phone_French(upper, codes);
        EXPECT_EQ(n, expected[index] ? 1 : 0) << index;
        if (n == 1) {
            EXPECT_EQ(codes[0], expected[index]) << index;
        }
    }
    std::string vowels, schwa;
    for (int code = 0; code < FR_PHONE_COUNT; ++code) {
        if (pcPhoneVowelFre[code] == 1) vowels += std::string(vowels.empty() ? "" : " ") + PhoneTableFre[code].symbol;
        if (pcPhoneVowelFre[code] == 2) schwa = PhoneTableFre[code].symbol;
    }
    EXPECT_EQ(vowels, "A AA AE AN AO EH EN I O OA OE ON U UN UY");
    EXPECT_EQ(schwa, "E");
    int n = 0;
    while (vowel_phs_fr[n][0] != '\0') ++n;
    EXPECT_EQ(n, 18);
}

// The rule symbols of a text, and the liaison flag left.
std::pair<std::string, int> Rules(const char* text, int pos = 0) {
    g_pos = pos;
    char flag = 7;
    char symbols[FR_SYMBOL_BUF];
    nVen_getLexStr_French(symbols, text, &flag);
    return {symbols, flag};
}

TEST(FrenchLetterRules, TellingWords) {
    const std::tuple<const char*, int, const char*, int> cases[] = {
        {"enfant", 0, " an f an t", 1},        {"grand", 0, " g r an t", 1},
        {"long", 0, " l on k", 1},             {"doigt", 0, " d w a t", 1},
        {"bonjour", 0, " b on zh u r", 0},     {"coeur", 0, " k oa r", 0},
        {"pays", 0, " p eh i z", 1},           {"payer", 0, " p ae y e r", 0},
        {"payer", FR_VB, " p ae y eh r", 1},   {"premiers", FR_NNS, " p r e m y eh z", 1},
        {"premiers", FR_VB, " p r e m y ae r z", 1},
        {"chien", 0, " sh y en n", 1},         {"moyenne", 0, " m w a y ae n e", 1},
        {"examen", 0, " ae g z a m en n", 1},  {"soleil", 0, " s ao l ae y", 1},
        {"fille", 0, " f i y", 0},             {"villes", 0, " v i l z", 1},
        {"second", 0, " s e g on t", 1},       {"instinct", 0, " en s t en", 1},
        {"qu'ils", 0, " k i l", 0},            {"femme", 0, " f a m e", 1},
        {"emmener", 0, " an m e n e r", 0},    {"oeuf", 0, " oa f", 1},
        {"voeux", 0, " v oe z", 1},            {"taxi", 0, " t a z i", 1},
        {"action", 0, " a k s y on n", 1},     {"question", 0, " k ae s t y on n", 1},
        {"faim", 0, " f en m", 1},             {"pain", 0, " p en n", 1},
        {"aigu", 0, " ae g uy", 1},            {"huit", 0, " yi i t", 1},
        {"whisky", 0, " v i s k i", 1},        {"kayak", 0, " k ae y a", 1},
        {"ouvrier", 0, " u v r i y eh", 1},
        // The characters the reading loop settles itself: â, ç, ë; ö gives nothing; h and
        // a final s after it are silent; é before e; ô before u and before "in".
        {"BCG", 0, " a s eh", 1},              {"Pa", 0, " a", 1},
        {"ahs", 0, " a", 1},                   {"fEes", 0, " f eh z", 1},
        {"fEe", 0, " f eh", 1},                {"cOut", 0, " k u t", 1},
        {"Oin", 0, " w en n", 1},              {"Oint", 0, " w en t", 1},
        {"terre", 0, " t ae r e", 1},          {"--", 0, "", 1},
        // Two tokens: the flag is the one the last token left.
        {"tour eau", 0, " t u r o", 1},
        // A telling row of each remaining letter rule.
        {"absent", 0, " a p s an t", 1},       {"jojo", 0, " zh ao zh o", 1},
        {"kiwi", 0, " k i v i", 1},            {"mcdo", 0, " m a k d o", 1},
        {"n'a", 0, " n a", 1},                 {"sept", 0, " s e p t", 0},
        {"coq", 0, " k ao k", 1},              {"poisson", 0, " p w a s on n", 1},
        {"nation", 0, " n a s y on n", 1},     {"vive", 0, " v i v e", 1},
        {"deux", 0, " d oe z", 1},             {"riz", 0, " r i z", 1},
        {"lune", 0, " l uy n e", 1},           {"yeux", 0, " y oe z", 1},
        {"chef", 0, " sh ae f", 1},            {"bal", 0, " b a l", 0},
        {"gare", 0, " g a r e", 1},            {"sud", 0, " s uy t", 1},
        {"lac", 0, " l a k", 1},               {"haut", 0, " o t", 1},
        {"mot", 0, " m o t", 1},
        // An open e before a final c, as before f and l; ai before l and a vowel.
        {"avec", 0, " a v ae k", 1},           {"sec", 0, " s ae k", 1},
        {"aile", 0, " ae l e", 1},             {"ailes", 0, " ae l e z", 1},
        {"travail", 0, " t r a v a y", 1},
    };
    for (const auto& [text, pos, symbols, flag] : cases) {
        auto [got, left] = Rules(text, pos);
        EXPECT_EQ(got, symbols) << text << " pos " << pos;
        EXPECT_EQ(left, flag) << text << " pos " << pos;
    }
}

TEST(FrenchLetterRules, FirstAndSecondRuleOfE) {
    // The first rule takes ex, im and in before the second one is asked; for è, é and ê
    // the reading loop's own rows follow it.
    char buffer[FR_SYMBOL_BUF] = "";
    for (const auto& [token, index] : std::vector<std::pair<const char*, int>>{
             {"        ex ", FRS_AE}, {"        eint ", FRS_EN}, {"        eim ", FRS_M},
             {"        ein ", FRS_N}, {"        el ", 0}, {"        Eta ", 0}}) {
        const char* cursor = token + 8;
        char flag = 0;
        buffer[0] = '\0';
        EXPECT_EQ(g2pRule_e1(buffer, &cursor, 0, &flag), index) << token;
        EXPECT_EQ(flag, 1);
    }
    EXPECT_EQ(Rules("bEte").first, " b eh t e");
    EXPECT_EQ(Rules("fDte").first, " f ae t e");
    EXPECT_EQ(Rules("plein").first, " p l en n");
}

TEST(FrenchLetterRules, SpellingByLetterNames) {
    uint8_t codes[FR_CODE_BUF];
    EXPECT_EQ(nVfr_alphabet_read("abc", codes, 0), 5);
    EXPECT_EQ(Symbols(codes, 5), "A B EH S EH");
    EXPECT_EQ(codes[5], 0);
    // Accent codes take the row of their capital; other characters give nothing.
    EXPECT_EQ(nVfr_alphabet_read("E-1", codes, 0), 1);
    EXPECT_EQ(Symbols(codes, 1), "E");
    // Seventeen w give 115 codes: the last name is cut after D U B.
    EXPECT_EQ(nVfr_alphabet_read(std::string(17, 'w').c_str(), codes, 0), 115);
    EXPECT_EQ(Symbols(codes + 112, 3), "D U B");
    EXPECT_EQ(codes[115], 0);
}

TEST(FrenchLetterRules, TokensArePaddedAndCut) {
    const char* text = "  ab\tcd";
    const char* cursor = text;
    char token[100];
    EXPECT_EQ(nVen_getNextToken_French(token, &cursor), 2);
    EXPECT_STREQ(token, "        ab        ");
    EXPECT_EQ(cursor, text + 4);
    EXPECT_EQ(nVen_getNextToken_French(token, &cursor), 2);
    EXPECT_STREQ(token, "        cd        ");
    EXPECT_EQ(nVen_getNextToken_French(token, &cursor), 0);
    EXPECT_STREQ(token, "                ");
    cursor = nullptr;
    EXPECT_EQ(nVen_getNextToken_French(token, &cursor), 0);
}

TEST(FrenchExceptionTables, SortedUniqueKeys) {
    auto check = [](auto rows, int count) {
        for (int i = 1; i < count; ++i) EXPECT_LT(std::strcmp(rows[i - 1].key, rows[i].key), 0) << rows[i].key;
        for (int i = 0; i < count; ++i) EXPECT_NE(rows[i].key[0], '\0');
    };
    check(Excep_word_fr, Excep_word_fr_rows);
    check(Excep_word2_fr, Excep_word2_fr_rows);
    check(Excep_word3_fr, Excep_word3_fr_rows);
    check(Excep_word4_fr, Excep_word4_fr_rows);
    EXPECT_EQ(Excep_word4_fr_rows, 10);
    EXPECT_EQ(nVFr_Search_ExceptionPron("deux", 0, Excep_word_fr_rows - 1) >= 0, true);
    EXPECT_EQ(nVFr_Search_ExceptionPron("Deux", 0, Excep_word_fr_rows - 1), -1);
    EXPECT_EQ(nVFr_Search_ExceptionPron_word4("il-y-en-a", 0, Excep_word4_fr_rows - 1), 2);
    EXPECT_EQ(nVFr_Search_ExceptionPron_word4("il-y-en-a", 3, 9), -1);  // outside the range
}

// Sentences through the first phase and the tagger, on a small dictionary.
class FrenchPronTest : public lexfix::LexiconTest {
protected:
    void SetUp() override {
        LexiconTest::SetUp();
        std::string vfp = "T" + lexfix::Tag(FR_VFP) + "9";
        ASSERT_EQ(Build(nven::lex::writer::French(), TTS_LANG_FRENCH, {{"parlaient", vfp}, {"parlent", vfp}},
                        "fr_dic.dat"),
                  16384);
    }
    // Normalises and tags the text; the word count.
    int Sentence(const std::string& text) {
        text_ = text;
        nVen_SetRequestText(gTI_pVariable, text_.data(), static_cast<int32_t>(text_.size()));
        EXPECT_GT(nVen_ExtractOneSentence_French(), 0) << text;
        EXPECT_EQ(nVen_GetPOSTagFromTP_French(), 1) << text;
        return gTI_pVariable->nWordCnt;
    }
    static stTTSWord& W(int i) { return gTI_pVariable->astWord[i]; }
    static std::string Phones(int i) { return Symbols(W(i).acPhone, W(i).nPhoneCount); }
    static std::string Stored(int i) {
        return Symbols(reinterpret_cast<const uint8_t*>(W(i).szStoredPron), static_cast<int>(std::strlen(W(i).szStoredPron)));
    }
    std::string text_;
};

TEST_F(FrenchPronTest, SequencesFoundOnlyInsideTheSentence) {
    for (const char* text : {"tout \xc3\xa0 fait", "tout-\xc3\xa0-fait"}) {
        ASSERT_EQ(Sentence(text), 3);
        for (int i = 0; i < 3; ++i) W(i).cLiaison = 5;  // what an earlier sentence left
        uint8_t codes[FR_CODE_BUF];
        ASSERT_EQ(nVFr_ExceptionPron("tout", codes, 0), 3) << text;
        EXPECT_EQ(Symbols(codes, 3), "T U T");
        EXPECT_EQ(Stored(1), "A");
        EXPECT_EQ(Stored(2), "F AE T");
        EXPECT_EQ(W(0).cBreak, ']');
        EXPECT_EQ(W(1).cBreak, ']');
        EXPECT_EQ(W(2).cBreak, '\\');
        EXPECT_EQ(W(0).cLiaison, 0);
        EXPECT_EQ(W(1).cLiaison, 0);
        EXPECT_EQ(W(2).cLiaison, 1);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(W(i).cPronSource, 0);
    }
    // The four-word table tests no punctuation; a comma after "de" stops the shorter ones.
    ASSERT_EQ(Sentence("de temps, en temps"), 4);
    EXPECT_EQ(nVen_GetPhoneInfo_French(), 1);
    EXPECT_EQ(Phones(0) + "/" + Phones(1) + "/" + Phones(2) + "/" + Phones(3), "D E/T AN Z/AN/T AN");
    ASSERT_EQ(Sentence("vingt, et un"), 3);
    EXPECT_EQ(nVen_GetPhoneInfo_French(), 1);
    EXPECT_NE(W(0).cBreak, ']');  // "vingt-et-un" is not tried across the comma
    EXPECT_EQ(Phones(2), "UN N");  // "un" alone
    // Two words with an elided second; the third word goes on by the rules.
    ASSERT_EQ(Sentence("parce qu'il"), 3);
    EXPECT_EQ(nVen_GetPhoneInfo_French(), 1);
    EXPECT_EQ(Phones(0) + "/" + Phones(1) + "/" + Phones(2), "P A R S/K/I L");
    EXPECT_EQ(W(2).cPronSource, 2);
    // The later word of a match keeps the row's codes, though it is a key of its own.
    ASSERT_EQ(Sentence("dix-huit"), 2);
    EXPECT_EQ(nVen_GetPhoneInfo_French(), 1);
    EXPECT_EQ(Phones(0) + "/" + Phones(1), "D I Z/YI I T");
    EXPECT_EQ(W(1).cLiaison, 1);
    // A sequence at the sentence's end.
    ASSERT_EQ(Sentence("alors il y a"), 4);
    EXPECT_EQ(nVen_GetPhoneInfo_French(), 1);
    EXPECT_EQ(Phones(1) + "/" + Phones(2) + "/" + Phones(3), "I L/Y/A");
}

TEST_F(FrenchPronTest, EuphonicT) {
    ASSERT_EQ(Sentence("a-t-il"), 3);
    EXPECT_EQ(W(1).cSymbolFlag, 1);
    W(1).cLiaison = 1;  // left by an earlier sentence
    EXPECT_EQ(nVen_GetPhoneInfo_French(), 1);
    EXPECT_EQ(Phones(1), "T");
    EXPECT_EQ(W(1).cPronSource, 0);
    EXPECT_EQ(W(1).cLiaison, 0);  // out of liaison, not whatever the record held
    ASSERT_EQ(Sentence("t"), 1);
    uint8_t codes[FR_CODE_BUF];
    EXPECT_EQ(nVFr_ExceptionPron("t", codes, 0), 0);  // no hyphen after it
}

TEST_F(FrenchPronTest, ExceptionsRulesThenSpelling) {
    ASSERT_EQ(Sentence("deux chiens pfft parlaient parlent"), 5);
    W(1).cNumClass = 0;
    EXPECT_EQ(nVen_GetPhoneInfo_French(), 1);
    EXPECT_EQ(Phones(0), "D OE Z");  // the exception
    EXPECT_EQ(W(0).cLiaison, 1);
    EXPECT_EQ(Phones(1), "SH Y EN Z");  // the rules
    EXPECT_EQ(W(1).cPronSource, 2);
    EXPECT_EQ(Phones(2), "P EH AE F AE F T EH");  // no vowel letter: spelled
    EXPECT_EQ(W(2).cPronSource, 1);
    EXPECT_EQ(W(2).cLiaison, 0);
    // Tagged VFP: the rules' "aient" and "ent" endings are rewritten.
    EXPECT_EQ(TTS_WordPosCode(&W(3)), FR_VFP);
    EXPECT_EQ(Phones(3), "P A R L AE T");
    EXPECT_EQ(Phones(4), "P A R L E T");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(W(i).cStressCount, 0);
        EXPECT_EQ(W(i).acPhone[W(i).nPhoneCount], 0);
    }

    // Number class 2 spells even a word of the exception table; a word without letters
    // gets K alone.
    ASSERT_EQ(Sentence("deux parlent"), 2);
    W(0).cNumClass = 2;
    W(0).cLiaison = 1;
    TTS_SetWordPosCode(&W(1), FR_NNS);  // not a verb: the rules' ending stays
    std::memcpy(W(1).szWord, "-\0", 2);
    EXPECT_EQ(nVen_GetPhoneInfo_French(), 1);
    EXPECT_EQ(Phones(0), "D EH E UY I K S");
    EXPECT_EQ(W(0).cPronSource, 1);
    EXPECT_EQ(W(0).cLiaison, 0);
    EXPECT_EQ(Phones(1), "K");
}

TEST_F(FrenchPronTest, CodesAboveTheSetAndOverlongStringsEndTheSentence) {
    ASSERT_EQ(Sentence("un deux trois"), 3);
    W(1).cPronSource = 0;
    W(1).szStoredPron[0] = FR_PHONE_COUNT;  // 42: no French phone
    W(1).szStoredPron[1] = '\0';
    W(2).nPhoneCount = 77;
    EXPECT_EQ(nVen_GetPhoneInfo_French(), 0);
    EXPECT_EQ(Phones(0), "UN N");
    EXPECT_EQ(W(2).nPhoneCount, 77);  // never reached

    uint8_t codes[FR_CODE_BUF];
    std::memset(codes, FRP_A, 121);
    codes[121] = 0;
    EXPECT_EQ(nVen_GetWordPhoneInfo_French(codes, 0), 0);
    codes[120] = 0;
    EXPECT_EQ(nVen_GetWordPhoneInfo_French(codes, 0), 1);  // exactly 120 fit the record
    EXPECT_EQ(W(0).nPhoneCount, 120);
    EXPECT_EQ(W(0).acPhone[119], FRP_A);
}

TEST_F(FrenchPronTest, LongestWordsFitTheBuffers) {
    // 59 characters (the longest word text) that give the most symbols each, written
    // straight into the record (the normaliser cuts pieces at 58): nothing is cut or
    // overrun, and the codes stay within a record.
    for (const std::string& word : {std::string(59, 'W'), "a" + std::string(58, 'x'), "oy" + std::string(57, 'a'),
                                    std::string(59, 'O')}) {
        ASSERT_EQ(Sentence("mot"), 1);
        std::memset(W(0).szWord, 0, sizeof W(0).szWord);
        std::memcpy(W(0).szWord, word.data(), word.size());
        EXPECT_EQ(nVen_GetPhoneInfo_French(), 1) << word;
        EXPECT_GT(W(0).nPhoneCount, 50) << word;
        EXPECT_LE(W(0).nPhoneCount, 120) << word;
    }
}

}  // namespace
