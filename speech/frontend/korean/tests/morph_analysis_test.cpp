// Korean morphological analysis over the build tree's dictionary: irregular stems are
// restored, unknown stems guessed, and sentences of listed words come out as morphemes
// that spell their words, with tags the connection table allows; the limits print their
// messages and stay inside the records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "korean_test_support.h"
#include "platform/test_support.h"
#include "speech/frontend_korean.h"
#include "speech/tts_file.h"

extern "C" int SentenceToKorean_New(stTTSVar*) { return 1; }

namespace {

std::string Letters(const std::string& euc_kr) {
    std::vector<char> out(euc_kr.size() * 3 + 1);
    EXPECT_EQ(ks2kimmo(euc_kr.c_str(), out.data()), 1) << kortest::Utf8(euc_kr);
    return out.data();
}

std::string Johab(const std::string& euc_kr) {
    std::vector<char> out(euc_kr.size() + 1);
    EXPECT_EQ(ks(euc_kr.c_str(), out.data(), 1), 1) << kortest::Utf8(euc_kr);
    return out.data();
}

std::string FromJohab(const std::string& johab) {
    std::vector<char> out(johab.size() + 1);
    if (!ks(johab.c_str(), out.data(), 0)) return "?";
    return kortest::Utf8(out.data());
}

char Tag(const char* name) { return TagIdx(name); }

class KoreanAnalysis : public ::testing::Test {
protected:
    static std::string DictPath() { return std::string(std::getenv("KOREAN_DATA_DIR")) + "/kr_dic.dat"; }
    static void Load(const std::string& path) {
        ASSERT_EQ(nVen_TTS_fopen(&g_iorec_TagDict, path.c_str(), "rb"), 1) << path;
        ASSERT_EQ(loadTTS_Korean(), 1);
        nVen_TTS_fclose(&g_iorec_TagDict);
    }
    static void SetUpTestSuite() { Load(DictPath()); }
    static void TearDownTestSuite() { unloadTTS_Korean(); }

    stKorMA& Word(const std::string& euc_kr) { return WordOf(Letters(euc_kr)); }
    stKorMA& WordOf(const std::string& letters) {
        result_ = PreMorphAn(letters.c_str(), ma_.get());
        return *ma_;
    }
    // The pool morpheme of these letters and tag over [start, end) that reaches the word's
    // end; only a dictionary morpheme when asked.
    const stKorMorph* Find(const std::string& letters, char tag, int start, int end, bool dictionary = false) {
        for (int i = 1; i <= ma_->morPtr; ++i) {
            const stKorMorph& m = ma_->astMorph[i];
            if (dictionary && m.nSlot == KOR_DICT_SLOTS) continue;
            if (letters == m.szText && m.cTag == tag && m.nStart == start && m.nEnd == end &&
                m.nReach == ma_->usPosLen && m.anSucc[0] >= 0)
                return &m;
        }
        return nullptr;
    }
    stKorMA& Sentence(const std::string& euc_kr) {
        MAT(Johab(euc_kr).c_str(), ma_.get());
        GetTextAnalysis(ma_.get(), ta_.get());
        return *ma_;
    }
    std::vector<const stKorMANode*> Path() {
        int n = 0;
        int* path = GetBestPath(&n, ma_.get());
        std::vector<const stKorMANode*> nodes;
        for (int i = n - 1; i >= 0; --i) nodes.push_back(&ma_->astNode[path[i]]);
        return nodes;
    }

    std::unique_ptr<stKorMA> ma_ = std::make_unique<stKorMA>();
    std::unique_ptr<stKorTextAnalysis> ta_ = std::make_unique<stKorTextAnalysis>();
    int result_ = -1;
};

TEST_F(KoreanAnalysis, OneMorphemeWordLinksToTheWordEnd) {
    stKorMA& ma = Word("학교");
    EXPECT_EQ(result_, 1);
    const stKorMorph* m = Find(Letters("학교"), Tag("nc"), 0, ma.usPosLen);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->anSucc[0], 0) << "the end pseudo-morpheme follows";
    EXPECT_EQ(m->anSucc[1], -1);
    EXPECT_EQ(ma.astMorph[0].cTag, _FINAL_);
    EXPECT_EQ(ma.astMorph[ma.morPtr].cTag, _INITI_);
}

// A pre-analysis joins its segments into a chain; an overriding one replaces what the
// search found after its begin and the key's further entries.
TEST_F(KoreanAnalysis, PreAnalysesBecomeChains) {
    stKorMA& ma = Word("도와");
    const stKorMorph* first = nullptr;
    for (int i = 1; i < ma.morPtr; ++i)
        if (ma.astMorph[i].nStart == 0 && ma.astMorph[i].nEnd == -1 && Letters("돕") == ma.astMorph[i].szText)
            first = &ma.astMorph[i];
    ASSERT_NE(first, nullptr);
    const stKorMorph& last = ma.astMorph[first->anSucc[0]];
    EXPECT_EQ(first->anSucc[1], -1);
    EXPECT_EQ(last.nStart, -1);
    EXPECT_EQ(last.nEnd, ma.usPosLen);
    EXPECT_EQ(last.cKind, 'o');
    EXPECT_EQ(last.cTag, Tag("ec"));
    EXPECT_EQ(last.anSucc[0], 0);

    Word("해요");
    EXPECT_EQ(result_, 1);
    ASSERT_EQ(ma.morPtr, 3) << "the end, the two segments and the start";
    EXPECT_EQ(std::string(ma.astMorph[2].szText), Letters("하"));
    EXPECT_EQ(std::string(ma.astMorph[1].szText), Letters("어요"));
    EXPECT_EQ(ma.astMorph[3].anSucc[0], 2);
    // Inside a longer word the '$' end mark keeps the pre-analysis out.
    Word("도와요");
    for (int i = 1; i < ma.morPtr; ++i) EXPECT_NE(ma.astMorph[i].nEnd, -1) << ma.astMorph[i].szText;
}

struct IrregularCase {
    const char* word;
    int rule;
    const char* stem;
    const char* tag;
    int start, end;  // position units, six a letter
};

// Each rule restores its stem on one conjugated form of a listed verb or adjective.
TEST_F(KoreanAnalysis, EveryIrregularRuleRestoresItsStem) {
    const IrregularCase cases[] = {
        {"커", 0, "크", "vj", 0, 6},         {"사는", 1, "살", "vb", 0, 12},    {"지어", 2, "짓", "vb", 0, 12},
        {"들어", 3, "듣", "vb", 0, 18},      {"도와", 4, "돕", "vb", 0, 18},    {"누워", 4, "눕", "vb", 0, 18},
        {"불러", 5, "부르", "vb", 0, 24},    {"이르러", 6, "이르", "vb", 0, 24}, {"퍼", 7, "푸", "vb", 0, 6},
        {"하여", 8, "하", "vb", 0, 18},      {"보거라", 9, "보", "vb", 0, 18},  {"오너라", 10, "오", "vb", 0, 12},
        {"파란", 11, "파랗", "vj", 0, 24},   {"파래", 12, "파랗", "vj", 0, 22}, {"보내", 13, "보내", "vb", 0, 21},
        {"해", 14, "하", "vb", 0, 9},        {"버려", 15, "버리", "vx", 0, 24}, {"봐", 16, "보", "vb", 0, 12},
        {"가", 17, "가", "vb", 0, 6},        {"돼", 18, "되", "vx", 0, 15},     {"학교다", 19, "이", "pp", 36, 37},
    };
    for (const IrregularCase& c : cases) {
        SCOPED_TRACE(kortest::Utf8(c.word) + " rule " + std::to_string(c.rule));
        std::string stem = c.rule == 19 ? "i" : Letters(c.stem);
        stKorMA& ma = Word(c.word);
        bool flagged = false;
        for (int i = 0; i < ma.kimmolen; ++i) flagged = flagged || ma.astLetter[i].acIrr[c.rule] == 'o';
        EXPECT_TRUE(flagged);
        EXPECT_EQ(result_, 1) << "a chain covers the word";
        EXPECT_NE(Find(stem, Tag(c.tag), c.start, c.end, true), nullptr);

        // Without the rule's mark the restored stem is not found.
        result_ = -1;
        std::string letters = Letters(c.word);
        ma.morPtr = ma.nWSMTop = -1;
        ma.sizeOfMorphPool = 50;
        GetIrr(&ma);
        for (int i = 0; i < ma.kimmolen; ++i) ma.astLetter[i].acIrr[c.rule] = ' ';
        MorphAn(&ma);
        EXPECT_EQ(Find(stem, Tag(c.tag), c.start, c.end, true), nullptr);
    }
}

TEST_F(KoreanAnalysis, WindowsThatGetNoFlag) {
    // 쎠: the letter before the rule-15 window "ye" is an initial consonant.
    stKorMA& ma = WordOf("vye");
    for (int i = 0; i < ma.kimmolen; ++i) EXPECT_NE(ma.astLetter[i].acIrr[15], 'o');
    // 가: the rule-1 window "ga" ends the word, so no letter follows it.
    Word("가");
    for (int i = 0; i < ma.kimmolen; ++i) EXPECT_NE(ma.astLetter[i].acIrr[1], 'o');
    // 사는 marks rule 1 on 'a': the letter after the window is 'n'.
    Word("사는");
    EXPECT_EQ(ma.astLetter[1].acIrr[1], 'o');
}

TEST_F(KoreanAnalysis, UnknownNameBeforeKnownParticles) {
    stKorMA& ma = Word("뽀삐가");
    EXPECT_EQ(result_, 0) << "no chain of dictionary morphemes covers the name";
    std::string name = Letters("뽀삐");
    int particle = 6 * static_cast<int>(name.size());
    bool guessed = false;
    for (const char* tag : {"nc", "nr", "na", "ns"}) {
        const stKorMorph* m = Find(name, Tag(tag), 0, particle);
        if (!m) continue;
        guessed = true;
        EXPECT_EQ(m->nScore, 0);
        EXPECT_EQ(m->nSlot, KOR_DICT_SLOTS);
        EXPECT_EQ(ma.astMorph[m->anSucc[0]].nStart, particle);
    }
    EXPECT_TRUE(guessed);
    const stKorMorph& start = ma.astMorph[ma.morPtr];
    EXPECT_EQ(start.cTag, _INITI_);
    EXPECT_EQ(start.nReach, ma.usPosLen) << "the new word start reaches the end through the guess";
}

TEST_F(KoreanAnalysis, WordWithNoFitIsOneCommonNoun) {
    // No morpheme ends this word and its last syllable never ends a stem.
    stKorMA& ma = Word("뀨녕");
    EXPECT_EQ(result_, 0);
    int guesses = 0;
    for (int i = 1; i < ma.morPtr; ++i) guesses += ma.astMorph[i].nReach == ma.usPosLen;
    EXPECT_EQ(guesses, 1);
    EXPECT_NE(Find(Letters("뀨녕"), Tag("nc"), 0, ma.usPosLen), nullptr);
}

TEST_F(KoreanAnalysis, LastSyllableFilter) {
    struct Case {
        int syllables;
        const char* last;
        const char* tag;
        int accepted;
    } cases[] = {
        {1, "었", "nc", 0}, {2, "했", "vb", 0}, {1, "가", "vb", 1}, {1, "랗", "vj", 0}, {2, "랗", "vj", 1},
        {4, "랗", "vj", 1}, {1, "꼭", "ad", 1}, {1, "가", "ad", 0}, {6, "히", "ad", 1}, {1, "아", "it", 1},
        {1, "뀨", "it", 0}, {1, "뀨", "nr", 1},
    };
    for (const Case& c : cases) {
        int cls = 0;
        while (cls < KOR_OPEN_CLASSES && openClass[cls] != Tag(c.tag)) ++cls;
        EXPECT_EQ(LingFltr(c.syllables, c.last, cls), c.accepted) << kortest::Utf8(c.last) << " " << c.tag;
    }
}

// The best path's morphemes spell every word (restored stems aside), the tags inside a
// word follow the connection table, and non-Hangul tokens get their classes.
TEST_F(KoreanAnalysis, SentencesComeOutAsTheirMorphemes) {
    const char* sentences[] = {
        "친구가 학교에서 책을 읽는다.",
        "사람이 밥을 먹었다.",
        "나는 오늘 집에 간다.",
        "우리는 내일 시장에 갑니까?",
    };
    for (const char* s : sentences) {
        SCOPED_TRACE(kortest::Utf8(s));
        Sentence(s);
        std::vector<const stKorMANode*> path = Path();
        ASSERT_FALSE(path.empty());
        std::string text = s;
        std::vector<std::string> words;
        for (size_t at = 0, next; at < text.size(); at = next + 1) {
            next = text.find(' ', at);
            if (next == std::string::npos) next = text.size();
            words.push_back(Letters(text.substr(at, next - at)));
        }
        words.back().pop_back();  // the sentence mark is a token of its own
        EXPECT_EQ(path.back()->cTag, _SCL_);
        EXPECT_EQ(ta_->nEojeolCnt, static_cast<int>(words.size()));
        size_t word = 0;
        std::string spelled;
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            spelled += path[i]->szText;
            if (i > 0 && path[i - 1]->nTextStart == path[i]->nTextStart) {
                EXPECT_EQ(tranTable[path[i - 1]->cTag - '0'][path[i]->cTag - '0'], '1')
                    << posTags[path[i - 1]->cTag - '0'] << " " << posTags[path[i]->cTag - '0'];
            }
            if (path[i]->cEojeolEnd == 'o' || path[i + 1]->cTag == _SCL_) {
                ASSERT_LT(word, words.size());
                EXPECT_EQ(spelled, words[word]) << "word " << word;
                spelled.clear();
                ++word;
            }
        }
        EXPECT_EQ(word, words.size());
    }
    // The result record: eojeol texts and per eojeol its morphemes in Hangul with their tags.
    Sentence("친구가 학교에서 책을 읽는다.");
    ASSERT_EQ(ta_->nEojeolCnt, 4);
    EXPECT_EQ(FromJohab(ta_->apszEojeol[0]), kortest::Utf8("친구가"));
    EXPECT_EQ(ta_->astEojeol[0].nMorphCnt, 2);
    EXPECT_EQ(FromJohab(ta_->astEojeol[0].pszMorph[0]), kortest::Utf8("친구"));
    EXPECT_STREQ(ta_->astEojeol[0].pszTag[0], "nc");
    EXPECT_STREQ(ta_->astEojeol[0].pszTag[1], "ps");
    EXPECT_NE(ta_->astEojeol[0].pnSlot[0], KOR_DICT_SLOTS);
    EXPECT_EQ(ta_->astEojeol[3].pszTag[ta_->astEojeol[3].nMorphCnt - 1], std::string("se"));
}

TEST_F(KoreanAnalysis, NonHangulTokensGetTheirClasses) {
    struct Case {
        const char* token;
        const char* tag;
    } cases[] = {
        {"1,000", "nb"}, {"3.5", "nb"}, {"abc", "fw"}, {"...", "so"}, {",", "sc"}, {"?!", "se"},
        {"(", "sl"},     {")", "sr"},   {"%", "su"},   {"-", "sd"},   {"$", "sy"}, {"#", "so"},
    };
    for (const Case& c : cases) {
        Sentence(std::string(c.token));
        std::vector<const stKorMANode*> path = Path();
        ASSERT_EQ(path.size(), 1u) << c.token;
        EXPECT_STREQ(path[0]->szText, c.token);
        EXPECT_STREQ(posTags[path[0]->cTag - '0'], c.tag) << c.token;
        EXPECT_EQ(path[0]->cEojeolEnd, 'o');
    }
    // A word followed directly by punctuation: the punctuation carries the eojeol end.
    Sentence("학교.");
    std::vector<const stKorMANode*> path = Path();
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0]->cEojeolEnd, 'x');
    EXPECT_EQ(path[1]->cEojeolEnd, 'o');
    EXPECT_EQ(ta_->nEojeolCnt, 1);
    // Only blanks: INI and FIN, an empty path.
    Sentence("   ");
    EXPECT_EQ(ma_->nNodeCnt, 2);
    EXPECT_TRUE(Path().empty());
    EXPECT_EQ(ta_->nEojeolCnt, 0);
}

TEST_F(KoreanAnalysis, NodeWithoutPredecessorsIsNeverChosen) {
    stKorMA& ma = *ma_;
    AllocateSenPool(&ma);
    auto node = [&](int i, std::vector<int16_t> pred) {
        stKorMANode& n = ma.astNode[i];
        n = stKorMANode{};
        n.nBack = -1;
        n.cTag = _NC_;
        for (size_t k = 0; k < pred.size(); ++k) n.anPred[k] = pred[k];
        n.anPred[pred.size()] = -1;
        n.anSucc[0] = -1;
    };
    node(1, {0});
    node(2, {});            // nothing leads here
    node(3, {2, 1});        // the unreached node comes first in the list
    ma.astNode[2].nBest = 1 << 30;
    ma.nNodeCnt = 4;
    Viterbi(&ma);
    EXPECT_EQ(ma.astNode[2].nBack, -1);
    EXPECT_EQ(ma.astNode[3].nBack, 1);
    // With two predecessors of equal score the earlier one in the list wins.
    node(2, {0});
    node(3, {2, 1});
    Viterbi(&ma);
    EXPECT_EQ(ma.astNode[3].nBack, 2);
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST_F(KoreanAnalysis, LimitsPrintTheirMessagesAndStayInside) {
    // A dictionary whose key "a" carries 19 noun entries and one of a tag code outside the
    // tag set: a word of 59 such letters finds more morphemes than the pool holds.
    testsupport::Bytes file = testsupport::ReadFile(DictPath());
    ASSERT_GT(file.size(), 12u);
    auto le32 = [&](size_t at) {
        return static_cast<uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
    };
    size_t record = le32(8) + le32(le32(4) + 4 * static_cast<size_t>(getphash("a")));
    std::string dense = "a";
    dense += '\0';
    const char* nouns[] = {"nc", "na", "ns", "nr", "nu", "nd", "np", "nm", "nn", "ni"};
    for (int i = 0; i < 19; ++i) dense += std::string(i ? " T" : "T") + Tag(nouns[i % 10]) + "0" + std::to_string(i % 2 + 1);
    dense += " Tz01";
    dense += '\0';
    ASSERT_LE(dense.size(), static_cast<size_t>(KOR_DICT_RECORD));
    ASSERT_LE(record + dense.size(), file.size());
    std::copy(dense.begin(), dense.end(), file.begin() + record);
    testsupport::ScratchDir dir;
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("dense.dat"), file));
    Load(dir.Path("dense.dat"));

    std::string big = Repeat("a", 59);
    testing::internal::CaptureStdout();
    WordOf(big);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR: macptr->sizeOfMorphPool > 500"), std::string::npos);
    EXPECT_EQ(ma_->morPtr, KOR_MA_POOL - 1);
    EXPECT_EQ(ma_->astMorph[ma_->morPtr].cTag, _INITI_) << "the word start keeps its record";
    for (int i = 0; i <= ma_->morPtr; ++i) EXPECT_LT(ma_->astMorph[i].cTag - '0', KOR_TAGS) << "a tag past the tables";

    // A word that fills the pool adds no nodes; three words of 20 letters (287 nodes each)
    // and 200 tokens leave no room for a fourth, which asks for more than 1,000 nodes.
    std::string full = Repeat("아", 29), word = Repeat("아", 20), tokens = Repeat("b,", 100);
    testing::internal::CaptureStdout();
    Sentence(full + " " + word + " " + word + " " + word + " " + tokens + " " + word);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR: (macptr->morPtr + 1) > 500"), std::string::npos);
    EXPECT_NE(out.find("> 1000  in macptr->sizeOfSenPool"), std::string::npos);
    EXPECT_LE(ma_->nNodeCnt, KOR_MA_HANGUL_NODES);
    EXPECT_EQ(ma_->astNode[ma_->nNodeCnt - 1].cTag, _FINAL_);
    EXPECT_EQ(ma_->astNode[ma_->nNodeCnt - 2].cTag, _SCO_) << "the second word added no nodes";
    EXPECT_FALSE(Path().empty());
    Load(DictPath());

    // 210 words of one token: a path of 200 nodes or more, of which only 150 eojeols fit.
    testing::internal::CaptureStdout();
    Sentence(Repeat("a ", 210));
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR: (pathlen+1) > 200"), std::string::npos);
    ASSERT_EQ(ta_->nEojeolCnt, KOR_MA_EOJEOLS);
    EXPECT_EQ(ta_->astEojeol[KOR_MA_EOJEOLS - 1].nMorphCnt, 1);
    EXPECT_STREQ(ta_->apszEojeol[KOR_MA_EOJEOLS - 1], "a");
    // 510 tokens: more than 500 path entries.
    testing::internal::CaptureStdout();
    Sentence(Repeat("a,", 255));
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR: sizepath > 500  in bestpath"), std::string::npos);
    int n = 0;
    GetBestPath(&n, ma_.get());
    EXPECT_EQ(n, KOR_BEST_PATH);
}

TEST_F(KoreanAnalysis, OverlongWordsAreRefused) {
    // 60 letters pass the span limit: the word is not analysed and adds no nodes.
    Word(Repeat("가", 30));
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(ma_->morPtr, -1);
    // 202 letters print the letter-record message; the sentence around stays connected.
    testing::internal::CaptureStdout();
    Sentence(Repeat("가", 101) + " 학교.");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR: (macptr->kimmolen + __WSPARE__) > 300"), std::string::npos);
    std::vector<const stKorMANode*> path = Path();
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(std::string(path[0]->szText), Letters("학교"));
    EXPECT_EQ(path[1]->cTag, _SCL_);
}

}  // namespace
