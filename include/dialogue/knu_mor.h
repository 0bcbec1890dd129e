/* The morpheme list of a Korean tagged text: the items "index:morpheme:TAG " that the
 * tagger writes, parsed into a growing array for the chat engine and the sentence
 * analyser. Lists are created and freed here; the caller owns what it is given. */
#ifndef DIALOGUE_KNU_MOR_H
#define DIALOGUE_KNU_MOR_H

#include <cstdint>
#include <cstdio>

enum {
    KNU_MORPHEME_MAX = 128,  /* bytes of a morpheme */
    KNU_TAG_MAX = 8,         /* bytes of a tag */
    KNU_INITIAL_CAPACITY = 64,
};

struct KnuMorItem {
    int32_t word;                          /* 0-based word of the sentence */
    char morpheme[KNU_MORPHEME_MAX + 1];   /* CP949 */
    char tag[KNU_TAG_MAX + 1];
};

struct KnuMor {
    int32_t count;
    int32_t capacity;                      /* 64 when created, doubled when full */
    KnuMorItem* items;
};

/* A new empty list, or null when memory runs out. */
KnuMor* knu_initKnuMor();
/* A new list of the text's items, or null for a missing or empty text, no memory, or
 * an item without a colon after its first byte ("Error (Morpheme string format)\n" on
 * standard error). Items the append refuses are left out; text after the last space is
 * no item. */
KnuMor* knu_convKnuMor(const char* text);
/* 0; -1 no list; -2 no item array; -7 empty index text; -3 empty morpheme; -4 empty tag;
 * -5 morpheme over 128 bytes; -6 tag over 8 bytes; -7 the larger array cannot be had. */
int knu_appendKnuMor(KnuMor* list, const char* index, const char* morpheme, const char* tag);
/* Frees the list and clears the reference: 0; -3 no reference; -1 no list; -2 no items. */
int knu_freeKnuMor(KnuMor** list);
/* "[%d]%s/%s " per item, then a line feed: 0; -1 no list; -2 no item array. */
int knu_printKnuMor(FILE* stream, const KnuMor* list);

#endif
