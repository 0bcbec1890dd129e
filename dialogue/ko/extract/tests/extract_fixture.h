// The extractors' fixture: a fresh understanding record over a Korean resource root, a
// sentence prepared as the rule entity hook receives it (normalised CP949 text, tagger
// tokens, candidate lists), and the candidates read back as UTF-8 lines. Test sources
// stay UTF-8; texts cross into CP949 and back through iconv.
#ifndef DIALOGUE_KO_EXTRACT_TESTS_EXTRACT_FIXTURE_H
#define DIALOGUE_KO_EXTRACT_TESTS_EXTRACT_FIXTURE_H

#include "ko_understanding_fixture.h"

#include <dialogue/nlu_records.h>

#include <string>
#include <utility>
#include <vector>

using Tokens = std::vector<std::pair<std::string, std::string>>;

class KoExtract : public KoHooks {
protected:
    // The current sentence with the utterance (UTF-8) and its tokens, left to right (none
    // given: each word one "NC"); every candidate list emptied.
    NluSentence& Utter(const std::string& utf8, const Tokens& tokens = {});
    // Appends a candidate whose word is the first occurrence of word (UTF-8) at or after
    // byte from of the utterance; the annotation is the word unless given.
    ENTITY_CAND& Cand(ENTITY_CAND_LIST& list, const std::string& name, const std::string& word,
                      const std::string& annotation = "", int from = 0);
    // The byte offset of the first occurrence of a UTF-8 word in the utterance.
    int At(const std::string& word, int from = 0) const;
    // The list's candidates not marked ignored, "name text annotation start-end" joined
    // by "; ", in UTF-8.
    static std::string Listed(const ENTITY_CAND_LIST& list);
    // The sentence's utterance text in UTF-8.
    std::string Text() const;
    // QZP.db in the root, for the extractors that analyse the utterance again.
    void BuildTagger() const;
};

#endif
