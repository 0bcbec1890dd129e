// What other modules supply to the classifiers' tests: the tagger splits at spaces and
// takes each word's tag from g_tags ("NN" when absent), the English build's tagging hook
// among them (the Spanish build tags through its text processor).
#include "classify_doubles.h"
#include "tagger_double.h"

#include <dialogue/dialog_build.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_create.h>
#include <dialogue/nlu_process.h>

#include <cstring>
#include <string>

std::map<std::string, std::string> g_tags;

int Tag_By_Spaces(const char* text, NluSentence* s) {
    SplitIntoPosWords(text, s, [](const std::string& word) {
        const auto tag = g_tags.find(word);
        return tag == g_tags.end() ? std::string("NN") : tag->second;
    });
    return 1;
}

#if !defined(DIALOG_BUILD_ES)
int POS_Tagging_ENG(const char* text, NluSentence* s) { return Tag_By_Spaces(text, s); }
int Check_Tagger_Dictionary_ENG(const char*) { return 1; }
int Search_YesNo_ENG(const NluSentence*) { return -1; }
#endif

