// An analysis record filled by hand, as the analyser leaves it: words of morphemes whose
// texts are converted to Johab by iconv, so the tests also check the glue's own
// conversions against an outside program.
#ifndef DIALOGUE_KO_POS_TESTS_KO_POS_FIXTURE_H
#define DIALOGUE_KO_POS_TESTS_KO_POS_FIXTURE_H

#include <dialogue/ko_pos.h>

#include <string>
#include <utility>
#include <vector>

// Johab bytes of a CP949 text, through iconv.
std::string Johab(const std::string& cp949);

// One word: its morphemes as (CP949 text, tag) and its text.
struct TestWord {
    std::vector<std::pair<std::string, std::string>> morphemes;
    std::string text;
};

// Creates (or refills) newtib with these words; the word texts also become the
// analysis text that GetWordType splits.
void SetAnalysis(const std::vector<TestWord>& words);

// Writes QZP.db at path with ko_posdict_build over the analyser's morpheme list; the
// tool's exit status.
int WriteFixtureDictionary(const std::string& path);

#endif
