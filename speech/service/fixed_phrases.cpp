// The service build's fixed-phrase routing: a Korean sentence that contains one of the
// fixed response phrases, once separators are stripped, is spoken by the parametric
// voice. The Korean analysis phase hands it the request text and the sentence's span.
#include <cstring>

#include "fixed_phrase_table.h"
#include "speech/frontend_services.h"
#include "speech/tts_separators.h"

namespace {

constexpr int kWorkCopy = 499;  // bytes of the sentence compared; the rest is not read

// Removes every separator, runs included, closing the gaps; returns the new length.
size_t StripSeparators(char* s) {
    char* w = s;
    for (const char* r = s; *r; ++r)
        if (!tts::IsSeparator(static_cast<unsigned char>(*r))) *w++ = *r;
    *w = '\0';
    return static_cast<size_t>(w - s);
}

}  // namespace

int CheckStrtoHTS(const char* text, int start, int end) {
    if (text == nullptr || start < 0 || end <= start) return 0;
    size_t length = strnlen(text, static_cast<size_t>(end));
    if (static_cast<size_t>(start) >= length) return 0;
    size_t n = length - static_cast<size_t>(start);
    if (n > kWorkCopy) n = kWorkCopy;
    char copy[kWorkCopy + 1];
    std::memcpy(copy, text + start, n);
    copy[n] = '\0';
    StripSeparators(copy);
    for (const char* phrase : strToHTS) {
        // Phrases are stripped the same way, so one that ends in "?" matches its sentence.
        char key[kFixedPhraseSize];
        std::memcpy(key, phrase, sizeof key);
        key[sizeof key - 1] = '\0';
        StripSeparators(key);
        if (key[0] != '\0' && std::strstr(copy, key) != nullptr) return 1;
    }
    return 0;
}
