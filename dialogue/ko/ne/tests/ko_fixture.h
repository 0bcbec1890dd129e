// The Korean store tests' fixture: a resource root holding the CP949 lists of tests/data
// and, once built by ko_store_build, their QZN.db image; texts go in and come out through
// iconv, so that every expected text stays UTF-8 in the sources.
#ifndef DIALOGUE_KO_NE_TESTS_KO_FIXTURE_H
#define DIALOGUE_KO_NE_TESTS_KO_FIXTURE_H

#include "ne_fixture.h"

#include <dialogue/nlu_records.h>

#include <string>
#include <utility>
#include <vector>

// CP949 bytes of a UTF-8 text, and back.
std::string Cp(const std::string& utf8);
std::string Utf8(const std::string& cp949);

class KoStoreRoot : public ResourceRoot {
public:
    KoStoreRoot();
    // ko_store_build over the four lists into db_name; its exit status.
    int BuildStore(const std::string& db_name = "QZN.db") const;
    // The same lists through the loaders in this process, as the tool reads them.
    void LoadListsHere() const;
};

// A tagged sentence as the core leaves it before the dictionary steps: the normalised
// CP949 text, its space-free copy with the position map, and tokens found left to right
// in the text (UTF-8 text and tag; none given: each space-separated word is an "NC").
void SetKoSentence(NluSentence* sentence, const std::string& utf8,
                   const std::vector<std::pair<std::string, std::string>>& tokens = {});

#endif
