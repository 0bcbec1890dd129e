// What the text-processing library uses of the speech engine's file access: the record
// of the language's dictionary file and the engine's one read path. The engine defines
// both; the library's engine builds read their database through them.
#pragma once

#include <cstdint>
#include <cstdio>

struct stIORec {
    FILE *file;       // open data file, or null
    int32_t position; // byte position as the record tracks it
    int32_t size;     // file size, measured when opened
    char mode[5];     // open mode text
    char text_flag;   // 1 when the last mode asked for was a text mode
};

extern stIORec g_iorec_TagDict;

// Seeks the record's file, then reads count items of size bytes; the record's position
// advances by size * count, clamped to the file size. Returns the items read.
int nVen_TTS_fseek_fread(stIORec *rec, int offset, int whence, void *buffer, int size, int count);
