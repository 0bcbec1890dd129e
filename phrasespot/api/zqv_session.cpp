// The session's error text: every failure of the store and the API is reported there,
// kept within its 2,048 bytes.
#include "zqv_session.h"

#include <string.h>

void zqvSetError(zqvSession* s, const char* text) {
    strncpy(s->errorText, text, ZQV_ERROR_TEXT - 1);
    s->errorText[ZQV_ERROR_TEXT - 1] = '\0';
}

void zqvAppendError(zqvSession* s, const char* text) {
    size_t used = strnlen(s->errorText, ZQV_ERROR_TEXT - 1);
    size_t room = ZQV_ERROR_TEXT - 1 - used;
    size_t n = strnlen(text, room);
    memcpy(s->errorText + used, text, n);
    s->errorText[used + n] = '\0';
}
