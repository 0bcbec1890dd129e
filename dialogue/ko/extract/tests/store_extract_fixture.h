// The service, contact and media extractors' fixture: the extractors' record over the
// fixture store loaded from its lists (as ko_store_build reads them), user contacts
// added through the user-data entry, and tokens numbered by the word they stand in.
#ifndef DIALOGUE_KO_EXTRACT_TESTS_STORE_EXTRACT_FIXTURE_H
#define DIALOGUE_KO_EXTRACT_TESTS_STORE_EXTRACT_FIXTURE_H

#include "extract_fixture.h"

#include <dialogue/ko_ne.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A candidate the dictionary found: its word's first occurrence in the utterance.
struct Given {
    const char* name;
    const char* word;
};

// One row of an extractor's table.
struct ExtractCase {
    const char* utterance;
    int main_action;
    std::vector<Given> candidates;
    int result;
    const char* listed;  // the candidates not ignored afterwards
    Tokens tokens = {};
};

class KoStoreExtract : public KoExtract {
protected:
    void SetUp() override {
        KoExtract::SetUp();
        root_.LoadListsHere();
        // Type 0: the phone's contacts; "준" is a one-syllable name.
        for (const char* name : {"준", "홍길동"}) ASSERT_EQ(NLU_UserData_String_Load_KOR(Cp(name).c_str(), 0), 0);
        NE_DictList_Update_KOR();
    }
    // Utter, with each token's word number counted in spaces before it.
    NluSentence& Words(const std::string& utf8, const Tokens& tokens = {}) {
        NluSentence& s = Utter(utf8, tokens);
        for (int k = 0; k < s.pos_word_count; ++k) {
            int spaces = 0;
            for (int i = 0; i < s.pos_words[k].start; ++i) spaces += s.norm_text[i] == ' ';
            s.pos_words[k].word_number = spaces;
        }
        return s;
    }
    // Each row: the utterance with its candidates in list, the extractor's result, and
    // the list afterwards.
    void Run(int (*extractor)(NluSentence*), const std::vector<ExtractCase>& cases,
             ENTITY_CAND_LIST NluInfo::*list = &NluInfo::cand) {
        for (const ExtractCase& c : cases) {
            NluSentence& s = Words(c.utterance, c.tokens);
            s.main_action = c.main_action;
            for (const Given& g : c.candidates) Cand(info().*list, g.name, g.word);
            EXPECT_EQ(extractor(&s), c.result) << c.utterance;
            EXPECT_EQ(Listed(info().*list), c.listed) << c.utterance;
        }
    }
};

#endif
