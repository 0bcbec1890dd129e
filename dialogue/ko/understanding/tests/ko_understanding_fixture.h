// The Korean hooks' fixture: a fresh understanding record and dialogue state over a
// Korean resource root, and, for the tests of whole creation, every file of that root
// built by the project's tools and sqlite3. Test sources are compiled from CP949 copies,
// so their Korean literals are the engine's bytes.
#ifndef DIALOGUE_KO_UNDERSTANDING_TESTS_FIXTURE_H
#define DIALOGUE_KO_UNDERSTANDING_TESTS_FIXTURE_H

#include <dialogue/dialog_records.h>
#include <dialogue/nlu_records.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ko_fixture.h"

class KoHooks : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    NluInfo& info() { return *new_nlu_info; }
    // The current sentence with its normalised and space-free texts.
    NluSentence& Sentence(const std::string& text);
    // Appends a tagger token or an entity to the sentence (end is the byte after).
    static void AddToken(NluSentence& s, const std::string& text, const std::string& tag, int start, int end);
    static void AddEntity(NluSentence& s, const std::string& name, const std::string& text, int start);
    // Store entries added in this process, as user data stands beside the image.
    static void AddStoreWord(const std::string& text, const std::string& cls, int value = 0);

    KoStoreRoot root_;
    DialogInfo dialog_ = {};
};

// The whole Korean root: QZN.db, QZNZ.db, QZRA.db, QZP.db, QZE.db and QZD.db.
class KoRootFiles : public KoHooks {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs SQL on a database of the root with sqlite3; its exit status.
    int Sql(const std::string& db, const std::string& sql) const;
    // Rebuilds QZE.db with the given state lists (UTF-8 texts).
    void BuildClassifierDb(const std::string& rules, const std::string& exceptions) const;
    static std::string DataText(const std::string& name);
    // The hooks' store without the image: the engine loads it.
    bool created_ = false;
};

#endif
