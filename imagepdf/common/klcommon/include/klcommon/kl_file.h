// The engine's file layer: KlFile handles from the engine heap over porting-layer streams
// (or over bytes held in memory), and the path helpers that turn backslashes into slashes
// before a path reaches the porting layer. Used by the engine, the image library, the
// PDF writer and the document readers.
#pragma once

#include <cstdint>

struct KlFile;

// Null for a null or empty path, or when the file cannot be opened (mode as for stdio:
// "rb", "wb", "wb+"). The handle comes from KlHeap.
KlFile* KlFileOpen(const char* path, const char* mode, int unused = 0);
// A read-only handle on size bytes that the caller keeps alive while the handle is open.
KlFile* KlFileOpenMemory(const uint8_t* data, uint32_t size);
// A new file (mode 0600) named from a path ending in "XXXXXX", which is filled in place;
// open for writing. Null when it cannot be made.
KlFile* KlFileCreateTemp(char* path_template);
// Bytes read; 0 at the end or for a null handle.
int KlFileRead(KlFile* file, void* buffer, int n);
// n, or 0 when the write fails (also for n == 0, a memory handle or a null handle).
int KlFileWrite(KlFile* file, const void* data, int n);
// 0, or -1 for a null handle or a failed seek (origin 0 start, 1 current, 2 end).
int KlFileSeek(KlFile* file, long offset, int origin);
// The position; 0 for a null handle.
long KlFileTell(KlFile* file);
// Closes the stream and frees the handle; 0 for a null handle.
int KlFileClose(KlFile* file);
int KlFileRemove(const char* path);
int KlFileRename(const char* old_path, const char* new_path);
// Moves a finished temporary file over new_path with the mode a plain create would give
// (or the replaced file's mode); 0 on success.
int KlFileReplace(const char* temp_path, const char* new_path);
// 1 when the path names a regular file; what is not one is never read as a document.
int KlFileIsRegular(const char* path);
// 0 for a null path; otherwise turns backslashes into slashes in place and asks whether
// the file opens for reading.
int KlFileExists(char* path);
// The temporary folder (backslashes turned into slashes), refreshed from the porting
// layer; null when it gives none.
const char* KlGetTempPath();
int KlDeleteDirectory(char* path);
// Replaces every backslash by a slash in place; returns the length (0 for null).
int KlPathToSlash(char* path);
void KlMemMove(void* destination, const void* source, int n);
uint32_t KlTickCount();
uint32_t KlElapsedTime(uint32_t tick);
