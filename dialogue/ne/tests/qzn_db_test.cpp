// QZN.db written by qzn_build from interleaved lines of all ten resources, then read
// back into every table; damaged and empty files.
#include <dialogue/qzn_db.h>

#include <dialogue/dialog_build.h>

#include <dialogue/ne_attr.h>
#include <dialogue/ne_dict.h>
#include <dialogue/ne_norm_table.h>
#include <dialogue/ne_rule.h>
#include <dialogue/norm_dict.h>
#include <dialogue/resource_scramble.h>

#include <android/log.h>
#include <android/log_capture.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ne_fixture.h"

namespace {

// Dictionary values of qzn_lines.txt; the English build also stores each of its three
// contacts in the possessive.
#if defined(DIALOG_BUILD_EN)
constexpr int kFixtureValues = 38;
#else
constexpr int kFixtureValues = 35;
#endif

class QznDb : public ::testing::Test {
protected:
    void SetUp() override {
        root_.PutList("qzn_lines.txt", "qzn_lines.txt");
        ASSERT_EQ(root_.RunTool(QZN_BUILD, "qzn_lines.txt", "QZN.db"), 0);
    }
    void TearDown() override { DictHash_UnLoad(); }

    void Append(const std::string& line, bool terminated = true) {
        testsupport::Bytes file = testsupport::ReadFile(root_.DbPath("QZN.db"));
        std::string record = line;
        record.push_back('\0');
        char_encryption(record.data(), record.size());
        if (!terminated) record.pop_back();
        file.insert(file.end(), record.begin(), record.end());
        ASSERT_TRUE(testsupport::WriteFile(root_.DbPath("QZN.db"), file));
    }
    static const char* Name(const char* key) {
        neHTnode* node = neHT_lookup(key, DictHash);
        return node ? node->values[0].name : "(absent)";
    }
    ResourceRoot root_;
};

TEST_F(QznDb, EveryTableIsFilled) {
    EXPECT_EQ(DictHash_Load(), kFixtureValues);
    // The header in force carries over records of other resources, and from one
    // dictionary resource to the other.
    EXPECT_STREQ(Name("ana lopez"), "vc_contact");
    EXPECT_STREQ(Name("pedro gomez"), "vc_contact");
    EXPECT_STREQ(Name("maria luz"), "vc_contact");
    EXPECT_STREQ(Name("madrid"), "lc_city");
    EXPECT_EQ(neHT_lookup("madrid", DictHash)->values[0].attr, 4);
    EXPECT_STREQ(Name("buscar en internet"), "clue_web");
    EXPECT_STREQ(Name("camara"), "vc_apps");
    EXPECT_STREQ(Name("excluded entry"), "(absent)");
    EXPECT_STREQ(Name("still excluded"), "(absent)");
    EXPECT_STREQ(Name("sevilla"), "(absent)");  // that line went to ne_norm.txt
    EXPECT_STREQ(Name("valencia"), "lc_city");

    // "norm_dict_number.txt" reaches both number tables.
    for (NormHashTable* t : {NormHash, NumNormHash}) {
        ASSERT_NE(HT_lookup("veinte", t), nullptr);
        EXPECT_STREQ(HT_lookup("veinte", t)->values[0].value, "20");
    }
    EXPECT_EQ(HT_lookup("veinte", UttNormHash), nullptr);
    EXPECT_NE(HT_lookup("pa", UttNormHash), nullptr);
    EXPECT_NE(HT_lookup("porfa", PatternNormHash), nullptr);
    EXPECT_NE(HT_lookup("casa", PosNormHash), nullptr);

    ASSERT_EQ(RuleArray->count, 3);
    EXPECT_STREQ(RuleArray->groups[0].key, "*");
    EXPECT_NE(RuleArray->groups[0].first->next, nullptr);
    EXPECT_EQ(RuleArray->groups[2].first, nullptr);  // "broken" does not compile

    ASSERT_EQ(AttrTable.list_count, 1);
    EXPECT_EQ(AttrTable.lists[0].entry_count, 2);

    EXPECT_EQ(neNormHash->total, 17);
    EXPECT_EQ(ne_norm_stop_word_by_dict(neNormHash, "hola", "lc_city"), 1);
    EXPECT_EQ(ne_norm_stop_pos_by_rule(neNormHash, "sevilla", "VB"), 1);
    NeChanEntity holiday;
    EXPECT_EQ(ne_chan_get_holiday_date(neChanHash, "pascua", &holiday), 0);
    EXPECT_STREQ(holiday.field[2], "4");
}

TEST_F(QznDb, ASecondLoadStartsFromEmptyTables) {
    ASSERT_EQ(DictHash_Load(), kFixtureValues);
    DictHash_UnLoad();
    EXPECT_EQ(DictHash, nullptr);
    ASSERT_EQ(DictHash_Load(), kFixtureValues);
    EXPECT_EQ(AttrTable.list_count, 1);  // not appended after the first load's list
    EXPECT_EQ(AttrTable.lists[0].entry_count, 2);
}

// A load over a loaded file replaces the tables (the leak check of the sanitiser build
// sees the first load's tables otherwise).
TEST_F(QznDb, ALoadOverALoadReplacesTheTables) {
    ASSERT_EQ(DictHash_Load(), kFixtureValues);
    ASSERT_EQ(DictHash_Load(), kFixtureValues);
    EXPECT_EQ(AttrTable.list_count, 1);
    EXPECT_EQ(AttrTable.lists[0].entry_count, 2);
    EXPECT_EQ(RuleArray->count, 3);
}

// Attribute entries with no list to go to (here those past the tenth list) are counted
// and reported once per load, not lost silently; a clean load reports nothing.
TEST_F(QznDb, AttributeLinesWithoutAListAreReported) {
    std::vector<std::string> seen;
    android_log_set_capture([](int prio, const char*, const char* text, void* user) {
        if (prio >= ANDROID_LOG_WARN && strstr(text, "attribute")) static_cast<std::vector<std::string>*>(user)->push_back(text);
    }, &seen);
    ASSERT_EQ(DictHash_Load(), kFixtureValues);
    EXPECT_TRUE(seen.empty());
    for (int i = 0; i < ATTR_LISTS_MAX; ++i) Append("common_attribute.txt\t<ne>:lc_city");
    Append("common_attribute.txt\tlost:+:1");
    Append("common_attribute.txt\talso lost:+:1");
    ASSERT_EQ(DictHash_Load(), kFixtureValues);
    android_log_set_capture(nullptr, nullptr);
    EXPECT_EQ(AttrTable.list_count, ATTR_LISTS_MAX);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("2 attribute entry lines"), std::string::npos) << seen[0];
}

TEST_F(QznDb, DamagedRecords) {
    // A record longer than the line buffer is skipped whole; the next one still loads.
    Append("dict_total.txt\t" + std::string(1200, 'x') + "\n");
    Append("dict_total.txt\tsalamanca\n");
    EXPECT_EQ(DictHash_Load(), kFixtureValues + 1);
    EXPECT_STREQ(Name("salamanca"), "vc_apps");
    EXPECT_STREQ(Name(std::string(80, 'x').c_str()), "(absent)");
    DictHash_UnLoad();
    // A file cut inside its last record lost what followed: it fails, as a short read does.
    Append("dict_total.txt\tzaragoza\n", false);
    EXPECT_EQ(DictHash_Load(), -1);
}

TEST(QznDbFiles, EmptyMissingAndRefusedInputs) {
    ResourceRoot root;
    EXPECT_EQ(DictHash_Load(), 0);  // missing
    EXPECT_EQ(DictHash, nullptr);
    ASSERT_TRUE(testsupport::WriteFile(root.DbPath("QZN.db"), {}));
    EXPECT_EQ(DictHash_Load(), 0);  // no records: fails the engine's creation
    EXPECT_NE(DictHash, nullptr);
    DictHash_UnLoad();

    // The writer refuses a line that no reader could hold.
    root.PutListText("dict_total.txt\t" + std::string(1200, 'y') + "\n", "long.txt");
    EXPECT_NE(root.RunTool(QZN_BUILD, "long.txt", "QZN.db"), 0);

    char name[QZN_LINE_SIZE], value[QZN_LINE_SIZE];
    EXPECT_EQ(splitByTab("dict_total.txt\t x", name, value), 1);
    EXPECT_STREQ(name, "dict_total.txt");
    EXPECT_STREQ(value, " x");
    EXPECT_EQ(splitByTab("dict_total.txt\t", name, value), 0);
    EXPECT_EQ(splitByTab("no tab", name, value), 0);
}

}  // namespace
