// The normalise module and the rule interpreter, driven through a controller of the norm
// type over a database with a rule set and abbreviations (data/norm), and through rule sets
// that override the database's at run time.
#include "pipeline_fixture.h"

#include <mvtp/normalise.h>
#include <mvtp/toxparse.h>
#include <mvtp/toxparselite.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace pipeline_test;

namespace {

struct Tok {
    std::string text, norm, mark, pre, post, flags, tags;
};

// The token dump, one line a token: text id {[norm] slot mark [pre][post][flags]} pPOS tags.
std::vector<Tok> Parse(const std::string &dump) {
    std::vector<Tok> v;
    size_t start = 0;
    while (start < dump.size()) {
        size_t end = dump.find('\n', start);
        std::string l = dump.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? dump.size() : end + 1;
        size_t b = l.find(" {["), e = b == std::string::npos ? b : l.find("] ", b + 3);
        if (e == std::string::npos) continue;
        Tok t;
        std::string head = l.substr(0, b);
        t.text = head.substr(0, head.rfind(' '));
        t.norm = l.substr(b + 3, e - b - 3);
        size_t slot_end = l.find(' ', e + 2), mark_end = l.find(" [", slot_end);
        size_t pre_end = l.find("][", mark_end + 2), post_end = l.find("][", pre_end + 2);
        if (slot_end == std::string::npos || mark_end == std::string::npos || pre_end == std::string::npos ||
            post_end == std::string::npos)
            continue;
        t.mark = l.substr(slot_end + 1, mark_end - slot_end - 1);
        t.pre = l.substr(mark_end + 2, pre_end - mark_end - 2);
        t.post = l.substr(pre_end + 2, post_end - pre_end - 2);
        t.flags = l.substr(post_end + 2, 5);
        size_t tags = l.find(' ', post_end + 2 + 5 + 4);
        t.tags = tags == std::string::npos ? "" : l.substr(tags + 1);
        // The parser's leading empty token carries nothing of the text.
        if (!t.text.empty() || !t.norm.empty()) v.push_back(t);
    }
    return v;
}

std::vector<std::string> Norms(const std::vector<Tok> &v) {
    std::vector<std::string> r;
    for (const Tok &t : v)
        if (!t.norm.empty()) r.push_back(t.norm);
    return r;
}

class Normalise : public ControllerTest {
protected:
    void Start(const std::string &config = "") { ControllerTest::Start(MVTP_TPC_NORM, config, 0, "norm"); }
    std::vector<Tok> Run(const std::string &text) {
        std::string dump;
        testsupport::CapturedStdout([&] { dump = MVTP_tpc_norm(tpc, text.c_str()); });
        return Parse(dump);
    }
    // Replaces the database's rules for the rest of the case.
    void Override(const std::string &rules, const std::string &abbrev = "") {
        testsupport::CapturedStdout([&] { ASSERT_NE(MVTP_normalise_override_rules(tpc->normalise, rules.c_str(), abbrev.c_str()), nullptr); });
    }
};

}  // namespace

TEST_F(Normalise, InactiveLeavesEveryTextAsItIs) {
    Start("<tpconfig><log log='True' logstore='True' loglevel='ALL'/><normalise active='False'/></tpconfig>");
    std::vector<Tok> t = Run("Dr. Smith paid 12 (cash).");
    ASSERT_FALSE(t.empty());
    for (const Tok &k : t) {
        EXPECT_EQ(k.norm, k.text);
        EXPECT_EQ(k.mark, "1");
    }
}

TEST_F(Normalise, PunctuationQuotesAndPossessives) {
    Start();
    std::vector<Tok> t = Run("(\xE2\x80\x9Chello\xE2\x80\x9D) 'quoted' the dogs' bones");
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].pre, "(\"");
    EXPECT_EQ(t[0].norm, "hello");
    EXPECT_EQ(t[0].post, "\")");
    EXPECT_EQ(t[1].pre, "'");  // a quote at both ends stays punctuation
    EXPECT_EQ(t[1].norm, "quoted");
    EXPECT_EQ(t[1].post, "'");
    EXPECT_EQ(t[3].norm, "dogs'");  // no open quote before it: a plural possessive
    EXPECT_EQ(t[3].post, "");
}

TEST_F(Normalise, AbbreviationsAndTheirExpansions) {
    Start();
    std::vector<Tok> t = Run("Dr. Who, etc. NY 5km");
    EXPECT_EQ(Norms(t), (std::vector<std::string>{"doctor", "who", "et", "cetera", "new", "york", "5km"}));
    ASSERT_GE(t.size(), 6u);
    EXPECT_EQ(t[0].post, "");  // the "t" abbreviation took its full stop
    EXPECT_EQ(t[1].post, ",");
    // The expansion's tag spans its words.
    EXPECT_NE(t[4].tags.find("place start {'kind': 'city'}"), std::string::npos) << t[4].tags;
    EXPECT_NE(t[5].tags.find("place end {'kind': 'city'}"), std::string::npos) << t[5].tags;
    t = Run("km");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].norm, "kilometre");
    EXPECT_NE(t[0].tags.find("lex closed {'entry': 'kilometre_n'}"), std::string::npos) << t[0].tags;
}

TEST_F(Normalise, RulesReadNumbersAndSkipPlainWords) {
    Start();
    std::vector<Tok> t = Run("Room 112 now");
    EXPECT_EQ(Norms(t), (std::vector<std::string>{"room", "one", "hundred", "twelve", "now"}));
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[1].mark, "m");
    EXPECT_EQ(t[0].flags, "TTFFT");  // prepared: capitalised
}

// Marks: every token in a final call; in a non-final one all but the last three.
TEST_F(Normalise, NonFinalCallsHoldBackTheLastThreeMarks) {
    Start();
    for (int n : {3, 4}) {
        MVTP_array *in = MVTP_voidparray_new();
        for (int i = 0; i < n; ++i) {
            MVTP_toxtoken *k = MVTP_toxpool_token(tpc->pool);
            k->parent = in;
            MVTP_toxtoken_set(k, "w", 1);
            MVTP_toxtoken_setfeat(k, 0, 1);
            MVTP_voidparray_add(in, k);
        }
        MVTP_array *out = MVTP_normalise_process(tpc->normalise, in, 0);
        ASSERT_EQ(MVTP_voidparray_sz(out), n);
        std::string marks;
        for (int i = 0; i < n; ++i) marks += std::string("[") + MVTP_toxtoken_getmark(static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(out, i))) + "]";
        EXPECT_EQ(marks, n == 3 ? "[][][]" : "[1][][][]");
        MVTP_toxstream_release_tox(out);
        MVTP_voidparray_delete(in);
    }
    MVTP_normalise_reset(tpc->normalise, tpc);  // after a non-final call
    EXPECT_TRUE(Reported(tpc, 2, "Normalise context lost"));
}

// With no token left in the pool an expansion keeps what it has, logs code 14 and goes on.
TEST_F(Normalise, ExhaustedPoolTruncatesAndGoesOn) {
    Start();
    MVTP_toxpool *full = tpc->pool;
    MVTP_toxpool *empty = MVTP_toxpool_new(1, 0, 0);
    MVTP_array *in = MVTP_voidparray_new();
    for (const char *w : {"NY", "12"}) {
        MVTP_toxtoken *k = MVTP_toxpool_token(full);
        k->parent = in;
        MVTP_toxtoken_set(k, w, -1);
        MVTP_toxtoken_setfeat(k, 0, 1);
        MVTP_voidparray_add(in, k);
    }
    tpc->pool = empty;
    MVTP_array *out = MVTP_normalise_process(tpc->normalise, in, 1);
    tpc->pool = full;
    ASSERT_EQ(MVTP_voidparray_sz(out), 2);
    EXPECT_STREQ(MVTP_toxtoken_getnorm(static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(out, 0))), "new");
    EXPECT_STREQ(MVTP_toxtoken_getnorm(static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(out, 1))), "twelve");
    EXPECT_TRUE(Reported(tpc, 14, "No tokens available truncated item: "));
    MVTP_toxstream_release_tox(out);
    MVTP_voidparray_delete(in);
    MVTP_toxpool_delete(empty);
}

namespace {

// A rule set of one group "g" around the given rules, with the patterns the cases use.
std::string RuleSet(const std::string &rules, const std::string &order = "g") {
    return "<regex name='any'><![CDATA[^.+$]]></regex>"
           "<regex name='alpha'><![CDATA[^\\p{L}$]]></regex>"
           "<regex name='upper'><![CDATA[^[A-Z]+1$]]></regex>"
           "<regex name='never'><![CDATA[^zzz$]]></regex>"
           "<regex name='punc_strip'><![CDATA[^([^\\p{L}\\p{N}]*)(.*?)([^\\p{L}\\p{N}]*)$]]></regex>"
           "<lookup name='three'><![CDATA[{' ': 'w1 w2 w3'}]]></lookup>"
           "<lookup name='frag'><![CDATA[{' ': '<b>inner</b>'}]]></lookup>"
           "<lookup name='downcase'><![CDATA[{'A': 'a', 'B': 'b'}]]></lookup>"
           "<lookup name='known'><![CDATA[{'ab1': 'x'}]]></lookup>"
           "<ordering name='default' sequence='" + order + "'/>" + rules;
}

std::string Rule(const std::string &name, const std::string &match, const std::string &replace) {
    return "<rule name='" + name + "' type='g'><match>" + match + "</match><replace>" + replace + "</replace></rule>";
}

}  // namespace

TEST_F(Normalise, OnlyTheFirstMatchingRuleApplies) {
    Start();
    Override(RuleSet(Rule("r1", "<com name='R:never'/>", "<com val='one'/>") +
                     Rule("r2", "<com name='R:any' in='n+00'/>", "<com val='two' out='n+00'/>") +
                     Rule("r3", "<com name='R:any' in='n+00'/>", "<com val='three' out='n+00'/>")));
    EXPECT_EQ(Norms(Run("ab1")), (std::vector<std::string>{"two"}));
}

// Rules whose first test is the same pattern or table on the same text of the same token
// are passed over together once it fails; a test on another token or on the other text is
// another test, one that held leaves every rule behind it to be tried in order, and each
// window tests afresh.
TEST_F(Normalise, RulesSharingAFailedFirstTestAreAllPassedOver) {
    Start();
    auto val = [](const char *v) { return std::string("<com val='") + v + "' out='n+00'/>"; };
    const std::string any = "<com name='R:any' in='n+00'/>", last = Rule("last", any, val("last"));
    struct Case {
        const char *what, *text;
        std::string rules;
        std::vector<std::string> norms;
    } cases[] = {
        {"another token", "ab1",
         Rule("next", "<com name='R:any' in='n+01'/>", val("next")) + Rule("self", any, val("self")) + last, {"self"}},
        {"the written text", "AB1",
         Rule("norm", "<com name='R:upper' in='n+00'/>", val("norm")) +
             Rule("raw", "<com name='R:upper' in='T+00'/>", val("raw")) + last,
         {"raw"}},
        {"a failed test passes over its rules only", "AB1",
         Rule("one", "<com name='R:never' in='n+00'/>", val("one")) +
             Rule("two", "<com name='R:never' in='n+00'/>" + any, val("two")) +
             Rule("three", "<com name='R:upper' in='T+00'/>", val("three")) + last,
         {"three"}},
        {"a test that held", "ab1",
         Rule("one", any + "<com name='R:never' in='n+00'/>", val("one")) + Rule("two", any, val("two")) + last, {"two"}},
        {"a table", "ab1",
         Rule("one", "<com name='L:known' in='n+00'/><com name='R:never' in='n+00'/>", val("one")) +
             Rule("two", "<com name='L:known' in='n+00'/>", val("two")) + last,
         {"two"}},
        {"a key the table lacks", "zz9",
         Rule("one", "<com name='L:known' in='n+00'/>", val("one")) +
             Rule("two", "<com name='L:known' in='n+00'/>", val("two")) + last,
         {"last"}},
        {"each window", "ab1 AB1",
         Rule("up", "<com name='R:upper' in='T+00'/>", val("up")) + Rule("any", any, val("any")) + last,
         {"any", "up"}},
    };
    for (const Case &c : cases) {
        Override(RuleSet(c.rules));
        EXPECT_EQ(Norms(Run(c.text)), c.norms) << c.what;
    }
}

// A match component tests the raw text with T and the normalised (lower-cased) text with
// any other letter; one whose token lies outside the array fails its rule quietly.
TEST_F(Normalise, MatchTextsAndWindowEdges) {
    Start();
    Override(RuleSet(Rule("norm", "<com name='R:upper' in='n+00'/>", "<com val='norm' out='n+00'/>") +
                     Rule("raw", "<com name='R:upper' in='T+00'/>", "<com val='raw' out='n+00'/>")));
    EXPECT_EQ(Norms(Run("AB1")), (std::vector<std::string>{"raw"}));
    Override(RuleSet(Rule("next", "<com name='R:any' in='T+01'/>", "<com val='x' out='n+00'/>")));
    EXPECT_EQ(Norms(Run("a1 b2")), (std::vector<std::string>{"x", "b2"}));
    EXPECT_FALSE(Reported(tpc, 14, "Rules"));
}

TEST_F(Normalise, ReplaceEndingsChooseResults) {
    Start();
    struct Case {
        const char *out;
        std::vector<std::string> norms;
        bool fails;
    } cases[] = {
        {"n+00:00X", {"w1", "w2", "w3"}, false},
        {"n+00:001", {"w2"}, false},
        {"n+00", {"w1"}, false},
        {"n+00:005", {"ab1"}, true},
    };
    for (const Case &c : cases) {
        MVTP_logger_reset(tpc->logger);
        Override(RuleSet(Rule("r", "<com name='R:any' in='n+00'/>",
                              std::string("<com name='L:three' in='c00' out='") + c.out + "'/>")));
        EXPECT_EQ(Norms(Run("ab1")), c.norms) << c.out;
        EXPECT_EQ(Reported(tpc, 14, "Rules: replace failed: "), c.fails) << c.out;
    }
    // A source that no component produced.
    Override(RuleSet(Rule("r", "<com name='R:any' in='n+00'/>", "<com name='L:three' in='c07' out='n+00'/>")));
    Run("ab1");
    EXPECT_TRUE(Reported(tpc, 14, "Rules: Invalid match result replace failed: "));
}

TEST_F(Normalise, SecondWriteToAPositionAppendsAndFragmentsCarryTags) {
    Start();
    Override(RuleSet(Rule("r", "<com name='R:any' in='n+00'/>", "<com val='one' out='n+00'/><com val='two' out='n+00'/>")));
    std::vector<Tok> t = Run("ab1");
    EXPECT_EQ(Norms(t), (std::vector<std::string>{"one", "two"}));
    for (const Tok &k : t) EXPECT_EQ(k.mark, "m");
    Override(RuleSet(Rule("r", "<com name='R:any' in='n+00'/>", "<com name='L:frag' in='c00' out='n+00'/>")));
    t = Run("ab1");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].norm, "inner");
    EXPECT_EQ(t[0].tags.find("b startend"), t[0].tags.rfind("b startend"));
    EXPECT_NE(t[0].tags.find("b startend {}"), std::string::npos) << t[0].tags;
}

TEST_F(Normalise, ReferencesToTagAttributes) {
    ControllerTest::Start(MVTP_TPC_NORM, "", 1, "norm");
    Override(RuleSet(Rule("r", "<com name='R:any' in='n+00'/>", "<com val='$prosody:rate' out='n+00'/>")));
    EXPECT_EQ(Norms(Run("<prosody rate='+50%'>ab1</prosody>")), (std::vector<std::string>{"1.500"}));
    EXPECT_EQ(Norms(Run("<prosody rate='50%'>ab1</prosody>")), (std::vector<std::string>{"0.500"}));
    EXPECT_EQ(Norms(Run("ab1")), (std::vector<std::string>{"$prosody:rate"}));
    // A copied reference is prepared again: its raw text is the new text, lower-cased.
    Override(RuleSet(Rule("r", "<com name='R:any' in='n+00'/>", "<com val='@p:v' out='n+00'/>")));
    std::vector<Tok> t = Run("<p v='AB'>x1</p>");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "AB");
    EXPECT_EQ(t[0].norm, "ab");
}

TEST(RelativeValues, Conversions) {
    struct Case {
        const char *in, *out;
    } cases[] = {{"+0", "1.0"},    {"-0", "1.0"},   {"+50%", "1.500"},  {"50%", "0.500"},   {"+100%", "2"},
                 {"-6dB", "0.501"}, {"6dB", "1.995"}, {"+50Hz", "+50"}, {"200Hz", "a200"}, {"+2st", "+2st"},
                 {"-1.5st", "-1.500st"}, {"3", "3"}};
    for (const Case &c : cases) {
        char buf[256];
        int n = MVTP_rinterp_convert_relative(c.in, buf, sizeof buf);
        EXPECT_STREQ(buf, c.out) << c.in;
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.out)));
    }
}

TEST_F(Normalise, UnknownGroupsAreReportedAndTheOthersRun) {
    Start();
    Override(RuleSet(Rule("r", "<com name='R:any' in='n+00'/>", "<com val='done' out='n+00'/>"), "nosuch g"));
    EXPECT_EQ(Norms(Run("ab1")), (std::vector<std::string>{"done"}));
    EXPECT_TRUE(Reported(tpc, 14, "Invalid rule group"));
    // Resetting the rules brings back the database's: numbers are read again.
    EXPECT_EQ(MVTP_tpc_reset_rules(tpc), 1);
    EXPECT_EQ(Norms(Run("12")), (std::vector<std::string>{"twelve"}));
    EXPECT_EQ(MVTP_tpc_reset_rules(tpc), 0);
}

// The parsers take their separators from the database's rule set, and the XML parser its
// named entities.
TEST_F(Normalise, ParsersUseTheRuleSetsSeparatorsAndEntities) {
    ControllerTest::Start(MVTP_TPC_NORM, "", 1, "norm");
    std::vector<std::string> texts;
    for (const Tok &t : Run("a_b caf&eacute; x&nosuch;y")) texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "_", "b", "café", "x", "y"}));
    EXPECT_TRUE(Reported(tpc, 14, "Replaced unknown entity with whitespace"));
    EXPECT_EQ(MVTP_toxparse_set_separators(tpc->toxparse, tpc, nullptr), 1);
    MVTP_tpc *lite = MVTP_tpc_newtype(lang->db(), nullptr, 0, "job", MVTP_TPC_SENTENCE);
    ASSERT_NE(lite, nullptr);
    EXPECT_EQ(MVTP_toxparselite_set_separators(lite->toxparselite, lite, nullptr), 1);
    MVTP_tpc_delete(lite);
}

// Chinese and Japanese windows are searched again at each token boundary, so an
// abbreviation glued to the word before it is still found; other languages search the
// window from its start only.
TEST_F(Normalise, ChineseAndJapaneseWindowsAreRetriedAtTokenBoundaries) {
    Start();
    const std::string abbrev = dir.Path("abbrev.txt");
    tpdb_test::WriteText(abbrev, "\xE5\x85\xAC\xE6\x96\xA4\t0\tkilogram\n");  // 公斤
    const std::string glued = "\xE4\xB8\x89-\xE5\x85\xAC\xE6\x96\xA4";        // 三-公斤
    for (const char *language : {"zh", "ja", "en"}) {
        MVTP_tpdb_header_setval(lang->db(), "LANGUAGE", 8, language, -1);
        MVTP_tpc_reset_tpdb(tpc, lang->db());
        ASSERT_EQ(MVTP_tpc_override_abbrev(tpc, abbrev.c_str()), 1);
        std::vector<std::string> norms = Norms(Run(glued));
        bool expanded = std::find(norms.begin(), norms.end(), "kilogram") != norms.end();
        EXPECT_EQ(expanded, std::string(language) != "en") << language;
        // On its own the abbreviation is found in every language.
        EXPECT_EQ(Norms(Run("\xE5\x85\xAC\xE6\x96\xA4")), (std::vector<std::string>{"kilogram"})) << language;
    }
}

// The controller's run-time changes read their files; a missing one is reported and
// changes nothing.
TEST_F(Normalise, ControllerOverridesFromFiles) {
    Start();
    std::string rules = dir.Path("rules.xml"), abbrev = dir.Path("abbrev.txt"), channel = dir.Path("channel.txt");
    tpdb_test::WriteText(rules, RuleSet(Rule("r", "<com name='R:any' in='n+00'/>", "<com val='ruled' out='n+00'/>")));
    tpdb_test::WriteText(abbrev, "zz 0 from override\n");
    tpdb_test::WriteText(channel, "zz 0 from channel\n");
    EXPECT_EQ(MVTP_tpc_override_normaliser(tpc, dir.Path("none.xml").c_str(), abbrev.c_str()), 0);
    EXPECT_TRUE(Reported(tpc, 11, "Rule file"));
    EXPECT_EQ(Norms(Run("12")), (std::vector<std::string>{"twelve"}));
    int rc = 0;
    testsupport::CapturedStdout([&] { rc = MVTP_tpc_override_normaliser(tpc, rules.c_str(), abbrev.c_str()); });
    ASSERT_EQ(rc, 1);
    EXPECT_EQ(Norms(Run("12 zz")), (std::vector<std::string>{"ruled", "from", "override"}));
    // A channel comes before the default dictionary.
    EXPECT_EQ(MVTP_tpc_add_abbreviation(tpc, channel.c_str(), "news", -1), 1);
    EXPECT_EQ(Norms(Run("zz")), (std::vector<std::string>{"from", "channel"}));
    EXPECT_EQ(MVTP_tpc_reset_rules(tpc), 1);
    EXPECT_EQ(Norms(Run("12 Dr.")), (std::vector<std::string>{"twelve", "doctor"}));
    // An abbreviation file in place of the database's dictionary, then another.
    EXPECT_EQ(MVTP_tpc_override_abbrev(tpc, dir.Path("none.txt").c_str()), 0);
    EXPECT_TRUE(Reported(tpc, 11, "Abbreviation file"));
    tpdb_test::WriteText(abbrev, "Dr 1 drive\n");
    EXPECT_EQ(MVTP_tpc_override_abbrev(tpc, abbrev.c_str()), 1);
    EXPECT_EQ(Norms(Run("Dr.")), (std::vector<std::string>{"drive"}));
    tpdb_test::WriteText(abbrev, "Dr 1 dear\n");
    EXPECT_EQ(MVTP_tpc_override_abbrev(tpc, abbrev.c_str()), 1);
    EXPECT_EQ(Norms(Run("Dr.")), (std::vector<std::string>{"dear"}));
}
