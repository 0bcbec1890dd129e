// The Korean morpheme dictionary: the build tree's kr_dic.dat and the compiled hash
// tables agree with a fresh build from the morpheme list; every listed morpheme is found
// with its entries; absent and same-slot keys are misses; damaged and short files; the
// tag names, the copula's slot and the fixed-point logarithm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <random>
#include <string>
#include <vector>

#include "kr_dic_writer.h"
#include "platform/test_support.h"
#include "speech/frontend_korean.h"
#include "speech/tts_file.h"

extern "C" int SentenceToKorean_New(stTTSVar*) { return 1; }

namespace {

std::string DataDir() {
    const char* dir = std::getenv("KOREAN_DATA_DIR");
    return dir ? dir : "";
}

std::vector<krdic::Morpheme> ListedMorphemes() {
    std::vector<krdic::Morpheme> morphemes;
    std::string error;
    EXPECT_TRUE(krdic::ReadList(std::getenv("KOREAN_MORPHEMES"), std::getenv("KOREAN_HANJA_WORDS"), &morphemes, &error))
        << error;
    return morphemes;
}

class KoreanDictionary : public ::testing::Test {
protected:
    // "rb" gives the dictionary the file's mapping; "rb+" has it read through the record.
    void Load(const std::string& path, const char* mode = "rb") {
        ASSERT_EQ(nVen_TTS_fopen(&g_iorec_TagDict, path.c_str(), mode), 1) << path;
        loaded_ = loadTTS_Korean();
        nVen_TTS_fclose(&g_iorec_TagDict);
    }
    void TearDown() override { unloadTTS_Korean(); }
    int loaded_ = 0;
};

TEST_F(KoreanDictionary, BuildTreeAgreesWithAFreshBuild) {
    krdic::Dictionary fresh;
    std::string error;
    ASSERT_TRUE(krdic::Build(ListedMorphemes(), &fresh, &error)) << error;
    testsupport::Bytes built = testsupport::ReadFile(DataDir() + "/kr_dic.dat");
    ASSERT_EQ(built.size(), 12u + 79540 * 6 + 1127218);
    EXPECT_TRUE(std::string(built.begin(), built.end()) == fresh.file) << "kr_dic.dat differs";
    EXPECT_EQ(std::vector<uint8_t>(tab, tab + KOR_HASH_TAB), fresh.tab);
    EXPECT_EQ(std::vector<uint32_t>(scramble, scramble + KOR_HASH_SCRAMBLE), fresh.scramble);
    EXPECT_EQ(scramble[1], 0x5524u);
    EXPECT_EQ(scramble[3], 0x1EB8Eu);
    for (uint32_t s : fresh.scramble) EXPECT_LT(s, 131072u);
}

TEST_F(KoreanDictionary, EveryListedMorphemeIsFoundWithItsEntries) {
    Load(DataDir() + "/kr_dic.dat");
    ASSERT_EQ(loaded_, 1);
    std::vector<krdic::Morpheme> morphemes = ListedMorphemes();
    // The hand-written list, hunspell-ko's words and the Hanja nouns.
    ASSERT_GT(morphemes.size(), 40000u);
    // The few keys no table can part from an earlier key are left out, and are not found.
    krdic::Dictionary fresh;
    std::string error;
    ASSERT_TRUE(krdic::Build(morphemes, &fresh, &error)) << error;
    EXPECT_LT(fresh.dropped.size(), 10u);
    std::set<std::string> dropped(fresh.dropped.begin(), fresh.dropped.end());
    std::map<int, std::string> owner;
    for (const krdic::Morpheme& m : morphemes) {
        char entries[KOR_MAX_ENTRIES][KOR_ENTRY_SIZE];
        int scores[KOR_MAX_ENTRIES], count = 0;
        int slot = RealLookupDict(m.key.c_str(), entries, scores, &count);
        if (dropped.count(m.key)) {
            EXPECT_EQ(slot, KOR_DICT_SLOTS) << m.key;
            continue;
        }
        ASSERT_NE(slot, KOR_DICT_SLOTS) << m.key;
        bool has = false;
        for (int i = 0; i < count; ++i) {
            has = has || m.entry == entries[i];
            if (entries[i][0] != 'T') continue;
            int frequency = std::atoi(entries[i] + 3), tag = entries[i][1] - '0';
            EXPECT_EQ(scores[i], LogE_(frequency * 32768) - LogE_(tagfreq[tag] * 32768)) << entries[i];
        }
        EXPECT_TRUE(has) << m.key << " lacks " << m.entry;
        auto [it, fresh] = owner.emplace(slot, m.key);
        EXPECT_TRUE(fresh || it->second == m.key) << "two keys share slot " << slot;
    }
    for (const char* absent : {"zzzz", "qqqqq", "gagagagaga", "x", "NNNN"}) {
        char entries[KOR_MAX_ENTRIES][KOR_ENTRY_SIZE];
        int scores[KOR_MAX_ENTRIES], count = 7;
        EXPECT_EQ(RealLookupDict(absent, entries, scores, &count), KOR_DICT_SLOTS) << absent;
        EXPECT_EQ(count, 0);
    }
    // A key of another key's slot, first letter and length is told apart by its text.
    std::map<int, std::string> by_slot(owner.begin(), owner.end());
    std::mt19937 random(7);
    const std::string letters = "gndlmbsjchkaeoiuNLMG";
    int rejected = 0;
    for (int tries = 0; tries < 2000000 && rejected < 3; ++tries) {
        const std::string& model = morphemes[random() % morphemes.size()].key;
        std::string candidate = model.substr(0, 1);
        while (candidate.size() < model.size()) candidate += letters[random() % letters.size()];
        auto it = by_slot.find(getphash(candidate.c_str()));
        if (it == by_slot.end() || it->second == candidate || it->second[0] != candidate[0] ||
            it->second.size() != candidate.size())
            continue;
        stDictKey key{};
        std::snprintf(key.szKey, sizeof key.szKey, "%s", candidate.c_str());
        key.nLen = static_cast<int32_t>(candidate.size()) + 1;
        stDictResult r = db_fetch(key);
        EXPECT_EQ(r.nSlot, KOR_DICT_SLOTS) << candidate << " took the slot of " << it->second;
        EXPECT_STREQ(r.szCont, "");
        ++rejected;
    }
    EXPECT_EQ(rejected, 3) << "no same-slot key was found to try";
    // The copula's stem has its own slot.
    EXPECT_EQ(jcphash, getphash("i"));
    EXPECT_NE(jcphash, KOR_DICT_SLOTS);
    EXPECT_EQ(std::string(jcpInfo), std::string("T") + TagIdx("pp") + "0");
    EXPECT_EQ(inputCode, 1);
    EXPECT_EQ(han2kimmo, &jh2kimmo);
}

// Every lookup's slot and entries, with a few absent keys.
std::vector<std::string> Answers(const std::vector<krdic::Morpheme>& morphemes) {
    std::vector<std::string> answers;
    std::vector<std::string> keys{"zzzz", "qqqqq", "x", "NNNN"};
    for (const krdic::Morpheme& m : morphemes) keys.push_back(m.key);
    for (const std::string& key : keys) {
        char entries[KOR_MAX_ENTRIES][KOR_ENTRY_SIZE];
        int scores[KOR_MAX_ENTRIES], count = 0;
        std::string answer = key + " " + std::to_string(RealLookupDict(key.c_str(), entries, scores, &count));
        for (int i = 0; i < count; ++i) answer += std::string(" ") + entries[i] + "/" + std::to_string(scores[i]);
        answers.push_back(answer);
    }
    return answers;
}

TEST_F(KoreanDictionary, ItsMappedBlocksAnswerAsBlocksReadThroughTheRecord) {
    const std::vector<krdic::Morpheme> morphemes = ListedMorphemes();
    Load(DataDir() + "/kr_dic.dat", "rb+");
    ASSERT_EQ(loaded_, 1);
    const std::vector<std::string> read = Answers(morphemes);
    unloadTTS_Korean();
    // The record is closed before the lookups: the blocks stay the dictionary's.
    Load(DataDir() + "/kr_dic.dat");
    ASSERT_EQ(loaded_, 1);
    EXPECT_TRUE(Answers(morphemes) == read);
    unloadTTS_Korean();
    char entries[KOR_MAX_ENTRIES][KOR_ENTRY_SIZE];
    int scores[KOR_MAX_ENTRIES], count = 0;
    EXPECT_EQ(RealLookupDict("ga", entries, scores, &count), KOR_DICT_SLOTS) << "an unloaded dictionary finds nothing";
}

TEST_F(KoreanDictionary, ShortAndDamagedFiles) {
    testsupport::Bytes good = testsupport::ReadFile(DataDir() + "/kr_dic.dat");
    ASSERT_FALSE(good.empty());
    testsupport::ScratchDir dir;
    testsupport::Bytes short_file(good.begin(), good.end() - 1000);
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("short.dat"), short_file));
    // The slot of "i" pointing past the key block: the lookup is a miss, nothing is read.
    testsupport::Bytes damaged = good;
    size_t at = 12 + 4 * static_cast<size_t>(getphash("i"));
    damaged[at + 0] = 0xFF, damaged[at + 1] = 0xFF, damaged[at + 2] = 0xFF, damaged[at + 3] = 0x00;
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("damaged.dat"), damaged));
    for (const char* mode : {"rb", "rb+"}) {
        SCOPED_TRACE(mode);
        Load(dir.Path("short.dat"), mode);
        EXPECT_EQ(loaded_, 0) << "a short file fails the load";
        Load(dir.Path("damaged.dat"), mode);
        ASSERT_EQ(loaded_, 1);
        char entries[KOR_MAX_ENTRIES][KOR_ENTRY_SIZE];
        int scores[KOR_MAX_ENTRIES], count = 0;
        EXPECT_EQ(RealLookupDict("i", entries, scores, &count), KOR_DICT_SLOTS);
        EXPECT_NE(RealLookupDict("ga", entries, scores, &count), KOR_DICT_SLOTS);
        stDictKey too_long{};
        std::memset(too_long.szKey, 'g', sizeof too_long.szKey);
        too_long.nLen = 5000;
        EXPECT_EQ(db_fetch(too_long).nSlot, KOR_DICT_SLOTS);
    }
}

// The blocks are read where the file holds them, and may end it: a record that starts
// near the key block's end reads zeros past it, never what lies beyond the file (here
// a whole number of pages long), and the dictionary answers after the file is gone.
TEST_F(KoreanDictionary, ARecordAtTheKeyBlocksEndReadsNoFurther) {
    testsupport::Bytes good = testsupport::ReadFile(DataDir() + "/kr_dic.dat");
    ASSERT_EQ(good.size(), 12u + 79540 * 6 + 1127218);
    auto le32 = [](const testsupport::Bytes& b, size_t at) {
        return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
    };
    auto put32 = [](testsupport::Bytes* b, size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) (*b)[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    // The three blocks moved behind a pad so that the key block ends the file on a page's end.
    const size_t pad = 4096 - good.size() % 4096;
    testsupport::Bytes moved(good.begin(), good.begin() + 12);
    moved.insert(moved.end(), pad, 0);
    moved.insert(moved.end(), good.begin() + 12, good.end());
    for (size_t at : {0u, 4u, 8u}) put32(&moved, at, le32(good, at) + static_cast<uint32_t>(pad));
    ASSERT_EQ(moved.size() % 4096, 0u);
    ASSERT_EQ(le32(moved, 8) + 1127218u, moved.size()) << "the key block ends the file";
    // The slot of "i" at the block's last three bytes: "i", its terminator and a content "X".
    const size_t slot = static_cast<size_t>(getphash("i"));
    put32(&moved, le32(moved, 4) + 4 * slot, 1127218 - 3);
    moved[moved.size() - 3] = 'i', moved[moved.size() - 2] = 0, moved[moved.size() - 1] = 'X';
    testsupport::ScratchDir dir;
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("moved.dat"), moved));
    Load(dir.Path("moved.dat"));
    ASSERT_EQ(loaded_, 1);
    std::remove(dir.Path("moved.dat").c_str());
    stDictKey key{};
    std::snprintf(key.szKey, sizeof key.szKey, "i");
    key.nLen = 2;
    stDictResult r = db_fetch(key);
    EXPECT_EQ(r.nSlot, static_cast<int>(slot));
    EXPECT_STREQ(r.szCont, "X");
    char entries[KOR_MAX_ENTRIES][KOR_ENTRY_SIZE];
    int scores[KOR_MAX_ENTRIES], count = 0;
    EXPECT_NE(RealLookupDict("ga", entries, scores, &count), KOR_DICT_SLOTS) << "the other keys are where they were";
}

TEST(KoreanTags, NamesCodesAndScores) {
    EXPECT_EQ(TagIdx("xx"), 'g');
    EXPECT_EQ(TagIdx("nc"), ';');
    EXPECT_EQ(TagIdx("FIN"), 'e');
    EXPECT_EQ(TagIdx("INI"), '0');
    EXPECT_EQ(TagIdx("int"), 'f');
    ASSERT_EQ(InitKTS(), 1);
    EXPECT_EQ(_PP_, TagIdx("pp"));
    EXPECT_EQ(_PZ_, TagIdx("pc"));
    EXPECT_EQ(openClass[0], TagIdx("na"));
    EXPECT_EQ(openClass[9], TagIdx("it"));
    EXPECT_EQ(tranTable[TagIdx("nc") - '0'][TagIdx("ps") - '0'], '1');
    EXPECT_EQ(tranTable[TagIdx("FIN") - '0'][TagIdx("nc") - '0'], '0');
    EXPECT_EQ(tranprob[TagIdx("INI") - '0'][TagIdx("nc") - '0'], -44593);
    EXPECT_EQ(tranprob[TagIdx("ef") - '0'][TagIdx("FIN") - '0'], 32768);
    EXPECT_EQ(tranprob[TagIdx("nc") - '0'][TagIdx("INI") - '0'], -376832) << "a tag never seen";
    // Trained from the tagged corpus: what follows a tag in Korean text scores above what
    // the unigram shares alone would favour.
    auto score = [](const char* left, const char* right) { return tranprob[TagIdx(left) - '0'][TagIdx(right) - '0']; };
    EXPECT_GT(score("ep", "ef"), score("ep", "nc"));
    EXPECT_GT(score("dn", "nc"), score("dn", "ps"));
    EXPECT_GT(score("po", "vb"), score("po", "ps"));
    EXPECT_GT(score("nd", "pp"), score("nd", "nr"));
    EXPECT_GT(score("vj", "ef"), score("vj", "nc"));
    for (int left = 0; left < KOR_TAGS; ++left)
        for (int right = 0; right < KOR_TAGS; ++right) {
            EXPECT_LE(tranprob[left][right], 32768);
            EXPECT_GE(tranprob[left][right], -376832);
        }
    EXPECT_EQ(LogE_(32768), 0);
    EXPECT_EQ(LogE_(0), -340680);
    EXPECT_NEAR(LogE_(65536), 22713, 8);
    int f = tagfreq[TagIdx("nc") - '0'];
    EXPECT_NEAR(LogE_(f / 2 * 32768) - LogE_(f * 32768), -22713, 8);
    int16_t exponent = 0, fraction = 0;
    Log_2(1 << 20, &exponent, &fraction);
    EXPECT_EQ(exponent, 20);
    EXPECT_EQ(fraction, 0);
    EXPECT_EQ(unknownhashval(), KOR_DICT_SLOTS);
}

}  // namespace
