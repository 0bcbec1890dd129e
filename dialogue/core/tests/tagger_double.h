// The tagger of the core's tests: splits a text at spaces into the sentence's POS words,
// each tagged by tag_of(word).
#ifndef DIALOGUE_CORE_TESTS_TAGGER_DOUBLE_H
#define DIALOGUE_CORE_TESTS_TAGGER_DOUBLE_H

#include <dialogue/ne_strings.h>
#include <dialogue/nlu_records.h>

#include <cstring>
#include <functional>
#include <string>

inline void SplitIntoPosWords(const char* text, NluSentence* s, const std::function<std::string(const std::string&)>& tag_of) {
    s->pos_word_count = 0;
    const int n = static_cast<int>(strlen(text));
    for (int i = 0; i < n && s->pos_word_count < NLU_WORDS_MAX;) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && text[j] != ' ') ++j;
        PosWord& w = s->pos_words[s->pos_word_count++];
        w = {};
        const std::string word(text + i, j - i);
        xstrncpy(w.text, word.c_str(), sizeof(w.text));
        xstrncpy(w.tag, tag_of(word).c_str(), sizeof(w.tag));
        w.start = i;
        w.end = j - 1;
        i = j;
    }
}

#endif
