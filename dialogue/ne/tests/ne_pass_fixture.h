// The entity passes' fixture: a QZN.db written by qzn_build from ne_pass_lines.txt and
// loaded, a fresh understanding record and dialogue state, and sentences given as
// "word/TAG" tokens.
#ifndef DIALOGUE_NE_TESTS_NE_PASS_FIXTURE_H
#define DIALOGUE_NE_TESTS_NE_PASS_FIXTURE_H

#include <dialogue/dialog_records.h>
#include <dialogue/nlu_records.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ne_fixture.h"

class EntityPasses : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The current sentence set from space-separated "word/TAG" tokens.
    NluSentence& Sentence(const std::string& tokens);
    static ENTITY_CAND& AddCand(ENTITY_CAND_LIST* list, const char* txt, const char* ne_name, int start, int end,
                                int kind = 0, const char* txt_out = nullptr);
    static NeSpan& AddNe(NluSentence* s, const char* name, const char* text, const char* annotation, int start = 0,
                         int end = 0, int attr = 0);
    NluInfo& info() { return *new_nlu_info; }
    NluSentence& sentence() { return new_nlu_info->sentence; }

    ResourceRoot root_;
    DialogInfo dialog_ = {};
};

// "name:txt>txt_out@start-end" of each candidate, for comparing whole lists.
std::string Described(const ENTITY_CAND& c);
std::vector<std::string> Described(const ENTITY_CAND_LIST& list);

// The text in CP949, through iconv.
std::string Cp949(const std::string& utf8);

#endif
