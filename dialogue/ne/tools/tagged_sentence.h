// A sentence given as "word/TAG" tokens, written into the understanding record as the
// tagger would leave it: words joined by single spaces, each word's span, the space-free
// text and its position map.
#ifndef DIALOGUE_NE_TOOLS_TAGGED_SENTENCE_H
#define DIALOGUE_NE_TOOLS_TAGGED_SENTENCE_H

#include <dialogue/nlu_records.h>

#include <string>
#include <vector>

// False (the record partly written) for an empty sentence or one that does not fit.
bool SetTaggedSentence(NluSentence* sentence, const std::vector<std::string>& tokens);

#endif
