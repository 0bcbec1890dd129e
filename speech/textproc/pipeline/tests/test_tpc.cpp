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
    // The reports of the creation are stored for the caller, as the database's
    // configuration keeps every report: a missing configuration file and an unknown type.
    {
        MVTP_tpc *bad = MVTP_tpc_newtype(lang.db(), nullptr, 1, "job", 9);
        ASSERT_NE(bad, nullptr);
        EXPECT_TRUE(Reported(bad, 16, "Invalid channel type"));
        MVTP_tpc_delete(bad);
        MVTP_tpc *absent = MVTP_tpc_newtype(lang.db(), dir.Path("absent.xml").c_str(), 1, "job", MVTP_TPC_FULL);
        ASSERT_NE(absent, nullptr);
        EXPECT_TRUE(Reported(absent, 11, "tpc config does not exist"));
        MVTP_tpc_delete(absent);
    }
    // They are printed as well when the configuration asks for it.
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

// The engine's type: one callback per phrase of the text, nothing returned, and a
// controller ready for the next text.
TEST(Tpc, ASentenceControllerCallsThePhraseCallbackOncePerSpurt) {
    ScratchDir dir;
    Language lang(dir, "tag");
    MVTP_tpc *c = MVTP_tpc_newtype(lang.db(), nullptr, 1, "vnlb_hn", MVTP_TPC_SENTENCE);
    std::vector<int> ids;
    MVTP_tpc_set_phrase_callback(c, [](MVTP_cbout *, void *user, MVTP_toxspurt *s, int32_t *, uint32_t *) {
        static_cast<std::vector<int> *>(user)->push_back(MVTP_cbout_sptid(s));
        return 0;
    }, &ids, nullptr, nullptr);
    EXPECT_STREQ(MVTP_tpc_process(c, "The run, a bed; read books.", -1, 1), "");
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(c->ready, 1);
    EXPECT_STREQ(MVTP_tpc_process(c, "Fast.", -1, 1), "");
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids.back(), 3);
    MVTP_tpc_delete(c);
}

// Text handed over in pieces, even cut inside a word, reads as the whole text does once the
// final piece comes; a reset drops an unfinished text.
TEST(Tpc, ASentenceControllerFedInPiecesReadsTheWholeText) {
    ScratchDir dir;
    Language lang(dir, "tag");
    MVTP_tpc *c = MVTP_tpc_newtype(lang.db(), nullptr, 1, "job", MVTP_TPC_SENTENCE);
    std::vector<std::string> words;
    MVTP_tpc_set_phrase_callback(c, [](MVTP_cbout *, void *user, MVTP_toxspurt *s, int32_t *, uint32_t *) {
        MVTP_array *tokens = MVTP_toxspurt_tokens(s);
        for (int i = 0; i < MVTP_voidparray_sz(tokens); ++i) {
            const char *w = MVTP_toxtoken_get(static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(tokens, i)));
            if (*w) static_cast<std::vector<std::string> *>(user)->push_back(w);
        }
        return 0;
    }, &words, nullptr, nullptr);
    MVTP_tpc_process(c, "The run, a bed; read books.", -1, 1);
    const std::vector<std::string> whole = words;
    ASSERT_FALSE(whole.empty());
    words.clear();
    MVTP_tpc_process(c, "The run, a b", -1, 0);
    MVTP_tpc_process(c, "ed; read ", -1, 0);
    EXPECT_TRUE(words.empty());
    MVTP_tpc_process(c, "books.", -1, 1);
    EXPECT_EQ(words, whole);
    words.clear();
    MVTP_tpc_process(c, "Lost words ", -1, 0);
    MVTP_tpc_reset(c, 1, "job");
    MVTP_tpc_process(c, "Fast.", -1, 1);
    EXPECT_EQ(words, (std::vector<std::string>{"Fast."}));
    MVTP_tpc_delete(c);
}

// What the spurt controller makes of texts with "<", "&", quotes and markup is well-formed
// for xmllint, spurt by spurt, and Python's xml.etree reads the words back.
TEST(Tpc, TheSpurtsOfThePipelineAreWellFormedXml) {
    ASSERT_TRUE(testsupport::ProgramInstalled("xmllint"));
    ASSERT_TRUE(testsupport::ProgramInstalled("python3"));
    ScratchDir dir;
    Language lang(dir, "tag");
    struct Case {
        int xml;
        const char *text, *words;
    } cases[] = {
        {0, "if a < b & \"c\" 'd', then e > f.", "T if\nT a\nT <\nT b\nT &\nT \"c\"\nT 'd',\nT then\nT e\nT >\nT f."},
        {1, "<p>the <emph level='strong'>read</emph> &amp; books, a &lt; b</p><s>it's \"up\"</s>", nullptr},
    };
    for (const Case &k : cases) {
        MVTP_tpc *c = MVTP_tpc_newtype(lang.db(), nullptr, k.xml, "job", MVTP_TPC_SPURT);
        std::string out = MVTP_tpc_process(c, k.text, -1, 1);
        MVTP_tpc_delete(c);
        int spurts = 0;
        std::string words;
        for (size_t at = 0; (at = out.find("<spurt ", at)) != std::string::npos; ++spurts) {
            size_t end = out.find("</spurt>\n", at) + 9;
            std::string path = dir.Path("spurt" + std::to_string(spurts) + ".xml");
            tpdb_test::WriteText(path, out.substr(at, end - at));
            EXPECT_EQ(testsupport::RunCommand("xmllint --noout " + path), 0) << out.substr(at, end - at);
            std::string tree = testsupport::CommandOutput("python3 " + std::string(SOURCE_DIR) +
                                                          "/../../tox/tests/etree_spurt.py " + path);
            for (size_t l = 0; l < tree.size();) {
                size_t e = tree.find('\n', l);
                if (tree.compare(l, 2, "T ") == 0) words += tree.substr(l, e - l) + "\n";
                l = e + 1;
            }
            at = end;
        }
        EXPECT_GE(spurts, 2) << out;
        if (k.words) EXPECT_EQ(words, std::string(k.words) + "\n") << out;
        else EXPECT_NE(words.find("T read"), std::string::npos) << words;
    }
}
