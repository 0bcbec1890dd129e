// QZC.db built by chat_tools from the bundled corpus and dialogue file (CP949 through
// iconv) and read back with the sqlite3 program: replies and keys once each, decision
// rows for the corpus and the first exchange of each dialogue, dialchat rows for the
// rest, the normalised corpus, and the pair index with its exclusions and its bound.
#include "chat_fixture.h"

#include <platform/test_support.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using ChatBuild = ChatFixture;

std::string Id(ChatFixture& f, const std::string& db, const std::string& reply) {
    std::string id = f.Query(db, "SELECT rowid FROM chatting_res WHERE SYS = '" + reply + "';");
    while (!id.empty() && id.back() == '\n') id.pop_back();
    return id;
}

TEST_F(ChatBuild, OneReplyOnTwoLinesIsOneRowBothExchangesPointTo) {
    const std::string db = BuildChatDb();
    EXPECT_EQ(Sql(db, "PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(Sql(db, "SELECT count(*) FROM chatting_res WHERE SYS = '좋은 하루 되세요';"), "1\n");
    const std::string id = Id(*this, db, "좋은 하루 되세요");
    // Each user text has three keys (one per analyser), each with its decision row.
    EXPECT_EQ(Sql(db, "SELECT count(*) FROM decision WHERE SYS_ID = " + id + ";"), "6\n");
    EXPECT_EQ(Sql(db, "SELECT k.USR FROM decision d JOIN chatting_key k ON k.rowid = d.USR_ID WHERE d.SYS_ID = " + id +
                          " ORDER BY k.USR;"),
              "0오늘날씨가좋아요\n0하늘이맑다\n1오늘날씨MV,좋\n1하늘MV,맑\n2오늘날씨MV,좋\n2하늘MV,맑\n");
    EXPECT_EQ(Sql(db, "SELECT count(*) FROM chatting_key WHERE USR = '1하늘MV,맑';"), "1\n") << "keys are kept once";
    EXPECT_EQ(Sql(db, "SELECT SYS FROM chatting_res WHERE SYS LIKE '좋아요%';"), "좋아요_최고\n") << "stored cleaned";
    EXPECT_EQ(Sql(db, "SELECT name FROM sqlite_master WHERE name LIKE '%temp';"), "") << "build tables are gone";
}

TEST_F(ChatBuild, DialoguesGiveDecisionsForFirstExchangesAndFlowsForTheRest) {
    const std::string db = BuildChatDb();
    const std::string hello = Id(*this, db, "반가워요"), ate = Id(*this, db, "네 먹었어요"),
                      study = Id(*this, db, "공부해요"), night = Id(*this, db, "안녕히 주무세요"),
                      tomorrow = Id(*this, db, "내일 만나요"), love = Id(*this, db, "저도 사랑해요");
    for (const std::string* first : {&hello, &night})
        EXPECT_NE(Sql(db, "SELECT count(*) FROM decision WHERE SYS_ID = " + *first + ";"), "0\n") << *first;
    for (const std::string* later : {&ate, &study, &tomorrow})
        EXPECT_EQ(Sql(db, "SELECT count(*) FROM decision WHERE SYS_ID = " + *later + ";"), "0\n") << *later;
    // Each later exchange links to the reply before it in its own dialogue only.
    std::vector<std::pair<int, std::string>> flows = {{std::stoi(hello), hello + ">" + ate},
                                                      {std::stoi(ate), ate + ">" + study},
                                                      {std::stoi(night), night + ">" + tomorrow},
                                                      {std::stoi(tomorrow), tomorrow + ">" + love}};
    std::sort(flows.begin(), flows.end());
    std::string expected;
    for (const auto& f : flows) expected += f.second + "\n";
    EXPECT_EQ(Sql(db, "SELECT DISTINCT psysid || '>' || csysid FROM dialchat ORDER BY psysid, csysid;"), expected);
}

TEST_F(ChatBuild, DialogueFileIsNamedFromTheCorpusFirstTxt) {
    char out[CHAT_PATH_SIZE];
    ASSERT_TRUE(chat_dialogue_path("/x/chat.txt.bak", out));
    EXPECT_STREQ(out, "/x/chat_dial.txt");
    ASSERT_TRUE(chat_dialogue_path("a.txt/b.txt", out));
    EXPECT_STREQ(out, "a_dial.txt");
    EXPECT_FALSE(chat_dialogue_path("corpus.tsv", out));
    EXPECT_FALSE(chat_dialogue_path((std::string(300, 'a') + ".txt").c_str(), out)) << "a path that does not fit";

    // The backup name finds the dialogue file and builds the flows from it.
    PutData("chat.txt", "chat.txt.bak");
    PutData("chat_dial.txt");
    ASSERT_EQ(Tools("-mdb " + Quote(root_.ListPath("chat.txt.bak")) + " " + Quote(Db())), 0);
    EXPECT_NE(Sql(Db(), "SELECT count(*) FROM dialchat;"), "0\n");
}

TEST_F(ChatBuild, RefusalsFailTheBuildInsteadOfEndingTheProcess) {
    const std::string corpus = PutData("chat.txt");
    // No dialogue file: the build fails, the tool still reports it.
    EXPECT_NE(Tools("-mdb " + Quote(corpus) + " " + Quote(Db())), 0);
    ChatEnv* env = nullptr;
    ASSERT_EQ(loadChatEnv(Root().c_str(), nullptr, &env, 0), 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(create_chat_db(&db, Db().c_str()), 0);
    EXPECT_EQ(insert_dialogue_flows(db, root_.ListPath("missing_dial.txt").c_str(), env), -1);
    close_db(db);
    EXPECT_EQ(indexing_pairUtt(root_.ListPath("missing.txt").c_str(), Db().c_str()), -1);
    EXPECT_EQ(indexing_pairUtt(corpus.c_str(), (Root() + "no/such/dir/QZC.db").c_str()), -1);
    // A corpus line too long for a statement is refused, never cut.
    const std::string long_corpus = PutText("안녕\t" + std::string(5000, 'x') + "\n", "long.txt");
    PutText("", "long_dial.txt");
    EXPECT_EQ(chat_txt2db(long_corpus.c_str(), (Root() + "long.db").c_str(), 0, env), -1);
    // Within the line bound, but its UTF-8 form would not fit a statement.
    std::string hangul;
    for (int i = 0; i < 1500; ++i) hangul += "가";
    const std::string wide = PutText("안녕\t" + hangul + "\n", "wide.txt");
    PutText("", "wide_dial.txt");
    EXPECT_EQ(chat_txt2db(wide.c_str(), (Root() + "wide.db").c_str(), 0, env), -1);
    freeChatEnv(env);
}

TEST_F(ChatBuild, NormalisedCorpusHoldsTheKeysBetweenTextAndReply) {
    const std::string corpus = PutText("하늘이 맑다\t좋은 하루 되세요\r\n줄 없음\n", "norm.txt");
    ASSERT_EQ(Tools("-norm " + Quote(corpus) + " " + Quote(Root() + "norm.out")), 0);
    const testsupport::Bytes out = testsupport::ReadFile(Root() + "norm.out");
    EXPECT_EQ(std::string(out.begin(), out.end()), "하늘이 맑다\t0하늘이맑다 1하늘MV:맑 2하늘MV:맑\t좋은 하루 되세요\r\n");
}

TEST_F(ChatBuild, PairIndexHoldsMorphemesOfBothTextsOnly) {
    const std::string db = BuildChatDb();
    ASSERT_EQ(Tools("-index " + Quote(PutData("pairs.txt")) + " " + Quote(db)), 0);
    const std::string school = Id(*this, db, "학교에 가요"), eat = Id(*this, db, "밥을 드세요");
    // 나:NPP is in the user's text only; 에:JCA, 아요:EF, 을:JCO, 었:PREF are excluded tags;
    // the second line's reply is not a stored reply and gives no pair.
    EXPECT_EQ(Sql(db, "SELECT mor || ' ' || dids FROM chatindex ORDER BY mor;"),
              "가,PV 1:" + school + "\n밥,NC 3:" + eat + "\n학교,NC 1:" + school + "\n");
}

TEST_F(ChatBuild, ExcludedMorphemes) {
    const struct {
        const char* item;
        int skipped;
    } cases[] = {{"학교:NC", 0}, {"가:PV", 0}, {"있:PA", 1}, {"하:PV", 1}, {"하늘:NC", 0}, {"는:JX", 1},
                 {"다:EF", 1},   {"에:JCA", 1}, {"고:ECS", 1}, {"었:PREF", 1}, {"은:ETM", 1}, {"", 1}};
    for (const auto& c : cases) EXPECT_EQ(skipPOS(c.item), c.skipped) << c.item;
}

TEST_F(ChatBuild, PairListStopsAtItsBound) {
    const std::string corpus = PutText("친구가 좋아요\t친구를 만나요\n", "one.txt");
    PutText("", "one_dial.txt");
    const std::string db = Root() + "one.db";
    ASSERT_EQ(Tools("-mdb " + Quote(corpus) + " " + Quote(db)), 0);
    std::string pairs;
    for (int i = 1; i <= 800; ++i) pairs += "친구 " + std::to_string(i) + "\t친구를 만나요\n";
    ASSERT_EQ(Tools("-index " + Quote(PutText(pairs, "many.txt")) + " " + Quote(db)), 0);
    std::string list = Sql(db, "SELECT dids FROM chatindex WHERE mor = '친구,NC';");
    ASSERT_FALSE(list.empty());
    list.pop_back();
    const size_t last = list.rfind(',');
    ASSERT_NE(last, std::string::npos);
    EXPECT_GE(list.size(), 3996u);
    EXPECT_LT(last, 3996u) << "the last pair went on while the list was still short";
    EXPECT_LT(std::count(list.begin(), list.end(), ',') + 1, 800);
}

}  // namespace
