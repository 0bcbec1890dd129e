// Candidates for the Korean extractor targets: a few placed over pieces of the fuzzed
// utterance from head bytes, and the bounds every list must keep after an extractor ran.
#ifndef FUZZ_KOREAN_CANDIDATES_H
#define FUZZ_KOREAN_CANDIDATES_H

#include <dialogue/ne_cand.h>
#include <dialogue/nlu_records.h>

#include "korean_sentence.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Aborts unless the list keeps within 30, its texts within 80 bytes and its spans inside
// [0, length].
inline void FuzzCheckCandidates(const ENTITY_CAND_LIST& list, int length) {
    if (list.count < 0 || list.count > ENTITY_CAND_MAX) abort();
    for (int i = 0; i < list.count; ++i) {
        const ENTITY_CAND& c = list.cand[i];
        if (c.start < 0 || c.end > length || c.start > c.end) abort();
        if (strnlen(c.txt, DM_NE_TEXT_SIZE) >= DM_NE_TEXT_SIZE) abort();
        if (strnlen(c.txt_out, DM_NE_TEXT_SIZE) >= DM_NE_TEXT_SIZE) abort();
    }
}

// Each pair of head bytes (from byte 1) places one candidate named names[b % 8] over a
// piece of the text: into the pre-candidates for an odd first byte, else the candidates.
inline void FuzzPlaceCandidates(NluInfo* info, const uint8_t* head, size_t head_size, int length,
                                const char* const (&names)[8]) {
    for (size_t h = 1; h + 1 < head_size && length > 0; h += 2) {
        const int start = head[h] % (length + 1);
        int end = start + head[h + 1] % 16;
        if (end > length) end = length;
        char word[DM_NE_TEXT_SIZE];
        const int n = end - start < DM_NE_TEXT_SIZE - 1 ? end - start : DM_NE_TEXT_SIZE - 1;
        memcpy(word, info->sentence.norm_text + start, static_cast<size_t>(n));
        word[n] = '\0';
        ENTITY_CAND_LIST& list = (head[h] & 1) ? info->pre_cand : info->cand;
        Add_ENTITY_CAND_ele(&list, word, word, word, names[head[h + 1] % 8], start, end, 0, 0, 1, 0);
    }
}

// The input of an extractor target: the bytes after the first nine (the head) make the
// sentence, its words tagged from tags, and the head places candidates over it; the
// candidate lists start empty and the CRF candidates as the pre-candidates. Returns the
// head's size, for the target's own settings from its first byte.
template <int N>
inline size_t FuzzExtractorInput(NluInfo* info, const uint8_t* data, size_t size, const char* const (&tags)[N],
                                 const char* const (&names)[8]) {
    info->pre_cand = {};
    info->cand = {};
    info->crf_cand = {};
    const size_t head = size < 9 ? size : 9;
    const int length = FuzzKoreanSentence(info->sentence, data + head, size - head, tags, N);
    FuzzPlaceCandidates(info, data, head, length, names);
    info->crf_cand = info->pre_cand;
    return head;
}

#endif
