// The XML token parser: words and separators with the spans of their elements, empty
// elements as closed tags, entities, line breaks inside and outside the hyphen zone, broken
// nesting, text given in pieces, and the token dump of a norm controller.
#include "pipeline_fixture.h"

#include <mvtp/toxparse.h>

#include <string>
#include <vector>

using namespace pipeline_test;
using testsupport::ScratchDir;

namespace {

// Each token as text, its features 0 and 1, and its tags as name:kind.
std::vector<std::string> Tokens(MVTP_array *stream) {
    std::vector<std::string> out;
    for (int i = 0; stream && i < MVTP_voidparray_sz(stream); ++i) {
        auto *t = static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(stream, i));
        std::string s = std::string("[") + MVTP_toxtoken_get(t) + "]";
        if (MVTP_toxtoken_getfeat(t, 0)) s += " ws";
        if (MVTP_toxtoken_getfeat(t, 1)) s += " lb";
        for (int k = 0; k < MVTP_toxtoken_notags(t); ++k) {
            const MVTP_toxtag *tag = MVTP_toxtoken_tagidx(t, k);
            s += std::string(" ") + MVTP_toxtag_name(tag) + ":" + MVTP_toxtag_typename(tag->kind);
            for (int a = 0; a < MVTP_toxtag_no_attribs(tag) / 2; ++a)
                s += std::string(",") + MVTP_toxtag_attrib_name(tag, a) + "=" + MVTP_toxtag_attrib_val(tag, a);
        }
        out.push_back(s);
    }
    return out;
}

class XmlParser : public ControllerTest {
protected:
    void SetUp() override {
        Start(MVTP_TPC_NORM);
        ASSERT_NE(tpc->toxparse, nullptr);
    }
    std::vector<std::string> Parse(const std::string &xml) {
        std::vector<std::string> t =
            Tokens(MVTP_toxparse_process(tpc->toxparse, xml.data(), static_cast<int>(xml.size()), 1));
        MVTP_toxstream_release_tox(tpc->toxparse->stream);
        return t;
    }
};

}  // namespace

TEST_F(XmlParser, WordsCarryTheSpansOfTheirElements) {
    struct Case {
        std::string xml;
        std::vector<std::string> tokens;
    } cases[] = {
        {"<p>hello world</p>", {"[]", "[hello] ws p:start", "[world] p:end"}},
        {"<p>one</p>", {"[]", "[one] p:startend"}},
        {"<p>a <em x='1'>b c</em> d</p>",
         {"[]", "[a] ws p:start", "[b] ws p:mid em:start,x=1", "[c] ws p:mid em:end,x=1", "[d] p:end"}},
        {"<p>a<break time='0.2'/> b</p>", {"[]", "[a] ws p:start break:closed,time=0.2", "[b] p:end"}},
        {"<p>well-known</p>", {"[]", "[well] p:start", "[-] p:mid", "[known] p:end"}},
        {"<p>x\xC2\xA0y</p>", {"[]", "[x] ws p:start", "[y] p:end"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(Parse(c.xml), c.tokens);
    }
}

TEST_F(XmlParser, EntitiesAreResolvedAndUnknownOnesBecomeASpace) {
    struct Case {
        std::string xml;
        std::vector<std::string> tokens;
        bool reported;
    } cases[] = {
        {"<p>&#65;&#x42;c&#x4E2D;</p>", {"[]", "[ABc\xE4\xB8\xAD] p:startend"}, false},
        {"<p a='x&lt;y&amp;'>&quot;q&apos;</p>", {"[]", "[\"q'] p:startend,a=x<y&"}, false},
        {"<p>a&#6x5;b</p>", {"[]", "[a] ws p:start", "[b] p:end"}, true},
        {"<p>a&nbsp;b</p>", {"[]", "[a] ws p:start", "[b] p:end"}, true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.xml);
        MVTP_logger_reset(tpc->logger);
        EXPECT_EQ(Parse(c.xml), c.tokens);
        EXPECT_EQ(MVTP_logger_no_errors(tpc->logger) > 0, c.reported);
    }
}

TEST_F(XmlParser, LineBreaksAreHardOnlyOutsideTheHyphenZone) {
    std::string inside = std::string(50, 'a') + "\nb", outside = "short\nb";
    EXPECT_EQ(Parse("<p>" + inside + "</p>"), (std::vector<std::string>{"[]", "[" + std::string(50, 'a') + "] ws p:start",
                                                                         "[b] p:end"}));
    EXPECT_EQ(Parse("<p>" + outside + "</p>"), (std::vector<std::string>{"[]", "[short] ws lb p:start", "[b] p:end"}));
    EXPECT_EQ(Parse("<p>a \nb</p>"), (std::vector<std::string>{"[]", "[a] ws lb p:start", "[b] p:end"}));
}

TEST_F(XmlParser, AClosingTagClosesTheInnermostElementAndAStrayOneIsSkipped) {
    // The tokeniser hands on well-formed XML; a closing tag of another name still closes the
    // innermost element.
    EXPECT_EQ(Parse("<a><b>x y</a></b> z"),
              (std::vector<std::string>{"[]", "[x] ws a:start b:start", "[y] ws a:end b:end", "[z]"}));
    testing::internal::CaptureStderr();
    Parse("w</q>");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("close tag 'q', no open tag left"), std::string::npos);
}

// Every word inside deep nesting carries a copy of each open element: past the tag ring's
// limit the copies are left out and reported, and the elements still close in order.
TEST_F(XmlParser, WordsPastTheTagLimitLoseCopiesWithAReport) {
    const int depth = 520, words = 520;  // depth * words copies, past the ring's limit
    static_assert(depth * words > MVTP_TOXPOOL_MAX_TAGS);
    std::string xml = "<a>";
    for (int i = 1; i < depth; ++i) xml += "<b>";
    for (int i = 0; i < words; ++i) xml += "x ";
    for (int i = 1; i < depth; ++i) xml += "</b>";
    xml += "y</a> z";
    std::vector<std::string> t = Parse(xml);
    ASSERT_EQ(t.size(), static_cast<size_t>(words + 3));
    EXPECT_EQ(t[words + 1], "[y] ws a:end");
    EXPECT_EQ(t[words + 2], "[z]");
    EXPECT_TRUE(Reported(tpc, 14, "No more tags available, increase pool size"));
}

TEST_F(XmlParser, PiecesKeepTheLastWordOpenUntilTheFinalCall) {
    const std::string first = "<p>hel", second = "lo big world</p>";
    MVTP_array *s = MVTP_toxparse_process(tpc->toxparse, first.data(), static_cast<int>(first.size()), 0);
    EXPECT_EQ(MVTP_voidparray_sz(s), 0);
    s = MVTP_toxparse_process(tpc->toxparse, second.data(), static_cast<int>(second.size()), 1);
    EXPECT_EQ(Tokens(s), (std::vector<std::string>{"[]", "[hello] ws p:start", "[big] ws p:mid", "[world] p:end"}));
    MVTP_toxstream_release_tox(s);
    // A reset in the middle of a text loses it, and says so.
    MVTP_logger_reset(tpc->logger);
    MVTP_toxparse_process(tpc->toxparse, first.data(), static_cast<int>(first.size()), 0);
    MVTP_toxparse_reset(tpc->toxparse, tpc);
    EXPECT_TRUE(Reported(tpc, 2, "Toxparse context lost"));
}

// The tokeniser in front of the parser adds the mark of every run of text.
TEST_F(XmlParser, ANormControllerReturnsTheTokenDump) {
    std::string dump = MVTP_tpc_process(tpc, "<p>two words</p>", -1, 1);
    EXPECT_EQ(dump,
              " -1 {[] -1 1 [][][FFFFF]} p \n"
              "two 0 {[two] -1 1 [][][FFFFF]} p p start {},mark closed {'name': 'mvtk_3_3_3_3'}\n"
              "words 1 {[words] -1 1 [][][FFFFF]} p p end {},mark closed {'name': 'mvtk_7_7_5_5'}\n");
    EXPECT_EQ(std::string(MVTP_tpc_norm(tpc, "<p>x</p>")), " -1 {[] -1 1 [][][FFFFF]} p \nx 0 {[x] -1 1 [][][FFFFF]} p p startend {},mark closed {'name': 'mvtk_3_3_1_1'}\n");
}
