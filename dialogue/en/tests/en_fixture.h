// The English pack's test fixture: a resource root in a scratch directory whose tagger
// dictionary qzp_build writes from the bundled word list, an understanding record
// pointed at it, and helpers that run the tokeniser or the whole tagging on a text.
#pragma once

#include <gtest/gtest.h>

#include <dialogue/nlu_records.h>
#include <platform/test_support.h>

#include <string>
#include <vector>

struct Token {
    std::string text;
    int cls;   // token class
    int kind;  // token kind
};

struct TaggedWord {
    std::string text;
    std::string tag;
    int start, end;  // in the normalised text
    int mark;        // break mark after the word
    int cls;         // token class or word mark
};

class EnglishPack : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes QZP.db into the root from the bundled list (the test's tagger dictionary).
    void WriteDictionary();
    std::string DictionaryPath() const;
    // The tokens of the first sentence of text, and where the next one starts.
    std::vector<Token> Tokens(const std::string& text, int* next = nullptr);
    // Tags text as the understanding step does; the words as "word/TAG" joined by spaces.
    std::string Tagged(const std::string& text, int* result = nullptr);
    std::vector<TaggedWord> Words(const std::string& text);

    testsupport::ScratchDir dir_;
    std::string root_;
    std::string input_;  // the tokeniser reads it by pointer
    NluSentence* sentence_ = nullptr;
};
