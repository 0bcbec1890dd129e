/* What the annotation steps share: the words after an entity, and a word table tried
 * right after them. */
#ifndef DIALOGUE_KO_ANNOTATION_PARTICLE_WORDS_H
#define DIALOGUE_KO_ANNOTATION_PARTICLE_WORDS_H

#include "extract_frame.h"

#include <dialogue/nlu_records.h>

#include <cstring>

// The text from the entity's end, or "" when the end lies outside it.
inline const char* ko_rest_after(const NeSpan* ne, const char* text) {
    const int len = static_cast<int>(strlen(text));
    return ne->end >= 0 && ne->end <= len ? text + ne->end : "";
}

// 1 when rest, past one leading space, begins with a row of the table.
inline int ko_particle_at(const char* rest, KoKeywordTable table) {
    return rest && ko_row_at(rest, ko_skip_space(rest, 0), table) >= 0 ? 1 : 0;
}

#endif
