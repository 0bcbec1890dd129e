/* The string toolbox of the named-entity and normalisation code: splitting, bounded copy
 * and compare, trimming, case and accent folding, space and garbage-word clean-up and
 * in-place replacements. Texts are NUL-terminated bytes (UTF-8 in the Spanish and English
 * builds, CP949 in the Korean build); an engine text buffer holds NE_TEXT_MAX bytes. */
#ifndef DIALOGUE_NE_STRINGS_H
#define DIALOGUE_NE_STRINGS_H

#include <cstddef>
#include <cstdint>

/* A text buffer of the engine: at most NE_TEXT_MAX - 1 bytes and the terminator. */
enum { NE_TEXT_MAX = 500 };

/* Result of a split. items point into buffer (a copy of the input with every separator
 * overwritten by NUL), so they live until clear_SPLIT_STRARR. */
struct SPLIT_STRARR {
    int32_t count; /* separators found + 1 */
    char** items;  /* count pointers into buffer */
    char* buffer;  /* owned copy of the text */
};

/* Cut at every byte of text that occurs in separators; null for a null text, a null or
 * empty set, or no memory. */
SPLIT_STRARR* split_seperator(const char* text, const char* separators);
/* Cut at every occurrence of the whole separator string. */
SPLIT_STRARR* split_seperator_longsep(const char* text, const char* separator);
/* split_seperator with " \t". */
SPLIT_STRARR* split_whitespace(const char* text);
void clear_SPLIT_STRARR(SPLIT_STRARR* split);

/* The named-entity code's names for the same operations. */
SPLIT_STRARR* ner_split_seperator(const char* text, const char* separators);
SPLIT_STRARR* ner_split_seperator_longsep(const char* text, const char* separator);
SPLIT_STRARR* ner_split_whitespace(const char* text);
void ner_clear_Array_split(SPLIT_STRARR* split);
void clear_Array_split(SPLIT_STRARR* split);

char* xstrdup(const char* text);
/* New concatenation; null if either is null or empty. */
char* xstrcat_dup(const char* first, const char* second);
int xstrlen(const char* text);
/* Copies at most size - 1 bytes and always terminates; a null source copies "". */
void xstrncpy(char* destination, const char* source, int size);
/* xstrncpy that never splits a character: a text longer than the field is cut at the
 * last whole UTF-8 character (CP949 in the Korean build) that fits. */
void xstrncpy_whole(char* destination, const char* source, int size);
/* 0 when the first n bytes match ignoring ASCII case (or both end together), else -1. */
int xstrncasecmp(const char* first, const char* second, int n);

/* Trailing spaces and tabs removed in place; null for a null or empty text. */
char* trimRight(char* text);
/* First byte that is neither space nor tab. */
char* trimLeft(char* text);
char* trimBlank(char* text);
/* Spaces and tabs removed at both ends in place; the text is returned. */
char* cleanWhite(char* text);
char* ne_dict_cleanWhite(char* text);

/* destination holds strlen(source) + 1 bytes. */
char* getFirstWord(const char* source, char* destination);
char* getLastWord(const char* source, char* destination);
/* The word that ends before position, never reaching before start. */
char* getPrevWord(const char* start, const char* position, char* destination);
/* Skips spaces at *cursor, copies up to the separator string (at most out_size - 1
 * bytes) and moves *cursor past it; the number of bytes copied. */
int GetNextToken(const char** cursor, char* out, size_t out_size, const char* separator);

char* upper2lower_1byte(char* text);
char* lower2upper(char* text);
/* ASCII capitals and the two-byte capitals 0xC3 0x80..0x9C lowered in place. */
char* upper2lower_utf8(char* text);
/* 1 at a two-byte letter 0xC3 0x80..0xBC (always 0 in the Korean and English builds). */
int is_noascii_alpha(const char* p);
/* Accented vowels to the ASCII vowel of the same case; the new length. */
int multibyte2singlechar(char* text);
/* Accented vowels to lower-case ASCII vowels, the text closing up. */
void remove_tilde(char* text);
/* Accented vowels whose first byte lies at positions first..last. */
int count_tilde(const char* text, int first, int last);

/* Every space removed in place; the new length. */
int Remove_Space(char* text);
/* Leading and trailing spaces dropped and runs of spaces made one, in place. */
int Remove_GabageSpace(char* text);
/* Words of garbage_text dropped; a text of garbage words only keeps its last one. */
int Remove_GabageText(char* text);
/* Words of list (NE_TEXT_MAX-byte rows ended by an empty row) dropped; every kept word
 * is followed by one space; unchanged when no word is kept. */
int Remove_Text(char* text, const char (*list)[NE_TEXT_MAX]);

/* In-place replacements over a NE_TEXT_MAX buffer; none lets the text reach
 * NE_TEXT_MAX bytes. 1 when a replacement was made, else 0. */
int replace_word_anywhere(char* text, const char* word, const char* replacement);
int replace_word_anywhere_eng(char* text, const char* word, const char* replacement);
int replace_matching_first(char* text, const char* word, const char* replacement);
int replace_matching_ending(char* text, const char* word, const char* replacement);
int replace_full_matching(char* text, const char* word, const char* replacement);
/* Bytes start..end (both included) become replacement; returns its length minus the
 * length of replaced (null counts 0), or 0 with the text unchanged when the result
 * would not fit. */
int replace_word_with_position(char* text, const char* replacement, const char* replaced, int start, int end);

int isCharacterAllowed(char c);

/* Words that recognisers insert for noise, one 50-byte row each, ended by an empty row. */
extern const char garbage_text[][50];

#endif
