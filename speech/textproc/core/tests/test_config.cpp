/*
 * Fills configurations through the fixture's element callbacks and by loading XML as pieces, a
 * file and one block, then reads them back by element name, attribute and occurrence. What is kept
 * are attributes of elements whose parent carries the root's name; deeper ones are dropped. Two
 * configurations can be layered in settings, where the user's value is found before the default's.
 */
#include "config_fixture.h"

#include <mvtp/dystr.h>
#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <string>

TEST(Config, StoresTheRootsChildrenWithOccurrencesAndNormalisedTruth) {
    // The length of 8 cuts the name to "dbconfig", which is what lets the root element below
    // match.
    MVTP_config *c = MVTP_config_new("dbconfigXX", 8);
    StartElement(c, "dbconfig", {{"ignored", "1"}});
    Element(c, "log", {{"log", "true"}, {"loglevel", "INFO"}});
    // Stands between the two log elements, so their occurrences are counted by name and not by
    // adjacency. Its child deep is a grandchild of the root.
    StartElement(c, "general", {{"a", "TRUE"}});
    Element(c, "deep", {{"x", "1"}});
    MVTP_config_end_element(c, "general");
    Element(c, "log", {{"loglevel", "ERROR"}});
    MVTP_config_end_element(c, "dbconfig");

    EXPECT_STREQ(MVTP_config_lookup(c, "log", 3, "log"), "True");
    EXPECT_STREQ(MVTP_config_lookup(c, "log", 3, "loglevel"), "INFO");
    EXPECT_STREQ(MVTP_config_lookup_idx(c, "log", 3, "loglevel", 8, 1), "ERROR");
    // Occurrences count from zero, and a negative index falls back to the first one.
    EXPECT_STREQ(MVTP_config_lookup_idx(c, "log", 3, "loglevel", 8, -3), "INFO");
    EXPECT_EQ(MVTP_config_lookup_n(c, "log", 3), 2);
    EXPECT_EQ(MVTP_config_lookup_n(c, "nothing", 7), 0);
    // The entry under "log|" reads "1" after two log elements, one less than the count lookup_n
    // gives.
    EXPECT_STREQ(MVTP_str2str_lookup(MVTP_config_dict(c), "log|", -1), "1");
    EXPECT_STREQ(MVTP_config_lookup(c, "general", 7, "a"), "True");
    EXPECT_EQ(MVTP_config_lookup(c, "deep", 4, "x"), nullptr);
    // The root's own attributes are not stored, only those of its children.
    EXPECT_EQ(MVTP_config_lookup(c, "dbconfig", 8, "ignored"), nullptr);
    MVTP_config_delete(c);
}

TEST(ConfigSettings, UserConfigurationOverridesTheDefault) {
    MVTP_config *def = LogConfig("dbconfig", {{"loglevel", "INFO"}, {"logdir", "."}});
    MVTP_config *user = LogConfig("dbconfig", {{"loglevel", "ERROR"}});
    // The default comes first and the user's configuration second. Neither is deleted here on its
    // own; deleting the settings ends the use of both.
    MVTP_configsettings *s = MVTP_configsettings_new(def, user);
    EXPECT_STREQ(MVTP_configsettings_lookup(s, "log", 3, "loglevel", 8), "ERROR");
    // The user's log element has no logdir, so the fallback works for each attribute and not for
    // the element as a whole.
    EXPECT_STREQ(MVTP_configsettings_lookup(s, "log", 3, "logdir", 6), ".");
    EXPECT_EQ(MVTP_configsettings_lookup(s, "log", 3, "absent", 6), nullptr);
    MVTP_configsettings_delete(s);

    s = MVTP_configsettings_new(LogConfig("dbconfig", {{"loglevel", "INFO"}}), nullptr);
    EXPECT_STREQ(MVTP_configsettings_lookup(s, "log", 3, "loglevel", 8), "INFO");
    MVTP_configsettings_delete(s);
}

TEST(Config, LoadsDocumentsFromTextPiecesAndFiles) {
    // The cuts fall inside the element name log and the attribute name loglevel, so a piece can't
    // be parsed by itself. Both quote styles appear too.
    const char *const pieces[] = {"<dbconfig><lo", "g log='true' logl", "evel=\"WARN\"/><general a='1'>",
                                  "<deep b='2'/></general></dbconfig>", ""};
    MVTP_config *c = MVTP_config_new("dbconfig", 8);
    EXPECT_EQ(MVTP_config_loads(c, pieces), 1);
    EXPECT_STREQ(MVTP_config_lookup(c, "log", 3, "log"), "True");
    EXPECT_STREQ(MVTP_config_lookup(c, "log", 3, "loglevel"), "WARN");
    EXPECT_STREQ(MVTP_config_lookup(c, "general", 7, "a"), "1");
    EXPECT_EQ(MVTP_config_lookup(c, "deep", 4, "b"), nullptr);
    MVTP_config_delete(c);

    testsupport::ScratchDir dir;
    std::string doc = "<tpconfig>\n<log loglevel='ERROR'/>\n</tpconfig>\n";
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("user.xml"), testsupport::Bytes(doc.begin(), doc.end())));
    c = MVTP_config_new("tpconfig", 8);
    // A file that can't be opened gives 0 and leaves the configuration usable: the same one loads
    // user.xml next.
    EXPECT_EQ(MVTP_config_loadf(c, dir.Path("missing.xml").c_str()), 0);
    EXPECT_EQ(MVTP_config_loadf(c, dir.Path("user.xml").c_str()), 1);
    EXPECT_STREQ(MVTP_config_lookup(c, "log", 3, "loglevel"), "ERROR");
    MVTP_config_delete(c);
}

// Depth costs each tag nothing: a document nested 100,000 deep loads (the open-element
// stack was counted and indexed from its front at every tag), and a root-named element deep
// inside and the root's children after the nest are still read by their parents.
TEST(Config, DeeplyNestedDocumentsLoadAndKeepTheirParents) {
    const int depth = 100000;
    std::string doc = "<dbconfig><log a='1'/>";
    for (int i = 0; i < depth; ++i) doc += "<g>";
    // This element has the root's name, so its child inner is stored although it lies beneath
    // 100,000 g elements.
    doc += "<dbconfig><inner b='2'/></dbconfig>";
    for (int i = 0; i < depth; ++i) doc += "</g>";
    doc += "<log a='3'/></dbconfig>";
    MVTP_config *c = MVTP_config_new("dbconfig", 8);
    ASSERT_EQ(MVTP_config_load(c, doc.data(), static_cast<int>(doc.size())), 1);
    EXPECT_STREQ(MVTP_config_lookup(c, "inner", 5, "b"), "2");
    EXPECT_EQ(MVTP_config_lookup_n(c, "g", 1), 1);  // only the nest's outermost is a child of the root
    // Occurrence 1 is the log after the nest. Finding it shows that the 100,000 end tags led back
    // to the root as parent.
    EXPECT_STREQ(MVTP_config_lookup_idx(c, "log", 3, "a", 1, 1), "3");
    EXPECT_EQ(MVTP_config_lookup_n(c, "log", 3), 2);
    MVTP_config_delete(c);
}
