// The helpers of extract_kit.h.
#include "extract_kit.h"

#include <dialogue/ne_cand.h>

#include <cstring>

namespace {
int Count(const ENTITY_CAND_LIST* list) { return list->count < ENTITY_CAND_MAX ? list->count : ENTITY_CAND_MAX; }
}  // namespace

ENTITY_CAND_LIST* ko_selected() { return new_nlu_info ? &new_nlu_info->cand : nullptr; }

int ko_begins_at(const char* text, int at, const char* word) {
    if (at < 0 || at > static_cast<int>(strnlen(text, DM_TEXT_SIZE))) return 0;
    return std::strncmp(text + at, word, std::strlen(word)) == 0 ? 1 : 0;
}

int ko_space_before(const char* text, int at) { return at > 0 && text[at - 1] == ' ' ? 1 : 0; }

int ko_find_cand(const ENTITY_CAND_LIST* list, const char* ne_name) {
    for (int i = 0; list && i < Count(list); ++i) {
        if (std::strcmp(list->cand[i].ne_name, ne_name) == 0) return i;
    }
    return -1;
}

void ko_rename_all(ENTITY_CAND_LIST* list, const char* from, const char* to) {
    for (int i = 0; list && i < Count(list); ++i) {
        if (std::strcmp(list->cand[i].ne_name, from) == 0) Set_ENTITY_CAND_name(&list->cand[i], to);
    }
}

int ko_name_among(const char* ne_name, const char* const* names) {
    for (int i = 0; names[i][0]; ++i) {
        if (std::strcmp(ne_name, names[i]) == 0) return 1;
    }
    return 0;
}

void ko_flag_all_but(ENTITY_CAND_LIST* list, const char* const* names) {
    for (int i = 0; list && i < Count(list); ++i) {
        if (!ko_name_among(list->cand[i].ne_name, names)) list->cand[i].iserror = 1;
    }
}
