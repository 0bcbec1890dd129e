// Representative annotations: QZRA.db written by qzra_build loads, the lookups find the
// records by annotation and by either form, and damaged files fail the load.
#include <dialogue/rep_annot.h>

#include <dialogue/resource_scramble.h>

#include "ne_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using testsupport::Bytes;

// Runs the real build tool on a list inside a temporary resource root, loads the resulting file
// into the global rep_annot_list and queries it through the lookup functions. Build only writes
// the file, so a test has to call the load itself, which lets the damage cases alter the bytes in
// between. Teardown unloads the list because it is shared by all tests.
class RepAnnotTest : public ::testing::Test {
protected:
    void TearDown() override { Representative_Annot_Unload(); }
    void Build() {
        root_.PutList("rep_annot.txt", "rep_annot.txt");
        ASSERT_EQ(root_.RunTool(QZRA_BUILD, "rep_annot.txt", "QZRA.db"), 0);
    }
    // Building a std::string from a null pointer is undefined, so a failed lookup becomes "(null)"
    // and shows up as an ordinary mismatch.
    static std::string S(const char* p) { return p ? p : "(null)"; }
    ResourceRoot root_;
};

TEST_F(RepAnnotTest, LookupsOverTheBuiltFile) {
    Build();
    ASSERT_EQ(Representative_Annot_Load(), 1);
    // Sorted by annotation; the second "s1" line and the one-byte line are ignored.
    ASSERT_EQ(rep_annot_list.count, 5);
    const char* order[] = {"k", "s1", "s2", "s3", "sn"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(Get_Representative_Annot_At_Idx(i), order[i]);
    EXPECT_EQ(Get_Representative_Annot_At_Idx(5), nullptr);
    EXPECT_EQ(Get_Representative_Annot_At_Idx(-1), nullptr);

    EXPECT_EQ(S(Get_Local_Representative_Annot("s2")), "mensajes");
    EXPECT_EQ(S(Get_Foreign_Representative_Annot("s1")), "Social Net");
    // "zz" sorts after the last annotation and "a" before the first, so misses beyond both ends
    // are covered.
    EXPECT_EQ(Get_Rep_Annot_Idx("zz"), -1);
    EXPECT_EQ(Get_Rep_Annot_Idx("a"), -1);
    EXPECT_EQ(Get_Rep_Annot_Idx("s3"), 3);
    EXPECT_EQ(Get_Representative_Annot("s1", 2), nullptr);
    EXPECT_EQ(Get_Representative_Annot(nullptr, 0), nullptr);

    // A text lookup accepts either form in any ASCII case and returns the form asked for: the
    // local "RED SOCIAL" leads to the foreign "Social Net".
    EXPECT_EQ(S(Get_Foreign_Representative("RED SOCIAL")), "Social Net");
    EXPECT_EQ(S(Get_Annot_Representative("Messages")), "s2");
    EXPECT_EQ(S(Get_Local_Representative("s1")), "(null)");  // annotations are not matched by text
    EXPECT_EQ(S(Get_Foreign_Representative(InBuildEncoding("문자").c_str())), "SMS");
    EXPECT_EQ(S(Get_Local_Representative("sms")), InBuildEncoding("문자"));
    // The 200 bytes are longer than a field can hold; such a text has to be a plain miss.
    EXPECT_EQ(Get_Matched_Representative_Annot_List(std::string(200, 'a').c_str()), nullptr);

    char out[RA_FIELD_SIZE] = "";
    EXPECT_EQ(Put_Foreign_Representative_Annot("s1", out), 1);
    EXPECT_STREQ(out, "Social Net");
    EXPECT_EQ(Put_Local_Representative_Annot("nope", out), 0);
    EXPECT_EQ(Put_Representative_Annot("s1", 0, nullptr), 0);
    // The pointer to an annotation is also the start of its record, so the _RA functions read the
    // other forms from it without a search.
    const char* record = Get_Representative_Annot_At_Idx(2);
    EXPECT_EQ(S(Get_Local_Annot_RA(record)), "mensajes");
    EXPECT_EQ(S(Get_Foreign_Annot_RA(record)), "Messages");
    EXPECT_EQ(Get_Annot_RA(record, 5), nullptr);
    EXPECT_EQ(Get_Annot_RA(nullptr, 0), nullptr);
    EXPECT_EQ(Get_Representative_Annot_RA(1), 1);
}

// The Spanish build folds two-byte capitals in the match; the English and Korean builds
// fold ASCII only.
TEST_F(RepAnnotTest, MatchFoldsCaseByBuild) {
    // The two bytes of the small and the capital accented letter differ only in the second, 0xA1
    // against 0x81. Both lie outside ASCII, so ASCII folding leaves them different.
    const std::string list = "tree$\xC3\xA1rbol$Tree\n";  // the same bytes in every build
    ASSERT_TRUE(testsupport::WriteFile(root_.ListPath("accents.txt"), Bytes(list.begin(), list.end())));
    ASSERT_EQ(root_.RunTool(QZRA_BUILD, "accents.txt", "QZRA.db"), 0);
    ASSERT_EQ(Representative_Annot_Load(), 1);
    EXPECT_EQ(S(Get_Annot_Representative("TREE")), "tree");
#if DIALOG_ASCII_ANNOT_FOLD
    EXPECT_EQ(Get_Annot_Representative("\xC3\x81RBOL"), nullptr);
#else
    EXPECT_EQ(S(Get_Annot_Representative("\xC3\x81RBOL")), "tree");
#endif
}

TEST_F(RepAnnotTest, EmptyAndDamagedFiles) {
    root_.PutListText("# nothing\n", "empty.txt");
    ASSERT_EQ(root_.RunTool(QZRA_BUILD, "empty.txt", "QZRA.db"), 0);
    // An empty list still produces the four-byte count, and it loads successfully; a missing file,
    // tested at the end, does not.
    EXPECT_EQ(testsupport::ReadFile(root_.DbPath("QZRA.db")), Bytes(4, 0));
    ASSERT_EQ(Representative_Annot_Load(), 1);
    EXPECT_EQ(Get_Local_Representative_Annot("s1"), nullptr);
    EXPECT_EQ(Get_Matched_Representative_Annot_List("x"), nullptr);

    Build();
    const Bytes good = testsupport::ReadFile(root_.DbPath("QZRA.db"));
    // The file is a four-byte count followed by records of 243 bytes, here 4 + 5 * 243 = 1219.
    ASSERT_EQ(good.size(), 4u + 5 * 243);
    struct Case {
        const char* name;
        void (*damage)(Bytes&);
    };
    // The count is stored low byte first, so b[0] = 6 claims one record more than the file has.
    // The huge count is 0x7fffffff, whose product with 243 overflows 32 bits, and b[3] = 0x80 sets
    // the sign bit.
    const Case cases[] = {
        {"no count", [](Bytes& b) { b.resize(2); }},
        {"short records", [](Bytes& b) { b.resize(b.size() - 1); }},
        {"count beyond the file", [](Bytes& b) { b[0] = 6; }},
        {"huge count", [](Bytes& b) { b[0] = b[1] = b[2] = 0xff; b[3] = 0x7f; }},
        {"negative count", [](Bytes& b) { b[3] = 0x80; }},
        {"unterminated foreign form",
         [](Bytes& b) {
             // The third field of the first record starts 162 bytes in, after the count. Each byte
             // is chosen to descramble to 'a', with the key restarting at the field, so no
             // terminator is found inside it.
             for (int i = 0; i < RA_FIELD_SIZE; ++i)
                 b[4 + 162 + i] = 'a' ^ static_cast<uint8_t>(ES_DWT_PFYGGZATUI_NGM_FVYTBO[i % 7]);
         }},
    };
    for (const Case& c : cases) {
        // Damage is applied to a fresh copy, so the cases do not add up.
        Bytes bad = good;
        c.damage(bad);
        ASSERT_TRUE(testsupport::WriteFile(root_.DbPath("QZRA.db"), bad));
        EXPECT_EQ(Representative_Annot_Load(), 0) << c.name;
        EXPECT_EQ(rep_annot_list.records, nullptr) << c.name;
        // "s2" is present in the undamaged file, so a null here shows that nothing of a rejected
        // file can be looked up.
        EXPECT_EQ(Get_Local_Representative_Annot("s2"), nullptr) << c.name;
    }
    std::remove(root_.DbPath("QZRA.db").c_str());
    EXPECT_EQ(Representative_Annot_Load(), 0);
}

}  // namespace
