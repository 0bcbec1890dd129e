// The Korean normaliser, spacing, number reading and phoneme transcription, on texts kept
// in UTF-8 here and handled as CP949.
#include "ko_fixture.h"

#include <dialogue/ko_ne.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string Spaced(const std::string& utf8) {
    auto s = std::make_unique<NluSentence>();
    std::memset(s.get(), 0, sizeof(NluSentence));
    xstrncpy(s->norm_text, Cp(utf8).c_str(), sizeof(s->norm_text));
    Process_Space_KOR(s.get());
    return Utf8(s->norm_text);
}

std::string Number(const std::string& utf8) {
    char out[NE_TEXT_MAX];
    EXPECT_EQ(Read_Number_NLP(Cp(utf8).c_str(), out), 0);
    return Utf8(out);
}

std::string Phonemes(const std::string& utf8, int* codes = nullptr) {
    char out[NE_TEXT_MAX] = "untouched";
    const int n = Transcription2PA(Cp(utf8).c_str(), out);
    if (codes) *codes = n;
    return out;
}

}  // namespace

TEST(KoText, Spacing) {
    KoStoreRoot root;
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"내일날씨알려줘", "내일 날씨 알려줘"},
        {"알람설정", "알람 설정"},
        {"알람꺼줘", "알람 꺼줘"},
        {"알람을 꺼줘", "알람을 꺼줘"},          // a particle after 알람 keeps it joined
        {"알람을 설정해줘", "알람을 설정 해줘"},
        {"내 일", "내일"},                        // no space inside a no-spacing word
        {"wifi켜줘", "wifi켜줘"},
    };
    for (const Case& c : cases) EXPECT_EQ(Spaced(c.in), c.out) << c.in;

    NluSentence* empty = new NluSentence{};
    EXPECT_EQ(Process_Space_KOR(empty), 0);
    delete empty;
    // The added spaces never take the text past its slot, nor split a syllable.
    EXPECT_EQ(Spaced(Repeat("가", 245) + "알람설정"), Repeat("가", 245) + " 알람 설");
}

TEST(KoText, NormalisationWithTheStorePairs) {
    KoStoreRoot root;
    root.LoadListsHere();
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Hello 핸펀!!", "hello 핸드폰"},           // ASCII lowered, symbols spaced, pair applied
        {"뭐해", "뭐 하니"},                         // a whole-text pair
        {"뭐해줘", "뭐해줘"},                        // ... only on the whole text
        {"을\t010-1234", "을 010 1234"},
        {"카메라3대", "카메라 3대"},                  // a digit after Hangul is spaced off
    };
    for (const Case& c : cases) {
        char text[NE_TEXT_MAX];
        xstrncpy(text, Cp(c.in).c_str(), sizeof(text));
        const int length = Normalize_Text_KOR(text);
        EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
        EXPECT_EQ(Utf8(text), c.out) << c.in;
    }
    // The front-end's rewrites work on shorter sentences; a long utterance loses nothing.
    char text[NE_TEXT_MAX];
    xstrncpy(text, Cp(Repeat("가나 ", 80) + "끝3").c_str(), sizeof(text));
    Normalize_Text_KOR(text);
    EXPECT_EQ(Utf8(text), Repeat("가나 ", 80) + "끝 3");
    xstrncpy(text, Cp(Repeat("가", 200)).c_str(), sizeof(text));
    Normalize_Text_KOR(text);
    EXPECT_EQ(Utf8(text), Repeat("가", 200));

    char symbols[NE_TEXT_MAX];
    xstrncpy(symbols, Cp("을\t가_:b").c_str(), sizeof(symbols));
    Remove_Symbol_arrow(symbols);
    EXPECT_EQ(Utf8(symbols), "을\t가_:b");
}

TEST(KoText, NumberReading) {
    KoStoreRoot root;
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"3시", "세시"},
        {"13시", "십삼시"},                 // above twelve o'clock: Sino-Korean
        {"12시", "열 두시"},
        {"24시간", "스물 네시간"},
        {"20시간", "스무시간"},
        {"2달", "두달"},
        {"3 시", "삼 시"},                   // the counter must follow directly
        {"100시간", "백시간"},              // never native from 100 on
        {"010", "공일공"},
        {"12345678", "일이삼사오육칠팔"},
        {"3500원", "삼천오백원"},
        {"전화 없음", "전화 없음"},
    };
    for (const Case& c : cases) EXPECT_EQ(Number(c.in), c.out) << c.in;
    // A long reading stops at 499 bytes on a whole syllable.
    char out[NE_TEXT_MAX];
    Read_Number_NLP(std::string(400, '1').c_str(), out);
    EXPECT_EQ(std::strlen(out), 498u);
}

TEST(KoText, PhonemeTranscription) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"닭", "dal"},                   // a double final gives one letter
        {"삶", "sam"},
        {"강아지", "gaQaji"},             // silent initial ㅇ, final ㅇ as Q
        {"ABC", "eibiSi"},
        {"abc", "eibiSi"},
        {"W", "DvbxlrU"},
        {"가 1!", "gabi"},                // a digit reads as its letter (1 is B)
        {"漢字 가", "ga"},                // Hanja and spaces are dropped
        {"ㄱ", "g"},
        {"콭가", "ga"},                   // a CP949 extension syllable is no KS syllable (not 괄)
    };
    for (const Case& c : cases) EXPECT_EQ(Phonemes(c.in), c.out) << c.in;

    int codes = -1;
    EXPECT_EQ(Phonemes("漢 !?", &codes), "untouched");
    EXPECT_EQ(codes, 0);
    Phonemes(Repeat("가", 60), &codes);
    EXPECT_EQ(codes, 141);  // stops after the character that passes 140 code bytes
    EXPECT_EQ(KR_get_phoneme(5), 'e');
    EXPECT_EQ(KR_get_phoneme(44), '\0');
}
