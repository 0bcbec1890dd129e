#include "ne_fixture.h"

#include <dialogue/dialog_build.h>
#include <dialogue/ne_cand.h>

#include <gtest/gtest.h>

#include <filesystem>

int g_test_mode = 0;
std::string g_test_root;

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string DataFile(const std::string& name) {
    return std::string(getenv("SOURCE_DIR")) + "/dialogue/ne/tests/data/" + name;
}

std::string InBuildEncoding(const std::string& utf8) {
#if defined(DIALOG_BUILD_KO)
    testsupport::ScratchDir tmp;
    const std::string in = tmp.Path("in");
    testsupport::WriteFile(in, testsupport::Bytes(utf8.begin(), utf8.end()));
    return testsupport::CommandOutput(std::string(ICONV_PROGRAM) + " -f UTF-8 -t CP949 " + Quote(in));
#else
    return utf8;
#endif
}

ResourceRoot::ResourceRoot() {
    std::filesystem::create_directories(dir_.Path("db/" DIALOG_LOCALE_DIR));
    std::filesystem::create_directories(dir_.Path("list/" DIALOG_LOCALE_DIR));
    g_test_root = dir_.path() + "/";
}

ResourceRoot::~ResourceRoot() { g_test_root.clear(); }

std::string ResourceRoot::DbPath(const std::string& name) const { return dir_.Path("db/" DIALOG_LOCALE_DIR + name); }
std::string ResourceRoot::ListPath(const std::string& name) const { return dir_.Path("list/" DIALOG_LOCALE_DIR + name); }

void ResourceRoot::PutListText(const std::string& utf8, const std::string& name) const {
    const std::string text = InBuildEncoding(utf8);
    ASSERT_TRUE(testsupport::WriteFile(ListPath(name), testsupport::Bytes(text.begin(), text.end())));
}

void ResourceRoot::PutList(const std::string& data_file, const std::string& name) const {
    const testsupport::Bytes source = testsupport::ReadFile(DataFile(data_file));
    ASSERT_FALSE(source.empty()) << data_file;
    PutListText(std::string(source.begin(), source.end()), name);
}

int ResourceRoot::RunTool(const char* tool, const std::string& list, const std::string& db) const {
    return testsupport::RunCommand(Quote(tool) + " " + Quote(dir_.path()) + " " + Quote(list) + " " + Quote(db));
}

void SetSentenceText(NluSentence& s, const std::string& text) {
    s = {};
    xstrncpy(s.received_text, text.c_str(), DM_TEXT_SIZE);
    xstrncpy(s.norm_text, text.c_str(), DM_TEXT_SIZE);
    xstrncpy(s.nospace_text, text.c_str(), DM_TEXT_SIZE);
    Remove_Space(s.nospace_text);
    Make_Adjust_Path(&s);
}

void SetSentenceFeatures(NluSentence& s, const std::vector<std::string>& items) {
    s.feature_count = 0;
    for (const std::string& item : items) {
        NluFeature& f = s.features[s.feature_count++];
        f = {};
        xstrncpy(f.text, item.c_str(), sizeof(f.text));
        f.pool_index = -1;
    }
}
