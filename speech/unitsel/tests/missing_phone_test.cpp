// The missing-diphone rules of every language: a few pairs per list that show a rule's
// substitutes, that the first matching rule wins over a later one, and that a pair no
// rule names comes back unchanged.
#include <gtest/gtest.h>

#include <string>

#include "missing_phone.h"

namespace {

using Rule = void (*)(int, int, uint8_t*, uint8_t*);

// One loop serves ten languages, because each list has the same signature: two phones in, two
// phones out through pointers. The lists must stay separate. "Zz" becomes "Jd" under the US rules,
// "Js" under the UK rules and stays "Zz" under the German ones.
TEST(MissingPhoneRules, EachListMapsItsPairsInOrder) {
    // The two characters of in are the left and right phones, and case matters: "eY" and "EY" are
    // different pairs with different UK substitutes. The member text only labels a failure. A new
    // row whose pair fits several rules should expect the result of the earliest one, since the
    // row then pins the order of the list.
    struct Case {
        const char* member;
        Rule rule;
        const char* in;
        const char* out;
    } cases[] = {
        {"US", ProcessMissingPhone_US, "ew", "ec"},   {"US", ProcessMissingPhone_US, "eE", "ec"},  // rule 1 before 12
        {"US", ProcessMissingPhone_US, "Ee", "ec"},   {"US", ProcessMissingPhone_US, "Zz", "Jd"},
        {"US", ProcessMissingPhone_US, "Zk", "Jk"},   {"US", ProcessMissingPhone_US, "At", "it"},
        {"US", ProcessMissingPhone_US, "tT", "tD"},   {"US", ProcessMissingPhone_US, "ha", "ca"},
        {"US", ProcessMissingPhone_US, "Sk", "ik"},   {"US", ProcessMissingPhone_US, "kv", "kb"},
        {"US", ProcessMissingPhone_US, "kt", "kt"},   {"US", ProcessMissingPhone_US, "YU", "ai"},
        {"UK", ProcessMissingPhone_UK, "Zz", "Js"},   {"UK", ProcessMissingPhone_UK, "eY", "cY"},
        {"UK", ProcessMissingPhone_UK, "EY", "eY"},   {"UK", ProcessMissingPhone_UK, "OA", "cA"},
        {"UK", ProcessMissingPhone_UK, "kT", "kt"},   {"UK", ProcessMissingPhone_UK, "ka", "kc"},
        {"UK", ProcessMissingPhone_UK, "kd", "kd"},
        {"SPN", ProcessMissingPhone_SPN, "mx", "mm"}, {"SPN", ProcessMissingPhone_SPN, "Tr", "sr"},
        {"SPN", ProcessMissingPhone_SPN, "gk", "gt"}, {"SPN", ProcessMissingPhone_SPN, "aC", "aT"},
        {"SPN", ProcessMissingPhone_SPN, "Na", "ja"}, {"SPN", ProcessMissingPhone_SPN, "ab", "ap"},
        {"SPN", ProcessMissingPhone_SPN, "Tk", "Tg"}, {"SPN", ProcessMissingPhone_SPN, "Ta", "Ta"},
        {"MEX", ProcessMissingPhone_MEX, "LR", "ld"}, {"MEX", ProcessMissingPhone_MEX, "CR", "iR"},
        {"MEX", ProcessMissingPhone_MEX, "xa", "ia"}, {"MEX", ProcessMissingPhone_MEX, "aR", "ar"},
        {"MEX", ProcessMissingPhone_MEX, "ta", "da"}, {"MEX", ProcessMissingPhone_MEX, "ae", "ae"},
        {"FR", ProcessMissingPhone_FR, "ag", "ad"},   {"FR", ProcessMissingPhone_FR, "Ng", "Ig"},
        {"FR", ProcessMissingPhone_FR, "Nu", "nu"},   {"FR", ProcessMissingPhone_FR, "IC", "WW"},
        {"FR", ProcessMissingPhone_FR, "aK", "ak"},   {"FR", ProcessMissingPhone_FR, "ya", "Ya"},
        {"FR", ProcessMissingPhone_FR, "at", "at"},
        {"POR", ProcessMissingPhone_POR, "AW", "nl"}, {"POR", ProcessMissingPhone_POR, "oe", "ue"},
        {"POR", ProcessMissingPhone_POR, "va", "ia"}, {"POR", ProcessMissingPhone_POR, "az", "az"},
        {"POR", ProcessMissingPhone_POR, "ab", "ap"}, {"POR", ProcessMissingPhone_POR, "ta", "da"},
        {"KOR", ProcessMissingPhone_KOR, "Ty", "Ko"}, {"KOR", ProcessMissingPhone_KOR, "Aw", "aw"},
        {"KOR", ProcessMissingPhone_KOR, "Cr", "nr"}, {"KOR", ProcessMissingPhone_KOR, "ar", "al"},
        {"KOR", ProcessMissingPhone_KOR, "aO", "ao"}, {"KOR", ProcessMissingPhone_KOR, "ak", "ak"},
        {"BRA", ProcessMissingPhone_BRA, "ab", "ab"}, {"GER", ProcessMissingPhone_GER, "Zz", "Zz"},
        {"ITA", ProcessMissingPhone_ITA, "ew", "ew"}, {"RUS", ProcessMissingPhone_RUS, "Ty", "Ty"},
    };
    for (const Case& c : cases) {
        // Both outputs start at zero so that nothing carries over from the row before. A rule that
        // left an unmatched pair unwritten would give two zero characters, so a row such as "kt"
        // to "kt" also shows that the inputs are copied out.
        uint8_t l = 0, r = 0;
        c.rule(c.in[0], c.in[1], &l, &r);
        // The string is built from exactly two characters, zeros included, so the comparison
        // covers both phones at once and a half-written result cannot pass.
        EXPECT_EQ(std::string({static_cast<char>(l), static_cast<char>(r)}), c.out) << c.member << " " << c.in;
    }
}

}  // namespace
