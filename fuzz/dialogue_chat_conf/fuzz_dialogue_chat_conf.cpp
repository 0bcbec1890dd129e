// Configuration files are text from the resource folder: whatever the bytes, Conf_load
// refuses them or gives a table whose every section and pair can be looked up.
#include <dialogue/chat_conf.h>

#include "../scratch_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = WriteFuzzScratch("fuzz_dialogue_chat_conf", data, size);
    ConfTable* t = nullptr;
    if (Conf_load(&t, path.c_str()) != 0) return 0;
    for (int i = 0; i < Conf_getSize(t); ++i) {
        const char* name = Conf_getIDname(t, i);
        if (name == nullptr || Conf_IDcheck(t, name) != 1) abort();
        const ConfEntry& e = t->sections[i];
        // Two sections may share a name: a look-up finds one of them.
        for (int k = 0; k < e.pair_count; ++k) Conf_getValue(t, name, e.pairs[k].key);
        Conf_getValue(t, name, nullptr);
        if (e.pair_count > 0 && e.pairs[0].key[0] != '\0') Conf_changeValue(t, name, e.pairs[0].key, "x");
    }
    if (Conf_remove(t) == -2002) {
        std::free(t->sections);
        std::free(t);
    }
    return 0;
}
