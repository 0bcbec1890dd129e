// Stands in for the speech engine's file access in the library's tests: the dictionary
// record and the engine's seek-and-read, with the engine's position rules (the position
// advances by the requested amount, clamped to the file size).
#include "../src/engine_file.h"

stIORec g_iorec_TagDict;

size_t nVen_TTS_fseek_fread(stIORec *rec, long offset, int whence, void *buffer, size_t size, size_t count) {
    if (rec == nullptr || rec->fp == nullptr) return 0;
    std::fseek(rec->fp, offset, whence);
    long at = std::ftell(rec->fp);
    rec->nPos = static_cast<int32_t>(at < 0 ? 0 : at);
    size_t items = std::fread(buffer, size, count, rec->fp);
    int64_t next = static_cast<int64_t>(rec->nPos) + static_cast<int64_t>(size * count);
    rec->nPos = static_cast<int32_t>(next > rec->nSize ? rec->nSize : next);
    return items;
}
