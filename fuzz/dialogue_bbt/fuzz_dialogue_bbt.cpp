// The analyser loads its dictionaries from files: whatever the bytes, loadBBT refuses
// them or gives a record that every search walks without reading outside it or looping.
#include <dialogue/byte_trie.h>

#include "../scratch_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = WriteFuzzScratch("fuzz_dialogue_bbt", data, size);
    BBT* bbt = nullptr;
    if (initloadBBT(&bbt) != 0) return 0;
    if (loadBBT(bbt, path.c_str()) == 0) {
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
