// Prints the lookup2 hash of each key read from standard input, one hex-encoded key a
// line (an empty line is the empty key), with the initial value given as the argument.
// Fed by the reference check in tests/; feeds nothing else.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "english/eng_lexicon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s INITIAL-VALUE < hex keys\n", argv[0]);
        return 2;
    }
    uint32_t init = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 0));
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.size() % 2 != 0) return 1;
        std::string key;
        for (size_t i = 0; i < line.size(); i += 2)
            key += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        std::printf("%u\n", nVen_db_lookup(key.data(), static_cast<uint32_t>(key.size()), init));
    }
    return 0;
}
