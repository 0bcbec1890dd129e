// Compact trees in a database: learnt by the database builder from their text description
// and from a general tree file, read in either byte order, and reached through the manager.
#include "tpdb_fixture.h"

#include <mvtp/ccart.h>

#include <string>

#include "lts_block.h"

using namespace tpdb_test;
using testsupport::ScratchDir;

#if MVTP_READ_ENGINE_RECORD
#define CCART_SUITE TpdbCcartEngine
#else
#define CCART_SUITE TpdbCcartStdio
#endif

namespace {

// T and N give the number of leaves and of question nodes in each tree. A node's last two numbers
// are its yes and no targets; the leaves are numbered first, from 0, and the nodes follow. In tree
// "0", a previous t leads to target 0, the leaf "1", and anything else to target 1, the leaf "0".
const char kTrees[] =
    "Number_Trees: 4\n"
    "Letter: o T: 1 N: 0\nT ow0\n"
    "Letter: b T: 1 N: 0\nT b\n"
    "Letter: t T: 1 N: 0\nT t\n"
    "Letter: 0 T: 2 N: 1\nT 1\nT 0\nN p.name t 0 1\n";  // stressed after a t

// Writes one source for each way into the database: a text description, a general tree file and a
// raw record that is stored as it stands.
std::string Sources(const ScratchDir &dir) {
    std::string src = dir.Path("src");
    EXPECT_EQ(testsupport::RunCommand("mkdir -p '" + src + "'"), 0);
    WriteText(src + "/TPOBJ_CCART.DEFAULT.txt", kTrees);
    // The one node asks whether the next letter is e: yes goes to leaf 1, "s", and no to leaf 0,
    // "k".
    ltstest::Tree c = {"c", {"k", "s"}, {{"n.name", "e", 1, 0}}};
    EXPECT_TRUE(ltstest::Write(src + "/TPOBJ_CCART.GENERAL.lts", ltstest::File({{"a", {"ae1"}, {}}, c, {"e", {"iy1"}, {}}})));
    std::string text = "general:1 default:1 spell:0";
    std::string mgr(4, '\0');
    // The manager's record is a 4-byte little-endian length followed by its text. The text has 27
    // characters, so the bytes are 1b 00 00 00.
    for (int i = 0; i < 4; ++i) mgr[i] = static_cast<char>(text.size() >> (8 * i));
    EXPECT_TRUE(ltstest::Write(src + "/TPOBJ_LTSMGR.DEFAULT.raw", mgr + text));
    return src;
}

std::string Lookup(MVTP_tpdb *db, const char *word, const char *name) {
    auto *m = static_cast<MVTP_ltsmgr *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_LTSMGR:DEFAULT"));
    if (!m) return "(no manager)";
    MVTP_dystr *padded = MVTP_dystr_new("", 0), *out = MVTP_dystr_new("", 0);
    // The result is copied into a string here, before the buffers passed to the lookup are
    // deleted.
    std::string said = MVTP_ltsmgr_lookup(m, word, name, nullptr, padded, out, nullptr, nullptr);
    MVTP_dystr_delete(padded);
    MVTP_dystr_delete(out);
    return said;
}

TEST(CCART_SUITE, CompactTreesLoadFromTheirSourcesAndRunThroughTheManager) {
    ScratchDir dir;
    std::string path = dir.Path("ccart_dic.dat");
    ASSERT_EQ(Build(Sources(dir), path), 0);
    // The configuration string is a temporary that ends with this declaration, so Loaded can use
    // the pointer only while it is being constructed.
    Loaded l(path, StoringConfig(dir.path(), "TPOBJ_CCART: TPOBJ_LTSMGR:").c_str());
    ASSERT_EQ(l.rc, 1);
    const char *said = MVTP_ccart_test(l.db, "boto", 0);
    ASSERT_NE(said, nullptr);
    // The first o follows b and stays ow0; the second follows t, so tree "0" answers 1 and it
    // becomes ow1.
    EXPECT_STREQ(said, "b ow0 t ow1");
    // The c comes before e and gives s, where its other leaf would give k.
    EXPECT_EQ(Lookup(l.db, "cea", nullptr), "s iy1 ae1");  // entry 0: the general trees packed
    EXPECT_EQ(Lookup(l.db, "bob", "default"), "b ow1 b");
    // The manager's text lists this entry as spell:0, and a lookup by its name gives an empty
    // string.
    EXPECT_EQ(Lookup(l.db, "bob", "spell"), "");
}

TEST(CCART_SUITE, ADatabaseOfTheOtherByteOrderSwapsTheNodes) {
    ScratchDir dir;
    std::string src = dir.Path("src");
    ASSERT_EQ(testsupport::RunCommand("mkdir -p '" + src + "'"), 0);
    // Wide fields: more values than one byte numbers, so that swapping shows.
    std::string text = "Number_Trees: 1\nLetter: a T: 2 N: 300\nT ae1\nT eh1\n";
    // The nodes form a chain: yes goes to leaf 0, no to the next node. Node i has number i + 2, so
    // its successor is i + 3; the last one, 301, goes to leaf 1 instead.
    for (int i = 0; i < 300; ++i)
        text += "N n.name v" + std::to_string(i) + " 0 " + std::to_string(i + 3 < 302 ? i + 3 : 1) + "\n";
    MVTP_ccart *c = MVTP_deserialise_ccart(text.c_str());
    ASSERT_NE(c, nullptr);
    // 300 different values and 302 leaves and nodes both exceed what one byte can number. With
    // widths of 1 there would be nothing to swap and the test would prove little.
    ASSERT_EQ(c->vwidth, 2);
    ASSERT_EQ(c->nwidth, 2);
    std::string bytes(static_cast<size_t>(MVTP_ccart_write_sz(c)), '\0');
    int flag = 1;
    MVTP_ccart_write(c, &bytes[0], &flag);
    MVTP_ccart_delete(c);
    ASSERT_TRUE(ltstest::Write(src + "/TPOBJ_CCART.DEFAULT.raw", bytes));
    std::string path = dir.Path("ccart_dic.dat"), swapped = dir.Path("swapped_dic.dat");
    ASSERT_EQ(Build(src, path), 0);
    ASSERT_TRUE(testsupport::WriteFile(swapped, OtherByteOrder(testsupport::ReadFile(path))));
    Loaded l(swapped, StoringConfig(dir.path(), "TPOBJ_CCART:").c_str());
    ASSERT_EQ(l.rc, 1);
    auto *loaded = static_cast<MVTP_ccart *>(MVTP_tpdb_get_tpdata(l.db, "TPOBJ_CCART:DEFAULT"));
    ASSERT_NE(loaded, nullptr);
    MVTP_ccart_node view{};
    // Number 2 + 299 is the last node, after the two leaves. For a node the returned text is empty
    // and the view is filled in.
    EXPECT_STREQ(MVTP_ccart_get_record(loaded, 0, 2 + 299, &view), "");
    EXPECT_STREQ(view.value, "v299");
    EXPECT_EQ(view.no, 1);
    // A lone a has no next letter to match, so the walk takes the no branch at all 300 nodes and
    // ends at leaf 1. One wrongly swapped target would lead it elsewhere.
    EXPECT_STREQ(MVTP_ccart_test(l.db, "a", 0), "eh1");
}

TEST(CCART_SUITE, ABuilderRefusesADescriptionWhoseCountsDoNotHold) {
    ScratchDir dir;
    std::string src = dir.Path("src");
    ASSERT_EQ(testsupport::RunCommand("mkdir -p '" + src + "'"), 0);
    // The tree announces two leaves and gives one.
    WriteText(src + "/TPOBJ_CCART.DEFAULT.txt", "Number_Trees: 1\nLetter: a T: 2 N: 0\nT ae1\n");
    EXPECT_NE(Build(src, dir.Path("ccart_dic.dat")), 0);
}

}  // namespace
