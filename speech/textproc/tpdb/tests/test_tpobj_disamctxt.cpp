// The word disambiguation context table: its text form, the lookup's edges, and (in the
// current library) its records in a database that tpdb_build writes, including damaged
// ones; also the header entries tpdb_build takes from its header source.
#include "tpdb_fixture.h"

#include <mvtp/disamctxt.h>

#include <string>
#include <vector>

using namespace tpdb_test;
using testsupport::ScratchDir;

#if MVTP_READ_ENGINE_RECORD
#define DISAMCTXT_SUITE DisamctxtEngine
#else
#define DISAMCTXT_SUITE DisamctxtStdio
#endif

namespace {

// Owns the table for the length of a scope. A refused text leaves t null, which the destructor
// passes on to the delete function. Do not copy a Table: both copies would delete the same
// pointer.
struct Table {
    explicit Table(const char *text) : t(MVTP_deserialise_disamctxt(text)) {}
    ~Table() { MVTP_disamctxt_delete(t); }
    MVTP_disamctxt *t;
};

// ASSERT_TRUE needs a function that returns void. On failure it leaves only this helper; the
// calling test is marked as failed but carries on.
void WriteBytes(const std::string &path, const Bytes &b) { ASSERT_TRUE(testsupport::WriteFile(path, b)); }

// Builds the words byte by byte, so the result is little-endian on any host: 1000 becomes e8 03 00
// 00.
Bytes Le32s(std::initializer_list<uint32_t> words) {
    Bytes b;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return b;
}

}  // namespace

TEST(DISAMCTXT_SUITE, TextRowsEndInTheirAverage) {
    Table tab("2 classes\n0 0 10\n0 1 21\n1 0 -5\n1 1 8\n\n2 0 1\n2 1 2\n");
    ASSERT_NE(tab.t, nullptr);
    // The side is one more than the number of classes. The extra last column holds the average of
    // each row.
    EXPECT_EQ(tab.t->n, 3);
    struct Case {
        // Row 0 holds 10 and 21, and 31 / 2 gives 15 in its last column; row 1 gives (-5 + 8) / 2
        // = 1. A second class of -1 reads that average, while -2 is outside the table.
        int a, b, cell;
    } cases[] = {
        {0, 0, 10}, {0, 1, 21}, {0, 2, 15}, {0, -1, 15}, {1, 2, 1}, {2, 1, 2}, {2, 2, 1},
        // Outside the table, and a class of none before the run.
        {3, 0, MVTP_DISAMCTXT_NONE}, {0, 3, MVTP_DISAMCTXT_NONE}, {-1, 0, MVTP_DISAMCTXT_NONE},
        {0, -2, MVTP_DISAMCTXT_NONE},
    };
    for (const Case &c : cases) EXPECT_EQ(MVTP_disamctxt_lookup(tab.t, c.a, c.b), c.cell) << c.a << "," << c.b;
    EXPECT_EQ(MVTP_disamctxt_lookup(nullptr, 0, 0), MVTP_DISAMCTXT_NONE);
}

TEST(DISAMCTXT_SUITE, MalformedTextsGiveNoTable) {
    // Only one capture of stderr can be active at a time, so each one is closed before the next
    // begins.
    testing::internal::CaptureStderr();
    // One class: a side of 2, so at most four lines; the fifth is refused.
    EXPECT_EQ(Table("1\n0 0 1\n0 1 2\n1 0 3\n1 1 4\n1 1 5\n").t, nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Critical error: disamctxt table too long!"), std::string::npos);
    // In order: no text, no number, no classes, a row without its cell, a cell that is not a
    // number, a cell too large for 16 bits, and a cell with something after the number.
    const char *bad[] = {"", "x\n", "0\n", "2\n0 0\n", "2\n0 0 ten\n", "2\n0 0 40000\n", "2\n0 0 1x\n"};
    for (const char *text : bad) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(Table(text).t, nullptr) << text;
        testing::internal::GetCapturedStderr();
    }
    // Lines past the last full row are counted but never stored beyond the table.
    Table fits("1\n0 0 1\n1 0 3\n9 9 9\n");
    ASSERT_NE(fits.t, nullptr);
    // Row 1 has the single cell 3, so its average, at column 1, is 3 as well.
    EXPECT_EQ(MVTP_disamctxt_lookup(fits.t, 1, 1), 3);
}

TEST(DISAMCTXT_SUITE, WriterLaysOutSideWidthAndLittleEndianCells) {
    Table tab("1\n0 0 -2\n1 0 300\n");
    ASSERT_NE(tab.t, nullptr);
    // Without a buffer the writer only tells the size: two 4-byte words and 2 x 2 cells of two
    // bytes, 16 in all.
    ASSERT_EQ(MVTP_disamctxt_write(tab.t, nullptr, nullptr), 16);
    std::vector<char> out(16);
    ASSERT_EQ(MVTP_disamctxt_write(tab.t, out.data(), nullptr), 1);
    Bytes b(out.begin(), out.end());
    // The record starts with the side and the width of a cell in bits.
    Bytes expected = Le32s({2, 16});
    // With one class each row is its cell followed by an equal average. -2 is stored as fe ff and
    // 300 as 2c 01.
    for (int v : {-2, -2, 300, 300}) {
        expected.push_back(static_cast<uint8_t>(v & 0xff));
        expected.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
    }
    EXPECT_EQ(b, expected);
    // One byte less than the record needs must be refused.
    MVTP_fixedbuf *small = MVTP_fixedbuf_new(15);
    EXPECT_EQ(MVTPPy_disamctxt_write(tab.t, small), -1);
    MVTP_fixedbuf_delete(small);
}

#if !MVTP_OLDER_VERSION
TEST(DISAMCTXT_SUITE, DatabaseRecordsLoadAndDamagedOnesAreSkipped) {
    ScratchDir dir;
    std::string src = dir.Path("src");
    ASSERT_EQ(testsupport::RunCommand("mkdir " + Quote(src)), 0);
    WriteText(src + "/TPOBJ_DISAMCTXT.DEFAULT.txt", "2\n0 0 10\n0 1 -20\n1 0 7\n1 1 9\n2 0 0\n2 1 0\n");
    // 8-bit cells are signed.
    Bytes bytes = Le32s({2, 8});
    for (uint8_t c : {0xffu, 0x7fu, 0x80u, 0x01u}) bytes.push_back(c);
    WriteBytes(src + "/TPOBJ_DISAMCTXT.BYTES.raw", bytes);
    // A side of 1000 in a record that holds four cells.
    Bytes shortrec = Le32s({1000, 16});
    shortrec.insert(shortrec.end(), 8, 0);
    WriteBytes(src + "/TPOBJ_DISAMCTXT.SHORT.raw", shortrec);
    // Two bytes more than one 16-bit cell: reported, and the cell read.
    Bytes longrec = Le32s({1, 16});
    for (uint8_t c : {0x05u, 0x00u, 0xaau, 0xbbu}) longrec.push_back(c);
    WriteBytes(src + "/TPOBJ_DISAMCTXT.LONG.raw", longrec);
    // The size is right for one 32-bit cell, so it is the width alone that rules this record out.
    WriteBytes(src + "/TPOBJ_DISAMCTXT.WIDTH.raw", Le32s({1, 32, 0}));
    std::string path = dir.Path("ctxt_dic.dat");
    ASSERT_EQ(Build(src, path), 0);
    testing::internal::CaptureStderr();
    Loaded l(path, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    // A damaged record does not fail the load; the table is left out and the rest of the database
    // is usable.
    ASSERT_EQ(l.rc, 1);
    // The first number is the size of the record, the second the size its header calls for: 8 + 2
    // = 10 against 12 for the long one. The spelling must match the library's message.
    EXPECT_NE(err.find("unmatched size for disamxtxt: 12 10\n"), std::string::npos);
    EXPECT_NE(err.find("unmatched size for disamxtxt: 16 2000008\n"), std::string::npos);
    auto *text = static_cast<MVTP_disamctxt *>(MVTP_tpdb_get_tpdata(l.db, "TPOBJ_DISAMCTXT:DEFAULT"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(MVTP_disamctxt_lookup(text, 0, 1), -20);
    // The average of 7 and 9, worked out by the builder and read back from the stored last column.
    EXPECT_EQ(MVTP_disamctxt_lookup(text, 1, -1), 8);
    auto *narrow = static_cast<MVTP_disamctxt *>(MVTP_tpdb_get_tpdata(l.db, "TPOBJ_DISAMCTXT:BYTES"));
    ASSERT_NE(narrow, nullptr);
    // The four bytes cover both ends of the signed range: ff is -1, 7f is 127 and 80 is -128. Read
    // as unsigned, the first and third would be 255 and 128.
    EXPECT_EQ(MVTP_disamctxt_lookup(narrow, 0, 0), -1);
    EXPECT_EQ(MVTP_disamctxt_lookup(narrow, 0, 1), 127);
    EXPECT_EQ(MVTP_disamctxt_lookup(narrow, 1, 0), -128);
    EXPECT_EQ(MVTP_disamctxt_lookup(narrow, 1, 1), 1);
    // Both refused records are looked up like absent ones and give null.
    EXPECT_EQ(MVTP_tpdb_get_tpdata(l.db, "TPOBJ_DISAMCTXT:SHORT"), nullptr);
    EXPECT_EQ(MVTP_tpdb_get_tpdata(l.db, "TPOBJ_DISAMCTXT:WIDTH"), nullptr);
    auto *longer = static_cast<MVTP_disamctxt *>(MVTP_tpdb_get_tpdata(l.db, "TPOBJ_DISAMCTXT:LONG"));
    ASSERT_NE(longer, nullptr);
    EXPECT_EQ(MVTP_disamctxt_lookup(longer, 0, 0), 5);
}

// Tables of a real language's size are kept as the record stores them (mapped from the
// file): every cell, and the record written back from a loaded table, must be the stored
// ones, at both widths and at a record that does not start on a page.
TEST(DISAMCTXT_SUITE, LargeTablesAnswerFromTheirStoredCells) {
    ScratchDir dir;
    std::string src = dir.Path("src");
    ASSERT_EQ(testsupport::RunCommand("mkdir " + Quote(src)), 0);
    struct Case {
        const char *name;
        int n, width;
    } cases[] = {{"WIDE", 150, 16}, {"NARROW", 211, 8}, {"SMALL", 3, 16}};
    // The multipliers are odd, so values do not repeat within 256 or 65536 cells and a read from a
    // neighbouring cell shows up. Subtracting half the range gives negative cells too: with 16
    // bits, cell 0 is -32768 and cell 1 is -24849.
    auto cell = [](int i, int width) { return width == 8 ? (i * 37) % 256 - 128 : (i * 7919) % 65536 - 32768; };
    std::vector<Bytes> records;
    for (const Case &c : cases) {
        Bytes b = Le32s({static_cast<uint32_t>(c.n), static_cast<uint32_t>(c.width)});
        for (int i = 0; i < c.n * c.n; ++i) {
            b.push_back(static_cast<uint8_t>(cell(i, c.width) & 0xff));
            // The low byte comes first, and only 16-bit cells have a second one.
            if (c.width == 16) b.push_back(static_cast<uint8_t>((cell(i, c.width) >> 8) & 0xff));
        }
        WriteBytes(src + "/TPOBJ_DISAMCTXT." + c.name + ".raw", b);
        // Kept in the order of cases, since the loop below pairs the two by index.
        records.push_back(b);
    }
    std::string path = dir.Path("large_dic.dat");
    ASSERT_EQ(Build(src, path), 0);
    Loaded l(path, nullptr);
    ASSERT_EQ(l.rc, 1);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case &c = cases[k];
        auto *t = static_cast<MVTP_disamctxt *>(MVTP_tpdb_get_tpdata(l.db, (std::string("TPOBJ_DISAMCTXT:") + c.name).c_str()));
        ASSERT_NE(t, nullptr) << c.name;
        // The 10 only separates the small case from the two large ones; it is not the size at
        // which the library starts to map.
        EXPECT_EQ(t->stored.map != nullptr, c.n > 10) << c.name;  // only a large table is mapped
        // Mismatches are counted, so that a broken table gives one failure instead of tens of
        // thousands.
        int wrong = 0;
        for (int a = 0; a < c.n; ++a)
            for (int b = 0; b < c.n; ++b) wrong += MVTP_disamctxt_lookup(t, a, b) != cell(a * c.n + b, c.width);
        EXPECT_EQ(wrong, 0) << c.name;
        // A second class of -1 in the last row reads the very last cell, number 22499 for the side
        // of 150, where an error in the extent of the mapping would show.
        EXPECT_EQ(MVTP_disamctxt_lookup(t, c.n - 1, -1), cell(c.n * c.n - 1, c.width)) << c.name;
        EXPECT_EQ(MVTP_disamctxt_lookup(t, c.n, 0), MVTP_DISAMCTXT_NONE) << c.name;
        std::vector<char> out(static_cast<size_t>(MVTP_disamctxt_write(t, nullptr, nullptr)));
        ASSERT_EQ(out.size(), records[k].size()) << c.name;
        ASSERT_EQ(MVTP_disamctxt_write(t, out.data(), nullptr), 1);
        // The 8-bit table must be written back as 8-bit cells, not widened to 16.
        EXPECT_EQ(Bytes(out.begin(), out.end()), records[k]) << c.name;
    }
}
#endif

TEST(DISAMCTXT_SUITE, HeaderSourceGivesTheDatabaseItsLanguage) {
    ScratchDir dir;
    std::string src = dir.Path("src");
    ASSERT_EQ(testsupport::RunCommand("mkdir " + Quote(src)), 0);
    // The comment line and the run of blanks before JP are part of the test: neither may reach the
    // header values.
    WriteText(src + "/TPOBJ_HEADER.DEFAULT.map", "# a test language\nLANGUAGE ja\nREGION   JP\n");
    WriteText(src + "/TPOBJ_CONFIG.DEFAULT.xml", "<tpconfig/>");
    std::string path = dir.Path("header_dic.dat");
    ASSERT_EQ(Build(src, path), 0);
    {
        Loaded l(path, nullptr);
        ASSERT_EQ(l.rc, 1);
        // The third argument is the length of the key.
        EXPECT_STREQ(MVTP_tpdb_header_val(l.db, "LANGUAGE", 8), "ja");
        EXPECT_STREQ(MVTP_tpdb_header_val(l.db, "REGION", 6), "JP");
        // The header source only feeds the header; it does not become an object of its own.
        EXPECT_EQ(MVTP_str2str_lookup(l.db->index, "TPOBJ_HEADER:DEFAULT", -1), nullptr);
    }
    // A key without a value fails the whole build. The configuration source is still in place, so
    // this line is the only difference from the build that succeeded.
    WriteText(src + "/TPOBJ_HEADER.DEFAULT.map", "LANGUAGE\n");
    EXPECT_NE(Build(src, dir.Path("bad_dic.dat")), 0);
}
