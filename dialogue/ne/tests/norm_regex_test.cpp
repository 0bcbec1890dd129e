// Normalisation expressions: files written by qznz_build load and rewrite texts as the
// rules say, each rule replaces the span pcregrep finds, and damaged files fail the load.
#include <dialogue/norm_regex.h>

#include <dialogue/ne_strings.h>
#include <dialogue/resource_scramble.h>

#include "ne_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>

namespace {

using testsupport::Bytes;

// Checks the path of a rewriting rule from list text through the build tool and QZNZ.db into the
// global norm_regex_list, and on to the rewritten text. Tests write a list into a resource root,
// run the tool there and then load, because the load reads the file the tool left. One test
// compares matched spans with pcregrep, and others compare or damage the file byte by byte. The
// loaded list is shared state, so TearDown unloads it after each test.
class NormRegex : public ::testing::Test {
protected:
    void TearDown() override { Norm_Regex_Unload(); }

    void BuildRules() {
        root_.PutList("norm_rules.txt", "norm_rules.txt");
        // A failed ASSERT returns from this helper and not from the calling test, so callers go on
        // to their own check of the load or of the file size.
        ASSERT_EQ(root_.RunTool(QZNZ_BUILD, "norm_rules.txt", "QZNZ.db"), 0);
    }

    // The text is converted to the build's encoding first, so expected strings with characters
    // outside ASCII need the same conversion. EXPECT is used because ASSERT cannot appear in a
    // function that returns a value.
    std::string Normalize(const std::string& utf8, int mode) {
        char text[NE_TEXT_MAX];
        xstrncpy(text, InBuildEncoding(utf8).c_str(), sizeof(text));
        EXPECT_EQ(normalize_by_mode(text, mode), 1);
        return text;
    }

    ResourceRoot root_;
};

TEST_F(NormRegex, LoadsWhatTheToolWroteAndAppliesEachMode) {
    BuildRules();
    ASSERT_EQ(Norm_Regex_Load(), 1);
    EXPECT_EQ(norm_regex_list.count, 17);
    // Each slot holds a mode and the first and last row of its rules, both inclusive: 0 to 8, 9 to
    // 11, 12 to 13 and 14 to 16 are 9 + 3 + 2 + 3 = 17 rows. Rows of one mode must therefore lie
    // together. An unused slot has mode -1.
    const NormModeSlot expected[] = {{0, 0, 8}, {1, 9, 11}, {2, 12, 13}, {3, 14, 16}};
    for (int m = 0; m < NORM_MODES; ++m) {
        const NormModeSlot s = norm_regex_list.slots[m];
        if (m < 4) {
            EXPECT_EQ(s.mode, expected[m].mode);
            EXPECT_EQ(s.first, expected[m].first) << m;
            EXPECT_EQ(s.last, expected[m].last) << m;
        } else {
            EXPECT_EQ(s.mode, -1) << m;
        }
    }
    struct Case {
        int mode;
        const char* text;
        const char* result;
    };
    // Rules of a mode run in row order, each on the text left by the one before, and each replaces
    // one match. A replacement covers the rule's group and not necessarily the whole match, so a
    // group that took no part leaves the text alone.
    const Case cases[] = {
        {0, "Colour me red, the color is colour", " me red, the color is colour"},  // only the first
        {0, "ab and axb", "ab and axb"},            // group 2 did not take part
        {0, "first then second", "third then second"},  // the second rule sees the first's result
        {0, "i am gonna go", "i am going to go"},
        {0, "it rose 20 percent today", "it rose 20 % today"},
        {0, "전화 해줘 지금", "통화 해줘 지금"},
        {1, "call the number 5551234", "call the number #"},
        {1, "Yeah please", "yes"},
        {2, "the 1st one please", "first please"},
        {3, "yup", "yes"},
        {3, "OK then fine", "yes then fine"},
        {3, "i am gonna go", "i am gonna go"},  // another mode's rules do not run
    };
    for (const Case& c : cases) EXPECT_EQ(Normalize(c.text, c.mode), InBuildEncoding(c.result)) << c.text;

    char text[NE_TEXT_MAX] = "i am gonna go";
    // A mode outside the slots or a null text returns 0, while a valid mode returns 1 even when no
    // rule matches.
    EXPECT_EQ(normalize_by_mode(text, 10), 0);
    EXPECT_EQ(normalize_by_mode(text, -1), 0);
    EXPECT_EQ(normalize_by_mode(nullptr, 0), 0);
    EXPECT_STREQ(text, "i am gonna go");

    // "zz" becomes twelve bytes: from 495 bytes that would pass 499, so nothing changes.
    const std::string near_full = "zz" + std::string(493, 'y');
    EXPECT_EQ(Normalize(near_full, 1), near_full);
    // This is the exact limit: 489 bytes - 2 + 12 = 499, which is still accepted. The text above
    // would reach 495 - 2 + 12 = 505.
    const std::string fits = "zz" + std::string(487, 'y');
    EXPECT_EQ(Normalize(fits, 1), "zzzzzzzzzzzz" + std::string(487, 'y'));

    // After an unload, normalize_by_mode returns 0 even for a valid mode. TearDown unloads again,
    // so a repeated call must be harmless.
    Norm_Regex_Unload();
    EXPECT_EQ(norm_regex_list.loaded, 0);
    EXPECT_EQ(normalize_by_mode(text, 0), 0);
}

// pcregrep -o<group> prints, per matching line, the group's text of each match: the
// first one printed is what the rule must replace (an unset group prints nothing).
std::map<int, std::string> PcregrepFirst(const std::string& pattern, int group, const std::string& samples) {
    // With -n the output lines read number:text, and -i makes the match ignore case. The pattern
    // and the file name are quoted because they pass through a command line.
    const std::string out = testsupport::CommandOutput(std::string(PCREGREP_PROGRAM) + " -i -n -o" +
                                                       std::to_string(group) + " -e " + Quote(pattern) + " " +
                                                       Quote(samples));
    std::map<int, std::string> first;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // The split is at the first colon, so colons within the matched text are kept.
        const size_t colon = line.find(':');
        const int number = std::stoi(line.substr(0, colon));
        // emplace does not overwrite an existing key, so later matches on the same line are
        // dropped.
        first.emplace(number, line.substr(colon + 1));
    }
    return first;
}

TEST_F(NormRegex, EveryRuleReplacesTheSpanPcregrepFinds) {
    BuildRules();
    ASSERT_EQ(Norm_Regex_Load(), 1);
    testsupport::ScratchDir tmp;
    const Bytes raw = testsupport::ReadFile(DataFile("norm_samples.txt"));
    // Converting before the file is written gives pcregrep and norm_regex_rule_span the same bytes
    // to match.
    const std::string samples_text = InBuildEncoding(std::string(raw.begin(), raw.end()));
    const std::string samples = tmp.Path("samples");
    testsupport::WriteFile(samples, Bytes(samples_text.begin(), samples_text.end()));
    std::vector<std::string> lines;
    std::istringstream in(samples_text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_GT(lines.size(), 10u);

    int compared_spans = 0;
    for (int r = 0; r < norm_regex_list.count; ++r) {
        const NormRegexRow& row = norm_regex_list.rows[r];
        const std::map<int, std::string> expected = PcregrepFirst(row.pattern, row.group, samples);
        for (size_t i = 0; i < lines.size(); ++i) {
            int start = 0, end = 0;
            // The span is a half-open byte range, start included and end excluded. No match is
            // turned into an empty string, the same value used below when pcregrep printed nothing
            // for the line.
            const std::string ours = norm_regex_rule_span(r, lines[i].c_str(), &start, &end)
                                         ? lines[i].substr(start, end - start)
                                         : std::string();
            // pcregrep numbers lines from 1 and the vector from 0.
            const auto found = expected.find(static_cast<int>(i) + 1);
            EXPECT_EQ(ours, found == expected.end() ? std::string() : found->second)
                << "rule " << row.pattern << " on " << lines[i];
            // Two empty results agree without proving anything, so just the non-empty spans are
            // counted and a minimum is demanded below.
            compared_spans += !ours.empty();
        }
    }
    EXPECT_GE(compared_spans, 17);  // every rule matched somewhere
}

// The file layout: count, one 260-byte row (group, mode, scrambled pattern and
// replacement, zero padding), then ten 12-byte mode slots.
TEST_F(NormRegex, OneRuleFileHasTheFixedLayout) {
    root_.PutListText("ab(c)\tX\t1\t2\n", "one.txt");
    ASSERT_EQ(root_.RunTool(QZNZ_BUILD, "one.txt", "QZNZ.db"), 0);
    const Bytes file = testsupport::ReadFile(root_.DbPath("QZNZ.db"));

    // The size is 4 + 260 + 120 = 384 bytes, and starting from zeros covers the padding. The row
    // begins at 4: group at 4, mode at 8, the 200-byte pattern at 12 and the 50-byte replacement
    // at 212, which ends at 262 and leaves 2 bytes of padding before the slots at 264.
    Bytes expected(4 + 260 + 120, 0);
    // Integers are written low byte first, whatever the host's byte order; -1 becomes four 0xff
    // bytes.
    auto put32 = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) expected[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    };
    auto put_scrambled = [&](size_t at, const std::string& s) {
        // The loop runs one step past the text so that the terminator is scrambled too, while the
        // padding after it stays zero. The key index starts again at 0 for each field.
        for (size_t i = 0; i <= s.size(); ++i) {
            const uint8_t plain = i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
            expected[at + i] = plain ^ static_cast<uint8_t>(ES_DWT_PFYGGZATUI_NGM_FVYTBO[i % 7]);
        }
    };
    put32(0, 1);
    put32(4, 1);
    put32(8, 2);
    put_scrambled(12, "ab(c)");
    put_scrambled(12 + 200, "X");
    for (int m = 0; m < 10; ++m) {
        const size_t at = 4 + 260 + 12 * m;
        // First and last stay 0 in every slot, which is right for mode 2, whose single rule is row
        // 0. In the other slots the -1 marks them as unused.
        put32(at, m == 2 ? 2 : -1);
    }
    EXPECT_EQ(file, expected);
}

TEST_F(NormRegex, EmptyFileLoadsWithNoRules) {
    root_.PutListText("# nothing\n", "none.txt");
    ASSERT_EQ(root_.RunTool(QZNZ_BUILD, "none.txt", "QZNZ.db"), 0);
    // A count of 0 and ten slots: 4 + 120 = 124 bytes. Such a file counts as loaded, so
    // normalising returns 1 and leaves the text as it is.
    EXPECT_EQ(testsupport::ReadFile(root_.DbPath("QZNZ.db")).size(), 124u);
    ASSERT_EQ(Norm_Regex_Load(), 1);
    for (int m = 0; m < NORM_MODES; ++m) EXPECT_EQ(norm_regex_list.slots[m].mode, -1);
    EXPECT_EQ(Normalize("some text", 0), "some text");
}

// A damaged QZNZ.db fails the load and leaves nothing loaded.
TEST_F(NormRegex, DamagedFilesFailTheLoad) {
    BuildRules();
    const Bytes good = testsupport::ReadFile(root_.DbPath("QZNZ.db"));
    ASSERT_EQ(good.size(), 4u + 17 * 260 + 120);
    const size_t slots = 4 + 17 * 260;
    auto set32 = [](Bytes& b, size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    };
    struct Case {
        const char* name;
        // A plain function pointer takes lambdas without captures, so the slot offset and set32
        // are passed in as arguments.
        void (*damage)(Bytes&, size_t, decltype(set32)&);
    };
    // Each case breaks one rule of the layout. A count of 18 needs 4 + 18 x 260 + 120 = 4804 bytes
    // where the file has 4544. Slot 0 gets first 9 with last 8, slot 1 gets last 17 where the
    // highest row is 16, and slot 1 is given mode 2.
    const Case cases[] = {
        {"no count", [](Bytes& b, size_t, decltype(set32)&) { b.resize(3); }},
        {"slots cut off", [](Bytes& b, size_t, decltype(set32)&) { b.resize(b.size() - 1); }},
        {"count beyond the file", [](Bytes& b, size_t, decltype(set32)& s) { s(b, 0, 18); }},
        {"huge count", [](Bytes& b, size_t, decltype(set32)& s) { s(b, 0, 0x7fffffff); }},
        {"negative count", [](Bytes& b, size_t, decltype(set32)& s) { s(b, 0, -1); }},
        {"slot first after last", [](Bytes& b, size_t at, decltype(set32)& s) { s(b, at + 4, 9); }},
        {"slot past the rows", [](Bytes& b, size_t at, decltype(set32)& s) { s(b, at + 12 + 8, 17); }},
        {"slot names another mode", [](Bytes& b, size_t at, decltype(set32)& s) { s(b, at + 12, 2); }},
        {"unterminated pattern",
         [](Bytes& b, size_t, decltype(set32)&) {
             // The whole 200-byte pattern field becomes letters once unscrambled, so no terminator
             // is left in it. The replacement case does the same to the 50 bytes at 212.
             for (int i = 0; i < 200; ++i) b[12 + i] = 'a' ^ static_cast<uint8_t>(ES_DWT_PFYGGZATUI_NGM_FVYTBO[i % 7]);
         }},
        {"unterminated replacement",
         [](Bytes& b, size_t, decltype(set32)&) {
             for (int i = 0; i < 50; ++i) b[212 + i] = 'a' ^ static_cast<uint8_t>(ES_DWT_PFYGGZATUI_NGM_FVYTBO[i % 7]);
         }},
        {"pattern that does not compile",
         [](Bytes& b, size_t, decltype(set32)&) {
             const char bad[] = "(unclosed";
             // sizeof counts the terminator, so the pattern ends right after "(unclosed" and the
             // failure comes from compiling it.
             for (size_t i = 0; i < sizeof(bad); ++i)
                 b[12 + i] = static_cast<uint8_t>(bad[i]) ^ static_cast<uint8_t>(ES_DWT_PFYGGZATUI_NGM_FVYTBO[i % 7]);
         }},
    };
    for (const Case& c : cases) {
        // Damage goes into a fresh copy, so the cases do not add up.
        Bytes bad = good;
        c.damage(bad, slots, set32);
        ASSERT_TRUE(testsupport::WriteFile(root_.DbPath("QZNZ.db"), bad));
        EXPECT_EQ(Norm_Regex_Load(), 0) << c.name;
        EXPECT_EQ(norm_regex_list.loaded, 0) << c.name;
        EXPECT_EQ(norm_regex_list.rows, nullptr) << c.name;
    }
    // A good file must load after the failed ones, which shows that a failure does not block later
    // loads. A missing file fails as well, even straight after a successful load.
    ASSERT_TRUE(testsupport::WriteFile(root_.DbPath("QZNZ.db"), good));
    EXPECT_EQ(Norm_Regex_Load(), 1);
    std::remove(root_.DbPath("QZNZ.db").c_str());
    EXPECT_EQ(Norm_Regex_Load(), 0);
}

}  // namespace
