// The English text front: the tokeniser that cuts the next sentence into typed chunks,
// the number reader, the normaliser with its chunk readers, and the sentence extraction
// that turns the normalised chunks into the engine's word records. All of it runs on the
// engine's context, one sentence at a time, on static state (nothing is reentrant).
#pragma once

#include <cstddef>
#include <cstdint>

#include "english/eng_workspace.h"
#include "speech/mvtp_bridge.h"

extern "C" {

enum {
    // Every buffer a reading is written into holds this many bytes; the readers stop
    // appending at its end. A chunk of 120 characters read digit by digit takes ~720.
    ENG_READ_BUF = 1024,
    ENG_CHUNK_CHARS = ENG_CHUNK_TEXT - 1,  // 120
    ENG_WORD_CHARS = ENG_WORD_TEXT - 1,    // 59: what a word text holds before its NUL
};

// ---- Character tests and the extraction ------------------------------------------------
int nVen_IsPunctuation(int ch);
int nVen_isAllEosSymbol(const char* s);
int nVen_isNumber(const char* s);
int nVen_isOnlySymbol(const char* s);
// Moves the next piece of word (at most ENG_WORD_CHARS bytes) into piece and removes it.
void nVen_StripWord(char* word, char* piece, int mode, int cutFinalMark);
int nVen_ExtractOneSentence(void);

// Digit-run rewriting of the text-processing extractor on g_szSentence (the bridge's).
int read4NumberMD(int minDigits);
void covertNumToCharacterNum(char* out, const char* digits, int count);
char* insertPeriodMark(char* out);
int removeContinuousPeriodMark(void);

// ---- Tokeniser ---------------------------------------------------------------------------
extern int8_t onlySymbol;        // the chunk being built has no letter or digit yet
extern int8_t bLinkMode;         // inside a web or e-mail address, across calls
extern uint16_t nLineChunkCount; // chunks begun since the last line break, across calls
int nVen_TextAnalysis_small_new(stEngSentence* sentence);
int nVen_HasAtSymbol(const char* text, int pos, int length);

// ---- Number reader (out: ENG_READ_BUF bytes) ------------------------------------------------
const char* nVen_Num1Cipher(int value, int kind);
const char* nVen_Num2Cipher_1Word(int value, int kind);
const char* nVen_Num2Cipher(int value, int kind);
const char* nVen_CipherUnit(int scale, int kind);
int nVen_Num3Cipher(const char* digits, char* out, int kind);
int nVen_read_number_by_one(const char* digits, char* out, int unused);
int nVen_read_number(const char* digits, char* out, int kind, int year);
int nVen_read_year(const char* digits, char* out);
int nVen_read_month(const char* digits, char* out);
int nVen_IsMonth(const char* word);
int nVen_IsMonthDot(const char* text, int pos);

// ---- Normaliser and its readers -------------------------------------------------------------
int nVen_TextNormalization(stEngSentence* sentence);
int nVen_hasAlpha(const char* text);
int nVen_hasOtherSymbol(const char* text);
int nVen_tokenize_Numeral(stEngChunk* chunk);
int nVen_tokenize_Numeral_Unit(stEngChunk* chunk, stEngChunk* unitChunk);
int nVen_tokenize_Numeral_digit(stEngChunk* chunk);
int nVen_tokenize_Hyphen_Number(stEngChunk* chunk, int prevClass);
int nVen_tokenzie_Numeral_date(stEngChunk* chunk, int mode);
int nVen_tokenize_Slash(stEngChunk* chunk);
int nVen_tokenize_Digit_Time(stEngChunk* chunk, int spoken);
int nVen_tokenize_Word_Digit(stEngChunk* chunk);
int nVen_tokenize_Word_Symbol(stEngChunk* chunk);

// The normaliser's working state, shared with its readers and reused by the extraction.
extern char szNormOut[ENG_READ_BUF];
extern char szReadBuf[ENG_READ_BUF];
extern char szNumBuf[ENG_READ_BUF];
extern char szTokenCopy[ENG_CHUNK_TEXT];
extern uint16_t nTokenLen;
extern uint16_t nNormLen;
extern int8_t cReadCount;
extern int8_t cNumberKind;
extern int8_t bCommaGrouped;
extern int32_t nDollarState;
extern int8_t cIntPartLen;
extern int8_t bAfterPoint;

}  // extern "C"

namespace nven::eng {

inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }
inline bool IsUpper(int c) { return c >= 'A' && c <= 'Z'; }
inline bool IsLower(int c) { return c >= 'a' && c <= 'z'; }
inline bool IsAlpha(int c) { return IsUpper(c) || IsLower(c); }
inline bool IsAlnum(int c) { return IsAlpha(c) || IsDigit(c); }
// The pound sign in UTF-8 (as the plug-in hands text over) at text[i], within n bytes.
inline bool IsPoundAt(const char* text, size_t i, size_t n) {
    return i + 1 < n && static_cast<unsigned char>(text[i]) == 0xC2 && static_cast<unsigned char>(text[i + 1]) == 0xA3;
}

// Appends text to the NUL-terminated out of cap bytes, never past its end.
void Append(char* out, size_t cap, const char* text);
inline void AppendRead(char* out, const char* text) { Append(out, ENG_READ_BUF, text); }
// Copies text into out of cap bytes, cut to fit.
void CopyCut(char* out, size_t cap, const char* text);
// Writes text as the chunk's text, cut to limit characters (at most ENG_CHUNK_CHARS).
void SetChunkText(stEngChunk* chunk, const char* text, size_t limit = ENG_CHUNK_CHARS);
// Length of the longest prefix of text within limit bytes that ends on a character
// boundary (a byte from 0x80 up opens a two-byte character).
size_t CutOnCharacter(const char* text, size_t limit);

}  // namespace nven::eng
