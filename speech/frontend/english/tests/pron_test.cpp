// US English pronunciation: the trained letter-to-sound tables and their lookup, the
// rule stages (pronounceability, post-processing, stress, conversion), accuracy on
// held-out cmudict words, syllabification, and the word phones of sentences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "english/eng_pron.h"
#include "english/eng_tagger.h"
#include "english/phone_inventory.h"
#include "english_host.h"
#include "lexicon_fixture.h"
#include "lexicon_sources.h"

namespace {

namespace src = nven::lex::sources;

void UseLanguage(int language) {
    gTI_pVariable->cLanguage = static_cast<int8_t>(language);
    nVen_SetTTS_Variable_UK(language);
}

std::string Names(const uint8_t* codes, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (!out.empty()) out += ' ';
        out += codes[i] <= nTTSNumStressPhone ? PhoneTableEng[codes[i]].name : "?";
    }
    return out;
}

std::string NoDigits(std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }), s.end());
    return s;
}

// Letter-to-sound of one word, as phone names.
std::string Rules(const std::string& word, int* count = nullptr) {
    char w[128];
    std::snprintf(w, sizeof w, "%s", word.c_str());
    uint8_t codes[256] = {};
    int n = nVen_get_phs_with_stress(codes, w);
    if (count) *count = n;
    return Names(codes, n);
}

std::string RuleText(const char* word) {
    static char out[240];
    return nVen_getLexStr(out, word);
}

std::vector<std::string> Split(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

class PronTest : public ::testing::Test {
protected:
    void SetUp() override { UseLanguage(TTS_LANG_US_ENGLISH); }
};

// ---- Rule tables --------------------------------------------------------------------

TEST_F(PronTest, RuleTablesKeepTheirLayout) {
    ASSERT_LE(const_lcontext_max, 1743);
    ASSERT_LE(const_rcontext_max, 3004);
    ASSERT_LE(const_rule_max, 20480);
    ASSERT_LE(const_sout_max, 205);
    EXPECT_STREQ(const_lcontext[0], "");
    EXPECT_STREQ(const_rcontext[0], "");
    EXPECT_STREQ(const_sout[0], "");
    for (int i = 1; i < const_lcontext_max; ++i) ASSERT_LT(std::strcmp(const_lcontext[i - 1], const_lcontext[i]), 0) << i;
    for (int i = 1; i < const_rcontext_max; ++i) ASSERT_LT(std::strcmp(const_rcontext[i - 1], const_rcontext[i]), 0) << i;
    for (int i = 1; i < const_sout_max; ++i) ASSERT_EQ(const_sout[i][0], ' ') << i;
    // Groups in byte order cover every row; rows sorted by (letter, left, right), unique,
    // with context lengths the lookup tries.
    EXPECT_EQ(const_sin_index_key[0], 0);
    EXPECT_EQ(const_sin_index_key[29], const_rule_max);
    for (int g = 1; g < 29; ++g) {
        EXPECT_LT(static_cast<unsigned char>(const_sin_index_value[g - 1]), static_cast<unsigned char>(const_sin_index_value[g]));
        EXPECT_LE(const_sin_index_key[g - 1], const_sin_index_key[g]);
    }
    std::set<std::pair<int, int>> pairs;
    for (int k = 0; k < 8; ++k) pairs.insert({const_bpasth[k][0], const_bpasth[k][2]});
    for (int r = 0; r < const_rule_max; ++r) {
        int li = const_lcontext_index[r], ri = const_rcontext_index[r];
        ASSERT_TRUE(li >= 0 && li < const_lcontext_max && ri >= 0 && ri < const_rcontext_max) << r;
        ASSERT_LT(const_sout_index[r], const_sout_max) << r;
        ASSERT_TRUE(pairs.count({static_cast<int>(std::strlen(const_lcontext[li])), static_cast<int>(std::strlen(const_rcontext[ri]))}))
            << r;
        if (r > 0) {
            ASSERT_EQ(nVen_compare4bsearch(static_cast<char>(nVen_getSin_index(r - 1)), const_lcontext_index[r - 1],
                                                  const_rcontext_index[r - 1], r), -1) << r;
        }
        ASSERT_EQ(nVen_bsearch_rule(static_cast<char>(nVen_getSin_index(r)), const_lcontext[li], const_rcontext[ri]), r);
    }
    EXPECT_EQ(const_lcontext_index[const_rule_max], 0);
    EXPECT_EQ(const_sout_index[const_rule_max], 0);
}

TEST_F(PronTest, DefaultsAndTellingRows) {
    const struct { char c; const char* left; const char* right; const char* out; } rows[] = {
        {' ', "", "", ""},       {'\'', "", "", ""},       {'a', "", "", " ae"},   {'b', "", "", " b"},
        {'c', "", "", " k"},     {'d', "", "", " d"},      {'e', "", "", ""},      {'f', "", "", " f"},
        {'g', "", "", ""},       {'h', "", "", ""},        {'i', "", "", " ih"},   {'j', "", "", " jh"},
        {'k', "", "", " k"},     {'l', "", "", " l"},      {'m', "", "", " m"},    {'n', "", "", " n"},
        {'o', "", "", " ah"},    {'p', "", "", " p"},      {'q', "", "", " k"},    {'r', "", "", " r"},
        {'s', "", "", " s"},     {'t', "", "", " t"},      {'u', "", "", " ah"},   {'v', "", "", " v"},
        {'w', "", "", " w"},     {'x', "", "", " k s"},    {'y', "", "", " iy"},   {'z', "", "", " z"},
        {'c', "", "h", " ch"},   {'c', "", "e", " s"},     {'c', "", "i", " s"},   {'c', "", "y", " s"},
        {'c', "", "c", ""},      {'c', "", "k", ""},       {'c', "", "q", ""},     {'c', "", "z", ""},
        {'q', "   ", "uali", " k w aa l"}, {' ', "ye", "  ", " ay"}, {' ', " ", "f ", " eh"},
    };
    for (const auto& r : rows) {
        int row = nVen_bsearch_rule(r.c, r.left, r.right);
        ASSERT_GT(row, 0) << r.c << " [" << r.left << "|" << r.right << "]";
        EXPECT_STREQ(const_sout[const_sout_index[row]], r.out) << r.c << " [" << r.left << "|" << r.right << "]";
    }
    EXPECT_EQ(nVen_bsearch_rule('\0', "", ""), 0);  // the NUL row, which never wins
    EXPECT_EQ(nVen_bsearch_rule('7', "", ""), -1);  // no group
    EXPECT_EQ(nVen_bsearch_rule('a', "zzz", ""), -1);
    EXPECT_EQ(RuleText("cat"), " k ae t");
    EXPECT_EQ(RuleText("f"), " eh f");
    EXPECT_EQ(RuleText("bye"), " b ay");
    EXPECT_EQ(RuleText("7"), "");      // digits are silent
    EXPECT_EQ(RuleText("a7"), " ae");  // and no context reaches one: the default
    EXPECT_EQ(RuleText("   "), "");
}

// ---- The word stages -----------------------------------------------------------------

TEST_F(PronTest, WordsThroughTheRuleStages) {
    int n = 0;
    EXPECT_EQ(Rules("cat", &n), "K AE1 T");
    uint8_t codes[256];
    char cat[] = "cat";
    ASSERT_EQ(nVen_get_phs_with_stress(codes, cat), 3);
    EXPECT_EQ(std::vector<int>(codes, codes + 3), (std::vector<int>{42, 5, 57}));
    EXPECT_EQ(Rules("f"), "");  // the rules read it EH F, but it has no vowel letter
    EXPECT_EQ(Rules("bye"), "B AY1");
    // Built-in words: the first table goes through the later stages, the second replaces
    // the stressed result.
    EXPECT_EQ(NoDigits(Rules("siri")), "S IY R IY");
    EXPECT_EQ(NoDigits(Rules("Orion")), "ER AY AH N");
    EXPECT_EQ(Rules("Internet"), "IH1 N T ER0 N EH2 T");
    EXPECT_EQ(Rules("YAHOO"), "Y AA1 HH UW0");
    EXPECT_EQ(Rules("cameras"), "K AE1 M ER0 AH0 Z");
    // Apostrophes never reach the rules, and the caller's word loses them.
    char dont[] = "don't";
    int a = nVen_get_phs_with_stress(codes, dont);
    EXPECT_STREQ(dont, "dont");
    EXPECT_EQ(Names(codes, a), Rules("dont"));
    EXPECT_GT(a, 0);
    // No vowel letter: nothing, at once.
    for (const char* w : {"brr", "TSK", "nth", "'", ""}) {
        EXPECT_EQ(Rules(w, &n), "") << w;
        EXPECT_EQ(n, 0) << w;
    }
}

TEST_F(PronTest, ConversionMergesAndLimits) {
    uint8_t codes[256];
    // AH before R is ER of the same stress.
    ASSERT_EQ(nVen_convert_string2phone("K AH1 R T", codes), 3);
    EXPECT_EQ(Names(codes, 3), "K ER1 T");
    ASSERT_EQ(nVen_convert_string2phone("  XX K", codes), 1);  // unknown names are skipped
    EXPECT_EQ(nVen_convert_string2phone("XX", codes), 0);
    EXPECT_EQ(nVen_convert_string2phone("   ", codes), 0);
    // 121 names do not fit the caller's 120 codes.
    std::string many;
    for (int i = 0; i < 121; ++i) many += "K ";
    EXPECT_EQ(nVen_convert_string2phone(many.c_str(), codes), 0);
    many.resize(many.size() - 2);
    EXPECT_EQ(nVen_convert_string2phone(many.c_str(), codes), 120);
}

TEST_F(PronTest, UhAndUwNeighboursMergeIntoOneUw0) {
    // The rules give "uw uh" for "ewo" in this word; the stressed result
    // holds one UW0 where the two stood.
    std::string before = RuleText("dewolf");
    ASSERT_NE(before.find(" uw uh"), std::string::npos) << before;
    std::string after = Rules("dewolf");
    EXPECT_NE(after.find("UW0"), std::string::npos) << after;
    for (size_t i = 1; i < Split(after).size(); ++i) {
        auto v = Split(after);
        bool prevU = v[i - 1].rfind("UH", 0) == 0 || v[i - 1].rfind("UW", 0) == 0;
        bool curU = v[i].rfind("UH", 0) == 0 || v[i].rfind("UW", 0) == 0;
        EXPECT_FALSE(prevU && curU) << after;
    }
}

TEST_F(PronTest, VeryLongWordsAreRefusedWithinTheBuffers) {
    int n = -1;
    std::string many;
    for (int i = 0; i < 13; ++i) many += "banana";  // 78 letters: more than 239 characters of phones
    EXPECT_EQ(Rules(many, &n), "");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(Rules(std::string(120, 'a'), &n), "");  // longer than a token
    EXPECT_EQ(n, 0);
    std::string text(70000, 'b');                        // the helpers count in 16 bits
    text[65536] = 'a';
    EXPECT_EQ(nVen_IsVowelInText(text.c_str()), 0);
    EXPECT_GT(Rules("antidisestablishmentarianism", &n).size(), 0u);
}

// Held-out words, in neither the lexicon nor the training set: phone error (edit
// distance over cmudict's phones, stress ignored) and the primary stress on cmudict's
// vowel; a refused word counts as wrong.
TEST_F(PronTest, HeldOutWordsAgainstCmudict) {
    std::map<std::string, src::TagCounts> poslex;
    std::map<std::string, std::vector<src::Pronunciation>> cmu;
    std::string error;
    ASSERT_TRUE(src::ReadPoslex(src::kPoslexPath, &poslex, &error)) << error;
    ASSERT_TRUE(src::ReadCmudict(src::kCmudictPath, &cmu, &error)) << error;
    const auto lexicon = src::FullSizeWords(poslex, cmu, 12000);
    std::ifstream in(HELDOUT_PATH);
    std::vector<std::string> words;
    for (std::string w; std::getline(in, w);) words.push_back(w);
    ASSERT_EQ(words.size(), 1000u);

    long errors = 0, total = 0, right = 0, stressed = 0;
    for (const std::string& w : words) {
        ASSERT_TRUE(cmu.count(w)) << w;
        ASSERT_FALSE(lexicon.count(w)) << w;
        const std::vector<std::string>& ref = cmu.at(w)[0].phones;
        std::vector<std::string> got = Split(Rules(w));
        std::vector<std::string> a, b;
        for (const auto& p : got) a.push_back(NoDigits(p));
        for (const auto& p : ref) b.push_back(NoDigits(p));
        // Edit distance with its alignment, to find where cmudict's primary vowel went.
        const size_t R = a.size(), C = b.size();
        std::vector<std::vector<int>> d(R + 1, std::vector<int>(C + 1));
        for (size_t i = 0; i <= R; ++i) d[i][0] = static_cast<int>(i);
        for (size_t j = 0; j <= C; ++j) d[0][j] = static_cast<int>(j);
        for (size_t i = 1; i <= R; ++i)
            for (size_t j = 1; j <= C; ++j)
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        errors += std::min<long>(d[R][C], static_cast<long>(C));
        total += static_cast<long>(C);
        right += d[R][C] == 0;
        // cmudict marks every stressed vowel of a compound 1; any of them counts.
        for (size_t i = R, j = C; i > 0 && j > 0;) {
            if (d[i][j] == d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)) {
                if (ref[j - 1].back() == '1' && got[i - 1].back() == '1') ++stressed;
                --i, --j;
            } else if (d[i][j] == d[i - 1][j] + 1) {
                --i;
            } else {
                --j;
            }
        }
    }
    double per = 100.0 * errors / total, stress = 100.0 * stressed / words.size();
    std::printf("held-out words: phone error %.2f%%, primary stress %.1f%%, words right %.1f%%\n", per, stress,
                100.0 * right / words.size());
    EXPECT_LT(per, 15.0);
    EXPECT_GE(stress, 75.0);
}

// ---- Stress ---------------------------------------------------------------------------

TEST_F(PronTest, StressAssignment) {
    struct Case {
        const char* name;
        std::vector<std::array<int16_t, 3>> scores;  // vowels, in order
        std::vector<int> expect;
    };
    const Case cases[] = {
        {"no primary class: the best primary score", {{600, 300, 100}, {500, 400, 100}}, {0, 1}},
        {"two primaries: the greater keeps it", {{0, 600, 0}, {0, 700, 0}}, {2, 1}},
        {"equal primaries: the earlier keeps it", {{0, 600, 0}, {0, 600, 0}}, {1, 2}},
        {"no primary score at all", {{900, 0, 100}, {800, 0, 200}}, {0, 0}},
        {"secondaries: the least unstressed keeps it", {{100, 0, 800}, {50, 0, 900}, {50, 0, 700}, {0, 999, 0}},
         {0, 2, 0, 1}},
    };
    for (const Case& c : cases) {
        std::vector<stStressPhone> r;
        stStressPhone consonant{};
        consonant.phone = 19;
        r.push_back(consonant);
        for (const auto& s : c.scores) {
            stStressPhone v{};
            v.vowel = 1;
            std::copy(s.begin(), s.end(), v.scores);
            r.push_back(v);
        }
        ASSERT_EQ(nVen_assign_stress(r.data(), static_cast<int>(r.size())), 1);
        std::vector<int> got;
        for (size_t i = 1; i < r.size(); ++i) got.push_back(r[i].stress);
        EXPECT_EQ(got, c.expect) << c.name;
        EXPECT_EQ(r[0].stress, 0) << c.name;
    }
    EXPECT_EQ(nVen_find_maxindex(std::array<int16_t, 3>{0, -5, 0}.data(), 3), 0);
    EXPECT_EQ(nVen_find_maxindex(std::array<int16_t, 3>{3, 7, 7}.data(), 3), 1);
}

TEST_F(PronTest, StressOfPhoneStrings) {
    const struct { const char* in; const char* out; } cases[] = {
        {"K AE T", "K AE1 T"},  // one vowel: primary
        {"  S T R IH NG  ", "S T R IH1 NG"},
        {"", ""},
        {"K XX T", ""},         // a name outside the phone set
        {"AX", ""},             // not a US phone
    };
    for (const auto& c : cases) {
        char s[240];
        std::strcpy(s, c.in);
        EXPECT_EQ(nVen_get_predicted_stress(s), 1);
        EXPECT_STREQ(s, c.out) << c.in;
    }
    // Every word gets exactly one primary and at most one secondary stress.
    for (const char* w : {"banana", "photographic", "international", "misunderstanding", "a"}) {
        std::vector<std::string> v = Split(Rules(w));
        int primary = 0, secondary = 0;
        for (const auto& p : v) primary += p.back() == '1', secondary += p.back() == '2';
        EXPECT_EQ(primary, 1) << w;
        EXPECT_LE(secondary, 1) << w;
    }
    UseLanguage(TTS_LANG_UK_ENGLISH);
    stStressPhone r[4];
    EXPECT_EQ(nVen_get_phone_index("K AX", r), 2);
    EXPECT_EQ(r[1].phone, 39);
    EXPECT_EQ(r[1].vowel, 1);
}

TEST_F(PronTest, StressTreeRootAndLoneVowel) {
    const stStressTreeNode& root = kStressTree[0];
    auto bit = [](int id) { return 1ull << id; };
    EXPECT_EQ(root.feature, 3);
    EXPECT_EQ(root.set, bit(2) | bit(11) | bit(16) | bit(17));  // AH, ER, IH, IY
    EXPECT_EQ(kStressTree[root.yes].feature, 2);
    EXPECT_EQ(kStressTree[root.no].feature, 4);
    // AE alone in its word, before and after any consonant: 0, 1,000, 0.
    for (int16_t before : {19, 40})
        for (int16_t after : {30, 40}) {
            int16_t f[8] = {40, 40, 1, 40, 40, before, after, 1}, s[3];
            nVen_VCART_STRESS_output(f, s);
            EXPECT_EQ(std::vector<int>(s, s + 3), (std::vector<int>{0, 1000, 0}));
        }
    // Every leaf's scores sum to about 1,000.
    for (int i = 0; i < nStressTreeNodes; ++i) {
        const stStressTreeNode& n = kStressTree[i];
        if (n.feature != 0) {
            ASSERT_TRUE(n.yes > i && n.no > i && n.yes < nStressTreeNodes && n.no < nStressTreeNodes) << i;
            continue;
        }
        int sum = n.score[0] + n.score[1] + n.score[2];
        EXPECT_TRUE(sum >= 999 && sum <= 1001) << i;
    }
}

// ---- Pronounceability and post-processing -------------------------------------------

TEST_F(PronTest, Pronounceability) {
    std::string vowels25;
    for (int i = 0; i < 25; ++i) vowels25 += "b aa ";
    const struct { std::string phones; int expect; } cases[] = {
        {"", 1},
        {"s t r", 0},                 // no vowel
        {"k ae s t r", 0},            // s t r is no coda
        {"k ae m p f s t", 1},
        {"eh k s t r ah", 1},         // s t r opens the second syllable
        {"r aa b d", 1},
        {"ng aa", 0},                 // ng opens no syllable
        {"aa ng", 1},
        {"k ae t # ng aa", 0},        // a word boundary keeps ng from the first word's coda
        {"k ae t zz", 1},             // unknown names are skipped
        {vowels25, 0},                // the 25th vowel has no syllable
        {vowels25.substr(5), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(nVen_isPronounceablePhon(c.phones.c_str()), c.expect) << c.phones;
    EXPECT_EQ(nVen_isPronounceablePhon(std::string(400, 'k').c_str()), 0);  // cannot be framed
    for (int i = 1; i < 62; ++i) ASSERT_LT(std::strcmp(const_phon1ax_pcd[i], const_phon1ax_pcd[i + 1]), 0) << i;
}

TEST_F(PronTest, PostProcessingPasses) {
    const struct { const char* in; const char* first; } firstPass[] = {
        {"s iy r ih", "s iy r iy"},
        {"ah r ay ah n", "er ay ah n"},
        {"b eh er", "b eh r"},
        {"ih aa k ih k", "iy aa k ih k"},
        {"  k uh ", "k uw"},
    };
    for (const auto& c : firstPass) {
        char s[240];
        std::strcpy(s, c.in);
        EXPECT_EQ(nVen_postprocess_phone(s), 1);
        EXPECT_STREQ(s, c.first) << c.in;
    }
    const struct { const char* in; const char* out; } capital[] = {
        {"m ay y", "m ay "},
        {"hh w aa", "hh uw aa "},
        {"ey ay ah", "ey ah "},
        {"s t r ao ng", "s t r ao ng "},
        {"z b ih g", "z ah b ih g "},
        {"w y uw", "w ah y uw "},      // W Y is not consulted
        {"s p l ae sh", "s p l ae sh "},
        {"k n ay f", "k ah n ay f "},
        {"ao uw", "ow "},
        {"dh hh aa", "dh aa "},
    };
    for (const auto& c : capital) {
        char s[240];
        std::strcpy(s, c.in);
        EXPECT_EQ(nVen_postprocess_phone_automata("Word", s), 1);
        EXPECT_STREQ(s, c.out) << c.in;
    }
    char blank[] = "   ";
    EXPECT_EQ(nVen_postprocess_phone(blank), 0);
    EXPECT_EQ(nVen_postprocess_phone_automata("X", blank), 0);
    EXPECT_EQ(nVen_IsVowelInString("  k t "), 0);
    EXPECT_EQ(nVen_IsVowelInString("k ow t"), 1);
    EXPECT_EQ(nVen_IsVowelInString(""), 0);
}

// ---- Syllabification ----------------------------------------------------------------

class SyllableTest : public PronTest {
protected:
    // Lays words out (phone names) and syllabifies them; per word "EH1 K|S T R AH0".
    std::vector<std::string> Syllabify(const std::vector<std::string>& words) {
        stTTSVar* v = gTI_pVariable;
        v->nWordCnt = static_cast<int16_t>(words.size());
        for (size_t i = 0; i < words.size(); ++i) {
            stTTSWord& w = v->astWord[i];
            std::memset(&w, 0, sizeof w);
            int n = 0;
            for (const std::string& p : Split(words[i])) w.acPhone[n++] = static_cast<uint8_t>(nven::eng::PhoneCodeOfName(p.c_str()));
            w.nPhoneCount = static_cast<int16_t>(n);
        }
        EXPECT_EQ(SentenceSyllableAnalysis(v), 1);
        std::vector<std::string> out;
        int total = 0;
        const stTTSSyllable* expectNext = v->astSyllable;
        for (size_t i = 0; i < words.size(); ++i) {
            const stTTSWord& w = v->astWord[i];
            EXPECT_EQ(w.ptSyllable, expectNext);
            std::string s;
            int covered = 0;
            for (int k = 0; k < w.nSylCount; ++k) {
                const stTTSSyllable& syl = w.ptSyllable[k];
                EXPECT_EQ(syl.pcPhone, w.acPhone + covered);
                EXPECT_EQ(syl.pcPhoneType, w.acPhoneType + covered);
                if (k) s += "|";
                s += Names(syl.pcPhone, syl.nPhoneNum);
                covered += syl.nPhoneNum;
            }
            EXPECT_EQ(covered, w.nPhoneCount) << words[i];
            total += w.nSylCount;
            expectNext = w.ptSyllable + w.nSylCount;
            out.push_back(s);
        }
        EXPECT_EQ(v->nSylTotal, total);
        return out;
    }
};

TEST_F(SyllableTest, MaximalOnsets) {
    const struct { const char* phones; const char* syllables; } cases[] = {
        {"EH1 K S T R AH0", "EH1 K|S T R AH0"},  // S T R opens; K S T R is never tried
        {"AE1 TH L IY2 T", "AE1 TH|L IY2 T"},    // TH L is no onset
        {"P OW1 AH0 M", "P OW1|AH0 M"},          // two vowels: no coda, no onset
        {"NG AA1", "NG AA1"},                    // a leading NG stays in the first syllable
        {"S P L AE1 SH", "S P L AE1 SH"},
        {"K AE1 T", "K AE1 T"},
    };
    for (const auto& c : cases) EXPECT_EQ(Syllabify({c.phones})[0], c.syllables) << c.phones;

    std::vector<std::string> s = Syllabify({"EH1 K S T R AH0", "Z", "K AE1 T", ""});
    const stTTSVar* v = gTI_pVariable;
    const stTTSSyllable* x = v->astWord[0].ptSyllable;
    EXPECT_EQ(x[0].cSylPos, 1);
    EXPECT_EQ(x[1].cSylPos, 3);
    EXPECT_EQ(x[0].cSylType, 2);  // vowel, consonant
    EXPECT_EQ(x[1].cSylType, 1);  // consonants, vowel
    EXPECT_EQ(x[0].cStress, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v->astWord[0].acPhoneType), 6), std::string("\x02\x03\x01\x01\x01\x02", 6));
    const stTTSSyllable& z = v->astWord[1].ptSyllable[0];  // no vowel: one record, every role onset
    EXPECT_EQ(v->astWord[1].nSylCount, 1);
    EXPECT_EQ(z.cSylType, 4);
    EXPECT_EQ(z.cSylPos, 1);
    EXPECT_EQ(v->astWord[1].acPhoneType[0], 1);
    EXPECT_EQ(v->astWord[2].ptSyllable[0].cSylPos, 3);  // one syllable
    EXPECT_EQ(v->astWord[2].ptSyllable[0].cSylType, 3);
    EXPECT_EQ(v->astWord[3].nSylCount, 1);
    EXPECT_EQ(v->astWord[3].ptSyllable[0].nPhoneNum, 0);
}

TEST_F(SyllableTest, AWordOf120PhonesIsCoveredByItsOwnRecords) {
    std::string longWord;
    for (int i = 0; i < 60; ++i) longWord += "B AA1 ";
    // The word before leaves a table of its own; the long one must not read it.
    std::vector<std::string> s = Syllabify({"EH1 K S T R AH0", longWord});
    const stTTSWord& w = gTI_pVariable->astWord[1];
    EXPECT_EQ(w.nPhoneCount, 120);
    EXPECT_EQ(w.nSylCount, 1);
    EXPECT_EQ(w.ptSyllable[0].nPhoneNum, 120);
    EXPECT_EQ(w.ptSyllable[0].cSylType, 4);
}

TEST_F(SyllableTest, EveryLexiconWordIsCovered) {
    std::map<std::string, src::TagCounts> poslex;
    std::map<std::string, std::vector<src::Pronunciation>> cmu;
    std::string error;
    ASSERT_TRUE(src::ReadPoslex(src::kPoslexPath, &poslex, &error)) << error;
    ASSERT_TRUE(src::ReadCmudict(src::kCmudictPath, &cmu, &error)) << error;
    size_t checked = 0;
    std::vector<std::string> batch;
    auto flush = [&] {
        if (batch.empty()) return;
        Syllabify(batch);
        for (size_t i = 0; i < batch.size(); ++i) {
            const stTTSWord& w = gTI_pVariable->astWord[i];
            int nuclei = 0;
            for (int k = 0; k < w.nPhoneCount; ++k) nuclei += w.acPhoneType[k] == 2;
            ASSERT_TRUE(nuclei == w.nSylCount || (nuclei == 0 && w.nSylCount == 1)) << batch[i];
        }
        batch.clear();
    };
    for (const auto& [word, entry] : src::FullSizeWords(poslex, cmu, 12000)) {
        auto it = cmu.find(word);
        if (it == cmu.end()) continue;
        for (const auto& p : it->second) {
            std::string names;
            for (const auto& ph : p.phones) names += ph + " ";
            batch.push_back(names);
            ++checked;
            if (batch.size() == TTS_MAX_WORDS) flush();
        }
    }
    flush();
    EXPECT_GE(checked, 12000u);
}

// ---- Word phones of sentences ---------------------------------------------------------

struct Pron {
    std::string word, phones;
    int source = -1, kind = -1, marks = -1;
};

class SentenceTest : public lexfix::LexiconTest {
protected:
    std::vector<Pron> Dump(const std::string& text, const std::string& lexicon, bool uk = false) {
        std::string input = dir_ + "/input.txt";
        std::ofstream(input) << text;
        std::string command = std::string(ENGFE_DUMP_PATH) + (uk ? " --uk" : "") + " --lexicon " + lexicon + " " + input;
        FILE* p = popen(command.c_str(), "r");
        std::vector<Pron> out;
        if (p == nullptr) return out;
        char line[1024];
        while (std::fgets(line, sizeof line, p)) {
            if (line[0] != ' ') continue;
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string t; std::getline(fields, t, '\t');) f.push_back(t);
            if (f.size() < 8) continue;
            Pron r;
            r.word = f[0].substr(2);
            r.phones = f[6];
            std::sscanf(f[7].c_str(), "pron=%d kind=%d marks=%d", &r.source, &r.kind, &r.marks);
            out.push_back(r);
        }
        EXPECT_EQ(pclose(p), 0) << text;
        return out;
    }
    // The phones of word i, syllable marks dropped.
    static std::string Phones(const std::vector<Pron>& w, size_t i) {
        if (i >= w.size()) return "(none)";
        std::string s;
        for (const std::string& t : Split(w[i].phones))
            if (t != "-") s += (s.empty() ? "" : " ") + t;
        return s;
    }
};

TEST_F(SentenceTest, JoinsUnitsAndSpelling) {
    const struct { const char* text; size_t word; const char* phones; } cases[] = {
        {"I didn't go.", 2, "AH0 N T"},       // "n't" after D
        {"You don't.", 1, "D OW1"},
        {"You don't.", 2, "N T"},             // keeps its own phones
        {"I can't.", 1, "K AE1"},             // loses its N
        {"It'll rain.", 1, "AH0 L"},
        {"We'll go.", 1, "L"},
        {"The apple fell.", 0, "DH IY0"},
        {"The dog barked.", 0, "DH AH0"},
        {"THE apple fell.", 0, "DH AH0"},     // only "The" and "the"
        {"You're here.", 0, "Y UH1"},
        {"You're here.", 1, "R"},
        {"They're here.", 0, "DH EH1"},
        {"It is 1 cm long.", 3, "S EH1 N T AH0 M IY2 T ER0"},
        {"It is 5 cm long.", 3, "S EH1 N T AH0 M IY2 T ER0 Z"},
        {"It is 5 ft long.", 3, "F IY1 T"},
        {"It is 1 ft long.", 3, "F UH1 T"},
        {"It takes 5 sec now.", 3, "S EH1 K AH0 N Z"},
        // The metric and imperial units the lexicon holds as the plural word's sounds.
        {"It is 10 km long.", 3, "K AH0 L AA1 M AH0 T ER0 Z"},
        {"It is 1 km long.", 3, "K AH0 L AA1 M AH0 T ER0"},
        {"It weighs 5 kg now.", 3, "K IH1 L AH0 G R AE1 M Z"},
        {"It weighs 1 lb now.", 3, "P AW1 N D"},
        {"It takes 2 hrs now.", 3, "AW1 ER0 Z"},
        {"The church's bell.", 2, "IH0 Z"},
        {"The cat's tail.", 2, "S"},
        {"The dog's tail.", 2, "Z"},
        {"I AM here.", 1, "AE1 M"},           // after "I": the lexicon
        {"You AM here.", 1, "EY1 EH1 M"},
        {"A dog barked.", 0, "AH0"},          // a sentence-initial determiner is not spelled
        {"Plan A now.", 1, "EY1"},
    };
    for (const auto& c : cases) {
        std::vector<Pron> w = Dump(c.text, US_LEXICON_PATH);
        EXPECT_EQ(Phones(w, c.word), c.phones) << c.text;
    }
    // A spelled word: letter marks counted, never stored.
    std::vector<Pron> w = Dump("Call the BBC now.", US_LEXICON_PATH);
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(Phones(w, 2), "B IY1 B IY1 S IY1");
    EXPECT_EQ(w[2].marks, 2);
    EXPECT_EQ(w[2].source, 1);
    EXPECT_EQ(w[2].kind, 2);
}

TEST_F(SentenceTest, UkKeepsYouAndRe) {
    using lexfix::kSep;
    using lexfix::Tag;
    const int prp = nVen_TagIdx("PRP"), vbp = TAG_VBP;
    UseLanguage(TTS_LANG_UK_ENGLISH);
    const std::string you = {static_cast<char>(nven::eng::PhoneCodeOfName("Y")), static_cast<char>(nven::eng::PhoneCodeOfName("UW1"))};
    const std::string er = {static_cast<char>(nven::eng::PhoneCodeOfName("ER0"))};
    Build(nven::lex::writer::English(nven::lex::kUK), TTS_LANG_UK_ENGLISH,
          {{"you", "T" + Tag(prp) + "900" + kSep + "P" + Tag(prp) + "|" + you},
           {"'re", "T" + Tag(vbp) + "900" + kSep + "P" + Tag(vbp) + "|" + er}});
    std::vector<Pron> w = Dump("You're.", path_, true);
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(Phones(w, 0), "Y UW1");
    EXPECT_EQ(Phones(w, 1), "ER0");
}

// Records filled by hand, for what the text front never hands over as such.
class RecordTest : public PronTest {
protected:
    stTTSWord& Put(int i, const char* text, int cls = 2, int pos = TAG_NN) {
        stTTSWord& w = gTI_pVariable->astWord[i];
        std::memset(&w, 0, sizeof w);
        std::strncpy(w.szWord, text, sizeof w.szWord);
        w.cClass = static_cast<int8_t>(cls);
        w.nPosCount = 1;
        w.acPos[0] = static_cast<uint8_t>(pos);
        return w;
    }
    std::string Stored(int i) {
        const stTTSWord& w = gTI_pVariable->astWord[i];
        return Names(w.acPhone, w.nPhoneCount);
    }
};

TEST_F(RecordTest, TitlesExceptionsAndLimits) {
    gTI_pVariable->nWordCnt = 2;
    Put(0, "Dr.");
    Put(1, "Smith", 2, TAG_NNP);
    ASSERT_EQ(nVen_GetPhoneInfo(), 1);
    EXPECT_EQ(Stored(0), "D AA1 K T ER0");
    Put(0, "St.");
    Put(1, "Smith", 2, TAG_NNP);
    ASSERT_EQ(nVen_GetPhoneInfo(), 1);
    EXPECT_EQ(Stored(0), "S EY1 N T");
    // "dr." as the last word is left to the other steps (spelled: no vowel letter).
    gTI_pVariable->nWordCnt = 1;
    Put(0, "dr.");
    ASSERT_EQ(nVen_GetPhoneInfo(), 1);
    EXPECT_EQ(Stored(0), "D IY1 AA1 R");

    // Months lose the lexicon reading, also with the final period of a last word.
    for (const char* text : {"Jan", "mon", "Jan."}) {
        gTI_pVariable->nWordCnt = 2;
        std::strcpy(Put(0, "in").szLexPron, "\x24\x2d");  // IH1 N
        stTTSWord& m = Put(1, text);
        m.szLexPron[0] = 41, m.szLexPron[1] = 5, m.szLexPron[2] = 45;  // JH AE1 N
        ASSERT_EQ(nVen_GetPhoneInfo(), 1) << text;
        EXPECT_EQ(m.cPronSource, 2) << text;
        EXPECT_EQ(Stored(0), "IH1 N");
    }

    // Storing: letter marks dropped and counted; 120 codes fit; a code past the table fails.
    gTI_pVariable->nWordCnt = 1;
    Put(0, "x");
    uint8_t codes[200] = {};
    for (int i = 0; i < 120; ++i) codes[i] = 42;
    codes[120] = nven::eng::kLetterMark;
    EXPECT_EQ(nVen_GetWordPhoneInfo(codes, 0), 1);
    EXPECT_EQ(gTI_pVariable->astWord[0].nPhoneCount, 120);
    EXPECT_EQ(gTI_pVariable->astWord[0].cLetterMarkCount, 1);
    codes[5] = 79;
    EXPECT_EQ(nVen_GetWordPhoneInfo(codes, 0), 0);
    uint8_t none[1] = {0};
    EXPECT_EQ(nVen_GetWordPhoneInfo(none, 0), 1);
    EXPECT_EQ(Stored(0), "K");

    // ER before a vowel grows the string; past 120 codes it is cut off (and refused by the
    // sentence loop) inside a bounded work buffer.
    uint8_t grow[256] = {};
    for (int i = 0; i < 122; i += 2) grow[i] = 27, grow[i + 1] = 5;  // ER1 AE1
    int n = nVen_postprocessPhone(grow, 122);
    EXPECT_GT(n, 120);
    EXPECT_LE(n, 121);
    uint8_t small[8] = {27, 5, 42};
    ASSERT_EQ(nVen_postprocessPhone(small, 3), 4);
    EXPECT_EQ(Names(small, 4), "AH1 R AE1 K");
}

}  // namespace
