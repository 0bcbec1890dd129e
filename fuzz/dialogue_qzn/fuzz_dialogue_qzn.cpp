// QZN.db is read at engine creation and user list files whenever the application hands
// one over: whatever the bytes, the record walk and every line parser either refuse
// them or fill tables the entity passes can use. Each input is offered as QZN.db, as a
// user list file, and line by line to each parser.
#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <dialogue/ne_attr.h>
#include <dialogue/ne_dict.h>
#include <dialogue/ne_norm_table.h>
#include <dialogue/ne_rule.h>
#include <dialogue/qzn_db.h>

#include "../scratch_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

const std::string& Root() {
    return FuzzScratchDir("fuzz_dialogue_qzn", {DIALOG_DB_DIR DIALOG_LOCALE_DIR, "list/" DIALOG_LOCALE_DIR});
}

void Put(const std::string& path, const uint8_t* data, size_t size) { WriteFuzzFile(path, data, size); }

void CheckTable(neHT* table) {
    for (neHTnode* head : table->buckets) {
        for (neHTnode* node = head; node; node = node->next) {
            for (int i = 0; i < node->count; ++i) {
                const NeSpan& v = node->values[i];
                if (strlen(v.name) > 49 || strlen(v.text) > 80 || strlen(v.annotation) > 80) abort();
                checkConstraint(v.text, node->constraints[i]);
            }
        }
    }
}

}  // namespace

const char* NLU_Get_Resource_Root() { return Root().c_str(); }
int NLU_Get_Mode() { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Put(Root() + DIALOG_DB_DIR DIALOG_LOCALE_DIR "QZN.db", data, size);
    Put(Root() + "list/" DIALOG_LOCALE_DIR "user.txt", data, size);
    if (DictHash_Load() >= 0 && DictHash) {
        addNEFileToDictHash("user.txt", "vc_contact");
        CheckTable(DictHash);
        char probe[500] = "ana lopez";
        NeSpan found[DM_NE_MAX];
        int32_t count = 0;
        neHT_FullMatch(probe, found, &count, DictHash);
        if (count > DM_NE_MAX) abort();
        auto sentence = std::make_unique<NluSentence>();
        strcpy(sentence->norm_text, "alarm at 5 pm");
        sentence->ne_count = 1;
        strcpy(sentence->ne[0].name, "tm_hour");
        strcpy(sentence->ne[0].annotation, "5");
        sentence->ne[0].start = sentence->ne[0].end = 9;
        sentence->ne_pos_word_count = 4;
        const char* words[] = {"alarm", "at", "tm_hour", "pm"};
        const int starts[] = {0, 6, 9, 11};
        for (int i = 0; i < 4; ++i) {
            strcpy(sentence->ne_pos_words[i].text, words[i]);
            strcpy(sentence->ne_pos_words[i].tag, i == 2 ? "NE" : "NN");
            sentence->ne_pos_words[i].start = starts[i];
            sentence->ne_pos_words[i].end = starts[i] + static_cast<int>(strlen(words[i])) - 1;
        }
        MarkAttribute(sentence.get(), &AttrTable);
        if (strlen(sentence->ne[0].annotation) > 80) abort();
    }
    DictHash_UnLoad();

    // The same bytes as resource lines, one parser after another.
    std::string text(reinterpret_cast<const char*>(data), size);
    neHT* table = neHT_init();
    neNormHT* norm = ne_normHT_init();
    neChanHT* chan = ne_chanHT_init();
    NeRuleArray* rules = neRule_array_init();
    Attr_Initialize();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line(text.c_str() + start);  // up to an embedded NUL, as a C reader sees it
        const std::string piece = line.substr(0, end - start);
        loadDictNe(table, piece.c_str());
        parseNeNorm(norm, piece.c_str());
        parseNeChan(chan, piece.c_str());
        parseNERuleFromLine(rules, piece.c_str());
        loadAttribute(piece.c_str(), &AttrTable);
        start = end + 1;
    }
    CheckTable(table);
    neHT_cleanup(table);
    ne_normHT_cleanup(norm);
    ne_chanHT_cleanup(chan);
    neRA_cleanup(rules);
    return 0;
}
