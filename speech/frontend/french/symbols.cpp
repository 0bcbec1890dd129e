// French readings of single symbols and digits, the shared reading buffer and the holder
// of a word's trailing symbol. The normaliser's address readers and the number readers
// use them within one token.
#include <cctype>
#include <cstring>

#include "french_internal.h"

extern "C" {
char g_szReadingBuffer[500];
char g_cLastSymbol = 0;
const char STRING_DIGIT[10][9] = {"zEro", "un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf"};
}

int Process_Char(char ch) {
    const char* reading = nullptr;
    switch (ch) {
    case '.': reading = "point"; break;
    case '/': reading = "barre"; break;
    case '#': reading = "diDse"; break;
    case '-': reading = "bar"; break;
    case '_': reading = "under bar"; break;
    case '@': reading = "arrobar"; break;
    default:
        if (ch >= '0' && ch <= '9') reading = STRING_DIGIT[ch - '0'];
        break;
    }
    if (reading == nullptr) return 0;
    std::strcpy(g_szReadingBuffer, reading);
    return static_cast<int>(std::strlen(reading));
}

int Remove_LastSymbol(char* word) {
    g_cLastSymbol = 0;
    size_t n = std::strlen(word);
    if (n == 0) return 0;
    auto last = static_cast<unsigned char>(word[n - 1]);
    if (last < 128 && std::isalnum(last)) return 0;
    g_cLastSymbol = static_cast<char>(last);
    word[n - 1] = '\0';
    return 1;
}

int Add_LastSymbol(char* word) {
    if (g_cLastSymbol == 0) return 0;
    char mark[2] = {g_cLastSymbol, '\0'};
    fr::Append(word, fr::kTokenSize, mark);
    return 1;
}
