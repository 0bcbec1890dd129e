// The bridge's text helpers: the question test that chooses a sentence's final break mark,
// and the conversion of ISO 8859-1 text to UTF-8 inside the sentence buffer's size.
#include "speech/mvtp_bridge.h"

#include <cctype>
#include <cstring>

extern "C" {

int Check_MVTP_QEDN(const char *text) {
    if (!text) return 0;
    // Chinese and Japanese end sentences with the full-width marks (UTF-8): "？" asks as
    // "?" does, and "。", "！", "，" end the search as their ASCII forms do.
    auto fullWidth = [&](size_t end, const char *mark) { return end >= 3 && std::memcmp(text + end - 3, mark, 3) == 0; };
    for (size_t i = std::strlen(text); i > 0; --i) {
        unsigned char c = static_cast<unsigned char>(text[i - 1]);
        if (fullWidth(i, "\xef\xbc\x9f")) return 1;
        if (fullWidth(i, "\xe3\x80\x82") || fullWidth(i, "\xef\xbc\x81") || fullWidth(i, "\xef\xbc\x8c")) return 0;
        if (c == '?') return 1;
        if (c == '.' || c == ',' || c == '!' || (c < 128 && std::isalnum(c))) return 0;
    }
    return 0;
}

int MVTP_Western2UTF(char *text) {
    if (!text) return 0;
    size_t n = std::strlen(text), out = n;
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(text[i]) >= 128) ++out;
    // A text that would not fit the sentence buffer is left as it was, never cut.
    if (out + 1 > MVTP_SENTENCE_BUF) return 0;
    text[out] = '\0';
    for (size_t i = n; i > 0; --i) {
        unsigned char c = static_cast<unsigned char>(text[i - 1]);
        if (c < 128) {
            text[--out] = static_cast<char>(c);
        } else {
            text[--out] = static_cast<char>(c < 192 ? c : c - 64);
            text[--out] = static_cast<char>(c < 192 ? 194 : 195);
        }
    }
    return 1;
}

}  // extern "C"
