// The pipeline controller: its settings (defaults, a file, the database's configuration),
// the types and their modules, the shared callback user data, and the state after a text.
#include "pipeline_fixture.h"

#include <mvtp/cbout.h>

#include <string>
#include <vector>

using namespace pipeline_test;
using testsupport::ScratchDir;

namespace {


struct Delivered {
    std::string who, text;
};

}  // namespace

TEST(Tpc, SettingsComeFromTheDefaultsAFileOrTheDatabase) {
    ScratchDir dir;
    Language lang(dir);
    // The database's configuration keeps every report; the default level 'info' is no level.
    MVTP_tpc *c = MVTP_tpc_newtype(lang.db(), nullptr, 1, "job", MVTP_TPC_SENTENCE);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(MVTP_configsettings_lookup(c->settings, "toxparselite", 12, "max_token_length", 16), "8");
    EXPECT_STREQ(MVTP_configsettings_lookup(c->settings, "qzout", 5, "max_syllable_sentence", 21), "6000");
    EXPECT_STREQ(MVTP_configsettings_lookup(c->settings, "tokenise", 8, "processing_mode", 15), "lax");
    EXPECT_EQ(MVTP_tpc_get_logger(c), c->logger);
    MVTP_tpc_delete(c);

    std::string file = dir.Path("tpc.xml");
    tpdb_test::WriteText(file, "<tpconfig><log logstore='True'/><toxparse hzone='False'/></tpconfig>");
    c = MVTP_tpc_newtype(lang.db(), file.c_str(), 0, "job", MVTP_TPC_TK);
    EXPECT_STREQ(MVTP_configsettings_lookup(c->settings, "toxparse", 8, "hzone", 5), "False");
    EXPECT_STREQ(MVTP_configsettings_lookup(c->settings, "toxparselite", 12, "max_token_length", 16), "60");
    MVTP_tpc_delete(c);

    MVTP_configsettings *s = MVTP_tpc_config_settings(nullptr, nullptr);
    MVTP_logger *l = MVTP_logger_new("TPC", 3, s);
    EXPECT_EQ(l->level, 0);  // 'info' is no level name
    MVTP_logger_delete(l);
    MVTP_configsettings_delete(s);
    int missing = 0;
    s = MVTP_tpc_config_settings(dir.Path("absent.xml").c_str(), &missing);
    EXPECT_EQ(missing, 1);
    MVTP_configsettings_delete(s);
}

TEST(Tpc, TypesCreateTheirOutputModuleAndAnUnknownTypeIsReported) {
    ScratchDir dir;
    Language lang(dir);
    for (int type = 0; type < MVTP_TPC_NTYPES; ++type) {
        MVTP_tpc *c = MVTP_tpc_newtype(lang.db(), nullptr, 1, "job", type);
        EXPECT_EQ(c->cbout != nullptr, type <= MVTP_TPC_SERVER) << type;
        MVTP_tpc_delete(c);
    }
    // Creation ends with a reset, which empties the stored reports: the report is printed.
    std::string file = dir.Path("stdout.xml");
    tpdb_test::WriteText(file, "<tpconfig><log logstdout='True' loglevel='ALL'/></tpconfig>");
    MVTP_tpc *c = nullptr;
    std::string printed = testsupport::CapturedStdout([&] { c = MVTP_tpc_newtype(lang.db(), file.c_str(), 1, "job", 9); });
    ASSERT_NE(c, nullptr);
    EXPECT_NE(printed.find(" TPC : CRITICAL [Message] Invalid channel type\n"), std::string::npos) << printed;
    EXPECT_EQ(c->cbout, nullptr);
    EXPECT_STREQ(MVTP_tpc_process(c, "text", 4, 1), "");
    MVTP_tpc_delete(c);
}

TEST(Tpc, CallbacksShareOneUserDataAndAFinalCallResetsTheController) {
    ScratchDir dir;
    Language lang(dir);
    MVTP_tpc *c = MVTP_tpc_newtype(lang.db(), nullptr, 0, "job", MVTP_TPC_TK);
    Delivered a{"A", ""}, b{"B", ""};
    MVTP_tpc_set_text_callback(c, [](void *d, const char *text, int len) {
        auto *to = static_cast<Delivered *>(d);
        to->text.append(text, len);
    }, &a);
    MVTP_tpc_set_application_callback(c, [](void *, const char *, int) {}, &b);
    MVTP_tpc_process(c, "hello", 5, 1);
    EXPECT_EQ(a.text, "");
    EXPECT_NE(b.text, "");  // the text callback receives the last user data given
    EXPECT_EQ(c->ready, 1);
    EXPECT_EQ(c->counter, 0);

    MVTP_tpc_set_jobid(c, "other");
    EXPECT_STREQ(c->jobid, "other");
    MVTP_tpc_reset(c, 5, c->jobid);  // its own job id, and any flag becomes 0 or 1
    EXPECT_STREQ(c->jobid, "other");
    EXPECT_EQ(c->reset_flag, 1);
    MVTP_tpc_delete(c);
}
