// The analysis dictionary QZP.db as ko_posdict_build writes it from the analyser's
// morpheme list: every key found with its entries, absent keys not found, and damaged
// files (counts, offsets and tables that do not fit) refused so that lookups find nothing.
#include <dialogue/ko_pos.h>

#include <speech/frontend_korean.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <map>
#include <string>

#include "kr_dic_writer.h"
#include "ko_pos_fixture.h"
#include "ne_fixture.h"

namespace {

using testsupport::Bytes;

// The top byte is widened to unsigned before its shift, because as a promoted int a value of 0x80
// or more would reach the sign bit.
uint32_t Le32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
// The analyser's lookup of a key in the loaded dictionary ("" when absent).
std::string Fetch(const std::string& key) {
    stDictKey k{};
    snprintf(k.szKey, sizeof k.szKey, "%s", key.c_str());
    // The key length counts the terminating zero.
    k.nLen = static_cast<int32_t>(strlen(k.szKey)) + 1;
    const stDictResult r = db_fetch(k);
    // A miss shows in two ways, the slot number KOR_DICT_SLOTS and an empty content string, and
    // the two must agree on every lookup.
    EXPECT_EQ(r.nSlot == KOR_DICT_SLOTS, r.szCont[0] == '\0') << key;
    return r.szCont;
}
void SetLe32(Bytes* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Builds a real QZP.db for each test and reads the same morpheme list separately for the expected
// values, so builder and lookup are checked against the list rather than against each other. file_
// keeps the undamaged bytes.
class KoPosDict : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(WriteFixtureDictionary(root_.DbPath("QZP.db")), 0);
        std::vector<krdic::Morpheme> list;
        std::string error;
        ASSERT_TRUE(krdic::ReadList(KO_MORPHEMES, "", &list, &error)) << error;
        for (const krdic::Morpheme& m : list) {
            // A key may occur on several lines; its entries are joined with one space in list
            // order, the form in which a lookup returns them.
            std::string& v = expect_[m.key];
            v += (v.empty() ? "" : " ") + m.entry;
        }
        file_ = testsupport::ReadFile(root_.DbPath("QZP.db"));
    }
    // The open dictionary is global, so it is closed before the next test.
    void TearDown() override { CloseDict(); }
    ResourceRoot root_;
    std::map<std::string, std::string> expect_;
    Bytes file_;
};

TEST_F(KoPosDict, EveryKeyIsFoundWithItsEntries) {
    ASSERT_EQ(db_open(), 0);
    ASSERT_GT(expect_.size(), 300u);
    for (const auto& [key, value] : expect_) EXPECT_EQ(Fetch(key.c_str()), value) << key;
    EXPECT_EQ(Fetch("zzqq"), "");
    EXPECT_EQ(Fetch(""), "");
    EXPECT_EQ(Fetch(std::string(200, 'g').c_str()), "");
    CloseDict();
    EXPECT_EQ(Fetch(expect_.begin()->first.c_str()), "") << "closed: nothing is found";
}

TEST_F(KoPosDict, DamagedFilesLeaveNoDictionary) {
    const uint32_t k = Le32(file_, 0);
    // The file holds a 4-byte size k, k bytes of records, a slot count n, n slots of 2 bytes, n
    // offsets of 4 bytes, then the hash table's size m and the table. With k 1000 and n 8, n_at is
    // 1004, offsets_at 1024 and m_at 1056.
    const size_t n_at = 4 + k, n = Le32(file_, n_at);
    const size_t offsets_at = n_at + 4 + 2 * n, m_at = offsets_at + 4 * n;
    // Finds a slot whose second byte is not zero, so that the damaged offsets below belong to a
    // slot in use.
    size_t used_slot = 0;
    while (file_[n_at + 4 + 2 * used_slot + 1] == 0) ++used_slot;
    // Each case changes one field in a fresh copy, so no damage carries over to the next row.
    auto with = [&](size_t at, uint32_t v) {
        Bytes b = file_;
        SetLe32(&b, at, v);
        return b;
    };
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"cut in the records", Bytes(file_.begin(), file_.begin() + 100)},
        {"cut in the offsets", Bytes(file_.begin(), file_.begin() + offsets_at + 10)},
        {"cut in the hash table", Bytes(file_.begin(), file_.end() - 1)},
        {"record block past the file", with(0, 0x7FFFFFF0)},
        {"slots past the file", with(n_at, 0x40000000)},
        {"hash table over 32,768 bytes", with(m_at, 40000)},
        {"a record read leaving the block", with(offsets_at + 4 * used_slot, k - 10)},
        {"a record outside the block", with(offsets_at + 4 * used_slot, 0xFFFFFFF0)},
    };
    // A refused file must also leave nothing from an earlier load, so every known key is looked up
    // after each failure.
    for (const Case& c : cases) {
        ASSERT_TRUE(testsupport::WriteFile(root_.DbPath("QZP.db"), c.file));
        EXPECT_EQ(db_open(), 1) << c.what;
        for (const auto& [key, value] : expect_) ASSERT_EQ(Fetch(key), "") << c.what;
    }
    std::remove(root_.DbPath("QZP.db").c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(db_open(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "POS DB open error: QZP.db");
}

// The second db_open follows without CloseDict, so it has to replace the blocks of the larger file
// itself.
TEST_F(KoPosDict, ALaterSmallerFileReplacesTheBlocks) {
    ASSERT_EQ(db_open(), 0);
    const std::string small_list = root_.ListPath("small.txt");
    const std::string text = "# two morphemes\n가\tps\t0\t900\n나\tnp\t0\t50\n";
    ASSERT_TRUE(testsupport::WriteFile(small_list, Bytes(text.begin(), text.end())));
    ASSERT_EQ(testsupport::RunCommand(std::string(KO_POSDICT_BUILD) + " " + Quote(small_list) + " " +
                                      Quote(root_.DbPath("QZP.db"))),
              0);
    ASSERT_EQ(db_open(), 0);
    // The keys come from ReadList because lookups use its key form, not the Hangul spelling
    // written in the list.
    std::vector<krdic::Morpheme> small;
    std::string error;
    ASSERT_TRUE(krdic::ReadList(small_list, "", &small, &error)) << error;
    ASSERT_EQ(small.size(), 2u);
    EXPECT_EQ(Fetch(small[0].key.c_str()), small[0].entry);
    EXPECT_EQ(Fetch(small[1].key.c_str()), small[1].entry);
}

}  // namespace
