// The recognition session: the text of the last failure and the container store with
// which every model file and SDK object is read and written. The session API itself
// (create, destroy, object files) builds on this record.
#pragma once

#include <stdint.h>

#include "../container/cntr.h"
#include "../support/ps_support.h"

constexpr int ZQV_ERROR_TEXT = 2048;

struct zqvSession {
    char errorText[ZQV_ERROR_TEXT];        // last failure, NUL-terminated
    Cntr_BlockOps cntrBlock[CK_NUM_KINDS]; // the six handlers of each field kind
    H_HashTable typeRegistry;              // zqvTypeSchema by name
    uint32_t cntrOpen;                     // 1 while the store is open
    zqvTypeSchema* oneint;                 // the object length header's type
    int32_t discardCount;                  // initial samples to discard
};

// Error text helpers shared by the store: replace, or append within the 2,048 bytes.
void zqvSetError(zqvSession* s, const char* text);
void zqvAppendError(zqvSession* s, const char* text);

struct zqvObjList;
// Destroys every object of an object list with its node; null is ignored.
void zqvObjListFree(zqvSession* s, zqvObjList* list);
// The error text "<function> failed: <reason>", with ' "<path>"' after it when a path is given.
void zqvFail(zqvSession* s, const char* function, const char* reason, const char* path = nullptr);
