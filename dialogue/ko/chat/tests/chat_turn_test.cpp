// Chat turns over the QZC.db that chat_tools builds from the bundled corpus: the keys of
// a turn, the reply of a key found only without spaces, the dialogue context that
// restricts the replies, a key without replies, the recovered hyphen, the hooks the
// dialogue manager calls, and the file chat a host runs.
#include "chat_fixture.h"

#include <android/log.h>
#include <android/log_capture.h>
#include <platform/test_support.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class ChatTurn : public ChatFixture {
protected:
    void SetUp() override {
        ChatFixture::SetUp();
        BuildChatDb();
        ASSERT_EQ(loadChatEnv(Root().c_str(), Db().c_str(), &env_, 0), 0);
        ASSERT_NE(env_->db, nullptr);
    }
    void TearDown() override {
        freeChatEnv(env_);
        android_log_set_capture(nullptr, nullptr);
        ChatFixture::TearDown();
    }
    // The turn's result and its reply ("" for none).
    std::pair<int, std::string> Turn(const std::string& text, int previous = -1) {
        char* reply = nullptr;
        last_id_ = -1;
        const int rc = qz_DoChat(text.c_str(), previous, &reply, &last_id_, env_);
        std::string r = reply != nullptr ? reply : "";
        std::free(reply);
        return {rc, r};
    }
    int ReplyId(const std::string& reply) {
        char copy[CHAT_TEXT_SIZE];
        snprintf(copy, sizeof copy, "%s", reply.c_str());
        return get_systUttid(env_->db, cleanDBentity(copy));
    }
    ChatEnv* env_ = nullptr;
    int last_id_ = -1;
};

using Pair = std::pair<int, std::string>;

TEST_F(ChatTurn, KeysAreTheThreeAnalysersStrings) {
    ChatHandle* h = nullptr;
    ASSERT_EQ(initChatHandle(&h), 0);
    ASSERT_EQ(anal_user_utter("오늘 날씨가 좋아요", h, env_), 0);
    char keys[CHAT_ANALYSERS][CHAT_TEXT_SIZE];
    ASSERT_EQ(utter2norm(keys, h, env_), 0);
    EXPECT_STREQ(keys[0], "0오늘날씨가좋아요");
    EXPECT_STREQ(keys[1], "1오늘날씨MV:좋");
    EXPECT_STREQ(keys[2], "2오늘날씨MV:좋");
    ASSERT_EQ(search_user_key("오늘 날씨가 좋아요", h, env_), 0);
    EXPECT_GT(h->user_id, 0);
    EXPECT_EQ(freeChatHandle(h), 0);
}

TEST_F(ChatTurn, RepliesOfKnownTexts) {
    EXPECT_EQ(Turn("하늘이 맑다"), Pair(1, "좋은 하루 되세요"));
    EXPECT_EQ(last_id_, ReplyId("좋은 하루 되세요"));
    EXPECT_EQ(Turn("노래 불러 줘"), Pair(1, "좋아요-최고")) << "the stored a_b comes back a-b";
    EXPECT_EQ(Turn("알 수 없는 말"), Pair(0, ""));
}

TEST_F(ChatTurn, KeyFoundOnlyWithoutSpacesStillGetsItsReply) {
    // With its space the text is analysed as other morphemes, whose keys are unknown.
    ChatHandle* h = nullptr;
    ASSERT_EQ(initChatHandle(&h), 0);
    ASSERT_EQ(anal_user_utter("심심 해", h, env_), 0);
    ASSERT_EQ(search_user_key("심심 해", h, env_), 0);
    EXPECT_LE(h->user_id, 0);
    freeChatHandle(h);
    EXPECT_EQ(Turn("심심 해"), Pair(1, "같이 놀아요"));
}

TEST_F(ChatTurn, PreviousReplyWithFlowsRestrictsTheReplies) {
    const int hello = ReplyId("반가워요");
    ASSERT_GT(hello, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Turn("밥 먹었어", hello), Pair(1, "네 먹었어요"));
        EXPECT_EQ(Turn("밥 먹었어", -1), Pair(1, "아니요")) << "without context only decision counts";
        EXPECT_EQ(Turn("밥 먹었어", 0), Pair(1, "아니요"));
    }
    // A previous reply without flows for the key falls back to decision.
    EXPECT_EQ(Turn("밥 먹었어", ReplyId("천만에요")), Pair(1, "아니요"));
    // A dialogue followed through, each reply id passed on to the next turn.
    EXPECT_EQ(Turn("오늘 뭐 해", ReplyId("네 먹었어요")), Pair(1, "공부해요"));
}

TEST_F(ChatTurn, KeyWithoutDecisionGivesNothingAndLogsIt) {
    std::vector<std::string> lines;
    const int level = android_log_min_priority();
    android_log_set_min_priority(ANDROID_LOG_DEBUG);
    android_log_set_capture([](int, const char*, const char* text, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(text);
    }, &lines);
    // A later exchange of a dialogue: its keys are known, with flows only.
    EXPECT_EQ(Turn("오늘 뭐 해"), Pair(0, ""));
    android_log_set_min_priority(level);
    bool logged = false;
    for (const std::string& l : lines) logged = logged || l.rfind("Missing Decision Table (user_id:", 0) == 0;
    EXPECT_TRUE(logged);
}

TEST_F(ChatTurn, BadTextsFailWithoutReply) {
    EXPECT_EQ(Turn("").first, -1);
    EXPECT_EQ(Turn("...").first, -1) << "nothing the tagger reads";
    EXPECT_EQ(Turn(std::string(1100, 'a')).first, -1) << "longer than the handle's text";
    EXPECT_EQ(qz_DoChat("안녕", -1, nullptr, nullptr, nullptr), -1);
}

TEST_F(ChatTurn, HooksMakeAndReleaseTheProcessEnvironment) {
    EXPECT_EQ(unload_chat_resource_KOR(), -1) << "nothing was loaded";
    char* reply = nullptr;
    int id = 0;
    EXPECT_EQ(do_chat_KOR("안녕", -1, &reply, &id), -1) << "no environment";
    // Without QZC.db under the root the environment is made and every turn gives 0,
    // and no empty database is left behind.
    const std::string kept = Root() + "kept.db";
    ASSERT_EQ(std::rename(Db().c_str(), kept.c_str()), 0);
    ASSERT_EQ(load_chat_resource_KOR(Root().c_str(), Root().c_str()), 0);
    EXPECT_EQ(c_env->db, nullptr);
    EXPECT_EQ(do_chat_KOR("안녕", -1, &reply, &id), 0);
    EXPECT_EQ(unload_chat_resource_KOR(), 0);
    EXPECT_FALSE(std::filesystem::exists(root_.DbPath("QZC.db"))) << "the engine never creates it";

    // The built database under the root.
    ASSERT_EQ(std::rename(kept.c_str(), Db().c_str()), 0);
    ASSERT_EQ(load_chat_resource_KOR(Root().c_str(), Root().c_str()), 0);
    ASSERT_NE(c_env->db, nullptr);
    EXPECT_EQ(do_chat_KOR("\n안녕", -1, &reply, &id), -1);
    EXPECT_EQ(do_chat_KOR("\r안녕", -1, &reply, &id), -1);
    EXPECT_EQ(reply, nullptr);
    ASSERT_EQ(do_chat_KOR("심심해", -1, &reply, &id), 1);
    EXPECT_STREQ(reply, "같이 놀아요");
    std::free(reply);
    EXPECT_EQ(load_chat_resource_KOR(nullptr, Root().c_str()), -1);
    EXPECT_EQ(load_chat_resource_KOR("", ""), -1);
    EXPECT_EQ(c_env, nullptr) << "a failed load leaves no environment";
}

TEST_F(ChatTurn, DamagedDatabaseFindsNothingInsteadOfFailing) {
    freeChatEnv(env_);
    env_ = nullptr;
    // Half of the built file, then bytes that are no database at all.
    const testsupport::Bytes whole = testsupport::ReadFile(Db());
    ASSERT_FALSE(whole.empty());
    for (const testsupport::Bytes& damaged :
         {testsupport::Bytes(whole.begin(), whole.begin() + whole.size() / 2), testsupport::Bytes(4096, 0x5A)}) {
        ASSERT_TRUE(testsupport::WriteFile(Db(), damaged));
        ASSERT_EQ(loadChatEnv(Root().c_str(), Db().c_str(), &env_, 0), 0);
        const Pair r = Turn("심심해");
        EXPECT_TRUE(r.first == 0 || r.first == 1) << r.first;
        freeChatEnv(env_);
        env_ = nullptr;
    }
}

TEST_F(ChatTurn, StepEntriesRunOneTurnOnAHostHandle) {
    ASSERT_EQ(loadChatEnv(Root().c_str(), Db().c_str(), &c_env, 1), 0);
    ChatHandle* h = nullptr;
    ASSERT_EQ(initChatHandle(&h), 0);
    EXPECT_EQ(do_chat_NLU_KOR("고마워", h), 0);
    EXPECT_EQ(do_chat_Manager_KOR(h, c_env), 0);
    char* reply = nullptr;
    EXPECT_EQ(do_chat_NLG_KOR(&reply, h, c_env), 0);
    EXPECT_STREQ(reply, "천만에요");
    EXPECT_STREQ(h->reply, "천만에요");
    std::free(reply);
    EXPECT_EQ(do_chat_NLU_KOR(nullptr, h), -1);
    EXPECT_EQ(do_chat_Manager_KOR(nullptr, c_env), -1);
    EXPECT_EQ(do_chat_NLG_KOR(&reply, h, nullptr), -1);
    freeChatHandle(h);
}

TEST_F(ChatTurn, FileChatWritesEachLineWithItsReplyUntilAnEmptyLine) {
    const std::string in = PutData("chat_in.txt");
    ASSERT_EQ(Tools("-file " + Quote(in) + " " + Quote(Root() + "chat.out") + " " + Quote(Db())), 0);
    const testsupport::Bytes out = testsupport::ReadFile(Root() + "chat.out");
    EXPECT_EQ(std::string(out.begin(), out.end()),
              "밥 먹었어\t아니요\n노래 불러 줘\t좋아요-최고\n알 수 없는 말\tFAIL\n심심 해\t같이 놀아요\n");
    EXPECT_NE(Tools("-file " + Quote(Root() + "missing") + " " + Quote(Root() + "x.out") + " " + Quote(Db())), 0);
}

TEST_F(ChatTurn, ConsoleChatAnswersEachLine) {
    const std::string in = PutText("고마워\n알 수 없는 말\n", "console.txt");
    const std::string out = testsupport::CommandOutput(Quote(CHAT_TOOLS) + " " + Quote(Root()) + " -chat " +
                                                       Quote(Db()) + " < " + Quote(in));
    EXPECT_EQ(out, "사용자: 시스템: 천만에요\n\n사용자: 시스템: 죄송합니다. 제가 잘 못알아들어요 ㅠㅠ\n\n사용자: ");
}

}  // namespace
