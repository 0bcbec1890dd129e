// The tagging path's file layer: buffered streams over the engine's file records, a
// cut-down form of the engine's own that measures no file size and keeps no text mode.
// The tagger dictionary is read through it (enpos_tagger.cpp, the lexicon's tagging build).
#include "enpos_tagger.h"

#include <english/eng_tagging_file.h>

#include <sys/stat.h>

#include <cctype>
#include <cstring>

extern "C" {

int enpos_fopen(stIORec* record, const char* path, const char* mode) {
    if (record == nullptr || path == nullptr || mode == nullptr) return 0;
    std::strncpy(record->szMode, mode, sizeof record->szMode - 1);
    record->szMode[sizeof record->szMode - 1] = '\0';
    return nVen_do_open_process(record, path, mode) == 1 ? 1 : 0;
}

int enpos_fseek(stIORec* record, long offset, int whence) {
    const int result = std::fseek(record->fp, offset, whence);
    record->nPos = static_cast<int32_t>(std::ftell(record->fp));
    return result;
}

size_t enpos_fread(void* buffer, size_t size, size_t count, stIORec* record) {
    const size_t got = std::fread(buffer, size, count, record->fp);
    // The position follows what was asked, held at the recorded size (never measured here).
    const int64_t moved = static_cast<int64_t>(record->nPos) + static_cast<int64_t>(size * count);
    record->nPos = static_cast<int32_t>(moved > record->nSize ? record->nSize : moved);
    return got;
}

size_t enpos_fseek_fread(stIORec* record, long offset, int whence, void* buffer, size_t size, size_t count) {
    if (record == nullptr || record->fp == nullptr) return 0;
    if (enpos_fseek(record, offset, whence) != 0) return 0;
    const size_t got = enpos_fread(buffer, size, count, record);
    return got == count ? got : 0;
}

int enpos_fclose(stIORec* record) {
    if (record->fp == nullptr) return 0;
    const int result = std::fclose(record->fp);
    record->fp = nullptr;
    return result;
}

int64_t enpos_FileSize(const stIORec* record) {
    struct stat st;
    if (record == nullptr || record->fp == nullptr || fstat(fileno(record->fp), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_size);
}

int enpos_strcasecmp(const char* a, const char* b) {
    if (a == b) return 0;
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

}  // extern "C"
