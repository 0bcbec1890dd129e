// The sentence preparation's character handlers, driven in the preparation's order over
// short texts; the expected Johab comes from glibc's JOHAB converter.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "korean_test_support.h"
#include "speech/frontend_korean.h"

using kortest::EucKr;
using kortest::Iconv;

namespace {

using Handler = int (*)(const char*, int*, char*, int*, stTTSVar*);

std::string Johab(const std::string& utf8) { return Iconv(utf8, "UTF-8", "JOHAB"); }

// Calls made within one test share the state: Prepare clears the text buffer, but the eojeol
// counters carry over from one call to the next.
class CharHandlers : public ::testing::Test {
protected:
    void SetUp() override { state_ = std::make_unique<stTTSVar>(); }

    // Walks the whole EUC-KR text as the preparation does: Hangul first, then letters,
    // digits, sentence marks, special codes, blanks and the comma; others are skipped.
    std::string Prepare(const std::string& euc) {
        // The order decides which handler claims a character, because the loop below stops at the
        // first one that returns 1.
        static const Handler kOneByte[] = {IsEnglish, IsNumeric, IsSentEndChar, IsSpecial1ByteCode, IsBlank,
                                           IsException};
        char* out = state_->acKorText;
        std::memset(out, 0, sizeof state_->acKorText);
        int in = 0, pos = 0;
        while (in < static_cast<int>(euc.size())) {
            if (static_cast<unsigned char>(euc[in]) >= 0x80) {
                // The result is not looked at, so the walk depends on IsHangul moving in forward;
                // otherwise the same byte would be offered again.
                IsHangul(euc.c_str(), &in, out, &pos, state_.get());
                continue;
            }
            bool handled = false;
            for (Handler h : kOneByte)
                if ((handled = h(euc.c_str(), &in, out, &pos, state_.get()) == 1)) break;
            if (!handled) ++in;
        }
        // The length comes from pos, so a trailing blank stays in the result, as in the expected
        // "삼. ".
        return std::string(out, static_cast<size_t>(pos));
    }

    std::unique_ptr<stTTSVar> state_;
};

TEST_F(CharHandlers, EachCharacterClassIsPrepared) {
    struct Case {
        const char* input;     // UTF-8
        const char* expected;  // UTF-8 of the Johab output
    } cases[] = {
        {"ABC", "애이비씨"},
        {"don't", "디오앤티"},
        {"3.5", "삼 오"},
        {"3.", "삼. "},
        {"가!?", "가! "},
        {"가 ,나", "가 나"},
        {"가, 나", "가, 나"},
        {".가", "가"},
        {"-5", "마이너스 오"},
        {"a-b", "애이 비"},
        {"50%", "오공퍼센트"},
        {"1,000", "일공공공"},
        {"가  \t나", "가 나"},
        {"가#나", "가나"},
    };
    for (const Case& c : cases) EXPECT_EQ(Prepare(EucKr(c.input)), Johab(c.expected)) << c.input;
}

TEST_F(CharHandlers, CountersFollowTheEojeols) {
    Prepare(EucKr("가 나, 다."));
    EXPECT_EQ(state_->nKorEojeolCnt, 3);
    // The full stop closes the third eojeol and leaves no open length. The next text has no blank
    // or mark, so its three syllables of two bytes stay counted as 6.
    EXPECT_EQ(state_->nKorEojeolLen, 0);
    Prepare(EucKr("가나다"));
    EXPECT_EQ(state_->nKorEojeolLen, 6);
}

TEST_F(CharHandlers, LongHangulRunsGetABlankEvery14Syllables) {
    std::string run;
    for (int i = 0; i < 30; ++i) run += "가";
    // A syllable takes three bytes in UTF-8, so 14 * 3 cuts after 14 of them; 30 syllables split
    // into 14, 14 and 2 with two blanks between.
    std::string expected = run.substr(0, 14 * 3) + " " + run.substr(14 * 3, 14 * 3) + " " + run.substr(28 * 3);
    EXPECT_EQ(Prepare(EucKr(run)), Johab(expected));
}

TEST_F(CharHandlers, LetterRunsStopAt23AndAtTheOutputCut) {
    std::string letters(30, 'b');
    int in = 0, pos = 0;
    char* out = state_->acKorText;
    ASSERT_EQ(IsEnglish(letters.c_str(), &in, out, &pos, state_.get()), 1);
    EXPECT_EQ(in, 23);
    ASSERT_EQ(IsEnglish(letters.c_str(), &in, out, &pos, state_.get()), 1);
    EXPECT_EQ(in, 30);

    // Past 190 output bytes the run stops after the letter that crossed it.
    std::string ws = "WWWW";
    in = 0;
    // A W is written as 6 bytes: 180 + 6 = 186 is still within 190, 186 + 6 = 192 is past it, so
    // two letters are consumed.
    pos = 180;
    ASSERT_EQ(IsEnglish(ws.c_str(), &in, out, &pos, state_.get()), 1);
    EXPECT_EQ(in, 2);
    EXPECT_EQ(pos, 192);
    std::string digits(20, '7');
    in = 0;
    pos = 0;
    ASSERT_EQ(IsNumeric(digits.c_str(), &in, out, &pos, state_.get()), 1);
    EXPECT_EQ(in, 16);
    char run[24];
    // The return value counts the characters consumed, commas included, while the buffer gets the
    // digits alone: five read, three kept. GetAlphabet treats the inner apostrophe the same way
    // and leaves the closing one unread.
    EXPECT_EQ(GetNumeric(run, "1,2,3x"), 5);
    EXPECT_STREQ(run, "123");
    EXPECT_EQ(GetAlphabet(run, "it's'"), 4);
    EXPECT_STREQ(run, "its");
}

TEST_F(CharHandlers, HandlersDeclineOtherCharacters) {
    static const Handler kHandlers[] = {IsEnglish, IsNumeric, IsSentEndChar, IsSpecial1ByteCode, IsBlank,
                                        IsException};
    char* out = state_->acKorText;
    for (Handler h : kHandlers) {
        int in = 0, pos = 0;
        // Declining must leave in and pos alone, since Prepare offers the same byte to the next
        // handler.
        EXPECT_EQ(h("#", &in, out, &pos, state_.get()), 0);
        EXPECT_EQ(in, 0);
        EXPECT_EQ(pos, 0);
    }
    EXPECT_EQ(Search1ByteCode('A'), 33);
    EXPECT_EQ(Search1ByteCode('\n'), 0);
    EXPECT_EQ(IsCharacter(";!?.", '?'), 1);
    // The terminator of the set must not count as a member, which strchr would report as found.
    EXPECT_EQ(IsCharacter(";!?.", 0), 0);
    EXPECT_EQ(ISALPHA_NLP('z') + ISDIGIT_NLP('9') + ISUPPER('Q'), 3);
    EXPECT_EQ(ISUPPER('q') + ISALPHA_NLP(0xC1), 0);
}

TEST_F(CharHandlers, DigitRunsReadByPlaceValue) {
    struct Case {
        const char* digits;
        const char* reading;  // UTF-8, empty when refused
    } cases[] = {
        {"0", "영"},
        {"1234", "천이백삼십사"},
        {"100000000", "일억"},
        {"20030", "이만삼십"},
        {"123456789012345", "백이십삼조사천오백육십칠억팔천구백일만이천삼백사십오"},
        {"1234567890123456", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[256] = {};
        // Fifteen digits are read; sixteen and the empty string return 0. The one is dropped
        // before a thousand, 천 for 1234, but kept in 일억.
        int ok = Num_To_Korean_New(c.digits, out);
        EXPECT_EQ(ok, *c.reading ? 1 : 0) << c.digits;
        if (ok) {
            EXPECT_EQ(std::string(out), Johab(c.reading)) << c.digits;
        }
    }
    int in = 0, pos = 0;
    ASSERT_EQ(ConvertNumToHan("42x", &in, state_->acKorText, &pos, state_.get()), 1);
    EXPECT_EQ(in, 2);
    EXPECT_EQ(std::string(state_->acKorText, static_cast<size_t>(pos)), Johab("사십이"));
}

TEST_F(CharHandlers, OneSentenceEndsAtAMarkOrAtTheLimits) {
    int length = 6, cut = 0;
    // The length comes back as 4: the mark is kept and the two blanks after it are dropped.
    // Without a mark the call returns 0 and leaves the length as it was.
    EXPECT_EQ(IsOneSentence("abc.  ", &length, &cut, 7, 6, state_.get()), 1);
    EXPECT_EQ(length, 4);
    length = 5;
    EXPECT_EQ(IsOneSentence("abc  ", &length, &cut, 7, 5, state_.get()), 0);
    EXPECT_EQ(length, 5);
    std::string long_text(600, 'a');
    long_text[300] = ' ';
    length = 600;
    // There is no mark here, so the limit decides: the blank at 300 becomes the new length, and
    // the fourth argument, 9, comes back in cut.
    EXPECT_EQ(IsOneSentence(long_text.c_str(), &length, &cut, 9, 301, state_.get()), 1);
    EXPECT_EQ(length, 300);
    EXPECT_EQ(cut, 9);
}

}  // namespace
