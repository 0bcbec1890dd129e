// The reply text hooks: the apology with and without the user's name, the name in
// place of "당신", and the lottery numbers.
#include <dialogue/chat_engine.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

const char* const kMessages[] = {"답변 할 수 없습니다.", "답변하기 힘든 질문입니다.", "어려운 질문입니다.",
                                 "말씀을 이해하지 못하겠습니다.", "이해하기 어렵습니다."};

// The prefix before one of the messages; "?" when the text ends in none.
std::string Prefix(const std::string& text) {
    for (const char* m : kMessages) {
        const std::string msg = m;
        if (text.size() >= msg.size() && text.compare(text.size() - msg.size(), msg.size(), msg) == 0)
            return text.substr(0, text.size() - msg.size());
    }
    return "?";
}

TEST(ReplyHooks, ApologyAddressesTheUserWithOneHonorific) {
    const struct {
        const char* name;
        const char* prefix;
    } cases[] = {{"철수", "철수님, "}, {"철수님", "철수님, "}, {"", ""}, {"#*#", ""}, {"a#*#b", ""}};
    for (const auto& c : cases) {
        std::set<std::string> seen;
        // The coin is seeded with the time in seconds: draw over a few seconds' worth of
        // calls and accept either face, never another prefix.
        for (int i = 0; i < 50; ++i) {
            char out[300];
            ASSERT_EQ(gen_rand_fail_msg_KOR(out, c.name), 0);
            const std::string p = Prefix(out);
            EXPECT_TRUE(p == "" || p == c.prefix) << c.name << ": " << out;
            seen.insert(p);
        }
        if (c.prefix[0] == '\0') {
            EXPECT_EQ(seen, std::set<std::string>{""}) << c.name;
        }
    }
    char out[300];
    const std::string long_name(252, 'a');
    gen_rand_fail_msg_KOR(out, long_name.c_str());
    EXPECT_EQ(Prefix(out), "") << "a name beyond the working buffer is never put in front";
}

TEST(ReplyHooks, NameReplacesEveryYou) {
    const struct {
        const char* text;
        const char* name;
        const char* result;
    } cases[] = {
        {"당신은 당신이에요", "영희", "영희님은 영희님이에요"},
        {"당신은 누구", "영희님", "영희님은 누구"},
        {"안녕하세요", "영희", "안녕하세요"},
        {"당신은", "", "당신은"},
    };
    for (const auto& c : cases) {
        char text[256];
        std::snprintf(text, sizeof text, "%s", c.text);
        EXPECT_EQ(replUserName_KOR(text, c.name), 0);
        EXPECT_STREQ(text, c.result);
    }
    char text[256] = "당신";
    EXPECT_EQ(replUserName_KOR(text, std::string(254, 'a').c_str()), -1);
    EXPECT_STREQ(text, "당신");
}

TEST(ReplyHooks, LotteryPlaceholderGetsSixDistinctNumbers) {
    for (int round = 0; round < 20; ++round) {
        char text[128] = "번호: {{LOTTONUMBER}}!";
        ASSERT_EQ(recommendLOTTO_KOR(text), 0);
        int n[6];
        char tail = 0;
        ASSERT_EQ(std::sscanf(text, "번호: %d, %d, %d, %d, %d, %d%c", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &tail), 7)
            << text;
        EXPECT_EQ(tail, '!');
        std::set<int> distinct(n, n + 6);
        EXPECT_EQ(distinct.size(), 6u) << text;
        EXPECT_GE(*distinct.begin(), 1);
        EXPECT_LE(*distinct.rbegin(), 45);
    }
    char plain[32] = "번호 없음";
    EXPECT_EQ(recommendLOTTO_KOR(plain), 0);
    EXPECT_STREQ(plain, "번호 없음");
    char empty[4] = "";
    EXPECT_EQ(recommendLOTTO_KOR(empty), 0);
}

}  // namespace
