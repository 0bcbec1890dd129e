// The entity dictionary: values under keys, user contacts, constraints, list files and
// the entity-name bit values.
#include <dialogue/ne_dict.h>

#include <dialogue/dialog_build.h>
#include <dialogue/norm_dict.h>
#include <dialogue/qzn_db.h>

#include <android/log_capture.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "ne_fixture.h"

namespace {

class NeDict : public ::testing::Test {
protected:
    void SetUp() override { table_ = neHT_init(); }
    void TearDown() override { neHT_cleanup(table_); }

    std::string Names(const char* key) {
        char* joined = neHT_get(key, table_);
        std::string s = joined ? joined : "(absent)";
        free(joined);
        return s;
    }
    neHT* table_ = nullptr;
};

TEST_F(NeDict, ValuesUnderKeys) {
#if defined(DIALOG_BUILD_ES)
    // Keys are found with accents folded, and keep the text as normalised.
    ASSERT_NE(neHT_add_value(table_, "vc_contents", "Camión", nullptr, 0, 0, nullptr), nullptr);
    neHTnode* camion = neHT_lookup("camion", table_);
    ASSERT_NE(camion, nullptr);
    EXPECT_STREQ(camion->key, "camión");
    EXPECT_STREQ(camion->values[0].text, "camión");
    EXPECT_STREQ(camion->values[0].annotation, "camión");
#endif
    // The same name and annotation twice is one value.
    neHT_add_value(table_, "lc_city", "madrid", "Madrid", 0, 4, nullptr);
    const int total = table_->total;
    neHT_add_value(table_, "lc_city", "Madrid", "Madrid", 0, 4, nullptr);
    EXPECT_EQ(table_->total, total);
    EXPECT_EQ(neHT_lookup("madrid", table_)->count, 1);
    EXPECT_EQ(neHT_lookup("madrid", table_)->values[0].attr, 4);

    // A vc_contact value goes in front of the others; names join with ", ".
    neHT_add_value(table_, "partial_contact", "leon", nullptr, 3, 0, nullptr);
    neHT_add_value(table_, "vc_contact", "leon", nullptr, 3, 0, nullptr);
    EXPECT_EQ(Names("leon"), "vc_contact, partial_contact");
    EXPECT_EQ(Names("nobody"), "(absent)");

    // A hidden key is not found; adding it again makes a new node in front of the old.
    neHTnode* old = neHT_lookup("leon", table_);
    EXPECT_EQ(neHT_del("leon", table_), 0);
    EXPECT_EQ(neHT_lookup("leon", table_), nullptr);
    EXPECT_EQ(neHT_del("leon", table_), -1);
    neHTnode* again = neHT_add_value(table_, "lc_city", "leon", nullptr, 0, 0, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, old);
    EXPECT_EQ(again->next, old);
    EXPECT_EQ(Names("leon"), "lc_city");

    // Refusals.
    EXPECT_EQ(neHT_add_value(table_, "", "x", nullptr, 0, 0, nullptr), nullptr);
    EXPECT_EQ(neHT_add_value(nullptr, "lc_city", "x", nullptr, 0, 0, nullptr), nullptr);

    // Entries longer than their fields are cut at a whole character.
#if defined(DIALOG_BUILD_ES)
    const std::string name(60, 'n');
    std::string text = "x";
    for (int i = 0; i < 45; ++i) text += "\xc3\xb1";  // ñ: 91 bytes in all
    neHT_add_value(table_, name.c_str(), text.c_str(), nullptr, 0, 0, nullptr);
    neHTnode* cut = neHT_lookup(text.c_str(), table_);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(std::string(cut->values[0].name), std::string(49, 'n'));
    EXPECT_EQ(strlen(cut->values[0].text), 79u);  // x and 39 whole letters, never half of one
#endif
}

TEST_F(NeDict, UserContactsMarkSystemValuesAndAddTheirWords) {
    ner_add_dict_line(table_, "ana lopez:Ana Lopez:2", "vc_contact", 0);
    EXPECT_EQ(Names("lopez"), "(absent)");  // system contacts get no word values
    ner_add_dict_line(table_, "ana lopez", "vc_contact", 3);
    neHTnode* node = neHT_lookup("ana lopez", table_);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->count, 1);
    EXPECT_EQ(node->values[0].kind, 3);
    EXPECT_STREQ(node->values[0].annotation, "Ana Lopez");
    EXPECT_EQ(node->values[0].attr, 2);

    ner_add_dict_line(table_, " bo de  la cruz : : 1 : -casa ", "vc_contact", 3);
    neHTnode* bo = neHT_lookup("bo de la cruz", table_);
    ASSERT_NE(bo, nullptr);
    EXPECT_STREQ(bo->values[0].annotation, "bo de  la cruz");  // the entry's own text
    EXPECT_STREQ(bo->constraints[0], "-casa");
    EXPECT_EQ(Names("cruz"), "partial_contact");
    EXPECT_EQ(neHT_lookup("cruz", table_)->values[0].attr, 1);
    EXPECT_EQ(Names("bo"), "(absent)");  // two bytes: no word value
    EXPECT_EQ(Names("de"), "(absent)");
    EXPECT_EQ(Names("lopez"), "partial_contact");  // the user's line, though it only marked

    // Only a user contact gets word values.
    ner_add_dict_line(table_, "rio grande", "lc_river", 3);
    EXPECT_EQ(Names("grande"), "(absent)");
}

TEST_F(NeDict, ConstraintsDecideByTheFirstMatchingRule) {
    struct Case {
        const char* text;
        const char* constraint;
        int result;
    };
    const Case cases[] = {
        {"llamar a casa", "-llamar,+casa", 2},
        {"voy a casa", "-llamar,+casa", 1},
        {"hola", "-llamar,+casa", 2},      // none matched; the last rule was "+"
        {"hola", "+casa,-llamar", 1},      // the last rule was "-"
        {"hola", "*x,=y", 0},              // no rule applies
        {"LLAMAR", "-(?i)llamar", 2},      // caseless, "(?i)" skipped
        {"hola", "-(unclosed", 1},         // does not compile: no match
        {"", "-x", 2},
        {"hola", "", 1},
        {"hola", nullptr, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(checkConstraint(c.text, c.constraint), c.result) << c.text << " " << c.constraint;
#if defined(DIALOG_BUILD_ES)
    EXPECT_EQ(checkConstraint("canción", "-cancion"), 2);  // accents folded on both sides
#endif

    // A catastrophic pattern from a user's list stops at the PCRE limits and counts as
    // no match instead of running for minutes.
    const std::string run = std::string(400, 'a') + "b";
    EXPECT_EQ(checkConstraintRule(run.c_str(), "(a+)+$", '-'), 3);
    EXPECT_EQ(checkConstraintRule(run.c_str(), "(a+)+$", '+'), 1);
    EXPECT_EQ(checkConstraintRule("aaa", "(a+)+$", '-'), 2);

    // Full matches skip the values their constraint rejects.
    neHT_add_value(table_, "vc_contact", "casa", nullptr, 0, 0, "-casa");
    neHT_add_value(table_, "lc_place", "casa", nullptr, 0, 7, "+casa");
    NeSpan out[DM_NE_MAX] = {};
    int32_t count = 0;
    EXPECT_EQ(neHT_FullMatch("casa", out, &count, table_), 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(out[0].name, "lc_place");
    EXPECT_EQ(out[0].start, 0);
    EXPECT_EQ(out[0].end, 3);
    EXPECT_EQ(out[0].attr, 7);
    EXPECT_EQ(neHT_FullMatch("", out, &count, table_), -1);

    char annotation[DM_NE_TEXT_SIZE] = "";
    EXPECT_EQ(searchAnnot("lc_place", "casa", annotation, table_), 1);
    EXPECT_STREQ(annotation, "casa");
    EXPECT_EQ(searchAnnot("lc_city", "casa", annotation, table_), 0);
    char words[] = "mi  casa grande casa";
    EXPECT_EQ(numOfWordMatched(words, table_), 2);
}

TEST(NeDictConstraintLog, MatchedTextGoesOnlyToThePersonalLog) {
    struct Seen {
        std::vector<int> priorities;
    } seen;
    android_log_set_capture([](int prio, const char*, const char* text, void* user) {
        if (strstr(text, "minus rule")) static_cast<Seen*>(user)->priorities.push_back(prio);
    }, &seen);
    const int min_priority = android_log_min_priority();
    android_log_set_min_priority(ANDROID_LOG_VERBOSE);
    checkConstraint("llamar a casa", "-llamar");
    android_log_set_min_priority(min_priority);
    android_log_set_capture(nullptr, nullptr);
#ifndef NDEBUG
    EXPECT_EQ(seen.priorities, std::vector<int>{ANDROID_LOG_DEBUG});
#else
    EXPECT_TRUE(seen.priorities.empty());
#endif
}

TEST(NeDictListFiles, UserListsLoadUnderTheResourceRoot) {
    ResourceRoot root;
    DictHash = neHT_init();
    root.PutListText("# comment\n"
                     "entry before any header\n"
                     "<ne>\n"
                     "\n"
                     "ana lopez\t\r\n"
                     "<ne> vc_in\n"
                     "hidden\n"
                     "<ne>\tvc_groupname\n"
                     "familia\n",
                     "contacts.txt");
    const int total = addNEFileToDictHash("contacts.txt", "vc_contact");
    EXPECT_EQ(total, DictHash->total);
    EXPECT_NE(neHT_lookup("entry before any header", DictHash), nullptr);  // the given name holds until a header
    EXPECT_NE(neHT_lookup("ana lopez", DictHash), nullptr);
    EXPECT_NE(neHT_lookup("lopez", DictHash), nullptr);
    EXPECT_EQ(neHT_lookup("hidden", DictHash), nullptr);
    EXPECT_STREQ(neHT_lookup("familia", DictHash)->values[0].name, "vc_groupname");
    EXPECT_EQ(neHT_lookup("familia", DictHash)->values[0].kind, 3);
    EXPECT_EQ(neHT_lookup("# comment", DictHash), nullptr);

    // A system file starts with no name: its entries before a header are dropped.
    neHT* system = neHT_init();
    EXPECT_EQ(ner_load_sysfile2hash(system, root.ListPath("contacts.txt").c_str()), 0);
    EXPECT_EQ(neHT_lookup("entry before any header", system), nullptr);
    EXPECT_NE(neHT_lookup("familia", system), nullptr);
    neHT_cleanup(system);

    // Names from the application never choose a directory.
    for (const char* bad : {"../contacts.txt", "sub/contacts.txt", "..", "", "missing.txt"}) {
        EXPECT_EQ(addNEFileToDictHash(bad, "vc_contact"), -1) << bad;
    }
    EXPECT_EQ(ner_load_file2hash(DictHash, "", nullptr, 3), -1);
    neHT_cleanup(DictHash);
    DictHash = nullptr;
    EXPECT_EQ(addNEFileToDictHash("contacts.txt", "vc_contact"), -1);
    EXPECT_EQ(addTxtToDictHash("x", "vc_contact", 3), -1);
}

TEST(NeDictListFiles, ARootOfTheLongestAcceptedLengthStillReachesItsFiles) {
    ResourceRoot root;
    root.PutListText("maria\n", "c.txt");
    // The core accepts roots of up to DIALOG_ROOT_MAX bytes; pad this one to that length
    // through a symbolic link so the path is longer than any fixed 52-byte buffer.
    const std::string real = g_test_root;
    std::string padded = "/tmp/nedict" + std::to_string(getpid()) + "_";
    padded += std::string(DIALOG_ROOT_MAX - padded.size() - 1, 'r');
    padded += "/";
    ASSERT_EQ(padded.size(), static_cast<size_t>(DIALOG_ROOT_MAX));
    const std::string link = padded.substr(0, padded.size() - 1);
    ASSERT_EQ(symlink(real.substr(0, real.size() - 1).c_str(), link.c_str()), 0);
    struct Unlink {
        const std::string& path;
        ~Unlink() { unlink(path.c_str()); }
    } remove_link{link};
    g_test_root = padded;
    DictHash = neHT_init();
    EXPECT_GT(addNEFileToDictHash("c.txt", "vc_contact"), 0);
    EXPECT_NE(neHT_lookup("maria", DictHash), nullptr);
    // A name that would take the path past the longest one is refused, not cut.
    EXPECT_EQ(addNEFileToDictHash(std::string(101, 'c').c_str(), "vc_contact"), -1);
    neHT_cleanup(DictHash);
    DictHash = nullptr;
    // QZN.db opens under the same root (an empty file: no values, but its tables exist).
    ASSERT_TRUE(testsupport::WriteFile(root.DbPath("QZN.db"), {}));
    EXPECT_EQ(DictHash_Load(), 0);
    EXPECT_NE(DictHash, nullptr);
    DictHash_UnLoad();
    g_test_root = real;
}

TEST(NeNameValues, SevenNamesGetABitEachAndLaterOnesNone) {
    NeNameInitialize();
    const std::vector<int> expected = {2, 4, 8, 16, 32, 64, 128, 0, 0};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(AddNeName(("dt_n" + std::to_string(i)).c_str()), expected[i]) << i;
    }
    EXPECT_EQ(AddNeName("dt_n0"), 0);  // already present
    EXPECT_EQ(AddNeName("dt_n7"), 0);  // value 0 is never "present"; it just takes a slot
    NeNameInitialize();
    AddNeName("dt_");
    AddNeName("dt_day");
    EXPECT_EQ(GetNeNameValue("dt_day"), 2 + 4);
    EXPECT_EQ(GetNeNameValue("dt_month"), 2);
    EXPECT_EQ(GetNeNameValue("plain"), 0);
    char prefix[DM_NAME_SIZE];
    GetNeNamePrefix("dt_week_day", prefix);
    EXPECT_STREQ(prefix, "dt_");
    for (int i = 0; i < 40; ++i) AddNeName(("n" + std::to_string(i)).c_str());
    EXPECT_EQ(NeName.count, NE_NAME_TABLE_MAX);
}

}  // namespace
