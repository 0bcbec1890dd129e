/*
 * Turns word/TAG tokens into the words, spans and text fields of a sentence record. The joined
 * text grows word by word, so its length gives each span, and the text copies and Make_Adjust_Path
 * follow once it is complete.
 */
#include "tagged_sentence.h"

#include <dialogue/ne_cand.h>
#include <dialogue/ne_strings.h>

bool SetTaggedSentence(NluSentence* s, const std::vector<std::string>& tokens) {
    std::string text;
    s->pos_word_count = 0;
    for (const std::string& token : tokens) {
        // The last slash splits, so "1/2/CD" gives word "1/2" and tag "CD".
        const size_t slash = token.rfind('/');
        const std::string word = slash == std::string::npos ? token : token.substr(0, slash);
        const std::string tag = slash == std::string::npos ? "" : token.substr(slash + 1);
        if (word.empty() || s->pos_word_count >= NLU_WORDS_MAX || word.size() >= DM_NAME_SIZE ||
            tag.size() >= NLU_TAG_SIZE || text.size() + word.size() + 1 >= DM_TEXT_SIZE)
            return false;
        if (!text.empty()) text += ' ';
        PosWord& w = s->pos_words[s->pos_word_count++];
        w = {};
        xstrncpy(w.text, word.c_str(), sizeof(w.text));
        xstrncpy(w.tag, tag.c_str(), sizeof(w.tag));
        w.word_number = s->pos_word_count - 1;
        w.start = static_cast<int32_t>(text.size());
        text += word;
        // The end is inclusive: "a bc" gives spans 0 to 0 and 2 to 3.
        w.end = static_cast<int32_t>(text.size()) - 1;
    }
    xstrncpy(s->received_text, text.c_str(), DM_TEXT_SIZE);
    xstrncpy(s->norm_text, text.c_str(), DM_TEXT_SIZE);
    xstrncpy(s->tagged_text, text.c_str(), DM_TEXT_SIZE);
    xstrncpy(s->nospace_text, text.c_str(), DM_TEXT_SIZE);
    Remove_Space(s->nospace_text);
    Make_Adjust_Path(s);
    return s->pos_word_count > 0;
}
