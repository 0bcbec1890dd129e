// Shared pieces of the French front-end: the sorted-row search of its built-in tables,
// the one-byte text conversion with its offset map, the normaliser's own token readers
// and the normaliser entry the sentence extraction calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "speech/tagger_sentence.h"

extern "C" {
// Normalises the chunk from the engine state's start offset up to end into the words of
// one sentence; returns where the next sentence begins (0: chunk refused).
int nVen_TextNormalization_French(stTaggerSentence* sentence, int end);
int get_punc_mark(char* text);
int get_flag_symbol(char* piece);
int split_hypen_word(char* piece, const char* part);
int Remove_Gabage_Symbol(char* token);

// Symbol readings shared by the normaliser and the number readers.
extern char g_szReadingBuffer[500];
extern char g_cLastSymbol;
extern const char STRING_DIGIT[10][9];
int Process_Char(char ch);             // reading length in g_szReadingBuffer, 0: none
int Remove_LastSymbol(char* word);     // 1 when a trailing symbol went to g_cLastSymbol
int Add_LastSymbol(char* word);        // 1 when the held symbol was appended (token buffer)

// Address readers and the digit-group tests of the normaliser.
int Process_URL(char* token);          // 4 after rewriting a web address
int Find_URL(const char* token);       // prefix row, or -1
int Read_URL_Word(const char* src, char* dst);
int Process_Email(char* token);        // 5 after rewriting an e-mail address
int Is_DigitWord(const char* token);
int Is_NextDigitWord(const char* token);
extern int32_t bHaveDecimalPoint;

// The number words of 0 to 99 in byte order, and the row of one of them (rows lo..hi), or -1.
extern const char g_szNumberString_Sort[100][30];
int Check_NumberString_French(const char* word, int lo, int hi);
}

namespace fr {

constexpr size_t kTokenSize = 300;   // token, lookahead and piece buffers
constexpr size_t kChunkSize = 500;   // converted chunk

// Exact-match binary search over rows lo..hi of a table of NUL-padded rows of `row`
// bytes whose first column, the key, is key_width bytes; the row or -1.
int SearchRows(const char* table, int row, int key_width, const char* key, int lo, int hi);

// Converts UTF-8 input into French one-byte text (lower case, accent codes). map[i] is
// the input offset of the character that converted byte i came from; map[length] is the
// input length. Returns the converted length; out and map hold at least cap entries.
size_t ConvertToFrench(const char* in, size_t in_len, char* out, uint16_t* map, size_t cap);

// Appends text to a buffer of cap bytes, cutting at the bound; returns false when cut.
bool Append(char* buffer, size_t cap, const char* text);

// Token readers, rewriting the token in place (kTokenSize bytes): a result code, 0 when
// the reader does not take the token.
int ReadAcronym(char* token);
int ReadEmoticon(char* token);
int ReadAccentSkip(char* token);

}  // namespace fr
