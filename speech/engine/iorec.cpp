// The engine file record: opening a data file in binary mode under the mapped data
// directory, and the seek, read and write operations through which every dictionary,
// database and model reader of the speech engine reaches its file.
#include <climits>
#include <cstring>
#include <string>

#include "platform/device_path.h"
#include "speech/tts_file.h"

extern "C" {

stIORec g_iorec_TagDict;
stIORec g_iorec_HTS;
stIORec g_iorec_DB;
stIORec g_iorec_IDX;
stIORec g_iorec_SDICT;
stIORec g_iorec_LTS;
stIORec g_iorec_UserDic;
stIORec g_iorec_CMUDict;
stIORec g_iorec_CMUInfo;
stIORec g_iorec_RuleEtc;
stIORec g_iorec_TagHash;
stIORec g_iorec_TagCont;
stIORec g_iorec_TagKey;
char g_szTTSFilePath[TTS_FILE_PATH_SIZE];

}  // extern "C"

namespace {

const char* const kTextModes[] = {"r", "rt", "r+", "rt+", "w", "wt", "w+", "wt+",
                                  "a", "at", "a+", "at+"};
const char* const kBinaryModes[] = {"rb", "rb+", "wb", "wb+", "ab", "ab+"};

bool OneOf(const char* mode, const char* const* list, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (std::strcmp(mode, list[i]) == 0) return true;
    return false;
}

// Moves the tracked position by a requested amount, never past the file's end.
void Advance(stIORec* rec, size_t size, size_t count) {
    unsigned long long step = static_cast<unsigned long long>(size) * count;
    long long pos = static_cast<long long>(rec->nPos) + static_cast<long long>(
        step > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : step);
    rec->nPos = static_cast<int32_t>(pos > rec->nSize ? rec->nSize : pos);
}

}  // namespace

int nVen_do_open_process(stIORec* rec, const char* path, const char* mode) {
    if (rec->fp) nVen_TTS_fclose(rec);
    std::string mapped = platform::MapDevicePath(path);
    rec->fp = std::fopen(mapped.c_str(), mode);
    return rec->fp ? 1 : -1;
}

int nVen_TTS_fopen(stIORec* rec, const char* path, const char* mode) {
    if (rec == nullptr || mode == nullptr) return 0;
    std::strncpy(rec->szMode, mode, sizeof rec->szMode - 1);
    rec->szMode[sizeof rec->szMode - 1] = '\0';
    if (OneOf(mode, kTextModes, std::size(kTextModes))) {
        rec->bTextMode = 1;
        return 0;  // engine files are binary
    }
    if (OneOf(mode, kBinaryModes, std::size(kBinaryModes)))
        rec->bTextMode = 0;
    else if (rec->bTextMode)
        return 0;
    if (path == nullptr) return 0;
    if (nVen_do_open_process(rec, path, mode) != 1) return 0;
    long size = -1;
    if (std::fseek(rec->fp, 0, SEEK_END) == 0) size = std::ftell(rec->fp);
    if (size < 0 || size > INT32_MAX || std::fseek(rec->fp, 0, SEEK_SET) != 0) {
        nVen_TTS_fclose(rec);  // a size the 32-bit record cannot hold
        return 0;
    }
    rec->nSize = static_cast<int32_t>(size);
    rec->nPos = 0;
    return 1;
}

int nVen_TTS_fclose(stIORec* rec) {
    if (rec == nullptr || rec->fp == nullptr) return 0;
    int r = std::fclose(rec->fp);
    rec->fp = nullptr;
    return r == 0 ? 0 : -1;
}

int nVen_TTS_fseek(stIORec* rec, long offset, int whence) {
    if (rec == nullptr || rec->fp == nullptr) return -1;
    // The readers seek before every read, mostly to where the last one ended; a seek
    // there drops the stream's buffer and costs a system call or two per read. A file
    // open for reading only is left where it stands.
    if (whence == SEEK_SET && std::strcmp(rec->szMode, "rb") == 0 && !std::feof(rec->fp) && !std::ferror(rec->fp) &&
        std::ftell(rec->fp) == offset) {
        rec->nPos = static_cast<int32_t>(offset > INT32_MAX ? INT32_MAX : offset);
        return 0;
    }
    int r = std::fseek(rec->fp, offset, whence);
    long pos = std::ftell(rec->fp);
    if (pos >= 0) rec->nPos = static_cast<int32_t>(pos > INT32_MAX ? INT32_MAX : pos);
    return r;
}

size_t nVen_TTS_fread(void* buffer, size_t size, size_t count, stIORec* rec) {
    if (rec == nullptr || rec->fp == nullptr || buffer == nullptr) return 0;
    size_t n = std::fread(buffer, size, count, rec->fp);
    Advance(rec, size, count);
    return n;
}

size_t nVen_TTS_fseek_fread(stIORec* rec, long offset, int whence, void* buffer, size_t size,
                            size_t count) {
    if (nVen_TTS_fseek(rec, offset, whence) != 0) return 0;
    return nVen_TTS_fread(buffer, size, count, rec);
}

size_t nVen_TTS_fseek_fwrite(stIORec* rec, long offset, int whence, const void* data,
                             size_t size, size_t count) {
    if (rec == nullptr || rec->fp == nullptr || data == nullptr) return 0;
    if ((whence != SEEK_SET || offset != rec->nPos) && nVen_TTS_fseek(rec, offset, whence) != 0)
        return 0;
    size_t n = std::fwrite(data, size, count, rec->fp);
    unsigned long long step = static_cast<unsigned long long>(size) * count;
    long long pos = static_cast<long long>(rec->nPos) + static_cast<long long>(step);
    rec->nPos = static_cast<int32_t>(pos > INT32_MAX ? INT32_MAX : pos);
    if (rec->nPos > rec->nSize) rec->nSize = rec->nPos;
    return n;
}
