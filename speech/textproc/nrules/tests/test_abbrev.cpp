// Abbreviation dictionaries: the text form, the serialised form, and channels.
#include "../../tpdb/tests/tpdb_fixture.h"

#include <mvtp/abbrev.h>

#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Owns one dictionary for a test's scope, so it is deleted even when a failed ASSERT returns
// early. Each destructor deletes what it holds: give a pointer to a single Dict and don't copy it.
struct Dict {
    MVTP_abbdict *d;
    explicit Dict(MVTP_abbdict *p) : d(p) {}
    ~Dict() { MVTP_abbdict_delete(d); }
};

MVTP_abbdict *Deserialise(const std::string &text) {
    MVTP_abbdict *d = nullptr;
    testsupport::CapturedStdout([&] { d = MVTP_deserialise_abbrev(text.c_str()); });
    return d;
}

// A null result becomes "(none)", since building a std::string from a null pointer is undefined. A
// missing key can then be compared like any other result.
std::string Lookup(const MVTP_abbdict *d, const char *key, int *flag) {
    const char *v = MVTP_abbdict_lookup(d, key, -1, flag);
    return v ? v : "(none)";
}

}  // namespace

TEST(Abbreviations, TextLines) {
    // Three lines give entries. The comment, the blank line and "only two", which has no third
    // field, give none. Spaces before "St." are skipped and a tab separates fields as a space
    // does, but the double space inside the expansion is kept.
    Dict d(Deserialise("Dr. 1 doctor\n# a comment\n\netc 0 et cetera\nonly two\n  St.\t1\tsaint  street\n"));
    ASSERT_TRUE(d.d);
    int flag = -1;
    EXPECT_EQ(Lookup(d.d, "Dr.", &flag), "doctor");
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Lookup(d.d, "etc", &flag), "et cetera");
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(Lookup(d.d, "St.", &flag), "saint  street");
    EXPECT_EQ(Lookup(d.d, "only", &flag), "(none)");
    EXPECT_EQ(Lookup(d.d, "#", &flag), "(none)");
    EXPECT_EQ(Lookup(d.d, "dr.", &flag), "(none)");  // keys are exact
    EXPECT_EQ(MVTP_abbdict_sz(d.d), 3);
}

TEST(Abbreviations, ExpansionsAreCutAndTextReadsBack) {
    testsupport::ScratchDir dir;
    Dict d(MVTP_abbdict_new(4));
    // Must stay longer than MVTP_ABBREV_MAX_EXPANSION: the lookup below expects exactly that many
    // x's.
    std::string long_text(300, 'x');
    // A last argument of "t" comes back as flag 1 after the round trip, and a null one as 0.
    MVTP_abbdict_add(d.d, "L", -1, long_text.c_str(), -1, "t");
    MVTP_abbdict_add(d.d, "a.m.", -1, "in the morning", -1, nullptr);
    int flag = 0;
    EXPECT_EQ(Lookup(d.d, "L", &flag), std::string(MVTP_ABBREV_MAX_EXPANSION, 'x'));
    std::string path = dir.Path("abb.txt");
    ASSERT_EQ(MVTP_abbrev_writetxt(d.d, path.c_str()), 1);
    testsupport::Bytes text = testsupport::ReadFile(path);
    EXPECT_NE(std::string(text.begin(), text.end()).find("a.m.\t0\tin the morning\n"), std::string::npos);
    MVTP_abbdict *raw = nullptr;
    testsupport::CapturedStdout([&] { raw = MVTP_abbrev_readtxt(path.c_str()); });
    Dict back(raw);
    ASSERT_TRUE(back.d);
    EXPECT_EQ(Lookup(back.d, "L", &flag), std::string(MVTP_ABBREV_MAX_EXPANSION, 'x'));
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Lookup(back.d, "a.m.", &flag), "in the morning");
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(MVTP_abbrev_writetxt(d.d, dir.Path("no/such/dir").c_str()), 0);

    // The serialised form reads back; a damaged one is refused.
    int n = MVTP_tpobj_abbrev_write(d.d, nullptr, nullptr);
    // The call without a buffer returns the byte count; the second call fills a buffer of that
    // size and returns 1.
    std::string bytes(static_cast<size_t>(n), '\0');
    ASSERT_EQ(MVTP_tpobj_abbrev_write(d.d, bytes.data(), nullptr), 1);
    FILE *f = fmemopen(bytes.data(), bytes.size(), "rb");
    Dict loaded(MVTP_abbrev_load(f, 0));
    std::fclose(f);
    EXPECT_EQ(Lookup(loaded.d, "a.m.", &flag), "in the morning");
    // With the last three bytes missing, the load returns null, not a dictionary of the entries
    // before the cut.
    f = fmemopen(bytes.data(), bytes.size() - 3, "rb");
    EXPECT_EQ(MVTP_abbrev_load(f, 0), nullptr);
    std::fclose(f);
}

// A line longer than the 255-byte line limit is one entry cut short, and what follows it
// on the same line never becomes an entry of its own.
TEST(Abbreviations, OverlongCustomLine) {
    // "a 1 " and the w's take 4 + 260 = 264 bytes, so the 255-byte limit falls inside the run of
    // w's and " b 1 bogus" lies wholly beyond it.
    std::string text = "a 1 " + std::string(260, 'w') + " b 1 bogus\nc 0 see\n";
    FILE *f = fmemopen(text.data(), text.size(), "rb");
    Dict d(MVTP_abbrev_loadcustom(f, -1));
    std::fclose(f);
    int flag = 0;
    EXPECT_EQ(Lookup(d.d, "b", &flag), "(none)");
    EXPECT_EQ(Lookup(d.d, "c", &flag), "see\n");  // custom files keep the line end
    EXPECT_NE(Lookup(d.d, "a", &flag), "(none)");
}

TEST(Abbreviations, ChannelsReplacedAtTheirNewPosition) {
    testsupport::ScratchDir dir;
    for (const char *name : {"one", "two", "three"}) {
        std::string body = std::string("k 0 ") + name + "\n";
        ASSERT_TRUE(testsupport::WriteFile(dir.Path(name), testsupport::Bytes(body.begin(), body.end())));
    }
    EXPECT_EQ(MVTP_abbmgr_sz(nullptr), -1);
    MVTP_abbmgr *m = MVTP_abbmgr_new();
    ASSERT_TRUE(m);
    EXPECT_EQ(MVTP_abbmgr_add_channel_abbrev(m, dir.Path("one").c_str(), "a", -1), 1);
    EXPECT_EQ(MVTP_abbmgr_add_channel_abbrev(m, dir.Path("two").c_str(), "b", -1), 1);
    // The list goes from a=one, b=two to b=two, a=three: position 1 holds in the list without the
    // old "a", and the size stays 2.
    EXPECT_EQ(MVTP_abbmgr_add_channel_abbrev(m, dir.Path("three").c_str(), "a", 1), 1);  // replaces "a"
    // A file that can't be read adds no channel, so the size below is still 2.
    EXPECT_EQ(MVTP_abbmgr_add_channel_abbrev(m, dir.Path("missing").c_str(), "c", -1), 0);
    ASSERT_EQ(MVTP_abbmgr_sz(m), 2);
    int flag = 0;
    EXPECT_EQ(Lookup(MVTP_abbmgr_item_abbrev(m, 0), "k", &flag), "two\n");
    EXPECT_EQ(Lookup(MVTP_abbmgr_item_abbrev(m, 1), "k", &flag), "three\n");
    EXPECT_EQ(MVTP_abbmgr_remove_channel_abbrev(m, "b"), 1);
    EXPECT_EQ(MVTP_abbmgr_remove_channel_abbrev(m, "b"), 0);
    EXPECT_EQ(MVTP_abbmgr_sz(m), 1);
    MVTP_abbmgr_delete(m);
}

// The database's abbreviation objects: written by tpdb_build from the text form, looked up
// and written back, and replaced by a file under a name.
TEST(Abbreviations, DatabaseObjects) {
    testsupport::ScratchDir dir;
    std::string src = dir.Path("lang");
    ASSERT_EQ(testsupport::RunCommand("mkdir " + src), 0);
    // The file name carries type and name: TPOBJ_ABBREV.DEFAULT.txt becomes the object fetched
    // below as TPOBJ_ABBREV:DEFAULT.
    tpdb_test::WriteText(src + "/TPOBJ_ABBREV.DEFAULT.txt", "Dr. 1 doctor\netc 0 et cetera\n");
    std::string db = dir.Path("lang.dat");
    ASSERT_EQ(tpdb_test::Build(src, db), 0);
    // Held by pointer so that loading here and unloading at the end can each run inside a capture.
    std::unique_ptr<tpdb_test::Loaded> l;
    testsupport::CapturedStdout([&] { l = std::make_unique<tpdb_test::Loaded>(db, nullptr); });
    ASSERT_EQ(l->rc, 1);
    int flag = 0;
    EXPECT_STREQ(MVTP_tpdb_lookup_abbrev(l->db, "Dr.", -1, &flag), "doctor");
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(MVTP_tpdb_lookup_abbrev(l->db, "Dr", -1, &flag), nullptr);
    ASSERT_EQ(MVTP_tpdb_write_abbrev(l->db, dir.Path("out.txt").c_str()), 1);
    testsupport::Bytes text = testsupport::ReadFile(dir.Path("out.txt"));
    EXPECT_EQ(std::string(text.begin(), text.end()), "Dr.\t1\tdoctor\netc\t0\tet cetera\n");

    // Kept to show that the replacement installs a new object, and to read the old one afterwards.
    void *before = MVTP_tpdb_get_tpdata(l->db, "TPOBJ_ABBREV:DEFAULT");
    tpdb_test::WriteText(dir.Path("new.txt"), "Mr 1 mister\n");
    EXPECT_EQ(MVTP_tpdb_replace_abbreviations(l->db, dir.Path("missing.txt").c_str(), "default"), 0);
    // The lower-case name reaches the object stored as DEFAULT. Its content is replaced, not
    // merged: "Dr." is gone afterwards.
    EXPECT_EQ(MVTP_tpdb_replace_abbreviations(l->db, dir.Path("new.txt").c_str(), "default"), 1);
    EXPECT_NE(MVTP_tpdb_get_tpdata(l->db, "TPOBJ_ABBREV:DEFAULT"), before);
    EXPECT_EQ(MVTP_tpdb_lookup_abbrev(l->db, "Dr.", -1, &flag), nullptr);
    // Keeps its line end, unlike "doctor" above, which came through tpdb_build.
    EXPECT_STREQ(MVTP_tpdb_lookup_abbrev(l->db, "Mr", -1, &flag), "mister\n");
    // The replaced dictionary stays usable by whoever fetched it.
    EXPECT_STREQ(MVTP_abbdict_lookup(static_cast<MVTP_abbdict *>(before), "Dr.", -1, &flag), "doctor");
    EXPECT_EQ(MVTP_tpdb_replace_custom_abbreviations(l->db, dir.Path("new.txt").c_str()), 1);
    EXPECT_NE(MVTP_tpdb_get_tpdata(l->db, "TPOBJ_ABBREV:CUSTOM"), nullptr);
    testsupport::CapturedStdout([&] { l.reset(); });
}
