// The pronunciation rules on eojeols laid out as the tagger leaves them (jamo with the
// morpheme and tag of each position), one example word per rule; the expected Johab
// comes from glibc's JOHAB converter. Then whole sentences through the analyser.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "korean_dictionary.h"
#include "korean_test_support.h"
#include "speech/frontend_korean.h"

using kortest::EucKr;
using kortest::Iconv;

namespace {

std::string Johab(const std::string& utf8) { return Iconv(utf8, "UTF-8", "JOHAB"); }
std::string Utf8OfJohab(const std::string& johab) { return Iconv(johab, "JOHAB", "UTF-8"); }

// The morpheme and tag of one syllable; the final may belong to the next morpheme.
struct Owner {
    int morph;
    const char* tag;
    int final_morph = -1;
    const char* final_tag = nullptr;
};

AlphNode Node(const char* utf8, const std::vector<Owner>& owners) {
    AlphNode n{};
    std::string johab = Johab(utf8);
    std::memset(n.morph, -1, sizeof n.morph);
    n.count = GetJohabNCat(n.jamo, n.kind, johab.c_str());
    EXPECT_EQ(static_cast<size_t>(n.count), owners.size() * 3) << utf8;
    for (size_t s = 0; s < owners.size(); ++s) {
        for (int j = 0; j < 3; ++j) {
            bool final = j == 2 && owners[s].final_tag;
            n.morph[3 * s + j] = static_cast<int8_t>(final ? owners[s].final_morph : owners[s].morph);
            n.tag[3 * s + j] = TagIdx(final ? owners[s].final_tag : owners[s].tag);
        }
    }
    return n;
}

std::string Pronounce(AlphNode& n) {
    PreTranEojeol(&n);
    TranEojeol(&n);
    char out[2 * KOR_ALPH_POSITIONS + 1];
    int len = encodejohab(n.jamo, out, n.kind, n.count);
    return std::string(out, static_cast<size_t>(len));
}

// Eojeol texts are Johab, as once the Korean data are loaded.
class KoreanPronunciation : public ::testing::Test {
protected:
    void SetUp() override { InputHanCode(1); }
};

TEST_F(KoreanPronunciation, EachRuleOnAnExampleWord) {
    struct Case {
        const char* word;
        std::vector<Owner> owners;
        const char* spoken;
    } cases[] = {
        {"국물", {{0, "nc"}, {0, "nc"}}, "궁물"},                   // ㄱ before ㅁ
        {"밖에", {{0, "nc"}, {1, "pa"}}, "바께"},                   // ㄲ carried over
        {"넋이", {{0, "nc"}, {1, "ps"}}, "넉씨"},                   // ㄳ
        {"신라", {{0, "nr"}, {0, "nr"}}, "실라"},                   // ㄴ before ㄹ in one morpheme
        {"앉아", {{0, "vb"}, {1, "ec"}}, "안자"},                   // ㄵ
        {"많다", {{0, "vj"}, {1, "ef"}}, "만타"},                   // ㄶ aspirates ㄷ
        {"굳이", {{0, "ad"}, {0, "ad"}}, "구지"},                   // ㄷ before 이
        {"설날", {{0, "nc"}, {0, "nc"}}, "설랄"},                   // ㄹ before ㄴ
        {"읽고", {{0, "vb"}, {1, "ec"}}, "일꼬"},                   // ㄺ before a verb ending
        {"삶아", {{0, "vb"}, {1, "ec"}}, "살마"},                   // ㄻ
        {"밟고", {{0, "vb"}, {1, "ec"}}, "밥꼬"},                   // ㄼ in 밟
        {"곬이", {{0, "nc"}, {1, "ps"}}, "골씨"},                   // ㄽ
        {"핥다", {{0, "vb"}, {1, "ec"}}, "할따"},                   // ㄾ
        {"읊다", {{0, "vb"}, {1, "ec"}}, "읍따"},                   // ㄿ
        {"싫어", {{0, "vj"}, {1, "ec"}}, "시러"},                   // ㅀ
        {"감다", {{0, "vb"}, {1, "ec"}}, "감따"},                   // ㅁ, stem tense
        {"십육", {{0, "nn"}, {1, "nn"}}, "심뉵"},                   // n-insertion, then ㅂ before ㄴ
        {"없어", {{0, "vj"}, {1, "ec"}}, "업써"},                   // ㅄ
        {"옷", {{0, "nc"}}, "옫"},                                  // ㅅ neutralised at the end
        {"있다", {{0, "vj"}, {1, "ef"}}, "읻따"},                   // ㅆ
        {"종로", {{0, "nr"}, {0, "nr"}}, "종노"},                   // ㅇ before ㄹ in a noun
        {"낮에", {{0, "nc"}, {1, "pa"}}, "나제"},                   // ㅈ
        {"꽃이", {{0, "nc"}, {1, "ps"}}, "꼬치"},                   // ㅊ
        {"부엌만", {{0, "nc"}, {0, "nc"}, {1, "px"}}, "부엉만"},    // ㅋ before ㅁ
        {"밭이", {{0, "nc"}, {1, "ps"}}, "바치"},                   // ㅌ palatalised
        {"앞문", {{0, "nc"}, {0, "nc"}}, "암문"},                   // ㅍ before ㅁ
        {"좋아", {{0, "vj"}, {1, "ec"}}, "조아"},                   // ㅎ before ㅇ
        {"옷안", {{0, "nc"}, {1, "nc"}}, "오단"},                   // liaison across nouns
        {"의사", {{0, "nc"}, {0, "nc"}}, "의사"},                   // ㅢ kept: first, silent initial
        {"희망", {{0, "nc"}, {0, "nc"}}, "히망"},
        {"주의", {{0, "nc"}, {0, "nc"}}, "주이"},                   // ㅢ at the eojeol's end
        {"나의", {{0, "np"}, {1, "pd"}}, "나의"},                   // the particle 의 keeps it
    };
    for (Case& c : cases) {
        AlphNode n = Node(c.word, c.owners);
        EXPECT_EQ(Utf8OfJohab(Pronounce(n)), c.spoken) << c.word;
    }
}

TEST_F(KoreanPronunciation, AdnominalEndingTensesADependentNoun) {
    AlphNode hal = Node("할", {{0, "vb", 1, "ed"}});
    AlphNode su = Node("수", {{0, "nd"}});
    Pronounce(hal);
    Pronounce(su);
    TranRule27(&hal, &su);
    char out[8];
    encodejohab(su.jamo, out, su.kind, su.count);
    EXPECT_EQ(Utf8OfJohab(std::string(out, 2)), "쑤");
    // Another noun after the same ending stays plain.
    AlphNode su2 = Node("수", {{0, "nc"}});
    TranRule27(&hal, &su2);
    encodejohab(su2.jamo, out, su2.kind, su2.count);
    EXPECT_EQ(Utf8OfJohab(std::string(out, 2)), "수");
}

TEST_F(KoreanPronunciation, DictionaryReadingsReplaceTheWrittenJamo) {
    auto ma = std::make_unique<stKorMA>();
    ma->nReadingCnt = 0;
    std::snprintf(ma->astReading[0].szKey, sizeof ma->astReading[0].szKey, "gaBS");
    std::snprintf(ma->astReading[0].szReading, sizeof ma->astReading[0].szReading, "gaB");
    int8_t reading[KOR_ALPH_POSITIONS];
    ASSERT_EQ(FindRead("gaBS", "nc", reading, ma.get()), 255);
    EXPECT_EQ(reading[0], 2);   // ㄱ
    EXPECT_EQ(reading[1], 3);   // ㅏ
    EXPECT_EQ(reading[2], 19);  // ㅂ
    EXPECT_EQ(FindRead("gaB", "nc", reading, ma.get()), 0);
}

// A reading entry as the dictionary builder writes it ('R', the reading's letters, the
// final) keeps every letter of its reading.
TEST_F(KoreanPronunciation, ReadingEntriesKeepTheirWholeReading) {
    auto ma = std::make_unique<stKorMA>();
    ma->nReadingCnt = -1;
    char entries[1][KOR_ENTRY_SIZE] = {"RgaBB"};
    const int scores[1] = {0};
    PutEntry("gaBS", entries, scores, 1, 0, ma.get());
    ASSERT_EQ(ma->nReadingCnt, 0);
    EXPECT_STREQ(ma->astReading[0].szKey, "gaBS");
    EXPECT_STREQ(ma->astReading[0].szReading, "gaB");
    EXPECT_EQ(ma->astReading[0].cFinal, 'B');
}

TEST_F(KoreanPronunciation, PositionsAndCodes) {
    EXPECT_EQ(SizeofStr(EucKr("가a.나").c_str()), 8);
    EXPECT_EQ(syllable2jh(2, 3, 1), 0x8861);  // 가
    int8_t jamo[3];
    jh2bytes(0x8861, jamo);
    EXPECT_EQ(jamo[0], 2);
    EXPECT_EQ(jamo[1], 3);
    EXPECT_EQ(jamo[2], 1);
    // Other bytes keep their place between syllables.
    AlphNode n{};
    n.count = GetJohabNCat(n.jamo, n.kind, Johab("가.").c_str());
    ASSERT_EQ(n.count, 4);
    EXPECT_EQ(n.kind[3], 'X');
    char out[8];
    EXPECT_EQ(encodejohab(n.jamo, out, n.kind, n.count), 3);
    EXPECT_EQ(std::string(out, 3), Johab("가."));
    // Offsets follow the letters: 각 has an initial, a vowel and a final of one letter.
    n.count = GetJohabNCat(n.jamo, n.kind, Johab("각아").c_str());
    PutAlphNode(&n);
    EXPECT_EQ(n.offset[0], 0);
    EXPECT_EQ(n.offset[1], 6);
    EXPECT_EQ(n.offset[2], 12);
    EXPECT_EQ(n.offset[3], 18);
    EXPECT_EQ(n.offset[4], 18);  // the silent initial takes no letter
}

// Whole sentences: analysed, split at the eojeol ends and pronounced in place.
class KoreanPronunciationOfSentences : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kortest::LoadDictionary(); }
    static void TearDownTestSuite() { kortest::UnloadDictionary(); }

    std::unique_ptr<stKorMA> ma = std::make_unique<stKorMA>();
    std::unique_ptr<stKorTextAnalysis> ta = std::make_unique<stKorTextAnalysis>();

    // The pronounced eojeols of a sentence, in UTF-8.
    std::vector<std::string> Spoken(const std::string& utf8) {
        std::string johab = Johab(utf8);
        MAT(johab.c_str(), ma.get());
        GetTextAnalysis(ma.get(), ta.get());
        GetPhonemeString(ta.get(), ma.get());
        std::vector<std::string> out;
        for (int k = 0; k < ta->nEojeolCnt; ++k) {
            const char* row = reinterpret_cast<const char*>(ta->aPhonemeInfo[k] + KOR_MA_PHONEME_INFO / 5);
            out.push_back(Utf8OfJohab(std::string(row, strnlen(row, KOR_MA_PHONEME_INFO / 5))));

        }
        return out;
    }
};

TEST_F(KoreanPronunciationOfSentences, EojeolsArePronouncedInPlace) {
    std::vector<std::string> expected = {"친구가", "학꾜에서", "채글", "잉는다."};
    EXPECT_EQ(Spoken("친구가 학교에서 책을 읽는다."), expected);
    // Liaison of double finals, ㅎ dropped, the dependent noun after an adnominal ending.
    expected = {"달기", "갑쓸", "조아", "할", "쑤", "읻따."};
    EXPECT_EQ(Spoken("닭이 값을 좋아 할 수 있다."), expected);
    // The rows of 좋아: jamo, kinds, tag indices and morphemes per position.
    const uint8_t* info = ta->aPhonemeInfo[2];
    const int row = KOR_MA_PHONEME_INFO / 5;
    std::string kinds(reinterpret_cast<const char*>(info + 2 * row), 6);
    EXPECT_EQ(kinds, "HHHHHH");
    const int vj = TagIdx("vj") - '0', ec = TagIdx("ec") - '0';
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(info[3 * row + p], p < 3 ? vj : ec) << p;
        EXPECT_EQ(info[4 * row + p], p < 3 ? 0 : 1) << p;
    }
    EXPECT_EQ(info[2], 1);  // ㅎ dropped before the vowel
}

// A path of more eojeols than the work arrays hold, as a damaged lattice could give.
TEST_F(KoreanPronunciationOfSentences, EojeolsPastTheWorkArraysAreDropped) {
    const int kEojeols = 160;
    std::string ga = Johab("가");
    std::vector<std::string> texts(kEojeols, ga);
    ma->nNodeCnt = kEojeols + 2;
    for (int k = 1; k <= kEojeols + 1; ++k) {
        stKorMANode& n = ma->astNode[k];
        n.nBack = k - 1;
        n.cEojeolEnd = 'o';
        std::snprintf(n.szText, sizeof n.szText, "ga");
        n.cTag = TagIdx("nc");
        n.nMorStart = 0;
        n.nMorEnd = 12;
    }
    ta->nEojeolCnt = KOR_MA_EOJEOLS;
    for (int k = 0; k < KOR_MA_EOJEOLS; ++k) ta->apszEojeol[k] = texts[static_cast<size_t>(k)].data();
    testing::internal::CaptureStdout();
    GetPhonemeString(ta.get(), ma.get());
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("ERROR: (wordnum+1) > 150  in eojpaths[0] and eojpaths[1] "), std::string::npos);
    const int row = KOR_MA_PHONEME_INFO / 5;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ta->aPhonemeInfo[148] + row)), ga);
    EXPECT_EQ(ta->aPhonemeInfo[149][row], 0);  // past the work arrays: not pronounced
}

}  // namespace
