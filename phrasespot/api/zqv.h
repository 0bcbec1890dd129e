// The recognition library's API: sessions and their error text, memory, object files
// and WAVE files. Every call takes the session first; a failing call leaves
// "<function> failed: <reason>" in the session's error text and returns 0, -1 or null.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define ZQV_EXPORT __attribute__((visibility("default")))

struct zqvSession;
struct zqvObject;

// The objects of one file, in file order.
struct zqvObjList {
    zqvObject* object;
    zqvObjList* next;
};

enum { ZQV_READ_OK = 0, ZQV_READ_END = 1, ZQV_READ_ERROR = 2 };
// fread's shape plus a status (ZQV_READ_*; the pointer may be null).
typedef size_t (*zqvReadFunc)(void* destination, size_t elementSize, size_t count, void* user, int* status);
typedef void (*zqvAudioCallback)(int a, int b, void* user);

extern "C" {
ZQV_EXPORT zqvSession* zqvSessionCreate(void);
ZQV_EXPORT void zqvSessionDestroy(zqvSession* s);
ZQV_EXPORT zqvSession* zqvSessionCreateWithAudio(char* text, zqvAudioCallback callback, void* user);
ZQV_EXPORT const char* zqvGetLastError(zqvSession* s);
ZQV_EXPORT const char* zqvResetLastError(zqvSession* s);
ZQV_EXPORT void* zqvMalloc(size_t size);
ZQV_EXPORT void zqvFree(void* memory);
ZQV_EXPORT const char* zqvVersion(void);
ZQV_EXPORT int32_t zqvAudioDiscardInitialSamples(zqvSession* s, int32_t count);

ZQV_EXPORT zqvObjList* objReadFunc(zqvSession* s, zqvReadFunc read, void* user);
ZQV_EXPORT zqvObjList* zqvObjRead(zqvSession* s, const char* path);
ZQV_EXPORT int zqvObjWrite(zqvSession* s, zqvObjList* list, const char* path);

ZQV_EXPORT int zqvWaveFromFile(zqvSession* s, const char* path, int16_t** samples, uint32_t* count,
                               uint32_t* sampleRate);
ZQV_EXPORT int zqvWaveSaveToFile(zqvSession* s, const char* path, const int16_t* samples, uint32_t count,
                                 uint32_t sampleRate);
}
