// Letter-to-sound objects in a database: a tree set read from its record and walked by
// the test entry, and the manager bound to the objects its entries name.
#include "tpdb_fixture.h"

#include <mvtp/lts.h>

#include <cstdint>
#include <string>

#include "lts_block.h"

using namespace tpdb_test;
using testsupport::ScratchDir;

#if MVTP_READ_ENGINE_RECORD
// The suite name carries the read path of the build, so a failure shows which of the two was under
// test.
#define LTS_SUITE TpdbLtsEngine
#else
#define LTS_SUITE TpdbLtsStdio
#endif

namespace {

TEST(LTS_SUITE, TreeSetsAndTheManagerLoadFromTheirRecords) {
    ScratchDir dir;
    std::string src = dir.Path("src");
    ASSERT_EQ(testsupport::RunCommand("mkdir -p '" + src + "'"), 0);
    // In "cat" the letter after c is a, so the question for e fails and the expected phone is k; s
    // would mean that the wrong branch was taken.
    ltstest::Tree c = {"c", {"k", "s"}, {{"n.name", "e", 1, 0}}};
    ASSERT_TRUE(ltstest::Write(src + "/TPOBJ_CARTLTS.DEFAULT.raw",
                               ltstest::File({{"a", {"ae1"}, {}}, c, {"t", {"t"}, {}}})));
    std::string text = "default:1 spell:0";
    std::string mgr(4, '\0');
    // The text is preceded by its length as four bytes, lowest first: 17 characters give 17, 0, 0,
    // 0.
    for (int i = 0; i < 4; ++i) mgr[i] = static_cast<char>(text.size() >> (8 * i));
    ASSERT_TRUE(ltstest::Write(src + "/TPOBJ_LTSMGR.DEFAULT.raw", mgr + text));
    std::string path = dir.Path("lts_dic.dat");
    ASSERT_EQ(Build(src, path), 0);
    Loaded l(path, StoringConfig(dir.path(), "TPOBJ_CARTLTS: TPOBJ_LTSMGR:").c_str());
    ASSERT_EQ(l.rc, 1);
    const char *said = MVTP_lts_test(l.db, "cat", 0);
    ASSERT_NE(said, nullptr);
    EXPECT_STREQ(said, "k ae1 t");
    auto *m = static_cast<MVTP_ltsmgr *>(MVTP_tpdb_get_tpdata(l.db, "TPOBJ_LTSMGR:DEFAULT"));
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->text, text.c_str());
    // Each name:number pair of the text becomes one entry, and the number is the type checked
    // below, 1 for "default:1".
    ASSERT_EQ(MVTP_voidparray_sz(m->entries), 2);
    auto *e = static_cast<MVTP_ltsmgr_entry *>(MVTP_voidparray_idx(m->entries, 0));
    EXPECT_EQ(e->type, 1);
    EXPECT_EQ(e->refs, 1);
    EXPECT_EQ(e->object, nullptr);  // no compact trees in this database
}

TEST(LTS_SUITE, ATreeRecordCutShortLoadsNothing) {
    ScratchDir dir;
    std::string src = dir.Path("src");
    ASSERT_EQ(testsupport::RunCommand("mkdir -p '" + src + "'"), 0);
    std::string file = ltstest::File({{"a", {"ae1"}, {}}, {"t", {"t"}, {}}});
    // Only the tree file loses its last 5 bytes. The build still has to succeed, so the database
    // around the record is whole and the refusal must come from reading the object.
    ASSERT_TRUE(ltstest::Write(src + "/TPOBJ_CARTLTS.DEFAULT.raw", file.substr(0, file.size() - 5)));
    std::string path = dir.Path("lts_dic.dat");
    ASSERT_EQ(Build(src, path), 0);
    Loaded l(path, StoringConfig(dir.path(), "TPOBJ_CARTLTS:").c_str());
    EXPECT_EQ(MVTP_tpdb_get_tpdata(l.db, "TPOBJ_CARTLTS:DEFAULT"), nullptr);
    // With no tree set loaded, the test entry has to return null and not an empty string.
    EXPECT_EQ(MVTP_lts_test(l.db, "cat", 0), nullptr);
}

}  // namespace
