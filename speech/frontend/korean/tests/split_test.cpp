// Korean sentence splitting: the cut rules in their order, the 140-byte window, the
// weighted cut of Latin-heavy sentences, skipped pieces and the end of the text, driven
// through the engine's extraction as the first front-end phase calls it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "korean_test_support.h"
#include "speech/frontend_korean.h"
#include "speech/mvtp_bridge.h"
#include "speech/tts_state.h"

namespace {
int g_prepared = 1;    // what the sentence preparation reports
int g_prepare_calls = 0;
}  // namespace

extern "C" int SentenceToKorean_New(stTTSVar*) {
    ++g_prepare_calls;
    return g_prepared;
}

namespace {

int Cut(const std::string& text, int start = 0) {
    return Kor_Process_text_sep(text.c_str(), static_cast<int>(text.size()), start);
}

std::string Repeat(const std::string& s, size_t bytes) {
    std::string out;
    while (out.size() + s.size() <= bytes) out += s;
    return out;
}

TEST(KoreanSplit, SentenceMarks) {
    EXPECT_EQ(Cut("네. 오늘은 좋다! 내일"), 16) << "a mark in the first five bytes is not an end";
    EXPECT_EQ(Cut("값은 3.5 이다"), 13) << "the whole rest";
    EXPECT_EQ(Cut("오늘은 좋다. 내일"), 12);
    EXPECT_EQ(Cut("버전 v2.x 이다. 끝"), 15);
    EXPECT_EQ(Cut("값은 a.b 이다. 끝"), 14);
    EXPECT_EQ(Cut("첫 줄이다\n둘째 줄"), 17) << "a single newline does not end";
    EXPECT_EQ(Cut("첫 줄이다\n\n둘째"), 11);
    EXPECT_EQ(Cut("첫 줄이다\n\r둘째"), 11);
    EXPECT_EQ(Cut("끝"), 2);
    EXPECT_EQ(Cut("", 0), -1);
    EXPECT_EQ(Cut("abc", 3), -1);
    EXPECT_EQ(Kor_GetOneSentence("오늘은 좋다. 내일", 0, 17), 12);
}

TEST(KoreanSplit, WindowRules) {
    std::string rest139 = Repeat("가", 138) + "a";
    ASSERT_EQ(rest139.size(), 139u);
    EXPECT_EQ(Cut(rest139), 139);
    // 140 bytes or more: a comma between digits is no cut, one after Hangul is.
    std::string digits = "가나다라마 1,234 " + Repeat("가", 140);
    EXPECT_NE(Cut(digits), 12);
    std::string comma = "가나다라마바, " + Repeat("가", 140);
    EXPECT_EQ(Cut(comma), 13);
    std::string ending = "가나다라마했다\n" + Repeat("가", 140);
    EXPECT_EQ(Cut(ending), 15);
    // A later blank tells the ending's cut from the blank rule's.
    std::string tail = Repeat("가", 60) + " " + Repeat("가", 100);
    EXPECT_EQ(Cut("가나다라좋지만 오" + tail), 15);
    EXPECT_EQ(Cut("가나다라좋지만 않" + tail), 78);
    std::string blank = Repeat("가", 70) + " " + Repeat("가", 100);
    EXPECT_EQ(Cut(blank), 71);
    // No mark, ending or blank: the hard cut never splits a syllable.
    EXPECT_EQ(Cut(std::string(200, 'x')), 61);
    EXPECT_EQ(Cut(Repeat("가", 200)), 62);
    EXPECT_EQ(Cut("x" + Repeat("가", 200)), 61);
}

class KoreanExtract : public ::testing::Test {
protected:
    void Start(const std::string& text) {
        text_ = text;
        stTTSVar* v = gTI_pVariable;
        nVen_SetRequestText(v, text_.data(), static_cast<int32_t>(text_.size()));
        g_prepared = 1;
        g_prepare_calls = 0;
    }
    std::vector<std::string> All() {
        std::vector<std::string> out;
        for (int guard = 0; guard < 100; ++guard) {
            int end = Kor_ExtractOneSentence();
            if (end == 0) break;
            EXPECT_EQ(end, gTI_pVariable->nSentEnd);
            EXPECT_EQ(gTI_pVariable->nSentLastByte, end - 1);
            out.push_back(g_szSentence);
        }
        EXPECT_EQ(gTI_pVariable->nTextEnded, 1u);
        return out;
    }
    std::string text_;
};

TEST_F(KoreanExtract, SentencesInTurnAndSymbolPiecesSkipped) {
    Start("안녕하세요. !!!... 3개 주세요? 끝");
    std::vector<std::string> s = All();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0], " 안녕하세요.");
    EXPECT_EQ(s[1], " . 세개 주세요?") << "the marks inside the first five bytes stay";
    EXPECT_EQ(s[2], " 끝");
}

TEST_F(KoreanExtract, LatinHeavySentenceCutAtItsMiddle) {
    std::string latin(30, 'x');
    std::string text = Repeat("가", 40) + " " + latin + " " + Repeat("가", 56) + "..";
    ASSERT_EQ(text.size(), 130u);
    Start(text);
    int end = Kor_ExtractOneSentence();
    EXPECT_EQ(end, 40) << "the last blank at or before the middle";
    // Without a blank the middle is the cut, moved back to a character boundary so that
    // no syllable is split between two sentences.
    Start(latin + Repeat("가", 100));
    EXPECT_EQ(Kor_ExtractOneSentence(), 64);
    EXPECT_EQ(Kor_ExtractOneSentence(), 130);
}

TEST_F(KoreanExtract, EndOfTextAndRejectedPieces) {
    Start("");
    EXPECT_EQ(Kor_ExtractOneSentence(), 0);
    EXPECT_EQ(gTI_pVariable->nTextEnded, 1u);
    Start("하나입니다. 둘입니다.");
    g_prepared = 0;  // the preparation rejects every piece
    EXPECT_EQ(Kor_ExtractOneSentence(), 0);
    EXPECT_EQ(g_prepare_calls, 2);
    EXPECT_EQ(gTI_pVariable->nTextEnded, 1u);
    Start("하나.");
    EXPECT_GT(Kor_ExtractOneSentence(), 0);
    EXPECT_EQ(Kor_ExtractOneSentence(), 0) << "a call after the last sentence";
    // A text with a NUL inside ends at the NUL, never reads past it.
    const char with_nul[] = "하나.\0둘.";
    Start(std::string(with_nul, sizeof with_nul - 1));
    std::vector<std::string> s = All();
    EXPECT_EQ(s.size(), 1u);
}

}  // namespace
