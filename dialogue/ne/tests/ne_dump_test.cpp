// ne_dump runs the entity passes on a tagged sentence as the understanding core will.
#include <gtest/gtest.h>

#include <string>

#include "ne_fixture.h"

namespace {

TEST(NeDump, PrintsTheEntityListOfATaggedSentence) {
    ResourceRoot root;
    root.PutList("ne_pass_lines.txt", "ne_pass_lines.txt");
    ASSERT_EQ(root.RunTool(QZN_BUILD, "ne_pass_lines.txt", "QZN.db"), 0);
    root.PutListText("juan pérez\njohn smith\n", "contacts.txt");
#if defined(DIALOG_BUILD_ES)
    const char* sentence =
        "llama/VB a/IN juan/NNP pérez/NNP mañana/NN a/IN las/DT 5/CD de/IN la/DT tarde/NN";
    const std::string expected =
        "ne\tvc_contact\tjuan pérez\tjuan pérez\t8\t18\tattr=1\n"
        "ne\tdt_day\tmañana\t+1\t20\t26\tattr=1\n"
        "ne\ttm_hour\t5\t17\t34\t34\tattr=1\n";
#else
    const char* sentence = "call/VB john/NNP smith/NNP at/IN 5/CD pm/NN";
    const std::string expected =
        "ne\tvc_contact\tjohn smith\tjohn smith\t5\t14\tattr=1\n"
        "ne\ttm_hour\t5\t17\t19\t19\tattr=1\n";
#endif
    const std::string out = testsupport::CommandOutput(Quote(NE_DUMP) + " " + Quote(g_test_root) +
                                                       " -u contacts.txt:vc_contact " + sentence);
    const size_t first = out.find("ne\t");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.substr(first), expected) << out;
    EXPECT_NE(out.find("pre\tpartial_contact"), std::string::npos) << out;
    // Bad arguments are refused with the usage.
    EXPECT_NE(testsupport::RunCommand(Quote(NE_DUMP) + " " + Quote(g_test_root) + " -u missing.txt:vc_contact a/NN"),
              0);
    EXPECT_NE(testsupport::RunCommand(Quote(NE_DUMP) + " " + Quote(g_test_root)), 0);
}

}  // namespace
