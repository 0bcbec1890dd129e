/* Spanish tagging through the text processor: Load_MVTP (nlu_create.h) loads the
 * text-processing database QZP.db and a sentence pipeline over it; LanguageProcessingES
 * runs an utterance through them and writes the sentence's POS word list. The library
 * handles are process globals; callers serialise every call. */
#ifndef DIALOGUE_TAGGING_ES_H
#define DIALOGUE_TAGGING_ES_H

#include <dialogue/nlu_records.h>

#include <cstdint>

struct MVTP_cbout;
struct MVTP_toxspurt;

enum {
    TAGGING_ES_MAX = 50,      /* phrases, and words, one call keeps */
    TAGGING_ES_WORD_SIZE = 50, /* 49 bytes and the NUL */
    TAGGING_ES_POS_MAX = 3,    /* codes kept of a word; the first is used */
    TAGGING_ES_CD = 60,        /* the code of a number token */
    TAGGING_ES_POS_NAMES = 61,
};

/* One word the library made of the utterance. */
struct TaggedWordES {
    char text[TAGGING_ES_WORD_SIZE]; /* normalised text, cut to 49 bytes */
    unsigned char break_index;       /* 1, 3 or 4 */
    int16_t pos_count;               /* codes in pos, 0..TAGGING_ES_POS_MAX */
    unsigned char pos[TAGGING_ES_POS_MAX]; /* codes of the database's POS map */
    int16_t start;                   /* character positions in the input */
    int16_t end;
};

/* The words of one call, zeroed before it. */
struct TaggingResultES {
    int32_t phrase_count; /* callbacks seen, at most TAGGING_ES_MAX */
    int32_t word_count;   /* words stored, at most TAGGING_ES_MAX */
    int32_t last_end;     /* end position of the last word stored */
    TaggedWordES words[TAGGING_ES_MAX];
};

/* The part-of-speech names by code; code 0 is the empty name. */
extern const char* const SpanishPosNames[TAGGING_ES_POS_NAMES];

/* 1 tagged, 0 when the library is not loaded. The text is cut to 499 bytes. */
int LanguageProcessingES(const char* text, NluSentence* sentence);
/* The library's phrase callback: result is the TaggingResultES of the call, position the
 * end of the last word stored, overflow set once phrases or words are dropped. */
int phrase_callback(MVTP_cbout* cbout, void* result, MVTP_toxspurt* spurt, int32_t* position, uint32_t* overflow);
/* Aligns the blank-separated tokens of text with the library's words in result. */
void post_processing(TaggingResultES* result, const char* text);
/* Writes result into the sentence's POS word list. */
void printTaggingResultES(const TaggingResultES* result, NluSentence* sentence);
/* 1 when text holds digits only (the empty text too). */
int is_number(const char* text);

#endif
