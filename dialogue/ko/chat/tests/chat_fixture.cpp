/*
 * Prepares the morpheme database before a test and wraps the outside programs that tests use to
 * fill the resource root and read it back. Texts and queries reach those programs through files,
 * while the command lines carry options and quoted paths. BuildChatDb chains the helpers: both
 * corpora must be in the list directory before Tools runs, because -mdb is given the path of
 * chat.txt alone.
 */
#include "chat_fixture.h"

#include <dialogue/ko_pos.h>
#include <dialogue/nlu_create.h>

#include <platform/test_support.h>

#include <cstdio>

void ChatFixture::SetUp() {
    ASSERT_EQ(Alloc_Memory(), 1);
    Set_NLU_Path_Configuration(g_test_root.c_str());
    ASSERT_EQ(testsupport::RunCommand(std::string(KO_POSDICT_BUILD) + " " KO_MORPHEMES " " +
                                      Quote(root_.DbPath("QZP.db"))),
              0);
}

void ChatFixture::TearDown() {
    // A test may leave the process environment loaded, as the step-entry test does, so it is
    // released here, before Free_Memory.
    if (c_env != nullptr) unload_chat_resource_KOR();
    Free_Memory();
}

std::string FromUtf8(const std::string& utf8) { return InBuildEncoding(utf8); }

std::string ToUtf8(const std::string& cp949) {
    testsupport::ScratchDir tmp;
    testsupport::WriteFile(tmp.Path("in"), testsupport::Bytes(cp949.begin(), cp949.end()));
    return testsupport::CommandOutput(std::string(ICONV_PROGRAM) + " -f CP949 -t UTF-8 " + Quote(tmp.Path("in")));
}

std::string Tagged(const std::string& cp949) {
    std::string out(KO_POS_TAGGED_SIZE, '\0');
    qz_pos_tag(cp949.c_str(), out.data());
    // Going through c_str() cuts the buffer at its first NUL; returning out itself would keep the
    // zero padding and break comparisons.
    return out.c_str();
}

std::string ChatFixture::PutData(const std::string& name, const std::string& as) {
    const testsupport::Bytes source = testsupport::ReadFile(std::string(CHAT_DATA_DIR) + "/" + name);
    EXPECT_FALSE(source.empty()) << name;
    const std::string target = as.empty() ? name : as;
    root_.PutListText(std::string(source.begin(), source.end()), target);
    return root_.ListPath(target);
}

// Unlike PutData, no conversion happens: the bytes must already be CP949.
std::string ChatFixture::PutText(const std::string& cp949, const std::string& name) {
    EXPECT_TRUE(testsupport::WriteFile(root_.ListPath(name), testsupport::Bytes(cp949.begin(), cp949.end())));
    return root_.ListPath(name);
}

int ChatFixture::Tools(const std::string& args) {
    return testsupport::RunCommand(Quote(CHAT_TOOLS) + " " + Quote(Root()) + " " + args);
}

std::string ChatFixture::Sql(const std::string& db, const std::string& cp949_query) {
    testsupport::ScratchDir tmp;
    const std::string query = ToUtf8(cp949_query);
    testsupport::WriteFile(tmp.Path("q.sql"), testsupport::Bytes(query.begin(), query.end()));
    // Feeding the query on standard input keeps its quotes away from the shell.
    return FromUtf8(testsupport::CommandOutput(std::string(SQLITE3_PROGRAM) + " " + Quote(db) + " < " +
                                               Quote(tmp.Path("q.sql"))));
}

std::string ChatFixture::BuildChatDb() {
    const std::string corpus = PutData("chat.txt");
    PutData("chat_dial.txt");
    EXPECT_EQ(Tools("-mdb " + Quote(corpus) + " " + Quote(Db())), 0);
    return Db();
}
