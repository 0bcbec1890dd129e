// The French front-end's word reader: the next blank-separated run of bytes of a text.
// The French normaliser and the engine's user dictionary walk their texts with it.
#include <cstring>

#include "speech/frontend_french.h"

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
}  // namespace

int Get_One_Word(char* word, const char* text, int pos) {
    int length = static_cast<int>(std::strlen(text));
    if (pos < 0) pos = 0;
    if (pos > length) {  // past the terminator already: nothing more to read
        word[0] = '\0';
        return length + 1;
    }
    while (IsBlank(text[pos])) ++pos;
    int n = 0;
    while (text[pos] != '\0' && !IsBlank(text[pos])) {
        if (n == FR_WORD_MAX) {
            word[n] = '\0';
            return pos;  // the 61st byte: the next call goes on from here
        }
        word[n++] = text[pos++];
    }
    word[n] = '\0';
    return pos + 1;
}
