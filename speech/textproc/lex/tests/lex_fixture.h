// The test language's database: tpdb_build writes it at test time from data/lang (a
// compressed main lexicon of some three hundred words with "full" and "reduced" variants
// and letter names, a hash lexicon "extra" whose words also stand in main, and a manager
// that searches extra, then main), into a scratch directory where custom files can lie.
#pragma once

#include "../../tpdb/tests/tpdb_fixture.h"

#include <mvtp/lexmgr.h>

#include <memory>
#include <string>

namespace lex_test {

class Language {
public:
    explicit Language(const testsupport::ScratchDir &dir, const std::string &more_config = "")
        : path_(dir.Path("lang_dic.dat")) {
        EXPECT_EQ(tpdb_test::Build(tpdb_test::SourceDir("lang"), path_), 0);
        std::string config;
        if (!more_config.empty()) config = tpdb_test::StoringConfig(dir.path(), "TPOBJ_", more_config);
        db_ = std::make_unique<tpdb_test::Loaded>(path_, config.empty() ? nullptr : config.c_str());
        EXPECT_EQ(db_->rc, 1);
    }
    MVTP_tpdb *db() const { return db_->db; }
    const tpdb_test::Loaded &loaded() const { return *db_; }
    MVTP_lexmgr *mgr() const { return MVTP_lexmgr_getlmgr(db()); }

private:
    std::string path_;
    std::unique_ptr<tpdb_test::Loaded> db_;
};

// Every entry a walk through the manager gives for a word: the first, then continuations
// with an empty word until none (bounded, so a walk that never ends fails instead).
inline std::vector<std::string> Walk(MVTP_lexmgr *m, MVTP_complkp_lkp *state, const std::string &word,
                                     const char *entry = nullptr) {
    std::vector<std::string> got;
    int len = 0;
    const char *e = MVTP_lexmgr_lookup(m, word.c_str(), nullptr, entry, state, &len);
    for (int guard = 0; e && guard < 20; ++guard) {
        got.emplace_back(e);
        e = MVTP_lexmgr_lookup(m, "", nullptr, entry, state, &len);
    }
    return got;
}

}  // namespace lex_test
