// Dictionary search over runs of tokens and of words.
#include <dialogue/ne_search.h>

#include <dialogue/ne_dict.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ne_pass_fixture.h"

namespace {

using WordRuns = EntityPasses;

TEST_F(WordRuns, TwoWordKeyFoundOnceWithTokenSpans) {
    Sentence("llama/VB a/IN maria/NNP lopez/NNP ya/RB");
    ENTITY_CAND_LIST list = {};
    EXPECT_EQ(Search_Dict_Suffix_Array(&sentence(), &list, DictHash, RuleArray, neNormHash), 1);
    EXPECT_EQ(Described(list), (std::vector<std::string>{"vc_contact:maria lopez>maria lopez@8-18"}));

    ENTITY_CAND_LIST words = {};
    EXPECT_EQ(searchWithSuffixArray("llama a maria lopez ya", &words, DictHash, neNormHash), 1);
    EXPECT_EQ(Described(words), (std::vector<std::string>{"vc_contact:maria lopez>maria lopez@8-18"}));
    // Two spaces in a row make an empty word; no run through it is a key.
    words = {};
    EXPECT_EQ(searchWithSuffixArray("maria  lopez", &words, DictHash, neNormHash), 1);
    EXPECT_EQ(words.count, 0);
}

TEST_F(WordRuns, ShortEntriesSecondContactsAndUserFilter) {
    addTxtToDictHash("al", "vc_contact", 3);
    addTxtToDictHash("verbo", "vc_contact", 3);
    Sentence("ab/NN al/NNP sevilla/NNP maria/NNP lopez/NNP verbo/VB");
    ENTITY_CAND_LIST tokens = {};
    EXPECT_EQ(Search_Dict_Suffix_Array(&sentence(), &tokens, DictHash, RuleArray, neNormHash), 1);
    // The token search refuses the two-byte contact, not the two-byte app name; it keeps
    // both contacts, and the user filter refuses a contact tagged as a verb.
    EXPECT_EQ(Described(tokens), (std::vector<std::string>{"vc_apps:ab>ab@0-1", "vc_contact:sevilla>sevilla@6-12",
                                                        "lc_city:sevilla>sevilla@6-12", "vc_contact:maria lopez>maria lopez@14-24"}));

    ENTITY_CAND_LIST words = {};
    EXPECT_EQ(searchWithSuffixArray(sentence().norm_text, &words, DictHash, neNormHash), 1);
    EXPECT_EQ(Described(words), (std::vector<std::string>{"vc_contact:sevilla>sevilla@6-12", "lc_city:sevilla>sevilla@6-12"}));
}

TEST_F(WordRuns, FullListEndsTheSearch) {
    Sentence("valencia/NNP sevilla/NNP");
    ENTITY_CAND_LIST list = {};
    list.count = ENTITY_CAND_MAX - 2;
    EXPECT_EQ(Search_Dict_Suffix_Array(&sentence(), &list, DictHash, RuleArray, neNormHash), -1);
    EXPECT_EQ(list.count, ENTITY_CAND_MAX);
    list.count = ENTITY_CAND_MAX - 1;
    EXPECT_EQ(searchWithSuffixArray("valencia sevilla", &list, DictHash, neNormHash), -1);
    EXPECT_EQ(list.count, ENTITY_CAND_MAX);
    EXPECT_EQ(searchWithSuffixArray("", &list, DictHash, neNormHash), -1);
    sentence().pos_word_count = 0;
    EXPECT_EQ(Search_Dict_Suffix_Array(&sentence(), &list, DictHash, RuleArray, neNormHash), -1);
}

TEST_F(WordRuns, RunLongerThanTheProbeFindsNothing) {
    // A 520-byte run whose first 499 bytes are a key must not match it.
    std::string key(499, 'k');
    addTxtToDictHash(key.c_str(), "vc_apps", 0);
    ASSERT_NE(neHT_lookup(key.c_str(), DictHash), nullptr);
    ENTITY_CAND_LIST list = {};
    EXPECT_EQ(searchWithSuffixArray((key + std::string(21, 'k')).c_str(), &list, DictHash, neNormHash), 1);
    EXPECT_EQ(list.count, 0);
}

}  // namespace
