// The sentence before and after the analyser: spacing between scripts, symbol removal,
// nothing to read, the analyser's words as tokens and as tagged text (read back as a
// morpheme list), and the spoken-form readers.
#include <dialogue/knu_mor.h>
#include <dialogue/ko_pos.h>

#include <android/log.h>
#include <android/log_capture.h>
#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ko_pos_fixture.h"

namespace {

// Spacing_NUM_ALPHA_HAN edits its argument in place, so the text goes into a full-size buffer; the
// zeroed last byte keeps it terminated.
std::string Spaced(const std::string& text) {
    char buf[KO_POS_BUFFER] = {};
    strncpy(buf, text.c_str(), sizeof buf - 1);
    Spacing_NUM_ALPHA_HAN(buf);
    return buf;
}

// A space goes in where digits, Latin letters, Hangul and the comma meet. An underscore stays with
// its letters, and a space already present is not doubled.
TEST(KoPreprocess, SpacesScriptsApartAndDropsSymbols) {
    EXPECT_EQ(Spaced("3개"), "3 개");
    EXPECT_EQ(Spaced("abc가요"), "abc 가요");
    EXPECT_EQ(Spaced("1,000원"), "1 , 000 원");
    EXPECT_EQ(Spaced("a_b1"), "a_b 1");
    EXPECT_EQ(Spaced("가 나"), "가 나");

    // Spacing that would grow the text past the analyser's buffer stops there, on a
    // whole character.
    std::string dense;
    while (dense.size() + 3 <= KO_POS_TEXT_MAX) dense += "1가";
    const std::string spaced = Spaced(dense);
    EXPECT_LE(spaced.size(), static_cast<size_t>(KO_POS_TEXT_MAX));
    EXPECT_EQ(spaced.substr(0, 9), "1 가 1 가");
    // Steps two bytes for each lead byte, so a character cut in half would carry i one past the
    // size.
    size_t i = 0;
    while (i < spaced.size()) i += static_cast<unsigned char>(spaced[i]) >= 0x80 ? 2 : 1;
    EXPECT_EQ(i, spaced.size()) << "no character is cut in two";

    char text[KO_POS_BUFFER] = "가!나@1:a_b\tc";
    // Symbols are replaced by a space one for one, so the 13 bytes stay 13; the colon, underscore
    // and tab are kept.
    EXPECT_EQ(Remove_Symbols(text), 13);
    EXPECT_STREQ(text, "가 나 1:a_b\tc");

    char out[KO_POS_BUFFER];
    EXPECT_EQ(Preprocess("", out), 0);
    EXPECT_EQ(Preprocess("... !!", out), 0);
    EXPECT_EQ(Preprocess("3개 주세요", out), 11);
    EXPECT_STREQ(out, "3 개 주세요");
    const std::string long_text(600, 'a');
    EXPECT_EQ(Preprocess(long_text.c_str(), out), KO_POS_TEXT_MAX) << "cut to the analyser's buffer";
}

// Print_POS and Print_POS_text read the global record that SetAnalysis fills, so each test
// releases it at the end.
class KoPrint : public ::testing::Test {
protected:
    void TearDown() override { unloadTTS(); }
    NluSentence sentence_{};
};

TEST_F(KoPrint, WordsBecomeTokensAndTaggedText) {
    // Six morphemes give five tokens: the SYM morpheme is left out, and NNU comes out as NUM.
    SetAnalysis({{{{"3", "NNU"}}, "3"},
                 {{{"개", "NBU"}, {"를", "JC"}}, "개를"},
                 {{{"주", "PV"}, {"세요", "EF"}, {".", "SYM"}}, "주세요."}});
    ASSERT_EQ(Print_POS(&sentence_), 5);
    const char* expect[5][2] = {{"3", "NUM"}, {"개", "NBU"}, {"를", "JC"}, {"주", "PV"}, {"세요", "EF"}};
    // Tokens carry the number of their word, so 개 and 를 share 1.
    const int words[5] = {0, 1, 1, 2, 2};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(sentence_.pos_words[i].text, expect[i][0]) << i;
        EXPECT_STREQ(sentence_.pos_words[i].tag, expect[i][1]) << i;
        EXPECT_EQ(sentence_.pos_words[i].word_number, words[i]) << i;
    }
    EXPECT_EQ(sentence_.pos_word_count, 5);

    char tagged[KO_POS_TAGGED_SIZE];
    ASSERT_EQ(Print_POS_text(tagged), 5);
    EXPECT_STREQ(tagged, "0:3:NUM 1:개:NBU 1:를:JC 2:주:PV 2:세요:EF ");
    // Reading the line back ties the writer's format to the parser's: a change in either one
    // breaks this test.
    KnuMor* list = knu_convKnuMor(tagged);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list->items[i].word, words[i]);
        EXPECT_STREQ(list->items[i].morpheme, expect[i][0]);
        EXPECT_STREQ(list->items[i].tag, expect[i][1]);
    }
    knu_freeKnuMor(&list);
}

TEST_F(KoPrint, LatinWordsAndTheTokenBound) {
    // One Latin word and 30 words of two morphemes make 61 items. Token 0 is word 0 and each later
    // word takes two tokens, so token 49 is the first of word 25 and the bound falls inside that
    // word.
    std::vector<TestWord> words = {{{{"ok", "F"}}, "ok"}};
    for (int i = 0; i < 30; ++i) words.push_back({{{"학교", "NC"}, {"에", "JC"}}, "학교에"});
    SetAnalysis(words);
    EXPECT_EQ(Print_POS(&sentence_), 50);
    EXPECT_STREQ(sentence_.pos_words[0].tag, "ENG");
    EXPECT_EQ(sentence_.pos_words[49].word_number, 25);
    char tagged[KO_POS_TAGGED_SIZE];
    EXPECT_EQ(Print_POS_text(tagged), 61) << "the text has no token bound";
}

TEST_F(KoPrint, OverLongWholeWordIsCutAndLoggedPrivately) {
    const std::string digits(60, '7');
    // The morpheme has 10 digits and its word 60. The 49 digits expected below show that the token
    // takes the whole word's text, cut to leave room for the terminator.
    SetAnalysis({{{{digits.substr(0, 10), "NNU"}}, digits}});
    // Lets debug messages through, so that the capture can see them.
    android_log_set_min_priority(ANDROID_LOG_DEBUG);
    std::string logged;
    // The callback captures nothing, since it is passed as a plain function; the string reaches it
    // through the user pointer.
    android_log_set_capture(
        [](int prio, const char*, const char* text, void* user) {
            if (prio == ANDROID_LOG_DEBUG) static_cast<std::string*>(user)->append(text);
        },
        &logged);
    std::string printed = testsupport::CapturedStdout([&] { Print_POS(&sentence_); });
    // The capture points at the local string, so it is removed before that string goes away.
    android_log_set_capture(nullptr, nullptr);
    EXPECT_EQ(printed, "") << "nothing of the sentence reaches standard output";
#ifndef NDEBUG
    EXPECT_EQ(logged, "ERROR: too long pos word (" + digits + ")\n") << "only the debug log sees it";
#endif
    EXPECT_EQ(std::string(sentence_.pos_words[0].text), digits.substr(0, 49));
}

TEST(KoSpokenForms, ReadingsAndHonorifics) {
    char out[KO_POS_BUFFER];
    // The length stays 4+1+4+1+6+1+4 = 21, because each reading is as long as its word.
    EXPECT_EQ(readExtraPron("달러 결제 온라인 세일", out), 21);
    EXPECT_STREQ(out, "딸러 결쩨 온나인 쎄일");
    EXPECT_EQ(readExtraPron("가", out), 2);
    // The result is the row in the reading table, which readExtraPron uses as an index; -1 means
    // no row.
    EXPECT_EQ(ISEXTRA2("달러"), 0);
    EXPECT_EQ(ISEXTRA2("가나"), -1);
    EXPECT_EQ(ISEXTRA3("회갑연"), 1);
    EXPECT_EQ(ISEXTRA3("가나다"), -1);

    // A name's last syllable gets "/", or "^" after 조 and 주, and 의 is also respelled. Repeated
    // honorifics shrink to one, and a name before such a pair gets no mark.
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {"철수 님", "철수/ 님"}, {"영주 님", "영주^ 님"}, {"나의 님", "나으이/ 님"},
        {"님님", "님"},          {"님 님", "님"},          {"철수 님님", "철수 님"},
    };
    for (const Case& c : cases) {
        char text[KO_POS_BUFFER], buffer[KO_POS_BUFFER];
        strcpy(text, c.text);
        EXPECT_EQ(preprocessName(text, buffer), static_cast<int>(strlen(c.expect))) << c.text;
        EXPECT_STREQ(text, c.expect) << c.text;
        EXPECT_STREQ(buffer, c.expect) << c.text;
    }
}

}  // namespace
