/* The entity attribute table of the Spanish and English builds: keywords next to an
 * entity ("from", "pm", ...) that give it an attribute and may adjust its annotation,
 * loaded from the "common_attribute.txt" lines of QZN.db. */
#ifndef DIALOGUE_NE_ATTR_H
#define DIALOGUE_NE_ATTR_H

#include <dialogue/nlu_records.h>

#include <cstdint>

enum {
    ATTR_LISTS_MAX = 10,
    ATTR_ENTRIES_MAX = 100,
    ATTR_PATTERNS_MAX = 100,
    ATTR_PATTERN_SIZE = 100,
    ATTR_KEYWORD_SIZE = 50,
    ATTR_VALUE_SIZE = 82,
    ATTR_CHANGE_SIZE = 84,
    ATTR_FORWARD_REACH = 19,   /* bytes after the keyword that a forward keyword reaches */
};

struct AttrEntry {
    char keyword[ATTR_KEYWORD_SIZE];  /* normalised, no spaces */
    char value[ATTR_VALUE_SIZE];      /* direction "+", "-" or "@", then the attribute id */
    int32_t priority;                 /* smaller wins */
    char change[ATTR_CHANGE_SIZE];    /* sign and optional amount; empty: none */
};

struct AttrList {
    int32_t entry_count;
    AttrEntry entries[ATTR_ENTRIES_MAX];
    int32_t pattern_count;
    char patterns[ATTR_PATTERNS_MAX][ATTR_PATTERN_SIZE];  /* entity-name substrings */
};

struct AttrTableRecord {
    int32_t list_count;
    AttrList lists[ATTR_LISTS_MAX];
};

struct AttrMatch {
    int32_t start;
    int32_t end;
    AttrEntry entry;
};

extern AttrTableRecord AttrTable;
extern AttrList* pAttrList;

/* Empties the attribute table and the entity-name values before a load. */
void Attr_Initialize();
int loadAttribute(const char* line, AttrTableRecord* table);
void MarkAttribute(NluSentence* sentence, const AttrTableRecord* table);
int MarkSingleAttribute(NluSentence* sentence, const AttrList* list);
int isAttrOk(const AttrList* list, const char* ne_name);
int isNE(const NluSentence* sentence, const AttrMatch* match);
int isAllowToCalculateAnnot_ES(const NeSpan* ne, const AttrEntry* entry);
int isAllowToCalculateAnnot_ENG(const NeSpan* ne, const AttrEntry* entry);

#endif
