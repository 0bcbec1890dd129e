// The content codec's small shared helpers (see krv_util.h): fed by the content model,
// the file writer and the renderer; BMP headers go in front of every frame handed out.
#include <krv/krv_error.h>
#include <krv/krv_limits.h>
#include <krv/krv_util.h>
#include <platform/clock.h>

#include <cstring>

#include "krv_internal.h"
#include <ctime>
#include <sys/time.h>

namespace {

using krv::PutLE;

// Small stateless helpers for the codec: they build BMP headers, recognise media by their first
// bytes, write little-endian numbers and length-prefixed strings, and wrap time and file queries.
// Multi-byte fields go through PutLE, so the output does not depend on the machine's byte order.
// Util_WriteString builds on Util_WriteNumber for its prefix and on Util_WriteMemory for its
// bytes.
bool StartsWith(const unsigned char* bytes, int length, const char* magic, int n) {
    return length >= n && std::memcmp(bytes, magic, n) == 0;
}

const char kVersion[] = "2.0.0.355.08VOV110819";

}  // namespace

int Util_CreateBitmapHeader(unsigned char* dst, int width, int height) {
    // The file size field is 32 bits wide; it wraps for pictures no caller can make.
    uint32_t fileSize = static_cast<uint32_t>(static_cast<int64_t>(width) * height * 4 +
                                              kKrvBmpHeaderSize);
    // Clearing first leaves the fields not set below at zero, among them the compression field,
    // where zero means uncompressed pixels.
    std::memset(dst, 0, kKrvBmpHeaderSize);
    dst[0] = 'B';
    dst[1] = 'M';
    PutLE(dst + 2, fileSize, 4);
    PutLE(dst + 10, kKrvBmpHeaderSize, 4);
    PutLE(dst + 14, 40, 4);
    PutLE(dst + 18, static_cast<uint32_t>(width), 4);
    // A positive height tells BMP readers that the rows are stored bottom line first.
    PutLE(dst + 22, static_cast<uint32_t>(height), 4);
    PutLE(dst + 26, 1, 2);
    PutLE(dst + 28, 32, 2);
    return kKrvBmpHeaderSize;
}

// The order of tests matters: JPEG also begins with FF, so its two-byte test must precede the
// one-byte MP3 test. Empty input matches nothing and gives null.
const char* Util_CheckMediaType(const unsigned char* bytes, int length) {
    if (bytes == nullptr || length < 0) return nullptr;
    if (StartsWith(bytes, length, "\xFF\xD8", 2)) return "image/jpeg";
    if (StartsWith(bytes, length, "\x89PNG", 4)) return "image/png";
    if (StartsWith(bytes, length, "\xFF", 1)) return "audio/MP3";
    if (StartsWith(bytes, length, "ID", 2)) return "audio/MP3";
    if (StartsWith(bytes, length, "MMMD", 4)) return "Yamaha_SMAF";
    if (length >= 1 && bytes[0] == 0) return "video/MPEG4";
    return nullptr;
}

int Util_WriteMemory(FILE* file, const void* bytes, int length) {
    if (file == nullptr) return KRV_ERR_FILE_OPEN;
    if (bytes == nullptr || length <= 0) return 0;
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(length), file));
}

// Returns the bytes written, at most 8 however large width is. Value 0x1234 at width 2 becomes 34
// 12; -1 at width 8 becomes four FF bytes and four zeros, with no sign extension.
int Util_WriteNumber(FILE* file, int value, int width) {
    if (file == nullptr) return KRV_ERR_FILE_OPEN;
    if (width <= 0) return 0;
    unsigned char bytes[8] = {};
    int n = width < 8 ? width : 8;
    // Bytes past the fourth are zero: the value is 32 bits wide.
    PutLE(bytes, static_cast<uint32_t>(value), n < 4 ? n : 4);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(n), file));
}

// The returned count leaves out the prefix, and the terminating zero is not written. A null string
// is stored as length 0; a width of 0 drops the prefix.
int Util_WriteString(FILE* file, const char* string, int width) {
    if (file == nullptr) return KRV_ERR_FILE_OPEN;
    int count = string ? static_cast<int>(std::strlen(string)) : 0;
    if (width > 0) Util_WriteNumber(file, count, width);
    if (count > 0) Util_WriteMemory(file, string, count);
    return count;
}

void Util_GetTime(_ST_TIME* out) {
    if (out == nullptr) return;
    // Creation times follow the replaceable clock, so tests can fix them.
    time_t now = static_cast<time_t>(platform::CurrentClock().WallSeconds());
    struct tm local;
    std::memset(&local, 0, sizeof local);
    localtime_r(&now, &local);
    // struct tm counts years from 1900 and months from 0.
    out->year = local.tm_year + 1900;
    out->month = local.tm_mon + 1;
    out->day = local.tm_mday;
    out->hour = local.tm_hour;
    out->minute = local.tm_min;
    out->second = local.tm_sec;
}

int Util_CreateVersion(char* dst) {
    // The size includes the terminating zero, so dst needs room for 22 bytes.
    std::memcpy(dst, kVersion, sizeof kVersion);
    return 0;
}

long Util_GetFileSize(FILE* file) {
    if (file == nullptr) return -1;
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(file);
    // Puts the position back, so a caller can ask for the size in the middle of reading or
    // writing.
    std::fseek(file, here, SEEK_SET);
    return size;
}

int Util_RemoveFile(const char* path) {
    return path ? std::remove(path) : -1;
}

// Trailing slashes are skipped: "/a/b.mp4//" gives "b.mp4", while an empty or all-slash path gives
// null. The result lives in a per-thread buffer that the next call on the same thread overwrites.
// The 1024-byte limit applies to the whole path, not just the name.
const char* Util_FindFileName(const char* path) {
    static thread_local char name[1024];
    if (path == nullptr) return nullptr;
    size_t length = strnlen(path, sizeof name);
    if (length >= sizeof name) return nullptr;
    // The last run of non-"/" bytes.
    size_t end = length;
    while (end > 0 && path[end - 1] == '/') --end;
    if (end == 0) return nullptr;
    size_t start = end;
    while (start > 0 && path[start - 1] != '/') --start;
    std::memcpy(name, path + start, end - start);
    name[end - start] = '\0';
    return name;
}

uint32_t Util_GetTickCount() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    // Cutting to 32 bits makes the count wrap about every 49.7 days; unsigned subtraction of two
    // readings still gives the right interval across one wrap.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_usec) / 1000u);
}
