// A resource root for the tests (db/ and list/ with the build's locale directory), the
// understanding mode and root the code under test asks the core for, and the fixture
// tools and outside programs the build found.
#ifndef DIALOGUE_NE_TESTS_NE_FIXTURE_H
#define DIALOGUE_NE_TESTS_NE_FIXTURE_H

#include <dialogue/ne_strings.h>
#include <dialogue/nlu_records.h>
#include <platform/test_support.h>

#include <string>
#include <vector>

// A text in an engine buffer, so that in-place helpers have the room callers give them.
struct Text {
    char buf[NE_TEXT_MAX];
    explicit Text(const std::string& s) { xstrncpy(buf, s.c_str(), sizeof(buf)); }
    std::string str() const { return buf; }
};

// What NLU_Get_Mode and NLU_Get_Resource_Root return.
extern int g_test_mode;
extern std::string g_test_root;

class ResourceRoot {
public:
    ResourceRoot();
    ~ResourceRoot();
    std::string DbPath(const std::string& name) const;
    std::string ListPath(const std::string& name) const;
    // Copies a UTF-8 source from tests/data into list/ as name, in the build's encoding
    // (CP949 through iconv in the Korean build).
    void PutList(const std::string& data_file, const std::string& name) const;
    void PutListText(const std::string& utf8, const std::string& name) const;
    // Runs a fixture tool (QZNZ_BUILD, QZRA_BUILD) on list name into db name; its status.
    int RunTool(const char* tool, const std::string& list, const std::string& db) const;

private:
    testsupport::ScratchDir dir_;
};

// The sentence of an analysis, cleared, with its normalised and space-free texts taken
// from text and the position map between them.
void SetSentenceText(NluSentence& sentence, const std::string& text);
// Feature items ("word/TAG") as the sentence's features, none of them in the word pool.
void SetSentenceFeatures(NluSentence& sentence, const std::vector<std::string>& items);

// Source text in the build's encoding (CP949 through iconv in the Korean build).
std::string InBuildEncoding(const std::string& utf8);
std::string DataFile(const std::string& name);
std::string Quote(const std::string& s);

#endif
