// The one piece of the Spanish build that the JVM tests' library does not have yet: the
// text processor behind tagging. Words are split at blanks and tagged from a small table
// ("NN" for the rest), and there is no database for Load_MVTP to load.
#include "../../tests/tagger_double.h"

#include <dialogue/nlu_create.h>
#include <dialogue/nlu_process.h>

#include <string>

namespace {

// A plain table: a library container's instantiations would join the library's exports.
const struct {
    const char* word;
    const char* tag;
} kTags[] = {
    {"llama", "VB"}, {"manda", "VB"}, {"pon", "VB"}, {"borra", "VB"}, {"busca", "VB"}, {"dile", "VB"},
    {"a", "IN"},     {"un", "DT"},    {"una", "DT"}, {"el", "DT"},    {"la", "DT"},    {"que", "WDT"},
    {"en", "IN"},    {"de", "IN"},    {"hace", "VB"}, {"sí", "UH"},   {"no", "UH"},
};

std::string TagOf(const std::string& word) {
    for (const auto& t : kTags) {
        if (word == t.word) return t.tag;
    }
    return "NN";
}

}  // namespace

int Load_MVTP() { return 1; }
int Unload_MVTP() { return 1; }

int POS_Tagging_ES(const char* text, NluSentence* s) {
    SplitIntoPosWords(text, s, [](const std::string& word) { return TagOf(word); });
    return 1;
}
