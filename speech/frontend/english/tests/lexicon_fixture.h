// Test support for the lexicon and workspace tests of both front-ends: a temporary
// directory, a lexicon written there by the fixture writer and opened into the engine's
// dictionary record, and the engine state pointed at its rule buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "english/eng_workspace.h"
#include "lexicon_writer.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"

namespace lexfix {

namespace fs = std::filesystem;

// The byte value of a tag number inside a tagger entry: the number plus 1.
inline std::string Tag(int number) { return std::string(1, static_cast<char>(number + 1)); }
inline const std::string kSep = "\xff";

// Members are public: damage cases in tables reach them through a reference.
// Every pair of a space-separated list, row k first-to-last, must pack into 0x81 + k.
template <class Convert>
void ExpectPairsPack(const char* list, Convert convert) {
    std::istringstream pairs(list);
    std::string pair;
    int k = 0;
    for (; pairs >> pair; ++k) {
        ASSERT_LT(k, 127);
        EXPECT_EQ(convert(pair.c_str()), std::string(1, static_cast<char>(0x81 + k))) << pair;
    }
    EXPECT_EQ(k, 127);
}

class LexiconTest : public ::testing::Test {
public:
    void SetUp() override {
        char tmpl[] = "/tmp/lexicon_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        gTI_pVariable->pScratchLex = g_pcShareMemory + 4;  // where the engine puts it
    }
    void TearDown() override {
        nVen_TTS_fclose(&g_iorec_TagDict);
        fs::remove_all(dir_);
    }

    // Writes the lexicon, opens it as the engine does and lays out a sentence for language.
    int Build(const nven::lex::writer::Language& lang, int language,
              const std::vector<nven::lex::writer::Word>& words, const char* name = "dic.dat") {
        path_ = (fs::path(dir_) / name).string();
        std::string error;
        EXPECT_TRUE(nven::lex::writer::WriteLexicon(path_, lang, words, &info_, &error)) << error;
        return Open(language);
    }
    // Reopens the written file (after a test has damaged it) and lays out a sentence.
    int Open(int language) {
        nVen_TTS_fclose(&g_iorec_TagDict);
        EXPECT_EQ(nVen_TTS_fopen(&g_iorec_TagDict, path_.c_str(), "rb"), 1);
        gTI_pVariable->cLanguage = static_cast<int8_t>(language);
        return nVen_tokenStructMemAssign();
    }
    // Overwrites bytes of the written file in place.
    void Patch(long offset, const std::string& bytes) {
        FILE* f = std::fopen(path_.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fseek(f, offset, SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        ASSERT_EQ(std::fclose(f), 0);
    }
    static std::string LE32(uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
        return s;
    }

    std::string dir_, path_;
    nven::lex::writer::Written info_;
};

}  // namespace lexfix
