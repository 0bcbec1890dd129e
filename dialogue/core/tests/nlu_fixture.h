// The understanding core's fixture: a resource root with the entity fixture's QZN.db
// (written by qzn_build and loaded), a fresh understanding record and dialogue state.
#ifndef DIALOGUE_CORE_TESTS_NLU_FIXTURE_H
#define DIALOGUE_CORE_TESTS_NLU_FIXTURE_H

#include <dialogue/dialog_records.h>
#include <dialogue/nlu_records.h>

#include <gtest/gtest.h>

#include <string>

#include "../../ne/tests/ne_fixture.h"

class Understanding : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The current sentence with its normalised and space-free texts.
    NluSentence& Sentence(const std::string& text);
    NluInfo& info() { return *new_nlu_info; }

    ResourceRoot root_;
    DialogInfo dialog_ = {};
};

#endif
