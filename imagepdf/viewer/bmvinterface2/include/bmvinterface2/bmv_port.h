/* The image-to-PDF engine's porting layer: the exported B... functions through which the
 * engine, the image library and the PDF writer reach files, memory, time, paths, locale
 * and code pages. Fed by the engine (klcommon) and by the JNI natives' settings; feeds
 * the C library, the device-path mapping and ICU (loaded at run time). */
#ifndef BMVINTERFACE2_BMV_PORT_H
#define BMVINTERFACE2_BMV_PORT_H

#include <jni.h>
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#define BMV_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* ---- files: a file is a stdio stream; every path goes through the device-path mapping ---- */
BMV_EXPORT FILE* BFopen(const char* path, const char* mode);
// Creates a new file, mode 0600, from a path ending in "XXXXXX" (filled in place) and
// opens it for writing; null when it cannot be made. Not part of the exported face.
FILE* BFcreateTemp(char* path_template);
// Moves a finished temporary file over the destination, giving it the mode a plain
// create would have given (0666 less the umask), or the old destination's permission
// bits when one is replaced. rename's result. Not part of the exported face.
int BRenameTempOver(const char* temp_path, const char* destination);
// 1 when the path names a regular file (after following links), else 0: directories,
// FIFOs and devices are no documents, and opening a FIFO would block. Not exported.
int BIsRegularFile(const char* path);
BMV_EXPORT int BFclose(FILE* stream);
BMV_EXPORT int BFread(void* buffer, int size, int count, FILE* stream);   /* items read */
/* count x size, or 0 when nothing was written, the stream's error indicator is set or the
 * flush that follows every write fails. */
BMV_EXPORT int BFwrite(const void* data, int count, int size, FILE* stream);
BMV_EXPORT int BFseek(FILE* stream, long offset, int origin);              /* 0 or -1 */
BMV_EXPORT long BFtell(FILE* stream);
BMV_EXPORT int BFileExist(const char* path);                               /* 1 or 0 */
BMV_EXPORT int BRemove(const char* path);
BMV_EXPORT int BRename(const char* old_path, const char* new_path);
BMV_EXPORT int BMakeDirectory(const char* path);    /* 1 made or already a directory */
BMV_EXPORT int BDeleteDirectory(const char* path);  /* 1; deletes nothing here */
BMV_EXPORT int BGetFileInfo(const char* path, uint32_t* size, uint32_t* mtime);
/* attributes: 2 directory, +4 owner may read but not write. 1 on success, 0 otherwise. */
BMV_EXPORT int BGetFileInfoEx(const char* path, uint32_t* attributes, uint32_t* size,
                              uint32_t* mtime);
BMV_EXPORT int BFgetc(FILE* stream);
BMV_EXPORT int BFputc(int c, FILE* stream);
BMV_EXPORT int Bungetc(int c, FILE* stream);
BMV_EXPORT int BSetFileTime(const char* path, uint32_t mtime);

/* ---- memory: the system heap ---- */
BMV_EXPORT void* BMalloc(int size);
BMV_EXPORT void* BMallocEx(int size);
BMV_EXPORT void* BFileMapMalloc(int size);
BMV_EXPORT void BFree(void* p);
BMV_EXPORT void BFreeEx(void* p);
BMV_EXPORT void BFileMapFree(void* p);
BMV_EXPORT void* BRealloc(void* p, int size);
BMV_EXPORT void* BMmemmove(void* destination, const void* source, int n);
/* The host's heap size in bytes (megabytes x 1,048,576, in 64 bits). */
BMV_EXPORT long long BGetAvailableMemSize(void);

/* ---- time ---- */
/* Microseconds of a monotonic clock, modulo 2^32; differences are taken unsigned, so a
 * wrap of the counter costs nothing. */
BMV_EXPORT uint32_t BGetTickCount(void);
BMV_EXPORT uint32_t BGetElapsedTime(uint32_t tick);   /* milliseconds since tick */
BMV_EXPORT struct tm* BGetSystemTime(int* year, int* month, int* day, int* weekday,
                                     int* hour, int* minute, int* second);

/* ---- paths, locale, device ---- */
BMV_EXPORT const char* BGetTempPath(void);
BMV_EXPORT void impNativeSetTempPath(JNIEnv* env, jstring path);
BMV_EXPORT const char* BGetFontFilePath(void);
BMV_EXPORT char* impNativeGetFontPathBuffer(void);
BMV_EXPORT const char* BGetBookmarkPath(void);
BMV_EXPORT char* impNativeGetBookmarkPathBuffer(void);
BMV_EXPORT void impNativeSetBookMarkPath(JNIEnv* env, jstring folder);
BMV_EXPORT const char* BGetClipboardDirectory(void);
BMV_EXPORT void impNativeSetHeapSize(int megabytes);
BMV_EXPORT int BGetLocale(void);
BMV_EXPORT void impNativeSetLocale(int locale);
/* The converter name of a code page (0: the current one), in a buffer the next call
 * overwrites. */
BMV_EXPORT const char* getCodePage(int code_page);
/* Both return the output's length (bytes or UTF-16 units), never more than capacity; an
 * empty output when ICU or the converter is missing. */
BMV_EXPORT int BWideCharToMultiByte(int code_page, const uint16_t* text, int units,
                                    char* output, int capacity);
BMV_EXPORT int BMultiByteToWideChar(int code_page, const char* bytes, int length,
                                    uint16_t* output, int capacity);
BMV_EXPORT void setOrientation(int orientation);
BMV_EXPORT int getOrientation(void);
BMV_EXPORT int changeBGRColor(int colour);
BMV_EXPORT int changeRGBColor(int colour);
BMV_EXPORT int toLower(int c);
BMV_EXPORT int u16len(const uint16_t* text);

/* ---- placeholders: no feature behind them on this platform ---- */
BMV_EXPORT const char* BGetFontFilePath2(void);
BMV_EXPORT const char* BGetFontFilePath3(void);
BMV_EXPORT const char* BGetPDFFontFilePath(void);
BMV_EXPORT const char* BGetBlankImagePath(void);
BMV_EXPORT void* BGetFontDataAddress(void);
BMV_EXPORT int BGetFontDataSize(void);
BMV_EXPORT const char* BGetDocPassword(void);
BMV_EXPORT void* BGetStackAddress(void);
BMV_EXPORT int BUseZeroFileID(void);
BMV_EXPORT void BGetSystemFont(void);
BMV_EXPORT void BGet_ImagePlaceHolder_DefaultImage(void);
BMV_EXPORT void BGetThreadsEnter(void);
BMV_EXPORT void BGetThreadsLeave(void);
/* The engine's trace outputs; they print nothing. */
BMV_EXPORT void BTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
BMV_EXPORT void ui_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
BMV_EXPORT void event_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* ---- ICU converter functions, resolved by loadUCNVlib ---- */
typedef struct UConverter UConverter;
BMV_EXPORT UConverter* ucnv_open_4_2(const char* name, int* status);
BMV_EXPORT int ucnv_toUChars_4_2(UConverter* converter, uint16_t* destination,
                                 int capacity, const char* source, int length, int* status);
BMV_EXPORT int ucnv_fromUChars_4_2(UConverter* converter, char* destination, int capacity,
                                   const uint16_t* source, int length, int* status);
BMV_EXPORT void ucnv_close_4_2(UConverter* converter);
/* 1 when ICU's common library and its four converter functions were found. The library
 * names tried are the device's "/system/lib/libicuuc.so" (through the device-path
 * mapping) and then $IMAGEPDF_ICU_LIBRARY or Debian's "libicuuc.so.72"; the symbol
 * suffixes "_44", "_4_2", "_3_8", "_46" and then $IMAGEPDF_ICU_SUFFIX or "_72". */
BMV_EXPORT int loadUCNVlib(void);
BMV_EXPORT void unloadUCNVlib(void);

#ifdef __cplusplus
}

/* Scope trace: "Start" on construction and "End" on destruction through event_debug. */
class BMV_EXPORT EventDebug {
public:
    EventDebug(const char* file, int line, const char* function, const char* what);
    ~EventDebug();
    EventDebug(const EventDebug&) = delete;
    EventDebug& operator=(const EventDebug&) = delete;

private:
    const char* file_;
    int line_;
    const char* function_;
    const char* what_;
};

namespace bmv {
// Copies text into one of the 1,024-byte setting buffers (at most 1,023 bytes and a NUL);
// the JNI setters use it with a Java string's UTF-8 bytes.
void SetTempPath(const char* text);
void SetBookmarkFolder(const char* folder);
// Test hook: the next `count` system allocations succeed and every one after fails;
// a negative count puts normal allocation back.
void FailAllocationsAfterForTesting(int count);
}  // namespace bmv
#endif

#endif
