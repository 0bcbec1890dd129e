// Utterances and tagger dictionaries reach the English dialogue build's tagging path
// unchecked: whatever the bytes, the tagged words number at most 50, each text fits its
// field, each tag is a name of the tag table and each span lies inside the text. The
// first byte picks what the rest is: bit 0 clear, an utterance tagged over whatever
// dictionary is open; set, a QZP.db put in place of the dictionary, and a fixed utterance.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <dialogue/ne_strings.h>
#include <dialogue/nlu_create.h>

#include "../../dialogue/en/enpos_tagger.h"
#include "../scratch_file.h"

namespace {

std::string& Root() {
    static std::string root;
    return root;
}

void Setup() {
    if (!Root().empty()) return;
    char pattern[] = "/tmp/fuzz_english_tagging.XXXXXX";
    if (!mkdtemp(pattern)) abort();
    Root() = std::string(pattern) + "/";
    std::filesystem::create_directories(Root() + "db/en_US");
    atexit([] { std::filesystem::remove_all(Root()); });
    if (!Alloc_Memory()) abort();
    Set_NLU_Path_Configuration(Root().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 200000) return 0;
    Setup();
    NluSentence* s = &new_nlu_info->sentence;
    *s = {};
    std::string text;
    if (data[0] & 1) {
        std::FILE* f = std::fopen((Root() + "db/en_US/QZP.db").c_str(), "wb");
        if (!f) abort();
        if (std::fwrite(data + 1, 1, size - 1, f) != size - 1) abort();
        std::fclose(f);
        text = "what is the weather in paris? call john's mom at 5 pm";
    } else {
        text.assign(reinterpret_cast<const char*>(data + 1), strnlen(reinterpret_cast<const char*>(data + 1), size - 1));
    }
    xstrncpy(s->norm_text, text.c_str(), sizeof(s->norm_text));
    const int n = LanguageProcessingENG(s->norm_text, s);
    const int length = static_cast<int>(strnlen(s->norm_text, DM_TEXT_SIZE));
    if (n < 0 || n > NLU_WORDS_MAX || n != s->pos_word_count) abort();
    for (int i = 0; i < n; ++i) {
        const PosWord& w = s->pos_words[i];
        if (!memchr(w.text, '\0', sizeof(w.text)) || !memchr(w.tag, '\0', sizeof(w.tag))) abort();
        bool known = w.tag[0] == '\0';
        for (const auto& name : ENGLISH_POS_TABLE) known = known || std::strncmp(name, w.tag, NLU_TAG_SIZE - 1) == 0;
        if (!known) abort();
        if (w.start < 0 || w.start > length || w.end >= length + static_cast<int>(strlen(w.text))) abort();
    }
    return 0;
}
