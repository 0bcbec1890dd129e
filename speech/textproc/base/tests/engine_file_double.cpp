// Stands in for the speech engine's file access in the library's tests: the dictionary
// record and the engine's seek-and-read, with the engine's position rules (the position
// advances by the requested amount, clamped to the file size).
#include "../src/engine_file.h"

stIORec g_iorec_TagDict;

int nVen_TTS_fseek_fread(stIORec *rec, int offset, int whence, void *buffer, int size, int count) {
    if (rec == nullptr || rec->file == nullptr) return 0;
    std::fseek(rec->file, offset, whence);
    long at = std::ftell(rec->file);
    rec->position = static_cast<int32_t>(at < 0 ? 0 : at);
    int items = static_cast<int>(std::fread(buffer, static_cast<size_t>(size), static_cast<size_t>(count), rec->file));
    int64_t next = static_cast<int64_t>(rec->position) + static_cast<int64_t>(size) * count;
    rec->position = static_cast<int32_t>(next > rec->size ? rec->size : next);
    return items;
}
