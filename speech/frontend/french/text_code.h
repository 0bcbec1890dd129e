// The French one-byte text converters: UTF-8, UTF-16 little-endian and one-byte Western
// text into lower-case letters with one upper-case accent code per accented letter. The
// engine library exports them for hosts that hold text in those codings.
#pragma once

#include <cstdint>
#include <cstdio>

#pragma GCC visibility push(default)
extern "C" {
// out holds length + 1 bytes; returns 0.
int utf2ascii(const char* text, int32_t length, char* out);
// out holds one byte per code unit, two for an oe ligature, and the NUL; returns the
// bytes written before the NUL.
int Unicode2Ascii_French(const char* text, int32_t length, char* out);
// out holds length + 1 bytes; returns 0.
int western2ascii(const char* text, int32_t length, char* out);
// Bytes before the first all-zero code unit.
int strlen_unicode(const char* text);
// One UTF-16 line (without its line feed and carriage returns) into buffer, which holds
// limit + 2 bytes (one more for an odd limit); a null pointer at end of file.
char* fgets_unicode(char* buffer, int limit, FILE* file);
}
#pragma GCC visibility pop
