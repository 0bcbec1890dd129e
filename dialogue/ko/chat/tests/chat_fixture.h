// A Korean resource root for the chat engine tests: QZP.db from the analyser's morpheme
// list, the chat corpora of tests/data in CP949 (through iconv), chat_tools runs over the
// root, and the sqlite3 program's answers in CP949.
#ifndef DIALOGUE_KO_CHAT_TESTS_CHAT_FIXTURE_H
#define DIALOGUE_KO_CHAT_TESTS_CHAT_FIXTURE_H

#include <dialogue/chat_db.h>
#include <dialogue/chat_engine.h>

#include <gtest/gtest.h>

#include <string>

#include "ne_fixture.h"

class ChatFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Copies tests/data/name, converted to CP949, into the root's list directory.
    std::string PutData(const std::string& name, const std::string& as = "");
    // Writes a CP949 text (the tests' literals are CP949) as a list file.
    std::string PutText(const std::string& cp949, const std::string& name);
    // chat_tools ROOT args...: its exit status.
    int Tools(const std::string& args);
    // The sqlite3 program's output for a query (CP949 in and out).
    std::string Sql(const std::string& db, const std::string& cp949_query);

public:
    std::string Query(const std::string& db, const std::string& cp949_query) { return Sql(db, cp949_query); }

protected:
    // QZC.db built by chat_tools -mdb from the bundled corpus and dialogue file.
    std::string BuildChatDb();
    std::string Db() const { return root_.DbPath("QZC.db"); }
    std::string Root() const { return g_test_root; }
    ResourceRoot root_;
};

// The CP949 text of a UTF-8 one and back, through iconv.
std::string FromUtf8(const std::string& utf8);
std::string ToUtf8(const std::string& cp949);
// qz_pos_tag's items for a CP949 text.
std::string Tagged(const std::string& cp949);

#endif
