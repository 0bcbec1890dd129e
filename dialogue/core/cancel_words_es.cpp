// The Spanish cancel words: an utterance that, with its spaces dropped and lower-cased,
// is one of them ends the running dialogue.
#include <dialogue/dialog_turn.h>

#include <cstring>

int Check_Cancel_Text_ES(const char* text) {
    if (text == nullptr) return 0;
    static const char* const kCancelWords[] = {"parar", "para", "pare", "cancelar", "no", "noo", "nolohaga"};
    char compact[500];
    size_t length = 0;
    // The byte after a space is taken as it is, so of two spaces the second stays.
    for (size_t i = 0; text[i] != '\0' && length < sizeof(compact) - 1; ++i) {
        char c = text[i];
        if (c == ' ') {
            c = text[++i];
            if (c == '\0') break;
        }
        // Folded after a space too: "No Lo Haga" is "nolohaga".
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        compact[length++] = c;
    }
    compact[length] = '\0';
    if (length == 0) return 0;
    for (const char* word : kCancelWords) {
        if (std::strcmp(compact, word) == 0) return 1;
    }
    return 0;
}
