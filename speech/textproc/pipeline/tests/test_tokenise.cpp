// The tokeniser, run by tk controllers: plain text escaped and marked, markup repaired in
// the lax modes and copied in the strict ones, application tags handed out between passes,
// and UTF-16 input converted as iconv converts it.
#include "pipeline_fixture.h"

#include <mvtp/tokenise.h>

#include <string>
#include <vector>

using namespace pipeline_test;
using testsupport::ScratchDir;

namespace {

// The mode goes unescaped into a single-quoted attribute, so it must not contain a quote itself.
std::string Mode(const char *mode) {
    return std::string("<tpconfig><log logstore='True'/><tokenise processing_mode='") + mode + "'/></tpconfig>";
}

// Run calls the tokeniser directly, while tests that need callbacks or the controller's reset go
// through MVTP_tpc_process.
class Tokenise : public ControllerTest {
protected:
    void TearDown() override {
        // The UTF-16 test leaves the encoding at 3; without this the next test in the process
        // would start with it.
        MVTP_tokenise_set_encoding(0);  // one value for the process
        ControllerTest::TearDown();
    }
    // The explicit size lets UTF-16 text with zero bytes through whole. With final at 0 the
    // tokeniser may hold text back for the next call.
    std::string Run(const std::string &text, int final = 1) {
        return MVTP_tokenise_process(tpc->tokenise, text.data(), static_cast<int>(text.size()), final);
    }
};

}  // namespace

TEST_F(Tokenise, PlainTextIsEscapedWrappedAndMarked) {
    Start(MVTP_TPC_TK, Mode("lax"), 0);
    // The controller returns the tokeniser's text, and resets it after the final call.
    EXPECT_STREQ(MVTP_tpc_process(tpc, "a<b", 3, 1), "<parent>a&lt;b<mark name=\"mvtk_0_0_3_3\"/></parent>");
    // Marks give start and length in the input, not the output: the lone "&" is mvtk_10_10_1_1
    // although it comes out as five characters. Counting from 0 again shows that the final call
    // above reset the tokeniser.
    EXPECT_EQ(Run("x &amp; y & <z/>"),
              "<parent>x<mark name=\"mvtk_0_0_1_1\"/> &amp;<mark name=\"mvtk_2_2_5_5\"/> y<mark "
              "name=\"mvtk_8_8_1_1\"/> &amp;<mark name=\"mvtk_10_10_1_1\"/> &lt;z/&gt;</parent>");
}

TEST_F(Tokenise, LaxModesRepairAndStrictModesCopy) {
    struct Case {
        const char *mode, *xml, *out;
    } cases[] = {
        {"lax", "<a>x</b>", "<a>x<mark name=\"mvtk_3_3_1_1\"/><xmlfixbadclose/><xmlfixcloseoffopen/></a>"},
        {"lax", "<a><b>x</a>", "<a><b>x<mark name=\"mvtk_6_6_1_1\"/><xmlfixforgotclose/></b></a>"},
        {"lax", "<a><b><c>x</a>",
         "<a><b><c>x<mark name=\"mvtk_9_9_1_1\"/><xmlfixcloselastopen/></c></a><xmlfixcloseoffopen/></b></a>"},
        {"lax", "</a>x", "<xmlfixnoopen/><parent><xmlfixopen/>x<mark name=\"mvtk_4_4_1_1\"/><xmlfixcloseoffopen/></parent>"},
        // A comment does not end the run of text around it.
        {"lax", "<a>x<!-- c", "<a>x<mark name=\"mvtk_3_3_7_7\"/>--><xmlfixclosecomment/><xmlfixcloseoffopen/></a>"},
        {"lax", "<a><![CDATA[x", "<a><![CDATA[x]]><xmlfixclosecdata/><xmlfixcloseoffopen/></a>"},
        {"lax", "<?xml version='1.0'?><!-- gone --><a>y</a>", "--><a>y<mark name=\"mvtk_37_37_1_1\"/></a>"},
        {"strict_xml", "<a>x</b>", "<a>x<mark name=\"mvtk_3_3_1_1\"/></b>"},
        {"strict_xml", "<a><b>x</a>", "<a><b>x<mark name=\"mvtk_6_6_1_1\"/></a>"},
        {"unknown", "<a>x</b>", "<a>x<mark name=\"mvtk_3_3_1_1\"/></b>"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.xml);
        // The mode is read from the configuration, so each row needs its own controller.
        Start(MVTP_TPC_TK, Mode(c.mode));
        EXPECT_EQ(Run(c.xml), c.out);
        MVTP_tpc_delete(tpc);
        // Leaves no pointer to the deleted controller in the fixture after the last row.
        tpc = nullptr;
    }
}

TEST_F(Tokenise, AnApplicationTagIsHandedOutBetweenTwoPasses) {
    Start(MVTP_TPC_TK, Mode("lax"));
    // Both callbacks share the controller's one user data pointer, the last one set, so both
    // setters must be given this same object.
    struct Seen {
        std::vector<std::string> texts, tags;
    } seen;
    MVTP_tpc_set_text_callback(tpc, [](void *d, const char *t, int n) {
        static_cast<Seen *>(d)->texts.emplace_back(t, n);
    }, &seen);
    MVTP_tpc_set_application_callback(tpc, [](void *d, const char *t, int n) {
        static_cast<Seen *>(d)->tags.emplace_back(t, n);
    }, &seen);
    // Each pass closes and reopens the surrounding <p>, and the marks count those three characters
    // again: "two" is at 23 in this input but marked 26, "three" at 35 but marked 41.
    MVTP_tpc_process(tpc, "<p>one <voice name='v'>two</voice> three</p>", -1, 1);
    EXPECT_EQ(seen.tags, (std::vector<std::string>{"<voice name='v'>", "</voice>"}));
    ASSERT_EQ(seen.texts.size(), 3u);
    EXPECT_EQ(seen.texts[0], "<p>one<mark name=\"mvtk_3_3_3_3\"/> </p>");
    EXPECT_EQ(seen.texts[1], "<p><voice name='v'>two<mark name=\"mvtk_26_26_3_3\"/></voice></p>");
    EXPECT_EQ(seen.texts[2], "<p> three<mark name=\"mvtk_41_41_5_5\"/></p>");
}

TEST_F(Tokenise, MetadataTextIsNotSpokenWithoutCallbacks) {
    Start(MVTP_TPC_TK, Mode("lax"));
    std::string out = MVTP_tpc_process(tpc, "<p>say <metadata>secret</metadata> this</p>", -1, 1);
    EXPECT_EQ(out.find("secret"), std::string::npos) << out;
    // Finding the words on both sides keeps an empty result from passing the check above.
    EXPECT_NE(out.find("say"), std::string::npos) << out;
    EXPECT_NE(out.find("this"), std::string::npos) << out;
}

// UTF-16 with its byte-order mark gives the UTF-8 that iconv gives, Cyrillic and Chinese too.
TEST_F(Tokenise, Utf16InputIsConvertedAsIconvConvertsIt) {
    ASSERT_TRUE(testsupport::ProgramInstalled("iconv"));
    Start(MVTP_TPC_TK, Mode("lax"), 0);
    // Marks would break the comparison with iconv's plain output.
    tpc->tokenise->marks = 0;
    std::string text;
    while (text.size() < 300) text += "Hello \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE4\xB8\xAD\xE6\x96\x87 ";
    std::string utf8 = dir.Path("utf8.txt"), utf16 = dir.Path("utf16.txt");
    ASSERT_TRUE(testsupport::WriteFile(utf8, testsupport::Bytes(text.begin(), text.end())));
    // iconv writes no byte-order mark for UTF-16LE, so printf puts FF FE in front. Reading back as
    // UTF-16 uses it up, so the expected text has none.
    ASSERT_EQ(testsupport::RunCommand("(printf '\\377\\376'; iconv -f UTF-8 -t UTF-16LE " + utf8 + ") > " + utf16), 0);
    testsupport::Bytes le = testsupport::ReadFile(utf16);
    // Twelve rounds of 16 characters make 384 bytes, 386 with the mark; a failed conversion would
    // fall short.
    ASSERT_GE(le.size(), 300u);
    std::string expected = testsupport::CommandOutput("iconv -f UTF-16 -t UTF-8 " + utf16);
    EXPECT_EQ(Run(std::string(le.begin(), le.end())), "<parent>" + expected + "</parent>");
    EXPECT_EQ(MVTP_tokenise_encoding(), 3);
}

TEST_F(Tokenise, IsoTextKeepsItsSpacesAndLongTextsWaitForTheLookahead) {
    Start(MVTP_TPC_TK, Mode("lax_iso"), 0);
    tpc->tokenise->marks = 0;
    // The single byte E9 becomes the two bytes C3 A9.
    EXPECT_EQ(Run("caf\xE9 ok"), "<parent>caf\xC3\xA9 ok</parent>");
    MVTP_tpc_delete(tpc);
    Start(MVTP_TPC_TK, Mode("lax"), 0);
    tpc->tokenise->marks = 0;
    std::string words;
    while (words.size() < 20000) words += "word ";
    std::string first = Run(words, 0);
    EXPECT_EQ(first.rfind("<parent>", 0), 0u);
    // 8 is the length of "<parent>" and 5 that of "word ", so the first piece must end less than
    // one word past 3616 bytes of text.
    EXPECT_GE(first.size(), 8u + 3616u);
    EXPECT_LT(first.size(), 8u + 3616u + 5u);
    // An empty final call brings out the held text and the closing tag; joining both pieces shows
    // nothing lost or doubled at the cut.
    std::string rest = Run("", 1);
    EXPECT_EQ(first + rest, "<parent>" + words + "</parent>");
}

// An instruction left open ("<?" without its "?>") is text, its '<' escaped, at any length:
// the matcher once ran to its step limit on each "<?", and a long text of them took minutes.
TEST_F(Tokenise, OpenInstructionsAreTextAtAnyLength) {
    const std::string text = "<p>Hellso <?m x=\"a&amp;0b\">big</em> world.</p>";
    Start(MVTP_TPC_TK, Mode("lax"));
    tpc->tokenise->marks = 0;
    // No <em> is open, so "</em>" is replaced by the repair tag, while the existing "&amp;" is not
    // escaped twice.
    EXPECT_EQ(Run(text), "<p>Hellso &lt;?m x=\"a&amp;0b\"&gt;big<xmlfixbadclose/> world.</p>");
    std::string many;
    // 46 characters each, 920000 in all.
    for (int i = 0; i < 20000; ++i) many += text;
    std::string out = Run(many);
    int open = 0;
    for (size_t at = out.find("&lt;?m"); at != std::string::npos; at = out.find("&lt;?m", at + 1)) ++open;
    EXPECT_EQ(open, 20000);
}
