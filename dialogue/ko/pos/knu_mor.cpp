// The morpheme list of tagged text: "index:morpheme:TAG " items, the index up to the
// first colon and the tag after the last, so a morpheme may itself hold a colon.
#include <dialogue/knu_mor.h>

#include <cstdlib>
#include <cstring>
#include <string>

// Makes an empty list that the caller releases with knu_freeKnuMor. calloc zeroes the record, so
// count starts at 0; if the item block can't be had, the record is freed too and the caller gets
// null.
KnuMor* knu_initKnuMor() {
    KnuMor* list = static_cast<KnuMor*>(calloc(1, sizeof(KnuMor)));
    if (!list) return nullptr;
    list->items = static_cast<KnuMorItem*>(calloc(KNU_INITIAL_CAPACITY, sizeof(KnuMorItem)));
    if (!list->items) {
        free(list);
        return nullptr;
    }
    list->capacity = KNU_INITIAL_CAPACITY;
    return list;
}

int knu_appendKnuMor(KnuMor* list, const char* index, const char* morpheme, const char* tag) {
    if (!list) return -1;
    if (!list->items) return -2;
    if (!index || !index[0]) return -7;
    if (!morpheme || !morpheme[0]) return -3;
    if (!tag || !tag[0]) return -4;
    // The strcpy calls further down have no bound of their own; these two checks keep overlong
    // text out, and it is refused, not cut.
    if (strlen(morpheme) > KNU_MORPHEME_MAX) return -5;
    if (strlen(tag) > KNU_TAG_MAX) return -6;
    // The block doubles while one slot is still free: with a capacity of 8 it grows when count is
    // 7. The result of realloc goes to its own pointer, so a failure leaves the old items in place
    // and still owned by the list.
    if (list->count + 1 >= list->capacity) {
        if (list->capacity > (1 << 24)) return -7;
        void* grown = realloc(list->items, sizeof(KnuMorItem) * static_cast<size_t>(list->capacity) * 2);
        if (!grown) return -7;
        list->items = static_cast<KnuMorItem*>(grown);
        list->capacity *= 2;
    }
    KnuMorItem& item = list->items[list->count++];
    item.word = static_cast<int32_t>(strtol(index, nullptr, 10));
    strcpy(item.morpheme, morpheme);
    strcpy(item.tag, tag);
    return 0;
}

KnuMor* knu_convKnuMor(const char* text) {
    if (!text || !text[0]) return nullptr;
    KnuMor* list = knu_initKnuMor();
    if (!list) return nullptr;
    const std::string copy = text;
    size_t start = 0, first = std::string::npos, last = std::string::npos;
    // For "0:a:b:NNG " first is 1, last is 5 and the space is at 9, giving index "0", morpheme
    // "a:b" and tag "NNG". The closing space is what stores an item, so the last one needs it too.
    for (size_t i = 0; i < copy.size(); ++i) {
        if (copy[i] == ':') {
            if (first == std::string::npos) first = i;
            last = i;
            continue;
        }
        if (copy[i] != ' ') continue;
        if (last == std::string::npos || last <= start) {
            // A damaged line fails the whole parse; the caller gets no half list.
            fputs("Error (Morpheme string format)\n", stderr);
            knu_freeKnuMor(&list);
            return nullptr;
        }
        const std::string index = copy.substr(start, first - start);
        const std::string morpheme = copy.substr(first + 1, last - first - 1);
        const std::string tag = copy.substr(last + 1, i - last - 1);
        knu_appendKnuMor(list, index.c_str(), morpheme.c_str(), tag.c_str());
        start = i + 1;
        first = last = std::string::npos;
    }
    return list;
}

// Takes the address of the caller's pointer to clear it, so a second call returns -1 instead of
// freeing twice.
int knu_freeKnuMor(KnuMor** list) {
    if (!list) return -3;
    if (!*list) return -1;
    if (!(*list)->items) {
        free(*list);
        *list = nullptr;
        return -2;
    }
    free((*list)->items);
    free(*list);
    *list = nullptr;
    return 0;
}

int knu_printKnuMor(FILE* stream, const KnuMor* list) {
    if (!list) return -1;
    if (!list->items) return -2;
    for (int32_t i = 0; i < list->count; ++i)
        fprintf(stream, "[%d]%s/%s ", list->items[i].word, list->items[i].morpheme, list->items[i].tag);
    fputc('\n', stream);
    return 0;
}
