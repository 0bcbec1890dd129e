// Syllable similarity and the word and keyword pools read from the classifier database.
#include <dialogue/nlu_classify.h>

#include <gtest/gtest.h>

#include <string>

#include "classify_fixture.h"

namespace {

// The numbers 1..n as a table "(value)".
std::string Series(int n) {
    return "(WITH RECURSIVE s(value) AS (SELECT 1 UNION ALL SELECT value + 1 FROM s WHERE value < " +
           std::to_string(n) + ") SELECT value FROM s)";
}

TEST(SyllableScore, AlignsUnitsWithinTheBand) {
    const struct {
        std::string a, b;
        int score;
    } cases[] = {
        {"hola", "hola", 100},
        {"ana", "anna", 72},  // one insertion over a norm of 35
        {"a b", "ab", 100},   // spaces are not units
        {"abc", "xyz", 0},
        {"añ", "an", 50},     // a two-byte character is one unit
        {"abcdefghijkl", "mnopqrstuvwx", 10},  // stops early at row 7
        {"", "a", 0},
        {std::string(200, 'a'), "a", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NLP_Get_Syllable_Score(c.a.c_str(), c.b.c_str()), c.score) << c.a << " / " << c.b;
    }
    SyllableData units;
    EXPECT_EQ(make_nlp_syllable_data("a ñb", &units), 3);
    EXPECT_EQ(units.unit[3], 0u);
    EXPECT_EQ(TargetDist(1, 2, 3, 4, 5, 6), 15);
    EXPECT_EQ(TargetDist(1, 2, 3, 3, 5, 5), 0);
}

using Pools = Classifying;

TEST_F(Pools, WordPoolNumbersItsWordsAndIsReplacedByEachLoad) {
    Exec("INSERT INTO POOL VALUES ('three', 'uno  dos' || char(10) || 'tres');"
         "INSERT INTO POOL VALUES ('long', '" + std::string(60, 'x') + " y');");
    EXPECT_EQ(Load_WordPool("three"), 3);
    EXPECT_EQ(Search_WordPool("tres"), 2);
    EXPECT_EQ(Search_WordPool("cuatro"), -1);
    EXPECT_EQ(Load_WordPool("long"), 2);
    EXPECT_EQ(Search_WordPool(std::string(49, 'x').c_str()), 0);  // cut to its field
    EXPECT_EQ(Search_WordPool("tres"), -1);
    EXPECT_EQ(Load_WordPool("missing"), 0);
    EXPECT_EQ(Search_WordPool("y"), -1);
}

TEST_F(Pools, WordPoolOverItsCapacityFails) {
    Exec("INSERT INTO POOL SELECT 'huge', group_concat('w' || value, ' ') FROM " + Series(50001) + ";");
    EXPECT_EQ(Load_WordPool("huge"), 0);
    Exec("UPDATE POOL SET pool = (SELECT group_concat('w' || value, ' ') FROM " + Series(50000) +
         ") WHERE name = 'huge';");
    EXPECT_EQ(Load_WordPool("huge"), 50000);
}

TEST_F(Pools, KeywordLinesGiveOneWeightPerExpert) {
    Exec("INSERT INTO WEIGHT VALUES ('w', 'hola 0:1.5 3:0.25' || char(10) || 'adios 2' || char(10) ||"
         "'  ' || char(10) || 'fuera 50:9 -1:9 x:9 49:0.5 1:2' || char(10) ||"
         "'largo' || char(9) || '" + std::string(495, ' ') + "7:1' || char(10) || 'siguiente 1:1');");
    ASSERT_EQ(Load_KeywordPool("w"), 5);
    const KeywordPool& pool = info().keyword_pool;
    const KeywordEntry& hola = pool.entry[Search_KeywordPool("hola")];
    EXPECT_FLOAT_EQ(hola.weight[0], 1.5f);
    EXPECT_FLOAT_EQ(hola.weight[3], 0.25f);
    EXPECT_EQ(hola.weight[1] + hola.weight[2] + hola.weight[4], 0.0f);
    const KeywordEntry& adios = pool.entry[Search_KeywordPool("adios")];  // the malformed token is skipped
    for (float w : adios.weight) EXPECT_EQ(w, 0.0f);
    // Indexes outside the expert columns are refused, the others kept.
    const KeywordEntry& fuera = pool.entry[Search_KeywordPool("fuera")];
    EXPECT_FLOAT_EQ(fuera.weight[49], 0.5f);
    EXPECT_FLOAT_EQ(fuera.weight[1], 2.0f);
    // A line beyond 499 bytes is cut there; its rest never becomes an entry.
    const KeywordEntry& largo = pool.entry[Search_KeywordPool("largo")];
    EXPECT_EQ(largo.weight[7], 0.0f);
    EXPECT_EQ(Search_KeywordPool("siguiente"), 4);
    EXPECT_EQ(Search_KeywordPool("7:1"), -1);
}

TEST_F(Pools, KeywordPoolMissingOrOverfullFailsInsteadOfEndingTheProcess) {
    EXPECT_EQ(Load_KeywordPool("missing"), 0);
    Exec("INSERT INTO WEIGHT SELECT 'huge', group_concat('k' || value || ' 0:1', char(10)) FROM " +
         Series(10001) + ";");
    EXPECT_EQ(Load_KeywordPool("huge"), 0);
    EXPECT_EQ(Search_KeywordPool("k1"), -1);
}

}  // namespace
