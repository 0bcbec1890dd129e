// Rule sets: the XML rule language, lookups and patterns as components, and the
// serialised form with its compiled patterns, through a database written by tpdb_build.
#include "nrules_fixture.h"

#include "../../tpdb/tests/tpdb_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace nrules_test;

namespace {

const char kRules[] = R"(<rules>
<regex name='digits'><![CDATA[^([0-9]+)(x)?(!?)$]]></regex>
<regex name='anydotall'><![CDATA[^a.b$]]></regex>
<regex name='dotall'><![CDATA[^a.b$]]></regex>
<regex name='ten'><![CDATA[^(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)$]]></regex>
<regex name='word'><![CDATA[^[a-z]+$]]></regex>
<lookup name='t'><![CDATA[{'a': 'x', ' ': 'y', u"two": u"w1 w2"}]]></lookup>
<lookup name='plain'><![CDATA[{'a': 'x', 'e': ''}]]></lookup>
<hrule name='number' separator='.'/>
<ordering name='default' sequence='first second'/>
<rule name='r1' type='first'><match><com name='R:digits' in='n+00'/></match>
  <replace><com name='H:number' in='c00' out='n+00'/></replace></rule>
<rule name='r2' type='first'><match><com name='L:t' in='T-02'/></match>
  <replace><com val='v' out='n+01'/></replace></rule>
<rule name='r3' type='second'><match><com name='R:word' in='n-01'/></match><replace><com val=''/></replace></rule>
</rules>
)";

}  // namespace

TEST(RuleSet, LookupsWithDefaultEntryAndLimit) {
    Set s = FromXml(kRules);
    ASSERT_TRUE(s);
    EXPECT_STREQ(MVTP_nrules_lkp(s.get(), "t", -1, "a", -1), "x");
    EXPECT_STREQ(MVTP_nrules_lkp(s.get(), "t", -1, "b", -1), "y");  // the one-space key
    EXPECT_STREQ(MVTP_nrules_lkp(s.get(), "plain", -1, "b", -1), "");
    EXPECT_STREQ(MVTP_nrules_lkp(s.get(), "nosuch", -1, "a", -1), "");
    // Table and key of 255 bytes or more together find nothing, not even the default.
    std::string key(253, 'k');
    EXPECT_STREQ(MVTP_nrules_lkp(s.get(), "t", -1, key.c_str(), 253), "y");
    key += 'k';
    EXPECT_STREQ(MVTP_nrules_lkp(s.get(), "t", -1, key.c_str(), 254), "");

    std::vector<std::string> w;
    EXPECT_EQ(Apply(s.get(), "L:t", "two", &w), 1);
    EXPECT_EQ(w, (std::vector<std::string>{"w1", "w2"}));
    EXPECT_EQ(Apply(s.get(), "L:t", "a", &w), 1);
    EXPECT_EQ(w, (std::vector<std::string>{"x"}));
    EXPECT_EQ(Apply(s.get(), "L:plain", "e", &w), 0);  // no value: one empty word, no match
    EXPECT_EQ(w, (std::vector<std::string>{""}));
    EXPECT_EQ(Apply(s.get(), "L:nosuch", "a", &w), 0);
}

TEST(RuleSet, PatternComponents) {
    Set s = FromXml(kRules);
    ASSERT_TRUE(s);
    std::vector<std::string> w;
    EXPECT_EQ(Apply(s.get(), "R:digits", "42", &w), 4);  // group 2 unset: an empty word
    EXPECT_EQ(w, (std::vector<std::string>{"42", "", ""}));
    EXPECT_EQ(Apply(s.get(), "R:word", "abc", &w), 1);  // no group: the whole match
    EXPECT_EQ(w, (std::vector<std::string>{"abc"}));
    EXPECT_EQ(Apply(s.get(), "R:digits", "4a", &w), 0);
    // Ten groups do not fit the matcher's vector: no match.
    EXPECT_EQ(Apply(s.get(), "R:ten", "abcdefghij", &w), 0);
    // "anydotall" is "any" with dot-all; "dotall" itself keeps its name and no option.
    EXPECT_EQ(MVTP_nrules_getrgx(s.get(), "anydotall", -1), nullptr);
    EXPECT_EQ(Apply(s.get(), "R:any", "a\nb", &w), 1);
    EXPECT_EQ(Apply(s.get(), "R:dotall", "a\nb", &w), 0);
    EXPECT_EQ(Apply(s.get(), "R:dotall", "axb", &w), 1);
    // A damaged text never reaches the matcher, which runs without its own check.
    EXPECT_EQ(Apply(s.get(), "R:word", "ab\xC3", &w), 0);
    EXPECT_EQ(Apply(s.get(), "R:word", "a\xFF" "b", &w), 0);
}

TEST(RuleSet, ComponentKindsAndHruleNames) {
    Set s = FromXml(kRules);
    ASSERT_TRUE(s);
    std::vector<std::string> w;
    EXPECT_EQ(Apply(s.get(), "H:numb", "7", &w), 1);  // a prefix selects "number"
    EXPECT_EQ(Apply(s.get(), "H:numberlonger", "7", &w), 0);
    EXPECT_EQ(Apply(s.get(), "R:", "7", &w), 0);  // shorter than three characters
    EXPECT_EQ(Apply(s.get(), "X:tag", "7", &w), 1);
    EXPECT_TRUE(w.empty());
    // With no output only the target's existence is checked.
    EXPECT_EQ(MVTP_nrules_apply_component(s.get(), nullptr, "R:nosuch", nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(MVTP_nrules_apply_component(s.get(), nullptr, "L:t", nullptr, nullptr, nullptr, nullptr), 1);
}

TEST(RuleSet, ReadsRulesGroupsAndWindow) {
    MVTP_logger *log = MVTP_logger_new("test", 4, nullptr);
    log->store = 1;
    log->tostdout = 0;
    std::string xml = kRules;
    xml += "<rule name='bad' type='second'><match><com name='R:nosuch'/></match></rule>"
           "<lookup name='t'><![CDATA[{'z': 'z'}]]></lookup>"
           "<lookup name='dup'><![CDATA[{'k': '1', 'k': '2', '': 'e'}]]></lookup>"
           "<regex name='broken'><![CDATA[(unclosed]]></regex>";
    std::string out;
    MVTP_nrules *raw = nullptr;
    out = testsupport::CapturedStdout([&] { raw = MVTP_deserialise_nrules(log, xml.c_str()); });
    Set s(raw);
    ASSERT_TRUE(s);
    EXPECT_NE(out.find("ERROR DUPLICATE LKP NAME(t)"), std::string::npos);
    EXPECT_NE(out.find("ERROR RGX((unclosed)"), std::string::npos);
    std::vector<std::string> errors;
    for (int i = 0; i < MVTP_logger_no_errors(log); ++i)
        if (MVTP_logger_error_type(log, i) == 14) errors.push_back(MVTP_logger_error_msg(log, i));
    auto has = [&](const std::string &e) {
        for (const auto &x : errors)
            if (x.find(e) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("LOOKUP: Repeated key in lookup")) << ::testing::PrintToString(errors);
    EXPECT_TRUE(has("LOOKUP: too long/empty key in lookup"));
    EXPECT_TRUE(has("Invalid normalisation match component"));
    EXPECT_STREQ(MVTP_nrules_lkp(s.get(), "dup", -1, "k", -1), "1");

    const MVTP_array *first = MVTP_nrules_group(s.get(), "first", -1);
    ASSERT_TRUE(first);
    ASSERT_EQ(MVTP_voidparray_sz(first), 2);
    EXPECT_STREQ(static_cast<MVTP_nrule *>(MVTP_voidparray_idx(first, 1))->name, "r2");
    const MVTP_array *order = MVTP_nrules_ordering(s.get(), "default");
    ASSERT_TRUE(order);
    EXPECT_STREQ(MVTP_strarray_idx(order, 1), "second");
    // "in" widens only when it names the raw text (t/T): T-02 does, n-01 does not; "out" n+01 does.
    int comps = 0, lo = 0, hi = 0;
    MVTP_nrules_update_buffersz(s.get(), &comps, &lo, &hi);
    EXPECT_EQ(comps, 2);
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 1);
    // Empty attribute values are stored as one space.
    MVTP_dystr *printed = MVTP_dystr_new("", 0);
    MVTP_nrule_print(static_cast<MVTP_nrule *>(MVTP_voidparray_idx(MVTP_nrules_group(s.get(), "second", -1), 0)), printed);
    EXPECT_NE(std::string(MVTP_dystr_cstr(printed)).find("<replace><com val=' '/></replace>"), std::string::npos)
        << MVTP_dystr_cstr(printed);
    MVTP_dystr_delete(printed);
    s->logger = nullptr;
    MVTP_logger_delete(log);
}

namespace {

std::vector<unsigned char> Serialised(MVTP_nrules *s, bool swap = false) {
    int n = MVTP_tpobj_nrules_write(s, nullptr, nullptr);
    std::vector<unsigned char> b(static_cast<size_t>(n));
    int one = 1;
    EXPECT_EQ(MVTP_tpobj_nrules_write(s, reinterpret_cast<char *>(b.data()), swap ? &one : nullptr), 1);
    return b;
}

Set ReadBack(std::vector<unsigned char> bytes, int swap = 0) {
    FILE *f = fmemopen(bytes.data(), bytes.size(), "rb");
    MVTP_nrules *s = nullptr;
    testsupport::CapturedStdout([&] { s = MVTP_nrules_read(f, swap); });
    std::fclose(f);
    return Set(s);
}

std::string Printed(const MVTP_nrules *s) {
    MVTP_dystr *d = MVTP_dystr_new("", 0);
    MVTP_nrules_print(s, d);
    std::string r = MVTP_dystr_cstr(d);
    MVTP_dystr_delete(d);
    return r;
}

}  // namespace

TEST(RuleSet, SerialisedFormReadsBackEqual) {
    Set s = FromXml(kRules);
    ASSERT_TRUE(s);
    for (int swap = 0; swap < 2; ++swap) {
        Set r = ReadBack(Serialised(s.get(), swap), swap);
        ASSERT_TRUE(r) << swap;
        EXPECT_EQ(Printed(r.get()), Printed(s.get()));
        EXPECT_EQ(Serialised(r.get()), Serialised(s.get()));
        int c = 0, lo = 0, hi = 0;
        MVTP_nrules_update_buffersz(r.get(), &c, &lo, &hi);
        EXPECT_EQ(std::vector<int>({c, lo, hi}), std::vector<int>({2, -2, 1}));
        std::vector<std::string> w;
        EXPECT_EQ(Apply(r.get(), "R:digits", "42x!", &w), 4);
        EXPECT_EQ(w, (std::vector<std::string>{"42", "x", "!"}));
        EXPECT_STREQ(MVTP_nrules_lkp(r.get(), "t", -1, "q", -1), "y");
        EXPECT_EQ(Reading(r.get(), "H:number", "1.000"), "");  // no digit table: empty words only
        EXPECT_NE(MVTP_nrules_hrule_params(r.get(), "number", -1), nullptr);
    }
}

// Compiled patterns from a data file go to the matcher as they are: one whose size does not
// agree with PCRE's own header is refused as a pattern that does not compile, and a record
// cut short gives no set at all.
TEST(RuleSet, DamagedCompiledPatternsAreRefused) {
    Set s = FromXml("<regex name='w'><![CDATA[^[a-z]+$]]></regex>");
    ASSERT_TRUE(s);
    std::vector<unsigned char> good = Serialised(s.get());
    int dict = MVTP_dict_write_sz(s->rgx_names);
    size_t at = 32 + static_cast<size_t>(dict);  // the pattern's size word
    int32_t size;
    std::memcpy(&size, good.data() + at, 4);
    ASSERT_GT(size, 16);

    std::vector<unsigned char> bad = good;
    bad[at + 4 + 4] ^= 0x40;  // the size field inside PCRE's header
    std::string out;
    MVTP_nrules *raw = nullptr;
    {
        FILE *f = fmemopen(bad.data(), bad.size(), "rb");
        out = testsupport::CapturedStdout([&] { raw = MVTP_nrules_read(f, 0); });
        std::fclose(f);
    }
    Set r(raw);
    ASSERT_TRUE(r);
    EXPECT_NE(out.find("ERROR RGX(w)"), std::string::npos) << out;
    EXPECT_EQ(MVTP_nrules_getrgx(r.get(), "w", -1), nullptr);
    EXPECT_EQ(Apply(r.get(), "R:w", "abc", nullptr), 0);

    bad = good;
    bad[at + 4] ^= 0xFF;  // PCRE's magic number
    EXPECT_TRUE(ReadBack(bad));
    EXPECT_EQ(MVTP_nrules_getrgx(ReadBack(bad).get(), "w", -1), nullptr);

    bad = good;
    int32_t huge = 1 << 30;
    std::memcpy(bad.data() + at, &huge, 4);
    EXPECT_FALSE(ReadBack(bad));
    for (size_t cut : {size_t{4}, size_t{31}, at + 10, good.size() - 1}) {
        std::vector<unsigned char> part(good.begin(), good.begin() + static_cast<long>(cut));
        EXPECT_FALSE(ReadBack(part)) << cut;
    }
}

TEST(RuleSet, LoadsFromDatabase) {
    testsupport::ScratchDir dir;
    std::string src = dir.Path("lang");
    ASSERT_EQ(testsupport::RunCommand("mkdir " + src), 0);
    tpdb_test::WriteText(src + "/TPOBJ_NRULES.DEFAULT.xml", kRules);
    std::string db = dir.Path("lang.dat");
    ASSERT_EQ(tpdb_test::Build(src, db), 0);
    {
        std::unique_ptr<tpdb_test::Loaded> loaded;
        testsupport::CapturedStdout([&] { loaded = std::make_unique<tpdb_test::Loaded>(db, nullptr); });
        ASSERT_EQ(loaded->rc, 1);
        auto *s = static_cast<MVTP_nrules *>(MVTP_tpdb_get_tpdata(loaded->db, "TPOBJ_NRULES:DEFAULT"));
        ASSERT_TRUE(s);
        Set xml = FromXml(kRules);
        EXPECT_EQ(Printed(s), Printed(xml.get()));
        EXPECT_EQ(Apply(s, "R:word", "abc", nullptr), 1);
        testsupport::CapturedStdout([&] { loaded.reset(); });
    }
    // A rule set with a pattern that does not compile is not written.
    tpdb_test::WriteText(src + "/TPOBJ_NRULES.DEFAULT.xml", "<regex name='x'><![CDATA[(]]></regex>");
    EXPECT_NE(tpdb_test::Build(src, db), 0);
}
