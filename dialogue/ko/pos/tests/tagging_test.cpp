// Both tagging entries end to end: Korean sentences (CP949 from iconv) through the
// analyser over the QZP.db that ko_posdict_build writes from the morpheme list, into
// the sentence's tokens and into tagged text read back as a morpheme list.
#include <dialogue/knu_mor.h>
#include <dialogue/ko_pos.h>

#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <string>

#include "ko_pos_fixture.h"
#include "ne_fixture.h"

namespace {

class KoTagging : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(WriteFixtureDictionary(root_.DbPath("QZP.db")), 0);
    }
    // The tokens as "index:text:tag " items, the form of the tagged text.
    std::string Tokens() const {
        std::string s;
        for (int i = 0; i < sentence_.pos_word_count; ++i) {
            const PosWord& w = sentence_.pos_words[i];
            s += std::to_string(w.word_number) + ":" + w.text + ":" + w.tag + " ";
        }
        return s;
    }
    ResourceRoot root_;
    NluSentence sentence_{};
};

TEST_F(KoTagging, DigitRunIsOneNumberTokenAndSymbolsAreDropped) {
    const int n = LanguageProcessing("12사과를 먹어요.", &sentence_);
    EXPECT_STREQ(sentence_.tagger_input, "12 사과를 먹어요 .");
    EXPECT_EQ(Tokens(), "0:12:NUM 1:사과:NC 1:를:JCO 2:먹:PV 2:어요:EF ");
    EXPECT_EQ(n, sentence_.pos_word_count);
    EXPECT_EQ(newtib, nullptr) << "the record is released after the call";

    char line[KO_POS_TAGGED_SIZE];
    EXPECT_EQ(qz_pos_tag("12사과를, 먹어요!", line), n);
    EXPECT_EQ(std::string(line), Tokens()) << "symbols never become items";
    KnuMor* list = knu_convKnuMor(line);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, n);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(list->items[i].word, sentence_.pos_words[i].word_number);
        EXPECT_STREQ(list->items[i].morpheme, sentence_.pos_words[i].text);
        EXPECT_STREQ(list->items[i].tag, sentence_.pos_words[i].tag);
    }
    knu_freeKnuMor(&list);
}

TEST_F(KoTagging, FiftyTokensAtMost) {
    std::string text;
    // 150 bytes: within what the analyser reads. A word of one analysis only: 물을 after
    // an object is also 묻 + 을, which the trained transitions favour there.
    for (int i = 0; i < 30; ++i) text += "책을 ";
    EXPECT_EQ(LanguageProcessing(text.c_str(), &sentence_), NLU_WORDS_MAX);
    EXPECT_EQ(sentence_.pos_word_count, NLU_WORDS_MAX);
    EXPECT_EQ(Tokens().substr(0, 25), "0:책:NC 0:을:JCO 1:책:NC ");

    char line[KO_POS_TAGGED_SIZE];
    EXPECT_EQ(qz_pos_tag(text.c_str(), line), 60) << "the tagged text has no token bound";
}

// A text past what the analyser reads is cut before its last whole character: cut at a
// byte count, a character's lead byte was left without its trail.
TEST_F(KoTagging, LongTextIsCutOnAWholeCharacter) {
    for (const std::string& head : {std::string("a "), std::string("ab ")}) {
        std::string text = head;
        while (text.size() < KO_POS_TEXT_MAX + 8) text += "물을 ";
        std::string whole = text.substr(0, KO_POS_TEXT_MAX);
        size_t i = 0;
        while (i + (static_cast<unsigned char>(whole[i]) >= 0x80 ? 2 : 1) <= whole.size())
            i += static_cast<unsigned char>(whole[i]) >= 0x80 ? 2 : 1;
        whole.resize(i);
        char line[KO_POS_TAGGED_SIZE], expected[KO_POS_TAGGED_SIZE];
        EXPECT_EQ(qz_pos_tag(text.c_str(), line), qz_pos_tag(whole.c_str(), expected)) << head;
        EXPECT_STREQ(line, expected) << head;
        NluSentence cut{}, kept{};
        EXPECT_EQ(LanguageProcessing(text.c_str(), &cut), LanguageProcessing(whole.c_str(), &kept)) << head;
        EXPECT_STREQ(cut.tagger_input, kept.tagger_input) << head;
    }
}

TEST_F(KoTagging, NothingToReadReturnsZeroWithoutTheAnalyser) {
    char line[KO_POS_TAGGED_SIZE] = "stale";
    for (const char* text : {"", "  ", "...!?"}) {
        EXPECT_EQ(LanguageProcessing(text, &sentence_), 0) << text;
        EXPECT_EQ(qz_pos_tag(text, line), 0) << text;
        EXPECT_STREQ(line, "");
        EXPECT_EQ(newtib, nullptr) << "no analysis record was made";
    }
}

TEST_F(KoTagging, WithoutTheDictionaryWordsAreNotFound) {
    ASSERT_EQ(LanguageProcessing("사과를 먹어요.", &sentence_), 4);
    const std::string known = Tokens();
    ASSERT_EQ(remove(root_.DbPath("QZP.db").c_str()), 0);
    sentence_ = NluSentence{};
    LanguageProcessing("사과를 먹어요.", &sentence_);
    EXPECT_NE(Tokens(), known) << "the analysis came from QZP.db";
}

}  // namespace
