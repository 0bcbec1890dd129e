// Result texts with a built-in 200-byte buffer, through which the audio-file code
// reports its errors, and formatting bounded to the caller's buffer.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "ps_support.h"

namespace {

void ReleaseText(GS_Result* r) {
    if (r->freeProc == GS_DYNAMIC) {
        DBFree(r->text);
    } else if (r->freeProc != GS_STATIC && r->freeProc != GS_VOLATILE) {
        r->freeProc(r->text);
    }
}

void MakeEmpty(GS_Result* r) {
    r->buffer[0] = '\0';
    r->text = r->buffer;
    r->freeProc = GS_STATIC;
    r->capacity = 0;
    r->length = 0;
}

// Formats into the fixed buffer of the two formatting calls; an overlong text is a
// programming error.
void FormatBounded(char* buffer, const char* who, const char* format, va_list ap) {
    int n = vsnprintf(buffer, GS_RESULT_FORMAT_BUFFER, format, ap);
    if (n >= GS_RESULT_FORMAT_BUFFER) DBPanic("buffer overrun in %s", who);
}

}  // namespace

GS_Result* GS_NewResult(void) {
    auto* r = static_cast<GS_Result*>(DBCalloc(sizeof(GS_Result)));
    MakeEmpty(r);
    return r;
}

void GS_FreeResult(GS_Result* r) {
    if (r == nullptr) return;
    ReleaseText(r);
    DBFree(r);
}

GS_Result* GS_SetResult(GS_Result* r, const char* text, GS_FreeProc mode) {
    if (r == nullptr) return nullptr;
    char* oldText = r->text;
    GS_FreeProc oldMode = r->freeProc;
    if (text == nullptr) {
        if (oldText == r->buffer) oldText = nullptr;  // the built-in buffer is not released
        MakeEmpty(r);
    } else if (mode == GS_VOLATILE) {
        size_t len = strlen(text);
        if (len < GS_RESULT_BUFFER) {
            memmove(r->buffer, text, len + 1);
            r->text = r->buffer;
            r->freeProc = GS_STATIC;
        } else {
            r->text = static_cast<char*>(DBMalloc(len + 1));
            memcpy(r->text, text, len + 1);
            r->freeProc = GS_DYNAMIC;
            r->capacity = static_cast<int32_t>(len + 1);
            r->length = static_cast<int32_t>(len);
        }
    } else {
        r->text = const_cast<char*>(text);
        r->freeProc = mode;
        if (mode == GS_DYNAMIC) r->length = static_cast<int32_t>(strlen(text)), r->capacity = r->length + 1;
    }
    if (oldText != nullptr && oldText != r->text) {
        GS_Result old = {};
        old.text = oldText;
        old.freeProc = oldMode;
        ReleaseText(&old);
    }
    return r;
}

GS_Result* GS_AppendResult(GS_Result* r, ...) {
    if (r == nullptr) return nullptr;
    size_t len = r->freeProc == GS_DYNAMIC ? static_cast<size_t>(r->length) : strlen(r->text);
    size_t need = len + 1;
    va_list ap;
    va_start(ap, r);
    for (const char* t = va_arg(ap, const char*); t != nullptr; t = va_arg(ap, const char*)) need += strlen(t);
    va_end(ap);

    if (r->freeProc == GS_STATIC || r->freeProc == GS_VOLATILE) {
        if (need > GS_RESULT_BUFFER - 1) {
            char* grown = static_cast<char*>(DBMalloc(need));
            memcpy(grown, r->text, len + 1);
            r->text = grown;
            r->freeProc = GS_DYNAMIC;
            r->capacity = static_cast<int32_t>(need);
        } else if (r->text != r->buffer) {
            memmove(r->buffer, r->text, len + 1);
            r->text = r->buffer;
        }
    } else if (r->freeProc == GS_DYNAMIC) {
        if (need >= static_cast<size_t>(r->capacity)) {
            size_t cap = r->capacity > 0 ? static_cast<size_t>(r->capacity) : 1;
            while (cap < need) cap *= 2;
            r->text = static_cast<char*>(DBRealloc(r->text, cap));
            r->capacity = static_cast<int32_t>(cap);
        }
    } else {  // a caller's release function
        char* old = r->text;
        GS_FreeProc release = r->freeProc;
        if (need > GS_RESULT_BUFFER - 1) {
            r->text = static_cast<char*>(DBMalloc(need));
            r->freeProc = GS_DYNAMIC;
            r->capacity = static_cast<int32_t>(need);
        } else {
            r->text = r->buffer;
            r->freeProc = GS_STATIC;
        }
        memcpy(r->text, old, len + 1);
        release(old);
    }

    char* end = r->text + len;
    va_start(ap, r);
    for (const char* t = va_arg(ap, const char*); t != nullptr; t = va_arg(ap, const char*)) {
        size_t n = strlen(t);
        memcpy(end, t, n);
        end += n;
    }
    va_end(ap);
    *end = '\0';
    if (r->freeProc == GS_DYNAMIC) r->length = static_cast<int32_t>(end - r->text);
    return r;
}

void GS_ResetResult(GS_Result* r) {
    if (r == nullptr) return;
    ReleaseText(r);
    MakeEmpty(r);
}

void GS_SpfResult(GS_Result* r, const char* format, ...) {
    char buffer[GS_RESULT_FORMAT_BUFFER];
    va_list ap;
    va_start(ap, format);
    FormatBounded(buffer, "GS_SpfResult", format, ap);
    va_end(ap);
    GS_SetResult(r, buffer, GS_VOLATILE);
}

void GS_ApfResult(GS_Result* r, const char* format, ...) {
    char buffer[GS_RESULT_FORMAT_BUFFER];
    va_list ap;
    va_start(ap, format);
    FormatBounded(buffer, "GS_ApfResult", format, ap);
    va_end(ap);
    GS_AppendResult(r, buffer, static_cast<const char*>(nullptr));
}

char* GS_Spf(char* buffer, const char* format, ...) {
    if (reinterpret_cast<uintptr_t>(buffer) <= 9)
        DBPanic("GS_Spf() called with buffer index as first argument, should be pointer to stack-allocated char "
                "buffer[GS_SPFL].");
    va_list ap;
    va_start(ap, format);
    vsnprintf(buffer, GS_SPFL, format, ap);
    va_end(ap);
    return buffer;
}
