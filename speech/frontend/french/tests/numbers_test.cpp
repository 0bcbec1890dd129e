// The French symbol and number readers: cardinals and ordinals against Debian's
// num2words, and the readers of dates, clock times, telephone numbers, percentages and
// money on the cases the normaliser hands them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../french_internal.h"
#include "../numbers.h"
#include <platform/test_support.h>
#include "../text_code.h"

namespace {

// Blanks and hyphens as single blanks, none at the ends: num2words joins "et" with
// blanks and the readers put a blank before every group.
std::string Words(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '-') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string OneByte(const std::string& utf8) {
    std::vector<char> out(utf8.size() + 1);
    utf2ascii(utf8.data(), static_cast<int32_t>(utf8.size()), out.data());
    return out.data();
}

std::string Cardinal(long v) {
    EXPECT_EQ(Process_Number2Cardinal(std::to_string(v).c_str()), 1);
    return Words(g_szReadingBuffer);
}
std::string Ordinal(long v) {
    EXPECT_EQ(Process_Number2Ordinal(std::to_string(v).c_str()), 1);
    return Words(g_szReadingBuffer);
}

TEST(FrenchNumbers, CardinalsAndOrdinalsAgreeWithNum2words) {
    std::vector<long> values;
    for (long v = 0; v <= 2100; ++v) values.push_back(v);
    uint32_t seed = 12345;
    for (int k = 0; k < 6000; ++k) {  // spread over every group size up to 99,999,999
        seed = seed * 1103515245u + 12345u;
        long limit = std::vector<long>{10000, 100000, 1000000, 10000000, 100000000}[k % 5];
        values.push_back(static_cast<long>(seed >> 1) % limit);
    }
    for (long v : {80000L, 80080L, 180000L, 1000000L, 1001000L, 21000000L, 80000000L, 99999999L}) values.push_back(v);

    testsupport::ScratchDir dir;
    std::string list;
    for (long v : values) list += std::to_string(v) + "\n";
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("values"), testsupport::Bytes(list.begin(), list.end())));
    std::string script =
        "import sys\nfrom num2words import num2words\n"
        "for line in sys.stdin:\n"
        "    n = int(line)\n"
        "    print(num2words(n, lang='fr') + '|' + (num2words(n, lang='fr', to='ordinal') if n else ''))\n";
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("peer.py"), testsupport::Bytes(script.begin(), script.end())));
    std::istringstream peer(testsupport::CommandOutput("/usr/bin/python3 " + dir.Path("peer.py") + " < " +
                                                       dir.Path("values")));
    int compared = 0;
    for (long v : values) {
        std::string line;
        ASSERT_TRUE(std::getline(peer, line)) << v;
        std::string cardinal = Words(OneByte(line.substr(0, line.find('|'))));
        std::string ordinal = Words(OneByte(line.substr(line.find('|') + 1)));
        EXPECT_EQ(Cardinal(v), cardinal) << v;
        // num2words keeps the plural s of "cents" and "quatre-vingts" before "iDme"
        // (deux centsiDme) and reads the millionth as "un millioniDme"; those are its
        // faults, so the ordinals are compared below one million and away from them.
        bool plural = cardinal.size() > 5 && cardinal.compare(cardinal.size() - 5, 5, "cents") == 0;
        bool vingts = cardinal.size() > 5 && cardinal.compare(cardinal.size() - 6, 6, "vingts") == 0;
        if (v > 0 && v < 1000000 && !plural && !vingts) {
            EXPECT_EQ(Ordinal(v), ordinal) << v;
            ++compared;
        }
    }
    EXPECT_GT(compared, 5000);
    // The Part's own readings where num2words goes wrong.
    EXPECT_EQ(Ordinal(80), "quatre vingtiDme");
    EXPECT_EQ(Ordinal(200), "deux centiDme");
    EXPECT_EQ(Ordinal(1000000), "millioniDme");
    EXPECT_EQ(Ordinal(2000000), "deux millioniDme");
    // Readings ending in "trois" keep their s: troisiDme, not troiiDme.
    EXPECT_EQ(Ordinal(23), "vingt troisiDme");
    EXPECT_EQ(Ordinal(3), "troisiDme");
}

TEST(FrenchNumbers, DigitReadingsAndLimits) {
    struct Case { const char* word; int money; int million; int code; const char* reading; } cases[] = {
        {"007", 0, 0, 11, "zEro zEro sept"},
        {"123456789", 0, 0, 11, "un deux trois quatre cinq six sept huit neuf"},
        {"3,14", 0, 0, 11, "trois virgule un quatre"},
        {"3,0", 0, 0, 11, "trois virgule zEro"},
        {"0,5", 0, 0, 11, "zEro virgule cinq"},
        {"12,", 0, 0, 11, "douze,"},
        {"1 000 000", 0, 0, 11, "un million"},
        {"1,234,567", 0, 0, 11, "un virgule deux trois quatre, cinq cent soixante sept"},
        {"5", 1, 0, 11, "cinq dollars"},
        {"$1", 0, 0, 11, "un dollar"},
        {"$3,50", 0, 0, 11, "trois dollars cinquante centimes"},
        {"$3,00", 0, 0, 11, "trois dollars"},
        {"5$", 0, 0, 11, "cinq"},
        {"3", 0, 1, 100, "trois million"},
        {"2millions", 0, 0, 11, "deux million"},
        {"$3", 0, 1, 100, "trois million dollar"},
        {"2e", 0, 0, 11, "deuxiDme"},
        {"2Dme", 0, 0, 11, "deuxiDme"},
        {"1e", 0, 0, 11, "premier"},
        {"1er", 0, 0, 11, "un er"},
        {"abc123def", 0, 0, 11, "abc cent vingt trois def"},
        {"-5", 0, 0, 11, "cinq"},
        {"abc", 0, 0, 0, "abc"},
    };
    for (const Case& c : cases) {
        char word[fr::kTokenSize] = "";
        std::strcpy(word, c.word);
        EXPECT_EQ(Process_Numbers(word, c.money, c.million), c.code) << c.word;
        EXPECT_EQ(Words(word), c.reading) << c.word;
    }
    // Sixty digits at up to seven bytes each stop at the word buffer, never past it.
    char word[fr::kTokenSize] = "";
    std::memset(word, '7', 60);
    EXPECT_EQ(Process_Numbers(word, 0, 0), 11);
    EXPECT_LT(std::strlen(word), fr::kTokenSize);
    EXPECT_EQ(std::string(word).substr(0, 10), " sept sept");
}

TEST(FrenchNumbers, DatesTimesTelephonesAndPercentages) {
    struct Case { const char* word; const char* next; int code; const char* reading; } cases[] = {
        {"14/07/1789", "", 6, "le quatorze juillet mille sept cent quatre vingt neuf,"},
        {"2013-12-01", "", 6, "le premier dEcembre deux mille treize,"},
        {"12/25/2013", "", 6, "le vingt cinq dEcembre deux mille treize,"},
        {"3/15/2000", "", 6, "le quinze mars. deux mille,"},
        {"31/02/2013", "", 6, "le trente et un fEvrier deux mille treize,"},
        {"13/13/2013", "", 0, ""}, {"2013-13-01", "", 9, "deux zEro un trois, un trois, zEro un,"},  // a phone form
         {"01/01/0999", "", 0, ""}, {"25.12.2013", "", 0, ""},
        {"jan.", "", 7, "janvier"}, {"mars.", "", 7, "mars."}, {"avril.", "", 7, "avril"},
        {"lun.", "", 7, "lundi"}, {"mercredi", "", 7, "mercredi"}, {"jan.,", "", 0, ""},
        {"10h30", "", 8, "dix heures trente"},
        // A time keeps the mark that ends its clause; other symbols are dropped.
        {"10h30.", "", 8, "dix heures trente."}, {"10h30?", "", 8, "dix heures trente?"},
        {"10h", "30,", 100, "dix heures trente,"}, {"10h)", "", 8, "dix heures"},
        {"10h", "30", 100, "dix heures trente"}, {"10:30", "pm", 100, "dix heures trente p.m."},
        {"1h", "", 8, "une heure"}, {"0h", "", 8, "zEro heures"}, {"25h", "", 0, ""},
        {"01-23-45", "", 9, "zEro un, deux trois, quatre cinq,"}, {"+33-1", "", 9, "trois trois, un,"},
        {"5-3", "", 9, "cinq, trois,"}, {"0123", "", 0, ""},
        {"50%", "", 10, "50 pour cent"}, {"50", "%", 100, "50 pour cent"},
    };
    for (const Case& c : cases) {
        char word[fr::kTokenSize] = "", next[fr::kTokenSize] = "";
        std::strcpy(word, c.word);
        std::strcpy(next, c.next);
        int code = Process_YearMonthDay(word);
        if (!code) code = Process_Date(word);
        if (!code) code = Process_Time(word, next);
        if (!code) code = Process_PhoneNumber(word);
        if (!code) code = Process_Percent(word, next);
        EXPECT_EQ(code, c.code) << c.word;
        EXPECT_EQ(code ? Words(word) : std::string(word), code ? c.reading : c.word) << c.word;
    }
}

TEST(FrenchSymbols, ReadingsAndTheHeldSymbol) {
    struct Case { char ch; const char* reading; } cases[] = {
        {'.', "point"}, {'/', "barre"}, {'#', "diDse"}, {'-', "bar"}, {'_', "under bar"},
        {'@', "arrobar"}, {'0', "zEro"}, {'7', "sept"}, {'!', ""}, {'a', ""},
    };
    for (const Case& c : cases) {
        std::strcpy(g_szReadingBuffer, "old");
        EXPECT_EQ(Process_Char(c.ch), static_cast<int>(std::strlen(c.reading))) << c.ch;
        if (*c.reading) EXPECT_STREQ(g_szReadingBuffer, c.reading);
        else EXPECT_STREQ(g_szReadingBuffer, "old");  // nothing written
    }
    char word[fr::kTokenSize] = "quoi?";
    EXPECT_EQ(Remove_LastSymbol(word), 1);
    EXPECT_STREQ(word, "quoi");
    EXPECT_EQ(g_cLastSymbol, '?');
    char other[fr::kTokenSize] = "oui!";
    EXPECT_EQ(Remove_LastSymbol(other), 1);  // a second take replaces the held symbol
    EXPECT_EQ(Add_LastSymbol(word), 1);
    EXPECT_STREQ(word, "quoi!");
    EXPECT_EQ(Add_LastSymbol(other), 1);  // adding does not clear it
    EXPECT_STREQ(other, "oui!");
    for (const char* plain : {"mot", "12", ""}) {
        char w[fr::kTokenSize];
        std::strcpy(w, plain);
        EXPECT_EQ(Remove_LastSymbol(w), 0) << plain;
        EXPECT_EQ(g_cLastSymbol, 0);
        EXPECT_EQ(Add_LastSymbol(w), 0);
        EXPECT_STREQ(w, plain);
    }
}

}  // namespace

TEST(FrenchNumbers, SortedNumberWordsFindEveryReading) {
    // The sorted copy must hold exactly the hundred readings, in byte order, or the
    // normaliser's halving search misses some of them.
    std::vector<std::string> sorted, readings;
    for (int i = 0; i < 100; ++i) {
        sorted.push_back(g_szNumberString_Sort[i]);
        readings.push_back(g_szNumberString[i]);
    }
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    std::sort(readings.begin(), readings.end());
    EXPECT_EQ(sorted, readings);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Check_NumberString_French(g_szNumberString[i], 0, 99) >= 0, true) << i;
    for (const char* other : {"", "cent", "quatre-vingt", "zero", "vingt-et-une", "trente."})
        EXPECT_EQ(Check_NumberString_French(other, 0, 99), -1) << other;
}
