// Tagging of a Korean sentence and what classification reads from it: the analyser's
// tokens aligned with the normalised text, the token list with each entity as one "NE"
// token (the pattern input and the features start from it).
#include <dialogue/ko_understanding.h>

#include <dialogue/crf_entity.h>
#include <dialogue/ko_pos.h>
#include <dialogue/ne_strings.h>

#include <cstring>

int POS_Tagging_KOR(const char* text, NluSentence* sentence) {
    if (!text || !sentence) return 0;
    const int tokens = LanguageProcessing(text, sentence);
    if (tokens <= 0 || tokens >= NLU_WORDS_MAX) return 0;
    POS_Aligne(sentence);
    return tokens;
}

int Make_PosTag_NE_KOR(NluSentence* sentence) {
    if (!sentence) return 1;
    sentence->ne_pos_word_count = 0;
    int previous_end = 0;
    for (int i = 0; i < DM_Bounded_Count(sentence->ne_count, DM_NE_MAX); ++i) {
        const NeSpan& ne = sentence->ne[i];
        Copy_PosTag_KOR(sentence, previous_end, ne.start);
        if (sentence->ne_pos_word_count < NLU_WORDS_MAX) {
            PosWord& token = sentence->ne_pos_words[sentence->ne_pos_word_count++];
            token = {};
            xstrncpy(token.text, ne.name, sizeof(token.text));
            xstrncpy(token.tag, "NE", sizeof(token.tag));
            token.start = ne.start;
            token.end = ne.end;
        }
        previous_end = ne.end;
    }
    Copy_PosTag_KOR(sentence, previous_end, static_cast<int>(strnlen(sentence->norm_text, DM_TEXT_SIZE)));
    return 1;
}
