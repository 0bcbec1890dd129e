// The tagger double of the classifiers' tests (see classify_doubles.cpp).
#ifndef DIALOGUE_CORE_TESTS_CLASSIFY_DOUBLES_H
#define DIALOGUE_CORE_TESTS_CLASSIFY_DOUBLES_H

#include <dialogue/nlu_records.h>

#include <map>
#include <string>

extern std::map<std::string, std::string> g_tags;
// Splits text at spaces into the sentence's POS words, tagged from g_tags.
int Tag_By_Spaces(const char* text, NluSentence* sentence);

#endif
