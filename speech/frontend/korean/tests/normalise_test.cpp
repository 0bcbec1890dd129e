// Korean normalisation and number reading: the symbol, jamo, English-table, sentence-end
// and connective passes, telephone numbers, clock times, dates, numbers in the three
// readings (the Sino-Korean one against python3-num2words), and the output bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korean_test_support.h"
#include "platform/test_support.h"
#include "speech/frontend_korean.h"
#include "speech/tts_state.h"

// Runs the Korean normalisation passes one at a time over short sentences, compares the exact
// bytes they leave, then runs Kor_TextNormalization as a whole. A pass either copies from a
// sentence buffer to a work buffer or edits the sentence in place, and two helpers with small
// adapters bring both shapes to one string-in, string-out form. The number readers are also called
// directly on a run of digits, and the Sino-Korean one is held against num2words through a Python
// script. The bound tests feed text that would grow well past its limit. The whole-pipeline test
// depends on the global g_nTTS_Application, which it sets before each run and puts back to 0.
extern "C" int SentenceToKorean_New(stTTSVar*) { return 1; }

namespace {

struct Case {
    const char* in;
    const char* out;
};

// One copying pass over a sentence buffer.
std::string Copying(int (*pass)(char*, char*), const std::string& in) {
    // The zeroed buffer and the size less one keep the input terminated even when it is cut. The
    // work buffer starts uninitialised, so the pass must write its own terminator.
    char text[KOR_SENTENCE_BUF] = {}, work[KOR_WORK_BUF];
    std::strncpy(text, in.c_str(), sizeof text - 1);
    pass(text, work);
    return work;
}

// The pass grows the text inside the sentence buffer, so its room is KOR_SENTENCE_BUF bytes
// whatever the length of the input.
std::string InPlace(void (*pass)(char*), const std::string& in) {
    char text[KOR_SENTENCE_BUF] = {};
    std::strncpy(text, in.c_str(), sizeof text - 1);
    pass(text);
    return text;
}

int TwoSpecial(char* src, char* dst) { return read_twoSpecial(src, dst); }
int Number(char* src, char* dst) { return read_Number(src, dst); }
// These two leave their result in the sentence itself.
int Date(char* src, char* dst) {
    int n = readDateFormat(src, dst);
    // Copying returns the work buffer, so the edited sentence is copied over whatever the pass
    // left there.
    std::strcpy(dst, src);
    return n;
}
int Phone(char* src, char* dst) {
    int n = readPhoneNumberFormat(src, dst);
    std::strcpy(dst, src);
    return n;
}
void Time(char* text) { read_ExceptionTime(text); }
void Slash(char* text) { read_zUvovuzOvad(text); }
void UserDictionary(char* text) { read_KorUserDictionary(text); }

TEST(KoreanNormalise, SymbolPasses) {
    // A unit is named only when it touches a digit: "3 kg" and a lone ℃ stay. A dot between digits
    // or letters is kept, while one between Hangul syllables gains a blank.
    const Case special[] = {
        {"3kg", "3킬로그램"}, {"3 kg", "3 kg"}, {"5min", "5미터in"}, {"5㎏", "5킬로그램"},
        {"①번", "일번"}, {"ⓐ", "에이"}, {"(주)", ", 주"}, {"㈜", "주, "}, {"안녕.하세요", "안녕. 하세요"},
        {"3.5", "3.5"}, {"a.b", "a.b"}, {"\"인용\", 끝", "인용\", 끝"}, {"10%", "10퍼센트"},
        {"1\t2", "1 2"}, {"25℃", "25도씨"}, {"℃", "℃"}};
    for (const Case& c : special) EXPECT_EQ(Copying(read_Special, c.in), c.out) << kortest::Utf8(c.in);
    // A vowel is named with 모음 in front, so two bytes become six. Hanja and the cluster ㄳ have no
    // name here and turn into a pause.
    const Case jamo[] = {{"ㄱ", "기역"}, {"ㅏ", "모음아"}, {"ㄲ", "쌍기역"}, {"家", ", "}, {"ㄳ", ", "},
                         {"a\x01" "b", "a,b"}, {"가나 12,345", "가나 12,345"},
                         {"ㄱㄴㄷ", "기역니은디귿"}, {"가ㄱ", "가기역"}, {"ㄱa", "기역a"}, {"ㄱ1", "기역1"},
                         {"ㅏㅑ 가", "모음아모음야 가"}, {"ㄱ.", "기역."}, {"ㅋㅋㅋ", "키읔키읔키읔"}};
    for (const Case& c : jamo) EXPECT_EQ(Copying(TwoSpecial, c.in), c.out) << kortest::Utf8(c.in);
    // The table is matched on whole words in either case: "ABLE" is replaced, but the same letters
    // inside "ASable" are not.
    const Case english[] = {{"able", "에이블"}, {"ABLE 3", "에이블 3"}, {"IT", "IT"}, {"ASable", "ASable"},
                            {"a.b", "a 쩜, b"}, {"mail@host", "mail, 엣, host"}, {"zooming!", "주밍!"}};
    for (const Case& c : english) EXPECT_EQ(Copying(read_English, c.in), c.out) << c.in;
}

TEST(KoreanNormalise, UserDictionaryAndItsBound) {
    EXPECT_EQ(InPlace(UserDictionary, "10월에 1+1"), "시월에 1플러쓰 1");
    EXPECT_EQ(InPlace(UserDictionary, "++"), "플러쓰 플러쓰 ") << "the replacement is never searched again";
    // The rewrite stops before the text would reach 200 bytes.
    std::string many(60, '+');
    // Each one-byte plus becomes seven bytes, three syllables and a blank, so all 60 would need
    // 420. The first 14 bytes checked below are two whole replacements.
    std::string out = InPlace(UserDictionary, many);
    EXPECT_LT(out.size(), 200u);
    EXPECT_EQ(out.substr(0, 14), "플러쓰 플러쓰 ");
}

TEST(KoreanNormalise, SentenceEndsAndConnectives) {
    // A full stop needs both a closing 다 or 자 and a suitable next word. 가자 gets one before 가자, but
    // the noun 참가자, which ends in the same syllables, does not.
    const Case ends[] = {{"그가 했다 그래서 갔다", "그가 했다. 그래서 갔다"},
                         {"그가 하다 말고 갔다", "그가 하다 말고 갔다"},
                         {"그가 하다 그리고", "그가 하다. 그리고"},
                         {"다 그래", "다 그래"},
                         {"참가자 오세요", "참가자 오세요"},
                         {"우리 가자 가자", "우리 가자. 가자"},
                         {"우리 참가자 가자", "우리 참가자 가자"}};
    for (const Case& c : ends) EXPECT_EQ(InPlace(ProcessSentEnd_Char, c.in), c.out) << kortest::Utf8(c.in);
    // The loop stops at 39 repeats, 195 bytes, which is past the limit, so the pass must return
    // the text untouched.
    std::string long_text;
    while (long_text.size() <= 190) long_text += "했다 ";
    EXPECT_EQ(InPlace(ProcessSentEnd_Char, long_text + "그래"), long_text + "그래") << "over 190 bytes";
    // Outer blanks are trimmed and the comma follows the connective phrase. The same 불구하고 opening
    // a sentence gets none.
    const Case ebook[] = {{"  비가 오는데도 불구하고 그는 갔다  ", "비가 오는데도 불구하고, 그는 갔다"},
                          {"불구하고 그는 갔다", "불구하고 그는 갔다"},
                          {"그는 하지만 말고 갔다", "그는 하지만 말고 갔다"},
                          {"그 일에 있어서 중요한 점", "그 일에 있어서, 중요한 점"},
                          {"비가 와서 그런 것 없이", "비가 와서 그런 것 없이"}};
    for (const Case& c : ebook) EXPECT_EQ(InPlace(ProcessSentEbook, c.in), c.out) << kortest::Utf8(c.in);
    EXPECT_EQ(InPlace(Spacing_NUM_ALPHA_before_HAN, "값3개a"), "값 3개 a");
}

TEST(KoreanNormalise, ReadableBytes) {
    // The result is a byte count, and zero means nothing to speak. Two ㅋ give 4, and 가 with three
    // dots gives 3 rather than 5.
    EXPECT_EQ(do_Read("!!! ... ~~"), 0);
    EXPECT_EQ(do_Read("ㅋㅋ"), 4);
    EXPECT_EQ(do_Read("ㄱ"), 0);
    EXPECT_EQ(do_Read("가..."), 3);
    EXPECT_EQ(do_Read("a b"), 3);
    EXPECT_EQ(Kor_isOnlySymbol("(*^^*)"), 1);
    EXPECT_EQ(Kor_isOnlySymbol("1"), 0);
}

TEST(KoreanNumbers, TelephoneNumbersTimesAndDates) {
    // Length and prefix choose the grouping: ten digits from 02 split 2-4-4, nine split 2-3-4, and
    // eight without an area code split 4-4. Nine digits with no known prefix stay whole, and an
    // unmatched run does not stop the next one from being split.
    const Case phones[] = {{"전화 0212345678 주세요", "전화 02-1234-5678 주세요"},
                           {"전화 01012345678 주세요", "전화 010-1234-5678 주세요"},
                           {"전화 07012345678 주세요", "전화 07012345678 주세요"},
                           {"번호 12345678 이다", "번호 1234-5678 이다"},
                           {"번호 021234567 이다", "번호 02-123-4567 이다"},
                           {"번호 031123456 이다", "번호 031-123-456 이다"},
                           {"번호 123456789 이다", "번호 123456789 이다"},
                           {"1234567 12345678", "1234567 1234-5678"}};
    for (const Case& c : phones) EXPECT_EQ(Copying(Phone, c.in), c.out) << kortest::Utf8(c.in);
    // A clock time is recognised only after 오전 or 오후, and a 분 already present is not doubled.
    const Case times[] = {{"오전 9:05", "오전 9시 05분"}, {"오후 3:30 출발", "오후 3시 30분 출발"},
                          {"오후 12:30분", "오후 12시 30분"}, {"9:05", "9:05"}, {"회의 9:05 시작", "회의 9:05 시작"}};
    for (const Case& c : times) EXPECT_EQ(InPlace(Time, c.in), c.out) << kortest::Utf8(c.in);
    // A leading zero turns into a blank, which gives the double blanks. Month 13, day 32, a third
    // day digit or mixed separators leave the text alone.
    const Case dates[] = {{"2013.05.07", "2013년  5월  7일"}, {"13.05.07 날", "13년  5월  7일 날"},
                          {"2013-12-31", "2013년 12월 31일"}, {"2013.13.07", "2013.13.07"},
                          {"2013.05.32", "2013.05.32"}, {"2013.05.071", "2013.05.071"}, {"2013.05-07", "2013.05-07"}};
    for (const Case& c : dates) EXPECT_EQ(Copying(Date, c.in), c.out) << kortest::Utf8(c.in);
    EXPECT_EQ(InPlace(Add_IP_at_Number, "3 4"), " 3, 4");
    EXPECT_EQ(InPlace(Add_IP_at_Number, "(a)\r\n b=1+2"), " a b 1, 2");
    EXPECT_EQ(InPlace(Slash, "120/80 a/b"), "120에서 80 a/b");
}

TEST(KoreanNumbers, ThreeReadings) {
    // The counter picks the reading: 3개 is native 세개, 3개월 is Sino-Korean 삼개월. Seven digits are
    // read as a value, eight digit by digit, where 2 and 6 may be respelt 리 and 륙 and the others
    // stay as digits.
    const Case numbers[] = {{"3개", "세개"},         {"3개월", "삼개월"},       {"100개", "백개"},
                            {"25살", "스물 다섯살"}, {"05살", "05살"},          {"20명", "스무명"},
                            {"3.14", "삼쩜 14"},     {"1234567", "백이십삼만 4천5백육십칠"},
                            {"12345678", "1리345륙78"}, {"010-1234-5678", "010, 1리34, 5륙78"},
                            {"1,000원", "천원"},     {"0", "0"},               {"11 16", "십일 심^뉵"},
                            {"116", "백심^뉵"},    {"3달러", "삼달러"},       {"2000", "2천"},
                            {"5.5.5", "오쩜 5쩜 5"}, {"x.5", "x.오"},           {"1/2", "1/ 2"}};
    for (const Case& c : numbers) EXPECT_EQ(Copying(Number, c.in), c.out) << kortest::Utf8(c.in);
    char out[300] = {};
    EXPECT_EQ(read_OrdiNAL(0, 1, 0, "3", 0, out), 0);
    EXPECT_EQ(read_Digits(2, 0, 0, "1.", out), 0) << "a run ends in a digit";
    char key[] = "10시";
    int n = read_Time(key, 2, 0, key, out, 0);
    // The reader returns the length it wrote, and only that many bytes of the buffer are taken.
    EXPECT_EQ(std::string(out, n), "열씨");
    n = read_Time("0시", 1, 0, "0시", out, 0);
    EXPECT_EQ(std::string(out, n), "영시");
}

// The Sino-Korean reading as the sentence preparation will speak it: digits named, the
// pause and respelling marks gone, blanks removed; 16 is respelt as pronounced.
std::string Spoken(const std::string& reading) {
    static const char* const kNames[] = {"영", "일", "이", "삼", "사", "오", "육", "칠", "팔", "구"};
    std::string out;
    // Going byte by byte cannot split a syllable, since both bytes of a EUC-KR Hangul character
    // lie above the ASCII range.
    for (char c : reading) {
        if (c >= '0' && c <= '9') out += kNames[c - '0'];
        else if (c != ' ' && c != '/' && c != '^') out += c;
    }
    // Dropping the mark from 심^뉵 leaves this four-byte pair. Its replacement does not contain the
    // pair, so the loop ends.
    for (size_t at; (at = out.find("심뉵")) != std::string::npos;) out.replace(at, 4, "십육");
    return out;
}

TEST(KoreanNumbers, SinoKoreanReadingsEqualNum2words) {
    std::vector<int> numbers;
    for (int n = 1; n <= 10000; ++n) numbers.push_back(n);
    // Longer numbers: every pattern of zero, one and other digits in each place.
    const char kDigits[] = "01276";
    for (int len = 5; len <= 7; ++len) {
        int combos = 1;
        for (int i = 0; i < len; ++i) combos *= 5;
        for (int k = 0; k < combos; ++k) {
            int n = 0;
            // The base-5 digits of k pick the decimal digits, lowest first: for length 5, k = 1
            // gives 10000, while k = 5 gives 01000 and is dropped as already listed. Repeats from
            // longer lengths are harmless, as each entry has its own output line.
            for (int i = 0, c = k; i < len; ++i, c /= 5) n = n * 10 + (kDigits[c % 5] - '0');
            if (n >= 10000) numbers.push_back(n);
        }
    }
    numbers.push_back(9999999);
    testsupport::ScratchDir dir;
    {
        // The inner block closes the file, so the list is flushed before Python opens it.
        std::ofstream list(dir.Path("numbers"));
        for (int n : numbers) list << n << "\n";
    }
    std::string script = "import sys\nfrom num2words import num2words\n"
                         "for line in open(sys.argv[1]):\n"
                         "    print(num2words(int(line), lang='ko').replace(' ', ''))\n";
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("read.py"), testsupport::Bytes(script.begin(), script.end())));
    std::string peer = kortest::EucKr(
        testsupport::CommandOutput("/usr/bin/python3 " + dir.Path("read.py") + " " + dir.Path("numbers")));
    std::istringstream lines(peer);
    int mismatches = 0;
    for (int n : numbers) {
        std::string expected;
        ASSERT_TRUE(std::getline(lines, expected)) << "num2words gave no reading of " << n;
        std::string digits = std::to_string(n);
        char out[300] = {};
        int end = read_Cardinal(digits.c_str(), static_cast<int>(digits.size()), 0, digits.c_str(), 0,
                                digits.c_str(), out);
        std::string ours = Spoken(std::string(out, end));
        // Every mismatch is counted but only the first ten are printed.
        if (ours != expected && ++mismatches <= 10)
            ADD_FAILURE() << n << ": " << kortest::Utf8(ours) << " vs " << kortest::Utf8(expected);
    }
    EXPECT_EQ(mismatches, 0);
}

// Every pass keeps to its bound whatever the sentence holds.
TEST(KoreanNormalise, PassesKeepToTheirBounds) {
    std::string jamo;
    // Named in full, these would take 1494 bytes, far over the 250 checked below.
    for (int i = 0; i < 249; ++i) jamo += "ㅏ";  // 498 bytes, each named in 6
    char text[KOR_SENTENCE_BUF] = {};
    std::memcpy(text, jamo.data(), jamo.size());
    int n = Kor_TextNormalization(text);
    EXPECT_LE(std::strlen(text), 250u);
    EXPECT_EQ(n, static_cast<int>(std::strlen(text)));
    std::string digits(480, '7');
    std::memset(text, 0, sizeof text);
    std::memcpy(text, digits.data(), digits.size());
    Kor_TextNormalization(text);
    EXPECT_LE(std::strlen(text), 250u);
    std::string numbers;
    while (numbers.size() < 490) numbers += "1 ";
    EXPECT_LE(InPlace(Add_IP_at_Number, numbers).size(), static_cast<size_t>(KOR_SENTENCE_BUF - 1));
    std::string dates;
    while (dates.size() < 390) dates += "13.05.07 ";
    EXPECT_LT(Copying(Date, dates).size(), static_cast<size_t>(KOR_WORK_BUF));
}

TEST(KoreanNormalise, WholePipeline) {
    g_nTTS_Application = 0;
    char text[KOR_SENTENCE_BUF] = "오후 3:30에 사과 3개를 2013.05.07 전화 0212345678";
    // Later passes read what earlier ones wrote: the telephone number is first split as
    // 02-1234-5678, and its hyphens then become the pauses in the expected text.
    Kor_TextNormalization(text);
    EXPECT_EQ(std::string(text), " 오후 세시 삼십분에 사과 세개를 2천십삼년 오월 칠일 전화 02, 1리34, 5륙78")
        << kortest::Utf8(text);
    g_nTTS_Application = 8;
    char health[KOR_SENTENCE_BUF] = "혈압 120/80";
    Kor_TextNormalization(health);
    EXPECT_EQ(std::string(health), " 혈압 백이십에서 팔십") << kortest::Utf8(health);
    // The global outlives this test, so it is reset for those that follow; the EXPECT checks above
    // do not return early and skip it.
    g_nTTS_Application = 0;
}

}  // namespace
