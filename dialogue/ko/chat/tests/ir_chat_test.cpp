// Retrieval chat over a pair index written with the sqlite3 program and the real tagger
// for the user's text: the weights of tags and terms, which pairs become candidates, and
// the weighted draw.
#include "chat_fixture.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class IrChat : public ChatFixture {
protected:
    void SetUp() override {
        ChatFixture::SetUp();
        // A chatindex row maps "morpheme,TAG" to the pairs that contain it. Pair 1:1 is reached
        // through 친구, 나 and 는, pair 2:2 through 꽃, 나 and 는, and 3:3 through 이야기 alone, so a test
        // picks its candidates by choosing words.
        Sql(Db(), "CREATE VIRTUAL TABLE chatting_res USING fts3(SYS);"
                  "INSERT INTO chatting_res VALUES ('친구를 만나요');"
                  "INSERT INTO chatting_res VALUES ('꽃이 예뻐요');"
                  "INSERT INTO chatting_res VALUES ('재미있는 이야기');"
                  "CREATE VIRTUAL TABLE chatindex USING fts3(mor TEXT, dids TEXT);"
                  "INSERT INTO chatindex VALUES ('친구,NC', '1:1');"
                  "INSERT INTO chatindex VALUES ('꽃,NC', '2:2');"
                  "INSERT INTO chatindex VALUES ('나,NPP', '1:1,2:2');"
                  "INSERT INTO chatindex VALUES ('는,ETM', '1:1,2:2');"
                  "INSERT INTO chatindex VALUES ('이야기,NCA', '3:3');");
        ASSERT_EQ(loadChatEnv(Root().c_str(), Db().c_str(), &env_, 0), 0);
        env_->tag_weights = setTagWeight4IRchat();
        env_->term_weights = setStopList4IRchat();
        ASSERT_NE(env_->tag_weights, nullptr);
        ASSERT_NE(env_->term_weights, nullptr);
        ASSERT_EQ(initChatHandle(&h_), 0);
    }
    void TearDown() override {
        freeChatHandle(h_);
        freeChatEnv(env_);
        ChatFixture::TearDown();
    }
    int Ask(const std::string& text) {
        // do_IRchat takes the text from the handle, so it is placed there first.
        snprintf(h_->user, sizeof h_->user, "%s", text.c_str());
        return do_IRchat(h_, env_);
    }
    ChatEnv* env_ = nullptr;
    ChatHandle* h_ = nullptr;
};

// The three tables are shared by all lookups and add up, so the order of the calls matters. 나
// gives 1:1 a score of 30, then 친구 adds the 100 of its NC tag, which makes 130.
TEST_F(IrChat, TagAndTermWeights) {
    CN_HT* scores = CN_HT_init();
    CN_HT* hits = CN_HT_init();
    CN_HT* bytes = CN_HT_init();
    ASSERT_EQ(get_DIDs_byStr(env_->db, QZC_SELECT_CHATINDEX, "나:NPP", scores, hits, bytes, env_), 0);
    EXPECT_EQ(CN_HT_get_int("1:1", scores), 30);
    EXPECT_EQ(CN_HT_get_int("2:2", scores), 30);
    EXPECT_EQ(CN_HT_get("1:1", hits), nullptr) << "NPP is no content tag";
    ASSERT_EQ(get_DIDs_byStr(env_->db, QZC_SELECT_CHATINDEX, "이야기:NCA", scores, hits, bytes, env_), 0);
    EXPECT_EQ(CN_HT_get_int("3:3", scores), 5) << "the term weight replaces the tag's 100";
    EXPECT_EQ(CN_HT_get_int("3:3", hits), 1);
    // Length is counted in CP949 bytes: three syllables of two bytes each make 6.
    EXPECT_EQ(CN_HT_get_int("3:3", bytes), 6);
    ASSERT_EQ(get_DIDs_byStr(env_->db, QZC_SELECT_CHATINDEX, "친구:NC", scores, hits, bytes, env_), 0);
    EXPECT_EQ(CN_HT_get_int("1:1", scores), 130);
    EXPECT_EQ(get_DIDs_byStr(env_->db, QZC_SELECT_CHATINDEX, "친구", scores, hits, bytes, env_), -4);
    EXPECT_EQ(get_DIDs_byStr(nullptr, QZC_SELECT_CHATINDEX, "친구:NC", scores, hits, bytes, env_), -1);
    CN_HT_cleanup(scores);
    CN_HT_cleanup(hits);
    CN_HT_cleanup(bytes);

    char tag[CHAT_TEXT_SIZE], morpheme[CHAT_TEXT_SIZE];
    EXPECT_EQ(mortag2tag("나:NPP", tag, morpheme), 0);
    // The tag keeps its leading colon while the morpheme loses it. Exactly one colon with text on
    // both sides is accepted.
    EXPECT_STREQ(tag, ":NPP");
    EXPECT_STREQ(morpheme, "나");
    for (const char* bad : {"나", ":NPP", "나:", "a:b:c"}) EXPECT_EQ(mortag2tag(bad, tag, morpheme), -2) << bad;
}

// A pair needs a content hit, and the shared content must be longer than one syllable: 꽃 has 2
// bytes, 친구 has 4. In "나는 친구" pair 2:2 also scores through 나 and 는 but has no content hit, so 1:1
// is the sole candidate and the random draw cannot change the reply.
TEST_F(IrChat, CandidatesNeedSharedContentOfTwoSyllables) {
    EXPECT_EQ(Ask("나는"), 0) << "only a pronoun and an ending shared";
    EXPECT_EQ(Ask("꽃"), 0) << "a one-syllable noun alone";
    EXPECT_EQ(Ask("나는 친구"), 1);
    EXPECT_STREQ(h_->reply, "친구를 만나요");
    EXPECT_EQ(h_->reply_id, 0);
    EXPECT_EQ(Ask("\n"), -4);
    EXPECT_EQ(do_IRchat(nullptr, env_), -1);
}

TEST_F(IrChat, WithoutWeightTablesNothingIsContent) {
    CN_HT_cleanup(env_->tag_weights);
    // The table was just released, so the pointer must be cleared before do_IRchat and freeChatEnv
    // see env_ again.
    env_->tag_weights = nullptr;
    EXPECT_EQ(Ask("나는 친구"), 0);
}

// The two halves of each key differ here, which shows that the number after the colon is the id
// returned.
TEST(WeightedDraw, EachCandidateWinsItsShareOfTheDraws) {
    CN_HT* c = CN_HT_init();
    CN_HT_put("1:5", "100", c);
    CN_HT_put("2:7", "300", c);
    int32_t cursor = 0;
    // Table order is not fixed by the insertions, so the test asks which candidate is walked first
    // and derives the expected ranges from that.
    const CN_HTnode* first = CN_HT_foreach(&cursor, nullptr, c);
    const int first_id = std::atoi(std::strchr(first->key, ':') + 1);
    const int second_id = first_id == 5 ? 7 : 5;
    const int first_score = std::atoi(first->value);
    // The draw r = lrand48() % 400 of each seed, replayed, decides the winner.
    int first_wins = 0;
    bool at_edge = false, past_edge = false;
    for (long seed = 0; seed < 4000; ++seed) {
        srand48(seed);
        const long r = lrand48() % 400;
        srand48(seed);
        const int id = weighted_rand(c);
        // The edge belongs to the first candidate. With a first score of 100 it wins for r from 0
        // to 100, which is 101 of the 400 values; with 300 it wins 301 of them.
        EXPECT_EQ(id, r <= first_score ? first_id : second_id) << "r " << r;
        first_wins += id == first_id;
        at_edge = at_edge || r == first_score;
        past_edge = past_edge || r == first_score + 1;
    }
    EXPECT_TRUE(at_edge && past_edge) << "both sides of the edge were drawn";
    EXPECT_GT(first_wins, 0);
    CN_HT_cleanup(c);
    CN_HT* empty = CN_HT_init();
    EXPECT_EQ(weighted_rand(empty), -1);
    // A candidate with score 0 leaves a total of 0, which must be caught before it is used as a
    // divisor.
    CN_HT_put("1:5", "0", empty);
    EXPECT_EQ(weighted_rand(empty), -1);
    CN_HT_cleanup(empty);
}

}  // namespace
