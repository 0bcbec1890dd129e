// The classifiers' fixture: the understanding fixture plus a classifier database QZE.db
// that sqlite3 builds from qze_classify.sql beside the trained models, opened as the
// core's classifier connection with the resource names of creation.
#ifndef DIALOGUE_CORE_TESTS_CLASSIFY_FIXTURE_H
#define DIALOGUE_CORE_TESTS_CLASSIFY_FIXTURE_H

#include <string>
#include <vector>

#include "nlu_fixture.h"

class Classifying : public Understanding {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs SQL on the open classifier connection (extra rows of one test).
    void Exec(const std::string& sql);
    // The sentence's feature words.
    static void SetFeatures(NluSentence& s, const std::vector<std::string>& features);
    std::string db_path_;
};

// With the domain experts loaded (list and keyword pool) and the SQL functions on the
// connection; sentences are tagged by the tagger double.
class WithExperts : public Classifying {
protected:
    void SetUp() override;
    NluSentence& Tagged(const std::string& text);
};

// The words of the trained models' shared word pool, by feature number.
std::vector<std::string> PoolWords();

#endif
