/*
 * Checks the streaming XML reader by comparing the callbacks it makes with expected event lists.
 * Read drives most cases: it registers a Recorder as user data, feeds the document in pieces,
 * sends an empty closing call and returns the events, which are held against literal lists, a read
 * of the whole document, or the output of a Python SAX script. Other tests take the compiled
 * expressions out of a reader and run pcre_exec on them directly, under step limits or against
 * plainer forms of the same patterns. The last test runs the library's printing driver and
 * compares its standard output.
 */
#include <mvtp/tpxml.h>
#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::ScratchDir;

// Records the reader's calls; adjacent character data is joined so that the split of text
// into runs does not matter. Entity references are kept as written unless resolve is set.
struct Recorder {
    // One string per event: "S:" a start tag with its attributes, "E:" an end tag, "C:" text, "R:"
    // an entity reference, "[" and "]" the ends of a CDATA section.
    std::vector<std::string> events;
    // Text gathered since the last event and not yet in events; without a final Flush a trailing
    // run would be lost.
    std::string text;
    bool resolve = false;

    // Called before every other kind of event, which keeps events in document order. Empty text
    // adds nothing, so "<a></a>" gives no "C:" entry.
    void Flush() {
        if (!text.empty()) events.push_back("C:" + text);
        text.clear();
    }
    static Recorder *Of(void *d) { return static_cast<Recorder *>(d); }
    // attrs alternates names and values and ends with a null, hence the step of two.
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
    // With resolve set the replacement joins the text around it: "x&amp;y" ends as the one event
    // "C:x&y". Without it the same input gives "C:x", "R:&amp;", "C:y".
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
        // A reference outside the five names stays visible in the text, "&foo;" becoming "?&foo;",
        // so a comparison shows it.
        Of(d)->text += "?" + ref;
    }
    static void CdStart(void *d) { Of(d)->Flush(); Of(d)->events.push_back("["); }
    static void CdEnd(void *d) { Of(d)->Flush(); Of(d)->events.push_back("]"); }
};

// Returns the events of one complete read. piece is the number of bytes per parse call, and zero
// or less means the whole document in one call. Parse results are ignored; only the callbacks
// count.
std::vector<std::string> Read(const std::string &doc, int piece, bool resolve = false, bool cdata = true) {
    Recorder r;
    r.resolve = resolve;
    MVTP_tpxml *x = MVTP_tpxml_new();
    EXPECT_NE(x, nullptr);
    MVTP_tpxml_set_userdata(x, &r);
    MVTP_tpxml_set_element_handler(x, Recorder::Start, Recorder::End);
    MVTP_tpxml_set_character_data_handler(x, Recorder::Data);
    MVTP_tpxml_set_entity_handler(x, Recorder::Entity);
    // Without these handlers nothing flushes at a section's edges, so its content joins the
    // neighbouring text in one "C:" event.
    if (cdata) MVTP_tpxml_set_cdata_section_handler(x, Recorder::CdStart, Recorder::CdEnd);
    if (piece <= 0) piece = static_cast<int>(doc.size()) + 1;
    // The last piece is cut to what remains: 10 bytes in pieces of 3 go in as 3, 3, 3 and 1.
    for (size_t at = 0; at < doc.size(); at += piece)
        MVTP_tpxml_parse(x, doc.data() + at, static_cast<int>(std::min<size_t>(piece, doc.size() - at)), 0);
    // The last argument marks the end of input, which makes the reader settle what it was still
    // holding back for lookahead.
    MVTP_tpxml_parse(x, "", 0, 1);
    MVTP_tpxml_delete(x);
    r.Flush();
    return r.events;
}

using Events = std::vector<std::string>;

}  // namespace

// Each document is read in one piece. The expected lists fix that attribute values lose their
// quotes but keep entity references as written, that an empty tag gives both a start and an end,
// and that comments, the XML header and the DOCTYPE give no events.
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
// The two bytes C2 A0 are one UTF-8 character and must reach the data handler together, in a
// single call. The length 9 is 3 for "<a>", 2 for the character and 4 for "</a>".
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
    // Indexes run from 0 to 16 for the 17 expressions; one past the end reports size 0 instead of
    // failing.
    EXPECT_GT(MVTP_tpxml_get_compiled_regex_sz(x, 16), 0);
    EXPECT_EQ(MVTP_tpxml_get_compiled_regex_sz(x, 17), 0);
    MVTP_tpxml_delete(x);
}
#endif

// The document is 2233 bytes long, so a piece size of 1500 gives two calls and 1 gives 2233. All
// must yield the events of the single call.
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
    // The first 1000 bytes hold many complete tags, yet no element may be reported while more
    // input can still come. The reader is then deleted with that input pending and no closing
    // call.
    MVTP_tpxml_parse(x, doc.data(), 1000, 0);
    EXPECT_TRUE(r.events.empty());
    MVTP_tpxml_delete(x);
}

TEST(Tpxml, MalformedInputNeverFails) {
    // Explicit lengths are given where the bytes are not valid UTF-8. The 3000 "<" characters make
    // an input longer than the 1000 bytes the previous test shows being held back.
    const std::string docs[] = {"<", "<a", "&", "]]", "<!--", "<![CDATA[", "<a x=>", std::string("\xff\xfe<a>", 5),
                                std::string("<a>\xc3", 4), "<?", "<!DOCTYPE", "</", std::string(3000, '<')};
    for (const std::string &d : docs) {
        for (int piece : {0, 1, 3}) EXPECT_NO_FATAL_FAILURE(Read(d, piece));
    }
    // Text before the invalid byte is still delivered, but nothing after it is: the list has no
    // "E:a".
    EXPECT_EQ(Read(std::string("<a>ok\xff</a>", 10), 0), (Events{"S:a", "C:ok"}));
}

namespace {

std::string Repeat(const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

// Markup left open or made long, as outside text may hold it. The matcher gets a budget of
// steps in proportion to the text and a small, fixed depth of recursion (it recurses on the
// caller's stack): every expression settles within both, and the first to match is the
// token the markup is.
TEST(Tpxml, OpenOrLongMarkupIsSettledInLinearWorkAndFixedDepth) {
    // token is the lowest-numbered expression that must match at the start of text, and length the
    // bytes it must take. MVTP_XML_CHAR with length 1 means that the opening "<" is plain text
    // because the markup never closes.
    struct Case {
        std::string text;
        int token, length;  // length -1: the whole text
    } cases[] = {
        {"<?m x=\"a&amp;0b\">big</em> world.</p>", MVTP_XML_CHAR, 1},
        {"<?" + Repeat("x??", 2000) + ">", MVTP_XML_CHAR, 1},  // every '?' is paired: never closed
        {"<?x" + Repeat(" a?b", 5000) + "?>", MVTP_XML_HEADER, -1},
        {"<!DOCTYPE a [" + Repeat("<!x  >", 50), MVTP_XML_CHAR, 1},
        {"<!DOCTYPE a [" + Repeat("<!ENTITY e \"v\"> <?p?>", 2000) + "]>", MVTP_XML_DOCTYPE, -1},
        {"<a" + Repeat(" b='1'", 3000) + "/>", MVTP_XML_EMPTY, -1},
        {"<a" + Repeat(" b='1'", 3000) + ">", MVTP_XML_OPEN, -1},
        {"<a" + Repeat(" b=1 c", 3000) + ">", MVTP_HTML_OPEN, -1},
        {"<a" + Repeat(" b  c", 3000), MVTP_XML_CHAR, 1},
    };
    MVTP_tpxml *x = MVTP_tpxml_new();
    ASSERT_NE(x, nullptr);
    pcre **re = MVTP_tpxml_get_regexs(x);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        int size = static_cast<int>(c.text.size());
        pcre_extra budget{};
        budget.flags = PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
        // For the empty-tag case of 18004 bytes this allows 145032 steps. An expression that
        // retries its repeats in many ways would pass the limit and end in an error code.
        budget.match_limit = 8 * static_cast<unsigned long>(size) + 1000;
        budget.match_limit_recursion = 16;
        int token = -1, length = 0;
        // The loop goes on after the first match, so that every expression is held to the budget
        // on every text; only the first match sets token and length.
        for (int i = 0; i <= MVTP_XML_CHAR; ++i) {
            int ov[30];
            int rc = pcre_exec(re[i], &budget, c.text.data(), size, 0, PCRE_NO_UTF8_CHECK, ov, 30);
            // Running out of steps or depth gives a negative code other than PCRE_ERROR_NOMATCH,
            // and that is what fails here.
            EXPECT_TRUE(rc >= 0 || rc == PCRE_ERROR_NOMATCH) << MVTP_XMLTOKEN_NAMES[i] << " gave " << rc;
            if (rc >= 0 && token < 0) {
                token = i;
                length = ov[1];
            }
        }
        EXPECT_EQ(token, c.token);
        EXPECT_EQ(length, c.length < 0 ? size : c.length);
    }
    MVTP_tpxml_delete(x);
}

#define WS_ R"([\n\r\s])"
// The name classes cut to the characters the pieces below hold.
#define NAME_ "[a-zA-Z_:\\x{C0}-\\x{D6}\\x{D8}-\\x{F6}\\x{F8}-\\x{2FF}][a-zA-Z_:\\x{C0}-\\x{D6}\\x{D8}-\\x{F6}\\x{F8}-\\x{2FF}\\-.0-9]*"
// A quoted value may hold the other kind of quote but not its own.
#define QUOTED_ R"((?:"[^"]*"|'[^']*'))"
// Each "?" inside is taken together with a following character that is not ">", so only "?>" can
// close the instruction.
#define PI_ R"(<\?(?:[^?]*(?:\?[^>])?)*\?>)"
// The apostrophe is allowed only in the double-quoted form, since it would end the single-quoted
// one.
#define PUBID_ R"((?:"[-\sa-zA-Z0-9'()+,./:=?;!*#@$_%]*"|'[-\sa-zA-Z0-9()+,./:=?;!*#@$_%]*'))"

// The same expressions as first written, with every repeat free to give ground back; the
// possessive forms must match exactly the texts these match, with the same lengths.
TEST(Tpxml, PossessiveMarkupExpressionsMatchAsTheirPlainForms) {
    // Entry i is compared with the reader's expression number MVTP_XML_HEADER + i, so the order
    // here must follow the token numbers.
    const char *const plain[] = {
        R"(^(<\?([^?]*(\?[^>])?)*\?>))",
        "^(<!DOCTYPE" WS_ "+" NAME_ "(?:" WS_ "+(?:SYSTEM" WS_ "+" QUOTED_ "|PUBLIC" WS_ "+(?:" PUBID_ ")?" WS_ "+" QUOTED_
        "))?" WS_ "?(?:\\[" WS_ "*(?:(?:<![^>\"']*" QUOTED_ "?" WS_ "*>|" PI_ "|%\\w+;)" WS_ "?)*\\])?" WS_ "?>)",
        "^(<" NAME_ "(?:\\s+" NAME_ WS_ "*=" WS_ "*" QUOTED_ ")*" WS_ "*/\\s*>)",
        "^(</" NAME_ WS_ "*>)",
        "^(<" NAME_ "(?:" WS_ "+" NAME_ WS_ "*=" WS_ "*" QUOTED_ ")*" WS_ "*>)",
        "^(<[a-zA-Z_][-a-zA-Z0-9_]*(?:" WS_ "+[a-zA-Z_][-a-zA-Z0-9_]*" WS_ "*=" WS_ "*(?:\"[^\"']*\"|'[^\"']*')|" WS_
        "+[a-zA-Z_][-a-zA-Z0-9_]*" WS_ "*=[^\\n\\r\\s\"'>]+|" WS_ "+[a-zA-Z_][-a-zA-Z0-9_]*" WS_ "*)*" WS_ "*>)",
    };
    const char *const starts[] = {"<?", "<!DOCTYPE x", "<!DOCTYPE x [", "<a", "<", "</a"};
    // Every piece is whole UTF-8, including the two-byte letter, so each text built from them is
    // valid and PCRE_NO_UTF8_CHECK can be passed below.
    const char *const pieces[] = {"<", "?", ">", "a", " ", "  ", "=", "\"", "'", "/", "[", "]", "<!", "%e;", "SYSTEM",
                                  "\n", "-", "\xc3\xa9", "1", "<?", "?>", " b='1'", " c=\"2\""};
    MVTP_tpxml *x = MVTP_tpxml_new();
    ASSERT_NE(x, nullptr);
    pcre **ours = MVTP_tpxml_get_regexs(x);
    const int first = MVTP_XML_HEADER, count = MVTP_HTML_OPEN - MVTP_XML_HEADER + 1;
    pcre *theirs[count];
    for (int i = 0; i < count; ++i) {
        const char *err;
        int at;
        theirs[i] = pcre_compile(plain[i], PCRE_UTF8 | (first + i == MVTP_XML_DOCTYPE ? PCRE_DOTALL : 0), &err, &at, nullptr);
        ASSERT_NE(theirs[i], nullptr) << err;
    }
    // Every start followed by every sequence of up to three pieces: short enough for the
    // plain forms to finish.
    const int n = sizeof pieces / sizeof *pieces;
    int compared = 0;
    for (const char *start : starts) {
        // With 23 pieces there are 1 + 23 + 529 + 12167 = 12720 sequences for each start, the
        // first being the start alone.
        for (int combo = 0; combo < 1 + n + n * n + n * n * n; ++combo) {
            std::string text = start;
            // combo is first reduced by the number of shorter sequences, which gives len, and the
            // rest is read as base-n digits, lowest first. For combo 25: 25 - 1 - 23 = 1 with len
            // 2, so the pieces are number 1, "?", then number 0, "<".
            int left = combo, len = 0;
            while (len < 3 && left >= (len == 0 ? 1 : len == 1 ? n : n * n)) left -= len == 0 ? 1 : len == 1 ? n : n * n, ++len;
            for (int k = 0; k < len; ++k, left /= n) text += pieces[left % n];
            int size = static_cast<int>(text.size());
            for (int i = 0; i < count; ++i) {
                int ov1[30], ov2[30];
                int r1 = pcre_exec(theirs[i], nullptr, text.data(), size, 0, PCRE_NO_UTF8_CHECK, ov1, 30);
                int r2 = pcre_exec(ours[first + i], nullptr, text.data(), size, 0, PCRE_NO_UTF8_CHECK, ov2, 30);
                // Both sides must agree on whether there is a match; lengths are compared only
                // when there is one.
                ASSERT_EQ(r1 >= 0, r2 >= 0) << MVTP_XMLTOKEN_NAMES[first + i] << " on " << text;
                if (r1 >= 0) ASSERT_EQ(ov1[1], ov2[1]) << MVTP_XMLTOKEN_NAMES[first + i] << " on " << text;
                ++compared;
            }
        }
    }
    // Guards against loops that silently compare little or nothing.
    EXPECT_GT(compared, 60000);
    // Only the plain forms were compiled here; the reader's own expressions are not freed by the
    // test.
    for (pcre *p : theirs) pcre_free(p);
    MVTP_tpxml_delete(x);
}

namespace {

// Keeps each event on one line and its fields apart by tabs. The backslash is doubled too, so a
// real newline and the two characters "\n" stay distinct.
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
    // Entity and section events have no line form and are passed over; the caller reads with
    // resolve set and without section handlers, so they do not arise.
    for (const std::string &e : events) {
        if (e[0] == 'C') {
            out += "C\t" + Escape(e.substr(2)) + "\n";
        } else if (e[0] == 'E') {
            out += "E\t" + e.substr(2) + "\n";
        } else if (e[0] == 'S') {
            // "S:name a=v b=w" from the recorder; values in these documents hold no '=' or ' '.
            std::string rest = e.substr(2), line = "S";
            size_t s = 0;
            // Splits at spaces. "S:a x=1 y=2" becomes the fields S, a, x, 1, y, 2; the element
            // name is the field without "=". When no space is left, sp is the size of rest and the
            // next s lies past it, ending the loop.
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
    // The DTD declares a default for a, but the element sets it explicitly, so the result does not
    // depend on whether defaults are filled in.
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
        // Confirms first that the document is well formed, so a later difference concerns the
        // events and not the input.
        ASSERT_EQ(testsupport::RunCommand("xmllint --noout " + path), 0);
        std::string expected = testsupport::CommandOutput("python3 " + script + " " + path);
        // A script that failed without output would otherwise pass for an expected result.
        ASSERT_FALSE(expected.empty());
        // SAX content events carry neither entity references nor section marks, so references are
        // resolved and section handlers left out.
        for (int piece : {0, 5}) EXPECT_EQ(AsSaxLines(Read(doc, piece, true, false)), expected);
    }
}

// Readers share their compiled expressions: one deleted leaves the others reading, and
// readers made and used on several threads at once read alike.
TEST(Tpxml, ReadersShareTheirExpressionsAcrossThreads) {
    const std::string doc = "<a b='1'>x &amp; y<!-- c --><![CDATA[<z>]]></a>";
    const Events expected = Read(doc, 0);
    ASSERT_FALSE(expected.empty());
    MVTP_tpxml *first = MVTP_tpxml_new(), *second = MVTP_tpxml_new();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(MVTP_tpxml_get_regexs(first), MVTP_tpxml_get_regexs(second));
    MVTP_tpxml_delete(first);
    MVTP_tpxml_delete(second);
    // Both earlier readers are gone by now, so a new one must find or rebuild working expressions.
    EXPECT_EQ(Read(doc, 3), expected) << "a reader made after the others went";
    // Sized before the threads start and never resized, so each thread's reference stays valid and
    // each writes only its own element.
    std::vector<Events> seen(4);
    std::vector<std::thread> threads;
    for (Events &e : seen) threads.emplace_back([&doc, &e] {
        // Cycles through piece sizes 1 to 5, each four times. Every round overwrites e, so the
        // comparison after the join sees the last one.
        for (int k = 0; k < 20; ++k) e = Read(doc, 1 + k % 5);
    });
    for (std::thread &t : threads) t.join();
    for (const Events &e : seen) EXPECT_EQ(e, expected);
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
    // One buffer is a byte too small and the other fits exactly, which pins the size check at its
    // edge.
    MVTP_fixedbuf *small = MVTP_fixedbuf_new(sz - 1), *buf = MVTP_fixedbuf_new(sz);
    EXPECT_EQ(MVTP_tpxml_get_compiled_regex(x, MVTP_XML_OPEN, small), 0);
    // The buffer is large enough here; it is the index, one past the last expression, that must be
    // refused.
    EXPECT_EQ(MVTP_tpxml_get_compiled_regex(x, MVTP_TPXML_NREGEX, buf), 0);
    ASSERT_EQ(MVTP_tpxml_get_compiled_regex(x, MVTP_XML_OPEN, buf), 1);
    MVTP_tpxml_delete(x);  // the copy does not depend on the reader
    int ov[30];
    const char *tag = "<a b='c'>rest";
    // The result 2 stands for the whole match and one capture group. The tag takes 9 of the 13
    // bytes, so the match must stop before "rest".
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
    // Values are printed in single quotes whichever quotes the document used, and the empty tag
    // prints both an open and a close.
    const std::string expected =
        "TAGOPEN:a\nKEY:x\nVAL:'1'\nKEY:y\nVAL:'two'\nDATA[hi]\nTAGOPEN:b\nTAGCLOSE:b\nTAGCLOSE:a\n";
    // A size of 3 also ends on a full piece, the ninth, while 4096 takes the document in one short
    // read.
    for (int chunk : {3, 27, 4096}) {  // 27 is the document's size: a full last piece
        SCOPED_TRACE(chunk);
        int rc = 0;
        EXPECT_EQ(TestDriverOutput(path, chunk, &rc), expected);
        EXPECT_EQ(rc, 1);
    }
    // Starts at 1, so that the 0 expected below must come from the driver. The message for a
    // missing file goes to standard output, where the capture sees it.
    int rc = 1;
    EXPECT_EQ(TestDriverOutput(dir.Path("absent.xml"), 10, &rc),
              "Can't find input file exiting : " + dir.Path("absent.xml") + "\n");
    EXPECT_EQ(rc, 0);
}
