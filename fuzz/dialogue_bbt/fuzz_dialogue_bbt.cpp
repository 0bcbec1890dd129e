// The analyser loads its dictionaries from files: whatever the bytes, loadBBT refuses
// them or gives a record that every search walks without reading outside it or looping.
#include <dialogue/byte_trie.h>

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
        char pattern[] = "/tmp/fuzz_dialogue_bbt.XXXXXX";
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
    BBT* bbt = nullptr;
    if (initloadBBT(&bbt) != 0) return 0;
    if (loadBBT(bbt, Path().c_str()) == 0) {
        static const char* const kTexts[] = {"", "a", "ab", "abc", "abd", "\xEC\x95\x88", "zzzzzzzz", "k"};
        for (const char* text : kTexts)
            for (int mode = 0; mode <= 1; ++mode) {
                int matched = 0, cursor = 0;
                searchBBT(bbt, text, mode, &matched, &cursor);
                // Going on from where a prefix ended, as the analyser does.
                if (cursor > 0) searchBBT(bbt, "c", mode, &matched, &cursor);
            }
    }
    freeloadBBT(bbt);
    return 0;
}
