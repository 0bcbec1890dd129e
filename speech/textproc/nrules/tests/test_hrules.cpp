// The expansion routines: number readings against num2words, and the order and agreement
// rules of each routine on small tables.
#include "nrules_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

using namespace nrules_test;

namespace {

// Group edges and a seeded sweep of 0 to 999,999.
std::vector<int> Numbers() {
    // 0 to 1200 covers each number below a thousand and the step past it; the bases then put the
    // same edge offsets after round thousands, up to 999000 + 999. Repeated values do no harm.
    std::vector<int> v;
    for (int n = 0; n <= 1200; ++n) v.push_back(n);
    for (int base : {1000, 2000, 10000, 20000, 100000, 101000, 200000, 999000})
        for (int d : {0, 1, 2, 9, 10, 11, 15, 19, 20, 21, 99, 100, 101, 110, 200, 999}) v.push_back(base + d);
    // The fixed seed makes runs with one standard library repeat the same values; the
    // distribution's mapping may differ between libraries.
    std::mt19937 rng(20261219);
    std::uniform_int_distribution<int> any(0, 999999);
    for (int i = 0; i < 4000; ++i) v.push_back(any(rng));
    v.push_back(999999);
    return v;
}

// Russian thousands agree with their count: a rule set reads the count with the feminine
// table and takes the noun form that the count's category asks for.
std::string Russian(MVTP_nrules *s, int n) {
    // One context serves all calls below: reading the count leaves its category there, and the
    // noun form is chosen from it. The count must therefore be read before the noun.
    MVTP_hrule_ctx ctx{s, nullptr, -1};
    std::string r;
    auto add = [&](const std::string &w) {
        if (w.empty()) return;
        if (!r.empty()) r += ' ';
        r += w;
    };
    // 21005 is read as 21 with the feminine table, the noun form for 21, then 5 without a gender.
    if (n >= 1000) {
        add(Reading(s, "H:numbers_ru", std::to_string(n / 1000), {{"gender", "fem"}}, &ctx));
        add(Reading(s, "H:types_ru", std::to_string(n / 1000), {{"typ", "thousand"}}, &ctx));
        // A zero remainder is skipped, or 2000 would end in a spoken zero. 0 itself takes the
        // other branch.
        if (n % 1000) add(Reading(s, "H:numbers_ru", std::to_string(n % 1000), {}, &ctx));
    } else {
        add(Reading(s, "H:numbers_ru", std::to_string(n), {}, &ctx));
    }
    return r;
}

}  // namespace

TEST(NumberReading, MatchesNum2words) {
    ASSERT_TRUE(testsupport::ProgramInstalled("/usr/bin/python3"));
    Set es = FromFile("numbers_es.xml"), it = FromFile("numbers_it.xml"), pt = FromFile("numbers_pt.xml"),
        ru = FromFile("numbers_ru.xml");
    ASSERT_TRUE(es && it && pt && ru);
    testsupport::ScratchDir dir;
    std::string path = dir.path() + "/readings.tsv";
    {
        // The inner block closes the stream, which flushes it, before Python opens the file.
        std::ofstream f(path);
        for (int n : Numbers()) {
            std::string t = std::to_string(n);
            f << "es\t" << n << '\t' << Reading(es.get(), "H:number", t) << '\n';
            f << "it\t" << n << '\t' << Reading(it.get(), "H:number", t) << '\n';
            f << "pt\t" << n << '\t' << Reading(pt.get(), "H:number_pt", t) << '\n';
            f << "ru\t" << n << '\t' << Russian(ru.get(), n) << '\n';
        }
    }
    // Standard error is merged in, so a Python failure shows in the compared text instead of being
    // lost.
    std::string out = testsupport::CommandOutput("/usr/bin/python3 " + std::string(SOURCE_DIR) +
                                                 "/num2words_check.py " + path + " 2>&1");
    EXPECT_EQ(out, "0 mismatches\n");
}

namespace {

// Different words for one key show which table was used: 12 is "twelve" in digitlkp but "shier" in
// digitlkp_ten_twenty. The thousand tables hold just the one-space key, which answers when the
// looked-up key has no entry.
const char kSmall[] = R"(<rules>
<hrule name='number' separator=',' no_join_delim='False'/>
<hrule name='numb' separator=',' reverse_tens='True' no_join_delim='True' leading_zero='True'/>
<lookup name='digitlkp'><![CDATA[{'0': 'zero', '1': 'one', '2': 'two', '3': 'three', '4': 'four', '5': 'five',
'6': 'six', '7': 'seven', '8': 'eight', '9': 'nine', '10': 'ten', '12': 'twelve', '20': 'twenty', '30': 'thirty',
'90': 'ninety', 'hundred': 'hundred', 'hundred_plural': 'hundred', 'thousand': 'thousand',
'thousand_plural': 'thousand', 'tens_join': 'and', '-': 'minus', 'parent': 'digitlkp'}]]></lookup>
<lookup name='digitlkp_ten_twenty'><![CDATA[{'1': 'yi', '10': 'shi', '12': 'shier'}]]></lookup>
<lookup name='lowercase'><![CDATA[{'a': 'ay', 'b': 'bee', 'bb': 'double-bee'}]]></lookup>
<lookup name='repeat'><![CDATA[{'3': 'triple'}]]></lookup>
<lookup name='symbols'><![CDATA[{'%': 'percent'}]]></lookup>
<lookup name='currency'><![CDATA[{'$': 'dollars'}]]></lookup>
<lookup name='asdigits'><![CDATA[{'1': 'one', '2': 'two'}]]></lookup>
<lookup name='acrolkp'><![CDATA[{'perche': 'because'}]]></lookup>
<lookup name='digitlkp_fem'><![CDATA[{'1': 'odna', '2': 'dve', '3': 'tri', '20': 'dvadtsat', '10': 'desyat', '12': 'dvenadtsat'}]]></lookup>
<lookup name='thousand_1'><![CDATA[{' ': 't1'}]]></lookup>
<lookup name='thousand_2_4'><![CDATA[{' ': 't24'}]]></lookup>
<lookup name='thousand_pl'><![CDATA[{' ': 'tpl'}]]></lookup>
<lookup name='hours'><![CDATA[{'hours_1': 'chas', 'hours_pl': 'chasov'}]]></lookup>
</rules>
)";

}  // namespace

TEST(Expansion, OrderAndOptions) {
    Set s = FromXml(kSmall);
    ASSERT_TRUE(s);
    // With maxlen 4, "12345" is read digit by digit, while "1,234" is read as a number because the
    // separator isn't counted. XIV is 14, which the table lacks, so it is built as "ten and four";
    // IIX and IVI aren't well-formed numerals and come back unchanged. In "abbb" the run of three
    // takes "triple" from the repeat table, while "bb" has an entry of its own.
    struct Case {
        const char *rule, *text;
        std::vector<std::pair<std::string, std::string>> attrs;
        const char *reading;
    } cases[] = {
        {"H:number", "1,234", {}, "one thousand two hundred thirty and four"},
        {"H:number", "-12", {}, "minus twelve"},
        {"H:number", "12345", {{"maxlen", "4"}}, "one two three four five"},
        {"H:number", "1,234", {{"maxlen", "4"}}, "one thousand two hundred thirty and four"},
        {"H:number", "99999999999999", {}, "nine nine nine nine nine nine nine nine nine nine nine nine nine nine"},
        // "numb" is the parameter set whose name the component uses: units first, one word.
        {"H:numb", "21", {}, "oneandtwenty"},
        {"H:numb", "007", {}, "zero zero seven"},
        {"H:roman", "MCMXC", {}, "one thousand nine hundred ninety"},
        {"H:roman", "XIV", {}, "ten and four"},
        {"H:roman", "mcm", {}, "one thousand nine hundred"},
        {"H:roman", "IIX", {}, "IIX"},
        {"H:roman", "IVI", {}, "IVI"},
        {"H:roman", "XQ", {}, "XQ"},
        {"H:aschars", "abbb", {}, "ay triple bee"},
        {"H:aschars", "bb%z", {}, "double-bee percent z"},
        {"H:asdigits", "12", {}, "one two"},
        {"H:filter", "$12", {}, "dollars twelve"},
        {"H:filter", "ab12%", {}, "ab twelve percent"},
        {"H:extdchars_it", "perche'", {}, "perch\xC3\xA8"},
        {"H:extdchars_it", "po'", {}, "p\xC3\xB2"},
        {"H:extdchars_it", "plain", {}, "plain"},
        // A whole entry wins; after a scale, 10 to 19 come from the ten-to-twenty table.
        {"H:numbers_zh", "12", {}, "twelve"},
        {"H:numbers_zh", "112", {}, "one hundred shier"},
        {"H:numbers_zh", "110", {}, "one hundred shi"},
    };
    for (const Case &c : cases) EXPECT_EQ(Reading(s.get(), c.rule, c.text, c.attrs), c.reading) << c.rule << " " << c.text;
    // The empty Roman numeral reads nothing and fails.
    EXPECT_EQ(Apply(s.get(), "H:roman", "", nullptr), 0);
}

// The Russian noun form follows the category that the last Russian number left.
TEST(Expansion, RussianNounFormFollowsTheLastNumber) {
    Set s = FromXml(kSmall);
    ASSERT_TRUE(s);
    MVTP_hrule_ctx ctx{s.get(), nullptr, -1};
    // 21 ends in 1 and takes t1; 3 and 22 end in 2 to 4 and take t24. The last two digits of 12
    // and 111 lie in 11 to 14, so they take tpl, as 25 does.
    for (auto [n, form] : std::vector<std::pair<const char *, const char *>>{
             {"21", "t1"}, {"3", "t24"}, {"12", "tpl"}, {"111", "tpl"}, {"22", "t24"}, {"25", "tpl"}}) {
        // Called for the category it leaves in ctx; its words are dropped.
        Reading(s.get(), "H:numbers_ru", n, {{"gender", "f"}}, &ctx);
        // The text "x" holds no number, so the form can come from ctx alone.
        EXPECT_EQ(Reading(s.get(), "H:types_ru", "x", {{"typ", "thousand"}}, &ctx), form) << n;
    }
    Reading(s.get(), "H:numbers_ru", "1", {}, &ctx);
    EXPECT_EQ(Reading(s.get(), "H:types_ru", "x", {{"typ", "hours"}}, &ctx), "chas");
    // The units word comes from digitlkp_fem, but the tens word stays "twenty" from digitlkp
    // although the feminine table has an entry for 20.
    EXPECT_EQ(Reading(s.get(), "H:numbers_ru", "21", {{"gender", "fem"}}, &ctx), "twenty and odna");
}
