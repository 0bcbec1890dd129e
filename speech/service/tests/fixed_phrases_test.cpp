// Fixed-phrase routing: every table phrase found in a sentence once separators are
// stripped, example sentences converted to EUC-KR by iconv, and sentences not routed.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "../fixed_phrase_table.h"
#include "speech/frontend_services.h"

namespace {

// Converts a UTF-8 literal to the EUC-KR bytes that the phrase table and CheckStrtoHTS work on.
std::string ToEucKr(const std::string& utf8) {
    iconv_t cd = iconv_open("EUC-KR", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string in = utf8, out(utf8.size() * 2 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t left = in.size(), room = out.size();
    EXPECT_NE(iconv(cd, &src, &left, &dst, &room), static_cast<size_t>(-1)) << utf8;
    iconv_close(cd);
    // iconv lowers room by the bytes it writes, so this cuts the unused tail: "내일 " is 7 bytes in,
    // gets an 18-byte buffer, leaves 13 and yields 5.
    out.resize(out.size() - room);
    return out;
}

int Check(const std::string& sentence, int start = 0) {
    return CheckStrtoHTS(sentence.c_str(), start, static_cast<int>(sentence.size()));
}

}  // namespace

TEST(FixedPhrases, EveryPhraseRoutesItsSentence) {
    const std::string before = ToEucKr("내일 ");
    for (int k = 0; k < kFixedPhraseCount; ++k) {
        // Separators between every character of the phrase, and marks around it.
        std::string spread;
        for (const char* p = strToHTS[k]; *p;) {
            // A set high bit marks a two-byte EUC-KR character; splitting one would put a
            // separator between its halves.
            int n = (static_cast<unsigned char>(*p) & 0x80) ? 2 : 1;
            spread.append(p, static_cast<size_t>(n));
            spread += (k % 2) ? " " : ", ";
            p += n;
        }
        // Even 99 single-byte characters, each followed by ", ", make a sentence of 305 bytes,
        // within the 499 that are compared.
        std::string sentence = before + "\"" + spread + "\".";
        EXPECT_EQ(Check(sentence), 1) << "phrase " << k;
        EXPECT_EQ(Check("xx" + sentence, 2), 1) << "phrase " << k << " at an offset";
    }
}

TEST(FixedPhrases, ExampleSentences) {
    struct Case { const char* utf8; int routed; } cases[] = {
        {"내일 서울에는 비가 옵니다.", 1},
        {"서울 날씨를 검색합니다", 1},
        {"번으로 연결할까요?", 1},
        {"오늘은 날씨가 좋네요.", 0},
        {"에는 비가", 0},
    };
    for (Case c : cases) EXPECT_EQ(Check(ToEucKr(c.utf8)), c.routed) << c.utf8;
}

TEST(FixedPhrases, OnlyTheSentenceSpanIsCompared) {
    const std::string phrase = ToEucKr("음악을재생합니다");
    std::string text = ToEucKr("안녕하세요. ") + phrase;
    // Offsets count EUC-KR bytes: five two-byte syllables, a period and a space put the phrase at
    // 12.
    int first_end = static_cast<int>(ToEucKr("안녕하세요. ").size());
    EXPECT_EQ(CheckStrtoHTS(text.c_str(), 0, first_end), 0);
    EXPECT_EQ(CheckStrtoHTS(text.c_str(), first_end, static_cast<int>(text.size())), 1);
    // Beyond the 499-byte work copy nothing is read.
    std::string long_text = std::string(499, 'a') + phrase;
    // The 499 letters fill the work copy, so the phrase after them is cut off whole.
    EXPECT_EQ(Check(long_text), 0);
    EXPECT_EQ(CheckStrtoHTS(nullptr, 0, 10), 0);
    // An empty span returns 0 before the text is read.
    EXPECT_EQ(CheckStrtoHTS(text.c_str(), 5, 5), 0);
}
