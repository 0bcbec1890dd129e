// The bridge's text helpers: the question test over what may follow a question mark, and
// the ISO 8859-1 conversion checked against iconv over every byte, inside the buffer.
#include "speech/mvtp_bridge.h"

#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(BridgeText, AQuestionMayBeFollowedByQuotesBlanksAndBrackets) {
    struct Case {
        const char *text;
        int question;
    } cases[] = {
        {"Why?", 1}, {"Why?\"", 1}, {"Why? ", 1}, {"(\xc2\xbfS\xc3\xad?)", 1}, {"Why?5", 0}, {"Why?x", 0},
        {"Done.", 0}, {"Go!", 0}, {"a?,", 0}, {"\xc3\xa9", 0}, {"", 0}, {"  \"", 0},
        // The full-width marks of Chinese and Japanese text.
        {"你好吗？", 1}, {"你好吗？」", 1}, {"好吗？你好。", 0}, {"好？！", 0}, {"好？，", 0}, {"吗?", 1},
    };
    for (const Case &c : cases) EXPECT_EQ(Check_MVTP_QEDN(c.text), c.question) << c.text;
    EXPECT_EQ(Check_MVTP_QEDN(nullptr), 0);
}

// Every byte but the terminator, in one text, as iconv converts it.
TEST(BridgeText, WesternTextBecomesTheUtf8ThatIconvGives) {
    ASSERT_TRUE(testsupport::ProgramInstalled("iconv"));
    testsupport::ScratchDir dir;
    char text[MVTP_SENTENCE_BUF] = {};
    for (int b = 1; b < 256; ++b) text[b - 1] = static_cast<char>(b);
    std::string in = dir.Path("latin1.txt");
    ASSERT_TRUE(testsupport::WriteFile(in, testsupport::Bytes(text, text + 255)));
    std::string expected = testsupport::CommandOutput("iconv -f ISO-8859-1 -t UTF-8 " + in);
    ASSERT_EQ(expected.size(), 255u + 128u);
    ASSERT_EQ(MVTP_Western2UTF(text), 1);
    EXPECT_EQ(std::string(text), expected);

    char e[MVTP_SENTENCE_BUF] = "\xe9";
    ASSERT_EQ(MVTP_Western2UTF(e), 1);
    EXPECT_STREQ(e, "\xc3\xa9");
}

TEST(BridgeText, AConversionThatWouldNotFitLeavesTheTextAsItWas) {
    char text[MVTP_SENTENCE_BUF] = {};
    std::memset(text, 0xe9, 249);  // 498 bytes and the terminator fit
    ASSERT_EQ(MVTP_Western2UTF(text), 1);
    EXPECT_EQ(std::strlen(text), 498u);
    std::memset(text, 0, sizeof text);
    std::memset(text, 0xe9, 250);
    std::string before = text;
    EXPECT_EQ(MVTP_Western2UTF(text), 0);
    EXPECT_EQ(std::string(text), before);
}
