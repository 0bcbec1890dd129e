// The search dump: header, one line per node with its kind and name, links with the
// start and end markers, a link planted to disagree in one direction reported, and a
// node naming a network beyond the names objects stopping the dump.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "search/grammar.h"
#include "speaker/search_dump.h"

namespace {

struct Names {
    Names3 names = {};
    NamesTriphone phones[1] = {};
    std::vector<uint8_t> text;
    std::vector<int32_t> units;
    int16_t tiedTo[1] = {0};
    Names3* list[1] = {&names};
    Names() {
        const char* t = "toneA\0u0\0u1\0";
        text.assign(t, t + 12);
        phones[0].word = 0;
        units = {6, 9};
        names.phoneCount = 1;
        names.phones = phones;
        names.nameCount = 2;
        names.nameOffsets = units.data();
        names.firstTiedId = 1;
        names.tiedCount = 1;
        names.tiedTable = tiedTo;
        names.text = text.data();
        names.textLength = static_cast<int32_t>(text.size());
    }
};

TEST(SearchDump, NodesLinksAndOneSidedLinks) {
    Names n;
    CompileError e{};
    SearchGraph* g = compileGrammar("top = hello ;", 0, nullptr, nullptr, &e);
    ASSERT_NE(g, nullptr) << e.text;
    // hello -> state u0 -> phone toneA -> tied model u1 -> end.
    const uint32_t state = findOrAddNode(g, 0, 0, g->nodeCount), phone = findOrAddNode(g, 0, 0, g->nodeCount + 1);
    const uint32_t tied = findOrAddNode(g, 1, 0, g->nodeCount + 2);
    g->nodes[phone].flags = NODE_PHONE;
    g->nodes[state].garbage = -3;
    removeAllConnections(g, 0);
    addConnection(g, GRAPH_START, 0, 3);
    addConnection(g, 0, state, 3);
    addConnection(g, state, phone, 3);
    addConnection(g, phone, tied, 3);
    addConnection(g, tied, GRAPH_END, 1);
    testing::internal::CaptureStdout();
    printSearchNet(g, n.list, 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, 58), std::string(57, '+') + "\n");
    EXPECT_NE(out.find(" Name=top Nodes=4 tSz="), std::string::npos) << out;
    EXPECT_NE(out.find("[0000]   0  0 0008 W:hello            (  0) A=0,0,0,0,0,0 : I <- -> 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[0001]   0  0 0000 S:u0               (  0) A=0,0,0,-3,0,0 : 0 <- -> 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[0002]   0  0 0004 P:toneA            (  0) "), std::string::npos) << out;
    EXPECT_NE(out.find("[0003]   1  0 0000 M:u1               (  1) A=0,0,0,0,0,0 : 2 <- -> F\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("WARNING"), std::string::npos);

    // The phone keeps its arc to the tied model, which forgets the phone.
    g->nodes[tied].predCount = 0;
    const double seconds = 0.25;
    memcpy(&g->nodes[state].user[0], &seconds, sizeof seconds);
    testing::internal::CaptureStdout();
    printSearchNet(g, n.list, 1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING!!!!!!: At node 2, unmatched next pointer to 3\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("unmatched prev pointer"), std::string::npos) << out;
    EXPECT_NE(out.find("A=0,0,0,-3,0,0;0.250000,0.000000,0.000000 : "), std::string::npos) << out;
    g->nodes[tied].predCount = 1;

    g->nodes[phone].model = 1;
    testing::internal::CaptureStdout();
    printSearchNet(g, n.list, 1);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR: net (1) >= nn (1)!  Bailing out...\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("[0002]"), std::string::npos);
    freeGraph(g);
}

}  // namespace
