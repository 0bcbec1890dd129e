/*
 * Drives the logger with settings built in memory and checks what reaches standard output, the
 * in-memory store and log files. Each test creates the settings, then a logger on them, and
 * deletes the logger first. Output to files also depends on a host directory that is set outside
 * the settings and shared by all loggers, so the tests that set it do so through a scoped guard.
 */
#include "config_fixture.h"

#include <mvtp/logger.h>
#include <platform/test_support.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace {

using testsupport::ReadFile;
using testsupport::ScratchDir;

// Only a default configuration is given, with no user one. The caller deletes the result.
MVTP_configsettings *Settings(const Attrs &log) {
    return MVTP_configsettings_new(LogConfig("dbconfig", log), nullptr);
}

std::string Text(const testsupport::Bytes &b) { return std::string(b.begin(), b.end()); }

// Sets the host's log directory for one scope and clears it on the way out, also when a failed
// ASSERT returns early, so no later test inherits it. Declare it after the directory it names:
// destruction runs in reverse, and the setting is then cleared before the directory goes.
struct HostDir {
    explicit HostDir(const char *dir) { MVTP_logger_set_host_logdir(dir); }
    ~HostDir() { MVTP_logger_set_host_logdir(nullptr); }
};

}  // namespace

TEST(Logger, LevelsFilterReportsButEveryReportCounts) {
    struct Case {
        const char *level;
        int type;
        bool printed;
        const char *line;  // expected part of the printed line
    } cases[] = {
        {"WARN", 10, false, nullptr},
        {"WARN", 14, true, "tpdb : WARN [Message] hello : detail"},
        {"none", 16, false, nullptr},
        {"All", 18, true, "tpdb : DEBUG [Message] hello : detail"},
        {"CRITICAL", 17, false, nullptr},
        {"CRITICAL", 4, true, "CRITICAL [Failed to open text processing database for reading]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.level) + " type " + std::to_string(c.type));
        MVTP_configsettings *s = Settings({{"log", "True"}, {"logstdout", "True"}, {"loglevel", c.level}});
        // The length of 4 cuts the name to "tpdb", the prefix the expected lines carry.
        MVTP_logger *l = MVTP_logger_new("tpdbXYZ", 4, s);
        // Capture starts after construction, so COMMENCED_LOG can't end up in the output and spoil
        // the check for an empty one.
        testing::internal::CaptureStdout();
        // The result is 1 for a filtered report as well; it doesn't tell whether anything was
        // printed.
        EXPECT_EQ(MVTP_logger_set_error(l, c.type, "hello", "detail"), 1);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.empty(), !c.printed) << out;
        if (c.line) {
            EXPECT_NE(out.find(c.line), std::string::npos) << out;
        }
        EXPECT_EQ(MVTP_logger_no_errors(l), 2);  // COMMENCED_LOG and this one
        MVTP_logger_delete(l);
        MVTP_configsettings_delete(s);
    }
}

TEST(Logger, UnknownLevelNameIsReportedAndLetsEverythingThrough) {
    MVTP_configsettings *s = Settings({{"log", "True"}, {"logstore", "True"}, {"loglevel", "info"}});
    MVTP_logger *l = MVTP_logger_new("tpc", 3, s);
    // Lower-case "info" is not a known level name, so the level becomes 0, which lets type 18
    // through further down.
    EXPECT_EQ(l->level, 0);
    // Index 0 holds COMMENCED_LOG and index 1 the complaint about the level, so the next report
    // lands at index 2. The assertion guards the indexed reads.
    ASSERT_EQ(MVTP_logger_no_errors(l), 2);
    EXPECT_EQ(MVTP_logger_error_type(l, 1), 9);
    EXPECT_STREQ(MVTP_logger_error_msg(l, 1), "Invalid log level : info");
    MVTP_logger_set_error(l, 18, "Can't find object", "TPOBJ_LEXMGR:DEFAULT");
    EXPECT_STREQ(MVTP_logger_error_msg(l, 2), "Can't find object : TPOBJ_LEXMGR:DEFAULT");
    // One past the last stored report gives null, as does index 0 after the reset.
    EXPECT_EQ(MVTP_logger_error_msg(l, 3), nullptr);
    MVTP_logger_reset(l);
    EXPECT_EQ(MVTP_logger_no_errors(l), 0);
    EXPECT_EQ(MVTP_logger_error_msg(l, 0), nullptr);
    MVTP_logger_delete(l);
    MVTP_configsettings_delete(s);
}

TEST(Logger, WithoutSettingsEveryLevelGoesToStandardOutput) {
    // Here capture must start before construction, because the COMMENCED_LOG line is itself
    // expected.
    testing::internal::CaptureStdout();
    MVTP_logger *l = MVTP_logger_new("nrules", 6, nullptr);
    // With a null detail the line ends after the message, without the " : " that otherwise joins
    // the two.
    MVTP_logger_set_error(l, 18, "debug text", nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("nrules : INFO [Message] COMMENCED_LOG: No config using defaults\n"), std::string::npos);
    EXPECT_NE(out.find("nrules : DEBUG [Message] debug text\n"), std::string::npos);
    // The time is ctime's 24 characters with spaces as underscores.
    ASSERT_GT(out.size(), 25u);
    // Indexes 0 to 23 hold the time, so index 24 is the first space of the line.
    EXPECT_EQ(out[24], ' ');
    EXPECT_EQ(out.substr(0, 24).find(' '), std::string::npos);
    // A null logger is accepted and gives 0.
    EXPECT_EQ(MVTP_logger_set_error(nullptr, 10, "x", nullptr), 0);
    MVTP_logger_delete(l);
}

TEST(Logger, FilesAreWrittenOnlyWhereTheHostAllows) {
    ScratchDir dir;
    // logdir has to stay last, since cfg.back() replaces its value further down. It names an
    // existing directory, so a missing path can't be why nothing is written in the first block.
    Attrs cfg = {{"log", "True"}, {"logtofile", "True"}, {"logmoduleoutput", "True"}, {"logdir", dir.path()}};
    {
        // The database's configuration alone does not make the library write anywhere.
        MVTP_configsettings *s = Settings(cfg);
        MVTP_logger *l = MVTP_logger_new("tpdb", 4, s);
        // The report still counts as handled although no file is written.
        EXPECT_EQ(MVTP_logger_set_error(l, 10, "msg", nullptr), 1);
        EXPECT_EQ(MVTP_logger_modulelogging(l), 0);
        EXPECT_EQ(MVTP_logger_logmodule(l, "tpc", "tokenise", 1, "x"), 0);
        EXPECT_TRUE(ReadFile(dir.Path("tpdb.log")).empty());
        MVTP_logger_delete(l);
        MVTP_configsettings_delete(s);
    }
    ScratchDir host;
    HostDir allow(host.path().c_str());
    // The configured directory now differs from the host's, and the log is still found under the
    // host's: the settings turn file output on, but the host decides where it goes.
    cfg.back().second = "/somewhere/else";
    MVTP_configsettings *s = Settings(cfg);
    MVTP_logger *l = MVTP_logger_new("tpdb", 4, s);
    MVTP_logger_set_error(l, 14, "warned", nullptr);
    std::string log = Text(ReadFile(host.Path("tpdb.log")));
    EXPECT_NE(log.find("tpdb : WARN [Message] warned\n"), std::string::npos) << log;
    struct stat st{};
    ASSERT_EQ(::stat(host.Path("tpdb.log").c_str(), &st), 0);
    // Read and write for the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A number of 1 starts the file anew and 2 adds to it: "first" and "second" give
    // "firstsecond", then "again" with 1 replaces both. The file name is built as tokenise_tpc,
    // the second name before the first.
    EXPECT_EQ(MVTP_logger_logmodule(l, "tpc", "tokenise", 1, "first"), 1);
    EXPECT_EQ(MVTP_logger_logmodule(l, "tpc", "tokenise", 2, "second"), 1);
    EXPECT_EQ(Text(ReadFile(host.Path("tokenise_tpc.log"))), "firstsecond");
    EXPECT_EQ(MVTP_logger_logmodule(l, "tpc", "tokenise", 1, "again"), 1);
    EXPECT_EQ(Text(ReadFile(host.Path("tokenise_tpc.log"))), "again");
    // A name that would lead out of the host's directory is refused with 0.
    EXPECT_EQ(MVTP_logger_logmodule(l, "tpc", "../escape", 1, "x"), 0);
    EXPECT_EQ(MVTP_logger_error_type(l, 0), -1);  // not stored, but counted
    MVTP_logger_delete(l);
    MVTP_configsettings_delete(s);
}

TEST(Logger, UnopenableLogFileIsReportedOnceAndFileOutputStops) {
    ScratchDir host;
    // Never created, so opening a log file beneath it fails.
    std::string missing = host.Path("gone");
    HostDir allow(missing.c_str());
    MVTP_configsettings *s = Settings(
        {{"log", "True"}, {"logtofile", "True"}, {"logstdout", "True"}, {"logdir", "."}, {"logstore", "True"}});
    testing::internal::CaptureStdout();
    MVTP_logger *l = MVTP_logger_new("tpdb", 4, s);  // COMMENCED_LOG meets the missing file
    EXPECT_EQ(MVTP_logger_set_error(l, 14, "later", nullptr), 1);
    std::string out = testing::internal::GetCapturedStdout();
    size_t first = out.find("[Log file missing] Logger can't print to file:  : " + missing + "/tpdb.log");
    EXPECT_NE(first, std::string::npos) << out;
    // "Log file missing" takes up first + 1 to first + 16, so a search from first + 20 can only
    // find a second report.
    EXPECT_EQ(out.find("Log file missing", first + 20), std::string::npos) << out;
    EXPECT_NE(out.find("[Message] later"), std::string::npos);
    // The failure turned file output off in the logger itself, while standard output went on and
    // carried the later message.
    EXPECT_EQ(l->tofile, 0);
    MVTP_logger_delete(l);
    MVTP_configsettings_delete(s);
}
