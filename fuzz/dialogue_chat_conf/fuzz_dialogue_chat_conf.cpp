// Configuration files are text from the resource folder: whatever the bytes, Conf_load
// refuses them or gives a table whose every section and pair can be looked up.
#include <dialogue/chat_conf.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string g_path;

// One scratch file for the whole run, removed at exit.
const std::string& Path() {
    if (g_path.empty()) {
        char pattern[] = "/tmp/fuzz_dialogue_chat_conf.XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0) abort();
        close(fd);
        g_path = pattern;
        atexit([] { std::remove(g_path.c_str()); });
    }
    return g_path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(Path().c_str(), "wb");
    if (f == nullptr) abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) abort();
    std::fclose(f);
    ConfTable* t = nullptr;
    if (Conf_load(&t, Path().c_str()) != 0) return 0;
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
