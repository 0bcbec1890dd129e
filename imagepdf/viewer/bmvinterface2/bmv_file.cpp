// File functions of the porting layer: thin wrappers over stdio and stat. Fed by the
// engine's file layer and the image library; every path is a device path and passes
// through platform::MapDevicePath before it reaches this machine's file system.
#include "bmvinterface2/bmv_port.h"

#include <platform/device_path.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>
#include <string>
#include <sys/stat.h>

namespace {

// Returns a temporary string; its c_str() holds only until the end of the full expression, so
// callers that need the path longer keep the string.
std::string Mapped(const char* path) { return platform::MapDevicePath(path ? path : ""); }

}  // namespace

extern "C" {

FILE* BFopen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    return fopen(Mapped(path).c_str(), mode);
}

// The template must end in XXXXXX and be writable, because the name chosen is written back into
// it. The file is created under the mapped path.
FILE* BFcreateTemp(char* path_template) {
    if (!path_template) return nullptr;
    size_t n = strlen(path_template);
    if (n < 6 || strcmp(path_template + n - 6, "XXXXXX") != 0) return nullptr;
    std::string mapped = Mapped(path_template);
    int fd = mkstemp(mapped.data());
    if (fd < 0) return nullptr;
    // Only the six replaced characters go back. The caller's string thus stays a device path, even
    // where the mapped path has another prefix or length.
    memcpy(path_template + n - 6, mapped.data() + mapped.size() - 6, 6);
    FILE* stream = fdopen(fd, "wb");
    // Without a stream nobody else would own the descriptor, so it is closed and the new file
    // removed.
    if (!stream) {
        close(fd);
        unlink(mapped.c_str());
    }
    return stream;
}

int BFclose(FILE* stream) { return stream ? fclose(stream) : EOF; }

int BFread(void* buffer, int size, int count, FILE* stream) {
    if (!buffer || !stream || size <= 0 || count <= 0) return 0;
    return static_cast<int>(fread(buffer, static_cast<size_t>(size), static_cast<size_t>(count),
                                  stream));
}

// Returns bytes, not items, and either the full total or 0: 3 items of 100 give 300. The flush
// makes a full disk show up in this call and not later at close.
int BFwrite(const void* data, int count, int size, FILE* stream) {
    if (!data || !stream || count <= 0 || size <= 0) return 0;
    long long total = static_cast<long long>(count) * size;
    // The total must fit the int result; 65536 times 32768 is one too many, and nothing is
    // written.
    if (total > INT_MAX) return 0;
    size_t written = fwrite(data, 1, static_cast<size_t>(total), stream);
    if (written == 0 || ferror(stream) || fflush(stream) != 0) return 0;
    return static_cast<int>(total);
}

int BFseek(FILE* stream, long offset, int origin) {
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (!stream || origin < 0 || origin > 2) return -1;
    return fseek(stream, offset, kWhence[origin]) == 0 ? 0 : -1;
}

long BFtell(FILE* stream) { return stream ? ftell(stream) : -1; }

// Tests by opening for reading, so a file that exists but cannot be read counts as absent.
int BFileExist(const char* path) {
    FILE* f = BFopen(path, "rb");
    if (!f) return 0;
    fclose(f);
    return 1;
}

int BRemove(const char* path) { return path ? remove(Mapped(path).c_str()) : -1; }

int BRename(const char* old_path, const char* new_path) {
    if (!old_path || !new_path) return -1;
    return rename(Mapped(old_path).c_str(), Mapped(new_path).c_str());
}

// Moves a finished temporary file over the destination. mkstemp creates files readable by their
// owner only, so the mode is first set to that of the file being replaced, or to that of an
// ordinary new file.
int BRenameTempOver(const char* temp_path, const char* destination) {
    if (!temp_path || !destination) return -1;
    std::string from = Mapped(temp_path), to = Mapped(destination);
    struct stat old_file;
    mode_t mode;
    if (stat(to.c_str(), &old_file) == 0 && S_ISREG(old_file.st_mode)) {
        mode = old_file.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives
        // mode 0644.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // Done before the rename, so a failure here leaves the destination untouched and the new file
    // never appears there with the temporary mode.
    if (chmod(from.c_str(), mode) != 0) return -1;
    return rename(from.c_str(), to.c_str());
}

// stat follows symbolic links, so a link to a regular file counts as one.
int BIsRegularFile(const char* path) {
    struct stat st;
    return path && stat(Mapped(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

int BMakeDirectory(const char* path) {
    if (!path) return 0;
    std::string mapped = Mapped(path);
    if (mkdir(mapped.c_str(), 0777) == 0) return 1;
    struct stat st;
    // A directory that already exists counts as success, a file of that name does not. errno is
    // tested first because stat may overwrite it.
    return errno == EEXIST && stat(mapped.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int BDeleteDirectory(const char*) { return 1; }

// Returns 0 on success and -1 on failure, unlike BGetFileInfoEx with 1 and 0. Either output may be
// null, and neither is written on failure.
int BGetFileInfo(const char* path, uint32_t* size, uint32_t* mtime) {
    struct stat st;
    if (!path) return -1;
    int r = stat(Mapped(path).c_str(), &st);
    if (r == 0) {
        if (size) *size = static_cast<uint32_t>(st.st_size);
        if (mtime) *mtime = static_cast<uint32_t>(st.st_mtime);
    }
    return r;
}

int BGetFileInfoEx(const char* path, uint32_t* attributes, uint32_t* size, uint32_t* mtime) {
    struct stat st;
    if (!path || stat(Mapped(path).c_str(), &st) != 0) return 0;
    uint32_t attr = 0;
    if (st.st_mode & 0x4000) attr |= 2;
    // Judged by the owner's permission bits alone: a file of mode 0444 gets 4, one of mode 0644
    // gets 0.
    if ((st.st_mode & S_IRUSR) && !(st.st_mode & S_IWUSR)) attr |= 4;
    if (attributes) *attributes = attr;
    if (size) *size = static_cast<uint32_t>(st.st_size);
    if (mtime) *mtime = static_cast<uint32_t>(st.st_mtime);
    return 1;
}

int BFgetc(FILE*) { return 0; }
int BFputc(int, FILE*) { return 0; }
int Bungetc(int, FILE*) { return 0; }
int BSetFileTime(const char*, uint32_t) { return 0; }

}  // extern "C"
