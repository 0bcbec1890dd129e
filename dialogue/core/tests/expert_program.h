// The pattern query as the sqlite3 program runs it with the test extension's SQL
// functions: the check of the engine's pattern search against an outside program, for
// every build's tests.
#ifndef DIALOGUE_CORE_TESTS_EXPERT_PROGRAM_H
#define DIALOGUE_CORE_TESTS_EXPERT_PROGRAM_H

#include <dialogue/nlu_classify.h>
#include <platform/test_support.h>

#include <string>
#include <vector>

// A text as an SQL string literal.
std::string SqlText(const std::string& s);
// What the program puts into RESULT.Results for the query's statement and bound values,
// as "DOMAIN|ACTION|DAILACT|KEYWORD|PATTERN" lines; sorted, since the tie order is
// SQLite's.
std::vector<std::string> ProgramRows(const std::string& db, const PatternQuery& q, const testsupport::ScratchDir& tmp);

#endif
