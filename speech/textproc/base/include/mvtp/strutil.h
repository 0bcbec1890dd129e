// Byte-string, number-conversion and UTF-8 utilities of the text-processing library: the
// library's notions of white space, quote, line end and field, shared by every text
// parser of the library. ASCII-only and locale-independent; nothing allocates except
// MVTP_strndup.
#pragma once

#include <cstdint>

extern const char MVTP_WSPACE[];        // " \n\t\r"
extern const char MVTP_QUOTE[];         // "\"'"
extern const char MVTP_EOL[];           // "\n"
extern const char MVTP_EMPTY_STRING[];  // ""
extern const char MVTP_HASH[];          // "#"
extern const unsigned char MVTP_UTF8_TRAILING[256];  // trailing bytes by lead byte

// ---- Character tests ----------------------------------------------------------------
int MVTP_is_whitespace(int c);
int MVTP_is_quote(int c);
int MVTP_is_eol(int c);
int MVTP_is_matching_quote(int c);  // c when it is a quote, else 0

// ---- Spans: byte counts, never past a NUL -------------------------------------------
int MVTP_strnlen(const char *s, int n);
int MVTP_strlen_ws(const char *s, int n);
int MVTP_strlen_nws(const char *s, int n);
int MVTP_strlen_eol(const char *s, int n);  // n -1: unbounded
int MVTP_strlen_quote(const char *s, int n);
int MVTP_strlen_char(const char *s, int n, int c);
int MVTP_strlen_equals(const char *s, int n);
int MVTP_strlen_colon(const char *s, int n);
int MVTP_strlen_comma(const char *s, int n);
int MVTP_strlen_digit(const char *s, int n);
int MVTP_strlen_nondigit(const char *s, int n);  // the leading run of digits
int MVTP_charcount(const char *s, int len, int c);
const char *MVTP_strnchr(const char *s, int n, int c);
const char *MVTP_strnstr(const char *text, int len, const char *pat, int plen);
int _strncmp(const char *a, const char *b, int n);  // 0 equal, else 1
int MVTP_strcmp_nocase(const char *a, const char *b);

// ---- Copies and in-place edits ------------------------------------------------------
char *MVTP_strcpy_ws(char *dst, const char *src, int n);  // dst holds n + 1 bytes
char *MVTP_strndup(const char *s, int n);
char *MVTP_asciilower(char *s);
char *MVTP_asciiupper(char *s);
char *MVTP_asciireplace(char *s, int from, int to);

// ---- Fields: maximal runs of non-white space ----------------------------------------
const char *MVTP_strfield(const char *s, int len, int k, int *flen);
const char *MVTP_strfield_next(const char *s, int len, const char *p, int *flen);
int MVTP_strfield_len(const char *s, int len);
int MVTP_no_strings(const char *s, int len);
int MVTP_strfield_floats(const char *s, int len, int n, float *out);

// ---- Numbers ------------------------------------------------------------------------
int MVTP_atoi(const char *s, int len);
int MVTP_atoisep(const char *s, int len, int sep);
int MVTP_atoifp(const char *s, int len, int decimals);
float MVTP_atof(const char *s, int len);
const char *MVTP_unpack_noseq(const char *s, int n, int decimals, int *value, int *absent);
// dst holds size bytes and size must be at least 31; "TO_SHORT" (cut to fit) and 0 otherwise.
int MVTP_itoa(int value, char *dst, int size);
// format 'f'/'F' fixed, else scientific; dst holds size bytes, at least 31. A text that
// does not fit gives "OVERFLOW" and 0.
int MVTP_ftoa(float x, char *dst, int size, int precision, int format);

// ---- UTF-8 --------------------------------------------------------------------------
int MVTP_u8_seqlen(const char *s);
void MVTP_u8_inc(const char *s, int *i);
void MVTP_u8_dec(const char *s, int *i, int limit);
int MVTP_u8_strlen(const char *s);
const char *MVTP_u8_at(const char *s, int n);
int MVTP_u8_bytelen(const char *s, int n);
int MVTP_check_utf8(const char *s, int len, int *skip);  // -1 when valid
int MVTP_utf82unicode(uint32_t *cp, const char *s);
int MVTP_unicode2utf8(uint32_t cp, char *out);          // out holds 5 bytes
int MVTP_next_utf8_char(const char *src, char *dst);    // dst holds 7 bytes
char *MVTP_utf8_strncpy(char *dst, const char *src, int n);  // dst holds n + 1 bytes
int MVTP_utf82ISO88591(unsigned char c, char *out);     // out holds 3 bytes
