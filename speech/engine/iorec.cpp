// The engine file record: opening a data file in binary mode under the mapped data
// directory, and the seek, read and write operations through which every dictionary,
// database and model reader of the speech engine reaches its file.
#include <sys/mman.h>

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

// A data file open for reading only is also mapped, and the record's seeks and reads are
// served from the mapping: the readers seek before nearly every read, and through the
// stream each cost a system call or two. The user dictionary is left to the stream: it is
// the one file another program writes, and a mapping of a file cut short under it faults.
struct View {
    const stIORec* rec;
    FILE* fp;  // the stream the mapping was made for; a record given another stream reads that
    const unsigned char* base;
    size_t size;
    long long pos;  // where the stream would stand, which the record's position may not show
};
View s_views[8];

View* ViewOf(const stIORec* rec) {
    for (View& v : s_views)
        if (v.rec == rec && v.base != nullptr && v.fp == rec->fp) return &v;
    return nullptr;
}

void Unmap(const stIORec* rec) {
    for (View& v : s_views)
        if (v.rec == rec && v.base != nullptr) {
            munmap(const_cast<unsigned char*>(v.base), v.size);
            v = View{};
        }
}

bool Mappable(const stIORec* rec) {
    return rec->fp != nullptr && rec != &g_iorec_UserDic && std::strcmp(rec->szMode, "rb") == 0 && rec->nSize > 0;
}

const unsigned char* MapWhole(const stIORec* rec) {
    void* at = mmap(nullptr, static_cast<size_t>(rec->nSize), PROT_READ, MAP_PRIVATE, fileno(rec->fp), 0);
    return at == MAP_FAILED ? nullptr : static_cast<const unsigned char*>(at);
}

void Map(stIORec* rec) {
    Unmap(rec);  // one left by a stream closed behind the record's back
    if (!Mappable(rec)) return;
    for (View& v : s_views) {
        if (v.base != nullptr) continue;
        if (const unsigned char* at = MapWhole(rec)) v = View{rec, rec->fp, at, static_cast<size_t>(rec->nSize), 0};
        return;  // unmapped, the stream serves
    }
}

}  // namespace

const unsigned char* nVen_TTS_fmap(const stIORec* rec, size_t* size) {
    if (rec == nullptr || size == nullptr || !Mappable(rec)) return nullptr;
    const unsigned char* at = MapWhole(rec);
    *size = at ? static_cast<size_t>(rec->nSize) : 0;
    return at;
}

void nVen_TTS_funmap(const unsigned char* base, size_t size) {
    if (base != nullptr) munmap(const_cast<unsigned char*>(base), size);
}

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
    Map(rec);
    return 1;
}

int nVen_TTS_fclose(stIORec* rec) {
    if (rec == nullptr || rec->fp == nullptr) return 0;
    Unmap(rec);
    int r = std::fclose(rec->fp);
    rec->fp = nullptr;
    return r == 0 ? 0 : -1;
}

int nVen_TTS_fseek(stIORec* rec, long offset, int whence) {
    if (rec == nullptr || rec->fp == nullptr) return -1;
    if (View* v = ViewOf(rec)) {
        // As the stream would: a position before the start fails and leaves it; one past
        // the end is taken, and reads there find nothing.
        const long long from = whence == SEEK_SET   ? 0
                               : whence == SEEK_CUR ? v->pos
                               : whence == SEEK_END ? static_cast<long long>(v->size)
                                                    : -1;
        const long long to = from + offset;
        const bool ok = from >= 0 && to >= 0;
        if (ok) v->pos = to;
        rec->nPos = static_cast<int32_t>(v->pos > INT32_MAX ? INT32_MAX : v->pos);
        return ok ? 0 : -1;
    }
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
    if (View* v = ViewOf(rec)) {
        if (size == 0 || count == 0) return 0;
        const size_t at = static_cast<size_t>(v->pos);
        const size_t left = at < v->size ? v->size - at : 0;
        // What the stream gives: whole items, and the bytes of a last partial one.
        const size_t bytes = count > left / size ? left : size * count;
        if (bytes) std::memcpy(buffer, v->base + at, bytes);
        v->pos += static_cast<long long>(bytes);
        Advance(rec, size, count);
        return bytes / size;
    }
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
