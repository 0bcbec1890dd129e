// Spanish tagging through the text processor, over a QZP.db that tpdb_build writes from
// data/qzp_es at test time: what an utterance's words are tagged, how the tokens find the
// library's words again after a number, the limits of a call, and the library's lifetime.
#include <dialogue/nlu_create.h>
#include <dialogue/nlu_process.h>
#include <dialogue/tagging_es.h>

#include <mvtp/cbout.h>
#include <mvtp/tox.h>
#include <mvtp/tpc.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "../../ne/tests/ne_fixture.h"

namespace {

class TaggingES : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Alloc_Memory(), 1);
        Set_NLU_Path_Configuration(g_test_root.c_str());
        ASSERT_EQ(WriteDatabase(), 0);
    }
    void TearDown() override {
        Unload_MVTP();
        Free_Memory();
    }
    int WriteDatabase() const {
        return testsupport::RunCommand(Quote(TPDB_BUILD) + " " + Quote(QZP_ES_SOURCE) + " " + Quote(root_.DbPath("QZP.db")));
    }
    // "word/TAG" of every POS word.
    std::vector<std::string> Tagged(const std::string& text) {
        sentence_ = {};
        EXPECT_EQ(POS_Tagging_ES(text.c_str(), &sentence_), 1) << text;
        std::vector<std::string> out;
        for (int i = 0; i < sentence_.pos_word_count; ++i)
            out.push_back(std::string(sentence_.pos_words[i].text) + "/" + sentence_.pos_words[i].tag);
        return out;
    }

    ResourceRoot root_;
    NluSentence sentence_ = {};
};

TEST_F(TaggingES, WordsTakeTheDatabasesNames) {
    ASSERT_EQ(Load_MVTP(), 1);
    // The host application owns the standard output: tagging writes nothing there.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Tagged("llama a juan pérez"), (std::vector<std::string>{"llama/VLfin", "a/PREP", "juan/NP", "pérez/NP"}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(sentence_.tagger_input, "llama a juan pérez");
    // Positions are byte offsets of the tokens in the text, the end one past the token.
    EXPECT_EQ(sentence_.pos_words[3].start, 13);
    EXPECT_EQ(sentence_.pos_words[3].end, 19);
    EXPECT_EQ(sentence_.pos_words[3].word_number, 3);
    // A word the lexicon lacks is read by the letter trees and tagged by the model's default.
    EXPECT_EQ(Tagged("pon una alarma zumbona"),
              (std::vector<std::string>{"pon/VLfin", "una/ART", "alarma/NC", "zumbona/NC"}));
}

TEST_F(TaggingES, TheWordAfterANumberIsFoundAgainHoweverManyWordsTheNumberMade) {
    ASSERT_EQ(Load_MVTP(), 1);
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        // veinticinco: one word
        {"tengo 25 años", {"tengo/VLfin", "25/CD", "años/NC"}},
        // treinta y uno: three words
        {"tengo 31 años hoy", {"tengo/VLfin", "31/CD", "años/NC", "hoy/ADV"}},
        // two numbers in a row, then a word: four words of the library for two tokens
        {"tengo 31 25 años de casa", {"tengo/VLfin", "31/CD", "25/CD", "años/NC", "de/PREP", "casa/NC"}},
        {"a las 7", {"a/PREP", "las/ART", "7/CD"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Tagged(c.text), c.words) << c.text;
}

TEST_F(TaggingES, ACallKeepsFiftyWords) {
    ASSERT_EQ(Load_MVTP(), 1);
    std::string text;
    for (int i = 0; i < 60; ++i) text += i ? " casa" : "casa";
    const std::vector<std::string> words = Tagged(text);
    ASSERT_EQ(words.size(), 50u);
    EXPECT_EQ(words.back(), "casa/NC");
    EXPECT_EQ(sentence_.pos_words[49].start, 49 * 5);

    // A text past 499 bytes is cut there; its last token is the part that fits.
    const std::string longer(600, 'a');
    sentence_ = {};
    ASSERT_EQ(LanguageProcessingES(longer.c_str(), &sentence_), 1);
    EXPECT_EQ(std::string(sentence_.tagger_input).size(), 499u);
    ASSERT_GE(sentence_.pos_word_count, 1);
    EXPECT_LE(sentence_.pos_words[sentence_.pos_word_count - 1].end, 499);
}

TEST_F(TaggingES, ASilentBreakMovesToTheWordBeforeIt) {
    ASSERT_EQ(Load_MVTP(), 1);
    // The library's sentence pipeline hands the callback spurts from its token pool.
    MVTP_tpdb* db = MVTP_tpdb_new(nullptr);
    ASSERT_EQ(MVTP_tpdb_load(db, root_.DbPath("QZP.db").c_str()), 1);
    MVTP_tpc* c = MVTP_tpc_newtype(db, nullptr, 1, "test", MVTP_TPC_SENTENCE);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->pool, nullptr);
    MVTP_toxspurt* spurt = MVTP_toxpool_spurt(c->pool);
    spurt->parent = c;
    auto token = [&](const char* norm, bool spoken, const char* break_type) {
        MVTP_toxtoken* t = MVTP_toxpool_token(c->pool);
        t->parent = spurt;
        MVTP_toxtoken_set(t, norm, -1);
        MVTP_toxtoken_set_norm(t, norm, -1);
        auto tag = [&](const char* name, const char* attribute, const char* value) {
            MVTP_toxtag* g = MVTP_toxpool_tag(c->pool);
            MVTP_toxtag_init(g, t, name, -1, MVTP_TAG_STARTEND);
            MVTP_toxtag_set_attrib(g, attribute, -1, value, -1);
            MVTP_toxtoken_addtag(t, g);
        };
        if (spoken) tag("lex", "spron", "k+a1|s+a0|");
        if (break_type) tag("break", "type", break_type);
        MVTP_toxspurt_add(spurt, t);
        return t;
    };
    // A silence first (nothing before it), a word, a silence with break 4, a silence with
    // break 1, a word.
    token("", false, "4");
    MVTP_toxtoken* casa = token("casa", true, nullptr);
    token(".", false, "4");
    token(",", false, "1");
    MVTP_toxtoken* luego = token("luego", true, nullptr);

    TaggingResultES result = {};
    int32_t position = 0;
    uint32_t overflow = 0;
    EXPECT_EQ(phrase_callback(c->cbout, &result, spurt, &position, &overflow), 0);
    EXPECT_EQ(MVTP_cbout_bidx(casa), 4);
    EXPECT_EQ(MVTP_cbout_bidx(luego), 1);
    ASSERT_EQ(result.word_count, 2);
    EXPECT_EQ(result.phrase_count, 1);
    EXPECT_STREQ(result.words[0].text, "casa");
    EXPECT_EQ(result.words[0].break_index, 4);
    EXPECT_EQ(result.words[1].break_index, 1);
    // Tokens without a position take the current one.
    EXPECT_EQ(result.words[1].start, position);
    EXPECT_EQ(overflow, 0u);

    // Past fifty phrases the rest is dropped and the overflow flag set.
    result.phrase_count = TAGGING_ES_MAX;
    EXPECT_EQ(phrase_callback(c->cbout, &result, spurt, &position, &overflow), 0);
    EXPECT_EQ(result.word_count, 2);
    EXPECT_EQ(overflow, 1u);

    MVTP_toxspurt_clear(spurt);
    MVTP_tpc_delete(c);
    MVTP_tpdb_delete(db);
}

TEST_F(TaggingES, LoadingOnceAndUnloading) {
    sentence_ = {};
    EXPECT_EQ(LanguageProcessingES("hola", &sentence_), 0) << "nothing loaded";
    EXPECT_EQ(POS_Tagging_ES("hola", &sentence_), 0);
    EXPECT_EQ(sentence_.pos_word_count, 0);

    ASSERT_EQ(Load_MVTP(), 1);
    // A second load keeps what is loaded, even when the file has gone since.
    std::remove(root_.DbPath("QZP.db").c_str());
    EXPECT_EQ(Load_MVTP(), 0);
    EXPECT_EQ(Tagged("hola"), std::vector<std::string>{"hola/INT"});

    EXPECT_EQ(Unload_MVTP(), 1);
    EXPECT_EQ(LanguageProcessingES("hola", &sentence_), 0) << "both handles are gone";
    EXPECT_EQ(Unload_MVTP(), 1) << "unloading twice is harmless";
    ASSERT_EQ(WriteDatabase(), 0);
    EXPECT_EQ(Load_MVTP(), 1) << "and a load starts afresh";
}

TEST_F(TaggingES, ADatabaseThatDoesNotLoadFailsTheLoad) {
    const std::string path = root_.DbPath("QZP.db");
    std::remove(path.c_str());
    EXPECT_EQ(Load_MVTP(), 0) << "missing";
    ASSERT_TRUE(testsupport::WriteFile(path, testsupport::Bytes(64, 0x5a)));
    EXPECT_EQ(Load_MVTP(), 0) << "not a database";
    sentence_ = {};
    EXPECT_EQ(LanguageProcessingES("hola", &sentence_), 0) << "a failed load leaves nothing loaded";

    // Without a resource root there is no path to load from.
    ASSERT_EQ(WriteDatabase(), 0);
    Set_NLU_Path_Configuration("");
    EXPECT_EQ(Load_MVTP(), 0);
    Set_NLU_Path_Configuration(g_test_root.c_str());
}

TEST_F(TaggingES, ACutDatabaseLoadsOrFailsButNeverOverruns) {
    const testsupport::Bytes whole = testsupport::ReadFile(root_.DbPath("QZP.db"));
    ASSERT_GT(whole.size(), 100u);
    for (size_t keep : {size_t{4}, size_t{40}, whole.size() / 3, whole.size() / 2, whole.size() - 1}) {
        ASSERT_TRUE(testsupport::WriteFile(root_.DbPath("QZP.db"), testsupport::Bytes(whole.begin(), whole.begin() + keep)));
        if (Load_MVTP() == 1) {
            sentence_ = {};
            EXPECT_EQ(LanguageProcessingES("tengo 25 años", &sentence_), 1) << keep;
            EXPECT_EQ(sentence_.pos_word_count, 3) << keep;
        }
        EXPECT_EQ(Unload_MVTP(), 1);
    }
}

// The trained root's database: its lexicon comes from hunspell-es's stems, the closed word
// classes and the corpus, so forms the placeholder never listed take their own tags.
TEST(TrainedTaggingES, FormsOfTheDictionarysStemsTakeTheirTags) {
    ASSERT_EQ(Alloc_Memory(), 1);
    Set_NLU_Path_Configuration(DIALOGUE_ES_TRAINED_ROOT "/");
    ASSERT_EQ(Load_MVTP(), 1);
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        // an imperative with an enclitic pronoun the dictionary does not list, with and without its accent
        {"apágame la alarma", {"apágame/VCLIfin", "la/ART", "alarma/NC"}},
        {"apagame la alarma", {"apagame/VCLIfin", "la/ART", "alarma/NC"}},
        {"enciéndelo ya", {"enciéndelo/VCLIfin", "ya/ADV"}},
        {"quiero escuchar música", {"quiero/VMfin", "escuchar/VLinf", "música/NC"}},
        {"estoy llegando tarde", {"estoy/VEfin", "llegando/VLger", "tarde/ADV"}},
        {"me llegó un mensaje", {"me/PPC", "llegó/VLfin", "un/ART", "mensaje/NC"}},
        {"he apagado el wifi", {"he/VHfin", "apagado/VLadj", "el/ART", "wifi/NC"}},
        // a form both noun and verb: as the corpus says it
        {"llama a mamá", {"llama/VLfin", "a/PREP", "mamá/NC"}},
        {"lee la nota", {"lee/VLfin", "la/ART", "nota/NC"}},
        {"a ver el tiempo", {"a/PREP", "ver/VLinf", "el/ART", "tiempo/NC"}},  // an infinitive stays one
        // a word no source knows takes the default
        {"twittea", {"twittea/NC"}},
    };
    for (const auto& [text, want] : cases) {
        NluSentence sentence = {};
        ASSERT_EQ(POS_Tagging_ES(text.c_str(), &sentence), 1) << text;
        std::vector<std::string> got;
        for (int i = 0; i < sentence.pos_word_count; ++i)
            got.push_back(std::string(sentence.pos_words[i].text) + "/" + sentence.pos_words[i].tag);
        EXPECT_EQ(got, want) << text;
    }
    Unload_MVTP();
    Free_Memory();
}

}  // namespace
