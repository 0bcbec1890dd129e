// French exception pronunciations: single words and fixed sequences of two to four words
// that the letter rules would get wrong, pronounced as a unit and bound together so that
// no break or liaison splits them; and the euphonic t of "a-t-il".
#pragma once

#include <cstdint>

extern "C" {

struct stExcepWordFr {
    char key[32];
    char codes[32];
    char liaison;
};
struct stExcepWord2Fr {
    char key[32];
    char codes[2][32];
    char liaison;
};
struct stExcepWord3Fr {
    char key[32];
    char codes[3][32];
    char liaison;
};
struct stExcepWord4Fr {
    char key[32];
    char codes[4][32];
    char liaison;
};

extern const stExcepWordFr Excep_word_fr[];
extern const stExcepWord2Fr Excep_word2_fr[];
extern const stExcepWord3Fr Excep_word3_fr[];
extern const stExcepWord4Fr Excep_word4_fr[];
extern const int Excep_word_fr_rows, Excep_word2_fr_rows, Excep_word3_fr_rows, Excep_word4_fr_rows;

// Row of the table whose key equals key, bisecting rows first..last; -1 when none.
int nVFr_Search_ExceptionPron(const char* key, int first, int last);
int nVFr_Search_ExceptionPron_word2(const char* key, int first, int last);
int nVFr_Search_ExceptionPron_word3(const char* key, int first, int last);
int nVFr_Search_ExceptionPron_word4(const char* key, int first, int last);

// Codes of word index's exception pronunciation into codes (room for 30), the count;
// 0 when none applies. Writes the matched words' records.
int nVFr_ExceptionPron(const char* text, uint8_t* codes, int index);

}  // extern "C"
