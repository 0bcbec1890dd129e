// bbt_build <source> <out.bbt> <value length>: compiles key<TAB>value lines into a BBT
// dictionary. Values are padded with NUL bytes to the value length; a value that is
// empty, longer than that or that begins with a NUL byte is refused, as is a line
// without a tab. Empty lines are skipped.
#include <dialogue/byte_trie.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bbt_build <source> <out.bbt> <value length>\n");
        return 2;
    }
    const int valueLength = std::atoi(argv[3]);
    std::FILE* in = std::fopen(argv[1], "r");
    if (in == nullptr || valueLength <= 0) {
        std::fprintf(stderr, "bbt_build: cannot read %s or bad value length\n", argv[1]);
        return 1;
    }
    ByteTrieNode* trie = nullptr;
    char line[4096];
    int lineNumber = 0, status = 0;
    while (std::fgets(line, sizeof line, in) != nullptr) {
        ++lineNumber;
        size_t n = std::strlen(line);
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
        if (n == 0) continue;
        char *key = nullptr, *value = nullptr;
        if (KDsplit(line, &key, &value, '\t') != 0) {
            std::fprintf(stderr, "bbt_build: line %d has no tab\n", lineNumber);
            status = 1;
            break;
        }
        const size_t length = std::strlen(value);
        if (key[0] == '\0' || length == 0 || length > size_t(valueLength)) {
            std::fprintf(stderr, "bbt_build: line %d: empty key or value, or a value longer than %d\n", lineNumber,
                         valueLength);
            std::free(key);
            std::free(value);
            status = 1;
            break;
        }
        std::vector<unsigned char> padded(size_t(valueLength), 0);
        std::memcpy(padded.data(), value, length);
        addByteTrie(&trie, key, padded.data(), valueLength);
        std::free(key);
        std::free(value);
    }
    std::fclose(in);
    if (status == 0) {
        optimizeBT(trie);
        cntForStore(trie, valueLength);
        BBT* bbt = nullptr;
        if (trie == nullptr || initBBT(&bbt) != 0) {
            std::fprintf(stderr, "bbt_build: no entries, or no memory\n");
            status = 1;
        } else {
            makeBT2BBT(trie, bbt, valueLength);
            if (storeBBT(bbt, argv[2]) != 0) status = 1;
            finishBBT(bbt);
        }
    }
    freeByteTrie(&trie);
    return status;
}
