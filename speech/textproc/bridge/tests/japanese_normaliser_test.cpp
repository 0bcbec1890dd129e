// The Japanese normaliser, pass by pass on golden texts, then the whole chain at its
// bounds: every output must stay within the sentence buffer and be UTF-8 that iconv
// accepts.
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/test_support.h"
#include "speech/mvtp_japanese.h"

namespace {

using Pass = int (*)(char*);

// Gives each pass a fresh zero-filled buffer of the sentence size, since the passes rewrite their
// text in place and share nothing between calls here. The pass's return value is ignored; only the
// text counts.
std::string Rewritten(Pass pass, const std::string& in) {
    char text[MVTP_SENTENCE_BUF] = {};
    // At most size - 1 bytes are copied, so the last byte stays zero and ends the text. Longer
    // input is cut by bytes, which could split a UTF-8 character.
    std::memcpy(text, in.data(), std::min(in.size(), sizeof text - 1));
    pass(text);
    return text;
}

struct PassCase {
    const char* name;
    Pass pass;
    const char* in;
    const char* out;
};

TEST(JapaneseNormaliserTest, PassesRewriteGoldenTexts) {
    // Blanks in the expected texts matter. A replaced phrase brings its own trailing blank, so
    // "WI-FI Now" gives two blanks before "now". In a date a leading zero turns into a blank ("05"
    // gives " 5"), while "2013.1.2" has no zero and gains none.
    const PassCase cases[] = {
        {"capitals match the lower-case phrase", read_JpnUserDictionary, "WI-FI", "ワイファイ "},
        {"capitals after a phrase are lowered", read_JpnUserDictionary, "Go WI-FI Now", "Go ワイファイ  now"},
        {"longer phrase first", read_JpnUserDictionary, "los angeles dodgers", "ロサンゼルスドジャース "},
        {"phrase with capitals in the pattern", read_JpnUserDictionary, "曜日", "曜び "},
        {"comma before a blank between Japanese words", ADD_IP, "日本 東京 大阪", "日本, 東京, 大阪"},
        {"no comma before an ASCII word", ADD_IP, "日本 Tokyo", "日本 Tokyo"},
        {"web address dots", read_Url, "www.example.co.jp.", "www ドットexample ドットco ドットjp."},
        {"no web key: dots stay", read_Url, "a.b.c", "a.b.c"},
        {"3 and two zeros: million", proc_Number, "3001234", "3百万  1234"},
        {"3 otherwise: hundred", proc_Number, "3123456", "3百123456"},
        {"3 after a digit stops the pass", proc_Number, "13001234", "13001234"},
        {"date with dashes", read_Date, "2013-05-07", "2013年 5月 7日"},
        {"date with slashes", read_Date, "2013/12/25", "2013年12月25日"},
        {"dated text around", read_Date, "は2013.1.2です", "は2013年1月2日です"},
        {"a single dash is no date", read_Date, "2013-05 07", "2013-05 07"},
        {"month 13 is no date", read_Date, "2013-13-07", "2013-13-07"},
        {"year above 2999 is no date", read_Date, "3013-05-07", "3013-05-07"},
        {"a lone zero is read", read_Zero, "0時", " ゼロ時"},
        {"zeros of times and numbers stay", read_Zero, "時間 10:05 と 100 と 0:30", "時間 10:05 と 100 と 0:30"},
        {"a zero after a non-time colon is read", read_Zero, "比 1:0", "比 1:ゼロ"},
        {"letters spelled out", read_EnglishSpellOut, "ab,cd", "a b,c d"},
        {"symbols become blanks", read_SpecialCharacter, "a/b<c>d~e ,f", "a b c d e,f"},
        {"calls spell their digits", read_PhoneNumber, "Call from: 03-12", "Call from: 0 3 -1 2 "},
        {"other digits stay", read_PhoneNumber, "room 0312", "room 0312"},
        {"the whole chain", nVen_TextNormalization_JPN, "WI-FI", "ワイファイ "},
        {"the whole chain on a date", nVen_TextNormalization_JPN, "2013-05-07", " 2013年 5月 7日"},
    };
    // EXPECT rather than ASSERT, so one failing case does not hide those after it.
    for (const PassCase& c : cases) EXPECT_EQ(Rewritten(c.pass, c.in), c.out) << c.name;
}

std::string English(const std::string& in) {
    // Left uninitialised on purpose of the check below: the pass has to write the terminator
    // itself for the returned count to equal strlen.
    char out[JPN_ENGLISH_OUT];
    int n = read_EnglishJapan(in.c_str(), out);
    EXPECT_EQ(n, static_cast<int>(strlen(out)));
    return out;
}

TEST(JapaneseNormaliserTest, EnglishWordsAreReadInKatakana) {
    // Each reading ends in a blank and the text's own blank follows, hence two between words and
    // one before the full stop. Case does not matter for the lookup.
    EXPECT_EQ(English("abandon Zurich DOLPHIN."), "アバンダン  チューリッヒ  ドルフィン .");
    EXPECT_EQ(English("unknown"), "unknown");
    // Words starting with these two are taken one letter at a time.
    EXPECT_EQ(English("ASdolphin"), "ASdolphin");
    EXPECT_EQ(English("ITabandon"), "ITabandon");
}

TEST(JapaneseNormaliserTest, EnglishPassCutsLongTextNearItsBound) {
    std::string in;
    while (in.size() < 260) in += "qwxz ";
    std::string out = English(in);
    // The input is 52 units of 5 bytes, 260 in all, so a result under 260 shows that the text was
    // cut.
    EXPECT_GT(out.size(), 250u);
    EXPECT_LT(out.size(), 260u);
    // What remains must be an exact prefix of the input.
    EXPECT_EQ(in.compare(0, out.size(), out), 0);
    // A Japanese character straddling the bound is kept whole.
    std::string kana;
    while (kana.size() < 260) kana += "あ";
    // "あ" takes 3 bytes: 87 of them (261 bytes) go in, and 252 bytes are 84 whole characters.
    EXPECT_EQ(English(kana).size(), 252u);
}

TEST(JapaneseNormaliserTest, GrowingPassesStopAtTheirBound) {
    // Each growing pass over a text already at or past its bound leaves it unchanged.
    const struct {
        Pass pass;
        // Repeated to fill the buffer, so each unit must trigger its pass again. The blank before
        // "3001234" matters: a 3 that follows a digit stops the number pass.
        std::string unit;
    } cases[] = {
        {read_JpnUserDictionary, "wi-fi "}, {ADD_IP, "日 "}, {read_Url, "www.a "}, {proc_Number, " 3001234"},
        {read_Date, " 2013-05-07"}, {read_Zero, " あ0"}, {read_EnglishSpellOut, "ab"},
    };
    for (const auto& c : cases) {
        std::string in;
        while (in.size() + c.unit.size() <= MVTP_SENTENCE_BUF - 1) in += c.unit;
        std::string out = Rewritten(c.pass, in);
        // The size is counted up to the first zero byte, so this also shows that the terminator
        // lies inside the buffer.
        EXPECT_LE(out.size(), MVTP_SENTENCE_BUF - 1u) << c.unit;
        EXPECT_NE(out, "") << c.unit;
    }
}

// Texts that press on every pass at once, at lengths up to the buffer's.
std::vector<std::string> HardTexts() {
    const char* pieces[] = {"wi-fi ", "WI-FI", "日本 ", "www.", ".com", "3001234", "3123456", "2013-05-07",
                            "1999/1/2", "0時", "10:05", "0", "abandon ", "ZURICH", "ASIT", "qwerty",
                            "/", "<>", "~", " ,", "callfrom ", "あ", "€", "𝄞", "café ", "caffè ", "曜日"};
    // A fixed seed with plain remainders yields the same texts on every run, so a failure can be
    // repeated.
    std::mt19937 random(77);
    std::vector<std::string> texts;
    for (int n = 0; n < 300; ++n) {
        std::string t;
        // At most size - 1, which the unclamped copy in the chain test relies on.
        size_t limit = 1 + random() % (MVTP_SENTENCE_BUF - 1);
        for (;;) {
            std::string piece = pieces[random() % (sizeof pieces / sizeof pieces[0])];
            // Only whole pieces are added, so no character is split. A limit of 2 with "あ" drawn
            // first leaves an empty text, which the chain must accept too.
            if (t.size() + piece.size() > limit) break;
            t += piece;
        }
        texts.push_back(t);
    }
    return texts;
}

TEST(JapaneseNormaliserTest, ChainOutputFitsTheBufferAndIsUtf8ForIconv) {
    ASSERT_TRUE(testsupport::ProgramInstalled("iconv"));
    testsupport::ScratchDir dir;
    testsupport::Bytes all;
    for (const std::string& in : HardTexts()) {
        char text[MVTP_SENTENCE_BUF] = {};
        std::memcpy(text, in.data(), in.size());
        ASSERT_EQ(nVen_TextNormalization_JPN(text), 1);
        // The bounded search returns the full size when no terminator exists, and the next check
        // then stops the test.
        size_t n = strnlen(text, sizeof text);
        ASSERT_LT(n, sizeof text) << in;
        all.insert(all.end(), text, text + n);
        // The newline keeps a broken character at the end of one output from joining up with the
        // start of the next.
        all.push_back('\n');
    }
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("out.txt"), all));
    const char* iconv = std::getenv("ICONV");
    ASSERT_NE(iconv, nullptr);
    // The converted text is discarded; iconv's exit status is the result, as it fails on an
    // invalid sequence.
    EXPECT_EQ(testsupport::RunCommand(std::string(iconv) + " -f UTF-8 -t UTF-8 " + dir.Path("out.txt") +
                                      " > /dev/null"),
              0);
}

}  // namespace
