// The UK letter-to-sound model: the tree file as the UK voice data's open loads it, the
// run of its trees, the UK clean-up and the conversion of tree symbols into phone codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "english/eng_pron.h"
#include "english/phone_inventory.h"
#include "english/uk_lts.h"
#include "lts_block.h"
#include "platform/test_support.h"
#include "speech/tts_services.h"
#include "speech/tts_state.h"

namespace {

using ltstest::Tree;

// One leaf per letter: the letter's symbol for every context.
std::vector<Tree> Letters(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<Tree> trees;
    for (const auto& [letter, leaf] : pairs) trees.push_back({letter, {leaf}, {}});
    return trees;
}

class UkLts : public testing::Test {
protected:
    void SetUp() override {
        std::snprintf(g_TTSDB_PATH, sizeof g_TTSDB_PATH, "%s/", dir_.path().c_str());
    }
    void TearDown() override { nVen_close_automata_uk(); }

    // Opens the UK model from a file of these trees; the open's result.
    int Open(const std::string& bytes) {
        EXPECT_TRUE(ltstest::Write(dir_.path() + "/uk_lts.dat", bytes));
        return nVen_init_automata_uk();
    }
    int Open(const std::vector<Tree>& trees) { return Open(ltstest::File(trees)); }

    // Phone names of a word's UK pronunciation.
    std::string Say(const char* word, int flag = 1) {
        uint8_t phones[256];
        char text[128];
        std::snprintf(text, sizeof text, "%s", word);
        int n = nVen_run_automata_uk(text, phones, flag);
        std::string out;
        for (int i = 0; i < n; ++i)
            out += std::string(i ? " " : "") + (phones[i] ? PhoneTableEng_UK[phones[i]].name : "-");
        return out;
    }

    testsupport::ScratchDir dir_;
};

TEST_F(UkLts, TheFileHoldsAtMost2000Trees) {
    std::vector<Tree> trees;
    for (int i = 0; i < 2001; ++i) {
        char letter[5];
        uint32_t cp = 0x4E00 + static_cast<uint32_t>(i);
        letter[0] = static_cast<char>(0xE0 | (cp >> 12));
        letter[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        letter[2] = static_cast<char>(0x80 | (cp & 0x3F));
        letter[3] = '\0';
        trees.push_back({letter, {"k"}, {}});
    }
    EXPECT_EQ(Open(trees), 0);
    EXPECT_EQ(g_strcLts, nullptr);
    trees.pop_back();
    ASSERT_EQ(Open(trees), 1);
    EXPECT_EQ(MVTP_voidparray_sz(g_strcLts->trees), 2000);
    nVen_close_automata_uk();
    EXPECT_EQ(g_strcLts, nullptr);
}

// The engine names its data directory by the phone's path; the trees are found where the
// other voice files of the request are, under the device root.
TEST_F(UkLts, TheTreesOpenFromTheDeviceDataDirectory) {
    const std::string voices = dir_.path() + "/system/tts/lang_zirovev";
    std::filesystem::create_directories(voices);
    ASSERT_TRUE(ltstest::Write(voices + "/uk_lts.dat", ltstest::File(Letters({{"a", "a1"}}))));
    std::snprintf(g_TTSDB_PATH, sizeof g_TTSDB_PATH, "/system/tts/lang_zirovev/");
    setenv("DEVICE_ROOT", dir_.path().c_str(), 1);
    const int opened = nVen_init_automata_uk();
    unsetenv("DEVICE_ROOT");
    EXPECT_EQ(opened, 1);
    EXPECT_NE(g_strcLts, nullptr);
}

TEST_F(UkLts, ShortOrInconsistentFilesLeaveNoModel) {
    std::string good = ltstest::File(Letters({{"a", "a1"}, {"t", "t"}}));
    std::string long_block = good;
    long_block[4] = 120;  // the first block's length past the file
    for (const std::string& bad : {good.substr(0, good.size() - 4), long_block, good.substr(0, 2), std::string()}) {
        EXPECT_EQ(Open(bad), 0);
        EXPECT_EQ(g_strcLts, nullptr);
        EXPECT_EQ(Say("at"), "");
    }
    EXPECT_EQ(nVen_init_automata_uk(), 0) << "an empty file";
}

TEST_F(UkLts, TreesRunAsTheLibrarysWalkDoes) {
    std::vector<Tree> trees = {{"c", {"k", "s"}, {{"n.name", "e", 1, 0}}},
                               {"a", {"a1", "ei1"}, {{"n.n.name", "e", 1, 0}}},
                               {"e", {"#"}, {}},
                               {"s", {"s"}, {}},
                               {"t", {"t"}, {}},
                               {"x", {"k_s"}, {}}};
    ASSERT_EQ(Open(trees), 1);
    EXPECT_EQ(g_strcLts->width, 2);
    MVTP_dystr *padded = MVTP_dystr_new("", 0), *out = MVTP_dystr_new("", 0);
    for (const char* word : {"cat", "cate", "ace", "cess", "tax", "sat", "q", ""}) {
        std::string uk = UK_LTS_MVTP_runlts(g_strcLts, word, 0);
        EXPECT_EQ(uk, MVTP_runlts(g_strcLts, word, nullptr, 0, padded, out)) << word;
    }
    EXPECT_STREQ(UK_LTS_MVTP_runlts(g_strcLts, "cate", 0), "k ei1 t");
    EXPECT_STREQ(UK_LTS_MVTP_runlts(g_strcLts, "cess", 0), "s");  // a doubled consonant once
    EXPECT_STREQ(UK_LTS_MVTP_runlts(g_strcLts, "tax", 0), "t a1 k s");
    MVTP_dystr_delete(padded);
    MVTP_dystr_delete(out);
}

TEST_F(UkLts, OneTreeWithoutQuestionsGivesItsLeafEverywhere) {
    ASSERT_EQ(Open(Letters({{"o", "ou1"}})), 1);
    EXPECT_EQ(g_strcLts->width, 0);
    EXPECT_STREQ(UK_LTS_MVTP_runlts(g_strcLts, "o", 0), "ou1");
    // x has no tree; the second o repeats the phone text just given, which adds nothing.
    EXPECT_STREQ(UK_LTS_MVTP_runlts(g_strcLts, "oxo", 0), "ou1");
}

TEST_F(UkLts, WordsBecomeUkPhoneCodes) {
    ASSERT_EQ(Open(Letters({{"a", "e@1"}, {"b", "b"}, {"e", "o0"}, {"h", "h"}, {"i", "i@2"}, {"l", "l"},
                            {"m", "m"}, {"o", "@"}, {"u", "u@0"}, {"w", "w"}, {"y", "y"}, {"d", "d"},
                            {"z", "Z"}, {"k", "k_R"}})),
              1);
    struct Case {
        const char* word;
        int flag;
        const char* phones;
    } cases[] = {
        {"ab", 1, "EH1 AH0 B"},      // a two-phone symbol
        {"be", 1, "B AX0"},          // "o" is the UK schwa
        {"bob", 1, "B B"},           // "@" without stress gives no code (B twice: not adjacent)
        {"iu", 1, "IH2 AH0 UH0 AH0"},
        {"ewl", 1, "AX0 W AO0 L"},   // a final w, l gets the vowel oo
        {"eyd", 1, "AX0 Y UW0 D"},   // and y, d gets uu
        {"hme", 1, "HH AH0 M AX0"},  // an h-m start gets a schwa between
        {"za", 1, "- EH1 AH0"},      // "Z" is code 0, the empty name
        {"ka", 1, "K R EH1 AH0"},
        {"'ab", 1, "EH1 AH0 B"},     // a leading apostrophe goes
        {"ab7", 1, "EH1 AH0 B"},     // and a trailing digit
        {"AB", 0, ""},               // capitals with flag 0 are refused
        {"AB", 1, "EH1 AH0 B"},
        {"bbb", 1, ""},              // no vowel letter
    };
    for (const auto& c : cases) EXPECT_EQ(Say(c.word, c.flag), c.phones) << c.word;
}

TEST_F(UkLts, AnOutputPastTheWorkBufferIsRefused) {
    ASSERT_EQ(Open(Letters({{"a", "a1_b"}, {"b", "b_a1_b_a1"}})), 1);
    std::string word;
    for (int i = 0; i < 4; ++i) word += "ab";
    EXPECT_NE(Say(word.c_str()), "");  // 60 characters of phones, within the buffer
    for (int i = 0; i < 6; ++i) word += "ab";
    EXPECT_EQ(Say(word.c_str()), "");
}

// Phone error of the trained trees on the words the trainer held out: edits over the
// words' phones (with stress) after the UK clean-up and conversion, as the engine gives them.
TEST_F(UkLts, TrainedTreesSayHeldOutWordsWithin15PercentPhoneError) {
    std::ifstream src(UK_LTS_PATH, std::ios::binary);
    ASSERT_TRUE(src) << UK_LTS_PATH;
    ASSERT_EQ(Open(std::string(std::istreambuf_iterator<char>(src), {})), 1);
    std::ifstream held(UK_HELDOUT_PATH);
    std::string line;
    long edits = 0, phones = 0;
    int words = 0, right = 0;
    while (std::getline(held, line)) {
        std::istringstream in(line);
        std::string word, ph;
        std::vector<std::string> want, got;
        in >> word;
        while (in >> ph) want.push_back(ph);
        std::istringstream said(Say(word.c_str()));
        while (said >> ph) got.push_back(ph);
        std::vector<size_t> d(got.size() + 1);
        for (size_t j = 0; j <= got.size(); ++j) d[j] = j;
        for (size_t i = 1; i <= want.size(); ++i) {
            size_t diag = d[0];
            d[0] = i;
            for (size_t j = 1; j <= got.size(); ++j) {
                size_t up = d[j];
                d[j] = std::min({d[j] + 1, d[j - 1] + 1, diag + (want[i - 1] == got[j - 1] ? 0 : 1)});
                diag = up;
            }
        }
        edits += static_cast<long>(d[got.size()]);
        phones += static_cast<long>(want.size());
        right += d[got.size()] == 0;
        ++words;
    }
    ASSERT_EQ(words, 1000);
    double error = static_cast<double>(edits) / static_cast<double>(phones);
    std::printf("held-out phone error %.1f%%, words right %d of %d\n", 100 * error, right, words);
    EXPECT_LE(error, 0.15);
}

TEST_F(UkLts, NoModelGivesNothing) {
    EXPECT_EQ(g_strcLts, nullptr);
    EXPECT_EQ(Say("cat"), "");
}

}  // namespace
