// Databases for the tests: written by tpdb_build from a source directory, opened the way
// each build reads them (the engine's dictionary record, or the path), and turned into the
// form a writer of the other byte order makes.
#pragma once

#include <mvtp/tpdb.h>
#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#if MVTP_READ_ENGINE_RECORD
#include <speech/tts_file.h>
#endif

namespace tpdb_test {

using testsupport::Bytes;

inline std::string SourceDir(const std::string &name) { return std::string(SOURCE_DIR) + "/data/" + name; }

inline std::string Quote(const std::string &s) { return "'" + s + "'"; }

// Runs tpdb_build; its exit status.
inline int Build(const std::string &sources, const std::string &out) {
    return testsupport::RunCommand(std::string(TPDB_BUILD) + " " + Quote(sources) + " " + Quote(out) + " 2>/dev/null");
}

inline void WriteText(const std::string &path, const std::string &text) {
    ASSERT_TRUE(testsupport::WriteFile(path, Bytes(text.begin(), text.end())));
}

// A database loaded from path; in the engine builds the file is first opened into the
// dictionary record, as the engine does before it calls the loader.
class Loaded {
public:
    Loaded(const std::string &path, const char *config) {
#if MVTP_READ_ENGINE_RECORD
        g_iorec_TagDict = {};
        g_iorec_TagDict.fp = std::fopen(path.c_str(), "rb");
        if (g_iorec_TagDict.fp) {
            std::fseek(g_iorec_TagDict.fp, 0, SEEK_END);
            g_iorec_TagDict.nSize = static_cast<int32_t>(std::ftell(g_iorec_TagDict.fp));
            std::fseek(g_iorec_TagDict.fp, 0, SEEK_SET);
        }
#endif
        db = MVTP_tpdb_new(config);
        rc = MVTP_tpdb_load(db, path.c_str());
    }
    ~Loaded() {
        MVTP_tpdb_delete(db);
#if MVTP_READ_ENGINE_RECORD
        if (g_iorec_TagDict.fp) std::fclose(g_iorec_TagDict.fp);
        g_iorec_TagDict = {};
#endif
    }
    // True when a stored report of the type contains text.
    bool Reported(int type, const std::string &text) const {
        for (int i = 0; MVTP_logger_error_msg(db->logger, i); ++i)
            if (MVTP_logger_error_type(db->logger, i) == type &&
                std::string(MVTP_logger_error_msg(db->logger, i)).find(text) != std::string::npos)
                return true;
        return false;
    }
    MVTP_tpdb *db;
    int rc;
};

// A user configuration that keeps every report and loads the given prefixes.
inline std::string StoringConfig(const std::string &dir, const std::string &tpdata, const std::string &more = "") {
    std::string path = dir + "/user.xml";
    WriteText(path, "<dbconfig><log log='True' logstore='True' loglevel='ALL'/><general tpdata='" + tpdata + "'/>" +
                        more + "</dbconfig>");
    return path;
}

inline uint32_t Le32(const Bytes &b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
inline void Be32(Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The same database as a big-endian writer makes it: every length word reversed. The
// objects used here (configuration texts, raw bytes) hold no integers of their own.
inline Bytes OtherByteOrder(Bytes b) {
    uint32_t lh = Le32(b, 29);
    Be32(b, 25, 1);
    Be32(b, 29, lh);
    std::string header(b.begin() + 33, b.begin() + 33 + lh);
    size_t at = header.find("MAINDB_SIZE = ");
    size_t main = std::stoul(header.substr(at + 14));
    for (size_t p = 33 + lh; p < 33 + lh + main;) {
        uint32_t n = Le32(b, p);
        Be32(b, p, n);
        p += 4 + n;
    }
    Be32(b, 33 + lh + main, Le32(b, 33 + lh + main));
    return b;
}

}  // namespace tpdb_test
