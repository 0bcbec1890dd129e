// The French front-end's sentence extraction and normalisation entries and the shared
// chunk splitter and word reader that the engine's user dictionary and the
// text-processing bridge also use. The engine drivers call them; they fill the word
// records of the engine state and the tagger sentence.
#pragma once

#include <cstdint>

extern "C" {

enum { FR_WORD_MAX = 60, FR_SENTENCE_MAX_WORDS = 50, FR_CHUNK_MAX = 499 };

// Skips blanks (space, tab, LF, CR) from pos and copies the next run of other bytes, at
// most 60, into word (61 bytes) with a terminating zero. Returns the index after the byte
// that ended the word (the terminator's index + 1 at the text end: callers stop at a
// result past the text length), or the index of the 61st byte when the run was cut.
int Get_One_Word(char* word, const char* text, int pos);

// End offset (absolute, exclusive) of the next chunk of text from start; 0 when no text
// is left. A fallback cut never splits a UTF-8 character.
int Process_text_sep(const char* text, int32_t length, int32_t start);
int Process_adjust_search_range(const char* s);
int Process_text_sep_endmark(const char* s);
int Process_text_sep_comma(const char* s);
int Process_text_sep_symbols(const char* s);
int Process_text_sep_space(const char* s);
int Check_LastWord(const char* s, int32_t pos);
int Search_PointWord(const char* word, int32_t lo, int32_t hi);
int nVen_TextAnalysis_small_new_French(void);
int nVen_TextAnalysis_small_new_MVTP(void);

extern int32_t SEARCH_START, SEARCH_END, SEARCH_REMAIN, SEARCH_START_SPACE, SEARCH_END_SPACE;

// Next French sentence: the new start offset, 0 when the text is used up.
int nVen_ExtractOneSentence_French(void);

}  // extern "C"
