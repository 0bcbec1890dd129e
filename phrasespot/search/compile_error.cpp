/*
 * Resets and fills the caller's error record; a later setError overwrites the earlier text and
 * code, so the last report wins.
 */
#include "compile_error.h"

#include <stdarg.h>
#include <stdio.h>

void clearError(CompileError* error) {
    if (error == nullptr) return;
    error->code = 0;
    error->text[0] = '\0';
}

void setError(CompileError* error, int32_t code, const char* format, ...) {
    if (error == nullptr) return;
    va_list args;
    va_start(args, format);
    vsnprintf(error->text, sizeof error->text, format, args);
    va_end(args);
    error->code = code;
}
