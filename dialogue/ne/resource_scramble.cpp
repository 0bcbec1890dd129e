// Resource text obfuscation: every record restarts at the key's first character, and the
// terminator is scrambled with the text so that no separator shows in the file.
#include <dialogue/resource_scramble.h>

#ifndef DIALOG_RESOURCE_KEY
#error "DIALOG_RESOURCE_KEY (the ES_DWT_PFYGGZATUI_NGM_FVYTBO build setting) is not defined"
#endif

const char ES_DWT_PFYGGZATUI_NGM_FVYTBO[8] = DIALOG_RESOURCE_KEY;
static_assert(sizeof(DIALOG_RESOURCE_KEY) == 8, "the scrambling key has seven characters");

namespace {
constexpr int kKeyLength = 7;
}

int char_decryption(char* buffer, size_t size) {
    if (!buffer) return 0;
    for (size_t i = 0; i < size; ++i) {
        buffer[i] = static_cast<char>(buffer[i] ^ ES_DWT_PFYGGZATUI_NGM_FVYTBO[i % kKeyLength]);
        if (buffer[i] == '\0') return 1;
    }
    return 0;
}

int char_encryption(char* buffer, size_t size) {
    if (!buffer) return 0;
    for (size_t i = 0; i < size; ++i) {
        const char before = buffer[i];
        buffer[i] = static_cast<char>(before ^ ES_DWT_PFYGGZATUI_NGM_FVYTBO[i % kKeyLength]);
        if (before == '\0') return 1;
    }
    return 0;
}
