// The Korean QZN.db image is read at engine creation: whatever the bytes, the load
// refuses them or leaves a table whose every field is terminated, so that the class
// index, the entity expressions and the ordinal search run over it safely.
#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/ko_ne.h>

#include "../scratch_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

DialogInfo* new_dialog_info = nullptr;

namespace {

const std::string& Root() { return FuzzScratchDir("fuzz_dialogue_ko_store", {DIALOG_DB_DIR DIALOG_LOCALE_DIR}); }

}  // namespace

const char* NLU_Get_Resource_Root() { return Root().c_str(); }
int NLU_Get_Mode() { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Root() + DIALOG_DB_DIR DIALOG_LOCALE_DIR "QZN.db";
    WriteFuzzFile(path, data, size);
    const int visible = DictList_Load_KOR();
    if (visible < 0 || DictList.stored != visible) abort();
    for (int i = 0; i < DictList.stored; ++i) {
        const DictEntry& e = DictList.entries[i];
        for (const char* field : {e.key, e.cls, e.text})
            if (strnlen(field, DICT_FIELD_SIZE) == DICT_FIELD_SIZE) abort();
    }
    ENTITY_CAND_LIST list{};
    for (int i = 0; i < NeRegexList.count; ++i) Find_RegexCand("1 2 abc next 3", &NeRegexList.items[i], &list);
    ENTITY_CAND_LIST ordinal{};
    Find_Ordinal_NE_KOR("next 2 abc", &ordinal);
    char text[500] = "abc 12";
    Normalize_Text_KOR(text);
    DictList_Unload_KOR();
    return 0;
}
