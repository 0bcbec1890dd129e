// Services the phrase spotter builds on: allocation that never hands out a null pointer,
// the panic reporter, a chained hash table with text, one-word and N-word keys, the
// result-text holder and bounded formatting.
//
// A panic never ends the process: DBPanic reports on standard error and unwinds to the
// library entry call that is running (DBCatchPanic), which fails with an error code.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <exception>

// Memory.
void* DBMalloc(size_t size);
void* DBRealloc(void* memory, size_t size);
void DBFree(void* memory);
// Zero-filled DBMalloc.
void* DBCalloc(size_t size);
// A DBMalloc'd copy of n elements; null for none.
template <class T>
T* DBDup(const T* source, int64_t n) {
    if (source == nullptr || n <= 0) return nullptr;
    T* copy = static_cast<T*>(DBMalloc(static_cast<size_t>(n) * sizeof(T)));
    for (int64_t i = 0; i < n; ++i) copy[i] = source[i];
    return copy;
}
// For holders of DBMalloc'd blocks (std::unique_ptr<T, DBDeleter>).
struct DBDeleter {
    void operator()(void* p) const { DBFree(p); }
};

// Panic: reports "\nDBPanic:\n <time> <message>" on standard error and throws.
class DBPanicError : public std::exception {
public:
    const char* what() const noexcept override { return "DBPanic"; }
};
[[noreturn]] void DBPanic(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Runs an entry call's body; a panic inside becomes the error code `onPanic`.
template <class Body>
auto DBCatchPanic(Body&& body, decltype(body()) onPanic) -> decltype(body()) {
    try {
        return body();
    } catch (const DBPanicError&) {
        return onPanic;
    }
}

// Hash tables.
enum { H_STRING_KEYS = 0, H_ONE_WORD_KEYS = 1 };  // N >= 2: keys of N 32-bit words
constexpr int H_SMALL_BUCKETS = 4;

struct H_HashTable;
struct H_HashEntry {
    H_HashEntry* next;         // next entry of the same bucket
    H_HashTable* table;        // owning table
    H_HashEntry** bucket;      // the bucket head that holds it
    uintptr_t value;           // 0 when created
    union {                    // the key, stored inline from here on
        uint32_t words[1];
        char text[4];
    } key;
};

struct H_HashTable {
    H_HashEntry** buckets;                      // the built-in buckets while small
    H_HashEntry* staticBuckets[H_SMALL_BUCKETS];
    int32_t numBuckets;                         // 4 at start
    int32_t numEntries;
    int32_t rebuildSize;                        // 12 at start
    int32_t downShift;                          // 28 at start
    int32_t mask;                               // 3 at start
    int32_t keyType;                            // H_STRING_KEYS, H_ONE_WORD_KEYS or N
    H_HashEntry* (*findProc)(H_HashTable* table, const void* key);
    H_HashEntry* (*createProc)(H_HashTable* table, const void* key, int* isNew);
};

struct H_HashSearch {
    H_HashTable* table;
    int32_t nextIndex;     // next bucket to visit
    H_HashEntry* nextEntry;
};

// Keys: a text pointer for string keys, the word itself (cast to a pointer) for one-word
// keys, a pointer to the N words otherwise.
void H_InitHashTable(H_HashTable* table, int keyType);
H_HashEntry* H_FindHashEntry(H_HashTable* table, const void* key);
H_HashEntry* H_CreateHashEntry(H_HashTable* table, const void* key, int* isNew);
void H_DeleteHashEntry(H_HashEntry* entry);
void H_DeleteHashTable(H_HashTable* table);
H_HashEntry* H_FirstHashEntry(H_HashTable* table, H_HashSearch* search);
H_HashEntry* H_NextHashEntry(H_HashSearch* search);
char* H_HashStats(H_HashTable* table);  // DBMalloc'd; the caller frees it
// The bucket a key falls into, for the table's current size.
uint32_t H_HashIndex(const H_HashTable* table, const void* key);

// Result text.
constexpr int GS_RESULT_BUFFER = 200;
constexpr int GS_SPFL = 256;
constexpr int GS_RESULT_FORMAT_BUFFER = 16347;

typedef void (*GS_FreeProc)(char* text);
#define GS_STATIC ((GS_FreeProc)0)
#define GS_DYNAMIC ((GS_FreeProc)1)
#define GS_VOLATILE ((GS_FreeProc)2)  // copy the text

struct GS_Result {
    char* text;
    GS_FreeProc freeProc;          // GS_STATIC, GS_DYNAMIC or the caller's release function
    char buffer[GS_RESULT_BUFFER];
    int32_t capacity;              // of an allocated text
    int32_t length;                // of an allocated text
};

GS_Result* GS_NewResult(void);
void GS_FreeResult(GS_Result* result);
GS_Result* GS_SetResult(GS_Result* result, const char* text, GS_FreeProc mode);
// Appends each text up to a null argument.
GS_Result* GS_AppendResult(GS_Result* result, ...);
void GS_ResetResult(GS_Result* result);
void GS_SpfResult(GS_Result* result, const char* format, ...) __attribute__((format(printf, 2, 3)));
void GS_ApfResult(GS_Result* result, const char* format, ...) __attribute__((format(printf, 2, 3)));
char* GS_Spf(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
const char* GS_ErrnoText(void);

// A result text that lives on the stack and releases its text on every path.
struct GS_LocalResult {
    GS_Result r;
    GS_LocalResult() : r() { GS_SetResult(&r, nullptr, GS_STATIC); }
    ~GS_LocalResult() { GS_SetResult(&r, nullptr, GS_STATIC); }
    GS_LocalResult(const GS_LocalResult&) = delete;
    GS_LocalResult& operator=(const GS_LocalResult&) = delete;
};
