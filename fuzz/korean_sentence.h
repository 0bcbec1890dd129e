// A Korean sentence from fuzz bytes, as the normaliser and the tagger would roughly leave
// it: the bytes as the normalised text (a NUL read as a space), its space-free copy and
// position map, and one token a space-separated word, tagged in turn from the caller's
// list. Shared by the Korean dialogue targets.
#ifndef FUZZ_KOREAN_SENTENCE_H
#define FUZZ_KOREAN_SENTENCE_H

#include <dialogue/crf_entity.h>
#include <dialogue/ne_cand.h>
#include <dialogue/nlu_records.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// The text's length.
inline int FuzzKoreanSentence(NluSentence& s, const uint8_t* data, size_t size, const char* const* tags,
                              int tag_count) {
    s = {};
    const size_t n = size < DM_TEXT_SIZE - 1 ? size : DM_TEXT_SIZE - 1;
    for (size_t i = 0; i < n; ++i) s.norm_text[i] = data[i] ? static_cast<char>(data[i]) : ' ';
    const int length = static_cast<int>(n);
    for (int i = 0, k = 0; i < length; ++i) {
        if (s.norm_text[i] != ' ') s.nospace_text[k++] = s.norm_text[i];
    }
    Make_Adjust_Path(&s);
    for (int i = 0; i <= DM_TEXT_SIZE; ++i) s.pos_word_index[i] = CRF_NO_TOKEN;
    for (int i = 0; i < length && s.pos_word_count < NLU_WORDS_MAX; ++i) {
        if (s.norm_text[i] == ' ') continue;
        PosWord& w = s.pos_words[s.pos_word_count];
        w.start = i;
        while (i < length && s.norm_text[i] != ' ') s.pos_word_index[i++] = s.pos_word_count;
        w.end = i;
        strcpy(w.tag, tags[s.pos_word_count % tag_count]);
        ++s.pos_word_count;
    }
    return length;
}

#endif
