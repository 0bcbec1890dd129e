/* Conversions between UTF-8 (the resource databases, the Spanish and English builds)
 * and CP949 (the Korean pack), and from Windows-1252 to UTF-8, over NUL-terminated
 * byte strings. The caller provides out and sizes it as each function says. */
#ifndef DIALOGUE_CODEPAGE_H
#define DIALOGUE_CODEPAGE_H

#include <cstdint>

/* Unicode code point of CP949 code k (lead byte * 256 + trail, or 0x01..0x7F); 0 none. */
uint32_t Convert_cp949_to_uni20_extend(uint32_t k);
/* CP949 code of code point k (0..0xFFFF); 0 none. */
uint32_t Convert_uni20_to_cp949_extend(uint32_t k);

/* out holds strlen(in) + 1 bytes. Stops before the first character without a CP949
 * code (or a malformed or cut-short sequence). */
void utf8_to_cp949(const char* in, char* out);
/* out holds strlen(in) * 3 / 2 + 1 bytes. The output ends before the first unmapped
 * code or a lead byte that ends the input. */
void cp949_to_utf8(const char* in, char* out);
/* out holds 2 * strlen(in) + 1 bytes: letters, digits, blank and ':' are kept, 0xC0 to
 * 0xFC become two UTF-8 bytes, anything else a blank. */
void cp1252_to_utf8(const char* in, char* out);

#endif
