// The database file tools: header, index, offsets and search on files tpdb_build wrote;
// extracting objects; rewriting a database with an object replaced, added or deleted, and
// loading the result; the result codes of damaged and missing files.
#include "tpdb_fixture.h"

#include <mvtp/tpdb_io.h>

#include <filesystem>

#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

using namespace tpdb_test;
using testsupport::ScratchDir;

#if MVTP_READ_ENGINE_RECORD
// The suite name follows the read engine, so the same tests report under two names and a failure
// shows which build it came from.
#define IO_SUITE TpdbToolsEngine
#else
#define IO_SUITE TpdbToolsStdio
#endif

namespace {

// Takes size bytes rather than stopping at a NUL, since search results hold several NUL-terminated
// names. A null buffer becomes "(null)", which keeps it apart from an empty buffer in the
// comparisons below.
std::string Text(const MVTP_fixedbuf *b) { return b ? std::string(b->buf, b->size) : std::string("(null)"); }

std::string FileText(const std::string &path) {
    Bytes b = testsupport::ReadFile(path);
    return std::string(b.begin(), b.end());
}

// Gives the object's bytes, or "code N" when extraction fails, so one string comparison covers
// both outcomes.
std::string Extracted(const std::string &db, const std::string &name, const ScratchDir &dir) {
    std::string out = dir.Path("extracted");
    // Every call writes to the same path. Removing the earlier file first keeps a previous
    // object's bytes from being read as this one's.
    std::remove(out.c_str());
    int rc = MVTP_tpdb_obj_extract(db.c_str(), name.c_str(), out.c_str());
    return rc == 0 ? FileText(out) : "code " + std::to_string(rc);
}

// name -> bytes of every object in the index.
std::vector<std::pair<std::string, std::string>> Objects(const std::string &db, const ScratchDir &dir) {
    std::vector<std::pair<std::string, std::string>> out;
    // An empty type and null filters match every name, in index order; the tests that compare
    // whole lists depend on that order.
    MVTP_fixedbuf *names = MVTP_tpdb_io_search(db.c_str(), "", nullptr, nullptr, nullptr, nullptr);
    // The names lie back to back, each with its NUL, and size counts the last NUL too.
    // "TPOBJ_ABBREV:DEFAULT" has 20 characters, so the next name starts 21 bytes on. A null result
    // gives an empty list.
    for (int at = 0; names && at < names->size; at += static_cast<int>(std::strlen(names->buf + at)) + 1)
        out.emplace_back(names->buf + at, Extracted(db, names->buf + at, dir));
    MVTP_fixedbuf_delete(names);
    return out;
}

}  // namespace

TEST(IO_SUITE, HeaderIndexOffsetsAndSearch) {
    ScratchDir dir;
    std::string db = dir.Path("small_dic.dat");
    ASSERT_EQ(Build(SourceDir("small"), db), 0);
    MVTP_fixedbuf *header = MVTP_tpdb_io_get_header(db.c_str());
    ASSERT_NE(header, nullptr);
    std::string h = Text(header);
    // rfind with position 0 can match only at the start, so this is a prefix test; the size that
    // follows is left open because it depends on the source files.
    EXPECT_EQ(h.rfind("2\nSTART_SIZE = 29\nMAINDB_SIZE = ", 0), 0u) << h;
    // The length of the header text is needed after the buffer is gone: every offset below is
    // counted from it.
    int lh = header->size;
    MVTP_fixedbuf_delete(header);

    MVTP_fixedbuf *index = MVTP_tpdb_io_get_index(db.c_str());
    // The first record starts after 29 bytes of start data, the 4-byte length of the header text
    // and the text itself, hence 33 + lh. The leading 3 is the number of objects.
    std::string first = "3\nTPOBJ_ABBREV:DEFAULT = " + std::to_string(33 + lh) + "\n";
    EXPECT_EQ(Text(index).rfind(first, 0), 0u) << Text(index);
    MVTP_fixedbuf_delete(index);

    FILE *f = std::fopen(db.c_str(), "rb");
    EXPECT_EQ(MVTP_tpdb_io_offset(f, "TPOBJ_ABBREV:DEFAULT"), 33 + lh);
    // The first record takes 14 bytes: a 4-byte length and the ten bytes of "abbrev0123".
    EXPECT_EQ(MVTP_tpdb_io_offset(f, "TPOBJ_CONFIG:DEFAULT"), 33 + lh + 14);
    EXPECT_EQ(MVTP_tpdb_io_offset(f, "TPOBJ_CONFIG:DEF"), 0);  // a part of a name is no name
    EXPECT_EQ(MVTP_tpdb_io_fpseek(f, "TPOBJ_NOSUCH:Y"), nullptr);
    // The seek hands back the same stream, placed at the record's length word and not at its data;
    // the read below relies on that.
    ASSERT_EQ(MVTP_tpdb_io_fpseek(f, "TPOBJ_ABBREV:DEFAULT"), f);
    int32_t n = 0;
    ASSERT_EQ(std::fread(&n, 4, 1, f), 1u);
    EXPECT_EQ(n, 10);
    std::fclose(f);

    f = MVTP_tpdb_io_fp(db.c_str(), "TPOBJ_NOSUCH:X");
    ASSERT_NE(f, nullptr);
    // Again the position of a length word. The configuration record before it takes its file size
    // plus 5: four bytes of length and the NUL that the build adds to the text.
    EXPECT_EQ(std::ftell(f), 33 + lh + 14 + static_cast<long>(FileText(SourceDir("small") + "/TPOBJ_CONFIG.DEFAULT.xml").size()) + 5);
    std::fclose(f);
    EXPECT_EQ(MVTP_tpdb_io_fp(dir.Path("absent").c_str(), "TPOBJ_NOSUCH:X"), nullptr);

    struct Case {
        const char *type, *f1, *f2;
        // The expected names contain NULs, so each string is built with an explicit length; a
        // plain literal would end at the first one. For the full list that is 21 + 21 + 15 = 57
        // bytes. A new object in the small sources changes these counts.
        std::string names;
    } cases[] = {
        {"", nullptr, nullptr, std::string("TPOBJ_ABBREV:DEFAULT\0TPOBJ_CONFIG:DEFAULT\0TPOBJ_NOSUCH:X\0", 57)},
        {"CONF", nullptr, nullptr, std::string("TPOBJ_CONFIG:DEFAULT\0", 21)},
        {"TPOBJ", "EF", "ULT", std::string("TPOBJ_ABBREV:DEFAULT\0TPOBJ_CONFIG:DEFAULT\0", 42)},
        {"TPOBJ", "X", nullptr, std::string("TPOBJ_NOSUCH:X\0", 15)},
        {"DEFAULT", nullptr, nullptr, ""},  // the type filter looks at the type only
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.type);
        MVTP_fixedbuf *found = MVTP_tpdb_io_search(db.c_str(), c.type, c.f1, c.f2, nullptr, nullptr);
        // A search that finds nothing must give an empty buffer and not null, which Text would
        // turn into "(null)".
        EXPECT_EQ(Text(found), c.names);
        MVTP_fixedbuf_delete(found);
    }
}

TEST(IO_SUITE, ExtractGivesTheObjectsBytes) {
    ScratchDir dir;
    std::string db = dir.Path("small_dic.dat");
    ASSERT_EQ(Build(SourceDir("small"), db), 0);
    EXPECT_EQ(Extracted(db, "TPOBJ_ABBREV:DEFAULT", dir), "abbrev0123");
    // A text object is stored with a closing NUL, and extraction keeps it, so the result is one
    // byte longer than the source file.
    EXPECT_EQ(Extracted(db, "TPOBJ_CONFIG:DEFAULT", dir), FileText(SourceDir("small") + "/TPOBJ_CONFIG.DEFAULT.xml") + '\0');
    EXPECT_EQ(Extracted(db, "TPOBJ_NOSUCH:X", dir), "twenty bytes of data");
    // The full name is needed: the type without ":X" counts as not found, code 6.
    EXPECT_EQ(Extracted(db, "TPOBJ_NOSUCH", dir), "code 6");
    // Code 4 stands for an output that cannot be created, code 1 for a database that cannot be
    // opened.
    EXPECT_EQ(MVTP_tpdb_obj_extract(db.c_str(), "TPOBJ_NOSUCH:X", dir.Path("no/dir/out").c_str()), 4);
    EXPECT_EQ(MVTP_tpdb_obj_extract(dir.Path("absent").c_str(), "TPOBJ_NOSUCH:X", dir.Path("out").c_str()), 1);
}

TEST(IO_SUITE, ModifiedDatabasesLoadWithTheirObjectsInPlace) {
    ScratchDir dir;
    std::string db = dir.Path("small_dic.dat"), out = dir.Path("out_dic.dat"), obj = dir.Path("obj");
    ASSERT_EQ(Build(SourceDir("small"), db), 0);
    // Index order puts the abbreviations at 0, the configuration at 1 and TPOBJ_NOSUCH:X at 2; the
    // expected lists below use these positions.
    auto before = Objects(db, dir);
    std::string config = FileText(SourceDir("small") + "/TPOBJ_CONFIG.DEFAULT.xml") + '\0';
    WriteText(obj, "fourteen bytes");

    struct Case {
        const char *what;
        // Any non-null value selects the file at obj; the "x" itself is not used as a path.
        const char *object;  // null deletes
        std::string name;
        std::vector<std::pair<std::string, std::string>> after;
        int maindb;
    } cases[] = {
        {"replace 10 bytes by 14", "x", "TPOBJ_ABBREV:DEFAULT",
         {{"TPOBJ_ABBREV:DEFAULT", "fourteen bytes"}, before[1], before[2]}, 0},
        {"delete the first", nullptr, "TPOBJ_ABBREV:DEFAULT", {before[1], before[2]}, 0},
        {"delete the last", nullptr, "TPOBJ_NOSUCH:X", {before[0], before[1]}, 0},
        {"add", "x", "TPOBJ_NEW:Y", {before[0], before[1], before[2], {"TPOBJ_NEW:Y", "fourteen bytes"}}, 0},
        {"add a name inside a longer one", "x", "TPOBJ_NOSUCH:", {before[0], before[1], before[2],
                                                                 {"TPOBJ_NOSUCH:", "fourteen bytes"}}, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the unchanged db and overwrites out, so the cases do not build on
        // one another.
        ASSERT_EQ(MVTP_tpdb_obj_modify(c.object ? obj.c_str() : nullptr, c.name.c_str(), db.c_str(), out.c_str()), 0);
        // The order counts as well as the bytes: a replaced object keeps its place, an added one
        // goes to the end, and a deletion closes the gap.
        EXPECT_EQ(Objects(out, dir), c.after);
        int main = 0;
        // MAINDB_SIZE covers the 4-byte length of each record as well as its data, so a 14-byte
        // object adds 18.
        for (auto &o : c.after) main += static_cast<int>(o.second.size()) + 4;
        MVTP_fixedbuf *header = MVTP_tpdb_io_get_header(out.c_str());
        EXPECT_NE(Text(header).find("MAINDB_SIZE = " + std::to_string(main) + "\n"), std::string::npos);
        MVTP_fixedbuf_delete(header);
        // The loader reads the rewritten file and its configuration object.
        Loaded l(out, nullptr);
        EXPECT_EQ(l.rc, 1);
        auto *text = static_cast<const char *>(MVTP_tpdb_get_tpdata(l.db, "TPOBJ_CONFIG:DEFAULT"));
        // Building a string from the pointer drops the closing NUL, so it is put back before
        // comparing with config. A missing object gives "", which cannot match.
        EXPECT_EQ(text ? std::string(text) + '\0' : "", config);
    }

    // Deleting the only object leaves an empty database.
    std::string one = dir.Path("one_dic.dat"), empty = dir.Path("empty_dic.dat");
    ASSERT_EQ(MVTP_tpdb_obj_modify(nullptr, "TPOBJ_ABBREV:DEFAULT", db.c_str(), one.c_str()), 0);
    // Input and output are the same file here, so the tool must have finished with the old
    // contents before it replaces them.
    ASSERT_EQ(MVTP_tpdb_obj_modify(nullptr, "TPOBJ_NOSUCH:X", one.c_str(), one.c_str()), 0);
    ASSERT_EQ(MVTP_tpdb_obj_modify(nullptr, "TPOBJ_CONFIG:DEFAULT", one.c_str(), empty.c_str()), 0);
    MVTP_fixedbuf *index = MVTP_tpdb_io_get_index(empty.c_str());
    // The index text starts with its count, and an empty database has nothing after it.
    EXPECT_EQ(Text(index), "0\n");
    MVTP_fixedbuf_delete(index);
    // Adding to an empty database puts the record right after the header.
    ASSERT_EQ(MVTP_tpdb_obj_modify(obj.c_str(), "TPOBJ_NEW:Y", empty.c_str(), one.c_str()), 0);
    MVTP_fixedbuf *header = MVTP_tpdb_io_get_header(one.c_str());
    index = MVTP_tpdb_io_get_index(one.c_str());
    // The single record is 4 + 14 = 18 bytes.
    EXPECT_EQ(Text(header), "2\nSTART_SIZE = 29\nMAINDB_SIZE = 18\n");
    // This header text is 35 bytes long, so the record is expected at 33 + 35 = 68. The header
    // buffer must stay alive until this line has read its size.
    EXPECT_EQ(Text(index), "1\nTPOBJ_NEW:Y = " + std::to_string(33 + header->size) + "\n");
    MVTP_fixedbuf_delete(header);
    MVTP_fixedbuf_delete(index);
}

TEST(IO_SUITE, DamagedMissingAndUnwritableFilesGiveTheirCodes) {
    ScratchDir dir;
    std::string db = dir.Path("small_dic.dat"), out = dir.Path("out_dic.dat"), obj = dir.Path("obj");
    ASSERT_EQ(Build(SourceDir("small"), db), 0);
    WriteText(obj, "bytes");
    Bytes good = testsupport::ReadFile(db);
    Bytes magic = good;
    magic[0] = 'X';
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("magic"), magic));
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("swapped"), OtherByteOrder(good)));
    // The index is at the end of the file, so dropping three bytes damages it and leaves the
    // records whole.
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("cut"), Bytes(good.begin(), good.end() - 3)));
    Bytes record = good;
    // The length word sits in the four bytes before the data.
    size_t at = FileText(db).find("abbrev0123") - 4;
    // This is the high byte of a little-endian length, which turns 10 into 0x7f00000a, about 2.1
    // billion.
    record[at + 3] = 0x7f;  // the first record's length runs past the index
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("record"), record));

    std::string longname(101, 'N');
    struct Case {
        const char *what;
        const char *object;
        std::string name, db, out;
        // The code tells the failures apart: 1 covers a bad name as well as a missing database, 2
        // the output, 3 the object file, 5 the magic, 6 a name that is not there, 7 the byte
        // order, and 8 an index or record that does not fit the file.
        int code;
    } cases[] = {
        {"name too long", nullptr, longname, db, out, 1},
        {"name with a blank", obj.c_str(), "TPOBJ_A:B C", db, out, 1},
        {"no database", nullptr, "TPOBJ_NOSUCH:X", dir.Path("absent"), out, 1},
        {"output directory missing", obj.c_str(), "TPOBJ_NOSUCH:X", db, dir.Path("no/dir/out"), 2},
        {"object file missing", "/nonexistent/object", "TPOBJ_NOSUCH:X", db, out, 3},
        {"wrong magic", nullptr, "TPOBJ_NOSUCH:X", dir.Path("magic"), out, 5},
        {"nothing to delete", nullptr, "TPOBJ_NOSUCH:Y", db, out, 6},
        {"other byte order", nullptr, "TPOBJ_NOSUCH:X", dir.Path("swapped"), out, 7},
        {"cut index", nullptr, "TPOBJ_NOSUCH:X", dir.Path("cut"), out, 8},
        {"record beyond the index", obj.c_str(), "TPOBJ_ABBREV:DEFAULT", dir.Path("record"), out, 8},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MVTP_tpdb_obj_modify(c.object, c.name.c_str(), c.db.c_str(), c.out.c_str()), c.code);
        // All but one of the cases share this path and none may create it, so a file left by one
        // case would also fail the cases after it.
        EXPECT_TRUE(testsupport::ReadFile(out).empty());  // no output, not even a part of one
    }
    // Extraction uses the same numbers as modification for these four kinds of damage.
    EXPECT_EQ(Extracted(dir.Path("magic"), "TPOBJ_NOSUCH:X", dir), "code 5");
    EXPECT_EQ(Extracted(dir.Path("swapped"), "TPOBJ_NOSUCH:X", dir), "code 7");
    EXPECT_EQ(Extracted(dir.Path("cut"), "TPOBJ_NOSUCH:X", dir), "code 8");
    EXPECT_EQ(Extracted(dir.Path("record"), "TPOBJ_ABBREV:DEFAULT", dir), "code 8");
    // The text tools have no result code; they answer damage with null.
    EXPECT_EQ(MVTP_tpdb_io_get_header(dir.Path("magic").c_str()), nullptr);
    EXPECT_EQ(MVTP_tpdb_io_get_index(dir.Path("cut").c_str()), nullptr);

    // A file of the other byte order is still read, swapped, by the text tools.
    MVTP_fixedbuf *a = MVTP_tpdb_io_get_header(db.c_str()), *b = MVTP_tpdb_io_get_header(dir.Path("swapped").c_str());
    EXPECT_EQ(Text(a), Text(b));
    MVTP_fixedbuf_delete(a);
    MVTP_fixedbuf_delete(b);
    FILE *f = std::fopen(dir.Path("swapped").c_str(), "rb");
    // The word at byte 29 is the length of the header text. It is read from the unswapped copy,
    // because swapping changes the order of bytes within numbers and not where the records lie.
    EXPECT_EQ(MVTP_tpdb_io_offset(f, "TPOBJ_ABBREV:DEFAULT"), 33 + static_cast<int>(Le32(good, 29)));
    std::fclose(f);
}

// A write that falls short (here: the file size limit) is reported and leaves the output
// as it was, with no temporary file beside it.
TEST(IO_SUITE, AShortWriteKeepsThePreviousOutput) {
    ScratchDir dir;
    std::string db = dir.Path("small_dic.dat"), out = dir.Path("out_dic.dat");
    ASSERT_EQ(Build(SourceDir("small"), db), 0);
    WriteText(out, "previous");
    // By default, going over the file size limit kills the process. With the signal ignored the
    // write fails with an error instead, which is the path under test.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{}, small{};
    getrlimit(RLIMIT_FSIZE, &old);
    small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Results are kept in variables and checked once the limit is restored. A failing ASSERT in
    // between would leave the test early with the limit still in force, and the test's own log
    // could hit it too.
    int modify = MVTP_tpdb_obj_modify(nullptr, "TPOBJ_NOSUCH:X", db.c_str(), out.c_str());
    int extract = MVTP_tpdb_obj_extract(db.c_str(), "TPOBJ_CONFIG:DEFAULT", out.c_str());
    MVTP_tpdb *w = MVTP_tpdb_new(nullptr);
    // 200 bytes of data make sure that the serialised file cannot fit in 64.
    MVTP_tpobj_serialisequeue(w, MVTP_fixedbuf_new(200), "TPOBJ_X:A");
    int serial = MVTP_tpdb_write_serial(w, out.c_str());
    MVTP_tpdb_delete(w);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(modify, 9);
    EXPECT_EQ(extract, 9);
    // Unlike the two object tools, this writer reports failure as 0.
    EXPECT_EQ(serial, 0);
    EXPECT_EQ(FileText(out), "previous");
    int files = 0;
    for (auto &e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    // A temporary file left behind by any of the three calls would make this 3 or more.
    EXPECT_EQ(files, 2);  // the database and the output
}
