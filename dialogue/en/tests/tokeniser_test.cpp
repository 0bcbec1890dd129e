// The tokeniser and the sentence extraction of the tagging build, on the texts that
// exercise their address, length, abbreviation, number and symbol rules.
#include "en_fixture.h"

#include <string>

namespace {

std::string Texts(const std::vector<Token>& tokens) {
    std::string out;
    for (const Token& t : tokens) out += (out.empty() ? "" : "|") + t.text;
    return out;
}

std::string Classes(const std::vector<Token>& tokens) {
    std::string out;
    for (const Token& t : tokens) out += (out.empty() ? "" : " ") + std::to_string(t.cls) + "/" + std::to_string(t.kind);
    return out;
}

}  // namespace

class Tokeniser : public EnglishPack {
protected:
    void SetUp() override {
        EnglishPack::SetUp();
        WriteDictionary();
    }
};

TEST_F(Tokeniser, TokensOfTheFirstSentence) {
    const struct {
        const char* text;
        const char* tokens;
        const char* classes;  // class/kind of each token
    } cases[] = {
        // an e-mail address: the user part with ",", "at,", the host, the spoken "dot"
        {"mail john@example.com now", "mail|john,|at,|example|dot|com", "2/0 2/6 0/6 2/7 20/7 2/7"},
        {"open www.example.com now", "open|www|dot,|example|dot|com", "2/0 0/7 20/7 2/7 20/7 2/7"},
        // a known abbreviation goes on; the next "." ends the sentence
        {"ask dr. smith now. then go", "ask|dr.|smith|now.", "2/0 16/4 2/0 2/0"},
        // a number, a comma and a word: the sentence ends after the number
        {"buy 5, then go home", "buy|5,", "2/0 1/0"},
        // a digit run goes on in a token of its own after 20 digits
        {"dial 1234567890123456789012345 now", "dial|12345678901234567890|12345|now", "2/0 1/0 8/0 2/0"},
        {"wake me at 10:30 pm", "wake|me|at|10:30|pm", "2/0 2/0 2/0 4/3 2/0"},
        {"a well-known song", "a|well|known|song", "2/0 2/1 2/1 2/0"},
        // a lone symbol stays a token of its own
        {"rock - roll", "rock|-|roll", "2/0 0/0 2/0"},
        // a symbol word of the dictionary ("$" entry) is kept whole
        {"i like c++ a lot", "i|like|c++|a|lot", "2/0 2/0 2/0 2/0 2/0"},
        {"one two three. four five", "one|two|three.", "2/0 2/0 2/0"},
    };
    for (const auto& c : cases) {
        int next = 0;
        const auto tokens = Tokens(c.text, &next);
        EXPECT_EQ(Texts(tokens), c.tokens) << c.text;
        EXPECT_EQ(Classes(tokens), c.classes) << c.text;
    }
}

TEST_F(Tokeniser, ALongSentenceIsCutAfterItsLastWholeToken) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "word ";
    int next = 0;
    const auto tokens = Tokens(text, &next);
    EXPECT_EQ(tokens.size(), 46u);  // one word unit each; the 47th passes the limit
    EXPECT_EQ(next, 46 * 5 - 1);  // the space after the 46th word
}

TEST_F(Tokeniser, AddressModeEndsAtTheSpace) {
    int next = 0;
    Tokens("mail john@example.com now", &next);
    const auto rest = Tokens(std::string("mail john@example.com now").substr(next));
    EXPECT_EQ(Texts(rest), "now");
    EXPECT_EQ(Classes(rest), "2/0");
}
