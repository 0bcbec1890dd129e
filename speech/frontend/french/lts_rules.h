// The French letter-to-sound rules: one rule per letter over a token padded with spaces,
// each an ordered list of context tests whose first match decides; the cutting of a text
// into padded tokens; and spelling a text out by letter names.
#pragma once

#include <cstdint>

extern "C" {

// Symbol buffers the rules append to; the word pronunciation sizes its own by it.
enum { FR_SYMBOL_BUF = 768 };

// The current token (8 spaces, the token, 8 spaces) is the English front-end's szTokenData.
extern int g_pos;               // first part-of-speech code of the word being read
extern int nvfr_symbols_cut;    // set when a rule's symbols did not fit FR_SYMBOL_BUF

// Every rule: symbols so far (FR_SYMBOL_BUF bytes), the reading position (on return the
// last character the rule took), the index the previous character yielded and the word's
// liaison flag. Returns the index in const_sout_fr of the last symbol, which the caller
// appends; the others the rule appends itself.
typedef int (*FrLetterRule)(char* symbols, const char** cursor, int previous, char* flag);
int g2pRule_a(char*, const char**, int, char*);
int g2pRule_b(char*, const char**, int, char*);
int g2pRule_c(char*, const char**, int, char*);
int g2pRule_d(char*, const char**, int, char*);
int g2pRule_e1(char*, const char**, int, char*);
int g2pRule_e2(char*, const char**, int, char*);
int g2pRule_f(char*, const char**, int, char*);
int g2pRule_g(char*, const char**, int, char*);
int g2pRule_i(char*, const char**, int, char*);
int g2pRule_j(char*, const char**, int, char*);
int g2pRule_k(char*, const char**, int, char*);
int g2pRule_l(char*, const char**, int, char*);
int g2pRule_m(char*, const char**, int, char*);
int g2pRule_n(char*, const char**, int, char*);
int g2pRule_o(char*, const char**, int, char*);
int g2pRule_p(char*, const char**, int, char*);
int g2pRule_q(char*, const char**, int, char*);
int g2pRule_r(char*, const char**, int, char*);
int g2pRule_s(char*, const char**, int, char*);
int g2pRule_t(char*, const char**, int, char*);
int g2pRule_u(char*, const char**, int, char*);
int g2pRule_v(char*, const char**, int, char*);
int g2pRule_w(char*, const char**, int, char*);
int g2pRule_x(char*, const char**, int, char*);
int g2pRule_y(char*, const char**, int, char*);
int g2pRule_z(char*, const char**, int, char*);

// Character classes over the codes 0..127 (the one-byte text holds no others).
extern const char UNICODE_VSET[128];
extern const char vowel_eiy[128];
extern const char vowel_e[128];
extern const char vowel_aeio[128];
extern const char* const cluster_oeu_fr[];
extern const char* const ti_endings_fr[];

struct stAlphabetFr {
    int16_t count;     // phones of the letter's name, 1 to 7
    uint8_t codes[8];
};
extern const stAlphabetFr Alphabet_fr[26];

// The next token of the text at *cursor into token (padded), the cursor past it; its
// length, 0 when no token is left.
int nVen_getNextToken_French(char* token, const char** cursor);
// The text spelled by letter names: at most 115 codes and a 0 byte; the count.
int nVfr_alphabet_read(const char* text, uint8_t* codes, int extra);

}  // extern "C"

namespace fr {
// Whether a character is a vowel letter, a letter or a consonant letter.
bool IsVowel(unsigned char c);
bool IsLetter(unsigned char c);
bool IsConsonant(unsigned char c);
bool IsCluster(unsigned char a, unsigned char b);
// Appends a space and the rule symbol of index, bounded by FR_SYMBOL_BUF.
void PutSymbol(char* symbols, int index);
}  // namespace fr
