// The emotion word file and the sentence scorers, on files from our writer and eojeol
// records laid out as the Korean tagger leaves them (Johab morphemes, engine POS names).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emotion_writer.h"
#include "korean_test_support.h"
#include "speech/emotion_words.h"
#include "speech/frontend_korean.h"
#include "speech/frontend_services.h"

namespace fs = std::filesystem;
using kortest::EucKr;

namespace {

struct Morph {
    const char* utf8;
    const char* pos;
};

class EmotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("emotion_test." + std::to_string(getpid()));
        fs::create_directories(dir_);
        state_ = std::make_unique<stTTSVar>();
    }
    void TearDown() override {
        unload_Emotion();
        fs::remove_all(dir_);
    }

    std::string WriteFile(const std::vector<emotion::Block>& blocks) {
        std::string path = (dir_ / "kr_dic_emo_unit.dat").string();
        EXPECT_TRUE(emotion::Write(path, emotion::Build(blocks)));
        return path;
    }
    bool Load(const std::vector<emotion::Block>& blocks) { return LoadEmotion(WriteFile(blocks).c_str(), g_Emotion) == 1; }

    // One eojeol record per list of morphemes, as the tagger writes them.
    void Sentence(const std::vector<std::vector<Morph>>& eojeols) {
        state_->nWordCnt = static_cast<int16_t>(eojeols.size());
        for (size_t i = 0; i < eojeols.size(); ++i) {
            stKorEojeol& e = state_->astKorEojeol[i];
            e.nMorphCnt = static_cast<int16_t>(eojeols[i].size());
            for (size_t m = 0; m < eojeols[i].size(); ++m) {
                std::string euc = EucKr(eojeols[i][m].utf8);
                char johab[TTS_KOR_MORPH_TEXT] = {};
                ASSERT_LT(euc.size(), sizeof johab);
                if (std::strncmp(eojeols[i][m].pos, "SYM", 3) == 0) std::memcpy(johab, euc.data(), euc.size());
                else ks(euc.c_str(), johab, 1);
                std::memcpy(e.aszMorph[m], johab, sizeof johab);
                std::snprintf(e.aszPos[m], TTS_KOR_POS_NAME, "%s", eojeols[i][m].pos);
            }
        }
    }
    static emotion::Entry E(const char* utf8, int value) { return {EucKr(utf8), value}; }

    fs::path dir_;
    std::unique_ptr<stTTSVar> state_;
};

TEST_F(EmotionTest, TreesHoldEachBlocksEntriesWithTheirValues) {
    auto blocks = emotion::EmptyBlocks();
    blocks[0].entries = {E("좋:PA", 30), E("기쁘:PA", 20), E("행복:NC", 10), E("가:JCS", 5)};
    blocks[8].entries = {E("정말고마워요", 201)};
    blocks[9].entries = {E("미안", 104), E("미안해", 203)};
    ASSERT_TRUE(Load(blocks));
    for (const auto& e : blocks[0].entries) EXPECT_EQ(CompareEmotion(e.text.c_str(), g_Emotion[0]), e.value);
    EXPECT_EQ(CompareEmotion(EucKr("슬프:PA").c_str(), g_Emotion[0]), 0);
    // Smaller names hang to the right of a node, greater or equal ones to the left.
    ASSERT_NE(g_Emotion[0], nullptr);
    EXPECT_GT(std::strcmp(g_Emotion[0]->name, g_Emotion[0]->right->name), 0);
    // Patterns and fragments keep their value in A, the word lists in B.
    EXPECT_EQ(g_Emotion[8]->nValueA, 201);
    EXPECT_EQ(g_Emotion[0]->nValueA, 0);
    EXPECT_EQ(g_Emotion[0]->nValueB, 30);
    // Fragments: a list in file order, the first one contained in the text wins.
    EXPECT_EQ(CompareEmotion_RPT(EucKr("정말미안해요").c_str(), g_Emotion[9]), 104);
    EXPECT_EQ(g_Emotion[9]->left, nullptr);
    unload_Emotion();
    for (auto* root : g_Emotion) EXPECT_EQ(root, nullptr);
}

// Word files are written sorted: their trees stay shallow (not one chain the length of the
// list, which made each insert walk the whole list), every name still gives the value of
// its first entry in the file, and the fragment list keeps file order.
TEST_F(EmotionTest, SortedListsMakeShallowTreesThatAnswerAsTheFileSays) {
    auto blocks = emotion::EmptyBlocks();
    constexpr int kNames = 5000;
    char name[32];
    for (int i = 0; i < kNames; ++i) {
        std::snprintf(name, sizeof name, "w%05d:PA", i);
        blocks[0].entries.push_back({name, i + 1});
        if (i % 1000 == 7) blocks[0].entries.push_back({name, -1});  // a later entry of the name
    }
    for (int i = 0; i < kNames; ++i) {
        std::snprintf(name, sizeof name, "f%05d", i);
        blocks[9].entries.push_back({name, 100 + i % 8});
    }
    blocks[9].entries.push_back({"f0000", 999});  // never reached: "f00000" comes first
    ASSERT_TRUE(Load(blocks));
    std::vector<std::pair<const stEmotionNode*, int>> stack{{g_Emotion[0], 1}};
    int depth = 0, nodes = 0;
    while (!stack.empty()) {
        auto [n, d] = stack.back();
        stack.pop_back();
        if (!n) continue;
        ++nodes;
        depth = std::max(depth, d);
        stack.push_back({n->left, d + 1});
        stack.push_back({n->right, d + 1});
    }
    EXPECT_EQ(nodes, kNames + 5);
    EXPECT_LE(depth, 20);
    for (int i = 0; i < kNames; ++i) {
        std::snprintf(name, sizeof name, "w%05d:PA", i);
        ASSERT_EQ(CompareEmotion(name, g_Emotion[0]), i + 1) << name;
    }
    EXPECT_EQ(CompareEmotion("w99999:PA", g_Emotion[0]), 0);
    EXPECT_EQ(CompareEmotion_RPT("xx f04999 f00003", g_Emotion[9]), 100 + 3 % 8);
    EXPECT_EQ(CompareEmotion_RPT("f0000", g_Emotion[9]), 999);
}

TEST_F(EmotionTest, PatternValuesGiveClassAndEmotion) {
    auto blocks = emotion::EmptyBlocks();
    blocks[8].entries = {E("그냥그래요", 150), E("너무좋아요", 203), E("고마워", 2), E("싫어", 305), E("화나", 107)};
    blocks[9].entries = {E("축하", 201), E("미안", 104)};
    ASSERT_TRUE(Load(blocks));
    struct Case {
        const char* utf8;
        int emotion, klass;
    } cases[] = {
        {"그냥 그래요.", -1, 0},  // category 50 maps to no emotion
        {"너무, 좋아요!", 3, 2},
        {"고마워", 2, 1},
        {"싫어?", 4, 3},
        {"화나", 0, 0},
        {"모르는 문장", -1, 1},   // nothing found: value 0 keeps class 1
    };
    for (const Case& c : cases) {
        std::string text = "xx" + EucKr(c.utf8);
        g_nTTS_PASentence = 9;
        EXPECT_EQ(GetEmotion_PA(text.c_str(), 2, static_cast<int>(text.size())), c.emotion) << c.utf8;
        EXPECT_EQ(g_nTTS_PASentence, c.klass) << c.utf8;
    }
    std::string text = EucKr("정말 축하하고 미안해요");
    EXPECT_EQ(GetEmotion_PA_RPT(text.c_str(), 0, static_cast<int>(text.size())), 1);
    EXPECT_EQ(g_nTTS_PASentence, 2);
}

TEST_F(EmotionTest, LongSentencesMatchOnTheirFirst499Bytes) {
    std::string head(499, 'a');
    auto blocks = emotion::EmptyBlocks();
    blocks[8].entries = {{head, 203}};
    ASSERT_TRUE(Load(blocks));
    std::string text = head + std::string(300, 'b');
    EXPECT_EQ(GetEmotion_PA(text.c_str(), 0, static_cast<int>(text.size())), 3);
    std::string shorter = head.substr(1) + "b";
    EXPECT_EQ(GetEmotion_PA(shorter.c_str(), 0, static_cast<int>(shorter.size())), -1);
}

TEST_F(EmotionTest, WordListsScoreTheSentencesMorphemes) {
    auto blocks = emotion::EmptyBlocks();
    blocks[2].entries = {E("슬프:PA", 20)};
    blocks[4].entries = {E("슬프:PA", 10), E("화:NC", 10)};
    blocks[6].entries = {E("친구:NC", 5)};
    blocks[10].entries = {E("친구:NC", 40), E("가:JCS", 19), E("슬프:PA", 20), E(".:SYM_PERIOD", 30)};
    ASSERT_TRUE(Load(blocks));
    // Blocks 3 and 5 tie at 20: the lower block (category 3, emotion 3) wins.
    Sentence({{{"친구", "NC"}, {"가", "JCS"}}, {{"슬프", "PA"}, {"다", "EF"}, {".", "SYM_PERIOD"}}, {{"화", "NC"}}});
    EXPECT_EQ(GetEmotion(state_.get()), 3);
    // One more word of anger: block 5 is now strictly greater.
    Sentence({{{"슬프", "PA"}}, {{"화", "NC"}}, {{"화", "NC"}}});
    EXPECT_EQ(GetEmotion(state_.get()), 4);
    Sentence({{{"학교", "NC"}}});
    EXPECT_EQ(GetEmotion(state_.get()), -1);

    // Similarity: every morpheme must score in the emotion's pair of lists.
    Sentence({{{"슬프", "PA"}}, {{"화", "NC"}}});
    EXPECT_EQ(CheckSimilarity(state_.get(), 4), 2);
    EXPECT_EQ(CheckSimilarity(state_.get(), 3), 0);
    Sentence({});
    EXPECT_EQ(CheckSimilarity(state_.get(), 1), 2);
    // The second check wants a weight of 20 for each morpheme, symbols keyed by their byte.
    Sentence({{{"친구", "NC"}, {"슬프", "PA"}, {".", "SYM_PERIOD"}}});
    EXPECT_EQ(CheckSimilarity_2(state_.get()), 2);
    Sentence({{{"친구", "NC"}, {"가", "JCS"}}});
    EXPECT_EQ(CheckSimilarity_2(state_.get()), 0);
    // Zero sums over a span of trees.
    EXPECT_EQ(GetZeroPos(state_.get(), 6, 6), 1);   // "가" is in no word list
    EXPECT_EQ(GetZeroPos(state_.get(), 6, 10), 0);
    EXPECT_EQ(GetZeroPos(state_.get(), 3, 2), 1);
}

TEST_F(EmotionTest, DamagedFilesFailTheLoadWithoutOverrun) {
    auto fifth_is_six = emotion::EmptyBlocks();
    for (auto& b : fifth_is_six) b.entries = {E("좋:PA", b.number)};
    fifth_is_six[4].number = 6;
    EXPECT_FALSE(Load(fifth_is_six));
    for (int t = 0; t < 4; ++t) EXPECT_EQ(CompareEmotion(EucKr("좋:PA").c_str(), g_Emotion[t]), t + 1) << t;
    EXPECT_EQ(g_Emotion[4], nullptr);

    auto too_long = emotion::EmptyBlocks();
    too_long[3].entries = {{std::string(500, 'x'), 1}};
    EXPECT_FALSE(Load(too_long));

    auto count_past_end = emotion::EmptyBlocks();
    count_past_end[10].count = 1000000;
    EXPECT_FALSE(Load(count_past_end));
    auto negative = emotion::EmptyBlocks();
    negative[1].count = -1;
    EXPECT_FALSE(Load(negative));

    // Every cut of a good file fails cleanly.
    auto good = emotion::EmptyBlocks();
    for (auto& b : good) b.entries = {E("좋:PA", 1), E("친구:NC", 2)};
    std::string bytes = emotion::Build(good);
    std::string path = (dir_ / "cut.dat").string();
    for (size_t n = 0; n < bytes.size(); n += 7) {
        ASSERT_TRUE(emotion::Write(path, bytes.substr(0, n)));
        EXPECT_EQ(LoadEmotion(path.c_str(), g_Emotion), 0) << n;
    }
    ASSERT_TRUE(emotion::Write(path, bytes));
    EXPECT_EQ(LoadEmotion(path.c_str(), g_Emotion), 1);
    EXPECT_EQ(LoadEmotion((dir_ / "missing.dat").c_str(), g_Emotion), 0);
}

TEST_F(EmotionTest, PrintPosAppendsKeysAndRefusesLinks) {
    auto blocks = emotion::EmptyBlocks();
    ASSERT_TRUE(Load(blocks));
    fs::path cwd = fs::current_path();
    fs::current_path(dir_);
    Sentence({{{"친구", "NC"}, {"가", "JCS"}}, {{".", "SYM_PERIOD"}}});
    EXPECT_EQ(PrintPOS(state_.get()), 1);
    EXPECT_EQ(PrintPOS(state_.get()), 1);
    std::ifstream in("result.pos", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string line = EucKr("친구:NC\t가:JCS\t.:SYM_PERIOD\t\n");
    EXPECT_EQ(all, line + line);
    struct stat st {};
    ASSERT_EQ(stat("result.pos", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    fs::remove("result.pos");
    std::ofstream("target.txt") << "kept";
    fs::create_symlink("target.txt", "result.pos");
    EXPECT_EQ(PrintPOS(state_.get()), 0);
    std::ifstream target("target.txt");
    std::string kept((std::istreambuf_iterator<char>(target)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "kept");
    fs::current_path(cwd);
}

TEST_F(EmotionTest, BuiltWordFileScoresASentence) {
    const char* path = std::getenv("EMOTION_WORDS");
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(LoadEmotion(path, g_Emotion), 1);
    std::string text = EucKr("정말 고마워요.");
    EXPECT_EQ(GetEmotion_PA(text.c_str(), 0, static_cast<int>(text.size())), 1);
    EXPECT_EQ(g_nTTS_PASentence, 2);
    // 친구가 학교에서 책을 읽는다: the calm lists (7 and 8) hold its words.
    Sentence({{{"친구", "NC"}, {"가", "JCS"}}, {{"학교", "NC"}, {"에서", "JCA"}}, {{"책", "NC"}, {"을", "JCO"}},
              {{"읽", "PV"}, {"는다", "EF"}}});
    EXPECT_EQ(GetEmotion(state_.get()), 0);
}

}  // namespace
