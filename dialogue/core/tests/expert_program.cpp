/*
 * Runs a pattern query in a separate sqlite3 process: ProgramRows builds a script with its values
 * quoted by SqlText, feeds it to the program and returns the printed lines sorted.
 */
#include "expert_program.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../../ne/tests/ne_fixture.h"

// Doubles each single quote, so it's becomes 'it''s'.
std::string SqlText(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

std::vector<std::string> ProgramRows(const std::string& db, const PatternQuery& q, const testsupport::ScratchDir& tmp) {
    const std::string script = tmp.Path("query.sql");
    // Order matters: the query needs the loaded functions and the attached result table, and
    // .parameter init creates the table that receives ?1 and ?2.
    const std::string program =
        ".load " + std::string(EXPERT_SQL_EXTENSION) + "\n.mode list\n.separator |\n" +
        "ATTACH DATABASE ':memory:' AS RESULT;\n"
        "CREATE TABLE RESULT.Results(docid INTEGER, DOMAIN TEXT, ACTION TEXT, DAILACT TEXT, KEYWORD TEXT, "
        "PATTERN TEXT, nMatchedKeywords INTEGER);\n.parameter init\n"
        "INSERT INTO temp.sqlite_parameters VALUES ('?1', " + SqlText(q.match) + "), ('?2', " +
        SqlText(q.sentence) + ");\n" + q.sql + "\nSELECT DOMAIN, ACTION, DAILACT, KEYWORD, PATTERN FROM RESULT.Results;\n";
    EXPECT_TRUE(testsupport::WriteFile(script, testsupport::Bytes(program.begin(), program.end())));
    // Error text joins the output, so a failing script yields extra rows.
    const std::string printed =
        testsupport::CommandOutput(Quote(SQLITE3_PROGRAM) + " -bail " + Quote(db) + " < " + Quote(script) + " 2>&1");
    std::vector<std::string> rows;
    size_t start = 0;
    for (size_t end; (end = printed.find('\n', start)) != std::string::npos; start = end + 1) {
        rows.push_back(printed.substr(start, end - start));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}
