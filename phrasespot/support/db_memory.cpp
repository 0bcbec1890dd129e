// Allocation wrappers that never return a null pointer, and the panic reporter that
// every programming error and exhausted allocation ends in. A panic unwinds to the
// running entry call instead of ending the process.
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "ps_support.h"

void DBPanic(const char* format, ...) {
    constexpr size_t kPanicText = 256;
    char text[kPanicText];
    size_t used = 0;
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) != nullptr) used = strftime(text, sizeof text, "%Y%m%d %H:%M:%S ", &local);
    va_list ap;
    va_start(ap, format);
    vsnprintf(text + used, sizeof text - used, format, ap);
    va_end(ap);
    fprintf(stderr, "\nDBPanic:\n %s", text);
    throw DBPanicError();
}

void* DBMalloc(size_t size) {
    if (size == 0) DBPanic("Trying to allocate 0 bytes");
    void* p = malloc(size);
    if (p == nullptr) DBPanic("Unable to malloc %d bytes\n", static_cast<int>(size));
    return p;
}

void* DBCalloc(size_t size) { return memset(DBMalloc(size), 0, size); }

void* DBRealloc(void* memory, size_t size) {
    if (memory == nullptr) return DBMalloc(size);
    void* p = realloc(memory, size);
    if (p == nullptr) DBPanic("Unable to realloc %d bytes\n", static_cast<int>(size));
    return p;
}

void DBFree(void* memory) { free(memory); }

const char* GS_ErrnoText(void) { return strerror(errno); }
