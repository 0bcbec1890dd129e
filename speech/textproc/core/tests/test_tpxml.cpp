#include <mvtp/tpxml.h>
#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::ScratchDir;

// Records the reader's calls; adjacent character data is joined so that the split of text
// into runs does not matter. Entity references are kept as written unless resolve is set.
struct Recorder {
    std::vector<std::string> events;
    std::string text;
    bool resolve = false;

    void Flush() {
        if (!text.empty()) events.push_back("C:" + text);
        text.clear();
    }
    static Recorder *Of(void *d) { return static_cast<Recorder *>(d); }
    static void Start(void *d, const char *name, const char **attrs) {
        Of(d)->Flush();
        std::string e = std::string("S:") + name;
        for (int i = 0; attrs[i]; i += 2) e += std::string(" ") + attrs[i] + "=" + attrs[i + 1];
        Of(d)->events.push_back(e);
    }
    static void End(void *d, const char *name) {
        Of(d)->Flush();
        Of(d)->events.push_back(std::string("E:") + name);
    }
    static void Data(void *d, const char *s, int n) { Of(d)->text.append(s, n); }
    static void Entity(void *d, const char *s, int n) {
        std::string ref(s, n);
        if (!Of(d)->resolve) {
            Of(d)->Flush();
            Of(d)->events.push_back("R:" + ref);
            return;
        }
        static const std::pair<const char *, const char *> named[] = {
            {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
        for (auto &p : named) {
            if (ref == p.first) {
                Of(d)->text.append(p.second);
                return;
            }
        }
        Of(d)->text += "?" + ref;
    }
    static void CdStart(void *d) { Of(d)->Flush(); Of(d)->events.push_back("["); }
    static void CdEnd(void *d) { Of(d)->Flush(); Of(d)->events.push_back("]"); }
};

std::vector<std::string> Read(const std::string &doc, int piece, bool resolve = false, bool cdata = true) {
    Recorder r;
    r.resolve = resolve;
    MVTP_tpxml *x = MVTP_tpxml_new();
    EXPECT_NE(x, nullptr);
    MVTP_tpxml_set_userdata(x, &r);
    MVTP_tpxml_set_element_handler(x, Recorder::Start, Recorder::End);
    MVTP_tpxml_set_character_data_handler(x, Recorder::Data);
    MVTP_tpxml_set_entity_handler(x, Recorder::Entity);
    if (cdata) MVTP_tpxml_set_cdata_section_handler(x, Recorder::CdStart, Recorder::CdEnd);
    if (piece <= 0) piece = static_cast<int>(doc.size()) + 1;
    for (size_t at = 0; at < doc.size(); at += piece)
        MVTP_tpxml_parse(x, doc.data() + at, static_cast<int>(std::min<size_t>(piece, doc.size() - at)), 0);
    MVTP_tpxml_parse(x, "", 0, 1);
    MVTP_tpxml_delete(x);
    r.Flush();
    return r.events;
}

using Events = std::vector<std::string>;

}  // namespace

TEST(Tpxml, ReportsTagsTextEntitiesAndSections) {
    struct Case {
        const char *doc;
        Events events;
    } cases[] = {
        {R"(<a x="1">hi</a>)", {"S:a x=1", "C:hi", "E:a"}},
        {"<b/>", {"S:b", "E:b"}},
        {"<a y = 'v w' z=\"&lt;\" >t</a >", {"S:a y=v w z=&lt;", "C:t", "E:a"}},
        {"<a><!-- x <y> --></a>", {"S:a", "E:a"}},
        {"<a><![CDATA[a<b]]></a>", {"S:a", "[", "C:a<b", "]", "E:a"}},
        {"<a>x&amp;y</a>", {"S:a", "C:x", "R:&amp;", "C:y", "E:a"}},
        {"<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"a.dtd\"><a/>", {"S:a", "E:a"}},
        // A name keeps its first 32 bytes.
        {"<aaaaaaaaaabbbbbbbbbbccccccccccdddddddddd/>",
         {"S:aaaaaaaaaabbbbbbbbbbccccccccccdd", "E:aaaaaaaaaabbbbbbbbbbccccccccccdd"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.doc);
        EXPECT_EQ(Read(c.doc, 0), c.events);
    }
}

#if !MVTP_OLDER_VERSION
TEST(Tpxml, NoBreakSpaceIsWhitespace) {
    int calls = 0;
    MVTP_tpxml *x = MVTP_tpxml_new();
    MVTP_tpxml_set_userdata(x, &calls);
    MVTP_tpxml_set_character_data_handler(x, [](void *d, const char *s, int n) {
        EXPECT_EQ(std::string(s, n), "\xC2\xA0");
        ++*static_cast<int *>(d);
    });
    MVTP_tpxml_parse(x, "<a>\xC2\xA0</a>", 9, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(MVTP_tpxml_get_no_compiled_regexs(x), 17);
    EXPECT_GT(MVTP_tpxml_get_compiled_regex_sz(x, 16), 0);
    EXPECT_EQ(MVTP_tpxml_get_compiled_regex_sz(x, 17), 0);
    MVTP_tpxml_delete(x);
}
#endif

TEST(Tpxml, PiecesWaitForTheLookaheadAndGiveTheSameCalls) {
    std::string doc = "<root>";
    for (int i = 0; i < 80; ++i) doc += "<item n=\"" + std::to_string(i) + "\">text " + std::to_string(i) + "</item>\n";
    doc += "</root>";
    Events whole = Read(doc, 0);
    for (int piece : {1, 7, 100, 1500}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(Read(doc, piece), whole);
    }
    Recorder r;
    MVTP_tpxml *x = MVTP_tpxml_new();
    MVTP_tpxml_set_userdata(x, &r);
    MVTP_tpxml_set_element_handler(x, Recorder::Start, Recorder::End);
    MVTP_tpxml_parse(x, doc.data(), 1000, 0);
    EXPECT_TRUE(r.events.empty());
    MVTP_tpxml_delete(x);
}

TEST(Tpxml, MalformedInputNeverFails) {
    const std::string docs[] = {"<", "<a", "&", "]]", "<!--", "<![CDATA[", "<a x=>", std::string("\xff\xfe<a>", 5),
                                std::string("<a>\xc3", 4), "<?", "<!DOCTYPE", "</", std::string(3000, '<')};
    for (const std::string &d : docs) {
        for (int piece : {0, 1, 3}) EXPECT_NO_FATAL_FAILURE(Read(d, piece));
    }
    EXPECT_EQ(Read(std::string("<a>ok\xff</a>", 10), 0), (Events{"S:a", "C:ok"}));
}

namespace {

std::string Escape(const std::string &s) {
    std::string o;
    for (char c : s) {
        if (c == '\\') o += "\\\\";
        else if (c == '\n') o += "\\n";
        else if (c == '\t') o += "\\t";
        else if (c == '\r') o += "\\r";
        else o += c;
    }
    return o;
}

// The recorder's events in the reference script's form. SAX reports no character data
// outside the root element, so the white space around it is left out.
std::string AsSaxLines(Events events) {
    while (!events.empty() && events.front()[0] == 'C') events.erase(events.begin());
    while (!events.empty() && events.back()[0] == 'C') events.pop_back();
    std::string out;
    for (const std::string &e : events) {
        if (e[0] == 'C') {
            out += "C\t" + Escape(e.substr(2)) + "\n";
        } else if (e[0] == 'E') {
            out += "E\t" + e.substr(2) + "\n";
        } else if (e[0] == 'S') {
            // "S:name a=v b=w" from the recorder; values in these documents hold no '=' or ' '.
            std::string rest = e.substr(2), line = "S";
            size_t s = 0;
            for (size_t sp; s <= rest.size(); s = sp + 1) {
                sp = rest.find(' ', s);
                if (sp == std::string::npos) sp = rest.size();
                std::string f = rest.substr(s, sp - s);
                size_t eq = f.find('=');
                line += eq == std::string::npos ? "\t" + f : "\t" + f.substr(0, eq) + "\t" + Escape(f.substr(eq + 1));
            }
            out += line + "\n";
        }
    }
    return out;
}

}  // namespace

TEST(Tpxml, MatchesPythonSaxOnDocumentsXmllintAccepts) {
    ASSERT_TRUE(testsupport::ProgramInstalled("xmllint"));
    ASSERT_TRUE(testsupport::ProgramInstalled("python3"));
    const std::string docs[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dbconfig>\n  <log log=\"True\" loglevel='INFO'/>\n"
        "  <general name=\"x\">text &amp; more &lt;here&gt;</general>\n</dbconfig>\n",
        "<!DOCTYPE doc [\n<!ELEMENT doc ANY>\n<!ATTLIST doc a CDATA \"1\">\n]>\n<doc a=\"2\"><!-- c --><x/>"
        "<![CDATA[<raw> & ]]>tail</doc>",
        "<r>\xc3\xa9t\xc3\xa9 <\xc3\xa9l\xc3\xa9ment attr-1.b=\"\xe2\x82\xac\"/> - ] end</r>",
        "<tpconfig>\n\t<a x='1' y=\"2\"></a>\n\t<b>  </b>\n</tpconfig>",
    };
    ScratchDir dir;
    std::string script = std::string(SOURCE_DIR) + "/sax_events.py";
    for (const std::string &doc : docs) {
        SCOPED_TRACE(doc);
        std::string path = dir.Path("doc.xml");
        ASSERT_TRUE(testsupport::WriteFile(path, testsupport::Bytes(doc.begin(), doc.end())));
        ASSERT_EQ(testsupport::RunCommand("xmllint --noout " + path), 0);
        std::string expected = testsupport::CommandOutput("python3 " + script + " " + path);
        ASSERT_FALSE(expected.empty());
        for (int piece : {0, 5}) EXPECT_EQ(AsSaxLines(Read(doc, piece, true, false)), expected);
    }
}

#if MVTP_OLDER_VERSION
TEST(Tpxml, OlderVersionHasFourteenExpressionsAndNoBreakSpaceIsText) {
    MVTP_tpxml *x = MVTP_tpxml_new();
    EXPECT_EQ(MVTP_tpxml_get_no_compiled_regexs(x), 14);
    MVTP_tpxml_delete(x);
    EXPECT_EQ(Read("<a>x\xC2\xA0y</a>", 0), (Events{"S:a", "C:x\xC2\xA0y", "E:a"}));
}
#endif

// A compiled expression copied out (as the tokeniser stores them) matches as the original.
TEST(Tpxml, CopiedCompiledExpressionsMatch) {
    MVTP_tpxml *x = MVTP_tpxml_new();
    int sz = MVTP_tpxml_get_compiled_regex_sz(x, MVTP_XML_OPEN);
    ASSERT_GT(sz, 0);
    MVTP_fixedbuf *small = MVTP_fixedbuf_new(sz - 1), *buf = MVTP_fixedbuf_new(sz);
    EXPECT_EQ(MVTP_tpxml_get_compiled_regex(x, MVTP_XML_OPEN, small), 0);
    EXPECT_EQ(MVTP_tpxml_get_compiled_regex(x, MVTP_TPXML_NREGEX, buf), 0);
    ASSERT_EQ(MVTP_tpxml_get_compiled_regex(x, MVTP_XML_OPEN, buf), 1);
    MVTP_tpxml_delete(x);  // the copy does not depend on the reader
    int ov[30];
    const char *tag = "<a b='c'>rest";
    EXPECT_EQ(pcre_exec(reinterpret_cast<pcre *>(buf->buf), nullptr, tag, 13, 0, 0, ov, 30), 2);
    EXPECT_EQ(ov[1], 9);
    EXPECT_LT(pcre_exec(reinterpret_cast<pcre *>(buf->buf), nullptr, "</a>", 4, 0, 0, ov, 30), 0);
    MVTP_fixedbuf_delete(small);
    MVTP_fixedbuf_delete(buf);
}

namespace {

// What MVTP_tpxml_test prints for the file, read in pieces of chunk bytes.
std::string TestDriverOutput(const std::string &path, int chunk, int *rc) {
    return testsupport::CapturedStdout([&] { *rc = MVTP_tpxml_test(path.c_str(), chunk); });
}

}  // namespace

TEST(Tpxml, TestDriverPrintsTheCallsWhateverThePieceSize) {
    ScratchDir dir;
    std::string doc = "<a x=\"1\" y='two'>hi<b/></a>";
    std::string path = dir.Path("doc.xml");
    ASSERT_TRUE(testsupport::WriteFile(path, testsupport::Bytes(doc.begin(), doc.end())));
    const std::string expected =
        "TAGOPEN:a\nKEY:x\nVAL:'1'\nKEY:y\nVAL:'two'\nDATA[hi]\nTAGOPEN:b\nTAGCLOSE:b\nTAGCLOSE:a\n";
    for (int chunk : {3, 27, 4096}) {  // 27 is the document's size: a full last piece
        SCOPED_TRACE(chunk);
        int rc = 0;
        EXPECT_EQ(TestDriverOutput(path, chunk, &rc), expected);
        EXPECT_EQ(rc, 1);
    }
    int rc = 1;
    EXPECT_EQ(TestDriverOutput(dir.Path("absent.xml"), 10, &rc),
              "Can't find input file exiting : " + dir.Path("absent.xml") + "\n");
    EXPECT_EQ(rc, 0);
}
