// A controller over a test database that tpdb_build writes at test time from data/lang
// (a phone map and a part-of-speech map of a made-up language, and a configuration that
// keeps every report) or another source directory of data/ (data/norm adds a rule set and
// abbreviations).
#pragma once

#include "../../tpdb/tests/tpdb_fixture.h"

#include <mvtp/tpc.h>

namespace pipeline_test {

class Language {
public:
    explicit Language(const testsupport::ScratchDir &dir, const std::string &source = "lang")
        : path_(dir.Path(source + "_dic.dat")) {
        EXPECT_EQ(tpdb_test::Build(tpdb_test::SourceDir(source), path_), 0);
        db_ = std::make_unique<tpdb_test::Loaded>(path_, nullptr);
        EXPECT_EQ(db_->rc, 1);
    }
    MVTP_tpdb *db() const { return db_->db; }

private:
    std::string path_;
    std::unique_ptr<tpdb_test::Loaded> db_;
};

// A controller of one type over the test database, with an optional configuration text.
class ControllerTest : public testing::Test {
protected:
    void Start(int type, const std::string &config = "", int xml = 1, const std::string &source = "lang") {
        lang = std::make_unique<Language>(dir, source);
        std::string path = dir.Path("tpc.xml");
        if (!config.empty()) tpdb_test::WriteText(path, config);
        tpc = MVTP_tpc_newtype(lang->db(), config.empty() ? nullptr : path.c_str(), xml, "job", type);
        ASSERT_NE(tpc, nullptr);
    }
    void TearDown() override { MVTP_tpc_delete(tpc); }
    testsupport::ScratchDir dir;
    std::unique_ptr<Language> lang;
    MVTP_tpc *tpc = nullptr;
};

// True when a stored report of the controller's logger has the type and contains text.
inline bool Reported(const MVTP_tpc *c, int type, const std::string &text) {
    for (int i = 0; MVTP_logger_error_msg(c->logger, i); ++i)
        if (MVTP_logger_error_type(c->logger, i) == type &&
            std::string(MVTP_logger_error_msg(c->logger, i)).find(text) != std::string::npos)
            return true;
    return false;
}

}  // namespace pipeline_test
