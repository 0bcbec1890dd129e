// French sentence extraction and normalisation: chunk ends, abbreviations, window sizes,
// the words of a sentence with their input offsets, the 50-word cut and the word reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "../../english/eng_workspace.h"
#include "../french_internal.h"
#include "speech/frontend_french.h"
#include "speech/tts_state.h"

// The engine state and tagger structure the front-end works on.
extern "C" {
stTTSVar g_stTTSVarBase;
stTTSVar* const gTI_pVariable = &g_stTTSVarBase;
stEngSentence* tSentence;
}

namespace {

struct Word {
    std::string text;
    int start, end;
    int punct;
};

class FrenchTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < TAGGER_WORD_SLOTS; ++i) slots_[i].pcText = slotText_[i];
        for (int i = 0; i < TAGGER_NODES; ++i) words_[i].pcText = wordText_[i];
        result_.ptWords = words_;
        sentence_.ptSlots = slots_;
        sentence_.ptResult = &result_;
        // The workspace sentence, laid out as the normaliser's tagger view of it.
        tSentence = reinterpret_cast<stEngSentence*>(&sentence_);
    }
    void Start(const std::string& text, int language = TTS_LANG_FRENCH) {
        text_ = text;
        stTTSVar* v = gTI_pVariable;
        nVen_SetRequestText(v, text_.data(), static_cast<int32_t>(text_.size()));
        v->cLanguage = static_cast<int8_t>(language);
    }
    std::vector<Word> Words() const {
        std::vector<Word> out;
        const stTTSVar* v = gTI_pVariable;
        for (int i = 0; i < v->nWordCnt; ++i) {
            const stTTSWord& w = v->astWord[i];
            out.push_back({std::string(w.szWord, strnlen(w.szWord, sizeof w.szWord)), w.nTextStart,
                           w.nTextEnd, w.cPunct});
        }
        return out;
    }

    std::string text_;
    stTaggerSlot slots_[TAGGER_WORD_SLOTS]{};
    char slotText_[TAGGER_WORD_SLOTS][TAGGER_SLOT_TEXT]{};
    stTaggerWord words_[TAGGER_NODES]{};
    char wordText_[TAGGER_NODES][TAGGER_WORD_TEXT]{};
    stTaggerResult result_{};
    stTaggerSentence sentence_{};
};

}  // namespace

TEST_F(FrenchTest, SentenceWordsWithTheirInputOffsets) {
    Start("Le Dr. Martin arrive \xc3\xa0 10h30.");
    EXPECT_EQ(nVen_ExtractOneSentence_French(), 30);
    std::vector<Word> expected = {
        {"le", 0, 2, 0}, {"docteur", 3, 6, 0}, {"martin", 7, 13, 0}, {"arrive", 14, 20, 0},
        {"A", 21, 23, 0}, {"dix", 24, 30, 0}, {"heures", 24, 30, 0}, {"trente", 24, 30, 2},
    };
    std::vector<Word> got = Words();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, expected[i].text) << i;
        EXPECT_EQ(got[i].start, expected[i].start) << got[i].text;
        EXPECT_EQ(got[i].end, expected[i].end) << got[i].text;
        EXPECT_EQ(got[i].punct, expected[i].punct) << got[i].text;
        EXPECT_STREQ(wordText_[i], expected[i].text.c_str());
        EXPECT_EQ(gTI_pVariable->astWord[i].cBreak, '\\');
    }
    EXPECT_EQ(sentence_.nWordCnt, 8);
    EXPECT_EQ(gTI_pVariable->nSentTextStart, 0);
    EXPECT_EQ(gTI_pVariable->nSentTextEnd, 30);
    EXPECT_EQ(gTI_pVariable->nTextEnded, 0u);
    EXPECT_EQ(nVen_ExtractOneSentence_French(), 0);
    EXPECT_EQ(gTI_pVariable->nTextEnded, 1u);
}

TEST_F(FrenchTest, ClockTimeKeepsTheSentenceMark) {
    // A question or a comma after a time must still reach the last word of the reading.
    const std::tuple<const char*, const char*, int> cases[] = {
        {"Tu pars \xc3\xa0 10h30?", "trente", 4}, {"Rendez-vous \xc3\xa0 10h 30!", "trente", 3},
        {"Il vient \xc3\xa0 9h, puis part.", "heures", 1},
    };
    for (auto [text, word, punct] : cases) {
        Start(text);
        ASSERT_GT(nVen_ExtractOneSentence_French(), 0) << text;
        bool found = false;
        for (const Word& w : Words())
            if (w.text == word) {
                found = true;
                EXPECT_EQ(w.punct, punct) << text;
            }
        EXPECT_TRUE(found) << text;
    }
}

TEST_F(FrenchTest, AbbreviationDoesNotEndTheSentence) {
    Start("Mme. Dupont arrive. Il pleut.");
    EXPECT_EQ(Process_text_sep(text_.c_str(), 29, 0), 20);
    EXPECT_EQ(Process_text_sep(text_.c_str(), 29, 20), 29);
    EXPECT_EQ(Process_text_sep(text_.c_str(), 29, 29), 0);
    EXPECT_EQ(nVen_ExtractOneSentence_French(), 20);
    ASSERT_EQ(Words().size(), 3u);
    EXPECT_EQ(Words()[0].text, "madame");
    EXPECT_EQ(Words()[2].punct, 2);
    EXPECT_EQ(nVen_ExtractOneSentence_French(), 29);
    EXPECT_EQ(gTI_pVariable->unSentStart, 20u);
    EXPECT_EQ(Words()[0].text, "il");
    EXPECT_EQ(Words()[0].start, 20);
}

TEST_F(FrenchTest, ChunkEnds) {
    std::string plain(260, 'a');
    std::string spaced = plain;
    spaced[70] = ' ';
    struct Case { const char* name; std::string text; int end; } cases[] = {
        {"title", "Le Dr. Martin vient. Oui", 21},
        {"initial", "J. Martin vient. Oui", 17},
        {"initials", "A.B. sont venus. Oui", 17},
        {"decimal", "Pi vaut 3.14 environ. Oui", 22},
        {"question", "Vient-il? Oui", 10},
        {"single line feed", "Bonjour\nPaul", 7},
        {"comma inside the window", "Bonjour, Paul", 13},
        {"ideographic full stop", "\xe3\x80\x82\n" + plain, 4},
        {"space fallback", spaced, 71},
        {"fixed step", plain, 20},
    };
    for (const Case& c : cases) {
        Start(c.text);
        EXPECT_EQ(Process_text_sep(c.text.c_str(), static_cast<int>(c.text.size()), 0), c.end) << c.name;
    }
}

TEST_F(FrenchTest, FixedStepNeverSplitsAUtf8Character) {
    std::string text = "a";
    for (int i = 0; i < 150; ++i) text += "\xc3\xa9";
    Start(text);
    int end = Process_text_sep(text.c_str(), static_cast<int>(text.size()), 0);
    EXPECT_EQ(end, 19);
    EXPECT_NE(static_cast<unsigned char>(text[end]) & 0xC0, 0x80);
    std::string cjk;  // three-byte characters from the start
    for (int i = 0; i < 100; ++i) cjk += "\xe4\xb8\x80";
    Start(cjk);
    end = Process_text_sep(cjk.c_str(), static_cast<int>(cjk.size()), 0);
    EXPECT_EQ(end % 3, 0);
}

TEST_F(FrenchTest, DigitsAndScriptsSizeTheWindows) {
    struct Case { int language; std::string text; int end, remain, start_space, end_space; } cases[] = {
        {TTS_LANG_FRENCH, "abc", 200, 100, 50, 160},
        {TTS_LANG_FRENCH, "0123456789 fin. suite", 140, 40, 40, 130},
        {TTS_LANG_FRENCH, std::string(30, '7'), 20, 30, 20, 80},
        {TTS_LANG_JAPANESE, "abc", 400, 200, 50, 320},
    };
    for (const Case& c : cases) {
        Start(c.text, c.language);
        Process_adjust_search_range(c.text.c_str());
        EXPECT_EQ(SEARCH_END, c.end) << c.text;
        EXPECT_EQ(SEARCH_REMAIN, c.remain) << c.text;
        EXPECT_EQ(SEARCH_START_SPACE, c.start_space) << c.text;
        EXPECT_EQ(SEARCH_END_SPACE, c.end_space) << c.text;
    }
}

TEST_F(FrenchTest, FiftyWordsCutBackAtATokenBoundary) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "x ";
    text.back() = '.';
    Start(text);
    EXPECT_EQ(nVen_ExtractOneSentence_French(), 98);
    EXPECT_EQ(gTI_pVariable->nWordCnt, 49);
    EXPECT_EQ(Words().back().start, 96);
    EXPECT_EQ(nVen_ExtractOneSentence_French(), static_cast<int>(text.size()));
    EXPECT_EQ(gTI_pVariable->nWordCnt, 11);
}

TEST_F(FrenchTest, SymbolsAloneAndMissingTextEndTheText) {
    Start("... !!! ---");
    EXPECT_EQ(nVen_ExtractOneSentence_French(), 0);
    EXPECT_EQ(gTI_pVariable->nTextEnded, 1u);
    gTI_pVariable->pcText = nullptr;
    gTI_pVariable->nTextEnded = 0;
    EXPECT_EQ(nVen_ExtractOneSentence_French(), 0);
    EXPECT_EQ(gTI_pVariable->nTextEnded, 1u);
}

TEST_F(FrenchTest, WordPiecesAndMarks) {
    std::string long_word(58, 'm');
    struct Case { std::string text; std::vector<std::pair<std::string, int>> words; } cases[] = {
        {"l'homme porte-monnaie", {{"l'", 0}, {"homme", 0}, {"porte", 0}, {"monnaie", 0}}},
        {"Quoi ?", {{"quoi", 4}}},
        {"Oui?!", {{"oui", 4}}},
        {"etc. ete", {{"et", 0}, {"cEtEra", 0}, {"EtE", 0}}},
        {"Super :-)", {{"super", 1}, {"visage", 0}, {"de", 0}, {"sourire", 1}}},
        {long_word + ", ?", {{long_word, 1}}},
        {"21 80 1999", {{"vingt", 0}, {"et", 0}, {"un", 0}, {"quatre", 0}, {"vingts", 0}, {"mille", 0},
                        {"neuf", 0}, {"cent", 0}, {"quatre", 0}, {"vingt", 0}, {"dix", 0}, {"neuf", 0}}},
        // A run too long to read as one number is spelled digit by digit.
        {"98765432109876543210", {{"neuf", 0}, {"huit", 0}, {"sept", 0}, {"six", 0}, {"cinq", 0}, {"quatre", 0},
                                  {"trois", 0}, {"deux", 0}, {"un", 0}, {"zEro", 0}, {"neuf", 0}, {"huit", 0},
                                  {"sept", 0}, {"six", 0}, {"cinq", 0}, {"quatre", 0}, {"trois", 0}, {"deux", 0},
                                  {"un", 0}, {"zEro", 0}}},
        {std::string(70, 'z'), {{std::string(58, 'z'), 0}, {"zz", 0}, {std::string(10, 'z'), 0}}},
    };
    for (const Case& c : cases) {
        Start(c.text);
        nVen_ExtractOneSentence_French();
        std::vector<Word> got = Words();
        ASSERT_EQ(got.size(), c.words.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.words[i].first) << c.text;
            EXPECT_EQ(got[i].punct, c.words[i].second) << c.text << " " << got[i].text;
        }
    }
    Start("l'homme porte-monnaie");
    nVen_ExtractOneSentence_French();
    EXPECT_EQ(gTI_pVariable->astWord[0].cSymbolFlag, 10);
    EXPECT_EQ(gTI_pVariable->astWord[2].cSymbolFlag, 1);
}

TEST(FrenchWordReader, ReadsBlankSeparatedRuns) {
    const std::string seventy(70, 'q');
    struct Case { std::string text; int pos; std::string word; int next; } cases[] = {
        {"  ab\tcd", 0, "ab", 5},
        {"  ab\tcd", 5, "cd", 8},
        {"ab", 0, "ab", 3},
        {" \r\n ", 0, "", 5},
        {"ab", 3, "", 3},       // past the terminator: nothing more, no read beyond it
        {seventy, 0, std::string(60, 'q'), 60},
        {seventy, 60, std::string(10, 'q'), 71},
    };
    for (const Case& c : cases) {
        char word[FR_WORD_MAX + 1];
        EXPECT_EQ(Get_One_Word(word, c.text.c_str(), c.pos), c.next) << c.text << "@" << c.pos;
        EXPECT_EQ(std::string(word), c.word) << c.text << "@" << c.pos;
    }
}

TEST_F(FrenchTest, NumberGroupsMoneyAndMillionsKeepTheirSpans) {
    struct Case { const char* text; std::vector<std::pair<int, int>> spans; std::string last; } cases[] = {
        // Every word of the joined groups spans "1 234 567" and the blank after it.
        {"1 234 567 habitants", {{0, 9}, {0, 9}, {0, 9}, {0, 9}, {0, 9}, {0, 9}, {0, 9}, {0, 9}, {0, 9}, {0, 9},
                                 {0, 9}, {10, 19}}, "habitants"},
        // Only the first two groups join: the first has three digits.
        {"123 456 789", {{0, 7}, {0, 7}, {0, 7}, {0, 7}, {0, 7}, {0, 7}, {0, 7}, {0, 7}, {8, 11}, {8, 11},
                         {8, 11}, {8, 11}, {8, 11}}, "neuf"},
        {"$ 25", {{2, 4}, {2, 4}, {2, 4}}, "dollars"},
        {"12 millions", {{0, 11}, {0, 11}}, "million"},
    };
    for (const Case& c : cases) {
        Start(c.text);
        nVen_ExtractOneSentence_French();
        std::vector<Word> got = Words();
        ASSERT_EQ(got.size(), c.spans.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].start, c.spans[i].first) << c.text << " " << got[i].text;
            EXPECT_EQ(got[i].end, c.spans[i].second) << c.text << " " << got[i].text;
        }
        EXPECT_EQ(got.back().text, c.last) << c.text;
    }
}

TEST_F(FrenchTest, WebAndMailAddressesAreReadOut) {
    struct Case { const char* text; std::vector<std::tuple<std::string, int, int>> words; } cases[] = {
        {"www.exemple.fr", {{"www", 0, 0}, {"point", 0, 0}, {"exemple", 0, 0}, {"point", 0, 0}, {"fr", 1, 0}}},
        {"abcd@efgh.fr", {{"a", 0, 2}, {"b", 0, 2}, {"c", 0, 2}, {"d", 1, 2}, {"arrobar", 1, 0}, {"efgh", 0, 0},
                          {"point", 0, 0}, {"fr", 1, 0}}},
        {"a@efgh.fr", {{"a", 0, 0}, {"efgh", 2, 0}, {"fr", 0, 0}}},  // too short for an address
    };
    for (const Case& c : cases) {
        Start(c.text);
        nVen_ExtractOneSentence_French();
        const stTTSVar* v = gTI_pVariable;
        ASSERT_EQ(v->nWordCnt, static_cast<int>(c.words.size())) << c.text;
        for (int i = 0; i < v->nWordCnt; ++i) {
            EXPECT_EQ(std::string(v->astWord[i].szWord), std::get<0>(c.words[i])) << c.text;
            EXPECT_EQ(v->astWord[i].cPunct, std::get<1>(c.words[i])) << c.text << " " << i;
            EXPECT_EQ(v->astWord[i].cNumClass, std::get<2>(c.words[i])) << c.text << " " << i;
        }
    }
}

TEST(FrenchSymbols, ReadingsAndAHeldSymbolAddedTwice) {
    struct Case { char ch; const char* reading; } cases[] = {
        {'@', "arrobar"}, {'7', "sept"}, {'_', "under bar"}, {'#', "diDse"}, {'!', nullptr},
    };
    for (Case c : cases) {
        g_szReadingBuffer[0] = '\0';
        EXPECT_EQ(Process_Char(c.ch), c.reading ? static_cast<int>(std::strlen(c.reading)) : 0) << c.ch;
        EXPECT_STREQ(g_szReadingBuffer, c.reading ? c.reading : "") << c.ch;
    }
    char word[fr::kTokenSize] = "quoi?";
    EXPECT_EQ(Remove_LastSymbol(word), 1);
    EXPECT_STREQ(word, "quoi");
    EXPECT_EQ(g_cLastSymbol, '?');
    EXPECT_EQ(Add_LastSymbol(word), 1);
    EXPECT_EQ(Add_LastSymbol(word), 1);  // the held symbol stays
    EXPECT_STREQ(word, "quoi??");
    char plain[fr::kTokenSize] = "oui";
    EXPECT_EQ(Remove_LastSymbol(plain), 0);
    EXPECT_EQ(Add_LastSymbol(plain), 0);
    EXPECT_STREQ(plain, "oui");
}
