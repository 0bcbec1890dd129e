// The French tagger on a small fr_dic.dat built at test time: a normalised sentence
// tagged whole, candidates from base words and guesses for missing words, ties, empty
// sentences, the context rules, and the base-word, guess and code tables under them.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../base_words.h"
#include "../fr_tagger.h"
#include "english/eng_tagger.h"
#include "lexicon_fixture.h"
#include "speech/frontend_french.h"

namespace {

using lexfix::kSep;
using lexfix::Tag;
using nven::lex::writer::Word;

std::string Item(int code, int count) { return "T" + Tag(code) + std::to_string(count); }

class FrenchTaggerTest : public lexfix::LexiconTest {
protected:
    void SetUp() override {
        LexiconTest::SetUp();
        std::vector<Word> words = {
            {"le", Item(FR_ATD, 900) + kSep + Item(FR_RPC, 100)},
            {"docteur", Item(FR_NNS, 30)},
            {"martin", Item(FR_NP, 8)},
            {"arrive", Item(FR_VFS, 50) + kSep + Item(FR_VB, 10)},
            {"A", Item(FR_PRE, 4000)},
            {"dix", Item(FR_AN, 70)},
            {"heures", Item(FR_NNP, 60)},
            {"trente", Item(FR_AN, 40)},
            {"rapide", Item(FR_AQS, 25)},
            {"lente", Item(FR_NNS, 3)},                      // no AQS: "lentement" is no adverb by it
            {"parle", Item(FR_VB, 12) + kSep + Item(FR_VFP, 3)},
            {"grande", Item(FR_AQS, 20) + kSep + Item(FR_NNS, 5)},
            {"mange", "T\x80" "7" + kSep + Item(FR_VB, 9)},  // a marked item: for unknown words only
            {"deux", "S" + kSep + "T\x85" "4"},               // begins with S: guesses first
            {"pareil", Item(FR_VB, 5) + kSep + Item(FR_VB, 5)},  // two equal candidates
        };
        ASSERT_EQ(Build(nven::lex::writer::French(), TTS_LANG_FRENCH, words, "fr_dic.dat"), 16384);
    }
    // Normalises text into the engine's word records and tags them.
    int Tag(const std::string& text) {
        text_ = text;
        stTTSVar* v = gTI_pVariable;
        nVen_SetRequestText(v, text_.data(), static_cast<int32_t>(text_.size()));
        EXPECT_GT(nVen_ExtractOneSentence_French(), 0) << text;
        return nVen_GetPOSTagFromTP_French();
    }
    static std::vector<int> Codes() {
        std::vector<int> out;
        for (int i = 0; i < gTI_pVariable->nWordCnt; ++i) out.push_back(TTS_WordPosCode(&gTI_pVariable->astWord[i]));
        return out;
    }
    static std::vector<int> Candidates(int node) {
        const stEngToken& t = tSentence->ptToken[node];
        return std::vector<int>(t.pcTag, t.pcTag + t.nLastCand + 1);
    }
    std::string text_;
};

TEST_F(FrenchTaggerTest, TagsTheWordsOfASentence) {
    ASSERT_EQ(Tag("Le Dr. Martin arrive \xc3\xa0 10h30."), 1);
    ASSERT_EQ(gTI_pVariable->nWordCnt, 8);
    EXPECT_EQ(Codes(), (std::vector<int>{FR_ATD, FR_NNS, FR_NP, FR_VFS, FR_PRE, FR_AN, FR_NNP, FR_AN}));
    EXPECT_EQ(Candidates(3), (std::vector<int>{FR_VFS, FR_VB}));
    const stEngToken& arrive = tSentence->ptToken[3];
    EXPECT_EQ(arrive.pnEmitScore[0], nVen_LogE_(50) - nVen_LogE_(TagFreq_fr[FR_VFS]));
    EXPECT_EQ(arrive.pnEmitScore[1], nVen_LogE_(10) - nVen_LogE_(TagFreq_fr[FR_VB]));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(gTI_pVariable->astWord[i].nPosCount, 1);
        EXPECT_EQ(gTI_pVariable->astWord[i].szStoredPron[0], '\0');
    }
}

TEST_F(FrenchTaggerTest, MissingWordsTakeBaseWordsOrGuesses) {
    ASSERT_EQ(Tag("rapidement lentement parlaient grands grand heureux mange deux"), 1);
    EXPECT_EQ(Candidates(0), std::vector<int>{FR_AV});             // base rapide holds AQS
    // lente lacks AQS, so the verb endings come next (lenteme is absent), then the guesses.
    EXPECT_EQ(Candidates(1), std::vector<int>{FR_NNS});
    EXPECT_EQ(tSentence->ptToken[1].nUnkType, 1);
    EXPECT_EQ(Candidates(2), std::vector<int>{FR_VFP});            // parlaient > parle holds VB
    EXPECT_EQ(Candidates(3), (std::vector<int>{FR_AQP, FR_NNP}));  // grande's codes, plural
    EXPECT_EQ(Candidates(4), (std::vector<int>{FR_AQS, FR_NNS}));  // grande's codes as they are
    EXPECT_EQ(tSentence->ptToken[3].pnEmitScore[0], nVen_LogE_(20) - nVen_LogE_(TagFreq_fr[FR_AQP]));
    EXPECT_EQ(Candidates(5), (std::vector<int>{FR_AQS, FR_AQP}));  // the guesses of "reux"
    EXPECT_EQ(Candidates(6), std::vector<int>{FR_VB});             // the marked item is passed over
    // "S" first: the guesses, then the content with its marked item taken, and the S flag.
    EXPECT_EQ(Candidates(7), (std::vector<int>{FR_AQS, FR_AQP, FR_AP}));
    EXPECT_EQ(tSentence->ptToken[7].nSpellFlag, 1);
}

TEST_F(FrenchTaggerTest, TiesKeepTheSmallerIndex) {
    ASSERT_EQ(Tag("pareil pareil"), 1);
    for (int node : {0, 1}) EXPECT_EQ(Candidates(node), (std::vector<int>{FR_VB, FR_VB}));
    const stEngToken& second = tSentence->ptToken[1];
    EXPECT_EQ(second.pnPathScore[0], second.pnPathScore[1]);
    EXPECT_EQ(second.pnPrevBest[0], 0);
    EXPECT_EQ(second.pnPrevBest[1], 0);
    EXPECT_EQ(nVen_BackTracking(2), 0);
    EXPECT_EQ(tSentence->ptToken[0].nNextBest, 0);
}

TEST_F(FrenchTaggerTest, SentenceWithoutWords) {
    tSentence->nChunkCount = 0;
    gTI_pVariable->nWordCnt = 0;
    EXPECT_EQ(nVen_GetPOSTagFromTP_French(), 1);
    EXPECT_EQ(tSentence->ptWordList->nWordCount, 0);
    gTI_pVariable->nWordCnt = 2;  // words the tagger never saw
    EXPECT_EQ(nVen_GetPOSTagFromTP_French(), 0);
}

TEST_F(FrenchTaggerTest, BaseWordContentBeyondTheCodesIsSkipped) {
    // A base content whose tag bytes are 64 or more, or above the code set, gives no
    // candidate of its own: only AQS survives, as AQP.
    std::vector<Word> words = {{"petite", Item(FR_AQS, 4) + kSep + "T\x50" "9" + kSep + "T\x30" "9"}};
    ASSERT_EQ(Build(nven::lex::writer::French(), TTS_LANG_FRENCH, words, "fr_dic.dat"), 16384);
    ASSERT_EQ(Tag("petites"), 1);
    EXPECT_EQ(Candidates(0), std::vector<int>{FR_AQP});
    // Twenty items keep the first 19.
    std::string many;
    for (int i = 0; i < 20; ++i) many += (i ? kSep : "") + Item(1 + i, 1);
    ASSERT_EQ(Build(nven::lex::writer::French(), TTS_LANG_FRENCH, {{"tout", many}}, "fr_dic.dat"), 16384);
    ASSERT_EQ(Tag("tout"), 1);
    ASSERT_EQ(Candidates(0).size(), 19u);
    EXPECT_EQ(Candidates(0).back(), 19);
    EXPECT_EQ(tSentence->ptToken[0].pcTag[19], 0xFF);
}

// Context rules over hand-set word records.
TEST(FrenchContextRules, SettleSingleCodes) {
    struct Case { std::vector<std::pair<const char*, int>> words; int k; int punct; int symbol; int code; } cases[] = {
        {{{"vingt", FR_AN}, {"et", FR_CJC}, {"un", FR_ATI}}, 2, 0, 0, FR_AN},
        {{{"un", FR_ATI}, {"chat", FR_NNS}}, 0, 1, 0, FR_AN},              // a comma after it
        {{{"un", FR_ATI}, {"mars", FR_NNS}}, 0, 0, 0, FR_AN},
        {{{"un", FR_ATI}, {"le", FR_ATD}}, 0, 0, 0, FR_AN},
        {{{"un", FR_ATI}, {"chat", FR_NNS}}, 0, 0, 0, FR_ATI},
        {{{"il", FR_RPS}, {"un", FR_ATI}}, 1, 0, 0, FR_ATI},                // last word, no mark
        {{{"trente", FR_AN}, {"un", FR_ATI}}, 1, 0, 1, FR_AN},              // after a hyphen
        {{{"le", FR_ATD}, {"mange", FR_VFS}}, 0, 0, 0, FR_RPC},
        {{{"le", FR_ATD}, {"chat", FR_NNS}}, 0, 0, 0, FR_ATD},
        {{{"tous", FR_AI}, {"viennent", FR_VFP}}, 0, 0, 0, FR_RI},
        {{{"je", FR_RPS}, {"mange", FR_VFS}}, 1, 0, 0, FR_VB},
        {{{"j'", FR_RPS}, {"aime", FR_VFP}}, 1, 0, 0, FR_VB},
        {{{"il", FR_RPS}, {"mange", FR_VFS}}, 1, 0, 0, FR_VFS},
    };
    for (const Case& c : cases) {
        stTTSVar* v = gTI_pVariable;
        std::memset(v->astWord, 0, sizeof v->astWord);
        v->nWordCnt = static_cast<int16_t>(c.words.size());
        for (size_t i = 0; i < c.words.size(); ++i) {
            std::strcpy(v->astWord[i].szWord, c.words[i].first);
            TTS_SetWordPosCode(&v->astWord[i], static_cast<int16_t>(c.words[i].second));
        }
        v->astWord[c.k].cPunct = static_cast<char>(c.punct);
        if (c.k > 0) v->astWord[c.k - 1].cSymbolFlag = static_cast<char>(c.symbol);
        EXPECT_EQ(PostProcess_POSTag(v->astWord, c.k), 1);
        EXPECT_EQ(TTS_WordPosCode(&v->astWord[c.k]), c.code) << c.words[0].first << " " << c.words[1].first;
    }
}

TEST(FrenchBaseWords, EndingsAndGuesses) {
    struct Base { std::string word; int (*find)(const char*, char*); const char* base; int code; } bases[] = {
        {"rapidement", nVen_FindBaseWord_French, "rapide", FR_AV},
        {"ment", nVen_FindBaseWord_French, "mente", FR_AQS},   // four bytes: adjective endings
        {"grand", nVen_FindBaseWord_French, "grande", FR_AQS},
        {"grands", nVen_FindBaseWord_French, "grande", FR_AQP},
        {"es", nVen_FindBaseWord_French, "ese", FR_AQS},        // the stem keeps two bytes
        {"chanteur", nVen_FindBaseWord_French, "chantrice", FR_AQS},
        // "ers" would make a base of 60 bytes: the shorter "s" ending serves.
        {std::string(56, 'x') + "ers", nVen_FindBaseWord_French, nullptr, FR_AQP},
        {"parlaient", nVen_FindBaseWord_French2, "parle", FR_VFP},
        {"mangeassions", nVen_FindBaseWord_French2, "mange", FR_VB},
        {"finissant", nVen_FindBaseWord_French2, "finisse", FR_PPR},
        {"aimE", nVen_FindBaseWord_French2, "aime", FR_PPS},
        {"xy", nVen_FindBaseWord_French2, "", 0},
    };
    for (const Base& b : bases) {
        char base[60] = "";
        EXPECT_EQ(b.find(b.word.c_str(), base), b.code) << b.word;
        std::string expected = b.base ? b.base : std::string(56, 'x') + "ere";
        EXPECT_EQ(std::string(base), expected) << b.word;
    }
    struct Guess { const char* word; std::string tags; } guesses[] = {
        {"heureux", "T\x06" "1\xff" "T\x07" "1"}, {"autrefois", "T\x09" "1"}, {"payant", "T\x13" "1"},
        {"las", "T\x1e" "1"}, {"box", "T\x1e" "1"}, {"chat", "T\x1d" "1"}, {"Cant", "T\x06" "1\xff" "T\x13" "1"},
        {"zzzzEbra", "T\x22" "1"},
    };
    for (const Guess& g : guesses) {
        EXPECT_EQ(nVen_HandleUnk_French(g.word), 1);
        EXPECT_EQ(std::string(szTagSets), g.tags) << g.word;
    }
    EXPECT_EQ(bin_search_suffix("aaaa", 0, 524), -1);
    EXPECT_EQ(bin_search_suffix("yons", 0, 524), 524);  // the last row
}

TEST(FrenchPosCodes, NamesAndClasses) {
    EXPECT_STREQ(tag_upper_tagset[FR_VFS], "VFS");
    EXPECT_STREQ(tag_lower_tagset[FR_RPC], "rpc");
    for (int code = 0; code < FR_TAG_COUNT; ++code) {
        EXPECT_EQ(IsVerb_fr(code), code >= 31) << code;
        EXPECT_EQ(IsNoun_fr(code), code == 16 || code == 28 || code == 29) << code;
        EXPECT_EQ(IsAdjective_fr(code), code >= 1 && code <= 7) << code;
        EXPECT_EQ(IsDT_fr(code), code == 1 || code == 2 || code == 3 || code == 4 || code == 7 || code == 10 ||
                                     code == 11) << code;
    }
    EXPECT_EQ(IsVerb_fr(256 + 31), 1);  // the low byte only
    EXPECT_EQ(IsNoun_fr(256 + 16), 1);
}

TEST(FrenchTransitions, EveryRowSumsToOne) {
    for (int row = 0; row < FR_TAG_COUNT; ++row) {
        double sum = 0;
        for (int32_t v : TranProb_Fr[row]) {
            EXPECT_LE(v, -81358);
            EXPECT_GE(v, -5595383);
            sum += std::exp(v / 524288.0);
        }
        EXPECT_NEAR(sum, 1.0, 1e-4) << row;
    }
}

}  // namespace
