// The analyser's configuration files: sections sorted by upper-cased name, pairs and
// free-text sections, skipped lines, long lines, and the error codes.
#include <dialogue/chat_conf.h>

#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Every call writes the same name, ssa.conf, so a second call in one test replaces the first text,
// and the earlier file must be loaded by then. The bytes go out unchanged, which keeps "\r\n" as
// written. ASSERT_TRUE cannot be used here, as it returns void from a function that returns a
// string.
std::string Write(const testsupport::ScratchDir& dir, const std::string& text) {
    const std::string path = dir.Path("ssa.conf");
    EXPECT_TRUE(testsupport::WriteFile(path, testsupport::Bytes(text.begin(), text.end())));
    return path;
}

TEST(ChatConf, SectionsPairsAndFreeText) {
    testsupport::ScratchDir dir;
    // Eight lines give four sections: the comment, the blank line and the two lines led by a space
    // or a tab give none.
    const std::string path = Write(dir,
        "# analyser settings\n"
        "morph dict=Morph.BBT mode=Fast\tlimit= flag\r\n"
        "\n"
        " indented key=ignored\n"
        "\tAlso ignored\n"
        "$banner Hello  there, a=b c=d\n"
        "Abc x=1=y=2 z\n"
        "zed\n");
    ConfTable* t = nullptr;
    ASSERT_EQ(Conf_load(&t, path.c_str()), 0);
    ASSERT_EQ(Conf_getSize(t), 4);
    // Names compare as upper-cased bytes, so "$" (0x24) comes before the letters, whatever the
    // order in the file.
    const char* names[] = {"$BANNER", "ABC", "MORPH", "ZED"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(Conf_getIDname(t, i), names[i]);
    EXPECT_EQ(Conf_getIDname(t, 4), nullptr);
    EXPECT_STREQ(Conf_getValue(t, "MORPH", "DICT"), "Morph.BBT");
    EXPECT_STREQ(Conf_getValue(t, "morph", "mode"), "Fast");
    // "limit=" and the bare "flag" both give an empty string, while a key that is not there gives
    // null, so a caller can tell the two apart. "flag" also stands before "\r\n", and the "\r"
    // does not become part of its name.
    EXPECT_STREQ(Conf_getValue(t, "Morph", "limit"), "");
    EXPECT_STREQ(Conf_getValue(t, "morph", "FLAG"), "");
    EXPECT_EQ(Conf_getValue(t, "morph", "missing"), nullptr);
    EXPECT_EQ(Conf_getValue(t, "morph", nullptr), nullptr);
    // A "$" section is one free text, read with a null key and kept with its double space and its
    // "=" signs. Asking it for a key gives null, just as a null key does on a section of pairs.
    EXPECT_STREQ(Conf_getValue(t, "$Banner", nullptr), "Hello  there, a=b c=d");
    EXPECT_EQ(Conf_getValue(t, "$banner", "a"), nullptr);
    // A value ends at a further "=", which starts the next item.
    EXPECT_STREQ(Conf_getValue(t, "abc", "x"), "1");
    EXPECT_STREQ(Conf_getValue(t, "abc", "y"), "2");
    EXPECT_STREQ(Conf_getValue(t, "abc", "z"), "");
    EXPECT_EQ(Conf_IDcheck(t, "INDENTED"), 0);
    EXPECT_EQ(Conf_IDcheck(t, "zed"), 1);
    EXPECT_EQ(Conf_IDcheck(t, ""), -4002);
    EXPECT_EQ(Conf_IDcheck(t, "\nzed"), -4002);
    EXPECT_EQ(Conf_IDcheck(nullptr, "zed"), -4001);
    // The result tells what was missing: 1 for the section, 2 for the key. An empty new value
    // returns 0 too but leaves the old one, so "Slow" is still there afterwards.
    EXPECT_EQ(Conf_changeValue(t, "MORPH", "mode", "Slow"), 0);
    EXPECT_STREQ(Conf_getValue(t, "morph", "MODE"), "Slow");
    EXPECT_EQ(Conf_changeValue(t, "NONE", "mode", "x"), 1);
    EXPECT_EQ(Conf_changeValue(t, "MORPH", "none", "x"), 2);
    EXPECT_EQ(Conf_changeValue(t, "MORPH", "mode", ""), 0);
    EXPECT_STREQ(Conf_getValue(t, "morph", "MODE"), "Slow");
    EXPECT_EQ(Conf_remove(t), 0);
}

TEST(ChatConf, LongLinesManySectionsAndErrors) {
    testsupport::ScratchDir dir;
    // 1,022 characters make one line; the 1,023rd starts a section of its own.
    std::string text = "LONG k=" + std::string(1015, 'v') + "TAIL t=1\n";
    for (int i = 0; i < 300; ++i) text += "S" + std::to_string(1000 + i) + " n=" + std::to_string(i) + "\n";
    ConfTable* t = nullptr;
    ASSERT_EQ(Conf_load(&t, Write(dir, text).c_str()), 0);
    // LONG, TAIL and the 300 numbered sections S1000 to S1299.
    EXPECT_EQ(Conf_getSize(t), 302);
    EXPECT_EQ(std::string(Conf_getValue(t, "long", "k")), std::string(1015, 'v'));
    EXPECT_STREQ(Conf_getValue(t, "TAIL", "T"), "1");
    EXPECT_STREQ(Conf_getValue(t, "s1299", "n"), "299");
    EXPECT_EQ(Conf_remove(t), 0);

    // A junk pointer that is never followed: the failed load must overwrite it with null.
    t = reinterpret_cast<ConfTable*>(1);
    EXPECT_EQ(Conf_load(&t, ""), -1000);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(Conf_load(&t, nullptr), -1000);
    EXPECT_EQ(Conf_load(&t, dir.Path("missing").c_str()), -1001);
    EXPECT_EQ(Conf_remove(nullptr), -2001);
    ASSERT_EQ(Conf_load(&t, Write(dir, "# only\n# comments\n").c_str()), 0);
    EXPECT_EQ(Conf_getSize(t), 0);
    // A table without sections gives -2002 and stays allocated, so the test frees it by hand, the
    // section array first because it is reached through the table.
    EXPECT_EQ(Conf_remove(t), -2002);
    Conf_remove(nullptr);
    std::free(t->sections);
    std::free(t);
}

}  // namespace
