// The database object: files written by tpdb_build load their configured objects, a file
// of the other byte order loads by swapping, damaged files fail or lose only what is
// damaged, and the write queue lays records out as the header and index say.
#include "tpdb_fixture.h"

#include <mvtp/abbrev.h>

#include <mvtp/io.h>

#include <string>
#include <vector>

using namespace tpdb_test;
using testsupport::ScratchDir;

#if MVTP_READ_ENGINE_RECORD
// The same tests are compiled for two ways of reading records; separate suite names keep their
// results apart.
#define TPDB_SUITE TpdbEngine
#else
#define TPDB_SUITE TpdbStdio
#endif

namespace {

// The message types the logger is expected to be called with. Each is matched together with a
// piece of the message text.
constexpr int kCantRead = 4, kEndian = 6, kBadObject = 7, kConfigError = 9, kMessage = 10, kMissing = 11;

std::string Built(const ScratchDir &dir) {
    std::string path = dir.Path("small_dic.dat");
    // EXPECT rather than ASSERT, because an ASSERT can only be used in a function that returns
    // void. A failed build therefore shows here first and again in the test that loads the file.
    EXPECT_EQ(Build(SourceDir("small"), path), 0);
    return path;
}

std::string FileText(const std::string &path) {
    Bytes b = testsupport::ReadFile(path);
    // Built from the byte range and not from a C string, so the NULs of a binary database file are
    // kept and positions in the string are file positions.
    return std::string(b.begin(), b.end());
}

}  // namespace

TEST(TPDB_SUITE, LoadsTheObjectsOfTheConfiguredPrefixesAndSkipsThoseWithoutLoader) {
    ScratchDir dir;
    std::string path = Built(dir);
    Loaded l(path, StoringConfig(dir.path(), "TPOBJ_CONFIG: TPOBJ_ABBREV: TPOBJ_NOSUCH:").c_str());
    ASSERT_EQ(l.rc, 1);
    auto *text = static_cast<const char *>(MVTP_tpdb_get_tpdata(l.db, "TPOBJ_CONFIG:DEFAULT"));
    ASSERT_NE(text, nullptr);
    // The left side is a C string, so this also shows that the loaded text ends with a NUL exactly
    // where the source file ends.
    EXPECT_EQ(text, FileText(SourceDir("small") + "/TPOBJ_CONFIG.DEFAULT.xml"));
    EXPECT_TRUE(l.Reported(kMessage, "Loading : TPOBJ_CONFIG:DEFAULT"));
    // A damaged object (an empty abbreviation record), and a type the registry does not
    // know, are skipped.
    EXPECT_EQ(MVTP_tpdb_get_tpdata(l.db, "TPOBJ_ABBREV:DEFAULT"), nullptr);
    EXPECT_TRUE(l.Reported(kBadObject, "Damaged object : TPOBJ_ABBREV:DEFAULT"));
    EXPECT_TRUE(l.Reported(kBadObject, "Can't find io load for object : TPOBJ_NOSUCH:X"));
    EXPECT_EQ(MVTP_tpdb_get_tpdata(l.db, "TPOBJ_ABBREV:CUSTOM"), nullptr);
    EXPECT_EQ(MVTP_tpdb_get_tpdata(nullptr, "TPOBJ_CONFIG:DEFAULT"), nullptr);
    // Objects follow the header in file-name order: ABBREV (10), CONFIG, NOSUCH (20).
    int config = static_cast<int>(FileText(SourceDir("small") + "/TPOBJ_CONFIG.DEFAULT.xml").size()) + 1;
    // Each record is a 4-byte length word plus its content: 10 + 4 = 14 for ABBREV, config + 4,
    // and 20 + 4 = 24 for NOSUCH. With a source text of 100 characters, config is 101 with its NUL
    // and the sum is 14 + 105 + 24 = 143.
    EXPECT_STREQ(MVTP_tpdb_header_val(l.db, "MAINDB_SIZE", -1), std::to_string(14 + config + 4 + 24).c_str());
    EXPECT_STREQ(MVTP_tpdb_header_val(l.db, "START_SIZE", -1), "29");
    // The header's length word is at byte 29 and its text at 33, so the first record starts at 33
    // plus the header's length. The index follows the last record.
    EXPECT_EQ(MVTP_str2str_lookup(l.db->index, "TPOBJ_ABBREV:DEFAULT", -1), std::to_string(33 + l.db->header->len));
    EXPECT_EQ(MVTP_header_index_offset(l.db->header), 33 + l.db->header->len + 14 + config + 4 + 24);

    MVTP_tpdb_log_index(l.db);
    // The index lists what the file holds, so an object that could not be loaded still appears in
    // it.
    EXPECT_TRUE(l.Reported(kMessage, "TP object/offset : TPOBJ_NOSUCH:X = "));
}

TEST(TPDB_SUITE, TheStoredConfigurationOverridesTheDefaultsWhenNoFileIsGiven) {
    ScratchDir dir;
    Loaded l(Built(dir), nullptr);
    ASSERT_EQ(l.rc, 1);
    // The built-in default for this key is INFO, so ERROR can only have come from the
    // configuration stored in the file.
    EXPECT_STREQ(MVTP_configsettings_lookup(l.db->settings, "log", 3, "loglevel", 8), "ERROR");
    EXPECT_STREQ(MVTP_configsettings_lookup(l.db->settings, "log", 3, "logname", 7), "tpdb");
    // The default prefixes of both library versions include the configuration.
    int prefixes = MVTP_strarray_sz(l.db->tpdata);
    // A change to the default prefix list of either build has to be matched here.
    EXPECT_EQ(prefixes, MVTP_OLDER_VERSION ? 19 : 21);
    EXPECT_NE(MVTP_tpdb_get_tpdata(l.db, "TPOBJ_CONFIG:DEFAULT"), nullptr);
}

TEST(TPDB_SUITE, AFileOfTheOtherByteOrderLoadsBySwapping) {
    ScratchDir dir;
    std::string path = Built(dir), swapped = dir.Path("swapped_dic.dat");
    // The rewritten file has the same content with its words in the other order, so the text
    // loaded from it must equal the one from the untouched source.
    ASSERT_TRUE(testsupport::WriteFile(swapped, OtherByteOrder(testsupport::ReadFile(path))));
    Loaded l(swapped, StoringConfig(dir.path(), "TPOBJ_CONFIG:").c_str());
    ASSERT_EQ(l.rc, 1);
    // The message reports the machine and not the file, so this line expects the tests to run on a
    // little-endian one.
    EXPECT_TRUE(l.Reported(kEndian, "System littleendian:(1-True 0-False) : 1"));
    auto *text = static_cast<const char *>(MVTP_tpdb_get_tpdata(l.db, "TPOBJ_CONFIG:DEFAULT"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text, FileText(SourceDir("small") + "/TPOBJ_CONFIG.DEFAULT.xml"));
}

TEST(TPDB_SUITE, AMissingFileOrAWrongMagicFailsTheLoad) {
    ScratchDir dir;
    std::string config = StoringConfig(dir.path(), "TPOBJ_CONFIG:");
    {
        Loaded l(dir.Path("absent_dic.dat"), config.c_str());
        EXPECT_EQ(l.rc, 0);
        // The file is absent, so the load ends before any configured object is looked for.
        EXPECT_TRUE(l.Reported(kCantRead, "Can't open file"));
    }
    Bytes b = testsupport::ReadFile(Built(dir));
    // Changes one bit of the fourth byte, which lies inside the 25-byte magic. The rest of the
    // file is intact, so only the magic can be the reason for the refusal.
    b[3] ^= 0x20;
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("bad_dic.dat"), b));
    Loaded l(dir.Path("bad_dic.dat"), config.c_str());
    EXPECT_EQ(l.rc, 0);
    EXPECT_TRUE(l.Reported(kCantRead, "Not a milvoran tpdb file : " + dir.Path("bad_dic.dat")));
    // A null database is refused with 0 as well.
    EXPECT_EQ(MVTP_tpdb_load(nullptr, "x"), 0);
}

// Each damage either fails the load or loses the damaged object; nothing is read outside
// the file or outside an object's record (the sanitizers watch every case).
TEST(TPDB_SUITE, DamagedLengthsAndOffsetsNeverReadOutsideTheirRecords) {
    ScratchDir dir;
    std::string path = Built(dir), config = StoringConfig(dir.path(), "TPOBJ_CONFIG: TPOBJ_ABBREV:");
    Bytes good = testsupport::ReadFile(path);
    std::string text(good.begin(), good.end());
    // Header length, from the word at byte 29. The cases use it to cut the file at a chosen place
    // behind the header.
    uint32_t lh = Le32(good, 29);
    // The word in front of a text is its record's length, so stepping back 4 bytes from the text
    // gives the place to damage.
    size_t config_at = text.find("<dbconfig>") - 4;
    // Searched from the end, since the index is the last part of the file. Its text starts with
    // the number of entries, here 3, and its length word comes right before that.
    size_t index_at = text.rfind("3\nTPOBJ_ABBREV") - 4;
    // 23 is the length of the searched text, so num is the first digit of the offset, which runs
    // to the end of the line.
    size_t num = text.find("TPOBJ_CONFIG:DEFAULT = ") + 23;
    std::string offset = text.substr(num, text.find('\n', num) - num);
    // Takes the file by value, so every case damages a fresh copy. Bytes go in lowest first:
    // 0x10000 is stored as 00 00 01 00, matching the little-endian file the build wrote.
    auto put = [](Bytes b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        return b;
    };
    // Edits the first match in a copy of the whole file; positions behind it shift when the two
    // texts differ in length.
    auto replace = [&](const std::string &from, const std::string &to) {
        std::string t = text;
        t.replace(t.find(from), from.size(), to);
        return Bytes(t.begin(), t.end());
    };
    // rc is the result of the whole load and config_loads says whether the configuration object
    // survived it. Damage to the header, the index or the file's length fails everything, while
    // damage to one record or its offset costs only that object. The case with an offset inside
    // the header pads with zeros to the old number of digits: 123 becomes 030, so nothing else in
    // the file moves.
    struct Case {
        const char *what;
        Bytes bytes;
        int rc;
        bool config_loads;
    } cases[] = {
        {"header length beyond the file", put(good, 29, 0x7ffffff0), 0, false},
        {"negative header length", put(good, 29, 0xfffffff0), 0, false},
        {"index length beyond the file", put(good, index_at, 1000000), 0, false},
        {"main size beyond the file", replace("MAINDB_SIZE = ", "MAINDB_SIZE = 9"), 0, false},
        {"object length beyond its record area", put(good, config_at, 0x10000), 1, false},
        {"negative object length", put(good, config_at, 0x80000000u), 1, false},
        {"object offset inside the header", replace("CONFIG:DEFAULT = " + offset, "CONFIG:DEFAULT = " + std::string(offset.size() - 2, '0') + "30"), 1,
         false},
        {"index count above its lines", replace("3\nTPOBJ_ABBREV", "99\nTPOBJ_ABBREV"), 1, true},
        {"cut inside the index", Bytes(good.begin(), good.end() - 5), 0, false},
        {"cut inside the objects", Bytes(good.begin(), good.begin() + 33 + lh + 20), 0, false},
        {"cut inside the magic", Bytes(good.begin(), good.begin() + 10), 0, false},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::WriteFile(dir.Path("damaged_dic.dat"), c.bytes));
        Loaded l(dir.Path("damaged_dic.dat"), config.c_str());
        EXPECT_EQ(l.rc, c.rc);
        // Also asked after a failed load, where the lookup must simply find nothing.
        EXPECT_EQ(MVTP_tpdb_get_tpdata(l.db, "TPOBJ_CONFIG:DEFAULT") != nullptr, c.config_loads);
        // When only the object is lost, the loss must be reported under its name. When the whole
        // load fails this is not checked.
        if (c.rc == 1 && !c.config_loads) {
            EXPECT_TRUE(l.Reported(kBadObject, "TPOBJ_CONFIG:DEFAULT"));
        }
    }
}

TEST(TPDB_SUITE, CustomFilesArePlainNamesInsideTheDatabaseDirectory) {
    ScratchDir dir;
    std::string path = Built(dir);
    // A name that leads out of the directory is a configuration error and is reported as written.
    // A plain name is joined to the database's directory first, so the missing file is reported
    // with its full path.
    struct Case {
        const char *name;
        int type;
        std::string detail;
    } cases[] = {
        {"../outside.txt", kConfigError, "../outside.txt"},
        {"/etc/passwd", kConfigError, "/etc/passwd"},
        {"missing.txt", kMissing, "Custom abbreviation file : " + dir.Path("missing.txt")},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string more = std::string("<normalise custom_abbreviations='") + c.name + "'/>";
        Loaded l(path, StoringConfig(dir.path(), "TPOBJ_CONFIG:", more).c_str());
        // A custom file that cannot be used does not fail the load; the database just has no
        // custom object.
        ASSERT_EQ(l.rc, 1);
        EXPECT_TRUE(l.Reported(c.type, c.detail));
        EXPECT_EQ(MVTP_tpdb_get_tpdata(l.db, "TPOBJ_ABBREV:CUSTOM"), nullptr);
    }
    // A plain name inside the directory loads as the custom dictionary.
    WriteText(dir.Path("custom.txt"), "Dr 1 doctor\n");
    {
        // The configured prefixes here do not include abbreviations, so the custom dictionary is
        // loaded because of the setting alone.
        Loaded l(path, StoringConfig(dir.path(), "TPOBJ_CONFIG:", "<normalise custom_abbreviations='custom.txt'/>").c_str());
        EXPECT_TRUE(l.Reported(kMessage, "Loading custom abbreviation file : " + dir.Path("custom.txt")));
        int flag = 0;
        // In the line "Dr 1 doctor" the second field comes back as the flag and the rest as the
        // replacement, which keeps its line end.
        EXPECT_STREQ(MVTP_abbdict_lookup(static_cast<MVTP_abbdict *>(MVTP_tpdb_get_tpdata(l.db, "TPOBJ_ABBREV:CUSTOM")),
                                         "Dr", -1, &flag),
                     "doctor\n");
        EXPECT_EQ(flag, 1);
    }
    // The custom lexicon goes by the same rule: a missing file is reported with the directory in
    // front.
    std::string more = "<pronounce custom_lexicon='nolex.txt'/>";
    Loaded l(path, StoringConfig(dir.path(), "TPOBJ_CONFIG:", more).c_str());
    EXPECT_TRUE(l.Reported(kMissing, "Custom lexicon file : " + dir.Path("nolex.txt")));
}

TEST(TPDB_SUITE, QueuedBlocksAreLaidOutAsTheHeaderAndIndexSay) {
    ScratchDir dir;
    MVTP_tpdb *db = MVTP_tpdb_new(nullptr);
    // Contents of 10 and 20 bytes make records of 14 and 24 with their length words, which gives
    // the 38 expected as MAINDB_SIZE.
    ASSERT_EQ(MVTP_tpobj_serialisequeue(db, MVTP_fixedbuf_frombytes("0123456789", 10), "TPOBJ_X:A"), 1);
    ASSERT_EQ(MVTP_tpobj_serialisequeue(db, MVTP_fixedbuf_frombytes("abcdefghijklmnopqrst", 20), "TPOBJ_X:B"), 1);
    // A null buffer is refused. The count of 2 in the written index shows that it left no entry
    // behind.
    EXPECT_EQ(MVTP_tpobj_serialisequeue(db, nullptr, "TPOBJ_X:C"), 0);
    std::string path = dir.Path("queued.dat");
    ASSERT_EQ(MVTP_tpdb_write_serial(db, path.c_str()), 1);
    // Taken after the write, and before the database is deleted, because every position checked
    // below depends on it.
    int lh = db->header->len;
    EXPECT_STREQ(MVTP_tpdb_header_val(db, "MAINDB_SIZE", -1), "38");
    // A path that cannot be written fails and leaves nothing behind.
    EXPECT_EQ(MVTP_tpdb_write_serial(db, dir.Path("no/such/dir/x.dat").c_str()), 0);
    MVTP_tpdb_serial_clear(db);
    MVTP_tpdb_delete(db);

    std::string bytes = FileText(path);
    EXPECT_EQ(bytes.substr(0, 25), MVTP_TPDB_MAGIC);
    // The header text starts with its number of entries, followed by one "key = value" line for
    // each.
    EXPECT_EQ(bytes.substr(33, lh), "2\nSTART_SIZE = 29\nMAINDB_SIZE = 38\n");
    // The 4 skips the record's length word. The second record starts 14 bytes after the first,
    // hence 47 where the first has 33.
    EXPECT_EQ(bytes.substr(33 + lh + 4, 10), "0123456789");
    EXPECT_EQ(bytes.substr(47 + lh + 4, 20), "abcdefghijklmnopqrst");
    // Index offsets point at a record's length word, not at its content.
    std::string index = "2\nTPOBJ_X:A = " + std::to_string(33 + lh) + "\nTPOBJ_X:B = " + std::to_string(47 + lh) + "\n";
    // Compared up to the end of the file, so this also shows that nothing follows the index. The 4
    // is the index's own length word.
    EXPECT_EQ(bytes.substr(33 + lh + 38 + 4), index);
}

TEST(TPDB_SUITE, TheDefaultConfigurationAnswersItsKeys) {
    // With neither a file nor a place to report a missing one, the built-in settings are returned.
    // The caller owns them and deletes them.
    MVTP_configsettings *s = MVTP_tpdb_config_settings(nullptr, nullptr);
    const std::pair<const char *, const char *> keys[] = {
        {"log", "True"},        {"logdir", "."},       {"logname", "tpdb"},      {"loglevel", "INFO"},
        {"logmoduleoutput", "False"}, {"logstore", "False"}, {"logtofile", "False"}, {"logstdout", "False"}};
    for (auto &k : keys) EXPECT_STREQ(MVTP_configsettings_lookup(s, "log", 3, k.first, -1), k.second) << k.first;
    const char *tpdata = MVTP_configsettings_lookup(s, "general", 7, "tpdata", 6);
    ASSERT_NE(tpdata, nullptr);
    // rfind with position 0 can match only at the start, so this tests the first two prefixes and
    // their order.
    EXPECT_EQ(std::string(tpdata).rfind("TPOBJ_ABBREV: TPOBJ_NRULES: ", 0), 0u);
    // The accent tables exist only in the current library, so the prefix must be absent from the
    // older one's defaults.
    EXPECT_EQ(std::string(tpdata).find("TPOBJ_JPACCENT:") != std::string::npos, !MVTP_OLDER_VERSION);
    MVTP_configsettings_delete(s);
    int missing = 0;
    s = MVTP_tpdb_config_settings("/nonexistent/dbconfig.xml", &missing);
    // A missing file sets the flag but still yields usable settings, as the default log level
    // below shows.
    EXPECT_EQ(missing, 1);
    EXPECT_STREQ(MVTP_configsettings_lookup(s, "log", 3, "loglevel", 8), "INFO");
    MVTP_configsettings_delete(s);
}

TEST(TPDB_SUITE, ConfigurationObjectRoundTrip) {
    char text[] = "<dbconfig/>";
    // 11 characters and the NUL make 12, and the buffer below is exactly that size, so a write of
    // one byte more would run past it.
    EXPECT_EQ(MVTP_tpobj_config_write(text, nullptr, nullptr), 12);
    char out[12];
    EXPECT_EQ(MVTP_tpobj_config_write(text, out, nullptr), 1);
    EXPECT_STREQ(out, text);
    // Only the part before the colon decides the type; the object's name after it plays no part,
    // and may be empty as in the index case below.
    EXPECT_EQ(MVTP_tpobj_type("TPOBJ_CONFIG:DEFAULT", -1), TPOBJ_CONFIG);
    EXPECT_EQ(MVTP_tpobj_type("TPOBJ_LEX:DEFAULT", -1), -1);  // no prefix of a longer type
    EXPECT_EQ(MVTP_tpobj_type("TPOBJ_INDEX:", -1), TPOBJ_INDEX);
    // The type's number differs between the two builds, so it should be used by name and not as a
    // literal.
    EXPECT_EQ(TPOBJ_INDEX, MVTP_OLDER_VERSION ? 7 : 8);
}
