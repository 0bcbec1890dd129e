// The error record that every stage of search construction reports into; owned by the
// caller, one per construction call.
#pragma once

#include <stdint.h>

constexpr int COMPILE_ERROR_TEXT = 1024;

struct CompileError {
    int32_t code;  // 0: no error
    char text[COMPILE_ERROR_TEXT];
};

void clearError(CompileError* error);
// Formats the text (truncated to 1,023 characters) and sets the code; null is ignored.
void setError(CompileError* error, int32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));
