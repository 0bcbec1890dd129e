// Small helpers shared by the content codec: the BMP header of its output pictures,
// media-type sniffing of clip and sound bytes, little-endian file writing, local time,
// the version string, file size and removal, path names and the millisecond clock.
#pragma once

#include <cstdint>
#include <cstdio>

// Local time as the content file stores it.
struct _ST_TIME {
    int32_t year;    // e.g. 2026
    int32_t month;   // 1 … 12
    int32_t day;     // 1 … 31
    int32_t hour;    // 0 … 23
    int32_t minute;  // 0 … 59
    int32_t second;  // 0 … 60
};

// Writes the 54-byte BMP file and information header of a 32-bit bottom-up picture
// (positive height) into dst; returns 54.
int Util_CreateBitmapHeader(unsigned char* dst, int width, int height);

// "image/jpeg", "image/png", "audio/MP3", "Yamaha_SMAF" or "video/MPEG4" by the leading
// bytes, or null. Only the first length bytes are looked at.
const char* Util_CheckMediaType(const unsigned char* bytes, int length);

// Little-endian writers; each returns the bytes written, -1001 when file is null.
int Util_WriteMemory(FILE* file, const void* bytes, int length);
int Util_WriteNumber(FILE* file, int value, int width);
// Writes strlen(string) as a width-byte number (width > 0) and then the bytes without
// terminator; returns the byte count of the string.
int Util_WriteString(FILE* file, const char* string, int width);

void Util_GetTime(_ST_TIME* time);

// Copies the library version string and its terminator into dst (at least 22 bytes).
int Util_CreateVersion(char* dst);

// Length of an open file; the position is kept. -1 when it cannot be measured.
long Util_GetFileSize(FILE* file);

int Util_RemoveFile(const char* path);

// The last non-empty "/"-separated component of a path shorter than 1024 bytes, or null
// (no component, or the path is too long). The result lives in a per-thread buffer that
// the next call overwrites.
const char* Util_FindFileName(const char* path);

// Wall-clock milliseconds (seconds x 1000 + microseconds / 1000), wrapping at 32 bits.
uint32_t Util_GetTickCount();
