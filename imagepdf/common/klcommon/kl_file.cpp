// KlFile handles and path helpers (see kl_file.h). A handle wraps a porting-layer stream
// and keeps no position or buffer of its own, so it behaves exactly like that stream; a
// memory handle reads from bytes the engine already holds (a document's memory copy).
#include "klcommon/kl_file.h"

#include "klcommon/kl_heap.h"

#include <bmvinterface2/bmv_port.h>

#include <climits>
#include <cstring>

// Every opener returns a handle allocated on the engine heap, and a null stream is what marks it
// as a memory handle. Read, seek, tell and close branch on that one field, while write returns 0
// for a memory handle. Closing releases the handle itself, so each one is closed once. The path
// helpers mostly pass straight to the porting layer, though some first rewrite the caller's string
// in place.
struct KlFile {
    FILE* stream;           // the porting-layer stream, null for a memory handle
    const uint8_t* data;    // memory handle: the bytes, their size and the position
    uint32_t size;
    // Stays between 0 and size, because reads clamp and seeks refuse a target past the end; the
    // subtraction in KlFileRead relies on this to not wrap.
    uint32_t position;
};

namespace {

constexpr size_t kPathBuffer = 1024;
char g_temp_folder[kPathBuffer];   // last value of BGetTempPath, with forward slashes

KlFile* NewHandle() {
    // Null comes back when the heap is absent or disabled; running out of room for a request this
    // small leaves through KlTerminate instead.
    KlFile* file = static_cast<KlFile*>(KlHeapAlloc(sizeof(KlFile)));
    if (file) *file = KlFile{nullptr, nullptr, 0, 0};
    return file;
}

}  // namespace

KlFile* KlFileOpen(const char* path, const char* mode, int) {
    if (!path || !*path || !mode) return nullptr;
    // Allocating before opening means that a fatal jump out of the heap leaves no open stream
    // behind.
    KlFile* file = NewHandle();
    if (!file) return nullptr;
    char local[kPathBuffer];
    size_t n = strnlen(path, kPathBuffer - 1);
    memcpy(local, path, n);
    local[n] = '\0';
    file->stream = BFopen(local, mode);
    if (!file->stream) {
        KlHeapFree(file);
        return nullptr;
    }
    return file;
}

// The bytes are borrowed, not copied: they must outlive the handle, and KlFileClose leaves them
// alone.
KlFile* KlFileOpenMemory(const uint8_t* data, uint32_t size) {
    if (!data) return nullptr;
    KlFile* file = NewHandle();
    if (file) {
        file->data = data;
        file->size = size;
    }
    return file;
}

int KlFileRead(KlFile* file, void* buffer, int n) {
    if (!file || !buffer || n <= 0) return 0;
    if (file->stream) return BFread(buffer, 1, n, file->stream);
    uint32_t left = file->size - file->position;
    // With size 100, position 90 and n 20, left is 10, so 10 bytes are copied; the next read
    // returns 0.
    uint32_t take = static_cast<uint32_t>(n) < left ? static_cast<uint32_t>(n) : left;
    memcpy(buffer, file->data + file->position, take);
    file->position += take;
    return static_cast<int>(take);
}

int KlFileWrite(KlFile* file, const void* data, int n) {
    if (!file || !file->stream) return 0;
    // A short write is reported as 0, so the caller cannot tell how much went out.
    return BFwrite(data, 1, n, file->stream) == n ? n : 0;
}

int KlFileSeek(KlFile* file, long offset, int origin) {
    if (!file) return -1;
    if (file->stream) return BFseek(file->stream, offset, origin);
    int64_t base = origin == 0 ? 0 : origin == 1 ? file->position : origin == 2 ? file->size : -1;
    if (base < 0) return -1;
    int64_t target = base + offset;
    // A target equal to size is valid. For size 100, offset -10 from the end gives 90, while
    // offset 1 gives 101 and fails with the position unchanged.
    if (target < 0 || target > file->size) return -1;
    file->position = static_cast<uint32_t>(target);
    return 0;
}

long KlFileTell(KlFile* file) {
    if (!file) return 0;
    return file->stream ? BFtell(file->stream) : static_cast<long>(file->position);
}

KlFile* KlFileCreateTemp(char* path_template) {
    FILE* stream = BFcreateTemp(path_template);
    if (!stream) return nullptr;
    auto* file = static_cast<KlFile*>(KlHeapAlloc(sizeof(KlFile)));
    if (!file) {
        BFclose(stream);
        return nullptr;
    }
    *file = KlFile{stream, nullptr, 0, 0};
    return file;
}

int KlFileClose(KlFile* file) {
    if (!file) return 0;
    int result = file->stream ? BFclose(file->stream) : 0;
    // The handle goes even when closing the stream reports an error, so that result is no reason
    // to retry.
    KlHeapFree(file);
    return result;
}

int KlFileRemove(const char* path) { return BRemove(path); }
int KlFileRename(const char* old_path, const char* new_path) { return BRename(old_path, new_path); }
int KlFileReplace(const char* temp_path, const char* new_path) { return BRenameTempOver(temp_path, new_path); }
int KlFileIsRegular(const char* path) { return BIsRegularFile(path); }

int KlFileExists(char* path) {
    if (!path) return 0;
    KlPathToSlash(path);
    return BFileExist(path);
}

// The result points to one shared buffer that the next successful call overwrites.
const char* KlGetTempPath() {
    const char* folder = BGetTempPath();
    if (!folder) return nullptr;
    size_t n = strnlen(folder, kPathBuffer - 1);
    memmove(g_temp_folder, folder, n);
    g_temp_folder[n] = '\0';
    KlPathToSlash(g_temp_folder);
    return g_temp_folder;
}

int KlDeleteDirectory(char* path) {
    KlPathToSlash(path);
    return BDeleteDirectory(path);
}

// Returns the string's length, not the number of replacements: a\b becomes a/b and gives 3.
int KlPathToSlash(char* path) {
    if (!path) return 0;
    size_t n = 0;
    for (; path[n]; ++n)
        if (path[n] == '\\') path[n] = '/';
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

void KlMemMove(void* destination, const void* source, int n) { BMmemmove(destination, source, n); }
uint32_t KlTickCount() { return BGetTickCount(); }
uint32_t KlElapsedTime(uint32_t tick) { return BGetElapsedTime(tick); }
