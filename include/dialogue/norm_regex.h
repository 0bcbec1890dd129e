/* Normalisation expressions: per understanding mode, a list of PCRE rules whose chosen
 * group's first match is replaced by a literal text. Loaded from QZNZ.db (db/ + locale
 * under the resource root) at engine creation; the builder and writer produce that file
 * from a tab-separated list (list/ + locale). */
#ifndef DIALOGUE_NORM_REGEX_H
#define DIALOGUE_NORM_REGEX_H

#include <cstdint>

struct real_pcre;

enum {
    NORM_MODES = 10,             /* modes 0..9 have a slot */
    NORM_PATTERN_SIZE = 200,
    NORM_REPLACEMENT_SIZE = 50,
    NORM_ROW_BYTES = 260,        /* a row in the file */
    NORM_SLOT_BYTES = 12,        /* a mode slot in the file */
};

/* One rule; the file stores it as NORM_ROW_BYTES little-endian bytes in this order. */
struct NormRegexRow {
    int32_t group;                            /* capturing group replaced, 0 = whole match; 0..9 */
    int32_t mode;                             /* understanding mode 0..9 */
    char pattern[NORM_PATTERN_SIZE];          /* PCRE pattern */
    char replacement[NORM_REPLACEMENT_SIZE];  /* literal, may be empty */
};

struct NormModeSlot {
    int32_t mode;   /* the slot's own mode when it has rules, else -1 */
    int32_t first;  /* first row of the mode */
    int32_t last;   /* last row of the mode (rows of one mode are contiguous) */
};

struct NormRegexList {
    int32_t loaded;                     /* 1 after a successful Norm_Regex_Load */
    int32_t capacity;                   /* rows allocated */
    int32_t count;                      /* rows in use */
    NormModeSlot slots[NORM_MODES];
    real_pcre** compiled;               /* count patterns, row order */
    NormRegexRow* rows;
};

extern NormRegexList norm_regex_list;

/* 1 on success; 0 when QZNZ.db is missing, damaged or a pattern does not compile. */
int Norm_Regex_Load();
/* Frees everything and clears the list; 1. */
int Norm_Regex_Unload();
/* Applies the rules of mode to text (a NE_TEXT_MAX buffer) in row order: 1, or 0 with
 * nothing changed when not loaded, text is null or mode is not 0..9. */
int normalize_by_mode(char* text, int mode);

/* Where rule row (0..count-1) would replace in text: 1 with [*start, *end) set, 0 when
 * it would change nothing (no match, group out of range or not taking part). */
int norm_regex_rule_span(int row, const char* text, int* start, int* end);

/* Reads the rules of list/<locale>/list_name into the list (replacing it); 1, or 0 when
 * the file cannot be read or memory runs out (the list is then unloaded). */
int Norm_Regex_Build(const char* list_name);
/* Writes the list to db/<locale>/db_name; 1, or 0 when the file cannot be written. */
int Norm_Regex_Write(const char* db_name);

#endif
