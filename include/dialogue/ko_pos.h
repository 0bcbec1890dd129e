/* The Korean build's part-of-speech glue around the Korean analyser: the analysis
 * record the analyser fills, the "QZP.db" analysis dictionary it looks keys up in, the
 * preprocessing of a sentence, the printing of the analyser's words as the sentence's
 * tokens or as tagged text, the unknown-word rules over the last analysis, and readers
 * for spoken forms. All texts are CP949 except the analyser's morphemes (Johab). */
#ifndef DIALOGUE_KO_POS_H
#define DIALOGUE_KO_POS_H

#include <dialogue/nlu_records.h>

#include <cstdint>
#include <cstdio>

enum {
    KO_POS_TEXT_MAX = 299,        /* bytes of a sentence handed to the analyser */
    KO_POS_BUFFER = 500,          /* the work buffers of spacing and symbol removal */
    KO_SENTENCE_BUFFER = 2048,    /* the analyser's sentence buffer */
    KO_WORDS_MAX = 150,           /* words of one analysis */
    KO_MORPHS_MAX = 11,           /* morphemes of one word */
    KO_MORPH_TAG_SIZE = 12,
    KO_MORPH_TEXT_SIZE = 20,      /* Johab, 19 bytes and the NUL */
    KO_WORD_TEXT_SIZE = 300,
    KO_POS_TAGGED_SIZE = 8192,    /* the tagged text of one sentence */
};

/* One word of the analyser's result. */
struct KoWordResult {
    int16_t morph_count;                                  /* the analyser's, at most 11 */
    char tags[KO_MORPHS_MAX][KO_MORPH_TAG_SIZE];          /* "NC", "JX", "SYM", ... */
    char texts[KO_MORPHS_MAX][KO_MORPH_TEXT_SIZE];        /* Johab */
    char text[KO_WORD_TEXT_SIZE];                         /* the analyser's word */
    int32_t break_level;                                  /* 2 none, 3 "!" "," ".", 4 "?" */
    char word[KO_WORD_TEXT_SIZE];                         /* GetWordType: split from the analysis text */
    char cls;                                             /* GetWordType: check_type of its first byte */
};

struct KoPosResult {
    int16_t word_count;
    KoWordResult words[KO_WORDS_MAX];
};

/* The analyser's sentence record. */
struct KoAnalysisRecord {
    int32_t processed;                      /* bytes of text consumed */
    const char* text;
    char sentence[KO_SENTENCE_BUFFER];      /* rewritten for analysis */
    int32_t error;                          /* set when nothing resulted */
    int16_t error_code;
    KoPosResult* result;
    int32_t length;                         /* of text */
    int32_t counters[2];
};

/* The record of the last analysis (allocated through DefHeap_New with its result);
 * null until a tagging call creates it. */
extern KoAnalysisRecord* newtib;
/* Releases the record and its result. */
void unloadTTS();

/* ---- Resource files under root + "db/ko_KR/" ---- */
FILE* FileSys_Open(const char* name);
int FileSys_Seek(FILE* file, long offset, int whence);
int FileSys_Close(FILE* file);
/* 1 when the whole block moved, else 0. */
int FileSys_Read(FILE* file, void* buffer, long length);
int FileSys_Write(FILE* file, const void* buffer, long length);
FILE* FileSys_Create(const char* path);
long FileSys_GetFileSize(FILE* file);
void FileSys_ChangeDrive();
void FileSys_ChangeDir();

/* ---- The analysis dictionary "QZP.db" ---- */
/* 0 when loaded, 1 when the file cannot be opened or fails its checks (lookups then
 * find nothing). */
int db_open();
/* 0 when QZP.db is there and its counts and offsets fit the file, read without loading
 * its blocks; 1 otherwise. */
int db_check();
/* The analyser's store in this build is QZP.db: OpenDict (the same as db_open), phash,
 * db_fetch and CloseDict of <speech/frontend_korean.h> read and release these blocks. */
/* OpenDict, then the analyser's tables, Johab in and out; 1. */
int loadTTS();
int IS2BYTECODE(unsigned char byte);

/* ---- Tagging ---- */
/* The sentence's tokens (at most 50) through the analyser; their count, or 0 (or the
 * analyser's error code) when nothing was analysed. */
int LanguageProcessing(const char* text, NluSentence* sentence);
/* "%d:%s:%s " items of word index, morpheme and tag into out (KO_POS_TAGGED_SIZE
 * bytes); their count, or 0. */
int qz_pos_tag(const char* text, char* out);

/* ---- Preprocessing and printing ---- */
/* The length of the result, 0 when the text has nothing to read. out holds KO_POS_BUFFER. */
int Preprocess(const char* text, char* out);
/* In place, never past KO_POS_TEXT_MAX bytes. */
void Spacing_NUM_ALPHA_HAN(char* text);
int Remove_Symbols(char* text);
/* Splits the analysis text into the result's words and classes them. */
void GetWordType(const char* analysis_text);
/* The tokens of the last analysis into the sentence (at most 50); their count. */
int Print_POS(NluSentence* sentence);
/* "%d:%s:%s " per item into out (KO_POS_TAGGED_SIZE bytes with the NUL, items that
 * would pass it are left out); the item count. */
int Print_POS_text(char* out);

/* ---- Unknown-word rules over word w, morpheme m of the last analysis ---- */
DIALOG_EXPORT int IsUnknownParticle(int w, int m, int unused, int n);
DIALOG_EXPORT int IsUnknownAdv(int w, int m, int unused, int n);
DIALOG_EXPORT int IsUnknownEnding(int w, int m, int unused, int n);
DIALOG_EXPORT int IsUnknownNoun(int w, int m, int unused, int n);
DIALOG_EXPORT int IsUnknownDet(int w, int m, int unused, int n);

/* ---- Spoken forms ---- */
int readExtraPron(const char* text, char* out);
int ISEXTRA2(const char* four_bytes);
int ISEXTRA3(const char* six_bytes);
/* text and buffer hold KO_POS_BUFFER bytes; the first 250 bytes of text are read. */
int preprocessName(char* text, char* buffer);

#endif
