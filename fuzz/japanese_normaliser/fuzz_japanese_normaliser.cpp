// Japanese sentences reach the normaliser as whatever the request held, up to the
// sentence buffer's size: each pass on its own and the whole chain must keep the
// sentence inside its buffer and keep valid UTF-8 valid.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "speech/mvtp_japanese.h"

namespace {

void Require(bool ok) {
    if (!ok) abort();
}

// A strict UTF-8 check (no overlongs, surrogates or values past U+10FFFF).
bool ValidUtf8(const unsigned char* s, size_t n) {
    for (size_t i = 0; i < n;) {
        unsigned c = s[i];
        size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        if (!len || i + len > n) return false;
        for (size_t k = 1; k < len; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return false;
        if (len == 3 && ((c == 0xE0 && s[i + 1] < 0xA0) || (c == 0xED && s[i + 1] > 0x9F))) return false;
        if (len == 4 && ((c == 0xF0 && s[i + 1] < 0x90) || (c == 0xF4 && s[i + 1] > 0x8F))) return false;
        i += len;
    }
    return true;
}

size_t Len(const char* s) { return strnlen(s, MVTP_SENTENCE_BUF); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char sentence[MVTP_SENTENCE_BUF] = {};
    std::memcpy(sentence, data, std::min(size, sizeof sentence - 1));
    size_t n = Len(sentence);
    bool utf8 = ValidUtf8(reinterpret_cast<const unsigned char*>(sentence), n);

    using Pass = int (*)(char*);
    for (Pass pass : {read_JpnUserDictionary, ADD_IP, read_Url, proc_Number, read_Date, read_Zero,
                      read_EnglishSpellOut, read_SpecialCharacter, read_PhoneNumber, nVen_TextNormalization_JPN}) {
        char copy[MVTP_SENTENCE_BUF];
        std::memcpy(copy, sentence, sizeof copy);
        pass(copy);
        size_t m = Len(copy);
        Require(m < MVTP_SENTENCE_BUF);
        if (utf8) Require(ValidUtf8(reinterpret_cast<const unsigned char*>(copy), m));
    }
    char out[JPN_ENGLISH_OUT];
    int written = read_EnglishJapan(sentence, out);
    Require(written >= 0 && written < JPN_ENGLISH_OUT && static_cast<size_t>(written) == strlen(out));
    if (utf8) Require(ValidUtf8(reinterpret_cast<const unsigned char*>(out), written));
    return 0;
}
